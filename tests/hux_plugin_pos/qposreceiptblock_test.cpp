// The receipt block made from kept line strips against the same block painted whole, pixel for
// pixel, over sequences of receipts as terminals send them (a line more, a line changed, the same
// lines again, fewer lines, no lines) and style changes between them.

#include "qposreceiptblock.h"

#include <QtGui/QFont>

#include <gtest/gtest.h>

namespace {

// The layer's four text sizes: line height and the font's pixel size.
QPosReceiptBlock::Style style(int sizeIndex, const QSize& size, const QColor& colour, int transparency)
{
    const int heights[] = { 12, 16, 22, 28 };
    const int pixels[] = { 8, 12, 16, 22 };
    QPosReceiptBlock::Style s;
    s.size = size;
    s.font = QFont(QStringLiteral("Consolas"));
    s.font.setPixelSize(pixels[sizeIndex]);
    s.lineHeight = heights[sizeIndex];
    s.colour = colour;
    s.transparency = transparency;
    return s;
}

QStringList receipt(int from, int to)
{
    QStringList lines;
    for (int i = from; i < to; ++i)
        lines << QStringLiteral("%1 ITEM %2 gjpqy|ÄÖÜ   %3.%4")
                     .arg(i, 5)
                     .arg(i % 97, 2)
                     .arg(i % 50)
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
    return lines;
}

// The first pixel where the pictures differ, for the failure message.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "size or format differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .toStdString();
    return "equal";
}

} // namespace

TEST(ReceiptBlockTest, EveryPictureEqualsTheBlockPaintedWholeAndOnlyNewLinesArePainted)
{
    struct Step
    {
        const char* what;
        QStringList lines;
        int newLines; // lines not shown by the step before
    };
    const QStringList scrolled = receipt(1, 19);
    QStringList changed = scrolled;
    changed[7] = QStringLiteral("CHANGED LINE 7");
    QStringList doubled = receipt(0, 9);
    doubled += receipt(0, 9);
    const QStringList wide = { QString(400, QLatin1Char('W')) + QStringLiteral(" cut at the edge") };
    const Step steps[] = {
        { "18 lines", receipt(0, 18), 18 },
        { "a line more", scrolled, 1 },
        { "the same lines again", scrolled, 0 },
        { "one line changed", changed, 1 },
        { "the same lines twice over: lines 0 and 8 are new", doubled, 2 },
        { "fewer lines than fit: background below", receipt(3, 6), 0 },
        { "one line wider than the block", wide, 1 },
        { "no lines: fully transparent", {}, 0 },
        { "back to the first receipt: only the wide line was kept", receipt(0, 18), 18 },
    };
    const struct
    {
        const char* what;
        int sizeIndex;
        QSize size;
        QColor colour;
        int transparency;
    } styles[] = {
        { "8-px font, 12-px lines, 192x216, green, 128", 0, QSize(192, 216), Qt::green, 128 },
        { "8-px font, 192x220 (rows below the last line), yellow, 255", 0, QSize(192, 220), Qt::yellow, 255 },
        { "12-px font, 16-px lines (descenders' shadows reach the next line), white, 0", 1, QSize(200, 290),
            Qt::white, 0 },
        { "16-px font, 22-px lines, red, 60", 2, QSize(300, 400), QColor(200, 10, 10), 60 },
        { "22-px font, 28-px lines, blue, 300 (bounded)", 3, QSize(500, 510), QColor(10, 10, 255), 300 },
    };
    for (const auto& s : styles) {
        SCOPED_TRACE(s.what);
        const QPosReceiptBlock::Style look = style(s.sizeIndex, s.size, s.colour, s.transparency);
        const int capacity = s.size.height() / look.lineHeight;
        ASSERT_EQ(capacity, 18);
        QPosReceiptBlock block;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const QStringList& lines = step.lines;
            const int bands = block.bandsPainted();
            const QImage picture = block.paint(look, lines);
            const QImage whole = QPosReceiptBlock::paintWhole(look, lines);
            ASSERT_EQ(picture.format(), QImage::Format_RGBA8888);
            EXPECT_TRUE(picture == whole) << firstDifference(picture, whole);
            // Letters, digits and umlauts stay within their line and the next at every size.
            EXPECT_EQ(block.wholePaints(), 0);
            // A new line is painted alone, and where ink reaches down also under the line above
            // and over the line below (or the rows below the last line); at 8 px none reaches down.
            if (s.sizeIndex == 0) {
                EXPECT_EQ(block.bandsPainted() - bands, step.newLines);
            } else {
                EXPECT_LE(block.bandsPainted() - bands, 3 * step.newLines + 1);
            }
            if (!lines.isEmpty()) {
                EXPECT_LE(block.keptBands(), 2 * lines.size() + 1) << "only the shown lines' bands are kept";
            }
        }
    }
}

TEST(ReceiptBlockTest, AStyleChangePaintsEveryLineAgainInTheNewStyle)
{
    const QStringList lines = receipt(0, 10);
    const QPosReceiptBlock::Style green = style(0, QSize(192, 216), Qt::green, 128);
    const struct
    {
        const char* what;
        QPosReceiptBlock::Style look;
    } cases[] = {
        { "colour", style(0, QSize(192, 216), Qt::yellow, 128) },
        { "transparency", style(0, QSize(192, 216), Qt::green, 200) },
        { "width", style(0, QSize(150, 216), Qt::green, 128) },
        { "text size", style(1, QSize(192, 216), Qt::green, 128) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPosReceiptBlock block;
        const QImage before = block.paint(green, lines);
        EXPECT_FALSE(block.changes(green, lines));
        EXPECT_TRUE(block.changes(c.look, lines));
        const int bands = block.bandsPainted();
        const QImage after = block.paint(c.look, lines);
        const QImage whole = QPosReceiptBlock::paintWhole(c.look, lines);
        EXPECT_TRUE(after == whole) << firstDifference(after, whole);
        EXPECT_FALSE(after == before);
        EXPECT_GE(block.bandsPainted() - bands, lines.size()) << "no band of the old style is used";
    }
    QPosReceiptBlock block;
    block.paint(green, lines);
    block.clear();
    EXPECT_TRUE(block.changes(green, lines)) << "a cleared block paints again";
    EXPECT_EQ(block.keptBands(), 0);
}

// A capital whose accents reach above its line would be cut by its band: such a block is painted
// whole, so that its ink still covers the line above as it does in a block painted whole.
TEST(ReceiptBlockTest, ALineWhoseInkReachesAboveItsBandMakesTheBlockPaintWhole)
{
    const QString tall = QStringLiteral("\u1EA4\u1ED6 capitals with two accents");
    const QPosReceiptBlock::Style look = style(1, QSize(200, 290), Qt::white, 128);
    QPosReceiptBlock block;
    QStringList lines = receipt(0, 5);
    block.paint(look, lines);
    ASSERT_EQ(block.wholePaints(), 0);
    lines << tall;
    QImage picture = block.paint(look, lines);
    EXPECT_TRUE(picture == QPosReceiptBlock::paintWhole(look, lines))
        << firstDifference(picture, QPosReceiptBlock::paintWhole(look, lines));
    EXPECT_EQ(block.wholePaints(), 1);
    // What the line is like is kept while it is shown: the next receipt only paints its new line.
    const int bands = block.bandsPainted();
    lines << QStringLiteral("next");
    picture = block.paint(look, lines);
    EXPECT_TRUE(picture == QPosReceiptBlock::paintWhole(look, lines));
    EXPECT_EQ(block.wholePaints(), 2);
    EXPECT_EQ(block.bandsPainted(), bands + 1);
    // Once it has scrolled away, the bands are used again.
    const QStringList after = receipt(1, 5) << QStringLiteral("next");
    picture = block.paint(look, after);
    EXPECT_TRUE(picture == QPosReceiptBlock::paintWhole(look, after))
        << firstDifference(picture, QPosReceiptBlock::paintWhole(look, after));
    EXPECT_EQ(block.wholePaints(), 2);
}
