// The BACnet device list on a peer's BACnet object: a command server on 127.0.0.1 serves the engine
// of "hux" with the fake BACnet object, a second engine's command client mirrors it, and the view
// works on that mirror through the command protocol.
#include "fakebacnetobject.h"
#include "hardwareguikit.h"
#include "nettesting.h"
#include "qbacnetmanagerview.h"
#include "qhuxpluginbacnet.h"

#include "interfaces/ifdeviceinfo.h"

#include "general/qcmdservermessages.h"
#include "qcmdclient.h"
#include "qnetworksocketfactory.h"
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

namespace {

const QString kMirror = QStringLiteral("object.bacnet..hux_a");

class BacnetPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(20, 5);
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
        registerBacnetMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw));
        QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setName(QStringLiteral("Vessel"));
        device->addConfigItem(QStringLiteral("BacnetManagerView"), QStringLiteral("object.bacnet"),
            QStringLiteral("BACnet"), QString(), QString());
        device->setOnline(true);
        ASSERT_TRUE(m_bacnet.bind(&m_objects, QStringLiteral("object.bacnet..hux")));
        QBacnetDeviceConfig boiler;
        boiler.info = { 7, QStringLiteral("10.0.0.7"), 47808 };
        boiler.name = QStringLiteral("Boiler");
        m_bacnet.devices = { boiler };

        m_server.addAdministrator(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("hux"));
        m_server.addUser(QStringLiteral("plain"), QStringLiteral("pw"))->allowDevice(QStringLiteral("hux"));
        m_server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        m_server.init(&m_loop.scheduler, &m_serverSockets, &m_serverServers);
        m_server.connect();

        m_clientApp.setName(QStringLiteral("hux"));
        m_clientApp.setMainThread(&m_loop.scheduler);
        m_clientApp.setLog(&m_clientLog);
        m_clientApp.setObjects(&m_clientObjects);
        m_clientApp.setDevices(&m_clientDevices);
        m_clientApp.setIoManager(&m_clientIo);
        registerCmdServerMessages(&m_clientIo);
        m_clientIo.init(&m_clientApp);
        registerObjectFactories(&m_clientApp);
        m_hux.coreApp = &m_clientApp;
        m_hux.gui = &m_gui;
        m_hux.viewManager = &m_views;
        // The plugin registers the family the client needs to decode the answers.
        ASSERT_TRUE(m_plugin.initialize(QString(), &m_hux));

        m_network.setInterval(1);
        QObject::connect(&m_network, &QTimer::timeout, [this] { m_loop.io.poll(); });
        m_network.start();
    }
    void TearDown() override
    {
        m_network.stop();
        if (m_client) {
            m_client->exit();
            m_client.reset();
        }
        m_server.disconnect();
        m_server.exit();
        m_bacnet.unbind();
        m_loop.spin(5);
        m_gui.clear();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    void connectAs(const QString& login)
    {
        m_client = std::make_unique<QCmdClient>(&m_clientApp, QStringLiteral("_a"), QStringLiteral("hux"), QString(), true);
        m_client->setServer(QStringLiteral("127.0.0.1"), m_server.boundPort());
        m_client->setCredentials(login, QStringLiteral("pw"), 0);
        m_client->setEnabled(true);
        m_client->init(&m_loop.scheduler, &m_clientSockets, nullptr);
        m_client->connectToServer();
        ASSERT_TRUE(m_loop.waitFor([&] { return m_client->state() == IfCmdClient::Connected; }))
            << m_client->statusText().toStdString();
        ASSERT_TRUE(m_loop.waitFor([&] { return m_clientObjects.contains(kMirror); }));
    }

    QNetTestLoop m_loop;
    QTemporaryDir m_dir;
    FakeApp m_app;
    FakeLog m_log;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_loop.scheduler, &m_objects, nullptr };
    FakeBacnetObject m_bacnet { &m_loop.scheduler, QStringLiteral("hux") };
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
    QViewManager m_views;
    HardwareGuiHux m_hux;
    QHuxPluginBacnet m_plugin;
    QTimer m_network;
    ModalDriver m_modals;
};

} // namespace

TEST_F(BacnetPeerTest, AnAdministratorListsAndRemovesThePeersDevices)
{
    connectAs(QStringLiteral("admin"));
    QBacnetManagerView view(&m_hux, QStringLiteral("BacnetManagerView.") + kMirror, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.deviceId(), "hux_a");
    QTreeWidget* tree = view.devicesWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(3), "Boiler");
    tree->setCurrentItem(tree->topLevelItem(0));
    m_modals.then([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        box->button(QMessageBox::Yes)->click();
        return true;
    });
    view.delDevice();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    std::lock_guard<std::mutex> lock(m_bacnet.mutex());
    EXPECT_EQ(m_bacnet.deletes, QList<qint32> { 7 });
}

TEST_F(BacnetPeerTest, APlainUsersRemovalIsRefusedAndTheListStays)
{
    connectAs(QStringLiteral("plain"));
    QBacnetManagerView view(&m_hux, QStringLiteral("BacnetManagerView.") + kMirror, nullptr, nullptr, QContextData(), nullptr);
    QTreeWidget* tree = view.devicesWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    QString failure;
    m_modals.then([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->button(QMessageBox::Yes))
            return false;
        box->button(QMessageBox::Yes)->click();
        return true;
    });
    m_modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        failure = box->windowTitle();
        box->close();
        return true;
    });
    view.delDevice();
    EXPECT_EQ(failure, "BacnetDeviceDel");
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    std::lock_guard<std::mutex> lock(m_bacnet.mutex());
    EXPECT_TRUE(m_bacnet.deletes.isEmpty());
}
