#include "qnetworkmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"

#include <QtCore/QThread>

#include <boost/asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Records each stage with the thread it ran on.
class FakeNetworkPlugin : public IfNetworkPlugin
{
public:
    explicit FakeNetworkPlugin(const char* name) : m_name(name) {}
    const char* name() const override { return m_name; }
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override
    {
        record("init");
        gotScheduler = scheduler;
        gotFactories = sockets && servers;
    }
    void connect() override { record("connect"); }
    void disconnect() override { record("disconnect"); }
    void exit() override
    {
        if (duringExit)
            duringExit();
        record("exit");
    }

    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    QThread* lastThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }

    IfTaskScheduler* gotScheduler = nullptr;
    bool gotFactories = false;
    QStringList* order = nullptr;
    std::function<void()> duringExit;

private:
    void record(const char* stage)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << stage;
        m_thread = QThread::currentThread();
        if (order)
            *order << QString("%1 %2").arg(m_name, stage);
    }

    const char* m_name;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QThread* m_thread = nullptr;
};

class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { app.setLog(&log); }
    FakeLog log;
    FakeApp app;
};

TEST_F(NetworkManagerTest, StagesRunOnTheNetworkThreadInOrder)
{
    QStringList order;
    FakeNetworkPlugin a("A");
    FakeNetworkPlugin b("B");
    a.order = &order;
    b.order = &order;
    QNetworkManager manager(&app);
    EXPECT_EQ(manager.objectName(), QStringLiteral("networkManager"));
    manager.addPlugin(&a);
    manager.addPlugin(&b);
    EXPECT_TRUE(a.calls().isEmpty());

    manager.start();
    EXPECT_EQ(a.calls(), QStringList({ "init" }));
    EXPECT_EQ(a.lastThread(), &manager);
    EXPECT_EQ(a.gotScheduler, manager.scheduler());
    EXPECT_TRUE(a.gotFactories);

    EXPECT_TRUE(manager.connectPlugins());
    EXPECT_EQ(manager.state(), QNetworkManager::StateConnected);
    // Added while connected: initialised and connected at once.
    FakeNetworkPlugin c("C");
    manager.addPlugin(&c);
    EXPECT_EQ(c.calls(), QStringList({ "init", "connect" }));
    manager.removePlugin(&c);
    EXPECT_EQ(c.calls(), QStringList({ "init", "connect", "disconnect", "exit" }));

    EXPECT_TRUE(manager.disconnectPlugins());
    manager.stop();
    EXPECT_EQ(order,
        QStringList({ "A init", "B init", "A connect", "B connect", "B disconnect", "A disconnect", "A exit",
            "B exit" }));
    EXPECT_EQ(b.lastThread(), &manager);
    EXPECT_TRUE(log.contains("Network plugins connected sucessfully."));
    EXPECT_TRUE(log.contains("Network plugin was initialized"));
    EXPECT_TRUE(log.contains("Network plugins disconnected sucessfully."));
}

TEST_F(NetworkManagerTest, StopDropsTasksThatHadNotRun)
{
    QNetworkManager manager(&app);
    manager.start();
    std::atomic<int> ran { 0 };
    struct Count : QRefCounted<IfTask>
    {
        std::atomic<int>* counter;
        bool queryInterface(const QGuid&, void**) override { return false; }
        void run() override { ++*counter; }
    };
    auto* late = new Count;
    late->counter = &ran;
    QIfPtr<IfTask> hold(late);
    manager.scheduler()->schedule(600000, late);
    manager.stop();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(hold->refCount(), 1);
}

// The end does not wait without bound on a thread held by a plugin's exit: stop returns after its
// wait with a warning naming the plugins not exited yet, and the thread ends alone once let go.
TEST_F(NetworkManagerTest, AThreadHeldAtItsEndIsLeftWithinTheStopWait)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool released = false;
    FakeNetworkPlugin b("B");
    FakeNetworkPlugin a("A");
    b.duringExit = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return released; });
    };
    QNetworkManager manager(&app);
    manager.setStopWait(50);
    manager.addPlugin(&b);
    manager.addPlugin(&a);
    manager.start();
    EXPECT_FALSE(manager.stop());
    EXPECT_TRUE(manager.isLeft());
    const QList<FakeLog::Line> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].text, QStringLiteral("Network thread not stopped within 50 ms, left running: B, A"));
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    condition.notify_all();
    ASSERT_TRUE(manager.wait(60000));
    EXPECT_EQ(a.calls(), QStringList({ "init", "exit" }));
}

// The engine's end that comes without its disconnection (its watchdog's, over a GUI thread a frozen X
// server holds before the GUI disconnects): what a connected plugin waits for (a recorder's socket read,
// here a timer of an hour) would keep the I/O loop running for ever and the thread past its stop wait.
// The stop disconnects the plugins on the thread first: the wait ends, the plugins exit, the thread ends.
TEST_F(NetworkManagerTest, AStopWhileConnectedDisconnectsThePluginsOnItsThreadFirst)
{
    QNetworkManager* manager = new QNetworkManager(&app);
    std::unique_ptr<boost::asio::steady_timer> wait;
    struct Waiting : FakeNetworkPlugin
    {
        using FakeNetworkPlugin::FakeNetworkPlugin;
        std::function<void()> onConnect, onDisconnect;
        void connect() override
        {
            FakeNetworkPlugin::connect();
            onConnect();
        }
        void disconnect() override
        {
            onDisconnect();
            FakeNetworkPlugin::disconnect();
        }
    } plugin("Kols");
    plugin.onConnect = [&] {
        wait = std::make_unique<boost::asio::steady_timer>(manager->ioContext(), std::chrono::hours(1));
        wait->async_wait([](const boost::system::error_code&) {});
    };
    plugin.onDisconnect = [&] { wait->cancel(); };
    manager->setStopWait(20000);
    manager->addPlugin(&plugin);
    manager->start();
    ASSERT_TRUE(manager->connectPlugins());
    EXPECT_TRUE(manager->stop()) << log.warnings().value(0).text.toStdString();
    EXPECT_FALSE(manager->isLeft());
    EXPECT_EQ(plugin.calls(), QStringList({ "init", "connect", "disconnect", "exit" }));
    EXPECT_EQ(plugin.lastThread(), manager);
    wait.reset();
    delete manager;
}

TEST_F(NetworkManagerTest, MisuseIsReportedNotHung)
{
    QAssertCapture asserts;
    QNetworkManager manager(&app);
    manager.addPlugin(nullptr);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(plugin != 0)"));
    FakeNetworkPlugin a("A");
    manager.removePlugin(&a);
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_plugins.removeOne(plugin))"));
    // Not started: connecting cannot be done, and says so.
    EXPECT_FALSE(manager.connectPlugins());
    EXPECT_TRUE(log.contains("Connecting error !"));
}

} // namespace
