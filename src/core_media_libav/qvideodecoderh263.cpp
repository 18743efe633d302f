#include "qvideodecoderh263.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <cstring>

QVideoDecoderH263::QVideoDecoderH263(IfFrameAllocator* allocator, int options)
    : QVideoDecoderLibAV(IfFrame::VideoH263, allocator, options)
{
}

void QVideoDecoderH263::weavePlane(const unsigned char* source, int sourceStride, unsigned char* target,
    int targetStride, int width, int height)
{
    const int half = height / 2;
    for (int k = 0; k < half; ++k) {
        std::memcpy(target + qint64(2 * k) * targetStride, source + qint64(k) * sourceStride, size_t(width));
        std::memcpy(target + qint64(2 * k + 1) * targetStride, source + qint64(k + half) * sourceStride,
            size_t(width));
    }
    // An odd last line has no partner in the other field.
    if (height % 2)
        std::memcpy(target + qint64(height - 1) * targetStride, source + qint64(height - 1) * sourceStride,
            size_t(width));
}

bool QVideoDecoderH263::output(IfFrame* input, IfFrame** output)
{
    IfFrame* decoded = nullptr;
    if (!QVideoDecoderLibAV::output(input, &decoded))
        return false;
    IfFrameMeta* meta = decoded->meta();
    const int cx = meta->cx();
    const int cy = meta->cy();
    if (cy < FieldPictureLines) {
        *output = decoded;
        return true;
    }
    IfFrame* woven = nullptr;
    if (!m_allocator || !m_allocator->allocateVideo(&woven, cx, cy, 0)) {
        // Nothing to show this time, but the stream itself is fine.
        decoded->release();
        *output = nullptr;
        return true;
    }
    woven->meta()->copy(meta);
    woven->meta()->setFlags(meta->flags() | IfFrameMeta::WovenFields);
    IfFrameRaw* from = decoded->raw();
    IfFrameRaw* to = woven->raw();
    for (int i = 0; i < 3; ++i) {
        const int w = i ? cx / 2 : cx;
        const int h = i ? cy / 2 : cy;
        weavePlane(decoded->data() + from->offset(i), from->stride(i), woven->data() + to->offset(i),
            to->stride(i), w, h);
    }
    decoded->release();
    *output = woven;
    return true;
}
