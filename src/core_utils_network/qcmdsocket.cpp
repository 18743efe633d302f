#include "qcmdsocket.h"

#include "qresponsesecrets.h"

#include "ifnotify.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qmsgframe.h"
#include "qmsgsocket.h"
#include "qresponsesecrets.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>
#include <QtCore/QtDebug>

QCmdSocket::QCmdSocket(IfAppLog* log, IfIoManager* registry, IfMsgSocket* socket, IfTaskScheduler* scheduler,
    IfCmdSocketObserver* observer)
    : m_socket(socket)
    , m_observer(observer)
    , m_serializer(registry)
    , m_timeoutTask(scheduler)
    , m_callbacks(scheduler)
{
    Q_UNUSED(log);
    if (Q_ASSERTL(m_socket))
        m_socket->setObserver(this, m_socket->id());
    // Our own socket takes payloads written straight into its send buffer.
    m_direct = dynamic_cast<QMsgSocket*>(socket);
}

QCmdSocket::~QCmdSocket()
{
    m_timeoutTask.cancel();
    if (m_socket)
        m_socket->setObserver(nullptr, 0);
    m_observer = nullptr;
    failPending();
    m_socket.reset();
}

bool QCmdSocket::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfCmdSocket, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

qint64 QCmdSocket::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

quint32 QCmdSocket::id() const { return m_socket ? m_socket->id() : 0; }
QString QCmdSocket::remoteAddress() const { return m_socket ? m_socket->remoteAddress() : QString(); }
quint16 QCmdSocket::remotePort() const { return m_socket ? m_socket->remotePort() : 0; }
int QCmdSocket::state() const { return m_socket ? m_socket->state() : IfMsgSocket::Error; }
QString QCmdSocket::errorString() const { return m_socket ? m_socket->errorString() : QString(); }

void QCmdSocket::connectToHost(const QByteArray& host, quint16 port)
{
    QIfPtr<QCmdSocket> keep(this);
    if (m_socket)
        m_socket->connectToHost(host, port);
}

void QCmdSocket::setReadEnabled(bool enabled)
{
    if (m_socket)
        m_socket->setReadEnabled(enabled);
}

void QCmdSocket::setSendObserver(IfMsgSocketSendObserver* observer)
{
    if (m_socket)
        m_socket->setSendObserver(observer);
}

void QCmdSocket::setObserver(IfCmdSocketObserver* observer, quint32 socketId)
{
    if (m_socket)
        m_socket->setObserver(this, socketId);
    m_observer = observer;
}

void QCmdSocket::disconnectFromHost()
{
    QIfPtr<QCmdSocket> keep(this);
    m_timeoutTask.cancel();
    if (m_socket)
        m_socket->disconnectFromHost();
    m_observer = nullptr;
}

void QCmdSocket::abort()
{
    QIfPtr<QCmdSocket> keep(this);
    m_timeoutTask.cancel();
    if (m_socket)
        m_socket->abort();
    m_observer = nullptr;
}

bool QCmdSocket::sendData(quint32 kind, const void* data, quint32 size)
{
    return m_socket && m_socket->send(kind, data, size);
}

template <class W> QCmdSocket::Sent QCmdSocket::sendEncoded(quint32 kind, qint64 size, W write)
{
    if (size < 0)
        return Sent::NotEncoded;
    bool encoded = true;
    if (m_direct && m_socket.get() == m_direct) {
        const bool queued = m_direct->sendFrame(kind, quint32(size), [&](char* payload) {
            const qint64 written = write(payload, size);
            encoded = written >= 0;
            return written;
        });
        return queued ? Sent::Queued : encoded ? Sent::Refused : Sent::NotEncoded;
    }
    QByteArray payload(int(size), Qt::Uninitialized);
    const qint64 written = write(payload.data(), size);
    if (written < 0)
        return Sent::NotEncoded;
    return sendData(kind, payload.constData(), quint32(written)) ? Sent::Queued : Sent::Refused;
}

void QCmdSocket::send(const QString& objectName, IfCmd* cmd)
{
    if (!cmd || cmd->state() != IfCmdBase::Ready)
        return;
    QIfPtr<QCmdSocket> keep(this);
    QIfPtr<IfCmd> hold(cmd);
    const QByteArray id = QUuid::createUuid().toRfc4122();
    Q_ASSERTL(!m_commands.contains(id));
    // Pending before it is encoded in place; a command that cannot be encoded is taken back.
    m_commands.insert(id, Entry { hold, objectName, now() });
    m_callbacks.connectEmpty(cmd->notifier(), this, &QCmdSocket::commandCompleted, id);
    const Sent sent = sendEncoded(KindRequest, m_serializer.commandSize(objectName, cmd),
        [&](char* out, qint64 size) { return m_serializer.writeCommand(id, objectName, cmd, out, size); });
    if (!Q_ASSERTL(sent != Sent::NotEncoded)) {
        m_callbacks.disconnect(cmd->notifier());
        m_commands.remove(id);
        cmd->setError(IfCmdBase::CommunicationError);
    }
}

void QCmdSocket::sendMsg(const QString& objectName, IfMsg* msg)
{
    const Sent sent = sendEncoded(KindNotify, m_serializer.messageSize(objectName, msg),
        [&](char* out, qint64 size) { return m_serializer.writeMessage(objectName, msg, out, size); });
    Q_ASSERTL(sent != Sent::NotEncoded);
}

void QCmdSocket::sendStatus(const QByteArray& id, int status)
{
    QByteArray payload;
    m_serializer.writeStatus(id, status, &payload);
    sendData(KindReply, payload.constData(), quint32(payload.size()));
}

void QCmdSocket::dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size)
{
    QIfPtr<QCmdSocket> keep(this);
    Q_ASSERTL(m_socket && socketId == m_socket->id());
    switch (kind) {
    case KindNotify:
        receiveNotify(data, size);
        break;
    case KindRequest:
        receiveRequest(data, size);
        break;
    case KindReply:
        receiveReply(data, size);
        break;
    default:
        if (m_observer)
            m_observer->dataReceived(id(), kind, data, size);
        break;
    }
}

void QCmdSocket::receiveNotify(const char* data, quint32 size)
{
    QString objectName;
    IfMsg* created = nullptr;
    const QCmdSerializer::Result result = m_serializer.readMessage(data, size, &objectName, &created);
    if (result != QCmdSerializer::Success) {
        // The peer's bytes, not our fault: a warning, never an assertion line.
        if (result == QCmdSerializer::InvalidSize)
            qWarning().noquote() << "Notification too short for its fields from" << remoteAddress();
        return;
    }
    QIfPtr<IfMsg> msg = QIfPtr<IfMsg>::adopt(created);
    // Nothing from a peer may pass as local: without the connection's user it is not delivered.
    if (!m_peerUser.isValid() || !Q_VERIFY(qStampFromPeer(msg.get(), m_peerUser, remoteAddress())))
        return;
    if (m_observer)
        m_observer->messageReceived(id(), objectName, msg.get());
    sendData(KindAck, nullptr, 0);
}

void QCmdSocket::receiveRequest(const char* data, quint32 size)
{
    QByteArray cmdId;
    QString objectName;
    IfCmd* created = nullptr;
    const QCmdSerializer::Result result = m_serializer.readCommand(data, size, &cmdId, &objectName, &created);
    if (result == QCmdSerializer::InvalidSize) {
        qWarning().noquote() << "Request too short for its fields from" << remoteAddress();
        return;
    }
    if (result == QCmdSerializer::UnknownMessage) {
        sendStatus(cmdId, IfCmdBase::Unrecognized);
        return;
    }
    if (result != QCmdSerializer::Success) {
        sendStatus(cmdId, IfCmdBase::Failed);
        return;
    }
    QIfPtr<IfCmd> cmd = QIfPtr<IfCmd>::adopt(created);
    // A peer cannot take over an identifier that is pending here, ours or its own.
    if (m_commands.contains(cmdId)) {
        qWarning().noquote() << "Request under an identifier still pending from" << remoteAddress();
        sendStatus(cmdId, IfCmdBase::Failed);
        return;
    }
    if (!m_peerUser.isValid() || !Q_VERIFY(qStampFromPeer(cmd.get(), m_peerUser, remoteAddress()))) {
        sendStatus(cmdId, IfCmdBase::PermissionDenied);
        return;
    }
    m_callbacks.connectEmpty(cmd->notifier(), this, &QCmdSocket::commandCompleted, cmdId);
    m_commands.insert(cmdId, Entry { cmd, objectName, now() });
    if (m_observer)
        m_observer->commandReceived(id(), objectName, cmd.get());
}

void QCmdSocket::receiveReply(const char* data, quint32 size)
{
    if (!data || size <= 15)
        return;
    const QByteArray cmdId(data, QCmdSerializer::UUID_SIZE);
    auto it = m_commands.find(cmdId);
    if (it == m_commands.end())
        return;
    QIfPtr<IfCmd> cmd = it->cmd;
    m_callbacks.disconnect(cmd->notifier());
    const QCmdSerializer::Result result
        = m_serializer.readReply(cmd.get(), data + QCmdSerializer::UUID_SIZE, size - QCmdSerializer::UUID_SIZE);
    if (result != QCmdSerializer::InvalidSize)
        m_commands.remove(cmdId);
}

void QCmdSocket::commandCompleted(QByteArray cmdId)
{
    QIfPtr<QCmdSocket> keep(this);
    Q_ASSERTL(cmdId.size() == QCmdSerializer::UUID_SIZE);
    cmdId = cmdId.left(QCmdSerializer::UUID_SIZE);
    auto it = m_commands.find(cmdId);
    if (it == m_commands.end())
        return;
    QIfPtr<IfCmd> cmd = it->cmd;
    m_commands.erase(it);
    m_callbacks.disconnect(cmd->notifier());
    const int status = cmd->state();
    if (status == IfCmdBase::Ready) {
        Q_ASSERTL(status != IfCmdBase::Ready);
    } else if (status == IfCmdBase::Success) {
        if (m_hidePasswords && !qHideResponsePasswords(cmd.get())) {
            sendStatus(cmdId, IfCmdBase::Failed);
            return;
        }
        const Sent sent = sendEncoded(KindReply, m_serializer.responseSize(cmd.get()),
            [&](char* out, qint64 size) { return m_serializer.writeResponse(cmdId, cmd.get(), out, size); });
        if (sent == Sent::NotEncoded)
            sendStatus(cmdId, IfCmdBase::Failed);
    } else {
        Q_ASSERTL(status != IfCmdBase::Success);
        sendStatus(cmdId, status);
    }
}

void QCmdSocket::checkTimeouts()
{
    QIfPtr<QCmdSocket> keep(this);
    const qint64 current = now();
    QList<QIfPtr<IfCmd>> expired;
    for (const Entry& entry : qAsConst(m_commands)) {
        if (entry.cmd->state() == IfCmdBase::Ready && current - entry.stamp > m_timeout)
            expired.append(entry.cmd);
    }
    // The completion callbacks send the status-6 replies.
    for (const QIfPtr<IfCmd>& cmd : qAsConst(expired))
        cmd->setError(IfCmdBase::Timeout);
    if (m_timeoutTask.task())
        m_timeoutTask.schedule(m_checkInterval);
}

void QCmdSocket::failPending()
{
    m_callbacks.disconnectAll();
    const QHash<QByteArray, Entry> pending = std::exchange(m_commands, {});
    for (const Entry& entry : pending) {
        if (entry.cmd->state() == IfCmdBase::Ready)
            entry.cmd->setError(IfCmdBase::CommunicationError);
    }
}

void QCmdSocket::stateChanged(quint32 socketId, int state)
{
    QIfPtr<QCmdSocket> keep(this);
    Q_ASSERTL(m_socket && socketId == m_socket->id());
    if (state == IfMsgSocket::Connected) {
        m_timeoutTask.set(this, &QCmdSocket::checkTimeouts);
        m_timeoutTask.schedule(m_timeout);
    } else if (state == IfMsgSocket::Closed || state == IfMsgSocket::Error) {
        m_timeoutTask.cancel();
        failPending();
    }
    if (m_observer)
        m_observer->stateChanged(id(), state);
}
