#include "qcentralserverconnection.h"

#include "clientengine.h"
#include "fakecentralserver.h"
#include "fakecmdline.h"
#include "ifnotify.h"
#include "krb5realm.h"
#include "quserex.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Every state the connection reports through its notifier (called on the network thread).
class StateLog : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject*, int value) override
    {
        // Reading the state back from the network thread must not wait for a caller of
        // connectToServer, which waits for that thread.
        const int readBack = connection ? connection->state() : value;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.append(value);
        m_readBack.append(readBack);
        return true;
    }
    QVector<int> readBack()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_readBack;
    }
    IfCentralServerConnection* connection = nullptr;
    int last()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states.isEmpty() ? -1 : m_states.last();
    }
    QVector<int> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_states, QVector<int>());
    }

private:
    std::mutex m_mutex;
    QVector<int> m_states;
    QVector<int> m_readBack;
};

class CentralServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(central.start());
        central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
        central.addAccount(QStringLiteral("op"), central.serverUser(QStringLiteral("op-pw"), QStringLiteral("srv1")));
        FakeCentralServer::Account blocked = central.administrator(QStringLiteral("b-pw"));
        blocked.blocked = true;
        central.addAccount(QStringLiteral("blocked"), blocked);
        ASSERT_TRUE(plugin.init(&client.app, QString()));
        client.start();
        ASSERT_TRUE(plugin.client());
        plugin.client()->setReconnectInterval(3600000);
        states->connection = &plugin;
        ASSERT_TRUE(plugin.stateNotifier()->connect(states.get(), nullptr));
    }
    void TearDown() override
    {
        plugin.stateNotifier()->disconnect(states.get(), nullptr);
        plugin.stop();
        plugin.exit();
        client.stop();
        central.stop();
    }
    bool connectAs(const QString& login, const QString& password, int authType = 0)
    {
        plugin.connectToServer(central.address(), central.port(), login, password, authType);
        int state = -1;
        // The state is set before its notification reaches the log from the network thread: the
        // wait is over when both are there, so a later take() sees no notification of this one.
        return waitUntil([&] {
            state = plugin.state();
            return state == IfCmdClient::Connected || state == IfCmdClient::Error;
        }) && waitUntil([&] { return states->last() == state; });
    }
    // What the client's configuration object holds now (the password is never read back).
    QNetClientInfo clientInfo()
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(client.objects.object(QStringLiteral("object.ces.cmdClient..centralServer"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        IfNetGetCmdClientInfo* cmd = nullptr;
        EXPECT_TRUE(client.io.create(&cmd));
        const QIfPtr<IfNetGetCmdClientInfo> held = QIfPtr<IfNetGetCmdClientInfo>::adopt(cmd);
        proxy->send(cmd);
        EXPECT_TRUE(QCmdWait::execute(cmd, nullptr, 10000, true));
        return cmd->res().info;
    }
    QIfPtr<QUserEx> user()
    {
        QUserEx* raw = nullptr;
        EXPECT_TRUE(plugin.user(&raw));
        return QIfPtr<QUserEx>::adopt(raw);
    }

    FakeCentralServer central;
    ClientEngine client;
    QCentralServerConnection plugin { QStringLiteral("centralServer") };
    QIfPtr<StateLog> states { new StateLog };
};

} // namespace

TEST_F(CentralServerConnectionTest, ConnectsWithStatesRelayAccountAndUser)
{
    EXPECT_EQ(plugin.name(), QStringLiteral("CentralServerConnection"));
    IfCentralServerConnection* asked = nullptr;
    EXPECT_TRUE(plugin.queryInterface(IfCentralServerConnection::IID, reinterpret_cast<void**>(&asked)));
    EXPECT_EQ(asked, static_cast<IfCentralServerConnection*>(&plugin));
    // The client reconnects 3000 ms after a lost connection unless told otherwise.
    EXPECT_EQ(QCentralServerCmdClient(&client.app).reconnectInterval(), 3000);

    ASSERT_TRUE(connectAs(QStringLiteral("boss"), QStringLiteral("boss-pw")));
    ASSERT_EQ(plugin.state(), IfCmdClient::Connected) << plugin.errorString().toStdString();
    // NetSetCmdClientInfo first resets the client (0), then 1 to 4.
    EXPECT_EQ(states->take(), (QVector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(states->readBack(), (QVector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(plugin.error(), 0);
    EXPECT_EQ(plugin.address(), central.address());
    EXPECT_EQ(plugin.port(), central.port());
    EXPECT_EQ(plugin.relayAddress(), central.address());
    EXPECT_EQ(plugin.relayPort(), central.port() + 1);
    EXPECT_EQ(plugin.login(), QStringLiteral("boss"));
    EXPECT_EQ(plugin.password(), QStringLiteral("boss-pw"));
    EXPECT_EQ(plugin.loginData().authType, 0);
    EXPECT_EQ(clientInfo().enabled, true);
    // The administrator of "centralServer" administers every server.
    const QIfPtr<QUserEx> boss = user();
    ASSERT_TRUE(boss);
    EXPECT_EQ(boss->login(), QStringLiteral("boss"));
    EXPECT_TRUE(boss->isAdmin(QStringLiteral("centralServer")));
    EXPECT_TRUE(boss->isAdmin(QStringLiteral("srv9")));
    EXPECT_EQ(boss->group()->name(), QStringLiteral("Administrators"));
    // The password reaches neither log.
    EXPECT_FALSE(client.log.contains(QStringLiteral("boss-pw")));
    EXPECT_FALSE(central.log().contains(QStringLiteral("boss-pw")));

    plugin.disconnectFromServer();
    EXPECT_EQ(plugin.state(), IfCmdClient::Disconnected);
    EXPECT_EQ(plugin.relayAddress(), QString());
    EXPECT_EQ(plugin.relayPort(), 0);
    EXPECT_EQ(plugin.address(), QString());
    EXPECT_EQ(plugin.port(), 0);
    EXPECT_EQ(clientInfo().port, 0);
    EXPECT_EQ(clientInfo().enabled, false);
    // The user of a closed connection has no rights.
    EXPECT_FALSE(user()->isAdmin(QStringLiteral("centralServer")));
}

TEST_F(CentralServerConnectionTest, AUserOfOneServerHasRightsThereOnly)
{
    ASSERT_TRUE(connectAs(QStringLiteral("op"), QStringLiteral("op-pw")));
    ASSERT_EQ(plugin.state(), IfCmdClient::Connected);
    const QIfPtr<QUserEx> op = user();
    EXPECT_TRUE(op->isAdmin(QStringLiteral("srv1")));
    EXPECT_TRUE(op->hasAccess(QStringLiteral("srv1")));
    EXPECT_FALSE(op->isAdmin(QStringLiteral("centralServer")));
    EXPECT_FALSE(op->isAdmin(QStringLiteral("srv2")));
    EXPECT_FALSE(op->hasAccess(QStringLiteral("srv2")));
}

TEST_F(CentralServerConnectionTest, ASecondConnectReplacesTheSettingsWithoutDisabling)
{
    ASSERT_TRUE(connectAs(QStringLiteral("op"), QStringLiteral("op-pw")));
    ASSERT_EQ(plugin.state(), IfCmdClient::Connected);
    states->take();
    ASSERT_TRUE(connectAs(QStringLiteral("boss"), QStringLiteral("boss-pw")));
    ASSERT_EQ(plugin.state(), IfCmdClient::Connected);
    EXPECT_EQ(plugin.login(), QStringLiteral("boss"));
    EXPECT_TRUE(user()->isAdmin(QStringLiteral("centralServer")));
    // The client went from one login straight to the next: reset (0), then connecting again.
    EXPECT_EQ(states->take(), (QVector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(central.authorizeCalls(), 2);
}

TEST_F(CentralServerConnectionTest, DisconnectWithoutAConnectionStillDisablesTheClient)
{
    plugin.disconnectFromServer();
    const QNetClientInfo info = clientInfo();
    EXPECT_EQ(info.port, 0);
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(plugin.state(), IfCmdClient::Disconnected);
    EXPECT_EQ(plugin.relayPort(), 0);
}

TEST_F(CentralServerConnectionTest, RefusedLoginsReportTheirError)
{
    struct Case
    {
        const char* name;
        QString login;
        QString password;
        int error;
        QString text;
    };
    const Case cases[] = {
        { "wrong password", QStringLiteral("boss"), QStringLiteral("nope"), 2,
            QStringLiteral("Authorization failed!") },
        { "unknown account", QStringLiteral("ghost"), QStringLiteral("x"), 2,
            QStringLiteral("Authorization failed!") },
        { "blocked", QStringLiteral("blocked"), QStringLiteral("b-pw"), 3, QStringLiteral("User blocked!") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        central.advanceClock(600000); // past the back-off of the case before
        ASSERT_TRUE(connectAs(c.login, c.password));
        EXPECT_EQ(plugin.state(), IfCmdClient::Error);
        EXPECT_EQ(plugin.error(), c.error);
        EXPECT_EQ(plugin.errorString(), c.text);
        // Nothing of a refused login is kept.
        EXPECT_TRUE(user()->login().isEmpty());
        plugin.disconnectFromServer();
    }
}

TEST_F(CentralServerConnectionTest, ADroppedConnectionIsMadeAgain)
{
    plugin.client()->setReconnectInterval(30);
    ASSERT_TRUE(connectAs(QStringLiteral("boss"), QStringLiteral("boss-pw")));
    ASSERT_EQ(plugin.state(), IfCmdClient::Connected);
    states->take();
    central.drop();
    // The state is set before its notice reaches the observer on the network thread.
    ASSERT_TRUE(waitUntil([&] {
        return central.authorizeCalls() == 2 && plugin.state() == IfCmdClient::Connected
            && states->last() == IfCmdClient::Connected;
    }));
    const QVector<int> seen = states->take();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.mid(seen.size() - 4), (QVector<int> { 1, 2, 3, 4 }));
    EXPECT_TRUE(user()->isAdmin(QStringLiteral("centralServer")));
}

TEST_F(CentralServerConnectionTest, StopDisablesTheClientBeforeExitRemovesIt)
{
    ASSERT_TRUE(connectAs(QStringLiteral("boss"), QStringLiteral("boss-pw")));
    plugin.stop();
    EXPECT_EQ(plugin.state(), IfCmdClient::Disconnected);
    EXPECT_FALSE(clientInfo().enabled);
    // Exit with the observer still reading the state back on the network thread.
    plugin.exit();
    EXPECT_EQ(plugin.client(), nullptr);
    EXPECT_EQ(plugin.state(), IfCmdClient::Disconnected);
    // Without its proxy the connection only forgets the endpoint.
    plugin.connectToServer(central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
    EXPECT_EQ(plugin.address(), QString());
    // TearDown runs stop and exit again: both are harmless now.
    ASSERT_TRUE(plugin.init(&client.app, QString()));
    ASSERT_TRUE(plugin.client());
    plugin.stateNotifier()->connect(states.get(), nullptr);
}

TEST_F(CentralServerConnectionTest, DomainLoginAgainstTheRealm)
{
    const QString missing = QKrb5Realm::missingTools();
    if (!missing.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "Kerberos tools missing: " << missing.toStdString();
    QKrb5Realm realm;
    QString error;
    ASSERT_TRUE(realm.start(&error)
        && realm.addPrincipal(QStringLiteral("alice"), QStringLiteral("a-Secret1"), &error)
        && realm.addServicePrincipal(QStringLiteral("svc"), &error)
        && realm.kinitPassword(QStringLiteral("alice"), QStringLiteral("a-Secret1"), &error))
        << error.toStdString() << realm.kdcLog().toStdString();
    FakeCmdLine options { { QStringLiteral("domainAuth.authType"), QStringLiteral("Kerberos") },
        { QStringLiteral("domainAuth.userPrincipalName"), QStringLiteral("svc@") + realm.realm() } };
    central.app()->setCmdLine(&options);
    client.app.setCmdLine(&options);
    FakeCentralServer::Account alice = central.serverUser(QString(), QStringLiteral("srv1"));
    alice.domain = true;
    central.addAccount(QStringLiteral("alice"), alice);

    ASSERT_TRUE(connectAs(QString(), QString(), 1));
    EXPECT_EQ(plugin.state(), IfCmdClient::Connected) << plugin.errorString().toStdString();
    EXPECT_EQ(central.lastAuthType(), 1);
    EXPECT_EQ(plugin.loginData().authType, 1);
    EXPECT_EQ(user()->login(), QStringLiteral("alice"));
    EXPECT_TRUE(user()->isAdmin(QStringLiteral("srv1")));
    plugin.disconnectFromServer();
    central.app()->setCmdLine(nullptr);
    client.app.setCmdLine(nullptr);
}

// Destroyed without stop or exit while the network thread runs, connected: the plugin takes its
// client out of the network manager first, so that the manager's later disconnection of its plugins
// does not reach a client that is gone (the sanitizer build sees a use after free otherwise).
TEST(CentralServerConnectionLifetime, DestructionWithoutExitLeavesTheNetworkManager)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ClientEngine client;
    auto plugin = std::make_unique<QCentralServerConnection>(QStringLiteral("centralServer"));
    ASSERT_TRUE(plugin->init(&client.app, QString()));
    client.start();
    plugin->client()->setReconnectInterval(3600000);
    plugin->connectToServer(central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
    ASSERT_TRUE(waitUntil([&] { return plugin->state() == IfCmdClient::Connected; }));
    plugin.reset();
    // The manager disconnects what it still holds, then its thread ends.
    client.stop();
    central.stop();
}
