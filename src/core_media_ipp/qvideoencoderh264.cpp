#include "qvideoencoderh264.h"

#include "interfaces/ifframe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

QVideoEncoderH264::QVideoEncoderH264(IfFrameAllocator* allocator)
    : QVideoEncoderAvcodec(IfFrame::VideoH264, allocator)
{
}

bool QVideoEncoderH264::configure(AVCodecContext* context)
{
    context->keyint_min = 30;
    context->refs = 1;
    context->profile = FF_PROFILE_H264_BASELINE;
    void* options = context->priv_data;
    // Zero latency: one packet for every picture, as the stream handlers expect; no scene-cut
    // keyframes, so the IDR interval stays fixed.
    return av_opt_set(options, "profile", "baseline", 0) >= 0
        && av_opt_set(options, "tune", "zerolatency", 0) >= 0
        && av_opt_set(options, "preset", "veryfast", 0) >= 0 && av_opt_set_int(options, "qp", 10, 0) >= 0
        && av_opt_set(options, "x264-params", "scenecut=0:bframes=0:ref=1:keyint=30:min-keyint=30", 0) >= 0;
}

int QVideoEncoderH264::frameType(const AVPacket* packet, int /*inputType*/) const
{
    size_t size = 0;
    const uint8_t* stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (stats && size >= 5) {
        switch (stats[4]) {
        case AV_PICTURE_TYPE_I:
            return 1;
        case AV_PICTURE_TYPE_B:
            return 3;
        default:
            return 2;
        }
    }
    return (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 2;
}
