#include "qframeconverter.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

QFrameConverter::~QFrameConverter()
{
    sws_freeContext(m_rgb24);
    sws_freeContext(m_rgba);
}

bool QFrameConverter::toRgb24(IfFrame* frame, uchar* buffer, int stride)
{
    return convert(frame, buffer, stride, &m_rgb24, AV_PIX_FMT_RGB24);
}

bool QFrameConverter::toRgba(IfFrame* frame, uchar* buffer, int stride)
{
    return convert(frame, buffer, stride, &m_rgba, AV_PIX_FMT_RGBA);
}

bool QFrameConverter::convert(IfFrame* frame, uchar* buffer, int stride, SwsContext** context, int format)
{
    if (!frame || !frame->meta() || !frame->raw() || !frame->data() || !buffer)
        return false;
    const int cx = frame->meta()->cx();
    const int cy = frame->meta()->cy();
    if (cx <= 0 || cy <= 0 || frame->size() <= 0)
        return false;
    if (!Q_VERIFY(stride > 0))
        return false;
    IfFrameRaw* raw = frame->raw();
    const uint8_t* src[4] = { frame->data() + raw->offset(0), frame->data() + raw->offset(1),
        frame->data() + raw->offset(2), nullptr };
    const int srcStride[4] = { raw->stride(0), raw->stride(1), raw->stride(2), 0 };
    *context = sws_getCachedContext(*context, cx, cy, AV_PIX_FMT_YUV420P, cx, cy, AVPixelFormat(format),
        SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!*context)
        return false;
    uint8_t* dst[4] = {};
    const int dstStride[4] = { stride, 0, 0, 0 };
    if (av_image_fill_pointers(dst, AVPixelFormat(format), cy, buffer, dstStride) < 0)
        return false;
    return sws_scale(*context, src, srcStride, 0, cy, dst, dstStride) == cy;
}
