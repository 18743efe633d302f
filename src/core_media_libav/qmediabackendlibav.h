#pragma once

#include "ifmediabackend.h"

class IfCmdLine;

// The software back end: FFmpeg's video decoders and MPEG-4 encoder, and the G.711 audio codecs.
class QMediaBackendLibAV : public IfMediaBackend
{
public:
    // Reads "media.lowDelayCodec" (true) and "media.multithreadedCodec" (false); a null command line
    // leaves both off.
    explicit QMediaBackendLibAV(IfCmdLine* cmdLine);

    QString id() const override { return QStringLiteral("libav"); }
    QString title() const override { return QStringLiteral("LibAV"); }
    bool isHardware() const override { return false; }
    IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;
    IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;

    // QVideoDecoderLibAV::Option bits.
    int options() const { return m_options; }

private:
    int m_options = 0;
};
