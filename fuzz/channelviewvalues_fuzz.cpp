#include "video/qvideochannelviewrules.h"

#include <QtCore/QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the next value of the input, zero past its end.
template <class T> T take(const uint8_t*& data, size_t& size)
{
    T value {};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

QRect rectOf(const uint8_t*& data, size_t& size)
{
    const int x1 = take<int32_t>(data, size);
    const int y1 = take<int32_t>(data, size);
    const int x2 = take<int32_t>(data, size);
    const int y2 = take<int32_t>(data, size);
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

// The camera picture view's stored values as other views' settings and callers hand them over:
// overlay rectangles anywhere in the int range, pointer distances, widget sizes, masks of any
// length and statistics of any size. Nothing overflows, an overlay that fits stays inside and keeps
// its size, the pixel rectangle stays around the picture, a mask is empty or 256 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QVideoChannelViewRules;
    const QRect overlay = rectOf(data, size);
    const QPoint distance(take<int32_t>(data, size), take<int32_t>(data, size));
    const QSize picture(take<int16_t>(data, size), take<int16_t>(data, size));

    const QRect moved = movedOverlay(overlay, distance, picture);
    const qint64 w = qint64(overlay.right()) - overlay.left();
    const qint64 h = qint64(overlay.bottom()) - overlay.top();
    if (w >= 0 && w <= OverlayUnits && h >= 0 && h <= OverlayUnits
        && (picture.width() > 0 && picture.height() > 0)) {
        if (moved.left() < 0 || moved.right() > OverlayUnits || moved.top() < 0
            || moved.bottom() > OverlayUnits)
            abort();
        if (qint64(moved.right()) - moved.left() != w || qint64(moved.bottom()) - moved.top() != h)
            abort();
    }
    if (picture.width() >= 0 && picture.height() >= 0) {
        const QRect pixels = overlayPixelRect(overlay, picture);
        if (pixels.left() < -1 || pixels.left() > picture.width() + 1 || pixels.bottom() < -1
            || pixels.bottom() > picture.height() + 1)
            abort();
    }

    const QPoint a = maskCellAt(QPoint(take<int32_t>(data, size), take<int32_t>(data, size)), picture);
    const QPoint b = maskCellAt(QPoint(take<int32_t>(data, size), take<int32_t>(data, size)), picture);
    const char value = char(take<uint8_t>(data, size) & 1);
    const QByteArray stored(reinterpret_cast<const char*>(data), int(size > 300 ? 300 : size));
    const QByteArray mask = maskWithCells(stored, QRect(a, b), value);
    if (!mask.isEmpty() && (mask.size() != MaskCells * MaskCells || allZero(mask)))
        abort();

    const qint64 rate = size >= 8 ? take<int64_t>(data, size) : -1;
    const QString line
        = statisticsText(int(rate), int(rate >> 32), int(rate), int(rate >> 16), int(rate >> 8), rate);
    if (!line.startsWith(QLatin1String("STREAM ")))
        abort();
    return 0;
}
