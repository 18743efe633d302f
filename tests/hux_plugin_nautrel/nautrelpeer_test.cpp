// The navigation panel and port page on a peer's navigation object: a command server on 127.0.0.1
// serves the engine of "hux" with the fake navigation object, a second engine's command client
// mirrors it, and the views work on that mirror through the command protocol.
#include "nautrelguikit.h"
#include "widgets/qxmlcombobox.h"
#include "nettesting.h"
#include "qhuxpluginnautrel.h"
#include "qnavigationparamsview.h"
#include "qnmeaconfigview.h"

#include "general/qcmdservermessages.h"
#include "qcmdclient.h"
#include "qnetworksocketfactory.h"
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMessageBox>

namespace {

const QString kMirror = QStringLiteral("object.nautrel.nmea..hux_a");

class NautrelPeerTest : public ::testing::Test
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
        registerNautrelMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw));
        QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setName(QStringLiteral("Vessel"));
        device->addConfigItem(QStringLiteral("NmeaConfigView"), QStringLiteral("object.nautrel.nmea"),
            QStringLiteral("Navigation"), QString(), QString());
        device->setOnline(true);
        ASSERT_TRUE(m_nmea.bind());
        m_nmea.ports = { { "object.serial.1..hux", "COM1" }, { "object.serial.3..hux", "COM3" } };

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
        m_hux.adminManager = &m_admin;
        m_views.addCategory(QStringLiteral("Other"), QStringLiteral("Other"), QString());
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
        m_nmea.unbind();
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
    FakeNautrelDevice m_nmea { &m_app, &m_loop.scheduler, QStringLiteral("hux") };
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
    SwitchedAdmin m_admin;
    HardwareGuiHux m_hux;
    QHuxPluginNautrel m_plugin;
    QTimer m_network;
    ModalDriver m_modals;
    QHash<QString, QVariant> m_store;
};

} // namespace

TEST_F(NautrelPeerTest, ThePanelShowsThePeersValuesAndThePortPageSetsItsPort)
{
    connectAs(QStringLiteral("admin"));
    m_store.insert("deviceId", "hux_a");
    m_admin.set(true);
    QNavigationParamsView panel(&m_hux, QStringLiteral("NavigationParamsView"), new PanelSettings(&m_store), nullptr,
        QContextData(), nullptr);
    ASSERT_TRUE(panel.isSubscribed());
    EXPECT_EQ(panel.findChild<QXmlComboBox*>("deviceComboBox")->selectedObject(), "hux_a");

    QNautrelNavigationData data;
    data.depth = 123456;
    data.wind1.directionTrue = 2700000;
    data.wind1.speedKnots = 155000;
    data.wind2 = { 450000, true, 80000, "kn" };
    // The mirror forwards notifications once its subscription reached the peer: post until one arrives.
    auto* depth = panel.findChild<QDoubleSpinBox*>("depthSpinBox");
    ASSERT_TRUE(HardwareGuiKit::until([&] {
        m_nmea.post(data);
        HardwareGuiKit::spin(20);
        return depth->value() == 12.3;
    }));
    EXPECT_EQ(depth->text(), "12.3 m");
    EXPECT_EQ(panel.findChild<QDoubleSpinBox*>("trueWindAngleSpinBox")->value(), 270.0);
    EXPECT_EQ(panel.findChild<QDoubleSpinBox*>("trueWindSpeedSpinBox")->text(), "15.5 kn");
    EXPECT_EQ(panel.findChild<QDoubleSpinBox*>("relWindSpeedSpinBox")->text(), "8.0 kn");

    QNmeaConfigView page(&m_hux, QStringLiteral("NmeaConfigView.") + kMirror, nullptr, nullptr, QContextData(), nullptr);
    ASSERT_EQ(page.portBox()->count(), 2);
    page.portBox()->setSelectedObjectNoSignals("object.serial.3..hux");
    page.setConfiguration();
    std::lock_guard<std::mutex> lock(m_nmea.mutex());
    ASSERT_EQ(m_nmea.sets.size(), 1);
    EXPECT_EQ(m_nmea.sets[0].serialPort, "object.serial.3..hux");
}

TEST_F(NautrelPeerTest, APlainUsersPortChoiceIsRefused)
{
    connectAs(QStringLiteral("plain"));
    QNmeaConfigView page(&m_hux, QStringLiteral("NmeaConfigView.") + kMirror, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(page.portBox()->count(), 2);
    QString failure;
    m_modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        failure = box->windowTitle();
        box->close();
        return true;
    });
    page.setConfiguration();
    EXPECT_EQ(failure, "NautrelNavigationSetConfig");
    std::lock_guard<std::mutex> lock(m_nmea.mutex());
    EXPECT_TRUE(m_nmea.sets.isEmpty());
}
