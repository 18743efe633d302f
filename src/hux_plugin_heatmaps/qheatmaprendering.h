#pragma once

#include "heatmap/qheatmapmessages.h"

#include <QtCore/QVector>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

class QFont;
class QFrameResizer;

// The drawing of heatmap matrices: a palette of 1023 colours from transparent blue through cyan,
// green and yellow to red, and the 1000 x 1000 overlay made by one bicubic 16-bit resize of the
// scaled levels followed by a palette lookup.
namespace QHeatmapRendering {

constexpr int PaletteSize = 1023;
constexpr int ImageSide = 1000;
// A matrix with more values than this (rows x columns counted in 64 bits) is not drawn.
constexpr qint64 MaxValues = qint64(16) * 1024 * 1024;

QVector<QRgb> buildPalette();
// rows and columns positive and rows x columns within MaxValues; values may be short (missing ones
// count as 0).
bool isDrawable(const QHeatmapData& heatmap);
// value x 1023 / intensity in 64 bits, limited to 0 .. 65535.
quint16 level(qint32 value, int intensity);
// The overlay; a null image for a matrix that is not drawable or that the resize cannot take.
// scratch holds the levels between calls.
QImage heatmapImage(const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch);
// The overlay drawn over the whole tile (scaled to it, smooth) at opacity 0.8; it shows as
// heatmapImage's would. For a matrix of at most a quarter of the overlay's side each way (the
// engine's grids) the tile is drawn from the resized levels as they are made, interpolating levels
// rather than colours; a finer matrix's overlay is coloured whole and drawn by the painter. The
// tile comes back RGB32 or premultiplied ARGB. Returns false (tile untouched) for a matrix that is
// not drawable, and false when the resize cannot be made (an engine grid's tile may then hold the
// rows drawn before it stopped).
bool drawHeatmap(QImage& tile, const QHeatmapData& heatmap, int intensity, const QVector<QRgb>& palette,
    QFrameResizer& resizer, QVector<quint16>& scratch);
// The tile rows are drawn eight pixels at a time where the processor allows it; tests switch that
// off to compare with the plain drawing.
void setVectorLines(bool enabled);
// A picture from a peer, decoded only when its header gives a size within the decoding bound.
QImage decodeBounded(const QByteArray& bytes);
// Light grey with the text centred in black at width / 20 points of the font.
void drawNoData(QPixmap& pixmap, const QString& text, const QFont& font);

} // namespace QHeatmapRendering
