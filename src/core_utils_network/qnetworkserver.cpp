#include "qnetworkserver.h"

#include "qcmdsocket.h"
#include "qmsgsocket.h"

#include <boost/asio/ip/v6_only.hpp>

using boost::asio::ip::tcp;

QNetworkServer::QNetworkServer(quint32 id, boost::asio::io_context& io, IfAppLog* log, IfIoManager* registry,
    IfTaskScheduler* scheduler, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver)
    : m_id(id)
    , m_io(io)
    , m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_cmdServerObserver(serverObserver)
    , m_cmdSocketObserver(socketObserver)
    , m_acceptor(io)
{
}

QNetworkServer::QNetworkServer(
    quint32 id, boost::asio::io_context& io, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver)
    : m_id(id)
    , m_io(io)
    , m_msgServerObserver(serverObserver)
    , m_msgSocketObserver(socketObserver)
    , m_acceptor(io)
{
}

QNetworkServer::~QNetworkServer()
{
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
}

bool QNetworkServer::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfNetworkServer, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

void QNetworkServer::setState(int state)
{
    m_state = state;
    if (m_msgServerObserver)
        m_msgServerObserver->stateChanged(m_id, state);
    else if (m_cmdServerObserver)
        m_cmdServerObserver->stateChanged(m_id, state);
}

void QNetworkServer::errorPath(const boost::system::error_code& error)
{
    m_error = QByteArray::fromStdString(error.message());
    if (m_state != Error)
        setState(Error);
}

bool QNetworkServer::listen(quint16 port)
{
    QIfPtr<QNetworkServer> keep(this);
    m_port = port;
    boost::system::error_code ec;
    m_acceptor.open(tcp::v6(), ec);
    if (ec) {
        errorPath(ec);
        return false;
    }
    boost::system::error_code ignored;
    m_acceptor.set_option(boost::asio::ip::v6_only(false), ignored);
    return listenOn(tcp::endpoint(tcp::v6(), port));
}

bool QNetworkServer::listen(const QByteArray& address, quint16 port)
{
    QIfPtr<QNetworkServer> keep(this);
    m_port = port;
    boost::system::error_code ec;
    const std::string text = address.toStdString();
    boost::asio::ip::address parsed = boost::asio::ip::make_address_v6(text, ec);
    if (ec) {
        ec.clear();
        parsed = boost::asio::ip::make_address_v4(text, ec);
    }
    if (ec) {
        errorPath(ec);
        return false;
    }
    const tcp::endpoint endpoint(parsed, port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        errorPath(ec);
        return false;
    }
    return listenOn(endpoint);
}

bool QNetworkServer::listenOn(const tcp::endpoint& endpoint)
{
    boost::system::error_code ec;
    // Before bind, or it has no effect: a port whose last connections are in TIME_WAIT is free again.
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (ec) {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        errorPath(ec);
        return false;
    }
    m_port = m_acceptor.local_endpoint(ec).port();
    setState(Listening);
    m_acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
        errorPath(ec);
        return false;
    }
    startAccept();
    return true;
}

void QNetworkServer::startAccept()
{
    // With TLS the socket is handed over only after its handshake, so it reports nothing before.
    IfMsgSocketObserver* observer = m_tlsContext ? nullptr : m_msgSocketObserver;
    QIfPtr<QMsgSocket> socket(new QMsgSocket(m_nextSocketId++, m_io, observer));
    if (m_tlsContext)
        socket->setTls(m_tlsContext);
    QIfPtr<QNetworkServer> self(this);
    m_acceptor.async_accept(socket->tcpSocket(), [self, socket](const boost::system::error_code& error) {
        QNetworkServer* s = self.get();
        if (error) {
            if (error != boost::asio::error::operation_aborted && s->m_state == Listening)
                s->errorPath(error);
            return;
        }
        if (s->m_tlsContext) {
            socket->startAccepted([self, socket](bool ok) {
                if (ok)
                    self->handOver(socket.get());
            });
        } else {
            socket->startAccepted();
            s->handOver(socket.get());
        }
        if (s->m_state == Listening)
            s->startAccept();
    });
}

void QNetworkServer::handOver(QMsgSocket* socket)
{
    if (m_msgServerObserver) {
        socket->setObserver(m_msgSocketObserver, socket->id());
        m_msgServerObserver->newConnection(m_id, socket);
    } else if (m_cmdServerObserver) {
        // Wrapped once connected: a server-made command socket never runs the time-out check.
        QIfPtr<QCmdSocket> cmd(new QCmdSocket(m_log, m_registry, socket, m_scheduler, m_cmdSocketObserver));
        m_cmdServerObserver->newConnection(m_id, cmd.get());
    } else {
        // Closed meanwhile: nobody takes the connection.
        socket->abort();
    }
}

void QNetworkServer::close()
{
    QIfPtr<QNetworkServer> keep(this);
    boost::system::error_code ec;
    m_acceptor.cancel(ec);
    ec.clear();
    m_acceptor.close(ec);
    if (ec)
        errorPath(ec);
    else if (m_state != Closed)
        setState(Closed);
    m_cmdServerObserver = nullptr;
    m_cmdSocketObserver = nullptr;
    m_msgServerObserver = nullptr;
    m_msgSocketObserver = nullptr;
}
