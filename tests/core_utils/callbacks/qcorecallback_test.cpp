#include "assertcapture.h"
#include "fakeframe.h"
#include "fakequeue.h"
#include "fakethreadpool.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qnotify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class IfTestSender : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{455B42A5-DD15-4B3A-9414-60D09BA1D647}")
};

// Offers IfTestSender.
class TestSender : public QRefCounted<IfTestSender>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTestSender, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

// Offers only IfUnknownObject.
class PlainSender : public QRefCounted<IfUnknownObject>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

class LambdaTask : public QRefCounted<IfTask>
{
public:
    explicit LambdaTask(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_fn(); }

private:
    std::function<void()> m_fn;
};

bool waitFor(const std::function<bool()>& cond, int timeoutMsec = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMsec);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A one-shot gate a callback can block on.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

struct Call
{
    QString what;
    const void* sender = nullptr;
    qint64 value = 0;
    std::thread::id thread;
};

class Observer
{
public:
    void onSender(IfUnknownObject* sender) { record("sender", sender, 0); }
    void onSenderArg(IfUnknownObject* sender, int value) { record("senderArg", sender, value); }
    void onTyped(IfTestSender* sender, int value) { record("typed", sender, value); }
    void onEmpty() { record("empty", nullptr, 0); }
    void onEmptyInt(int context) { record("emptyInt", nullptr, context); }
    void onEmptyBytes(QByteArray context) { record("emptyBytes", nullptr, context.size()); }
    void onEmptyLong(qint64 context) { record("emptyLong", nullptr, context); }
    void onFrame(IfFrame* frame, int context)
    {
        const int running = ++m_running;
        m_maxRunning = std::max(m_maxRunning.load(), running);
        if (m_frameHook)
            m_frameHook();
        record("frame", frame, frame && frame->meta() ? frame->meta()->time() : -1);
        m_lastContext = context;
        --m_running;
    }
    void onBlocking(IfUnknownObject* sender, int value)
    {
        m_entered = true;
        m_gate.wait();
        record("blocking", sender, value);
    }
    void onDisconnectSelf(IfUnknownObject* sender, int value)
    {
        record("self", sender, value);
        if (m_holder)
            m_holder->disconnectAll();
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_calls.size());
    }
    std::vector<qint64> values() const
    {
        std::vector<qint64> v;
        for (const Call& c : calls())
            v.push_back(c.value);
        return v;
    }

    QCoreCallback* m_holder = nullptr;
    std::function<void()> m_frameHook;
    Gate m_gate;
    std::atomic<bool> m_entered { false };
    std::atomic<int> m_running { 0 };
    std::atomic<int> m_maxRunning { 0 };
    std::atomic<int> m_lastContext { 0 };

private:
    void record(const char* what, const void* sender, qint64 value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({ QString::fromLatin1(what), sender, value, std::this_thread::get_id() });
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// How the observer is reached: directly on the firing thread (fired here or from another thread),
// or queued to a hand-drained queue or to a queue with a thread of its own.
enum class Mode { DirectSameThread, DirectCrossThread, QueuedManual, QueuedThread };

class CallbackModes : public ::testing::TestWithParam<Mode>
{
protected:
    IfTaskQueue* queue()
    {
        switch (GetParam()) {
        case Mode::QueuedManual:
            return &m_manual;
        case Mode::QueuedThread:
            return &m_thread;
        default:
            return nullptr;
        }
    }
    bool isQueued() const { return GetParam() == Mode::QueuedManual || GetParam() == Mode::QueuedThread; }

    bool fire(QNotify& notify, IfUnknownObject* sender, int value)
    {
        if (GetParam() != Mode::DirectCrossThread)
            return notify.notify(sender, value);
        bool result = false;
        std::thread t([&] { result = notify.notify(sender, value); });
        m_firingThread = t.get_id();
        t.join();
        return result;
    }
    void deliver()
    {
        if (GetParam() == Mode::QueuedManual) {
            m_manual.runAll();
        } else if (GetParam() == Mode::QueuedThread) {
            ASSERT_TRUE(m_thread.waitIdle());
        }
    }
    // The thread the observer's method must run on.
    std::thread::id expectedThread() const
    {
        switch (GetParam()) {
        case Mode::DirectCrossThread:
            return m_firingThread;
        case Mode::QueuedThread:
            return m_thread.threadId();
        default:
            return std::this_thread::get_id();
        }
    }

    QFakeManualQueue m_manual;
    QFakeThreadQueue m_thread;
    std::thread::id m_firingThread;
    // Declared after the queues so that disconnection happens while they still exist.
    QNotify m_notify;
    QNotify m_other;
    Observer m_observer;
};

TEST_P(CallbackModes, DeliversSenderAndArgumentOnTheObserversThread)
{
    QCoreCallback holder(queue());
    QIfPtr<TestSender> sender(new TestSender);
    ASSERT_TRUE(holder.connect(&m_notify, &m_observer, &Observer::onSenderArg));
    ASSERT_TRUE(holder.connect(&m_notify, &m_observer, &Observer::onTyped));
    EXPECT_EQ(m_notify.entryCount(), 2);

    EXPECT_TRUE(fire(m_notify, sender.get(), 7));
    deliver();

    const std::vector<Call> calls = m_observer.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "senderArg");
    EXPECT_EQ(calls[0].sender, static_cast<IfUnknownObject*>(sender.get()));
    EXPECT_EQ(calls[1].what, "typed");
    EXPECT_EQ(calls[1].sender, static_cast<IfTestSender*>(sender.get()));
    for (const Call& c : calls) {
        EXPECT_EQ(c.value, 7);
        EXPECT_EQ(c.thread, expectedThread());
    }
    holder.disconnectAll();
    EXPECT_EQ(m_notify.entryCount(), 0);
}

TEST_P(CallbackModes, NullSenderReachesTheMethodAsNull)
{
    QCoreCallback holder(queue());
    holder.connect(&m_notify, &m_observer, &Observer::onSender);
    holder.connect(&m_notify, &m_observer, &Observer::onTyped);

    EXPECT_TRUE(fire(m_notify, nullptr, 3));
    deliver();

    const std::vector<Call> calls = m_observer.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "sender");
    EXPECT_EQ(calls[0].sender, nullptr);
    EXPECT_EQ(calls[1].what, "typed");
    EXPECT_EQ(calls[1].sender, nullptr);
}

TEST_P(CallbackModes, SenderWithoutTheInterfaceIsNotPassedOn)
{
    QCoreCallback holder(queue());
    holder.connect(&m_notify, &m_observer, &Observer::onTyped);
    QIfPtr<PlainSender> plain(new PlainSender);

    EXPECT_FALSE(fire(m_notify, plain.get(), 1));
    deliver();

    EXPECT_EQ(m_observer.count(), 0);
    EXPECT_EQ(m_manual.pending(), 0);
    EXPECT_EQ(plain->refCount(), 1); // nothing kept a reference
}

TEST_P(CallbackModes, EmptyVariantsPassTheirContextValue)
{
    QCoreCallback holder(queue());
    holder.connectEmpty(&m_notify, &m_observer, &Observer::onEmpty);
    holder.connectEmpty(&m_notify, &m_observer, &Observer::onEmptyInt, 42);
    holder.connectEmpty(&m_notify, &m_observer, &Observer::onEmptyBytes, QByteArray("abc"));
    holder.connectEmpty(&m_notify, &m_observer, &Observer::onEmptyLong, Q_INT64_C(1) << 40);
    QIfPtr<PlainSender> plain(new PlainSender);

    EXPECT_TRUE(fire(m_notify, plain.get(), 9));
    deliver();

    const std::vector<Call> calls = m_observer.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].what, "empty");
    EXPECT_EQ(calls[1].value, 42);
    EXPECT_EQ(calls[2].value, 3);
    EXPECT_EQ(calls[3].value, Q_INT64_C(1) << 40);
    for (const Call& c : calls) {
        EXPECT_EQ(c.sender, nullptr);
        EXPECT_EQ(c.thread, expectedThread());
    }
}

TEST_P(CallbackModes, DisconnectBySourceLeavesTheOtherSources)
{
    QCoreCallback holder(queue());
    holder.connect(&m_notify, &m_observer, &Observer::onSenderArg);
    holder.connectEmpty(&m_notify, &m_observer, &Observer::onEmptyInt, 1);
    holder.connect(&m_other, &m_observer, &Observer::onSenderArg);
    ASSERT_EQ(holder.count(), 3);

    EXPECT_TRUE(holder.disconnect(&m_notify));
    EXPECT_EQ(holder.count(), 1);
    EXPECT_EQ(m_notify.entryCount(), 0);
    EXPECT_FALSE(holder.disconnect(&m_notify));

    EXPECT_FALSE(fire(m_notify, nullptr, 1));
    fire(m_other, nullptr, 2);
    deliver();
    EXPECT_EQ(m_observer.values(), std::vector<qint64> { 2 });

    holder.disconnectAll();
    EXPECT_EQ(holder.count(), 0);
    EXPECT_EQ(m_other.entryCount(), 0);
    fire(m_other, nullptr, 3);
    deliver();
    EXPECT_EQ(m_observer.count(), 1);
}

TEST_P(CallbackModes, HolderDestructorDisconnects)
{
    {
        QCoreCallback holder(queue());
        holder.connect(&m_notify, &m_observer, &Observer::onSender);
        holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 100);
        EXPECT_EQ(m_notify.entryCount(), 2);
    }
    EXPECT_EQ(m_notify.entryCount(), 0);
}

TEST_P(CallbackModes, ObserverDisconnectsFromInsideItsOwnCallback)
{
    const int previous = QCoreCallbackQueuedBase::setDisconnectWarnAfter(10000);
    QAssertCapture asserts;
    QCoreCallback holder(queue());
    m_observer.m_holder = &holder;
    holder.connect(&m_notify, &m_observer, &Observer::onDisconnectSelf);

    fire(m_notify, nullptr, 1);
    deliver();
    fire(m_notify, nullptr, 2);
    deliver();

    EXPECT_EQ(m_observer.values(), std::vector<qint64> { 1 });
    EXPECT_EQ(holder.count(), 0);
    EXPECT_EQ(m_notify.entryCount(), 0);
    EXPECT_EQ(asserts.count(), 0) << asserts.texts().join('\n').toStdString();
    QCoreCallbackQueuedBase::setDisconnectWarnAfter(previous);
}

INSTANTIATE_TEST_SUITE_P(Modes, CallbackModes,
    ::testing::Values(
        Mode::DirectSameThread, Mode::DirectCrossThread, Mode::QueuedManual, Mode::QueuedThread),
    [](const ::testing::TestParamInfo<Mode>& info) {
        switch (info.param) {
        case Mode::DirectSameThread:
            return "DirectSameThread";
        case Mode::DirectCrossThread:
            return "DirectCrossThread";
        case Mode::QueuedManual:
            return "QueuedManual";
        default:
            return "QueuedThread";
        }
    });

TEST(QCoreCallback, BadConnectArgumentsAreRefused)
{
    QAssertCapture asserts;
    QNotify notify;
    Observer observer;
    QCoreCallback holder;
    EXPECT_FALSE(holder.connect(nullptr, &observer, &Observer::onSender));
    EXPECT_FALSE(holder.connect(&notify, static_cast<Observer*>(nullptr), &Observer::onSender));
    EXPECT_FALSE(
        holder.connect(&notify, &observer, static_cast<void (Observer::*)(IfUnknownObject*)>(nullptr)));
    EXPECT_EQ(holder.count(), 0);
    EXPECT_EQ(notify.entryCount(), 0);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(source && observer && hasMethod)"));
}

TEST(QCoreCallback, OnlyTheLowByteOfTheLockedFlagCounts)
{
    EXPECT_FALSE(QCoreCallback(nullptr, 0).isLocked());
    EXPECT_TRUE(QCoreCallback(nullptr, 1).isLocked());
    EXPECT_FALSE(QCoreCallback(nullptr, 0x100).isLocked());
}

TEST(QCoreCallbackProxy, InterfaceLookupOfDirectAndQueuedProxies)
{
    QNotify notify;
    Observer observer;
    QFakeManualQueue queue;
    QIfPtr<IfCallbackProxy> direct(
        new QCoreCallbackDirect<Observer>(&notify, &observer, &Observer::onSender));
    auto* queuedObject = new QCoreCallbackQueued<Observer>(&notify, &queue, &observer, &Observer::onSender);
    QIfPtr<IfCallbackProxy> queued(queuedObject);

    auto lookup = [](IfCallbackProxy* proxy, const QGuid& iid) {
        void* out = nullptr;
        if (!proxy->queryInterface(iid, &out))
            return static_cast<void*>(nullptr);
        static_cast<IfUnknownObject*>(proxy)->release();
        return out;
    };
    EXPECT_EQ(lookup(direct.get(), IfCallbackProxy::IID), direct.get());
    EXPECT_EQ(lookup(direct.get(), IfUnknownObject::IID), direct.get());
    EXPECT_NE(lookup(direct.get(), IfCallback::IID), nullptr);
    EXPECT_EQ(lookup(direct.get(), IfTask::IID), nullptr);

    EXPECT_EQ(lookup(queued.get(), IfCallbackProxy::IID), queued.get());
    EXPECT_EQ(lookup(queued.get(), IfUnknownObject::IID), static_cast<IfCallback*>(queuedObject));
    EXPECT_EQ(lookup(queued.get(), IfCallback::IID), static_cast<IfCallback*>(queuedObject));
    EXPECT_EQ(lookup(queued.get(), IfTask::IID), static_cast<IfTask*>(queuedObject));
    EXPECT_FALSE(queued->queryInterface(IfTask::IID, nullptr));

    EXPECT_EQ(direct->source(), &notify);
    // The notifier and the holder of the test: two references each.
    EXPECT_EQ(direct->refCount(), 2);
    direct->disconnect();
    queued->disconnect();
    EXPECT_EQ(direct->refCount(), 1);
    EXPECT_EQ(notify.entryCount(), 0);
}

TEST(QCoreCallbackQueued, CallsBeforeTheRunAreDeliveredInOrder)
{
    QNotify notify;
    Observer observer;
    QFakeManualQueue queue;
    QCoreCallback holder(&queue);
    holder.connect(&notify, &observer, &Observer::onSenderArg);

    for (int v = 1; v <= 3; ++v)
        EXPECT_TRUE(notify.notify(nullptr, v));
    EXPECT_EQ(queue.pending(), 3);
    EXPECT_EQ(observer.count(), 0);

    EXPECT_EQ(queue.runAll(), 3);
    EXPECT_EQ(observer.values(), (std::vector<qint64> { 1, 2, 3 }));
}

TEST(QCoreCallbackQueued, ManyCallsFromAnotherThreadKeepTheirOrder)
{
    QNotify notify;
    Observer observer;
    QFakeThreadQueue queue;
    QCoreCallback holder(&queue);
    holder.connect(&notify, &observer, &Observer::onSenderArg);

    std::thread source([&] {
        for (int v = 0; v < 500; ++v)
            notify.notify(nullptr, v);
    });
    source.join();
    ASSERT_TRUE(queue.waitIdle());

    std::vector<qint64> expected;
    for (int v = 0; v < 500; ++v)
        expected.push_back(v);
    EXPECT_EQ(observer.values(), expected);
    holder.disconnectAll();
}

TEST(QCoreCallbackQueued, DisconnectDropsPendingItemsAndRunsReleaseTheProxy)
{
    QNotify notify;
    Observer observer;
    QFakeManualQueue queue;
    QIfPtr<TestSender> sender(new TestSender);
    QIfPtr<IfCallbackProxy> proxy(new QCoreCallbackQueued<Observer, IfUnknownObject, int>(
        &notify, &queue, &observer, &Observer::onSenderArg));

    notify.notify(sender.get(), 1);
    notify.notify(sender.get(), 2);
    EXPECT_EQ(sender->refCount(), 3); // held by the pending items
    EXPECT_EQ(proxy->refCount(), 4); // notifier, test, two queued runs

    proxy->disconnect();
    EXPECT_EQ(sender->refCount(), 1);
    EXPECT_EQ(notify.entryCount(), 0);
    EXPECT_EQ(queue.runAll(), 2);
    EXPECT_EQ(observer.count(), 0);
    EXPECT_EQ(proxy->refCount(), 1);
    proxy->disconnect(); // a second disconnect is harmless
}

TEST(QCoreCallbackQueued, EmptyVariantQueuesOneRunPerCallAndForgetsItsSource)
{
    QNotify notify;
    Observer observer;
    QFakeManualQueue queue;
    QIfPtr<IfCallbackProxy> proxy(
        new QCoreCallbackQueuedEmpty<Observer, int>(&notify, &queue, &observer, &Observer::onEmptyInt, 5));
    for (int i = 0; i < 3; ++i)
        notify.notify(nullptr, i);
    EXPECT_EQ(queue.pending(), 3);
    queue.runOne();
    proxy->disconnect();
    EXPECT_EQ(proxy->source(), nullptr);
    EXPECT_EQ(queue.runAll(), 2);
    EXPECT_EQ(observer.values(), std::vector<qint64> { 5 });
}

TEST(QCoreCallbackQueued, DisconnectWaitsForTheRunningCallAndWarnsWhenItTakesLong)
{
    // The wait never gives up: returning while the method runs would let its owner destroy it.
    const int previous = QCoreCallbackQueuedBase::setDisconnectWarnAfter(20);
    QAssertCapture asserts;
    QNotify notify;
    Observer observer;
    QFakeThreadQueue queue;
    QCoreCallback holder(&queue);
    holder.connect(&notify, &observer, &Observer::onBlocking);

    notify.notify(nullptr, 1);
    ASSERT_TRUE(waitFor([&] { return observer.m_entered.load(); }));
    notify.notify(nullptr, 2); // pending behind the running call: dropped by the disconnect

    std::atomic<bool> done { false };
    std::thread disconnecter([&] {
        holder.disconnectAll();
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return asserts.contains("Q_ASSERTL(callFinished)"); }));
    EXPECT_FALSE(done.load());

    observer.m_gate.open();
    disconnecter.join();
    EXPECT_TRUE(done.load());
    ASSERT_TRUE(queue.waitIdle());
    EXPECT_EQ(observer.values(), std::vector<qint64> { 1 });
    QCoreCallbackQueuedBase::setDisconnectWarnAfter(previous);
}

class FrameCallbacks : public ::testing::Test
{
protected:
    void fireFrame(qint64 time, bool key = false)
    {
        QIfPtr<QFakeFrame> frame = QFakeFrame::create(time, key);
        m_notify.notify(frame.get(), 0);
    }
    std::vector<qint64> times() const { return m_observer.values(); }

    QNotify m_notify;
    Observer m_observer;
};

TEST_F(FrameCallbacks, SerialQueueQueuesOneRunPerWaitingFrame)
{
    QFakeManualQueue queue;
    QCoreCallback holder(&queue);
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 11, 100);

    for (qint64 t : { 0, 20, 40, 60, 80 })
        fireFrame(t);
    EXPECT_EQ(queue.pending(), 5);
    EXPECT_EQ(queue.runAll(), 5);
    EXPECT_EQ(times(), (std::vector<qint64> { 0, 20, 40, 60, 80 }));
    EXPECT_EQ(m_observer.m_lastContext.load(), 11);

    // The bookkeeping is back at zero: one more frame, one more run.
    fireFrame(100);
    EXPECT_EQ(queue.pending(), 1);
    queue.runAll();
    EXPECT_EQ(m_observer.count(), 6);
}

TEST_F(FrameCallbacks, FramesDroppedByTheDelayRuleLeaveSurplusRunsEmpty)
{
    QFakeManualQueue queue;
    QCoreCallback holder(&queue);
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 100);

    for (qint64 t : { 0, 30, 60, 90 })
        fireFrame(t);
    fireFrame(250, true); // a key frame 250 ms after the oldest: the backlog goes
    EXPECT_EQ(queue.pending(), 4);

    EXPECT_EQ(queue.runAll(), 4);
    EXPECT_EQ(times(), std::vector<qint64> { 250 });

    fireFrame(300);
    EXPECT_EQ(queue.pending(), 1);
    queue.runAll();
    EXPECT_EQ(times(), (std::vector<qint64> { 250, 300 }));
}

TEST_F(FrameCallbacks, SerialQueueRunsInlineOnItsOwnThread)
{
    QFakeManualQueue queue;
    QCoreCallback holder(&queue);
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 100);

    int seenInside = -1;
    queue.queue(QIfPtr<IfTask>(new LambdaTask([&] {
        fireFrame(5);
        seenInside = m_observer.count();
    })).get());
    queue.runAll();
    EXPECT_EQ(seenInside, 1);
    EXPECT_EQ(queue.inlineCount(), 1);
}

TEST_F(FrameCallbacks, ConcurrentQueueKeepsOneRunInFlight)
{
    QFakeManualQueue pool(true);
    QCoreCallback holder(&pool);
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 1000);

    fireFrame(0);
    fireFrame(10);
    fireFrame(20);
    EXPECT_EQ(pool.pending(), 1);

    // Each run delivers one frame and queues the next run itself while frames wait.
    pool.runOne();
    EXPECT_EQ(times(), std::vector<qint64> { 0 });
    EXPECT_EQ(pool.pending(), 1);
    EXPECT_EQ(pool.runAll(), 2);
    EXPECT_EQ(times(), (std::vector<qint64> { 0, 10, 20 }));

    fireFrame(30);
    EXPECT_EQ(pool.pending(), 1);
}

TEST_F(FrameCallbacks, ThreadPoolNeverProcessesFramesOfOneProxyInParallel)
{
    QFakeThreadPool pool(4);
    QCoreCallback holder(&pool);
    // Slow enough to let the pool try to overlap runs.
    m_observer.m_frameHook = [] { std::this_thread::yield(); };
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 1000000);

    const int frames = 300;
    for (int t = 0; t < frames; ++t)
        fireFrame(t);
    ASSERT_TRUE(waitFor([&] { return m_observer.count() == frames; }));
    EXPECT_EQ(m_observer.m_maxRunning.load(), 1);

    std::vector<qint64> expected;
    for (int t = 0; t < frames; ++t)
        expected.push_back(t);
    EXPECT_EQ(times(), expected);
    holder.disconnectAll();
}

TEST_F(FrameCallbacks, SenderThatIsNoFrame)
{
    QAssertCapture asserts;
    QFakeManualQueue queue;
    QCoreCallback queued(&queue);
    queued.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 100);
    QIfPtr<PlainSender> plain(new PlainSender);

    EXPECT_FALSE(m_notify.notify(plain.get(), 0));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(frame)"));
    EXPECT_EQ(queue.pending(), 0);
    queued.disconnectAll();

    // The direct variant passes a null frame on.
    QCoreCallback direct;
    direct.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 4, 100);
    EXPECT_TRUE(m_notify.notify(plain.get(), 0));
    const std::vector<Call> calls = m_observer.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sender, nullptr);
    EXPECT_EQ(m_observer.m_lastContext.load(), 4);
}

TEST_F(FrameCallbacks, DisconnectDropsWaitingFrames)
{
    QFakeManualQueue queue;
    QCoreCallback holder(&queue);
    holder.connectFrame(&m_notify, &m_observer, &Observer::onFrame, 0, 100);
    QIfPtr<QFakeFrame> frame = QFakeFrame::create(1);
    m_notify.notify(frame.get(), 0);
    EXPECT_EQ(frame->refCount(), 2);

    holder.disconnectAll();
    EXPECT_EQ(frame->refCount(), 1);
    EXPECT_EQ(queue.runAll(), 1);
    EXPECT_EQ(m_observer.count(), 0);
}

} // namespace
