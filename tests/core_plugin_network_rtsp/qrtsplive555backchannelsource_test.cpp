#include "fakesoundbackchannel.h"
#include "interfaces/ifframe.h"
#include "mediasink.h"
#include "qrtsplive555backchannelsource.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <gtest/gtest.h>

namespace {

class ClockedScheduler : public rtsp::TaskScheduler
{
public:
    qint64 nowUs() const override { return now; }
    // Moves the clock in steps of the retry interval, running what falls due.
    void advance(qint64 us)
    {
        for (qint64 done = 0; done < us; done += 50000) {
            now += 50000;
            handleAlarm();
        }
    }
    qint64 now = 1000000;
};

// Takes up to `limit` blocks without pacing.
class BlockSink : public rtsp::MediaSink
{
public:
    BlockSink(rtsp::UsageEnvironment& env, int limit)
        : rtsp::MediaSink(env)
        , m_limit(limit)
    {
    }
    QList<unsigned> sizes;
    QList<unsigned> durations;
    QList<qint64> times;
    bool ended = false;
    static void afterPlaying(void* self) { static_cast<BlockSink*>(self)->ended = true; }

protected:
    bool continuePlaying() override
    {
        if (!m_source || sizes.size() >= m_limit)
            return false;
        return m_source->getNextFrame(m_buffer, sizeof m_buffer, afterFrame, this, onSourceClosure, this);
    }

private:
    static void afterFrame(void* self, unsigned size, unsigned, timeval time, unsigned duration)
    {
        auto* sink = static_cast<BlockSink*>(self);
        sink->sizes << size;
        sink->durations << duration;
        sink->times << qint64(time.tv_sec) * 1000000 + time.tv_usec;
        sink->continuePlaying();
    }
    int m_limit;
    unsigned char m_buffer[65536];
};

} // namespace

TEST(QRtspLive555BackChannelSourceTest, AsksForFiftyMillisecondBlocksAndStampsTheirDuration)
{
    const struct
    {
        int codec;
        int rate;
        int samples;
        unsigned bytes;
    } cases[] = {
        { -3, 8000, 400, 400 },
        { IfFrame::RawAudio, 8000, 400, 800 },
        { -4, 16000, 800, 800 },
        // G.726 packs 400 samples into fewer bytes; they still last 50 ms.
        { IfFrame::AudioG726_32, 8000, 400, 200 },
        { IfFrame::AudioG726_24, 8000, 400, 150 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        ClockedScheduler scheduler;
        rtsp::UsageEnvironment env(scheduler);
        auto channel = FakeSoundBackChannel::create();
        {
            QRtspLive555BackChannelSource source(env, channel.get(), c.codec, c.rate);
            EXPECT_EQ(source.samplesPerBlock(), c.samples);
            BlockSink sink(env, 3);
            ASSERT_TRUE(sink.startPlaying(source, BlockSink::afterPlaying, &sink));
            ASSERT_EQ(sink.sizes.size(), 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(sink.sizes[i], c.bytes);
                EXPECT_EQ(sink.durations[i], 50000u);
            }
            EXPECT_EQ(sink.times[1] - sink.times[0], 50000);
            EXPECT_EQ(sink.times[2] - sink.times[1], 50000);
            ASSERT_FALSE(channel->reads().isEmpty());
            EXPECT_EQ(channel->reads()[0].codec, c.codec);
            EXPECT_EQ(channel->reads()[0].sampleRate, c.rate);
            EXPECT_EQ(channel->reads()[0].samples, c.samples);
            sink.stopPlaying();
        }
        EXPECT_EQ(channel->states(), (QList<int> { 2, 1, 0 }));
        EXPECT_EQ(channel->refCount(), 1) << "the source let go of its reference";
    }
}

TEST(QRtspLive555BackChannelSourceTest, WaitsUpToTwoSecondsForSound)
{
    const struct
    {
        int failures;
        bool ends;
    } cases[] = { { 38, false }, { 39, false }, { 41, true }, { -1, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        ClockedScheduler scheduler;
        rtsp::UsageEnvironment env(scheduler);
        auto channel = FakeSoundBackChannel::create();
        channel->failReads(c.failures);
        QRtspLive555BackChannelSource source(env, channel.get(), -3, 8000);
        BlockSink sink(env, 1);
        ASSERT_TRUE(sink.startPlaying(source, BlockSink::afterPlaying, &sink));
        scheduler.advance(2500000);
        EXPECT_EQ(sink.ended, c.ends);
        EXPECT_EQ(sink.sizes.size(), c.ends ? 0 : 1);
        const QList<int> states = channel->states();
        EXPECT_EQ(states, c.ends ? (QList<int> { 2, 3 }) : (QList<int> { 2, 1 }));
        sink.stopPlaying();
    }
}

TEST(QRtspLive555BackChannelSourceTest, WithoutSoundSourceTheStreamEndsAtOnce)
{
    rtsp::TaskScheduler scheduler;
    rtsp::UsageEnvironment env(scheduler);
    QRtspLive555BackChannelSource source(env, nullptr, -3, 8000);
    BlockSink sink(env, 1);
    sink.startPlaying(source, BlockSink::afterPlaying, &sink);
    EXPECT_TRUE(sink.ended);
}
