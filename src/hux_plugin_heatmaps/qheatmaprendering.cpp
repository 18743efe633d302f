#include "qheatmaprendering.h"

#include "files/qimagesmanager.h"
#include "qframeresizer.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>

namespace QHeatmapRendering {

QVector<QRgb> buildPalette()
{
    QVector<QRgb> palette;
    palette.reserve(PaletteSize);
    palette << qRgba(0, 0, 0, 0);
    for (int i = 0; i <= 254; ++i)
        palette << qRgba(0, i, 255, i);
    for (int i = 255; i >= 0; --i)
        palette << qRgba(0, 255, i, 255);
    for (int i = 0; i <= 254; ++i)
        palette << qRgba(i, 255, 0, 255);
    for (int i = 255; i >= 0; --i)
        palette << qRgba(255, i, 0, 255);
    return palette;
}

bool isDrawable(const QHeatmapData& heatmap)
{
    if (heatmap.values.isEmpty() || heatmap.rows <= 0 || heatmap.columns <= 0)
        return false;
    return qint64(heatmap.rows) * qint64(heatmap.columns) <= MaxValues;
}

quint16 level(qint32 value, int intensity)
{
    const qint64 scaled = qint64(value) * PaletteSize / qint64(qMax(1, intensity));
    return quint16(qBound<qint64>(0, scaled, 65535));
}

namespace {

// The levels of the matrix resized to ImageSide x ImageSide at scratch + rows x columns; null when
// the matrix cannot be drawn.
const quint16* resizedLevels(
    const QHeatmapData& heatmap, int intensity, QFrameResizer& resizer, QVector<quint16>& scratch)
{
    if (!isDrawable(heatmap))
        return nullptr;
    const int rows = heatmap.rows;
    const int columns = heatmap.columns;
    const int count = rows * columns;
    const int given = heatmap.values.size();
    scratch.resize(count + ImageSide * ImageSide);
    quint16* levels = scratch.data();
    const int known = qMin(count, given);
    for (int i = 0; i < known; ++i)
        levels[i] = level(heatmap.values.at(i), intensity);
    std::fill(levels + known, levels + count, quint16(0));
    quint16* resized = levels + count;
    resizer.scalePlane16(columns, rows, levels, ImageSide, ImageSide, resized);
    return resized;
}

} // namespace

QImage heatmapImage(const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch)
{
    if (palette.size() != PaletteSize)
        return QImage();
    const quint16* resized = resizedLevels(heatmap, intensity, resizer, scratch);
    if (!resized)
        return QImage();
    QImage image(ImageSide, ImageSide, QImage::Format_ARGB32);
    const QRgb* colours = palette.constData();
    for (int y = 0; y < ImageSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const quint16* samples = resized + y * ImageSide;
        for (int x = 0; x < ImageSide; ++x)
            line[x] = colours[qMin<int>(samples[x], PaletteSize - 1)];
    }
    return image;
}

bool drawHeatmap(QImage& tile, const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch)
{
    if (palette.size() != PaletteSize || tile.isNull())
        return false;
    const quint16* resized = resizedLevels(heatmap, intensity, resizer, scratch);
    if (!resized)
        return false;
    // The overlay premultiplied: the painter then blends it without a converted copy.
    QRgb premultiplied[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i)
        premultiplied[i] = qPremultiply(palette[i]);
    QImage overlay(ImageSide, ImageSide, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ImageSide; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const quint16* samples = resized + y * ImageSide;
        for (int x = 0; x < ImageSide; ++x)
            line[x] = premultiplied[qMin<int>(samples[x], PaletteSize - 1)];
    }
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.8);
    painter.drawImage(tile.rect(), overlay);
    return true;
}

QImage decodeBounded(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const int bound = QImagesManager::DefaultMaxPictureSide;
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > bound || size.height() > bound)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

void drawNoData(QPixmap& pixmap, const QString& text, const QFont& font)
{
    if (pixmap.isNull())
        return;
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(pixmap.rect(), Qt::lightGray);
    QFont big = font;
    big.setPointSize(qMax(1, pixmap.width() / 20));
    painter.setFont(big);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
}

} // namespace QHeatmapRendering
