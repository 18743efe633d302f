#include "nettesting.h"
#include "qcmdsocket.h"
#include "tasks/qcoretaskscheduler2.h"
#include "qmsgsocketqt.h"
#include "qnetworkserverqt.h"
#include "qnetworksocketfactory.h"
#include "qnetworksocketfactoryqt.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeuser.h"
#include "objects/qiomanager.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {

// One side of a command connection: answers pings with twice their value and records the rest.
class CmdPeer : public IfCmdServerObserver, public IfCmdSocketObserver
{
public:
    explicit CmdPeer(const QString& userName)
        : user(new FakeUser(userName))
    {
    }
    void newConnection(quint32, IfCmdSocket* socket) override
    {
        static_cast<QCmdSocket*>(socket)->setPeerUser(peerUser());
        sockets.append(QIfPtr<IfCmdSocket>(socket));
    }
    void stateChanged(quint32, int) override { }
    void commandReceived(quint32, const QString& objectName, IfCmd* cmd) override
    {
        objectNames << objectName;
        if (auto ping = QIfPtr<IfCmd>(cmd).query<IfTestPing>())
            ping->res().echoed = qint64(ping->req().value) * 2;
        cmd->setResult(true);
    }
    void dataReceived(quint32, quint32, const char*, quint32) override { }
    void messageReceived(quint32, const QString& objectName, IfMsg* msg) override
    {
        objectNames << objectName;
        messages.append(QIfPtr<IfMsg>(msg));
    }
    QPeerUser peerUser() const
    {
        QPeerUser out;
        QPeerUser::make(user.get(), &out);
        return out;
    }

    QIfPtr<FakeUser> user;
    QVector<QIfPtr<IfCmdSocket>> sockets;
    QVector<QIfPtr<IfMsg>> messages;
    QStringList objectNames;
};

class SocketFactoryQtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerSupportTestMessages(&registry);
        registry.init(&app);
    }

    FakeApp app;
    QIoManager registry;
    QNetTestLoop loop;
    QCoreTaskScheduler2 qtScheduler;
    QNetworkSocketFactory asioSockets { nullptr, &registry, &loop.scheduler, loop.io };
    QNetworkServerFactory asioServers { nullptr, &registry, &loop.scheduler, loop.io };
    QNetworkSocketFactoryQt qtSockets { nullptr, &registry, &qtScheduler, QSslConfiguration() };
    QNetworkServerFactoryQt qtServers { nullptr, &registry, &qtScheduler, QSslConfiguration() };
};

// Commands and notifications between the stacks, both ways: the Qt command socket against the Asio
// command server and the Asio command socket against the Qt command server.
TEST_F(SocketFactoryQtTest, CommandsCrossTheStacks)
{
    struct Case
    {
        const char* what;
        IfNetworkSocketFactory* sockets;
        IfNetworkServerFactory* servers;
        bool qtClient;
    };
    const Case cases[] = {
        { "Qt client, Asio server", &qtSockets, &asioServers, true },
        { "Asio client, Qt server", &asioSockets, &qtServers, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmdPeer serverSide("remote");
        CmdPeer clientSide("server");
        QIfPtr<IfNetworkServer> server;
        ASSERT_TRUE(c.servers->create(1, &serverSide, &serverSide, server.out(), false));
        ASSERT_TRUE(server->listen("127.0.0.1", 0));
        QIfPtr<IfCmdSocket> client;
        ASSERT_TRUE(c.sockets->create(7, &clientSide, client.out(), false));
        ASSERT_TRUE(client);
        static_cast<QCmdSocket*>(client.get())->setPeerUser(clientSide.peerUser());
        client->connectToHost("127.0.0.1", server->port());
        ASSERT_TRUE(loop.waitFor(
            [&] { return client->state() == IfMsgSocket::Connected && !serverSide.sockets.isEmpty(); }));

        auto ping = createTestMessage<QTestPing>(&app);
        ping->req().value = 21;
        client->send(QStringLiteral("camera 1"), ping.get());
        ASSERT_TRUE(loop.waitFor([&] { return ping->state() != IfCmdBase::Ready; }));
        EXPECT_EQ(ping->state(), IfCmdBase::Success);
        EXPECT_EQ(ping->res().echoed, 42);
        EXPECT_EQ(serverSide.objectNames, QStringList({ "camera 1" }));

        auto notify = createTestMessage<QTestNotify>(&app);
        notify->data().code = 5;
        notify->data().text = QStringLiteral("door open");
        serverSide.sockets.front()->sendMsg(QStringLiteral("door 2"), notify.get());
        ASSERT_TRUE(loop.waitFor([&] { return clientSide.messages.size() == 1; }));
        auto received = clientSide.messages.front().query<IfTestNotify>();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->data().text, QStringLiteral("door open"));
        EXPECT_EQ(clientSide.objectNames, QStringList({ "door 2" }));
        // Whatever came from the peer carries the user of the connection.
        EXPECT_EQ(received->user(), clientSide.user.get());

        client->abort();
        for (auto& s : serverSide.sockets)
            s->abort();
        server->close();
    }
}

TEST_F(SocketFactoryQtTest, NullOutPointersAreRefused)
{
    QAssertCapture asserts;
    CmdPeer peer("x");
    EXPECT_FALSE(qtSockets.create(
        1, static_cast<IfCmdSocketObserver*>(&peer), static_cast<IfCmdSocket**>(nullptr), false));
    EXPECT_FALSE(qtSockets.create(
        1, static_cast<IfMsgSocketObserver*>(nullptr), static_cast<IfMsgSocket**>(nullptr), false));
    EXPECT_FALSE(qtServers.create(1, static_cast<IfCmdServerObserver*>(&peer), &peer, nullptr, false));
    EXPECT_EQ(asserts.count(), 3);

    // A command socket asked for TLS without a configuration is not made, and says so.
    IfCmdSocket* out = reinterpret_cast<IfCmdSocket*>(0x1);
    EXPECT_FALSE(qtSockets.create(1, &peer, &out, true));
    EXPECT_EQ(out, nullptr);
}

} // namespace
