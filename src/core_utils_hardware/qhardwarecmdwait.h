#pragma once

#include "ifmsg.h"
#include "ifnotify.h"
#include "tasks/qcoretask.h"

#include <atomic>
#include <functional>

class IfAppLog;
class IfObjectProxy;
class IfTaskScheduler;

// Waits for a command sent to a device plugin without blocking the scheduler: done runs once on the
// scheduler when the command has completed, after it was completed with status 6 when it did not
// finish in time. The wait keeps itself alive from start until done has run or it is abandoned.
class QHardwareCmdWait : public QRefCounted<IfCallback>
{
public:
    using Done = std::function<void(IfCmdBase*)>;

    // original: the command the wait serves; cancelled when the wait is abandoned. log (may be null)
    // receives the lines a blocking command wait writes.
    QHardwareCmdWait(IfTaskScheduler* scheduler, IfCmdBase* cmd, qint64 timeoutMsec, IfCmdBase* original,
        Done done, IfAppLog* log = nullptr);
    ~QHardwareCmdWait() override;
    QHardwareCmdWait(const QHardwareCmdWait&) = delete;
    QHardwareCmdWait& operator=(const QHardwareCmdWait&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool call(void* context, IfUnknownObject* sender, int argument) override;

    // Sends the command through proxy (none: it completes with status 10 at once).
    void start(IfObjectProxy* proxy);
    // At shut-down: done never runs; the command and the original are cancelled.
    void abandon();
    bool isFinished() const { return m_finished; }

private:
    void timeout();
    void finish();

    IfTaskScheduler* const m_scheduler;
    const QIfPtr<IfCmdBase> m_cmd;
    const qint64 m_timeoutMsec;
    const QIfPtr<IfCmdBase> m_original;
    Done m_done;
    IfAppLog* const m_log;
    qint64 m_startedAt = 0;
    QIfPtr<QCoreTaskMethod<QHardwareCmdWait>> m_timeoutTask;
    QIfPtr<QCoreTaskMethod<QHardwareCmdWait>> m_finishTask;
    std::atomic<bool> m_completed { false };
    bool m_started = false;
    bool m_finished = false;
};
