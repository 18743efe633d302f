#pragma once

#include "ifmediaobject.h"
#include "qg726state.h"

class IfFrameAllocator;

// 16-bit mono PCM to G.726 at 32 kbit/s (AudioG726_32) or 24 kbit/s (AudioG726_24) with RFC 3551 packing.
// Only whole groups of 8 samples are coded, so every packet ends on a byte boundary.
class QAudioEncoderG726 : public IfMediaObjectEx
{
public:
    QAudioEncoderG726(int codec, IfFrameAllocator* allocator);

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override;
    bool flush(IfFrame** output) override;
    void reset() override { }
    bool hasError() const override { return false; }
    bool convert(const char* data, int size, QByteArray* output) override;

    // Encoded bytes made of inputBytes bytes of samples; 0 for a codec other than the two G.726 rates.
    int outputCount(int inputBytes) const;
    // Writes outputCount(inputBytes) bytes; false for a bad codec or input.
    bool transcode(const char* input, int inputBytes, char* output);

    int codec() const { return m_codec; }

private:
    const int m_codec;
    IfFrameAllocator* m_allocator;
    QG726State m_state;
    QByteArray m_samples;
    QByteArray m_codes;
};
