// The playback streams over a reader whose answers the test scripts: a player that already waits on
// an empty buffer (the reader answered "wait") learns the end of the recording (-2) or a failed read
// (-1) in either direction as soon as the reader wakes the stream with that answer.

#include "fakeapp.h"
#include "fakeaudiochannel.h"
#include "fakeclockscheduler.h"
#include "fakeframe.h"
#include "fakeobjectmanager.h"
#include "fakevideochannel.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "ifmediaobject.h"
#include "qkolsarchivereader.h"
#include "qkolsarchivestreamaudio.h"
#include "qkolsarchivestreamvideo.h"

#include <gtest/gtest.h>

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

// A decoder that hands each frame on as its own picture.
class PassThrough : public IfMediaObject
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override
    {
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
};

class PassThroughCodecs : public QNullMediaCodecFactory
{
public:
    IfMediaObject* createDecoder(IfFrameAllocator*) override { return new PassThrough; }
    using QNullMediaCodecFactory::createDecoder;
};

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
    Objects objects;
    PassThroughCodecs codecs;
    FakeApp app;
    ScriptedReader reader;
    Player player;
    std::unique_ptr<QKolsArchiveStreamBase> stream;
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
