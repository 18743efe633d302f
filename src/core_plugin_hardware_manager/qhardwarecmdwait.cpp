#include "qhardwarecmdwait.h"

#include "ifobjectproxy.h"
#include "iftask.h"

QHardwareCmdWait::QHardwareCmdWait(
    IfTaskScheduler* scheduler, IfCmdBase* cmd, qint64 timeoutMsec, IfCmdBase* original, Done done)
    : m_scheduler(scheduler)
    , m_cmd(cmd)
    , m_timeoutMsec(timeoutMsec)
    , m_original(original)
    , m_done(std::move(done))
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
