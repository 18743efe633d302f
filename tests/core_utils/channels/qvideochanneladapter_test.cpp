#include "assertcapture.h"
#include "fakeframe.h"
#include "fakevideochannel.h"
#include "channels/qvideochanneladapter.h"

#include <gtest/gtest.h>

namespace {
const QString kCodecWarning = QStringLiteral(
    "Q_ASSERTL(input->meta()->codec() == IfFrame::RawVideo || input->meta()->codec() == IfFrame::VideoText)");

TEST(QVideoChannelAdapter, PassesEveryDecodedFrameToItsStream)
{
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    QIfPtr<QVideoChannelAdapter> adapter(new QVideoChannelAdapter(channel.get(), 2));

    struct Case
    {
        int codec;
        bool warns;
    };
    const Case cases[] = { { IfFrameMeta::RawVideo, false }, { IfFrameMeta::VideoText, false }, { 7, true },
        { IfFrameMeta::RawAudio, true } };
    for (const Case& c : cases) {
        QAssertCapture capture;
        const QIfPtr<QFakeFrame> frame = QFakeFrame::create(10, false, c.codec);
        EXPECT_TRUE(adapter->process(frame.get()));
        EXPECT_EQ(capture.contains(kCodecWarning), c.warns) << c.codec;
        ASSERT_FALSE(channel->rawFrames().isEmpty());
        EXPECT_EQ(channel->rawFrames().last().stream, 2);
        EXPECT_EQ(channel->rawFrames().last().frame.get(), frame.get());
    }
    EXPECT_EQ(channel->rawFrames().size(), 4);
}

TEST(QVideoChannelAdapter, NullFrameIsAcceptedWithoutEffect)
{
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    QIfPtr<QVideoChannelAdapter> adapter(new QVideoChannelAdapter(channel.get(), 0));
    QAssertCapture capture;
    EXPECT_TRUE(adapter->process(nullptr));
    EXPECT_TRUE(channel->rawFrames().isEmpty());
    EXPECT_EQ(capture.count(), 0);
}

TEST(QVideoChannelAdapter, ReportsBadArguments)
{
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    {
        QAssertCapture capture;
        QIfPtr<QVideoChannelAdapter> adapter(new QVideoChannelAdapter(channel.get(), 4));
        EXPECT_TRUE(capture.contains("Q_ASSERTL(stream>=0 && stream<VIDEO_CHANNEL_STREAM_MAX)"));
        // The channel refuses the stream; the adapter does not crash.
        const QIfPtr<QFakeFrame> frame = QFakeFrame::create(1, true, IfFrameMeta::RawVideo);
        EXPECT_TRUE(adapter->process(frame.get()));
        EXPECT_TRUE(channel->rawFrames().isEmpty());
    }
    {
        QAssertCapture capture;
        QIfPtr<QVideoChannelAdapter> adapter(new QVideoChannelAdapter(nullptr, 0));
        EXPECT_TRUE(capture.contains("Q_ASSERTL(channel)"));
        const QIfPtr<QFakeFrame> frame = QFakeFrame::create(1, true, IfFrameMeta::RawVideo);
        EXPECT_TRUE(adapter->process(frame.get()));
    }
}

TEST(QVideoChannelAdapter, HoldsTheChannelAndAnswersItsInterfaces)
{
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    const int before = channel->refCount();
    {
        QIfPtr<QVideoChannelAdapter> adapter(new QVideoChannelAdapter(channel.get(), 1));
        EXPECT_EQ(channel->refCount(), before + 1);
        IfMediaObjectAsync* media = nullptr;
        ASSERT_TRUE(adapter->query(&media));
        EXPECT_EQ(adapter->refCount(), 2);
        media->release();
        IfUnknownObject* unknown = nullptr;
        EXPECT_TRUE(adapter->query(&unknown));
        unknown->release();
        IfFrame* frame = nullptr;
        EXPECT_FALSE(adapter->query(&frame));
        EXPECT_EQ(frame, nullptr);
    }
    EXPECT_EQ(channel->refCount(), before);
}
} // namespace
