#pragma once

#include "fakechannelproxy.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifplaybackchannel.h"
#include "interfaces/ifplaybackchannelservice.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

// A playback channel object whose frames the test plays.
class FakePlaybackChannel : public FakeChannelProxy<IfPlaybackChannel, IfObjectProxyService>
{
public:
    static QIfPtr<FakePlaybackChannel> create()
    {
        return QIfPtr<FakePlaybackChannel>(new FakePlaybackChannel);
    }

    IfNotify* frameNotify() override { return &m_frames; }
    // Fires the frame notifier with the frame as sender; true when an observer took it.
    bool play(IfFrame* frame) { return m_frames.notify(frame, 0); }
    int observerCount() const { return m_frames.entryCount(); }

private:
    FakePlaybackChannel() = default;
    QNotify m_frames;
};

// The provider side of a playback channel as the device sees it: records the range, the running
// flag and every source text it is given, and moves its position to each frame it accepts (one
// within the range, or any while there is none). Thread-safe.
class FakePlaybackService : public FakeChannelProxy<IfPlaybackChannel, IfPlaybackChannelService>
{
public:
    static QIfPtr<FakePlaybackService> create()
    {
        return QIfPtr<FakePlaybackService>(new FakePlaybackService);
    }

    // IfPlaybackChannel
    qint64 currentTime() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_current;
    }
    bool isRunning() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_running;
    }
    QString source() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_sources.isEmpty() ? QString() : m_sources.last();
    }
    IfNotify* frameNotify() override { return &m_frames; }

    // IfPlaybackChannelService
    void setRange(qint64 start, qint64 end) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_start = qMax<qint64>(0, start);
        m_end = qMax<qint64>(0, end);
        m_current = m_start;
    }
    void setRunning(bool on) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_running = on;
        m_runningChanges << on;
    }
    void sendFrame(IfFrame* frame) override
    {
        if (!frame || !frame->meta())
            return;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        ++m_framesSent;
        const qint64 t = frame->meta()->time();
        if (m_end == 0 || (t >= m_current && t <= m_end))
            m_current = t;
    }
    void setSource(const QString& source) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_sources << source;
    }

    QStringList sources() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_sources;
    }
    QList<bool> runningChanges() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_runningChanges;
    }
    int framesSent() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_framesSent;
    }

private:
    FakePlaybackService() = default;
    QNotify m_frames;
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_current = 0;
    bool m_running = false;
    QList<bool> m_runningChanges;
    QStringList m_sources;
    int m_framesSent = 0;
};
