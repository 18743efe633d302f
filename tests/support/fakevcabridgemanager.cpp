#include "fakevcabridgemanager.h"

#include "ifapp.h"

FakeVcaBridgeManager::FakeVcaBridgeManager(
    IfApp* app, IfTaskQueue* queue, const QString& objectName, const QString& device)
    : m_app(app)
    , m_name(objectName)
    , observer(queue, device)
{
    observer.registerHandler<IfVcaBridgeGetConfig>(this, &FakeVcaBridgeManager::onGet);
    observer.registerHandler<IfVcaBridgeSetConfig>(this, &FakeVcaBridgeManager::onSet);
}

FakeVcaBridgeManager::~FakeVcaBridgeManager() { observer.disconnect(); }

bool FakeVcaBridgeManager::bind() { return observer.connectEx(m_app->objects(), m_name); }

void FakeVcaBridgeManager::setBridges(const QList<QVcaBridgeConfig>& bridges)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bridges = bridges;
}

QList<QVcaBridgeConfig> FakeVcaBridgeManager::bridges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bridges;
}

QList<QVcaBridgeSetConfigReq> FakeVcaBridgeManager::sets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets;
}

int FakeVcaBridgeManager::gets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gets;
}

void FakeVcaBridgeManager::setFailure(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = status;
}

void FakeVcaBridgeManager::onGet(int, IfVcaBridgeGetConfig* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_gets;
        if (m_failure != 1) {
            cmd->setError(m_failure);
            return;
        }
        cmd->res().bridges = m_bridges;
    }
    cmd->setResult(true);
}

void FakeVcaBridgeManager::onSet(int, IfVcaBridgeSetConfig* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req();
        if (m_failure != 1) {
            cmd->setError(m_failure);
            return;
        }
        m_bridges = cmd->req().bridges;
    }
    cmd->setResult(true);
}
