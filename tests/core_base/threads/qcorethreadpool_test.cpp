#include "threads/qcorethreadpoolcpu.h"
#include "threads/qcorethreadpooltask.h"

#include "enginetesting.h"
#include "fakecmdline.h"
#include "tasks/qcorefunction.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>
#include <thread>
#include <vector>

using enginetest::FunctionTask;
using enginetest::Gate;
using enginetest::waitUntil;

namespace {

// Holds count pool threads busy until released, so that later tasks have to wait for a thread.
class Blockers
{
public:
    Blockers(QCoreThreadPool& pool, int count)
        : m_count(count)
    {
        for (int i = 0; i < count; ++i) {
            pool.queue(FunctionTask::make([this] {
                m_running.fetch_add(1);
                m_gate.wait();
                m_finished.fetch_add(1);
            }).get());
        }
        EXPECT_TRUE(waitUntil([&] { return m_running.load() == count; }));
    }
    // The gate lives here: the blockers must be out of it before it goes.
    ~Blockers()
    {
        release();
        EXPECT_TRUE(waitUntil([this] { return m_finished.load() == m_count; }));
    }
    void release() { m_gate.open(); }
    int running() const { return m_running.load(); }

private:
    const int m_count;
    Gate m_gate;
    std::atomic<int> m_running { 0 };
    std::atomic<int> m_finished { 0 };
};

struct Target
{
    bool answer(int value)
    {
        calls.fetch_add(1);
        thread = std::this_thread::get_id();
        return value > 0;
    }
    bool fail() { return false; }
    std::atomic<int> calls { 0 };
    std::thread::id thread;
};

} // namespace

TEST(QCoreThreadPool, SizesComeFromTheOptionsWithinLimits)
{
    {
        QCoreThreadPoolCpu cpu;
        EXPECT_EQ(cpu.maxThreadCount(), qBound(1, QThread::idealThreadCount(), QCoreThreadPool::MaxThreads));
        EXPECT_LT(cpu.expiryTimeout(), 0) << "CPU threads are kept";
        QCoreThreadPoolTask task;
        EXPECT_EQ(task.maxThreadCount(), 16);
        EXPECT_EQ(task.expiryTimeout(), 30000);
    }
    struct Case
    {
        const char* what;
        QVariant threads;
        int expectedThreads;
        QVariant expiry;
        int expectedExpiry;
    };
    const Case cases[] = {
        { "as given", QStringLiteral("4"), 4, QStringLiteral("500"), 500 },
        { "not given", QVariant(), 16, QVariant(), 30000 },
        { "no number reads 0, held at one thread", QStringLiteral("many"), 1, QStringLiteral("0"), 0 },
        { "hostile count is capped", QStringLiteral("100000000"), QCoreThreadPool::MaxThreads,
            QStringLiteral("-1"), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCmdLine cmdLine;
        if (c.threads.isValid()) {
            cmdLine.set(QStringLiteral("threadPoolThreads"), c.threads);
            cmdLine.set(QStringLiteral("threadPoolCpuThreads"), c.threads);
        }
        if (c.expiry.isValid())
            cmdLine.set(QStringLiteral("threadPoolExpiryTimeout"), c.expiry);
        QCoreThreadPoolTask task(&cmdLine);
        EXPECT_EQ(task.maxThreadCount(), c.expectedThreads);
        EXPECT_EQ(task.expiryTimeout(), c.expectedExpiry);
        QCoreThreadPoolCpu cpu(&cmdLine);
        if (c.threads.isValid()) {
            EXPECT_EQ(cpu.maxThreadCount(), c.expectedThreads);
        }
        EXPECT_LT(cpu.expiryTimeout(), 0);
    }
}

TEST(QCoreThreadPool, InvokeNeverRunsInTheCallersThread)
{
    QCoreThreadPoolTask pool;
    EXPECT_TRUE(pool.isConcurrent());
    Gate gate;
    std::atomic<bool> ran { false };
    std::thread::id runner;
    auto task = FunctionTask::make([&] {
        gate.wait();
        runner = std::this_thread::get_id();
        ran.store(true);
    });
    ASSERT_TRUE(pool.invoke(task.get()));
    EXPECT_FALSE(ran.load()) << "invoke returned only after the task ran";
    gate.open();
    pool.waitForDone();
    EXPECT_TRUE(ran.load());
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_FALSE(pool.queue(nullptr));
}

TEST(QCoreThreadPool, FourThreadsRunFourTasksAndTheFifthWaits)
{
    FakeCmdLine cmdLine { { QStringLiteral("threadPoolThreads"), 4 } };
    QCoreThreadPoolTask pool(&cmdLine);
    Blockers blockers(pool, 4);
    std::atomic<bool> fifth { false };
    ASSERT_TRUE(pool.queue(FunctionTask::make([&] { fifth.store(true); }).get()));
    // All four threads are held: the fifth cannot have started.
    EXPECT_EQ(blockers.running(), 4);
    EXPECT_EQ(pool.activeThreadCount(), 4);
    EXPECT_FALSE(fifth.load());
    blockers.release();
    EXPECT_TRUE(waitUntil([&] { return fifth.load(); }));
    pool.waitForDone();
}

TEST(QCoreThreadPool, HigherPriorityLeavesTheWaitingListFirst)
{
    FakeCmdLine cmdLine { { QStringLiteral("threadPoolThreads"), 1 } };
    QCoreThreadPoolTask pool(&cmdLine);
    std::vector<int> order;
    std::mutex mutex;
    {
        Blockers blockers(pool, 1);
        for (int priority : { 0, 5, 1 }) {
            pool.start(FunctionTask::make([&, priority] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(priority);
            }).get(),
                priority);
        }
    }
    pool.waitForDone();
    EXPECT_EQ(order, (std::vector<int> { 5, 1, 0 }));
}

TEST(QCoreThreadPool, FunctionCallWaitsForItsResultFromAnyThread)
{
    QCoreThreadPoolTask pool;
    QCoreFunction function(&pool);
    enum class Caller { Outside, PoolThread };
    for (Caller caller : { Caller::Outside, Caller::PoolThread }) {
        SCOPED_TRACE(caller == Caller::Outside ? "outside the pool" : "from a pool thread");
        Target target;
        std::atomic<int> results { 0 };
        auto call = [&] {
            if (function.call(&target, &Target::answer, 5))
                results.fetch_add(1);
            if (!function.call(&target, &Target::answer, -5))
                results.fetch_add(1);
        };
        if (caller == Caller::Outside) {
            call();
        } else {
            // The pool never runs a task inline: the nested call goes to a second pool thread.
            pool.queue(FunctionTask::make(call).get());
            pool.waitForDone();
        }
        EXPECT_EQ(results.load(), 2);
        EXPECT_EQ(target.calls.load(), 2);
        EXPECT_NE(target.thread, std::this_thread::get_id());
    }
}

TEST(QCoreThreadPool, CancelledFunctionTaskGivesItsWaiterFalse)
{
    FakeCmdLine cmdLine { { QStringLiteral("threadPoolThreads"), 1 } };
    QCoreThreadPoolTask pool(&cmdLine);
    Target target;
    QIfPtr<QCoreFunctionTask1<Target, int>> task(
        new QCoreFunctionTask1<Target, int>(&target, &Target::answer, 1));
    {
        Blockers blockers(pool, 1);
        ASSERT_TRUE(pool.queue(task.get()));
        EXPECT_FALSE(task->cancel());
    }
    EXPECT_FALSE(task->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    pool.waitForDone();
    EXPECT_EQ(target.calls.load(), 0);
}

// A caller blocked on a task that a stopping pool drops is woken with a failure, not left waiting.
TEST(QCoreThreadPool, StopWakesBlockedCallersWithFailure)
{
    FakeCmdLine cmdLine { { QStringLiteral("threadPoolThreads"), 1 } };
    QCoreThreadPoolTask pool(&cmdLine);
    Target target;
    QIfPtr<QCoreFunctionTask1<Target, int>> task(
        new QCoreFunctionTask1<Target, int>(&target, &Target::answer, 1));
    auto blockers = std::make_unique<Blockers>(pool, 1);
    ASSERT_TRUE(pool.queue(task.get()));

    std::thread stopper([&] { pool.stop(); });
    EXPECT_FALSE(task->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    blockers->release();
    stopper.join();
    blockers.reset();
    EXPECT_EQ(target.calls.load(), 0);
    EXPECT_TRUE(pool.isStopped());

    // A stopped pool refuses, so a blocking call fails at once instead of waiting for ever.
    QCoreFunction function(&pool);
    EXPECT_FALSE(function.call(&target, &Target::answer, 1));
    EXPECT_FALSE(pool.queue(FunctionTask::make([] {}).get()));
    EXPECT_EQ(target.calls.load(), 0);
}

TEST(QCoreThreadPool, AnswersTaskQueueInterface)
{
    QCoreThreadPoolCpu pool;
    IfTaskQueue* queue = nullptr;
    EXPECT_TRUE(pool.query(&queue));
    EXPECT_EQ(queue, &pool);
    IfTaskScheduler* scheduler = nullptr;
    EXPECT_FALSE(pool.query(&scheduler));
}
