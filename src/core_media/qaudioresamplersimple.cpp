#include "qaudioresamplersimple.h"

#include <cstring>

void QAudioResamplerSimple::resample(const short* input, int count, short* output, int outCount)
{
    if (!input || !output || count <= 0 || outCount <= 0)
        return;
    // The block is worked on in scratch copies so that input and output may overlap.
    m_in.resize(count);
    std::memcpy(m_in.data(), input, size_t(count) * sizeof(short));
    if (count == outCount) {
        m_last = m_in[count - 1];
        std::memcpy(output, m_in.constData(), size_t(count) * sizeof(short));
        return;
    }
    m_out.resize(outCount);
    const float ratio = float(count) / float(outCount);
    const bool up = ratio < 1.0f;
    bool leading = up;
    for (int i = 0; i < outCount; ++i) {
        int index = int(float(i + 1) * ratio);
        if (index > count - 1)
            index = count - 1;
        if (leading && index == 0) {
            m_out[i] = short(m_last);
            continue;
        }
        leading = false;
        m_out[i] = m_in[index];
    }
    m_out[outCount - 1] = m_in[count - 1];
    m_last = m_in[count - 1];
    std::memcpy(output, m_out.constData(), size_t(outCount) * sizeof(short));
}
