#include "app/qapp.h"
#include "app/qsystemwatchdog.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "functiontask.h"
#include "messagecapture.h"
#include "qcorepluginnetworkrtsp.h"
#include "qhttpserver.h"
#include "qhttpserverstate.h"
#include "qnetworkmanagerqt.h"
#include "qrtspsessionmanager.h"
#include "qrtspthread.h"
#include "rtsptesting.h"
#include "tasks/qcoretaskscheduler.h"
#include "tasks/qcoretaskscheduler3.h"
#include "tasks/qthreadjoin.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaObject>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The joins of the end, each held by a stall injected on its thread: every one gives up after its
// wait with a warning naming what it left, and a destructor that meets a thread still held ends the
// program (the end recorded here instead) rather than free what the thread uses.

namespace {

constexpr int WaitMsec = 50;

class Gate
{
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_open; });
    }
    void waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_held; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_open = false;
};

class JoinFixture
{
public:
    JoinFixture()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setMainThread(&mainThread);
        qthreadjoin::setStopWaitMsec(WaitMsec);
        // The end of the program, recorded: the stall is let go and the thread waited for, so that the
        // destructor under test then finds it ended.
        qthreadjoin::setEnd([this](const QStringList& lines, int code) {
            endLines = lines;
            endCode = code;
            gate.open();
            if (held)
                held->wait();
        });
    }
    ~JoinFixture()
    {
        qthreadjoin::setEnd(nullptr);
        qthreadjoin::setStopWaitMsec(0);
        gate.open();
    }
    QIfPtr<IfTask> holdTask() { return QIfPtr<IfTask>(new FunctionTask([this] { gate.hold(); })); }
    // Holds a Qt event loop thread: an object of the thread runs the stall there. The queued call
    // goes to that thread through Qt's own event queue, which ThreadSanitizer does not see (Qt is
    // not instrumented), so the call captures nothing: it waits for this thread's word, given
    // through an atomic once the call is posted, and finds the fixture and its object by it.
    void holdLoop(QThread* thread)
    {
        auto* runner = new QObject;
        runner->moveToThread(thread);
        QMetaObject::invokeMethod(runner, [] {
            JoinFixture* fixture = nullptr;
            while (!(fixture = s_holder.load(std::memory_order_acquire)))
                std::this_thread::yield();
            QObject* held = s_runner.exchange(nullptr);
            s_holder.store(nullptr);
            fixture->gate.hold();
            delete held;
        });
        s_runner.store(runner);
        s_holder.store(this, std::memory_order_release);
    }
    // Lets the stall go and waits for the thread that was left.
    void release(QThread* thread)
    {
        gate.open();
        ASSERT_TRUE(thread->wait(60000));
    }
    QStringList warnings() const
    {
        QStringList all = capture.texts();
        for (const FakeLog::Line& line : log.warnings())
            all << line.text;
        return all;
    }

    QtMessageCapture capture;
    Gate gate;
    FakeLog log;
    FakeObjectManager objects;
    QFakeClockScheduler mainThread;
    FakeApp app;
    QThread* held = nullptr;
    static inline std::atomic<JoinFixture*> s_holder { nullptr };
    static inline std::atomic<QObject*> s_runner { nullptr };
    QStringList endLines;
    int endCode = 0;
};

QIfPtr<IfTask> noop() { return QIfPtr<IfTask>(new FunctionTask([] {})); }

struct JoinCase
{
    const char* name;
    // Makes the thread, holds it, runs the join under test and cleans up.
    std::function<void(JoinFixture&)> run;
    QString warning;
    // Where the program's end was met ("" when the join's owner goes on).
    QString endStage;
};

void schedulerStop(JoinFixture& f)
{
    QCoreTaskScheduler scheduler;
    scheduler.setObjectName(QStringLiteral("archiveThread"));
    scheduler.start();
    ASSERT_TRUE(scheduler.queue(f.holdTask().get()));
    ASSERT_TRUE(scheduler.queue(noop().get()));
    f.gate.waitHeld();
    EXPECT_FALSE(scheduler.stop());
    EXPECT_EQ(qthreadjoin::leftRunning(),
        QStringList { QStringLiteral("Thread archiveThread (the task in progress and 1 pending)") });
    EXPECT_FALSE(scheduler.queue(noop().get())) << "a left thread takes no more work";
    f.release(&scheduler);
    EXPECT_TRUE(qthreadjoin::leftRunning().isEmpty()) << "an ended thread no longer counts";
}

// A scheduler of either kind deleted while its thread is held.
template <class Scheduler> void destroyedWhileHeld(JoinFixture& f, const char* name)
{
    auto* scheduler = new Scheduler;
    scheduler->setObjectName(QString::fromLatin1(name));
    scheduler->start();
    ASSERT_TRUE(scheduler->queue(f.holdTask().get()));
    f.gate.waitHeld();
    f.held = scheduler;
    delete scheduler;
}

void schedulerDestroyed(JoinFixture& f) { destroyedWhileHeld<QCoreTaskScheduler>(f, "videoThread.win"); }

void scheduler3Stop(JoinFixture& f)
{
    QCoreTaskScheduler3 scheduler;
    scheduler.setObjectName(QStringLiteral("audioThread"));
    scheduler.start();
    ASSERT_TRUE(scheduler.queue(f.holdTask().get()));
    ASSERT_TRUE(scheduler.queue(noop().get()));
    f.gate.waitHeld();
    EXPECT_FALSE(scheduler.stop());
    f.release(&scheduler);
    EXPECT_TRUE(scheduler.stop()) << "ended meanwhile";
}

void scheduler3Destroyed(JoinFixture& f) { destroyedWhileHeld<QCoreTaskScheduler3>(f, "mainThread"); }

void watchdogStop(JoinFixture& f)
{
    QSystemWatchdog watchdog(&f.app);
    watchdog.start();
    f.holdLoop(&watchdog);
    f.gate.waitHeld();
    EXPECT_FALSE(watchdog.stop());
    f.release(&watchdog);
    EXPECT_TRUE(watchdog.stop());
}

void httpServerStop(JoinFixture& f)
{
    QHttpConfigData config;
    config.interfaceAddr = QStringLiteral("127.0.0.1");
    config.port = 0;
    config.isEnabled = true;
    QHttpServerState state;
    QHttpServer server(&f.app, config, QStringLiteral("hux"), state,
        [](const HttpHandlerContext&, const HttpRequest&) -> HttpHandler* { return nullptr; });
    server.start();
    ASSERT_TRUE(server.waitUntilListening());
    f.holdLoop(&server);
    f.gate.waitHeld();
    EXPECT_FALSE(server.stop());
    EXPECT_NE(server.boundPort(), 0) << "the left listener still holds its port";
    f.release(&server);
    EXPECT_TRUE(server.stop());
}

// A session whose camera refuses connections at once keeps its block's thread.
QRtspSessionOptions refusedSession()
{
    QRtspSessionOptions options;
    options.address = QStringLiteral("127.0.0.1");
    options.port = rtsptesting::freePort();
    return options;
}

void rtspPluginStop(JoinFixture& f)
{
    QCorePluginNetworkRtsp plugin;
    plugin.setStopWait(WaitMsec);
    ASSERT_TRUE(plugin.init(&f.app, QString()));
    plugin.start();
    ASSERT_EQ(plugin.createSession(refusedSession()), 0);
    ASSERT_TRUE(rtsptesting::waitFor([&] { return plugin.threadCount() == 1 && plugin.thread(0)->sessionCount() == 1; },
        [&] { f.mainThread.runPending(); }));
    QRtspThread* thread = plugin.thread(0);
    ASSERT_TRUE(thread->scheduler()->queue(f.holdTask().get()));
    f.gate.waitHeld();
    plugin.stop();
    EXPECT_EQ(plugin.threadCount(), 0) << "the left thread is no longer the block's";
    EXPECT_TRUE(thread->isRunning());
    f.release(thread);
    plugin.exit();
    // The plugin frees the left thread once it has ended.
}

void rtspThreadDestroyed(JoinFixture& f)
{
    QRtspSessionManager manager;
    auto* thread = new QRtspThread(&f.app, 2, &manager, 16, 23);
    thread->setStopWait(WaitMsec);
    ASSERT_TRUE(thread->scheduler()->queue(f.holdTask().get()));
    f.gate.waitHeld();
    f.held = thread;
    delete thread;
}

void networkManagerDestroyed(JoinFixture& f)
{
    auto* manager = new QNetworkManagerQt(&f.app);
    manager->setStopWait(WaitMsec);
    manager->start();
    ASSERT_TRUE(manager->scheduler()->queue(f.holdTask().get()));
    f.gate.waitHeld();
    f.held = manager;
    delete manager;
}

class ThreadJoins : public ::testing::TestWithParam<JoinCase>
{
};

} // namespace

TEST_P(ThreadJoins, GiveUpAfterTheirWaitNamingWhatIsLeft)
{
    const JoinCase& c = GetParam();
    JoinFixture f;
    c.run(f);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(f.warnings().contains(c.warning)) << f.warnings().join(QLatin1Char('\n')).toStdString();
    if (c.endStage.isEmpty()) {
        EXPECT_EQ(f.endCode, 0) << "the owner goes on without ending the program";
        return;
    }
    EXPECT_EQ(f.endCode, qthreadjoin::LeftThreadsExitCode);
    ASSERT_EQ(f.endLines.size(), 2);
    EXPECT_TRUE(f.endLines[0].startsWith(QStringLiteral("Threads left running at ") + c.endStage + QLatin1Char(':')))
        << f.endLines[0].toStdString();
    EXPECT_EQ(f.endLines[1],
        QStringLiteral("The program ends with exit code 5 without its teardown, which would free what they use"));
}

INSTANTIATE_TEST_SUITE_P(Ends, ThreadJoins,
    testing::Values(
        JoinCase { "SchedulerStop", schedulerStop,
            QStringLiteral("Thread archiveThread not stopped within 50 ms, left running: the task in progress and 1 pending"),
            QString() },
        JoinCase { "SchedulerDestroyed", schedulerDestroyed,
            QStringLiteral("Thread videoThread.win not stopped within 50 ms, left running: the task in progress and 0 pending"),
            QStringLiteral("the destruction of videoThread.win") },
        JoinCase { "Scheduler3Stop", scheduler3Stop,
            QStringLiteral("Thread audioThread not stopped within 50 ms, left running: the task in progress or its end (1 pending dropped)"),
            QString() },
        JoinCase { "Scheduler3Destroyed", scheduler3Destroyed,
            QStringLiteral("Thread mainThread not stopped within 50 ms, left running: the task in progress or its end (0 pending dropped)"),
            QStringLiteral("the destruction of mainThread") },
        JoinCase { "WatchdogStop", watchdogStop,
            QStringLiteral("Watchdog thread not stopped within 50 ms, left running: its check in progress"), QString() },
        JoinCase { "HttpServerStop", httpServerStop,
            QStringLiteral("Http server thread not stopped within 50 ms, left running: its listener and connections"),
            QString() },
        JoinCase { "RtspPluginStop", rtspPluginStop,
            QStringLiteral("RTSP thread 0 not stopped within 50 ms, left running: 1 sessions"), QString() },
        JoinCase { "RtspThreadDestroyed", rtspThreadDestroyed,
            QStringLiteral("RTSP thread 2 not stopped within 50 ms, left running: 0 sessions"),
            QStringLiteral("the destruction of RTSP thread 2") },
        JoinCase { "NetworkManagerDestroyed", networkManagerDestroyed,
            QStringLiteral("Network thread not stopped within 50 ms, left running: "),
            QStringLiteral("the destruction of the network manager") }),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// An end under way keeps its own code when a held thread cuts it short (the end's watchdog's 6, which
// its first line names): one code stands for one kind of end.
TEST(ThreadJoinEnd, AnEndUnderWayKeepsItsCodeWhenALeftThreadCutsItShort)
{
    JoinFixture f;
    qthreadjoin::setEndCode(6);
    schedulerDestroyed(f);
    qthreadjoin::setEndCode(0);
    EXPECT_EQ(f.endCode, 6);
    ASSERT_EQ(f.endLines.size(), 2);
    EXPECT_EQ(f.endLines[1],
        QStringLiteral("The program ends with exit code 6 without its teardown, which would free what they use"));
    EXPECT_EQ(qthreadjoin::endCode(), qthreadjoin::LeftThreadsExitCode);
}

// A GUI object's destructor that meets a held thread, while the engine still runs: the engine's
// orderly stop runs first, and its own stage ends the program, so that what the stop writes (the
// archive, the settings) is written before the exit.
TEST(ThreadJoinEnd, AHeldThreadMetOutsideTheEnginesEndStopsTheEngineFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    JoinFixture f;
    {
        QApp engine(dir.path(), { "hux", "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs" },
            "hux", false, false, QAppMakers());
        engine.init();
        auto* scheduler = new QCoreTaskScheduler;
        scheduler->setObjectName(QStringLiteral("videoThread.win"));
        scheduler->start();
        ASSERT_TRUE(scheduler->queue(f.holdTask().get()));
        f.gate.waitHeld();
        f.held = scheduler;
        delete scheduler;
    }
    EXPECT_EQ(f.endCode, qthreadjoin::LeftThreadsExitCode);
    ASSERT_FALSE(f.endLines.isEmpty());
    EXPECT_EQ(f.endLines[0],
        QStringLiteral("Threads left running at \"> Network exit\": Thread videoThread.win (the task in progress and 0 pending)"));
}
