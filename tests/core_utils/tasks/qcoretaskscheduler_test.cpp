#include "assertcapture.h"
#include "tasks/qcoretask.h"
#include "tasks/qcoretaskscheduler.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"
#include "tasks/qtaskevent.h"

#include "qcoretasktesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace tasktest;

namespace {

// What ran, in which order, on which thread.
class RunLog
{
public:
    QIfPtr<LambdaTask> task(int id, std::atomic<bool>* destroyed = nullptr)
    {
        return LambdaTask::make([this, id] { add(id); }, destroyed);
    }
    void add(int id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_order.push_back(id);
        m_threads.push_back(QThread::currentThread());
    }
    std::vector<int> order() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }
    std::vector<QThread*> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    size_t size() const { return order().size(); }
    bool contains(int id) const
    {
        auto o = order();
        return std::find(o.begin(), o.end(), id) != o.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_order;
    std::vector<QThread*> m_threads;
};

using Case = std::tuple<Kind, Caller>;

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(kindName(std::get<0>(info.param)))
        + (std::get<1>(info.param) == Caller::Own ? "_OwnThread" : "_OtherThread");
}

class SchedulerTable : public testing::TestWithParam<Case>
{
protected:
    SchedulerTable()
        : h(std::get<0>(GetParam()))
        , caller(std::get<1>(GetParam()))
    {
    }

    void expectAllRanOnTheSchedulerThread()
    {
        for (QThread* t : log.threads())
            EXPECT_EQ(t, h.thread());
    }

    RunLog log;
    Harness h;
    Caller caller;
};

} // namespace

TEST_P(SchedulerTable, InvokeRunsInsideTheCallOnlyOnTheSchedulerThread)
{
    if (caller == Caller::Other)
        h.hold();
    auto task = log.task(1);
    bool accepted = false;
    size_t ranInside = 0;
    h.call(caller, [&] {
        accepted = h.scheduler()->invoke(task.get());
        ranInside = log.size();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranInside, caller == Caller::Own ? 1u : 0u);
    h.release();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }));
    expectAllRanOnTheSchedulerThread();
}

TEST_P(SchedulerTable, QueueAndScheduleNeverRunInsideTheCall)
{
    if (caller == Caller::Other)
        h.hold();
    size_t ranInside = 1;
    bool accepted = true;
    h.call(caller, [&] {
        accepted &= h.scheduler()->queue(log.task(1).get());
        accepted &= h.scheduler()->schedule(0, log.task(2).get());
        accepted &= h.scheduler()->schedule(-5, log.task(3).get());
        ranInside = log.size();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranInside, 0u);
    h.release();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; }));
    expectAllRanOnTheSchedulerThread();
}

TEST_P(SchedulerTable, TimedTasksRunInOrderOfDueTime)
{
    h.call(caller, [&] {
        h.scheduler()->schedule(60, log.task(0).get());
        h.scheduler()->schedule(5, log.task(1).get());
        h.scheduler()->schedule(30, log.task(2).get());
    });
    ASSERT_TRUE(waitUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log.order(), (std::vector<int> { 1, 2, 0 }));
    expectAllRanOnTheSchedulerThread();
}

TEST_P(SchedulerTable, AnEarlierEntryCutsTheWaitForALaterOne)
{
    std::atomic<bool> farDestroyed { false };
    {
        auto far = log.task(0, &farDestroyed);
        h.call(caller, [&] { h.scheduler()->schedule(600000, far.get()); });
    }
    h.call(caller, [&] { h.scheduler()->schedule(5, log.task(1).get()); });
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log.order(), std::vector<int> { 1 });
    // The far entry is still pending: released, not run, when the scheduler stops.
    EXPECT_FALSE(farDestroyed.load());
    h.stop();
    EXPECT_TRUE(farDestroyed.load());
    EXPECT_EQ(log.size(), 1u);
}

TEST_P(SchedulerTable, TasksMayQueueFurtherTasksOnTheirScheduler)
{
    IfTaskScheduler* s = h.scheduler();
    auto second = log.task(2);
    auto third = log.task(3);
    auto inner = log.task(4);
    auto first = LambdaTask::make([&] {
        log.add(1);
        s->queue(second.get());
        s->schedule(0, third.get());
        s->invoke(inner.get()); // on its own thread: runs right here
        log.add(5);
    });
    h.call(caller, [&] { s->queue(first.get()); });
    ASSERT_TRUE(waitUntil([&] { return log.size() == 5; }));
    auto order = log.order();
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int> { 1, 4, 5 }));
    expectAllRanOnTheSchedulerThread();
}

TEST_P(SchedulerTable, CancelledPendingTaskIsReleasedUnrun)
{
    if (caller == Caller::Other)
        h.hold();
    std::atomic<bool> destroyed { false };
    h.call(caller, [&] {
        auto task = log.task(1, &destroyed);
        h.scheduler()->queue(task.get());
        h.scheduler()->schedule(0, task.get());
        EXPECT_FALSE(task->cancel());
    });
    if (caller == Caller::Other || !h.threaded()) {
        EXPECT_FALSE(destroyed.load()); // still held by the scheduler, which has not run yet
    }
    h.release();
    h.scheduler()->queue(log.task(2).get());
    ASSERT_TRUE(waitUntil([&] { return destroyed.load() && log.size() == 1; }));
    EXPECT_EQ(log.order(), std::vector<int> { 2 });
}

TEST_P(SchedulerTable, PeriodicTaskEndsWithCancel)
{
    // A method that schedules itself again, as owners of periodic work do.
    struct Periodic
    {
        explicit Periodic(IfTaskScheduler* s)
            : task(s)
        {
        }
        void tick()
        {
            if (++ticks < 3)
                task.schedule(1);
        }
        QCoreTask task;
        std::atomic<int> ticks { 0 };
    };
    auto periodic = std::make_unique<Periodic>(h.scheduler());
    h.call(caller, [&] {
        periodic->task.set(periodic.get(), &Periodic::tick);
        periodic->task.schedule(1);
    });
    ASSERT_TRUE(waitUntil([&] { return periodic->ticks.load() == 3; }));
    h.call(caller, [&] { periodic->task.cancel(); });
    h.stop();
    EXPECT_EQ(periodic->ticks.load(), 3);
}

TEST_P(SchedulerTable, ExtremeDelaysNeitherOverflowNorRunEarly)
{
    QAssertCapture capture; // the own-loop thread logs delays beyond its limit
    std::atomic<bool> farDestroyed { false };
    h.call(caller, [&] {
        h.scheduler()->schedule(std::numeric_limits<qint64>::max(), log.task(0, &farDestroyed).get());
        h.scheduler()->schedule(std::numeric_limits<qint64>::min(), log.task(1).get());
    });
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log.order(), std::vector<int> { 1 });
    h.stop();
    EXPECT_TRUE(farDestroyed.load());
}

TEST_P(SchedulerTable, NullTasksAreRefused)
{
    h.call(caller, [&] {
        EXPECT_FALSE(h.scheduler()->invoke(nullptr));
        EXPECT_FALSE(h.scheduler()->queue(nullptr));
        EXPECT_FALSE(h.scheduler()->schedule(5, nullptr));
    });
}

INSTANTIATE_TEST_SUITE_P(AllSchedulers, SchedulerTable,
    testing::Combine(testing::Values(Kind::QtLoop, Kind::QtThread, Kind::OwnLoop),
        testing::Values(Caller::Own, Caller::Other)),
    caseName);

namespace {
class SchedulerKinds : public testing::TestWithParam<Kind>
{
};
} // namespace

TEST_P(SchedulerKinds, InterfaceLookupAndMetaCast)
{
    Harness h(GetParam());
    IfTaskScheduler* s = h.scheduler();
    void* out = nullptr;
    ASSERT_TRUE(s->queryInterface(IfTaskScheduler::IID, &out));
    EXPECT_EQ(out, s);
    out = nullptr;
    ASSERT_TRUE(s->queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(out, static_cast<IfUnknownInterface*>(s));
    EXPECT_FALSE(s->queryInterface(IfTask::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(s->queryInterface(IfTaskScheduler::IID, nullptr));
    EXPECT_FALSE(s->isConcurrent());

    QObject* object = h.qtLoop() ? static_cast<QObject*>(h.qtLoop())
        : h.qtThread()           ? static_cast<QObject*>(h.qtThread())
                                 : static_cast<QObject*>(h.ownLoop());
    EXPECT_EQ(qobject_cast<IfTaskScheduler*>(object), s);
    EXPECT_EQ(object->qt_metacast("IfTaskScheduler"), static_cast<void*>(s));
}

INSTANTIATE_TEST_SUITE_P(AllSchedulers, SchedulerKinds,
    testing::Values(Kind::QtLoop, Kind::QtThread, Kind::OwnLoop),
    [](const testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

// Stop on the two thread schedulers: the task in progress finishes, pending tasks are released unrun,
// the observer hears stopped, and nothing is accepted afterwards.
namespace {
class ThreadSchedulers : public testing::TestWithParam<Kind>
{
};
} // namespace

TEST_P(ThreadSchedulers, StopDropsPendingTasksAndRefusesNewOnes)
{
    Harness h(GetParam());
    IfTaskScheduler* s = h.scheduler();
    RunLog log;
    std::atomic<bool> gateFinished { false };
    Gate gate;
    std::atomic<bool> gateStarted { false };
    s->queue(LambdaTask::make([&] {
        gateStarted.store(true);
        gate.wait();
        gateFinished.store(true);
    }).get());
    ASSERT_TRUE(waitUntil([&] { return gateStarted.load(); }));
    std::atomic<bool> queuedDestroyed { false }, timedDestroyed { false };
    EXPECT_TRUE(s->queue(log.task(1, &queuedDestroyed).get()));
    EXPECT_TRUE(s->schedule(1, log.task(2, &timedDestroyed).get()));

    std::thread stopper([&] { h.stop(); });
    // The thread with its own loop refuses work as soon as stop is asked for; the Qt one drops its
    // pending tasks first thing (a probe accepted after that may still run before its loop ends).
    auto probe = LambdaTask::make([] {});
    ASSERT_TRUE(waitUntil([&] { return queuedDestroyed.load() || !s->queue(probe.get()); }));
    gate.open();
    stopper.join();
    EXPECT_TRUE(gateFinished.load());
    EXPECT_TRUE(queuedDestroyed.load());
    EXPECT_TRUE(timedDestroyed.load());
    EXPECT_EQ(log.size(), 0u);

    auto late = log.task(4);
    EXPECT_FALSE(s->invoke(late.get()));
    EXPECT_FALSE(s->queue(late.get()));
    EXPECT_FALSE(s->schedule(0, late.get()));
    EXPECT_EQ(late->refCount(), 1);
}

TEST_P(ThreadSchedulers, ClearDropsPendingTasksAndKeepsRunning)
{
    Harness h(GetParam());
    RunLog log;
    h.hold();
    std::atomic<bool> destroyed { false };
    h.scheduler()->queue(log.task(1, &destroyed).get());
    h.scheduler()->schedule(0, log.task(2).get());
    h.clear();
    EXPECT_TRUE(destroyed.load());
    h.release();
    h.scheduler()->queue(log.task(3).get());
    ASSERT_TRUE(waitUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log.order(), std::vector<int> { 3 });
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadSchedulers, testing::Values(Kind::QtThread, Kind::OwnLoop),
    [](const testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

namespace {
// Records the thread and name it was told on, and what the scheduler answered from inside started.
class Observer : public IfTaskSchedulerObserver
{
public:
    explicit Observer(IfTaskScheduler* scheduler = nullptr)
        : m_scheduler(scheduler)
    {
    }
    void setScheduler(IfTaskScheduler* s) { m_scheduler = s; }
    void started() override
    {
        startedThread = QThread::currentThread();
        startedName = startedThread->objectName();
        if (m_scheduler)
            invokeInsideStarted
                = m_scheduler->invoke(LambdaTask::make([this] { ranInsideStarted = true; }).get());
        ++startedCount;
    }
    void stopped() override
    {
        stoppedThread = QThread::currentThread();
        ++stoppedCount;
    }

    QThread* startedThread = nullptr;
    QThread* stoppedThread = nullptr;
    QString startedName;
    bool invokeInsideStarted = false;
    bool ranInsideStarted = false;
    std::atomic<int> startedCount { 0 };
    std::atomic<int> stoppedCount { 0 };

private:
    IfTaskScheduler* m_scheduler;
};
} // namespace

TEST(QCoreTaskScheduler3, StartWaitsForTheObserverOnTheNewThread)
{
    Observer observer;
    QCoreTaskScheduler3 s(&observer);
    observer.setScheduler(&s);
    s.setObjectName("audioThread");
    auto early = LambdaTask::make([] {});
    EXPECT_FALSE(s.invoke(early.get()));
    EXPECT_FALSE(s.queue(early.get()));
    EXPECT_FALSE(s.schedule(0, early.get()));

    s.start();
    // start returned only after started had returned, and the inner scheduler existed by then.
    EXPECT_EQ(observer.startedCount.load(), 1);
    EXPECT_EQ(observer.startedThread, &s);
    EXPECT_EQ(observer.startedName, QString("audioThread"));
    EXPECT_TRUE(observer.invokeInsideStarted);
    EXPECT_TRUE(observer.ranInsideStarted);
    EXPECT_EQ(observer.stoppedCount.load(), 0);
    EXPECT_TRUE(s.isRunning());

    std::atomic<bool> ran { false };
    EXPECT_TRUE(s.queue(LambdaTask::make([&] { ran = true; }).get()));
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));

    s.stop();
    EXPECT_EQ(observer.stoppedCount.load(), 1);
    EXPECT_EQ(observer.stoppedThread, &s);
    EXPECT_TRUE(s.isFinished());
    EXPECT_FALSE(s.queue(early.get()));
}

TEST(QCoreTaskScheduler3, WorksWithoutObserverAndStopsFromItsOwnTask)
{
    QCoreTaskScheduler3 s;
    s.start();
    std::atomic<bool> ran { false };
    ASSERT_TRUE(s.queue(LambdaTask::make([&] {
        ran = true;
        s.stop(); // ends the loop once this task has returned
    }).get()));
    ASSERT_TRUE(waitUntil([&] { return s.isFinished(); }));
    EXPECT_TRUE(ran.load());
    s.stop();
    EXPECT_FALSE(s.queue(LambdaTask::make([] {}).get()));
}

TEST(QCoreTaskScheduler, ObserverIsToldOnTheThread)
{
    Observer observer;
    {
        QCoreTaskScheduler s(&observer);
        s.setObjectName("coreArchiveThread");
        s.start();
        ASSERT_TRUE(waitUntil([&] { return observer.startedCount.load() == 1; }));
        s.stop();
        EXPECT_EQ(observer.startedThread, &s);
        EXPECT_EQ(observer.startedName, QString("coreArchiveThread"));
        EXPECT_EQ(observer.stoppedCount.load(), 1);
        EXPECT_EQ(observer.stoppedThread, &s);
    }
    EXPECT_EQ(observer.stoppedCount.load(), 1);
}

TEST(QCoreTaskScheduler, QueuedStreamDoesNotStarveADueTimedTask)
{
    QCoreTaskScheduler s;
    s.start();
    RunLog log;
    std::atomic<int> left { 200 };
    QIfPtr<LambdaTask> stream;
    stream = LambdaTask::make([&] {
        log.add(0);
        if (--left > 0)
            s.queue(stream.get());
    });
    auto timed = log.task(1);
    auto kickoff = LambdaTask::make([&] {
        s.queue(stream.get());
        s.queue(stream.get());
        s.schedule(0, timed.get());
    });
    s.queue(kickoff.get());
    ASSERT_TRUE(waitUntil([&] { return left.load() <= 0 && log.contains(1); }));
    s.stop();
    auto order = log.order();
    auto at = std::find(order.begin(), order.end(), 1) - order.begin();
    EXPECT_LE(at, 1) << "timed task delayed by " << at << " queued tasks";
    stream.reset();
}

TEST(QCoreTaskScheduler, DueTimedStreamDoesNotStarveAQueuedTask)
{
    QCoreTaskScheduler s;
    s.start();
    RunLog log;
    std::atomic<int> left { 200 };
    QIfPtr<LambdaTask> stream;
    stream = LambdaTask::make([&] {
        log.add(0);
        if (--left > 0)
            s.schedule(-1, stream.get());
    });
    auto queued = log.task(1);
    auto kickoff = LambdaTask::make([&] {
        s.schedule(-1, stream.get());
        s.schedule(-1, stream.get());
        // The timed entries go first once, right after this queued kick-off.
        s.queue(queued.get());
    });
    s.queue(kickoff.get());
    ASSERT_TRUE(waitUntil([&] { return left.load() <= 0 && log.contains(1); }));
    s.stop();
    auto order = log.order();
    auto at = std::find(order.begin(), order.end(), 1) - order.begin();
    EXPECT_LE(at, 1) << "queued task delayed by " << at << " timed tasks";
    stream.reset();
}

TEST(QCoreTaskScheduler, DelayBeyondTheLimitIsLoggedAndStillScheduled)
{
    QAssertCapture capture;
    QCoreTaskScheduler s;
    std::atomic<bool> destroyed { false };
    EXPECT_TRUE(s.schedule(359999999, LambdaTask::make([] {}).get()));
    EXPECT_EQ(capture.count(), 0);
    auto task = LambdaTask::make([] { ADD_FAILURE() << "must not run"; }, &destroyed);
    EXPECT_TRUE(s.schedule(360000000, task.get()));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(afterMsecs < 360000000)"));
    EXPECT_EQ(task->refCount(), 2);
    task.reset();
    s.clear();
    EXPECT_TRUE(destroyed.load());
}

TEST(QCoreTaskScheduler, AcceptsTasksBeforeStartAndRunsThemOnceStarted)
{
    QCoreTaskScheduler s;
    RunLog log;
    EXPECT_TRUE(s.queue(log.task(1).get()));
    EXPECT_TRUE(s.schedule(0, log.task(2).get()));
    s.start();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 2; }));
    for (QThread* t : log.threads())
        EXPECT_EQ(t, &s);
}

TEST(QCoreTaskScheduler2, DestructionAndClearDropPendingTasksUnrun)
{
    RunLog log;
    std::atomic<bool> queued { false }, timed { false }, cleared { false };
    {
        QCoreTaskScheduler2 s;
        s.queue(log.task(1, &cleared).get());
        s.clear();
        EXPECT_TRUE(cleared.load());
        s.queue(log.task(2, &queued).get());
        s.schedule(1, log.task(3, &timed).get());
        EXPECT_FALSE(queued.load());
    }
    EXPECT_TRUE(queued.load());
    EXPECT_TRUE(timed.load());
    // The events posted for them were discarded with the scheduler.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.size(), 0u);
}

TEST(QCoreTaskScheduler2, TaskEventTypeIsRegisteredOnce)
{
    QEvent::Type t = QTaskEvent::eventType();
    EXPECT_GE(int(t), int(QEvent::User));
    EXPECT_EQ(QTaskEvent::eventType(), t);
    QTaskEvent e(-1);
    EXPECT_EQ(e.type(), t);
    EXPECT_EQ(e.due(), -1);
}
