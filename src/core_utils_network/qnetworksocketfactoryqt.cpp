#include "qnetworksocketfactoryqt.h"

#include "qassert.h"
#include "qcmdsocket.h"
#include "qmsgsocketqt.h"
#include "qnetworkserverqt.h"

QNetworkSocketFactoryQt::QNetworkSocketFactoryQt(
    IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, const QSslConfiguration& tls)
    : m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_tls(tls)
{
}

bool QNetworkSocketFactoryQt::create(
    quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    *out = nullptr;
    QIfPtr<IfMsgSocket> socket;
    if (!create(socketId, static_cast<IfMsgSocketObserver*>(nullptr), socket.out(), tls))
        return false;
    auto* cmd = new QCmdSocket(m_log, m_registry, socket.get(), m_scheduler, observer);
    cmd->addRef();
    *out = cmd;
    return true;
}

bool QNetworkSocketFactoryQt::create(
    quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(!m_tls.isNull()))
        return false;
    auto* socket = new QMsgSocketQt(socketId, observer, tls ? m_tls : QSslConfiguration());
    socket->addRef();
    *out = socket;
    return true;
}

QNetworkServerFactoryQt::QNetworkServerFactoryQt(
    IfAppLog* log, IfIoManager* registry, IfTaskScheduler* scheduler, const QSslConfiguration& tls)
    : m_log(log)
    , m_registry(registry)
    , m_scheduler(scheduler)
    , m_tls(tls)
{
}

bool QNetworkServerFactoryQt::create(quint32 serverId, IfCmdServerObserver* serverObserver,
    IfCmdSocketObserver* socketObserver, IfNetworkServer** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(!m_tls.isNull()))
        return false;
    auto* server = new QNetworkServerQt(serverId, m_log, m_registry, m_scheduler, serverObserver,
        socketObserver, tls ? m_tls : QSslConfiguration());
    server->addRef();
    *out = server;
    return true;
}

bool QNetworkServerFactoryQt::create(quint32 serverId, IfMsgServerObserver* serverObserver,
    IfMsgSocketObserver* socketObserver, IfNetworkServer** out, bool tls)
{
    if (!Q_ASSERTL(out))
        return false;
    if (tls && !Q_ASSERTL(!m_tls.isNull()))
        return false;
    auto* server
        = new QNetworkServerQt(serverId, serverObserver, socketObserver, tls ? m_tls : QSslConfiguration());
    server->addRef();
    *out = server;
    return true;
}
