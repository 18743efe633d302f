#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "qcorepluginnetworkrtsp.h"
#include "qrtspsessionmanager.h"
#include "qrtspthread.h"
#include "rtsptesting.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <thread>

using rtsptesting::waitFor;

namespace {

class PluginTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setMainThread(&mainThread);
        ASSERT_TRUE(plugin.init(&app, QString()));
        plugin.start();
    }
    void TearDown() override
    {
        plugin.stop();
        plugin.exit();
    }
    // From the test thread, or from another thread when the case says so.
    int create(const QRtspSessionOptions& options)
    {
        if (!GetParam())
            return plugin.createSession(options);
        int id = -2;
        std::thread other([&] { id = plugin.createSession(options); });
        other.join();
        return id;
    }
    bool pump(const std::function<bool()>& condition)
    {
        return waitFor(condition, [this] { mainThread.runPending(); });
    }
    // A session whose camera refuses connections at once.
    QRtspSessionOptions refused() const
    {
        QRtspSessionOptions o;
        o.address = QStringLiteral("127.0.0.1");
        o.port = port;
        return o;
    }

    quint16 port = rtsptesting::freePort();
    FakeLog log;
    FakeObjectManager objects;
    QFakeClockScheduler mainThread;
    FakeApp app;
    QCorePluginNetworkRtsp plugin;
};

} // namespace

TEST_P(PluginTest, EightSessionsShareAThreadAndAThreadEndsWithItsLastSession)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(create(refused()), i);
    ASSERT_TRUE(pump([&] {
        return plugin.threadCount() == 2 && plugin.thread(0)->sessionCount() == 8
            && plugin.thread(1)->sessionCount() == 1;
    }));
    EXPECT_EQ(plugin.thread(0)->minSessionId(), 0);
    EXPECT_EQ(plugin.thread(0)->maxSessionId(), 7);
    EXPECT_EQ(plugin.thread(1)->minSessionId(), 8);
    EXPECT_EQ(plugin.thread(1)->objectName(), QStringLiteral("rtspThread"));

    EXPECT_TRUE(plugin.closeSession(8));
    EXPECT_FALSE(plugin.closeSession(8));
    ASSERT_TRUE(pump([&] { return plugin.thread(1) == nullptr && plugin.sessionState(8) == 0; }));
    // Its connection had no media description yet: closed at once, not by the time-out.
    const auto said = [this](const QString& text) {
        for (const FakeLog::Line& line : log.lines())
            if (line.source == QStringLiteral("RTSP 8") && line.text == text)
                return true;
        return false;
    };
    EXPECT_TRUE(said(QStringLiteral("Network session closed.")));
    EXPECT_FALSE(said(QStringLiteral("Network session close timeout!")));

    EXPECT_TRUE(plugin.closeSession(3));
    ASSERT_TRUE(pump([&] { return plugin.sessionState(3) == 0 && plugin.thread(0)->sessionCount() == 7; }));
    EXPECT_TRUE(plugin.thread(0)) << "the block still has sessions";
    EXPECT_EQ(create(refused()), 3);
    EXPECT_EQ(create(refused()), 8);
    ASSERT_TRUE(pump([&] { return plugin.threadCount() == 2 && plugin.thread(1)->sessionCount() == 1; }))
        << "a later session of the block starts a new thread";
    EXPECT_TRUE(log.contains(QStringLiteral("Starting network session...")));

    plugin.stop();
    EXPECT_EQ(plugin.threadCount(), 0);
    QAssertCapture capture;
    EXPECT_EQ(plugin.createSession(refused()), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_started)")));
    EXPECT_FALSE(plugin.isSessionCreated(9));
}

// Notifications are handed to the main thread later than they happen: the ones of sessions that
// closed before they were handed on (a block's last sessions closed together, as at shutdown, or a
// session closed as soon as made) find no thread and need none.
TEST_P(PluginTest, NotificationsOfSessionsClosedBeforeTheirThreadHeardOfThemAreDropped)
{
    EXPECT_EQ(create(refused()), 0);
    EXPECT_EQ(create(refused()), 1);
    ASSERT_TRUE(pump([&] { return plugin.threadCount() == 1 && plugin.thread(0)->sessionCount() == 2; }));
    QAssertCapture capture;
    EXPECT_TRUE(plugin.closeSession(0));
    EXPECT_TRUE(plugin.closeSession(1));
    ASSERT_TRUE(pump([&] { return plugin.threadCount() == 0 && mainThread.queuedCount() == 0; }));

    EXPECT_EQ(create(refused()), 0);
    EXPECT_TRUE(plugin.closeSession(0));
    // A closing session is still made until its thread has closed it and said so, later than the
    // queue may first be empty: the thread that heard of it ends with that word.
    ASSERT_TRUE(pump([&] { return plugin.threadCount() == 0 && mainThread.queuedCount() == 0; }))
        << "no thread for a session that is gone";
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join(QLatin1Char('\n')).toStdString();
}

// Sessions that never connect (nobody watches) close only by their time-out: stop waits for it,
// and no longer than the time-out plus one loop step.
TEST_P(PluginTest, StopWaitsForTheCloseTimeOutAndNoLonger)
{
    QRtspSessionOptions o = refused();
    o.properties.insert(QStringLiteral("OPTIONS.CHECK_VISIBILITY"), QStringLiteral("1"));
    EXPECT_EQ(create(o), 0);
    EXPECT_EQ(create(o), 1);
    EXPECT_EQ(create(refused()), 2);
    ASSERT_TRUE(pump([&] { return plugin.threadCount() == 1 && plugin.thread(0)->sessionCount() == 3; }));
    QElapsedTimer timer;
    timer.start();
    plugin.stop();
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, 4500);
    EXPECT_LE(elapsed, 5000 + 1000 + 2000) << "the close time-out plus one step, and a margin";
    EXPECT_EQ(plugin.threadCount(), 0);

    int timeout = -1;
    int closed = -1;
    const QList<FakeLog::Line> lines = log.lines();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].source != QStringLiteral("RTSP 0"))
            continue;
        if (lines[i].text == QStringLiteral("Network session close timeout!"))
            timeout = i;
        if (lines[i].text == QStringLiteral("Network session closed."))
            closed = i;
    }
    EXPECT_GE(timeout, 0);
    EXPECT_GT(closed, timeout);
}

INSTANTIATE_TEST_SUITE_P(Callers, PluginTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OtherThread" : "MainThread"; });

TEST(QCorePluginNetworkRtspTest, NameInterfacesAndUnstartedUse)
{
    QCorePluginNetworkRtsp plugin;
    EXPECT_EQ(plugin.name(), QStringLiteral("NetworkRtsp"));
    void* out = nullptr;
    ASSERT_TRUE(plugin.queryInterface(IfNetworkRtsp::IID, &out));
    EXPECT_EQ(out, static_cast<IfNetworkRtsp*>(&plugin));
    ASSERT_TRUE(plugin.queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(&plugin));
    EXPECT_FALSE(plugin.init(nullptr, QString()));
    QAssertCapture capture;
    EXPECT_EQ(plugin.createSession(QRtspSessionOptions()), -1);
    EXPECT_EQ(plugin.sessionState(0), 0);
    EXPECT_EQ(plugin.sessionOptions(3).port, 554);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_started)")));
}

// Stops from two threads at once, racing the loop's end: each wakes the scheduler only while the
// loop still owns it. The window in which a wake-up could reach a deleted scheduler is too narrow
// to hit on purpose; ASan reports it in a round that does.
TEST(QRtspThreadTest, StopsFromTwoThreadsWhileTheLoopEndsTouchNothingFreed)
{
    FakeLog log;
    FakeObjectManager objects;
    QFakeClockScheduler mainThread;
    FakeApp app;
    app.setLog(&log);
    app.setObjects(&objects);
    app.setMainThread(&mainThread);
    QRtspSessionManager manager;
    for (int round = 0; round < 200; ++round) {
        QRtspThread thread(&app, 0, &manager, 0, 7);
        std::thread other([&] { thread.setRunning(false); });
        thread.setRunning(false);
        other.join();
        ASSERT_TRUE(thread.wait(10000));
        EXPECT_EQ(thread.sessionCount(), 0);
    }
}
