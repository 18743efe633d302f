#include "tasks/qcoretaskqueue.h"

#include "qcoretasktesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using tasktest::LambdaTask;

namespace {

// A task list on a clock the test moves by hand.
struct ClockedQueue
{
    qint64 now = 1000;
    QCoreTaskQueue tasks { [this] { return now; } };
};

// A drop-aware task that counts what happens to it.
class DropCounting : public QRefCounted<IfTaskDropAware>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskDropAware, IfTaskCancellable, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { ++runs; }
    bool cancel() override { return cancelled.exchange(true); }
    void dropped() override { ++drops; }

    int runs = 0;
    int drops = 0;
    std::atomic<bool> cancelled { false };
};

std::vector<QIfPtr<LambdaTask>> makeTasks(int n, std::vector<int>* order)
{
    std::vector<QIfPtr<LambdaTask>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(LambdaTask::make([order, i] { order->push_back(i); }));
    return tasks;
}

} // namespace

TEST(QCoreTaskQueue, QueuedTasksComeOutFirstInFirstOut)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(3, &order);
    for (auto& t : tasks)
        q.tasks.queue(t.get());
    EXPECT_EQ(tasks[0]->refCount(), 2);
    QIfPtr<IfTask> t;
    while (q.tasks.takeQueued(t))
        t->run();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    EXPECT_FALSE(q.tasks.takeQueued(t));
    t.reset();
    EXPECT_EQ(tasks[0]->refCount(), 1);
}

TEST(QCoreTaskQueue, TimedTasksComeOutByDueTimeThenByAddress)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(5, &order);
    // Tasks 1, 2 and 3 share a due time; they must leave in the order of their addresses.
    EXPECT_TRUE(q.tasks.schedule(1500, tasks[0].get()));
    EXPECT_FALSE(q.tasks.schedule(1600, tasks[4].get()));
    std::vector<int> same { 3, 1, 2 };
    for (int i : same)
        q.tasks.schedule(1200, tasks[i].get());
    std::sort(same.begin(), same.end(),
        [&](int a, int b) { return std::less<IfTask*>()(tasks[a].get(), tasks[b].get()); });

    QIfPtr<IfTask> t;
    EXPECT_FALSE(q.tasks.takeDue(1199, t));
    q.now = 1600;
    while (q.tasks.takeDue(q.now, t))
        t->run();
    std::vector<int> expected = same;
    expected.push_back(0);
    expected.push_back(4);
    EXPECT_EQ(order, expected);
}

TEST(QCoreTaskQueue, ScheduleTellsWhetherTheEntryBecameFirst)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(4, &order);
    EXPECT_TRUE(q.tasks.schedule(500, tasks[0].get())); // empty list
    EXPECT_FALSE(q.tasks.schedule(900, tasks[1].get())); // later
    EXPECT_TRUE(q.tasks.schedule(100, tasks[2].get())); // earlier
    // Same due time as the first: first only when its address is lower.
    bool lower = std::less<IfTask*>()(tasks[3].get(), tasks[2].get());
    EXPECT_EQ(q.tasks.schedule(100, tasks[3].get()), lower);
}

TEST(QCoreTaskQueue, TimeToNext)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(1, &order);
    EXPECT_EQ(q.tasks.timeToNext(30000), 30000);
    q.tasks.schedule(q.now + 90000, tasks[0].get());
    EXPECT_EQ(q.tasks.timeToNext(30000), 90000); // not capped by the maximum
    q.now += 89990;
    EXPECT_EQ(q.tasks.timeToNext(30000), 10);
    q.now += 50;
    EXPECT_EQ(q.tasks.timeToNext(30000), 0); // overdue
}

TEST(QCoreTaskQueue, DueTimesSaturateInsteadOfOverflowing)
{
    ClockedQueue q;
    EXPECT_EQ(q.tasks.dueAfter(250), 1250);
    EXPECT_EQ(q.tasks.dueAfter(-250), 750);
    EXPECT_EQ(q.tasks.dueAfter(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max());
    q.now = -1000;
    EXPECT_EQ(q.tasks.dueAfter(std::numeric_limits<qint64>::min()), std::numeric_limits<qint64>::min());
    std::vector<int> order;
    auto tasks = makeTasks(1, &order);
    q.now = 1000;
    q.tasks.schedule(std::numeric_limits<qint64>::min(), tasks[0].get());
    EXPECT_EQ(q.tasks.timeToNext(30000), 0);
}

TEST(QCoreTaskQueue, FairPickAlternatesBetweenQueuedAndDueTasks)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(6, &order);
    // Queued 0, 1, 2; timed 3, 4 due now, 5 due later.
    for (int i = 0; i < 3; ++i)
        q.tasks.queue(tasks[i].get());
    q.tasks.schedule(q.now - 10, tasks[3].get());
    q.tasks.schedule(q.now, tasks[4].get());
    q.tasks.schedule(q.now + 100, tasks[5].get());

    QIfPtr<IfTask> t;
    while (q.tasks.next(q.now, t))
        t->run();
    // Nothing picked yet counts as "after a timed task": a waiting queued task goes first.
    EXPECT_EQ(order, (std::vector<int> { 0, 3, 1, 4, 2 }));
    q.now += 100;
    ASSERT_TRUE(q.tasks.next(q.now, t));
    t->run();
    EXPECT_EQ(order.back(), 5);
    EXPECT_TRUE(q.tasks.isEmpty());
}

TEST(QCoreTaskQueue, FairPickTakesDueTasksWhenNothingIsQueued)
{
    ClockedQueue q;
    std::vector<int> order;
    auto tasks = makeTasks(3, &order);
    q.tasks.schedule(q.now, tasks[0].get());
    q.tasks.schedule(q.now, tasks[1].get());
    QIfPtr<IfTask> t;
    ASSERT_TRUE(q.tasks.next(q.now, t));
    t->run();
    q.tasks.queue(tasks[2].get());
    // After a timed task the waiting queued task goes first.
    ASSERT_TRUE(q.tasks.next(q.now, t));
    t->run();
    EXPECT_EQ(order.back(), 2);
    ASSERT_TRUE(q.tasks.next(q.now, t));
    EXPECT_FALSE(q.tasks.next(q.now, t));
}

TEST(QCoreTaskQueue, ClearReleasesWithoutRunningOrCancelling)
{
    std::atomic<bool> destroyed { false };
    QIfPtr<DropCounting> aware(new DropCounting);
    {
        ClockedQueue q;
        q.tasks.queue(new LambdaTask([] { ADD_FAILURE() << "ran"; }, &destroyed));
        q.tasks.queue(aware.get());
        q.tasks.schedule(q.now + 5, aware.get());
        EXPECT_EQ(aware->refCount(), 3);
        q.tasks.clear();
        EXPECT_TRUE(destroyed.load()); // the queue held the only reference
        EXPECT_TRUE(q.tasks.isEmpty());
        EXPECT_EQ(aware->refCount(), 1);
        EXPECT_EQ(aware->drops, 2);
        // The destructor drops too.
        q.tasks.queue(aware.get());
    }
    EXPECT_EQ(aware->drops, 3);
    EXPECT_EQ(aware->runs, 0);
    EXPECT_FALSE(aware->cancelled.load());
}

TEST(QCoreTaskQueue, NullTasksAreIgnored)
{
    ClockedQueue q;
    q.tasks.queue(nullptr);
    EXPECT_FALSE(q.tasks.schedule(5, nullptr));
    EXPECT_TRUE(q.tasks.isEmpty());
}

TEST(QCoreTaskQueue, DefaultClockIsMonotonicFromConstruction)
{
    QCoreTaskQueue q;
    qint64 a = q.now();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 10000);
    EXPECT_GE(q.now(), a);
}
