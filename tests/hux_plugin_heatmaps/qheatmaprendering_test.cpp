// The heatmap drawing: the palette's colours for uniform matrices at intensity 1023 and 2046, values
// above the cap and negative ones, levels taken in 64 bits, matrices that cannot be drawn (not
// positive, above 16 M values) and short value lists, and the bounded snapshot decoding.

#include "qframeresizer.h"
#include "qheatmaprendering.h"

#include <QtCore/QBuffer>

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
