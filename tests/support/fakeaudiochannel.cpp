#include "fakeaudiochannel.h"

#include "qassert.h"

QIfPtr<FakeAudioChannel> FakeAudioChannel::create() { return QIfPtr<FakeAudioChannel>(new FakeAudioChannel); }

bool FakeAudioChannel::activate(int& count)
{
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        first = count++ == 0;
    }
    if (first)
        m_activity.notify(proxy(), 0);
    return true;
}

bool FakeAudioChannel::releaseOne(int& count, bool raw)
{
    bool last = false;
    bool result = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (raw)
            Q_ASSERTL(m_raw > 0);
        else
            Q_ASSERTL(m_enc > 0);
        --count;
        last = count == 0;
        result = count >= 0;
    }
    if (last) {
        m_activity.notify(proxy(), 0);
        return false;
    }
    return result;
}

bool FakeAudioChannel::rawActivate() { return activate(m_raw); }
bool FakeAudioChannel::encActivate() { return activate(m_enc); }
bool FakeAudioChannel::rawRelease() { return releaseOne(m_raw, true); }
bool FakeAudioChannel::encRelease() { return releaseOne(m_enc, false); }

bool FakeAudioChannel::isRawActive()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_raw > 0;
}

bool FakeAudioChannel::isEncActive()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_enc > 0;
}

bool FakeAudioChannel::isActive()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_raw + m_enc > 0;
}

void FakeAudioChannel::sendRawFrame(IfFrame* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_rawFrames.append(QIfPtr<IfFrame>(frame));
}

void FakeAudioChannel::sendFrame(IfFrame* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_frames.append(QIfPtr<IfFrame>(frame));
}

int FakeAudioChannel::rawCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_raw;
}

int FakeAudioChannel::encCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_enc;
}

QList<QIfPtr<IfFrame>> FakeAudioChannel::frames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_frames;
}

QList<QIfPtr<IfFrame>> FakeAudioChannel::rawFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_rawFrames;
}
