#pragma once

#include <QtCore/QtGlobal>

class IfFrame;
class QRect;
class QSize;
struct SwsContext;

// Raw 4:2:0 pictures to packed RGB for display, snapshots and export, in the matrix and range the
// picture names (QPictureColour). The conversion contexts are kept while the picture size stays the
// same. Used by one thread at a time.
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
    // A libswscale context and what it was made and set for: its colours are set once a picture's
    // differ, not for every picture.
    struct Context
    {
        SwsContext* sws = nullptr;
        int w = 0, h = 0, cx = 0, cy = 0, format = -1, flags = 0;
        int matrix = -1, range = -1;
    };
    bool convert(IfFrame* frame, int x, int y, int w, int h, int cx, int cy, uchar* buffer, int stride,
        Context* context, int format, int flags);

    Context m_rgb24;
    Context m_rgba;
    Context m_scaledRgba;
};
