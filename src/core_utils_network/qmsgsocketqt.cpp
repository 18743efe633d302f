#include "qmsgsocketqt.h"

#include "qassert.h"

#include <QtCore/QDebug>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <limits>

namespace {

// A header alone never makes the socket hold more than this; the payload grows as its bytes arrive.
constexpr int ReadChunk = 1048576;

} // namespace

// Keeps the socket alive through a handler and marks that Qt is inside one of its signals, where the
// Qt socket must not be deleted.
class QMsgSocketQt::HandlerScope
{
public:
    explicit HandlerScope(QMsgSocketQt* socket)
        : m_socket(socket)
    {
        ++m_socket->m_handlerDepth;
        m_socket->addRef();
    }
    ~HandlerScope() { m_socket->leaveHandler(); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    QMsgSocketQt* m_socket;
};

QMsgSocketQt::QMsgSocketQt(
    quint32 id, IfMsgSocketObserver* observer, const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_observer(observer)
    , m_id(id)
    , m_sendBuffer(InitialSendBuffer)
{
    if (tls.isNull()) {
        m_socket = new QTcpSocket(this);
    } else {
        m_ssl = new QSslSocket(this);
        m_ssl->setSslConfiguration(tls);
        m_socket = m_ssl;
        connect(m_ssl, &QSslSocket::encrypted, this, &QMsgSocketQt::onEncrypted);
        connect(m_ssl, &QSslSocket::encryptedBytesWritten, this, &QMsgSocketQt::onBytesWritten);
    }
    connect(m_socket, &QAbstractSocket::stateChanged, this, &QMsgSocketQt::onStateChanged);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &QMsgSocketQt::onError);
    connect(m_socket, &QIODevice::readyRead, this, &QMsgSocketQt::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &QMsgSocketQt::onBytesWritten);
}

QMsgSocketQt::~QMsgSocketQt()
{
    // Detached first: closing the Qt socket reports states nobody may hear any more.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
}

bool QMsgSocketQt::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMsgSocket, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QMsgSocketQt::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }

int QMsgSocketQt::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    if (m_handlerDepth > 0) {
        deleteFromEventLoop();
        return 0;
    }
    delete this;
    return 0;
}

// The end of a handler is still inside the Qt socket's signal: a last reference dropped there deletes
// from the event loop.
void QMsgSocketQt::leaveHandler()
{
    --m_handlerDepth;
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        deleteFromEventLoop();
}

void QMsgSocketQt::deleteFromEventLoop()
{
    if (m_deletePending)
        return;
    m_deletePending = true;
    m_observer = nullptr;
    m_sendObserver = nullptr;
    deleteLater();
}

QString QMsgSocketQt::errorString() const { return m_error; }

QString QMsgSocketQt::remoteAddress() const
{
    const QHostAddress address = m_socket->peerAddress();
    return address.isNull() ? QString() : address.toString();
}

quint16 QMsgSocketQt::remotePort() const { return m_socket->peerPort(); }

void QMsgSocketQt::setObserver(IfMsgSocketObserver* observer, quint32 socketId)
{
    m_observer = observer;
    m_id = socketId;
}

void QMsgSocketQt::setSendBufferSize(int bytes) { Q_UNUSED(bytes); }

void QMsgSocketQt::setReceiveBufferSize(int bytes) { m_socket->setReadBufferSize(qMax(0, bytes)); }

void QMsgSocketQt::setSendObserver(IfMsgSocketSendObserver* observer) { m_sendObserver = observer; }

bool QMsgSocketQt::isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

qint64 QMsgSocketQt::queuedBytes() const
{
    qint64 bytes = m_sendBuffer.insertedBytes() + m_socket->bytesToWrite();
    if (m_ssl)
        bytes += m_ssl->encryptedBytesToWrite();
    return bytes;
}

void QMsgSocketQt::setState(int state)
{
    m_state = state;
    if (m_observer)
        m_observer->stateChanged(m_id, state);
}

// The connection cannot go on: report the error and drop the connection, so that a peer that broke
// the protocol cannot keep filling buffers.
void QMsgSocketQt::fail()
{
    if (m_state != Error)
        setState(Error);
    m_socket->abort();
}

void QMsgSocketQt::onStateChanged(QAbstractSocket::SocketState state)
{
    HandlerScope scope(this);
    int mapped = -1;
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        // An error stays the last word about this connection.
        if (m_state != Error)
            mapped = Closed;
        break;
    case QAbstractSocket::ConnectingState:
        mapped = Connecting;
        break;
    case QAbstractSocket::ConnectedState:
        // Also for TLS: QSslSocket holds written data back until the handshake has verified the peer.
        mapped = Connected;
        break;
    default:
        break;
    }
    if (mapped < 0 || mapped == m_state)
        return;
    setState(mapped);
    if (mapped == Connected) {
        // Every frame leaves at once, not held back for the peer's acknowledgement of the last.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writeQueued();
        onReadyRead();
    }
}

void QMsgSocketQt::onError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error);
    HandlerScope scope(this);
    if (m_state == Error)
        return;
    m_error = m_socket->errorString();
    setState(Error);
}

void QMsgSocketQt::onEncrypted()
{
    HandlerScope scope(this);
    writeQueued();
    onReadyRead();
}

void QMsgSocketQt::onReadyRead()
{
    HandlerScope scope(this);
    while (readSome()) { }
}

// One step of the frame reader; false when it cannot go on for now.
bool QMsgSocketQt::readSome()
{
    if (!m_readEnabled || m_state != Connected || !isOpen() || m_deletePending)
        return false;
    if (!m_readingPayload) {
        if (m_socket->bytesAvailable() < QMsgFrame::HeaderSize)
            return false;
        char header[QMsgFrame::HeaderSize];
        if (m_socket->read(header, QMsgFrame::HeaderSize) != QMsgFrame::HeaderSize) {
            m_error = m_socket->errorString();
            fail();
            return false;
        }
        const quint32 kind = QMsgFrame::readU32(header);
        const quint32 size = QMsgFrame::readU32(header + 4);
        if (size > QMsgFrame::MaxSize) {
            qWarning() << "Wrong header " << kind << "," << size;
            m_error = QStringLiteral("Wrong header");
            fail();
            return false;
        }
        m_kind = kind;
        if (size == 0) {
            if (m_observer)
                m_observer->dataReceived(m_id, kind, nullptr, 0);
            return true;
        }
        m_payloadSize = size;
        m_payload.clear();
        m_payload.reserve(int(qMin<quint32>(size, ReadChunk)));
        m_readingPayload = true;
    }
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return false;
    const int have = m_payload.size();
    const qint64 wanted = qMin<qint64>(qint64(m_payloadSize) - have, available);
    m_payload.resize(have + int(wanted));
    if (m_socket->read(m_payload.data() + have, wanted) != wanted) {
        m_error = m_socket->errorString();
        fail();
        return false;
    }
    if (quint32(m_payload.size()) < m_payloadSize)
        return true;
    m_readingPayload = false;
    // The payload is valid during the call only; the buffer is reused for the next frame.
    const QByteArray payload = m_payload;
    m_payload.clear();
    if (m_observer)
        m_observer->dataReceived(m_id, m_kind, payload.constData(), m_payloadSize);
    return true;
}

bool QMsgSocketQt::send(quint32 kind, const void* data, quint32 size)
{
    QIfPtr<QMsgSocketQt> keep(this);
    if (!Q_ASSERTL(size == 0 || data))
        return false;
    const qint64 total = qint64(size) + QMsgFrame::HeaderSize;
    if (total > std::numeric_limits<int>::max() || !m_sendBuffer.reserve(int(total)))
        return false;
    char header[QMsgFrame::HeaderSize];
    QMsgFrame::writeU32(header, kind);
    QMsgFrame::writeU32(header + 4, size);
    m_sendBuffer.write(header, QMsgFrame::HeaderSize);
    if (size > 0)
        m_sendBuffer.write(data, int(size));
    if (m_sendObserver && !m_sendFull && queuedBytes() >= SendFullLevel) {
        m_sendFull = true;
        m_sendObserver->sendBufferFull(m_id);
    }
    // Queued frames go out once the connection is up.
    if (m_state != Connected)
        return true;
    return writeQueued();
}

// Hands queued bytes to the Qt socket while it holds less than its level.
bool QMsgSocketQt::writeQueued()
{
    while (m_state == Connected && isOpen() && m_sendBuffer.insertedBytes() > 0
        && m_socket->bytesToWrite() < SocketWriteLevel) {
        const int run = m_sendBuffer.bytesToUse();
        if (run <= 0)
            break;
        const qint64 written = m_socket->write(m_sendBuffer.dataBegin(), qMin<qint64>(run, SocketWriteLevel));
        if (written < 0) {
            m_error = m_socket->errorString();
            fail();
            return false;
        }
        if (written == 0)
            break;
        m_sendBuffer.consume(int(written));
    }
    checkSendEmpty();
    return m_state != Error;
}

void QMsgSocketQt::checkSendEmpty()
{
    if (!m_sendFull || queuedBytes() != 0)
        return;
    m_sendFull = false;
    if (m_sendObserver)
        m_sendObserver->sendBufferEmpty(m_id);
}

void QMsgSocketQt::onBytesWritten()
{
    HandlerScope scope(this);
    writeQueued();
}

void QMsgSocketQt::connectToHost(const QByteArray& host, quint16 port)
{
    QIfPtr<QMsgSocketQt> keep(this);
    if (m_state == Connecting || m_state == Connected)
        return;
    m_readingPayload = false;
    m_payload.clear();
    m_error.clear();
    setState(Connecting);
    if (m_state != Connecting)
        return;
    const QString name = QString::fromLatin1(host.trimmed());
    if (m_ssl)
        m_ssl->connectToHostEncrypted(name, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    else
        m_socket->connectToHost(name, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QMsgSocketQt::setAccepted(qintptr descriptor)
{
    QIfPtr<QMsgSocketQt> keep(this);
    if (!m_socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite))
        return false;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_ssl)
        m_ssl->startServerEncryption();
    if (m_state != Connected) {
        setState(Connected);
        writeQueued();
    }
    return true;
}

void QMsgSocketQt::setReadEnabled(bool enabled)
{
    if (enabled == m_readEnabled)
        return;
    m_readEnabled = enabled;
    // What arrived meanwhile is read from the event loop, not inside the caller's call.
    if (enabled)
        QMetaObject::invokeMethod(this, &QMsgSocketQt::onReadyRead, Qt::QueuedConnection);
}

void QMsgSocketQt::disconnectFromHost()
{
    QIfPtr<QMsgSocketQt> keep(this);
    m_sendObserver = nullptr;
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        m_observer = nullptr;
        return;
    }
    // A graceful close still delivers everything queued.
    while (isOpen() && m_state == Connected && m_sendBuffer.insertedBytes() > 0) {
        const int run = m_sendBuffer.bytesToUse();
        const qint64 written = run > 0 ? m_socket->write(m_sendBuffer.dataBegin(), run) : 0;
        if (written <= 0)
            break;
        m_sendBuffer.consume(int(written));
    }
    m_socket->disconnectFromHost();
}

void QMsgSocketQt::abort()
{
    QIfPtr<QMsgSocketQt> keep(this);
    m_sendObserver = nullptr;
    m_socket->abort();
    if (m_state != Error && m_state != Closed)
        setState(Closed);
    m_observer = nullptr;
}
