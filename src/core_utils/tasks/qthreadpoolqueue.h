#pragma once

#include "interfaces/iftask.h"

#include <QtCore/QMultiHash>

#include <deque>
#include <mutex>

// A task that owns a list of tasks and drains it on a thread pool, with at most a given number of
// runs of itself at the same time (1 serialises the tasks in queue order).
class QThreadPoolQueue : public QRefCounted<IfTaskCancellable>
{
public:
    QThreadPoolQueue(IfTaskQueue* pool, int maxRuns);
    ~QThreadPoolQueue() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    // False for a null task or pool, or when the pool refuses the run the task needs.
    bool queue(IfTask* task);

    void run() override;
    // Cancels the running tasks (not interrupted) and drops the pending ones; the queue stays usable,
    // so it never reports itself as already cancelled.
    bool cancel() override;

    int pendingCount() const;
    // Tasks waiting or running.
    int activeCount() const;

private:
    IfTaskQueue* m_pool;
    int m_maxRuns;
    mutable std::mutex m_mutex;
    std::deque<QIfPtr<IfTask>> m_pending;
    // Keyed by the wall-clock millisecond at which each run of a task began; several may share one.
    QMultiHash<qint64, QIfPtr<IfTask>> m_running;
    // Runs handed to the pool and not yet finished: the maximum counts these, not only running tasks.
    int m_runs = 0;
};
