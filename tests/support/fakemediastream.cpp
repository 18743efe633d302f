#include "fakemediastream.h"

bool FakeMediaStream::registerObserver(IfMediaStreamObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_refuseObserver || m_observer || !observer)
        return false;
    m_observer = observer;
    return true;
}

bool FakeMediaStream::unregisterObserver(IfMediaStreamObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!observer || m_observer != observer)
        return false;
    m_observer = nullptr;
    return true;
}

bool FakeMediaStream::hasObserver() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer != nullptr;
}

qint64 FakeMediaStream::firstTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_first;
}

qint64 FakeMediaStream::lastTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

qint64 FakeMediaStream::position() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_position;
}

void FakeMediaStream::setPlayMode(int mode, int speed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
    m_speed = speed;
}

int FakeMediaStream::mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

int FakeMediaStream::speed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_speed;
}

bool FakeMediaStream::seek(qint64 time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seeks.append(time);
    return m_seekResult;
}

qint64 FakeMediaStream::nextPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_next;
}

bool FakeMediaStream::next()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nextCalls;
    if (m_next <= 0)
        return false;
    m_position = m_next;
    m_next += m_step;
    return true;
}

void FakeMediaStream::set(qint64 position, qint64 nextPosition)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    m_next = nextPosition;
}

void FakeMediaStream::setTimes(qint64 first, qint64 last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_first = first;
    m_last = last;
}

void FakeMediaStream::setStep(qint64 step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step = step;
}

void FakeMediaStream::setRefuseObserver(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseObserver = refuse;
}

void FakeMediaStream::setSeekResult(bool ok)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seekResult = ok;
}

void FakeMediaStream::report(qint64 nextPosition)
{
    IfMediaStreamObserver* observer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next = nextPosition;
        observer = m_observer;
    }
    if (observer)
        observer->stateChanged(this, nextPosition);
}

IfMediaStreamObserver* FakeMediaStream::observer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer;
}

QList<qint64> FakeMediaStream::seeks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seeks;
}

int FakeMediaStream::nextCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextCalls;
}
