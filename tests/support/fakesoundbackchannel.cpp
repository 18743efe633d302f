#include "fakesoundbackchannel.h"

#include "interfaces/ifframe.h"

QIfPtr<FakeSoundBackChannel> FakeSoundBackChannel::create()
{
    return QIfPtr<FakeSoundBackChannel>(new FakeSoundBackChannel);
}

void FakeSoundBackChannel::setState(int state)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_states << state;
}

bool FakeSoundBackChannel::read(int codec, int sampleRate, int samples, QByteArray* output)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_reads << Read { codec, sampleRate, samples };
    if (!output || samples <= 0)
        return false;
    if (m_failures != 0) {
        if (m_failures > 0)
            --m_failures;
        return false;
    }
    // As many bytes as the codec packs the samples into: G.726 at 32 and 24 kbit/s in 4 and 3 bits.
    int bytes = samples;
    if (codec == IfFrame::RawAudio)
        bytes = samples * 2;
    else if (codec == IfFrame::AudioG726_32)
        bytes = samples / 2;
    else if (codec == IfFrame::AudioG726_24)
        bytes = samples * 3 / 8;
    *output = QByteArray(bytes, m_pattern);
    return true;
}

void FakeSoundBackChannel::setPattern(char byte)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_pattern = byte;
}

void FakeSoundBackChannel::failReads(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_failures = count;
}

QList<int> FakeSoundBackChannel::states() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_states;
}

QList<FakeSoundBackChannel::Read> FakeSoundBackChannel::reads() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_reads;
}
