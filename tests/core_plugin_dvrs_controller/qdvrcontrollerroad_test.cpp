// The road through the real parts: the central-server connection logs in to the fake central server,
// the controller binds its list over the command connection and the choice of servers reaches the
// recording-server connection manager with relayed addresses.

#include "qcentralserverconnection.h"
#include "qdvrconnectionmanager.h"
#include "qdvrcontroller.h"

#include "centralbinding.h"
#include "clientengine.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "fakekolsconnectionmanager.h"
#include "tasks/qcmdwait.h"
#include "tasks/qcorefunction.h"
#include "app/qcoresettingsmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "qkolscmdclient.h"
#include "qkolsconnectionmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

QDvrInfo passive(const QString& id, const QString& schema)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = QStringLiteral("Server ") + id;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.") + id.right(1);
    info.port = 9000;
    info.adminLogin = QStringLiteral("admin-") + id;
    info.adminPassword = QStringLiteral("apw-") + id;
    info.schema = schema;
    return info;
}

// Reads what the real recording-server connection manager keeps, on its own (network) thread.
struct ManagerProbe
{
    QKolsConnectionManager* manager = nullptr;
    QString id;
    bool present = false;
    QKolsServerAddress address;

    bool read()
    {
        QKolsCmdClient* client = manager->commandClient(id);
        present = client != nullptr;
        address = client ? client->serverAddress() : QKolsServerAddress();
        return true;
    }
    bool check(IfTaskScheduler* thread, const QString& serverId)
    {
        id = serverId;
        QCoreFunction function(thread);
        return function.call(this, &ManagerProbe::read);
    }
};

} // namespace

TEST(DvrControllerRoad, TheCentralServersListReachesTheRecordingServerConnections)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"),
                  passive(QStringLiteral("s1"),
                      QStringLiteral("<device name='S1'><children><device id='cam1' name='Camera 1' icon='camera'/>"
                                     "</children></device>"))),
        IfCmdBase::Success);

    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections(&settings);
    ASSERT_TRUE(openConnection(client, settings, connections, dir.path(), QStringLiteral("op")));
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController controller(QStringLiteral("hux"));
    FakeKolsConnectionManager kols(client.network->scheduler(), QStringLiteral("hux"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(controller.init(&client.app, QString()));
    controller.start();
    controller.load();
    ASSERT_TRUE(kols.publish(&client.objects));
    client.start();

    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));
    // As the GUI's connection manager binds it, through the central server's relay.
    bindToCentralServer(controller, connection);
    ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("s1")) && !kols.requests().isEmpty(); }));
    EXPECT_FALSE(controller.isLocalSource());
    EXPECT_TRUE(controller.tree(8).contains(QStringLiteral("subdevice.cam1.s1")));
    QKolsConnectServersRequest pushed = kols.requests().last();
    ASSERT_EQ(pushed.ids, QStringList { "s1" });
    EXPECT_EQ(pushed.servers[0].address, QStringLiteral("@127.0.0.1@s1@1"));
    EXPECT_EQ(pushed.servers[0].port, central.port() + 1);
    EXPECT_EQ(pushed.servers[0].login, QStringLiteral("boss"));
    EXPECT_EQ(pushed.servers[0].password, QStringLiteral("boss-pw"));

    // A change on the central server reaches the copy and the connections.
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), passive(QStringLiteral("s2"), QString())), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("s2")) && kols.requests().last().ids.size() == 2; }));

    // Commands to the controller's object are answered by the central server's list.
    IfObjectProxy* raw = nullptr;
    ASSERT_TRUE(client.objects.object(QStringLiteral("object.dvrController..hux"), &raw));
    const QIfPtr<IfObjectProxy> own = QIfPtr<IfObjectProxy>::adopt(raw);
    IfDvrGetList* list = nullptr;
    ASSERT_TRUE(client.io.create(&list));
    const QIfPtr<IfDvrGetList> held = QIfPtr<IfDvrGetList>::adopt(list);
    own->send(list);
    ASSERT_TRUE(QCmdWait::execute(list, nullptr, 10000, true));
    EXPECT_EQ(list->res().dvrList.size(), 2);

    // No password of the account or of the servers reaches the workstation's log.
    EXPECT_FALSE(client.log.contains(QStringLiteral("boss-pw")));
    EXPECT_FALSE(client.log.contains(QStringLiteral("apw-")));

    controller.disconnectSource();
    connection.stop();
    controller.save();
    controller.stop();
    controller.exit();
    connection.exit();
    kols.withdraw();
    client.stop();
    connections.disconnect();
    central.stop();
}

// The active servers' rows of the connection table, on the list the central server's database keeps:
// an active server keeps its type there, so the operator's own account reaches it directly.
TEST(DvrControllerRoad, ActiveServersOfTheCentralDatabaseUseTheOperatorsAccount)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    QDvrInfo active = passive(QStringLiteral("a1"), QString());
    active.type = 0;
    active.backupPort = 9100;
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), active), IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), passive(QStringLiteral("p2"), QString())),
        IfCmdBase::Success);

    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections(&settings);
    ASSERT_TRUE(openConnection(client, settings, connections, dir.path(), QStringLiteral("op")));
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController controller(QStringLiteral("hux"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(controller.init(&client.app, QString()));
    controller.start();
    client.start();
    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));

    struct Case
    {
        const char* name;
        QString password, relayHost;
        QString dvrId;
        int kind;
        QString address;
        int port;
        QString account;
    };
    const int relayPort = connection.relayPort();
    const Case cases[] = {
        { "active, commands", "boss-pw", "", "a1", 1, "10.0.0.1", 9000, "boss" },
        { "active, media", "boss-pw", "", "a1", 2, "10.0.0.1", 9001, "boss" },
        { "active, second media", "boss-pw", "", "a1", 3, "10.0.0.1", 9001, "boss" },
        { "active, backup", "boss-pw", "", "a1", 4, "10.0.0.1", 9100, "boss" },
        { "active, another kind", "boss-pw", "", "a1", 9, "10.0.0.1", 0, "boss" },
        // The list never hands out an active server's accounts: without the operator's there is none.
        { "active without a password", "", "", "a1", 1, "10.0.0.1", 9000, "" },
        { "passive keeps its account", "boss-pw", "", "p2", 1, "10.0.0.2", 9000, "admin-p2" },
        { "active, relayed", "boss-pw", "127.0.0.1", "a1", 2, "@127.0.0.1@a1@2", relayPort, "boss" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.connectToSource(QStringLiteral("centralServer"), connection.login(), c.password, c.relayHost,
            c.relayHost.isEmpty() ? 0 : relayPort);
        ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("a1")) && controller.hasServer(QStringLiteral("p2")); }));
        const QKolsServerAddress info = controller.connectionInfo(c.dvrId, c.kind);
        EXPECT_EQ(info.address, c.address);
        EXPECT_EQ(info.port, c.port);
        EXPECT_EQ(info.login, c.account);
        const QString password = c.account.isEmpty() ? QString()
            : c.account == QLatin1String("boss")     ? QStringLiteral("boss-pw")
                                                     : QStringLiteral("apw-") + c.dvrId;
        EXPECT_EQ(info.password, password);
        controller.disconnectSource();
    }

    connection.stop();
    controller.stop();
    controller.exit();
    connection.exit();
    client.stop();
    connections.disconnect();
    central.stop();
}

// The controller's choice drives the real recording-server connection manager: its KolsConnectServers
// makes a command client per chosen server (ids "<prefix>.<suffix>": the client's device), aimed at the central server's relay with the operator's
// account, and a server leaving the list takes its client with it.
TEST(DvrControllerRoad, TheRealConnectionManagerFollowsTheChoice)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), passive(QStringLiteral("north.1"), QString())),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), passive(QStringLiteral("north.2"), QString())),
        IfCmdBase::Success);

    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections(&settings);
    ASSERT_TRUE(openConnection(client, settings, connections, dir.path(), QStringLiteral("op")));
    QKolsConnectionManager manager(&client.app, QStringLiteral("hux"));
    client.network->addPlugin(&manager);
    // As in hux, the controller works on the main thread and the connection manager on the network
    // thread, so the push reaches the manager queued.
    QCoreTaskScheduler mainThread;
    mainThread.setObjectName(QStringLiteral("mainThread"));
    mainThread.start();
    client.app.setMainThread(&mainThread);
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController controller(QStringLiteral("hux"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(controller.init(&client.app, QString()));
    controller.start();
    controller.load();
    client.start();

    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));
    bindToCentralServer(controller, connection);

    ManagerProbe probe;
    probe.manager = &manager;
    IfTaskScheduler* thread = client.network->scheduler();
    ASSERT_TRUE(waitUntil([&] { return probe.check(thread, QStringLiteral("north.2")) && probe.present; }));
    ASSERT_TRUE(probe.check(thread, QStringLiteral("north.1")));
    ASSERT_TRUE(probe.present);
    EXPECT_EQ(probe.address.address, QStringLiteral("@127.0.0.1@north.1@1"));
    EXPECT_EQ(probe.address.port, central.port() + 1);
    EXPECT_EQ(probe.address.login, QStringLiteral("boss"));
    EXPECT_EQ(probe.address.password, QStringLiteral("boss-pw"));

    // north.1 leaves the central list: the next push drops its client and keeps north.2's.
    const QIfPtr<IfDvrDel> del = central.make<IfDvrDel>();
    ASSERT_TRUE(del);
    del->req().dvrId = QStringLiteral("north.1");
    ASSERT_EQ(central.send(del.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return probe.check(thread, QStringLiteral("north.1")) && !probe.present; }));
    ASSERT_TRUE(probe.check(thread, QStringLiteral("north.2")));
    EXPECT_TRUE(probe.present);
    EXPECT_FALSE(client.log.contains(QStringLiteral("boss-pw")));

    controller.disconnectSource();
    connection.stop();
    controller.save();
    controller.stop();
    controller.exit();
    connection.exit();
    mainThread.stop();
    client.stop();
    client.network->removePlugin(&manager);
    connections.disconnect();
    central.stop();
}
