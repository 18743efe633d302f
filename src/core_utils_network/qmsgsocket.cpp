#include "qmsgsocket.h"

#include "qassert.h"
#include "qbinsplice.h"

#include <QtCore/QDebug>
#include <QtCore/QObject>

#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <limits>

namespace {

// A header alone never makes the socket hold more than this; a larger payload grows as its bytes
// arrive. Frames up to this size are read straight into place, without a copy.
constexpr size_t ReadChunk = 4194304;
// The input buffer of a socket between large frames, and what one read asks for beyond the frame
// being read: what is left of the next frames after a burst is moved to the front, at most this.
constexpr size_t InputBuffer = 65536;

// The system's semaphore time-out (ERROR_SEM_TIMEOUT on Windows).
constexpr int SemaphoreTimeout = 121;

} // namespace

struct QMsgSocket::Tls
{
    Tls(boost::asio::ip::tcp::socket& socket, boost::asio::ssl::context& context, boost::asio::io_context& io)
        : stream(socket, context)
        , timer(io)
    {
    }
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> stream;
    boost::asio::steady_timer timer;
    bool handshakeDone = false;
};

QMsgSocket::QMsgSocket(quint32 id, boost::asio::io_context& io, IfMsgSocketObserver* observer)
    : m_id(id)
    , m_observer(observer)
    , m_io(io)
    , m_socket(io)
    , m_resolver(io)
    , m_sendBuffer(InitialSendBuffer)
{
}

QMsgSocket::~QMsgSocket()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

void QMsgSocket::setTls(std::shared_ptr<boost::asio::ssl::context> context)
{
    m_tlsContext = std::move(context);
}

void QMsgSocket::asyncReadSome(char* data, std::size_t size, Handler handler)
{
    if (m_tls)
        m_tls->stream.async_read_some(boost::asio::buffer(data, size), std::move(handler));
    else
        m_socket.async_read_some(boost::asio::buffer(data, size), std::move(handler));
}

void QMsgSocket::asyncWrite(const std::vector<boost::asio::const_buffer>& buffers, Handler handler)
{
    if (m_tls)
        boost::asio::async_write(m_tls->stream, buffers, std::move(handler));
    else
        boost::asio::async_write(m_socket, buffers, std::move(handler));
}

void QMsgSocket::closeTcp()
{
    boost::system::error_code ec;
    if (m_tls)
        m_tls->timer.cancel(ec);
    m_socket.cancel(ec);
    m_socket.close(ec);
}

void QMsgSocket::startHandshake(bool server, std::function<void(bool)> done)
{
    m_tls.reset(new Tls(m_socket, *m_tlsContext, m_io));
    if (!server) {
        // The name the client asked for, for the server's choice of certificate and for the check.
        SSL_set_tlsext_host_name(m_tls->stream.native_handle(), m_host.c_str());
        m_tls->stream.set_verify_mode(boost::asio::ssl::verify_peer);
        m_tls->stream.set_verify_callback(boost::asio::ssl::host_name_verification(m_host));
    }
    QIfPtr<QMsgSocket> self(this);
    m_tls->timer.expires_after(std::chrono::milliseconds(HandshakeTimeoutMsec));
    m_tls->timer.async_wait([self](const boost::system::error_code& error) {
        QMsgSocket* s = self.get();
        if (!error && s->m_tls && !s->m_tls->handshakeDone) {
            boost::system::error_code ignored;
            s->m_socket.cancel(ignored);
            s->m_socket.close(ignored);
        }
    });
    const auto side = server ? boost::asio::ssl::stream_base::server : boost::asio::ssl::stream_base::client;
    m_tls->stream.async_handshake(side,
        [self, done](const boost::system::error_code& error) {
            QMsgSocket* s = self.get();
            if (!s->m_tls)
                return;
            s->m_tls->handshakeDone = true;
            boost::system::error_code ignored;
            s->m_tls->timer.cancel(ignored);
            if (error && s->isOpen()) {
                s->errorPath(error);
                s->closeTcp();
            } else if (error) {
                s->errorPath(boost::asio::error::timed_out);
            }
            done(!error && s->isOpen());
        });
}

bool QMsgSocket::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMsgSocket, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

QString QMsgSocket::remoteAddress() const
{
    // Asked for every message a peer sends: read once per connection, while it is open.
    if (isOpen() && !m_remoteAddress.isEmpty())
        return m_remoteAddress;
    boost::system::error_code ec;
    const auto endpoint = m_socket.remote_endpoint(ec);
    if (ec)
        return QString();
    const std::string text = endpoint.address().to_string(ec);
    if (ec)
        return QString();
    const QString address = QString::fromStdString(text);
    if (isOpen())
        m_remoteAddress = address;
    return address;
}

quint16 QMsgSocket::remotePort() const
{
    boost::system::error_code ec;
    const auto endpoint = m_socket.remote_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void QMsgSocket::setObserver(IfMsgSocketObserver* observer, quint32 socketId)
{
    m_observer = observer;
    m_id = socketId;
}

void QMsgSocket::setSendBufferSize(int bytes)
{
    boost::system::error_code ec;
    m_socket.set_option(boost::asio::socket_base::send_buffer_size(bytes), ec);
    if (ec)
        errorPath(ec);
}

void QMsgSocket::setReceiveBufferSize(int bytes)
{
    boost::system::error_code ec;
    m_socket.set_option(boost::asio::socket_base::receive_buffer_size(bytes), ec);
    if (ec)
        errorPath(ec);
}

void QMsgSocket::setSendObserver(IfMsgSocketSendObserver* observer)
{
    m_sendObserver = observer;
}

void QMsgSocket::setState(int state)
{
    m_state = state;
    if (m_observer)
        m_observer->stateChanged(m_id, state);
}

void QMsgSocket::errorPath(const boost::system::error_code& error, const QString& what)
{
    if (m_state == Closed)
        return;
    if (error == boost::asio::error::eof)
        m_error = QObject::tr("Connection closed !");
    else if (error.value() == SemaphoreTimeout && error.category() == boost::system::system_category())
        m_error = QObject::tr("Connection timeout period has expired !");
    else
        m_error = QString::fromLocal8Bit(error.message().c_str());
    if (!what.isEmpty())
        m_error = what + QStringLiteral(": ") + m_error;
    if (m_state != Error)
        setState(Error);
}

bool QMsgSocket::send(quint32 kind, const void* data, quint32 size)
{
    if (!Q_ASSERTL(size == 0 || data))
        return false;
    return sendFrame(kind, size, [data, size](char* payload) {
        if (size > 0)
            std::memcpy(payload, data, size);
        return qint64(size);
    });
}

bool QMsgSocket::sendFrame(quint32 kind, quint32 maxSize, const std::function<qint64(char*)>& fill)
{
    QIfPtr<QMsgSocket> keep(this);
    // Closing after the queued frames: nothing new joins them.
    if (m_closeAfterWrite)
        return false;
    const qint64 total = qint64(maxSize) + QMsgFrame::HeaderSize;
    char* frame = nullptr;
    if (Q_ASSERTL(total <= std::numeric_limits<int>::max() && m_sendBuffer.reserve(int(total))))
        frame = m_sendBuffer.writeTarget(int(total));
    if (!frame) {
        abort();
        return false;
    }
    // Nothing counts as queued until the payload is complete: a failed fill leaves no trace.
    char* payload = frame + QMsgFrame::HeaderSize;
    QBinSplices splices(payload, payload + maxSize);
    qint64 size = 0;
    {
        QBinSplices::Scope splicing(&splices);
        size = fill(payload);
    }
    if (size < 0 || size > qint64(maxSize))
        return false;
    QMsgFrame::writeU32(frame, kind);
    QMsgFrame::writeU32(frame + 4, quint32(size));
    // The room of a spliced array is sent from the array; stream offsets, unlike pointers, survive
    // the buffer moving its data when it grows.
    const qint64 frameAt = m_sentTotal + m_sendBuffer.insertedBytes();
    for (const QBinSplices::Splice& splice : splices.taken()) {
        if (splice.at + splice.bytes.size() <= payload + size)
            m_splices.push_back({ frameAt + (splice.at - frame), splice.bytes });
    }
    m_sendBuffer.commit(int(size) + QMsgFrame::HeaderSize);
    if (m_sendObserver && !m_sendFull && m_sendBuffer.insertedBytes() >= SendFullLevel) {
        m_sendFull = true;
        m_sendObserver->sendBufferFull(m_id);
    }
    startWrite();
    return true;
}

void QMsgSocket::startWrite()
{
    // While a burst of frames is delivered, what the observer sends in reply (acknowledgements,
    // statuses) collects and leaves in one write after it.
    if (m_delivering)
        return;
    if (m_sendBuffer.insertedBytes() == 0 || !isOpen() || !m_writerIdle
        || (m_state != Connected && !m_closeAfterWrite))
        return;
    const int length = m_sendBuffer.bytesToUse();
    if (length <= 0)
        return;
    m_writerIdle = false;
    // The run at the front of the send buffer, with the room of each spliced array taken from the
    // array: one gathering write.
    const char* base = m_sendBuffer.dataBegin();
    const qint64 from = m_sentTotal;
    const qint64 to = from + length;
    qint64 at = from;
    m_writeBuffers.clear();
    for (const Splice& splice : m_splices) {
        if (splice.at >= to)
            break;
        const qint64 start = qMax(splice.at, at);
        const qint64 stop = qMin(splice.at + splice.bytes.size(), to);
        if (stop <= start)
            continue;
        if (start > at)
            m_writeBuffers.emplace_back(base + (at - from), size_t(start - at));
        m_writeBuffers.emplace_back(splice.bytes.constData() + (start - splice.at), size_t(stop - start));
        at = stop;
    }
    if (at < to)
        m_writeBuffers.emplace_back(base + (at - from), size_t(to - at));
    QIfPtr<QMsgSocket> self(this);
    asyncWrite(m_writeBuffers,
        [self](const boost::system::error_code& error, std::size_t written) {
            QMsgSocket* s = self.get();
            s->m_writerIdle = true;
            if (error) {
                s->errorPath(error);
                if (s->m_closeAfterWrite)
                    s->finishClose();
                return;
            }
            s->m_sendBuffer.consume(int(written));
            s->m_sentTotal += qint64(written);
            while (!s->m_splices.empty()
                && s->m_splices.front().at + s->m_splices.front().bytes.size() <= s->m_sentTotal)
                s->m_splices.pop_front();
            if (s->m_closeAfterWrite && s->m_sendBuffer.insertedBytes() == 0) {
                s->finishClose();
                return;
            }
            if (s->m_sendFull && s->m_sendBuffer.insertedBytes() == 0) {
                s->m_sendFull = false;
                if (s->m_sendObserver)
                    s->m_sendObserver->sendBufferEmpty(s->m_id);
            }
            s->startWrite();
        });
}

void QMsgSocket::connectToHost(const QByteArray& host, quint16 port)
{
    QIfPtr<QMsgSocket> keep(this);
    if (m_state == Connecting || m_state == Connected)
        return;
    m_host = host.trimmed().toStdString();
    m_remoteAddress.clear();
    setState(Connecting);
    if (m_state != Connecting)
        return;
    QIfPtr<QMsgSocket> self(this);
    m_resolver.async_resolve(host.trimmed().toStdString(), std::to_string(port),
        boost::asio::ip::tcp::resolver::address_configured,
        [self](const boost::system::error_code& error, Results results) {
            QMsgSocket* s = self.get();
            if (s->m_state != Connecting)
                return;
            if (error || results.empty()) {
                // The resolver's words ("Host not found (authoritative)") do not say which name failed.
                s->errorPath(error ? error : boost::asio::error::host_not_found,
                    QObject::tr("No address for the host name \"%1\"").arg(QString::fromStdString(s->m_host)));
                return;
            }
            s->tryConnect(results, results.begin());
        });
}

void QMsgSocket::tryConnect(Results results, Results::iterator it)
{
    QIfPtr<QMsgSocket> self(this);
    m_socket.async_connect(it->endpoint(), [self, results, it](const boost::system::error_code& error) {
        QMsgSocket* s = self.get();
        if (s->m_state != Connecting)
            return;
        if (!error) {
            s->connected();
            return;
        }
        auto next = it;
        ++next;
        if (next == results.end()) {
            // "Connection refused" alone names neither the host nor the port.
            s->errorPath(error,
                QObject::tr("No connection to %1 port %2")
                    .arg(QString::fromStdString(s->m_host))
                    .arg(it->endpoint().port()));
            return;
        }
        boost::system::error_code ignored;
        s->m_socket.close(ignored);
        s->tryConnect(results, next);
    });
}

// The receive buffer is left to the kernel, which grows it with the connection's needs; a fixed
// 512 KiB turned that off and cut large transfers by a fifth (docs/benchmarks.md).
void QMsgSocket::setNoDelay()
{
    // Every frame leaves at once: without this a frame's short last segment waits for the peer's
    // acknowledgement. Not every stream takes the option (a local socket pair); nothing depends on it.
    boost::system::error_code ignored;
    m_socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
}

void QMsgSocket::connected()
{
    setNoDelay();
    if (m_tlsContext) {
        QIfPtr<QMsgSocket> self(this);
        startHandshake(false, [self](bool ok) {
            if (ok && self->m_state == Connecting)
                self->becomeConnected();
        });
        return;
    }
    becomeConnected();
}

void QMsgSocket::becomeConnected()
{
    QIfPtr<QMsgSocket> keep(this);
    m_remoteAddress.clear();
    setState(Connected);
    startWrite();
    if (!m_readPending)
        readHeader();
}

void QMsgSocket::startAccepted(std::function<void(bool)> ready)
{
    QIfPtr<QMsgSocket> keep(this);
    setNoDelay();
    if (m_tlsContext) {
        QIfPtr<QMsgSocket> self(this);
        startHandshake(true, [self, ready](bool ok) {
            if (ok)
                self->becomeConnected();
            if (ready)
                ready(ok);
        });
        return;
    }
    becomeConnected();
    if (ready)
        ready(true);
}

void QMsgSocket::setReadEnabled(bool enabled)
{
    QIfPtr<QMsgSocket> keep(this);
    if (enabled == m_readEnabled)
        return;
    m_readEnabled = enabled;
    if (!m_readPending)
        readHeader();
}

void QMsgSocket::readHeader()
{
    if (!isOpen() || m_state != Connected || !m_readEnabled) {
        m_readPending = false;
        return;
    }
    m_readPending = true;
    // Frames that arrived with the last read (reading was disabled in between) go first.
    if (!processInput())
        return;
    readMore();
}

void QMsgSocket::readMore()
{
    const size_t have = m_inEnd;
    size_t frameEnd = 0;
    if (have >= size_t(QMsgFrame::HeaderSize))
        frameEnd = QMsgFrame::HeaderSize + size_t(QMsgFrame::readU32(m_in.data() + 4));
    // A large frame gets a buffer that holds it whole, so that its payload is read into place; a
    // payload beyond the chunk size grows as its bytes arrive.
    size_t capacity = qMax(m_in.capacity(), InputBuffer);
    if (frameEnd > capacity)
        capacity = qMax(capacity, qMin(frameEnd, qMax(ReadChunk, 2 * have)));
    if (capacity != m_in.capacity()) {
        QLendableBuffer grown(capacity);
        if (have > 0)
            std::memcpy(grown.data(), m_in.data(), have);
        m_in = std::move(grown);
    }
    // Beyond the frame being read at most one input buffer more, so what is left over stays small.
    const size_t limit = qMin(m_in.capacity(), qMax(frameEnd, have) + InputBuffer);
    QIfPtr<QMsgSocket> self(this);
    asyncReadSome(m_in.data() + have, limit - have,
        [self](const boost::system::error_code& error, std::size_t read) { self->inputRead(error, read); });
}

void QMsgSocket::inputRead(const boost::system::error_code& error, std::size_t read)
{
    if (error) {
        m_readPending = false;
        errorPath(error);
        return;
    }
    m_inEnd += read;
    if (!processInput())
        return;
    readMore();
}

bool QMsgSocket::processInput()
{
    QIfPtr<QMsgSocket> keep(this);
    m_delivering = true;
    size_t at = 0;
    bool reading = true;
    while (reading && m_inEnd - at >= size_t(QMsgFrame::HeaderSize)) {
        const char* frame = m_in.data() + at;
        quint32 kind = 0;
        quint32 size = 0;
        if (!QMsgFrame::parseHeader(frame, &kind, &size) || size > m_maxFrameSize) {
            m_readPending = false;
            m_inEnd = 0;
            m_delivering = false;
            // The peer's fault, not ours: a warning, and the connection ends in Error so that a
            // client that reconnects after errors does so here too.
            qWarning() << "Wrong header " << kind << "," << size;
            m_error = QStringLiteral("Wrong header");
            if (m_state != Error)
                setState(Error);
            abort();
            return false;
        }
        if (m_inEnd - at < QMsgFrame::HeaderSize + size_t(size))
            break;
        at += QMsgFrame::HeaderSize + size_t(size);
        m_kind = kind;
        {
            // A large byte array of the message may keep its bytes in this buffer.
            QLendableBuffer::Scope lending(&m_in);
            deliver(size > 0 ? frame + QMsgFrame::HeaderSize : nullptr, size);
        }
        // Disabling takes effect after the message being delivered.
        reading = isOpen() && m_state == Connected && m_readEnabled;
    }
    // What is left is the start of the next frame, never more than one read beyond a frame.
    if (m_in.isLent()) {
        // A delivered message holds part of the buffer: the rest moves to a new one.
        QLendableBuffer rest(at < m_inEnd ? m_in.capacity() : 0);
        if (at < m_inEnd)
            std::memcpy(rest.data(), m_in.data() + at, m_inEnd - at);
        m_in = std::move(rest);
        m_inEnd -= at;
    } else if (at > 0) {
        if (at < m_inEnd)
            std::memmove(m_in.data(), m_in.data() + at, m_inEnd - at);
        m_inEnd -= at;
    }
    if (m_inEnd == 0 && m_in.capacity() > ReadChunk + InputBuffer)
        m_in = QLendableBuffer();
    m_delivering = false;
    startWrite();
    if (!reading || !isOpen() || m_state != Connected) {
        m_readPending = false;
        return false;
    }
    return true;
}

void QMsgSocket::deliver(const char* data, quint32 size)
{
    if (m_observer)
        m_observer->dataReceived(m_id, m_kind, data, size);
}

void QMsgSocket::disconnectFromHost()
{
    QIfPtr<QMsgSocket> keep(this);
    if (!isOpen()) {
        m_observer = nullptr;
        return;
    }
    // What was sent last (a refusal, a final status) must still reach the peer: the owner hears of
    // the close now, the queued frames go out in the background and the connection closes after them.
    if (m_state == Connected && m_sendBuffer.insertedBytes() > 0) {
        m_closeAfterWrite = true;
        m_sendObserver = nullptr;
        m_resolver.cancel();
        setState(Closed);
        m_observer = nullptr;
        startWrite();
        return;
    }
    boost::system::error_code ec;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    if (ec)
        errorPath(ec);
    abort();
}

void QMsgSocket::finishClose()
{
    m_closeAfterWrite = false;
    boost::system::error_code ec;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    m_socket.cancel(ec);
    m_socket.close(ec);
}

void QMsgSocket::setMaxFrameSize(quint32 bytes)
{
    m_maxFrameSize = qMin(bytes, QMsgFrame::MaxSize);
}

void QMsgSocket::abort()
{
    m_closeAfterWrite = false;
    QIfPtr<QMsgSocket> keep(this);
    m_sendObserver = nullptr;
    m_resolver.cancel();
    boost::system::error_code ec;
    m_socket.cancel(ec);
    ec.clear();
    m_socket.close(ec);
    if (m_state != Error) {
        if (ec)
            errorPath(ec);
        else if (m_state != Closed)
            setState(Closed);
    }
    m_observer = nullptr;
}
