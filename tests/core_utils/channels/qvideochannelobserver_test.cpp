#include "assertcapture.h"
#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakeframe.h"
#include "fakequeue.h"
#include "fakevideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const QString kName = QStringLiteral("video..live..0..cam7..1");

// The provider side of a camera: records the notices its handlers receive and where they ran.
struct Provider
{
    struct Notice
    {
        int key;
        IfUnknownObject* sender;
        int argument;
        std::thread::id thread;
    };
    void onSize(int key, IfUnknownObject* sender, int argument) { add(sizes, key, sender, argument); }
    void onActivity(int key, IfUnknownObject* sender, int argument) { add(activity, key, sender, argument); }
    void add(std::vector<Notice>& list, int key, IfUnknownObject* sender, int argument)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back({ key, sender, argument, std::this_thread::get_id() });
    }
    std::vector<Notice> take(std::vector<Notice>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(list, {});
    }
    std::mutex mutex;
    std::vector<Notice> sizes;
    std::vector<Notice> activity;
};

// Same thread: a queue the test drains. Cross thread: a queue with a thread of its own.
struct QueueCase
{
    const char* name;
    bool ownThread;
};

class QVideoChannelObserverQueues : public testing::TestWithParam<QueueCase>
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

TEST_P(QVideoChannelObserverQueues, HandlersRunOnTheObserverQueue)
{
    FakeApp app;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    Provider provider;
    {
        QVideoChannelObserver1 observer(queue(), &app, 3, QStringLiteral("cam7"), 42);
        ASSERT_TRUE(observer.registerSizeHandler(&provider, &Provider::onSize));
        ASSERT_TRUE(observer.registerActivationHandler(&provider, &Provider::onActivity));
        ASSERT_TRUE(observer.connect(channel->service()));

        channel->setRawActive(1, true);
        channel->setRequestedSize(2, QSize(640, 480));
        drain();
        const auto activity = provider.take(provider.activity);
        ASSERT_EQ(activity.size(), 1u);
        EXPECT_EQ(activity[0].key, 42);
        EXPECT_EQ(activity[0].argument, 1);
        EXPECT_EQ(activity[0].sender, static_cast<IfUnknownObject*>(channel->proxy()));
        EXPECT_EQ(activity[0].thread, queueThread());
        const auto sizes = provider.take(provider.sizes);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].argument, 2);
        EXPECT_EQ(sizes[0].thread, queueThread());
        EXPECT_TRUE(observer.isStreamActive(1));
        EXPECT_FALSE(observer.isStreamActive(0));
        EXPECT_EQ(observer.streamSize(2), QSize(640, 480));

        // After disconnecting nothing reaches the provider any more.
        ASSERT_TRUE(observer.disconnect());
        channel->setRawActive(1, false);
        drain();
        EXPECT_TRUE(provider.take(provider.activity).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Queues, QVideoChannelObserverQueues,
    testing::Values(QueueCase { "SameThread", false }, QueueCase { "CrossThread", true }),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(QVideoChannelObserver, ConnectGivesTheStreamCountAndBinds)
{
    FakeApp app;
    QFakeManualQueue queue;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    QVideoChannelObserver1 observer(&queue, &app, 2);
    EXPECT_FALSE(observer.connect(nullptr));
    ASSERT_TRUE(observer.connect(channel->service()));
    EXPECT_EQ(channel->streamCount(), 2);
    EXPECT_EQ(channel->observer(), &observer);
    EXPECT_TRUE(observer.isConnected());
    // Already connected: refused, the count is not touched while bound.
    EXPECT_FALSE(observer.connect(channel->service()));
    EXPECT_EQ(channel->setStreamCountCalls(), 1);
}

TEST(QVideoChannelObserver, ConnectsThroughTheRegistry)
{
    FakeApp app;
    QFakeManualQueue queue;
    FakeChannelRegistry registry;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    registry.add(kName, channel->proxy());
    QVideoChannelObserver1 observer(&queue, &app, 1, QStringLiteral("cam7"));
    EXPECT_FALSE(observer.connectEx(&registry, QStringLiteral("video..live..0..cam7..9")));
    ASSERT_TRUE(observer.connectEx(&registry, kName));
    EXPECT_EQ(observer.channel().number, 1);
    EXPECT_EQ(channel->observer(), &observer);
    registry.clear();
}

TEST(QVideoChannelObserver, ObjectWithoutVideoServiceIsNotBound)
{
    FakeApp app;
    QFakeManualQueue queue;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    channel->hide(IfVideoChannelService::IID);
    QVideoChannelObserver1 observer(&queue, &app, 1);
    EXPECT_FALSE(observer.connect(channel->service()));
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_FALSE(observer.isConnected());
}

TEST(QVideoChannelObserver, StreamCountOutsideOneToThreeIsReportedAndPassedOn)
{
    FakeApp app;
    QFakeManualQueue queue;
    for (int count : { 0, 4 }) {
        QAssertCapture capture;
        const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
        QVideoChannelObserver1 observer(&queue, &app, count);
        EXPECT_TRUE(capture.contains("Q_ASSERTL(streamCount>0 && streamCount<4)")) << count;
        EXPECT_TRUE(observer.connect(channel->service()));
        EXPECT_EQ(channel->streamCount(), count);
    }
    QAssertCapture capture;
    QVideoChannelObserver1 observer(&queue, nullptr, 1);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_app)"));
}

TEST(QVideoChannelObserver, ProviderOperationsReachTheService)
{
    FakeApp app;
    QFakeManualQueue queue;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    const int before = channel->refCount();
    QVideoChannelObserver1 observer(&queue, &app, 2);
    ASSERT_TRUE(observer.connect(channel->service()));

    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(100, true, 28);
    {
        QAssertCapture capture;
        observer.sendFrame(1, frame.get(), true);
        EXPECT_EQ(capture.count(), 0);
    }
    {
        QAssertCapture capture;
        observer.sendFrame(2, frame.get());
        EXPECT_TRUE(capture.contains("Q_ASSERTL(stream>=0 && stream<m_streamCount)"));
    }
    const auto sent = channel->sentFrames();
    ASSERT_GE(sent.size(), 1);
    EXPECT_EQ(sent[0].stream, 1);
    EXPECT_EQ(sent[0].frame.get(), frame.get());
    EXPECT_TRUE(sent[0].force);

    observer.sendData(0, QStringLiteral("Connecting ..."));
    EXPECT_EQ(channel->texts(0), QStringList { QStringLiteral("Connecting ...") });
    observer.setStatus(3);
    observer.setMode(4);
    observer.setSecondMode(5);
    observer.setMotionWindowCount(6);
    observer.setFlag(true);
    observer.setStreamState(1, true);
    observer.setCapabilities(0x21);
    EXPECT_EQ(channel->status(), 3);
    EXPECT_EQ(channel->mode(), 4);
    EXPECT_EQ(channel->secondMode(), 5);
    EXPECT_EQ(channel->motionWindowCount(), 6);
    EXPECT_TRUE(channel->flag());
    EXPECT_TRUE(channel->streamState(1));
    EXPECT_EQ(observer.capabilities(), 0x21u);

    // Disconnecting clears what the provider reported of the camera and lets the channel go.
    ASSERT_TRUE(observer.disconnect());
    EXPECT_EQ(channel->status(), 0);
    EXPECT_FALSE(channel->flag());
    EXPECT_EQ(channel->motionWindowCount(), 0);
    EXPECT_EQ(channel->mode(), 4);
    EXPECT_EQ(channel->refCount(), before);
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_FALSE(observer.disconnect());
}

TEST(QVideoChannelObserver, OperationsWhileNotConnectedDoNothing)
{
    FakeApp app;
    QFakeManualQueue queue;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    channel->setRawActive(0, true);
    QVideoChannelObserver1 observer(&queue, &app, 1);
    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(100, true, 28);
    QAssertCapture capture;
    observer.sendFrame(0, frame.get());
    observer.sendFrame(3, frame.get());
    observer.sendData(0, QStringLiteral("x"));
    observer.setStatus(1);
    EXPECT_FALSE(observer.isStreamActive(0));
    EXPECT_FALSE(observer.streamSize(0).isValid());
    EXPECT_EQ(observer.capabilities(), 0u);
    EXPECT_FALSE(observer.disconnect());
    EXPECT_TRUE(channel->sentFrames().isEmpty());
    EXPECT_EQ(channel->status(), 0);
    EXPECT_EQ(capture.count(), 0);
}

TEST(QVideoChannelObserver, HandlerRegistrationRules)
{
    FakeApp app;
    QFakeManualQueue queue;
    Provider provider;
    QVideoChannelObserver1 observer(&queue, &app, 1);
    {
        QAssertCapture capture;
        EXPECT_FALSE(observer.registerSizeHandler<Provider>(nullptr, &Provider::onSize));
        EXPECT_FALSE(observer.registerSizeHandler<Provider>(&provider, nullptr));
    }
    EXPECT_TRUE(observer.registerSizeHandler(&provider, &Provider::onSize));
    EXPECT_FALSE(observer.registerSizeHandler(&provider, &Provider::onActivity));
    EXPECT_TRUE(observer.registerActivationHandler(&provider, &Provider::onActivity));
    EXPECT_FALSE(observer.registerActivationHandler(&provider, &Provider::onActivity));
}

TEST(QVideoChannelObserver, DestructionUnbindsAndStopsTheHandlers)
{
    FakeApp app;
    QFakeManualQueue queue;
    Provider provider;
    const QIfPtr<FakeVideoChannel> channel = FakeVideoChannel::create();
    const int before = channel->refCount();
    {
        QVideoChannelObserver1 observer(&queue, &app, 1);
        observer.registerActivationHandler(&provider, &Provider::onActivity);
        ASSERT_TRUE(observer.connect(channel->service()));
        channel->setRawActive(0, true);
        // The queued notice is still pending when the observer goes.
    }
    queue.runAll();
    EXPECT_TRUE(provider.take(provider.activity).empty());
    EXPECT_EQ(channel->observer(), nullptr);
    EXPECT_EQ(channel->refCount(), before);
}
} // namespace
