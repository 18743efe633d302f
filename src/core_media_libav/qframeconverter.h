#pragma once

#include <QtCore/QtGlobal>

class IfFrame;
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

    // buffer holds at least stride x cy bytes.
    bool toRgb24(IfFrame* frame, uchar* buffer, int stride);
    bool toRgba(IfFrame* frame, uchar* buffer, int stride);

private:
    bool convert(IfFrame* frame, uchar* buffer, int stride, SwsContext** context, int format);

    SwsContext* m_rgb24 = nullptr;
    SwsContext* m_rgba = nullptr;
};
