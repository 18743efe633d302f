#include "qnetworkcmddispatcherplugin.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "ifnotify.h"
#include "qassert.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "auth/qrelayaddress.h"
#include "qcmdsocket.h"
#include "qnetpeeruser.h"
#include "general/qcmdservermessages.h"
#include "ifiomanager.h"
#include "texts/qportnumber.h"

#include <QtCore/QtEndian>

QNetworkCmdDispatcherPlugin::QNetworkCmdDispatcherPlugin(IfApp* app, QNetworkCmdDispatcher* dispatcher, int queueCount)
    : m_queues(qMax(1, queueCount))
    , m_app(app)
    , m_dispatcher(dispatcher)
    , m_serverUser(new QNetPeerUser(QStringLiteral("server")))
{
}

QNetworkCmdDispatcherPlugin::~QNetworkCmdDispatcherPlugin() = default;

void QNetworkCmdDispatcherPlugin::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory*)
{
    m_sockets = sockets;
    m_callbacks.reset(new QCoreCallback(scheduler));
    m_callbacks->connectEmpty(m_dispatcher->notifier(), this, &QNetworkCmdDispatcherPlugin::queuePosted);
}

void QNetworkCmdDispatcherPlugin::connect()
{
    for (int queue = 0; queue < m_queues.size(); ++queue) {
        if (!m_queues[queue].socket && m_dispatcher->hasItems(queue))
            startQueue(queue);
    }
}

void QNetworkCmdDispatcherPlugin::disconnect()
{
    for (Queue& queue : m_queues) {
        if (QIfPtr<IfCmdSocket> socket = queue.socket)
            socket->abort();
    }
}

void QNetworkCmdDispatcherPlugin::exit()
{
    m_callbacks.reset();
}

void QNetworkCmdDispatcherPlugin::log(int queue, const QString& step)
{
    IfAppLog* appLog = m_app ? m_app->log() : nullptr;
    if (!appLog || !inRange(queue))
        return;
    const QNetworkCmdItem& item = m_queues[queue].item;
    const QString source = item.msg ? QString::fromLatin1(item.msg->name()) : QString();
    appLog->info(QStringLiteral("Queue %1:").arg(queue) + step, source,
        item.address + QLatin1Char(':') + QString::number(item.port));
}

// One notification may stand for items of several queues: every idle queue with items starts.
void QNetworkCmdDispatcherPlugin::queuePosted()
{
    for (int queue = 0; queue < m_queues.size(); ++queue) {
        if (!m_queues[queue].socket && m_dispatcher->hasItems(queue))
            startQueue(queue);
    }
}

void QNetworkCmdDispatcherPlugin::startQueue(int queue)
{
    Queue& record = m_queues[queue];
    record.item = m_dispatcher->take(queue);
    if (!record.item.msg)
        return;
    if (!Q_ASSERTL(m_queues[queue].socket == 0))
        record.socket.reset();
    QIfPtr<IfCmdSocket> socket;
    if (!m_sockets || !m_sockets->create(quint32(queue), this, socket.out(), false)) {
        complete(queue, IfCmdBase::CommunicationError);
        return;
    }
    record.socket = socket;
    // What the server answers carries a user without rights, as everything from a peer does.
    if (auto* cmdSocket = dynamic_cast<QCmdSocket*>(socket.get())) {
        QPeerUser peer;
        QPeerUser::make(m_serverUser.get(), &peer);
        cmdSocket->setPeerUser(peer);
    }
    log(queue, QStringLiteral("Connecting ..."));
    if (record.item.msg->isCommand()) {
        IfCmdBase* cmd = nullptr;
        if (Q_VERIFY(m_queues[queue].item.msg->query(&cmd))) {
            m_callbacks->connectEmpty(cmd->notifier(), this, &QNetworkCmdDispatcherPlugin::commandFinished, queue);
            cmd->release();
        }
    }
    socket->setTimeout(record.item.timeout);
    const QString host = isRelayAddress(record.item.address) ? relayHost(record.item.address) : record.item.address;
    socket->connectToHost(host.toLocal8Bit(), QPortNumber::socketPort(record.item.port));
}

void QNetworkCmdDispatcherPlugin::complete(int queue, int status)
{
    if (inRange(queue) && m_queues[queue].item.msg && m_queues[queue].item.msg->isCommand())
        m_queues[queue].item.msg->setError(status);
}

void QNetworkCmdDispatcherPlugin::stateChanged(quint32 socketId, int state)
{
    const int queue = int(socketId);
    if (!inRange(queue) || !m_queues[queue].socket)
        return;
    if (state == IfMsgSocket::Connected) {
        login(queue);
    } else if (state == IfMsgSocket::Closed || state == IfMsgSocket::Error) {
        log(queue, state == IfMsgSocket::Closed ? QStringLiteral("Closed") : m_queues[queue].socket->errorString());
        complete(queue, IfCmdBase::CommunicationError);
        finishItem(queue);
    }
}

void QNetworkCmdDispatcherPlugin::login(int queue)
{
    const QNetworkCmdItem& item = m_queues[queue].item;
    if (item.loginMode != 0 && item.loginMode != 1) {
        Q_ASSERTL(item.loginMode == 0 || item.loginMode == 1);
        // A cancelled command ends its item through commandFinished.
        QIfPtr<IfMsgBase> msg = item.msg;
        msg->cancel();
        if (!msg->isCommand())
            finishItem(queue);
        return;
    }
    const QIfPtr<IfCmdSocket> socket = m_queues[queue].socket;
    if (item.loginMode == 0 && isRelayAddress(item.address)) {
        // The relay passes the connection on to the recorder named in the address.
        // Command connections are relayed as type 3; another type is sent as given, with a warning.
        const int type = 3;
        const struct
        {
            quint32 type;
        } setup { relayNumber(item.address) };
        Q_ASSERTL(setup.type == (quint32) type);
        const QByteArray record = QKolsLogin::relaySetupRecord(
            relayTarget(item.address), setup.type, 0, item.user, item.password);
        socket->sendData(QKolsLogin::RelaySetupKind, record.constData(), quint32(record.size()));
        return;
    }
    if (item.user.isEmpty()) {
        sendItem(queue);
        return;
    }
    if (item.loginMode == 1) {
        m_kolsLogin.setup(socket.get(), item.address, item.user, item.password, 0, m_app ? m_app->cmdLine() : nullptr);
        m_kolsLogin.sendLogin();
        log(queue, QStringLiteral("Sending login ..."));
        return;
    }
    IfIoManager* registry = m_app ? m_app->ioManager() : nullptr;
    IfNetLoginMsg* created = nullptr;
    if (!registry || !registry->create(&created) || !created) {
        socket->abort();
        return;
    }
    const QIfPtr<IfNetLoginMsg> msg = QIfPtr<IfNetLoginMsg>::adopt(created);
    msg->data().login = item.user;
    msg->data().password = item.password;
    log(queue, QStringLiteral("Sending login ..."));
    socket->sendMsg(QString(), msg.get());
}

void QNetworkCmdDispatcherPlugin::sendItem(int queue)
{
    if (!Q_ASSERTL(queue >= 0 && queue < m_queues.size()))
        return;
    const QNetworkCmdItem item = m_queues[queue].item;
    if (!Q_ASSERTL(item.msg) || !m_queues[queue].socket)
        return;
    if (item.msg->isCommand()) {
        IfCmd* cmd = nullptr;
        if (!Q_VERIFY(item.msg->query(&cmd)))
            return;
        QIfPtr<IfCmd> hold = QIfPtr<IfCmd>::adopt(cmd);
        log(queue, QStringLiteral("Sending command `%1` to `%2` ...").arg(QString::fromLatin1(cmd->name()), item.objectName));
        m_queues[queue].socket->send(item.objectName, cmd);
    } else {
        IfMsg* msg = nullptr;
        if (!Q_VERIFY(item.msg->query(&msg)))
            return;
        QIfPtr<IfMsg> hold = QIfPtr<IfMsg>::adopt(msg);
        log(queue, QStringLiteral("Sending message ..."));
        m_queues[queue].socket->sendMsg(item.objectName, msg);
    }
}

void QNetworkCmdDispatcherPlugin::dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size)
{
    const int queue = int(socketId);
    if (!inRange(queue) || !m_queues[queue].socket)
        return;
    switch (kind) {
    case QKolsLogin::ChallengeKind:
        m_kolsLogin.answerChallenge(data, size);
        return;
    case QKolsLogin::LoginResultKind:
        loginResult(queue, data, size);
        return;
    case 1504:
        if (m_queues[queue].item.msg && !m_queues[queue].item.msg->isCommand())
            finishItem(queue);
        return;
    default:
        return;
    }
}

void QNetworkCmdDispatcherPlugin::loginResult(int queue, const char* data, quint32 size)
{
    // The result word sits at offset 28; a record too short to hold it, or longer than any result,
    // is not a login result at all.
    if (!data || size < LoginResultMinSize || size > LoginResultMaxSize) {
        log(queue, QStringLiteral("Invalid login result"));
        complete(queue, IfCmdBase::CommunicationError);
        finishItem(queue);
        return;
    }
    if (qFromLittleEndian<quint32>(data + 28) != 0) {
        refuseItem(queue);
        return;
    }
    sendItem(queue);
}

void QNetworkCmdDispatcherPlugin::refuseItem(int queue)
{
    log(queue, QStringLiteral("Wrong login!"));
    complete(queue, IfCmdBase::PermissionDenied);
    finishItem(queue);
}

void QNetworkCmdDispatcherPlugin::messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg)
{
    const int queue = int(socketId);
    if (!inRange(queue) || !m_queues[queue].socket || !objectName.isEmpty() || !msg)
        return;
    IfNetLoginStatusMsg* status = nullptr;
    if (!msg->query(&status))
        return;
    const QIfPtr<IfNetLoginStatusMsg> held = QIfPtr<IfNetLoginStatusMsg>::adopt(status);
    if (held->data().status)
        sendItem(queue);
    else
        refuseItem(queue);
}

void QNetworkCmdDispatcherPlugin::commandFinished(int queue)
{
    if (!inRange(queue) || !m_queues[queue].item.msg)
        return;
    IfCmdBase* cmd = nullptr;
    if (!Q_VERIFY(m_queues[queue].item.msg->query(&cmd)))
        return;
    const bool finished = cmd->isFinished();
    cmd->release();
    if (finished)
        finishItem(queue);
}

void QNetworkCmdDispatcherPlugin::finishItem(int queue)
{
    if (!inRange(queue))
        return;
    Queue& record = m_queues[queue];
    // Cleared first, so that the Closed of the abort below is ignored.
    if (QIfPtr<IfCmdSocket> socket = std::exchange(record.socket, QIfPtr<IfCmdSocket>()))
        socket->abort();
    const QIfPtr<IfMsgBase> msg = std::exchange(record.item.msg, QIfPtr<IfMsgBase>());
    if (msg) {
        IfCmdBase* cmd = nullptr;
        if (msg->isCommand() && Q_VERIFY(msg->query(&cmd))) {
            m_callbacks->disconnect(cmd->notifier());
            cmd->release();
        }
        msg->cancel();
    }
    record.item = QNetworkCmdItem();
    if (m_dispatcher->hasItems(queue))
        startQueue(queue);
}
