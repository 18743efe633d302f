#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretaskqueue.h"

#include <QtCore/QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// A thread with its own task loop and no Qt event loop (video and archive threads). Owners name it
// with setObjectName and start it with the ordinary QThread::start.
class QCoreTaskScheduler : public QThread, public IfTaskScheduler
{
    Q_OBJECT
    Q_INTERFACES(IfTaskScheduler)

public:
    explicit QCoreTaskScheduler(IfTaskSchedulerObserver* observer = nullptr);
    ~QCoreTaskScheduler() override;

    // Refused (false) once stop has been requested.
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsecs, IfTask* task) override;

    // Drops pending tasks; the loop keeps running.
    void clear();
    // Ends the loop after the task in progress, waits for the thread, then drops what is still pending.
    // The wait lasts at most waitMsec (qthreadjoin's wait when negative): false then, with a warning
    // naming the thread and what it had pending, and the thread is left running; its owner then
    // keeps it (and whatever its tasks use) instead of deleting it.
    bool stop(int waitMsec = -1);

    bool queryInterface(const QGuid& iid, void** out) override;

protected:
    void run() override;

private:
    std::atomic<bool> m_stopRequested { false };
    std::mutex m_mutex;
    std::condition_variable m_work;
    QCoreTaskQueue m_tasks;
    IfTaskSchedulerObserver* m_observer;
};
