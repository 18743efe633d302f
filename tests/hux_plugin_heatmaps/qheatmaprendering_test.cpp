// The heatmap drawing: the palette's colours for uniform matrices at intensity 1023 and 2046, values
// above the cap and negative ones, levels taken in 64 bits, matrices that cannot be drawn (not
// positive, above 16 M values) and short value lists, the tile drawn as the colour overlay over its
// snapshot, and the bounded snapshot decoding.

#include "qframeresizer.h"
#include "qheatmaprendering.h"

#include <QtCore/QBuffer>
#include <QtGui/QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace {

QHeatmapData uniform(int rows, int columns, qint32 value)
{
    QHeatmapData d;
    d.rows = rows;
    d.columns = columns;
    for (int i = 0; i < rows * columns; ++i)
        d.values << value;
    return d;
}

QRgb centre(const QHeatmapData& d, int intensity)
{
    QFrameResizer resizer;
    QVector<quint16> scratch;
    const QImage image = QHeatmapRendering::heatmapImage(d, intensity, QHeatmapRendering::buildPalette(), resizer, scratch);
    EXPECT_EQ(image.size(), QSize(1000, 1000));
    return image.isNull() ? 0u : image.pixel(500, 500);
}

} // namespace

TEST(HeatmapRendering, ThePaletteRunsFromTransparentBlueToRed)
{
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    ASSERT_EQ(palette.size(), 1023);
    EXPECT_EQ(palette[0], qRgba(0, 0, 0, 0));
    EXPECT_EQ(palette[1], qRgba(0, 0, 255, 0));
    EXPECT_EQ(palette[255], qRgba(0, 254, 255, 254));
    EXPECT_EQ(palette[256], qRgba(0, 255, 255, 255));
    EXPECT_EQ(palette[511], qRgba(0, 255, 0, 255));
    EXPECT_EQ(palette[767], qRgba(255, 255, 0, 255));
    EXPECT_EQ(palette[1022], qRgba(255, 0, 0, 255));
}

TEST(HeatmapRendering, UniformMatricesInOneColour)
{
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    const struct
    {
        qint32 value;
        int intensity;
        int index;
    } rows[] = {
        { 0, 1023, 0 },
        { 1, 1023, 1 },
        { 128, 1023, 128 },
        { 256, 1023, 256 },
        { 511, 1023, 511 },
        { 767, 1023, 767 },
        { 1022, 1023, 1022 },
        { 5000, 1023, 1022 },
        { 1022, 2046, 511 },
        { 1 << 22, 1, 1022 }, // 2^22 x 1023 does not fit 32 bits
        { std::numeric_limits<qint32>::max(), 1, 1022 },
        { -5, 1023, 0 },
        { std::numeric_limits<qint32>::min(), 1, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString("%1 at %2").arg(row.value).arg(row.intensity).toStdString());
        EXPECT_EQ(centre(uniform(6, 8, row.value), row.intensity), palette[row.index]);
    }
    EXPECT_EQ(QHeatmapRendering::level(1 << 22, 1), 65535);
    EXPECT_EQ(QHeatmapRendering::level(-1, 1), 0);
    EXPECT_EQ(QHeatmapRendering::level(1022, 0), 65535) << "an intensity below 1 counts as 1";
}

TEST(HeatmapRendering, MatricesThatCannotBeDrawnAndShortLists)
{
    const struct
    {
        const char* label;
        qint32 rows;
        qint32 columns;
        int values;
        bool drawable;
    } rows[] = {
        { "4 x 4", 4, 4, 16, true },
        { "no values", 4, 4, 0, false },
        { "zero rows", 0, 4, 16, false },
        { "negative columns", 4, -4, 16, false },
        { "rows x columns over 16 M", 4097, 4097, 16, false },
        { "rows x columns over 32 bits", 65536, 65536, 16, false },
        { "short list", 4, 4, 3, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QHeatmapData d;
        d.rows = row.rows;
        d.columns = row.columns;
        for (int i = 0; i < row.values; ++i)
            d.values << 1022;
        EXPECT_EQ(QHeatmapRendering::isDrawable(d), row.drawable);
        QFrameResizer resizer;
        QVector<quint16> scratch;
        const QImage image = QHeatmapRendering::heatmapImage(d, 1023, QHeatmapRendering::buildPalette(), resizer, scratch);
        EXPECT_EQ(image.isNull(), !row.drawable);
    }
    // The missing values of a short list are 0: a 2 x 2 matrix with one value is red at its top left only.
    QHeatmapData shortList;
    shortList.rows = 2;
    shortList.columns = 2;
    shortList.values = { 1022 };
    QFrameResizer resizer;
    QVector<quint16> scratch;
    const QImage image = QHeatmapRendering::heatmapImage(shortList, 1023, QHeatmapRendering::buildPalette(), resizer, scratch);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(10, 10), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(990, 990)), 0);
}

TEST(HeatmapRendering, SnapshotsAreDecodedWithinTheBound)
{
    const auto encode = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    };
    EXPECT_EQ(QHeatmapRendering::decodeBounded(encode(64, 48)).size(), QSize(64, 48));
    EXPECT_TRUE(QHeatmapRendering::decodeBounded(encode(8193, 2)).isNull());
    EXPECT_TRUE(QHeatmapRendering::decodeBounded(QByteArray("\xff\xd8 not a picture")).isNull());
    EXPECT_TRUE(QHeatmapRendering::decodeBounded(QByteArray()).isNull());
}

// The tile shows what the colour overlay drawn over it (scaled, smooth, opacity 0.8) shows, whatever
// the tile's size and format; a matrix that cannot be drawn leaves it untouched. An engine's grid is
// drawn from its levels, interpolated before they are coloured: a few levels off the coloured
// overlay's scaled draw where the palette bends; a fine matrix, whose neighbouring overlay pixels
// may be far apart, is the painter's draw itself.
TEST(HeatmapRendering, TheTileShowsTheOverlayDrawnOverTheSnapshot)
{
    QHeatmapData gradient;
    gradient.rows = 60;
    gradient.columns = 80;
    for (int r = 0; r < gradient.rows; ++r)
        for (int c = 0; c < gradient.columns; ++c)
            gradient.values << int(511 + 511 * std::sin(r * 0.2) * std::cos(c * 0.15));
    QHeatmapData hotCell;
    hotCell.rows = 6;
    hotCell.columns = 8;
    for (int i = 0; i < 48; ++i)
        hotCell.values << (i == 28 ? 1022 : 0); // row 3, column 4: under the tile's centre
    QHeatmapData fine; // sharp steps between neighbours of the overlay
    fine.rows = 300;
    fine.columns = 251;
    for (int r = 0; r < fine.rows; ++r)
        for (int c = 0; c < fine.columns; ++c)
            fine.values << ((r / 3 + c / 2) % 2 ? 1022 : (r * 7 + c * 13) % 300);
    constexpr int Grid = 6; // levels, with the overlay's 64ths of a pixel
    constexpr int Painter = 2;
    const struct
    {
        const char* label;
        QSize size;
        QImage::Format format;
        const QHeatmapData* matrix;
        int tolerance;
    } rows[] = {
        { "640 x 480 snapshot, gradient", { 640, 480 }, QImage::Format_RGB32, &gradient, Grid },
        { "the overlay's own size", { 1000, 1000 }, QImage::Format_RGB32, &gradient, Grid },
        { "enlarged 1500 x 1000", { 1500, 1000 }, QImage::Format_RGB32, &gradient, Grid },
        { "premultiplied 300 x 200, one hot cell", { 300, 200 }, QImage::Format_ARGB32_Premultiplied, &hotCell, Grid },
        { "plain ARGB 1024 x 768, one hot cell", { 1024, 768 }, QImage::Format_ARGB32, &hotCell, Grid },
        { "RGB888 snapshot", { 320, 240 }, QImage::Format_RGB888, &gradient, Grid },
        { "a one-pixel tile", { 1, 1 }, QImage::Format_RGB32, &hotCell, Grid },
        { "a tile of one row", { 333, 1 }, QImage::Format_RGB32, &gradient, Grid },
        { "a fine matrix, 640 x 480", { 640, 480 }, QImage::Format_RGB32, &fine, Painter },
    };
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QImage snapshot(row.size, row.format);
        snapshot.fill(QColor(90, 140, 60));
        QPainter(&snapshot).fillRect(QRect(QPoint(0, 0), row.size / 2), QColor(250, 250, 250));
        QFrameResizer resizer;
        QVector<quint16> scratch;
        QImage expected = snapshot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            const QImage overlay = QHeatmapRendering::heatmapImage(*row.matrix, 1023, palette, resizer, scratch);
            QPainter painter(&expected);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setOpacity(0.8);
            painter.drawImage(expected.rect(), overlay);
        }
        QImage tile = snapshot;
        ASSERT_TRUE(QHeatmapRendering::drawHeatmap(tile, *row.matrix, 1023, palette, resizer, scratch));
        ASSERT_EQ(tile.size(), row.size);
        int worst = 0;
        QPoint at;
        for (int y = 0; y < row.size.height(); ++y)
            for (int x = 0; x < row.size.width(); ++x) {
                const QRgb a = tile.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                    qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        EXPECT_LE(worst, row.tolerance) << "at " << at.x() << "," << at.y();
        EXPECT_NE(tile.pixel(row.size.width() / 2, row.size.height() / 2), snapshot.pixel(row.size.width() / 2, row.size.height() / 2))
            << "the overlay shows";
    }
    QImage untouched(64, 48, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    const QImage before = untouched;
    QHeatmapData empty;
    empty.rows = 4;
    empty.columns = 4;
    QFrameResizer resizer;
    QVector<quint16> scratch;
    EXPECT_FALSE(QHeatmapRendering::drawHeatmap(untouched, empty, 1023, palette, resizer, scratch));
    EXPECT_EQ(untouched, before);
}

// Rows drawn eight pixels at a time (where the processor allows it) are the rows drawn one pixel at
// a time, bit for bit: tiles at least half the overlay's width take their level pairs from lane
// permutations, narrower ones from gathers, and every width leaves a tail to the plain loop.
TEST(HeatmapRendering, VectorRowsAreThePlainRows)
{
    QHeatmapData grid;
    grid.rows = 60;
    grid.columns = 80;
    for (int i = 0; i < grid.rows * grid.columns; ++i)
        grid.values << (i * 7919) % 1400 - 100; // jumps, values under 0 and over the top colour
    const QVector<QRgb> palette = QHeatmapRendering::buildPalette();
    const QSize sizes[] = { { 640, 480 }, { 1000, 1000 }, { 1500, 1000 }, { 501, 37 }, { 499, 300 }, { 300, 200 },
        { 17, 9 }, { 333, 1 }, { 1, 1 }, { 8, 8 } };
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage snapshot(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                snapshot.setPixel(x, y, qPremultiply(qRgba(x * 13 % 256, y * 29 % 256, (x + y) % 256, (x * y) % 256)));
        QFrameResizer resizer;
        QVector<quint16> scratch;
        QImage vector = snapshot.copy();
        QImage plain = snapshot.copy();
        ASSERT_TRUE(QHeatmapRendering::drawHeatmap(vector, grid, 700, palette, resizer, scratch));
        QHeatmapRendering::setVectorLines(false);
        const bool drawn = QHeatmapRendering::drawHeatmap(plain, grid, 700, palette, resizer, scratch);
        QHeatmapRendering::setVectorLines(true);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(vector, plain);
        EXPECT_NE(vector, snapshot);
    }
}
