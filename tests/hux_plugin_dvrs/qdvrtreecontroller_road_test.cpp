// The server tree controller, the wizard and the tree view over the real central-server road: the
// fake central server's real server list in its database form, reached through the real connection
// and the workstation's real server controller object; two controllers on the same object both follow
// a change made on the central server.
#include "qdvrtreecontroller.h"
#include "qdvrtreeview.h"
#include "qnewdvrdialog.h"

#include "../core_plugin_dvrs_controller/centralbinding.h"
#include "dvrguikit.h"
#include "fakecentral/fakeeventserverobject.h"
#include "fakekolsconnectionmanager.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

QDvrInfo passive(const QString& id, const QString& name)
{
    QDvrInfo info = server(id, name, 1);
    info.adminLogin = QStringLiteral("admin-") + id;
    info.adminPassword = QStringLiteral("apw-") + id;
    return info;
}

} // namespace

TEST(DvrTreeControllerRoad, TwoControllersFollowTheCentralServersListAndEditIt)
{
    ScriptedHooks hooks;
    FakeCentralServer central;
    central.addDeviceObject(QStringLiteral("object.events.server"));
    FakeEventServerObject events(central.app(), central.app()->mainThread());
    events.setServer(QStringLiteral("0.0.0.0"), 5544, QStringLiteral("receiver-pw"));
    events.setAddress(QStringLiteral("203.0.113.9"));
    ASSERT_TRUE(events.bind());
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ASSERT_EQ(
        central.addGroup(QStringLiteral("group.g1"), QStringLiteral("group.root"), QStringLiteral("Depot")),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("group.g1"), passive("s1", "North")), IfCmdBase::Success);

    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections(&settings);
    ASSERT_TRUE(openConnection(client, settings, connections, dir.path(), QStringLiteral("boss")));
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController engineController(QStringLiteral("hux"));
    FakeKolsConnectionManager kols(client.network->scheduler(), QStringLiteral("hux"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(engineController.init(&client.app, QString()));
    engineController.start();
    engineController.load();
    ASSERT_TRUE(kols.publish(&client.objects));
    client.start();
    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));
    bindToCentralServer(engineController, connection);

    DvrGuiHux hux;
    hux.coreApp = &client.app;
    hux.connectionManager.serverManager = true;
    {
        QDvrTreeController first(&hux, QLatin1String(DvrGuiKit::Controller));
        QDvrTreeController second(&hux, QLatin1String(DvrGuiKit::Controller));
        QDvrTreeView view(&hux, QStringLiteral("DvrTreeView"), nullptr, nullptr, {}, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return first.dvrIds().contains("s1") && second.dvrIds().contains("s1")
                && view.treeWidget()->findItem("s1");
        }));
        EXPECT_TRUE(first.tree().contains(QStringLiteral("group.g1")));
        EXPECT_EQ(view.treeWidget()->findItem("s1")->parent(), view.treeWidget()->findItem("group.g1"));

        // A server added on the central server reaches every controller and the view.
        ASSERT_EQ(
            central.addServer(QStringLiteral("group.root"), passive("s2", "South")), IfCmdBase::Success);
        ASSERT_TRUE(waitUntil([&] {
            return first.dvrIds().contains("s2") && second.dvrIds().contains("s2")
                && view.treeWidget()->findItem("s2");
        }));

        // An edit through one controller: the emptied password keeps the stored one.
        QDvrEditData edit;
        edit.dvrId = QStringLiteral("s1");
        edit.name = QStringLiteral("North renamed");
        edit.address = QStringLiteral("10.0.0.7");
        edit.port = 9000;
        edit.backupPort = 4000;
        edit.adminLogin = QStringLiteral("admin-s1");
        ASSERT_TRUE(first.updateDvr(edit));
        ASSERT_TRUE(waitUntil([&] { return second.dvr("s1").name == QLatin1String("North renamed"); }));
        const QIfPtr<IfDvrGet> get = central.make<IfDvrGet>();
        ASSERT_TRUE(get);
        get->req().dvrId = QStringLiteral("s1");
        ASSERT_EQ(central.send(get.get()), IfCmdBase::Success);
        EXPECT_EQ(get->res().dvr.adminPassword, QStringLiteral("apw-s1"));
        EXPECT_EQ(get->res().dvr.address, QStringLiteral("10.0.0.7"));

        // A group added through the other one appears in the tree everybody reads.
        ASSERT_TRUE(second.addGroup(QStringLiteral("group.g1"), QStringLiteral("Yard")));
        ASSERT_TRUE(waitUntil([&] { return first.tree().contains(QStringLiteral("Yard")); }));

        // The wizard reads the central server's event receiver through the connection.
        QNewDvrDialog::resetRecords();
        QNewDvrDialog wizard(&hux, &first);
        EXPECT_EQ(events.getRequests(), 1);
        EXPECT_EQ(QNewDvrDialog::serverInfo().port, 5544);
        EXPECT_EQ(QNewDvrDialog::serverInfo().address, QStringLiteral("203.0.113.9"));
        QNewDvrDialog::resetRecords();
    }
    EXPECT_FALSE(client.log.contains(QStringLiteral("apw-")));
    EXPECT_FALSE(client.log.contains(QStringLiteral("receiver-pw")));

    engineController.disconnectSource();
    connection.stop();
    engineController.save();
    engineController.stop();
    engineController.exit();
    connection.exit();
    kols.withdraw();
    client.stop();
    connections.disconnect();
    central.stop();
}
