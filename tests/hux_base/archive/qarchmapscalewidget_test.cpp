#include "archive/qarchmapscalewidget.h"

#include "archiveplayertesting.h"
#include "assertcapture.h"
#include "archive/qhuxarchive.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ArchiveTesting;

constexpr qint64 Hour = 3600000LL;
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

struct GlideCase
{
    const char* name;
    QVariant from;
    QVariant to;
    int atMsec; // of 1000, linear
    QVariant value;
};

class ArchMapAnimationTest : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(ArchMapAnimationTest, InterpolatesTimesExactly)
{
    const GlideCase& c = GetParam();
    QArchMapAnimation animation;
    animation.setDuration(1000);
    animation.setStartValue(c.from);
    animation.setEndValue(c.to);
    animation.setCurrentTime(c.atMsec);
    EXPECT_EQ(animation.currentValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, ArchMapAnimationTest,
    ::testing::Values(GlideCase { "half", qint64(T0), qint64(T0 + 1000), 500, qint64(T0 + 500) },
        GlideCase { "truncated", qint64(0), qint64(3), 500, qint64(1) },
        GlideCase { "backward", qint64(T0 + Hour), qint64(T0), 250, qint64(T0 + Hour - Hour / 4) },
        GlideCase { "wholeRange", qint64(Min), qint64(Max), 500, qint64(-1) },
        GlideCase { "wholeRangeEnd", qint64(Min), qint64(Max), 1000, qint64(Max) },
        // Other types glide as the base class glides them.
        GlideCase { "int", 0, 10, 500, 5 }),
    [](const ::testing::TestParamInfo<GlideCase>& info) { return std::string(info.param.name); });

struct LineCase
{
    const char* name;
    QArchMapTimeLine line;
    qint64 time;
    int x;
    int backX; // a position to read back
    qint64 backTime;
};

class ArchMapTimeLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ArchMapTimeLineTest, MapsTimesAndPositions)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(c.line.timeToX(c.time), c.x);
    EXPECT_EQ(c.line.xToTime(c.backX), c.backTime);
}

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(Lines, ArchMapTimeLineTest,
    ::testing::Values(LineCase { "middle", { T0, T0 + 1000, 10, 100 }, T0 + 500, 60, 60, T0 + 500 },
        LineCase { "truncates", { 0, 3, 0, 2 }, 2, 1, 1, 1 },
        LineCase { "before", { T0, T0 + 1000, 10, 100 }, T0 - 1000, -90, 0, T0 - 100 },
        LineCase { "emptyRange", { T0, T0, 10, 100 }, T0 + 5, 10, 50, T0 },
        LineCase { "noWidth", { T0, T0 + 1000, 10, 0 }, T0 + 500, 10, 50, T0 },
        // Hostile times saturate instead of wrapping.
        LineCase { "wholeRange", { Min, Max, 0, 1000 }, Max, 1000, 1000, Max },
        LineCase { "farAfter", { 0, 1, 0, 1000 }, Max, IntMax, IntMax, 2147483 },
        LineCase { "farBefore", { 0, 1, 0, 1000 }, Min, IntMin, IntMin, -2147483 },
        LineCase { "hugeRangeFarLeft", { Min, Max, 0, 1 }, 0, 0, IntMin, Min }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The ruler on the real archive service and its first player.
class ArchMapScaleWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.setMainThread(&m_main);
        m_archive.reset(new QCoreArchive(&m_app, 2));
        m_app.setArchive(m_archive.get());
        m_hux.coreApp = &m_app;
        m_hux.gui = &m_gui;
        m_service.reset(new QHuxArchive(nullptr, &m_hux));
        m_service->start();
        m_scale.resize(600, 35);
        m_scale.setArchive(m_service.get());
    }
    void TearDown() override
    {
        m_service->stop();
        m_service.reset();
    }
    qint64 shownStart() { return m_scale.startAnimation()->currentValue().toLongLong(); }
    qint64 shownEnd() { return m_scale.endAnimation()->currentValue().toLongLong(); }

    QFakeClockScheduler m_main;
    QFakeClockScheduler m_gui;
    FakeApp m_app;
    ArchiveHux m_hux;
    std::unique_ptr<QCoreArchive> m_archive;
    std::unique_ptr<QHuxArchive> m_service;
    QArchMapScaleWidget m_scale;
};

TEST_F(ArchMapScaleWidgetTest, TakesThePlayersRangeAtOnceAndGlidesToTheNextIn400ms)
{
    ArchivePlayerInterface* player = m_service->player(0);
    player->setMapRange(T0, T0 + Hour);
    m_scale.setPlayer(0);
    EXPECT_EQ(m_scale.playerIndex(), 0);
    EXPECT_EQ(shownStart(), T0);
    EXPECT_EQ(shownEnd(), T0 + Hour);

    player->setMapRange(T0 + Hour, T0 + 3 * Hour);
    // Half way the out-cubic curve has covered seven eighths.
    m_scale.startAnimation()->setCurrentTime(200);
    m_scale.endAnimation()->setCurrentTime(200);
    EXPECT_EQ(shownStart(), T0 + Hour * 7 / 8);
    EXPECT_EQ(shownEnd(), T0 + Hour + 2 * Hour * 7 / 8);
    // A new range while gliding starts from what is shown.
    player->setMapRange(T0, T0 + Hour);
    EXPECT_EQ(m_scale.startAnimation()->startValue().toLongLong(), T0 + Hour * 7 / 8);
    m_scale.startAnimation()->setCurrentTime(400);
    m_scale.endAnimation()->setCurrentTime(400);
    EXPECT_EQ(shownStart(), T0);
    EXPECT_EQ(shownEnd(), T0 + Hour);

    // A range the player refuses changes nothing; another player's range is not followed.
    player->setMapRange(T0 + Hour, T0 + Hour);
    m_service->player(1)->setMapRange(T0 - Hour, T0);
    EXPECT_EQ(m_scale.endAnimation()->endValue().toLongLong(), T0 + Hour);
}

TEST_F(ArchMapScaleWidgetTest, APlayerOutOfRangeLeavesTheRulerWithout)
{
    m_service->player(0)->setMapRange(T0, T0 + Hour);
    m_scale.setPlayer(0);
    for (int index : { 2, -1 }) {
        m_scale.setPlayer(index);
        EXPECT_EQ(m_scale.playerIndex(), -1) << index;
        EXPECT_EQ(shownStart(), 0) << index;
        EXPECT_EQ(shownEnd(), 0) << index;
    }
    m_service->player(0)->setMapRange(T0, T0 + 2 * Hour);
    EXPECT_EQ(m_scale.endAnimation()->endValue().toLongLong(), 0) << "the old player is no longer followed";

    QArchMapScaleWidget other;
    QAssertCapture asserts;
    other.setArchive(nullptr);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(archive)")));
    other.setPlayer(0);
    EXPECT_EQ(other.playerIndex(), -1);
}

TEST_F(ArchMapScaleWidgetTest, PaintsALightRulerOnBlack)
{
    m_service->player(0)->setMapRange(T0, T0 + Hour);
    m_scale.setPlayer(0);
    const QImage image = m_scale.grab().toImage();
    ASSERT_EQ(image.size(), QSize(600, 35));
    EXPECT_EQ(QColor(image.pixel(300, 1)), QColor(Qt::lightGray));
    int black = 0;
    for (int x = 0; x < image.width(); ++x)
        black += QColor(image.pixel(x, 20)) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(black, image.width() / 2);
}

} // namespace
