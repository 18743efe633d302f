#include "qframeresizer.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "qframepixels.h"
#include "qframeutils.h"

#include <QtCore/QRect>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

bool isRaw(IfFrame* frame)
{
    return frame && frame->meta() && frame->raw() && frame->data()
        && frame->meta()->codec() == IfFrame::RawVideo && frame->meta()->cx() > 0 && frame->meta()->cy() > 0;
}

bool isFull(const QFrameRegion& r)
{
    return r.left == 0 && r.top == 0 && r.right == 9999 && r.bottom == 9999;
}

int swsFlags(uint interpolation)
{
    int flags = (interpolation & ~QFrameResizer::SmoothEdge) == QFrameResizer::SuperSampling ? SWS_AREA
                                                                                             : SWS_BICUBIC;
    // swscale always replicates edge pixels; the smooth-edge request asks for its accurate rounding.
    if (interpolation & QFrameResizer::SmoothEdge)
        flags |= SWS_ACCURATE_RND;
    return flags;
}

} // namespace

QFrameResizer::~QFrameResizer()
{
    sws_freeContext(m_luma);
    sws_freeContext(m_chroma);
    sws_freeContext(m_plane16);
}

uint QFrameResizer::interpolation(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool smooth)
{
    const double fx = srcWidth > 0 ? double(dstWidth) / srcWidth : 1.0;
    const double fy = srcHeight > 0 ? double(dstHeight) / srcHeight : 1.0;
    uint value = fx < 0.3 && fy < 0.3 ? SuperSampling : Cubic;
    if (smooth)
        value |= SmoothEdge;
    return value;
}

bool QFrameResizer::isValidRegion(const QFrameRegion& r)
{
    auto in = [](int v) { return v >= 0 && v <= 9999; };
    return r.left <= r.right && r.top <= r.bottom && in(r.left) && in(r.top) && in(r.right) && in(r.bottom);
}

bool QFrameResizer::scaleFrame(
    IfFrame* input, IfFrameAllocator* allocator, IfFrame** output, int cx, int cy, bool smooth)
{
    if (input && output && input->meta() && input->meta()->codec() == IfFrame::VideoText) {
        input->addRef();
        *output = input;
        return true;
    }
    if (!allocator || !output || !isRaw(input) || cx <= 1 || cy <= 1)
        return false;
    cx &= ~1;
    cy &= ~1;
    if (input->meta()->cx() == cx && input->meta()->cy() == cy) {
        input->addRef();
        *output = input;
        return true;
    }
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, 0) || !frame)
        return false;
    frame->meta()->copy(input->meta());
    frame->meta()->setCodec(IfFrame::RawVideo);
    frame->meta()->setCx(cx);
    frame->meta()->setCy(cy);
    if (!scale(input, frame, smooth)) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QFrameResizer::scale(IfFrame* input, IfFrame* output, bool smooth)
{
    if (!isRaw(input) || !isRaw(output))
        return false;
    const int w = input->meta()->cx();
    const int h = input->meta()->cy();
    if (w == output->meta()->cx() && h == output->meta()->cy())
        return QFrameUtils::copyPicture(input, output);
    return scalePlanes(
        input, 0, 0, w, h, output, interpolation(w, h, output->meta()->cx(), output->meta()->cy(), smooth));
}

bool QFrameResizer::scaleRegion(
    IfFrame* input, IfFrameAllocator* allocator, IfFrame** output, int cx, int cy, const QFrameRegion& region)
{
    if (!allocator || !output || !isRaw(input) || cx <= 0 || (cx & 1) || cy <= 0 || (cy & 1)
        || !isValidRegion(region))
        return false;
    if (cx == input->meta()->cx() && cy == input->meta()->cy() && isFull(region)) {
        input->addRef();
        *output = input;
        return true;
    }
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, 0) || !frame)
        return false;
    // The share keeps only the picture's colours of its record: they say how it becomes RGB.
    frame->meta()->setColourMatrix(input->meta()->colourMatrix());
    frame->meta()->setColourRange(input->meta()->colourRange());
    if (!scaleRegionInto(input, frame, region)) {
        frame->release();
        return false;
    }
    *output = frame;
    return true;
}

bool QFrameResizer::scaleRegionInto(IfFrame* input, IfFrame* output, const QFrameRegion& region)
{
    if (!isRaw(input) || !isRaw(output) || !isValidRegion(region))
        return false;
    if (isFull(region))
        return scale(input, output, false);
    const QRect r = regionRect(input->meta()->cx(), input->meta()->cy(), region);
    if (r.isEmpty())
        return false;
    const int outW = output->meta()->cx();
    const int outH = output->meta()->cy();
    return scalePlanes(input, r.x(), r.y(), r.width(), r.height(), output,
        interpolation(r.width(), r.height(), outW, outH, false));
}

QRect QFrameResizer::regionRect(int W, int H, const QFrameRegion& region)
{
    if (W < 2 || H < 2 || !isValidRegion(region))
        return QRect();
    int x0 = int(qint64(region.left) * W / 10000) & ~1;
    int y0 = int(qint64(region.top) * H / 10000) & ~1;
    int width = int(qint64(W) * (region.right - region.left + 1) / 10000) & ~1;
    int height = int(qint64(H) * (region.bottom - region.top + 1) / 10000) & ~1;
    if (width < 2 || height < 2) {
        width = 2;
        height = 2;
        if (x0 + 1 > W - 1)
            x0 = W - 2;
        if (y0 + 1 > H - 1)
            y0 = H - 2;
    }
    // Rounding may reach past the picture's edge; the region never reads outside it.
    width = qMin(width, (W - x0) & ~1);
    height = qMin(height, (H - y0) & ~1);
    if (width < 2 || height < 2)
        return QRect();
    return QRect(x0, y0, width, height);
}

bool QFrameResizer::scalePlanes(IfFrame* input, int x, int y, int w, int h, IfFrame* output, uint interp)
{
    IfFrameRaw* in = input->raw();
    IfFrameRaw* out = output->raw();
    const int outW = output->meta()->cx();
    const int outH = output->meta()->cy();
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane ? 1 : 0;
        const uchar* src
            = input->data() + in->offset(plane) + qint64(y >> shift) * in->stride(plane) + (x >> shift);
        uchar* dst = output->data() + out->offset(plane);
        const int sw = w >> shift, sh = h >> shift, dw = outW >> shift, dh = outH >> shift;
        if (sw < 1 || sh < 1 || dw < 1 || dh < 1)
            continue;
        if (!scalePlane(plane ? &m_chroma : &m_luma, src, in->stride(plane), sw, sh, dst, out->stride(plane),
                dw, dh, interp))
            return false;
    }
    return true;
}

bool QFrameResizer::scalePlane(SwsContext** context, const uchar* src, int srcStride, int srcW, int srcH,
    uchar* dst, int dstStride, int dstW, int dstH, uint interp)
{
    *context = sws_getCachedContext(*context, srcW, srcH, AV_PIX_FMT_GRAY8, dstW, dstH, AV_PIX_FMT_GRAY8,
        swsFlags(interp), nullptr, nullptr, nullptr);
    if (!*context)
        return false;
    const uint8_t* s[4] = { src, nullptr, nullptr, nullptr };
    const int ss[4] = { srcStride, 0, 0, 0 };
    uint8_t* d[4] = { dst, nullptr, nullptr, nullptr };
    const int ds[4] = { dstStride, 0, 0, 0 };
    return sws_scale(*context, s, ss, 0, srcH, d, ds) == dstH;
}

bool QFrameResizer::scalePlane16(
    int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight, quint16* dst)
{
    return scalePlane16Bands(srcWidth, srcHeight, src, dstWidth, dstHeight, dst, srcHeight, {});
}

bool QFrameResizer::scalePlane16(int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight,
    quint16* dst, const std::function<void(int rowsReady)>& rowsReady)
{
    // Two source rows a band: with a strong enlargement each band finishes a few dozen rows, which
    // stay in the cache until the consumer has read them.
    return scalePlane16Bands(srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 2, rowsReady);
}

bool QFrameResizer::scalePlane16Bands(int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight,
    quint16* dst, int bandRows, const std::function<void(int rowsReady)>& rowsReady)
{
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
        return false;
    m_plane16 = sws_getCachedContext(m_plane16, srcWidth, srcHeight, AV_PIX_FMT_GRAY16, dstWidth, dstHeight,
        AV_PIX_FMT_GRAY16, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_plane16)
        return false;
    // The packed rows have libswscale's room only at whole blocks of pixels; other widths are scaled
    // into kept rows that have it and copied out band by band.
    const bool direct = dstWidth % QFramePixels::RoomPixels == 0;
    if (!direct && !m_plane16Rows.reserve(dstWidth, dstHeight, 2))
        return false;
    const int ss[4] = { 2 * srcWidth, 0, 0, 0 };
    uint8_t* d[4] = { direct ? reinterpret_cast<uint8_t*>(dst) : m_plane16Rows.data(), nullptr, nullptr, nullptr };
    const int ds[4] = { direct ? 2 * dstWidth : m_plane16Rows.stride(), 0, 0, 0 };
    int ready = 0;
    for (int y = 0; y < srcHeight; y += bandRows) {
        const int rows = qMin(bandRows, srcHeight - y);
        const uint8_t* s[4] = { reinterpret_cast<const uint8_t*>(src + qint64(y) * srcWidth), nullptr, nullptr, nullptr };
        const int made = sws_scale(m_plane16, s, ss, y, rows, d, ds);
        if (made < 0)
            return false;
        const int done = qMin(dstHeight, ready + made);
        if (!direct)
            QFrameUtils::copyPlane(reinterpret_cast<uchar*>(dst + qint64(ready) * dstWidth), 2 * dstWidth,
                m_plane16Rows.data() + qint64(ready) * ds[0], ds[0], 2 * dstWidth, done - ready);
        ready = done;
        if (made > 0 && rowsReady)
            rowsReady(ready);
    }
    return ready == dstHeight;
}
