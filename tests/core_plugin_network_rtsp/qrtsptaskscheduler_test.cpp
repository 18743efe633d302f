#include "fakeapp.h"
#include "fakelog.h"
#include "tasks/qcoretask.h"
#include "qrtspenvironment.h"
#include "qrtsptaskscheduler.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <atomic>
#include <thread>

namespace {

// A scheduler whose two clocks (engine milliseconds, library microseconds) the test moves.
class ClockedScheduler : public QRtspTaskScheduler
{
public:
    explicit ClockedScheduler(std::atomic<qint64>* ms)
        : QRtspTaskScheduler([ms] { return ms->load(); })
        , m_ms(ms)
    {
    }
    qint64 nowUs() const override { return m_ms->load() * 1000; }

private:
    std::atomic<qint64>* m_ms;
};

struct Counter
{
    int runs = 0;
    qint64 lastRunAt = -1;
    QElapsedTimer* timer = nullptr;
    void run()
    {
        ++runs;
        lastRunAt = timer && timer->isValid() ? timer->elapsed() : -1;
    }
};

} // namespace

TEST(QRtspTaskSchedulerTest, EngineTasksRunWhenDueAndBoundTheWait)
{
    std::atomic<qint64> ms { 0 };
    ClockedScheduler scheduler(&ms);
    EXPECT_EQ(scheduler.stepWaitUs(0), 1000000) << "nothing pending: one second";
    EXPECT_EQ(scheduler.stepWaitUs(5000000), 1000000);
    EXPECT_EQ(scheduler.stepWaitUs(200000), 200000);

    Counter counter;
    QCoreTask task(static_cast<IfTaskScheduler*>(&scheduler));
    task.set(&counter, &Counter::run);
    task.schedule(1500);
    EXPECT_EQ(scheduler.stepWaitUs(0), 1000000);
    ms = 1000;
    EXPECT_EQ(scheduler.stepWaitUs(0), 500000);
    scheduler.SingleStep(1); // not yet due
    EXPECT_EQ(counter.runs, 0);
    ms = 1500;
    EXPECT_EQ(scheduler.stepWaitUs(0), 0);
    scheduler.SingleStep(1);
    EXPECT_EQ(counter.runs, 1);

    task.queue();
    EXPECT_EQ(scheduler.stepWaitUs(0), 0) << "a queued task means no wait";
    scheduler.SingleStep(1);
    EXPECT_EQ(counter.runs, 2);
}

TEST(QRtspTaskSchedulerTest, TaskQueuedFromAnotherThreadWakesTheWaitingStep)
{
    QRtspTaskScheduler scheduler;
    Counter counter;
    QCoreTask task(static_cast<IfTaskScheduler*>(&scheduler));
    task.set(&counter, &Counter::run);
    EXPECT_TRUE(scheduler.invoke(task.task()));
    EXPECT_EQ(counter.runs, 0) << "invoke never runs inside the caller";
    scheduler.SingleStep(0);
    EXPECT_EQ(counter.runs, 1);

    QElapsedTimer timer;
    counter.timer = &timer;
    timer.start();
    std::thread other([&] { task.queue(); });
    // The step would wait a whole second without the wake-up; the task runs in this step or the next.
    while (counter.runs < 2 && timer.elapsed() < 10000)
        scheduler.SingleStep(0);
    other.join();
    EXPECT_EQ(counter.runs, 2);
    // The step that runs the task began before it was queued; it must not have waited its second.
    EXPECT_LT(counter.lastRunAt, 900);
}

TEST(QRtspTaskSchedulerTest, AnswersOnlyTheSchedulerInterfaces)
{
    QRtspTaskScheduler scheduler;
    void* out = nullptr;
    EXPECT_TRUE(scheduler.queryInterface(IfTaskScheduler::IID, &out));
    EXPECT_EQ(out, static_cast<IfTaskScheduler*>(&scheduler));
    EXPECT_TRUE(scheduler.queryInterface(IfTaskQueue::IID, &out) || out == nullptr);
    EXPECT_FALSE(scheduler.queryInterface(IfTask::IID, &out));
    EXPECT_FALSE(scheduler.isConcurrent());
}

TEST(QRtspEnvironmentTest, LibraryTextBecomesOneLogLinePerLine)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QRtspTaskScheduler scheduler;
    QRtspEnvironment env(scheduler, &app);
    env << "abc";
    env << "def\nxyz";
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0].text, QStringLiteral("abcdef"));
    EXPECT_EQ(log.lines()[0].source, QStringLiteral("Rtsp"));
    EXPECT_EQ(log.lines()[0].category, QStringLiteral("Core"));
    env << 42 << "\n";
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[1].text, QStringLiteral("xyz42"));
}
