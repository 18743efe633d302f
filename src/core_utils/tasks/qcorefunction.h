#pragma once

#include "interfaces/iftask.h"
#include "qassert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <type_traits>

// A member-function call run once on a queue's thread, whose result a caller on another thread waits for.
template <class R> class QCoreFunctionTaskBase : public QRefCounted<IfTaskDropAware>
{
public:
    // The wait time that means no limit.
    static constexpr quint32 Infinite = std::numeric_limits<quint32>::max();

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskDropAware, IfTaskCancellable, IfUnknownObject>(this, iid, out))
            return false;
        this->addRef();
        return true;
    }

    void run() override
    {
        // The call runs outside the lock: a waiter with a time limit must be able to give up on it.
        const bool cancelled = m_cancelled.load(std::memory_order_acquire);
        R result = cancelled ? R {} : call();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!cancelled)
            m_result = result;
        m_done = true;
        m_condition.notify_all();
    }

    bool cancel() override { return m_cancelled.exchange(true, std::memory_order_acq_rel); }

    // The queue released the task without running it: nobody will ever run it, so the waiter gives up.
    void dropped() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dropped = true;
        m_condition.notify_all();
    }

    // The method's result once the task has run uncancelled; else, after msec, the default.
    // *late (when given) tells that the task had neither run nor been dropped when the wait ended.
    R wait(quint32 msec, R defaultValue, bool* late = nullptr)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (late)
            *late = false;
        if (m_cancelled.load(std::memory_order_acquire))
            return defaultValue;
        auto over = [this] { return m_done || m_dropped; };
        if (msec == Infinite)
            m_condition.wait(lock, over);
        else
            m_condition.wait_for(lock, std::chrono::milliseconds(msec), over);
        if (late)
            *late = !over();
        if (m_cancelled.load(std::memory_order_acquire) || !m_done)
            return defaultValue;
        return m_result;
    }

protected:
    QCoreFunctionTaskBase() = default;
    virtual R call() = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    bool m_dropped = false;
    std::atomic<bool> m_cancelled { false };
    R m_result {};
};

template <class T, class R = bool> class QCoreFunctionTask0 : public QCoreFunctionTaskBase<R>
{
public:
    using Method = R (T::*)();
    QCoreFunctionTask0(T* object, Method method)
        : m_object(object)
        , m_method(method)
    {
    }

protected:
    R call() override { return (m_object->*m_method)(); }

private:
    T* m_object;
    Method m_method;
};

template <class T, class A1, class R = bool> class QCoreFunctionTask1 : public QCoreFunctionTaskBase<R>
{
public:
    using Method = R (T::*)(A1);
    QCoreFunctionTask1(T* object, Method method, const std::decay_t<A1>& a1)
        : m_object(object)
        , m_method(method)
        , m_a1(a1)
    {
    }

protected:
    R call() override { return (m_object->*m_method)(m_a1); }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A1> m_a1;
};

template <class T, class A1, class A2, class R = bool>
class QCoreFunctionTask2 : public QCoreFunctionTaskBase<R>
{
public:
    using Method = R (T::*)(A1, A2);
    QCoreFunctionTask2(T* object, Method method, const std::decay_t<A1>& a1, const std::decay_t<A2>& a2)
        : m_object(object)
        , m_method(method)
        , m_a1(a1)
        , m_a2(a2)
    {
    }

protected:
    R call() override { return (m_object->*m_method)(m_a1, m_a2); }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A1> m_a1;
    std::decay_t<A2> m_a2;
};

template <class T, class A1, class A2, class A3, class R = bool>
class QCoreFunctionTask3 : public QCoreFunctionTaskBase<R>
{
public:
    using Method = R (T::*)(A1, A2, A3);
    QCoreFunctionTask3(T* object, Method method, const std::decay_t<A1>& a1, const std::decay_t<A2>& a2,
        const std::decay_t<A3>& a3)
        : m_object(object)
        , m_method(method)
        , m_a1(a1)
        , m_a2(a2)
        , m_a3(a3)
    {
    }

protected:
    R call() override { return (m_object->*m_method)(m_a1, m_a2, m_a3); }

private:
    T* m_object;
    Method m_method;
    std::decay_t<A1> m_a1;
    std::decay_t<A2> m_a2;
    std::decay_t<A3> m_a3;
};

// A blocking call of a member function on a queue's thread: inline when already there, else the caller
// waits until the task has run. False when the task was cancelled, refused or dropped unrun.
class QCoreFunction
{
public:
    explicit QCoreFunction(IfTaskQueue* queue);

    IfTaskQueue* taskQueue() const { return m_queue; }

    template <class T> bool call(T* object, bool (T::*method)())
    {
        if (!Q_ASSERTL(object && method))
            return false;
        return run(new QCoreFunctionTask0<T>(object, method));
    }

    template <class T, class A1> bool call(T* object, bool (T::*method)(A1), const std::decay_t<A1>& a1)
    {
        if (!Q_ASSERTL(object && method))
            return false;
        return run(new QCoreFunctionTask1<T, A1>(object, method, a1));
    }

    template <class T, class A1, class A2>
    bool call(T* object, bool (T::*method)(A1, A2), const std::decay_t<A1>& a1, const std::decay_t<A2>& a2)
    {
        if (!Q_ASSERTL(object && method))
            return false;
        return run(new QCoreFunctionTask2<T, A1, A2>(object, method, a1, a2));
    }

    template <class T, class A1, class A2, class A3>
    bool call(T* object, bool (T::*method)(A1, A2, A3), const std::decay_t<A1>& a1,
        const std::decay_t<A2>& a2, const std::decay_t<A3>& a3)
    {
        if (!Q_ASSERTL(object && method))
            return false;
        return run(new QCoreFunctionTask3<T, A1, A2, A3>(object, method, a1, a2, a3));
    }

    // As call, waiting at most msec: a task not done by then is left to the queue (it still runs
    // there in turn, or is dropped with the queue), the answer is false and *late true.
    template <class T> bool callWithin(quint32 msec, bool* late, T* object, bool (T::*method)())
    {
        *late = false;
        if (!Q_ASSERTL(object && method))
            return false;
        return run(new QCoreFunctionTask0<T>(object, method), msec, late);
    }

private:
    // Takes the task's first reference.
    bool run(QCoreFunctionTaskBase<bool>* task, quint32 msec = QCoreFunctionTaskBase<bool>::Infinite,
        bool* late = nullptr);

    IfTaskQueue* m_queue;
};
