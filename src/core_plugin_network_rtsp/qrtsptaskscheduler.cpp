#include "qrtsptaskscheduler.h"

#include "qassert.h"

QRtspTaskScheduler::QRtspTaskScheduler(QCoreTaskQueue::Clock clock)
    : m_tasks(std::move(clock))
{
}

QRtspTaskScheduler::~QRtspTaskScheduler()
{
    std::vector<QIfPtr<IfTask>> rest;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rest = m_tasks.takeAll();
    }
    QCoreTaskQueue::drop(std::move(rest));
}

bool QRtspTaskScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(
        static_cast<IfTaskScheduler*>(this), iid, out);
}

bool QRtspTaskScheduler::invoke(IfTask* task) { return queue(task); }

bool QRtspTaskScheduler::queue(IfTask* task)
{
    if (!Q_ASSERTL(task))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.queue(task);
    }
    wakeUp();
    return true;
}

bool QRtspTaskScheduler::schedule(qint64 afterMsec, IfTask* task)
{
    if (!Q_ASSERTL(task))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.schedule(m_tasks.dueAfter(afterMsec), task);
    }
    wakeUp();
    return true;
}

int QRtspTaskScheduler::pendingTaskCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.queuedCount() + m_tasks.timedCount();
}

void QRtspTaskScheduler::runPendingTasks()
{
    // At most what was waiting when the step began, so that a task that queues itself again
    // cannot keep the sockets from being served.
    int budget = pendingTaskCount();
    while (budget-- > 0) {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_tasks.next(m_tasks.now(), task))
                return;
        }
        task->run();
    }
}

qint64 QRtspTaskScheduler::timeToNextPendingTaskUs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tasks.queuedCount() > 0)
        return 0;
    if (m_tasks.timedCount() == 0)
        return -1;
    return m_tasks.timeToNext(30000) * 1000;
}
