#include "qcmdserver.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/ifsystemwatchdog.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "qblockedusers.h"
#include "qcmdservermsgbuffers.h"
#include "qcmdsocket.h"
#include "tasks/qcoretask.h"
#include "qcoreutils.h"
#include "qmsgsocket.h"
#include "qnetpeeruser.h"
#include "callbacks/qobjectproxyobserver.h"
#include "texts/qportnumber.h"

#include <QtCore/QDateTime>

namespace {

const QString kServerAuthorization = QStringLiteral("Server authorization");

} // namespace

void QCmdServerObserver::newConnection(quint32, IfCmdSocket* socket) { m_server->newConnection(socket); }

QCmdServer::QCmdServer(IfApp* app, const QString& deviceId, const QString& objectId)
    : m_app(app)
    , m_deviceId(deviceId)
    , m_objectId(objectId)
    , m_anonymous(new QNetPeerUser())
{
}

QCmdServer::~QCmdServer()
{
    // The sockets must not report to a server that is gone.
    QHash<quint32, Client> clients;
    {
        QMutexLocker lock(&m_mutex);
        clients.swap(m_clients);
    }
    for (Client& client : clients)
        if (client.socket)
            client.socket->setObserver(nullptr, client.socket->id());
}

qint64 QCmdServer::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

void QCmdServer::log(const QString& text, const QString& category) const
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QString::fromLatin1(name()), category);
}

QString QCmdServer::category(const Client& client) const
{
    if (!client.socket)
        return QString();
    return userDisplayName(client.user.get(), client.socket->remoteAddress());
}

void QCmdServer::listening(const QString&, int) { }
void QCmdServer::closing() { }
void QCmdServer::clientConnected(quint32) { }
void QCmdServer::clientDisconnected(quint32) { }

void QCmdServer::setListenAddress(const QString& networkInterface, int port)
{
    m_interface = networkInterface;
    m_port = port;
}

void QCmdServer::setBufferByteLimit(qint64 bytes) { m_bufferByteLimit = bytes; }

quint16 QCmdServer::boundPort() const { return m_server ? m_server->port() : 0; }

void QCmdServer::setClientLimits(int maxClients, int firstFrameMs, int idleMs)
{
    m_maxClients = qMax(0, maxClients);
    m_firstFrameMs = qMax(0, firstFrameMs);
    m_idleMs = qMax(0, idleMs);
}

int QCmdServer::clientCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_clients.size();
}

void QCmdServer::init(
    IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers)
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    QIfPtr<IfDeviceInfo> device;
    if (!Q_ASSERTL(devices && devices->device(m_deviceId, device.out()) && device))
        return;
    m_scheduler = scheduler;
    m_socketFactory = sockets;
    m_serverFactory = servers;
    m_serverObserver.reset(new QCmdServerObserver(this));
    m_deviceServer.reset(new QDeviceServer(this, device.get(), m_app, scheduler));

    int expiryMin = 5;
    if (IfCmdLine* options = m_app->cmdLine())
        expiryMin = options->value(QStringLiteral("msgBuffer.expireTimeMin"), 5).toInt();
    if (!Q_ASSERTL(expiryMin > 0))
        expiryMin = 5;
    m_buffers.reset(m_bufferByteLimit >= 0
            ? new QCmdServerMsgBuffers(qint64(expiryMin) * 60000, m_bufferByteLimit)
            : new QCmdServerMsgBuffers(qint64(expiryMin) * 60000));
    m_maintenance.reset(new QCoreTask(scheduler));
    m_maintenance->set(this, &QCmdServer::expireBuffers);
    m_silenceCheck.reset(new QCoreTask(scheduler));
    m_silenceCheck->set(this, &QCmdServer::closeSilentClients);
    m_silenceArmed = false;

    if (!m_objectId.isEmpty()) {
        m_proxy.reset(new QObjectProxyObserver(scheduler, m_deviceId));
        m_proxy->registerHandlerForAdmin<IfNetSetCmdServerInfo>(this, &QCmdServer::onSetServerInfo);
        m_proxy->registerHandlerForAdmin<IfNetGetCmdServerInfo>(this, &QCmdServer::onGetServerInfo);
        m_proxy->registerHandlerForAdmin<IfNetGetLoggedUsers>(this, &QCmdServer::onGetLoggedUsers);
        m_proxy->registerHandlerForAdmin<IfNetGetBlockedUsers>(this, &QCmdServer::onGetBlockedUsers);
        m_proxy->registerHandlerForAdmin<IfNetBlockUser>(this, &QCmdServer::onBlockUser);
        Q_ASSERTL(m_proxy->connectEx(m_app->objects(), m_objectId));
    }
}

void QCmdServer::connect()
{
    if (!m_objectId.isEmpty()) {
        IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
        QString group = m_objectId;
        group.replace(QLatin1Char('.'), QLatin1Char('_'));
        if (Q_ASSERTL(
                settings && settings->globalGroupForConnection(group, m_settings.out()) && m_settings)) {
            m_enabled = m_settings->value(QStringLiteral("enabled"), defaultEnabled()).toBool();
            m_interface = m_settings->value(QStringLiteral("interface"), QString()).toString();
            m_port = m_settings->value(QStringLiteral("port"), defaultPort()).toInt();
            // Off unless asked for: the recording and central servers speak plain TCP.
            m_tls = m_settings->value(QStringLiteral("tls"), false).toBool();
            QIfPtr<IfSettings> blocked;
            Q_ASSERTL(m_settings->subgroup(QStringLiteral("blockedUsers"), blocked.out()));
            m_blockedUsers.reset(new QBlockedUsers(blocked.get(), [this] { return now(); }));
        }
    }
    startListening();
}

void QCmdServer::startListening()
{
    Q_ASSERTL(!m_server);
    if (m_server)
        return;
    if (!m_enabled) {
        log(QStringLiteral("Server disabled"));
        return;
    }
    if (!Q_ASSERTL(m_serverFactory
            && m_serverFactory->create(0, m_serverObserver.get(), this, m_server.out(), m_tls) && m_server))
        return;
    // Port 0 (a free port the system picks) is the tests'; any other outside the rule is refused,
    // never cut to 16 bits.
    if (m_port != 0 && !QPortNumber::fits(m_port)) {
        log(QStringLiteral("Error listening: %1").arg(QPortNumber::refusal(m_port)));
        m_server.reset();
        return;
    }
    const quint16 port = QPortNumber::socketPort(m_port);
    const bool ok
        = m_interface.isEmpty() ? m_server->listen(port) : m_server->listen(m_interface.toLocal8Bit(), port);
    if (ok) {
        log(m_interface.isEmpty()
                ? QStringLiteral("Listening on port: %1").arg(m_port)
                : QStringLiteral("Listening on port: %1 interface: %2").arg(m_port).arg(m_interface));
        expireBuffers();
        listening(m_interface, m_port);
    } else {
        Q_ASSERTL(ok);
        log(QStringLiteral("Error listening on port: %1 interface: %2 !").arg(m_port).arg(m_interface));
        log(QString::fromLocal8Bit(m_server->errorString()));
    }
}

void QCmdServer::expireBuffers()
{
    if (m_buffers)
        m_buffers->expire(now());
    m_backoff.prune(now());
    if (m_maintenance)
        m_maintenance->schedule(60000);
}

void QCmdServer::closeAll()
{
    QHash<quint32, Client> clients;
    {
        QMutexLocker lock(&m_mutex);
        clients.swap(m_clients);
    }
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (m_buffers && it->isLoggedIn())
            m_buffers->open(it->clientId,
                it->user ? it->user->login() : QString(), now());
        clientDisconnected(it.key());
        if (it->socket)
            it->socket->abort();
    }
    if (!clients.isEmpty())
        m_notify.notify(nullptr, 0);
    if (m_server) {
        log(QStringLiteral("Closing server on port %1 interface %2").arg(m_port).arg(m_interface));
        closing();
        m_server->close();
        m_server.reset();
    }
}

void QCmdServer::disconnect()
{
    closeAll();
    m_blockedUsers.reset();
    m_settings.reset();
}

void QCmdServer::exit()
{
    m_proxy.reset();
    if (m_maintenance)
        m_maintenance->cancel();
    m_maintenance.reset();
    m_silenceCheck.reset();
    m_buffers.reset();
    m_serverObserver.reset();
    m_deviceServer.reset();
}

void QCmdServer::setFrameLimit(IfCmdSocket* socket, quint32 limit)
{
    // Only the Asio stack's sockets know a frame limit of their own.
    auto* cmd = dynamic_cast<QCmdSocket*>(socket);
    if (auto* msg = cmd ? dynamic_cast<QMsgSocket*>(cmd->messageSocket()) : nullptr)
        msg->setMaxFrameSize(limit);
}

bool QCmdServer::peerOf(IfUserEx* user, QPeerUser* out) const { return QPeerUser::make(user, out); }

void QCmdServer::newConnection(IfCmdSocket* socket)
{
    if (!socket)
        return;
    const QIfPtr<IfCmdSocket> keep(socket);
    if (m_blockedUsers && m_blockedUsers->isBlocked(QString(), socket->remoteAddress())) {
        refuse(socket, QString());
        return;
    }
    if (m_maxClients > 0) {
        // A flood of connections costs one line, not one per connection.
        if (clientCount() >= m_maxClients) {
            if (!m_fullLogged)
                log(QStringLiteral("Too many clients (%1): further connections are refused until one closes")
                        .arg(m_maxClients),
                    userDisplayName(nullptr, socket->remoteAddress()));
            m_fullLogged = true;
            socket->abort();
            return;
        }
        m_fullLogged = false;
    }
    setFrameLimit(socket, PreLoginFrameLimit);
    // Until the login the client's traffic carries a user without rights; what it sends before then
    // is dropped here anyway, apart from the login itself.
    if (auto* cmd = dynamic_cast<QCmdSocket*>(socket)) {
        QPeerUser anonymous;
        QPeerUser::make(m_anonymous.get(), &anonymous);
        cmd->setPeerUser(anonymous);
        cmd->setHidesResponsePasswords(m_hidePasswords);
    }
    Client client;
    client.socket = keep;
    client.connectTime = now();
    {
        QMutexLocker lock(&m_mutex);
        m_clients.insert(socket->id(), client);
    }
    clientConnected(socket->id());
    log(QStringLiteral("Client connected"), userDisplayName(nullptr, socket->remoteAddress()));
    armSilenceCheck();
}

void QCmdServer::markHeard(quint32 socketId)
{
    const qint64 t = now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_clients.find(socketId);
    if (it != m_clients.end()) {
        it->heard = true;
        it->lastHeard = t;
    }
}

void QCmdServer::armSilenceCheck()
{
    const int first = m_firstFrameMs > 0 ? m_firstFrameMs : m_idleMs;
    const int shorter = m_idleMs > 0 ? qMin(first, m_idleMs) : first;
    if (shorter <= 0 || !m_silenceCheck || m_silenceArmed.exchange(true))
        return;
    m_silenceCheck->schedule(qMax(1, shorter / 4));
}

void QCmdServer::closeSilentClients()
{
    // Clients are looked at a quarter of the shorter time apart, by one chain of checks (a check
    // per connection would pile up while a polling client keeps the server busy).
    m_silenceArmed = false;
    const qint64 t = now();
    QList<QIfPtr<IfCmdSocket>> silent;
    QList<QIfPtr<IfCmdSocket>> idle;
    bool watched = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const Client& client : qAsConst(m_clients)) {
            if (!client.socket)
                continue;
            if (!client.heard && m_firstFrameMs > 0) {
                if (t - client.connectTime >= m_firstFrameMs)
                    silent << client.socket;
                else
                    watched = true;
            } else if (client.heard && m_idleMs > 0) {
                if (t - client.lastHeard >= m_idleMs)
                    idle << client.socket;
                else
                    watched = true;
            }
        }
    }
    for (const QIfPtr<IfCmdSocket>& socket : qAsConst(silent)) {
        log(QStringLiteral("Closing a client that sent nothing within %1 ms").arg(m_firstFrameMs),
            userDisplayName(nullptr, socket->remoteAddress()));
        drop(socket.get());
    }
    for (const QIfPtr<IfCmdSocket>& socket : qAsConst(idle)) {
        log(QStringLiteral("Closing a client that sent nothing for %1 ms").arg(m_idleMs),
            userDisplayName(nullptr, socket->remoteAddress()));
        drop(socket.get());
    }
    if (watched)
        armSilenceCheck();
}

void QCmdServer::admitClient(quint32 socketId, IfUserEx* user, quint32 frameLimit)
{
    QPeerUser peer;
    if (!Q_ASSERTL(user && peerOf(user, &peer)))
        return;
    QIfPtr<IfCmdSocket> socket;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_clients.find(socketId);
        if (it == m_clients.end())
            return;
        it->user = QIfPtr<IfUserEx>(user);
        it->loginTime = qMax<qint64>(1, now());
        socket = it->socket;
    }
    if (auto* cmd = dynamic_cast<QCmdSocket*>(socket.get()))
        cmd->setPeerUser(peer);
    setFrameLimit(socket.get(), frameLimit);
}

void QCmdServer::refuse(IfCmdSocket* socket, const QString& login)
{
    const QIfPtr<IfCmdSocket> keep(socket);
    log(QStringLiteral("User blocked! Closing connection."),
        userDisplayName(nullptr, socket->remoteAddress()));
    if (QIfPtr<IfNetUserBlockedMsg> msg = qCreateMessage<IfNetUserBlockedMsg>(m_app)) {
        msg->data().user = login;
        socket->sendMsg(QString(), msg.get());
    }
    drop(socket);
}

void QCmdServer::drop(IfCmdSocket* socket)
{
    const QIfPtr<IfCmdSocket> keep(socket);
    // The socket reports the close at once; a client record goes with it (stateChanged).
    const quint32 id = socket->id();
    socket->disconnectFromHost();
    Client removed;
    {
        QMutexLocker lock(&m_mutex);
        removed = m_clients.take(id);
    }
    if (removed.socket) {
        clientDisconnected(id);
        m_notify.notify(nullptr, 0);
    }
}

void QCmdServer::messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg)
{
    if (!msg)
        return;
    markHeard(socketId);
    const auto it = m_clients.constFind(socketId);
    if (it == m_clients.constEnd())
        return;
    const Client client = *it;
    if (!objectName.isEmpty()) {
        if (!client.isLoggedIn() || !m_deviceServer)
            return;
        QPeerUser peer;
        if (!Q_ASSERTL(peerOf(client.user.get(), &peer)
                && qStampFromPeer(msg, peer, client.socket->remoteAddress())))
            return;
        m_deviceServer->post(objectName, msg);
        return;
    }
    IfNetLoginMsg* loginMsg = nullptr;
    if (msg->query(&loginMsg)) {
        const QIfPtr<IfNetLoginMsg> held = QIfPtr<IfNetLoginMsg>::adopt(loginMsg);
        login(socketId, held->data());
    }
}

void QCmdServer::commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd)
{
    if (!cmd)
        return;
    markHeard(socketId);
    const auto it = m_clients.constFind(socketId);
    if (it == m_clients.constEnd() || !it->isLoggedIn() || !m_deviceServer) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    const Client client = *it;
    QPeerUser peer;
    if (!Q_ASSERTL(
            peerOf(client.user.get(), &peer) && qStampFromPeer(cmd, peer, client.socket->remoteAddress()))) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    m_deviceServer->post(objectName, cmd);
}

void QCmdServer::refuseLogin(quint32 socketId, const QString& text, bool countFailure, const QString& login)
{
    const auto it = m_clients.constFind(socketId);
    if (it == m_clients.constEnd())
        return;
    const QIfPtr<IfCmdSocket> socket = it->socket;
    const QString where = category(*it);
    if (countFailure)
        m_backoff.failed(login, socket->remoteAddress(), now());
    sendLoginStatus(socket.get(), nullptr, false, QNetLoginStatusData());
    log(text, where);
    socket->disconnectFromHost();
}

void QCmdServer::login(quint32 socketId, const QNetLoginData& data)
{
    auto it = m_clients.find(socketId);
    if (it == m_clients.end() || it->isLoggedIn())
        return;
    const QIfPtr<IfCmdSocket> socket = it->socket;
    const QString address = socket->remoteAddress();
    // Repeated failures from one address, or for one login, are not even looked at for a while.
    if (m_backoff.isDelayed(data.login, address, now())) {
        refuseLogin(
            socketId, QStringLiteral("Too many failed logins! Closing connection."), false, QString());
        return;
    }
    std::shared_ptr<QAuthServer> auth = it->auth;
    if (!auth) {
        auth = QAuthServer::create(data.authType, m_app);
        QMutexLocker lock(&m_mutex);
        it->auth = auth;
    }
    QNetLoginStatusData statusData;
    QNetAuthData reply;
    IfSystemWatchdog* watchdog = m_app ? m_app->watchdog() : nullptr;
    if (watchdog)
        watchdog->beginOperation(kServerAuthorization, 0);
    const int result = auth->processClientLoginRequest(data, &reply);
    if (watchdog)
        watchdog->endOperation(kServerAuthorization);

    switch (result) {
    case QAuthServer::Continue: {
        log(QStringLiteral("Sending back user authorization challenge data..."), category(*it));
        if (QIfPtr<IfNetAuthDataMsg> msg = qCreateMessage<IfNetAuthDataMsg>(m_app)) {
            msg->data() = reply;
            socket->sendMsg(QString(), msg.get());
        }
        return;
    }
    case QAuthServer::Refused:
        refuseLogin(socketId, QStringLiteral("Wrong domain login! Closing connection."), true, data.login);
        return;
    case QAuthServer::Accepted:
        break;
    default:
        refuseLogin(
            socketId, QStringLiteral("Domain authorization error! Closing connection."), true, data.login);
        return;
    }

    QAuthCredentials credentials = auth->credentials();
    credentials.address = address;
    log(QStringLiteral("Local database authorization..."), category(*it));
    if (m_backoff.isDelayed(credentials.login, QString(), now())) {
        refuseLogin(
            socketId, QStringLiteral("Too many failed logins! Closing connection."), false, QString());
        return;
    }
    QIfPtr<IfUserEx> user;
    const bool allowed = authorize(socketId, credentials, user.out(), &statusData);
    it = m_clients.find(socketId); // authorize may have run anything
    if (it == m_clients.end())
        return;
    if (!allowed || !user) {
        refuseLogin(socketId, QStringLiteral("Wrong login `%1`! Closing connection.").arg(credentials.login),
            true, credentials.login);
        return;
    }
    const QString userLogin = user->login();
    if (m_blockedUsers && m_blockedUsers->isBlocked(userLogin, address)) {
        refuse(socket.get(), userLogin);
        return;
    }
    m_backoff.succeeded(credentials.login, address);
    QPeerUser peer;
    if (!Q_ASSERTL(peerOf(user.get(), &peer)))
        return;
    {
        QMutexLocker lock(&m_mutex);
        it->user = user;
        it->loginTime = qMax<qint64>(1, now());
        it->clientId = data.clientId;
        it->auth.reset();
    }
    // Sending may end the connection and the record with it.
    const QString where = category(*it);
    if (auto* cmd = dynamic_cast<QCmdSocket*>(socket.get()))
        cmd->setPeerUser(peer);
    setFrameLimit(socket.get(), QMsgFrame::MaxSize);
    sendLoginStatus(socket.get(), user.get(), true, statusData);
    sendSchema(socket.get(), user.get());
    if (m_buffers) {
        for (const QCmdServerMsgBuffers::Entry& entry : m_buffers->take(data.clientId, userLogin))
            sendFiltered(socket.get(), user.get(), entry.objectName, entry.msg.get());
    }
    log(QStringLiteral("User logged in."), where);
    m_notify.notify(nullptr, 0);
}

void QCmdServer::sendLoginStatus(
    IfCmdSocket* socket, const IfUserEx* user, bool positive, const QNetLoginStatusData& data)
{
    QIfPtr<IfNetLoginStatusMsg> msg = qCreateMessage<IfNetLoginStatusMsg>(m_app);
    if (!Q_ASSERTL(msg))
        return;
    msg->data().status = positive;
    msg->data().reason = 0;
    if (positive && user) {
        msg->data().userLogin = user->login();
        msg->data().userDescription = user->description();
        msg->data().data = data;
    }
    socket->sendMsg(QString(), msg.get());
}

void QCmdServer::sendSchema(IfCmdSocket* socket, IfUserEx* user)
{
    QIfPtr<IfNetSchemaMsg> msg = qCreateMessage<IfNetSchemaMsg>(m_app);
    QPeerUser peer;
    if (!Q_ASSERTL(msg) || !m_deviceServer || !peerOf(user, &peer))
        return;
    msg->data().schema = m_deviceServer->schemaFor(peer);
    socket->sendMsg(QString(), msg.get());
}

void QCmdServer::sendFiltered(IfCmdSocket* socket, IfUserEx* user, const QString& objectName, IfMsg* msg)
{
    // Every peer has a user here, so a message's filter always runs.
    QPeerUser peer;
    if (!socket || !peerOf(user, &peer))
        return;
    IfMsg* admitted = nullptr;
    if (!qApplyFilterForPeer(msg, peer, &admitted))
        return;
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(admitted);
    if (!Q_ASSERTL(admitted))
        return;
    socket->sendMsg(objectName, admitted);
}

void QCmdServer::msgFromObject(QDeviceServer* server, const QString& objectName, IfMsg* msg)
{
    Q_ASSERTL(server == m_deviceServer.get());
    if (!msg)
        return;
    const QHash<quint32, Client> clients = m_clients;
    for (const Client& client : clients)
        if (client.isLoggedIn())
            sendFiltered(client.socket.get(), client.user.get(), objectName, msg);
    if (m_buffers)
        m_buffers->append(objectName, msg);
}

void QCmdServer::schemaChanged(QDeviceServer*)
{
    const QHash<quint32, Client> clients = m_clients;
    for (const Client& client : clients)
        if (client.isLoggedIn())
            sendSchema(client.socket.get(), client.user.get());
}

void QCmdServer::stateChanged(quint32 socketId, int state)
{
    if (state != IfMsgSocket::Closed && state != IfMsgSocket::Error)
        return;
    const auto it = m_clients.constFind(socketId);
    if (it == m_clients.constEnd())
        return;
    const Client client = *it;
    if (m_buffers && client.isLoggedIn())
        m_buffers->open(client.clientId, client.user->login(), now());
    clientDisconnected(socketId);
    log(QStringLiteral("Closing connection (%1)").arg(client.socket->errorString()), category(client));
    {
        QMutexLocker lock(&m_mutex);
        m_clients.remove(socketId);
    }
    m_notify.notify(nullptr, 0);
}

QList<IfCmdSocket*> QCmdServer::loggedSockets()
{
    QList<IfCmdSocket*> sockets;
    QMutexLocker lock(&m_mutex);
    for (const Client& client : qAsConst(m_clients)) {
        if (client.user && client.socket) {
            client.socket->addRef();
            sockets.append(client.socket.get());
        }
    }
    return sockets;
}

void QCmdServer::onGetServerInfo(int, IfNetGetCmdServerInfo* cmd)
{
    cmd->res().info.enabled = m_enabled;
    cmd->res().info.port = m_port;
    cmd->res().info.networkInterface = m_interface;
    cmd->setResult(true);
}

void QCmdServer::onSetServerInfo(int, IfNetSetCmdServerInfo* cmd)
{
    const QNetServerInfo& info = cmd->req().info;
    if (info.enabled == m_enabled && info.networkInterface == m_interface && info.port == m_port) {
        cmd->setResult(true);
        return;
    }
    m_enabled = info.enabled;
    m_interface = info.networkInterface;
    m_port = info.port;
    if (m_settings) {
        m_settings->setValue(QStringLiteral("enabled"), m_enabled);
        m_settings->setValue(QStringLiteral("port"), m_port);
        m_settings->setValue(QStringLiteral("interface"), m_interface);
        m_settings->sync();
    }
    closeAll();
    startListening();
    cmd->setResult(true);
}

void QCmdServer::onGetLoggedUsers(int, IfNetGetLoggedUsers* cmd)
{
    QList<QNetLoggedUser> users;
    {
        QMutexLocker lock(&m_mutex);
        for (const Client& client : qAsConst(m_clients)) {
            if (!client.user)
                continue;
            QNetLoggedUser entry;
            entry.login = client.user->login();
            entry.address = client.socket->remoteAddress();
            entry.port = client.socket->remotePort();
            entry.loginTime = client.loginTime;
            users.append(entry);
        }
    }
    cmd->res().users = users;
    cmd->setResult(true);
}

void QCmdServer::onGetBlockedUsers(int, IfNetGetBlockedUsers* cmd)
{
    cmd->res().users = m_blockedUsers ? m_blockedUsers->blockedList() : QList<QNetBlockedUser>();
    cmd->setResult(true);
}

void QCmdServer::onBlockUser(int, IfNetBlockUser* cmd)
{
    if (!m_blockedUsers) {
        cmd->cancel();
        return;
    }
    const QNetBlockedUser& blockade = cmd->req().user;
    if (cmd->req().removeBlockade) {
        // Lifting a blockade that does not exist must not create one.
        cmd->setResult(m_blockedUsers->unblock(blockade.login, blockade.address));
        return;
    }
    if (!m_blockedUsers->block(blockade)) {
        cmd->setResult(false);
        return;
    }
    cmd->setResult(true);
    const QHash<quint32, Client> clients = m_clients;
    for (const Client& client : clients) {
        if (!client.user)
            continue;
        const QString login = client.user->login();
        if (m_blockedUsers->isBlocked(login, client.socket->remoteAddress()))
            refuse(client.socket.get(), login);
    }
}
