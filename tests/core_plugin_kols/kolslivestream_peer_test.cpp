// The live stream against the fake Kols server over real sockets: both logins, frames cut from
// elementary streams that ffmpeg makes, decoded and compared with ffmpeg's own decoding, and the
// reconnect after the server drops the socket.

#include "channels/qvideochannelobserver.h"
#include "ifmediaobject.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "qkolsvideodirectstream.h"
#include "qmediabackendlibav.h"
#include "qmediacodecinfo.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

struct MediaObjectDeleter
{
    void operator()(IfMediaObject* object) const
    {
        if (object)
            object->destroy();
    }
};

// An H.264 stream as an RTP camera's payloader sends it when it repeats the parameter sets at key
// pictures: its first sequence and picture parameter sets again before every further slice of a key
// picture. False when the file cannot be read or written or has no parameter sets.
bool repeatParameterSetsBeforeKeySlices(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stream = f.readAll();
    f.close();
    const QByteArray startCode("\0\0\1", 3);
    QList<QByteArray> units;
    for (int at = stream.indexOf(startCode); at >= 0;) {
        const int next = stream.indexOf(startCode, at + 3);
        units << stream.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    const auto type = [](const QByteArray& unit) { return unit.size() > 3 ? unit[3] & 0x1F : 0; };
    QByteArray sets[2];
    for (const QByteArray& unit : units)
        if ((type(unit) == 7 || type(unit) == 8) && sets[type(unit) - 7].isEmpty())
            sets[type(unit) - 7] = unit;
    if (sets[0].isEmpty() || sets[1].isEmpty())
        return false;
    QByteArray out;
    for (const QByteArray& unit : units) {
        // The slice's first macroblock is not 0: the first bit of its header is 0.
        if (type(unit) == 5 && unit.size() > 4 && !(uchar(unit[4]) & 0x80))
            out += sets[0] + sets[1];
        out += unit;
    }
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}

class LiveStreamPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(startEngine());
        configure(0, QJsonObject());
        ASSERT_TRUE(observer.connect(channel->service()));
        timing.streamWatchdogMs = 50;
    }
    void TearDown() override
    {
        stream.reset();
        observer.disconnect();
        KolsEngineKit::TearDown();
    }
    void start(int channelNumber, int streamNumber)
    {
        stream = std::make_unique<QKolsVideoDirectStream>(
            &app, &loop.scheduler, &factory, &server, channelNumber, &observer, streamNumber, timing);
        stream->activate();
    }
    // The socket on which the fake received the request to send video.
    int videoSocket(int after = 0)
    {
        int socket = 0;
        fake.waitFor([&] {
            for (const auto& f : fake.frames(SendVideoKind))
                if (f.socket > after && qFromLittleEndian<qint32>(f.data.constData()) == 1)
                    socket = f.socket;
            return socket != 0;
        });
        return socket;
    }
    QList<QByteArray> decodeSent(int codec, int cx, int cy)
    {
        QMediaBackendLibAV backend(&options);
        std::unique_ptr<IfMediaObject, MediaObjectDeleter> decoder(
            backend.createDecoder(QMediaCodecInfo { codec, cx, cy, 0 }, &allocator));
        QList<QByteArray> sums;
        if (!decoder)
            return sums;
        for (const auto& sent : channel->sentFrames()) {
            IfFrame* picture = nullptr;
            if (decoder->process(sent.frame.get(), &picture) && picture) {
                sums << libavfixture::md5(libavfixture::packedPlanes(picture));
                picture->release();
            }
        }
        IfFrame* picture = nullptr;
        while (decoder->flush(&picture) && picture) {
            sums << libavfixture::md5(libavfixture::packedPlanes(picture));
            picture->release();
            picture = nullptr;
        }
        return sums;
    }

    QTemporaryDir dir;
    QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    QVideoChannelObserver1 observer { &loop.scheduler, &app, 3 };
    std::unique_ptr<QKolsVideoDirectStream> stream;
};

} // namespace

TEST_F(LiveStreamPeer, PicturesDecodedFromOurFramesEqualFfmpegs)
{
    struct Case
    {
        const char* what;
        const char* file;
        QStringList encoder;
        const char* format;
        int codec;
        bool repeatedSets;
    };
    const Case cases[] = {
        { "MPEG-4", "live.m4v", { "-c:v", "mpeg4", "-g", "5", "-f", "m4v" }, "m4v", IfFrame::VideoMPEG4, false },
        { "MJPEG", "live.mjpeg", { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mjpeg" }, "mjpeg",
            IfFrame::VideoMjpeg, false },
        { "H.264", "live.h264", { "-c:v", "libx264", "-g", "5", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264" },
            "h264", IfFrame::VideoH264, false },
        // Four slices a picture, the parameter sets before each slice of a key picture: still one
        // frame a picture.
        { "H.264 in slices, parameter sets before every key slice", "slices.h264",
            { "-c:v", "libx264", "-g", "5", "-bf", "0", "-x264-params", "slices=4", "-pix_fmt", "yuv420p", "-f",
                "h264" },
            "h264", IfFrame::VideoH264, true },
    };
    options.set(QStringLiteral("kols.simple_login"), true);
    int previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(libavfixture::run(QStringList { "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
                                          "12" }
            + c.encoder + QStringList { file }));
        const QList<QByteArray> expected = libavfixture::frameMd5(file);
        ASSERT_EQ(expected.size(), 12);
        if (c.repeatedSets)
            ASSERT_TRUE(repeatParameterSetsBeforeKeySlices(file));

        start(0, 1);
        const int socket = videoSocket(previous);
        ASSERT_NE(socket, 0);
        previous = socket;
        fake.command({ { "cmd", "frames" }, { "sock", socket }, { "file", file }, { "format", c.format },
            { "camera", 0 }, { "code", qint64(FakeKolsServer::formatCode(c.codec, 176, 144)) } });
        ASSERT_TRUE(fake.waitFor([&] { return channel->sentFrames().size() >= 12; }));
        // The fake cut one frame a picture.
        QJsonObject done;
        EXPECT_TRUE(fake.waitFor([&] {
            for (const QJsonObject& e : fake.events(QStringLiteral("frames_done")))
                if (e.value("sock").toInt() == socket)
                    done = e;
            return !done.isEmpty();
        }));
        EXPECT_EQ(done.value("sent").toInt(), 12);
        EXPECT_EQ(decodeSent(c.codec, 176, 144), expected);
        for (const auto& sent : channel->sentFrames()) {
            EXPECT_EQ(sent.stream, 1);
            EXPECT_EQ(sent.frame->meta()->cx(), 176);
        }
        const QJsonObject login = fake.events(QStringLiteral("login")).last();
        EXPECT_EQ(login.value("mode").toString(), QStringLiteral("plain"));
        EXPECT_EQ(login.value("option").toInt(), 192) << "the live connection code";
        // Stream 1 asked for the camera's second stream (the fake sends its frames without waiting
        // for the ask, so the ask may reach it after them).
        ASSERT_TRUE(fake.waitFor([&] { return !fake.frames(EventStart2Kind, socket).isEmpty(); }));
        stream.reset();
        channel = FakeVideoChannel::create();
        observer.disconnect();
        ASSERT_TRUE(observer.connect(channel->service()));
    }
}

TEST_F(LiveStreamPeer, ChallengeLoginThenReconnectAfterTheServerDropsTheSocket)
{
    start(0, 1);
    const int first = videoSocket();
    ASSERT_NE(first, 0);
    const QJsonObject login = fake.events(QStringLiteral("login")).last();
    EXPECT_EQ(login.value("mode").toString(), QStringLiteral("challenge"));
    EXPECT_TRUE(login.value("ok").toBool());
    EXPECT_TRUE(channel->texts(1).contains(QStringLiteral("Logging success")));

    fake.drop(first);
    const int second = videoSocket(first);
    ASSERT_NE(second, 0) << "the watchdog reconnected";
    bool reconnectLogged = false;
    for (const auto& line : log.lines())
        if (line.text == QLatin1String("Reconnecting stream ...")
            && line.source == QLatin1String("Video channel  1: stream 2") && line.category == QLatin1String("127.0.0.1"))
            reconnectLogged = true;
    EXPECT_TRUE(reconnectLogged);
}

// A recorder starting again takes the stream's connection and never answers its login (the fake
// holds it and answers the logins after it): the stream gives it up after its bound and logs in on
// a new socket, which asks for video.
TEST_F(LiveStreamPeer, ALoginNeverAnsweredIsGivenUpAndTheNextOneTakes)
{
    timing.streamLoginMs = 500;
    fake.holdLogins();
    start(0, 0);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("login_held")).isEmpty(); }));
    const int held = fake.events(QStringLiteral("login_held")).first().value("sock").toInt();
    fake.command({ { "cmd", "config" }, { "hold_logins", false } });
    const int next = videoSocket();
    ASSERT_NE(next, 0) << "no new login";
    EXPECT_GT(next, held);
    EXPECT_TRUE(channel->texts(0).contains(QStringLiteral("Login not answered")));
    EXPECT_TRUE(fake.waitFor([&] { return fake.closedSockets().contains(held); })) << "the held socket was left open";
}

TEST_F(LiveStreamPeer, RefusedPasswordPublishesAccessDenied)
{
    server.password = QStringLiteral("wrong");
    start(2, 0);
    ASSERT_TRUE(fake.waitFor([&] { return channel->texts(0).contains(QStringLiteral("Access denied")); }));
    EXPECT_FALSE(fake.events(QStringLiteral("login")).first().value("ok").toBool());
    EXPECT_TRUE(fake.frames(SendVideoKind).isEmpty());
    // The watchdog keeps trying while the stream is active.
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("login")).size() >= 2; }));
}
