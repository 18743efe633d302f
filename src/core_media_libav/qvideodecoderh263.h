#pragma once

#include "qvideodecoderlibav.h"

// H.263 cameras send pictures of 480 lines or more as two fields stacked one above the other; they
// come out woven into one interlaced picture marked IfFrameMeta::WovenFields.
class QVideoDecoderH263 : public QVideoDecoderLibAV
{
public:
    static constexpr int FieldPictureLines = 480;

    QVideoDecoderH263(IfFrameAllocator* allocator, int options);

    bool output(IfFrame* input, IfFrame** output) override;

    // Line 2k of the target is line k of the source and line 2k+1 is line k + height/2.
    static void weavePlane(const unsigned char* source, int sourceStride, unsigned char* target,
        int targetStride, int width, int height);
};
