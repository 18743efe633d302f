#pragma once

#include "ifmediabackend.h"

// The second back end, under the identifier "ipp": the system's encoders of H.264, Motion JPEG and
// G.726, an MPEG-4 Part 2 encoder, and decoders of H.264, MPEG-4 Part 2, Motion JPEG and G.726.
class QMediaBackendIPP : public IfMediaBackend
{
public:
    QString id() const override { return QStringLiteral("ipp"); }
    QString title() const override { return QStringLiteral("Intel IPP"); }
    bool isHardware() const override { return false; }
    IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;
    IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator* allocator) override;
};
