#include "qframeconverter.h"

#include "interfaces/ifframe.h"
#include "qassert.h"
#include "qframepixels.h"
#include "qframeresizer.h"
#include "qpicturecolour.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <cstdlib>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

bool isPicture(IfFrame* frame)
{
    return frame && frame->meta() && frame->raw() && frame->data() && frame->size() > 0 && frame->meta()->cx() > 0
        && frame->meta()->cy() > 0;
}

} // namespace

QFrameConverter::~QFrameConverter()
{
    sws_freeContext(m_rgb24.sws);
    sws_freeContext(m_rgba.sws);
    sws_freeContext(m_scaledRgba.sws);
}

bool QFrameConverter::toRgb24(IfFrame* frame, uchar* buffer, int stride)
{
    if (!isPicture(frame))
        return false;
    const int cx = frame->meta()->cx(), cy = frame->meta()->cy();
    return convert(frame, 0, 0, cx, cy, cx, cy, buffer, stride, &m_rgb24, AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR);
}

bool QFrameConverter::toRgba(IfFrame* frame, uchar* buffer, int stride)
{
    if (!isPicture(frame))
        return false;
    const int cx = frame->meta()->cx(), cy = frame->meta()->cy();
    return convert(frame, 0, 0, cx, cy, cx, cy, buffer, stride, &m_rgba, AV_PIX_FMT_RGBA, SWS_FAST_BILINEAR);
}

bool QFrameConverter::toRgba(IfFrame* frame, const QRect& source, const QSize& target, uchar* buffer, int stride)
{
    if (!isPicture(frame) || source.isEmpty() || target.isEmpty())
        return false;
    const int cx = frame->meta()->cx(), cy = frame->meta()->cy();
    // The chroma planes are cut at whole samples, and the rectangle never reads outside the picture.
    if ((source.x() | source.y() | source.width() | source.height()) & 1 || source.x() < 0 || source.y() < 0
        || qint64(source.x()) + source.width() > cx || qint64(source.y()) + source.height() > cy)
        return false;
    // Area averaging for strong reductions, as the planes' own scaling does; the bilinear filter
    // elsewhere, which on a picture shown at about its size is indistinguishable from bicubic at a
    // fraction of its cost.
    const bool strong = QFrameResizer::interpolation(source.width(), source.height(), target.width(),
                            target.height(), false) == QFrameResizer::SuperSampling;
    return convert(frame, source.x(), source.y(), source.width(), source.height(), target.width(),
        target.height(), buffer, stride, &m_scaledRgba, AV_PIX_FMT_RGBA, strong ? SWS_AREA : SWS_BILINEAR);
}

bool QFrameConverter::convert(IfFrame* frame, int x, int y, int w, int h, int cx, int cy, uchar* buffer,
    int stride, Context* context, int format, int flags)
{
    if (!buffer)
        return false;
    const int pixelBytes = format == AV_PIX_FMT_RGB24 ? 3 : 4;
    // libswscale writes whole blocks of pixels past a row's end: a row without that room would let
    // it write over whatever follows the buffer.
    const int room = QFramePixels::roomStride(cx, pixelBytes);
    if (!room || !Q_VERIFY(std::abs(qint64(stride)) >= room))
        return false;
    IfFrameRaw* raw = frame->raw();
    const uint8_t* src[4] = { frame->data() + raw->offset(0) + qint64(y) * raw->stride(0) + x,
        frame->data() + raw->offset(1) + qint64(y / 2) * raw->stride(1) + x / 2,
        frame->data() + raw->offset(2) + qint64(y / 2) * raw->stride(2) + x / 2, nullptr };
    const int srcStride[4] = { raw->stride(0), raw->stride(1), raw->stride(2), 0 };
    Context& c = *context;
    if (!c.sws || c.w != w || c.h != h || c.cx != cx || c.cy != cy || c.format != format
        || c.flags != flags) {
        c.sws = sws_getCachedContext(
            c.sws, w, h, AV_PIX_FMT_YUV420P, cx, cy, AVPixelFormat(format), flags, nullptr, nullptr, nullptr);
        if (!c.sws)
            return false;
        // A context made anew has libswscale's own colours.
        c = Context { c.sws, w, h, cx, cy, format, flags, -1, -1 };
    }
    const int matrix = frame->meta()->colourMatrix();
    const int range = frame->meta()->colourRange();
    if ((matrix != c.matrix || range != c.range) && QPictureColour::toRgb(c.sws, matrix, range)) {
        c.matrix = matrix;
        c.range = range;
    }
    uint8_t* dst[4] = { buffer, nullptr, nullptr, nullptr };
    const int dstStride[4] = { stride, 0, 0, 0 };
    return sws_scale(c.sws, src, srcStride, 0, h, dst, dstStride) == cy;
}
