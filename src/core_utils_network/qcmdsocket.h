#pragma once

#include "ifcmdsocket.h"
#include "qcmdserializer.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qmsgorigin.h"

#include <QtCore/QHash>

#include <functional>

class IfAppLog;
class IfIoManager;
class QMsgSocket;

// The command protocol over one message socket. m_commands holds both the commands this side sent and
// waits to see answered and the peer's commands this side is executing; when one of the latter
// completes, its reply goes back. Everything runs on the network thread.
class QCmdSocket : public QRefCounted<IfCmdSocket>, public IfMsgSocketObserver
{
public:
    enum Kind : quint32 { KindNotify = 1501, KindRequest = 1502, KindReply = 1503, KindAck = 1504 };
    static constexpr qint64 DefaultTimeout = 300000;
    static constexpr qint64 DefaultCheckInterval = 5000;

    using Clock = std::function<qint64()>;

    QCmdSocket(IfAppLog* log, IfIoManager* registry, IfMsgSocket* socket, IfTaskScheduler* scheduler,
        IfCmdSocketObserver* observer);
    ~QCmdSocket() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    quint32 id() const override;
    void setTimeout(qint64 msec) override { m_timeout = qMax<qint64>(1, msec); }
    qint64 timeout() const override { return m_timeout; }
    void connectToHost(const QByteArray& host, quint16 port) override;
    void disconnectFromHost() override;
    void abort() override;
    void send(const QString& objectName, IfCmd* cmd) override;
    void sendMsg(const QString& objectName, IfMsg* msg) override;
    bool sendData(quint32 kind, const void* data, quint32 size) override;
    void setObserver(IfCmdSocketObserver* observer, quint32 socketId) override;
    void setReadEnabled(bool enabled) override;
    void setSendObserver(IfMsgSocketSendObserver* observer) override;
    QString remoteAddress() const override;
    quint16 remotePort() const override;
    int state() const override;
    QString errorString() const override;

    // The user of this connection, stamped on everything the peer sends. Until it is set the peer's
    // commands are refused with status 4 and its notifications are dropped unacknowledged.
    void setPeerUser(const QPeerUser& user) { m_peerUser = user; }
    // Answers to the peer's commands carry no stored password (the default: they leave the
    // process); off only where handing out credentials is the server's purpose.
    void setHidesResponsePasswords(bool on) { m_hidePasswords = on; }
    const QPeerUser& peerUser() const { return m_peerUser; }
    // The framed connection underneath (limits such as the frame size are set there).
    IfMsgSocket* messageSocket() const { return m_socket.get(); }
    // Period of the time-out check after the first one (tests shorten it); at least 1 ms.
    void setCheckInterval(qint64 msec) { m_checkInterval = qMax<qint64>(1, msec); }
    // Wall-clock milliseconds used for the time stamps of pending commands.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    int pendingCount() const { return m_commands.size(); }
    bool isPending(const QByteArray& id) const { return m_commands.contains(id); }

    // IfMsgSocketObserver
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void stateChanged(quint32 socketId, int state) override;

private:
    struct Entry
    {
        QIfPtr<IfCmd> cmd;
        QString objectName;
        qint64 stamp = 0;
    };

    enum class Sent { Queued, Refused, NotEncoded };
    // A payload of at most size bytes through write(out, size) -> bytes written or -1; in place when
    // the socket underneath is ours.
    template <class W> Sent sendEncoded(quint32 kind, qint64 size, W write);
    qint64 now() const;
    void sendStatus(const QByteArray& id, int status);
    void receiveNotify(const char* data, quint32 size);
    void receiveRequest(const char* data, quint32 size);
    void receiveReply(const char* data, quint32 size);
    void commandCompleted(QByteArray id);
    void checkTimeouts();
    void failPending();

    QIfPtr<IfMsgSocket> m_socket;
    // The same socket when it is a QMsgSocket (not owned twice: m_socket holds it).
    QMsgSocket* m_direct = nullptr;
    IfCmdSocketObserver* m_observer;
    QCmdSerializer m_serializer;
    qint64 m_timeout = DefaultTimeout;
    qint64 m_checkInterval = DefaultCheckInterval;
    QCoreTask m_timeoutTask;
    QCoreCallback m_callbacks;
    QHash<QByteArray, Entry> m_commands;
    QPeerUser m_peerUser;
    bool m_hidePasswords = true;
    Clock m_clock;
};
