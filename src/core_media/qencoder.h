#pragma once

#include "ifmediaobject.h"

class IfFrameAllocator;
class IfMediaCodecFactory;

// An encoder to one target codec that remakes its codec object whenever the picture size changes.
class QEncoder : public IfMediaObject
{
public:
    QEncoder(IfMediaCodecFactory* factory, IfFrameAllocator* allocator, int codec);
    ~QEncoder() override;
    QEncoder(const QEncoder&) = delete;
    QEncoder& operator=(const QEncoder&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override;
    bool hasError() const override;

    // A new target codec ends the current encoder; the next frame makes one.
    void setCodec(int codec);
    int codec() const { return m_codecId; }

private:
    void end();

    IfMediaCodecFactory* m_factory;
    IfFrameAllocator* m_allocator;
    IfMediaObject* m_encoder = nullptr;
    int m_codecId;
    int m_cx = 0;
    int m_cy = 0;
};
