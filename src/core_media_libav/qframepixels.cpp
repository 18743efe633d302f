#include "qframepixels.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

qint64 roundUp(qint64 value, qint64 to)
{
    return (value + to - 1) / to * to;
}

void freeImageBits(void* bits)
{
    av_free(bits);
}

} // namespace

int QFramePixels::roomStride(int width, int bytesPerPixel)
{
    if (width < 1 || width > MaxSide || bytesPerPixel < 1 || bytesPerPixel > 8)
        return 0;
    return int(roundUp(roundUp(width, RoomPixels) * bytesPerPixel, Alignment));
}

qint64 QFramePixels::roomBytes(int width, int height, int bytesPerPixel)
{
    const int stride = roomStride(width, bytesPerPixel);
    if (!stride || height < 1 || height > MaxSide)
        return 0;
    return qint64(stride) * height + Tail;
}

bool QFramePixels::hasRoom(const QImage& image)
{
    if (image.isNull())
        return false;
    const int stride = roomStride(image.width(), image.depth() / 8);
    return stride && image.bytesPerLine() >= stride;
}

QImage QFramePixels::image(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth < 8 || depth % 8)
        return QImage();
    const qint64 bytes = roomBytes(width, height, depth / 8);
    if (!bytes)
        return QImage();
    auto* bits = static_cast<uchar*>(av_malloc(size_t(bytes)));
    if (!bits)
        return QImage();
    QImage image(bits, width, height, roomStride(width, depth / 8), format, freeImageBits, bits);
    if (image.isNull())
        av_free(bits);
    return image;
}

QFramePixels::~QFramePixels()
{
    av_free(m_data);
}

bool QFramePixels::reserve(int width, int height, int bytesPerPixel)
{
    const qint64 bytes = roomBytes(width, height, bytesPerPixel);
    if (!bytes) {
        av_freep(&m_data);
        m_capacity = 0;
        m_stride = 0;
        return false;
    }
    if (bytes > m_capacity) {
        av_freep(&m_data);
        m_capacity = 0;
        m_data = static_cast<uchar*>(av_malloc(size_t(bytes)));
        if (!m_data) {
            m_stride = 0;
            return false;
        }
        m_capacity = bytes;
    }
    m_stride = roomStride(width, bytesPerPixel);
    return true;
}
