#include "qcentralserverconnection.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "tasks/qcmdwait.h"
#include "devices/qconfigiteminfo.h"
#include "quserex.h"

namespace {

const QString CentralServerDevice = QStringLiteral("centralServer");

} // namespace

QCentralServerCmdClient::QCentralServerCmdClient(IfApp* app)
    : QCmdClient(app, QString(), CentralServerDevice, QStringLiteral("object.ces.cmdClient"), true)
{
}

QCentralServerConnection::QCentralServerConnection(const QString& deviceId)
    : m_deviceId(deviceId)
{
}

// An engine that ends without the exit stage (a failed start) still has the client in its network
// manager: it is taken out before it goes.
QCentralServerConnection::~QCentralServerConnection() { exit(); }

bool QCentralServerConnection::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfCentralServerConnection::IID)
        *out = static_cast<IfCentralServerConnection*>(this);
    else
        *out = nullptr;
    return *out != nullptr;
}

bool QCentralServerConnection::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_app = found;
    m_client.reset(new QCentralServerCmdClient(m_app));
    if (IfNetworkManager* network = m_app->network()) {
        network->addPlugin(m_client.get());
        m_clientAdded = true;
    }
    const QConfigItemInfo info(QStringLiteral("object.ces.cmdClient"), m_deviceId);
    IfObjectManager* objects = m_app->objects();
    Q_VERIFY(objects && objects->object(info.name(), &m_clientProxy));
    return true;
}

void QCentralServerConnection::stop() { disconnectFromServer(); }

void QCentralServerConnection::exit()
{
    std::lock_guard<std::recursive_mutex> calls(m_callMutex);
    QCentralServerCmdClient* client = nullptr;
    bool added = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_clientProxy) {
            m_clientProxy->release();
            m_clientProxy = nullptr;
        }
        client = m_client.get();
        added = m_clientAdded;
        m_clientAdded = false;
    }
    // The network thread exits the client meanwhile; its observers may read the state.
    if (client && added && m_app && m_app->network())
        m_app->network()->removePlugin(client);
    // The client is destroyed outside the fields' lock: its notifier's lock is taken by a
    // notification in flight, whose observer may be reading the state under the fields' lock.
    std::unique_ptr<QCentralServerCmdClient> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        gone = std::move(m_client);
    }
    gone.reset();
}

void QCentralServerConnection::configure(const QNetClientInfo& info)
{
    IfIoManager* registry = m_app ? m_app->ioManager() : nullptr;
    IfNetSetCmdClientInfo* created = nullptr;
    if (!registry || !registry->create(&created) || !created)
        return;
    const QIfPtr<IfNetSetCmdClientInfo> cmd = QIfPtr<IfNetSetCmdClientInfo>::adopt(created);
    cmd->req().info = info;
    QIfPtr<IfObjectProxy> proxy;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        proxy.reset(m_clientProxy);
    }
    if (!proxy)
        return;
    proxy->send(cmd.get());
    QCmdWait::execute(cmd.get(), m_app->log(), ConfigureTimeoutMsec, false);
    cmd->cancel();
}

void QCentralServerConnection::connectToServer(
    const QString& address, int port, const QString& login, const QString& password, int authType)
{
    std::lock_guard<std::recursive_mutex> calls(m_callMutex);
    QNetClientInfo info;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Q_ASSERTL(m_clientProxy && m_clientProxy->isConnected());
        if (!m_clientProxy)
            return;
        info.port = port;
        info.address = address;
        info.enabled = true;
        info.login = login;
        info.password = password;
        info.authType = authType;
        m_address = address;
        m_port = port;
        m_relayAddress = address;
        m_relayPort = port + 1;
    }
    configure(info);
}

void QCentralServerConnection::disconnectFromServer()
{
    std::lock_guard<std::recursive_mutex> calls(m_callMutex);
    QNetClientInfo info;
    info.port = 0;
    info.enabled = false;
    configure(info);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_address.clear();
    m_port = 0;
    m_relayAddress.clear();
    m_relayPort = 0;
}

int QCentralServerConnection::state()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->state() : IfCmdClient::Disconnected;
}

int QCentralServerConnection::error()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->error() : IfCmdClient::NoError;
}

QString QCentralServerConnection::errorString()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->statusText() : QString();
}

IfNotify* QCentralServerConnection::stateNotifier() { return m_client ? m_client->notifier() : nullptr; }

QString QCentralServerConnection::address()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_address;
}

int QCentralServerConnection::port()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_port;
}

QString QCentralServerConnection::relayAddress()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_relayAddress;
}

int QCentralServerConnection::relayPort()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_relayPort;
}

QString QCentralServerConnection::login()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->loginData().login : QString();
}

QString QCentralServerConnection::password()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->loginData().password : QString();
}

bool QCentralServerConnection::user(QUserEx** out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!out)
        return false;
    const QUserData record = m_client ? m_client->userRecord() : QUserData();
    const QUserGroupData group = m_client ? m_client->groupRecord() : QUserGroupData();
    return createUserObjects(record, group, out);
}

QNetLoginData QCentralServerConnection::loginData()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_client ? m_client->loginData() : QNetLoginData();
}
