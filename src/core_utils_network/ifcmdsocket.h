#pragma once

#include "ifmsgsocket.h"

class IfCmd;
class IfMsg;

class IfCmdSocketObserver
{
public:
    virtual ~IfCmdSocketObserver() = default;
    // The command is lent for the call; it is answered on this connection when it completes.
    virtual void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) = 0;
    virtual void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) = 0;
    virtual void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) = 0;
    virtual void stateChanged(quint32 socketId, int state) = 0;
};

// Commands and notifications addressed to named objects of the peer; replies are matched by a 16-byte
// command identifier.
class IfCmdSocket : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{3F9E1D27-5C84-4A6B-B0E3-91D2C7A4F58E}")

    virtual quint32 id() const = 0;
    virtual void setTimeout(qint64 msec) = 0;
    virtual qint64 timeout() const = 0;
    virtual void connectToHost(const QByteArray& host, quint16 port) = 0;
    virtual void disconnectFromHost() = 0;
    virtual void abort() = 0;
    virtual void send(const QString& objectName, IfCmd* cmd) = 0;
    virtual void sendMsg(const QString& objectName, IfMsg* msg) = 0;
    virtual bool sendData(quint32 kind, const void* data, quint32 size) = 0;
    virtual void setObserver(IfCmdSocketObserver* observer, quint32 socketId) = 0;
    virtual void setReadEnabled(bool enabled) = 0;
    virtual void setSendObserver(IfMsgSocketSendObserver* observer) = 0;
    virtual QString remoteAddress() const = 0;
    virtual quint16 remotePort() const = 0;
    virtual int state() const = 0;
    virtual QString errorString() const = 0;
};
