// "Show camera" of quick access over the real server controller bound to the fake central server:
// the cameras listed are those of the recording servers in the central server's tree, a server the
// central server adds later is listed at the next show, and a typed number shows its camera in the
// current window of the real root.
#include "layouts/quickaccess/qquickaccessdeviceitems.h"

#include "../../../core_plugin_dvrs_controller/centralbinding.h"
#include "interfaces/currentiteminterface.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "fakedvrcontroller.h"
#include "fakekolsconnectionmanager.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifpluginmanager.h"
#include "qcentralserverconnection.h"
#include "app/qcoresettingsmanager.h"
#include "qdvrcontroller.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "app/qpluginmanager.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "layouts/quickaccess/qquickaccessmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtXml/QDomDocument>

namespace {

QDvrInfo recorder(const QString& id, const QString& name)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.1");
    info.port = 9000;
    return info;
}

// What a recording-server connection publishes once connected: name, cameras and their names.
void connectRecorder(IfDeviceManager* devices, const QString& id, const QString& name, const QList<int>& cameras)
{
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices->device(id, &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setName(name);
    QBitArray mask(4);
    for (int n : cameras) {
        mask.setBit(n);
        device->setItemName(QStringLiteral("video"), n, QStringLiteral("Camera %1").arg(n + 1));
    }
    device->setMask(QStringLiteral("video"), mask, 1, -1);
    device->setOnline(true);
}

QStringList rows(QQuickAccessItemShowCamera& item)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    item.writeEntries(root);
    QStringList out;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out << e.attribute(QStringLiteral("object")) + QLatin1Char('|') + e.attribute(QStringLiteral("text"));
    return out;
}

} // namespace

TEST(QuickAccessShowCameraCentral, TheCentralServersRecordersAreListedAndATypedNumberShowsTheCamera)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ASSERT_EQ(central.addGroup(QStringLiteral("group.north"), QStringLiteral("group.root"), QStringLiteral("North")),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("group.north"), recorder(QStringLiteral("kols.n"), QStringLiteral("Gate"))),
        IfCmdBase::Success);
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), recorder(QStringLiteral("kols.s"), QStringLiteral("Yard"))),
        IfCmdBase::Success);
    // A server of another family has no cameras of this list.
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), recorder(QStringLiteral("door.1"), QStringLiteral("Door"))),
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
    bindToCentralServer(controller, connection);
    ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("kols.n")) && controller.hasServer("kols.s"); }));
    IfDeviceManager* devices = client.devices.get();
    ASSERT_NO_FATAL_FAILURE(connectRecorder(devices, QStringLiteral("kols.n"), QStringLiteral("Gate"), { 0, 2 }));
    ASSERT_NO_FATAL_FAILURE(connectRecorder(devices, QStringLiteral("kols.s"), QStringLiteral("Yard"), { 1 }));

    DvrControllerPlugins plugins(&controller);
    GuiTestHome home;
    GuiTestRoot root;
    root.app.setDevices(devices);
    root.app.setPlugins(&plugins);
    QMainApplicationWindow::setGeometryDelays(0, 0);
    {
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        QQuickAccessItemShowCamera item(&hux);
        // The tree's order: the group's server, then the root's.
        const QStringList listed { "video..live..0..kols.n..0|Gate - Camera 1", "video..live..0..kols.n..2|Gate - Camera 3",
            "video..live..0..kols.s..1|Yard - Camera 2" };
        EXPECT_EQ(rows(item), listed);

        // A recorder the central server adds reaches the next listing through the controller.
        ASSERT_EQ(central.addServer(QStringLiteral("group.north"), recorder(QStringLiteral("kols.e"), QStringLiteral("East"))),
            IfCmdBase::Success);
        ASSERT_TRUE(waitUntil([&] { return controller.hasServer(QStringLiteral("kols.e")); }));
        ASSERT_NO_FATAL_FAILURE(connectRecorder(devices, QStringLiteral("kols.e"), QStringLiteral("East"), { 3 }));
        EXPECT_EQ(rows(item), (QStringList { listed[0], listed[1], "video..live..0..kols.e..3|East - Camera 4", listed[2] }));

        auto* manager
            = qobject_cast<QQuickAccessManager*>(hux.pluginManager()->object(QStringLiteral("QuickAccessManager")));
        ASSERT_TRUE(manager);
        QQuickAccessDialog* dialog = manager->dialog();
        ASSERT_TRUE(dialog);
        manager->startEditFor(QStringLiteral("quickshowcamera"));
        ASSERT_TRUE(dialog->isVisible());
        ASSERT_TRUE(dialog->completer());
        EXPECT_EQ(dialog->completer()->model()->rowCount(), 4);
        QTest::keyClicks(dialog->numberField(), "3");
        QTest::keyClick(dialog->numberField(), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        // No connection is open, so the root has no window to show it in: the selection takes it.
        EXPECT_EQ(hux.current()->videoChannel(), "video..live..0..kols.e..3");
    }
    QMainApplicationWindow::setGeometryDelays(500, 1000);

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
