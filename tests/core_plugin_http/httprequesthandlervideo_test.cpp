#include "httprequesthandlertestfixture.h"

#include "assertcapture.h"
#include "httprequesthandlervideo.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qmediaframeallocator.h"
#include "channels/qvideochannel.h"

namespace {

const QString channelName = QStringLiteral("video..live..0..hux..0");

class HttpVideo : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        setAllowAnonymous(true);
        app.setFrameAllocator(&allocator);
        const QIfPtr<QVideoChannel> created(new QVideoChannel(&app, channelName));
        channel = created;
        ASSERT_TRUE(channel->setStreamCount(2));
        ASSERT_TRUE(objects.registerObject(channelName, static_cast<IfVideoChannel*>(created.get())));
        provider = std::make_unique<QObjectProxyObserver>(mainThread.get(), QStringLiteral("hux"));
        ASSERT_TRUE(provider->connectEx(&objects, channelName));
        startServer();
    }
    void TearDown() override
    {
        stopServer();
        provider.reset();
        channel.reset();
        HttpApiTest::TearDown();
    }

    QIfPtr<IfFrame> frame(int codec, bool key, qint64 time, int size = 10, char fill = 'a')
    {
        IfFrame* raw = nullptr;
        EXPECT_TRUE(allocator.allocate(size, &raw) && raw);
        QIfPtr<IfFrame> made = QIfPtr<IfFrame>::adopt(raw);
        made->setSize(size);
        memset(made->data(), fill, size_t(size));
        IfFrameMeta* meta = made->meta();
        meta->setCodec(codec);
        meta->setFrameType(key ? 1 : 2);
        meta->setCx(640);
        meta->setCy(480);
        meta->setTime(time);
        meta->setRecord(key);
        meta->setFlags(-2);
        return made;
    }

    void open(const QByteArray& query)
    {
        received.clear();
        socket = openStream("GET /api/video?" + query + " HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(socket);
        ASSERT_TRUE(readUntil(socket.get(), &received, [](const QByteArray& r) {
            return r.contains("\r\n\r\n\r\n");
        })) << received.constData();
    }
    QList<HttpPart> parts(int count)
    {
        QList<HttpPart> result;
        QByteArray head;
        readUntil(socket.get(), &received, [&](const QByteArray& r) {
            return !splitMultipart(r, "videoBoundary", &head, &result) || result.size() >= count;
        });
        EXPECT_TRUE(splitMultipart(received, "videoBoundary", &head, &result));
        return result;
    }
    IfVideoStream* stream(int n) { return channel->stream(n); }

    QIfPtr<QVideoChannel> channel;
    std::unique_ptr<QObjectProxyObserver> provider;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;
};

TEST_F(HttpVideo, EncodedFramesBecomePartsWithTheirDescription)
{
    open("channel=0&stream=1");
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(received.contains("Content-Type: multipart/x-mixed-replace; boundary=videoBoundary\r\n"));
    EXPECT_TRUE(received.contains("Cache-Control: no-cache, no-store, max-age=0, must-revalidate\r\n"));
    ASSERT_TRUE(waitFor([&] { return stream(1)->hasEncConsumers(); }));
    // Within 100 ms of each other: a later key frame would let a busy server thread skip the backlog.
    channel->sendFrame(1, frame(IfFrame::VideoH264, true, 1700000000123, 20, 'k').get(), false);
    channel->sendFrame(1, frame(IfFrame::VideoH264, false, 1700000000133, 5, 'p').get(), false);
    channel->sendFrame(1, frame(IfFrame::VideoText, false, 1700000000140).get(), false);
    {
        QAssertCapture capture;
        channel->sendFrame(1, frame(IfFrame::VideoH265, true, 1700000000150).get(), false);
        // The other stream is not this request's.
        channel->sendFrame(0, frame(IfFrame::VideoH264, true, 1700000000155).get(), false);
        channel->sendFrame(1, frame(IfFrame::VideoMPEG4, true, 1700000000160, 3, 'm').get(), false);
        channel->sendFrame(1, frame(IfFrame::VideoMjpeg, true, 1700000000170, 4, 'j').get(), false);
        const QList<HttpPart> got = parts(4);
        ASSERT_EQ(got.size(), 4) << received.constData();
        EXPECT_TRUE(waitFor([&] { return !capture.texts().isEmpty(); }));
        const QByteArray types[] = { "video/h264", "video/h264", "video/mpeg4", "image/jpeg" };
        const QByteArray bodies[]
            = { QByteArray(20, 'k'), QByteArray(5, 'p'), QByteArray(3, 'm'), QByteArray(4, 'j') };
        const QByteArray stamps[] = { "1700000000123", "1700000000133", "1700000000160", "1700000000170" };
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].headers.value("content-type"), types[i]) << i;
            EXPECT_EQ(got[i].body, bodies[i]) << i;
            EXPECT_EQ(got[i].headers.value("x-timestamp"), stamps[i]) << i;
            EXPECT_EQ(got[i].headers.value("x-width"), QByteArray("640"));
            EXPECT_EQ(got[i].headers.value("x-height"), QByteArray("480"));
            EXPECT_EQ(got[i].headers.value("x-flags"), QByteArray("4294967294"));
        }
        EXPECT_EQ(got[0].headers.value("x-type"), QByteArray("1"));
        EXPECT_EQ(got[0].headers.value("x-record"), QByteArray("1"));
        EXPECT_EQ(got[1].headers.value("x-type"), QByteArray("2"));
        EXPECT_EQ(got[1].headers.value("x-record"), QByteArray("0"));
    }
}

TEST_F(HttpVideo, StreamNumbersOutsideTheChannelAndUnknownChannelsAreRefused)
{
    const struct
    {
        const char* query;
        int status;
        const char* body; // a 400 says why
    } cases[] = {
        { "channel=0&stream=2", 400, "No stream 2 on the channel: it has 2 (numbered from 0)\r\n" },
        { "channel=0&stream=4", 400, "No stream 4 on the channel: it has 2 (numbered from 0)\r\n" },
        { "channel=0&stream=-1", 400, "No stream -1 on the channel: it has 2 (numbered from 0)\r\n" },
        { "channel=1", 404, "" },
        { "channel=0&device=other", 404, "" },
        { "channel=0&arch=1", 404, "" },
        // A number that does not read is not channel 0.
        { "channel=1abc", 400, "channel is not a number\r\n" },
        { "channel=abc", 400, "channel is not a number\r\n" },
        { "channel=0&arch=live", 400, "arch is not a number\r\n" },
        { "channel=0&stream=first", 400, "stream is not a number\r\n" },
        { "channel=0&width=wide", 400, "width is not a number\r\n" },
        { "channel=0&width=-5&height=x", 400, "height is not a number\r\n" },
        { "channel=99999999999", 400, "channel is not a number\r\n" },
    };
    for (const auto& c : cases) {
        const HttpReply reply = curl({}, QStringLiteral("/api/video?") + QString::fromLatin1(c.query));
        EXPECT_EQ(reply.status, c.status) << c.query;
        EXPECT_EQ(reply.body.toStdString(), std::string(c.body)) << c.query;
        if (*c.body) {
            EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
        }
    }
    EXPECT_FALSE(stream(0)->hasEncConsumers());
    EXPECT_FALSE(stream(1)->hasEncConsumers());
}

TEST_F(HttpVideo, TheWantedSizeReachesTheStreamAndZeroAsksForNoParticularSize)
{
    const struct
    {
        const char* query;
        int cx;
        int cy;
    } cases[] = {
        { "channel=0", 0, 0 },
        { "channel=0&width=0&height=0", 0, 0 },
        { "channel=0&width=352&height=288", 352, 288 },
        { "channel=0&width=-5&height=-1", 0, 0 },
    };
    for (const auto& c : cases) {
        open(c.query);
        ASSERT_TRUE(waitFor([&] { return stream(0)->hasEncConsumers(); })) << c.query;
        int cx = -1, cy = -1;
        stream(0)->prefSize(&cx, &cy);
        EXPECT_EQ(cx, c.cx) << c.query;
        EXPECT_EQ(cy, c.cy) << c.query;
        socket->abort();
        // The consumer goes with the connection.
        EXPECT_TRUE(waitFor([&] { return !stream(0)->hasEncConsumers(); })) << c.query;
    }
}

TEST_F(HttpVideo, AClientThatStopsReadingHoldsABoundedBacklogAndResumesAtAKeyFrame)
{
    open("channel=0");
    socket->setReadBufferSize(1024);
    ASSERT_TRUE(waitFor([&] { return stream(0)->hasEncConsumers(); }));
    const int frameSize = 32 * 1024;
    const int baseline = allocator.usedFrames();
    channel->sendFrame(0, frame(IfFrame::VideoH264, true, 1000, frameSize).get(), false);
    for (int i = 1; i < 1500; ++i)
        channel->sendFrame(0, frame(IfFrame::VideoH264, false, 1000 + i, frameSize).get(), false);
    // Frames the handler keeps are still in use; everything beyond its bound (far below the 1500
    // frames sent, and than the sockets' buffers can take) went back to the pool.
    EXPECT_TRUE(waitFor([&] { return allocator.usedFrames() - baseline <= 200; }))
        << allocator.usedFrames() - baseline;

    // Reading again: after the backlog the stream goes on from the next key frame.
    socket->setReadBufferSize(0);
    channel->sendFrame(0, frame(IfFrame::VideoH264, true, 1000000, 7, 'K').get(), false);
    QList<HttpPart> got;
    QByteArray head;
    EXPECT_TRUE(readUntil(socket.get(), &received,
        [&](const QByteArray& r) { return r.contains("X-timestamp: 1000000\r\n"); }));
    ASSERT_TRUE(splitMultipart(received, "videoBoundary", &head, &got));
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.last().body, QByteArray(7, 'K'));
}

} // namespace
