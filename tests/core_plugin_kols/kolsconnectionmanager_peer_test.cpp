// The connection manager against the fake Kols server over real sockets: made ids and the stored
// passwords, the peers' commands, the synchronised set, the states by id, a second engine's command
// client, the panorama capture through the connection; and the plugin that owns the manager.

#include "kolsconnectionpeerkit.h"
#include "libavfixture.h"
#include "app/qcoresettingsmanager.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qkolscmdclient.h"
#include "qkolsconnectionmanager.h"
#include "qplugincoredevicekols.h"

#include "smallvolume.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstring>
#include <functional>

using namespace kols;
using namespace kolspeer;

namespace {

class Manager : public Connection
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Connection::SetUp());
        ASSERT_TRUE(dir.isValid());
        settingsManager.setRoot(dir.path());
        settingsManager.connect(QStringLiteral("test"));
        app.setSettings(&settingsManager);
        manager = std::make_unique<QKolsConnectionManager>(&app, QStringLiteral("hux"), timing);
        manager->init(&loop.scheduler, &factory, nullptr);
        manager->connect();
    }
    void TearDown() override
    {
        if (manager) {
            manager->disconnect();
            manager->exit();
        }
        manager.reset();
        Connection::TearDown();
    }
    QString iniPath() const { return dir.path() + QStringLiteral("/core/KolsConnectionManager.ini"); }
    QKolsServerAddress fakeServer(const QString& password = QStringLiteral("secret")) const
    {
        QKolsServerAddress a = server;
        a.password = password;
        return a;
    }
    // Sends the command to the manager's object as the given user (null: in-process).
    int send(IfCmdBase* cmd, IfUnknownObject* user = nullptr)
    {
        if (user)
            stamp(cmd, user);
        const QIfPtr<FakeObjectProxy> object = objects.fallback.proxy(QStringLiteral("object.KolsConnectionManager..hux"));
        if (!object)
            return -1;
        object->send(cmd);
        loop.waitFor([&] { return cmd->isFinished(); }, 5000);
        return cmd->state();
    }
    QString setServer(const QString& id, const QKolsServerAddress& address)
    {
        QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
        cmd->req().id = id;
        cmd->req().server = address;
        EXPECT_EQ(send(cmd.get()), IfCmdBase::Success);
        return cmd->res().serverId;
    }

    QTemporaryDir dir;
    QCoreSettingsManager settingsManager;
    std::unique_ptr<QKolsConnectionManager> manager;
};

} // namespace

TEST_F(Manager, MadeIdsStoredPasswordsAndTheOwnerOnlyFile)
{
    EXPECT_EQ(setServer(QString(), fakeServer()), QStringLiteral("kols.001"));
    EXPECT_EQ(setServer(QStringLiteral("kols.007"), fakeServer()), QStringLiteral("kols.007"));
    EXPECT_EQ(setServer(QString(), fakeServer()), QStringLiteral("kols.008"));
    // String order puts kols.1000 first; the made id still goes above the highest number.
    EXPECT_EQ(setServer(QStringLiteral("kols.1000"), fakeServer()), QStringLiteral("kols.1000"));
    EXPECT_EQ(setServer(QStringLiteral("kols.x"), fakeServer()), QStringLiteral("kols.x"));
    EXPECT_EQ(manager->newServerId(), QStringLiteral("kols.1001"));
    EXPECT_EQ(manager->serverIds(), (QStringList { "kols.001", "kols.007", "kols.008", "kols.1000", "kols.x" }));

    // The file is the owner's only and holds no password in clear.
    QFile file(iniPath());
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                  | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret"));
    file.close();

    // The list shows no password; an empty one sent back keeps the stored one.
    QIfPtr<IfKolsGetServerList> list = make<IfKolsGetServerList>();
    ASSERT_EQ(send(list.get()), IfCmdBase::Success);
    ASSERT_EQ(list->res().serverIds.size(), 5);
    for (const QKolsServerAddress& a : list->res().serverList.servers) {
        EXPECT_TRUE(a.password.isEmpty());
        EXPECT_EQ(a.login, QStringLiteral("operator"));
    }
    QKolsServerAddress edited = list->res().serverList.servers.first();
    edited.login = QStringLiteral("operator");
    setServer(QStringLiteral("kols.001"), edited);
    EXPECT_EQ(manager->server(QStringLiteral("kols.001"))->configuredServer().password, QStringLiteral("secret"));
    EXPECT_EQ(manager->serverIds().count(QStringLiteral("kols.001")), 1);

    // An unknown id: 5, nothing changes.
    QIfPtr<IfKolsDelServer> del = make<IfKolsDelServer>();
    del->req().serverId = QStringLiteral("kols.404");
    EXPECT_EQ(send(del.get()), IfCmdBase::InvalidArgument);
    EXPECT_EQ(manager->serverIds().size(), 5);
    QIfPtr<IfKolsDelServer> del2 = make<IfKolsDelServer>();
    del2->req().serverId = QStringLiteral("kols.x");
    EXPECT_EQ(send(del2.get()), IfCmdBase::Success);

    // After a restart the servers come back with their passwords.
    manager->disconnect();
    EXPECT_TRUE(manager->serverIds().isEmpty());
    manager->connect();
    EXPECT_EQ(manager->serverIds(), (QStringList { "kols.001", "kols.007", "kols.008", "kols.1000" }));
    EXPECT_EQ(manager->server(QStringLiteral("kols.008"))->configuredServer().password, QStringLiteral("secret"));
}

TEST_F(Manager, AServerChangeTheFileCannotTakeIsRefusedWithTheReasonAndTheServersStay)
{
    manager->disconnect();
    manager->exit();
    manager.reset();
    SmallVolume volume(dir.path() + "/volume", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    settingsManager.disconnect();
    settingsManager.setRoot(volume.path());
    settingsManager.connect(QStringLiteral("test"));
    manager = std::make_unique<QKolsConnectionManager>(&app, QStringLiteral("hux"), timing);
    manager->init(&loop.scheduler, &factory, nullptr);
    manager->connect();
    ASSERT_EQ(setServer(QString(), fakeServer()), QStringLiteral("kols.001"));
    const QString file = volume.path() + "/core/KolsConnectionManager.ini";
    const auto stored = [&] {
        QFile raw(file);
        return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    };
    const QByteArray bytes = stored();
    ASSERT_FALSE(bytes.isEmpty());
    const QKolsConnection* kept = manager->server(QStringLiteral("kols.001"));
    ASSERT_TRUE(volume.makeReadOnly());
    QKolsServerAddress moved = fakeServer();
    moved.login = QStringLiteral("other");
    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
    };
    const Case cases[] = {
        { "a new server", [&] {
             QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
             cmd->req().server = fakeServer();
             send(cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         } },
        { "a changed server", [&] {
             QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
             cmd->req().id = QStringLiteral("kols.001");
             cmd->req().server = moved;
             send(cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         } },
        { "a removal", [&] {
             QIfPtr<IfKolsDelServer> cmd = make<IfKolsDelServer>();
             cmd->req().serverId = QStringLiteral("kols.001");
             send(cmd.get());
             return QIfPtr<IfCmdBase>(cmd);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(),
            "The server list cannot be saved: \"" + file + "\": it is read-only ("
                + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        EXPECT_EQ(manager->serverIds(), QStringList { "kols.001" });
        EXPECT_EQ(manager->server(QStringLiteral("kols.001")), kept); // the same connection goes on
        EXPECT_EQ(kept->configuredServer().login, fakeServer().login);
        EXPECT_EQ(stored(), bytes);
    }
    ASSERT_TRUE(volume.makeWritable());
    manager->disconnect();
    manager->exit();
    manager.reset();
}

TEST_F(Manager, APlainStoredPasswordIsTakenAndScrambledAtTheNextSave)
{
    manager->disconnect();
    IfSettings* group = nullptr;
    ASSERT_TRUE(settingsManager.group(QStringLiteral("KolsConnectionManager"), &group));
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    held->setValue(QStringLiteral("serverIds"), QStringList { QStringLiteral("kols.002") });
    IfSettings* sub = nullptr;
    ASSERT_TRUE(held->subgroup(QStringLiteral("kols.002"), &sub));
    sub->setValue(QStringLiteral("address"), server.address);
    sub->setValue(QStringLiteral("port"), server.port);
    sub->setValue(QStringLiteral("login"), QStringLiteral("operator"));
    sub->setValue(QStringLiteral("password"), QStringLiteral("secret"));
    sub->sync();
    sub->release();
    held->sync();
    configure(0, reply(30, 1));
    manager->connect();
    ASSERT_TRUE(manager->server(QStringLiteral("kols.002")));
    EXPECT_EQ(manager->server(QStringLiteral("kols.002"))->configuredServer().password, QStringLiteral("secret"));
    // It logs in with it: the fake checks the proof.
    ASSERT_TRUE(loop.waitFor([&] { return manager->server(QStringLiteral("kols.002"))->statusText() == "Connected"; }))
        << manager->server(QStringLiteral("kols.002"))->statusText().toStdString();
    QIfPtr<IfKolsGetServerStates> states = make<IfKolsGetServerStates>();
    ASSERT_EQ(send(states.get()), IfCmdBase::Success);
    EXPECT_EQ(states->res().serverStates, QStringList { QStringLiteral("Connected") });
    setServer(QString(), fakeServer(QStringLiteral("other")));
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_FALSE(text.contains("other"));
}

TEST_F(Manager, EveryCommandFromAPeerNeedsAnAdministrator)
{
    const QIfPtr<FakeUser> plain(new FakeUser(QStringLiteral("bob")));
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("root")));
    admin->setAdmin(QStringLiteral("hux"));
    const auto check = [&](const std::function<QIfPtr<IfCmdBase>()>& made) {
        QIfPtr<IfCmdBase> refused = made();
        EXPECT_EQ(send(refused.get(), plain.get()), IfCmdBase::PermissionDenied) << refused->name();
        QIfPtr<IfCmdBase> allowed = made();
        EXPECT_NE(send(allowed.get(), admin.get()), IfCmdBase::PermissionDenied) << allowed->name();
    };
    check([&] { return QIfPtr<IfCmdBase>(make<IfKolsGetServerList>().get()); });
    check([&] { return QIfPtr<IfCmdBase>(make<IfKolsGetServerStates>().get()); });
    check([&] {
        QIfPtr<IfKolsConnectServer> c = make<IfKolsConnectServer>();
        c->req().id = QStringLiteral("kols.50");
        c->req().server = fakeServer();
        return QIfPtr<IfCmdBase>(c.get());
    });
    check([&] {
        QIfPtr<IfKolsCloseServer> c = make<IfKolsCloseServer>();
        c->req().id = QStringLiteral("kols.50");
        return QIfPtr<IfCmdBase>(c.get());
    });
    check([&] { return QIfPtr<IfCmdBase>(make<IfKolsConnectServers>().get()); });
    check([&] {
        QIfPtr<IfKolsSetServer> c = make<IfKolsSetServer>();
        c->req().server = fakeServer();
        return QIfPtr<IfCmdBase>(c.get());
    });
}

// The stored password goes only where it was stored for: an administrator peer that points a stored
// server at a relay of his choosing, another port or another login without a password gets 5, and
// the relay never sees the stored password.
TEST_F(Manager, AnEmptyPasswordKeepsTheStoredOneOnlyForTheSameHostPortAndLogin)
{
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("root")));
    admin->setAdmin(QStringLiteral("hux"));
    ASSERT_EQ(setServer(QStringLiteral("kols.001"), fakeServer()), QStringLiteral("kols.001"));
    const QKolsServerAddress stored = manager->server(QStringLiteral("kols.001"))->configuredServer();
    const QString relay = QStringLiteral("@127.0.0.1@rec9@1");
    struct Case
    {
        const char* what;
        std::function<void(QKolsServerAddress&)> edit;
        int state;
    };
    const QList<Case> cases = {
        { "unchanged", [](QKolsServerAddress&) {}, IfCmdBase::Success },
        { "a relay address", [&](QKolsServerAddress& a) { a.address = relay; }, IfCmdBase::InvalidArgument },
        { "another host", [](QKolsServerAddress& a) { a.address = QStringLiteral("localhost"); },
            IfCmdBase::InvalidArgument },
        { "another port", [](QKolsServerAddress& a) { a.port += 1; }, IfCmdBase::InvalidArgument },
        { "another login", [](QKolsServerAddress& a) { a.login = QStringLiteral("root"); },
            IfCmdBase::InvalidArgument },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
        cmd->req().id = QStringLiteral("kols.001");
        cmd->req().server = stored;
        cmd->req().server.password.clear();
        c.edit(cmd->req().server);
        EXPECT_EQ(send(cmd.get(), admin.get()), c.state);
        const QKolsServerAddress now = manager->server(QStringLiteral("kols.001"))->configuredServer();
        EXPECT_EQ(now.address, stored.address);
        EXPECT_EQ(now.port, stored.port);
        EXPECT_EQ(now.login, stored.login);
        EXPECT_EQ(now.password, QStringLiteral("secret"));
    }
    // The relay with a password of its own: it sees that one.
    QIfPtr<IfKolsSetServer> moved = make<IfKolsSetServer>();
    moved->req().id = QStringLiteral("kols.001");
    moved->req().server = stored;
    moved->req().server.address = relay;
    moved->req().server.password = QStringLiteral("for-the-relay");
    ASSERT_EQ(send(moved.get(), admin.get()), IfCmdBase::Success);
    const auto relayLogins = [&] {
        QVector<QJsonObject> out;
        for (const QJsonObject& e : fake.events(QStringLiteral("login")))
            if (e.value(QStringLiteral("mode")).toString() == QLatin1String("relay"))
                out << e;
        return out;
    };
    ASSERT_TRUE(fake.waitFor([&] { return !relayLogins().isEmpty(); }));
    for (const QJsonObject& e : relayLogins()) {
        EXPECT_EQ(e.value(QStringLiteral("target")).toString(), QStringLiteral("rec9"));
        EXPECT_EQ(e.value(QStringLiteral("password")).toString(), QStringLiteral("for-the-relay"));
    }
}

// A server without an address (or blanks only) is refused, new or kept: it could never connect.
TEST_F(Manager, AServerWithoutAnAddressIsRefused)
{
    ASSERT_EQ(setServer(QStringLiteral("kols.001"), fakeServer()), QStringLiteral("kols.001"));
    for (const char* address : { "", "   " })
        for (const char* id : { "", "kols.001" }) {
            SCOPED_TRACE(std::string(id) + "|" + address);
            QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
            cmd->req().id = QLatin1String(id);
            cmd->req().server = fakeServer();
            cmd->req().server.address = QLatin1String(address);
            EXPECT_EQ(send(cmd.get()), IfCmdBase::InvalidArgument);
        }
    EXPECT_EQ(manager->serverIds(), QStringList { QStringLiteral("kols.001") });
    EXPECT_EQ(manager->server(QStringLiteral("kols.001"))->configuredServer().address, fakeServer().address);
}

// The port rule with its reason: the event socket is on the next port, so a direct server's port
// goes to 65534 (through a relay the one port serves both); nothing outside is kept, and a kept
// server stays as it was.
TEST_F(Manager, APortOutsideTheRuleIsRefusedWithTheReason)
{
    ASSERT_EQ(setServer(QStringLiteral("kols.001"), fakeServer()), QStringLiteral("kols.001"));
    const int kept = fakeServer().port;
    const struct
    {
        const char* address; // empty: the fake server's
        int port;
        const char* reason; // empty: taken
    } cases[] = {
        { "", 110586, "The port 110586 is not a number from 1 to 65534." },
        { "", 0, "The port 0 is not a number from 1 to 65534." },
        { "", -5, "The port -5 is not a number from 1 to 65534." },
        { "", 65535, "The port 65535 is not a number from 1 to 65534." },
        { "@127.0.0.1@rec9@1", 65536, "The port 65536 is not a number from 1 to 65535." },
        { "@127.0.0.1@rec9@1", 65535, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        QIfPtr<IfKolsSetServer> cmd = make<IfKolsSetServer>();
        cmd->req().id = QStringLiteral("kols.002");
        cmd->req().server = fakeServer();
        if (*c.address)
            cmd->req().server.address = QLatin1String(c.address);
        cmd->req().server.port = c.port;
        EXPECT_EQ(send(cmd.get()), *c.reason ? IfCmdBase::InvalidArgument : IfCmdBase::Success);
        EXPECT_EQ(cmd->errorText(), QLatin1String(c.reason));
    }
    EXPECT_EQ(manager->server(QStringLiteral("kols.001"))->configuredServer().port, kept);
}

TEST_F(Manager, TheSynchronisedSetFollowsKolsConnectServers)
{
    const auto push = [&](const QStringList& ids, const QList<QKolsServerAddress>& servers) {
        QIfPtr<IfKolsConnectServers> cmd = make<IfKolsConnectServers>();
        cmd->req().ids = ids;
        cmd->req().servers = servers;
        return send(cmd.get());
    };
    QKolsServerAddress relay = fakeServer();
    relay.address = QStringLiteral("@127.0.0.1@10.0.0.5@1");
    ASSERT_EQ(push({ "kols.5", "kols.6", "north.12" }, { fakeServer(), relay, fakeServer() }), IfCmdBase::Success);
    QKolsConnection* plainOne = manager->synchronised(QStringLiteral("kols.5"));
    QKolsConnection* relayed = manager->synchronised(QStringLiteral("kols.6"));
    QKolsCmdClient* client = manager->commandClient(QStringLiteral("north.12"));
    ASSERT_TRUE(plainOne && relayed && client);
    EXPECT_TRUE(manager->serverIds().isEmpty()) << "never among the configured servers";
    // The same list again: kept, except the relayed one, which is made anew.
    ASSERT_EQ(push({ "kols.5", "kols.6", "north.12" }, { fakeServer(), relay, fakeServer() }), IfCmdBase::Success);
    EXPECT_EQ(manager->synchronised(QStringLiteral("kols.5")), plainOne);
    EXPECT_EQ(manager->commandClient(QStringLiteral("north.12")), client);
    EXPECT_TRUE(manager->synchronised(QStringLiteral("kols.6")));
    // More ids than servers: the pairs that exist, and the size warning.
    {
        QAssertCapture asserts;
        ASSERT_EQ(push({ "kols.5", "kols.7" }, { fakeServer() }), IfCmdBase::Success);
        EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(cmd->req().ids.size() == cmd->req().servers.size())")));
    }
    EXPECT_FALSE(manager->synchronised(QStringLiteral("kols.7")));
    EXPECT_FALSE(manager->synchronised(QStringLiteral("kols.6")));
    EXPECT_FALSE(manager->commandClient(QStringLiteral("north.12")));
    // An empty list: everything goes, with its device.
    ASSERT_EQ(push({}, {}), IfCmdBase::Success);
    EXPECT_FALSE(manager->synchronised(QStringLiteral("kols.5")));
    EXPECT_FALSE(devices.isDeviceEnabled(QStringLiteral("kols.5")) && devices.enabledDevices().contains("kols.5"));

    // The single connection: the same id keeps it, another closes it with 5.
    QIfPtr<IfKolsConnectServer> one = make<IfKolsConnectServer>();
    one->req().id = QStringLiteral("kols.9");
    one->req().server = fakeServer();
    ASSERT_EQ(send(one.get()), IfCmdBase::Success);
    QKolsConnection* single = manager->single();
    QIfPtr<IfKolsConnectServer> again = make<IfKolsConnectServer>();
    again->req().id = QStringLiteral("kols.9");
    again->req().server = relay;
    ASSERT_EQ(send(again.get()), IfCmdBase::Success);
    EXPECT_EQ(manager->single(), single);
    QIfPtr<IfKolsCloseServer> wrong = make<IfKolsCloseServer>();
    wrong->req().id = QStringLiteral("kols.8");
    EXPECT_EQ(send(wrong.get()), IfCmdBase::InvalidArgument);
    QIfPtr<IfKolsGetServerState> state = make<IfKolsGetServerState>();
    state->req().id = QStringLiteral("kols.9");
    EXPECT_EQ(send(state.get()), IfCmdBase::Success);
    QIfPtr<IfKolsCloseServer> close = make<IfKolsCloseServer>();
    close->req().id = QStringLiteral("kols.9");
    EXPECT_EQ(send(close.get()), IfCmdBase::Success);
    EXPECT_FALSE(manager->single());
}

// The states by id list the server list's connections and the manager's own list, each id once: an
// id both connected from the server list and kept in the own list keeps the server list's entry.
TEST_F(Manager, StatesByIdCoverTheOwnListAndNameEachIdOnce)
{
    EXPECT_EQ(setServer(QStringLiteral("kols.001"), fakeServer()), QStringLiteral("kols.001"));
    EXPECT_EQ(setServer(QStringLiteral("kols.002"), fakeServer()), QStringLiteral("kols.002"));
    QIfPtr<IfKolsConnectServers> sync = make<IfKolsConnectServers>();
    sync->req().ids = QStringList { QStringLiteral("kols.002"), QStringLiteral("kols.5") };
    sync->req().servers = { fakeServer(), fakeServer() };
    ASSERT_EQ(send(sync.get()), IfCmdBase::Success);
    QIfPtr<IfKolsGetServerStates2> states = make<IfKolsGetServerStates2>();
    ASSERT_EQ(send(states.get()), IfCmdBase::Success);
    const QStringList& ids = states->res().ids;
    ASSERT_EQ(ids.size(), states->res().serverStates.size());
    EXPECT_EQ(ids.count(QStringLiteral("kols.001")), 1) << ids.join(',').toStdString();
    EXPECT_EQ(ids.count(QStringLiteral("kols.002")), 1) << ids.join(',').toStdString();
    EXPECT_EQ(ids.count(QStringLiteral("kols.5")), 1) << ids.join(',').toStdString();
    EXPECT_EQ(ids.size(), 3);
    // The synchronised entry comes first and is the one kept for the shared id.
    EXPECT_LT(ids.indexOf(QStringLiteral("kols.002")), ids.indexOf(QStringLiteral("kols.001")));
}

// An id that is not a recording server's is synchronised through a command client: with a second
// engine's command server behind the address, "north.12" mirrors that engine's device "north" and
// its object answers commands.
TEST_F(Manager, ACommandClientInTheSynchronisedSetMirrorsASecondEngine)
{
    RecorderEngine north(&loop, QStringLiteral("north"));
    QKolsServerAddress address = fakeServer();
    address.port = north.server.boundPort();
    QIfPtr<IfKolsConnectServers> cmd = make<IfKolsConnectServers>();
    cmd->req().ids = QStringList { QStringLiteral("north.12") };
    cmd->req().servers = { address };
    ASSERT_EQ(send(cmd.get()), IfCmdBase::Success);
    QKolsCmdClient* client = manager->commandClient(QStringLiteral("north.12"));
    ASSERT_TRUE(client);
    ASSERT_TRUE(loop.waitFor([&] { return client->state() == IfCmdClient::Connected; }))
        << client->statusText().toStdString();
    EXPECT_EQ(north.server.lastCredentials.login, QStringLiteral("operator"));

    QIfPtr<FakeObjectProxy> mirror;
    ASSERT_TRUE(loop.waitFor([&] {
        mirror = objects.fallback.proxy(QStringLiteral("object.vca..north.12"));
        return mirror && mirror->observer();
    }));
    QIfPtr<IfTestPing> ping = make<IfTestPing>();
    ping->req().value = 8;
    mirror->consumer()->send(ping.get());
    ASSERT_TRUE(loop.waitFor([&] { return ping->isFinished(); }));
    EXPECT_EQ(ping->state(), IfCmdBase::Success);
    EXPECT_EQ(ping->res().echoed, 16);

    // Leaving the set ends the client before its engine goes.
    cmd = make<IfKolsConnectServers>();
    ASSERT_EQ(send(cmd.get()), IfCmdBase::Success);
    EXPECT_FALSE(manager->commandClient(QStringLiteral("north.12")));
}

// A panorama through the connection against the fake: the creator's own live socket gets red frames,
// the dome commands reach the fake on the event socket in grid order, and the picture is served at
// the size asked for (aspect kept), stored, and served again by the creator that replaces it.
TEST_F(Manager, APanoramaIsCapturedThroughTheConnection)
{
    if (libavfixture::ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    const QString jpegFile = dir.filePath(QStringLiteral("red.mjpeg"));
    ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "color=red:size=64x48:rate=25", "-frames:v", "1",
        "-pix_fmt", "yuvj420p", "-f", "mjpeg", jpegFile }));
    QMediaCodecFactory codecs(nullptr, nullptr, nullptr, nullptr, &allocator);
    codecs.addBackend(new QMediaBackendLibAV(&options));
    codecs.init();
    app.setCodecs(&codecs);
    // However the test ends, the creators' decoders go before the factory that made them.
    const auto release = [&](void*) {
        connection.reset();
        loop.spin(10);
        app.setCodecs(nullptr);
        codecs.exit();
    };
    const std::unique_ptr<void, decltype(release)> guard(&codecs, release);
    options.set(QStringLiteral("ptzPanoramaCreator.verticalSteps"), 2);
    options.set(QStringLiteral("ptzPanoramaCreator.horizontalSteps"), 2);
    options.set(QStringLiteral("ptzPanoramaCreator.cx"), 64);
    options.set(QStringLiteral("ptzPanoramaCreator.cy"), 16);
    timing.panoramaFirstGrabMs = 30;
    timing.panoramaGrabMs = 20;
    configure(0, reply(30, 0b10));
    open();
    ASSERT_TRUE(connected());
    const int eventSock = socket(QStringLiteral("event"));
    QIfPtr<IfKolsCreatePtzPanoramaMsg> create = make<IfKolsCreatePtzPanoramaMsg>();
    camera(1)->proxy()->send(create.get());
    int panoramaSock = 0;
    ASSERT_TRUE(fake.waitFor([&] {
        for (const auto& f : fake.frames(FrameRateKind))
            panoramaSock = f.socket;
        return panoramaSock != 0;
    }));
    QByteArray code(4, '\0');
    fake.command({ { "cmd", "frames" }, { "sock", panoramaSock }, { "file", jpegFile }, { "format", "mjpeg" },
        { "camera", 1 }, { "code", qint64(quint32(4) << 24 | quint32(3) << 16 | quint32(2) << 8 | quint32(9)) },
        { "interval_ms", 5 }, { "count", 2000 } });
    ASSERT_TRUE(fake.waitFor([&] { return connection->panoramaCreator(1)->isFinished(); }, 20000));
    QVector<QJsonObject> moves;
    ASSERT_TRUE(fake.waitFor([&] {
        moves.clear();
        for (const QJsonObject& d : events(QStringLiteral("dome"), QStringLiteral("sock"), eventSock))
            if (d.value("code").toInt() == 24 && d.value("camera").toInt() == 1)
                moves << d;
        return moves.size() >= 4;
    }));
    // Grid order: the columns of the first row, then those of the second.
    const auto pan = [&](int k) { return moves[k].value("params").toArray()[0].toDouble(); };
    const auto tilt = [&](int k) { return moves[k].value("params").toArray()[1].toDouble(); };
    EXPECT_LT(pan(0), pan(1));
    EXPECT_DOUBLE_EQ(tilt(0), tilt(1));
    EXPECT_DOUBLE_EQ(pan(0), pan(2));
    EXPECT_NE(tilt(1), tilt(2));

    const auto fetch = [&](int cx, int cy) {
        QIfPtr<IfKolsGetPtzPanoramaCmd> get = make<IfKolsGetPtzPanoramaCmd>();
        get->req().cx = cx;
        get->req().cy = cy;
        EXPECT_TRUE(run(1, get.get()));
        return get;
    };
    QIfPtr<IfKolsGetPtzPanoramaCmd> got = fetch(400, 400);
    ASSERT_EQ(got->state(), IfCmdBase::Success);
    EXPECT_TRUE(got->res().isFinished);
    EXPECT_EQ(got->res().data.size(), 400 * 100 * 4) << "400 x 400 asked of a 4:1 picture";
    EXPECT_EQ(got->res().verticalCorrection, 71);
    EXPECT_EQ(got->res().horizontalCorrection, 125);
    const QImage picture = connection->panoramaCreator(1)->panorama(400, 400);
    EXPECT_GT(picture.pixelColor(10, 10).red(), 200);
    EXPECT_LT(picture.pixelColor(10, 10).blue(), 60) << "red stays red";

    QIfPtr<IfKolsStopCreatingPtzPanoramaMsg> stop = make<IfKolsStopCreatingPtzPanoramaMsg>();
    camera(1)->proxy()->send(stop.get());
    loop.spin(20);
    QIfPtr<IfKolsGetPtzPanoramaCmd> again = fetch(400, 400);
    EXPECT_EQ(again->state(), IfCmdBase::Success) << "the new creator reloads the stored picture";
    EXPECT_EQ(again->res().data, got->res().data);
}

TEST(KolsPlugin, RegistersTheFamiliesAndOwnsTheManager)
{
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    io.init(&app);
    auto* plugin = new QPluginCoreDeviceKols(QStringLiteral("hux"));
    EXPECT_EQ(plugin->name(), QStringLiteral("Kols"));
    void* out = nullptr;
    EXPECT_TRUE(plugin->queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(plugin));
    EXPECT_FALSE(plugin->queryInterface(IfKolsGetServerList::IID, &out));
    EXPECT_FALSE(plugin->init(nullptr, QString()));
    EXPECT_FALSE(plugin->connectionManager());
    ASSERT_TRUE(plugin->init(&app, QString()));
    ASSERT_TRUE(plugin->connectionManager());
    IfKolsGetServerList* list = nullptr;
    EXPECT_TRUE(io.create(&list));
    if (list)
        list->release();
    plugin->exit();
    EXPECT_FALSE(plugin->connectionManager());
    plugin->destroy();
    io.exit();
}
