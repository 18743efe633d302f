#pragma once

#include "ifnetworkplugin.h"
#include "qnetworktls.h"

#include <boost/asio/io_context.hpp>

class IfAppLog;
class IfIoManager;

// Makes the sockets of the network thread. A socket asked to speak TLS needs the TLS material set first.
class QNetworkSocketFactory : public IfNetworkSocketFactory
{
public:
    QNetworkSocketFactory(IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, boost::asio::io_context& io);

    bool create(quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls) override;
    bool create(quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool tls) override;
    void setTls(const QNetworkTls& tls) { m_context = tls.clientContext(); }

private:
    IfAppLog* m_log;
    IfIoManager* m_registry;
    IfTaskScheduler* m_scheduler;
    boost::asio::io_context& m_io;
    std::shared_ptr<boost::asio::ssl::context> m_context;
};

class QNetworkServerFactory : public IfNetworkServerFactory
{
public:
    QNetworkServerFactory(IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, boost::asio::io_context& io);

    bool create(quint32 serverId, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) override;
    bool create(quint32 serverId, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) override;
    void setTls(const QNetworkTls& tls) { m_context = tls.serverContext(); }

private:
    IfAppLog* m_log;
    IfIoManager* m_registry;
    IfTaskScheduler* m_scheduler;
    boost::asio::io_context& m_io;
    std::shared_ptr<boost::asio::ssl::context> m_context;
};
