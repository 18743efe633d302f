#pragma once

#include "ifmediaobject.h"

class IfFrameAllocator;

// Frame handling of table-free sample decoders: encoded bytes in, 16-bit mono PCM out.
class QAudioDecoderSimple : public IfMediaObjectEx
{
public:
    QAudioDecoderSimple(int codec, IfFrameAllocator* allocator);

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override { }
    bool hasError() const override { return false; }
    bool convert(const char* data, int size, QByteArray* output) override;

    // Samples made of inputBytes bytes.
    virtual int outputCount(int inputBytes) const = 0;
    // Writes outputCount(inputBytes) native-endian 16-bit samples.
    virtual bool transcode(const char* input, int inputBytes, char* output) const = 0;

    int codec() const { return m_codec; }

protected:
    const int m_codec;
    IfFrameAllocator* m_allocator;
};
