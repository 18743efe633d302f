#include "qcmdsocket.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkcmddispatcherplugin.h"
#include "qnetworkmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakeuser.h"
#include "objects/qiomanager.h"
#include "testmessages.h"

#include <QtCore/QElapsedTimer>

#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A command server on the network thread that answers every command and counts its connections.
class ServerPlugin : public IfNetworkPlugin, public IfCmdServerObserver, public IfCmdSocketObserver
{
public:
    const char* name() const override { return "TestServer"; }
    void init(IfTaskScheduler*, IfNetworkSocketFactory*, IfNetworkServerFactory* servers) override
    {
        servers->create(1, this, this, m_server.out(), false);
        m_server->listen("127.0.0.1", 0);
        port = m_server->port();
    }
    void connect() override {}
    void disconnect() override
    {
        for (auto& s : m_sockets)
            s->abort();
        m_sockets.clear();
        m_server->close();
    }
    void exit() override { m_server.reset(); }

    void newConnection(quint32, IfCmdSocket* socket) override
    {
        QPeerUser user;
        QPeerUser::make(m_user.get(), &user);
        static_cast<QCmdSocket*>(socket)->setPeerUser(user);
        m_sockets.append(QIfPtr<IfCmdSocket>(socket));
        ++connections;
    }
    void stateChanged(quint32, int) override {}
    void commandReceived(quint32, const QString& objectName, IfCmd* cmd) override
    {
        record(objectName);
        if (!hold)
            cmd->setResult(true);
    }
    void dataReceived(quint32, quint32, const char*, quint32) override {}
    void messageReceived(quint32, const QString& objectName, IfMsg*) override { record(objectName); }

    QStringList received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    std::atomic<int> port { 0 };
    std::atomic<int> connections { 0 };
    std::atomic<bool> hold { false };

private:
    void record(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received << name;
    }

    mutable std::mutex m_mutex;
    QStringList m_received;
    QIfPtr<IfNetworkServer> m_server;
    QVector<QIfPtr<IfCmdSocket>> m_sockets;
    QIfPtr<FakeUser> m_user { new FakeUser("dispatcher") };
};

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    std::mutex m;
    std::condition_variable cv;
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerSupportTestMessages(&registry);
        registry.init(&app);
        app.setIoManager(&registry);
        app.setLog(&log);
        app.setCmdLine(&options);
    }

    QIfPtr<IfTestPing> ping(int value)
    {
        QIfPtr<IfTestPing> cmd;
        EXPECT_TRUE(registry.create(cmd.out()));
        cmd->req().value = value;
        return cmd;
    }

    FakeApp app;
    FakeLog log;
    FakeCmdLine options;
    QIoManager registry;
};

TEST_F(DispatcherTest, ItemsGoRoundRobin)
{
    QNetworkCmdDispatcher dispatcher(&app);
    ASSERT_EQ(dispatcher.queueCount(), 2);
    QVector<QIfPtr<IfTestPing>> cmds;
    QAssertCapture asserts;
    for (int k = 0; k < 4; ++k) {
        cmds << ping(k);
        dispatcher.post(QString::number(k), cmds.back().get(), "127.0.0.1", 1, {}, {}, 1000, 0, 0);
        // Refused without taking a turn.
        dispatcher.post("none", nullptr, "127.0.0.1", 1, {}, {}, 1000, 0, 0);
    }
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(msg)"));
    EXPECT_EQ(dispatcher.take(0).objectName, QStringLiteral("0"));
    EXPECT_EQ(dispatcher.take(1).objectName, QStringLiteral("1"));
    EXPECT_EQ(dispatcher.take(0).objectName, QStringLiteral("2"));
    EXPECT_EQ(dispatcher.take(1).objectName, QStringLiteral("3"));
    EXPECT_FALSE(dispatcher.hasItems(0));

    options.set("networkCmdQueues", 0);
    QNetworkCmdDispatcher single(&app);
    EXPECT_EQ(single.queueCount(), 1);
}

class DispatcherNetworkTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        manager.reset(new QNetworkManager(&app));
        app.setNetwork(manager.get());
        manager->addPlugin(&server);
        dispatcher.reset(new QNetworkCmdDispatcher(&app));
        manager->start();
        ASSERT_NE(server.port.load(), 0);
        ASSERT_TRUE(manager->connectPlugins());
    }
    void TearDown() override
    {
        manager->disconnectPlugins();
        manager->stop();
        dispatcher.reset();
        manager.reset();
    }

    ServerPlugin server;
    std::unique_ptr<QNetworkManager> manager;
    std::unique_ptr<QNetworkCmdDispatcher> dispatcher;
};

TEST_F(DispatcherNetworkTest, EachItemGetsItsOwnConnection)
{
    QVector<QIfPtr<IfTestPing>> cmds;
    for (int k = 0; k < 5; ++k) {
        cmds << ping(k);
        dispatcher->post(QString("obj%1").arg(k), cmds.back().get(), "127.0.0.1", server.port, {}, {}, 10000, 0, 0);
    }
    for (auto& cmd : cmds)
        ASSERT_TRUE(waitUntil([&] { return cmd->isFinished(); }));
    for (auto& cmd : cmds)
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(server.connections.load(), 5);
    EXPECT_EQ(server.received().size(), 5);
    EXPECT_TRUE(log.contains("Queue 0:Connecting ..."));
    EXPECT_TRUE(log.contains("Queue 1:Sending command `TestPing` to `obj1` ..."));
}

TEST_F(DispatcherNetworkTest, FailuresEndTheirItemAndTheQueueGoesOn)
{
    auto refused = ping(1);
    auto withUser = ping(2);
    auto good = ping(3);
    QIfPtr<IfTestNotify> note;
    ASSERT_TRUE(registry.create(note.out()));
    // A port nobody listens on: one the system handed out and that was given back at once.
    int closedPort = 0;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, { boost::asio::ip::make_address("127.0.0.1"), 0 });
        closedPort = probe.local_endpoint().port();
    }
    dispatcher->post("a", refused.get(), "127.0.0.1", closedPort, {}, {}, 10000, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return refused->isFinished(); }));
    EXPECT_EQ(refused->state(), IfCmdBase::CommunicationError);

    dispatcher->post("b", withUser.get(), "127.0.0.1", server.port, "admin", "secret", 10000, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return withUser->isFinished(); }));
    // This engine's registry has no login message: the connection ends instead of sending the item
    // without the login it asks for.
    EXPECT_EQ(withUser->state(), IfCmdBase::CommunicationError);

    dispatcher->post("n", note.get(), "127.0.0.1", server.port, {}, {}, 10000, 0, 0);
    dispatcher->post("c", good.get(), "127.0.0.1", server.port, {}, {}, 10000, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return good->isFinished(); }));
    EXPECT_EQ(good->state(), IfCmdBase::Success);
    // Each item has its own connection, so the two may reach the server in either order; the notice
    // has no reply to wait for.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() >= 2; }));
    QStringList received = server.received();
    received.sort();
    EXPECT_EQ(received, QStringList({ "c", "n" }));
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(DispatcherNetworkTest, DisconnectEndsItemsInFlight)
{
    server.hold = true;
    auto cmd = ping(1);
    dispatcher->post("a", cmd.get(), "127.0.0.1", server.port, {}, {}, 600000, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 1; }));
    EXPECT_FALSE(cmd->isFinished());
    manager->disconnectPlugins();
    ASSERT_TRUE(waitUntil([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::CommunicationError);
    ASSERT_TRUE(manager->connectPlugins());
}

} // namespace
