#pragma once

#include "qvideoencoderavcodec.h"

// MPEG-4 Part 2 with H.263 quantisation at quantiser 4, an intra VOP every 30 frames and no B-VOPs.
class QVideoEncoderMPEG4_IPP : public QVideoEncoderAvcodec
{
public:
    explicit QVideoEncoderMPEG4_IPP(IfFrameAllocator* allocator);

protected:
    bool configure(AVCodecContext* context) override;
    const char* encoderName() const override { return "mpeg4"; }
    const char* errorText() const override { return "MPEG-4 encoder error."; }
};
