#pragma once

#include "fakekolsserver.h"
#include "ifmsg.h"
#include "qcmdserializer.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

// The body the fake Kols server's canned replies take for `answer`: the response a peer of the
// command protocol sends, without its 20-byte frame header.
inline QByteArray kolsResponseBody(IfIoManager* io, IfCmd* answer)
{
    QByteArray reply;
    EXPECT_TRUE(QCmdSerializer(io).writeResponse(QByteArray(16, '\0'), answer, &reply));
    return reply.mid(20);
}

// One request of the command protocol the fake received, decoded.
template <class T> struct KolsRequest
{
    QByteArray id;
    QString object;
    QIfPtr<T> cmd;
};

// The requests of interface T the fake received on one socket, in order.
template <class T> QList<KolsRequest<T>> kolsRequests(const FakeKolsServer& fake, IfIoManager* io, int socket)
{
    QList<KolsRequest<T>> out;
    for (const FakeKolsServer::Frame& f : fake.frames(1502, socket)) {
        KolsRequest<T> request;
        IfCmd* cmd = nullptr;
        if (QCmdSerializer(io).readCommand(f.data.constData(), f.data.size(), &request.id, &request.object, &cmd)
            != QCmdSerializer::Success)
            continue;
        const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(cmd);
        request.cmd = held.template query<T>();
        if (request.cmd)
            out << request;
    }
    return out;
}
