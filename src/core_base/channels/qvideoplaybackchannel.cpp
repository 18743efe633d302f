#include "channels/qvideoplaybackchannel.h"

#include "interfaces/ifframe.h"

#include <cmath>

QVideoPlaybackChannel::QVideoPlaybackChannel(IfApp* app, const QString& name)
    : Base(name)
    , m_app(app)
    , m_objectName(name)
{
}

QVideoPlaybackChannel::~QVideoPlaybackChannel() = default;

qint64 QVideoPlaybackChannel::currentTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_currentTime;
}

qint64 QVideoPlaybackChannel::startTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_startTime;
}

qint64 QVideoPlaybackChannel::endTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_endTime;
}

qint64 QVideoPlaybackChannel::remainingLocked() const
{
    return isRangeValid() && m_currentTime > 0 ? m_endTime - m_currentTime : 0;
}

qint64 QVideoPlaybackChannel::remainingTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return remainingLocked();
}

int QVideoPlaybackChannel::progress() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!isRangeValid() || m_currentTime <= 0)
        return 0;
    const double percent = double(m_currentTime - m_startTime) * 100.0 / double(m_endTime - m_startTime);
    return int(std::round(percent));
}

bool QVideoPlaybackChannel::isRunning() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_running;
}

bool QVideoPlaybackChannel::isFinished() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_running && remainingLocked() <= 3000;
}

QString QVideoPlaybackChannel::source() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_source;
}

void QVideoPlaybackChannel::setRange(qint64 start, qint64 end)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_startTime = start > 0 ? start : 0;
    m_endTime = end > 0 ? end : 0;
    m_currentTime = m_startTime;
    Q_ASSERTL(isRangeValid() || (m_startTime == 0 && m_endTime == 0));
}

void QVideoPlaybackChannel::setRunning(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_running == on)
            return;
        m_running = on;
    }
    m_runningNotify.notify(nullptr, 0);
}

void QVideoPlaybackChannel::sendFrame(IfFrame* frame)
{
    if (!frame)
        return;
    IfFrameMeta* meta = frame->meta();
    if (!meta)
        return;
    const qint64 time = meta->time();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (time < m_currentTime || time > m_endTime)
            return;
        m_currentTime = time;
    }
    m_frameNotify.notify(frame, 0);
}

void QVideoPlaybackChannel::setSource(const QString& source)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_source != source)
        m_source = source;
}
