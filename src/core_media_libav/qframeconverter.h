#pragma once

#include <QtCore/QtGlobal>

class IfFrame;
class QRect;
class QSize;
struct SwsContext;

// Raw 4:2:0 pictures to packed RGB for display, snapshots and export. The conversion contexts are kept
// while the picture size stays the same. Used by one thread at a time.
class QFrameConverter
{
public:
    QFrameConverter() = default;
    ~QFrameConverter();
    QFrameConverter(const QFrameConverter&) = delete;
    QFrameConverter& operator=(const QFrameConverter&) = delete;

    // buffer holds cy rows stride bytes apart, and stride leaves libswscale its room
    // (QFramePixels::roomStride of cx); a smaller stride is refused.
    bool toRgb24(IfFrame* frame, uchar* buffer, int stride);
    bool toRgba(IfFrame* frame, uchar* buffer, int stride);
    // The source rectangle (in the picture's pixels, even corners) scaled to target and converted to
    // RGBA in the one pass. buffer is where target's top row goes; stride may be negative (rows then
    // go up in memory, bottom row first), its magnitude at least QFramePixels::roomStride of the width.
    bool toRgba(IfFrame* frame, const QRect& source, const QSize& target, uchar* buffer, int stride);

private:
    bool convert(IfFrame* frame, int x, int y, int w, int h, int cx, int cy, uchar* buffer, int stride,
        SwsContext** context, int format, int flags);

    SwsContext* m_rgb24 = nullptr;
    SwsContext* m_rgba = nullptr;
    SwsContext* m_scaledRgba = nullptr;
};
