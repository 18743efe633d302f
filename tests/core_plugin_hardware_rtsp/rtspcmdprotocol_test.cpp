// RTSP cameras from another engine over the command protocol: a command server on 127.0.0.1 serves
// the engine of "hux" with the hardware manager and the camera manager; a second engine's command
// client adds cameras through the mirror of "object.hardware" and configures them on the mirror of
// the camera's video channel.

#include "../core_utils_network/nettesting.h"

#include "fakeapp.h"
#include "fakelog.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "hardware/qhardwaremessages.h"
#include "hardwarelistnotes.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "qcmdclient.h"
#include "objects/qcoreobjectmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qnetworksocketfactory.h"
#include "objects/qobjectfactories.h"
#include "qrtspdevicemanager.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// The client's mirror of the manager's object.
// The client's device is "hux" with a suffix the engine's registry takes in names.
const QString kMirror = QStringLiteral("object.hardware..hux_a");

class RtspCmdProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The served engine, with the manager on the test's network loop as its "mainThread".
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
        registerRtspCameraMessages(&m_io);
        registerCmdServerMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        m_manager = std::make_unique<QCorePluginHardwareManager>(QStringLiteral("hux"), 4, true);
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
        // The camera manager on the same loop, as "NetworkHttp" would drive it on its thread.
        m_cameras = std::make_unique<QRtspDeviceManager>(&m_app, m_manager.get());
        m_cameras->init(&m_loop.scheduler, nullptr, nullptr);
        m_cameras->connect();

        m_server.addAdministrator(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("hux"));
        m_server.addUser(QStringLiteral("plain"), QStringLiteral("pw"))->allowDevice(QStringLiteral("hux"));
        m_server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        m_server.init(&m_loop.scheduler, &m_serverSockets, &m_serverServers);
        m_server.connect();

        // The client engine knows the hardware family too, so that it can decode the answers.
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
    }
    void TearDown() override
    {
        if (m_client) {
            m_client->exit();
            m_client.reset();
        }
        m_server.disconnect();
        m_server.exit();
        m_loop.spin(5);
        m_cameras->disconnect();
        m_cameras->exit();
        m_cameras.reset();
        m_manager->save();
        m_manager->stop();
        m_manager->exit();
        m_manager.reset();
        m_loop.spin(5);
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
    QIfPtr<IfObjectProxy> mirror()
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_clientObjects.object(kMirror, &raw));
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_clientIo.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    int send(IfCmdBase* cmd, const QString& name = kMirror)
    {
        IfObjectProxy* raw = nullptr;
        if (!m_clientObjects.object(name, &raw) || !raw)
            return -1;
        QIfPtr<IfObjectProxy>::adopt(raw)->send(cmd);
        EXPECT_TRUE(m_loop.waitFor([&] { return cmd->isFinished(); }));
        return cmd->state();
    }

    QRtspCameraConfig config() const
    {
        QRtspCameraConfig c;
        c.address = QStringLiteral("127.0.0.1");
        c.login = QStringLiteral("admin");
        c.password = QStringLiteral("Secret-9");
        c.stream1.uri = QStringLiteral("/h264");
        c.stream1.port = 554;
        return c;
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
};

} // namespace

TEST_F(RtspCmdProtocolTest, AnAdministratorAddsGetsAndSetsACamera)
{
    connectAs(QStringLiteral("admin"));
    QIfPtr<HardwareListNotes> notes(new HardwareListNotes);
    ASSERT_TRUE(mirror()->messageNotify()->connect(notes.get(), nullptr));
    auto add = make<IfRtspAddCamera>();
    add->req().config = config();
    ASSERT_EQ(send(add.get()), IfCmdBase::Success);
    const QString id = add->res().hardwareId;
    EXPECT_TRUE(id.startsWith(QLatin1String("rtspcamera.")));
    EXPECT_TRUE(m_loop.waitFor([&] { return notes->operations.contains("add " + id); }));
    mirror()->messageNotify()->disconnect(notes.get(), nullptr);

    // The camera's video channel is mirrored under the client's device name.
    const int channel = m_manager->deviceChannel(QStringLiteral("video"), id, 0, -2);
    ASSERT_GE(channel, 0);
    const QString video = QStringLiteral("video..live..0..hux_a..%1").arg(channel);
    ASSERT_TRUE(m_loop.waitFor([&] { return m_clientObjects.contains(video); })) << qPrintable(video);
    auto get = make<IfRtspGetConfig>();
    ASSERT_EQ(send(get.get(), video), IfCmdBase::Success);
    EXPECT_EQ(get->res().config.login, QStringLiteral("admin"));
    EXPECT_TRUE(get->res().config.password.isEmpty()) << "a peer never reads the password";
    auto set = make<IfRtspSetConfig>();
    set->req().config = get->res().config;
    set->req().config.keepAlive = 2;
    ASSERT_EQ(send(set.get(), video), IfCmdBase::Success);
    auto again = make<IfRtspGetConfig>();
    ASSERT_EQ(send(again.get(), video), IfCmdBase::Success);
    EXPECT_EQ(again->res().config.keepAlive, 2);
    // The stored password stayed: the file holds its scrambled form, not the text.
    QFile ini(m_dir.path() + "/core/local/conn1/rtspHardwareManager.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << qPrintable(ini.fileName());
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("password=")) << text.constData();
    EXPECT_FALSE(text.contains("Secret-9"));
    EXPECT_FALSE(text.contains("password=\n")) << "the stored password was kept";
}

TEST_F(RtspCmdProtocolTest, APlainUserIsRefused)
{
    connectAs(QStringLiteral("plain"));
    auto add = make<IfRtspAddCamera>();
    add->req().config = config();
    EXPECT_EQ(send(add.get()), IfCmdBase::PermissionDenied);
}
