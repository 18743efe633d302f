#include "threads/qcorerunnable.h"

#include "enginetesting.h"
#include "tasks/qcorefunction.h"
#include "threads/qcorethreadpooltask.h"

#include <gtest/gtest.h>

using enginetest::FunctionTask;
using enginetest::waitUntil;

namespace {

struct Target
{
    bool work()
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

} // namespace

TEST(QCoreRunnable, HoldsItsTaskUntilThePoolDeletesIt)
{
    QCoreThreadPoolTask pool;
    std::atomic<bool> ran { false };
    std::atomic<bool> destroyed { false };
    {
        auto task = FunctionTask::make([&] { ran.store(true); }, &destroyed);
        ASSERT_TRUE(pool.queue(task.get()));
        // The caller lets go at once.
    }
    EXPECT_TRUE(waitUntil([&] { return destroyed.load(); }));
    EXPECT_TRUE(ran.load());
}

TEST(QCoreRunnable, CancelledTaskIsHandedOverButDoesNoWork)
{
    auto task = FunctionTask::make([] { FAIL() << "a cancelled task did its work"; });
    task->cancel();
    QCoreRunnable runnable(task.get());
    EXPECT_EQ(task->refCount(), 2);
    runnable.run();
    EXPECT_EQ(task->runs(), 1);
    EXPECT_TRUE(runnable.autoDelete());
}

TEST(QCoreRunnable, NullTaskDoesNothing)
{
    QCoreRunnable runnable(nullptr);
    runnable.run();
    EXPECT_EQ(runnable.task(), nullptr);
}

TEST(QCoreRunnable, DeletedUnrunItTellsTheWaiter)
{
    Target target;
    QIfPtr<QCoreFunctionTask0<Target>> task(new QCoreFunctionTask0<Target>(&target, &Target::work));
    delete new QCoreRunnable(task.get());
    EXPECT_FALSE(task->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    EXPECT_EQ(task->refCount(), 1);

    QIfPtr<QCoreFunctionTask0<Target>> ranTask(new QCoreFunctionTask0<Target>(&target, &Target::work));
    {
        QCoreRunnable runnable(ranTask.get());
        runnable.run();
    }
    EXPECT_TRUE(ranTask->wait(QCoreFunctionTaskBase<bool>::Infinite, false));
    EXPECT_EQ(target.calls, 1);
}
