#pragma once

#include "ifcentralserverconnection.h"
#include "interfaces/ifplugin.h"
#include "qcmdclient.h"

#include <memory>
#include <mutex>

class IfApp;
class IfObjectProxy;

// The command client of the central server: device "centralServer" itself (no suffix), configured
// through "object.ces.cmdClient", reconnecting 3000 ms after a lost connection.
class QCentralServerCmdClient final : public QCmdClient
{
public:
    explicit QCentralServerCmdClient(IfApp* app);
};

// The engine plugin "CentralServerConnection": owns the central server's command client, publishes
// its configuration object and offers IfCentralServerConnection.
class QCentralServerConnection final : public IfPlugin, public IfCentralServerConnection
{
public:
    // How long a configuration of the client is waited for.
    static constexpr quint32 ConfigureTimeoutMsec = 60000;

    explicit QCentralServerConnection(const QString& deviceId);
    ~QCentralServerConnection() override;
    QCentralServerConnection(const QCentralServerConnection&) = delete;
    QCentralServerConnection& operator=(const QCentralServerConnection&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("CentralServerConnection"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override;
    void exit() override;

    // IfCentralServerConnection
    void connectToServer(
        const QString& address, int port, const QString& login, const QString& password, int authType) override;
    void disconnectFromServer() override;
    int state() override;
    int error() override;
    QString errorString() override;
    IfNotify* stateNotifier() override;
    QString address() override;
    int port() override;
    QString relayAddress() override;
    int relayPort() override;
    QString login() override;
    QString password() override;
    bool user(QUserEx** out) override;
    QNetLoginData loginData() override;

    // The command client (null outside init to exit); tests shorten its reconnect pause.
    QCmdClient* client() const { return m_client.get(); }

private:
    void configure(const QNetClientInfo& info);

    IfApp* m_app = nullptr;
    // Serialises connect, disconnect and exit, which wait for the client on the network thread.
    std::recursive_mutex m_callMutex;
    // Guards the fields; never held while waiting, because the client's state observers run on the
    // network thread and may read the state back.
    std::recursive_mutex m_mutex;
    const QString m_deviceId;
    IfObjectProxy* m_clientProxy = nullptr; // one reference held from init to exit
    std::unique_ptr<QCentralServerCmdClient> m_client;
    bool m_clientAdded = false;
    QString m_address;
    qint32 m_port = 0;
    QString m_relayAddress;
    qint32 m_relayPort = 0;
};
