#include "nettesting.h"
#include "tasks/qcoretaskscheduler2.h"
#include "qmsgsocket.h"
#include "qnetworkmanagerqt.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "tasks/qcorefunction.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Records each stage with the thread it ran on; optionally runs an echo server on the thread.
class FakeQtNetworkPlugin : public IfNetworkPlugin, public IfMsgServerObserver, public IfMsgSocketObserver
{
public:
    explicit FakeQtNetworkPlugin(const char* name, QStringList* order = nullptr)
        : m_name(name)
        , m_order(order)
    {
    }
    const char* name() const override { return m_name; }
    void init(
        IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override
    {
        record("init");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scheduler = scheduler;
        m_servers = servers;
        m_gotFactories = sockets && servers;
    }
    void connect() override
    {
        record("connect");
        if (!echo)
            return;
        // The server lives on this thread: it is made, used and closed here.
        if (m_servers->create(1, static_cast<IfMsgServerObserver*>(this), this, m_server.out(), false)
            && m_server->listen("127.0.0.1", 0)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_port = m_server->port();
        }
    }
    void disconnect() override
    {
        record("disconnect");
        if (duringDisconnect)
            duringDisconnect();
        for (auto& socket : m_accepted)
            socket->abort();
        m_accepted.clear();
        if (m_server)
            m_server->close();
        m_server.reset();
    }
    void exit() override { record("exit"); }

    void newConnection(quint32, IfMsgSocket* socket) override
    {
        m_accepted.append(QIfPtr<IfMsgSocket>(socket));
    }
    void stateChanged(quint32, int) override { }
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override
    {
        for (auto& socket : m_accepted) {
            if (socket->id() == socketId)
                socket->send(kind + 1, data, size);
        }
    }

    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    QList<QThread*> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    IfTaskScheduler* scheduler() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scheduler;
    }
    quint16 port() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_port;
    }
    bool gotFactories() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gotFactories;
    }

    bool echo = false;
    std::function<void()> duringDisconnect;

private:
    void record(const char* stage)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << stage;
        m_threads << QThread::currentThread();
        if (m_order)
            *m_order << QString("%1 %2").arg(m_name, stage);
    }

    const char* m_name;
    QStringList* m_order;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QList<QThread*> m_threads;
    IfTaskScheduler* m_scheduler = nullptr;
    IfNetworkServerFactory* m_servers = nullptr;
    bool m_gotFactories = false;
    quint16 m_port = 0;
    QIfPtr<IfNetworkServer> m_server;
    QVector<QIfPtr<IfMsgSocket>> m_accepted;
};

class NetworkManagerQtTest : public ::testing::Test
{
protected:
    void SetUp() override { app.setLog(&log); }
    QStringList infoTexts() const
    {
        QStringList texts;
        for (const FakeLog::Line& line : log.lines()) {
            EXPECT_EQ(line.source, QStringLiteral("NetworkPlugins"));
            EXPECT_EQ(line.category, QStringLiteral("Core"));
            if (!line.warning)
                texts << line.text;
        }
        return texts;
    }
    FakeLog log;
    FakeApp app;
};

TEST_F(NetworkManagerQtTest, StagesRunOnTheThreadInOrder)
{
    QStringList order;
    FakeQtNetworkPlugin a("A", &order);
    FakeQtNetworkPlugin b("B", &order);
    QNetworkManagerQt manager(&app);
    EXPECT_EQ(manager.objectName(), QStringLiteral("networkManagerQt"));
    void* asInterface = nullptr;
    EXPECT_TRUE(manager.queryInterface(IfNetworkManager::IID, &asInterface));
    EXPECT_EQ(asInterface, static_cast<IfNetworkManager*>(&manager));
    manager.addPlugin(&a);
    manager.addPlugin(&b);
    EXPECT_TRUE(order.isEmpty());

    manager.start();
    // Returns only once every plugin is initialised, with a scheduler of the thread.
    EXPECT_EQ(order, QStringList({ "A init", "B init" }));
    EXPECT_TRUE(a.gotFactories());
    auto* scheduler = dynamic_cast<QCoreTaskScheduler2*>(a.scheduler());
    ASSERT_TRUE(scheduler);
    EXPECT_EQ(scheduler->ownerThread(), &manager);
    EXPECT_EQ(a.threads().front(), &manager);

    EXPECT_TRUE(manager.connectPlugins());
    EXPECT_EQ(manager.state(), QNetworkManagerQt::StateConnected);
    EXPECT_TRUE(manager.disconnectPlugins());
    EXPECT_EQ(manager.state(), QNetworkManagerQt::StateDisconnected);
    manager.stop();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_FALSE(manager.scheduler());

    EXPECT_EQ(order,
        QStringList({ "A init", "B init", "A connect", "B connect", "B disconnect", "A disconnect", "A exit",
            "B exit" }));
    for (QThread* thread : a.threads() + b.threads())
        EXPECT_EQ(thread, &manager);
    EXPECT_EQ(infoTexts(),
        QStringList({ "Network plugin: A was added", "Network plugin: B was added",
            "Network plugin: A was initialized", "Network plugin: B was initialized",
            "Connecting network plugins...", "Network plugins connected sucessfully.",
            "Disconnecting network plugins ...", "Network plugins disconnected sucessfully.",
            "Network plugin: A exited", "Network plugin: B exited" }));
    EXPECT_TRUE(log.warnings().isEmpty());
}

TEST_F(NetworkManagerQtTest, PluginListChangesOnlyWhileStopped)
{
    FakeQtNetworkPlugin a("A");
    FakeQtNetworkPlugin late("Late");
    QNetworkManagerQt manager(&app);
    manager.addPlugin(&a);
    manager.start();
    manager.addPlugin(&late);
    manager.removePlugin(&a);
    manager.stop();
    EXPECT_TRUE(late.calls().isEmpty());
    EXPECT_EQ(a.calls(), QStringList({ "init", "exit" }));

    // Stopped: the list changes again, and the next start sees it.
    manager.removePlugin(&a);
    manager.removePlugin(&a);
    manager.addPlugin(&late);
    manager.start();
    manager.stop();
    EXPECT_EQ(a.calls(), QStringList({ "init", "exit" }));
    EXPECT_EQ(late.calls(), QStringList({ "init", "exit" }));
    EXPECT_EQ(infoTexts().filter("was deleted"), QStringList({ "Network plugin: A was deleted" }));

    QAssertCapture asserts;
    manager.addPlugin(nullptr);
    manager.removePlugin(nullptr);
    EXPECT_EQ(asserts.count(), 2);
}

TEST_F(NetworkManagerQtTest, ConnectAllTwiceWarnsAndConnectsAgain)
{
    FakeQtNetworkPlugin a("A");
    QNetworkManagerQt manager(&app);
    manager.addPlugin(&a);
    manager.start();
    QAssertCapture asserts;
    EXPECT_TRUE(manager.connectPlugins());
    EXPECT_EQ(asserts.count(), 0);
    EXPECT_TRUE(manager.connectPlugins());
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(a.calls(), QStringList({ "init", "connect", "connect" }));
    EXPECT_TRUE(manager.disconnectPlugins());
    EXPECT_TRUE(manager.disconnectPlugins());
    EXPECT_EQ(asserts.count(), 2);
    manager.stop();
}

TEST_F(NetworkManagerQtTest, ConnectWithoutThreadFails)
{
    FakeQtNetworkPlugin a("A");
    QAssertCapture asserts;
    {
        QNetworkManagerQt manager(&app);
        manager.addPlugin(&a);
        EXPECT_FALSE(manager.connectPlugins());
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_EQ(log.warnings()[0].text, QStringLiteral("Connecting error !"));
        manager.start();
        EXPECT_TRUE(manager.connectPlugins());
        manager.stop();
        // Stopped while connected: the destructor says so.
        EXPECT_EQ(asserts.count(), 0);
    }
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_TRUE(a.calls().contains("connect"));
}

// Holds whichever thread calls hold until the test releases it.
class Latch
{
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_released; });
    }
    bool holdTask()
    {
        hold();
        return true;
    }
    void waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_released = false;
};

// The closing does not wait without bound on a thread held by a plugin (its own disconnect, or an
// earlier task of its): it goes on after the wait, and each plugin is still disconnected once, on the
// thread, before it exits.
TEST_F(NetworkManagerQtTest, ADisconnectionTheThreadDoesNotReachInTimeIsLeftToIt)
{
    for (const bool inDisconnect : { true, false }) {
        SCOPED_TRACE(inDisconnect ? "held in a disconnect" : "held by an earlier task");
        log.clear();
        Latch latch;
        FakeQtNetworkPlugin a("A");
        FakeQtNetworkPlugin b("B");
        QAssertCapture asserts;
        {
            QNetworkManagerQt manager(&app);
            manager.setDisconnectWait(50);
            manager.addPlugin(&a);
            manager.addPlugin(&b);
            if (inDisconnect)
                b.duringDisconnect = [&latch] { latch.hold(); };
            manager.start();
            ASSERT_TRUE(manager.connectPlugins());
            QIfPtr<QCoreFunctionTaskBase<bool>> blocker(
                new QCoreFunctionTask0<Latch>(&latch, &Latch::holdTask));
            if (!inDisconnect) {
                ASSERT_TRUE(manager.scheduler()->queue(blocker.get()));
                latch.waitHeld();
            }
            // Returns while the thread is still held: the wait has its bound.
            EXPECT_FALSE(manager.disconnectPlugins());
            if (inDisconnect)
                latch.waitHeld();
            ASSERT_EQ(log.warnings().size(), 1);
            EXPECT_EQ(log.warnings()[0].text,
                QStringLiteral(
                    "Network plugins not disconnected within 50 ms, left to the network thread: A, B"));
            EXPECT_EQ(manager.state(), QNetworkManagerQt::StateConnected);
            latch.release();
            manager.stop();
            EXPECT_EQ(manager.state(), QNetworkManagerQt::StateDisconnected);
        }
        // The destructor found the plugins disconnected.
        EXPECT_EQ(asserts.count(), 0);
        for (FakeQtNetworkPlugin* plugin : { &a, &b })
            EXPECT_EQ(plugin->calls(), QStringList({ "init", "connect", "disconnect", "exit" }));
        EXPECT_FALSE(infoTexts().contains(QStringLiteral("Network plugins disconnected sucessfully.")));
    }
}

// The end does not wait without bound on a thread a plugin's task holds: stop returns after its wait
// with a warning naming the plugins not exited yet, and the thread is left to end alone.
TEST_F(NetworkManagerQtTest, AThreadHeldAtItsEndIsLeftWithinTheStopWait)
{
    Latch latch;
    FakeQtNetworkPlugin a("A");
    FakeQtNetworkPlugin b("B");
    QNetworkManagerQt manager(&app);
    manager.setStopWait(50);
    manager.addPlugin(&a);
    manager.addPlugin(&b);
    manager.start();
    QIfPtr<QCoreFunctionTaskBase<bool>> blocker(new QCoreFunctionTask0<Latch>(&latch, &Latch::holdTask));
    ASSERT_TRUE(manager.scheduler()->queue(blocker.get()));
    latch.waitHeld();
    EXPECT_FALSE(manager.stop());
    EXPECT_TRUE(manager.isLeft());
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_EQ(log.warnings()[0].text, QStringLiteral("Network thread not stopped within 50 ms, left running: A, B"));
    latch.release();
    ASSERT_TRUE(manager.wait(60000));
    for (FakeQtNetworkPlugin* plugin : { &a, &b })
        EXPECT_EQ(plugin->calls(), QStringList({ "init", "exit" }));
    EXPECT_TRUE(manager.stop()) << "ended meanwhile";
    EXPECT_FALSE(manager.isLeft());
}

// A plugin serves connections on the Qt thread while the test's Asio client talks to it.
TEST_F(NetworkManagerQtTest, PluginServesOnTheThread)
{
    FakeQtNetworkPlugin echo("Echo");
    echo.echo = true;
    QNetworkManagerQt manager(&app);
    manager.addPlugin(&echo);
    manager.start();
    ASSERT_TRUE(manager.connectPlugins());
    ASSERT_NE(echo.port(), 0);

    QNetTestLoop loop;
    QMsgRecorder recorder;
    QIfPtr<QMsgSocket> socket(new QMsgSocket(3, loop.io, &recorder));
    socket->connectToHost("127.0.0.1", echo.port());
    const QByteArray payload(200000, 'e');
    socket->send(10, payload.constData(), quint32(payload.size()));
    socket->send(20, nullptr, 0);
    ASSERT_TRUE(loop.waitFor([&] { return recorder.frames.size() == 2; }));
    EXPECT_EQ(recorder.frames[0].kind, 11u);
    EXPECT_EQ(recorder.frames[0].data, payload);
    EXPECT_EQ(recorder.frames[1].kind, 21u);
    socket->abort();

    EXPECT_TRUE(manager.disconnectPlugins());
    manager.stop();
}

} // namespace
