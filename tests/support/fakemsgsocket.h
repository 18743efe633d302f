#pragma once
#include "ifmsgsocket.h"

#include <QtCore/QByteArray>
#include <QtCore/QVector>

// A message socket that only records what is sent on it.
class FakeMsgSocket : public QRefCounted<IfMsgSocket>
{
public:
    struct Frame
    {
        quint32 kind;
        QByteArray data;
    };

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfMsgSocket, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    quint32 id() const override { return m_id; }
    int state() const override { return m_state; }
    QString errorString() const override { return error; }
    QString remoteAddress() const override { return QStringLiteral("127.0.0.1"); }
    quint16 remotePort() const override { return 1; }
    void setObserver(IfMsgSocketObserver* o, quint32 socketId) override
    {
        observer = o;
        m_id = socketId;
    }
    void setSendBufferSize(int) override { }
    void setReceiveBufferSize(int) override { }
    bool send(quint32 kind, const void* data, quint32 size) override
    {
        frames.append({ kind, QByteArray(static_cast<const char*>(data), int(size)) });
        return true;
    }
    void connectToHost(const QByteArray& h, quint16 p) override
    {
        host = h;
        port = p;
        m_state = Connected;
    }
    void setReadEnabled(bool) override { }
    void setSendObserver(IfMsgSocketSendObserver*) override { }
    void disconnectFromHost() override
    {
        ++disconnects;
        m_state = Closed;
    }
    void abort() override
    {
        ++aborts;
        m_state = Closed;
    }
    void setState(int state) { m_state = state; }

    QVector<Frame> frames;
    IfMsgSocketObserver* observer = nullptr;
    QByteArray host;
    quint16 port = 0;
    QString error;
    int disconnects = 0;
    int aborts = 0;

private:
    quint32 m_id = 0;
    int m_state = Connected;
};
