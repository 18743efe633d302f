#pragma once

#include "ifmediaobject.h"

class IfFrameAllocator;

// Frame handling of table-free sample encoders: 16-bit mono PCM in, encoded bytes out.
class QAudioEncoderSimple : public IfMediaObjectEx
{
public:
    QAudioEncoderSimple(int codec, IfFrameAllocator* allocator);

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override { }
    bool hasError() const override { return false; }
    bool convert(const char* data, int size, QByteArray* output) override;

    // Encoded bytes made of inputBytes bytes of native-endian 16-bit samples.
    virtual int outputCount(int inputBytes) const = 0;
    virtual bool transcode(const char* input, int inputBytes, char* output) const = 0;

    int codec() const { return m_codec; }

protected:
    const int m_codec;
    IfFrameAllocator* m_allocator;
};
