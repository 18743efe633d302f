#include "assertcapture.h"
#include "tasks/qcorefunction.h"
#include "tasks/qcoretaskqueue.h"

#include "qcoretasktesting.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace tasktest;

namespace {

// The methods a blocking call runs; remembers the thread and what it was given.
class Target
{
public:
    bool none()
    {
        note();
        return true;
    }
    bool one(int a)
    {
        note();
        sum = a;
        return a > 0;
    }
    bool two(QString s, QStringList l)
    {
        note();
        text = s + l.join(',');
        return true;
    }
    bool three(QString a, QString b, QString c)
    {
        note();
        text = a + b + c;
        return !text.isEmpty();
    }
    bool refuse()
    {
        note();
        return false;
    }

    std::atomic<int> calls { 0 };
    QThread* thread = nullptr;
    int sum = 0;
    QString text;

private:
    void note()
    {
        thread = QThread::currentThread();
        ++calls;
    }
};

using Case = std::tuple<Kind, Caller>;

class FunctionTable : public testing::TestWithParam<Case>
{
protected:
    FunctionTable()
        : h(std::get<0>(GetParam()))
        , caller(std::get<1>(GetParam()))
    {
    }
    Harness h;
    Caller caller;
};

} // namespace

TEST_P(FunctionTable, CallRunsOnTheQueueThreadAndReturnsTheResult)
{
    Target target;
    QCoreFunction f(h.scheduler());
    bool results[5] = {};
    QString s = "a";
    h.callBlocking(caller, [&] {
        results[0] = f.call(&target, &Target::none);
        results[1] = f.call(&target, &Target::one, 7);
        results[2] = f.call(&target, &Target::two, s, QStringList { "b", "c" });
        s = "changed"; // the task holds its own copy
        results[3] = f.call(&target, &Target::three, QString("x"), QString("y"), QString("z"));
        results[4] = f.call(&target, &Target::refuse);
    });
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_TRUE(results[2]);
    EXPECT_TRUE(results[3]);
    EXPECT_FALSE(results[4]);
    EXPECT_EQ(target.calls.load(), 5);
    EXPECT_EQ(target.sum, 7);
    EXPECT_EQ(target.text, QString("xyz"));
    EXPECT_EQ(target.thread, h.thread());
}

INSTANTIATE_TEST_SUITE_P(AllSchedulers, FunctionTable,
    testing::Combine(testing::Values(Kind::QtLoop, Kind::QtThread, Kind::OwnLoop),
        testing::Values(Caller::Own, Caller::Other)),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(kindName(std::get<0>(info.param)))
            + (std::get<1>(info.param) == Caller::Own ? "_OwnThread" : "_OtherThread");
    });

namespace {
class FunctionKinds : public testing::TestWithParam<Kind>
{
};
} // namespace

TEST_P(FunctionKinds, CallOnTheQueueThreadDoesNotWait)
{
    Harness h(GetParam());
    // Holding the scheduler's thread from inside a task of its own: an inline call is the only way
    // this returns.
    Target target;
    QCoreFunction f(h.scheduler());
    bool result = false;
    int before = h.queuedCount();
    h.callBlocking(Caller::Own, [&] { result = f.call(&target, &Target::one, 3); });
    EXPECT_TRUE(result);
    EXPECT_EQ(h.queuedCount() - before, h.threaded() ? 1 : 0); // only the test's own task was queued
}

TEST_P(FunctionKinds, BlockedCallerIsWokenWithFalseWhenItsTaskIsDropped)
{
    for (bool byStop : { false, true }) {
        SCOPED_TRACE(byStop ? "stop" : "clear");
        Harness local(GetParam());
        Target target;
        QCoreFunction f(local.scheduler());
        local.hold();
        int before = local.queuedCount();
        std::atomic<int> result { -1 };
        std::thread caller([&] { result = f.call(&target, &Target::none) ? 1 : 0; });
        // Until the drop the call is pending: the scheduler's thread is held (the Qt-loop one is not
        // driven while we wait here).
        ASSERT_TRUE(waitUntil([&] { return local.queuedCount() > before; }, false));
        std::thread stopper;
        if (!byStop)
            local.clear();
        else if (local.threaded())
            stopper = std::thread([&] { local.stop(); });
        else
            local.stop(); // destroys the Qt-loop scheduler
        // The thread with its own loop drops its pending tasks once the task in progress has
        // finished, so the held one is let go as soon as the stop request is seen.
        auto probe = LambdaTask::make([] {});
        ASSERT_TRUE(waitUntil(
            [&] {
                return result.load() != -1 || (local.threaded() && !local.scheduler()->queue(probe.get()));
            },
            false));
        local.release();
        ASSERT_TRUE(waitUntil([&] { return result.load() != -1; }, false));
        EXPECT_EQ(result.load(), 0);
        if (stopper.joinable())
            stopper.join();
        caller.join();
        EXPECT_EQ(target.calls.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllSchedulers, FunctionKinds,
    testing::Values(Kind::QtLoop, Kind::QtThread, Kind::OwnLoop),
    [](const testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

TEST(QCoreFunction, CallOnAStoppedSchedulerReturnsFalseAtOnce)
{
    Target target;
    QCoreTaskScheduler3 qtThread;
    QCoreFunction beforeStart(&qtThread);
    EXPECT_FALSE(beforeStart.call(&target, &Target::none));
    qtThread.start();
    EXPECT_TRUE(beforeStart.call(&target, &Target::none));
    qtThread.stop();
    EXPECT_FALSE(beforeStart.call(&target, &Target::none));

    QCoreTaskScheduler ownLoop;
    ownLoop.start();
    QCoreFunction f(&ownLoop);
    EXPECT_TRUE(f.call(&target, &Target::one, 1));
    ownLoop.stop();
    EXPECT_FALSE(f.call(&target, &Target::one, 1));
    EXPECT_EQ(target.calls.load(), 2);
}

TEST(QCoreFunction, NullQueueOrTargetGivesFalse)
{
    QAssertCapture capture;
    Target target;
    QCoreFunction none(nullptr);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(queue)"));
    EXPECT_FALSE(none.call(&target, &Target::none));
    QCoreTaskScheduler2 s;
    QCoreFunction f(&s);
    EXPECT_FALSE(f.call(static_cast<Target*>(nullptr), &Target::none));
    EXPECT_FALSE(f.call(&target, static_cast<bool (Target::*)()>(nullptr)));
    EXPECT_EQ(target.calls.load(), 0);
}

TEST(QCoreFunctionTask, CancelledTaskGivesTheDefault)
{
    Target target;
    // Cancelled before it runs: the method is never called.
    QIfPtr<QCoreFunctionTask0<Target>> before(new QCoreFunctionTask0<Target>(&target, &Target::none));
    EXPECT_FALSE(before->cancel());
    before->run();
    EXPECT_FALSE(before->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    EXPECT_EQ(target.calls.load(), 0);
    // Cancelled after it ran: the waiter still gets the default, never a result.
    QIfPtr<QCoreFunctionTask1<Target, int>> after(
        new QCoreFunctionTask1<Target, int>(&target, &Target::one, 5));
    after->run();
    EXPECT_TRUE(after->wait(0, false));
    after->cancel();
    EXPECT_FALSE(after->wait(0, false));
}

TEST(QCoreFunctionTask, WaitWithALimitGivesTheDefaultWhenNotRun)
{
    Target target;
    QIfPtr<QCoreFunctionTask0<Target>> task(new QCoreFunctionTask0<Target>(&target, &Target::none));
    EXPECT_FALSE(task->wait(5, false));
    EXPECT_TRUE(task->wait(5, true));
    std::thread runner([&] { task->run(); });
    EXPECT_TRUE(task->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    runner.join();
}

// The call runs outside the task's lock: a waiter with a limit gives up on a call in progress.
TEST(QCoreFunctionTask, WaitWithALimitGivesUpOnACallInProgress)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool inCall = false;
    bool released = false;
    struct Blocking
    {
        std::function<void()> body;
        bool run()
        {
            body();
            return true;
        }
    } blocking { [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inCall = true;
        condition.notify_all();
        condition.wait(lock, [&] { return released; });
    } };
    QIfPtr<QCoreFunctionTask0<Blocking>> task(new QCoreFunctionTask0<Blocking>(&blocking, &Blocking::run));
    std::thread runner([&] { task->run(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return inCall; });
    }
    bool late = false;
    EXPECT_FALSE(task->wait(20, false, &late));
    EXPECT_TRUE(late);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    condition.notify_all();
    EXPECT_TRUE(task->wait(QCoreFunctionTaskBase<bool>::Infinite, false, &late));
    EXPECT_FALSE(late);
    runner.join();
}

// callWithin leaves a task its queue has not run in time to the queue, which runs it in turn.
TEST(QCoreFunction, CallWithinLeavesALateTaskToItsQueue)
{
    Harness h(Kind::OwnLoop);
    Target target;
    QCoreFunction f(h.scheduler());
    bool late = true;
    EXPECT_TRUE(f.callWithin(QCoreFunctionTaskBase<bool>::Infinite, &late, &target, &Target::none));
    EXPECT_FALSE(late);
    h.hold();
    EXPECT_FALSE(f.callWithin(20, &late, &target, &Target::none));
    EXPECT_TRUE(late);
    EXPECT_EQ(target.calls.load(), 1);
    h.release();
    EXPECT_TRUE(waitUntil([&] { return target.calls.load() == 2; }, false));
}

TEST(QCoreFunctionTask, InterfaceLookup)
{
    Target target;
    QIfPtr<IfTaskCancellable> task(new QCoreFunctionTask0<Target>(&target, &Target::none));
    EXPECT_TRUE(task.query<IfTaskDropAware>());
    EXPECT_TRUE(task.query<IfTaskCancellable>());
    EXPECT_TRUE(task.query<IfUnknownObject>());
    void* out = nullptr;
    EXPECT_FALSE(task->queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(task->refCount(), 1);
}

TEST(QCoreFunctionTask, ClearedTaskListWakesTheWaiter)
{
    Target target;
    QCoreTaskQueue list;
    QIfPtr<QCoreFunctionTask0<Target>> task(new QCoreFunctionTask0<Target>(&target, &Target::none));
    list.queue(task.get());
    std::atomic<int> result { -1 };
    std::thread waiter([&] { result = task->wait(QCoreFunctionTaskBase<bool>::Infinite, true) ? 1 : 0; });
    list.clear();
    waiter.join();
    EXPECT_EQ(result.load(), 1); // the waiter's own default
    EXPECT_EQ(target.calls.load(), 0);
    EXPECT_EQ(task->refCount(), 1);
}
