#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeaudiochannel.h"
#include "fakechannelregistry.h"
#include "fakeframe.h"
#include "fakequeue.h"
#include "channels/qaudiochannelobserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
struct Microphone
{
    void onActivation(int key, IfUnknownObject* sender, int argument)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({ key, sender, argument, std::this_thread::get_id() });
    }
    struct Call
    {
        int key;
        IfUnknownObject* sender;
        int argument;
        std::thread::id thread;
    };
    std::vector<Call> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(calls, {});
    }
    std::mutex mutex;
    std::vector<Call> calls;
};

struct QueueCase
{
    const char* name;
    bool ownThread;
};

class QAudioChannelObserverQueues : public testing::TestWithParam<QueueCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().ownThread)
            m_thread = std::make_unique<QFakeThreadQueue>();
        else
            m_manual = std::make_unique<QFakeManualQueue>();
    }
    IfTaskQueue* queue() { return m_thread ? static_cast<IfTaskQueue*>(m_thread.get()) : m_manual.get(); }
    void drain()
    {
        if (m_thread)
            ASSERT_TRUE(m_thread->waitIdle());
        else
            m_manual->runAll();
    }
    std::thread::id queueThread() const
    {
        return m_thread ? m_thread->threadId() : std::this_thread::get_id();
    }
    std::unique_ptr<QFakeThreadQueue> m_thread;
    std::unique_ptr<QFakeManualQueue> m_manual;
};

TEST_P(QAudioChannelObserverQueues, RawReferencesDriveTheActivationHandler)
{
    FakeApp app;
    const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
    Microphone microphone;
    QAudioChannelObserver observer(queue(), &app, QStringLiteral("localAudio"), 7);
    ASSERT_TRUE(observer.registerActivationHandler(&microphone, &Microphone::onActivation));
    ASSERT_TRUE(observer.connect(channel->service()));
    EXPECT_FALSE(observer.isActive());

    // The first reference and the last release announce the activity; the ones between do not.
    EXPECT_TRUE(observer.addRawRef());
    EXPECT_TRUE(observer.addRawRef());
    EXPECT_EQ(channel->rawCount(), 2);
    EXPECT_TRUE(observer.isActive());
    EXPECT_TRUE(observer.releaseRawRef());
    drain();
    auto calls = microphone.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, 7);
    EXPECT_EQ(calls[0].argument, 0);
    EXPECT_EQ(calls[0].sender, static_cast<IfUnknownObject*>(channel->proxy()));
    EXPECT_EQ(calls[0].thread, queueThread());

    EXPECT_FALSE(observer.releaseRawRef());
    EXPECT_FALSE(observer.isActive());
    drain();
    EXPECT_EQ(microphone.take().size(), 1u);

    ASSERT_TRUE(observer.disconnect());
    channel->encActivate();
    drain();
    EXPECT_TRUE(microphone.take().empty());
    channel->encRelease();
}

INSTANTIATE_TEST_SUITE_P(Queues, QAudioChannelObserverQueues,
    testing::Values(QueueCase { "SameThread", false }, QueueCase { "CrossThread", true }),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(QAudioChannelObserver, ConnectTakesBothFacesAndDisconnectReleasesThem)
{
    FakeApp app;
    QFakeManualQueue queue;
    FakeChannelRegistry registry;
    const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
    const int before = channel->refCount();
    registry.add(QStringLiteral("audio..live..0..cam7..0"), channel->proxy());
    QAudioChannelObserver observer(&queue, &app, QStringLiteral("cam7"));
    ASSERT_TRUE(observer.connectEx(&registry, QStringLiteral("audio..live..0..cam7..0")));
    EXPECT_FALSE(observer.connect(channel->service()));
    EXPECT_FALSE(observer.connect(nullptr));
    EXPECT_EQ(channel->observer(), &observer);

    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(10, false, IfFrameMeta::RawAudio);
    observer.sendFrame(frame.get());
    observer.sendFrame(nullptr);
    ASSERT_EQ(channel->frames().size(), 1);
    EXPECT_EQ(channel->frames().first().get(), frame.get());

    registry.clear();
    EXPECT_TRUE(observer.disconnect());
    EXPECT_FALSE(observer.disconnect());
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_EQ(channel->refCount(), before);
}

TEST(QAudioChannelObserver, MissingFaces)
{
    FakeApp app;
    QFakeManualQueue queue;
    {
        // Without the provider face nothing is bound.
        const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
        channel->hide(IfAudioChannelService::IID);
        QAudioChannelObserver observer(&queue, &app);
        QAssertCapture capture;
        EXPECT_FALSE(observer.connect(channel->service()));
        EXPECT_TRUE(capture.contains("Q_VERIFYL(proxy->query(&audioChannelService))"));
        EXPECT_EQ(channel->observer(), nullptr);
    }
    {
        // Without the consumer face the provider is bound but holds no listener references.
        const QIfPtr<FakeAudioChannel> channel = FakeAudioChannel::create();
        channel->hide(IfAudioChannel::IID);
        QAudioChannelObserver observer(&queue, &app);
        QAssertCapture capture;
        EXPECT_TRUE(observer.connect(channel->service()));
        EXPECT_TRUE(capture.contains("Q_VERIFYL(proxy->query(&m_audioChannel))"));
        EXPECT_FALSE(observer.addRawRef());
        EXPECT_EQ(channel->rawCount(), 0);
    }
}

TEST(QAudioChannelObserver, NotConnected)
{
    FakeApp app;
    QFakeManualQueue queue;
    Microphone microphone;
    QAudioChannelObserver observer(&queue, &app);
    EXPECT_FALSE(observer.isActive());
    EXPECT_FALSE(observer.addRawRef());
    EXPECT_FALSE(observer.releaseRawRef());
    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(10, false, IfFrameMeta::RawAudio);
    observer.sendFrame(frame.get());
    EXPECT_EQ(frame->refCount(), 1);

    EXPECT_FALSE(observer.registerActivationHandler<Microphone>(nullptr, &Microphone::onActivation));
    EXPECT_FALSE(observer.registerActivationHandler<Microphone>(&microphone, nullptr));
    EXPECT_TRUE(observer.registerActivationHandler(&microphone, &Microphone::onActivation));
    EXPECT_FALSE(observer.registerActivationHandler(&microphone, &Microphone::onActivation));
}
} // namespace
