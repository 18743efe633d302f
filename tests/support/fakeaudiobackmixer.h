#pragma once

#include "fakeapp.h"
#include "interfaces/ifaudiobackmixer.h"

#include <QtCore/QList>

#include <functional>
#include <mutex>
#include <vector>

// A back-channel mixer that keeps sessions as the real one does (order of arrival, user, address,
// last push on a clock the test sets) but no sound: a pushed block is counted as pending bytes,
// which a read consumes. A block with the codec FailCodec, no data or a frequency outside 4000 to
// 96000 Hz is refused. Reads answer `samples` 16-bit samples of the number of sessions that had
// sound, and remember their arguments.
class FakeAudioBackMixer : public IfAudioBackMixer
{
public:
    static constexpr int FailCodec = -999;

    explicit FakeAudioBackMixer(std::function<qint64()> clock)
        : m_clock(std::move(clock))
    {
    }

    int indexOf(const QString& sessionId) const override;
    int count() const override { return int(m_sessions.size()); }
    QStringList sessionIds() const override;
    QStringList users() const override;
    void addSource(const QString& sessionId, const QString& user, const QString& address) override;
    QString user(const QString& sessionId) const override;
    QString address(const QString& sessionId) const override;
    void removeSource(const QString& sessionId) override;
    QStringList removeIdleSources(qint64 msec) override;
    void clear() override { m_sessions.clear(); }
    bool push(const QString& sessionId, int codec, int frequency, const QByteArray& data,
        int maxBufferBytes) override;
    bool pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferBytes) override;
    int bufferTime() const override { return m_bufferTime; }
    void setBufferTime(int msec) override { m_bufferTime = msec; }
    void setState(int state) override { m_state = state; }
    bool read(int codec, int sampleRate, int samples, QByteArray* output) override;

    struct Read
    {
        int codec;
        int sampleRate;
        int samples;
    };
    QList<Read> reads() const { return m_reads; }
    // Pushed bytes per session still unread.
    int pending(const QString& sessionId) const;
    int pushes() const { return m_pushes; }

private:
    struct Session
    {
        QString id;
        QString user;
        QString address;
        qint64 lastPush = 0;
        int pending = 0;
    };
    Session* find(const QString& sessionId);

    std::function<qint64()> m_clock;
    std::vector<Session> m_sessions;
    QList<Read> m_reads;
    int m_bufferTime = 0;
    int m_state = 0;
    int m_pushes = 0;
};

// Makes FakeAudioBackMixers on the given clock and keeps track of the latest (owned by the channel).
class FakeAudioBackMixerFactory : public IfAudioBackMixerFactory
{
public:
    explicit FakeAudioBackMixerFactory(std::function<qint64()> clock)
        : m_clock(std::move(clock))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfAudioBackMixerFactory, IfUnknownInterface>(this, iid, out);
    }
    IfAudioBackMixer* createMixer() override;
    int made() const;
    void setFailing(bool failing);

private:
    std::function<qint64()> m_clock;
    mutable std::mutex m_mutex;
    int m_made = 0;
    bool m_failing = false;
};

// An engine root that also answers a mixer factory, as the real one does.
class FakeMixingApp : public FakeApp
{
public:
    explicit FakeMixingApp(IfAudioBackMixerFactory* factory)
        : m_factory(factory)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (out && m_factory && iid == IfAudioBackMixerFactory::IID) {
            *out = m_factory;
            return true;
        }
        return FakeApp::queryInterface(iid, out);
    }

private:
    IfAudioBackMixerFactory* m_factory;
};
