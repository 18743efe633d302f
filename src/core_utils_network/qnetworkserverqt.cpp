#include "qnetworkserverqt.h"

#include "qcmdsocket.h"
#include "qmsgsocketqt.h"

#include <unistd.h>

QNetworkServerQt::QNetworkServerQt(quint32 id, IfAppLog* log, IfIoManager* registry,
    IfTaskScheduler* scheduler, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
    const QSslConfiguration& tls)
    : m_id(id)
    , m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_cmdServerObserver(serverObserver)
    , m_cmdSocketObserver(socketObserver)
    , m_tls(tls)
{
    setState(Unconnected);
}

QNetworkServerQt::QNetworkServerQt(quint32 id, IfMsgServerObserver* serverObserver,
    IfMsgSocketObserver* socketObserver, const QSslConfiguration& tls)
    : m_id(id)
    , m_msgServerObserver(serverObserver)
    , m_msgSocketObserver(socketObserver)
    , m_tls(tls)
{
    setState(Unconnected);
}

QNetworkServerQt::~QNetworkServerQt() = default;

bool QNetworkServerQt::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfNetworkServer, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QNetworkServerQt::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }

int QNetworkServerQt::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    if (m_handlerDepth > 0) {
        if (!m_deletePending) {
            m_deletePending = true;
            deleteLater();
        }
        return 0;
    }
    delete this;
    return 0;
}

const char* QNetworkServerQt::errorString() const
{
    const QString text = QTcpServer::errorString();
    m_error = text.isEmpty() ? m_addressError : text.toLatin1();
    return m_error.constData();
}

void QNetworkServerQt::setState(int state)
{
    m_state = state;
    if (m_msgServerObserver)
        m_msgServerObserver->stateChanged(m_id, state);
    if (m_cmdServerObserver)
        m_cmdServerObserver->stateChanged(m_id, state);
}

bool QNetworkServerQt::listen(quint16 port) { return listenOn(QHostAddress(QHostAddress::AnyIPv4), port); }

bool QNetworkServerQt::listen(const QByteArray& address, quint16 port)
{
    const QHostAddress parsed(QString::fromLatin1(address.trimmed()));
    if (parsed.isNull()) {
        m_addressError = "Not an address: " + address;
        setState(Error);
        return false;
    }
    return listenOn(parsed, port);
}

// Listening is reported only once the port is really taken.
bool QNetworkServerQt::listenOn(const QHostAddress& address, quint16 port)
{
    QIfPtr<QNetworkServerQt> keep(this);
    m_addressError.clear();
    if (!QTcpServer::listen(address, port)) {
        setState(Error);
        return false;
    }
    setState(Listening);
    return true;
}

void QNetworkServerQt::incomingConnection(qintptr descriptor)
{
    ++m_handlerDepth;
    addRef();
    {
        QIfPtr<QMsgSocketQt> socket(new QMsgSocketQt(quint32(descriptor), m_msgSocketObserver, m_tls));
        if (!socket->setAccepted(descriptor)) {
            // Nobody took the connection: it must not stay open.
            ::close(int(descriptor));
            setState(Error);
        } else if (m_msgServerObserver) {
            m_msgServerObserver->newConnection(m_id, socket.get());
        } else {
            // Wrapped once connected: a server-made command socket never runs the time-out check.
            QIfPtr<QCmdSocket> cmd(
                new QCmdSocket(m_log, m_registry, socket.get(), m_scheduler, m_cmdSocketObserver));
            if (m_cmdServerObserver)
                m_cmdServerObserver->newConnection(m_id, cmd.get());
        }
    }
    // Still inside QTcpServer's handler: a last reference dropped here deletes from the event loop.
    --m_handlerDepth;
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0 && !m_deletePending) {
        m_deletePending = true;
        deleteLater();
    }
}

void QNetworkServerQt::close()
{
    QIfPtr<QNetworkServerQt> keep(this);
    QTcpServer::close();
    setState(Closed);
    m_cmdServerObserver = nullptr;
    m_cmdSocketObserver = nullptr;
    m_msgServerObserver = nullptr;
    m_msgSocketObserver = nullptr;
}
