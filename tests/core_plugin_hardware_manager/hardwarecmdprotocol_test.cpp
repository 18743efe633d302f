// The hardware manager from another engine over the command protocol: a command server on 127.0.0.1
// serves the engine of "hux"; a second engine's command client mirrors its objects and sends the
// hardware commands through the mirror of "object.hardware".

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
#include "testcmdserver.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

// The client's mirror of the manager's object.
// The client's device is "hux" with a suffix the engine's registry takes in names.
const QString kMirror = QStringLiteral("object.hardware..hux_a");

class HardwareCmdProtocolTest : public ::testing::Test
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
        registerCmdServerMessages(&m_io);
        m_io.init(&m_app);
        registerObjectFactories(&m_app);
        m_manager = std::make_unique<QCorePluginHardwareManager>(QStringLiteral("hux"), 4, true);
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
        QHardwareType type;
        type.id = QStringLiteral("board");
        type.categoryId = QStringLiteral("IoBoard");
        ASSERT_TRUE(m_manager->addHardwareType(type));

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
    int send(IfCmdBase* cmd)
    {
        mirror()->send(cmd);
        EXPECT_TRUE(m_loop.waitFor([&] { return cmd->isFinished(); }));
        return cmd->state();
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

TEST_F(HardwareCmdProtocolTest, AnAdministratorIsServedAndNotified)
{
    connectAs(QStringLiteral("admin"));
    auto categories = make<IfHardwareCategoryList>();
    EXPECT_EQ(send(categories.get()), IfCmdBase::Success);
    EXPECT_EQ(categories->res().categoryList.size(), 5);

    QIfPtr<HardwareListNotes> notes(new HardwareListNotes);
    ASSERT_TRUE(mirror()->messageNotify()->connect(notes.get(), nullptr));
    QHardwareDeviceData board;
    board.hardwareId = m_manager->newHardwareId(QStringLiteral("board"));
    ASSERT_TRUE(m_manager->addHardwareDevice(board));
    EXPECT_TRUE(m_loop.waitFor([&] { return notes->operations.contains("add " + board.hardwareId); }));
    auto devices = make<IfHardwareDeviceList>();
    EXPECT_EQ(send(devices.get()), IfCmdBase::Success);
    mirror()->messageNotify()->disconnect(notes.get(), nullptr);
}

TEST_F(HardwareCmdProtocolTest, APlainUserIsRefused)
{
    connectAs(QStringLiteral("plain"));
    auto categories = make<IfHardwareCategoryList>();
    EXPECT_EQ(send(categories.get()), IfCmdBase::PermissionDenied);
    QIfPtr<HardwareListNotes> notes(new HardwareListNotes);
    ASSERT_TRUE(mirror()->messageNotify()->connect(notes.get(), nullptr));
    QHardwareDeviceData board;
    board.hardwareId = m_manager->newHardwareId(QStringLiteral("board"));
    ASSERT_TRUE(m_manager->addHardwareDevice(board));
    m_loop.spin(200);
    EXPECT_TRUE(notes->operations.isEmpty()) << "the manager's filter admits administrators only";
    mirror()->messageNotify()->disconnect(notes.get(), nullptr);
}
