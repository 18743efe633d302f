#include "qhardwarecmdwait.h"

#include "ifapplog.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/iftask.h"
#include "qcmdutils.h"

#include <chrono>

namespace {

const QString kSource = QStringLiteral("CmdWait");
const QString kCategory = QStringLiteral("Core");

qint64 monotonicMsec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QHardwareCmdWait::QHardwareCmdWait(IfTaskScheduler* scheduler, IfCmdBase* cmd, qint64 timeoutMsec,
    IfCmdBase* original, Done done, IfAppLog* log)
    : m_scheduler(scheduler)
    , m_cmd(cmd)
    , m_timeoutMsec(timeoutMsec)
    , m_original(original)
    , m_done(std::move(done))
    , m_log(log)
    , m_timeoutTask(new QCoreTaskMethod<QHardwareCmdWait>(this, &QHardwareCmdWait::timeout))
    , m_finishTask(new QCoreTaskMethod<QHardwareCmdWait>(this, &QHardwareCmdWait::finish))
{
}

QHardwareCmdWait::~QHardwareCmdWait()
{
    m_timeoutTask->cancel();
    m_finishTask->cancel();
}

bool QHardwareCmdWait::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

void QHardwareCmdWait::start(IfObjectProxy* proxy)
{
    if (m_started || !m_cmd || !m_scheduler)
        return;
    m_started = true;
    m_startedAt = monotonicMsec();
    if (m_log)
        m_log->info(QStringLiteral("QCmdWait: Invoking '%1' ...").arg(QString::fromUtf8(m_cmd->name())),
            kSource, kCategory);
    addRef(); // released when done has run or the wait is abandoned
    m_cmd->notifier()->connect(this, nullptr);
    m_scheduler->schedule(m_timeoutMsec, m_timeoutTask.get());
    if (proxy)
        proxy->send(m_cmd.get());
    else
        m_cmd->setError(IfCmdBase::NoObject);
}

bool QHardwareCmdWait::call(void*, IfUnknownObject*, int)
{
    // On the completing thread: the rest runs on the scheduler.
    if (!m_completed.exchange(true))
        m_scheduler->queue(m_finishTask.get());
    return true;
}

void QHardwareCmdWait::timeout()
{
    // Completing fires the notifier, which queues finish.
    m_cmd->setError(IfCmdBase::Timeout);
}

void QHardwareCmdWait::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeoutTask->cancel();
    m_cmd->notifier()->disconnect(this, nullptr);
    if (m_log) {
        const QString name = QString::fromUtf8(m_cmd->name());
        const QString seconds = QString::number((monotonicMsec() - m_startedAt) / 1000);
        if (m_cmd->state() == IfCmdBase::Success)
            m_log->info(QStringLiteral("QCmdWait: Command '%1' finished successfully after %2 sec.")
                            .arg(name, seconds),
                kSource, kCategory);
        else
            m_log->info(QStringLiteral("QCmdWait: Command '%1' failed %2 after %3 sec")
                            .arg(name, QCmdUtils::outcomeText(m_cmd.get()), seconds),
                kSource, kCategory);
        if (seconds.toLongLong() > 10)
            m_log->warning(QStringLiteral("QCmdWait: Executing command '%1' took %3 sec").arg(name, seconds),
                kSource, kCategory);
    }
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(m_cmd.get());
    release();
}

void QHardwareCmdWait::abandon()
{
    if (m_finished || !m_started)
        return;
    m_finished = true;
    m_timeoutTask->cancel();
    m_finishTask->cancel();
    m_cmd->notifier()->disconnect(this, nullptr);
    m_done = nullptr;
    m_cmd->cancel();
    if (m_original)
        m_original->cancel();
    release();
}
