#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "onviftesting.h"
#include "qonvifrecordingreplay.h"

#include <gtest/gtest.h>

namespace {

QOnvifPlaybackOptions range(qint64 from, qint64 to)
{
    QOnvifPlaybackOptions o = QOnvifPlaybackQueue::idle();
    o.from = from;
    o.to = to;
    return o;
}

QHash<QString, QOnvifRecording> table()
{
    QOnvifRecording r;
    r.token = QStringLiteral("rec1");
    r.earliestRecording = 1000000;
    r.latestRecording = 9000000;
    r.replayUri = QStringLiteral("rtsp://10.0.0.5/replay");
    return { { r.token, r } };
}

QOnvifEdgeRecordingChannel channel()
{
    QOnvifEdgeRecordingChannel c;
    c.address = QStringLiteral("10.0.0.5");
    c.playbackChannel = 2;
    return c;
}

} // namespace

// A replay that cannot start leaves no range "being played" and drops the range from the queue.
TEST(RecordingReplay, AStartThatFailsDropsTheRangeAndPlaysNothing)
{
    struct Case
    {
        const char* name;
        bool plugin; // "NetworkRtsp" present
        bool refuse; // it refuses the session
    };
    const Case cases[] = { { "no RTSP plugin", false, false }, { "session refused", true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRtsp rtsp;
        rtsp.m_refuse = c.refuse;
        RtspPluginList plugins(&rtsp);
        FakeCmdLine cmdLine;
        FakeApp app;
        if (c.plugin)
            app.setPlugins(&plugins);
        app.setCmdLine(&cmdLine);
        QAssertCapture asserts;
        QOnvifRecordingReplay replay(&app, nullptr, channel(), QStringLiteral("videoPlayback.x"));
        QStringList log;
        ASSERT_TRUE(replay.queue().schedule(range(2000000, 3000000), &log));
        ASSERT_TRUE(replay.queue().schedule(range(5000000, 6000000), &log));
        EXPECT_TRUE(replay.startNextPlayback(table()));
        EXPECT_FALSE(replay.isPlaying());
        EXPECT_EQ(replay.queue().current().from, 0);
        EXPECT_EQ(replay.queue().waiting().size(), 1);
        EXPECT_EQ(replay.queue().first().from, 5000000);
        EXPECT_TRUE(asserts.texts().join('\n').contains("Q_VERIFYL(started)"));
        // The range that never played can be asked for again.
        EXPECT_TRUE(replay.queue().schedule(range(2000000, 3000000), &log));
        EXPECT_EQ(replay.stopCurrentPlayback().from, 0);
    }
}

TEST(RecordingReplay, TheReplaySlotCarriesTheRangeAndTheChannelAndIsClosedOnStop)
{
    RecordingRtsp rtsp;
    RtspPluginList plugins(&rtsp);
    FakeCmdLine cmdLine;
    FakeApp app;
    app.setPlugins(&plugins);
    app.setCmdLine(&cmdLine);
    QAssertCapture asserts;
    {
        QOnvifRecordingReplay replay(&app, nullptr, channel(), QStringLiteral("videoPlayback.x"));
        QStringList log;
        ASSERT_TRUE(replay.queue().schedule(range(2000000, 3000000), &log));
        ASSERT_TRUE(replay.startNextPlayback(table()));
        ASSERT_TRUE(replay.isPlaying());
        ASSERT_EQ(rtsp.m_calls.size(), 1);
        const QRtspSessionOptions o = rtsp.m_calls.value(0).options;
        EXPECT_EQ(o.videoPlaybackChannel, "videoPlayback.x");
        EXPECT_EQ(o.playbackFrom, 2000000);
        EXPECT_EQ(o.playbackTo, 3000000);
        EXPECT_EQ(o.uri, "rtsp://10.0.0.5/replay");
        // A range inside the one being played is refused.
        EXPECT_FALSE(replay.queue().schedule(range(2100000, 2200000), &log));
        const QOnvifPlaybackOptions ended = replay.stopCurrentPlayback();
        EXPECT_EQ(ended.from, 2000000);
        EXPECT_EQ(ended.to, 3000000);
        EXPECT_FALSE(replay.isPlaying());
        ASSERT_EQ(rtsp.m_calls.size(), 2);
        EXPECT_FALSE(rtsp.m_calls.value(1).create);
        // Playing again, the destructor closes the session.
        ASSERT_TRUE(replay.startPlayback(QStringLiteral("rtsp://10.0.0.5/replay"), range(4000000, 4500000)));
    }
    ASSERT_EQ(rtsp.m_calls.size(), 4);
    EXPECT_FALSE(rtsp.m_calls.value(3).create);
    EXPECT_TRUE(rtsp.m_open.isEmpty());
}
