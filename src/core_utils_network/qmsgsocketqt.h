#pragma once

#include "ifmsgsocket.h"
#include "channels/qcyclicbuffer.h"
#include "qmsgframe.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QSslConfiguration>

#include <atomic>

class QTcpSocket;
class QSslSocket;

// Framed messages over a QTcpSocket, or a QSslSocket when a TLS configuration is given, on the Qt
// thread that made it. Same frame as the Asio socket; the receiver takes any kind and sizes up to the
// frame limit, 0 included. Outgoing frames wait in the send buffer and are handed to the Qt socket a
// bounded amount at a time, so the send observer sees the real backlog.
class QMsgSocketQt : public QObject, public IfMsgSocket
{
    Q_OBJECT

public:
    static constexpr int SendFullLevel = 2097152;
    static constexpr int InitialSendBuffer = 65536;
    // At most this much waits inside the Qt socket; the rest stays in the send buffer.
    static constexpr qint64 SocketWriteLevel = 262144;

    // A null configuration makes a plain TCP socket.
    QMsgSocketQt(quint32 id, IfMsgSocketObserver* observer,
        const QSslConfiguration& tls = QSslConfiguration(), QObject* parent = nullptr);
    ~QMsgSocketQt() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    // The last release inside one of the socket's own signal handlers deletes later, from the event loop.
    int release() override;
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }

    quint32 id() const override { return m_id; }
    int state() const override { return m_state; }
    QString errorString() const override;
    QString remoteAddress() const override;
    quint16 remotePort() const override;
    void setObserver(IfMsgSocketObserver* observer, quint32 socketId) override;
    void setSendBufferSize(int bytes) override;
    void setReceiveBufferSize(int bytes) override;
    bool send(quint32 kind, const void* data, quint32 size) override;
    void connectToHost(const QByteArray& host, quint16 port) override;
    void setReadEnabled(bool enabled) override;
    void setSendObserver(IfMsgSocketSendObserver* observer) override;
    void disconnectFromHost() override;
    void abort() override;

    // The server side: takes an accepted descriptor as an open, connected socket and, with TLS, starts
    // the server handshake. False when Qt refuses the descriptor.
    bool setAccepted(qintptr descriptor);
    bool usesTls() const { return m_ssl != nullptr; }
    bool isReadingPayload() const { return m_readingPayload; }
    // Bytes not yet handed to the system: the send buffer and what waits inside the Qt socket.
    qint64 queuedBytes() const;

private:
    class HandlerScope;

    void leaveHandler();
    void deleteFromEventLoop();
    void onStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError error);
    void onEncrypted();
    void onReadyRead();
    void onBytesWritten();
    void setState(int state);
    void fail();
    bool readSome();
    bool writeQueued();
    void checkSendEmpty();
    bool isOpen() const;

    std::atomic<int> m_refCount { 0 };
    int m_handlerDepth = 0;
    bool m_deletePending = false;
    IfMsgSocketObserver* m_observer;
    IfMsgSocketSendObserver* m_sendObserver = nullptr;
    quint32 m_id;
    int m_state = Unconnected;
    QString m_error;
    QTcpSocket* m_socket = nullptr;
    QSslSocket* m_ssl = nullptr;
    QCyclicBuffer m_sendBuffer;
    bool m_sendFull = false;
    bool m_readEnabled = true;
    quint32 m_kind = 0;
    quint32 m_payloadSize = 0;
    QByteArray m_payload;
    bool m_readingPayload = false;
};
