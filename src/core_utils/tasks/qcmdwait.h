#pragma once

#include "interfaces/ifcmdwait.h"
#include "ifunknown.h"

#include <QtCore/QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>

class IfAppLog;
class IfCallbackProxy;

// The blocking command wait without a user interface. Serves one wait at a time; threads that wait
// at the same time use one object each (execute builds a fresh one).
class QCmdWait : public IfCmdWait
{
public:
    // The log may be null: then nothing is written.
    explicit QCmdWait(IfAppLog* log);
    ~QCmdWait() override;
    QCmdWait(const QCmdWait&) = delete;
    QCmdWait& operator=(const QCmdWait&) = delete;

    // Up to 180000 ms, then the command is completed as timed out.
    bool wait(IfCmdBase* cmd) override;
    // Whether the command completed with success within msec. With completeOnTimeout a command still
    // pending is completed as timed out; otherwise it stays pending. False at once while another wait
    // of this object is in progress.
    bool waitFor(IfCmdBase* cmd, quint32 msec, bool completeOnTimeout);

    static bool execute(IfCmdBase* cmd, IfAppLog* log, quint32 msec, bool completeOnTimeout);

    // The monotonic millisecond clock that measures the wait for the log lines; for tests.
    void setClock(std::function<qint64()> clock);

private:
    void wake();

    IfAppLog* const m_log;
    std::function<qint64()> m_clock;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    QIfPtr<IfCmdBase> m_cmd;
};
