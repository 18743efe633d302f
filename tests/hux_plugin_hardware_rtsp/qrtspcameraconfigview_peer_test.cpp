// The RTSP view on a peer's camera: a command server on 127.0.0.1 serves the engine of "hux" with the
// hardware manager and the real RTSP camera manager, a second engine's command client mirrors the
// camera's video channel, and the view works on that mirror. The peer never answers the password:
// the view shows an empty field marked "(unchanged)", an untouched field keeps the stored password
// and a typed one replaces it.
#include "qrtspcameraconfigview.h"

#include "nettesting.h"

#include "fakeapp.h"
#include "fakelog.h"
#include "hardwareguikit.h"

#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "hardware/qhardwaremessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactories.h"
#include "qcmdclient.h"
#include "qcorepluginhardwaremanager.h"
#include "qnetworksocketfactory.h"
#include "qrtspdevicemanager.h"
#include "qrtspurlcombobox.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>

namespace {

class RtspCameraConfigViewPeerTest : public ::testing::Test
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
        registerRtspCameraMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        m_manager = std::make_unique<QCorePluginHardwareManager>(QStringLiteral("hux"), 4, true);
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
        m_cameras = std::make_unique<QRtspDeviceManager>(&m_app, m_manager.get());
        m_cameras->init(&m_loop.scheduler, nullptr, nullptr);
        m_cameras->connect();

        m_server.addAdministrator(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("hux"));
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
        registerHardwareManagerMessages(&m_clientIo);
        registerRtspCameraMessages(&m_clientIo);
        m_clientIo.init(&m_clientApp);
        registerObjectFactories(&m_clientApp);
        m_hux.coreApp = &m_clientApp;
        m_hux.gui = &m_gui;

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
        m_loop.spin(5);
        m_cameras->disconnect();
        m_cameras.reset();
        m_manager->save();
        m_manager->stop();
        m_manager->exit();
        m_manager.reset();
        m_loop.spin(5);
        m_gui.clear();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // A camera added on the served engine itself; the mirror of its video channel once connected.
    QString addCameraAndConnect()
    {
        IfRtspAddCamera* raw = nullptr;
        m_io.create(&raw);
        QIfPtr<IfRtspAddCamera> add = QIfPtr<IfRtspAddCamera>::adopt(raw);
        add->req().config.address = QStringLiteral("10.0.0.7");
        add->req().config.login = QStringLiteral("admin");
        add->req().config.password = QStringLiteral("Secret-9");
        add->req().config.stream1 = { QStringLiteral("/main"), 554, 1 };
        IfObjectProxy* proxy = nullptr;
        m_objects.object(QStringLiteral("object.hardware..hux"), &proxy);
        QIfPtr<IfObjectProxy> manager = QIfPtr<IfObjectProxy>::adopt(proxy);
        manager->send(add.get());
        if (!m_loop.waitFor([&] { return add->state() != 0; }) || !add->isSuccess())
            return QString();
        m_hardwareId = add->res().hardwareId;
        const int channel = m_manager->deviceChannel(QStringLiteral("video"), m_hardwareId, 0, -2);
        m_client = std::make_unique<QCmdClient>(
            &m_clientApp, QStringLiteral("_a"), QStringLiteral("hux"), QString(), true);
        m_client->setServer(QStringLiteral("127.0.0.1"), m_server.boundPort());
        m_client->setCredentials(QStringLiteral("admin"), QStringLiteral("pw"), 0);
        m_client->setEnabled(true);
        m_client->init(&m_loop.scheduler, &m_clientSockets, nullptr);
        m_client->connectToServer();
        const QString mirror = QStringLiteral("video..live..0..hux_a..%1").arg(channel);
        if (!m_loop.waitFor([&] { return m_client->state() == IfCmdClient::Connected; })
            || !m_loop.waitFor([&] { return m_clientObjects.contains(mirror); }))
            return QString();
        m_served = QStringLiteral("video..live..0..hux..%1").arg(channel);
        return mirror;
    }
    // The configuration as the served engine keeps it, read there (in-process, password included).
    QRtspCameraConfig served()
    {
        IfRtspGetConfig* raw = nullptr;
        m_io.create(&raw);
        QIfPtr<IfRtspGetConfig> get = QIfPtr<IfRtspGetConfig>::adopt(raw);
        IfObjectProxy* proxy = nullptr;
        m_objects.object(m_served, &proxy);
        QIfPtr<IfObjectProxy> p = QIfPtr<IfObjectProxy>::adopt(proxy);
        p->send(get.get());
        m_loop.waitFor([&] { return get->state() != 0; });
        return get->res().config;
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
    std::unique_ptr<QRtspDeviceManager> m_cameras;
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
    QString m_hardwareId;
    QString m_served;
};

} // namespace

TEST_F(RtspCameraConfigViewPeerTest, APeersCameraShowsNoPasswordAndKeepsItUnlessOneIsTyped)
{
    const QString mirror = addCameraAndConnect();
    ASSERT_FALSE(mirror.isEmpty());
    {
        QRtspCameraConfigView view(
            &m_hux, "RtspCameraConfigView." + mirror, nullptr, nullptr, QContextData(), nullptr);
        EXPECT_EQ(view.addressEdit()->text(), "10.0.0.7");
        EXPECT_EQ(view.loginEdit()->text(), "admin");
        EXPECT_EQ(view.passwordEdit()->text(), "");
        EXPECT_EQ(view.passwordEdit()->placeholderText(), "(unchanged)");
        view.stream(0).url->setEditText("/other");
        view.applyChanges();
    }
    ASSERT_TRUE(m_loop.waitFor([&] { return served().stream1.uri == "/other"; }));
    EXPECT_EQ(served().password, "Secret-9");

    QRtspCameraConfigView view(
        &m_hux, "RtspCameraConfigView." + mirror, nullptr, nullptr, QContextData(), nullptr);
    view.passwordEdit()->setText("New-7");
    view.applyChanges();
    ASSERT_TRUE(m_loop.waitFor([&] { return served().password == "New-7"; }));
}
