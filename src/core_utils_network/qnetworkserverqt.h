#pragma once

#include "ifcmdsocket.h"

#include <QtCore/QByteArray>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>

#include <atomic>

class IfAppLog;
class IfIoManager;
class IfTaskScheduler;

// A listener on the Qt network thread. Every accepted connection becomes a QMsgSocketQt under its
// native descriptor as identifier, handed to the observer as it is or wrapped in a command socket.
// With a TLS configuration the accepted sockets start the server handshake.
class QNetworkServerQt : public QTcpServer, public IfNetworkServer
{
    Q_OBJECT

public:
    // Command variant.
    QNetworkServerQt(quint32 id, IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler,
        IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
        const QSslConfiguration& tls = QSslConfiguration());
    // Message variant.
    QNetworkServerQt(quint32 id, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver,
        const QSslConfiguration& tls = QSslConfiguration());
    ~QNetworkServerQt() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    // The last release inside the accept handler deletes later, from the event loop.
    int release() override;
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }

    quint32 id() const override { return m_id; }
    // Every IPv4 address.
    bool listen(quint16 port) override;
    bool listen(const QByteArray& address, quint16 port) override;
    quint16 port() const override { return serverPort(); }
    int state() const override { return m_state; }
    void close() override;
    const char* errorString() const override;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool listenOn(const QHostAddress& address, quint16 port);
    void setState(int state);

    std::atomic<int> m_refCount { 0 };
    int m_handlerDepth = 0;
    bool m_deletePending = false;
    quint32 m_id;
    IfAppLog* m_log = nullptr;
    IfIoManager* m_registry = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
    IfCmdServerObserver* m_cmdServerObserver = nullptr;
    IfCmdSocketObserver* m_cmdSocketObserver = nullptr;
    IfMsgServerObserver* m_msgServerObserver = nullptr;
    IfMsgSocketObserver* m_msgSocketObserver = nullptr;
    int m_state = Unconnected;
    QSslConfiguration m_tls;
    QByteArray m_addressError;
    mutable QByteArray m_error;
};
