#include "assertcapture.h"
#include "tasks/qcoretask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Counter
{
    int runs = 0;
    void bump() { ++runs; }
    bool bumpBool()
    {
        ++runs;
        return true;
    }
};

// Keeps what it is given, answers as told; runs nothing by itself.
class RecordingScheduler : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return take("invoke", task); }
    bool queue(IfTask* task) override { return take("queue", task); }
    bool schedule(qint64 afterMsec, IfTask* task) override
    {
        lastDelay = afterMsec;
        return take("schedule", task);
    }
    void runAll()
    {
        for (auto& t : tasks)
            t->run();
    }

    bool accept = true;
    qint64 lastDelay = 0;
    std::vector<QByteArray> calls;
    std::vector<QIfPtr<IfTask>> tasks;

private:
    bool take(const char* call, IfTask* task)
    {
        calls.push_back(call);
        if (accept)
            tasks.emplace_back(task);
        return accept;
    }
};

// Only a plain queue, no scheduler.
class RecordingQueue : public IfTaskQueue
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return m_inner.invoke(task); }
    bool queue(IfTask* task) override { return m_inner.queue(task); }
    RecordingScheduler m_inner;
};

} // namespace

TEST(QCoreTaskMethod, RunsUntilCancelled)
{
    Counter c;
    QIfPtr<QCoreTaskMethod<Counter>> task(new QCoreTaskMethod<Counter>(&c, &Counter::bump));
    task->run();
    task->run();
    EXPECT_EQ(c.runs, 2);
    EXPECT_FALSE(task->cancel());
    EXPECT_TRUE(task->cancel()); // already cancelled before this call
    task->run();
    EXPECT_EQ(c.runs, 2);
}

TEST(QCoreTaskMethod, MethodResultIsIgnored)
{
    Counter c;
    QIfPtr<QCoreTaskMethod<Counter, bool>> task(new QCoreTaskMethod<Counter, bool>(&c, &Counter::bumpBool));
    task->run();
    EXPECT_EQ(c.runs, 1);
}

TEST(QCoreTaskMethod, NullObjectOrMethodIsLoggedAndRunsNothing)
{
    QAssertCapture capture;
    Counter c;
    QIfPtr<QCoreTaskMethod<Counter>> noObject(new QCoreTaskMethod<Counter>(nullptr, &Counter::bump));
    QIfPtr<QCoreTaskMethod<Counter>> noMethod(new QCoreTaskMethod<Counter>(&c, nullptr));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(object)"));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(method)"));
    noObject->run();
    noMethod->run();
    EXPECT_EQ(c.runs, 0);
}

TEST(QCoreTaskMethod, InterfaceLookup)
{
    Counter c;
    QIfPtr<QCoreTaskMethod<Counter>> task(new QCoreTaskMethod<Counter>(&c, &Counter::bump));
    ASSERT_EQ(task->refCount(), 1);
    {
        QIfPtr<IfTaskCancellable> cancellable = task.query<IfTaskCancellable>();
        QIfPtr<IfUnknownObject> object = task.query<IfUnknownObject>();
        ASSERT_TRUE(cancellable && object);
        EXPECT_EQ(static_cast<IfTaskCancellable*>(task.get()), cancellable.get());
        EXPECT_EQ(task->refCount(), 3);
    }
    EXPECT_EQ(task->refCount(), 1);
    void* out = nullptr;
    EXPECT_FALSE(task->queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(task->queryInterface(IfTaskCancellable::IID, nullptr));
}

TEST(QCoreTask, SendsTheBoundTaskWhereItBelongs)
{
    RecordingScheduler s;
    Counter c;
    QCoreTask holder(&s);
    holder.set(&c, &Counter::bump);
    holder.invoke();
    holder.queue();
    holder.schedule(250);
    ASSERT_EQ(s.calls, (std::vector<QByteArray> { "invoke", "queue", "schedule" }));
    EXPECT_EQ(s.lastDelay, 250);
    for (auto& t : s.tasks)
        EXPECT_EQ(t.get(), holder.task());
    EXPECT_EQ(holder.task()->refCount(), 4); // the holder and three pending copies
    s.runAll();
    EXPECT_EQ(c.runs, 3);
}

TEST(QCoreTask, MissingPartsAreLoggedAndNothingIsSent)
{
    QAssertCapture capture;
    RecordingScheduler s;
    Counter c;
    QCoreTask unbound(&s);
    unbound.invoke();
    unbound.queue();
    EXPECT_EQ(capture.count(), 2);
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_task && m_queue)"));
    unbound.schedule(1);
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_task && m_scheduler)"));
    EXPECT_TRUE(s.calls.empty());

    capture.clear();
    QCoreTask noQueue(static_cast<IfTaskQueue*>(nullptr));
    noQueue.set(&c, &Counter::bump);
    noQueue.invoke();
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_task && m_queue)"));

    // A plain queue cannot schedule.
    capture.clear();
    RecordingQueue q;
    QCoreTask plain(&q);
    plain.set(&c, &Counter::bump);
    plain.schedule(5);
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_task && m_scheduler)"));
    plain.queue();
    EXPECT_EQ(q.m_inner.calls, std::vector<QByteArray> { "queue" });
    EXPECT_EQ(capture.count(), 1);
}

TEST(QCoreTask, RefusalIsLoggedAndTheTaskStaysBound)
{
    QAssertCapture capture;
    RecordingScheduler s;
    s.accept = false;
    Counter c;
    QCoreTask holder(&s);
    holder.set(&c, &Counter::bump);
    holder.invoke();
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_queue->invoke(m_task))"));
    holder.queue();
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_queue->queue(m_task))"));
    holder.schedule(7);
    EXPECT_TRUE(capture.contains("Q_VERIFY(m_scheduler->schedule(afterMsec, m_task))"));
    ASSERT_NE(holder.task(), nullptr);
    EXPECT_EQ(holder.task()->refCount(), 1);
}

TEST(QCoreTask, CancelAndSetLeavePendingCopiesHarmless)
{
    RecordingScheduler s;
    Counter first, second;
    QCoreTask holder(&s);
    holder.set(&first, &Counter::bump);
    holder.queue();
    IfTaskCancellable* old = holder.task();
    holder.set(&second, &Counter::bump); // cancels the pending one
    EXPECT_NE(holder.task(), old);
    EXPECT_EQ(old->refCount(), 1); // only the queue's reference is left
    holder.queue();
    s.runAll();
    EXPECT_EQ(first.runs, 0);
    EXPECT_EQ(second.runs, 1);

    holder.cancel();
    EXPECT_EQ(holder.task(), nullptr);
    holder.cancel(); // empty: nothing happens
    s.runAll();
    EXPECT_EQ(second.runs, 1);
}

TEST(QCoreTask, DestroyedHolderLeavesThePendingTaskAliveButSilent)
{
    RecordingScheduler s;
    Counter c;
    {
        QCoreTask holder(&s);
        holder.set(&c, &Counter::bump);
        holder.schedule(10);
    }
    ASSERT_EQ(s.tasks.size(), 1u);
    EXPECT_EQ(s.tasks[0]->refCount(), 1);
    s.runAll();
    EXPECT_EQ(c.runs, 0);
}
