#include "nettesting.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class RecordTask : public QRefCounted<IfTask>
{
public:
    explicit RecordTask(std::function<void()> body) : m_body(std::move(body)) {}
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

QIfPtr<IfTask> task(std::function<void()> body)
{
    return QIfPtr<IfTask>(new RecordTask(std::move(body)));
}

TEST(NetworkSchedulerTest, QueuedFromAnotherThreadRunsOnTheNetworkThread)
{
    QNetTestLoop loop;
    std::atomic<bool> ran { false };
    std::thread::id where;
    const auto mine = std::this_thread::get_id();
    std::thread other([&] {
        loop.scheduler.queue(task([&] {
            where = std::this_thread::get_id();
            ran = true;
        }).get());
    });
    other.join();
    ASSERT_TRUE(loop.waitFor([&] { return ran.load(); }));
    EXPECT_EQ(where, mine);
}

TEST(NetworkSchedulerTest, InvokeOnTheNetworkThreadRunsAtOnce)
{
    QNetTestLoop loop;
    bool inner = false;
    bool checked = false;
    loop.scheduler.queue(task([&] {
        loop.scheduler.invoke(task([&] { inner = true; }).get());
        checked = inner;
    }).get());
    ASSERT_TRUE(loop.waitFor([&] { return checked; }));

    // Off the network thread invoke only queues.
    bool later = false;
    loop.scheduler.invoke(task([&] { later = true; }).get());
    EXPECT_FALSE(later);
    ASSERT_TRUE(loop.waitFor([&] { return later; }));
}

TEST(NetworkSchedulerTest, TimedTasksRunInDueOrder)
{
    QNetTestLoop loop;
    QStringList order;
    loop.scheduler.schedule(30, task([&] { order << "late"; }).get());
    loop.scheduler.schedule(0, task([&] { order << "now"; }).get());
    loop.scheduler.schedule(10, task([&] { order << "soon"; }).get());
    ASSERT_TRUE(loop.waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, QStringList({ "now", "soon", "late" }));
}

TEST(NetworkSchedulerTest, ClearDropsPendingTasks)
{
    QNetTestLoop loop;
    bool ran = false;
    loop.scheduler.queue(task([&] { ran = true; }).get());
    loop.scheduler.schedule(0, task([&] { ran = true; }).get());
    loop.scheduler.clear();
    loop.spin(20);
    EXPECT_FALSE(ran);
}

} // namespace
