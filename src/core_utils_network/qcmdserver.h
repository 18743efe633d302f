#pragma once
#include "general/qcmdservermessages.h"
#include "ifcentralcmdserver.h"
#include "ifnetworkplugin.h"
#include "qauthserver.h"
#include "devices/qdeviceserver.h"
#include "qloginbackoff.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <atomic>
#include <functional>
#include <memory>

class IfApp;
class IfSettings;
class IfUserEx;
class QBlockedUsers;
class QCmdServer;
class QCmdServerMsgBuffers;
class QCoreTask;
class QNetPeerUser;
class QObjectProxyObserver;

// Hands the connections the listener accepts to its command server.
class QCmdServerObserver : public IfCmdServerObserver
{
public:
    explicit QCmdServerObserver(QCmdServer* server)
        : m_server(server)
    {
    }
    void newConnection(quint32 serverId, IfCmdSocket* socket) override;
    void stateChanged(quint32, int) override { }

private:
    QCmdServer* const m_server;
};

// The server end of the command protocol: accepts command connections, logs each client in and
// publishes one local device to it, filtered for the client's user.
class QCmdServer : public IfNetworkPlugin,
                   public IfCmdSocketObserver,
                   public QDeviceServerObserver,
                   public IfCentralCmdServer
{
public:
    // Frames a client may send before it has logged in.
    static constexpr quint32 PreLoginFrameLimit = 65536;
    using Clock = std::function<qint64()>;

    QCmdServer(IfApp* app, const QString& deviceId, const QString& objectId);
    ~QCmdServer() override;
    QCmdServer(const QCmdServer&) = delete;
    QCmdServer& operator=(const QCmdServer&) = delete;

    // IfNetworkPlugin
    const char* name() const override { return "CmdServer"; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets,
        IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // Checks credentials the auth server accepted. On true *user holds the user with one reference.
    virtual bool authorize(
        quint32 socketId, const QAuthCredentials& credentials, IfUserEx** user, QNetLoginStatusData* data)
        = 0;
    virtual void listening(const QString& networkInterface, int port);
    virtual void closing();
    virtual void clientConnected(quint32 socketId);
    virtual void clientDisconnected(quint32 socketId);

    // IfCmdSocketObserver
    void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) override;
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) override;
    void stateChanged(quint32 socketId, int state) override;

    // QDeviceServerObserver
    void msgFromObject(QDeviceServer* server, const QString& objectName, IfMsg* msg) override;
    void schemaChanged(QDeviceServer* server) override;

    // IfCentralCmdServer
    QList<IfCmdSocket*> loggedSockets() override;
    IfNotify* notifier() override { return &m_notify; }

    // For the tests: the wall clock (ms since the epoch) and the listening port actually bound.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    quint16 boundPort() const;
    // Initial values used without a configuration object.
    void setListenAddress(const QString& networkInterface, int port);
    void setBufferByteLimit(qint64 bytes);
    // Listen with TLS (the network manager's material); the settings key "tls" sets it too.
    void setTls(bool tls) { m_tls = tls; }
    QBlockedUsers* blockedUsers() const { return m_blockedUsers.get(); }
    QCmdServerMsgBuffers* messageBuffers() const { return m_buffers.get(); }
    int clientCount() const;
    // For servers that take clients without a login (and for tests): at most maxClients at a time,
    // further ones closed at once with one log line until a place frees; a client that has sent
    // no frame within firstFrameMs of connecting is closed, and one that has sent none for idleMs
    // since its last. 0 leaves a limit off (the default). A time is kept within a quarter of the
    // shorter one.
    void setClientLimits(int maxClients, int firstFrameMs, int idleMs = 0);
    // Whether answers to clients' commands go without stored passwords (the default, see
    // QCmdSocket); a server whose purpose is to hand out credentials turns it off.
    void setHidesResponsePasswords(bool on) { m_hidePasswords = on; }

protected:
    // The settings' defaults of a server kind ("enabled", "port").
    virtual bool defaultEnabled() const { return true; }
    virtual int defaultPort() const { return 4321; }
    // For servers whose clients need no login: from now on the client counts as logged in as user
    // (one reference taken), and its frames may be up to frameLimit bytes.
    void admitClient(quint32 socketId, IfUserEx* user, quint32 frameLimit);
    void logInfo(const QString& text) const { log(text); }

private:
    friend class QCmdServerObserver;
    struct Client
    {
        QIfPtr<IfCmdSocket> socket;
        QIfPtr<IfUserEx> user;
        qint64 loginTime = 0;
        std::shared_ptr<QAuthServer> auth;
        QString clientId;
        qint64 connectTime = 0;
        // A frame has come from the client, the last one then.
        bool heard = false;
        qint64 lastHeard = 0;
        bool isLoggedIn() const { return loginTime > 0; }
    };

    qint64 now() const;
    void log(const QString& text, const QString& category = QString()) const;
    QString category(const Client& client) const;
    void newConnection(IfCmdSocket* socket);
    void startListening();
    void closeAll();
    void refuse(IfCmdSocket* socket, const QString& login);
    // Closes the socket and forgets its client.
    void drop(IfCmdSocket* socket);
    void markHeard(quint32 socketId);
    void closeSilentClients();
    // One check at a time looks at every client and arms the next while any is watched.
    void armSilenceCheck();
    void login(quint32 socketId, const QNetLoginData& data);
    void refuseLogin(quint32 socketId, const QString& text, bool countFailure, const QString& login);
    void sendLoginStatus(
        IfCmdSocket* socket, const IfUserEx* user, bool positive, const QNetLoginStatusData& data);
    void sendSchema(IfCmdSocket* socket, IfUserEx* user);
    void sendFiltered(IfCmdSocket* socket, IfUserEx* user, const QString& objectName, IfMsg* msg);
    void expireBuffers();
    bool peerOf(IfUserEx* user, QPeerUser* out) const;
    void setFrameLimit(IfCmdSocket* socket, quint32 limit);

    void onGetServerInfo(int, IfNetGetCmdServerInfo* cmd);
    void onSetServerInfo(int, IfNetSetCmdServerInfo* cmd);
    void onGetLoggedUsers(int, IfNetGetLoggedUsers* cmd);
    void onGetBlockedUsers(int, IfNetGetBlockedUsers* cmd);
    void onBlockUser(int, IfNetBlockUser* cmd);

    IfApp* const m_app;
    const QString m_deviceId;
    const QString m_objectId;
    IfNetworkSocketFactory* m_socketFactory = nullptr;
    IfNetworkServerFactory* m_serverFactory = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
    QIfPtr<IfNetworkServer> m_server;
    std::unique_ptr<QCmdServerObserver> m_serverObserver;
    std::unique_ptr<QDeviceServer> m_deviceServer;
    QIfPtr<IfSettings> m_settings;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    std::unique_ptr<QCmdServerMsgBuffers> m_buffers;
    std::unique_ptr<QCoreTask> m_maintenance;
    std::unique_ptr<QCoreTask> m_silenceCheck;
    int m_maxClients = 0;
    int m_firstFrameMs = 0;
    int m_idleMs = 0;
    std::atomic<bool> m_silenceArmed { false };
    bool m_fullLogged = false;
    bool m_hidePasswords = true;
    QNotify m_notify;
    mutable QMutex m_mutex;
    bool m_enabled = true;
    qint32 m_port = 0;
    QString m_interface;
    QHash<quint32, Client> m_clients;
    std::unique_ptr<QBlockedUsers> m_blockedUsers;
    QLoginBackoff m_backoff;
    QIfPtr<QNetPeerUser> m_anonymous;
    Clock m_clock;
    qint64 m_bufferByteLimit = -1;
    bool m_tls = false;
};
