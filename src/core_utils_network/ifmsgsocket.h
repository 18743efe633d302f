#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// Every observer call carries the identifier the socket's creator chose, so one observer serves many
// sockets. Observers are plain pointers, neither owned nor reference counted.
class IfMsgSocketObserver
{
public:
    virtual ~IfMsgSocketObserver() = default;
    // data is valid only during the call; null when size is 0.
    virtual void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) = 0;
    virtual void stateChanged(quint32 socketId, int state) = 0;
};

class IfMsgSocketSendObserver
{
public:
    virtual ~IfMsgSocketSendObserver() = default;
    virtual void sendBufferFull(quint32 socketId) = 0;
    virtual void sendBufferEmpty(quint32 socketId) = 0;
};

// A framed message connection: frames of kind, size (both 32-bit little-endian) and payload.
class IfMsgSocket : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{6E0B3C51-92A4-4D0B-9C0F-2F4E8B7D1A63}")

    enum State { Unconnected = 0, Connecting = 1, Connected = 2, Closed = 3, Error = 4 };

    virtual quint32 id() const = 0;
    virtual int state() const = 0;
    virtual QString errorString() const = 0;
    virtual QString remoteAddress() const = 0;
    virtual quint16 remotePort() const = 0;
    virtual void setObserver(IfMsgSocketObserver* observer, quint32 socketId) = 0;
    virtual void setSendBufferSize(int bytes) = 0;
    virtual void setReceiveBufferSize(int bytes) = 0;
    virtual bool send(quint32 kind, const void* data, quint32 size) = 0;
    virtual void connectToHost(const QByteArray& host, quint16 port) = 0;
    virtual void setReadEnabled(bool enabled) = 0;
    virtual void setSendObserver(IfMsgSocketSendObserver* observer) = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
};

class IfCmdSocket;

class IfCmdServerObserver
{
public:
    virtual ~IfCmdServerObserver() = default;
    // The socket is lent for the call; the observer adds a reference to keep it.
    virtual void newConnection(quint32 serverId, IfCmdSocket* socket) = 0;
    virtual void stateChanged(quint32 serverId, int state) = 0;
};

class IfMsgServerObserver
{
public:
    virtual ~IfMsgServerObserver() = default;
    virtual void newConnection(quint32 serverId, IfMsgSocket* socket) = 0;
    virtual void stateChanged(quint32 serverId, int state) = 0;
};

// A TCP listener that hands out accepted connections.
class IfNetworkServer : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{A4C5E7D2-1B36-4F08-8E5A-7C9D3B2E6F14}")

    enum State { Unconnected = 0, Listening = 1, Error = 2, Closed = 3 };

    virtual quint32 id() const = 0;
    virtual bool listen(quint16 port) = 0;
    virtual bool listen(const QByteArray& address, quint16 port) = 0;
    virtual quint16 port() const = 0;
    virtual int state() const = 0;
    virtual void close() = 0;
    virtual const char* errorString() const = 0;
};
