#pragma once

#include "ifcmdsocket.h"

class IfTaskScheduler;

// Creates message and command sockets on the network thread under a caller-chosen identifier.
class IfNetworkSocketFactory
{
public:
    virtual ~IfNetworkSocketFactory() = default;
    // On success *out holds the socket with one reference for the caller.
    virtual bool create(quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls) = 0;
    virtual bool create(quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool tls) = 0;
};

class IfNetworkServerFactory
{
public:
    virtual ~IfNetworkServerFactory() = default;
    virtual bool create(quint32 serverId, IfCmdServerObserver* serverObserver, IfCmdSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) = 0;
    virtual bool create(quint32 serverId, IfMsgServerObserver* serverObserver, IfMsgSocketObserver* socketObserver,
        IfNetworkServer** out, bool tls) = 0;
};

// A component that works on the network thread.
class IfNetworkPlugin
{
public:
    virtual const char* name() const = 0;
    virtual void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) = 0;
    virtual void connect() = 0;
    virtual void disconnect() = 0;
    virtual void exit() = 0;
    virtual ~IfNetworkPlugin() = default;
};

class IfNetworkManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{BDF5DD27-840D-423E-8CB4-91EB29108340}")

    virtual void addPlugin(IfNetworkPlugin* plugin) = 0;
    virtual void removePlugin(IfNetworkPlugin* plugin) = 0;
};

#include <QtCore/QObject>
Q_DECLARE_INTERFACE(IfNetworkManager, "IfNetworkManager")
