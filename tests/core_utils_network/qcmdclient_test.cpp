#include "cmdengines.h"

#include "assertcapture.h"
#include "fakecmdline.h"
#include "fakemsgsocket.h"
#include "ifnotify.h"
#include "krb5realm.h"
#include "qbinio.h"
#include "qcmdclient.h"
#include "qcmdservermsgbuffers.h"
#include "qcmdsocket.h"
#include "requiretool.h"

#include <gtest/gtest.h>

using namespace cmdtest;
using devicetest::Subscriber;

namespace {

// Records every state the client reports, with the state it reads back from inside the call.
class StateRecorder : public QRefCounted<IfCallback>
{
public:
    explicit StateRecorder(IfCmdClient* client)
        : m_client(client)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* parameter, int value) override
    {
        QIfPtr<IfNotifyParamStatus> status = QIfPtr<IfUnknownObject>(parameter).query<IfNotifyParamStatus>();
        states.append(value);
        texts.append(status ? status->text() : QStringLiteral("<none>"));
        // Reading back from the observer would deadlock if the client fired under its lock.
        readBack.append(m_client->state());
        return true;
    }
    QVector<int> states;
    QStringList texts;
    QVector<int> readBack;

private:
    IfCmdClient* const m_client;
};

class CmdClientTest : public ::testing::Test
{
protected:
    CmdClientTest()
    {
        server.addUser(QStringLiteral("operator"), QStringLiteral("pw"));
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.setClock([this] { return m_now; });
        server.init(&loop.scheduler, &serverSockets, &serverServers);
        server.connect();
        client.setReconnectInterval(20);
        client.setServer(QStringLiteral("127.0.0.1"), server.boundPort());
        client.setCredentials(QStringLiteral("operator"), QStringLiteral("pw"), 0);
        client.setEnabled(true);
        client.init(&loop.scheduler, &clientSockets, nullptr);
        client.notifier()->connect(states.get(), nullptr);
        clientEngine.objects.setCreateOnLookup(true);
    }
    ~CmdClientTest() override
    {
        client.notifier()->disconnect(states.get(), nullptr);
        client.exit();
        server.disconnect();
        server.exit();
        loop.spin(5);
    }

    bool waitForState(int state)
    {
        return loop.waitFor([&] { return client.state() == state; });
    }
    QIfPtr<FakeObjectProxy> mirror(const QString& peerName)
    {
        QString local = peerName;
        return clientEngine.objects.proxy(local.replace(QStringLiteral("srv1"), QStringLiteral("srv1#a")));
    }

    QNetTestLoop loop;
    qint64 m_now = 1000000;
    ServedEngine served { &loop.scheduler };
    CmdEngine clientEngine;
    QNetworkSocketFactory serverSockets { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    QNetworkServerFactory serverServers { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    QNetworkSocketFactory clientSockets { &clientEngine.log, &clientEngine.io, &loop.scheduler, loop.io };
    TestCmdServer server { &served.engine.app, QStringLiteral("srv1"), QString() };
    QCmdClient client { &clientEngine.app, QStringLiteral("#a"), QStringLiteral("srv1"), QString(), true };
    QIfPtr<StateRecorder> states { new StateRecorder(&client) };
};

} // namespace

TEST_F(CmdClientTest, PasswordLoginMirrorsTheDeviceAndCarriesCommands)
{
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected)) << client.statusText().toStdString();
    EXPECT_EQ(states->states, (QVector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(states->readBack, states->states);
    EXPECT_EQ(server.lastCredentials.login, QStringLiteral("operator"));
    EXPECT_EQ(server.lastCredentials.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.loginStatusData().message, QStringLiteral("welcome operator"));
    EXPECT_TRUE(client.userRecord().login.isEmpty());
    // The password stays out of the log of both ends.
    EXPECT_FALSE(served.engine.log.contains(QStringLiteral("pw")));
    EXPECT_FALSE(clientEngine.log.contains(QStringLiteral("pw")));

    ASSERT_TRUE(loop.waitFor([&] { return bool(mirror(QStringLiteral("object.vca..srv1"))); }));
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    ping->req().value = 21;
    mirror(QStringLiteral("object.vca..srv1"))->consumer()->send(ping.get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->state(), IfCmdBase::Success);
    EXPECT_EQ(ping->res().echoed, 42);
    // The served object saw the command as coming from the logged-in user at the client's address.
    bool seen = false;
    for (const devicetest::Seen& s : served.vca->seen()) {
        if (s.type == QByteArray("TestPing") && s.value == 21) {
            seen = true;
            EXPECT_EQ(s.user, server.users.value(QStringLiteral("operator")).get());
            EXPECT_EQ(s.address, QStringLiteral("127.0.0.1"));
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(CmdClientTest, NotificationsAreFilteredForTheClientsUser)
{
    server.users.value(QStringLiteral("operator"))->grant(QStringLiteral("srv1"), QStringLiteral("basic"));
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected));
    ASSERT_TRUE(loop.waitFor([&] { return bool(mirror(QStringLiteral("object.vca..srv1"))); }));
    Subscriber subscriber(mirror(QStringLiteral("object.vca..srv1"))->messageNotifier());

    QIfPtr<RightFilter> basic(new RightFilter(QStringLiteral("basic")));
    QIfPtr<RightFilter> secret(new RightFilter(QStringLiteral("secret")));
    served.publish(QStringLiteral("object.vca..srv1"), notification(1, secret.get()).get());
    served.publish(QStringLiteral("object.vca..srv1"), notification(2, basic.get()).get());
    served.publish(QStringLiteral("object.vca..srv1"), notification(3).get());
    ASSERT_TRUE(loop.waitFor([&] {
        for (const devicetest::Seen& s : subscriber.seen())
            if (s.value == 3)
                return true;
        return false;
    }));
    QVector<int> codes;
    for (const devicetest::Seen& s : subscriber.seen()) {
        codes.append(s.value);
        // Nothing from the peer passes as local.
        EXPECT_NE(s.user, nullptr);
    }
    EXPECT_FALSE(codes.contains(1));
    EXPECT_TRUE(codes.contains(2));
    EXPECT_GE(secret->calls, 1);
}

TEST_F(CmdClientTest, RefusedLoginsEndInError)
{
    struct Case
    {
        const char* name;
        QString login;
        QString password;
        int authType;
        int state;
        int error;
        QString text;
        bool reachesServer;
    };
    const Case cases[] = {
        { "wrong password", QStringLiteral("operator"), QStringLiteral("nope"), 0, IfCmdClient::Error,
            IfCmdClient::AuthorizationError, QStringLiteral("Authorization failed!"), true },
        { "unknown user", QStringLiteral("ghost"), QStringLiteral("pw"), 0, IfCmdClient::Error,
            IfCmdClient::AuthorizationError, QStringLiteral("Authorization failed!"), true },
        // Nothing is sent without a password; the client gives up on the connection itself.
        { "empty password", QStringLiteral("operator"), QString(), 0, IfCmdClient::Logging,
            IfCmdClient::NoError, QString(), false },
        { "unknown type", QStringLiteral("operator"), QStringLiteral("pw"), 7, IfCmdClient::Logging,
            IfCmdClient::NoError, QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_now += 120000; // past any back-off of the case before
        server.authorizeCalls = 0;
        client.disconnectFromServer();
        client.setCredentials(c.login, c.password, c.authType);
        client.setReconnectInterval(3600000);
        client.connectToServer();
        ASSERT_TRUE(loop.waitFor([&] { return !client.hasSocket(); }));
        EXPECT_EQ(client.state(), c.state);
        EXPECT_EQ(client.error(), c.error);
        EXPECT_EQ(client.statusText(), c.text);
        EXPECT_EQ(server.authorizeCalls > 0, c.reachesServer);
    }
    EXPECT_TRUE(clientEngine.log.contains(QStringLiteral("sendLogin: unknown error, disconnecting !!!!")));
}

TEST_F(CmdClientTest, FailedLoginsBackOffPerAddressAndLogin)
{
    client.setReconnectInterval(3600000);
    client.setCredentials(QStringLiteral("operator"), QStringLiteral("wrong"), 0);
    client.connectToServer();
    ASSERT_TRUE(loop.waitFor([&] { return !client.hasSocket(); }));
    ASSERT_EQ(server.authorizeCalls, 1);

    // The right password a moment later is not even checked: the address is still cooling down.
    client.setCredentials(QStringLiteral("operator"), QStringLiteral("pw"), 0);
    client.disconnectFromServer();
    client.connectToServer();
    ASSERT_TRUE(loop.waitFor([&] { return !client.hasSocket(); }));
    EXPECT_EQ(server.authorizeCalls, 1);
    EXPECT_EQ(client.error(), IfCmdClient::AuthorizationError);
    EXPECT_TRUE(served.engine.log.contains(QStringLiteral("Too many failed logins! Closing connection.")));

    m_now += QLoginBackoff::DefaultFirstDelay;
    client.disconnectFromServer();
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected));
    EXPECT_EQ(server.authorizeCalls, 2);
}

TEST_F(CmdClientTest, ReconnectsAfterTheServerComesBack)
{
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected));
    const quint16 port = server.boundPort();
    ASSERT_TRUE(loop.waitFor([&] { return bool(mirror(QStringLiteral("object.vca..srv1"))); }));

    server.disconnect();
    // The server's close ends the connection on the client; the retries then fail on the network.
    ASSERT_TRUE(waitForState(IfCmdClient::Error));
    EXPECT_EQ(client.error(), IfCmdClient::NetworkError);
    EXPECT_TRUE(mirror(QStringLiteral("object.vca..srv1"))->observer() == nullptr
        || !clientEngine.devices.find(QStringLiteral("srv1#a"))
        || !clientEngine.devices.find(QStringLiteral("srv1#a"))->isOnline());

    server.setListenAddress(QStringLiteral("127.0.0.1"), port);
    server.connect();
    ASSERT_EQ(server.boundPort(), port);
    ASSERT_TRUE(waitForState(IfCmdClient::Connected));
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    ping->req().value = 5;
    ASSERT_TRUE(loop.waitFor([&] { return bool(mirror(QStringLiteral("object.vca..srv1"))); }));
    mirror(QStringLiteral("object.vca..srv1"))->consumer()->send(ping.get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->res().echoed, 10);
}

TEST_F(CmdClientTest, NotificationsPostedWhileAwayAreReplayedOnReturn)
{
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected));
    ASSERT_TRUE(loop.waitFor([&] { return bool(mirror(QStringLiteral("object.vca..srv1"))); }));
    Subscriber subscriber(mirror(QStringLiteral("object.vca..srv1"))->messageNotifier());
    // Only the client's connection goes; the server keeps listening.
    QList<IfCmdSocket*> sockets = server.loggedSockets();
    ASSERT_EQ(sockets.size(), 1);
    client.setReconnectInterval(3600000);
    sockets[0]->abort();
    sockets[0]->release();
    ASSERT_TRUE(loop.waitFor([&] { return !client.hasSocket() && server.clientCount() == 0; }));

    QIfPtr<RightFilter> secret(new RightFilter(QStringLiteral("secret")));
    served.publish(QStringLiteral("object.vca..srv1"), notification(76, secret.get()).get());
    served.publish(QStringLiteral("object.vca..srv1"), notification(77).get());
    loop.spin(20);
    EXPECT_EQ(server.messageBuffers()->count(), 1);
    const auto codes = [&] {
        QVector<int> out;
        for (const devicetest::Seen& s : subscriber.seen())
            out.append(s.value);
        return out;
    };
    EXPECT_FALSE(codes().contains(77));
    client.connectToServer();
    ASSERT_TRUE(loop.waitFor([&] { return codes().contains(77); }));
    // The replay is filtered for the user like a live notification.
    EXPECT_FALSE(codes().contains(76));
    EXPECT_EQ(server.messageBuffers()->count(), 0);
}

TEST_F(CmdClientTest, CommandToAMirrorWithoutConnectionIsCancelled)
{
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    client.forwardCmd(client.deviceClient(), QStringLiteral("object.vca..srv1"), ping.get());
    EXPECT_EQ(ping->state(), IfCmdBase::Cancelled);
}

TEST_F(CmdClientTest, ConnectWhileDisabledDoesNothing)
{
    client.setEnabled(false);
    client.connectToServer();
    EXPECT_FALSE(client.hasSocket());
    EXPECT_EQ(client.state(), IfCmdClient::Disconnected);
    EXPECT_TRUE(states->states.isEmpty());
}

// A socket whose state the test reports by hand.
class ManualSocketFactory : public IfNetworkSocketFactory
{
public:
    bool create(quint32, IfMsgSocketObserver*, IfMsgSocket**, bool) override { return false; }
    bool create(quint32 socketId, IfCmdSocketObserver* observer, IfCmdSocket** out, bool) override
    {
        msgSocket.reset(new FakeMsgSocket);
        msgSocket->setObserver(nullptr, socketId);
        auto* socket = new QCmdSocket(nullptr, nullptr, msgSocket.get(), &loop.scheduler, observer);
        socket->addRef();
        *out = socket;
        return true;
    }
    QNetTestLoop loop;
    QIfPtr<FakeMsgSocket> msgSocket;
};

TEST(CmdClientStateTest, CloseByThePeerIsADisconnection)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    ManualSocketFactory sockets;
    QCmdClient client(&app, QStringLiteral("#a"), QStringLiteral("srv1"), QString(), false);
    client.init(&sockets.loop.scheduler, &sockets, nullptr);
    client.setServer(QStringLiteral("127.0.0.1"), 1);
    client.setEnabled(true);
    client.connectToServer();
    ASSERT_TRUE(client.hasSocket());
    client.setState(IfCmdClient::Connected, IfCmdClient::NoError, QString());
    QIfPtr<StateRecorder> recorder(new StateRecorder(&client));
    client.notifier()->connect(recorder.get(), nullptr);
    client.stateChanged(0, IfMsgSocket::Closed);
    EXPECT_FALSE(client.hasSocket());
    EXPECT_EQ(client.state(), IfCmdClient::Disconnected);
    EXPECT_EQ(recorder->states, QVector<int> { IfCmdClient::Disconnected });
    EXPECT_TRUE(log.contains(QStringLiteral("Socket closed.")));
    client.notifier()->disconnect(recorder.get(), nullptr);
    client.exit();
}

TEST(CmdClientStateTest, RepeatedStatesNotifyOnceUnlessTheErrorFillsTheText)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QCmdClient client(&app, QStringLiteral("#a"), QStringLiteral("srv1"), QString(), false);
    QIfPtr<StateRecorder> recorder(new StateRecorder(&client));
    client.notifier()->connect(recorder.get(), nullptr);
    client.setState(IfCmdClient::Connecting, IfCmdClient::NoError, QString());
    client.setState(IfCmdClient::Connecting, IfCmdClient::NoError, QString());
    EXPECT_EQ(recorder->states.size(), 1);
    client.setState(IfCmdClient::Error, IfCmdClient::NetworkError, QString());
    client.setState(IfCmdClient::Error, IfCmdClient::NetworkError, QString());
    EXPECT_EQ(recorder->states.size(), 3);
    EXPECT_EQ(recorder->texts.last(), QStringLiteral("Network error!"));
    EXPECT_TRUE(log.contains(QStringLiteral("Error Network error! ")));
    client.notifier()->disconnect(recorder.get(), nullptr);
}

// A reconnect that fails the same way each time (a server that refuses, every 3 s) is one line, its
// run's count a line of its own once another failure or a success ends it; a failure after a
// success is a line again.
TEST(CmdClientStateTest, AReconnectsRepeatedErrorIsLoggedOnceWithItsCount)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    ManualSocketFactory sockets;
    QCmdClient client(&app, QStringLiteral("#a"), QStringLiteral("srv1"), QString(), true);
    client.init(&sockets.loop.scheduler, &sockets, nullptr);
    client.setReconnectInterval(1);
    client.setServer(QStringLiteral("127.0.0.1"), 1);
    client.setEnabled(true);
    client.connectToServer();
    const QString refused = QStringLiteral("No connection to 127.0.0.1 port 1: Connection refused");
    const QString unknown = QStringLiteral("No address for the host name \"a:1\"");
    // Each retry: the reconnect's socket, then its error.
    const auto fail = [&](const QString& text) {
        ASSERT_TRUE(sockets.loop.waitFor([&] { return client.hasSocket(); }));
        sockets.msgSocket->error = text;
        client.stateChanged(0, IfMsgSocket::Error);
    };
    const auto count = [&](const QString& text) {
        int n = 0;
        for (const FakeLog::Line& line : log.lines())
            n += line.text.contains(text) ? 1 : 0;
        return n;
    };
    for (int n = 0; n < 12; ++n)
        fail(refused);
    EXPECT_EQ(count(refused), 1);
    EXPECT_EQ(count(QStringLiteral("Connecting")), 1);
    EXPECT_EQ(count(QStringLiteral("times in a row")), 0);

    fail(unknown);
    fail(unknown);
    EXPECT_EQ(count(refused + QStringLiteral(" (12 times in a row)")), 1);
    EXPECT_EQ(count(unknown), 1);

    ASSERT_TRUE(sockets.loop.waitFor([&] { return client.hasSocket(); }));
    client.stateChanged(0, IfMsgSocket::Connected);
    EXPECT_EQ(count(unknown + QStringLiteral(" (2 times in a row)")), 1);
    EXPECT_EQ(count(QStringLiteral("Logging")), 1);
    // Without a message factory the login is not sent and the client closes: connect again.
    client.connectToServer();
    fail(refused);
    EXPECT_EQ(count(QStringLiteral("Connecting")), 2);
    EXPECT_EQ(count(refused), 3) << "the first, its run's count and the one after the success";
    client.exit();
}

// Domain login against a throw-away Kerberos realm: the client's ticket reaches the server's keytab.
TEST_F(CmdClientTest, DomainLoginWithKerberos)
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
    served.engine.app.setCmdLine(&options);
    clientEngine.app.setCmdLine(&options);
    server.addUser(QStringLiteral("alice"), QString(), true);

    client.setCredentials(QString(), QString(), 1);
    client.connectToServer();
    ASSERT_TRUE(waitForState(IfCmdClient::Connected)) << client.statusText().toStdString();
    EXPECT_EQ(server.lastCredentials.authType, 1);
    EXPECT_EQ(server.lastCredentials.login, QStringLiteral("alice"));
    EXPECT_EQ(server.lastCredentials.userSid, QStringLiteral("krb5:alice@") + realm.realm());

    // A domain user the database does not know is refused after the negotiation.
    client.disconnectFromServer();
    server.domainUsers.clear();
    m_now += 120000;
    client.setReconnectInterval(3600000);
    client.connectToServer();
    ASSERT_TRUE(loop.waitFor([&] { return !client.hasSocket(); }));
    EXPECT_EQ(client.error(), IfCmdClient::AuthorizationError);
    client.disconnectFromServer();
    served.engine.app.setCmdLine(nullptr);
    clientEngine.app.setCmdLine(nullptr);
}

TEST_F(CmdClientTest, ConfigurationObjectNeverGivesThePasswordBack)
{
    QCmdClient configured(
        &clientEngine.app, QStringLiteral("#b"), QStringLiteral("srv1"), QStringLiteral("cmdClient"), true);
    configured.setReconnectInterval(20);
    configured.init(&loop.scheduler, &clientSockets, nullptr);
    const QIfPtr<FakeObjectProxy> config = clientEngine.objects.proxy(QStringLiteral("cmdClient..srv1"));
    ASSERT_TRUE(config);
    const auto run = [&](IfCmdBase* cmd) {
        config->consumer()->send(cmd);
        return loop.waitFor([&] { return cmd->isFinished(); });
    };

    QIfPtr<IfNetSetCmdClientInfo> set;
    ASSERT_TRUE(clientEngine.io.create(set.out()));
    set->req().info = QNetClientInfo { server.boundPort(), QStringLiteral("127.0.0.1"), true,
        QStringLiteral("operator"), QStringLiteral("pw"), 0 };
    ASSERT_TRUE(run(set.get()));
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    ASSERT_TRUE(loop.waitFor([&] { return configured.state() == IfCmdClient::Connected; }));

    QIfPtr<IfNetGetCmdClientInfo> get;
    ASSERT_TRUE(clientEngine.io.create(get.out()));
    ASSERT_TRUE(run(get.get()));
    EXPECT_EQ(get->res().info.login, QStringLiteral("operator"));
    EXPECT_EQ(get->res().info.port, server.boundPort());
    EXPECT_TRUE(get->res().info.password.isEmpty());

    // A form that sends the settings back without a password keeps the one set before.
    QIfPtr<IfNetSetCmdClientInfo> again;
    ASSERT_TRUE(clientEngine.io.create(again.out()));
    again->req().info = get->res().info;
    ASSERT_TRUE(run(again.get()));
    ASSERT_TRUE(loop.waitFor([&] { return configured.state() == IfCmdClient::Connected; }));

    // Disabled: disconnected, and it stays so.
    QIfPtr<IfNetSetCmdClientInfo> off;
    ASSERT_TRUE(clientEngine.io.create(off.out()));
    off->req().info = get->res().info;
    off->req().info.enabled = false;
    ASSERT_TRUE(run(off.get()));
    EXPECT_EQ(configured.state(), IfCmdClient::Disconnected);
    loop.spin(60);
    EXPECT_EQ(configured.state(), IfCmdClient::Disconnected);
    EXPECT_FALSE(configured.hasSocket());
    configured.exit();
}

TEST(CmdClientUserData, ReadsTheUserThenTheGroupWithinBounds)
{
    QUserData user;
    user.login = QStringLiteral("boss");
    QUserGroupData group;
    group.name = QStringLiteral("Administrators");
    const QByteArray records = QBinIoWriter::toBytes(user) + QBinIoWriter::toBytes(group);
    QByteArray lying = qCompress(records);
    // A length header far above what the stream holds: qUncompress would allocate it on trust.
    lying[0] = char(0x7f);
    QByteArray huge = qCompress(QByteArray(QCmdClient::MaxUserDataSize + 1, 'x'));
    struct Case
    {
        const char* name;
        QByteArray userData;
        bool ok;
        QString login;
        QString group;
    };
    const Case cases[] = {
        { "user and group", qCompress(records), true, user.login, group.name },
        { "user only", qCompress(QBinIoWriter::toBytes(user)), true, user.login, QString() },
        { "lying length", lying, false, QString(), QString() },
        { "above the bound", huge, false, QString(), QString() },
        { "not compressed", records, false, QString(), QString() },
        { "truncated text", qCompress(records.left(6)), false, QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUserData readUser;
        readUser.login = QStringLiteral("stale");
        QUserGroupData readGroup;
        EXPECT_EQ(QCmdClient::readUserData(c.userData, &readUser, &readGroup), c.ok);
        EXPECT_EQ(readUser.login, c.login);
        EXPECT_EQ(readGroup.name, c.group);
    }
}
