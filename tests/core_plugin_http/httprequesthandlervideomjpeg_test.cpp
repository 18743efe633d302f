#include "httprequesthandlertestfixture.h"

#include "colourpatches.h"

#include "httprequesthandlervideomjpeg.h"
#include "interfaces/ifvideostream.h"
#include "qmediabackendipp.h"
#include "qmediacodecfactory.h"
#include "channels/qvideochannel.h"
#include "requiretool.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <array>
#include <cstring>

namespace {

const QString channelName = QStringLiteral("video..live..0..hux..0");

// Width and height from a JPEG's start-of-frame segment; (0, 0) when there is none.
QSize jpegSize(const QByteArray& jpeg)
{
    for (int i = 2; i + 9 < jpeg.size();) {
        if (uchar(jpeg[i]) != 0xff)
            return QSize();
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker >= 0xc0 && marker <= 0xc3) {
            const int height = (uchar(jpeg[i + 5]) << 8) | uchar(jpeg[i + 6]);
            const int width = (uchar(jpeg[i + 7]) << 8) | uchar(jpeg[i + 8]);
            return QSize(width, height);
        }
        i += 2 + length;
    }
    return QSize();
}

QByteArray ffmpegRgb(const QStringList& inputOptions, const QByteArray& input);

class HttpMjpeg : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        setAllowAnonymous(true);
        app.setFrameAllocator(&allocator);
        codecs = std::make_unique<QMediaCodecFactory>(nullptr, nullptr, nullptr, nullptr, &allocator);
        codecs->addBackend(new QMediaBackendIPP);
        codecs->init();
        app.setCodecs(codecs.get());
        const QIfPtr<QVideoChannel> created(new QVideoChannel(&app, channelName));
        channel = created;
        ASSERT_TRUE(channel->setStreamCount(3));
        channel->setDecoding(false);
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
        codecs->exit();
        codecs.reset();
    }

    QIfPtr<IfFrame> picture(int cx, int cy, qint64 time)
    {
        IfFrame* raw = nullptr;
        EXPECT_TRUE(allocator.allocateVideo(&raw, cx, cy, 0) && raw);
        QIfPtr<IfFrame> made = QIfPtr<IfFrame>::adopt(raw);
        // A gradient, so that the encoder has something to do.
        for (int i = 0; i < made->size(); ++i)
            made->data()[i] = uchar((i * 7) & 0xff);
        made->meta()->setTime(time);
        return made;
    }

    // A picture of one colour, given as video-range Y, Cb and Cr.
    QIfPtr<IfFrame> solid(int cx, int cy, uchar y, uchar cb, uchar cr, qint64 time)
    {
        IfFrame* raw = nullptr;
        EXPECT_TRUE(allocator.allocateVideo(&raw, cx, cy, 0) && raw);
        QIfPtr<IfFrame> made = QIfPtr<IfFrame>::adopt(raw);
        const uchar values[3] = { y, cb, cr };
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma of an odd size holds ceil(w/2) x ceil(h/2).
            const int w = plane ? (cx + 1) / 2 : cx;
            const int h = plane ? (cy + 1) / 2 : cy;
            for (int line = 0; line < h; ++line)
                std::memset(made->data() + made->raw()->offset(plane) + line * made->raw()->stride(plane),
                    values[plane], size_t(w));
        }
        made->meta()->setTime(time);
        return made;
    }

    // The stream of channel 0 opened, its head read and its consumer there: a picture that finds
    // the socket still busy with the head would be dropped.
    bool watch()
    {
        socket = openStream("GET /api/mjpeg?channel=0 HTTP/1.1\r\nHost: x\r\n\r\n");
        return socket
            && readUntil(socket.get(), &received, [](const QByteArray& r) { return r.contains("\r\n\r\n\r\n"); })
            && waitFor([&] { return channel->stream(0)->hasRawConsumers(); });
    }
    // The picture sent, and the RGB ffmpeg decodes from the JPEG it became; empty when none came.
    QByteArray shownOf(IfFrame* frame)
    {
        channel->sendRawFrame(0, frame);
        const int wanted = parts.size() + 1;
        readUntil(socket.get(), &received, [&](const QByteArray& r) {
            return !splitMultipart(r, "videoBoundary", &head, &parts) || parts.size() >= wanted;
        });
        if (parts.size() != wanted)
            return QByteArray();
        return ffmpegRgb({ QStringLiteral("-f"), QStringLiteral("mjpeg") }, parts.last().body);
    }

    std::unique_ptr<QMediaCodecFactory> codecs;
    QIfPtr<QVideoChannel> channel;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;
    QList<HttpPart> parts;
    QByteArray head;
    std::unique_ptr<QObjectProxyObserver> provider;
};

TEST_F(HttpMjpeg, FfprobeReadsTheStreamAsMotionJpeg)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffprobe";
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("mpjpeg"),
            QStringLiteral("-count_frames"), QStringLiteral("-read_intervals"), QStringLiteral("%+#3"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), url(QStringLiteral("/api/mjpeg?channel=0")) });
    ASSERT_TRUE(probe.waitForStarted(10000));
    // A camera keeps delivering pictures while the reader is connected.
    qint64 time = 1000;
    QTimer camera;
    QObject::connect(&camera, &QTimer::timeout, [&] {
        time += 40;
        channel->sendRawFrame(0, picture(320, 240, time).get());
    });
    camera.start(20);
    EXPECT_TRUE(waitFor([&] { return probe.state() == QProcess::NotRunning; }));
    camera.stop();
    const QByteArray out = probe.readAllStandardOutput().trimmed();
    EXPECT_TRUE(out.startsWith("mjpeg,320,240"))
        << out.constData() << probe.readAllStandardError().constData();
}

TEST_F(HttpMjpeg, PicturesAreScaledToTheWantedSizeOrPassedWhenOnlyTheirSizeMatches)
{
    // Each sent picture with the size of its part; an empty size: no part.
    using Sent = QList<QPair<QSize, QSize>>;
    const struct
    {
        const char* query;
        Sent sent;
    } cases[] = {
        { "channel=0&stream=0", { { { 320, 240 }, { 320, 240 } }, { { 640, 480 }, { 640, 480 } } } },
        { "channel=0&stream=1&width=160&height=120",
            { { { 320, 240 }, { 160, 120 } }, { { 160, 120 }, { 160, 120 } } } },
        // One dimension alone cannot be scaled to: only pictures of that width pass.
        { "channel=0&stream=2&width=640",
            { { { 320, 240 }, QSize() }, { { 640, 480 }, { 640, 480 } }, { { 640, 360 }, { 640, 360 } } } },
    };
    // Each case on a stream of its own: a stream's last picture opens the next request on it.
    int number = 0;
    for (const auto& c : cases) {
        IfVideoStream* stream = channel->stream(number);
        QByteArray received;
        auto socket = openStream(QByteArray("GET /api/mjpeg?") + c.query + " HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(socket);
        ASSERT_TRUE(readUntil(
            socket.get(), &received, [](const QByteArray& r) { return r.contains("\r\n\r\n\r\n"); }));
        ASSERT_TRUE(waitFor([&] { return stream->hasRawConsumers(); }));
        qint64 time = 0;
        QList<HttpPart> parts;
        QList<QSize> expected;
        QByteArray head;
        for (const auto& sent : c.sent) {
            channel->sendRawFrame(number, picture(sent.first.width(), sent.first.height(), time += 10).get());
            if (sent.second.isEmpty())
                continue;
            // One part at a time: a picture that finds the socket still busy would be dropped.
            expected << sent.second;
            readUntil(socket.get(), &received, [&](const QByteArray& r) {
                return !splitMultipart(r, "videoBoundary", &head, &parts) || parts.size() >= expected.size();
            });
        }
        ASSERT_TRUE(splitMultipart(received, "videoBoundary", &head, &parts));
        ASSERT_EQ(parts.size(), expected.size()) << c.query;
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].headers.value("content-type"), QByteArray("image/jpeg"));
            EXPECT_EQ(jpegSize(parts[i].body), expected[i]) << c.query << " part " << i;
        }
        socket->abort();
        EXPECT_TRUE(waitFor([&] { return !stream->hasRawConsumers(); }));
        ++number;
    }
}

// ffmpeg's RGB of what it reads from input with the given input options; empty on failure.
QByteArray ffmpegRgb(const QStringList& inputOptions, const QByteArray& input)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error") } + inputOptions
            + QStringList { QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                QStringLiteral("-") });
    if (!ffmpeg.waitForStarted(10000))
        return QByteArray();
    ffmpeg.write(input);
    ffmpeg.closeWriteChannel();
    ffmpeg.waitForFinished(30000);
    return ffmpeg.exitCode() == 0 ? ffmpeg.readAllStandardOutput() : QByteArray();
}

std::array<double, 3> meanRgb(const QByteArray& rgb)
{
    std::array<double, 3> sum { 0, 0, 0 };
    for (int i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sum[size_t(c)] += uchar(rgb[i + c]);
    const double pixels = qMax(1, rgb.size() / 3);
    for (double& v : sum)
        v /= pixels;
    return sum;
}

// A channel or another number that does not read is refused with the reason, never streamed as
// channel 0; a number the device has no channel of is not found.
TEST_F(HttpMjpeg, NumbersThatDoNotReadAreRefusedWithTheReason)
{
    const struct
    {
        const char* query;
        int status;
        const char* body;
    } cases[] = {
        { "channel=1abc", 400, "channel is not a number\r\n" },
        { "channel=abc", 400, "channel is not a number\r\n" },
        { "channel=0x1", 400, "channel is not a number\r\n" },
        { "channel=0&arch=a", 400, "arch is not a number\r\n" },
        { "channel=0&stream=1s", 400, "stream is not a number\r\n" },
        { "channel=0&width=640px", 400, "width is not a number\r\n" },
        { "channel=0&height=h", 400, "height is not a number\r\n" },
        { "channel=99", 404, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply reply = curl({}, QStringLiteral("/api/mjpeg?") + QLatin1String(c.query));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.toStdString(), std::string(c.body));
    }
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(channel->stream(s)->hasRawConsumers()) << s;
}

// The JPEG holds full-range samples: ffmpeg shows it in the colours it shows the picture itself in.
// A stream number the channel does not have is refused with the reason, as text.
TEST_F(HttpMjpeg, AStreamTheChannelDoesNotHaveIsRefusedWithTheReason)
{
    for (const char* stream : { "3", "-1" }) {
        SCOPED_TRACE(stream);
        const HttpReply reply
            = curl({}, QStringLiteral("/api/mjpeg?channel=0&stream=") + QLatin1String(stream));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body.toStdString(),
            QStringLiteral("No stream %1 on the channel: it has 3 (numbered from 0)\r\n")
                .arg(QLatin1String(stream))
                .toStdString());
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
    }
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(channel->stream(s)->hasRawConsumers()) << s;
}

TEST_F(HttpMjpeg, ColoursKeepTheirFullRange)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg";
    const struct
    {
        const char* name;
        uchar y, cb, cr;
    } colours[] = {
        { "black", 16, 128, 128 },
        { "white", 235, 128, 128 },
        { "grey", 126, 128, 128 },
        { "red", 81, 90, 240 },
        { "green", 145, 54, 34 },
        { "blue", 41, 240, 110 },
    };
    const int cx = 64;
    const int cy = 48;
    ASSERT_TRUE(watch());
    qint64 time = 0;
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        const QByteArray shown = shownOf(solid(cx, cy, c.y, c.cb, c.cr, time += 40).get());
        QByteArray yuv;
        yuv += QByteArray(cx * cy, char(c.y));
        yuv += QByteArray(cx * cy / 4, char(c.cb));
        yuv += QByteArray(cx * cy / 4, char(c.cr));
        const QByteArray reference
            = ffmpegRgb({ QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p"), QStringLiteral("-s"), QStringLiteral("64x48") },
                yuv);
        ASSERT_EQ(reference.size(), cx * cy * 3);
        ASSERT_EQ(shown.size(), cx * cy * 3);
        const std::array<double, 3> want = meanRgb(reference);
        const std::array<double, 3> got = meanRgb(shown);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 3.0) << "component " << i;
    }
}

// A picture in any matrix and range comes out of the JPEG in the colours ffmpeg converts the picture
// itself in: the JPEG's samples are BT.601 of full range, whatever the picture's were.
TEST_F(HttpMjpeg, PicturesKeepTheColoursTheirMatrixAndRangeName)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg";
    using colourpatches::Height;
    using colourpatches::Width;
    QTemporaryDir dir;
    ASSERT_TRUE(watch());
    const QByteArray packed = colourpatches::packed420();
    qint64 time = 0;
    for (const colourpatches::ColourCase& c : colourpatches::colourCases()) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray expected = colourpatches::ffmpegRgb(dir.path(), c.asMatrix, c.asRange, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        IfFrame* raw = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&raw, Width, Height, 0) && raw);
        const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(raw);
        colourpatches::copyPacked420(packed, frame.get());
        frame->meta()->setColourMatrix(c.matrix);
        frame->meta()->setColourRange(c.range);
        frame->meta()->setTime(time += 40);
        const QByteArray shown = shownOf(frame.get());
        ASSERT_EQ(shown.size(), Width * Height * 3);
        for (int i = 0; i < colourpatches::values().size(); ++i) {
            SCOPED_TRACE(i);
            const QPoint p = colourpatches::centre(i);
            const QColor want = colourpatches::at(expected, p);
            const QColor got = colourpatches::at(shown, p);
            EXPECT_TRUE(colourpatches::near(got, want, 4))
                << colourpatches::name(got) << " for " << colourpatches::name(want);
        }
    }

    // A picture of odd size, converted to the edge of its last chroma column and row: BT.709's green
    // shows as it does at an even size.
    std::array<double, 3> even {};
    for (const QSize size : { QSize(64, 48), QSize(65, 49) }) {
        SCOPED_TRACE(size.width());
        const QIfPtr<IfFrame> green = solid(size.width(), size.height(), 173, 42, 26, time += 40);
        green->meta()->setColourMatrix(IfFrameMeta::MatrixBt709);
        green->meta()->setColourRange(IfFrameMeta::RangeLimited);
        const QByteArray shown = shownOf(green.get());
        ASSERT_EQ(shown.size(), size.width() * size.height() * 3);
        const std::array<double, 3> mean = meanRgb(shown);
        if (size.width() == 64)
            even = mean;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(mean[size_t(i)], even[size_t(i)], 2.0) << "component " << i;
        // The last pixel of the last row too.
        const int last = (size.width() * size.height() - 1) * 3;
        EXPECT_NEAR(uchar(shown[last + 1]), even[1], 6.0);
    }
}

TEST_F(HttpMjpeg, AStreamThatShowsAPictureSendsItFirst)
{
    // A consumer that was there before leaves the picture in the stream.
    IfVideoStream* stream = channel->stream(0);
    static int otherConsumer;
    ASSERT_TRUE(stream->rawActivate(&otherConsumer, 0, 0));
    channel->sendRawFrame(0, picture(320, 240, 5).get());
    IfFrame* last = nullptr;
    ASSERT_TRUE(stream->lastRawFrame(&last));
    QIfPtr<IfFrame>::adopt(last);

    QByteArray received;
    auto socket = openStream("GET /api/mjpeg?channel=0 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(socket);
    QList<HttpPart> parts;
    QByteArray head;
    readUntil(socket.get(), &received, [&](const QByteArray& r) {
        return !splitMultipart(r, "videoBoundary", &head, &parts) || !parts.isEmpty();
    });
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(jpegSize(parts[0].body), QSize(320, 240));
    stream->rawRelease(&otherConsumer);
}

} // namespace
