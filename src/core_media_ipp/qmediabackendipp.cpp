#include "qmediabackendipp.h"

#include "interfaces/ifframe.h"
#include "qaudiodecoderg726.h"
#include "qaudioencoderg726.h"
#include "qvideodecoderipp.h"
#include "qvideoencoderh264.h"
#include "qvideoencodermjpeg.h"
#include "qvideoencodermpeg4_ipp.h"

IfMediaObject* QMediaBackendIPP::createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    switch (info.codec) {
    case IfFrame::VideoMPEG4:
        return new QVideoDecoderMPEG4_IPP(allocator);
    case IfFrame::VideoMjpeg:
        return new QVideoDecoderMjpeg_IPP(allocator);
    case IfFrame::VideoH264:
        return new QVideoDecoderH264_IPP(allocator);
    case IfFrame::AudioG726_32:
    case IfFrame::AudioG726_24:
        return new QAudioDecoderG726(info.codec, allocator);
    default:
        return nullptr;
    }
}

IfMediaObject* QMediaBackendIPP::createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    switch (info.codec) {
    case IfFrame::VideoMPEG4:
        return new QVideoEncoderMPEG4_IPP(allocator);
    case IfFrame::VideoMjpeg:
        return new QVideoEncoderMjpeg(allocator);
    case IfFrame::VideoH264:
        return new QVideoEncoderH264(allocator);
    case IfFrame::AudioG726_32:
    case IfFrame::AudioG726_24:
        return new QAudioEncoderG726(info.codec, allocator);
    default:
        return nullptr;
    }
}
