#pragma once

#include <QtCore/QByteArray>

class IfFrame;
class IfFrameAllocator;

// Blanks parts of a raw picture by a grid of 16 x 16 blocks. Used by one thread at a time.
class QFrameMask
{
public:
    static constexpr int Blocks = 16;

    explicit QFrameMask(IfFrameAllocator* allocator);

    // 256 bytes, row after row; a non-zero byte blanks its block. Empty: no mask. Any other size is
    // refused (false) and the mask is kept.
    bool setMask(const QByteArray& mask);
    QByteArray mask() const { return m_mask; }

    // *output receives the masked picture, or input itself (a new reference) when there is nothing to
    // mask. keepColour keeps the chroma outside the blanked blocks; otherwise the output is grey.
    bool apply(IfFrame* input, IfFrame** output, bool keepColour);

private:
    struct Plane
    {
        int width = 0;
        int height = 0;
        const uchar* src = nullptr;
        int srcStride = 0;
        uchar* dst = nullptr;
        int dstStride = 0;
        uchar fill = 0;
    };
    bool processPlane();

    IfFrameAllocator* m_allocator = nullptr;
    QByteArray m_mask;
    Plane m_plane;
};
