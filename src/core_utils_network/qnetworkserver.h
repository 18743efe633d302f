#pragma once

#include "ifcmdsocket.h"

#include <QtCore/QByteArray>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

namespace boost {
namespace asio {
namespace ssl {
class context;
}
} // namespace asio
} // namespace boost

class IfAppLog;
class IfIoManager;
class IfTaskScheduler;
class QMsgSocket;

// A TCP listener on the network thread. It hands every accepted connection to its observer, as a
// message socket already bound to the message-socket observer or wrapped in a command socket.
class QNetworkServer : public QRefCounted<IfNetworkServer>
{
public:
    // Command variant.
    QNetworkServer(quint32 id, boost::asio::io_context& io, IfAppLog* log, IfIoManager* registry,
        IfTaskScheduler* scheduler, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver);
    // Message variant.
    QNetworkServer(quint32 id, boost::asio::io_context& io, IfMsgServerObserver* serverObserver,
        IfMsgSocketObserver* socketObserver);
    ~QNetworkServer() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    quint32 id() const override { return m_id; }
    // Dual stack: an IPv6 acceptor with the IPv6-only option off, so IPv4 clients come in too.
    bool listen(quint16 port) override;
    bool listen(const QByteArray& address, quint16 port) override;
    // The port given to listen, or the one the system picked for port 0.
    quint16 port() const override { return m_port; }
    int state() const override { return m_state; }
    void close() override;
    const char* errorString() const override { return m_error.constData(); }
    // Accepted connections speak TLS with this context (set before listening).
    void setTls(std::shared_ptr<boost::asio::ssl::context> context) { m_tlsContext = std::move(context); }

private:
    bool listenOn(const boost::asio::ip::tcp::endpoint& endpoint);
    void setState(int state);
    void errorPath(const boost::system::error_code& error);
    void startAccept();
    void handOver(QMsgSocket* socket);

    quint32 m_id;
    quint32 m_nextSocketId = 1;
    quint16 m_port = 0;
    QByteArray m_error;
    int m_state = Unconnected;
    boost::asio::io_context& m_io;
    IfAppLog* m_log = nullptr;
    IfIoManager* m_registry = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
    IfCmdServerObserver* m_cmdServerObserver = nullptr;
    IfCmdSocketObserver* m_cmdSocketObserver = nullptr;
    IfMsgServerObserver* m_msgServerObserver = nullptr;
    IfMsgSocketObserver* m_msgSocketObserver = nullptr;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::shared_ptr<boost::asio::ssl::context> m_tlsContext;
};
