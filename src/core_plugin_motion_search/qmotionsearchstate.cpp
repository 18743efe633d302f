#include "qmotionsearchstate.h"

#include "qassert.h"

#include <QtCore/QDateTime>

QMotionSearchState::QMotionSearchState()
    : QMotionSearchState([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

QMotionSearchState::QMotionSearchState(Clock clock)
    : m_clock(std::move(clock))
{
}

void QMotionSearchState::reset(const QString& id, const QString& device, int camera, qint64 start, qint64 end,
    int timeout, const QString& user)
{
    Lock lock(m_mutex);
    m_id = id;
    m_device = device;
    m_camera = camera;
    m_startTime = start;
    m_currentTime = start;
    m_endTime = end;
    m_timeout = timeout;
    m_user = user;
    m_error.clear();
    m_results.clear();
    m_finished = false;
    m_lastAccess = m_clock();
    Q_ASSERTL(m_startTime < m_endTime);
    Q_ASSERTL(m_timeout > 1);
}

void QMotionSearchState::addResult(const QMotionSearchResult& result)
{
    Lock lock(m_mutex);
    Q_ASSERTL(!m_finished);
    m_results.append(result);
}

void QMotionSearchState::setCurrentTime(qint64 time)
{
    Lock lock(m_mutex);
    Q_ASSERTL(!m_finished);
    m_currentTime = qBound(m_startTime, time, qMax(m_startTime, m_endTime));
}

void QMotionSearchState::setError(const QString& text)
{
    Lock lock(m_mutex);
    m_error = text;
}

void QMotionSearchState::setFinished(bool finished)
{
    Lock lock(m_mutex);
    m_finished = finished;
}

QString QMotionSearchState::id() const
{
    Lock lock(m_mutex);
    return m_id;
}

QString QMotionSearchState::device() const
{
    Lock lock(m_mutex);
    return m_device;
}

int QMotionSearchState::camera() const
{
    Lock lock(m_mutex);
    return m_camera;
}

qint64 QMotionSearchState::startTime() const
{
    Lock lock(m_mutex);
    return m_startTime;
}

qint64 QMotionSearchState::currentTime() const
{
    Lock lock(m_mutex);
    return m_currentTime;
}

qint64 QMotionSearchState::endTime() const
{
    Lock lock(m_mutex);
    return m_endTime;
}

QString QMotionSearchState::error() const
{
    Lock lock(m_mutex);
    return m_error;
}

bool QMotionSearchState::finished() const
{
    Lock lock(m_mutex);
    return m_finished;
}

QString QMotionSearchState::user() const
{
    Lock lock(m_mutex);
    return m_user;
}

int QMotionSearchState::resultCount() const
{
    Lock lock(m_mutex);
    return m_results.size();
}

QList<QMotionSearchResult> QMotionSearchState::results() const
{
    Lock lock(m_mutex);
    return m_results;
}

QList<QMotionSearchResult> QMotionSearchState::results(int start, int end) const
{
    Lock lock(m_mutex);
    const int from = qMax(0, start);
    const int to = qMin(end, m_results.size());
    return from < to ? m_results.mid(from, to - from) : QList<QMotionSearchResult>();
}

int QMotionSearchState::progress() const
{
    Lock lock(m_mutex);
    if (m_endTime <= m_startTime)
        return 0;
    return int((m_currentTime - m_startTime) * 100 / (m_endTime - m_startTime));
}

bool QMotionSearchState::isTimedOut() const
{
    Lock lock(m_mutex);
    // In 64 bits: a hostile time-out must not overflow the product.
    return qint64(m_timeout) * 1000 < m_clock() - m_lastAccess;
}

void QMotionSearchState::touch()
{
    Lock lock(m_mutex);
    m_lastAccess = m_clock();
}
