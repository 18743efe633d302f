#include "callbacks/qcorecallbackqueued.h"

#include "qassert.h"

#include <chrono>

namespace {
std::atomic<int> g_disconnectWarnAfter { 60000 };
}

void QCoreCallbackCallLock::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_released.wait(lock, [&] { return m_depth == 0 || m_owner == self; });
    m_owner = self;
    ++m_depth;
}

bool QCoreCallbackCallLock::tryLockFor(int msec)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_released.wait_for(
            lock, std::chrono::milliseconds(msec), [&] { return m_depth == 0 || m_owner == self; }))
        return false;
    m_owner = self;
    ++m_depth;
    return true;
}

void QCoreCallbackCallLock::unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_depth > 0 && --m_depth == 0) {
        m_owner = std::thread::id();
        m_released.notify_all();
    }
}

int QCoreCallbackQueuedBase::setDisconnectWarnAfter(int msec) { return g_disconnectWarnAfter.exchange(msec); }

QCoreCallbackQueuedBase::QCoreCallbackQueuedBase(IfNotify* source, IfTaskQueue* queue, bool forgetSource)
    : m_queue(queue)
    , m_source(source)
    , m_forgetSource(forgetSource)
{
}

void QCoreCallbackQueuedBase::connectToSource()
{
    if (IfNotify* notify = source())
        notify->connect(static_cast<IfCallback*>(this), nullptr);
}

bool QCoreCallbackQueuedBase::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfCallback::IID || iid == IfUnknownObject::IID)
        *out = static_cast<IfCallback*>(this);
    else if (iid == IfCallbackProxy::IID)
        *out = static_cast<IfCallbackProxy*>(this);
    else if (iid == IfTask::IID)
        *out = static_cast<IfTask*>(this);
    else
        return false;
    addRef();
    return true;
}

void QCoreCallbackQueuedBase::disconnect()
{
    // No new calls, then no pending ones, then wait for the one that may be running.
    if (IfNotify* notify = source()) {
        if (!m_sourceDisconnected.exchange(true))
            notify->disconnect(static_cast<IfCallback*>(this), nullptr);
        if (m_forgetSource)
            m_source.store(nullptr, std::memory_order_release);
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        dropPending();
    }
    const bool callFinished = m_callLock.tryLockFor(g_disconnectWarnAfter.load());
    if (!Q_ASSERTL(callFinished))
        m_callLock.lock();
    clearObserver();
    m_callLock.unlock();
}
