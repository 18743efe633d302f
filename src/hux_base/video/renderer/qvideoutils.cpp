#include "video/renderer/qvideoutils.h"

#include "interfaces/ifframe.h"
#include "interfaces/videorendererglinterface.h"

#include <algorithm>

namespace {

qint64 evenAtLeastTwo(qint64 v)
{
    return std::max<qint64>(v & ~qint64(1), 2);
}

qint64 atLeastOne(qint64 v)
{
    return std::max<qint64>(v, 1);
}

QSize shareWithin(int cx, int cy, const QRect& rect, const QSize& textureSize, qint64 (*round)(qint64))
{
    const qint64 w = round(qint64(cx) * rect.width() / 10000);
    const qint64 h = round(qint64(cy) * rect.height() / 10000);
    return QSize(int(std::min(w, round(textureSize.width()))), int(std::min(h, round(textureSize.height()))));
}

} // namespace

QVideoUtils::QVideoUtils(IfFrameAllocator* allocator)
    : m_allocator(allocator)
{
}

QVideoUtils::~QVideoUtils() = default;

QSize QVideoUtils::targetSize(int cx, int cy, const QRect& rect, const QSize& textureSize)
{
    return shareWithin(cx, cy, rect, textureSize, evenAtLeastTwo);
}

QSize QVideoUtils::rgbTargetSize(int cx, int cy, const QRect& rect, const QSize& textureSize)
{
    return shareWithin(cx, cy, rect, textureSize, atLeastOne);
}

QSize QVideoUtils::targetSize(IfFrame* frame, const QRect& rect, VideoRendererTextureYUVInterface* texture)
{
    if (!frame || !frame->meta() || !texture)
        return QSize();
    return targetSize(frame->meta()->cx(), frame->meta()->cy(), rect, texture->textureSize());
}

QSize QVideoUtils::targetSize(IfFrame* frame, const QRect& rect, VideoRendererTextureRGBInterface* texture)
{
    if (!frame || !frame->meta() || !texture)
        return QSize();
    return rgbTargetSize(frame->meta()->cx(), frame->meta()->cy(), rect, texture->textureSize());
}

bool QVideoUtils::regionOf(IfFrame* frame, const QRect& rect, const QSize& target, QFrameRegion* region)
{
    if (!frame || !frame->meta() || frame->meta()->codec() != IfFrame::RawVideo || target.isEmpty())
        return false;
    // Edges outside the picture are refused before they are narrowed to int.
    const qint64 right = qint64(rect.x()) + rect.width() - 1;
    const qint64 bottom = qint64(rect.y()) + rect.height() - 1;
    if (right < 0 || right > 9999 || bottom < 0 || bottom > 9999)
        return false;
    region->left = rect.x();
    region->top = rect.y();
    region->right = int(right);
    region->bottom = int(bottom);
    return QFrameResizer::isValidRegion(*region);
}

bool QVideoUtils::scaled(IfFrame* frame, const QRect& rect, const QSize& target, IfFrame** out)
{
    QFrameRegion region;
    if (!regionOf(frame, rect, target, &region))
        return false;
    return m_resizer.scaleRegion(frame, m_allocator, out, target.width(), target.height(), region) && *out;
}

bool QVideoUtils::updateTextureYUV(IfFrame* frame, const QRect& rect, VideoRendererTextureYUVInterface* texture)
{
    if (!texture)
        return false;
    const QSize target = targetSize(frame, rect, texture);
    IfFrame* out = nullptr;
    if (!scaled(frame, rect, target, &out))
        return false;
    const bool ok = texture->update(out);
    out->release();
    return ok;
}

bool QVideoUtils::scaleYUV(IfFrame* frame, const QRect& rect, const QSize& textureSize, IfFrame** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!frame || !frame->meta())
        return false;
    return scaled(frame, rect, targetSize(frame->meta()->cx(), frame->meta()->cy(), rect, textureSize), out);
}

uchar* QVideoUtils::toRgba(IfFrame* frame, const QRect& rect, const QSize& target, QFrameConverter* converter,
                           QFramePixels* pixels)
{
    QFrameRegion region;
    if (!converter || !pixels || !regionOf(frame, rect, target, &region) || !frame->raw() || !frame->data())
        return nullptr;
    const QRect source = QFrameResizer::regionRect(frame->meta()->cx(), frame->meta()->cy(), region);
    // The pixels are kept between pictures, with the room libswscale writes past a row's end.
    if (source.isEmpty() || !pixels->reserve(target.width(), target.height(), 4))
        return nullptr;
    // One pass from the picture to the texture's size and format. The rows go up in memory, bottom
    // row first as the texture stores them, so that they are uploaded as they are.
    const int stride = pixels->stride();
    uchar* top = pixels->data() + qint64(target.height() - 1) * stride;
    return converter->toRgba(frame, source, target, top, -stride) ? top : nullptr;
}

bool QVideoUtils::updateTextureRGB(IfFrame* frame, const QRect& rect, VideoRendererTextureRGBInterface* texture)
{
    if (!texture)
        return false;
    const QSize target = targetSize(frame, rect, texture);
    uchar* top = toRgba(frame, rect, target, &m_converter, &m_pixels);
    return top && texture->update(top, -m_pixels.stride(), target);
}
