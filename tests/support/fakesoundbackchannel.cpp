#include "fakesoundbackchannel.h"

#include "ifframe.h"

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
    *output = QByteArray(samples * (codec == IfFrame::RawAudio ? 2 : 1), m_pattern);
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
