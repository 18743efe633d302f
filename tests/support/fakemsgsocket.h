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
    QString errorString() const override { return QString(); }
    QString remoteAddress() const override { return QStringLiteral("127.0.0.1"); }
    quint16 remotePort() const override { return 1; }
    void setObserver(IfMsgSocketObserver*, quint32 socketId) override { m_id = socketId; }
    void setSendBufferSize(int) override { }
    void setReceiveBufferSize(int) override { }
    bool send(quint32 kind, const void* data, quint32 size) override
    {
        frames.append({ kind, QByteArray(static_cast<const char*>(data), int(size)) });
        return true;
    }
    void connectToHost(const QByteArray&, quint16) override { m_state = Connected; }
    void setReadEnabled(bool) override { }
    void setSendObserver(IfMsgSocketSendObserver*) override { }
    void disconnectFromHost() override { m_state = Closed; }
    void abort() override { m_state = Closed; }

    QVector<Frame> frames;

private:
    quint32 m_id = 0;
    int m_state = Connected;
};
