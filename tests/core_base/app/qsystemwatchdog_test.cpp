#include "app/qsystemwatchdog.h"

#include "enginetesting.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakequeue.h"

#include <gtest/gtest.h>

#include <atomic>

using enginetest::waitUntil;

namespace {

class QSystemWatchdogTest : public ::testing::Test
{
protected:
    QSystemWatchdogTest()
    {
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_cmdLine);
    }

    std::unique_ptr<QSystemWatchdog> make()
    {
        auto watchdog = std::make_unique<QSystemWatchdog>(&m_app);
        watchdog->setClock([this] { return m_now.load(); });
        watchdog->setRestartHook([this] { m_restarts.fetch_add(1); });
        return watchdog;
    }
    void advance(qint64 ms) { m_now.fetch_add(ms); }
    QStringList warnings() const
    {
        QStringList texts;
        for (const FakeLog::Line& line : m_log.warnings()) {
            EXPECT_EQ(line.source, QStringLiteral("Watchdog")) << qPrintable(line.text);
            EXPECT_EQ(line.category, QStringLiteral("!!! Warning !!!")) << qPrintable(line.text);
            texts << line.text;
        }
        return texts;
    }
    QStringList takeWarnings()
    {
        const QStringList texts = warnings();
        m_log.clear();
        return texts;
    }

    FakeLog m_log;
    FakeCmdLine m_cmdLine;
    FakeApp m_app;
    std::atomic<qint64> m_now { 1700000000000 };
    std::atomic<int> m_restarts { 0 };
};

} // namespace

TEST(QSystemWatchdog, DurationText)
{
    const QPair<qint64, const char*> cases[] = {
        { 0, "" },
        { -5, "" },
        { 999, " 0s" },
        { 25000, " 25s" },
        { 60000, " 60s" },
        { 65000, " 1m 5s" },
        { 3600000, " 60m 0s" },
        { 3600001, " 1h 0m 0s" },
        { 86400000, " 24h 0m 0s" },
        { 90061000, " 1d 1h 1m 1s" },
        { 86400000 + 5000, " 1d 0h 0m 5s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QSystemWatchdog::durationText(c.first), QLatin1String(c.second)) << c.first;
}

TEST_F(QSystemWatchdogTest, OptionsComeFromTheCommandLine)
{
    {
        const auto watchdog = make();
        EXPECT_EQ(watchdog->threadTimeoutSec(), 20);
        EXPECT_EQ(watchdog->operationTimeoutSec(), 5);
        EXPECT_FALSE(watchdog->restartIfThreadHung());
        EXPECT_EQ(watchdog->restartThreadTimeoutMin(), 15);
    }
    m_cmdLine.set(QStringLiteral("systemWatchdog.threadTimeoutSec"), QStringLiteral("30"));
    m_cmdLine.set(QStringLiteral("systemWatchdog.operationTimeoutSec"), QStringLiteral("2"));
    m_cmdLine.set(QStringLiteral("systemWatchdog.restartIfThreadHung"), QStringLiteral("true"));
    m_cmdLine.set(QStringLiteral("systemWatchdog.restartThreadTimeoutMin"), QStringLiteral("1"));
    const auto watchdog = make();
    EXPECT_EQ(watchdog->threadTimeoutSec(), 30);
    EXPECT_EQ(watchdog->operationTimeoutSec(), 2);
    EXPECT_TRUE(watchdog->restartIfThreadHung());
    EXPECT_EQ(watchdog->restartThreadTimeoutMin(), 1);

    QSystemWatchdog bare(nullptr);
    EXPECT_EQ(bare.threadTimeoutSec(), 20);
    bare.checkThreads();
    bare.endOperation(QStringLiteral("nothing"));
}

TEST_F(QSystemWatchdogTest, HungThreadIsReportedAtEveryCheckAndOnceWhenItRecovers)
{
    const auto watchdog = make();
    QFakeManualQueue queue;
    watchdog->addThread(&queue, QStringLiteral("Main thread"), 0);

    watchdog->checkThreads();
    EXPECT_EQ(queue.pending(), 1) << "the first check posts the heartbeat";
    advance(20000);
    watchdog->checkThreads();
    EXPECT_TRUE(warnings().isEmpty()) << "20 s is not more than the default timeout";
    advance(1);
    watchdog->checkThreads();
    EXPECT_EQ(takeWarnings(), QStringList { QStringLiteral("Thread `Main thread` is hunged for  20s!") });
    EXPECT_TRUE(watchdog->isThreadHung(&queue));
    advance(10000);
    watchdog->checkThreads();
    EXPECT_EQ(takeWarnings(), QStringList { QStringLiteral("Thread `Main thread` is hunged for  30s!") });
    EXPECT_EQ(queue.pending(), 1) << "a heartbeat that has not run is not posted again";

    ASSERT_TRUE(queue.runOne());
    advance(5000);
    watchdog->checkThreads();
    EXPECT_EQ(takeWarnings(),
        QStringList { QStringLiteral("Thread `Main thread` is working again! Thread was hunged for  35s!") });
    EXPECT_FALSE(watchdog->isThreadHung(&queue));
    EXPECT_EQ(queue.pending(), 1) << "a new heartbeat";
    advance(1000);
    watchdog->checkThreads();
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(m_restarts.load(), 0);
}

TEST_F(QSystemWatchdogTest, ThreadWithItsOwnTimeoutAndRemoval)
{
    const auto watchdog = make();
    QFakeManualQueue network;
    watchdog->addThread(&network, QStringLiteral("Network thread"), 10);
    watchdog->checkThreads();
    advance(10001);
    watchdog->checkThreads();
    EXPECT_EQ(takeWarnings(), QStringList { QStringLiteral("Thread `Network thread` is hunged for  10s!") });

    // Registering again starts the entry anew.
    watchdog->addThread(&network, QStringLiteral("Network"), 10);
    EXPECT_FALSE(watchdog->isThreadHung(&network));

    watchdog->removeThread(&network);
    advance(60000);
    watchdog->checkThreads();
    EXPECT_TRUE(warnings().isEmpty());
    watchdog->removeThread(&network);
    watchdog->addThread(nullptr, QStringLiteral("none"), 1);
    watchdog->checkThreads();
}

TEST_F(QSystemWatchdogTest, RestartAfterTheLongerOfTheLimitAndThreeTimeouts)
{
    struct Case
    {
        const char* what;
        bool restart;
        int timeoutSec;
        qint64 limitMs;
    };
    const Case cases[] = {
        { "defaults: 15 minutes", true, 0, 15 * 60000 },
        { "timeout 600 s: three of them", true, 600, 30 * 60000 },
        { "restarting off", false, 0, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        m_restarts.store(0);
        m_cmdLine.set(QStringLiteral("systemWatchdog.restartIfThreadHung"), c.restart);
        const auto watchdog = make();
        QFakeManualQueue queue;
        watchdog->addThread(&queue, QStringLiteral("Main thread"), c.timeoutSec);
        watchdog->checkThreads();
        const qint64 limit = c.limitMs < 0 ? 15 * 60000 : c.limitMs;
        advance(limit);
        watchdog->checkThreads();
        EXPECT_EQ(m_restarts.load(), 0) << "exactly at the limit";
        advance(1);
        watchdog->checkThreads();
        advance(10000);
        watchdog->checkThreads();
        EXPECT_EQ(m_restarts.load(), c.restart ? 1 : 0) << "once per hang";
        EXPECT_EQ(
            m_log.contains(QStringLiteral("Thread hung detected! Restarting application ...")), c.restart);
        for (const FakeLog::Line& line : m_log.warnings()) {
            if (line.text.startsWith(QLatin1String("Thread hung detected"))) {
                EXPECT_EQ(line.source, QStringLiteral("!!! Warning !!!"));
                EXPECT_EQ(line.category, QStringLiteral("Core"));
            }
        }
    }
}

TEST_F(QSystemWatchdogTest, LongOperationsAreReportedWhileTheyLastAndWhenTheyEnd)
{
    const auto watchdog = make();
    watchdog->beginOperation(QStringLiteral("Quick"), 0);
    advance(5000);
    watchdog->checkOperations();
    watchdog->endOperation(QStringLiteral("Quick"));
    EXPECT_TRUE(warnings().isEmpty());

    watchdog->beginOperation(QStringLiteral("Server authorization"), 0);
    advance(6000);
    watchdog->checkOperations();
    EXPECT_EQ(takeWarnings(), QStringList { QStringLiteral("`Server authorization` lasts for  6s ...") });
    advance(1000);
    watchdog->endOperation(QStringLiteral("Server authorization"));
    EXPECT_EQ(takeWarnings(), QStringList { QStringLiteral("`Server authorization` took  7s") });
    watchdog->endOperation(QStringLiteral("Server authorization"));
    watchdog->endOperation(QStringLiteral("never begun"));
    watchdog->checkOperations();
    EXPECT_TRUE(warnings().isEmpty());

    // Beginning a name again restarts its clock and takes the new timeout.
    watchdog->beginOperation(QStringLiteral("Export"), 1);
    advance(900);
    watchdog->beginOperation(QStringLiteral("Export"), 60);
    advance(59000);
    watchdog->endOperation(QStringLiteral("Export"));
    EXPECT_TRUE(warnings().isEmpty());
}

// The watchdog's own thread: its timers run the checks and a registration wakes them.
TEST_F(QSystemWatchdogTest, WatchdogThreadChecksOnItsTimers)
{
    const auto watchdog = make();
    watchdog->setCheckIntervals(5, 5);
    watchdog->start();
    QFakeManualQueue hung;
    watchdog->addThread(&hung, QStringLiteral("Stuck thread"), 1);
    ASSERT_TRUE(waitUntil([&] { return hung.pending() == 1; }));
    advance(2000);
    ASSERT_TRUE(
        waitUntil([&] { return m_log.contains(QStringLiteral("Thread `Stuck thread` is hunged for")); }));
    hung.runOne();
    ASSERT_TRUE(
        waitUntil([&] { return m_log.contains(QStringLiteral("Thread `Stuck thread` is working again!")); }));

    watchdog->beginOperation(QStringLiteral("Long call"), 1);
    advance(1500);
    ASSERT_TRUE(waitUntil([&] { return m_log.contains(QStringLiteral("`Long call` lasts for")); }));
    watchdog->removeThread(&hung);
    watchdog->stop();
    EXPECT_FALSE(watchdog->isRunning());
}

// A thread whose queue runs the heartbeats is never reported, however often it is checked.
TEST_F(QSystemWatchdogTest, ThreadThatRunsItsHeartbeatsIsNotReported)
{
    const auto watchdog = make();
    QFakeThreadQueue healthy;
    watchdog->addThread(&healthy, QStringLiteral("Healthy thread"), 1);
    for (int i = 0; i < 20; ++i) {
        watchdog->checkThreads();
        ASSERT_TRUE(healthy.waitIdle());
        advance(900);
    }
    EXPECT_TRUE(warnings().isEmpty());
    watchdog->removeThread(&healthy);
}
