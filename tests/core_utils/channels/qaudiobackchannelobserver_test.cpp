#include "fakeaudiobackchannel.h"
#include "fakequeue.h"
#include "channels/qaudiobackchannelobserver.h"
#include "qnotify.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {
TEST(QAudioBackChannelObserver, BothFacesAreHandedToTheProvider)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeAudioBackChannel> channel = FakeAudioBackChannel::create();
    const int before = channel->refCount();
    QAudioBackChannelObserver observer(&queue);
    EXPECT_EQ(observer.audioBackChannel(), nullptr);
    EXPECT_FALSE(observer.connect(nullptr));
    ASSERT_TRUE(observer.connect(channel->service()));
    EXPECT_EQ(observer.audioBackChannel(), static_cast<IfAudioBackChannel*>(channel.get()));
    EXPECT_EQ(observer.audioBackChannelService(), static_cast<IfAudioBackChannelService*>(channel.get()));
    observer.audioBackChannelService()->setMixing(true);
    EXPECT_TRUE(channel->mixing());
    EXPECT_FALSE(observer.connect(channel->service()));

    EXPECT_TRUE(observer.disconnect());
    EXPECT_EQ(observer.audioBackChannel(), nullptr);
    EXPECT_EQ(observer.audioBackChannelService(), nullptr);
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_EQ(channel->refCount(), before);
}

TEST(QAudioBackChannelObserver, OneMissingFaceAnswersFalseButStaysBound)
{
    for (const QGuid& hidden : { IfAudioBackChannel::IID, IfAudioBackChannelService::IID }) {
        QFakeManualQueue queue;
        const QIfPtr<FakeAudioBackChannel> channel = FakeAudioBackChannel::create();
        channel->hide(hidden);
        QAudioBackChannelObserver observer(&queue);
        EXPECT_FALSE(observer.connect(channel->service()));
        EXPECT_EQ(channel->observer(), &observer);
        EXPECT_TRUE(observer.isConnected());
        EXPECT_TRUE(observer.disconnect());
        EXPECT_EQ(channel->observer(), nullptr);
    }
}

// Counts the notifications a subscriber of the channel receives.
class Subscriber : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        last = sender;
        ++count;
        return true;
    }
    IfUnknownObject* last = nullptr;
    int count = 0;
};

TEST(QAudioBackChannelObserver, PublishesToTheChannelsSubscribers)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeAudioBackChannel> channel = FakeAudioBackChannel::create();
    const QIfPtr<Subscriber> subscriber(new Subscriber);
    channel->messageNotify()->connect(subscriber.get(), nullptr);
    const QIfPtr<IfTestNotify> message = createTestMessage<QTestNotify>();
    QAudioBackChannelObserver observer(&queue);
    EXPECT_FALSE(observer.post(message.get()));
    ASSERT_TRUE(observer.connect(channel->service()));
    EXPECT_FALSE(observer.post(nullptr));
    EXPECT_TRUE(observer.post(message.get()));
    EXPECT_EQ(subscriber->count, 1);
    EXPECT_EQ(subscriber->last, static_cast<IfUnknownObject*>(message.get()));
    channel->messageNotify()->disconnectAll();
}

TEST(QAudioBackChannelObserver, DestructionUnbinds)
{
    QFakeManualQueue queue;
    const QIfPtr<FakeAudioBackChannel> channel = FakeAudioBackChannel::create();
    const int before = channel->refCount();
    {
        QAudioBackChannelObserver observer(&queue);
        ASSERT_TRUE(observer.connect(channel->service()));
    }
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_EQ(channel->refCount(), before);
}
} // namespace
