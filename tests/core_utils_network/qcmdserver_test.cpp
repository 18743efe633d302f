#include "cmdengines.h"

#include "assertcapture.h"
#include "qblockedusers.h"
#include "qcmdservermsgbuffers.h"
#include "qcmdsocket.h"
#include "qmsgsocket.h"
#include "qnetpeeruser.h"

#include <gtest/gtest.h>

using namespace cmdtest;

namespace {

// A client made by hand: a bare command socket whose traffic the test reads.
class RawClient : public IfCmdSocketObserver
{
public:
    void commandReceived(quint32, const QString&, IfCmd* cmd) override { cmd->setResult(false); }
    void dataReceived(quint32, quint32 kind, const char*, quint32) override { kinds.append(kind); }
    void messageReceived(quint32, const QString& objectName, IfMsg* msg) override
    {
        messages.append(qMakePair(objectName, QIfPtr<IfMsg>(msg)));
    }
    void stateChanged(quint32, int state) override { states.append(state); }

    template <class I> QIfPtr<I> last() const
    {
        for (int k = messages.size() - 1; k >= 0; --k)
            if (QIfPtr<I> found = messages[k].second.query<I>())
                return found;
        return QIfPtr<I>();
    }
    bool closed() const
    {
        return states.contains(IfMsgSocket::Closed) || states.contains(IfMsgSocket::Error);
    }

    QIfPtr<QCmdSocket> socket;
    QVector<QPair<QString, QIfPtr<IfMsg>>> messages;
    QVector<quint32> kinds;
    QVector<int> states;
};

class CmdServerTest : public ::testing::Test
{
protected:
    CmdServerTest()
    {
        operatorUser = server.addUser(QStringLiteral("operator"), QStringLiteral("pw"));
        operatorUser->setAdmin(QStringLiteral("srv1"));
        server.addUser(QStringLiteral("viewer"), QStringLiteral("pw2"));
        served.engine.app.setSettings(&settings);
        served.engine.objects.add(QStringLiteral("cmdServer.srv1"));
        server.setClock([this] { return m_now; });
        server.init(&loop.scheduler, &sockets, &servers);
    }
    ~CmdServerTest() override
    {
        for (auto& c : clients)
            if (c->socket)
                c->socket->abort();
        server.disconnect();
        server.exit();
        loop.spin(5);
    }
    void listen()
    {
        settings.m_store->sections[QStringLiteral("cmdServer_srv1")].insert(QStringLiteral("port"), 0);
        settings.m_store->sections[QStringLiteral("cmdServer_srv1")].insert(
            QStringLiteral("interface"), QStringLiteral("127.0.0.1"));
        server.connect();
        ASSERT_NE(server.boundPort(), 0);
    }
    RawClient* open()
    {
        clients.emplace_back(new RawClient);
        RawClient* c = clients.back().get();
        QIfPtr<IfCmdSocket> made;
        EXPECT_TRUE(sockets.create(quint32(clients.size()), c, made.out(), false));
        c->socket = QIfPtr<QCmdSocket>(static_cast<QCmdSocket*>(made.get()));
        c->socket->setPeerUser(serverPeer());
        c->socket->connectToHost("127.0.0.1", server.boundPort());
        EXPECT_TRUE(
            loop.waitFor([&] { return c->socket->state() == IfMsgSocket::Connected || c->closed(); }));
        return c;
    }
    QPeerUser serverPeer()
    {
        QPeerUser peer;
        QPeerUser::make(serverIdentity.get(), &peer);
        return peer;
    }
    void sendLogin(
        RawClient* c, const QString& login, const QString& password, const QString& clientId = "c1")
    {
        QIfPtr<IfNetLoginMsg> msg;
        ASSERT_TRUE(served.engine.io.create(msg.out()));
        msg->data().login = login;
        msg->data().password = password;
        msg->data().clientId = clientId;
        c->socket->sendMsg(QString(), msg.get());
    }
    bool loggedIn(RawClient* c)
    {
        return loop.waitFor([&] {
            QIfPtr<IfNetLoginStatusMsg> status = c->last<IfNetLoginStatusMsg>();
            return (status && status->data().status && c->last<IfNetSchemaMsg>()) || c->closed();
        }) && !c->closed();
    }
    template <class I> QIfPtr<I> adminCommand()
    {
        QIfPtr<I> cmd;
        EXPECT_TRUE(served.engine.io.create(cmd.out()));
        return cmd;
    }
    void run(IfCmdBase* cmd)
    {
        // A local administrator: the configuration object's handlers run on the network loop.
        served.engine.objects.proxy(QStringLiteral("cmdServer.srv1"))->consumer()->send(cmd);
        ASSERT_TRUE(loop.waitFor([&] { return cmd->isFinished(); }));
    }

    QNetTestLoop loop;
    qint64 m_now = 1000000000;
    ServedEngine served { &loop.scheduler };
    ConnectionSettings settings;
    QNetworkSocketFactory sockets { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    QNetworkServerFactory servers { &served.engine.log, &served.engine.io, &loop.scheduler, loop.io };
    TestCmdServer server { &served.engine.app, QStringLiteral("srv1"), QStringLiteral("cmdServer.srv1") };
    QIfPtr<FakeUser> operatorUser;
    QIfPtr<QNetPeerUser> serverIdentity { new QNetPeerUser(QStringLiteral("server")) };
    std::vector<std::unique_ptr<RawClient>> clients;
};

} // namespace

TEST_F(CmdServerTest, SettingsDecideWhetherAndWhereToListen)
{
    settings.m_store->sections[QStringLiteral("cmdServer_srv1")].insert(QStringLiteral("enabled"), false);
    server.connect();
    EXPECT_EQ(server.boundPort(), 0);
    EXPECT_TRUE(served.engine.log.contains(QStringLiteral("Server disabled")));
    server.disconnect();
    settings.m_store->sections[QStringLiteral("cmdServer_srv1")].insert(QStringLiteral("enabled"), true);
    listen();
    EXPECT_TRUE(served.engine.log.contains(QStringLiteral("Listening on port: 0 interface: 127.0.0.1")));

    QIfPtr<IfNetGetCmdServerInfo> info = adminCommand<IfNetGetCmdServerInfo>();
    run(info.get());
    EXPECT_EQ(info->state(), IfCmdBase::Success);
    EXPECT_TRUE(info->res().info.enabled);
    EXPECT_EQ(info->res().info.networkInterface, QStringLiteral("127.0.0.1"));
}

TEST_F(CmdServerTest, NothingBeforeTheLoginReachesTheDevice)
{
    listen();
    RawClient* c = open();
    ASSERT_TRUE(loop.waitFor([&] { return server.clientCount() == 1; }));
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    ping->req().value = 3;
    c->socket->send(QStringLiteral("object.vca..srv1"), ping.get());
    c->socket->sendMsg(QStringLiteral("object.vca..srv1"), notification(5).get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->state(), IfCmdBase::PermissionDenied);
    loop.spin(10);
    for (const devicetest::Seen& s : served.vca->seen())
        EXPECT_NE(s.value, 5) << "a notification from a client that has not logged in was delivered";

    sendLogin(c, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(c));
    QIfPtr<IfNetLoginStatusMsg> status = c->last<IfNetLoginStatusMsg>();
    EXPECT_EQ(status->data().userLogin, QStringLiteral("operator"));
    EXPECT_FALSE(c->last<IfNetSchemaMsg>()->data().schema.isEmpty());

    // A second login on the same connection changes nothing.
    const int calls = server.authorizeCalls;
    sendLogin(c, QStringLiteral("viewer"), QStringLiteral("pw2"));
    loop.spin(10);
    EXPECT_EQ(server.authorizeCalls, calls);
    QIfPtr<QTestPing> again(new QTestPing(nullptr));
    again->req().value = 4;
    c->socket->send(QStringLiteral("object.vca..srv1"), again.get());
    ASSERT_TRUE(loop.waitFor([&] { return again->isFinished(); }));
    EXPECT_EQ(again->res().echoed, 8);
    EXPECT_EQ(served.vca->seen().back().user, operatorUser.get());
}

TEST_F(CmdServerTest, ClientsThatHaveNotLoggedInMaySendOnlySmallFrames)
{
    listen();
    struct Case
    {
        const char* name;
        int size;
        bool closes;
    };
    const Case cases[] = {
        { "at the limit", int(QCmdServer::PreLoginFrameLimit), false },
        { "above the limit", int(QCmdServer::PreLoginFrameLimit) + 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient* client = open();
        ASSERT_TRUE(loop.waitFor([&] { return server.clientCount() == 1; }));
        const QByteArray junk(c.size, 'x');
        client->socket->sendData(4000, junk.constData(), quint32(junk.size()));
        if (c.closes) {
            EXPECT_TRUE(loop.waitFor([&] { return client->closed() && server.clientCount() == 0; }));
        } else {
            loop.spin(30);
            EXPECT_FALSE(client->closed());
            client->socket->abort();
            ASSERT_TRUE(loop.waitFor([&] { return server.clientCount() == 0; }));
        }
    }
    // After the login the whole frame range is open again.
    RawClient* client = open();
    sendLogin(client, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(client));
    const QByteArray big(int(QCmdServer::PreLoginFrameLimit) * 4, 'x');
    client->socket->sendData(4000, big.constData(), quint32(big.size()));
    loop.spin(30);
    EXPECT_FALSE(client->closed());
}

TEST_F(CmdServerTest, BlockedAddressIsRefusedBeforeAnyLogin)
{
    listen();
    QIfPtr<IfNetBlockUser> block = adminCommand<IfNetBlockUser>();
    block->req().user.address = QStringLiteral("127.0.0.1");
    block->req().user.blockEndTime = m_now + 60000;
    run(block.get());
    ASSERT_EQ(block->state(), IfCmdBase::Success);

    RawClient* c = open();
    ASSERT_TRUE(loop.waitFor([&] { return c->closed(); }));
    QIfPtr<IfNetUserBlockedMsg> refused = c->last<IfNetUserBlockedMsg>();
    ASSERT_TRUE(refused) << "the refusal must reach the client before the connection closes";
    EXPECT_TRUE(refused->data().user.isEmpty());
    EXPECT_EQ(server.clientCount(), 0);
    EXPECT_EQ(server.authorizeCalls, 0);

    // The blockade ends at its time.
    m_now += 60001;
    RawClient* later = open();
    sendLogin(later, QStringLiteral("operator"), QStringLiteral("pw"));
    EXPECT_TRUE(loggedIn(later));
}

TEST_F(CmdServerTest, BlockedLoginIsRefusedAfterAuthorizationAndLoggedInOnesAreDropped)
{
    listen();
    RawClient* viewer = open();
    sendLogin(viewer, QStringLiteral("viewer"), QStringLiteral("pw2"));
    ASSERT_TRUE(loggedIn(viewer));

    // An IPv4 client seen through the dual-stack listener is matched too.
    QIfPtr<IfNetBlockUser> block = adminCommand<IfNetBlockUser>();
    block->req().user.login = QStringLiteral("viewer");
    block->req().user.address = QStringLiteral("::ffff:127.0.0.1");
    block->req().user.blockEndTime = m_now + 60000;
    run(block.get());
    ASSERT_EQ(block->state(), IfCmdBase::Success);
    ASSERT_TRUE(loop.waitFor([&] { return viewer->closed(); }));
    ASSERT_TRUE(viewer->last<IfNetUserBlockedMsg>());
    EXPECT_EQ(viewer->last<IfNetUserBlockedMsg>()->data().user, QStringLiteral("viewer"));

    RawClient* again = open();
    sendLogin(again, QStringLiteral("viewer"), QStringLiteral("pw2"));
    ASSERT_TRUE(loop.waitFor([&] { return again->closed(); }));
    EXPECT_TRUE(again->last<IfNetUserBlockedMsg>());
    // Another login from the same address is not concerned.
    RawClient* other = open();
    sendLogin(other, QStringLiteral("operator"), QStringLiteral("pw"));
    EXPECT_TRUE(loggedIn(other));

    QIfPtr<IfNetGetBlockedUsers> list = adminCommand<IfNetGetBlockedUsers>();
    run(list.get());
    ASSERT_EQ(list->res().users.size(), 1);
    EXPECT_EQ(list->res().users[0].address, QStringLiteral("127.0.0.1"));
    // Kept in the server's settings.
    EXPECT_EQ(settings.m_store->sections.value(QStringLiteral("cmdServer_srv1.blockedUsers"))
                  .value(QStringLiteral("blockedLogins"))
                  .toList()
                  .size(),
        1);
}

TEST_F(CmdServerTest, BlockRequests)
{
    listen();
    struct Case
    {
        const char* name;
        QString login;
        QString address;
        qint64 endOffset;
        bool remove;
        int status;
        int listed;
    };
    const Case cases[] = {
        { "block", QStringLiteral("eve"), QString(), 1000, false, IfCmdBase::Success, 1 },
        { "end in the past", QStringLiteral("mallory"), QString(), -1, false, IfCmdBase::Failed, 1 },
        { "no names", QString(), QString(), 1000, false, IfCmdBase::Failed, 1 },
        // Lifting a blockade that does not exist fails and adds nothing.
        { "remove unknown", QStringLiteral("trent"), QString(), 1000, true, IfCmdBase::Failed, 1 },
        { "remove other address", QStringLiteral("eve"), QStringLiteral("10.1.1.1"), 1000, true,
            IfCmdBase::Failed, 1 },
        { "remove", QStringLiteral("eve"), QString(), 0, true, IfCmdBase::Success, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QIfPtr<IfNetBlockUser> block = adminCommand<IfNetBlockUser>();
        block->req().user.login = c.login;
        block->req().user.address = c.address;
        block->req().user.blockEndTime = m_now + c.endOffset;
        block->req().removeBlockade = c.remove;
        run(block.get());
        EXPECT_EQ(block->state(), c.status);
        EXPECT_EQ(server.blockedUsers()->blockedList().size(), c.listed);
    }
}

TEST_F(CmdServerTest, AdministrationNeedsAnAdministrator)
{
    listen();
    struct Case
    {
        const char* name;
        QString login;
        int status;
    };
    const Case cases[] = {
        { "administrator", QStringLiteral("operator"), IfCmdBase::Success },
        { "other user", QStringLiteral("viewer"), IfCmdBase::PermissionDenied },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QIfPtr<IfNetGetLoggedUsers> cmd = adminCommand<IfNetGetLoggedUsers>();
        QPeerUser peer;
        QPeerUser::make(server.users.value(c.login).get(), &peer);
        ASSERT_TRUE(qStampFromPeer(cmd.get(), peer, QStringLiteral("10.0.0.9")));
        run(cmd.get());
        EXPECT_EQ(cmd->state(), c.status);
    }
}

TEST_F(CmdServerTest, LoggedUsersAndTheCentralView)
{
    listen();
    RawClient* a = open();
    sendLogin(a, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(a));
    open(); // connected, not logged in
    ASSERT_TRUE(loop.waitFor([&] { return server.clientCount() == 2; }));
    QIfPtr<IfNetGetLoggedUsers> cmd = adminCommand<IfNetGetLoggedUsers>();
    run(cmd.get());
    ASSERT_EQ(cmd->res().users.size(), 1);
    EXPECT_EQ(cmd->res().users[0].login, QStringLiteral("operator"));
    EXPECT_EQ(cmd->res().users[0].loginTime, m_now);
    QList<IfCmdSocket*> logged = server.loggedSockets();
    EXPECT_EQ(logged.size(), 1);
    for (IfCmdSocket* s : logged)
        s->release();
}

TEST(CmdServerMsgBuffersTest, BuffersAreKeyedExpireAndStayWithinTheirBudget)
{
    QCmdServerMsgBuffers buffers(1000, 400);
    buffers.open(QString(), QStringLiteral("op"), 0); // no client identifier, no buffer
    EXPECT_EQ(buffers.count(), 0);
    buffers.open(QStringLiteral("c1"), QStringLiteral("op"), 0);
    buffers.open(QStringLiteral("c2"), QString(), 500);
    EXPECT_TRUE(buffers.contains(QStringLiteral("c1@op")));
    EXPECT_TRUE(buffers.contains(QStringLiteral("c2@")));
    for (int k = 0; k < 20; ++k)
        buffers.append(QStringLiteral("object.vca..srv1"), notification(k).get());
    // The budget drops the oldest entries; the newest are kept in order.
    EXPECT_LE(buffers.bytes(QStringLiteral("c1@op")), 400);
    const QList<QCmdServerMsgBuffers::Entry> entries
        = buffers.take(QStringLiteral("c1"), QStringLiteral("op"));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_LT(entries.size(), 20);
    EXPECT_EQ(QIfPtr<IfMsg>(entries.last().msg).query<IfTestNotify>()->data().code, 19);
    EXPECT_FALSE(buffers.contains(QStringLiteral("c1@op")));
    buffers.expire(1500);
    EXPECT_TRUE(buffers.contains(QStringLiteral("c2@")));
    buffers.expire(1501);
    EXPECT_EQ(buffers.count(), 0);
}

TEST(LoginBackoffTest, DelaysGrowPerAddressAndPerLogin)
{
    QLoginBackoff backoff(100, 1000);
    backoff.failed(QStringLiteral("op"), QStringLiteral("::ffff:10.0.0.1"), 0);
    struct Case
    {
        const char* login;
        const char* address;
        qint64 at;
        bool delayed;
    };
    const Case cases[] = {
        { "op", "", 50, true },
        { "", "10.0.0.1", 50, true },
        { "other", "10.0.0.2", 50, false },
        { "op", "10.0.0.2", 100, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(backoff.isDelayed(QLatin1String(c.login), QLatin1String(c.address), c.at), c.delayed)
            << c.login << " " << c.address;
    backoff.failed(QStringLiteral("op"), QString(), 100);
    EXPECT_TRUE(backoff.isDelayed(QStringLiteral("op"), QString(), 299));
    EXPECT_FALSE(backoff.isDelayed(QStringLiteral("op"), QString(), 300));
    for (int k = 0; k < 40; ++k)
        backoff.failed(QStringLiteral("op"), QString(), 1000);
    EXPECT_FALSE(backoff.isDelayed(QStringLiteral("op"), QString(), 2000)); // capped at the ceiling
    backoff.succeeded(QStringLiteral("op"), QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(backoff.isDelayed(QStringLiteral("op"), QStringLiteral("10.0.0.1"), 1500));
    backoff.prune(1000000);
    EXPECT_EQ(backoff.size(), 0);
}

TEST_F(CmdServerTest, SettingsChangesRestartOnlyWhenSomethingChanged)
{
    listen();
    RawClient* c = open();
    sendLogin(c, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(c));
    const quint16 port = server.boundPort();

    QIfPtr<IfNetSetCmdServerInfo> same = adminCommand<IfNetSetCmdServerInfo>();
    same->req().info = QNetServerInfo { 0, QStringLiteral("127.0.0.1"), true };
    run(same.get());
    EXPECT_EQ(same->state(), IfCmdBase::Success);
    loop.spin(10);
    EXPECT_FALSE(c->closed());
    EXPECT_EQ(server.boundPort(), port);

    QIfPtr<IfNetSetCmdServerInfo> disable = adminCommand<IfNetSetCmdServerInfo>();
    disable->req().info = QNetServerInfo { 0, QStringLiteral("127.0.0.1"), false };
    run(disable.get());
    EXPECT_EQ(disable->state(), IfCmdBase::Success);
    EXPECT_TRUE(loop.waitFor([&] { return c->closed(); }));
    EXPECT_EQ(server.boundPort(), 0);
    EXPECT_EQ(server.clientCount(), 0);
    EXPECT_EQ(
        settings.m_store->sections.value(QStringLiteral("cmdServer_srv1")).value(QStringLiteral("enabled")),
        QVariant(false));
}

TEST_F(CmdServerTest, CommandsForObjectsTheDeviceDoesNotHave)
{
    listen();
    RawClient* c = open();
    sendLogin(c, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(c));
    QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    c->socket->send(QStringLiteral("object.none..srv1"), ping.get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->state(), IfCmdBase::NoObject);
}

TEST_F(CmdServerTest, SchemaChangesReachLoggedInClients)
{
    listen();
    RawClient* c = open();
    sendLogin(c, QStringLiteral("operator"), QStringLiteral("pw"));
    ASSERT_TRUE(loggedIn(c));
    RawClient* waiting = open();
    ASSERT_TRUE(loop.waitFor([&] { return server.clientCount() == 2; }));
    const auto schemas = [](RawClient* client) {
        int count = 0;
        for (const auto& m : client->messages)
            count += bool(m.second.query<IfNetSchemaMsg>());
        return count;
    };
    served.engine.objects.add(QStringLiteral("object.lpr..srv1"));
    served.device->loadSchema(devicetest::schemaV2());
    ASSERT_TRUE(loop.waitFor([&] { return schemas(c) == 2; }));
    EXPECT_TRUE(c->last<IfNetSchemaMsg>()->data().schema.contains(QStringLiteral("object.lpr")));
    EXPECT_EQ(schemas(waiting), 0);
}
