#include "qvideoencodermpeg4_ipp.h"

#include "interfaces/ifframe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

QVideoEncoderMPEG4_IPP::QVideoEncoderMPEG4_IPP(IfFrameAllocator* allocator)
    : QVideoEncoderAvcodec(IfFrame::VideoMPEG4, allocator)
{
}

bool QVideoEncoderMPEG4_IPP::configure(AVCodecContext* context)
{
    // A fixed quantiser of 4 with H.263 quantisation, rate control off.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 4;
    context->qmin = 4;
    context->qmax = 4;
    context->me_range = 15;
    context->bit_rate = 0;
    return av_opt_set_int(context->priv_data, "mpeg_quant", 0, 0) >= 0
        && av_opt_set_int(context->priv_data, "sc_threshold", 50, 0) >= 0;
}
