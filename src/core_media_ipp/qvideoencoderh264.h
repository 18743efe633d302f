#pragma once

#include "qvideoencoderavcodec.h"

// H.264 Baseline through x264: an IDR picture every 30 frames, no B-pictures, one reference frame,
// quantiser 10.
class QVideoEncoderH264 : public QVideoEncoderAvcodec
{
public:
    explicit QVideoEncoderH264(IfFrameAllocator* allocator);

protected:
    bool configure(AVCodecContext* context) override;
    int frameType(const AVPacket* packet, int inputType) const override;
    const char* encoderName() const override { return "libx264"; }
    const char* errorText() const override { return "H264 encoder error."; }
};
