// The HTTP settings view and its plugin against the engine's real HTTP plugin: loading and storing
// through the form's mapping, the hidden "www", an object that is not bound, a view name without
// an object, and the plugin's registrations beside the engine's.

#include "qhttpconfigview.h"
#include "qhuxpluginhttp.h"

#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakesettingsmanager.h"
#include "http/qhttpmessages.h"
#include "interfaces/ifobjectproxy.h"
#include "qcorepluginhttp.h"
#include "tasks/qcoretaskscheduler2.h"
#include "devices/qdevicemanager.h"
#include "services/qviewmanager.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString HttpObject = QStringLiteral("object.network.server.http..hux");

HttpHandler* noHandler(const HttpHandlerContext&, const HttpRequest&) { return nullptr; }

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

class HttpHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class HttpView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(20, 5);
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_cmdLine);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setObjects(&m_objects);
        m_app.setMainThread(&m_mainThread);
        m_devices = std::make_unique<QDeviceManager>(&m_mainThread, &m_objects, nullptr);
        m_app.setDevices(m_devices.get());
        m_io.init(&m_app);
        const QIfPtr<QObjectProxy> proxy(new QObjectProxy(&m_app, HttpObject));
        ASSERT_TRUE(m_objects.registerObject(HttpObject, static_cast<IfObjectProxy*>(proxy.get())));
        m_plugin = std::make_unique<QCorePluginHttp>("hux", noHandler);
        m_hux.coreApp = &m_app;
    }
    void TearDown() override
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        if (m_started) {
            m_plugin->save();
            m_plugin->exit();
        }
        m_plugin.reset();
        QCoreApplication::processEvents();
        m_devices.reset();
        m_io.exit();
    }
    void start()
    {
        ASSERT_TRUE(m_plugin->init(&m_app, QString()));
        m_started = true;
    }
    void sendToServer(IfCmd* cmd)
    {
        IfObjectProxy* proxy = nullptr;
        ASSERT_TRUE(m_objects.object(HttpObject, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        proxy->send(cmd);
        proxy->release();
    }
    QHttpGetConfigurationResponse stored()
    {
        IfHttpGetConfiguration* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        QIfPtr<IfHttpGetConfiguration> cmd = QIfPtr<IfHttpGetConfiguration>::adopt(raw);
        sendToServer(cmd.get());
        EXPECT_TRUE(waitFor([&] { return cmd->isFinished(); }));
        return cmd->res();
    }
    void store(const QHttpConfigData& config)
    {
        IfHttpSetConfiguration* raw = nullptr;
        ASSERT_TRUE(m_io.create(&raw));
        QIfPtr<IfHttpSetConfiguration> cmd = QIfPtr<IfHttpSetConfiguration>::adopt(raw);
        cmd->req().configuration = config;
        sendToServer(cmd.get());
        ASSERT_TRUE(waitFor([&] { return cmd->isFinished(); }));
        ASSERT_TRUE(cmd->isSuccess());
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
    bool m_started = false;
    HttpHux m_hux;
};

} // namespace

TEST_F(HttpView, PluginRegistersBesideTheEnginesFamilyAndItsView)
{
    start();
    const QByteArrayList before = m_io.names();
    QViewManager views;
    views.init();
    m_hux.viewManager = &views;
    QHuxPluginHttp plugin;
    EXPECT_EQ(plugin.objectName(), "Http");
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"), static_cast<HuxPluginInterface*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), static_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &m_hux));
    EXPECT_EQ(m_io.names(), before) << "the engine's registration stays";
    EXPECT_TRUE(views.hasFactory("HttpConfigView"));
    // The engine still answers through its own allocators.
    EXPECT_EQ(stored().configuration.port, 8080);
    QWidget host;
    QWidget* view = views.createView(&host, "HttpConfigView." + HttpObject, nullptr, nullptr, QContextData());
    ASSERT_NE(qobject_cast<QHttpConfigView*>(view), nullptr);
    EXPECT_EQ(static_cast<QHttpConfigView*>(view)->portEdit()->text(), "8080");
    EXPECT_TRUE(host.property("applyButton").toBool());
    plugin.exit();
}

TEST_F(HttpView, LoadsAppliesReloadsAndKeepsTheHiddenWww)
{
    start();
    QHttpConfigData config;
    config.www = false;
    store(config);
    ModalScript script;
    QHttpConfigView view(&m_hux, "HttpConfigView." + HttpObject, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_TRUE(view.wwwBox()->isHidden());
    EXPECT_FALSE(view.wwwBox()->isChecked());
    EXPECT_EQ(view.stateLabel1()->text(), "HTTP server turned off.");

    // An empty port, or one outside 1 to 65535, is refused in the view: nothing is sent.
    for (const char* port : { "", "0", "65536", "106536", "80x" }) {
        SCOPED_TRACE(port);
        script.boxes.clear();
        view.portEdit()->setText(QString::fromLatin1(port));
        view.applyChanges();
        EXPECT_EQ(script.boxes, QStringList { "Http: The port must be a number from 1 to 65535." });
        EXPECT_EQ(stored().configuration.port, 8080);
    }
    // The hidden "www" goes back as loaded.
    script.boxes.clear();
    view.portEdit()->setText("8081");
    view.apiBox()->setChecked(true);
    view.applyChanges();
    EXPECT_EQ(script.boxes, QStringList { "Http: Configuration saved." });
    QHttpGetConfigurationResponse now = stored();
    EXPECT_EQ(now.configuration.port, 8081);
    EXPECT_FALSE(now.configuration.www);
    EXPECT_TRUE(now.configuration.api);
    EXPECT_EQ(view.portEdit()->text(), "8081") << "a fresh load follows the store";

    config.www = true;
    store(config);
    QHttpConfigView second(&m_hux, "HttpConfigView." + HttpObject, nullptr, nullptr, QContextData(), nullptr);
    second.applyChanges();
    EXPECT_TRUE(stored().configuration.www);

    // Enabled on a free port: the engine restarts its server and the reload shows its state.
    const quint16 port = freePort();
    second.enabledBox()->setChecked(true);
    second.hostEdit()->setText("127.0.0.1");
    second.portEdit()->setText(QString::number(port));
    const QString off = second.stateLabel1()->text();
    second.applyChanges();
    EXPECT_TRUE(waitFor([&] { return accepts(port); }));
    EXPECT_NE(second.stateLabel1()->text(), off);
    second.enabledBox()->setChecked(false);
    second.applyChanges();
    EXPECT_TRUE(waitFor([&] { return !accepts(port); }));
}

TEST_F(HttpView, ABusyPortShowsTheBindErrorAndTheRunningServerStays)
{
    start();
    const quint16 running = freePort();
    QHttpConfigData config;
    config.isEnabled = true;
    config.interfaceAddr = QStringLiteral("127.0.0.1");
    config.port = running;
    store(config);
    ASSERT_TRUE(waitFor([&] { return accepts(running); }));
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    ModalScript script;
    QHttpConfigView view(&m_hux, "HttpConfigView." + HttpObject, nullptr, nullptr, QContextData(), nullptr);
    const QString busy = QString::number(blocker.serverPort());
    view.portEdit()->setText(busy);
    view.applyChanges();
    ASSERT_EQ(script.boxes.size(), 1);
    const QString prefix = QStringLiteral("HttpSetConfiguration: Can't set Http configuration !\r\n")
        + QStringLiteral("Listener: Cannot bind on port ") + busy + QStringLiteral(": ");
    EXPECT_TRUE(script.boxes[0].startsWith(prefix)) << script.boxes[0].toStdString();
    EXPECT_GT(script.boxes[0].size(), prefix.size()) << "the bind error's own text";
    EXPECT_FALSE(script.boxes[0].contains(QStringLiteral("Unknown error")));
    EXPECT_EQ(view.portEdit()->text(), busy) << "what was typed stays to be corrected";
    EXPECT_EQ(view.stateLabel1()->text(), QStringLiteral("Listening on port %1").arg(running));
    EXPECT_EQ(stored().configuration.port, running);
    EXPECT_TRUE(accepts(running));
}

TEST_F(HttpView, UnboundObjectShowsTheStatusAndApplyDoesNothing)
{
    // The object's proxy exists, but no plugin serves it.
    registerHttpMessages(&m_io);
    ModalScript script;
    QHttpConfigView view(&m_hux, "HttpConfigView." + HttpObject, nullptr, nullptr, QContextData(), nullptr);
    ASSERT_NE(view.proxy(), nullptr);
    EXPECT_EQ(script.boxes,
        QStringList { "HttpGetConfiguration: Can't get HTTP configuration !\r\nDestination object does not exist!" });
    EXPECT_EQ(view.portEdit()->text(), "");
    view.portEdit()->setText("1");
    view.applyChanges();
    EXPECT_EQ(script.boxes.size(), 1);
}

TEST_F(HttpView, ANameWithoutAnObjectStaysEmptyAndSendsNothing)
{
    start();
    ModalScript script;
    QHttpConfigView view(&m_hux, "HttpConfigView", nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(view.proxy(), nullptr);
    EXPECT_EQ(view.portEdit()->text(), "");
    view.portEdit()->setText("9");
    view.applyChanges();
    EXPECT_TRUE(script.boxes.isEmpty());
    EXPECT_EQ(stored().configuration.port, 8080);
}
