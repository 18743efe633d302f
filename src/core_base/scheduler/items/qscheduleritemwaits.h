#pragma once

#include "ifmsg.h"

#include <functional>
#include <memory>
#include <vector>

class IfAppLog;
class IfObjectProxy;
class IfTaskScheduler;

// The waits of one scheduler item for answers of a device object: a configuration command (a Get that
// lists what the device offers) is held while the item's own command to the object is in flight, and
// completed from the answer on the item's scheduler, so "mainThread" never blocks. The held command
// is known to the scheduler as held (qschedulerheldcommands.h). A command not answered within the
// time-out is completed with status 6 first. Destroying the waits cancels the held commands.
class QSchedulerItemWaits
{
public:
    // answer: the item's command, completed (success or not). It must complete the held command.
    using Done = std::function<void(IfCmdBase* answer)>;

    QSchedulerItemWaits(IfTaskScheduler* scheduler, IfAppLog* log);
    ~QSchedulerItemWaits();
    QSchedulerItemWaits(const QSchedulerItemWaits&) = delete;
    QSchedulerItemWaits& operator=(const QSchedulerItemWaits&) = delete;

    // Sends cmd through proxy (none: it completes with status 10) and holds original until done ran.
    void start(IfObjectProxy* proxy, IfCmdBase* cmd, IfCmdBase* original, qint64 timeoutMsec, Done done);
    int pending() const;

    class Wait;

private:
    IfTaskScheduler* const m_scheduler;
    IfAppLog* const m_log;
    std::vector<QIfPtr<Wait>> m_waits;
};
