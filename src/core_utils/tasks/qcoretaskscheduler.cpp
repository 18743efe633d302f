#include "tasks/qcoretaskscheduler.h"

#include "platform/crash/crashstate.h"

#include "qassert.h"
#include "tasks/qthreadjoin.h"

#include <algorithm>
#include <chrono>

QCoreTaskScheduler::QCoreTaskScheduler(IfTaskSchedulerObserver* observer)
    : m_observer(observer)
{
}

QCoreTaskScheduler::~QCoreTaskScheduler()
{
    // A QThread must not be destroyed while it runs: one its owner deletes though the thread is held
    // past the wait ends the program rather than free what the held task uses.
    if (QThread::currentThread() != this && !stop())
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of ") + objectName());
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

bool QCoreTaskScheduler::stop(int waitMsec)
{
    int pending = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested.store(true);
        m_work.notify_all();
        pending = m_tasks.queuedCount() + m_tasks.timedCount();
    }
    if (QThread::currentThread() == this)
        return true; // A task that stops its own thread: the loop ends after it returns.
    if (!qthreadjoin::join(this, waitMsec, QStringLiteral("Thread ") + objectName(),
            [pending] { return QStringLiteral("the task in progress and %1 pending").arg(pending); })) {
        // The held task may still queue: what is pending is dropped all the same, unrun.
        clear();
        return false;
    }
    // Nothing will run what is left; the waiters of function tasks are woken. The lock also pairs with
    // the last one of run, so that everything the thread did is visible here.
    clear();
    return true;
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
