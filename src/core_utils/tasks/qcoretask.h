#pragma once

#include "interfaces/iftask.h"
#include "qassert.h"

#include <atomic>

// A member function without arguments of one object, run as a task; its result is ignored.
template <class T, class R = void> class QCoreTaskMethod : public QRefCounted<IfTaskCancellable>
{
public:
    using Method = R (T::*)();

    // Built even from a null object or method (logged); such a task does nothing when run.
    QCoreTaskMethod(T* object, Method method)
        : m_object(object)
        , m_method(method)
    {
        Q_ASSERTL(object);
        Q_ASSERTL(method);
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    void run() override
    {
        if (m_cancelled.load(std::memory_order_acquire) || !m_object || !m_method)
            return;
        (m_object->*m_method)();
    }

    bool cancel() override { return m_cancelled.exchange(true, std::memory_order_acq_rel); }

private:
    T* m_object;
    Method m_method;
    std::atomic<bool> m_cancelled { false };
};

// The task holder an owner embeds: one bound task and where to send it. Pending copies of the task in a
// queue stay alive on the queue's reference; cancelling (or destroying the holder) makes them do nothing.
class QCoreTask
{
public:
    explicit QCoreTask(IfTaskQueue* queue);
    // A scheduler is also the queue of invoke and queue.
    explicit QCoreTask(IfTaskScheduler* scheduler);
    ~QCoreTask();
    QCoreTask(const QCoreTask&) = delete;
    QCoreTask& operator=(const QCoreTask&) = delete;

    // Cancels the current task, then binds a new one.
    template <class T, class R> void set(T* object, R (T::*method)())
    {
        bind(new QCoreTaskMethod<T, R>(object, method));
    }

    void invoke();
    void queue();
    void schedule(qint64 afterMsec);
    // Cancels and releases the bound task; the holder is empty afterwards.
    void cancel();

    IfTaskCancellable* task() const { return m_task; }
    IfTaskQueue* taskQueue() const { return m_queue; }
    IfTaskScheduler* scheduler() const { return m_scheduler; }

private:
    void bind(IfTaskCancellable* task);

    IfTaskCancellable* m_task = nullptr;
    IfTaskQueue* m_queue = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
};
