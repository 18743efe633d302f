#pragma once

#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackdirect.h"
#include "channels/qframequeue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// The recursive call lock of a queued proxy, with a bounded wait for disconnect. Built on a plain
// mutex and condition so that thread checkers see every hand-over.
class QCoreCallbackCallLock
{
public:
    void lock();
    // False when another thread still holds it after msec.
    bool tryLockFor(int msec);
    void unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_depth = 0;
};

// What the queued proxies share: each call becomes a run of the proxy's task on the observer's
// queue, and the observer's method runs there under the call lock. disconnect waits for a method
// call in progress on another thread; an observer may disconnect from inside its own call.
class QCoreCallbackQueuedBase : public QCoreCallbackObject<IfCallback, IfCallbackProxy, IfTask>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override;
    IfNotify* source() override { return m_source.load(std::memory_order_acquire); }
    void disconnect() override;

    // How long disconnect waits for a running call before it warns (60000 ms). It never stops waiting:
    // returning while the observer's method still runs would let the owner destroy the observer under
    // it. Returns the previous value; for tests.
    static int setDisconnectWarnAfter(int msec);

protected:
    QCoreCallbackQueuedBase(IfNotify* source, IfTaskQueue* queue, bool forgetSource);
    void connectToSource();
    IfTask* task() { return static_cast<IfTask*>(this); }
    // Under the pending lock.
    virtual void dropPending() = 0;
    // Under the call lock.
    virtual void clearObserver() = 0;

    IfTaskQueue* const m_queue;
    std::mutex m_pendingLock;
    QCoreCallbackCallLock m_callLock;

private:
    std::atomic<IfNotify*> m_source;
    const bool m_forgetSource;
    std::atomic<bool> m_sourceDisconnected { false };
};

// method (sender as If) or method (sender as If, argument), on the observer's queue, one pending item
// per call, oldest first.
template <class T, class If = IfUnknownObject, class Arg = int>
class QCoreCallbackQueued final : public QCoreCallbackQueuedBase
{
public:
    using Value = std::decay_t<Arg>;
    using Method = void (T::*)(If*);
    using MethodArg = void (T::*)(If*, Arg);

    QCoreCallbackQueued(IfNotify* source, IfTaskQueue* queue, T* observer, Method method)
        : QCoreCallbackQueuedBase(source, queue, false)
        , m_observer(observer)
        , m_method(method)
    {
        connectToSource();
    }
    QCoreCallbackQueued(IfNotify* source, IfTaskQueue* queue, T* observer, MethodArg method)
        : QCoreCallbackQueuedBase(source, queue, false)
        , m_observer(observer)
        , m_methodArg(method)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject* sender, int argument) override
    {
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            QIfPtr<If> typed = qCallbackSender<If>(sender);
            if (sender && !typed)
                return false;
            m_pending.emplace_back(std::move(typed), static_cast<Value>(argument));
        }
        return m_queue->queue(task());
    }

    void run() override
    {
        bool taken = false;
        std::pair<QIfPtr<If>, Value> item;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            if (!m_pending.empty()) {
                item = std::move(m_pending.front());
                m_pending.pop_front();
                taken = true;
            }
        }
        std::lock_guard<QCoreCallbackCallLock> lock(m_callLock);
        if (!taken || !m_observer)
            return;
        if (m_methodArg)
            (m_observer->*m_methodArg)(item.first.get(), item.second);
        else if (m_method)
            (m_observer->*m_method)(item.first.get());
    }

private:
    void dropPending() override { m_pending.clear(); }
    void clearObserver() override
    {
        m_observer = nullptr;
        m_method = nullptr;
        m_methodArg = nullptr;
    }

    T* m_observer;
    Method m_method = nullptr;
    MethodArg m_methodArg = nullptr;
    std::deque<std::pair<QIfPtr<If>, Value>> m_pending;
};

// method () or method (context value) on the observer's queue: one run per call.
template <class T, class Arg = int> class QCoreCallbackQueuedEmpty final : public QCoreCallbackQueuedBase
{
public:
    using Value = std::decay_t<Arg>;
    using Method = void (T::*)();
    using MethodArg = void (T::*)(Arg);

    QCoreCallbackQueuedEmpty(IfNotify* source, IfTaskQueue* queue, T* observer, Method method)
        : QCoreCallbackQueuedBase(source, queue, true)
        , m_observer(observer)
        , m_method(method)
        , m_context()
    {
        connectToSource();
    }
    QCoreCallbackQueuedEmpty(
        IfNotify* source, IfTaskQueue* queue, T* observer, MethodArg method, const Value& context)
        : QCoreCallbackQueuedBase(source, queue, true)
        , m_observer(observer)
        , m_methodArg(method)
        , m_context(context)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject*, int) override { return m_queue->queue(task()); }

    void run() override
    {
        std::lock_guard<QCoreCallbackCallLock> lock(m_callLock);
        if (!m_observer)
            return;
        if (m_methodArg)
            (m_observer->*m_methodArg)(m_context);
        else if (m_method)
            (m_observer->*m_method)();
    }

private:
    void dropPending() override { }
    void clearObserver() override
    {
        m_observer = nullptr;
        m_method = nullptr;
        m_methodArg = nullptr;
    }

    T* m_observer;
    Method m_method = nullptr;
    MethodArg m_methodArg = nullptr;
    const Value m_context;
};

// method (frame, context value) on the observer's queue, through a frame queue that drops a backlog
// older than the maximum delay (and, with a byte bound, beyond its bytes). On a serial queue at most as many runs wait as frames do; on a
// concurrent queue one run at a time, so frames of one proxy are never processed in parallel.
template <class T, class Arg = int> class QCoreCallbackQueuedFrame final : public QCoreCallbackQueuedBase
{
public:
    using Value = std::decay_t<Arg>;
    using Method = void (T::*)(IfFrame*, Arg);

    QCoreCallbackQueuedFrame(IfNotify* source, IfTaskQueue* queue, T* observer, Method method,
        const Value& context, int maxDelayMsec, qint64 maxBytes = 0)
        : QCoreCallbackQueuedBase(source, queue, false)
        , m_observer(observer)
        , m_method(method)
        , m_context(context)
        , m_frames(maxDelayMsec, maxBytes)
    {
        connectToSource();
    }

    bool call(void*, IfUnknownObject* sender, int) override
    {
        const bool concurrent = m_queue->isConcurrent();
        bool start = false;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            QIfPtr<IfFrame> frame = qCallbackSender<IfFrame>(sender);
            if (!Q_ASSERTL(frame))
                return false;
            m_frames.push(frame.get());
            if (concurrent) {
                if (m_runsInFlight == 0) {
                    m_runsInFlight = 1;
                    start = true;
                }
            } else if (m_runsInFlight < m_frames.count()) {
                ++m_runsInFlight;
                start = true;
            }
        }
        if (!start)
            return false;
        return concurrent ? m_queue->queue(task()) : m_queue->invoke(task());
    }

    void run() override
    {
        const bool concurrent = m_queue->isConcurrent();
        QIfPtr<IfFrame> frame;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            m_frames.pop(frame.out());
            if (!concurrent)
                --m_runsInFlight;
        }
        {
            std::lock_guard<QCoreCallbackCallLock> lock(m_callLock);
            if (m_observer && m_method && frame)
                (m_observer->*m_method)(frame.get(), m_context);
        }
        frame.reset();
        if (!concurrent)
            return;
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            if (--m_runsInFlight == 0 && !m_frames.isEmpty()) {
                m_runsInFlight = 1;
                again = true;
            }
        }
        if (again)
            m_queue->queue(task());
    }

private:
    void dropPending() override { m_frames.clear(); }
    void clearObserver() override
    {
        m_observer = nullptr;
        m_method = nullptr;
    }

    T* m_observer;
    Method m_method;
    const Value m_context;
    QFrameQueue m_frames;
    int m_runsInFlight = 0;
};

template <class T, class If>
bool QCoreCallback::connect(IfNotify* source, T* observer, void (T::*method)(If*))
{
    if (!canConnect(source, observer, method != nullptr))
        return false;
    if (m_queue)
        add(new QCoreCallbackQueued<T, If>(source, m_queue, observer, method));
    else
        add(new QCoreCallbackDirect<T, If>(source, observer, method, isLocked()));
    return true;
}

template <class T, class If, class Arg>
bool QCoreCallback::connect(IfNotify* source, T* observer, void (T::*method)(If*, Arg))
{
    if (!canConnect(source, observer, method != nullptr))
        return false;
    if (m_queue)
        add(new QCoreCallbackQueued<T, If, Arg>(source, m_queue, observer, method));
    else
        add(new QCoreCallbackDirect<T, If, Arg>(source, observer, method, isLocked()));
    return true;
}

template <class T> bool QCoreCallback::connectEmpty(IfNotify* source, T* observer, void (T::*method)())
{
    if (!canConnect(source, observer, method != nullptr))
        return false;
    if (m_queue)
        add(new QCoreCallbackQueuedEmpty<T>(source, m_queue, observer, method));
    else
        add(new QCoreCallbackDirectEmpty<T>(source, observer, method, isLocked()));
    return true;
}

template <class T, class Arg>
bool QCoreCallback::connectEmpty(IfNotify* source, T* observer, void (T::*method)(Arg),
    typename QCoreCallbackNoDeduce<std::decay_t<Arg>>::type context)
{
    if (!canConnect(source, observer, method != nullptr))
        return false;
    if (m_queue)
        add(new QCoreCallbackQueuedEmpty<T, Arg>(source, m_queue, observer, method, context));
    else
        add(new QCoreCallbackDirectEmpty<T, Arg>(source, observer, method, context, isLocked()));
    return true;
}

template <class T, class Arg>
bool QCoreCallback::connectFrame(IfNotify* source, T* observer, void (T::*method)(IfFrame*, Arg),
    typename QCoreCallbackNoDeduce<std::decay_t<Arg>>::type context, int maxDelayMsec, qint64 maxBytes)
{
    if (!canConnect(source, observer, method != nullptr))
        return false;
    if (m_queue)
        add(new QCoreCallbackQueuedFrame<T, Arg>(
            source, m_queue, observer, method, context, maxDelayMsec, maxBytes));
    else
        add(new QCoreCallbackDirectFrame<T, Arg>(source, observer, method, context, isLocked()));
    return true;
}
