#include "widgets/qtimetablewidget.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>

namespace {

// Centre of cell (day, quarter) in widget coordinates.
QPoint cell(int day, int quarter) { return QPoint(24 + 8 * quarter + 4, 20 + 36 * day + 18); }
int bit(int day, int quarter) { return day * 96 + quarter; }

void press(QTimeTableWidget& w, QPoint p) { QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, p); }
// QTest's move goes through the cursor, which an offscreen widget never sees.
void move(QTimeTableWidget& w, QPoint p)
{
    QMouseEvent event(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
void release(QTimeTableWidget& w, QPoint p) { QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, p); }
void ctrlDown(QTimeTableWidget& w) { QTest::keyPress(&w, Qt::Key_Control); }
void ctrlUp(QTimeTableWidget& w) { QTest::keyRelease(&w, Qt::Key_Control); }

QBitArray bits(std::initializer_list<int> set, bool all = false)
{
    QBitArray a(QTimeTableWidget::Cells, all);
    for (int b : set)
        a.setBit(b, !all);
    return a;
}

QBitArray rect(int d0, int q0, int d1, int q1, bool on = true, bool rest = false)
{
    QBitArray a(QTimeTableWidget::Cells, rest);
    for (int d = d0; d <= d1; ++d)
        for (int q = q0; q <= q1; ++q)
            a.setBit(bit(d, q), on);
    return a;
}

} // namespace

TEST(TimeTableWidget, FixedSizeAndEmptyWeek)
{
    QTimeTableWidget w;
    EXPECT_EQ(w.minimumSize(), QSize(792, 272));
    EXPECT_EQ(w.maximumSize(), QSize(792, 272));
    EXPECT_EQ(w.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(w.timeTable(), QBitArray(672));
}

TEST(TimeTableWidget, MouseAndControl)
{
    const struct {
        const char* name;
        QBitArray start;
        std::function<void(QTimeTableWidget&)> act;
        QBitArray expected;
    } cases[] = {
        { "a press sets the cell under it", QBitArray(672), [](QTimeTableWidget& w) { press(w, cell(2, 10)); },
            bits({ bit(2, 10) }) },
        { "the grid's top-left corner pixel is inside", QBitArray(672),
            [](QTimeTableWidget& w) { press(w, QPoint(24, 20)); }, bits({ 0 }) },
        { "the grid's bottom-right pixel is inside", QBitArray(672),
            [](QTimeTableWidget& w) { press(w, QPoint(791, 271)); }, bits({ 671 }) },
        { "a press on the day-name margin does nothing", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, QPoint(10, 100));
                move(w, cell(3, 3));
            },
            QBitArray(672) },
        { "a press on the hour-label margin does nothing", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, QPoint(100, 10));
                move(w, cell(3, 3));
            },
            QBitArray(672) },
        { "a right button does nothing", QBitArray(672),
            [](QTimeTableWidget& w) { QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, cell(1, 1)); },
            QBitArray(672) },
        { "a drag sets the spanned rectangle", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(1, 4));
                move(w, cell(3, 7));
            },
            rect(1, 4, 3, 7) },
        { "a drag back up and left spans the other way", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(4, 20));
                move(w, cell(2, 18));
            },
            rect(2, 18, 4, 20) },
        { "a shrinking drag keeps what it touched", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(0, 0));
                move(w, cell(1, 1));
                move(w, cell(0, 0));
            },
            rect(0, 0, 1, 1) },
        { "beyond the grid clamps to the last column and row", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(5, 94));
                move(w, QPoint(2000, 2000));
            },
            rect(5, 94, 6, 95) },
        { "Control before the press clears", QBitArray(672, true),
            [](QTimeTableWidget& w) {
                ctrlDown(w);
                press(w, cell(0, 0));
                move(w, cell(0, 2));
            },
            rect(0, 0, 0, 2, false, true) },
        { "Control during a drag does not arm erasing", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(0, 0));
                ctrlDown(w);
                move(w, cell(0, 3));
            },
            rect(0, 0, 0, 3) },
        { "releasing Control ends the drag", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(0, 0));
                ctrlDown(w);
                ctrlUp(w);
                move(w, cell(3, 3));
            },
            bits({ 0 }) },
        { "releasing the button ends the drag", QBitArray(672),
            [](QTimeTableWidget& w) {
                press(w, cell(0, 0));
                release(w, cell(0, 0));
                move(w, cell(3, 3));
            },
            bits({ 0 }) },
        { "after Control is released painting sets again", QBitArray(672, true),
            [](QTimeTableWidget& w) {
                ctrlDown(w);
                press(w, cell(0, 0));
                release(w, cell(0, 0));
                ctrlUp(w);
                press(w, cell(0, 0));
            },
            QBitArray(672, true) },
    };
    for (const auto& c : cases) {
        QTimeTableWidget w;
        w.setTimeTable(c.start);
        c.act(w);
        EXPECT_EQ(w.timeTable(), c.expected) << c.name;
    }
}

TEST(TimeTableWidget, SetTimeTableCutsOrPadsTo672Bits)
{
    QTimeTableWidget w;
    w.setTimeTable(QBitArray(10, true));
    QBitArray t = w.timeTable();
    ASSERT_EQ(t.size(), 672);
    EXPECT_EQ(t.count(true), 10);
    w.setTimeTable(QBitArray(1000, true));
    EXPECT_EQ(w.timeTable(), QBitArray(672, true));
    // A short table still paints without reading past its end.
    w.setTimeTable(QBitArray(3, true));
    EXPECT_FALSE(w.grab().isNull());
}

TEST(TimeTableWidget, ScreenshotShowsSetCellsDarkGreen)
{
    QTimeTableWidget w;
    w.setTimeTable(bits({ bit(0, 0), bit(3, 50), bit(6, 95) }));
    const QImage shot = w.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(792, 272));
    const QColor background = w.palette().color(w.backgroundRole());
    for (QPoint p : { cell(0, 0), cell(3, 50), cell(6, 95) })
        EXPECT_EQ(shot.pixelColor(p).rgb(), QColor(Qt::darkGreen).rgb()) << p.x() << "," << p.y();
    for (QPoint p : { cell(0, 1), cell(3, 49), cell(5, 95) })
        EXPECT_EQ(shot.pixelColor(p).rgb(), background.rgb()) << p.x() << "," << p.y();

    w.setTimeTable(QBitArray(672, true));
    const QImage all = w.grab().toImage();
    int green = 0;
    for (int d = 0; d < 7; ++d)
        for (int q = 0; q < 96; ++q)
            green += all.pixelColor(cell(d, q)).rgb() == QColor(Qt::darkGreen).rgb() ? 1 : 0;
    EXPECT_EQ(green, 672);
}
