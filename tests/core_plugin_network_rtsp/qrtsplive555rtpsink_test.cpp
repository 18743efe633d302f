#include "framedsource.h"
#include "qrtsplive555rtpsink.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <gtest/gtest.h>

#include <QtCore/QList>

#include <cstring>
#include <deque>

namespace {

// Hands out frames of the sizes the test lines up, truncating them to the sink's buffer.
class SizedSource : public rtsp::FramedSource
{
public:
    using rtsp::FramedSource::FramedSource;
    void push(unsigned size)
    {
        m_sizes.push_back(size);
        if (isCurrentlyAwaitingData())
            doGetNextFrame();
    }
    unsigned lastMaxSize = 0;

protected:
    void doGetNextFrame() override
    {
        if (m_sizes.empty())
            return;
        const unsigned size = m_sizes.front();
        m_sizes.pop_front();
        lastMaxSize = m_maxSize;
        m_frameSize = qMin(size, m_maxSize);
        m_numTruncatedBytes = size - m_frameSize;
        std::memset(m_to, 0x5a, m_frameSize);
        afterGetting(this);
    }

private:
    std::deque<unsigned> m_sizes;
};

class Frames : public QRtspLive555FrameSink
{
public:
    void onFrame(int index, timeval, const unsigned char* data, unsigned size) override
    {
        EXPECT_EQ(index, 3);
        EXPECT_TRUE(data);
        sizes.append(size);
    }
    QList<unsigned> sizes;
};

} // namespace

TEST(QRtspLive555RtpSinkTest, TooLargeFrameGrowsTheBufferAndCostsTheNextFrame)
{
    rtsp::TaskScheduler scheduler;
    rtsp::UsageEnvironment env(scheduler);
    Frames frames;
    SizedSource source(env);
    QRtspLive555RtpSink sink(env, &frames, 3, 500000);
    ASSERT_TRUE(sink.startPlaying(source, nullptr, nullptr));

    source.push(1000);
    source.push(600000);
    source.push(20000);
    const int grown = (600000 + 20000) * 4 / 3;
    EXPECT_EQ(sink.bufferSize(), grown);
    source.push(grown);
    source.push(30000);
    EXPECT_EQ(frames.sizes, (QList<unsigned> { 1000, unsigned(grown), 30000 }));
    EXPECT_EQ(source.lastMaxSize, unsigned(grown));
    sink.stopPlaying();
}

TEST(QRtspLive555RtpSinkTest, BufferNeverGrowsBeyondItsCap)
{
    rtsp::TaskScheduler scheduler;
    rtsp::UsageEnvironment env(scheduler);
    Frames frames;
    SizedSource source(env);
    QRtspLive555RtpSink sink(env, &frames, 3, 1 << 30);
    EXPECT_EQ(sink.bufferSize(), QRtspLive555RtpSink::MaxBufferSize) << "the initial size is capped too";
    QRtspLive555RtpSink small(env, &frames, 3, 5000);
    ASSERT_TRUE(small.startPlaying(source, nullptr, nullptr));
    source.push(40u * 1024 * 1024);
    source.push(100);
    EXPECT_EQ(small.bufferSize(), QRtspLive555RtpSink::MaxBufferSize);
    EXPECT_TRUE(frames.sizes.isEmpty());
    source.push(100);
    EXPECT_EQ(frames.sizes, QList<unsigned> { 100 });
    small.stopPlaying();
}
