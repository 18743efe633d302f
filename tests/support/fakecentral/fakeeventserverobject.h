#pragma once

// The central server's event receiver ("object.events.server..centralServer") as the GUI reaches it:
// DvrEventGetServer answers the settings a test gives, DvrEventSetServer keeps what it is sent, and
// DvrEventGetMyIPAddr answers the address the receiver announces. Either may be made to fail.
// Bound on the central server's registry (after FakeCentralServer::addDeviceObject) or, for tests
// without a network, directly on the workstation's. Handled on the given queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"

#include <mutex>

class FakeEventServerObject
{
public:
    static QString objectName() { return QStringLiteral("object.events.server..centralServer"); }

    FakeEventServerObject(IfApp* app, IfTaskQueue* queue, const QString& name = objectName())
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfDvrEventGetServer>(this, &FakeEventServerObject::onGet);
        observer.registerHandler<IfDvrEventSetServer>(this, &FakeEventServerObject::onSet);
        observer.registerHandler<IfDvrEventGetMyIPAddr>(this, &FakeEventServerObject::onAddress);
    }
    ~FakeEventServerObject() { observer.disconnect(); }
    FakeEventServerObject(const FakeEventServerObject&) = delete;
    FakeEventServerObject& operator=(const FakeEventServerObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }

    void setServer(const QString& interfaceAddr, int port, const QString& password)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_server.interfaceAddr = interfaceAddr;
        m_server.port = port;
        m_server.password = password;
    }
    void setAddress(const QString& address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_address = address;
    }
    // Status above 1 for the get and the address query, 0 to answer them again.
    void setFailures(int getStatus, int addressStatus)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_getFailure = getStatus;
        m_addressFailure = addressStatus;
    }
    int getRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gets;
    }
    int addressRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_addresses;
    }
    QDvrEventGetServerRes server() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_server;
    }

private:
    void onGet(int, IfDvrEventGetServer* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_gets;
        if (m_getFailure > 1) {
            cmd->setError(m_getFailure);
            return;
        }
        cmd->res() = m_server;
        cmd->setResult(true);
    }
    void onSet(int, IfDvrEventSetServer* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_server.interfaceAddr = cmd->req().interfaceAddr;
        m_server.port = cmd->req().port;
        m_server.password = cmd->req().password;
        cmd->setResult(true);
    }
    void onAddress(int, IfDvrEventGetMyIPAddr* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_addresses;
        if (m_addressFailure > 1) {
            cmd->setError(m_addressFailure);
            return;
        }
        cmd->res().address = m_address;
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QDvrEventGetServerRes m_server;
    QString m_address;
    int m_getFailure = 0;
    int m_addressFailure = 0;
    int m_gets = 0;
    int m_addresses = 0;

public:
    QObjectProxyObserver observer;
};
