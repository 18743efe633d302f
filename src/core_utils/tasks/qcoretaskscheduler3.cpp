#include "tasks/qcoretaskscheduler3.h"

#include "platform/crash/crashstate.h"

#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qthreadjoin.h"

QCoreTaskScheduler3::QCoreTaskScheduler3(IfTaskSchedulerObserver* observer, QObject* parent)
    : QThread(parent)
    , m_observer(observer)
{
}

QCoreTaskScheduler3::~QCoreTaskScheduler3()
{
    // A QThread must not be destroyed while it runs: one its owner deletes though the thread is held
    // past the wait ends the program rather than free what the held task uses.
    if (QThread::currentThread() != this && !stop())
        qthreadjoin::endIfLeft(QStringLiteral("the destruction of ") + objectName());
}

void QCoreTaskScheduler3::start()
{
    if (isRunning())
        return;
    std::unique_lock<std::mutex> lock(m_startMutex);
    m_startSignalled = false;
    QThread::start(QThread::InheritPriority);
    m_startCondition.wait(lock, [this] { return m_startSignalled; });
}

bool QCoreTaskScheduler3::stop(int waitMsec)
{
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_innerMutex);
        if (m_inner)
            dropped = m_inner->takeAll();
        // Under the lock that the end of run takes, so that the loop's end is ordered after this call.
        exit(0);
    }
    const int pending = int(dropped.size());
    QCoreTaskQueue::drop(std::move(dropped));
    if (QThread::currentThread() == this)
        return true; // A task that stops its own thread: the loop ends after it returns.
    if (!qthreadjoin::join(this, waitMsec, QStringLiteral("Thread ") + objectName(), [pending] {
            return QStringLiteral("the task in progress or its end (%1 pending dropped)").arg(pending);
        }))
        return false;
    // Pairs with the last lock at the end of run, so that everything the thread did is visible here.
    std::lock_guard<std::mutex> lock(m_innerMutex);
    return true;
}

void QCoreTaskScheduler3::clear()
{
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_innerMutex);
        if (m_inner)
            dropped = m_inner->takeAll();
    }
    // Outside the lock: a dropped task's last release may call back into this scheduler.
    QCoreTaskQueue::drop(std::move(dropped));
}

bool QCoreTaskScheduler3::invoke(IfTask* task)
{
    if (!task)
        return false;
    if (QThread::currentThread() != this)
        return queue(task);
    // On this thread the inner scheduler cannot go away under the task, and a task may call back here.
    bool present;
    {
        std::lock_guard<std::mutex> lock(m_innerMutex);
        present = m_inner != nullptr;
    }
    if (!present)
        return false;
    task->run();
    return true;
}

bool QCoreTaskScheduler3::queue(IfTask* task)
{
    std::lock_guard<std::mutex> lock(m_innerMutex);
    return task && m_inner && m_inner->queue(task);
}

bool QCoreTaskScheduler3::schedule(qint64 afterMsec, IfTask* task)
{
    std::lock_guard<std::mutex> lock(m_innerMutex);
    return task && m_inner && m_inner->schedule(afterMsec, task);
}

bool QCoreTaskScheduler3::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(
        static_cast<IfTaskScheduler*>(this), iid, out);
}

void QCoreTaskScheduler3::run()
{
    // A stack overflow in this thread is reported too.
    crash::prepareThread();
    auto* inner = new QCoreTaskScheduler2();
    {
        std::lock_guard<std::mutex> lock(m_innerMutex);
        m_inner = inner;
    }
    if (m_observer)
        m_observer->started();
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_startSignalled = true;
        m_startCondition.notify_all();
    }
    exec();
    if (m_observer)
        m_observer->stopped();
    {
        std::lock_guard<std::mutex> lock(m_innerMutex);
        m_inner = nullptr;
    }
    // Drops whatever is still pending.
    delete inner;
    std::lock_guard<std::mutex> lock(m_innerMutex);
}
