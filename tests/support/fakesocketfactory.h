#pragma once
#include "fakemsgsocket.h"
#include "ifnetworkplugin.h"

#include <QtCore/QVector>

// A socket factory that hands out FakeMsgSockets (unconnected until connectToHost) and keeps them;
// creation can be made to fail. Command sockets are not made.
class FakeSocketFactory : public IfNetworkSocketFactory
{
public:
    bool create(quint32 socketId, IfMsgSocketObserver* observer, IfMsgSocket** out, bool tls) override
    {
        tlsAsked |= tls;
        if (failing || !out)
            return false;
        QIfPtr<FakeMsgSocket> socket(new FakeMsgSocket);
        socket->setState(IfMsgSocket::Unconnected);
        socket->setObserver(observer, socketId);
        sockets.append(socket);
        *out = QIfPtr<FakeMsgSocket>(socket).detach();
        return true;
    }
    bool create(quint32, IfCmdSocketObserver*, IfCmdSocket**, bool) override { return false; }

    FakeMsgSocket* last() const { return sockets.isEmpty() ? nullptr : sockets.last().get(); }

    QVector<QIfPtr<FakeMsgSocket>> sockets;
    bool failing = false;
    bool tlsAsked = false;
};
