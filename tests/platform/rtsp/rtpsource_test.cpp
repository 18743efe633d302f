#include "framedsource.h"
#include "mediasink.h"
#include "rtcppacket.h"
#include "rtppacket.h"
#include "rtpsource.h"
#include "sdpdescription.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

using namespace rtsp;

namespace {

// Reads into a small buffer so that truncation can be seen.
class SmallSink : public MediaSink
{
public:
    explicit SmallSink(UsageEnvironment& env)
        : MediaSink(env)
    {
    }
    struct Got
    {
        unsigned size;
        unsigned truncated;
        qint64 timeUs;
    };
    QList<Got> got;

protected:
    bool continuePlaying() override
    {
        return m_source
            && m_source->getNextFrame(m_buffer, sizeof m_buffer, after, this, onSourceClosure, this);
    }

private:
    static void after(void* self, unsigned size, unsigned truncated, timeval t, unsigned)
    {
        auto* s = static_cast<SmallSink*>(self);
        s->got.append(Got { size, truncated, qint64(t.tv_sec) * 1000000 + t.tv_usec });
        s->continuePlaying();
    }
    unsigned char m_buffer[100];
};

void feed(RtpSource& source, quint16 seq, quint32 ts, int size)
{
    const QByteArray p = RtpPacket::build(0, false, seq, ts, 9, QByteArray(size, 'a'));
    source.handleRtpPacket(reinterpret_cast<const quint8*>(p.constData()), std::size_t(p.size()));
}

} // namespace

TEST(RtpSourceTest, DeliversFramesWithSenderReportTimesAndTruncation)
{
    TaskScheduler scheduler;
    UsageEnvironment env(scheduler);
    SdpMedia media;
    media.medium = "audio";
    media.codecName = "PCMU";
    media.clockRate = 8000;
    RtpSource source(env, media, -1, -1);
    SmallSink sink(env);

    const qint64 srUs = 1700000000000000ll;
    const QByteArray sr = RtcpPacket::buildSenderReport(9, RtcpPacket::unixUsToNtp(srUs), 8000, 1, 160);
    source.handleRtcpPacket(reinterpret_cast<const quint8*>(sr.constData()), std::size_t(sr.size()));
    EXPECT_TRUE(source.hasBeenSynchronizedUsingRtcp());

    // Frames queued before anybody reads are kept and handed out in order.
    feed(source, 1, 8000 + 4000, 80);
    ASSERT_TRUE(sink.startPlaying(source, nullptr, nullptr));
    feed(source, 2, 8000 + 8000, 160);
    ASSERT_EQ(sink.got.size(), 2);
    EXPECT_EQ(sink.got[0].size, 80u);
    EXPECT_EQ(sink.got[0].truncated, 0u);
    EXPECT_NEAR(sink.got[0].timeUs, srUs + 500000, 1);
    EXPECT_EQ(sink.got[1].size, 100u);
    EXPECT_EQ(sink.got[1].truncated, 60u);
    EXPECT_NEAR(sink.got[1].timeUs, srUs + 1000000, 1);
    EXPECT_EQ(source.packetsReceived(), 2u);

    const QByteArray bye = RtcpPacket::buildReceiverReport(9, "x") + QByteArray::fromHex("81CB0001 00000009");
    source.handleRtcpPacket(reinterpret_cast<const quint8*>(bye.constData()), std::size_t(bye.size()));
    EXPECT_TRUE(source.byeReceived());
    // Only well-formed RTCP counts as a sign of the sender's life.
    EXPECT_EQ(source.rtcpPacketsReceived(), 2u);
    const QByteArray junk = QByteArray::fromHex("0102");
    source.handleRtcpPacket(reinterpret_cast<const quint8*>(junk.constData()), std::size_t(junk.size()));
    EXPECT_EQ(source.rtcpPacketsReceived(), 2u);
}

TEST(RtpSourceTest, QueueIsBoundedWhileNobodyReads)
{
    TaskScheduler scheduler;
    UsageEnvironment env(scheduler);
    SdpMedia media;
    media.medium = "audio";
    media.codecName = "PCMU";
    media.clockRate = 8000;
    RtpSource source(env, media, -1, -1);
    for (int i = 0; i < RtpSource::MaxQueuedFrames + 10; ++i)
        feed(source, quint16(i), quint32(160 * i), 10);
    SmallSink sink(env);
    ASSERT_TRUE(sink.startPlaying(source, nullptr, nullptr));
    EXPECT_EQ(sink.got.size(), RtpSource::MaxQueuedFrames);
    // The oldest were dropped; what is left comes out in order, 20 ms apart.
    EXPECT_NEAR(sink.got[1].timeUs - sink.got[0].timeUs, 20000, 1);
    EXPECT_FALSE(sink.startPlaying(source, nullptr, nullptr));
}
