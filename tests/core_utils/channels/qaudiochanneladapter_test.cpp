#include "assertcapture.h"
#include "fakeaudiochannel.h"
#include "fakeframe.h"
#include "channels/qaudiochanneladapter.h"

#include <gtest/gtest.h>

namespace {
TEST(QAudioChannelAdapter, PassesEveryDecodedFrameToTheRawListeners)
{
    const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
    QIfPtr<QAudioChannelAdapter> adapter(new QAudioChannelAdapter(channel.get()));
    struct Case
    {
        int codec;
        bool warns;
    };
    const Case cases[]
        = { { IfFrameMeta::RawAudio, false }, { 86018, true }, { IfFrameMeta::RawVideo, true } };
    for (const Case& c : cases) {
        QAssertCapture capture;
        const QIfPtr<QFakeFrame> frame = QFakeFrame::create(5, false, c.codec);
        EXPECT_TRUE(adapter->process(frame.get()));
        EXPECT_EQ(capture.contains("Q_ASSERTL(input->meta()->codec() == IfFrame::RawAudio)"), c.warns);
        ASSERT_FALSE(channel->rawFrames().isEmpty());
        EXPECT_EQ(channel->rawFrames().last().get(), frame.get());
    }
    // Decoded audio goes to the raw listeners only, never back through the provider's road.
    EXPECT_TRUE(channel->frames().isEmpty());
}

TEST(QAudioChannelAdapter, NullArguments)
{
    const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
    QIfPtr<QAudioChannelAdapter> adapter(new QAudioChannelAdapter(channel.get()));
    EXPECT_TRUE(adapter->process(nullptr));
    EXPECT_TRUE(channel->rawFrames().isEmpty());

    QAssertCapture capture;
    QIfPtr<QAudioChannelAdapter> orphan(new QAudioChannelAdapter(nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(channel)"));
    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(5, false, IfFrameMeta::RawAudio);
    EXPECT_TRUE(orphan->process(frame.get()));
}
} // namespace
