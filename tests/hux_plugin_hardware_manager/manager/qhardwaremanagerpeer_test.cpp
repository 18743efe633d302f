// The device list on a peer's hardware manager: a command server on 127.0.0.1 serves the engine of
// "hux", a second engine's command client mirrors its "object.hardware", and the page works on that
// mirror, its commands and its notifications going through the command protocol.
#include "manager/qhardwaremanagerconfigview.h"

#include "nettesting.h"

#include "fakeapp.h"
#include "fakehardwareplugin.h"
#include "fakehux.h"
#include "fakelog.h"
#include "hardwareguikit.h"
#include "manager/qhardwarechannelmanagerdialog.h"

#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactories.h"
#include "qcmdclient.h"
#include "qcorepluginhardwaremanager.h"
#include "qnetworksocketfactory.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidget>

namespace {

// The client's device is "hux" with the suffix the client gives it.
const QString kView = QStringLiteral("HardwareManagerConfigView.object.hardware..hux_a");
const QString kMirror = QStringLiteral("object.hardware..hux_a");

class HardwareManagerPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(20, 5);
        // The served engine, its manager on the network loop, with one I/O board of two outputs.
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_loop.scheduler);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        registerGeneralMessages(&m_io);
        registerCmdServerMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        m_manager = std::make_unique<QCorePluginHardwareManager>(QStringLiteral("hux"), 4, true);
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
        QHardwareType type;
        type.id = QStringLiteral("board");
        type.itemName = QStringLiteral("I/O board");
        type.categoryId = QStringLiteral("IoBoard");
        type.object = QStringLiteral("object.board");
        ASSERT_TRUE(m_manager->addHardwareType(type));
        ASSERT_TRUE(m_board.connect(&m_objects, QStringLiteral("object.board")));
        addBoard(QStringLiteral("board.1"), QStringLiteral("X1"), 2);
        ASSERT_EQ(m_manager->deviceChannel(output(QStringLiteral("board.1"), 0), 0), 0);

        m_server.addAdministrator(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("hux"));
        m_server.addUser(QStringLiteral("plain"), QStringLiteral("pw"))->allowDevice(QStringLiteral("hux"));
        m_server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        m_server.init(&m_loop.scheduler, &m_serverSockets, &m_serverServers);
        m_server.connect();

        // The client engine: the GUI's, which knows the hardware family to decode the answers.
        m_clientApp.setName(QStringLiteral("hux"));
        m_clientApp.setMainThread(&m_loop.scheduler);
        m_clientApp.setLog(&m_clientLog);
        m_clientApp.setObjects(&m_clientObjects);
        m_clientApp.setDevices(&m_clientDevices);
        m_clientApp.setIoManager(&m_clientIo);
        registerCmdServerMessages(&m_clientIo);
        registerHardwareManagerMessages(&m_clientIo);
        m_clientIo.init(&m_clientApp);
        registerObjectFactories(&m_clientApp);
        m_hux.coreApp = &m_clientApp;
        m_hux.gui = &m_gui;

        // The page's commands wait in a nested event loop; the network loop runs from there too.
        m_network.setInterval(1);
        QObject::connect(&m_network, &QTimer::timeout, [this] { m_loop.io.poll(); });
        m_network.start();
    }
    void TearDown() override
    {
        m_network.stop();
        QHardwareChannelManagerDialog::setNumberInput(nullptr);
        if (m_client) {
            m_client->exit();
            m_client.reset();
        }
        m_server.disconnect();
        m_server.exit();
        m_loop.spin(5);
        m_manager->save();
        m_manager->stop();
        m_manager->exit();
        m_manager.reset();
        m_loop.spin(5);
        m_gui.clear();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    void addBoard(const QString& id, const QString& model, int outputs)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.createDetachedDevice(QStringLiteral("schema.0"), &raw));
        QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (int n = 0; n < outputs; ++n) {
            info->setMaskBit(QStringLiteral("output"), n, true, 3, -1);
            info->setItemName(QStringLiteral("output"), n, QStringLiteral("relay %1").arg(n + 1));
        }
        QHardwareDeviceData d;
        d.hardwareId = id;
        d.manufacturer = QStringLiteral("Acme");
        d.model = model;
        d.address = QStringLiteral("10.0.0.9");
        d.schema = info->schema();
        ASSERT_TRUE(m_manager->addHardwareDevice(d));
    }
    static QHardwareChannel output(const QString& id, int n)
    {
        QHardwareChannel c;
        c.channelType = QStringLiteral("output");
        c.hardwareId = id;
        c.channel = n;
        return c;
    }
    void connectAs(const QString& login)
    {
        m_client = std::make_unique<QCmdClient>(
            &m_clientApp, QStringLiteral("_a"), QStringLiteral("hux"), QString(), true);
        m_client->setServer(QStringLiteral("127.0.0.1"), m_server.boundPort());
        m_client->setCredentials(login, QStringLiteral("pw"), 0);
        m_client->setEnabled(true);
        m_client->init(&m_loop.scheduler, &m_clientSockets, nullptr);
        m_client->connectToServer();
        ASSERT_TRUE(m_loop.waitFor([&] { return m_client->state() == IfCmdClient::Connected; }))
            << m_client->statusText().toStdString();
        ASSERT_TRUE(m_loop.waitFor([&] { return m_clientObjects.contains(kMirror); }));
    }
    std::unique_ptr<QHardwareManagerConfigView> open()
    {
        auto view = std::make_unique<QHardwareManagerConfigView>(
            &m_hux, kView, nullptr, nullptr, QContextData(), nullptr);
        view->resize(944, 706);
        return view;
    }
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return items.isEmpty() ? nullptr : items.first();
    }
    static int visibleCategories(QTreeWidget* tree)
    {
        int n = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            n += tree->topLevelItem(i)->isHidden() ? 0 : 1;
        return n;
    }

    QNetTestLoop m_loop;
    QTemporaryDir m_dir;
    FakeApp m_app;
    FakeLog m_log;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_loop.scheduler, &m_objects, nullptr };
    std::unique_ptr<QCorePluginHardwareManager> m_manager;
    FakeHardwarePlugin m_board { &m_loop.scheduler, "hux" };
    QNetworkSocketFactory m_serverSockets { &m_log, &m_io, &m_loop.scheduler, m_loop.io };
    QNetworkServerFactory m_serverServers { &m_log, &m_io, &m_loop.scheduler, m_loop.io };
    TestCmdServer m_server { &m_app, QStringLiteral("hux"), QString() };

    FakeApp m_clientApp;
    FakeLog m_clientLog;
    QCoreObjectManager m_clientObjects;
    QIoManager m_clientIo;
    QDeviceManager m_clientDevices { &m_loop.scheduler, &m_clientObjects, nullptr };
    QNetworkSocketFactory m_clientSockets { &m_clientLog, &m_clientIo, &m_loop.scheduler, m_loop.io };
    std::unique_ptr<QCmdClient> m_client;

    QCoreTaskScheduler2 m_gui;
    HardwareGuiHux m_hux;
    QTimer m_network;
    ModalDriver m_modals;
};

} // namespace

TEST_F(HardwareManagerPeerTest, AnAdministratorWorksOnTheMirroredManagerAndFollowsItsNotifications)
{
    connectAs(QStringLiteral("admin"));
    auto view = open();
    QTreeWidget* tree = view->tree();
    ASSERT_TRUE(find(tree, "Acme X1")) << "the peer's device is listed";
    EXPECT_EQ(visibleCategories(tree), 1);
    EXPECT_FALSE(find(tree, "I/O BOARDS")->isHidden());
    ASSERT_TRUE(find(tree, "relay 1") && find(tree, "relay 2"));
    EXPECT_EQ(find(tree, "relay 1")->text(1), "OUTPUT 1");
    EXPECT_EQ(find(tree, "relay 2")->text(1), "turned off");

    // A state set on the peer arrives as its state notification and updates the row in place.
    QHardwareState broken;
    broken.message = QStringLiteral("No connection");
    broken.error = true;
    QTreeWidgetItem* board = find(tree, "Acme X1");
    m_manager->setHardwareState(QStringLiteral("board.1"), broken);
    ASSERT_TRUE(HardwareGuiKit::until([&] { return board->text(3) == "No connection"; }));
    EXPECT_EQ(find(tree, "Acme X1"), board) << "a state notification does not rebuild";

    // A device added on the peer: its list notification rebuilds the tree.
    addBoard(QStringLiteral("board.2"), QStringLiteral("X2"), 1);
    ASSERT_TRUE(HardwareGuiKit::until([&] { return find(tree, "Acme X2") != nullptr; }));

    // The channel dialog's add-new row goes to the peer's manager: the second relay onto channel 2
    // (one-based, as the input shows it).
    QHardwareChannelManagerDialog::setNumberInput(
        [](QWidget*, const QString&, const QString&, int, int, int, bool* ok) {
            *ok = true;
            return 2;
        });
    m_modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QHardwareChannelManagerDialog*>(w);
        if (!dialog)
            return false;
        dialog->itemDoubleClicked(dialog->tree()->topLevelItem(1), 0);
        return true;
    });
    view->itemDoubleClicked(find(tree, "relay 2"), QHardwareManagerConfigView::DvrChannelColumn);
    ASSERT_TRUE(HardwareGuiKit::until(
        [&] { return m_manager->hardwareChannel("output", 1).hardwareId == "board.1"; }));
    EXPECT_EQ(m_manager->hardwareChannel("output", 1).channel, 1);
    ASSERT_TRUE(HardwareGuiKit::until([&] { return find(tree, "relay 2")->text(1) == "OUTPUT 2"; }));
}

TEST_F(HardwareManagerPeerTest, APlainUserGetsTheEmptyFormsWithoutABoxAndNoNotifications)
{
    connectAs(QStringLiteral("plain"));
    QStringList boxes;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start();
    auto view = open();
    QTreeWidget* tree = view->tree();
    EXPECT_EQ(visibleCategories(tree), 0);
    EXPECT_FALSE(find(tree, "Acme X1"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // The peer's notifications reach administrators only: nothing rebuilds.
    addBoard(QStringLiteral("board.2"), QStringLiteral("X2"), 1);
    m_loop.spin(300);
    EXPECT_FALSE(find(tree, "Acme X2"));
    EXPECT_EQ(visibleCategories(tree), 0);
}
