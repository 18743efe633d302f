#pragma once

#include "qframeconverter.h"
#include "qframepixels.h"
#include "qframeresizer.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

class IfFrame;
class IfFrameAllocator;
class VideoRendererTextureRGBInterface;
class VideoRendererTextureYUVInterface;

// The frame-to-texture step of the layers: a rectangle of a decoded picture (in 1/10000 of its width
// and height) scaled in one pass to what the texture holds, uploaded as YUV planes or as RGBA
// (scaled and converted on the processor in the same pass, into pixels kept between pictures).
// Video thread; one per layer.
class QVideoUtils
{
public:
    explicit QVideoUtils(IfFrameAllocator* allocator);
    virtual ~QVideoUtils();
    QVideoUtils(const QVideoUtils&) = delete;
    QVideoUtils& operator=(const QVideoUtils&) = delete;

    // The picture's share of the rectangle, even and at least 2 each way (the planes' chroma is at
    // half size), within the texture's (even) size. Computed in 64 bits, so hostile sizes cannot
    // overflow.
    static QSize targetSize(int cx, int cy, const QRect& rect, const QSize& textureSize);
    static QSize targetSize(IfFrame* frame, const QRect& rect, VideoRendererTextureYUVInterface* texture);
    // The same for an RGBA texture, at least 1 each way and odd where it falls so: an RGBA picture has
    // no planes at half size, and one of its rectangle's exact size is copied in, not stretched.
    static QSize rgbTargetSize(int cx, int cy, const QRect& rect, const QSize& textureSize);
    static QSize targetSize(IfFrame* frame, const QRect& rect, VideoRendererTextureRGBInterface* texture);

    bool updateTextureYUV(IfFrame* frame, const QRect& rect, VideoRendererTextureYUVInterface* texture);
    // The first step of updateTextureYUV, which needs no OpenGL: the rectangle scaled to what a texture
    // of textureSize takes. The caller releases *out.
    bool scaleYUV(IfFrame* frame, const QRect& rect, const QSize& textureSize, IfFrame** out);
    bool updateTextureRGB(IfFrame* frame, const QRect& rect, VideoRendererTextureRGBInterface* texture);
    // The first step of updateTextureRGB, which needs no OpenGL: the rectangle scaled to target and
    // converted to RGBA in one pass into the pixels (with libswscale's room), bottom row first. The
    // top row's address, the rows -pixels->stride() apart; null when refused.
    static uchar* toRgba(IfFrame* frame, const QRect& rect, const QSize& target, QFrameConverter* converter,
                         QFramePixels* pixels);

private:
    // The rectangle of a raw picture as the resizer's region; false for anything else.
    static bool regionOf(IfFrame* frame, const QRect& rect, const QSize& target, QFrameRegion* region);
    bool scaled(IfFrame* frame, const QRect& rect, const QSize& target, IfFrame** out);

    IfFrameAllocator* m_allocator;
    QFrameResizer m_resizer;
    QFrameConverter m_converter;
    QFramePixels m_pixels;
};
