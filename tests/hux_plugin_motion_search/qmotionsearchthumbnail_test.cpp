// A result's thumbnail against the painter it stands in for: the motion cells blended over the
// decoded JPEG match a smooth scaled draw of the 32 x 32 cell image, for masks that reach the
// corners, the edges and the middle and for pictures smaller, larger and not a multiple of the grid;
// a grey JPEG is premultiplied first; a still mask leaves the decoded picture as it is.

#include "qmotionsearchthumbnail.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// The painter samples in fixed point and truncates its interpolations (a wholly covered pixel gets
// alpha 186, not 187); the blend rounds the exact coverage.
// Here the two part by at most 2 levels on a channel; the painter picks its bilinear routine by the
// processor, so one more is allowed. A sample one picture column off at 160 wide moves a cell's
// edge by a fifth of the cell colour: tens of levels.
constexpr int Tolerance = 3;

const QRgb CellColour = qPremultiply(qRgba(85, 51, 51, 187));

struct Mask
{
    const char* name;
    std::function<bool(int row, int column)> moving;
};

const Mask Masks[] = {
    { "top-left cell", [](int r, int c) { return r == 0 && c == 0; } },
    { "bottom-right cell", [](int r, int c) { return r == 31 && c == 31; } },
    { "middle cell", [](int r, int c) { return r == 15 && c == 16; } },
    { "checkerboard", [](int r, int c) { return (r + c) % 2 == 1; } },
    { "every 7th cell", [](int r, int c) { return (r * 32 + c) % 7 == 0; } },
    { "all cells", [](int, int) { return true; } },
    { "edge rows and columns", [](int r, int c) { return r == 0 || c == 0 || r == 31 || c == 31; } },
    { "right column", [](int, int c) { return c == 31; } },
    { "bottom row", [](int r, int) { return r == 31; } },
};

struct Picture
{
    int width;
    int height;
    bool grey;
};

const Picture Pictures[] = {
    { 160, 120, false },
    { 1, 1, false },
    { 31, 17, false },
    { 33, 33, false },
    { 640, 480, false },
    { 32, 32, false },
    { 7, 100, false },
    { 160, 120, true },
};

// Any level but 0 moves; they differ from cell to cell so that none is taken for the colour.
QMotionLevels levelsOf(const Mask& mask)
{
    QMotionLevels levels = qMotionLevelsZero();
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (mask.moving(r, c))
                levels[std::size_t(r * 32 + c)] = 1 + (r * 32 + c) % 255;
    return levels;
}

// A busy picture, so that every channel of the destination takes part in the blend.
QByteArray jpegOf(const Picture& p)
{
    QImage image(p.width, p.height, p.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int v = (x * 37 + y * 101 + (x * y) % 53) % 256;
            if (p.grey)
                image.scanLine(y)[x] = uchar(v);
            else
                image.setPixel(x, y, qRgb(v, (x * 7 + 255 - v) % 256, (y * 13 + v / 2) % 256));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

QImage decoded(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPG");
    return reader.read();
}

QImage painted(QImage picture, const QMotionLevels& levels)
{
    QImage cells(32, 32, QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::transparent);
    for (int i = 0; i < 1024; ++i)
        if (levels[std::size_t(i)] != 0)
            cells.setPixel(i % 32, i / 32, CellColour);
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture.rect(), cells);
    painter.end();
    return picture;
}

int largestDifference(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
}

TEST(MotionThumbnailTest, TheCellsMatchThePaintersSmoothScaledDraw)
{
    for (const Picture& p : Pictures) {
        const QByteArray jpeg = jpegOf(p);
        const QImage plain = decoded(jpeg);
        ASSERT_EQ(plain.size(), QSize(p.width, p.height));
        ASSERT_EQ(plain.format(), p.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32)
            << "both formats the blend takes are reached";
        for (const Mask& mask : Masks) {
            SCOPED_TRACE(QStringLiteral("%1 x %2%3, %4")
                             .arg(p.width)
                             .arg(p.height)
                             .arg(p.grey ? " grey" : "")
                             .arg(mask.name)
                             .toStdString());
            const QMotionLevels levels = levelsOf(mask);
            const QImage ours = QMotionSearchThumbnail::picture(jpeg, levels);
            const QImage reference = painted(plain, levels);
            ASSERT_EQ(ours.size(), reference.size());
            ASSERT_EQ(ours.format(), reference.format());
            int worst = 0;
            int worstX = -1;
            int worstY = -1;
            int tinted = 0;
            for (int y = 0; y < p.height; ++y) {
                const QRgb* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
                const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
                for (int x = 0; x < p.width; ++x) {
                    const int d = largestDifference(a[x], b[x]);
                    if (d > worst) {
                        worst = d;
                        worstX = x;
                        worstY = y;
                    }
                    if (reference.pixel(x, y) != plain.pixel(x, y))
                        ++tinted;
                }
            }
            EXPECT_LE(worst, Tolerance) << "at " << worstX << ", " << worstY;
            if (p.width >= 32 && p.height >= 32) {
                EXPECT_GT(tinted, 0) << "the painter drew something to compare with";
            }
        }
    }
}

TEST(MotionThumbnailTest, AStillMaskLeavesThePictureAsDecoded)
{
    for (const Picture& p : Pictures) {
        SCOPED_TRACE(
            QStringLiteral("%1 x %2%3").arg(p.width).arg(p.height).arg(p.grey ? " grey" : "").toStdString());
        const QByteArray jpeg = jpegOf(p);
        const QImage ours = QMotionSearchThumbnail::picture(jpeg, qMotionLevelsZero());
        const QImage plain = decoded(jpeg);
        EXPECT_EQ(ours.format(), plain.format()) << "not converted";
        EXPECT_TRUE(ours == plain);
    }
}

} // namespace
