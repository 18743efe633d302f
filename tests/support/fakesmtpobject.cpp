#include "fakesmtpobject.h"

#include "interfaces/ifobjectmanager.h"

FakeSmtpObject::FakeSmtpObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfSmtpGetConfiguration>(this, &FakeSmtpObject::onGetConfiguration);
    m_observer.registerHandlerForAdmin<IfSmtpSetConfiguration>(this, &FakeSmtpObject::onSetConfiguration);
    m_observer.registerHandlerForAdmin<IfSmtpSendMail>(this, &FakeSmtpObject::onSendMail);
    m_observer.registerHandlerForAdmin<IfSmtpSetSchedulerMail>(this, &FakeSmtpObject::onSetSchedulerMail);
    m_observer.registerHandlerForAdmin<IfSmtpGetSchedulerMail>(this, &FakeSmtpObject::onGetSchedulerMail);
}

FakeSmtpObject::~FakeSmtpObject() { unbind(); }

bool FakeSmtpObject::bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }

void FakeSmtpObject::unbind() { m_observer.disconnect(); }

void FakeSmtpObject::setConfiguration(const QSmtpConfiguration& configuration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration = configuration;
}

QSmtpConfiguration FakeSmtpObject::configuration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configuration;
}

QList<QSmtpMail> FakeSmtpObject::queuedMails() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue;
}

void FakeSmtpObject::setSchedulerMail(const QString& taskId, const QString& actionId, const QSmtpMail& mail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schedulerMails.insert(qMakePair(taskId, actionId), mail);
}

QSmtpMail FakeSmtpObject::schedulerMail(const QString& taskId, const QString& actionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedulerMails.value(qMakePair(taskId, actionId));
}

bool FakeSmtpObject::hasSchedulerMail(const QString& taskId, const QString& actionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedulerMails.contains(qMakePair(taskId, actionId));
}

void FakeSmtpObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeSmtpObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeSmtpObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeSmtpObject::onGetConfiguration(int, IfSmtpGetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().smtpConfiguration = m_configuration;
    cmd->setResult(true);
}

void FakeSmtpObject::onSetConfiguration(int, IfSmtpSetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_configuration = cmd->req().smtpConfiguration;
    cmd->setResult(true);
}

void FakeSmtpObject::onSendMail(int, IfSmtpSendMail* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_queue.append(cmd->req().smtpMail);
    cmd->setResult(true);
}

void FakeSmtpObject::onSetSchedulerMail(int, IfSmtpSetSchedulerMail* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_schedulerMails.insert(qMakePair(cmd->req().taskId, cmd->req().actionId), cmd->req().smtpMail);
    cmd->setResult(true);
}

void FakeSmtpObject::onGetSchedulerMail(int, IfSmtpGetSchedulerMail* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().smtpMail = m_schedulerMails.value(qMakePair(cmd->req().taskId, cmd->req().actionId));
    cmd->setResult(true);
}
