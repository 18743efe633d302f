#pragma once

#include "interfaces/iftask.h"
#include "threads/qcorethreadpoolcpu.h"
#include "threads/qcorethreadpooltask.h"

#include <QtCore/QStringList>

#include <condition_variable>
#include <map>
#include <mutex>

// Counts the jobs a thread pool has been given and not yet let go of, with the kind of each, so that
// shut-down can wait for them with a limit and name the ones that do not end.
class QCoreJobTracker
{
public:
    QCoreJobTracker() = default;
    QCoreJobTracker(const QCoreJobTracker&) = delete;
    QCoreJobTracker& operator=(const QCoreJobTracker&) = delete;

    // A task that runs task and keeps the job counted until the pool releases it (after it ran, or
    // when it was dropped without running). Null for a null task.
    QIfPtr<IfTask> wrap(IfTask* task);
    // Waits until no job is counted; false when msec passed first.
    bool waitForIdle(int msec);
    int count() const;
    // The kinds of the jobs that are running now (started and not finished).
    QStringList running() const;

    // Called by the wrapping task.
    void begin(quintptr id, const QString& kind);
    void end(quintptr id);
    void add();
    void remove();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_count = 0;
    std::map<quintptr, QString> m_running;
};

// The engine's pools, whose jobs are counted.
template <class Pool> class QCoreTrackedPool : public Pool
{
public:
    using Pool::Pool;
    bool start(IfTask* task, int priority) override
    {
        QIfPtr<IfTask> job = m_tracker.wrap(task);
        return job && Pool::start(job.get(), priority);
    }
    QCoreJobTracker& tracker() { return m_tracker; }

private:
    QCoreJobTracker m_tracker;
};

using QCoreTrackedPoolCpu = QCoreTrackedPool<QCoreThreadPoolCpu>;
using QCoreTrackedPoolTask = QCoreTrackedPool<QCoreThreadPoolTask>;
