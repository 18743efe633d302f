// The roads' finding of configuration-tree rows by their texts, on trees made of the helper's own
// pictures: rows in the dark and the light style, one of them selected, found at their places; a
// text only found inside a longer row is not taken for that row unless its beginning is asked for.

#include "huxconfigtree.h"

#include "requiretool.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QStandardPaths>
#include <QtGui/QPainter>

#include <iterator>

namespace {

struct Style
{
    const char* name;
    QRgb ground;
    QRgb text;
    QRgb selectedGround;
    QRgb selectedText;
};

const Style kStyles[] = {
    { "dark", qRgb(0x1e, 0x1e, 0x1e), qRgb(0xe0, 0xe0, 0xe0), qRgb(0xaf, 0x67, 0x00), qRgb(0xff, 0xff, 0xff) },
    { "light", qRgb(0xff, 0xff, 0xff), qRgb(0, 0, 0), qRgb(0x30, 0x8c, 0xc6), qRgb(0xff, 0xff, 0xff) },
};

// The rows of the made tree, 18 px apart, indented as pages under a category.
const char* const kRows[] = { "Video backup", "Kols manager", "Video wall monitor", "Http server",
    "C1 RTSP camera  127.0.0.1", "C12 RTSP camera  127.0.0.1", "Joysticks & controllers" };
const int kSelected = 3;
const QPoint kFirstText(40, 12);
const int kRowHeight = 18;

// The picture's ink laid on the row in the style's colours, as the tree blends its text.
void writeRow(QImage* tree, const QImage& picture, QPoint at, QRgb ground, QRgb text)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int ink = 255 - qGray(picture.pixel(x, y));
            const auto mix = [&](int g, int t) { return g + (t - g) * ink / 255; };
            tree->setPixel(at.x() + x, at.y() + y,
                qRgb(mix(qRed(ground), qRed(text)), mix(qGreen(ground), qGreen(text)),
                    mix(qBlue(ground), qBlue(text))));
        }
}

// The first column of the picture with ink: where the text's place on a tree begins.
int inkLeft(const QImage& picture)
{
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (qGray(picture.pixel(x, y)) < 200)
                return x;
    return 0;
}

QImage makeTree(const QString& display, const Style& style)
{
    QImage tree(263, 200, QImage::Format_RGB32);
    tree.fill(style.ground);
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        const QImage picture = huxconfigtree::textPicture(display, QString::fromUtf8(kRows[i]));
        if (picture.isNull())
            return {};
        const QPoint at = kFirstText + QPoint(0, i * kRowHeight);
        if (i == kSelected) {
            QPainter(&tree).fillRect(QRect(0, at.y() - 2, tree.width(), kRowHeight), QColor(style.selectedGround));
            writeRow(&tree, picture, at, style.selectedGround, style.selectedText);
        } else {
            writeRow(&tree, picture, at, style.ground, style.text);
        }
        // Each row's icon left of its text.
        QPainter(&tree).fillRect(QRect(at.x() - 20, at.y() + 1, 14, 12), QColor(0x30, 0x90, 0xe0));
    }
    return tree;
}

struct Case
{
    const char* text;
    bool beginning;
    QVector<int> rows; // the rows it is found on, top to bottom
};

const Case kCases[] = {
    { "Video backup", false, { 0 } },
    { "Http server", false, { kSelected } },
    { "Video wall monitor", false, { 2 } },
    // Written only at the beginning of longer rows: not a row of its own.
    { "Video", false, {} },
    { "Video", true, { 0, 2 } },
    { "C1", true, { 4, 5 } },
    { "C1 RTSP camera", true, { 4 } },
    { "Grovant integration", false, {} },
    { "Kols", false, {} },
    { "Joysticks & controllers", false, { 6 } },
};

} // namespace

TEST(HuxConfigTree, RowsAreFoundByTheirTextsInBothStylesAndOnlyWhole)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Xvfb is needed";
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty());
    for (const Style& style : kStyles) {
        SCOPED_TRACE(style.name);
        const QImage tree = makeTree(xvfb.display(), style);
        ASSERT_FALSE(tree.isNull()) << "huxtextpicture drew nothing";
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.text);
            const QImage picture = huxconfigtree::textPicture(xvfb.display(), QString::fromUtf8(c.text));
            ASSERT_FALSE(picture.isNull());
            const QVector<QRect> places = huxconfigtree::textPlaces(tree, tree.rect(), picture, c.beginning);
            QVector<int> rows;
            for (const QRect& place : places) {
                const int row = (place.top() - kFirstText.y() + kRowHeight / 2) / kRowHeight;
                rows << row;
                const QImage written = row >= 0 && row < int(std::size(kRows))
                    ? huxconfigtree::textPicture(xvfb.display(), QString::fromUtf8(kRows[row]))
                    : QImage();
                EXPECT_EQ(place.left(), kFirstText.x() + inkLeft(written)) << "row " << row;
            }
            EXPECT_EQ(rows, c.rows);
        }
    }
}
