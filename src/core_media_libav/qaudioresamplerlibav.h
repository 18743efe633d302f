#pragma once

#include <QtCore/QByteArray>

struct SwrContext;

// 16-bit mono resampling through libswresample. The resampler's history is kept from block to block,
// so consecutive blocks join without a gap; it is reset only when the rates change.
class QAudioResamplerLibAV
{
public:
    QAudioResamplerLibAV();
    ~QAudioResamplerLibAV();
    QAudioResamplerLibAV(const QAudioResamplerLibAV&) = delete;
    QAudioResamplerLibAV& operator=(const QAudioResamplerLibAV&) = delete;

    // output receives the 16-bit samples ready so far; false for bad rates or arguments, or when the
    // block gave no samples yet.
    bool resample(const short* input, int count, int inRate, int outRate, QByteArray* output);

private:
    SwrContext* m_swr_ctx = nullptr;
    int m_inRate = 0;
    int m_outRate = 0;
};
