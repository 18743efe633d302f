#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretaskqueue.h"
#include "taskscheduler.h"

#include <mutex>

// The event loop of one RTSP thread seen from both sides: the library's scheduler of socket
// handlers and delayed tasks, and an engine task scheduler whose tasks run at the start of each
// loop step. Tasks queued from other threads wake a waiting step.
class QRtspTaskScheduler : public rtsp::TaskScheduler, public IfTaskScheduler
{
public:
    // clock: monotonic milliseconds for the engine tasks (the default is the queue's own).
    explicit QRtspTaskScheduler(QCoreTaskQueue::Clock clock = QCoreTaskQueue::Clock());
    ~QRtspTaskScheduler() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return false; }
    // Never runs the task inside the call.
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsec, IfTask* task) override;

    int pendingTaskCount() const;

protected:
    void runPendingTasks() override;
    qint64 timeToNextPendingTaskUs() const override;

private:
    mutable std::mutex m_mutex;
    QCoreTaskQueue m_tasks;
};
