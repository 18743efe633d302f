#include "qframeutils.h"

#include "ifframe.h"
#include "ifframeallocator.h"
#include "qassert.h"
#include "qframeconverter.h"
#include "qwavpcm16.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

bool isRawPicture(IfFrame* frame)
{
    return frame && frame->meta() && frame->raw() && frame->data()
        && frame->meta()->codec() == IfFrame::RawVideo;
}

// Hands out a raw audio frame holding the 16-bit samples.
bool makeAudio(IfFrameAllocator* allocator, const QByteArray& samples, int rate, IfFrame** out)
{
    if (!allocator || !out)
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocateAudio(&frame, samples.size() / 2, rate) || !frame)
        return false;
    const int bytes = samples.size() / 2 * 2;
    if (frame->size() < bytes || !frame->data()) {
        frame->release();
        return false;
    }
    std::memcpy(frame->data(), samples.constData(), size_t(bytes));
    *out = frame;
    return true;
}

} // namespace

namespace QFrameUtils {

void* alloc(int size) { return size > 0 ? av_malloc(size_t(size)) : nullptr; }

void free(void* p) { av_free(p); }

bool copy(const void* src, void* dst, int size)
{
    if (src && dst && size > 0)
        std::memmove(dst, src, size_t(size));
    return true;
}

bool copyPlane(
    unsigned char* dst, int dstStride, const unsigned char* src, int srcStride, int width, int height)
{
    if (!dst || !src || width < 0 || height < 0)
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + qint64(y) * dstStride, src + qint64(y) * srcStride, size_t(width));
    return true;
}

bool fillPlane(unsigned char* dst, int stride, int width, int height, unsigned char value)
{
    if (!dst || width < 0 || height < 0)
        return false;
    for (int y = 0; y < height; ++y)
        std::memset(dst + qint64(y) * stride, value, size_t(width));
    return true;
}

bool copyPicture(IfFrame* src, IfFrame* dst)
{
    if (!isRawPicture(src) || !isRawPicture(dst))
        return false;
    const int cx = src->meta()->cx();
    const int cy = src->meta()->cy();
    if (cx != dst->meta()->cx() || cy != dst->meta()->cy())
        return false;
    IfFrameRaw* s = src->raw();
    IfFrameRaw* d = dst->raw();
    bool ok = true;
    for (int plane = 0; plane < 3 && ok; ++plane) {
        const int w = plane ? cx / 2 : cx;
        const int h = plane ? cy / 2 : cy;
        ok = copyPlane(dst->data() + d->offset(plane), d->stride(plane), src->data() + s->offset(plane),
            s->stride(plane), w, h);
    }
    return ok;
}

bool clone(IfFrame* src, IfFrame** out, IfFrameAllocator* allocator)
{
    const bool raw = isRawPicture(src);
    Q_ASSERTL(raw);
    if (!raw || !out || !allocator)
        return false;
    IfFrame* frame = nullptr;
    if (!allocator->allocate(src->size(), &frame) || !frame)
        return false;
    if (!frame->meta() || !frame->raw() || !frame->setSize(src->size()) || !frame->meta()->copy(src->meta())
        || !frame->raw()->copy(src->raw()) || !copyPicture(src, frame)) {
        frame->release();
        return false;
    }
    *out = frame;
    return true;
}

bool loadSound(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error)
{
    // Without a platform decoder service the canonical WAV reader is the fallback.
    return loadWav(allocator, fileName, out, error);
}

bool loadWav(IfFrameAllocator* allocator, const QString& fileName, IfFrame** out, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QCoreApplication::translate("QFrameUtils", "Can't open file !");
        return false;
    }
    QByteArray samples;
    int rate = 0;
    if (!readWavPcm16(file.readAll(), &samples, &rate)) {
        if (error)
            *error = QCoreApplication::translate(
                "QFrameUtils", "Only *.WAV raw PCM16 files are supported on this system !");
        return false;
    }
    return makeAudio(allocator, samples, rate, out);
}

bool toImage(IfFrame* frame, QImage* image)
{
    bool ok = Q_ASSERTL(isRawPicture(frame));
    ok = Q_ASSERTL(image) && ok;
    if (!ok)
        return false;
    ok = Q_ASSERTL(image->width() == frame->meta()->cx() && image->height() == frame->meta()->cy());
    ok = Q_ASSERTL(image->format() == QImage::Format_RGB888) && ok;
    if (!ok)
        return false;
    QFrameConverter converter;
    return converter.toRgb24(frame, image->bits(), image->bytesPerLine());
}

QImage toImage(IfFrame* frame)
{
    if (!isRawPicture(frame) || frame->meta()->cx() <= 0 || frame->meta()->cy() <= 0)
        return QImage();
    QImage image(frame->meta()->cx(), frame->meta()->cy(), QImage::Format_RGB888);
    if (image.isNull() || !toImage(frame, &image))
        return QImage();
    return image;
}

} // namespace QFrameUtils
