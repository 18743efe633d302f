#include "qkolsarchivestreambase.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

bool QKolsArchiveStreamBase::registerObserver(IfMediaStreamObserver* observer)
{
    Lock lock(m_mutex);
    if (m_observer)
        return false;
    m_observer = observer;
    return true;
}

bool QKolsArchiveStreamBase::unregisterObserver(IfMediaStreamObserver* observer)
{
    Lock lock(m_mutex);
    if (m_observer != observer)
        return false;
    m_observer = nullptr;
    return true;
}

bool QKolsArchiveStreamBase::hasObserver() const
{
    Lock lock(m_mutex);
    return m_observer != nullptr;
}

qint64 QKolsArchiveStreamBase::firstTime() const
{
    Lock lock(m_mutex);
    return m_begin;
}

qint64 QKolsArchiveStreamBase::lastTime() const
{
    Lock lock(m_mutex);
    return m_end;
}

qint64 QKolsArchiveStreamBase::position() const
{
    Lock lock(m_mutex);
    return m_time;
}

int QKolsArchiveStreamBase::mode() const
{
    Lock lock(m_mutex);
    return m_direction;
}

int QKolsArchiveStreamBase::speed() const
{
    Lock lock(m_mutex);
    return m_speed;
}

qint64 QKolsArchiveStreamBase::nextPosition() const
{
    Lock lock(m_mutex);
    return m_nextTime;
}

void QKolsArchiveStreamBase::setRange(qint64 begin, qint64 end)
{
    Lock lock(m_mutex);
    m_begin = begin;
    m_end = end;
}

bool QKolsArchiveStreamBase::isActive() const
{
    Lock lock(m_mutex);
    return m_active;
}
