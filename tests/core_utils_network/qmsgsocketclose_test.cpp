#include "nettesting.h"

#include "qmsgsocket.h"
#include "qnetworkserver.h"

#include <gtest/gtest.h>

namespace {

class MsgSocketCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = QIfPtr<QNetworkServer>(new QNetworkServer(9, loop.io, &serverSide, &serverSide));
        ASSERT_TRUE(server->listen("127.0.0.1", 0));
    }
    void TearDown() override
    {
        for (auto& s : serverSide.accepted)
            s->abort();
        for (auto& c : clients)
            c->abort();
        server->close();
        loop.spin(5);
    }
    // A new client and the server's end of it.
    QMsgSocket* connectPair(QMsgRecorder* clientSide)
    {
        const int before = serverSide.accepted.size();
        clients.append(QIfPtr<QMsgSocket>(new QMsgSocket(quint32(5 + clients.size()), loop.io, clientSide)));
        QMsgSocket* client = clients.back().get();
        client->connectToHost("127.0.0.1", server->port());
        EXPECT_TRUE(
            loop.waitFor([&] { return serverSide.accepted.size() > before && client->state() == 2; }));
        return client;
    }

    QNetTestLoop loop;
    QMsgRecorder serverSide;
    QMsgRecorder clientSides[2];
    QIfPtr<QNetworkServer> server;
    QVector<QIfPtr<QMsgSocket>> clients;
};

} // namespace

// What was sent right before a disconnect (a refusal, a last status) still reaches the peer, while the
// owner hears of the close at once and nothing more afterwards.
TEST_F(MsgSocketCloseTest, DisconnectDeliversWhatWasQueuedFirst)
{
    struct Case
    {
        const char* name;
        int size;
    };
    const Case cases[] = { { "small", 5 }, { "larger than the socket buffers", 4 * 1024 * 1024 } };
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        QMsgRecorder& clientSide = clientSides[k];
        QMsgSocket* client = connectPair(&clientSide);
        IfMsgSocket* peer = serverSide.accepted.back().get();
        const quint32 peerId = peer->id();
        serverSide.states.clear();
        const QByteArray payload(c.size, 'p');
        ASSERT_TRUE(peer->send(77, payload.constData(), quint32(payload.size())));
        peer->disconnectFromHost();
        EXPECT_EQ(peer->state(), IfMsgSocket::Closed);
        EXPECT_TRUE(serverSide.hasState(peerId, IfMsgSocket::Closed));
        EXPECT_FALSE(peer->send(78, "x", 1));
        ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
        ASSERT_EQ(clientSide.frames.size(), 1);
        EXPECT_EQ(clientSide.frames[0].kind, 77u);
        EXPECT_EQ(clientSide.frames[0].data.size(), c.size);
        EXPECT_EQ(serverSide.states.size(), 1) << "the owner hears of the close once";
    }
}

TEST_F(MsgSocketCloseTest, FrameLimitOfOneSocket)
{
    QMsgSocket* client = connectPair(&clientSides[0]);
    auto* limited = static_cast<QMsgSocket*>(serverSide.accepted.back().get());
    limited->setMaxFrameSize(16);
    client->send(1, QByteArray(16, 'a').constData(), 16);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    client->send(1, QByteArray(17, 'a').constData(), 17);
    ASSERT_TRUE(loop.waitFor([&] { return limited->state() != IfMsgSocket::Connected; }));
    EXPECT_EQ(serverSide.frames.size(), 1);
    limited->setMaxFrameSize(0xffffffffu);
    EXPECT_EQ(limited->maxFrameSize(), QMsgFrame::MaxSize);
}
