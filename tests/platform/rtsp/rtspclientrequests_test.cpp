#include "framedsource.h"
#include "mediasession.h"
#include "rtppacket.h"
#include "rtpsender.h"
#include "rtpsource.h"
#include "rtspclient.h"
#include "rtspmessage.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace rtsp;

namespace {

const char kSdp[] = "v=0\r\ns=x\r\na=control:*\r\n"
                    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:video\r\n"
                    "m=audio 0 RTP/AVP 0\r\na=control:back\r\na=sendonly\r\n";

// A scripted RTSP server on the test's own loop: answers each request with the next reply
// (the text "%CSEQ%" stands for the request's CSeq) and records what it received.
class FakeServer
{
public:
    explicit FakeServer(TaskScheduler& s)
        : m_scheduler(s)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_listen, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_scheduler.turnOnBackgroundReadHandling(m_listen, accepted, this);
    }
    ~FakeServer()
    {
        m_scheduler.disableBackgroundHandling(m_listen);
        m_scheduler.disableBackgroundHandling(m_peer);
        ::close(m_listen);
        if (m_peer >= 0)
            ::close(m_peer);
    }
    // Closes the accepted connection as a server that goes away would.
    void dropPeer()
    {
        m_scheduler.disableBackgroundHandling(m_peer);
        ::close(m_peer);
        m_peer = -1;
    }
    quint16 port = 0;
    QList<QByteArray> replies;
    QList<RtspMessage> requests;
    QList<QPair<int, QByteArray>> interleaved;

private:
    static void accepted(void* self, int)
    {
        auto* s = static_cast<FakeServer*>(self);
        s->m_peer = ::accept4(s->m_listen, nullptr, nullptr, SOCK_NONBLOCK);
        s->m_scheduler.turnOnBackgroundReadHandling(s->m_peer, readable, s);
    }
    static void readable(void* self, int)
    {
        auto* s = static_cast<FakeServer*>(self);
        char buffer[4096];
        const ssize_t n = ::recv(s->m_peer, buffer, sizeof buffer, 0);
        if (n <= 0) {
            s->m_scheduler.disableBackgroundHandling(s->m_peer);
            return;
        }
        s->m_parser.append(buffer, int(n));
        RtspMessage m;
        int channel = -1;
        QByteArray payload;
        RtspParser::Result result;
        while ((result = s->m_parser.next(&m, &channel, &payload)) != RtspParser::NeedMore) {
            if (result == RtspParser::Error)
                break;
            if (result == RtspParser::Interleaved) {
                s->interleaved.append(qMakePair(channel, payload));
                continue;
            }
            s->requests.append(m);
            if (s->replies.isEmpty())
                continue;
            QByteArray reply = s->replies.takeFirst();
            reply.replace("%CSEQ%", QByteArray::number(m.cseq()));
            ::send(s->m_peer, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL);
        }
    }
    TaskScheduler& m_scheduler;
    int m_listen = -1;
    int m_peer = -1;
    RtspParser m_parser;
};

QByteArray ok(const QByteArray& extra = QByteArray(), const QByteArray& body = QByteArray())
{
    return "RTSP/1.0 200 OK\r\nCSeq: %CSEQ%\r\n" + extra
        + (body.isEmpty() ? QByteArray() : "Content-Length: " + QByteArray::number(body.size()) + "\r\n")
        + "\r\n" + body;
}

class RequestTest : public ::testing::Test
{
protected:
    TaskScheduler scheduler;
    UsageEnvironment env { scheduler };
    FakeServer server { scheduler };

    struct Result
    {
        bool done = false;
        int code = 1;
        QByteArray text;
    };
    Result run(const std::function<void(RtspClient::ResponseHandler)>& send)
    {
        auto result = std::make_shared<Result>();
        send([result](RtspClient*, int code, const QByteArray& text) {
            result->done = true;
            result->code = code;
            result->text = text;
        });
        QDeadlineTimer deadline(10000);
        while (!result->done && !deadline.hasExpired())
            scheduler.SingleStep(50000);
        return *result;
    }
    QByteArray url() const { return "rtsp://127.0.0.1:" + QByteArray::number(server.port) + "/cam"; }
};

} // namespace

TEST_F(RequestTest, BackchannelRequireLinesAndExtraHeadersGoWhereTheyBelong)
{
    RtspClient client(env, url(), 0, "agent");
    client.setBackchannel(true);
    server.replies = { ok("Content-Base: " + url() + "/\r\n", kSdp),
        ok("Session: 42;timeout=30\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"),
        ok("Session: 42\r\nTransport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"), ok("Session: 42\r\n") };
    Result r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    ASSERT_EQ(r.code, 0);
    auto session = MediaSession::createNew(env, r.text, client.describeBaseUrl());
    ASSERT_TRUE(session);
    MediaSubsession* video = session->subsessions()[0];
    MediaSubsession* back = session->subsessions()[1];
    ASSERT_TRUE(back->onvifBackchannelEnabled());
    ASSERT_TRUE(video->initiate());
    ASSERT_TRUE(back->initiate());
    // A back-channel subsession of a simple audio codec gets its sending sink.
    EXPECT_NE(back->rtpSink(), nullptr);
    EXPECT_EQ(back->sink, back->rtpSink());
    EXPECT_EQ(video->rtpSink(), nullptr);

    r = run([&](RtspClient::ResponseHandler h) {
        client.sendSetupCommand(*video, h, false, true, false, "X-A: 1");
    });
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(client.sessionTimeoutParameter(), 30);
    r = run([&](RtspClient::ResponseHandler h) {
        client.sendSetupCommand(*back, h, false, true, false, "X-B: 2\r\n");
    });
    ASSERT_EQ(r.code, 0);
    r = run([&](RtspClient::ResponseHandler h) {
        client.sendPlayCommand(*session, h, "20240102T030405.678Z", "", 1.0, "X-C: 3\r\nX-D: 4");
    });
    ASSERT_EQ(r.code, 0);

    ASSERT_EQ(server.requests.size(), 4);
    const RtspMessage& describe = server.requests[0];
    EXPECT_EQ(describe.header("Accept"), QByteArray("application/sdp"));
    EXPECT_EQ(describe.header("Require"), QByteArray("www.onvif.org/ver20/backchannel"));
    EXPECT_EQ(describe.header("User-Agent"), QByteArray("agent"));
    const RtspMessage& setupVideo = server.requests[1];
    EXPECT_EQ(setupVideo.uri, url() + "/video");
    EXPECT_TRUE(setupVideo.header("Require").isEmpty());
    EXPECT_EQ(setupVideo.headers.last().first, QByteArray("X-A"));
    const RtspMessage& setupBack = server.requests[2];
    EXPECT_EQ(setupBack.uri, url() + "/back");
    EXPECT_EQ(setupBack.header("Session"), QByteArray("42"));
    EXPECT_EQ(setupBack.header("Require"), QByteArray("www.onvif.org/ver20/backchannel"));
    ASSERT_GE(setupBack.headers.size(), 2);
    EXPECT_EQ(setupBack.headers.last().first, QByteArray("X-B"));
    EXPECT_EQ(setupBack.headers[setupBack.headers.size() - 2].first, QByteArray("Require"));
    const RtspMessage& play = server.requests[3];
    EXPECT_EQ(play.uri, url() + "/");
    EXPECT_EQ(play.header("Range"), QByteArray("clock=20240102T030405.678Z-"));
    EXPECT_TRUE(play.header("Scale").isEmpty());
    ASSERT_GE(play.headers.size(), 2);
    EXPECT_EQ(play.headers.last().first, QByteArray("X-D"));
    EXPECT_EQ(play.headers[play.headers.size() - 2].first, QByteArray("X-C"));
}

TEST_F(RequestTest, InvalidExtraHeaderIsRefusedWithoutSending)
{
    RtspClient client(env, url(), 0, "agent");
    server.replies = { ok("", kSdp) };
    Result r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    auto session = MediaSession::createNew(env, r.text, client.describeBaseUrl());
    ASSERT_TRUE(session);
    r = run([&](RtspClient::ResponseHandler h) {
        // Several lines are allowed, but not a bare line feed that smuggles one in.
        client.sendSetupCommand(*session->subsessions()[0], h, false, true, false, "X-A: 1\nX-Injected: 2");
    });
    EXPECT_EQ(r.code, -EINVAL);
    r = run([&](RtspClient::ResponseHandler h) {
        client.sendPlayCommand(*session, h, "", "", 1.0, "X: " + QByteArray(300, 'a'));
    });
    EXPECT_EQ(r.code, -EINVAL);
    EXPECT_EQ(server.requests.size(), 1);

    // The refusal is answered from the loop, not from inside the send call.
    bool answered = false;
    client.sendPlayCommand(
        *session, [&answered](RtspClient*, int, const QByteArray&) { answered = true; }, "", "", 1.0,
        "Bad\r\n");
    EXPECT_FALSE(answered);
    scheduler.SingleStep(1000);
    EXPECT_TRUE(answered);
}

TEST_F(RequestTest, BasicOnlyWhenOfferedAloneAndStatusErrorsPassThrough)
{
    RtspClient client(
        env, "rtsp://admin:secret@127.0.0.1:" + QByteArray::number(server.port) + "/cam", 0, "agent");
    server.replies
        = { "RTSP/1.0 401 Unauthorized\r\nCSeq: %CSEQ%\r\nWWW-Authenticate: Basic realm=\"c\"\r\n\r\n",
              ok("Public: OPTIONS, DESCRIBE\r\n"), "RTSP/1.0 404 Stream Not Found\r\nCSeq: %CSEQ%\r\n\r\n",
              "RTSP/1.0 401 Unauthorized\r\nCSeq: %CSEQ%\r\nWWW-Authenticate: Basic realm=\"c\"\r\n\r\n",
              "RTSP/1.0 401 Unauthorized\r\nCSeq: %CSEQ%\r\nWWW-Authenticate: Basic realm=\"c\"\r\n\r\n" };
    Result r = run([&](RtspClient::ResponseHandler h) { client.sendOptionsCommand(h); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, QByteArray("OPTIONS, DESCRIBE"));
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[0].header("Authorization").isEmpty());
    EXPECT_EQ(server.requests[1].header("Authorization"), "Basic " + QByteArray("admin:secret").toBase64());
    EXPECT_EQ(server.requests[1].uri.indexOf("secret"), -1);
    r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.text, QByteArray("Stream Not Found"));
    // Credentials that are refused again: one retry only, then the 401 is the result.
    r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    EXPECT_EQ(r.code, 401);
    EXPECT_EQ(server.requests.size(), 5);
}

TEST_F(RequestTest, ServerClosingFailsPendingRequests)
{
    RtspClient client(env, url(), 0, "agent");
    server.replies = { "RTSP/1.0 200 OK\r\nCSeq: %CSEQ%\r\nContent-Length: 100\r\n\r\nshort" };
    auto pending = std::make_shared<int>(1);
    client.sendOptionsCommand([pending](RtspClient*, int code, const QByteArray&) { *pending = code; });
    QDeadlineTimer deadline(10000);
    while (server.requests.isEmpty() && !deadline.hasExpired())
        scheduler.SingleStep(50000);
    ASSERT_EQ(server.requests.size(), 1);
    server.dropPeer();
    while (*pending == 1 && !deadline.hasExpired())
        scheduler.SingleStep(50000);
    EXPECT_EQ(*pending, -ECONNRESET);
}

namespace {

// Gives blocks of 400 bytes lasting 50 ms each, then ends.
class BlockSource : public FramedSource
{
public:
    BlockSource(UsageEnvironment& env, int blocks)
        : FramedSource(env)
        , m_blocks(blocks)
    {
    }

protected:
    void doGetNextFrame() override
    {
        if (m_blocks-- <= 0) {
            handleClosure();
            return;
        }
        m_frameSize = qMin(400u, m_maxSize);
        std::memset(m_to, 0x55, m_frameSize);
        m_durationInMicroseconds = 50000;
        afterGetting(this);
    }

private:
    int m_blocks;
};

} // namespace

TEST(RtpSenderTest, SendsPacedPacketsAndEndsWithTheSource)
{
    TaskScheduler scheduler;
    UsageEnvironment env(scheduler);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds), 0);
    RtpSender sender(env, fds[0], 0, 8000, "PCMU");
    BlockSource source(env, 3);
    bool ended = false;
    ASSERT_TRUE(sender.startPlaying(
        source, [](void* d) { *static_cast<bool*>(d) = true; }, &ended));
    QDeadlineTimer deadline(10000);
    while (!ended && !deadline.hasExpired())
        scheduler.SingleStep(10000);
    EXPECT_TRUE(ended);
    EXPECT_EQ(sender.packetsSent(), 3u);
    QList<RtpPacket> packets;
    QList<QByteArray> raw;
    char buffer[2048];
    ssize_t n;
    while ((n = ::recv(fds[1], buffer, sizeof buffer, 0)) > 0)
        raw.append(QByteArray(buffer, int(n)));
    ASSERT_EQ(raw.size(), 3);
    for (const QByteArray& b : raw) {
        RtpPacket p;
        ASSERT_TRUE(RtpPacket::parse(reinterpret_cast<const quint8*>(b.constData()), b.size(), &p));
        EXPECT_EQ(p.payloadSize, 400);
        EXPECT_EQ(p.payloadType, 0);
        packets.append(p);
    }
    EXPECT_EQ(quint16(packets[1].sequence - packets[0].sequence), 1);
    EXPECT_EQ(packets[1].timestamp - packets[0].timestamp, 400u); // 50 ms at 8 kHz
    EXPECT_EQ(packets[2].timestamp - packets[1].timestamp, 400u);
    ::close(fds[0]);
    ::close(fds[1]);
}

namespace {

quint16 freeUdpPortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        ::bind(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(a, reinterpret_cast<sockaddr*>(&addr), &len);
        const quint16 port = ntohs(addr.sin_port);
        ::close(a);
        if (!(port & 1) && port < 65534)
            return port;
    }
    return 0;
}

} // namespace

TEST_F(RequestTest, MulticastSetupJoinsTheGroupAndReceives)
{
    const quint16 port = freeUdpPortPair();
    ASSERT_NE(port, 0);
    const QByteArray group = "239.255.42.99";
    RtspClient client(env, url(), 0, "agent");
    server.replies = { ok("", "v=0\r\nm=audio 0 RTP/AVP 0\r\na=control:a\r\n"),
        ok("Session: 7\r\nTransport: RTP/AVP;multicast;destination=" + group
            + ";ttl=1;port=" + QByteArray::number(port) + '-' + QByteArray::number(port + 1) + "\r\n") };
    Result r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    auto session = MediaSession::createNew(env, r.text, client.describeBaseUrl());
    ASSERT_TRUE(session);
    MediaSubsession* audio = session->subsessions()[0];
    ASSERT_TRUE(audio->initiate());
    r = run([&](RtspClient::ResponseHandler h) { client.sendSetupCommand(*audio, h, false, false, true); });
    if (r.code == -ENODEV || r.code == -EADDRNOTAVAIL)
        GTEST_SKIP() << "no multicast-capable interface";
    ASSERT_EQ(r.code, 0) << r.text.constData();
    EXPECT_EQ(server.requests[1].header("Transport"), QByteArray("RTP/AVP;multicast"));
    EXPECT_EQ(audio->clientPortNum(), port);

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const unsigned char loop = 1;
    ::setsockopt(sender, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, group.constData(), &to.sin_addr);
    const QByteArray packet = RtpPacket::build(0, false, 1, 160, 5, QByteArray(160, 'm'));
    if (::sendto(sender, packet.constData(), std::size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
            sizeof to)
        < 0) {
        ::close(sender);
        GTEST_SKIP() << "multicast cannot be sent here";
    }
    ::close(sender);
    QDeadlineTimer deadline(10000);
    while (audio->readSource()->packetsReceived() == 0 && !deadline.hasExpired())
        scheduler.SingleStep(50000);
    EXPECT_EQ(audio->readSource()->packetsReceived(), 1u);
}

TEST_F(RequestTest, BackchannelAudioGoesOutInterleavedOverTcp)
{
    RtspClient client(env, url(), 0, "agent");
    client.setBackchannel(true);
    server.replies = { ok("", kSdp), ok("Session: 9\r\nTransport: RTP/AVP/TCP;unicast;interleaved=4-5\r\n") };
    Result r = run([&](RtspClient::ResponseHandler h) { client.sendDescribeCommand(h); });
    auto session = MediaSession::createNew(env, r.text, client.describeBaseUrl());
    ASSERT_TRUE(session);
    MediaSubsession* back = session->subsessions()[1];
    ASSERT_TRUE(back->initiate());
    r = run([&](RtspClient::ResponseHandler h) { client.sendSetupCommand(*back, h, false, true, false); });
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(back->interleavedChannel, 4);
    ASSERT_NE(back->rtpSink(), nullptr);
    BlockSource source(env, 2);
    bool ended = false;
    ASSERT_TRUE(back->rtpSink()->startPlaying(
        source, [](void* d) { *static_cast<bool*>(d) = true; }, &ended));
    QDeadlineTimer deadline(10000);
    while ((!ended || server.interleaved.size() < 2) && !deadline.hasExpired())
        scheduler.SingleStep(10000);
    ASSERT_EQ(server.interleaved.size(), 2);
    for (const auto& frame : server.interleaved) {
        EXPECT_EQ(frame.first, 4);
        RtpPacket p;
        ASSERT_TRUE(RtpPacket::parse(
            reinterpret_cast<const quint8*>(frame.second.constData()), frame.second.size(), &p));
        EXPECT_EQ(p.payloadSize, 400);
    }
}
