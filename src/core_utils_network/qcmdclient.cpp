#include "qcmdclient.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "ifiomanager.h"
#include "qassert.h"
#include "qauthclient.h"
#include "qbinio.h"
#include "files/qboundeduncompress.h"
#include "qcmdsocket.h"
#include "devices/qconfigiteminfo.h"
#include "tasks/qcoretask.h"
#include "qcoreutils.h"
#include "qnetpeeruser.h"
#include "qnotifyparamstatus.h"
#include "callbacks/qobjectproxyobserver.h"
#include "texts/qportnumber.h"

namespace {

} // namespace

QCmdClient::QCmdClient(IfApp* app, const QString& deviceSuffix, const QString& deviceId,
    const QString& configObject, bool autoReconnect)
    : m_app(app)
    , m_deviceSuffix(deviceSuffix)
    , m_deviceId(deviceId)
    , m_configObject(configObject)
    , m_autoReconnect(autoReconnect)
{
}

QCmdClient::~QCmdClient()
{
    m_auth.reset();
    // The socket must not report its close to a client that is going away.
    if (QIfPtr<IfCmdSocket> socket = std::exchange(m_socket, QIfPtr<IfCmdSocket>())) {
        socket->setObserver(nullptr, socket->id());
        socket->abort();
    }
}

QString QCmdClient::stateName(int state)
{
    switch (state) {
    case Disconnected:
        return QStringLiteral("Disconnected");
    case Connecting:
        return QStringLiteral("Connecting");
    case Logging:
        return QStringLiteral("Logging");
    case Initializing:
        return QStringLiteral("Initializing");
    case Connected:
        return QStringLiteral("Connected");
    case Error:
        return QStringLiteral("Error");
    default:
        return QStringLiteral("Unknown state");
    }
}

QString QCmdClient::errorText(int error)
{
    switch (error) {
    case NoError:
        return QString();
    case NetworkError:
        return QStringLiteral("Network error!");
    case AuthorizationError:
        return QStringLiteral("Authorization failed!");
    case UserBlockedError:
        return QStringLiteral("User blocked!");
    default:
        return QStringLiteral("Unknown error!");
    }
}

int QCmdClient::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int QCmdClient::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

QString QCmdClient::statusText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statusText;
}

QNetLoginStatusData QCmdClient::loginStatusData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loginStatus;
}

QUserData QCmdClient::userRecord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userRecord;
}

QUserGroupData QCmdClient::groupRecord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groupRecord;
}

QNetLoginData QCmdClient::loginData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QNetLoginData data;
    data.login = m_login;
    data.password = m_password;
    data.authType = m_authType;
    data.clientId = m_clientId;
    return data;
}

bool QCmdClient::readUserData(const QByteArray& userData, QUserData* user, QUserGroupData* group)
{
    QUserData readUser;
    QUserGroupData readGroup;
    QByteArray raw;
    // qUncompress would trust the length the peer wrote in front of the stream.
    bool ok = qBoundedUncompress(userData, MaxUserDataSize, &raw);
    if (ok) {
        QBinIoReader reader(raw);
        ok = reader.read(readUser) && reader.read(readGroup);
    }
    if (!ok) {
        readUser = QUserData();
        readGroup = QUserGroupData();
    }
    if (user)
        *user = readUser;
    if (group)
        *group = readGroup;
    return ok;
}

void QCmdClient::setState(int state, int error, const QString& text)
{
    QString stored;
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (state == m_state && error == m_error && text == m_statusText)
            return;
        m_state = state;
        m_error = error;
        m_statusText = text;
        if (error != NoError && m_statusText.isEmpty())
            m_statusText = errorText(error);
        stored = m_statusText;
        // The reconnects after an error say only their outcome, a repeated one once with its count.
        const QString line = stateName(state) + QLatin1Char(' ') + errorText(error) + QLatin1Char(' ') + text;
        if (state == Error)
            lines = m_errors.failed(line);
        else if (state != Connecting || !m_errors.failing())
            lines = m_errors.succeeded() << line;
    }
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        for (const QString& line : lines)
            appLog->info(line, QString::fromLatin1(name()), m_address);
    // Observers run outside the lock, so that they may read the state back.
    const QIfPtr<QNotifyParamStatus> param(new QNotifyParamStatus(state, error, stored, QVariantHash()));
    m_notify.notify(param.get(), state);
}

void QCmdClient::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory*)
{
    m_scheduler = scheduler;
    m_socketFactory = sockets;
    m_deviceClient.reset(new QDeviceClient(m_app, m_deviceSuffix, m_deviceId, this, scheduler));
    m_reconnect.reset(new QCoreTask(scheduler));
    m_reconnect->set(this, &QCmdClient::connectToServer);
    m_clientId = createUniqueName(QStringLiteral("cmdClient"));
    if (!m_configObject.isEmpty()) {
        m_proxy.reset(new QObjectProxyObserver(scheduler, m_deviceId));
        m_proxy->registerHandlerForAdmin<IfNetGetCmdClientInfo>(this, &QCmdClient::onGetInfo);
        m_proxy->registerHandlerForAdmin<IfNetSetCmdClientInfo>(this, &QCmdClient::onSetInfo);
        Q_ASSERTL(m_proxy->connectEx(
            m_app ? m_app->objects() : nullptr, QConfigItemInfo(m_configObject, m_deviceId).name()));
    }
}

void QCmdClient::exit()
{
    setState(Disconnected, NoError, QString());
    closeConnection();
    if (m_reconnect)
        m_reconnect->cancel();
    m_deviceClient.reset();
    m_reconnect.reset();
    m_proxy.reset();
    m_scheduler = nullptr;
    m_socketFactory = nullptr;
}

void QCmdClient::onGetInfo(int, IfNetGetCmdClientInfo* cmd)
{
    QNetClientInfo& info = cmd->res().info;
    info.port = m_port;
    info.address = m_address;
    info.enabled = m_enabled;
    info.login = m_login;
    // The password stays here: it is written, never read back.
    info.password.clear();
    info.authType = m_authType;
    cmd->setResult(true);
}

void QCmdClient::onSetInfo(int, IfNetSetCmdClientInfo* cmd)
{
    const QNetClientInfo& info = cmd->req().info;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_address = info.address;
        m_port = info.port;
        m_login = info.login;
        // An empty password keeps the one set before (it is never shown, so a form cannot send it back).
        if (!info.password.isEmpty())
            m_password = info.password;
        m_enabled = info.enabled;
        m_authType = info.authType;
    }
    setState(Disconnected, NoError, QString());
    closeConnection();
    if (m_reconnect)
        m_reconnect->cancel();
    if (m_enabled)
        connectToServer();
    // Completed once the settings are in force, so that a waiting caller reads the new state.
    cmd->setResult(true);
}

void QCmdClient::connectToServer()
{
    Q_ASSERTL(!m_socket);
    if (!m_enabled || m_socket || !m_socketFactory)
        return;
    QIfPtr<IfCmdSocket> socket;
    if (!Q_ASSERTL(m_socketFactory->create(0, this, socket.out(), m_tls) && socket))
        return;
    m_socket = socket;
    // What the server sends carries a user without rights: nothing from it passes as local.
    if (auto* cmd = dynamic_cast<QCmdSocket*>(socket.get())) {
        m_serverUser.reset(new QNetPeerUser(m_address));
        QPeerUser peer;
        QPeerUser::make(m_serverUser.get(), &peer);
        cmd->setPeerUser(peer);
    }
    socket->connectToHost(m_address.toLocal8Bit(), QPortNumber::socketPort(m_port));
    if (m_socket)
        setState(Connecting, NoError, QString());
}

void QCmdClient::disconnectFromServer()
{
    setState(Disconnected, NoError, QString());
    closeConnection();
    if (m_reconnect)
        m_reconnect->cancel();
}

void QCmdClient::storeLoginStatus(const QNetLoginStatusData& data)
{
    QUserData user;
    QUserGroupData group;
    if (!data.userData.isEmpty() && !readUserData(data.userData, &user, &group)) {
        if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
            appLog->warning(QStringLiteral("Unreadable user data from the server"), QString::fromLatin1(name()),
                m_address);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginStatus = data;
    m_userRecord = user;
    m_groupRecord = group;
}

void QCmdClient::closeConnection()
{
    if (m_socket) {
        const QIfPtr<IfCmdSocket> socket = m_socket;
        m_closing = true;
        socket->abort();
        m_closing = false;
    }
    if (m_socket)
        m_socket.reset();
    if (m_deviceClient)
        m_deviceClient->clear();
    storeLoginStatus(QNetLoginStatusData());
}

void QCmdClient::socketGone()
{
    m_socket.reset();
    if (m_deviceClient)
        m_deviceClient->clear();
    if (m_autoReconnect && m_reconnect) {
        // A stop or a new configuration cancelled (and so released) the task: bind it again.
        m_reconnect->set(this, &QCmdClient::connectToServer);
        m_reconnect->schedule(m_reconnectInterval);
    }
}

void QCmdClient::stateChanged(quint32 socketId, int state)
{
    if (m_socket)
        Q_ASSERTL(socketId == m_socket->id());
    switch (state) {
    case IfMsgSocket::Connected:
        setState(Logging, NoError, QString());
        sendLogin();
        return;
    case IfMsgSocket::Closed:
        if (!m_socket)
            return;
        if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
            appLog->info(QStringLiteral("Socket closed."), QString::fromLatin1(name()), m_address);
        // A close by the peer ends the connection: the state says so, unless it already shows why.
        if (!m_closing && this->state() != Error)
            setState(Disconnected, NoError, QString());
        socketGone();
        return;
    case IfMsgSocket::Error:
        if (!m_socket)
            return;
        setState(Error, NetworkError, m_socket->errorString());
        socketGone();
        return;
    default:
        return;
    }
}

void QCmdClient::sendLogin()
{
    Q_ASSERTL(m_socket);
    QIfPtr<IfNetLoginMsg> msg = m_socket ? qCreateMessage<IfNetLoginMsg>(m_app) : QIfPtr<IfNetLoginMsg>();
    bool sent = false;
    if (msg) {
        m_auth = QAuthClient::create(m_authType, m_app);
        if (m_auth->createLoginRequest(m_login, m_password, m_address, &msg->data())) {
            msg->data().clientId = m_clientId;
            m_socket->sendMsg(QString(), msg.get());
            sent = true;
        }
    }
    if (!sent) {
        if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
            appLog->info(QStringLiteral("sendLogin: unknown error, disconnecting !!!!"),
                QString::fromLatin1(name()), m_address);
        closeConnection();
    }
}

void QCmdClient::commandReceived(quint32, const QString&, IfCmd* cmd)
{
    // A server never sends commands to its clients.
    Q_ASSERTL(!"command from the server");
    if (cmd)
        cmd->setError(IfCmdBase::Unrecognized);
}

void QCmdClient::messageReceived(quint32, const QString& objectName, IfMsg* msg)
{
    if (!msg)
        return;
    if (!objectName.isEmpty()) {
        if (m_deviceClient)
            m_deviceClient->post(objectName, msg);
        return;
    }
    const QIfPtr<IfMsg> held(msg);
    if (const QIfPtr<IfNetSchemaMsg> schema = held.query<IfNetSchemaMsg>()) {
        if (m_deviceClient)
            m_deviceClient->update(schema->data().schema);
        const int current = state();
        if (current == Logging || current == Initializing)
            setState(Connected, NoError, QString());
    } else if (const QIfPtr<IfNetLoginStatusMsg> status = held.query<IfNetLoginStatusMsg>()) {
        m_auth.reset();
        if (status->data().status) {
            storeLoginStatus(status->data().data);
            if (state() == Logging)
                setState(Initializing, NoError, QString());
        } else {
            setState(Error, AuthorizationError, QString());
            closeConnection();
        }
    } else if (held.query<IfNetUserBlockedMsg>()) {
        closeConnection();
        setState(Error, UserBlockedError, QString());
    } else if (const QIfPtr<IfNetAuthDataMsg> authData = held.query<IfNetAuthDataMsg>()) {
        QIfPtr<IfNetLoginMsg> next
            = (m_auth && m_socket) ? qCreateMessage<IfNetLoginMsg>(m_app) : QIfPtr<IfNetLoginMsg>();
        if (next && m_auth->processServerReply(authData->data(), &next->data())) {
            next->data().clientId = m_clientId;
            m_socket->sendMsg(QString(), next.get());
        } else {
            setState(Error, AuthorizationError, QStringLiteral("Unexpected auth data!"));
        }
    }
}

void QCmdClient::forwardMsg(QDeviceClient*, const QString& objectName, IfMsg* msg)
{
    if (m_socket && msg)
        m_socket->sendMsg(objectName, msg);
}

void QCmdClient::forwardCmd(QDeviceClient*, const QString& objectName, IfCmdBase* cmd)
{
    if (!cmd)
        return;
    IfCmd* full = nullptr;
    if (m_socket && cmd->query(&full)) {
        const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(full);
        m_socket->send(objectName, full);
        return;
    }
    cmd->cancel();
}
