#pragma once

#include "ifnetworkplugin.h"

#include <QtNetwork/QSslConfiguration>

class IfAppLog;
class IfIoManager;

// Makes the sockets of the Qt network thread. TLS sockets get the given configuration; without one
// (null) TLS is refused.
class QNetworkSocketFactoryQt : public IfNetworkSocketFactory
{
public:
    QNetworkSocketFactoryQt(
        IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, const QSslConfiguration& tls);

    bool create(quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool tls) override;
    bool create(quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls) override;

private:
    IfAppLog* m_log;
    IfIoManager* m_registry;
    IfTaskScheduler* m_scheduler;
    QSslConfiguration m_tls;
};

// Makes the listeners of the Qt network thread. A TLS server needs a configuration with a certificate
// and its key; without one (null) TLS is refused instead of listening in clear.
class QNetworkServerFactoryQt : public IfNetworkServerFactory
{
public:
    QNetworkServerFactoryQt(
        IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, const QSslConfiguration& tls);

    bool create(quint32 serverId, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) override;
    bool create(quint32 serverId, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) override;

private:
    IfAppLog* m_log;
    IfIoManager* m_registry;
    IfTaskScheduler* m_scheduler;
    QSslConfiguration m_tls;
};
