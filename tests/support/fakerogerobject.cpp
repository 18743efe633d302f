#include "fakerogerobject.h"

#include "interfaces/ifobjectmanager.h"

FakeRogerObject::FakeRogerObject(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfRogerGetIntegrationConfig>(this, &FakeRogerObject::onGet);
    m_observer.registerHandlerForAdmin<IfRogerSetIntegrationConfig>(this, &FakeRogerObject::onSet);
}

FakeRogerObject::~FakeRogerObject() { unbind(); }

bool FakeRogerObject::bind(IfObjectManager* objects, const QString& name) { return m_observer.connectEx(objects, name); }

void FakeRogerObject::unbind() { m_observer.disconnect(); }

void FakeRogerObject::setSettings(const QRogerSetIntegrationConfigReq& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

QRogerSetIntegrationConfigReq FakeRogerObject::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void FakeRogerObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeRogerObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeRogerObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeRogerObject::onGet(int, IfRogerGetIntegrationConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().info = m_settings.info;
    cmd->res().trace = m_settings.trace;
    cmd->setResult(true);
}

void FakeRogerObject::onSet(int, IfRogerSetIntegrationConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_settings = cmd->req();
    cmd->setResult(true);
}
