#include "tasks/qthreadpoolqueue.h"

#include "qassert.h"
#include "tasks/qcoretaskqueue.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <vector>

QThreadPoolQueue::QThreadPoolQueue(IfTaskQueue* pool, int maxRuns)
    : m_pool(pool)
    , m_maxRuns(maxRuns)
{
    Q_ASSERTL(pool);
    Q_ASSERTL(maxRuns > 0);
}

QThreadPoolQueue::~QThreadPoolQueue()
{
    for (auto& task : m_pending)
        QCoreTaskQueue::notifyDropped(task.get());
}

bool QThreadPoolQueue::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QThreadPoolQueue::queue(IfTask* task)
{
    if (!task || !m_pool)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(QIfPtr<IfTask>(task));
        // A run already started drains this task too.
        if (m_runs >= std::max(1, m_maxRuns))
            return true;
        ++m_runs;
    }
    if (m_pool->invoke(this))
        return true;
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_runs;
        // With no run left nothing would ever take the pending tasks.
        if (m_runs == 0)
            while (!m_pending.empty()) {
                dropped.push_back(std::move(m_pending.front()));
                m_pending.pop_front();
            }
    }
    QCoreTaskQueue::drop(std::move(dropped));
    return false;
}

void QThreadPoolQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_pending.empty()) {
        QIfPtr<IfTask> task = std::move(m_pending.front());
        m_pending.pop_front();
        qint64 key = QDateTime::currentMSecsSinceEpoch();
        m_running.insert(key, task);
        lock.unlock();
        task->run();
        lock.lock();
        m_running.remove(key, task);
        // The last reference may go here, outside the lock.
        lock.unlock();
        task.reset();
        lock.lock();
    }
    --m_runs;
}

bool QThreadPoolQueue::cancel()
{
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const QIfPtr<IfTask>& task : m_running)
            if (QIfPtr<IfTaskCancellable> cancellable = task.query<IfTaskCancellable>())
                cancellable->cancel();
        while (!m_pending.empty()) {
            QIfPtr<IfTask> task = std::move(m_pending.front());
            m_pending.pop_front();
            if (QIfPtr<IfTaskCancellable> cancellable = task.query<IfTaskCancellable>())
                cancellable->cancel();
            dropped.push_back(std::move(task));
        }
    }
    QCoreTaskQueue::drop(std::move(dropped));
    return false;
}

int QThreadPoolQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_pending.size());
}

int QThreadPoolQueue::activeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_pending.size()) + m_running.size();
}
