// The video playback stream over a real archive connection and reader against the fake Kols
// server: a display's subscription opens the reader, a seek shows the pictures on the way to the
// target, steps forward and backward show the pictures ffmpeg decodes from the same file (in reverse
// for backward), the end of the recording ends the steps, and the last subscriber's leave closes the
// reader after the delay unless another comes back first.

#include "archive/qcorearchive.h"
#include "archive/qcorearchivemediastream.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchivestreamaudio.h"
#include "qkolsarchivestreamvideo.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "requiretool.h"
#include "texts/qtimestamp.h"
#include "threads/qcorethreadpool.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms
constexpr int recordedFrames = 75;

qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

// The player's side: what the stream reported last.
class Player : public IfMediaStreamObserver
{
public:
    void stateChanged(IfMediaStream*, qint64 next) override { reports << next; }
    QList<qint64> reports;
};

class StreamPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
        ASSERT_TRUE(dir.isValid());
        codecs.addBackend(new QMediaBackendLibAV(&options));
        codecs.init();
        app.setCodecs(&codecs);
        app.setCpuPool(&pool); // where the reader's wake-ups decode, as in the engine
        ASSERT_NO_FATAL_FAILURE(startEngine());
        configure(0, QJsonObject());
        channel = FakeVideoChannel::create();
        objects.channels.insert(device->channelObject(QStringLiteral("video"), 0, 0), channel);
        env.random = [] { return 0u; };
        env.timing.archiveDeactivateMs = 200;

        file = dir.filePath(QStringLiteral("rec.m4v"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
            QString::number(recordedFrames), "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", file }));
        expected = libavfixture::frameMd5(file);
        ASSERT_EQ(expected.size(), recordedFrames);
        fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "m4v" },
            { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
            { "step", frameStep } });

        set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x1, 0, 0, env);
        archiveConnection = set->connection(0, 0);
        stream = dynamic_cast<QKolsArchiveStreamVideo*>(archiveConnection->stream());
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->hasDecoder());
        ASSERT_TRUE(stream->registerObserver(&player));
    }
    void TearDown() override
    {
        if (stream)
            stream->unregisterObserver(&player);
        set.reset();
        app.setArchive(nullptr);
        KolsEngineKit::TearDown();
        codecs.exit();
    }
    // The display subscribes; the stream opens its reader and logs in.
    void watch()
    {
        channel->setRawActive(0, true);
        ASSERT_TRUE(fake.waitFor([&] { return archiveConnection->isLoggedIn(); }))
            << archiveConnection->statusText().toStdString();
        EXPECT_TRUE(stream->isActive());
        EXPECT_EQ(stream->nextPosition(), 0) << "waiting for a seek";
    }
    bool waitReady()
    {
        return fake.waitFor([&] { return stream->nextPosition() != 0; });
    }
    QList<QByteArray> shown(int from = 0)
    {
        QList<QByteArray> sums;
        const auto raw = channel->rawFrames();
        for (int i = from; i < raw.size(); ++i)
            if (raw[i].frame->meta()->codec() != IfFrame::VideoText)
                sums << libavfixture::md5(libavfixture::packedPlanes(raw[i].frame.get()));
        return sums;
    }
    // Steps until count pictures were shown or the stream has nothing more; the steps that showed one.
    int step(int count)
    {
        int done = 0;
        fake.waitFor([&] {
            while (done < count && stream->next())
                ++done;
            return done >= count || stream->nextPosition() < 0;
        });
        return done;
    }

    QTemporaryDir dir;
    QString file;
    QList<QByteArray> expected;
    QCoreThreadPool pool;
    QMediaCodecFactory codecs { nullptr, nullptr, nullptr, nullptr, &allocator };
    QIfPtr<FakeVideoChannel> channel;
    QKolsArchiveEnv env;
    Player player;
    // The engine's archive service, for the tests that play through its reader's combined stream.
    std::unique_ptr<QCoreArchive> coreArchive;
    std::unique_ptr<QKolsArchive> set;
    QKolsArchiveConnection1* archiveConnection = nullptr;
    QKolsArchiveStreamVideo* stream = nullptr;
};

} // namespace

TEST_F(StreamPeer, SeekThenStepsForwardAndBackwardShowFfmpegsPicturesInOrder)
{
    watch();
    EXPECT_EQ(stream->name(), QStringLiteral("VIDEO STREAM ") + device->channelObject(QStringLiteral("video"), 0, 0));
    EXPECT_EQ(stream->aheadLimit(), 20);
    EXPECT_EQ(stream->behindLimit(), 7);
    ASSERT_TRUE(stream->seek(frameTime(30)));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(stream->position(), frameTime(30));
    EXPECT_EQ(stream->nextPosition(), frameTime(31));
    EXPECT_EQ(stream->firstTime(), frameTime(0)) << "the range the server reported";
    EXPECT_EQ(stream->lastTime(), frameTime(recordedFrames - 1));
    // The pictures on the way from the key frame to the target were shown.
    EXPECT_EQ(shown(), expected.mid(25, 6));

    const int before = channel->rawFrames().size();
    ASSERT_EQ(step(30), 30);
    EXPECT_EQ(shown(before), expected.mid(31, 30));
    EXPECT_EQ(stream->position(), frameTime(60));

    // Backward from frame 60: 59, 58, ... across the GOP boundary at 50 and 25.
    stream->setPlayMode(1, 16);
    EXPECT_EQ(stream->behindLimit(), 20);
    const int back = channel->rawFrames().size();
    ASSERT_EQ(step(40), 40);
    QList<QByteArray> reversed;
    for (int n = 59; n >= 20; --n)
        reversed << expected[n];
    EXPECT_EQ(shown(back), reversed);
    EXPECT_EQ(stream->position(), frameTime(20));

    // At the start of the recording the steps end, with -2 reported.
    const int rest = step(100);
    EXPECT_EQ(rest, 20) << "frames 19 to 0";
    EXPECT_EQ(stream->position(), frameTime(0));
    EXPECT_FALSE(stream->next());
    EXPECT_EQ(stream->nextPosition(), -2);
    EXPECT_EQ(player.reports.last(), -2);

    // Forward to the end: the last picture, then -2.
    stream->setPlayMode(0, 16);
    stream->seek(frameTime(70));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(step(100), recordedFrames - 1 - 70);
    EXPECT_EQ(stream->position(), frameTime(recordedFrames - 1));
    EXPECT_EQ(stream->nextPosition(), -2);
    EXPECT_FALSE(stream->next());
}

TEST_F(StreamPeer, ASeekBeforeTheRecordingShowsNoRecordedVideoAndFastPlaySeeksAgainWithFlag32)
{
    watch();
    stream->seek(frameTime(0) - 5000);
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(channel->texts(0).isEmpty());
    bool shownText = false;
    for (const auto& s : channel->rawFrames())
        if (s.frame->meta()->codec() == IfFrame::VideoText
            && QString::fromUtf16(reinterpret_cast<const char16_t*>(s.frame->data())) == QLatin1String("No recorded video"))
            shownText = true;
    EXPECT_TRUE(shownText);
    EXPECT_EQ(stream->nextPosition(), frameTime(0)) << "the first recorded frame is next";

    stream->setPlayMode(0, 32);
    const int seeks = fake.events(QStringLiteral("seek")).size();
    loop.spin(20);
    EXPECT_EQ(fake.events(QStringLiteral("seek")).size(), seeks) << "16 to 32 only stores the speed";
    stream->setPlayMode(0, 256);
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("seek")).size() > seeks; }));
    EXPECT_EQ(fake.events(QStringLiteral("seek")).last().value("flags").toInt(), 64 | 32);
}

TEST_F(StreamPeer, TheReaderClosesASecondAfterTheLastSubscriberUnlessOneComesBack)
{
    watch();
    stream->seek(frameTime(10));
    ASSERT_TRUE(waitReady());
    const int held = stream->buffer().frameCount();
    ASSERT_GT(held, 0);

    channel->setRawActive(0, false);
    ASSERT_TRUE(fake.waitFor([&] { return stream->isDeactivatePending(); }));
    channel->setRawActive(0, true);
    ASSERT_TRUE(fake.waitFor([&] { return !stream->isDeactivatePending(); }));
    loop.spin(300); // past the (scaled) delay
    EXPECT_TRUE(stream->isActive());
    EXPECT_TRUE(archiveConnection->hasSocket());
    EXPECT_EQ(stream->buffer().frameCount(), held) << "the frames were kept";

    channel->setRawActive(0, false);
    ASSERT_TRUE(fake.waitFor([&] { return !stream->isActive(); }, 5000));
    EXPECT_EQ(stream->nextPosition(), -2);
    EXPECT_EQ(stream->position(), -2);
    EXPECT_EQ(stream->buffer().frameCount(), 0);
    EXPECT_FALSE(archiveConnection->reader()->isOpen());
    ASSERT_TRUE(fake.waitFor([&] { return !archiveConnection->hasSocket(); }));
}

TEST_F(StreamPeer, ThreeActiveStreamsGetSmallWindowsAndScaleLargePicturesToTheRequestedSize)
{
    const QString big = dir.filePath(QStringLiteral("big.m4v"));
    ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "8", "-c:v",
        "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", big }));
    fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", big }, { "format", "m4v" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 1920, 1080)) }, { "time", recordingStart },
        { "step", frameStep } });
    QKolsArchiveStreamVideo* streams[3];
    for (int s = 0; s < 3; ++s) {
        streams[s] = dynamic_cast<QKolsArchiveStreamVideo*>(set->connection(s, 0)->stream());
        ASSERT_NE(streams[s], nullptr);
    }
    struct Case
    {
        const char* what;
        int active;
        QSize requested;
        int width;
        int ahead;
    };
    const Case cases[] = {
        { "two active: full size", 2, QSize(640, 360), 1920, 20 },
        { "three active: scaled", 3, QSize(640, 360), 640, 3 },
        { "three active, no size asked: full size", 3, QSize(-1, -1), 1920, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        channel->setRequestedSize(0, c.requested);
        for (int s = 0; s < 3; ++s)
            channel->setRawActive(s, s < c.active);
        ASSERT_TRUE(fake.waitFor([&] { return QKolsArchiveStreamVideo::activeStreams() == c.active; }));
        ASSERT_TRUE(fake.waitFor([&] { return set->connection(0, 0)->isLoggedIn(); }));
        loop.spin(30); // the size notification runs on the queue
        const int before = channel->rawFrames().size();
        streams[0]->seek(frameTime(2));
        ASSERT_TRUE(fake.waitFor([&] { return streams[0]->nextPosition() > 0; }));
        EXPECT_EQ(streams[0]->aheadLimit(), c.ahead);
        const auto raw = channel->rawFrames();
        ASSERT_GT(raw.size(), before);
        EXPECT_EQ(raw.last().stream, 0);
        EXPECT_EQ(raw.last().frame->meta()->cx(), c.width);
    }
    for (int s = 0; s < 3; ++s)
        channel->setRawActive(s, false);
    ASSERT_TRUE(fake.waitFor([&] { return QKolsArchiveStreamVideo::activeStreams() == 0; }));
}

TEST_F(StreamPeer, AudioBlocksPlayPerInputWithTheRateScaledReversedBackwardAndSilentWhenFast)
{
    // One second of a sox tone, 16-bit mono at 8000 Hz, in blocks of 320 samples (40 ms).
    const QString pcm = dir.filePath(QStringLiteral("tone.raw"));
    if (QProcess::execute(QStringLiteral("sox"), { "-n", "-r", "8000", "-b", "16", "-c", "1", "-e", "signed", pcm, "synth",
            "1", "sine", "440" }) != 0)
        HUX_SKIP_WITHOUT_TOOL() << "sox is missing";
    QFile f(pcm);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray samples = f.readAll();
    ASSERT_EQ(samples.size(), 16000);
    auto block = [&](int n) { return samples.mid(n * 640, 640); };
    fake.command({ { "cmd", "recording" }, { "camera", 5000 }, { "file", pcm }, { "format", "pcm" }, { "rate", 8000 },
        { "samples", 320 }, { "time", recordingStart }, { "step", frameStep } });
    QIfPtr<FakeAudioChannel> input = FakeAudioChannel::create();
    objects.audio.insert(device->channelObject(QStringLiteral("audio"), 0, 0), input);
    stream->unregisterObserver(&player);
    stream = nullptr;
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0, 0x1, 0, env);
    QKolsArchiveConnection1* audio = set->audioConnection();
    ASSERT_NE(audio, nullptr);
    auto* s = dynamic_cast<QKolsArchiveStreamAudio*>(audio->stream());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), QStringLiteral("AUDIO STREAM kols.1"));
    s->setPlayMode(0, 16);
    EXPECT_FALSE(s->isActive());

    input->rawActivate();
    ASSERT_TRUE(fake.waitFor([&] { return audio->isLoggedIn(); }));
    EXPECT_TRUE(s->isActive());
    s->seek(frameTime(10));
    ASSERT_TRUE(fake.waitFor([&] { return s->nextPosition() > 0; }));
    EXPECT_EQ(fake.events(QStringLiteral("seek")).last().value("flags").toInt(), 2) << "the audio flag";
    EXPECT_EQ(fake.events(QStringLiteral("seek")).last().value("mask").toInt(), 0);
    auto stepAudio = [&](int count) {
        int done = 0;
        fake.waitFor([&] {
            while (done < count && s->next())
                ++done;
            return done >= count;
        });
        return done;
    };
    ASSERT_EQ(stepAudio(3), 3);
    auto played = input->rawFrames();
    ASSERT_EQ(played.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        IfFrame* frame = played[i].get();
        EXPECT_EQ(frame->meta()->sampleRate(), 8000);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()), block(11 + i));
        EXPECT_EQ(frame->meta()->time(), frameTime(11 + i));
    }

    // Double speed doubles the rate; backward reverses the samples.
    s->setPlayMode(0, 32);
    ASSERT_EQ(stepAudio(1), 1);
    EXPECT_EQ(input->rawFrames().last()->meta()->sampleRate(), 16000);
    s->setPlayMode(1, 16);
    ASSERT_EQ(stepAudio(1), 1);
    IfFrame* back = input->rawFrames().last().get();
    EXPECT_EQ(back->meta()->time(), frameTime(13));
    QByteArray reversed = block(13);
    qint16* values = reinterpret_cast<qint16*>(reversed.data());
    std::reverse(values, values + reversed.size() / 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back->data()), back->size()), reversed);

    // Fast playback closes the reader at once; normal speed opens it again.
    s->setPlayMode(0, 256);
    EXPECT_FALSE(s->isActive());
    EXPECT_FALSE(audio->reader()->isOpen());
    EXPECT_EQ(s->nextPosition(), -2);
    s->setPlayMode(0, 16);
    EXPECT_TRUE(s->isActive());
    EXPECT_TRUE(audio->reader()->isOpen());

    // The listener leaves: closed after the delay.
    input->rawRelease();
    ASSERT_TRUE(fake.waitFor([&] { return !s->isActive(); }, 5000));
    EXPECT_FALSE(audio->reader()->isOpen());
}

TEST_F(StreamPeer, ThePlayersThreadStepsWhileTheNetworkThreadFeedsTheReader)
{
    watch();
    ASSERT_TRUE(stream->seek(frameTime(0)));
    ASSERT_TRUE(waitReady());
    const int before = channel->rawFrames().size();
    std::atomic<int> shownCount { 0 };
    std::atomic<bool> done { false };
    std::thread player([&] {
        // The player steps when a next frame is known, from its own thread.
        for (int spins = 0; spins < 200000 && shownCount < 60; ++spins) {
            if (stream->nextPosition() > 0 && stream->next())
                ++shownCount;
            else
                std::this_thread::yield();
        }
        done = true;
    });
    ASSERT_TRUE(fake.waitFor([&] { return done.load(); }, 20000));
    player.join();
    ASSERT_EQ(shownCount.load(), 60);
    EXPECT_EQ(shown(before), expected.mid(1, 60));
}

TEST_F(StreamPeer, AnH264RecordingPlaysForwardAndBackwardAsFfmpegDecodesIt)
{
    // Parameter sets with every key frame, as recorders send them, so that each GOP decodes alone.
    const QString h264 = dir.filePath(QStringLiteral("rec.h264"));
    ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v", "60", "-c:v",
        "libx264", "-x264-params", "keyint=25:min-keyint=25:scenecut=0:bframes=0:repeat-headers=1", "-pix_fmt",
        "yuv420p", "-f", "h264", h264 }));
    const QList<QByteArray> pictures = libavfixture::frameMd5(h264);
    ASSERT_EQ(pictures.size(), 60);
    fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", h264 }, { "format", "h264" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoH264, 176, 144)) }, { "time", recordingStart },
        { "step", frameStep } });
    watch();
    ASSERT_TRUE(stream->seek(frameTime(27)));
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(shown(), pictures.mid(25, 3));
    int mark = channel->rawFrames().size();
    ASSERT_EQ(step(20), 20);
    EXPECT_EQ(shown(mark), pictures.mid(28, 20));
    stream->setPlayMode(1, 16);
    mark = channel->rawFrames().size();
    ASSERT_EQ(step(30), 30);
    QList<QByteArray> reversed;
    for (int n = 46; n >= 17; --n)
        reversed << pictures[n];
    EXPECT_EQ(shown(mark), reversed);
}

// The road of the archive player: the connection registers its stream with reader 0 ("Remote
// archives") of the engine's archive service, and the player drives only that reader's combined
// stream, whose state follows the camera's reports on the main thread.
TEST_F(StreamPeer, ThePlayerDrivesTheCameraThroughTheRemoteReadersCombinedStream)
{
    stream->unregisterObserver(&player);
    stream = nullptr;
    set.reset();
    app.setMainThread(&loop.scheduler);
    coreArchive = std::make_unique<QCoreArchive>(&app, QCoreArchive::ReaderCount);
    app.setArchive(coreArchive.get());
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x1, 0, 0, env);
    archiveConnection = set->connection(0, 0);
    stream = dynamic_cast<QKolsArchiveStreamVideo*>(archiveConnection->stream());
    ASSERT_NE(stream, nullptr);
    auto* combined = dynamic_cast<QCoreArchiveMediaStream*>(
        coreArchive->reader(QCoreArchive::RemoteReader)->videoStream());
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->streamCount(), 3) << "the camera's three streams registered themselves";
    ASSERT_TRUE(combined->registerObserver(&player));
    watch();

    combined->seek(frameTime(30));
    ASSERT_TRUE(fake.waitFor([&] { return combined->nextPosition() > 0; }));
    EXPECT_EQ(combined->leader(), stream);
    EXPECT_EQ(combined->position(), frameTime(30));
    EXPECT_EQ(combined->nextPosition(), frameTime(31));
    EXPECT_EQ(combined->firstTime(), frameTime(0));
    EXPECT_EQ(combined->lastTime(), frameTime(recordedFrames - 1));
    EXPECT_EQ(shown(), expected.mid(25, 6));
    const auto steps = [&](int count) {
        int done = 0;
        fake.waitFor([&] {
            while (done < count && combined->next())
                ++done;
            return done >= count || combined->nextPosition() < 0;
        });
        return done;
    };
    int mark = channel->rawFrames().size();
    ASSERT_EQ(steps(10), 10);
    EXPECT_EQ(shown(mark), expected.mid(31, 10));
    EXPECT_EQ(combined->position(), frameTime(40));

    // Backward to the start of the recording: the pictures in reverse, then nothing to play.
    combined->setPlayMode(1, 16);
    EXPECT_EQ(stream->mode(), 1);
    mark = channel->rawFrames().size();
    EXPECT_EQ(steps(100), 40) << "frames 39 to 0";
    QList<QByteArray> reversed;
    for (int n = 39; n >= 0; --n)
        reversed << expected[n];
    EXPECT_EQ(shown(mark), reversed);
    EXPECT_EQ(combined->position(), frameTime(0));
    ASSERT_TRUE(fake.waitFor([&] { return combined->nextPosition() == IfMediaStream::NothingToPlay; }));
    EXPECT_EQ(player.reports.last(), IfMediaStream::NothingToPlay);
    EXPECT_FALSE(combined->next());
    combined->unregisterObserver(&player);
}
