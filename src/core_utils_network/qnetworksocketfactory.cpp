#include "qnetworksocketfactory.h"

#include "qassert.h"
#include "qcmdsocket.h"
#include "qmsgsocket.h"
#include "qnetworkserver.h"

QNetworkSocketFactory::QNetworkSocketFactory(
    IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, boost::asio::io_context& io)
    : m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_io(io)
{
}

bool QNetworkSocketFactory::create(quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(m_context!=0))
        return false;
    auto* socket = new QMsgSocket(socketId, m_io, observer);
    if (tls)
        socket->setTls(m_context);
    socket->addRef();
    *out = socket;
    return true;
}

bool QNetworkSocketFactory::create(quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    QIfPtr<IfMsgSocket> socket;
    if (!create(socketId, static_cast<IfMsgSocketObserver*>(nullptr), socket.out(), tls)) {
        *out = nullptr;
        return false;
    }
    auto* cmd = new QCmdSocket(m_log, m_registry, socket.get(), m_scheduler, observer);
    cmd->addRef();
    *out = cmd;
    return true;
}

QNetworkServerFactory::QNetworkServerFactory(
    IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, boost::asio::io_context& io)
    : m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_io(io)
{
}

bool QNetworkServerFactory::create(quint32 serverId, IfCmdServerObserver* serverObserver,
    IfCmdSocketObserver* socketObserver, IfNetworkServer** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(m_context!=0))
        return false;
    auto* server = new QNetworkServer(serverId, m_io, m_log, m_registry, m_scheduler, serverObserver, socketObserver);
    if (tls)
        server->setTls(m_context);
    server->addRef();
    *out = server;
    return true;
}

bool QNetworkServerFactory::create(quint32 serverId, IfMsgServerObserver* serverObserver,
    IfMsgSocketObserver* socketObserver, IfNetworkServer** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(m_context!=0))
        return false;
    auto* server = new QNetworkServer(serverId, m_io, serverObserver, socketObserver);
    if (tls)
        server->setTls(m_context);
    server->addRef();
    *out = server;
    return true;
}
