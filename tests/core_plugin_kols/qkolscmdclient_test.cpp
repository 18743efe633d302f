#include "cmdengines.h"

#include "assertcapture.h"
#include "qkolscmdclient.h"

#include <gtest/gtest.h>

using namespace cmdtest;

namespace {

QKolsServerAddress address(quint16 port, const QString& password = QStringLiteral("pw"))
{
    QKolsServerAddress a;
    a.address = QStringLiteral("127.0.0.1");
    a.port = port;
    a.login = QStringLiteral("operator");
    a.password = password;
    return a;
}

// A second engine whose device "north" has one analytics object, served by a command server.
class KolsCmdClientTest : public ::testing::Test
{
protected:
    KolsCmdClientTest()
    {
        IfDeviceInfo* created = nullptr;
        served.devices.device(QStringLiteral("north"), &created);
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        device->loadSchema(QStringLiteral("<device><config object=\"object.vca\"/></device>"));
        vca = std::make_unique<devicetest::Provider>(&loop.scheduler, &served.objects, QStringLiteral("object.vca..north"));
        server.addUser(QStringLiteral("operator"), QStringLiteral("pw"));
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop.scheduler, &serverSockets, &serverServers);
        server.connect();
        local.objects.setCreateOnLookup(true);
    }
    ~KolsCmdClientTest() override
    {
        if (client) {
            client->disconnect();
            client->exit();
        }
        server.disconnect();
        server.exit();
        vca.reset();
        loop.spin(5);
    }
    void make(const QString& id, const QKolsServerAddress& a)
    {
        client = std::make_unique<QKolsCmdClient>(&local.app, id, a);
        client->setReconnectInterval(20);
        client->init(&loop.scheduler, &clientSockets, nullptr);
    }

    QNetTestLoop loop;
    CmdEngine served;
    CmdEngine local;
    QIfPtr<IfDeviceInfo> device;
    std::unique_ptr<devicetest::Provider> vca;
    QNetworkSocketFactory serverSockets { &served.log, &served.io, &loop.scheduler, loop.io };
    QNetworkServerFactory serverServers { &served.log, &served.io, &loop.scheduler, loop.io };
    QNetworkSocketFactory clientSockets { &local.log, &local.io, &loop.scheduler, loop.io };
    TestCmdServer server { &served.app, QStringLiteral("north"), QString() };
    std::unique_ptr<QKolsCmdClient> client;
};

} // namespace

TEST_F(KolsCmdClientTest, MirrorsTheServerAsTheDeviceOfItsIdentifier)
{
    make(QStringLiteral("north.12"), address(server.boundPort()));
    EXPECT_STREQ(client->name(), "KolsCmdClient");
    ASSERT_TRUE(client->deviceClient());
    EXPECT_EQ(client->deviceClient()->deviceId(), QStringLiteral("north"));
    EXPECT_EQ(client->deviceClient()->id(), QStringLiteral(".12"));
    EXPECT_FALSE(client->isRunning());
    EXPECT_EQ(client->stateText(), QStringLiteral("Closed"));

    client->connect();
    EXPECT_TRUE(client->isRunning());
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfCmdClient::Connected; }))
        << client->statusText().toStdString();
    EXPECT_EQ(client->stateText(), QStringLiteral("Connected"));
    EXPECT_EQ(server.lastCredentials.authType, 0) << "password login";

    // The mirror of the served object lives on the local device north.12 and carries commands there.
    QIfPtr<FakeObjectProxy> mirror;
    ASSERT_TRUE(loop.waitFor([&] {
        mirror = local.objects.proxy(QStringLiteral("object.vca..north.12"));
        return bool(mirror);
    }));
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    ping->req().value = 8;
    mirror->consumer()->send(ping.get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->res().echoed, 16);

    client->disconnect();
    EXPECT_FALSE(client->isRunning());
    EXPECT_EQ(client->stateText(), QStringLiteral("Closed"));
}

TEST_F(KolsCmdClientTest, AnAddressSetBeforeConnectIsTheOneUsed)
{
    make(QStringLiteral("north.12"), address(1));
    client->setServerAddress(address(server.boundPort()));
    EXPECT_EQ(client->state(), IfCmdClient::Disconnected) << "only stored";
    EXPECT_EQ(client->serverAddress().port, server.boundPort());
    EXPECT_EQ(client->serverAddress().password, QStringLiteral("pw"));
    client->connect();
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfCmdClient::Connected; }));

    // While running, a change restarts the connection at once with the new values, and the restarted
    // client still reconnects by itself after a failure.
    QAssertCapture asserts;
    const int before = server.authorizeCalls;
    client->setServerAddress(address(server.boundPort(), QStringLiteral("wrong")));
    ASSERT_TRUE(loop.waitFor([&] { return server.authorizeCalls > before && client->state() == IfCmdClient::Error; }));
    EXPECT_FALSE(client->stateText().isEmpty());
    EXPECT_NE(client->stateText(), QStringLiteral("Connected"));
    EXPECT_EQ(client->stateText(), client->statusText()) << "the client's own error text";
    ASSERT_TRUE(loop.waitFor([&] { return client->state() != IfCmdClient::Error; }));
    EXPECT_FALSE(asserts.contains(QStringLiteral("Q_VERIFY(m_task && m_scheduler)")));
}

TEST_F(KolsCmdClientTest, IdentifiersOtherThanTwoTokens)
{
    struct Case
    {
        const char* id;
        const char* prefix;
        const char* suffix;
        bool asserts;
    };
    const Case cases[] = {
        { "north.12", "north", ".12", false },
        { "north.12.3", "north", ".12", true },
        { "north", "north", ".", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAssertCapture asserts;
        QKolsCmdClient k(&local.app, QString::fromLatin1(c.id), address(1));
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(tokens.size() == 2)")), c.asserts);
        EXPECT_EQ(QKolsCmdClient::devicePrefix(QString::fromLatin1(c.id)), QString::fromLatin1(c.prefix));
        EXPECT_EQ(QKolsCmdClient::deviceSuffix(QString::fromLatin1(c.id)), QString::fromLatin1(c.suffix));
    }
}

TEST_F(KolsCmdClientTest, StateTexts)
{
    make(QStringLiteral("north.12"), address(1));
    struct Case
    {
        int state;
        const char* text;
    };
    const Case cases[] = { { IfCmdClient::Disconnected, "Closed" }, { IfCmdClient::Connecting, "Connecting..." },
        { IfCmdClient::Logging, "Logging in..." }, { IfCmdClient::Initializing, "Logging in..." },
        { IfCmdClient::Connected, "Connected" }, { IfCmdClient::Error, "own error" } };
    for (const Case& c : cases) {
        client->setState(c.state, c.state == IfCmdClient::Error ? IfCmdClient::NetworkError : IfCmdClient::NoError,
            QStringLiteral("own error"));
        EXPECT_EQ(client->stateText(), QString::fromLatin1(c.text)) << c.state;
    }
}
