#pragma once

#include <QtCore/QVector>

// Nearest-sample resampling of 16-bit blocks from one length to another, without interpolation. The
// last sample of a block carries over into the next one. Used by one thread at a time.
class QAudioResamplerSimple
{
public:
    // Nothing happens for a null pointer or a count of 0 or less.
    void resample(const short* input, int count, short* output, int outCount);

private:
    int m_last = 0;
    QVector<short> m_in;
    QVector<short> m_out;
};
