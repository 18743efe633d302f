#include "channels/qvideoplaybackchannel.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeapp.h"
#include "fakeframe.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const char* const kRangeWarning = "Q_ASSERTL(isRangeValid() || (m_startTime == 0 && m_endTime == 0))";

class VideoPlaybackChannelTest : public ::testing::Test
{
protected:
    FakeApp app;
    QIfPtr<QVideoPlaybackChannel> channel { new QVideoPlaybackChannel(
        &app, "videoPlayback..live..0..cam..0") };
};

TEST_F(VideoPlaybackChannelTest, RangesAreStoredAndBadOnesReported)
{
    struct Case
    {
        qint64 start, end;
        qint64 storedStart, storedEnd;
        bool warns;
    };
    const QList<Case> cases {
        { 0, 0, 0, 0, false },
        { 1000, 2000, 1000, 2000, false },
        { 500, 100, 500, 100, true },
        { 700, 700, 700, 700, true },
        { -5, 100, 0, 100, true },
        { 100, -1, 100, 0, true },
        { -3, -4, 0, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        QAssertCapture capture;
        channel->setRange(c.start, c.end);
        EXPECT_EQ(channel->startTime(), c.storedStart);
        EXPECT_EQ(channel->endTime(), c.storedEnd);
        EXPECT_EQ(channel->currentTime(), c.storedStart);
        EXPECT_EQ(capture.contains(kRangeWarning), c.warns);
    }
}

struct PlayCase
{
    const char* name;
    qint64 start, end;
    QList<qint64> frames;
    int delivered;
    qint64 current;
    int progress;
    qint64 remaining;
};

TEST_F(VideoPlaybackChannelTest, PlaybackMovesOnlyForwardWithinTheRange)
{
    const QList<PlayCase> cases {
        { "a frame going backwards is dropped", 1000, 2000, { 1500, 1400 }, 1, 1500, 50, 500 },
        { "a frame at the end is taken, one past it dropped", 1000, 2000, { 2000, 2001 }, 1, 2000, 100, 0 },
        { "a frame before the start is dropped", 1000, 2000, { 999 }, 0, 1000, 0, 1000 },
        { "frames of equal time both pass", 1000, 2000, { 1200, 1200 }, 2, 1200, 20, 800 },
        { "12.5 percent rounds up to 13", 1000, 1800, { 1100 }, 1, 1100, 13, 700 },
        { "without a range nothing plays", 0, 0, { 0, 10 }, 1, 0, 0, 0 },
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        channel->setRange(c.start, c.end);
        RecordingConnection frames(channel->frameNotify());
        for (qint64 t : c.frames)
            channel->sendFrame(QFakeFrame::create(t).get());
        channel->sendFrame(nullptr);
        EXPECT_EQ(frames->count(), c.delivered);
        EXPECT_EQ(channel->currentTime(), c.current);
        EXPECT_EQ(channel->progress(), c.progress);
        EXPECT_EQ(channel->remainingTime(), c.remaining);
    }
}

TEST_F(VideoPlaybackChannelTest, RunningAndFinished)
{
    RecordingConnection running(channel->runningNotify());
    channel->setRange(1000, 10000);
    EXPECT_FALSE(channel->isRunning());
    EXPECT_FALSE(channel->isFinished()); // 9000 left
    channel->setRunning(true);
    channel->setRunning(true);
    EXPECT_EQ(running->count(), 1);
    channel->sendFrame(QFakeFrame::create(9500).get());
    EXPECT_FALSE(channel->isFinished()); // still running
    channel->setRunning(false);
    EXPECT_EQ(running->count(), 2);
    EXPECT_TRUE(channel->isFinished());
    EXPECT_EQ(running->calls().first().sender.get(), nullptr);

    // Binding keeps range, flag and source.
    channel->setSource("edge");
    channel->setSource("edge");
    EXPECT_EQ(channel->source(), "edge");
}

// A provider pushes on its own thread while a view reads the position: the position only grows.
TEST_F(VideoPlaybackChannelTest, PositionReadFromAnotherThread)
{
    channel->setRange(1, 100000);
    std::atomic<bool> done { false };
    std::thread provider([&] {
        for (qint64 t = 1; t <= 100000; t += 7)
            channel->sendFrame(QFakeFrame::create(t % 500 == 0 ? t - 300 : t).get());
        done = true;
    });
    qint64 last = 0;
    bool forward = true;
    while (!done.load()) {
        const qint64 now = channel->currentTime();
        forward = forward && now >= last;
        last = now;
    }
    provider.join();
    EXPECT_TRUE(forward);
    EXPECT_EQ(channel->currentTime(), 99996);
}

} // namespace
