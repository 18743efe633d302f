#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

// The drawing and editing rules of the plain camera picture view on their own, for values that come
// from settings and callers: overlay rectangles in 1/10000 of the picture, the 16 x 16 mask and the
// statistics line.
namespace QVideoChannelViewRules {

constexpr int MaskCells = 16;
constexpr int OverlayUnits = 10000;

bool allZero(const QByteArray& bytes);
// The overlay's pixel rectangle in a picture of that size, kept within one pixel around it.
QRect overlayPixelRect(const QRect& overlay, const QSize& picture);
// The overlay moved by a pointer distance in a picture of that size, then moved back inside 0 to
// 10000 (never resized); no move without a picture.
QRect movedOverlay(const QRect& start, const QPoint& distance, const QSize& picture);
// The mask cell under a widget position (may lie outside 0 to 15).
QPoint maskCellAt(const QPoint& pos, const QSize& widget);
// The mask (256 bytes, or none) with the cells between the corners set to value, clipped to the
// grid; empty when no cell is set.
QByteArray maskWithCells(const QByteArray& mask, const QRect& cells, char value);
// "STREAM 1: H264 | 704x576 | 7.63 Mbps | ..." for a stream index and the stream's figures.
QString statisticsText(int stream, int width, int height, int codec, int fps, qint64 bytesPerSecond);

} // namespace QVideoChannelViewRules
