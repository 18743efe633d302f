#include "taskscheduler.h"
#include "usageenvironment.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace rtsp;

namespace {

// A scheduler whose clock the test moves.
class ManualClockScheduler : public TaskScheduler
{
public:
    qint64 now = 1000000000;
    qint64 engineDueUs = -1;
    qint64 nowUs() const override { return now; }

protected:
    qint64 timeToNextPendingTaskUs() const override { return engineDueUs; }
};

struct SocketPair
{
    int fd[2] = { -1, -1 };
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd), 0); }
    ~SocketPair()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
};

struct Calls
{
    TaskScheduler* scheduler = nullptr;
    int fd = -1;
    QList<int> masks;
    bool removeSelf = false;
};

void record(void* data, int mask)
{
    auto* calls = static_cast<Calls*>(data);
    calls->masks.append(mask);
    if (calls->removeSelf)
        calls->scheduler->disableBackgroundHandling(calls->fd);
}

void appendTask(void* data)
{
    static_cast<QList<int>*>(data)->append(int(static_cast<QList<int>*>(data)->size()));
}

} // namespace

TEST(TaskSchedulerTest, WaitIsBoundedByMaximumEngineWorkAndAlarms)
{
    ManualClockScheduler s;
    EXPECT_EQ(s.stepWaitUs(0), 1000000);
    EXPECT_EQ(s.stepWaitUs(5000000), 1000000);
    EXPECT_EQ(s.stepWaitUs(200000), 200000);
    s.engineDueUs = 300000;
    EXPECT_EQ(s.stepWaitUs(0), 300000);
    s.engineDueUs = -1;
    QList<int> ran;
    TaskScheduler::TaskToken token = s.scheduleDelayedTask(1500000, appendTask, &ran);
    EXPECT_EQ(s.stepWaitUs(0), 1000000);
    s.now += 1000000;
    EXPECT_EQ(s.stepWaitUs(0), 500000);
    s.handleAlarm();
    EXPECT_TRUE(ran.isEmpty());
    s.now += 500000;
    EXPECT_EQ(s.stepWaitUs(0), 0);
    s.handleAlarm();
    EXPECT_EQ(ran.size(), 1);
    EXPECT_EQ(s.timeToNextAlarmUs(), -1);
    s.unscheduleDelayedTask(token); // spent token: harmless
    EXPECT_EQ(token, 0u);
}

TEST(TaskSchedulerTest, DelayedTasksRunInDueOrderAndCanBeCancelled)
{
    ManualClockScheduler s;
    QList<int> order;
    struct Item
    {
        QList<int>* order;
        int id;
    } items[] = { { &order, 1 }, { &order, 2 }, { &order, 3 } };
    const auto run = [](void* d) { static_cast<Item*>(d)->order->append(static_cast<Item*>(d)->id); };
    TaskScheduler::TaskToken t1 = s.scheduleDelayedTask(300, run, &items[0]);
    TaskScheduler::TaskToken t2 = s.scheduleDelayedTask(100, run, &items[1]);
    TaskScheduler::TaskToken t3 = s.scheduleDelayedTask(200, run, &items[2]);
    s.unscheduleDelayedTask(t3);
    s.rescheduleDelayedTask(t2, 400, run, &items[1]);
    EXPECT_NE(t2, 0u);
    s.now += 1000;
    for (int i = 0; i < 4; ++i)
        s.handleAlarm(); // one task per call
    EXPECT_EQ(order, (QList<int> { 1, 2 }));
    EXPECT_EQ(s.scheduleDelayedTask(0, nullptr, nullptr), 0u);
    (void)t1;
}

TEST(TaskSchedulerTest, ConditionSetsChangeAndMove)
{
    TaskScheduler s;
    Calls calls;
    s.setBackgroundHandling(5, 6, record, &calls);
    EXPECT_EQ(s.conditionSet(5), 6);
    s.setBackgroundHandling(5, 2, record, &calls);
    EXPECT_EQ(s.conditionSet(5), 2);
    s.moveSocketHandling(5, 9);
    EXPECT_EQ(s.conditionSet(5), 0);
    EXPECT_EQ(s.conditionSet(9), 2);
    s.moveSocketHandling(5, 11); // unknown: nothing
    s.moveSocketHandling(-1, 9);
    EXPECT_EQ(s.conditionSet(9), 2);
    s.setBackgroundHandling(9, 0, nullptr, nullptr);
    EXPECT_EQ(s.handlerCount(), 0);
    s.setBackgroundHandling(-3, 2, record, &calls);
    EXPECT_EQ(s.handlerCount(), 0);
}

TEST(TaskSchedulerTest, DispatchesWritableThenReadableAndSkipsRemovedHandlers)
{
    TaskScheduler s;
    SocketPair pair;
    ASSERT_EQ(::write(pair.fd[1], "x", 1), 1);
    Calls calls;
    calls.scheduler = &s;
    calls.fd = pair.fd[0];
    s.setBackgroundHandling(pair.fd[0], 6, record, &calls);
    s.SingleStep(1000);
    EXPECT_EQ(calls.masks, (QList<int> { 4, 2 }));

    // A handler that turns itself off in the write call is not called for reading in that step.
    calls.masks.clear();
    calls.removeSelf = true;
    s.SingleStep(1000);
    EXPECT_EQ(calls.masks, QList<int> { 4 });
    EXPECT_EQ(s.conditionSet(pair.fd[0]), 0);
}

TEST(TaskSchedulerTest, PollServesMoreThanSixtyFourSockets)
{
    TaskScheduler s;
    std::vector<std::unique_ptr<SocketPair>> pairs;
    std::vector<Calls> calls(80);
    for (int i = 0; i < 80; ++i) {
        pairs.push_back(std::make_unique<SocketPair>());
        ASSERT_EQ(::write(pairs.back()->fd[1], "y", 1), 1);
        calls[i].fd = pairs.back()->fd[0];
        s.turnOnBackgroundReadHandling(calls[i].fd, record, &calls[i]);
    }
    s.SingleStep(1000);
    for (const Calls& c : calls)
        EXPECT_EQ(c.masks, QList<int> { 2 });
}

// The same wake-up from this thread and from another one: a long wait ends at once.
TEST(TaskSchedulerTest, WakeUpEndsAWaitingStep)
{
    for (bool crossThread : { false, true }) {
        TaskScheduler s;
        std::thread other;
        if (crossThread)
            other = std::thread([&s] { s.wakeUp(); });
        else
            s.wakeUp();
        QElapsedTimer timer;
        timer.start();
        s.SingleStep(1000000);
        if (other.joinable())
            other.join();
        // A cross-thread wake-up may land after the step began; either way it is far below the
        // one-second maximum only when the eventfd works. The second step consumes a late wake.
        if (timer.elapsed() >= 900)
            ADD_FAILURE() << "step was not woken, crossThread=" << crossThread;
    }
}

TEST(TaskSchedulerTest, EventLoopEndsOnWatchVariableAndStop)
{
    TaskScheduler s;
    std::atomic<int> watch { 0 };
    struct Ctx
    {
        std::atomic<int>* watch;
        TaskScheduler* scheduler;
    } ctx { &watch, &s };
    s.scheduleDelayedTask(
        0,
        [](void* d) {
            static_cast<Ctx*>(d)->watch->store(1);
            static_cast<Ctx*>(d)->scheduler->wakeUp();
        },
        &ctx);
    s.doEventLoop(&watch);
    EXPECT_EQ(watch.load(), 1);

    std::thread stopper([&s] { s.stopEventLoop(); });
    s.doEventLoop();
    stopper.join();
    EXPECT_TRUE(s.isStopping());
}

namespace {
class CapturingEnvironment : public UsageEnvironment
{
public:
    using UsageEnvironment::UsageEnvironment;
    QList<QByteArray> lines;

protected:
    void writeLine(const QByteArray& line) override { lines.append(line); }
};
} // namespace

TEST(UsageEnvironmentTest, WritesCompleteLinesOnly)
{
    TaskScheduler s;
    CapturingEnvironment env(s);
    env << "abc";
    env << "def\nxyz";
    EXPECT_EQ(env.lines, QList<QByteArray> { "abcdef" });
    EXPECT_EQ(env.pendingLine(), QByteArray("xyz"));
    env << 12 << " " << 7u << " " << 1.5 << " " << static_cast<void*>(reinterpret_cast<char*>(0xff))
        << "\n\n";
    env << static_cast<const char*>(nullptr);
    EXPECT_EQ(env.lines, (QList<QByteArray> { "abcdef", "xyz12 7 1.5 ff", "" }));
    env.setResultErrMsg("connect failed: ", ECONNREFUSED);
    EXPECT_TRUE(env.getResultMsg().startsWith("connect failed: "));
    EXPECT_GT(env.getResultMsg().size(), 16);
}
