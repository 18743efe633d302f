#include "nettesting.h"
#include "qmsgsocket.h"
#include "qmsgsocketqt.h"
#include "qnetworkserver.h"
#include "qnetworkserverqt.h"

#include "assertcapture.h"

#include <QtCore/QProcess>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <vector>

using boost::asio::ip::tcp;

namespace {

QtMessageHandler g_previousHandler = nullptr;
QStringList g_warnings;

void captureWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

class WarningCapture
{
public:
    WarningCapture()
    {
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(captureWarning);
    }
    ~WarningCapture() { qInstallMessageHandler(g_previousHandler); }
};

// A Qt message server listening on 127.0.0.1 and a loop that drives Qt and Asio alike.
class MsgSocketQtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = QIfPtr<QNetworkServerQt>(new QNetworkServerQt(9, &serverSide, &serverSide));
        ASSERT_TRUE(server->listen("127.0.0.1", 0));
        port = server->port();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        for (auto& s : serverSide.accepted)
            s->abort();
        if (client)
            client->abort();
        server->close();
    }

    QIfPtr<QMsgSocketQt> connectClient(quint32 id = 5)
    {
        client = QIfPtr<QMsgSocketQt>(new QMsgSocketQt(id, &clientSide));
        client->connectToHost(" 127.0.0.1 ", port);
        return client;
    }
    bool waitAccepted(int count = 1)
    {
        return loop.waitFor([&] { return serverSide.accepted.size() >= count; });
    }
    tcp::socket rawPeer()
    {
        tcp::socket raw(loop.io);
        raw.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        return raw;
    }
    static void rawWrite(tcp::socket& raw, const QByteArray& bytes)
    {
        boost::asio::write(raw, boost::asio::buffer(bytes.constData(), size_t(bytes.size())));
    }

    QNetTestLoop loop;
    QMsgRecorder serverSide;
    QMsgRecorder clientSide;
    QIfPtr<QNetworkServerQt> server;
    QIfPtr<QMsgSocketQt> client;
    quint16 port = 0;
};

TEST_F(MsgSocketQtTest, FramesTravelBothWaysIncludingEmptyOnes)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    ASSERT_GE(clientSide.states.size(), 2);
    EXPECT_EQ(clientSide.states[0].second, IfMsgSocket::Connecting);
    EXPECT_EQ(clientSide.states[1].second, IfMsgSocket::Connected);

    EXPECT_TRUE(client->send(1502, "abc", 3));
    EXPECT_TRUE(client->send(1504, nullptr, 0));
    IfMsgSocket* accepted = serverSide.accepted.front().get();
    EXPECT_EQ(accepted->state(), IfMsgSocket::Connected);
    EXPECT_TRUE(accepted->send(1503, "reply", 5));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 2 && clientSide.frames.size() == 1; }));

    EXPECT_EQ(serverSide.frames[0].kind, 1502u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("abc"));
    EXPECT_EQ(serverSide.frames[0].socketId, accepted->id());
    // The acknowledgements of the command protocol are empty frames.
    EXPECT_EQ(serverSide.frames[1].kind, 1504u);
    EXPECT_TRUE(serverSide.frames[1].data.isEmpty());
    EXPECT_FALSE(serverSide.frames[1].hadPointer);
    EXPECT_EQ(clientSide.frames[0].kind, 1503u);
    EXPECT_EQ(clientSide.frames[0].socketId, 5u);
    EXPECT_EQ(clientSide.frames[0].data, QByteArray("reply"));
    EXPECT_EQ(accepted->remoteAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->remotePort(), port);
}

TEST_F(MsgSocketQtTest, IndependentPythonPeerSpeaksTheSameFrame)
{
    // Any kind is taken here, beyond the Asio receiver's limit too.
    QProcess python;
    qStartPythonFramePeer(&python, port, 4000000000u, 2);
    ASSERT_TRUE(python.waitForStarted(10000));
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    EXPECT_EQ(serverSide.frames[0].kind, 7u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("hello"));
    EXPECT_EQ(serverSide.frames[1].kind, 8u);
    EXPECT_TRUE(serverSide.frames[1].data.isEmpty());
    EXPECT_EQ(serverSide.frames[2].kind, 4000000000u);
    EXPECT_EQ(serverSide.frames[2].data, QByteArray("abc"));

    serverSide.accepted.front()->send(42, "xyz", 3);
    serverSide.accepted.front()->send(1504, nullptr, 0);
    ASSERT_TRUE(loop.waitFor([&] { return python.state() == QProcess::NotRunning; }));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("42 3 78797a;1504 0"));
}

// However the bytes are cut, each frame is delivered once, whole and in order.
TEST_F(MsgSocketQtTest, SplitAndCoalescedFrames)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    auto* accepted = static_cast<QMsgSocketQt*>(serverSide.accepted.front().get());

    rawWrite(raw, qFrameHeader(31, 6) + "ab");
    ASSERT_TRUE(loop.waitFor([&] { return accepted->isReadingPayload(); }));
    EXPECT_TRUE(serverSide.frames.isEmpty());
    rawWrite(raw, "cd");
    rawWrite(raw, "ef" + qFrameHeader(32, 1) + "g" + qFrameHeader(33, 0) + qFrameHeader(34, 2) + "h");
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    rawWrite(raw, "i");
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 4; }));

    const QVector<QPair<quint32, QByteArray>> expected
        = { { 31, "abcdef" }, { 32, "g" }, { 33, QByteArray() }, { 34, "hi" } };
    for (int k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(serverSide.frames[k].kind, expected[k].first) << k;
        EXPECT_EQ(serverSide.frames[k].data, expected[k].second) << k;
    }
    EXPECT_EQ(accepted->state(), IfMsgSocket::Connected);
}

// An accepted header makes the socket wait for the payload, so a peer that then goes away ends in
// Error without a warning; a refused one gets the warning and the connection is dropped at once.
TEST_F(MsgSocketQtTest, HeaderLimits)
{
    struct Case
    {
        quint32 kind;
        quint32 size;
        bool accepted;
    };
    const Case cases[] = {
        { 100000, 104857600, true },
        { 0xffffffffu, 0x10, true },
        { 0, 104857601, false },
        { 5, 0xffffffffu, false },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        WarningCapture warnings;
        tcp::socket raw = rawPeer();
        ASSERT_TRUE(waitAccepted(++index));
        IfMsgSocket* accepted = serverSide.accepted.back().get();
        rawWrite(raw, qFrameHeader(c.kind, c.size) + QByteArray(3, 'p'));
        if (c.accepted)
            raw.shutdown(tcp::socket::shutdown_send);
        ASSERT_TRUE(loop.waitFor([&] { return accepted->state() != IfMsgSocket::Connected; }));
        EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
        EXPECT_FALSE(accepted->errorString().isEmpty());
        if (c.accepted) {
            EXPECT_TRUE(g_warnings.isEmpty());
        } else {
            ASSERT_EQ(g_warnings.size(), 1);
            EXPECT_EQ(g_warnings[0], QStringLiteral("Wrong header  %1 , %2").arg(c.kind).arg(c.size));
            // The peer sees the connection end.
            char byte;
            boost::system::error_code ec;
            raw.read_some(boost::asio::buffer(&byte, 1), ec);
            EXPECT_TRUE(ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
                << ec.message();
        }
        EXPECT_TRUE(serverSide.frames.isEmpty());
    }
}

TEST_F(MsgSocketQtTest, SendWhileConnectingGoesOutOnceConnected)
{
    client = QIfPtr<QMsgSocketQt>(new QMsgSocketQt(5, &clientSide));
    EXPECT_TRUE(client->send(1, "early", 5));
    client->connectToHost("127.0.0.1", port);
    EXPECT_EQ(client->state(), IfMsgSocket::Connecting);
    EXPECT_TRUE(client->send(2, "while", 5));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 2; }));
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("early"));
    EXPECT_EQ(serverSide.frames[1].data, QByteArray("while"));
}

TEST_F(MsgSocketQtTest, SendBufferReportsFullOnceThenEmpty)
{
    // Queued before the connection is up, so the level is reached before anything is written.
    client = QIfPtr<QMsgSocketQt>(new QMsgSocketQt(5, &clientSide));
    client->setSendObserver(&clientSide);
    const QByteArray chunk(1048576, 'z');
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(client->send(3, chunk.constData(), quint32(chunk.size())));
    EXPECT_EQ(clientSide.full, QVector<quint32>({ 5 }));
    EXPECT_TRUE(clientSide.empty.isEmpty());
    client->connectToHost("127.0.0.1", port);
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    // Only a bounded part waits inside the Qt socket; the rest stays queued here.
    EXPECT_GT(client->queuedBytes(), 2 * QMsgSocketQt::SocketWriteLevel);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    ASSERT_TRUE(loop.waitFor([&] { return !clientSide.empty.isEmpty(); }));
    EXPECT_EQ(clientSide.full.size(), 1);
    EXPECT_EQ(clientSide.empty, QVector<quint32>({ 5 }));
    EXPECT_EQ(client->queuedBytes(), 0);
    EXPECT_EQ(serverSide.frames[2].data, chunk);
}

TEST_F(MsgSocketQtTest, FrameBeyondTheSendBufferLimitIsRefused)
{
    connectClient();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    const QByteArray huge(QCyclicBuffer::MaxBlockSize, 'h');
    EXPECT_FALSE(client->send(3, huge.constData(), quint32(huge.size())));
    EXPECT_EQ(client->queuedBytes(), 0);
    EXPECT_TRUE(client->send(4, "ok", 2));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    EXPECT_EQ(serverSide.frames[0].kind, 4u);
}

TEST_F(MsgSocketQtTest, ReadingDisabledAfterAMessageHoldsTheNext)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    IfMsgSocket* accepted = serverSide.accepted.front().get();
    serverSide.onData = [&](quint32, quint32) { accepted->setReadEnabled(false); };
    rawWrite(raw, qFrameHeader(1, 2) + "ab" + qFrameHeader(2, 2) + "cd");
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    rawWrite(raw, qFrameHeader(3, 0));
    loop.spin(50);
    EXPECT_EQ(serverSide.frames.size(), 1);
    serverSide.onData = nullptr;
    accepted->setReadEnabled(true);
    EXPECT_EQ(serverSide.frames.size(), 1);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    EXPECT_EQ(serverSide.frames[1].data, QByteArray("cd"));
    EXPECT_EQ(serverSide.frames[2].kind, 3u);
}

TEST_F(MsgSocketQtTest, PeerGoingAwayIsAnErrorAndAbortThenReportsNothing)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    client->abort();
    EXPECT_EQ(client->state(), IfMsgSocket::Closed);
    EXPECT_TRUE(clientSide.hasState(5, IfMsgSocket::Closed));
    const int clientReports = clientSide.states.size();
    client->send(1, "x", 1);
    EXPECT_EQ(clientSide.states.size(), clientReports);

    IfMsgSocket* accepted = serverSide.accepted.front().get();
    ASSERT_TRUE(loop.waitFor([&] { return accepted->state() == IfMsgSocket::Error; }));
    EXPECT_FALSE(accepted->errorString().isEmpty());
    // The error stays: the Qt socket's later unconnected state does not turn it into Closed.
    loop.spin(20);
    EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
    const int reported = serverSide.states.size();
    accepted->abort();
    EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
    EXPECT_EQ(serverSide.states.size(), reported);
}

TEST_F(MsgSocketQtTest, GracefulDisconnectDeliversEverythingQueued)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    const QByteArray chunk(1048576, 'q');
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(client->send(quint32(k), chunk.constData(), quint32(chunk.size())));
    client->disconnectFromHost();
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Closed; }));
    EXPECT_EQ(serverSide.frames[2].kind, 2u);
    EXPECT_EQ(serverSide.frames[2].data, chunk);
}

// Owners may let go of a socket from inside its own callbacks.
TEST_F(MsgSocketQtTest, LastReleaseInsideACallbackIsSafe)
{
    struct Dropper : QMsgRecorder
    {
        QIfPtr<IfMsgSocket> held;
        void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override
        {
            QMsgRecorder::dataReceived(socketId, kind, data, size);
            held->abort();
            held.reset();
        }
    } dropper;
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    dropper.held = serverSide.accepted.front();
    serverSide.accepted.clear();
    dropper.held->setObserver(&dropper, 77);
    rawWrite(raw, qFrameHeader(1, 1) + "a" + qFrameHeader(2, 1) + "b");
    ASSERT_TRUE(loop.waitFor([&] { return !dropper.frames.isEmpty(); }));
    loop.spin(20);
    // Dropped at the first frame: the second one is never delivered.
    EXPECT_EQ(dropper.frames.size(), 1);
    EXPECT_FALSE(dropper.held);
}

TEST_F(MsgSocketQtTest, ServerStatesAndIdentifiers)
{
    QMsgRecorder other;
    QIfPtr<QNetworkServerQt> second(new QNetworkServerQt(2, &other, &other));
    EXPECT_EQ(other.states, (QVector<QPair<quint32, int>> { { 2, IfNetworkServer::Unconnected } }));
    EXPECT_FALSE(second->listen("127.0.0.1", port));
    EXPECT_EQ(second->state(), IfNetworkServer::Error);
    EXPECT_TRUE(other.hasState(2, IfNetworkServer::Error));
    EXPECT_FALSE(other.hasState(2, IfNetworkServer::Listening));
    EXPECT_STRNE(second->errorString(), "");

    QIfPtr<QNetworkServerQt> bad(new QNetworkServerQt(3, &other, &other));
    EXPECT_FALSE(bad->listen("not an address", 0));
    EXPECT_EQ(bad->state(), IfNetworkServer::Error);
    EXPECT_STREQ(bad->errorString(), "Not an address: not an address");

    QIfPtr<QNetworkServerQt> any(new QNetworkServerQt(4, &other, &other));
    ASSERT_TRUE(any->listen(0));
    EXPECT_EQ(any->state(), IfNetworkServer::Listening);
    EXPECT_TRUE(other.hasState(4, IfNetworkServer::Listening));
    tcp::socket a(loop.io);
    tcp::socket b(loop.io);
    a.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), any->port()));
    b.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), any->port()));
    ASSERT_TRUE(loop.waitFor([&] { return other.accepted.size() == 2; }));
    // Identified by their descriptors.
    EXPECT_NE(other.accepted[0]->id(), other.accepted[1]->id());
    EXPECT_GT(other.accepted[0]->id(), 0u);
    EXPECT_EQ(other.accepted[0]->remoteAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(other.accepted[0]->remotePort(), a.local_endpoint().port());
    for (auto& s : other.accepted)
        s->abort();
    any->close();
    EXPECT_EQ(any->state(), IfNetworkServer::Closed);
    EXPECT_TRUE(other.hasState(4, IfNetworkServer::Closed));
}

// The server closes first, so its side of every connection waits in TIME_WAIT; the port must still
// be free for the next listen at once.
TEST_F(MsgSocketQtTest, ListeningAgainOnTheSamePortRightAfterServingClients)
{
    std::vector<tcp::socket> peers;
    for (int k = 0; k < 3; ++k)
        peers.push_back(rawPeer());
    ASSERT_TRUE(waitAccepted(3));
    for (auto& accepted : serverSide.accepted)
        accepted->abort();
    for (auto& peer : peers) {
        char buffer[64];
        boost::system::error_code ec;
        while (!ec)
            peer.read_some(boost::asio::buffer(buffer), ec);
        peer.close();
    }
    server->close();

    QMsgRecorder again;
    server = QIfPtr<QNetworkServerQt>(new QNetworkServerQt(10, &again, &again));
    ASSERT_TRUE(server->listen("127.0.0.1", port)) << server->errorString();
    tcp::socket next = rawPeer();
    EXPECT_TRUE(loop.waitFor([&] { return again.accepted.size() == 1; }));
    for (auto& s : again.accepted)
        s->abort();
    server->close();
}

TEST_F(MsgSocketQtTest, ConnectionRefusedEndsInError)
{
    server->close();
    connectClient();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
    EXPECT_FALSE(client->errorString().isEmpty());
    EXPECT_TRUE(clientSide.hasState(5, IfMsgSocket::Connecting));
}

// The two stacks speak the same frame: our Qt client against the Asio server, and the other way.
TEST_F(MsgSocketQtTest, InteroperatesWithTheAsioStack)
{
    QMsgRecorder asioSide;
    QIfPtr<QNetworkServer> asio(new QNetworkServer(1, loop.io, &asioSide, &asioSide));
    ASSERT_TRUE(asio->listen("127.0.0.1", 0));
    client = QIfPtr<QMsgSocketQt>(new QMsgSocketQt(5, &clientSide));
    client->connectToHost("127.0.0.1", asio->port());
    QIfPtr<QMsgSocket> asioClient(new QMsgSocket(6, loop.io, &asioSide));
    asioClient->connectToHost("127.0.0.1", port);
    ASSERT_TRUE(
        loop.waitFor([&] { return asioSide.accepted.size() == 1 && serverSide.accepted.size() == 1; }));

    const QByteArray big(300000, 'b');
    EXPECT_TRUE(client->send(1502, "to asio", 7));
    EXPECT_TRUE(client->send(1504, nullptr, 0));
    EXPECT_TRUE(client->send(9, big.constData(), quint32(big.size())));
    EXPECT_TRUE(asioClient->send(1501, "to qt", 5));
    EXPECT_TRUE(asioClient->send(1504, nullptr, 0));
    ASSERT_TRUE(loop.waitFor([&] { return asioSide.frames.size() == 3 && serverSide.frames.size() == 2; }));
    EXPECT_EQ(asioSide.frames[0].data, QByteArray("to asio"));
    EXPECT_EQ(asioSide.frames[1].kind, 1504u);
    EXPECT_TRUE(asioSide.frames[1].data.isEmpty());
    EXPECT_EQ(asioSide.frames[2].data, big);
    EXPECT_EQ(serverSide.frames[0].kind, 1501u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("to qt"));
    EXPECT_EQ(serverSide.frames[1].kind, 1504u);

    asioSide.accepted.front()->send(1503, "back", 4);
    serverSide.accepted.front()->send(1503, "back too", 8);
    ASSERT_TRUE(loop.waitFor([&] { return clientSide.frames.size() == 1 && asioSide.frames.size() == 4; }));
    EXPECT_EQ(clientSide.frames[0].data, QByteArray("back"));
    EXPECT_EQ(asioSide.frames[3].data, QByteArray("back too"));
    EXPECT_EQ(asioSide.frames[3].socketId, 6u);

    asioClient->abort();
    for (auto& s : asioSide.accepted)
        s->abort();
    asio->close();
}

} // namespace
