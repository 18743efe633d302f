// The playback streams over a reader whose answers the test scripts: a player that already waits on
// an empty buffer (the reader answered "wait") learns the end of the recording (-2) or a failed read
// (-1) in either direction as soon as the reader wakes the stream with that answer. The reader's
// wake-up comes on the network thread and decodes nothing there: the read goes on, decoding, on the
// engine's CPU pool.

#include "fakeapp.h"
#include "fakeaudiochannel.h"
#include "fakeclockscheduler.h"
#include "fakeframe.h"
#include "fakeobjectmanager.h"
#include "fakevideochannel.h"
#include "functiontask.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "ifmediaobject.h"
#include "qkolsarchivereader.h"
#include "qkolsarchivestreamaudio.h"
#include "qkolsarchivestreamvideo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

constexpr qint64 start = 1600000000000;

// Answers each read with the next scripted frame, then with `idle` until the test changes it.
class ScriptedReader : public QKolsArchiveReaderSource
{
public:
    void onConnected(bool) override {}
    void onSeekDone(int) override {}
    void onFrame(int, IfFrame*) override {}
    void onReadError() override {}
    void setObserver(QKolsArchiveReaderObserver* observer) override { m_observer = observer; }
    void open() override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void setSize(int, int) override {}
    void seek(qint64 time, int) override { seeks << time; }
    int read(IfFrame** out) override
    {
        *out = nullptr;
        if (frames.isEmpty())
            return idle;
        *out = frames.takeFirst().detach();
        return ReadFrame;
    }
    void cancelWait() override {}

    // The server's answer arrived: from now on reads answer `result`, and the stream is woken.
    void answer(int result)
    {
        idle = result;
        if (m_observer)
            m_observer->dataAvailable(this);
    }

    QList<QIfPtr<IfFrame>> frames;
    int idle = ReadWait;
    QList<qint64> seeks;

private:
    QKolsArchiveReaderObserver* m_observer = nullptr;
    bool m_open = false;
};

// A decoder that hands each frame on as its own picture, counting the frames it is given.
class PassThrough : public IfMediaObject
{
public:
    explicit PassThrough(int* decoded = nullptr)
        : m_decoded(decoded)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override
    {
        if (m_decoded)
            ++*m_decoded;
        *output = QIfPtr<IfFrame>(input).detach();
        return true;
    }
    bool flush(IfFrame** output) override
    {
        *output = nullptr;
        return false;
    }
    void reset() override {}
    bool hasError() const override { return false; }

private:
    int* m_decoded;
};

class PassThroughCodecs : public QNullMediaCodecFactory
{
public:
    IfMediaObject* createDecoder(IfFrameAllocator*) override { return new PassThrough(&decoded); }
    using QNullMediaCodecFactory::createDecoder;
    int decoded = 0;
};

QIfPtr<IfTask> task(std::function<void()> fn) { return QIfPtr<IfTask>(new FunctionTask(std::move(fn))); }

class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (name == QLatin1String("video.0"))
            return video->queryInterface(iid, out);
        if (name == QLatin1String("audio.0"))
            return audio->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    using IfObjectManager::object;
    QIfPtr<FakeVideoChannel> video = FakeVideoChannel::create();
    QIfPtr<FakeAudioChannel> audio = FakeAudioChannel::create();
    FakeObjectManager fallback;
};

class Player : public IfMediaStreamObserver
{
public:
    void stateChanged(IfMediaStream*, qint64 next) override { reports << next; }
    QList<qint64> reports;
};

struct Case
{
    const char* what;
    bool audio;
    int direction;
    int answer;
    qint64 reported;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ArchiveStreamEnd : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        app.setObjects(&objects);
        app.setCodecs(&codecs);
        app.setCpuPool(&pool);
        if (GetParam().audio) {
            std::array<QString, QKolsArchiveStreamAudio::Inputs> inputs;
            inputs[0] = QStringLiteral("audio.0");
            stream = std::make_unique<QKolsArchiveStreamAudio>(&app, &queue, &reader, QStringLiteral("kols.1"), inputs);
            stream->setPlayMode(0, 16);
            objects.audio->rawActivate();
        } else {
            stream = std::make_unique<QKolsArchiveStreamVideo>(
                &app, &queue, &reader, QStringLiteral("kols.1"), 0, 0, 0, QStringLiteral("video.0"));
            objects.video->setRawActive(0, true);
        }
        ASSERT_TRUE(stream->registerObserver(&player));
        queue.runPending(); // the listener's notification opens the reader
        ASSERT_TRUE(reader.isOpen());
    }
    void TearDown() override
    {
        if (stream)
            stream->unregisterObserver(&player);
        stream.reset();
    }

    QFakeClockScheduler queue;
    QFakeClockScheduler pool;
    Objects objects;
    PassThroughCodecs codecs;
    FakeApp app;
    ScriptedReader reader;
    Player player;
    std::unique_ptr<QKolsArchiveStreamBase> stream;
};

// A video stream whose queue is the network queue, as a server connection's is, and whose decoder
// queue is the CPU pool; both are queues the test drains.
class ArchiveStreamWake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setObjects(&objects);
        app.setCodecs(&codecs);
        app.setCpuPool(&pool);
        stream = std::make_unique<QKolsArchiveStreamVideo>(
            &app, &network, &reader, QStringLiteral("kols.1"), 0, 0, 0, QStringLiteral("video.0"));
        objects.video->setRawActive(0, true);
        ASSERT_TRUE(stream->registerObserver(&player));
        network.runPending();
        ASSERT_TRUE(reader.isOpen());
    }
    void TearDown() override
    {
        if (stream)
            stream->unregisterObserver(&player);
        stream.reset();
    }

    QFakeClockScheduler network;
    QFakeClockScheduler pool;
    Objects objects;
    PassThroughCodecs codecs;
    FakeApp app;
    ScriptedReader reader;
    Player player;
    std::unique_ptr<QKolsArchiveStreamVideo> stream;
};

} // namespace

TEST_P(ArchiveStreamEnd, APlayerWaitingOnAnEmptyBufferLearnsHowTheReadEnded)
{
    const Case& c = GetParam();
    // A seek to the first of two frames: the second is next.
    reader.frames << QFakeFrame::create(start, true) << QFakeFrame::create(start + 40);
    ASSERT_TRUE(stream->seek(start));
    ASSERT_EQ(stream->nextPosition(), start + 40);

    if (c.direction == 0) {
        // The second frame is shown; the reader has nothing yet, so the player waits.
        ASSERT_TRUE(stream->next());
        EXPECT_EQ(stream->position(), start + 40);
    } else {
        stream->setPlayMode(1, 16);
        // Nothing behind the first frame: the history read waits for the reader.
        EXPECT_FALSE(stream->next());
        ASSERT_FALSE(reader.seeks.isEmpty());
        EXPECT_EQ(reader.seeks.last(), start - 1000) << "the history read starts a second back";
    }
    EXPECT_FALSE(stream->next());
    EXPECT_EQ(stream->position(), c.direction == 0 ? start + 40 : start);
    if (!c.audio || c.direction == 0) { // the audio stream keeps its last forward report
        ASSERT_EQ(stream->nextPosition(), 0) << "waiting";
    }

    reader.answer(c.answer);
    pool.runPending(); // the video stream goes on with the read on the CPU pool
    EXPECT_EQ(stream->nextPosition(), c.reported);
    ASSERT_FALSE(player.reports.isEmpty());
    EXPECT_EQ(player.reports.last(), c.reported) << "the waiting player was told";
    EXPECT_FALSE(stream->next());
    EXPECT_EQ(stream->nextPosition(), c.reported) << "the steps stay ended";
}

INSTANTIATE_TEST_SUITE_P(Streams, ArchiveStreamEnd,
    ::testing::Values(Case { "VideoForwardEnd", false, 0, QKolsArchiveReaderSource::ReadEnd, -2 },
        Case { "VideoForwardNoData", false, 0, QKolsArchiveReaderSource::ReadNoData, -1 },
        Case { "VideoBackwardEnd", false, 1, QKolsArchiveReaderSource::ReadEnd, -2 },
        Case { "VideoBackwardNoData", false, 1, QKolsArchiveReaderSource::ReadNoData, -1 },
        Case { "AudioForwardEnd", true, 0, QKolsArchiveReaderSource::ReadEnd, -2 },
        Case { "AudioForwardNoData", true, 0, QKolsArchiveReaderSource::ReadNoData, -1 },
        Case { "AudioBackwardEnd", true, 1, QKolsArchiveReaderSource::ReadEnd, -2 },
        Case { "AudioBackwardNoData", true, 1, QKolsArchiveReaderSource::ReadNoData, -1 }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

TEST_F(ArchiveStreamWake, ABackwardStepThroughAGroupDecodesOnThePoolWhileTheNetworkQueueRunsOnTime)
{
    reader.frames << QFakeFrame::create(start, true) << QFakeFrame::create(start + 40);
    ASSERT_TRUE(stream->seek(start));
    ASSERT_EQ(stream->nextPosition(), start + 40);
    EXPECT_EQ(codecs.decoded, 2) << "the player's own seek decodes in the player's thread";
    stream->setPlayMode(1, 16);
    EXPECT_FALSE(stream->next());
    ASSERT_FALSE(reader.seeks.isEmpty());
    ASSERT_EQ(reader.seeks.last(), start - 1000) << "the history read waits for the reader";

    // The server's answer: the group of 25 pictures before the start, then the start again.
    for (int n = 0; n < 25; ++n)
        reader.frames << QFakeFrame::create(start - 1000 + 40 * n, n == 0);
    reader.frames << QFakeFrame::create(start, true);
    // On the network queue the answer wakes the stream, and a socket's timed task is due 10 ms on.
    int decodedOnTheNetwork = -1;
    bool timedRan = false;
    network.queue(task([&] { reader.answer(QKolsArchiveReaderSource::ReadWait); }).get());
    network.schedule(10, task([&] {
        timedRan = true;
        decodedOnTheNetwork = codecs.decoded - 2;
    }).get());
    network.advance(10);
    ASSERT_TRUE(timedRan);
    EXPECT_EQ(decodedOnTheNetwork, 0) << "the wake-up decoded on the network queue";
    EXPECT_EQ(codecs.decoded, 2);
    EXPECT_EQ(stream->nextPosition(), 0) << "still waiting until the pool decodes";

    EXPECT_EQ(pool.runPending(), 1) << "one continuation for the whole answer";
    EXPECT_EQ(codecs.decoded, 2 + 26);
    EXPECT_EQ(network.queuedCount(), 0) << "the continuation left nothing for the network queue";
    ASSERT_EQ(stream->nextPosition(), start - 40);
    // The group's last 15 pictures are kept (the GOP limit), newest first; then the next history read.
    ASSERT_EQ(stream->gopLimit(), 15);
    for (int n = 24; n >= 10; --n) {
        ASSERT_TRUE(stream->next()) << n;
        EXPECT_EQ(stream->position(), start - 1000 + 40 * n);
    }
    EXPECT_FALSE(stream->next());
    EXPECT_EQ(reader.seeks.last(), start - 1000 + 40 * 10 - 1000) << "a second before the oldest shown";
}

TEST_F(ArchiveStreamWake, AContinuationQueuedBeforeTheStreamIsDestroyedDoesNothing)
{
    ASSERT_TRUE(stream->seek(start)); // the reader has nothing yet: the seek read waits
    reader.frames << QFakeFrame::create(start, true);
    reader.answer(QKolsArchiveReaderSource::ReadWait);
    ASSERT_EQ(pool.queuedCount(), 1);
    stream->unregisterObserver(&player);
    stream.reset();
    EXPECT_EQ(pool.runPending(), 1);
    EXPECT_EQ(codecs.decoded, 0) << "the stream had gone";
}
