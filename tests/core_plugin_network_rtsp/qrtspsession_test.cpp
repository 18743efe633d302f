#include "fakecmdline.h"
#include "fakeplaybackchannel.h"
#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "libavfixture.h"
#include "qmediabackendlibav.h"
#include "qrtspenvironment.h"
#include "qrtspsession.h"
#include "qrtspsessionlive555.h"
#include "qrtspsessionmanager.h"
#include "qrtsptaskscheduler.h"
#include "qrtspthread.h"
#include "requiretool.h"
#include "rtspengine.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <atomic>
#include <cerrno>
#include <memory>

namespace {

struct MediaObjectDeleter
{
    void operator()(IfMediaObject* object) const
    {
        if (object)
            object->destroy();
    }
};

// The first picture the engine's own decoder makes of the frames the channel received.
QByteArray firstPicture(const QList<FakeVideoChannel::Sent>& sent, int codec, IfFrameAllocator* allocator)
{
    FakeCmdLine options { { "media.multithreadedCodec", false } };
    QMediaBackendLibAV backend(&options);
    for (const FakeVideoChannel::Sent& s : sent) {
        IfFrameMeta* meta = s.frame ? s.frame->meta() : nullptr;
        if (!meta || meta->codec() != codec)
            continue;
        std::unique_ptr<IfMediaObject, MediaObjectDeleter> decoder(
            backend.createDecoder(QMediaCodecInfo { codec, meta->cx(), meta->cy(), 0 }, allocator));
        if (!decoder)
            return QByteArray();
        // Feed from this frame on until a picture comes out.
        bool started = false;
        for (const FakeVideoChannel::Sent& t : sent) {
            started = started || t.frame.get() == s.frame.get();
            if (!started || !t.frame || t.frame->meta()->codec() != codec)
                continue;
            IfFrame* picture = nullptr;
            if (decoder->process(t.frame.get(), &picture) && picture) {
                const QByteArray planes = libavfixture::packedPlanes(picture);
                picture->release();
                return planes;
            }
        }
        // A decoder may hold pictures back until it is flushed.
        IfFrame* picture = nullptr;
        if (decoder->flush(&picture) && picture) {
            const QByteArray planes = libavfixture::packedPlanes(picture);
            picture->release();
            return planes;
        }
        return QByteArray();
    }
    return QByteArray();
}

QRtspSessionOptions streamOptions(quint16 port, const char* path, int transport)
{
    QRtspSessionOptions o;
    o.address = QStringLiteral("127.0.0.1");
    o.port = port;
    o.uri = QString::fromLatin1(path);
    o.transport = transport;
    o.dstVideoChannel = QStringLiteral("video");
    o.dstAudioChannel = QStringLiteral("audio");
    o.properties.insert(QStringLiteral("DEBUG.TRACE"), QStringLiteral("1"));
    return o;
}

class RtspServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!RtspTestServer::available())
            HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer's RTSP server and plugins is not installed";
    }
};

} // namespace

// Every codec and transport through the engine classes into the channel objects; the pictures the
// engine decodes from what it received are the ones ffmpeg gets from the same server.
TEST_F(RtspServerTest, StreamsReachTheChannelsAndDecodeLikeFfmpeg)
{
    const bool haveH265 = RtspTestServer::haveH265();
    const bool haveFfmpeg = !libavfixture::ffmpeg().isEmpty();
    struct Case
    {
        const char* path;
        int transport;
        bool auth;
        int video;
        int audio;
        bool compare;
    };
    const Case cases[] = {
        { "/h264", 0, false, IfFrame::VideoH264, -3, false },
        { "/h264", 1, false, IfFrame::VideoH264, -3, true },
        { "/h264", 1, true, IfFrame::VideoH264, -3, false },
        { "/jpeg", 0, false, IfFrame::VideoMjpeg, 0, false },
        { "/jpeg", 1, false, IfFrame::VideoMjpeg, 0, true },
        // The audio parser passes PCM and G.711 only, so the AAC track of this mount is not counted.
        { "/h265", 0, false, IfFrame::VideoH265, 0, false },
        { "/h265", 1, false, IfFrame::VideoH265, 0, true },
    };
    for (const Case& c : cases) {
        if (c.video == IfFrame::VideoH265 && !haveH265)
            continue;
        SCOPED_TRACE(
            (QByteArray(c.path) + " transport " + QByteArray::number(c.transport) + (c.auth ? " auth" : ""))
                .constData());
        RtspTestServer server(c.auth ? QStringList { QStringLiteral("auth") } : QStringList());
        ASSERT_TRUE(server.start());
        RtspEngine e;
        QRtspSessionOptions o = streamOptions(server.port(), c.path, c.transport);
        if (c.auth) {
            o.login = QStringLiteral("user");
            o.password = QStringLiteral("pass");
            // The library's request trace on, so that the check below covers the Authorization lines.
            o.properties.insert(QStringLiteral("RTSP.VERBOSITY_LEVEL"), QStringLiteral("1"));
            o.properties.insert(
                QStringLiteral("RTSP_SETUP.EXTRA_HEADERS"), QStringLiteral("X-One: 1\nX-Two: 2"));
        }
        // The first case also dumps what it receives.
        QTemporaryDir dumps;
        const bool dump = &c == &cases[0];
        if (dump) {
            QRtspSession::setDumpFolder(dumps.path());
            o.properties.insert(QStringLiteral("VIDEO_DUMP_FILE"), QStringLiteral("stream.bin"));
        }
        const int id = e.plugin.createSession(o);
        ASSERT_EQ(id, 0);
        ASSERT_TRUE(
            e.pump([&] { return e.videoFrames(c.video) >= 10 && (!c.audio || e.audioFrames(c.audio) >= 10); },
                20000))
            << e.videoFrames(c.video) << " video, " << e.audioFrames(c.audio) << " audio";
        const QStringList texts = e.video->texts(0);
        EXPECT_TRUE(texts.contains(QStringLiteral("Stream1 : Starting network session...")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Stream1 : Connecting to network camera...")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Stream1 : Connected to network camera.")));
        EXPECT_TRUE(e.video->streamState(0));

        if (c.compare && haveFfmpeg) {
            QTemporaryDir dir;
            const QString reference = dir.filePath(QStringLiteral("ref.yuv"));
            const QString url
                = QStringLiteral("rtsp://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(c.path));
            const QString format
                = c.video == IfFrame::VideoMjpeg ? QStringLiteral("yuvj420p") : QStringLiteral("yuv420p");
            ASSERT_TRUE(libavfixture::run(
                { QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url,
                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                    QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), format, reference }));
            QFile file(reference);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray expected = file.readAll();
            const QByteArray ours = firstPicture(e.video->sentFrames(), c.video, &e.allocator);
            ASSERT_EQ(ours.size(), 320 * 240 * 3 / 2);
            ASSERT_EQ(ours.size(), expected.size());
            EXPECT_GE(libavfixture::psnr(ours, expected), 40.0);
        }

        EXPECT_TRUE(e.plugin.closeSession(id));
        ASSERT_TRUE(e.pump([&] { return e.plugin.sessionState(id) == 0; }, 4000))
            << "closed by TEARDOWN, not the time-out";
        EXPECT_GE(e.logIndex(QStringLiteral("session teardown ok")), 0);
        EXPECT_LT(e.logIndex(QStringLiteral("Network session close timeout!")), 0);
        if (dump) {
            QRtspSession::setDumpFolder(QString());
            // Records of a 32-bit little-endian count and the bytes, nothing else.
            QFile file(dumps.filePath(QStringLiteral("stream.bin")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            int records = 0;
            int pos = 0;
            while (pos + 4 <= bytes.size()) {
                const quint32 n = qFromLittleEndian<quint32>(bytes.constData() + pos);
                ASSERT_GT(n, 0u);
                pos += 4 + int(n);
                ++records;
            }
            EXPECT_EQ(pos, bytes.size());
            EXPECT_GE(records, 10);
        }
        int authorizations = 0;
        int redacted = 0;
        int extraLines = 0;
        for (const FakeLog::Line& line : e.log.lines()) {
            EXPECT_FALSE(line.text.contains(QStringLiteral("pass"))) << qPrintable(line.text);
            authorizations += line.text.startsWith(QStringLiteral("Authorization: Digest")) ? 1 : 0;
            authorizations += line.text.startsWith(QStringLiteral("Authorization: Basic")) ? 1 : 0;
            redacted += line.text == QStringLiteral("Authorization: ***") ? 1 : 0;
            extraLines
                += line.text == QStringLiteral("X-One: 1") || line.text == QStringLiteral("X-Two: 2") ? 1 : 0;
        }
        if (c.auth) {
            EXPECT_EQ(authorizations, 0) << "the trace shows no credentials at all";
            EXPECT_GE(redacted, 1) << "the authorised requests were traced";
            EXPECT_EQ(extraLines, 2 * 2) << "both lines on both SETUPs";
        }
    }
}

// The server is killed and started again on the same port: the watchdog replaces the dead
// connection and frames flow again, for an audio-only connection too (whose liveness is not judged
// by pictures alone).
TEST_F(RtspServerTest, SessionRestartsAfterTheServerComesBack)
{
    const struct
    {
        int transport;
        int media;
    } cases[] = { { 1, 2 }, { 0, 2 }, { 1, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport * 10 + c.media);
        RtspTestServer server;
        ASSERT_TRUE(server.start());
        RtspEngine e;
        QRtspSessionOptions o = streamOptions(server.port(), "/h264", c.transport);
        o.media = c.media;
        o.properties.insert(QStringLiteral("SESSION_TIMEOUT"), QStringLiteral("2"));
        const auto frames
            = [&] { return c.media == 1 ? e.audioFrames(-3) : e.videoFrames(IfFrame::VideoH264); };
        ASSERT_EQ(e.plugin.createSession(o), 0);
        ASSERT_TRUE(e.pump([&] { return frames() >= 5; }, 20000));
        if (c.media == 1) {
            EXPECT_EQ(e.videoFrames(IfFrame::VideoH264), 0) << "media 1 sets up no video";
        }
        server.stop();
        ASSERT_TRUE(
            e.pump([&] { return e.logIndex(QStringLiteral("Session inactive. Restarting...")) >= 0; }));
        const int before = frames();
        RtspTestServer again(QStringList(), server.port());
        ASSERT_TRUE(again.start());
        ASSERT_TRUE(e.pump([&] { return frames() >= before + 10; }, 20000));
        if (c.media != 1) {
            EXPECT_TRUE(e.video->streamState(0));
            EXPECT_TRUE(
                e.video->texts(0).contains(QStringLiteral("Stream1 : Session inactive. Restarting...")));
        }
    }
}

// With "OPTIONS.CHECK_VISIBILITY" the connection runs only while the stream has viewers.
TEST_F(RtspServerTest, VisibilityDrivesTheConnection)
{
    RtspTestServer server;
    ASSERT_TRUE(server.start());
    RtspEngine e;
    QRtspSessionOptions o = streamOptions(server.port(), "/h264", 1);
    o.properties.insert(QStringLiteral("OPTIONS.CHECK_VISIBILITY"), QStringLiteral("1"));
    ASSERT_EQ(e.plugin.createSession(o), 0);
    // The session's first watchdog run is over once the thread counts the session.
    ASSERT_TRUE(e.pump([&] { return e.plugin.thread(0) && e.plugin.thread(0)->sessionCount() == 1; }));
    EXPECT_LT(e.logIndex(QStringLiteral("Starting network session...")), 0) << "nobody watches: no request";
    e.video->setRawActive(0, true);
    ASSERT_TRUE(e.pump([&] { return e.videoFrames(IfFrame::VideoH264) >= 5; }, 20000));
    e.video->setRawActive(0, false);
    ASSERT_TRUE(
        e.pump([&] { return e.logIndex(QStringLiteral("Session inactive. Camera is not visible.")) >= 0; }));
    EXPECT_EQ(e.logIndex(QStringLiteral("session teardown ...")), -1) << "dropped without TEARDOWN";
}

// Keep-alive: the interval follows the server's session time-out (less 5 s, at least 5 s), or the
// setting; GET_PARAMETER because the server lists it.
TEST_F(RtspServerTest, KeepAliveFollowsTheServersTimeout)
{
    const struct
    {
        int serverTimeout;
        const char* interval;
        const char* expected;
    } cases[] = {
        { 30, nullptr, "session timeout is set to 25 seconds" },
        { 8, nullptr, "session timeout is set to 5 seconds" },
        { 0, "1", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverTimeout);
        RtspTestServer server(c.serverTimeout
                ? QStringList { QStringLiteral("--timeout=%1").arg(c.serverTimeout) }
                : QStringList());
        ASSERT_TRUE(server.start());
        RtspEngine e;
        QRtspSessionOptions o = streamOptions(server.port(), "/h264", 1);
        if (c.interval)
            o.properties.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), QString::fromLatin1(c.interval));
        ASSERT_EQ(e.plugin.createSession(o), 0);
        if (c.expected) {
            EXPECT_TRUE(e.pump([&] { return e.logIndex(QString::fromLatin1(c.expected)) >= 0; }, 20000));
            continue;
        }
        // Two exchanges a second apart.
        ASSERT_TRUE(e.pump(
            [&] {
                const int first = e.logIndex(QStringLiteral("session set/get_parameter ok"));
                return first >= 0
                    && e.logIndex(QStringLiteral("session set/get_parameter ok"), QString(), first + 1) >= 0;
            },
            20000));
        EXPECT_GE(e.logIndex(QStringLiteral("session get_parameter ...")), 0);
        EXPECT_LT(e.logIndex(QStringLiteral("session set_parameter ...")), 0);
    }
}

// The ONVIF back channel: only the "a=sendonly" subsession is set up, DESCRIBE and SETUP carry the
// Require line, and the 50 ms blocks of sound reach the server.
TEST_F(RtspServerTest, BackChannelSoundReachesTheServer)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("back.ulaw"));
    RtspTestServer server({ QStringLiteral("--record=") + record });
    ASSERT_TRUE(server.start());
    RtspEngine e;
    e.back->setPattern(char(0x5d));
    QRtspSessionOptions o = streamOptions(server.port(), "/backchannel", 1);
    o.audioBackChannel = QStringLiteral("back");
    o.properties.insert(QStringLiteral("RTSP.VERBOSITY_LEVEL"), QStringLiteral("1"));
    ASSERT_EQ(e.plugin.createSession(o), 0);
    if (!e.pump([&] { return QFileInfo(record).size() >= 8000; }, 20000)) {
        for (const FakeLog::Line& line : e.log.lines())
            fprintf(stderr, "%s | %s\n", qPrintable(line.source), qPrintable(line.text));
        FAIL() << QFileInfo(record).size() << " reads " << e.back->reads().size();
    }
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sound = file.readAll();
    EXPECT_EQ(sound.count(char(0x5d)), sound.size()) << "the engine's sound, unchanged";
    const QList<FakeSoundBackChannel::Read> reads = e.back->reads();
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads[0].codec, -3);
    EXPECT_EQ(reads[0].sampleRate, 8000);
    EXPECT_EQ(reads[0].samples, 400);
    EXPECT_EQ(e.videoFrames(IfFrame::VideoH264), 0) << "a back-channel connection sets up nothing else";
    EXPECT_EQ(e.back->states().mid(0, 2), (QList<int> { 2, 1 }));

    // Which requests carried the Require line (the library's request trace, one log line per line).
    QStringList required;
    QString method;
    for (const FakeLog::Line& line : e.log.lines()) {
        if (line.text.startsWith(QStringLiteral("Sending request: ")))
            method = line.text.mid(17).section(QLatin1Char(' '), 0, 0);
        else if (line.text == QStringLiteral("Require: www.onvif.org/ver20/backchannel"))
            required << method;
    }
    EXPECT_TRUE(required.contains(QStringLiteral("DESCRIBE")));
    EXPECT_TRUE(required.contains(QStringLiteral("SETUP")));
    EXPECT_FALSE(required.contains(QStringLiteral("OPTIONS")));

    EXPECT_TRUE(e.plugin.closeSession(0));
    ASSERT_TRUE(e.pump([&] { return e.plugin.sessionState(0) == 0; }, 4000));
    EXPECT_EQ(e.back->states().last(), 0);
}

// The dump file: only a plain name inside the dump folder, never over an existing file.
TEST(QRtspSessionDumpTest, DumpFileStaysInItsFolderAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("dumps"));
    QRtspSession::setDumpFolder(folder);
    QDir().mkpath(folder);
    QFile existing(folder + QStringLiteral("/old.bin"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();

    const struct
    {
        const char* setting;
        const char* created;
    } cases[] = {
        { "plain.bin", "plain.bin" },
        { "../../escape.bin", "escape.bin" },
        { "/etc/absolute.bin", "absolute.bin" },
        { "old.bin", nullptr },
        { "..", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        FakeLog log;
        FakeChannelRegistry objects;
        auto video = FakeVideoChannel::create();
        objects.add(QStringLiteral("video"), static_cast<IfVideoChannel*>(video.get()));
        FakeApp app;
        app.setLog(&log);
        app.setObjects(&objects);
        QRtspSessionManager manager;
        QRtspSessionOptions o;
        o.address = QStringLiteral("127.0.0.1");
        o.port = rtsptesting::freePort();
        o.dstVideoChannel = QStringLiteral("video");
        o.properties.insert(QStringLiteral("VIDEO_DUMP_FILE"), QString::fromLatin1(c.setting));
        ASSERT_EQ(manager.createSession(o), 0);
        QRtspTaskScheduler scheduler;
        QRtspEnvironment env(scheduler, &app);
        {
            QRtspSession session(&app, 0, &manager, &scheduler, &env);
            EXPECT_EQ(session.hasDumpFile(), c.created != nullptr);
            EXPECT_TRUE(session.hasConnection());
        }
        if (c.created) {
            EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(c.created)));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape.bin"))));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
    QRtspSession::setDumpFolder(QString());
}

namespace {

// Stands in for the session: records what one connection reports.
class Owner : public QRtspLive555MediaSink, public QRtspLive555SessionObserver
{
public:
    struct Frame
    {
        int tag;
        qint64 time;
        int codec;
        QByteArray data;
    };
    void onState(int tag, int state, const QString&) override { states << tag * 10 + state; }
    void onFrame(int tag, qint64 time, int codec, int, const unsigned char* data, int size) override
    {
        frames.append(Frame { tag, time, codec, QByteArray(reinterpret_cast<const char*>(data), size) });
    }
    void sessionClosed(QRtspSessionLive555*) override { ++closed; }
    QList<int> states;
    QList<Frame> frames;
    int closed = 0;
};

} // namespace

// The parameter sets of the description reach the owner first, as frames without a time, before
// any frame of the stream; then TEARDOWN ends the connection politely.
TEST_F(RtspServerTest, ParameterSetsOfTheDescriptionComeFirst)
{
    const struct
    {
        const char* path;
        int codec;
        QList<int> types;
    } cases[] = {
        { "/h264", IfFrame::VideoH264, { 7, 8 } },
        { "/h265", IfFrame::VideoH265, { 32, 33, 34 } },
    };
    for (const auto& c : cases) {
        if (c.codec == IfFrame::VideoH265 && !RtspTestServer::haveH265())
            continue;
        SCOPED_TRACE(c.path);
        RtspTestServer server;
        ASSERT_TRUE(server.start());
        QRtspTaskScheduler scheduler;
        rtsp::UsageEnvironment env(scheduler);
        const QHash<QString, int> mimes = QRtspSession::mimeMap(0);
        FakeLog log;
        Owner owner;
        QRtspSessionLive555 live(10, &scheduler, &env, &owner, &mimes, &log);
        live.configure(streamOptions(server.port(), c.path, 1));
        ASSERT_TRUE(live.open(11, 12, false, false, -1, -1));
        const auto step = [&] { scheduler.SingleStep(10000); };
        ASSERT_TRUE(
            rtsptesting::waitFor([&] { return owner.frames.size() >= c.types.size() + 5; }, step, 20000));
        EXPECT_EQ(live.chosenSubsessions(),
            QStringList { QStringLiteral("video/") + QString::fromLatin1(c.path + 1).toUpper() });
        EXPECT_EQ(owner.states.mid(0, 2), (QList<int> { 102, 101 }));
        for (int i = 0; i < c.types.size(); ++i) {
            const Owner::Frame& f = owner.frames[i];
            EXPECT_EQ(f.tag, 11);
            EXPECT_EQ(f.time, 0);
            EXPECT_EQ(f.codec, c.codec);
            ASSERT_FALSE(f.data.isEmpty());
            const int type
                = c.codec == IfFrame::VideoH265 ? (quint8(f.data[0]) >> 1) & 0x3f : quint8(f.data[0]) & 0x1f;
            EXPECT_EQ(type, c.types[i]) << i;
        }
        EXPECT_TRUE(live.isActive());
        EXPECT_TRUE(live.Shutdown(&owner));
        ASSERT_TRUE(rtsptesting::waitFor([&] { return owner.closed == 1; }, step));
        EXPECT_EQ(live.requestState(), int(QRtspSessionLive555::SESSION_STOPPED));
    }
}

// A server that ends its stream says goodbye with an RTCP BYE: the session starts again at its next
// check, not after the session time-out (an hour here), and the new connection streams again.
TEST_F(RtspServerTest, ServerEndingTheStreamRestartsTheSessionAtOnce)
{
    RtspTestServer server;
    ASSERT_TRUE(server.start());
    RtspEngine e;
    QRtspSessionOptions o = streamOptions(server.port(), "/ending", 1);
    o.dstAudioChannel.clear();
    o.properties.insert(QStringLiteral("SESSION_TIMEOUT"), QStringLiteral("3600"));
    ASSERT_EQ(e.plugin.createSession(o), 0);
    ASSERT_TRUE(e.pump([&] { return e.videoFrames(IfFrame::VideoH264) >= 5; }, 20000));
    ASSERT_TRUE(e.pump(
        [&] { return e.logIndex(QStringLiteral("Session inactive. Restarting...")) >= 0; }, 30000));
    const int bye = e.logIndex(QStringLiteral("session ended by the server (RTCP BYE)"));
    EXPECT_GE(bye, 0);
    EXPECT_LT(bye, e.logIndex(QStringLiteral("Session inactive. Restarting...")));
    const int before = e.videoFrames(IfFrame::VideoH264);
    ASSERT_TRUE(e.pump([&] { return e.videoFrames(IfFrame::VideoH264) >= before + 5; }, 20000))
        << "the next connection streams";
}

// A session that plays into a playback channel gives it its state texts and its downloading state.
TEST_F(RtspServerTest, PlaybackChannelGetsTheSessionsTexts)
{
    RtspTestServer server;
    ASSERT_TRUE(server.start());
    RtspEngine e;
    const QIfPtr<FakePlaybackService> playback = FakePlaybackService::create();
    e.objects.add(QStringLiteral("playback"), static_cast<IfPlaybackChannel*>(playback.get()));
    QRtspSessionOptions o = streamOptions(server.port(), "/h264", 1);
    o.dstVideoChannel.clear();
    o.dstAudioChannel.clear();
    o.videoPlaybackChannel = QStringLiteral("playback");
    ASSERT_EQ(e.plugin.createSession(o), 0);
    ASSERT_TRUE(e.pump([&] { return playback->framesSent() >= 5; }, 20000));
    EXPECT_EQ(playback->sources(),
        (QStringList { QStringLiteral("Starting network session..."),
            QStringLiteral("Connecting to network camera..."), QStringLiteral("Connected to network camera."),
            QStringLiteral("Downloading...") }));
    EXPECT_EQ(playback->runningChanges(), (QList<bool> { false, true }));
    EXPECT_TRUE(e.plugin.closeSession(0));
    ASSERT_TRUE(e.pump([&] { return e.plugin.sessionState(0) == 0; }, 10000));
    EXPECT_EQ(playback->sources().mid(4),
        (QStringList { QStringLiteral("Closing network session..."), QStringLiteral("Network session closed.") }));
    // The session's end, on its thread after the slot is free, stops the download.
    EXPECT_TRUE(e.pump([&] { return !playback->runningChanges().last(); }));
    e.objects.remove(QStringLiteral("playback"));
}

// A talk-back-only connection to a server that names no session time-out and sends no RTCP lives
// on the answers to its keep-alives, sent on the default interval: it stays active however long
// it runs past the time-out (the clock is the test's), and the sound keeps going.
TEST_F(RtspServerTest, TalkBackOnlyConnectionLivesOnKeepAliveAnswers)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("back.ulaw"));
    RtspTestServer server({ QStringLiteral("--record=") + record, QStringLiteral("--no-rtcp") });
    ASSERT_TRUE(server.start());
    QRtspTaskScheduler scheduler;
    rtsp::UsageEnvironment env(scheduler);
    const QHash<QString, int> mimes = QRtspSession::mimeMap(2);
    FakeLog log;
    Owner owner;
    const QIfPtr<FakeSoundBackChannel> back = FakeSoundBackChannel::create();
    qint64 now = 1000000;
    {
        QRtspSessionLive555 live(10, &scheduler, &env, &owner, &mimes, &log);
        live.setClock([&now] { return now; });
        live.setDefaultKeepAliveInterval(1);
        QRtspSessionOptions o = streamOptions(server.port(), "/backchannel", 1);
        o.properties.insert(QStringLiteral("SESSION_TIMEOUT"), QStringLiteral("2"));
        live.configure(o);
        live.setBackChannel(back.get());
        ASSERT_TRUE(live.open(11, 12, false, false, -1, -1));
        const auto step = [&] { scheduler.SingleStep(10000); };
        ASSERT_TRUE(rtsptesting::waitFor([&] { return owner.states.contains(101); }, step, 20000));
        EXPECT_EQ(live.keepAliveInterval(), 1) << "the server named no time-out";
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // Far past the time-out since the last sign of life ...
            now += 60000;
            const int answers = live.keepAliveAnswers();
            // ... until the next keep-alive is answered.
            ASSERT_TRUE(rtsptesting::waitFor([&] { return live.keepAliveAnswers() > answers; }, step, 20000));
            EXPECT_TRUE(live.isActive());
        }
        const qint64 heard = QFileInfo(record).size();
        EXPECT_GT(heard, 0);
        ASSERT_TRUE(rtsptesting::waitFor([&] { return QFileInfo(record).size() > heard; }, step, 20000))
            << "the sound goes on";
        // Without answers the same clock ends it. The check first takes in any RTCP packet that came
        // while the sound was stepped (it counts as a sign of life at the time of the check), so the
        // clock's jump alone decides the second one.
        live.isActive();
        now += 60000;
        EXPECT_FALSE(live.isActive());
    }
}

// A camera that stays down retries every second with the same texts: each distinct text reaches the
// log once, then at most once a minute with the count of those left out; the video channel still
// shows every one.
// A connection's failure as the camera's listed state: the reason and the library's detail kept
// apart on one line, never run together as one sentence.
TEST(QRtspSessionListedFailure, TheReasonAndItsDetailStayApart)
{
    const struct
    {
        int code;
        const char* text;
        const char* listed;
    } cases[] = { { -ECONNREFUSED, "connect() failed", "Connection refused (connect() failed)" },
        { -ETIMEDOUT, "connect() failed", "Connection timed out (connect() failed)" },
        { -EPROTO, "Missing or bad \"Session:\" header", "Protocol error (Missing or bad \"Session:\" header)" },
        { -ECONNREFUSED, "", "Connection refused" }, { 404, "Not Found", "Not Found" },
        { 500, "", "RTSP error 500" } };
    for (const auto& c : cases) {
        const QString message = QRtspSessionLive555::errorText(c.code, QString::fromLatin1(c.text));
        EXPECT_EQ(QRtspSession::listedFailureText(message), QString::fromLatin1(c.listed)) << message.toStdString();
    }
    EXPECT_EQ(QRtspSession::listedFailureText(QString()), QString());
    EXPECT_EQ(QRtspSession::listedFailureText(QStringLiteral("\r\n  \n")), QString());
    EXPECT_EQ(QRtspSession::listedFailureText(QStringLiteral("  Host  down \r\n\r\n a  b \n c")),
        QStringLiteral("Host down (a b; c)"));
}

// What the RTSP library writes of a camera's exchange reaches the log as UTF-8: a camera's UTF-8
// letters stay, every other byte is written out.
TEST(QRtspEnvironmentLog, ACamerasBytesAreLoggedAsUtf8WithOtherBytesWrittenOut)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QRtspTaskScheduler scheduler;
    QRtspEnvironment env(scheduler, &app);
    static_cast<rtsp::UsageEnvironment&>(env) << "Server: caf\xe9 \xc5\x81\xc3\xb3" "d\xc5\xba \xa0\xff\n";
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0].text, QString::fromUtf8("Server: caf\\xe9 \xc5\x81\xc3\xb3" "d\xc5\xba \\xa0\\xff"));
}

TEST(QRtspSessionLogTest, ACameraThatStaysDownIsLoggedOncePerMinute)
{
    std::atomic<qint64> now { 1000000 };
    QRtspSession::setLogClock([&now] { return now.load(); });
    {
        RtspEngine e;
        QRtspSessionOptions o = streamOptions(rtsptesting::freePort(), "/h264", 1); // nobody listens
        o.dstAudioChannel.clear();
        ASSERT_EQ(e.plugin.createSession(o), 0);
        const QString starting = QStringLiteral("Starting network session...");
        const auto cycles = [&] { return e.video->texts(0).count(QStringLiteral("Stream1 : ") + starting); };
        const auto lines = [&] {
            QStringList texts;
            for (const FakeLog::Line& line : e.log.lines())
                if (line.source == QStringLiteral("RTSP 0"))
                    texts << line.text;
            return texts;
        };
        ASSERT_TRUE(e.pump([&] { return cycles() >= 4; }, 20000));
        const QStringList first = lines();
        // Starting, connecting, the connection's error, the standard error text, restarting: once
        // each.
        EXPECT_EQ(first.size(), 5) << qPrintable(first.join(QLatin1Char('|')));
        EXPECT_EQ(first.count(starting), 1);
        EXPECT_EQ(first.count(QStringLiteral("Session inactive. Restarting...")), 1);

        now += QRtspSession::RepeatLogMsec + 1000;
        const int before = cycles();
        ASSERT_TRUE(e.pump([&] { return cycles() >= before + 2; }, 20000));
        const QStringList later = lines().mid(first.size());
        QStringList counted;
        for (const QString& text : later)
            if (text.startsWith(starting + QStringLiteral(" (")))
                counted << text;
        ASSERT_EQ(counted.size(), 1) << qPrintable(later.join(QLatin1Char('|')));
        const int left = counted[0].section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toInt();
        EXPECT_GE(left, before - 1) << "every cycle left out since the first is counted";
        EXPECT_TRUE(counted[0].endsWith(QStringLiteral(" more in the last minute)")));
        EXPECT_EQ(later.size(), first.size()) << qPrintable(later.join(QLatin1Char('|')));
    }
    QRtspSession::setLogClock(nullptr);
}
