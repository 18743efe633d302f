#include "tasks/qcoretaskscheduler.h"

#include "platform/crash/crashstate.h"

#include "qassert.h"

#include <algorithm>
#include <chrono>

QCoreTaskScheduler::QCoreTaskScheduler(IfTaskSchedulerObserver* observer)
    : m_observer(observer)
{
}

QCoreTaskScheduler::~QCoreTaskScheduler()
{
    // A QThread must not be destroyed while it runs.
    if (QThread::currentThread() != this)
        stop();
}

bool QCoreTaskScheduler::invoke(IfTask* task)
{
    if (!task || m_stopRequested.load())
        return false;
    if (QThread::currentThread() != this)
        return queue(task);
    task->run();
    return true;
}

bool QCoreTaskScheduler::queue(IfTask* task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopRequested.load())
            return false;
        m_tasks.queue(task);
    }
    m_work.notify_one();
    return true;
}

bool QCoreTaskScheduler::schedule(qint64 afterMsecs, IfTask* task)
{
    if (!task)
        return false;
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopRequested.load())
            return false;
        // The loop's wait must fit a 32-bit interval.
        if (afterMsecs > 359999999)
            Q_ASSERTL(afterMsecs < 360000000);
        first = m_tasks.schedule(m_tasks.dueAfter(afterMsecs), task);
    }
    if (first)
        m_work.notify_one();
    return true;
}

void QCoreTaskScheduler::clear()
{
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = m_tasks.takeAll();
    }
    // Released outside the lock: a task's last release may call back into this scheduler.
    QCoreTaskQueue::drop(std::move(dropped));
}

void QCoreTaskScheduler::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested.store(true);
        m_work.notify_all();
    }
    if (QThread::currentThread() == this)
        return; // A task that stops its own thread: the loop ends after it returns.
    wait();
    // Nothing will run what is left; the waiters of function tasks are woken. The lock also pairs with
    // the last one of run, so that everything the thread did is visible here.
    clear();
}

bool QCoreTaskScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(
        static_cast<IfTaskScheduler*>(this), iid, out);
}

void QCoreTaskScheduler::run()
{
    // A stack overflow in this thread is reported too.
    crash::prepareThread();
    if (m_observer)
        m_observer->started();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopRequested.load()) {
        QIfPtr<IfTask> task;
        if (m_tasks.next(m_tasks.now(), task)) {
            lock.unlock();
            task->run();
            task.reset();
            lock.lock();
            continue;
        }
        // An entry beyond the supported delay is waited for in steps, so the wait time cannot overflow.
        qint64 wait = std::min<qint64>(m_tasks.timeToNext(30000), 360000000);
        m_work.wait_for(lock, std::chrono::milliseconds(wait));
    }
    lock.unlock();
    if (m_observer)
        m_observer->stopped();
    lock.lock();
}
