#pragma once
#include "ifcmdclient.h"
#include "ifnetworkplugin.h"
#include "devices/qdeviceclient.h"
#include "qnotify.h"
#include "texts/qrepeatedline.h"

#include <memory>
#include <mutex>

class IfApp;
class QAuthClient;
class QCoreTask;
class QNetPeerUser;
class QObjectProxyObserver;

// The client end of the command protocol: one connection to a command server, logged in, mirroring
// the server's device locally and reconnecting by itself after a lost connection.
class QCmdClient : public IfCmdClient,
                   public IfNetworkPlugin,
                   public IfCmdSocketObserver,
                   public QDeviceClientObserver
{
public:
    static constexpr qint64 DefaultReconnectInterval = 3000;

    QCmdClient(IfApp* app, const QString& deviceSuffix, const QString& deviceId, const QString& configObject,
        bool autoReconnect);
    ~QCmdClient() override;
    QCmdClient(const QCmdClient&) = delete;
    QCmdClient& operator=(const QCmdClient&) = delete;

    // IfCmdClient
    QString id() const override { return m_deviceSuffix; }
    int state() const override;
    int error() const override;
    QString statusText() const override;
    IfNotify* notifier() override { return &m_notify; }
    QNetLoginStatusData loginStatusData() const override;
    QUserData userRecord() const override;
    QUserGroupData groupRecord() const override;
    QNetLoginData loginData() const override;

    // The largest account record a server may send (inflated).
    static constexpr qint64 MaxUserDataSize = 1 << 20;
    // Reads the login status's userData: a qCompress of one user record followed by one group
    // record. False, and both records cleared, when it does not inflate within MaxUserDataSize or
    // the records do not read.
    static bool readUserData(const QByteArray& userData, QUserData* user, QUserGroupData* group);

    // IfNetworkPlugin
    const char* name() const override { return "CmdClient"; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets,
        IfNetworkServerFactory* servers) override;
    void connect() override { }
    void disconnect() override { }
    void exit() override;

    // IfCmdSocketObserver
    void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) override;
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) override;
    void stateChanged(quint32 socketId, int state) override;

    // QDeviceClientObserver
    void forwardMsg(QDeviceClient* client, const QString& objectName, IfMsg* msg) override;
    void forwardCmd(QDeviceClient* client, const QString& objectName, IfCmdBase* cmd) override;

    // The connection settings; subclasses and the configuration object set them.
    void setServer(const QString& address, int port) { m_address = address, m_port = port; }
    void setCredentials(const QString& login, const QString& password, int authType)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_login = login, m_password = password, m_authType = authType;
    }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Connect with TLS, verifying the server (off by default: the servers speak plain TCP).
    void setTls(bool tls) { m_tls = tls; }
    // Pause between a lost connection and the next attempt (tests shorten it).
    void setReconnectInterval(qint64 msec) { m_reconnectInterval = qMax<qint64>(1, msec); }
    qint64 reconnectInterval() const { return m_reconnectInterval; }
    QDeviceClient* deviceClient() const { return m_deviceClient.get(); }
    QString clientId() const { return m_clientId; }
    bool hasSocket() const { return bool(m_socket); }

    void connectToServer();
    void disconnectFromServer();
    void closeConnection();
    void setState(int state, int error, const QString& text);
    void sendLogin();

    static QString stateName(int state);
    static QString errorText(int error);

protected:
    IfApp* const m_app;
    QString m_address;
    qint32 m_port = 0;
    bool m_enabled = false;
    QString m_login;
    QString m_password;
    qint32 m_authType = -1;

private:
    void storeLoginStatus(const QNetLoginStatusData& data);
    void socketGone();
    void onGetInfo(int, IfNetGetCmdClientInfo* cmd);
    void onSetInfo(int, IfNetSetCmdClientInfo* cmd);

    const QString m_deviceSuffix;
    const QString m_deviceId;
    const QString m_configObject;
    const bool m_autoReconnect;
    QString m_clientId;
    // std::mutex, not QMutex: ThreadSanitizer does not see QMutex's contended path inside Qt.
    mutable std::mutex m_mutex;
    QNetLoginStatusData m_loginStatus;
    QUserData m_userRecord;
    QUserGroupData m_groupRecord;
    int m_state = Disconnected;
    int m_error = NoError;
    QString m_statusText;
    QRepeatedLine m_errors; // under m_mutex
    std::unique_ptr<QDeviceClient> m_deviceClient;
    QIfPtr<IfCmdSocket> m_socket;
    IfTaskScheduler* m_scheduler = nullptr;
    IfNetworkSocketFactory* m_socketFactory = nullptr;
    std::unique_ptr<QCoreTask> m_reconnect;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    std::unique_ptr<QAuthClient> m_auth;
    QIfPtr<QNetPeerUser> m_serverUser;
    QNotify m_notify;
    qint64 m_reconnectInterval = DefaultReconnectInterval;
    bool m_closing = false;
    bool m_tls = false;
};
