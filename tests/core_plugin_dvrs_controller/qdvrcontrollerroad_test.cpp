// The road through the real parts: the central-server connection logs in to the fake central server,
// the controller binds its list over the command connection and the choice of servers reaches the
// recording-server connection manager with relayed addresses.

#include "qcentralserverconnection.h"
#include "qdvrconnectionmanager.h"
#include "qdvrcontroller.h"

#include "clientengine.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "fakekolsconnectionmanager.h"
#include "qcmdwait.h"
#include "qcoresettingsmanager.h"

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
    settings.setRoot(dir.path());
    FakeConnectionManager connections(&settings);
    client.app.setSettings(&settings);
    client.app.setConnectionManager(&connections);
    ASSERT_TRUE(connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    QDvrController controller(QStringLiteral("hux"));
    FakeKolsConnectionManager kols(client.network->scheduler(), QStringLiteral("hux"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    ASSERT_TRUE(controller.init(&client.app, QString()));
    controller.start();
    controller.load();
    ASSERT_TRUE(kols.publish(&client.objects));
    client.start();

    connection.connectToServer(central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
    ASSERT_TRUE(waitUntil([&] { return connection.state() == IfCmdClient::Connected; }))
        << connection.errorString().toStdString();
    // As the GUI's connection manager binds it, through the central server's relay.
    controller.connectToSource(QStringLiteral("centralServer"), connection.login(), connection.password(),
        connection.relayAddress(), connection.relayPort());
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
