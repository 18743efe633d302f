#include "video/qvideoanimationvalue.h"
#include "video/qvideodisplaygeometry.h"

#include <gtest/gtest.h>

#include <thread>

using namespace QVideoDisplayGeometry;

TEST(QVideoDisplayClockTest, TicksFallOnTheGridAndOverrunsSkipSlots)
{
    QVideoDisplayClock clock;
    const qint64 t = 1000000;
    clock.start(t);
    struct Tick
    {
        qint64 endsAt; // when the tick's work ended
        qint64 delay;  // to the next slot
        qint64 ticks;  // the counter after it
    };
    // The start routine's tick at T, then ticks at T+17, T+34; the one at T+34 takes 40 ms, so the
    // slots at T+51 and T+68 pass and the next runs at T+85.
    const Tick ticks[] = {
        { t, 0, 1 },
        { t, 17, 2 },
        { t + 17, 17, 3 },
        { t + 34 + 40, 11, 6 },
        { t + 85 + 1, 16, 7 },
    };
    for (const Tick& k : ticks) {
        SCOPED_TRACE(k.endsAt - t);
        EXPECT_EQ(clock.advance(k.endsAt), k.delay);
        EXPECT_EQ(clock.ticks(), k.ticks);
        EXPECT_EQ(*clock.timer(), k.ticks);
    }
    EXPECT_EQ(QVideoDisplayClock(0).interval(), 17);
    EXPECT_EQ(QVideoDisplayClock(-5).interval(), 17);
    QVideoDisplayClock forty(40);
    forty.start(t);
    EXPECT_EQ(forty.advance(t + 5), 35);
}

// The display's thread moves the count on while the GUI thread's animations read it (a layer's
// start sets its speed there, which reads the value): under TSan an unguarded count is reported
// here.
TEST(QVideoDisplayClockTest, AnimationsReadTheCountWhileTheDisplaysThreadMovesItOn)
{
    QVideoDisplayClock clock;
    clock.start(1);
    QVideoAnimationValue value(clock.timer());
    value.setSpeed(1.0);
    value.animate(0, 1000000);
    std::thread display([&] {
        for (int i = 1; i <= 20000; ++i)
            clock.advance(1 + qint64(i) * clock.interval());
    });
    double last = 0;
    bool forward = true;
    for (int i = 0; i < 20000; ++i) {
        const double v = value.value();
        forward = forward && v >= last;
        last = v;
    }
    display.join();
    EXPECT_TRUE(forward) << "the animation never goes back";
    EXPECT_EQ(clock.ticks(), 20001);
    EXPECT_DOUBLE_EQ(value.value(), 20001);
}

TEST(QVideoDisplayGeometryTest, GridCellsAndSpacing)
{
    struct Case
    {
        QRect grid;
        QSize size;
        QSize gridSize;
        QRect expected;
    };
    const Case cases[] = {
        // 2 x 2 on 201 x 101: cells of 99 x 49.
        { QRect(1, 0, 1, 1), QSize(201, 101), QSize(2, 2), QRect(101, 1, 99, 49) },
        { QRect(0, 0, 1, 1), QSize(201, 101), QSize(2, 2), QRect(1, 1, 99, 49) },
        { QRect(0, 0, 2, 2), QSize(201, 101), QSize(2, 2), QRect(1, 1, 199, 99) },
        // Left-over pixels stay at the right and bottom: 3 columns on 100 pixels.
        { QRect(2, 0, 1, 1), QSize(100, 100), QSize(3, 1), QRect(67, 1, 32, 98) },
        { QRect(), QSize(201, 101), QSize(2, 2), QRect() },
        { QRect(0, 0, 1, 1), QSize(201, 101), QSize(0, 2), QRect() },
        // A stored rectangle beyond the grid counts only inside it, the arithmetic stays bounded.
        { QRect(0, 0, 2147483647, 2147483647), QSize(201, 101), QSize(2, 2), QRect(1, 1, 199, 99) },
        { QRect(-1, -1, 2, 2), QSize(201, 101), QSize(2, 2), QRect(1, 1, 99, 49) },
        { QRect(5, 5, 1, 1), QSize(201, 101), QSize(2, 2), QRect() },
        { QRect(1, 1, 2147483646, 1), QSize(201, 101), QSize(2, 2), QRect(101, 51, 99, 49) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid.x() << "," << c.grid.y() << " on " << c.size.width());
        EXPECT_EQ(mapFromGrid(c.grid, c.size, c.gridSize, 1), c.expected);
    }
}

TEST(QVideoDisplayGeometryTest, PicturesAreasAndNames)
{
    EXPECT_EQ(fitVideoRect(QRect(0, 0, 400, 400), QSize(1920, 1080)), QRect(0, 87, 400, 225));
    EXPECT_EQ(fitVideoRect(QRect(10, 10, 400, 400), QSize()), QRect(10, 10, 400, 400));
    // A picture of extreme aspect ratio keeps 2 px across, centred.
    EXPECT_EQ(fitVideoRect(QRect(0, 0, 400, 300), QSize(4096, 2)), QRect(0, 149, 400, 2));
    EXPECT_EQ(fitVideoRect(QRect(0, 0, 400, 300), QSize(2, 2048)), QRect(199, 0, 2, 300));

    const QList<QRect> rects = { QRect(1, 1, 99, 49), QRect(101, 1, 99, 49), QRect(50, 1, 100, 49) };
    EXPECT_EQ(areaAt(rects, QPoint(100, 10)), 2) << "the gap between 0 and 1 lies inside 2";
    EXPECT_EQ(areaAt(rects, QPoint(60, 10)), 0) << "overlap: the lower index";
    EXPECT_EQ(areaAt(rects, QPoint(100, 60)), -1);

    struct Name
    {
        QString in;
        int archmode, archnum;
        QString out;
        bool archive;
    };
    const Name names[] = {
        { "video..live..0..hux..3", 1, 2, "video..arch..2..hux..3", true },
        { "video..arch..1..hux..3", 0, -1, "video..live..0..hux..3", false },
        { "video..arch..1..hux..3", -1, 5, "video..arch..1..hux..3", true },
        { "video..live..0..hux..3", -1, 5, "video..live..0..hux..3", false },
        { "emap.first", 1, 2, "emap.first", false },
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.in.toStdString());
        bool archive = !n.archive;
        EXPECT_EQ(resolveChannelName(n.in, n.archmode, n.archnum, &archive), n.out);
        EXPECT_EQ(archive, n.archive);
    }
}
