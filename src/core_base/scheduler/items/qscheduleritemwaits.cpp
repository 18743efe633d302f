#include "scheduler/items/qscheduleritemwaits.h"

#include "scheduler/items/qschedulerheldcommands.h"

#include "ifapplog.h"
#include "ifnotify.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/iftask.h"
#include "tasks/qcoretask.h"

#include <algorithm>
#include <atomic>

namespace {
const QString LogSource = QStringLiteral("CmdWait");
const QString LogCategory = QStringLiteral("Core");
}

// One command in flight: its completion (on any thread) queues the finish on the item's scheduler.
class QSchedulerItemWaits::Wait : public QRefCounted<IfCallback>
{
public:
    Wait(IfTaskScheduler* scheduler, IfAppLog* log, IfCmdBase* cmd, IfCmdBase* original, Done done)
        : m_scheduler(scheduler)
        , m_log(log)
        , m_cmd(cmd)
        , m_original(original)
        , m_done(std::move(done))
        , m_timeoutTask(new QCoreTaskMethod<Wait>(this, &Wait::timeout))
        , m_finishTask(new QCoreTaskMethod<Wait>(this, &Wait::finish))
    {
    }
    ~Wait() override
    {
        m_timeoutTask->cancel();
        m_finishTask->cancel();
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    bool call(void*, IfUnknownObject*, int) override
    {
        if (!m_completed.exchange(true))
            m_scheduler->queue(m_finishTask.get());
        return true;
    }

    void start(IfObjectProxy* proxy, qint64 timeoutMsec)
    {
        schedulerHoldCommand(m_original.get());
        if (m_log)
            m_log->info(QStringLiteral("QCmdWait: Invoking '%1' ...").arg(QString::fromUtf8(m_cmd->name())),
                LogSource, LogCategory);
        m_cmd->notifier()->connect(this, nullptr);
        m_scheduler->schedule(timeoutMsec, m_timeoutTask.get());
        if (proxy)
            proxy->send(m_cmd.get());
        else
            m_cmd->setError(IfCmdBase::NoObject);
    }

    void abandon()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timeoutTask->cancel();
        m_finishTask->cancel();
        m_cmd->notifier()->disconnect(this, nullptr);
        m_done = nullptr;
        m_cmd->cancel();
        schedulerReleaseCommand(m_original.get());
        m_original->cancel();
    }

    bool isFinished() const { return m_finished; }

private:
    // Completing fires the notifier, which queues finish.
    void timeout() { m_cmd->setError(IfCmdBase::Timeout); }

    void finish()
    {
        if (m_finished)
            return;
        // done may start the next wait, which drops the finished ones from the list.
        const QIfPtr<Wait> self(this);
        m_finished = true;
        m_timeoutTask->cancel();
        m_cmd->notifier()->disconnect(this, nullptr);
        if (m_log)
            m_log->info(QStringLiteral("QCmdWait: Command '%1' finished with status %2")
                            .arg(QString::fromUtf8(m_cmd->name()))
                            .arg(m_cmd->state()),
                LogSource, LogCategory);
        Done done = std::move(m_done);
        m_done = nullptr;
        schedulerReleaseCommand(m_original.get());
        if (done)
            done(m_cmd.get());
        // A done that neither answered nor started another wait must not leave the sender waiting.
        if (m_original->isReady() && !schedulerHoldsCommand(m_original.get()))
            m_original->setResult(true);
    }

    IfTaskScheduler* const m_scheduler;
    IfAppLog* const m_log;
    const QIfPtr<IfCmdBase> m_cmd;
    const QIfPtr<IfCmdBase> m_original;
    Done m_done;
    QIfPtr<QCoreTaskMethod<Wait>> m_timeoutTask;
    QIfPtr<QCoreTaskMethod<Wait>> m_finishTask;
    std::atomic<bool> m_completed { false };
    bool m_finished = false;
};

QSchedulerItemWaits::QSchedulerItemWaits(IfTaskScheduler* scheduler, IfAppLog* log)
    : m_scheduler(scheduler)
    , m_log(log)
{
}

QSchedulerItemWaits::~QSchedulerItemWaits()
{
    for (const QIfPtr<Wait>& wait : m_waits)
        wait->abandon();
}

void QSchedulerItemWaits::start(
    IfObjectProxy* proxy, IfCmdBase* cmd, IfCmdBase* original, qint64 timeoutMsec, Done done)
{
    if (!cmd || !original || !m_scheduler) {
        if (done)
            done(cmd);
        return;
    }
    m_waits.erase(std::remove_if(m_waits.begin(), m_waits.end(),
                      [](const QIfPtr<Wait>& w) { return w->isFinished(); }),
        m_waits.end());
    QIfPtr<Wait> wait(new Wait(m_scheduler, m_log, cmd, original, std::move(done)));
    m_waits.push_back(wait);
    wait->start(proxy, timeoutMsec);
}

int QSchedulerItemWaits::pending() const
{
    return int(std::count_if(
        m_waits.begin(), m_waits.end(), [](const QIfPtr<Wait>& w) { return !w->isFinished(); }));
}
