#include "nettesting.h"
#include "qmsgsocket.h"
#include "qnetworkserver.h"

#include "assertcapture.h"

#include <QtCore/QProcess>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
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

// A listening message server on 127.0.0.1 (dual stack) and a loop to drive it.
class MsgSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = QIfPtr<QNetworkServer>(new QNetworkServer(9, loop.io, &serverSide, &serverSide));
        ASSERT_TRUE(server->listen(0));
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

    QIfPtr<QMsgSocket> connectClient(quint32 id = 5)
    {
        client = QIfPtr<QMsgSocket>(new QMsgSocket(id, loop.io, &clientSide));
        client->connectToHost(" 127.0.0.1 ", port);
        return client;
    }
    bool waitAccepted(int count = 1)
    {
        return loop.waitFor([&] { return serverSide.accepted.size() >= count; });
    }
    // A blocking raw peer that writes bytes of its own making.
    tcp::socket rawPeer()
    {
        tcp::socket raw(loop.io);
        raw.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        return raw;
    }

    QNetTestLoop loop;
    QMsgRecorder serverSide;
    QMsgRecorder clientSide;
    QIfPtr<QNetworkServer> server;
    QIfPtr<QMsgSocket> client;
    quint16 port = 0;
};

TEST_F(MsgSocketTest, FramesTravelBothWaysIncludingEmptyOnes)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    EXPECT_EQ(clientSide.states.front().second, IfMsgSocket::Connecting);

    EXPECT_TRUE(client->send(1502, "abc", 3));
    EXPECT_TRUE(client->send(7, nullptr, 0));
    IfMsgSocket* accepted = serverSide.accepted.front().get();
    EXPECT_TRUE(accepted->send(1503, "reply", 5));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 2 && clientSide.frames.size() == 1; }));

    EXPECT_EQ(serverSide.frames[0].kind, 1502u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("abc"));
    EXPECT_EQ(serverSide.frames[0].socketId, accepted->id());
    EXPECT_EQ(serverSide.frames[1].kind, 7u);
    EXPECT_TRUE(serverSide.frames[1].data.isEmpty());
    EXPECT_FALSE(serverSide.frames[1].hadPointer);
    EXPECT_EQ(clientSide.frames[0].kind, 1503u);
    EXPECT_EQ(clientSide.frames[0].socketId, 5u);
    EXPECT_EQ(clientSide.frames[0].data, QByteArray("reply"));
}

TEST_F(MsgSocketTest, IndependentPythonPeerSpeaksTheSameFrame)
{
    QProcess python;
    qStartPythonFramePeer(&python, port, 100000, 1);
    ASSERT_TRUE(python.waitForStarted(10000));
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    EXPECT_EQ(serverSide.frames[0].kind, 7u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("hello"));
    EXPECT_EQ(serverSide.frames[1].kind, 8u);
    EXPECT_TRUE(serverSide.frames[1].data.isEmpty());
    EXPECT_EQ(serverSide.frames[2].kind, 100000u);
    EXPECT_EQ(serverSide.frames[2].data, QByteArray("abc"));

    serverSide.accepted.front()->send(42, "xyz", 3);
    ASSERT_TRUE(loop.waitFor([&] { return python.state() == QProcess::NotRunning; }));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("42 3 78797a"));
}

TEST_F(MsgSocketTest, FrameSplitIntoSingleBytesIsDeliveredOnce)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    const QByteArray frame = qFrameHeader(31, 4) + QByteArray("wxyz");
    for (char byte : frame) {
        boost::asio::write(raw, boost::asio::buffer(&byte, 1));
        loop.spin(1);
    }
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    EXPECT_EQ(serverSide.frames[0].kind, 31u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("wxyz"));
    EXPECT_EQ(serverSide.accepted.front()->state(), IfMsgSocket::Connected);
}

// An accepted header makes the socket wait for the payload, so a peer that then goes away ends in
// Error; a refused one ends it at once in Error too (the peer's fault: a client reconnects after
// it), with one warning and no assertion line.
TEST_F(MsgSocketTest, HeaderLimits)
{
    struct Case
    {
        quint32 kind;
        quint32 size;
        bool accepted;
    };
    const Case cases[] = {
        { 100000, 104857600, true },
        { 0, 0x10, true },
        { 100001, 0, false },
        { 0, 104857601, false },
        { 0xffffffffu, 0, false },
        { 0, 0xffffffffu, false },
    };
    g_previousHandler = qInstallMessageHandler(captureWarning);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        g_warnings.clear();
        QAssertCapture asserts;
        tcp::socket raw = rawPeer();
        ASSERT_TRUE(waitAccepted(++index));
        IfMsgSocket* accepted = serverSide.accepted.back().get();
        const QByteArray bytes = qFrameHeader(c.kind, c.size) + QByteArray(3, 'p');
        boost::asio::write(raw, boost::asio::buffer(bytes.constData(), size_t(bytes.size())));
        raw.shutdown(tcp::socket::shutdown_send);
        ASSERT_TRUE(loop.waitFor([&] { return accepted->state() != IfMsgSocket::Connected; }));
        if (c.accepted) {
            EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
            EXPECT_EQ(accepted->errorString(), QStringLiteral("Connection closed !"));
            EXPECT_TRUE(g_warnings.isEmpty());
        } else {
            EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
            EXPECT_EQ(accepted->errorString(), QStringLiteral("Wrong header"));
            EXPECT_FALSE(serverSide.hasState(accepted->id(), IfMsgSocket::Closed));
            ASSERT_EQ(g_warnings.size(), 1);
            EXPECT_EQ(g_warnings[0],
                QStringLiteral("Wrong header  %1 , %2").arg(c.kind).arg(c.size));
            EXPECT_EQ(asserts.count(), 0);
        }
        EXPECT_TRUE(serverSide.frames.isEmpty());
    }
    qInstallMessageHandler(g_previousHandler);
}

// Frames of every size in one stream, cut at arbitrary points: small ones many to a read, large
// ones (beyond the input buffer and beyond the chunk a header alone may claim) read whole.
TEST_F(MsgSocketTest, FramesOfMixedSizesInOneStreamArriveIntactAndInOrder)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    const int sizes[] = { 0, 1, 7, 8, 100, 65535, 65536, 65537, 3, 1048576 + 77, 0, 5, 4194304 + 9, 2,
        9 * 1048576 + 1, 11, 300000 };
    QByteArray stream;
    QVector<QByteArray> payloads;
    int kind = 0;
    for (int size : sizes) {
        QByteArray payload(size, Qt::Uninitialized);
        for (int k = 0; k < size; ++k)
            payload[k] = char((k * 131 + size) & 0xff);
        stream += qFrameHeader(quint32(kind++), quint32(size)) + payload;
        payloads.append(payload);
    }
    // Written in pieces that end inside headers and payloads alike, by a thread of its own while
    // the loop reads.
    std::thread writer([&] {
        const int cuts[] = { 3, 9, 61, 4096, 70000, 1 << 20, 3 << 20 };
        int at = 0;
        for (int k = 0; at < stream.size(); ++k) {
            const int piece = qMin(cuts[k % 7], stream.size() - at);
            boost::system::error_code ec;
            boost::asio::write(raw, boost::asio::buffer(stream.constData() + at, size_t(piece)), ec);
            if (ec)
                return;
            at += piece;
            std::this_thread::yield();
        }
    });
    const bool all = loop.waitFor([&] { return serverSide.frames.size() == payloads.size(); }, 30000);
    if (!all) {
        boost::system::error_code ignored;
        raw.shutdown(tcp::socket::shutdown_both, ignored);
    }
    writer.join();
    ASSERT_TRUE(all);
    for (int k = 0; k < payloads.size(); ++k) {
        EXPECT_EQ(serverSide.frames[k].kind, quint32(k));
        EXPECT_EQ(serverSide.frames[k].data.size(), payloads[k].size()) << k;
        EXPECT_TRUE(serverSide.frames[k].data == payloads[k]) << k;
        EXPECT_EQ(serverSide.frames[k].hadPointer, !payloads[k].isEmpty()) << k;
    }
    EXPECT_EQ(serverSide.accepted.front()->state(), IfMsgSocket::Connected);
}

// What an observer sends while a burst of frames is delivered leaves after the burst: the peer
// still sees one answer per frame, in order.
TEST_F(MsgSocketTest, AnswersSentDuringABurstAllReachThePeerInOrder)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    auto* accepted = static_cast<QMsgSocket*>(serverSide.accepted.front().get());
    serverSide.onData = [&](quint32, quint32) { accepted->send(1504, nullptr, 0); };
    constexpr int count = 200;
    QByteArray burst;
    for (int k = 0; k < count; ++k)
        burst += qFrameHeader(1501, 4) + QByteArray::number(1000 + k);
    boost::asio::write(raw, boost::asio::buffer(burst.constData(), size_t(burst.size())));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == count; }));
    ASSERT_TRUE(loop.waitFor([&] { return accepted->queuedBytes() == 0; }));
    QByteArray answers(count * 8, '\0');
    boost::asio::read(raw, boost::asio::buffer(answers.data(), size_t(answers.size())));
    for (int k = 0; k < count; ++k)
        EXPECT_EQ(answers.mid(k * 8, 8), qFrameHeader(1504, 0)) << k;
    for (int k = 0; k < count; ++k)
        EXPECT_EQ(serverSide.frames[k].data, QByteArray::number(1000 + k));
}

// Both ends of a connection send every frame at once (no waiting for the peer's acknowledgement).
TEST_F(MsgSocketTest, ConnectingAndAcceptedSocketsSendWithoutDelay)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    auto* accepted = static_cast<QMsgSocket*>(serverSide.accepted.front().get());
    for (QMsgSocket* socket : { client.get(), accepted }) {
        tcp::no_delay option;
        socket->tcpSocket().get_option(option);
        EXPECT_TRUE(option.value());
    }
}

// A payload written in place that fails queues nothing: the next frame is the first the peer sees.
TEST_F(MsgSocketTest, AFrameWhoseFillFailsLeavesNothingQueued)
{
    connectClient();
    ASSERT_TRUE(waitAccepted());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    EXPECT_FALSE(client->sendFrame(9, 100, [](char* out) {
        std::memset(out, 'x', 50);
        return qint64(-1);
    }));
    EXPECT_EQ(client->queuedBytes(), 0);
    EXPECT_TRUE(client->sendFrame(10, 100, [](char* out) {
        std::memcpy(out, "short", 5);
        return qint64(5);
    }));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    EXPECT_EQ(serverSide.frames[0].kind, 10u);
    EXPECT_EQ(serverSide.frames[0].data, QByteArray("short"));
}

TEST_F(MsgSocketTest, ReadingDisabledAfterAMessageHoldsTheNext)
{
    tcp::socket raw = rawPeer();
    ASSERT_TRUE(waitAccepted());
    IfMsgSocket* accepted = serverSide.accepted.front().get();
    serverSide.onData = [&](quint32, quint32) { accepted->setReadEnabled(false); };
    const QByteArray bytes = qFrameHeader(1, 2) + "ab" + qFrameHeader(2, 2) + "cd";
    boost::asio::write(raw, boost::asio::buffer(bytes.constData(), size_t(bytes.size())));
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 1; }));
    loop.spin(50);
    EXPECT_EQ(serverSide.frames.size(), 1);
    serverSide.onData = nullptr;
    accepted->setReadEnabled(true);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 2; }));
    EXPECT_EQ(serverSide.frames[1].data, QByteArray("cd"));
}

TEST_F(MsgSocketTest, SendBufferReportsFullOnceThenEmpty)
{
    // Queued before the connection is up, so the level is reached before anything is written.
    client = QIfPtr<QMsgSocket>(new QMsgSocket(5, loop.io, &clientSide));
    client->setSendObserver(&clientSide);
    const QByteArray chunk(1048576, 'z');
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(client->send(3, chunk.constData(), quint32(chunk.size())));
    EXPECT_EQ(clientSide.full, QVector<quint32>({ 5 }));
    EXPECT_TRUE(clientSide.empty.isEmpty());
    client->connectToHost("127.0.0.1", port);
    ASSERT_TRUE(loop.waitFor([&] { return serverSide.frames.size() == 3; }));
    ASSERT_TRUE(loop.waitFor([&] { return !clientSide.empty.isEmpty(); }));
    EXPECT_EQ(clientSide.full.size(), 1);
    EXPECT_EQ(clientSide.empty, QVector<quint32>({ 5 }));
    EXPECT_EQ(serverSide.frames[2].data, chunk);
}

TEST_F(MsgSocketTest, FrameBeyondTheSendBufferLimitAbortsTheSocket)
{
    connectClient();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    QAssertCapture asserts;
    const QByteArray huge(QCyclicBuffer::MaxBlockSize, 'h');
    EXPECT_FALSE(client->send(3, huge.constData(), quint32(huge.size())));
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(client->state(), IfMsgSocket::Closed);
}

TEST_F(MsgSocketTest, AbortReportsClosedOnlyOutsideError)
{
    connectClient();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Connected; }));
    client->abort();
    EXPECT_EQ(client->state(), IfMsgSocket::Closed);
    EXPECT_TRUE(clientSide.hasState(5, IfMsgSocket::Closed));
    client->send(1, "x", 1);

    // The server side sees the peer go away as an error; aborting it then reports nothing.
    ASSERT_TRUE(waitAccepted());
    IfMsgSocket* accepted = serverSide.accepted.front().get();
    ASSERT_TRUE(loop.waitFor([&] { return accepted->state() == IfMsgSocket::Error; }));
    const int reported = serverSide.states.size();
    accepted->abort();
    EXPECT_EQ(accepted->state(), IfMsgSocket::Error);
    EXPECT_EQ(serverSide.states.size(), reported);
}

TEST_F(MsgSocketTest, AcceptedSocketsStartConnectedAndCountUp)
{
    tcp::socket a = rawPeer();
    tcp::socket b = rawPeer();
    tcp::socket c = rawPeer();
    ASSERT_TRUE(waitAccepted(3));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(serverSide.accepted[k]->id(), quint32(k + 1));
        EXPECT_EQ(serverSide.accepted[k]->state(), IfMsgSocket::Connected);
    }
    EXPECT_TRUE(serverSide.hasState(1, IfMsgSocket::Connected));
    // IPv4 clients arrive on the dual-stack listener in their mapped form.
    EXPECT_EQ(serverSide.accepted[0]->remoteAddress(), QStringLiteral("::ffff:127.0.0.1"));
    EXPECT_EQ(serverSide.accepted[0]->remotePort(), a.local_endpoint().port());
}

TEST_F(MsgSocketTest, ListenOnPortInUseFails)
{
    QMsgRecorder other;
    QIfPtr<QNetworkServer> second(new QNetworkServer(2, loop.io, &other, &other));
    EXPECT_FALSE(second->listen(port));
    EXPECT_EQ(second->state(), IfNetworkServer::Error);
    EXPECT_TRUE(other.hasState(2, IfNetworkServer::Error));
    EXPECT_STRNE(second->errorString(), "");

    QIfPtr<QNetworkServer> bad(new QNetworkServer(3, loop.io, &other, &other));
    EXPECT_FALSE(bad->listen("not an address", 0));
    EXPECT_EQ(bad->state(), IfNetworkServer::Error);

    QIfPtr<QNetworkServer> v4(new QNetworkServer(4, loop.io, &other, &other));
    EXPECT_TRUE(v4->listen("127.0.0.1", 0));
    EXPECT_EQ(v4->state(), IfNetworkServer::Listening);
    v4->close();
    EXPECT_EQ(v4->state(), IfNetworkServer::Closed);
}

// The server closes first, so its side of every connection waits in TIME_WAIT; the port must still
// be free for the next listen at once.
TEST_F(MsgSocketTest, ListeningAgainOnTheSamePortRightAfterServingClients)
{
    std::vector<tcp::socket> peers;
    for (int k = 0; k < 3; ++k)
        peers.push_back(rawPeer());
    ASSERT_TRUE(waitAccepted(3));
    for (auto& accepted : serverSide.accepted) {
        ASSERT_TRUE(accepted->send(7, "bye", 3));
        accepted->disconnectFromHost();
    }
    // The last frames go out in the background, then each connection closes.
    ASSERT_TRUE(loop.waitFor([&] {
        for (auto& accepted : serverSide.accepted)
            if (static_cast<QMsgSocket*>(accepted.get())->queuedBytes() > 0)
                return false;
        return true;
    }));
    for (auto& peer : peers) {
        char buffer[64];
        boost::system::error_code ec;
        while (!ec)
            peer.read_some(boost::asio::buffer(buffer), ec);
        EXPECT_EQ(ec, boost::asio::error::eof);
        peer.close();
    }
    server->close();

    QMsgRecorder again;
    server = QIfPtr<QNetworkServer>(new QNetworkServer(10, loop.io, &again, &again));
    ASSERT_TRUE(server->listen(port)) << server->errorString();
    EXPECT_EQ(server->port(), port);
    tcp::socket next = rawPeer();
    EXPECT_TRUE(loop.waitFor([&] { return again.accepted.size() == 1; }));
    for (auto& s : again.accepted)
        s->abort();
    server->close();
}

TEST_F(MsgSocketTest, ConnectionRefusedEndsInError)
{
    server->close();
    connectClient();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
    // What failed (the host and port) and why.
    EXPECT_TRUE(
        client->errorString().startsWith(QStringLiteral("No connection to 127.0.0.1 port %1: ").arg(port)))
        << client->errorString().toStdString();
    EXPECT_TRUE(client->errorString().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << client->errorString().toStdString();
    EXPECT_TRUE(clientSide.hasState(5, IfMsgSocket::Connecting));
}

// An address typed with its port ("127.0.0.1:48100" in a field meant for the host alone) resolves to
// nothing; the error names the host name that failed, not only the resolver's "Host not found".
TEST_F(MsgSocketTest, AHostNameWithoutAnAddressNamesTheName)
{
    client = QIfPtr<QMsgSocket>(new QMsgSocket(5, loop.io, &clientSide));
    client->connectToHost("127.0.0.1:48100", port);
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfMsgSocket::Error; }));
    EXPECT_TRUE(client->errorString().startsWith(QStringLiteral("No address for the host name \"127.0.0.1:48100\": ")))
        << client->errorString().toStdString();
    EXPECT_GT(client->errorString().size(), QStringLiteral("No address for the host name \"127.0.0.1:48100\": ").size());
}

} // namespace
