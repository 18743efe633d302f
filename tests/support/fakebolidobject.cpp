#include "fakebolidobject.h"

#include "interfaces/ifobjectmanager.h"

FakeBolidObject::FakeBolidObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfBolidGetConfiguration>(this, &FakeBolidObject::onGetConfiguration);
    m_observer.registerHandlerForAdmin<IfBolidSetConfiguration>(this, &FakeBolidObject::onSetConfiguration);
    m_observer.registerHandlerForAdmin<IfBolidGetMessagesList>(this, &FakeBolidObject::onGetMessages);
}

FakeBolidObject::~FakeBolidObject() { unbind(); }

bool FakeBolidObject::bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }

void FakeBolidObject::unbind() { m_observer.disconnect(); }

void FakeBolidObject::setConfiguration(const QBolidConfiguration& configuration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration = configuration;
}

QBolidConfiguration FakeBolidObject::configuration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configuration;
}

void FakeBolidObject::setMessages(const QList<QBolidMessageItem>& messages)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages = messages;
}

int FakeBolidObject::sets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets;
}

void FakeBolidObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeBolidObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeBolidObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeBolidObject::onGetConfiguration(int, IfBolidGetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().configuration = m_configuration;
    cmd->res().state1 = QStringLiteral("state 1 #%1").arg(m_sets);
    cmd->res().state2 = QStringLiteral("state 2 #%1").arg(m_sets);
    cmd->setResult(true);
}

void FakeBolidObject::onSetConfiguration(int, IfBolidSetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_configuration = cmd->req().configuration;
    ++m_sets;
    cmd->setResult(true);
}

void FakeBolidObject::onGetMessages(int, IfBolidGetMessagesList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().bolidMessagesList = m_messages;
    cmd->setResult(true);
}
