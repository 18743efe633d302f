#include "video/qvideochannelviewrules.h"

#include <QtCore/QCoreApplication>

#include <climits>
#include <limits>

namespace {

using QVideoChannelViewRules::MaskCells;
using QVideoChannelViewRules::OverlayUnits;
constexpr int MaskBytes = MaskCells * MaskCells;

// x * size / 10000 in 64 bits, so an overlay rectangle from a caller cannot overflow; a pixel
// beyond the picture is one just outside it, which draws and hits the same.
int toPixels(int units, int size)
{
    return int(qBound<qint64>(-1, qint64(units) * size / OverlayUnits, qint64(size) + 1));
}

int toInt(qint64 value) { return int(qBound<qint64>(INT_MIN, value, INT_MAX)); }

} // namespace

namespace QVideoChannelViewRules {

bool allZero(const QByteArray& bytes)
{
    for (char b : bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

QString statisticsText(int stream, int width, int height, int codec, int fps, qint64 bytesPerSecond)
{
    QString codecName;
    switch (codec) {
    case 1:
        codecName = QStringLiteral("MPEG4");
        break;
    case 2:
        codecName = QStringLiteral("MJPEG");
        break;
    case 5:
        codecName = QStringLiteral("H264");
        break;
    case 8:
        codecName = QStringLiteral("H265");
        break;
    default:
        codecName = QStringLiteral("Unknown");
        break;
    }
    // Whole kibibytes and mebibytes first, then one floating division, as the figures were always
    // shown; saturated so that a peer's absurd rate cannot overflow.
    auto scaled = [bytesPerSecond](qint64 factor, int integerSteps) {
        qint64 value = 0;
        if (__builtin_mul_overflow(bytesPerSecond, factor, &value))
            value = bytesPerSecond < 0 ? std::numeric_limits<qint64>::min()
                                       : std::numeric_limits<qint64>::max();
        for (int i = 0; i < integerSteps; ++i)
            value /= 1024;
        return QString::number(value / 1024.0, 'f', 2);
    };
    return QCoreApplication::translate(
        "QVideoChannelView", "STREAM %1: %2 | %3x%4 | %5 Mbps | %6 fps | %7GB per day | %8GB per month")
        .arg(qint64(stream) + 1) // a stored stream number may be any int
        .arg(codecName)
        .arg(width)
        .arg(height)
        .arg(scaled(8, 1))
        .arg(fps)
        .arg(scaled(86400, 2))
        .arg(scaled(2592000, 2));
}

QRect overlayPixelRect(const QRect& overlay, const QSize& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    const QPoint topLeft(toPixels(overlay.left(), w), toPixels(overlay.top(), h));
    const QPoint bottomRight(toPixels(overlay.right(), w), toPixels(overlay.bottom(), h));
    return QRect(topLeft, bottomRight);
}

QRect movedOverlay(const QRect& start, const QPoint& distance, const QSize& picture)
{
    qint64 dx = 0;
    qint64 dy = 0;
    if (picture.width() > 0 && picture.height() > 0) {
        dx = qint64(distance.x()) * OverlayUnits / picture.width();
        dy = qint64(distance.y()) * OverlayUnits / picture.height();
    }
    // In 64 bits: a stored rectangle may lie anywhere in the int range.
    const qint64 w = qint64(start.right()) - start.left();
    const qint64 h = qint64(start.bottom()) - start.top();
    qint64 left = start.left() + dx;
    qint64 top = start.top() + dy;
    if (left < 0)
        left = 0;
    if (left + w > OverlayUnits)
        left = OverlayUnits - w;
    if (top < 0)
        top = 0;
    if (top + h > OverlayUnits)
        top = OverlayUnits - h;
    return QRect(QPoint(toInt(left), toInt(top)), QPoint(toInt(left + w), toInt(top + h)));
}

QPoint maskCellAt(const QPoint& pos, const QSize& widget)
{
    const int w = qMax(1, widget.width());
    const int h = qMax(1, widget.height());
    return QPoint(int(qint64(pos.x()) * MaskCells / w), int(qint64(pos.y()) * MaskCells / h));
}

QByteArray maskWithCells(const QByteArray& mask, const QRect& cells, char value)
{
    QByteArray result = mask.size() == MaskBytes ? mask : QByteArray(MaskBytes, 0);
    const int left = qMax(0, qMin(cells.left(), cells.right()));
    const int right = qMin(MaskCells - 1, qMax(cells.left(), cells.right()));
    const int top = qMax(0, qMin(cells.top(), cells.bottom()));
    const int bottom = qMin(MaskCells - 1, qMax(cells.top(), cells.bottom()));
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column)
            result[row * MaskCells + column] = value;
    }
    if (allZero(result))
        result.clear();
    return result;
}

} // namespace QVideoChannelViewRules
