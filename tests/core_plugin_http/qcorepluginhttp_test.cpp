#include "qcorepluginhttp.h"

#include "httprequest.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "qhttpserver.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakesettings.h"
#include "fakesettingsmanager.h"
#include "fakeuser.h"
#include "messagetestkit.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

HttpHandler* noHandler(const HttpHandlerContext&, const HttpRequest&) { return nullptr; }

// A port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class HttpPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_cmdLine);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setObjects(&m_objects);
        m_app.setMainThread(&m_mainThread);
        m_devices = std::make_unique<QDeviceManager>(&m_mainThread, &m_objects, nullptr);
        m_app.setDevices(m_devices.get());
        m_io.init(&m_app);
        // The engine's object factories make this proxy on first lookup; here it is registered.
        const QIfPtr<QObjectProxy> proxy(new QObjectProxy(&m_app, "object.network.server.http..hux"));
        ASSERT_TRUE(m_objects.registerObject(
            "object.network.server.http..hux", static_cast<IfObjectProxy*>(proxy.get())));
        m_plugin = std::make_unique<QCorePluginHttp>("hux", noHandler);
    }
    void TearDown() override
    {
        if (m_plugin) {
            m_plugin->save();
            m_plugin->exit();
        }
        m_plugin.reset();
        QCoreApplication::processEvents();
        m_devices.reset();
        m_io.exit();
    }

    // Sends the command to the plugin's object and runs the main thread until it completes.
    template <class I> QIfPtr<I> send(const std::function<void(I*)>& fill = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        QIfPtr<I> command = QIfPtr<I>::adopt(raw);
        if (!command)
            return command;
        if (fill)
            fill(command.get());
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(
            "object.network.server.http..hux", IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        if (!proxy)
            return command;
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        held->send(command.get());
        QDeadlineTimer deadline(10000);
        while (!command->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return command;
    }
    QHttpGetConfigurationResponse getConfiguration()
    {
        const auto command = send<IfHttpGetConfiguration>();
        EXPECT_TRUE(command && command->isSuccess());
        return command ? command->res() : QHttpGetConfigurationResponse();
    }
    int setConfiguration(const QHttpConfigData& config)
    {
        const auto command = send<IfHttpSetConfiguration>(
            [&](IfHttpSetConfiguration* c) { c->req().configuration = config; });
        return command ? command->state() : -1;
    }
    QHttpConfigData enabledOn(quint16 port) const
    {
        QHttpConfigData config;
        config.interfaceAddr = "127.0.0.1";
        config.port = port;
        config.isEnabled = true;
        config.api = true;
        return config;
    }

    FakeApp m_app;
    FakeLog m_log;
    FakeCmdLine m_cmdLine;
    FakeSettingsManager m_settings;
    QIoManager m_io;
    QCoreObjectManager m_objects;
    QCoreTaskScheduler2 m_mainThread;
    std::unique_ptr<QDeviceManager> m_devices;
    std::unique_ptr<QCorePluginHttp> m_plugin;
};

TEST_F(HttpPluginTest, initNeedsTheApplication)
{
    EXPECT_FALSE(m_plugin->init(nullptr, QString()));
    EXPECT_EQ(m_plugin->proxy(), nullptr);
    EXPECT_EQ(m_plugin->name(), "HttpServer");

    void* out = nullptr;
    EXPECT_TRUE(m_plugin->queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(m_plugin.get()));
    EXPECT_TRUE(m_plugin->queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(m_plugin.get()));
    EXPECT_TRUE(m_plugin->queryInterface(IfHttpServer::IID, &out));
    EXPECT_EQ(out, static_cast<IfHttpServer*>(m_plugin.get()));
    EXPECT_FALSE(m_plugin->queryInterface(IfApp::IID, &out));
    EXPECT_FALSE(m_plugin->queryInterface(IfPlugin::IID, nullptr));
}

TEST_F(HttpPluginTest, initRegistersAndPublishesTheConfigurationItem)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const QByteArrayList names = m_io.names();
    EXPECT_TRUE(names.contains("HttpGetConfiguration"));
    EXPECT_TRUE(names.contains("HttpSetConfiguration"));
    QIfPtr<IfDeviceInfo> device;
    ASSERT_TRUE(m_devices->device("hux", device.out()));
    EXPECT_TRUE(device->hasConfigObject("object.network.server.http"));
    ASSERT_NE(m_plugin->proxy(), nullptr);
    EXPECT_TRUE(m_plugin->proxy()->isConnected());
}

TEST_F(HttpPluginTest, defaultsAndStoredValues)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    QHttpGetConfigurationResponse res = getConfiguration();
    EXPECT_EQ(res.configuration.interfaceAddr, "");
    EXPECT_EQ(res.configuration.port, 8080);
    EXPECT_FALSE(res.configuration.isEnabled);
    EXPECT_FALSE(res.configuration.api);
    EXPECT_TRUE(res.configuration.www);
    EXPECT_FALSE(res.configuration.https);
    EXPECT_EQ(res.state1, "HTTP server turned off.");
    EXPECT_EQ(res.state2, "");
    m_plugin->load();
    EXPECT_EQ(m_plugin->server(), nullptr);

    m_settings.set("HttpConfig", "httpPort", "eighty");
    m_settings.set("HttpConfig", "httpAPI", true);
    res = getConfiguration();
    EXPECT_EQ(res.configuration.port, 0);
    EXPECT_TRUE(res.configuration.api);
}

TEST_F(HttpPluginTest, setConfigurationRestartsStoresAndStops)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const quint16 port = freePort();
    QHttpConfigData config = enabledOn(port);
    EXPECT_EQ(setConfiguration(config), IfCmdBase::Success);
    QHttpGetConfigurationResponse res = getConfiguration();
    EXPECT_EQ(res.state1, QString("Listening on port %1").arg(port));
    EXPECT_EQ(res.configuration.port, port);
    EXPECT_TRUE(res.configuration.isEnabled);
    EXPECT_EQ(res.configuration.interfaceAddr, "127.0.0.1");
    EXPECT_FALSE(res.configuration.www);
    QHttpServer* first = m_plugin->server();
    ASSERT_NE(first, nullptr);

    // The server answers: nothing is routed here, so 403.
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write("GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(socket.waitForReadyRead(10000));
        EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 403 Forbidden"));
    }

    // The same configuration again: a new server on the same port.
    m_log.clear();
    EXPECT_EQ(setConfiguration(config), IfCmdBase::Success);
    EXPECT_TRUE(m_log.contains(QString("Stopping Http server on 127.0.0.1:%1").arg(port)));
    EXPECT_EQ(getConfiguration().state1, QString("Listening on port %1").arg(port));

    config.isEnabled = false;
    config.https = true;
    EXPECT_EQ(setConfiguration(config), IfCmdBase::Success);
    EXPECT_EQ(m_plugin->server(), nullptr);
    res = getConfiguration();
    EXPECT_EQ(res.state1, "HTTP server turned off");
    EXPECT_TRUE(res.configuration.https);
    EXPECT_FALSE(res.configuration.isEnabled);
    m_plugin->load();
    EXPECT_EQ(m_plugin->server(), nullptr);
}

TEST_F(HttpPluginTest, aRefusedConfigurationIsNotStoredAndTheRunningServerGoesOn)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const quint16 running = freePort();
    ASSERT_EQ(setConfiguration(enabledOn(running)), IfCmdBase::Success);
    const auto accepts = [](quint16 port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    };

    // A busy port: the command fails with the bind error, the old server listens again.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    QHttpConfigData busy = enabledOn(blocker.serverPort());
    busy.www = true;
    EXPECT_EQ(setConfiguration(busy), IfCmdBase::Failed);
    QHttpGetConfigurationResponse res = getConfiguration();
    EXPECT_EQ(res.configuration.port, running) << "the refused configuration is not stored";
    EXPECT_FALSE(res.configuration.www);
    EXPECT_EQ(res.state1, QString("Listening on port %1").arg(running));
    EXPECT_TRUE(res.state2.startsWith(QString("Listener: Cannot bind on port %1: ").arg(blocker.serverPort())))
        << res.state2.toStdString();
    EXPECT_GT(res.state2.size(), QString("Listener: Cannot bind on port %1: ").arg(blocker.serverPort()).size());
    EXPECT_TRUE(accepts(running));

    // Ports outside 1 to 65535, 106536 among them (41000 in 16 bits): refused before anything stops.
    for (int port : { 0, -1, 65536, 106536 }) {
        SCOPED_TRACE(port);
        QHttpConfigData outside = enabledOn(quint16(1));
        outside.port = port;
        EXPECT_EQ(setConfiguration(outside), IfCmdBase::InvalidArgument);
        EXPECT_EQ(getConfiguration().configuration.port, running);
        EXPECT_TRUE(m_log.contains(QString("the port %1 is not a number from 1 to 65535").arg(port)));
    }
    EXPECT_FALSE(m_log.contains(QStringLiteral("Listening on port 41000")));
    EXPECT_FALSE(m_log.contains(QStringLiteral("Listening on port 0")));
    EXPECT_TRUE(accepts(running));

    // Refused without a server before: it stays off.
    QHttpConfigData off = enabledOn(running);
    off.isEnabled = false;
    ASSERT_EQ(setConfiguration(off), IfCmdBase::Success);
    EXPECT_EQ(setConfiguration(busy), IfCmdBase::Failed);
    EXPECT_EQ(m_plugin->server(), nullptr);
    res = getConfiguration();
    EXPECT_FALSE(res.configuration.isEnabled);
    EXPECT_EQ(res.state1, "HTTP server turned off");
}

TEST_F(HttpPluginTest, aConfigurationTheFileCannotTakeIsRefusedWithTheReasonAndTheRunningServerGoesOn)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const quint16 running = freePort();
    ASSERT_EQ(setConfiguration(enabledOn(running)), IfCmdBase::Success);
    IfSettings* raw = nullptr;
    ASSERT_TRUE(m_settings.group(QStringLiteral("HttpConfig"), &raw));
    const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(raw);
    static_cast<FakeSettings*>(group.get())->store()->unwritable = true;
    const quint16 other = freePort();
    const auto command = send<IfHttpSetConfiguration>(
        [&](IfHttpSetConfiguration* c) { c->req().configuration = enabledOn(other); });
    ASSERT_TRUE(command);
    EXPECT_EQ(command->state(), IfCmdBase::Failed);
    EXPECT_TRUE(command->errorText().startsWith("The HTTP configuration cannot be saved: \""))
        << command->errorText().toStdString();
    EXPECT_EQ(group->value("httpPort").toInt(), running);
    EXPECT_EQ(getConfiguration().configuration.port, running);
    EXPECT_EQ(getConfiguration().state1, QString("Listening on port %1").arg(running));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, running);
    EXPECT_TRUE(socket.waitForConnected(5000));
    static_cast<FakeSettings*>(group.get())->store()->unwritable = false;
}

TEST_F(HttpPluginTest, aStoredPortOutsideTheRangeStartsNoListener)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    for (int port : { 106536, 0 }) {
        SCOPED_TRACE(port);
        m_settings.set("HttpConfig", "httpEnabled", true);
        m_settings.set("HttpConfig", "httpInterface", "127.0.0.1");
        m_settings.set("HttpConfig", "httpPort", port);
        m_plugin->load();
        EXPECT_TRUE(m_plugin->server() == nullptr || m_plugin->server()->boundPort() == 0);
        EXPECT_EQ(m_plugin->state().state1(), QString("Listener: Cannot bind on port %1").arg(port));
        EXPECT_EQ(m_plugin->state().state2(), "The port must be a number from 1 to 65535");
        m_plugin->save();
    }
    EXPECT_FALSE(m_log.contains(QStringLiteral("Listening on port")));
}

TEST_F(HttpPluginTest, loadStartsAStoredServerAndSaveStopsIt)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const quint16 port = freePort();
    m_settings.set("HttpConfig", "httpEnabled", true);
    m_settings.set("HttpConfig", "httpInterface", "127.0.0.1");
    m_settings.set("HttpConfig", "httpPort", port);
    m_plugin->load();
    ASSERT_NE(m_plugin->server(), nullptr);
    EXPECT_EQ(m_plugin->state().state1(), QString("Listening on port %1").arg(port));
    // Closed to anonymous clients, so nothing to warn about.
    EXPECT_FALSE(m_log.contains(QStringLiteral("the HTTP API is open to every client")));
    m_plugin->save();
    EXPECT_EQ(m_plugin->server(), nullptr);
    EXPECT_EQ(m_plugin->state().state1(), "HTTP server turned off");
    // Opened to anonymous clients without a user manager: the start says so.
    m_settings.set("HttpConfig", "httpAllowAnonymous", true);
    m_plugin->load();
    EXPECT_TRUE(m_log.contains(QStringLiteral("the HTTP API is open to every client")));
    m_plugin->save();
    // Destroying a plugin with a running server stops it first.
    m_plugin->load();
    m_plugin->exit();
    m_plugin.reset();
}

TEST_F(HttpPluginTest, onlyAdministratorsReachTheCommands)
{
    ASSERT_TRUE(m_plugin->init(&m_app, QString()));
    const quint16 port = freePort();
    struct Case
    {
        const char* name;
        bool admin;
        int state;
    };
    for (const Case& c : { Case { "operator", false, IfCmdBase::PermissionDenied },
             Case { "admin", true, IfCmdBase::Success } }) {
        SCOPED_TRACE(c.name);
        const QIfPtr<FakeUser> user(new FakeUser(c.name));
        if (c.admin)
            user->setAdmin("hux");
        const auto command = send<IfHttpSetConfiguration>([&](IfHttpSetConfiguration* cmd) {
            cmd->req().configuration = enabledOn(port);
            cmd->setUser(user.get());
            cmd->setAddress("10.0.0.9");
        });
        ASSERT_TRUE(command);
        EXPECT_EQ(command->state(), c.state);
        // A refused command changes nothing.
        EXPECT_EQ(m_plugin->server() != nullptr, c.admin);
    }
}
