#pragma once

#include "interfaces/ifmediacodecfactory.h"

// A codec factory without back ends: it makes nothing and refuses every back end. The engine root uses
// it when the program links no media library; fakes derive from it and override what they make.
class QNullMediaCodecFactory : public IfMediaCodecFactory
{
public:
    bool createDecoder(IfMediaObjectAsync** out, IfMediaObjectAsync*) override { return clear(out); }
    IfMediaObject* createDecoder(IfFrameMeta*, IfFrameAllocator*) override { return nullptr; }
    IfMediaObject* createDecoder(const QMediaCodecInfo&, IfFrameAllocator*) override { return nullptr; }
    IfMediaObject* createEncoder(const QMediaCodecInfo&, IfFrameAllocator*) override { return nullptr; }
    void setHardwareAcceleration(bool on) override { m_hardwareAcceleration = on; }
    bool hardwareAcceleration() const override { return m_hardwareAcceleration; }
    // Refused: the caller keeps the back end and must delete it.
    bool addBackend(IfMediaBackend*) override { return false; }
    bool createDecoder(IfMediaObjectAsync** out, IfCallback*, IfFrameAllocator*) override { return clear(out); }
    IfMediaObject* createDecoder(IfFrameAllocator*) override { return nullptr; }
    bool createEncoder(IfMediaObjectAsync** out, IfCallback*, int, IfFrameAllocator*) override { return clear(out); }
    IfMediaObject* createEncoder(int, IfFrameAllocator*) override { return nullptr; }

private:
    static bool clear(IfMediaObjectAsync** out)
    {
        if (out)
            *out = nullptr;
        return false;
    }

    bool m_hardwareAcceleration = false;
};
