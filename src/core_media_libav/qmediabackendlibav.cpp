#include "qmediabackendlibav.h"

#include "interfaces/ifcmdline.h"
#include "interfaces/ifframe.h"
#include "qaudiodecoderg711.h"
#include "qaudioencoderg711.h"
#include "qvideodecoderh263.h"
#include "qvideodecoderlibav.h"
#include "qvideodecodermjpeg.h"
#include "qvideoencodermpeg4.h"

QMediaBackendLibAV::QMediaBackendLibAV(IfCmdLine* cmdLine)
{
    if (!cmdLine)
        return;
    if (cmdLine->value(QStringLiteral("media.lowDelayCodec"), true).toBool())
        m_options |= QVideoDecoderLibAV::LowDelay;
    if (cmdLine->value(QStringLiteral("media.multithreadedCodec"), false).toBool())
        m_options |= QVideoDecoderLibAV::Multithreaded;
}

IfMediaObject* QMediaBackendLibAV::createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    switch (info.codec) {
    case IfFrame::VideoMPEG4:
        return new QVideoDecoderMPEG4(allocator);
    case IfFrame::VideoMjpeg:
        return new QVideoDecoderMjpeg(allocator);
    case IfFrame::VideoH263:
        return new QVideoDecoderH263(allocator, m_options);
    case IfFrame::VideoH264:
        return new QVideoDecoderH264(allocator, m_options);
    case IfFrame::VideoH265:
        return new QVideoDecoderH265(allocator, m_options);
    case IfFrame::AudioG711U:
    case IfFrame::AudioG711A:
        return new QAudioDecoderG711(info.codec, allocator);
    default:
        return nullptr;
    }
}

IfMediaObject* QMediaBackendLibAV::createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator)
{
    switch (info.codec) {
    case IfFrame::VideoMPEG4:
        return new QVideoEncoderMPEG4(allocator);
    case IfFrame::AudioG711U:
    case IfFrame::AudioG711A:
        return new QAudioEncoderG711(info.codec, allocator);
    default:
        return nullptr;
    }
}
