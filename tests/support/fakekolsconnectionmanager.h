#pragma once

// The recording-server connection manager for tests: serves KolsConnectServers on
// "object.KolsConnectionManager..<device>" for everybody, records each request and completes it
// with success, as the real one does once it has opened and closed its connections.

#include "interfaces/ifobjectmanager.h"
#include "kols/qkolsmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QList>

#include <memory>
#include <mutex>

class FakeKolsConnectionManager
{
public:
    FakeKolsConnectionManager(IfTaskQueue* queue, const QString& device)
        : m_device(device)
        , m_proxy(new QObjectProxyObserver(queue, device))
    {
        m_proxy->registerHandler(this, &FakeKolsConnectionManager::connectServers);
    }
    ~FakeKolsConnectionManager() { m_proxy.reset(); }

    bool publish(IfObjectManager* objects)
    {
        return m_proxy->connectEx(objects, QStringLiteral("object.KolsConnectionManager..") + m_device);
    }
    void withdraw() { m_proxy->disconnect(); }

    QList<QKolsConnectServersRequest> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
    }

private:
    void connectServers(int, IfKolsConnectServers* cmd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(cmd->req());
        }
        cmd->setResult(true);
    }

    const QString m_device;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    mutable std::mutex m_mutex;
    QList<QKolsConnectServersRequest> m_requests;
};
