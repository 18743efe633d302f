#include "fakeaudiobackmixer.h"

#include "interfaces/ifframe.h"

int FakeAudioBackMixer::indexOf(const QString& sessionId) const
{
    for (size_t i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].id == sessionId)
            return int(i);
    return -1;
}

FakeAudioBackMixer::Session* FakeAudioBackMixer::find(const QString& sessionId)
{
    const int index = indexOf(sessionId);
    return index < 0 ? nullptr : &m_sessions[size_t(index)];
}

QStringList FakeAudioBackMixer::sessionIds() const
{
    QStringList out;
    for (const Session& s : m_sessions)
        out << s.id;
    return out;
}

QStringList FakeAudioBackMixer::users() const
{
    QStringList out;
    for (const Session& s : m_sessions)
        out << s.user;
    return out;
}

void FakeAudioBackMixer::addSource(const QString& sessionId, const QString& user, const QString& address)
{
    if (indexOf(sessionId) >= 0)
        return;
    Session s;
    s.id = sessionId;
    s.user = user;
    s.address = address;
    m_sessions.push_back(s);
}

QString FakeAudioBackMixer::user(const QString& sessionId) const
{
    const int index = indexOf(sessionId);
    return index < 0 ? QString() : m_sessions[size_t(index)].user;
}

QString FakeAudioBackMixer::address(const QString& sessionId) const
{
    const int index = indexOf(sessionId);
    return index < 0 ? QString() : m_sessions[size_t(index)].address;
}

void FakeAudioBackMixer::removeSource(const QString& sessionId)
{
    const int index = indexOf(sessionId);
    if (index >= 0)
        m_sessions.erase(m_sessions.begin() + index);
}

QStringList FakeAudioBackMixer::removeIdleSources(qint64 msec)
{
    QStringList removed;
    const qint64 now = m_clock ? m_clock() : 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->pending == 0 && now - it->lastPush >= msec) {
            removed << it->id;
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

bool FakeAudioBackMixer::push(
    const QString& sessionId, int codec, int frequency, const QByteArray& data, int /*maxBufferBytes*/)
{
    Session* s = find(sessionId);
    if (!s || codec == FailCodec || data.isEmpty() || frequency < MinFrequency || frequency > MaxFrequency)
        return false;
    s->pending += data.size();
    s->lastPush = m_clock ? m_clock() : 0;
    ++m_pushes;
    return true;
}

bool FakeAudioBackMixer::pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferBytes)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(frame->data()), frame->data() ? frame->size() : 0);
    return push(sessionId, meta->codec(), meta->sampleRate(), bytes, maxBufferBytes);
}

int FakeAudioBackMixer::pending(const QString& sessionId) const
{
    const int index = indexOf(sessionId);
    return index < 0 ? 0 : m_sessions[size_t(index)].pending;
}

bool FakeAudioBackMixer::read(int codec, int sampleRate, int samples, QByteArray* output)
{
    m_reads.append({ codec, sampleRate, samples });
    if (!output || codec >= 0 || codec == FailCodec || samples < 1)
        return false;
    qint16 talking = 0;
    for (Session& s : m_sessions) {
        if (s.pending > 0)
            ++talking;
        s.pending = 0;
    }
    output->resize(samples * 2);
    qint16* out = reinterpret_cast<qint16*>(output->data());
    for (int i = 0; i < samples; ++i)
        out[i] = talking;
    return true;
}

IfAudioBackMixer* FakeAudioBackMixerFactory::createMixer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failing)
        return nullptr;
    ++m_made;
    return new FakeAudioBackMixer(m_clock);
}

int FakeAudioBackMixerFactory::made() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
}

void FakeAudioBackMixerFactory::setFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing = failing;
}
