#include "assertcapture.h"
#include "fakethreadpool.h"
#include "tasks/qcorefunction.h"
#include "tasks/qthreadpoolqueue.h"

#include "qcoretasktesting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tasktest;

namespace {

// Tasks that note their order, where they ran and how many ran at the same time.
class Probe
{
public:
    explicit Probe(QFakeThreadPool* pool)
        : m_pool(pool)
    {
    }

    QIfPtr<LambdaTask> task(int id, Gate* gate = nullptr, std::atomic<bool>* destroyed = nullptr)
    {
        return LambdaTask::make(
            [this, id, gate] {
                int now = ++m_inside;
                int seen = m_maxInside.load();
                while (now > seen && !m_maxInside.compare_exchange_weak(seen, now)) { }
                if (gate)
                    gate->wait();
                // Out before the order shows the task done: a test that has seen every task done may
                // end, and the probe with it, while the pool thread is still in this task.
                --m_inside;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_onPool = m_onPool && m_pool->isWorkerThread();
                m_order.push_back(id);
            },
            destroyed);
    }
    std::vector<int> order() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }
    size_t done() const { return order().size(); }
    int maxInside() const { return m_maxInside.load(); }
    int inside() const { return m_inside.load(); }
    bool onPool() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onPool;
    }

private:
    QFakeThreadPool* m_pool;
    mutable std::mutex m_mutex;
    std::vector<int> m_order;
    bool m_onPool = true;
    std::atomic<int> m_inside { 0 };
    std::atomic<int> m_maxInside { 0 };
};

// A pool that takes nothing.
class RefusingPool : public IfTaskQueue
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return true; }
    bool invoke(IfTask*) override { return false; }
    bool queue(IfTask*) override { return false; }
};

} // namespace

TEST(QThreadPoolQueue, MaximumOfOneStartsOneRunEvenWhileThePoolIsBusy)
{
    // Both pool threads are busy when the tasks arrive, so no run has begun any task yet: the maximum
    // must count the runs handed to the pool, not the tasks being run.
    QFakeThreadPool pool(2);
    Probe blockers(&pool);
    Gate poolBusy;
    pool.queue(blockers.task(-1, &poolBusy).get());
    pool.queue(blockers.task(-2, &poolBusy).get());
    ASSERT_TRUE(waitUntil([&] { return blockers.inside() == 2; }));

    Probe probe(&pool);
    Gate first;
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 1));
    EXPECT_TRUE(q->queue(probe.task(1, &first).get()));
    EXPECT_TRUE(q->queue(probe.task(2).get()));
    EXPECT_TRUE(q->queue(probe.task(3).get()));
    EXPECT_EQ(pool.handedCount(), 3); // the two blockers and one run
    poolBusy.open();
    ASSERT_TRUE(waitUntil([&] { return probe.inside() == 1; }));
    first.open();
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 3; }));
    EXPECT_EQ(probe.order(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(probe.maxInside(), 1);
    EXPECT_TRUE(probe.onPool());
    ASSERT_TRUE(waitUntil([&] { return blockers.done() == 2; }));
}

TEST(QThreadPoolQueue, MaximumOfOneNeverRunsTwoAtOnce)
{
    QFakeThreadPool pool(4);
    Probe probe(&pool);
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 1));
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 3; ++i)
            q->queue(probe.task(round * 3 + i).get());
    }
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 60; }));
    auto order = probe.order();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(probe.maxInside(), 1);
}

TEST(QThreadPoolQueue, LargerMaximumDrainsInParallel)
{
    QFakeThreadPool pool(4);
    Probe probe(&pool);
    Gate both;
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 2));
    q->queue(probe.task(1, &both).get());
    q->queue(probe.task(2, &both).get());
    q->queue(probe.task(3).get());
    EXPECT_EQ(pool.handedCount(), 2);
    // Only two runs at a time, and they do run side by side.
    ASSERT_TRUE(waitUntil([&] { return probe.inside() == 2; }));
    both.open();
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 3; }));
    EXPECT_EQ(probe.maxInside(), 2);
}

TEST(QThreadPoolQueue, TasksMayQueueFurtherTasks)
{
    QFakeThreadPool pool(2);
    Probe probe(&pool);
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 1));
    auto second = probe.task(2);
    auto first = LambdaTask::make([&] { q->queue(second.get()); });
    q->queue(first.get());
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 1; }));
    EXPECT_EQ(pool.handedCount(), 1); // the running drain took the new task
}

TEST(QThreadPoolQueue, CancelDropsPendingTasksAndLetsTheRunningOneFinish)
{
    QFakeThreadPool pool(2);
    Probe probe(&pool);
    Gate gate;
    std::atomic<bool> pendingDestroyed { false };
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 1));
    auto running = probe.task(1, &gate);
    q->queue(running.get());
    q->queue(probe.task(2, nullptr, &pendingDestroyed).get());
    // A blocking caller's task pending here too: the drop must wake it.
    struct Target
    {
        bool work() { return ++calls > 0; }
        std::atomic<int> calls { 0 };
    } target;
    QIfPtr<QCoreFunctionTask0<Target>> call(new QCoreFunctionTask0<Target>(&target, &Target::work));
    q->queue(call.get());
    ASSERT_TRUE(waitUntil([&] { return probe.inside() == 1; }));
    std::atomic<int> callResult { -1 };
    std::thread waiter(
        [&] { callResult = call->wait(QCoreFunctionTaskBase<bool>::Infinite, false) ? 1 : 0; });

    EXPECT_FALSE(q->cancel());
    EXPECT_EQ(q->pendingCount(), 0);
    EXPECT_TRUE(pendingDestroyed.load());
    waiter.join();
    EXPECT_EQ(callResult.load(), 0); // woken with its default, not left waiting
    EXPECT_TRUE(running->cancel()); // the running task got its flag
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 1; }));

    // Still usable afterwards.
    q->queue(probe.task(3).get());
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 2; }));
    EXPECT_EQ(probe.order(), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(target.calls.load(), 0);
}

TEST(QThreadPoolQueue, InterfaceLookup)
{
    QFakeThreadPool pool(1);
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&pool, 1));
    EXPECT_TRUE(q.query<IfTask>());
    EXPECT_TRUE(q.query<IfTaskCancellable>());
    EXPECT_TRUE(q.query<IfUnknownObject>());
    EXPECT_FALSE(q.query<IfTaskDropAware>());
    EXPECT_EQ(q->refCount(), 1);
}

TEST(QThreadPoolQueue, BadArgumentsAndARefusingPool)
{
    QAssertCapture capture;
    std::atomic<bool> destroyed { false };
    QIfPtr<QThreadPoolQueue> none(new QThreadPoolQueue(nullptr, 1));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(pool)"));
    EXPECT_FALSE(none->queue(LambdaTask::make([] {}).get()));

    RefusingPool refusing;
    QIfPtr<QThreadPoolQueue> q(new QThreadPoolQueue(&refusing, 1));
    EXPECT_FALSE(q->queue(nullptr));
    EXPECT_FALSE(q->queue(LambdaTask::make([] {}, &destroyed).get()));
    EXPECT_TRUE(destroyed.load()); // not left pending where no run would ever take it
    EXPECT_EQ(q->pendingCount(), 0);
    EXPECT_EQ(q->refCount(), 1);
}

TEST(QFakeThreadPool, RunsTasksOnItsWorkers)
{
    QFakeThreadPool pool(2);
    EXPECT_TRUE(pool.isConcurrent());
    Probe probe(&pool);
    EXPECT_TRUE(pool.invoke(probe.task(1).get()));
    EXPECT_TRUE(pool.queue(probe.task(2).get()));
    EXPECT_FALSE(pool.queue(nullptr));
    ASSERT_TRUE(waitUntil([&] { return probe.done() == 2; }));
    EXPECT_TRUE(probe.onPool());
}
