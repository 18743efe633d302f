#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakesocketfactory.h"
#include "fakevideochannel.h"
#include "qkolsvideodirectstream.h"
#include "qmediaframeallocator.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

QByteArray loginReply(int status)
{
    QKolsLoginReply reply;
    reply.result = status;
    return reply.toBytes();
}

qint32 intAt(const QByteArray& b, int offset) { return qFromLittleEndian<qint32>(b.constData() + offset); }

QByteArray frameRecord(int camera, const QByteArray& data, int totalDelta = 0)
{
    QKolsFrameHeader h;
    h.camera = quint8(camera);
    h.flags = QKolsFrameHeader::Key;
    h.total = data.size() + totalDelta;
    return h.toBytes() + data;
}

QByteArray mpeg4Data(const QByteArray& picture)
{
    QByteArray d(8, '\0');
    qToLittleEndian<quint32>(quint32(44) << 24 | quint32(36) << 16 | quint32(1) << 8 | 81u, d.data());
    return d + picture;
}

// One live stream of camera `channel` on a fake clock, with fake sockets and a fake channel object.
class DirectStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        server.address = QStringLiteral("10.1.2.3");
        server.port = 9100;
        server.login = QStringLiteral("operator");
        server.password = QStringLiteral("secret");
        ASSERT_TRUE(observer.connect(channel->service()));
    }
    void TearDown() override { observer.disconnect(); }

    void make(int channelNumber, int streamNumber)
    {
        stream = std::make_unique<QKolsVideoDirectStream>(
            &app, &clock, &factory, &server, channelNumber, &observer, streamNumber);
    }
    FakeMsgSocket* socket() { return factory.last(); }
    // The socket connects and the server accepts the login.
    void loggedIn(int status = 0)
    {
        socket()->setState(IfMsgSocket::Connected);
        stream->stateChanged(0, IfMsgSocket::Connected);
        const QByteArray reply = loginReply(status);
        stream->dataReceived(0, LoginReplyKind, reply.constData(), quint32(reply.size()));
    }
    QVector<quint32> kinds(FakeMsgSocket* s) const
    {
        QVector<quint32> k;
        for (const auto& f : s->frames)
            k << f.kind;
        return k;
    }

    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QFakeClockScheduler clock;
    FakeSocketFactory factory;
    QKolsServerAddress server;
    QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    QVideoChannelObserver1 observer { &clock, &app, 3 };
    std::unique_ptr<QKolsVideoDirectStream> stream;
};

} // namespace

TEST_F(DirectStream, ActivateOpensOneSocketAndLogsInOnTheLivePort)
{
    make(3, 0);
    EXPECT_FALSE(stream->hasSocket());
    stream->activate();
    ASSERT_EQ(factory.sockets.size(), 1);
    EXPECT_FALSE(factory.tlsAsked);
    EXPECT_EQ(socket()->id(), 3u) << "the channel is the socket identifier";
    EXPECT_EQ(socket()->host, QByteArray("10.1.2.3"));
    EXPECT_EQ(socket()->port, 9100);
    stream->activate();
    EXPECT_EQ(factory.sockets.size(), 1) << "a second activate changes nothing";

    loggedIn();
    EXPECT_EQ(kinds(socket()), (QVector<quint32> { 3, 11, 13, 45 }));
    EXPECT_EQ(socket()->frames[0].data.size(), 61) << "the live login request";
    EXPECT_EQ(intAt(socket()->frames[1].data, 0), 1);
    EXPECT_EQ(intAt(socket()->frames[2].data, 0), 1 << 3);
    EXPECT_EQ(intAt(socket()->frames[3].data, 0), 3);
    EXPECT_EQ(intAt(socket()->frames[3].data, 4), 99);
    EXPECT_EQ(socket()->frames[3].data.size(), 16);
    EXPECT_EQ(channel->texts(0), (QStringList { "Connected", "Logging success" }));
}

TEST_F(DirectStream, RelayAddressConnectsToTheRelayHost)
{
    server.address = QStringLiteral("@relay.example@north@2");
    make(0, 0);
    stream->activate();
    EXPECT_EQ(socket()->host, QByteArray("relay.example"));
    socket()->setState(IfMsgSocket::Connected);
    stream->stateChanged(0, IfMsgSocket::Connected);
    ASSERT_EQ(socket()->frames.size(), 1);
    EXPECT_EQ(socket()->frames[0].kind, 0u) << "the relay record";
    EXPECT_EQ(log.lines().last().category, QStringLiteral("north")) << "the server's name is the relay target";
}

TEST_F(DirectStream, OnlyStreamOneSendsKind41)
{
    make(0, 1);
    stream->activate();
    loggedIn();
    EXPECT_EQ(kinds(socket()), (QVector<quint32> { 3, 11, 13, 45, 41 }));
    EXPECT_EQ(intAt(socket()->frames[4].data, 0), 0);
    EXPECT_EQ(intAt(socket()->frames[4].data, 4), 1);
    EXPECT_EQ(stream->logSource(), QStringLiteral("Video channel  1: stream 2"));
    EXPECT_EQ(log.lines().first().source, QStringLiteral("Video channel  1: stream 2"));
}

TEST_F(DirectStream, PauseAndResumeWithinTheCloseDelayKeepTheSocket)
{
    make(2, 0);
    stream->activate();
    loggedIn();
    socket()->frames.clear();
    stream->deactivate();
    EXPECT_TRUE(stream->isClosePending());
    clock.advance(5000);
    stream->activate();
    EXPECT_FALSE(stream->isClosePending());
    EXPECT_EQ(factory.sockets.size(), 1);
    ASSERT_EQ(kinds(socket()), (QVector<quint32> { 11, 11 }));
    EXPECT_EQ(intAt(socket()->frames[0].data, 0), 0);
    EXPECT_EQ(intAt(socket()->frames[1].data, 0), 1);
    clock.advance(20000);
    EXPECT_TRUE(stream->hasSocket()) << "the cancelled close never runs";
}

TEST_F(DirectStream, ThePausedSocketClosesAfterTheCloseDelay)
{
    struct Case
    {
        const char* what;
        QVariant option;
        qint64 delay;
    };
    const Case cases[] = { { "default", QVariant(), 10000 }, { "three seconds", 3, 3000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.option.isValid())
            options.set(QStringLiteral("streamCloseDelay"), c.option);
        make(0, 0);
        EXPECT_EQ(stream->closeDelay(), c.delay);
        stream->activate();
        loggedIn();
        FakeMsgSocket* s = socket();
        stream->deactivate();
        clock.advance(c.delay - 1);
        EXPECT_TRUE(stream->hasSocket());
        EXPECT_EQ(s->aborts, 0);
        clock.advance(1);
        EXPECT_FALSE(stream->hasSocket());
        EXPECT_EQ(s->aborts, 1);
        EXPECT_FALSE(stream->isClosePending());
        clock.advance(10000);
        EXPECT_EQ(factory.sockets.size(), 1) << "a paused stream does not reconnect";
        stream.reset();
        factory.sockets.clear();
    }
}

TEST_F(DirectStream, WatchdogReplacesABrokenSocketWithinTwoSeconds)
{
    for (int state : { int(IfMsgSocket::Closed), int(IfMsgSocket::Error) }) {
        SCOPED_TRACE(state);
        make(0, 1);
        stream->activate();
        loggedIn();
        socket()->error = QStringLiteral("Connection reset by peer");
        socket()->setState(state);
        stream->stateChanged(0, state);
        EXPECT_EQ(stream->statusText(), state == IfMsgSocket::Error ? QStringLiteral("Connection reset by peer")
                                                                    : QStringLiteral("Closed"));
        log.clear();
        clock.advance(1999);
        EXPECT_EQ(factory.sockets.size(), 1);
        clock.advance(1);
        ASSERT_EQ(factory.sockets.size(), 2);
        ASSERT_FALSE(log.lines().isEmpty());
        EXPECT_EQ(log.lines().first().text, QStringLiteral("Reconnecting stream ..."));
        EXPECT_EQ(log.lines().first().source, QStringLiteral("Video channel  1: stream 2"));
        EXPECT_EQ(factory.sockets.first()->observer, nullptr) << "the old socket reports no more";
        // A healthy socket is left alone.
        clock.advance(10000);
        EXPECT_EQ(factory.sockets.size(), 2);
        stream.reset();
        factory.sockets.clear();
    }
}

// A recorder that takes connections while it starts and never answers them: a socket whose connect
// or login goes unanswered for the bound (12 s, six watchdog rounds) is given up, the tile told why,
// and a new one logs in; an answered one is kept however long it runs.
TEST_F(DirectStream, AConnectOrLoginNeverAnsweredIsGivenUpAfterItsBound)
{
    for (const bool connected : { true, false }) {
        SCOPED_TRACE(connected ? "connected, its login unanswered" : "its connect unanswered");
        make(0, 0);
        stream->activate();
        if (connected) {
            socket()->setState(IfMsgSocket::Connected);
            stream->stateChanged(0, IfMsgSocket::Connected);
            ASSERT_EQ(kinds(socket()), (QVector<quint32> { 3 })) << "the login went out";
        } else {
            socket()->setState(IfMsgSocket::Connecting);
        }
        clock.advance(QKolsTiming().streamLoginMs - 1);
        EXPECT_EQ(factory.sockets.size(), 1);
        clock.advance(1);
        ASSERT_EQ(factory.sockets.size(), 2);
        EXPECT_EQ(channel->texts(0).last(), QStringLiteral("Login not answered"));
        EXPECT_EQ(factory.sockets.first()->observer, nullptr) << "the old socket reports no more";
        loggedIn();
        clock.advance(10 * QKolsTiming().streamLoginMs);
        EXPECT_EQ(factory.sockets.size(), 2) << "an answered socket is kept";
        stream.reset();
        factory.sockets.clear();
    }
}

TEST_F(DirectStream, FailedSocketCreationIsRetriedWhileActive)
{
    factory.failing = true;
    make(0, 0);
    stream->activate();
    EXPECT_FALSE(stream->hasSocket());
    stream->setFrameRate(2);
    factory.failing = false;
    clock.advance(2000);
    ASSERT_TRUE(stream->hasSocket());
    loggedIn();
    EXPECT_EQ(intAt(socket()->frames.last().data, 4), 6) << "the stored code is sent after the login";
}

TEST_F(DirectStream, FrameRateCodes)
{
    make(1, 0);
    stream->setFrameRate(2);
    stream->activate();
    EXPECT_TRUE(socket()->frames.isEmpty());
    loggedIn();
    socket()->frames.clear();
    for (auto [code, value] : { std::pair { 0, 99 }, { 1, 12 }, { 2, 6 }, { 3, 3 }, { 7, 0 }, { -1, 0 } }) {
        stream->setFrameRate(code);
        ASSERT_FALSE(socket()->frames.isEmpty());
        EXPECT_EQ(socket()->frames.last().kind, 45u);
        EXPECT_EQ(intAt(socket()->frames.last().data, 0), 1);
        EXPECT_EQ(intAt(socket()->frames.last().data, 4), value) << code;
    }
}

TEST_F(DirectStream, RefusedLoginsPublishTheReasonAndDisconnect)
{
    struct Case
    {
        int status;
        const char* text;
    };
    const Case cases[] = { { 1, "Access denied" }, { 2, "Maximum connection count" }, { 3, "Time expired" },
        { 4, "Time restriction" }, { 9, "Unknown login status" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        make(0, 0);
        stream->activate();
        loggedIn(c.status);
        EXPECT_EQ(channel->texts(0).last(), QString::fromLatin1(c.text));
        EXPECT_EQ(socket()->disconnects, 1);
        EXPECT_EQ(kinds(socket()), (QVector<quint32> { 3 })) << "nothing after the refusal";
        clock.advance(2000);
        EXPECT_EQ(factory.sockets.size(), 2) << "the watchdog tries again";
        stream.reset();
        factory.sockets.clear();
    }
    // Too short to hold the status: ignored.
    make(0, 0);
    stream->activate();
    const QByteArray shortReply(31, '\0');
    stream->dataReceived(0, LoginReplyKind, shortReply.constData(), 31);
    EXPECT_TRUE(stream->statusText().isEmpty());
}

TEST_F(DirectStream, FramesReachTheChannelStillEncoded)
{
    make(0, 1);
    stream->activate();
    loggedIn();
    const QByteArray picture("\x00\x00\x01\xb6 a picture", 14);
    const QByteArray good = frameRecord(4, mpeg4Data(picture));
    stream->dataReceived(0, FrameKind, good.constData(), quint32(good.size()));
    ASSERT_EQ(channel->sentFrames().size(), 1);
    const auto sent = channel->sentFrames().first();
    EXPECT_EQ(sent.stream, 1);
    EXPECT_FALSE(sent.force);
    EXPECT_EQ(sent.frame->meta()->codec(), 1);
    EXPECT_EQ(sent.frame->meta()->deviceChannel(), 4) << "the header's camera, not compared with ours";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent.frame->data()), sent.frame->size()), picture);

    const QByteArray truncated = frameRecord(0, mpeg4Data(picture), 1);
    stream->dataReceived(0, FrameKind, truncated.constData(), quint32(truncated.size()));
    const QByteArray camera32 = frameRecord(32, mpeg4Data(picture));
    stream->dataReceived(0, FrameKind, camera32.constData(), quint32(camera32.size()));
    const QByteArray unknown = frameRecord(0, QByteArray(20, '\0'));
    stream->dataReceived(0, FrameKind, unknown.constData(), quint32(unknown.size()));
    stream->dataReceived(0, FrameKind, good.constData(), 20);
    stream->dataReceived(0, 99, good.constData(), quint32(good.size()));
    EXPECT_EQ(channel->sentFrames().size(), 1) << "dropped silently";
}

TEST_F(DirectStream, DestructionClosesTheSocket)
{
    make(0, 0);
    stream->activate();
    FakeMsgSocket* s = socket();
    stream.reset();
    EXPECT_EQ(s->aborts, 1);
    EXPECT_EQ(s->observer, nullptr);
    clock.advance(60000);
    EXPECT_EQ(factory.sockets.size(), 1);
}
