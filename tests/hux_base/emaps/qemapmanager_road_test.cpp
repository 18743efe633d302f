// The e-map tree over the real central-server connection and the real "DvrController": the fake
// central server on 127.0.0.1 keeps a group and two servers, the controller binds its list, and the
// manager's scenes follow the tree it gives, also when the central server drops a server.
#include "emaps/qemapmanager.h"

#include "../../core_plugin_dvrs_controller/centralbinding.h"
#include "catalogueconnection.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "fakedvrcontroller.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "interfaces/ifpluginmanager.h"
#include "services/qapplog.h"
#include "qcentralserverconnection.h"
#include "app/qcoresettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "qdvrcontroller.h"
#include "emaps/qemapscene.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

class RoadHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    ConnectionManagerInterface* connection() override { return &signalsSource; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    CatalogueConnection signalsSource;
};

QDvrInfo server(const QString& id, const QString& name)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.7");
    info.port = 9000;
    return info;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(EmapManagerRoad, TheCentralServersTreeGivesTheEmapsAndADroppedServerLosesOnlyItsScene)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ASSERT_EQ(central.addGroup(QStringLiteral("g.5"), QStringLiteral("group.root"), QStringLiteral("North")),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("g.5"), server(QStringLiteral("s.5.7"), QStringLiteral("Gate"))),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("g.5"), server(QStringLiteral("s.5.8"), QStringLiteral("Yard"))),
        IfCmdBase::Success);

    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager coreSettings;
    FakeConnectionManager connections(&coreSettings);
    ASSERT_TRUE(openConnection(client, coreSettings, connections, dir.path(), QStringLiteral("boss")));
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController controller(QStringLiteral("hux"));
    DvrControllerPlugins plugins(&controller);
    client.app.setPlugins(&plugins);
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(controller.init(&client.app, QString()));
    controller.start();
    controller.load();
    client.start();
    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));
    bindToCentralServer(controller, connection);
    ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("s.5.8")); }));

    // The GUI side in a function of its own: a failed assertion there still ends the engine below.
    const auto guiSide = [&] {
        GuiTestHome home;
        QSettingsGlobal::setSaveDelay(5);
        QAppLog appLog;
        appLog.bind(&client.log);
        QSettingsManager guiSettings;
        guiSettings.setLog(&appLog);
        guiSettings.init(home.settingsPath());
        guiSettings.connect("site");
        RoadHux hux;
        hux.coreApp = &client.app;
        hux.appLog = &appLog;
        hux.settingsManager = &guiSettings;

        QEmapManager manager(&hux);
        ASSERT_EQ(manager.controller(), &controller);
        emit hux.signalsSource.loadSettings();
        ASSERT_TRUE(manager.isLoaded());
        EXPECT_EQ(sorted(manager.sceneIds()), (QStringList { "emap.5", "emap.5.7", "emap.5.8", "emap.root" }));
        EXPECT_EQ(manager.text("emap.5"), "North");
        EXPECT_EQ(manager.parentId("emap.5.8"), "emap.5");
        ASSERT_TRUE(manager.scene("emap.5"));
        EXPECT_EQ(manager.scene("emap.5")->objectIds(), (QStringList { "emap.5.8", "emap.5.7" }))
            << "the group's servers placed on its new e-map (the later one on top)";
        ASSERT_TRUE(manager.addObject(QStringLiteral("emap.5.7"), QStringLiteral("video..live..0..s.5.7..1")));
        QPointer<QEmapScene> kept = manager.scene("emap.5.7");
        QPointer<QEmapScene> dropped = manager.scene("emap.5.8");

        // The central server drops a server: its list changes, the controller tells, the tree follows.
        const QIfPtr<IfDvrDel> remove = central.make<IfDvrDel>();
        ASSERT_TRUE(remove);
        remove->req().dvrId = QStringLiteral("s.5.8");
        ASSERT_EQ(central.send(remove.get()), IfCmdBase::Success);
        ASSERT_TRUE(waitUntil([&] { return dropped.isNull(); }));
        EXPECT_EQ(sorted(manager.sceneIds()), (QStringList { "emap.5", "emap.5.7", "emap.root" }));
        EXPECT_EQ(manager.scene("emap.5.7"), kept.data());
        EXPECT_EQ(manager.emapOfObject(QStringLiteral("video..live..0..s.5.7..1")), "emap.5.7");

        emit hux.signalsSource.saveSettings();
        EXPECT_EQ(manager.scene("emap.5.7"), nullptr);
    };
    guiSide();
    QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);

    controller.disconnectSource();
    connection.stop();
    controller.save();
    controller.stop();
    controller.exit();
    connection.exit();
    client.stop();
    connections.disconnect();
    central.stop();
}
