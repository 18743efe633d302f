// Server profiles through the real central-server connection against the fake central server on
// 127.0.0.1: the login loop, the controller binding, the refusals and their box, a drop while connected.

#include "../../../core_plugin_dvrs_controller/clientengine.h"

#include "fakecentralserver.h"
#include "functiontask.h"
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "qcentralserverconnection.h"
#include "app/connection/qconnectionmanager.h"
#include "app/connection/qconnectionprogressview.h"
#include "app/connection/qconnectionview.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "services/qmessagecenter.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtWidgets/QAction>

#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMessageBox>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace {

// The server controller as the manager binds it: the whole binding is kept.
class RecordingController : public FakeDvrController
{
public:
    void connectToSource(const QString& sourceId, const QString& login, const QString& password,
        const QString& relayHost, int relayPort) override
    {
        FakeDvrController::connectToSource(sourceId, login, password, relayHost, relayPort);
        binding = QStringLiteral("%1 %2 %3 %4:%5").arg(sourceId, login, password, relayHost).arg(relayPort);
    }
    void disconnectSource() override
    {
        FakeDvrController::disconnectSource();
        binding.clear();
    }
    QString binding;
};

// The engine plugins the manager looks up: the real central-server connection and the controller.
class ServerPlugins : public IfPluginManager
{
public:
    explicit ServerPlugins(QCentralServerConnection* central)
        : m_central(central)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPluginManager, IfUnknownInterface>(this, iid, out);
    }
    QStringList names() const override { return { "DvrController", "CentralServerConnection" }; }
    bool object(const QGuid&, void**) override { return false; }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (!out)
            return false;
        if (name == QLatin1String("DvrController") && iid == IfDvrController::IID) {
            *out = static_cast<IfDvrController*>(&controller);
            return true;
        }
        if (name == QLatin1String("CentralServerConnection") && iid == IfCentralServerConnection::IID) {
            *out = static_cast<IfCentralServerConnection*>(m_central);
            return true;
        }
        return false;
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

    RecordingController controller;

private:
    QCentralServerConnection* m_central;
};

// Answers every message box that opens (title, text, then the button `answer`, OK unless set) while
// it lives.
class BoxAnswerer : public QObject
{
public:
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxes << QStringLiteral("%1|%2|%3").arg(box->windowTitle(), box->text()).arg(int(box->icon()));
            box->button(answer)->click();
        });
        m_timer.start(5);
    }
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    QTimer m_timer;
};


void record(QConnectionManager* manager, QStringList* events)
{
    QObject::connect(manager, &QConnectionManager::loadSettings, [events] { *events << "loadSettings"; });
    QObject::connect(manager, &QConnectionManager::saveSettings, [events] { *events << "saveSettings"; });
    QObject::connect(manager, &QConnectionManager::connected, [events] { *events << "connected"; });
    QObject::connect(manager, &QConnectionManager::disconnected, [events] { *events << "disconnected"; });
    QObject::connect(manager, QOverload<bool>::of(&QConnectionManager::connectionStateChanged),
        [events](bool on) { *events << QString("bool %1").arg(on); });
    QObject::connect(manager, QOverload<ConnectionState>::of(&QConnectionManager::connectionStateChanged),
        [events](ConnectionState s) { *events << QString("state %1").arg(int(s)); });
}

class ServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(central.start());
        central.addAccount("boss", central.administrator("boss-pw"));
        central.addAccount("op", central.serverUser("op-pw", "srv1"));
        FakeCentralServer::Account blocked = central.administrator("b-pw");
        blocked.blocked = true;
        central.addAccount("blocked", blocked);
        client.app.setConnectionManager(&engine);
        client.app.setPlugins(&plugins);
        ASSERT_TRUE(connection.init(&client.app, QString()));
        client.start();
        ASSERT_TRUE(connection.client());
        // A lost connection stays lost while a test looks at it.
        connection.client()->setReconnectInterval(3600000);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &client.app,
            QStringList { "hux", "-settings_path", home.settingsPath() }, home.path());
        manager = hux->connectionManager();
        record(manager, &events);
        QObject::connect(manager, &QConnectionManager::connectionStateMessage,
            [this](const QString& text) { messages << text; });
    }
    void TearDown() override
    {
        if (manager)
            manager->disconnect();
        hux.reset();
        connection.stop();
        connection.exit();
        client.stop();
        central.stop();
    }
    QConnectionAddress profile(const QString& login, const QString& password)
    {
        QConnectionAddress a;
        a.m_id = "srv";
        a.setServerManager(true);
        a.m_address = central.address();
        a.m_port = central.port();
        a.m_login = login;
        a.m_password = password;
        return a;
    }
    QStringList logTexts() const
    {
        QStringList result;
        for (const auto& line : client.log.lines())
            result << line.text;
        return result;
    }

    GuiTestHome home;
    FakeCentralServer central;
    ClientEngine client;
    FakeEngineConnection engine;
    QCentralServerConnection connection { "centralServer" };
    ServerPlugins plugins { &connection };
    std::unique_ptr<QHux> hux;
    QConnectionManager* manager = nullptr;
    QStringList events;
    QStringList messages;
};

TEST_F(ServerConnectionTest, AdministratorLogsInAndTheControllerIsBoundThroughTheRelay)
{
    QConnectionAddress a = profile("boss", "boss-pw");
    a.m_proxy = true;
    a.setSyncSettings(true);
    ASSERT_TRUE(manager->connect(a)) << connection.errorString().toStdString();
    EXPECT_EQ(events, (QStringList { "state 1", "loadSettings", "bool 1", "connected", "state 2" }));
    EXPECT_TRUE(manager->isConnected());
    EXPECT_TRUE(manager->isServerConnection());
    EXPECT_TRUE(manager->syncSettings());
    EXPECT_EQ(manager->lastError(), 0);
    EXPECT_TRUE(manager->isCentralServerAdmin());
    EXPECT_TRUE(hux->adminManager()->isLoginAllowed());
    EXPECT_EQ(engine.calls, (QStringList { "connect srv boss boss-pw" }));
    EXPECT_EQ(hux->settingsManager()->connectedId(), "srv");
    EXPECT_EQ(plugins.controller.binding,
        QString("centralServer boss boss-pw 127.0.0.1:%1").arg(central.port() + 1));
    // The status texts of the login, in order, ending with the connected one. The login ends on the
    // connection's own state; its notifications reach the GUI thread as queued calls, maybe later.
    QDeadlineTimer deadline(20000);
    while ((messages.isEmpty() || messages.last() != "Connected") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Connected");
    EXPECT_TRUE(messages.contains("Connecting ...") || messages.contains("Logging in ...")) << messages.join('|').toStdString();
    // No password of the account in the GUI's or the engine's log.
    EXPECT_FALSE(client.log.contains("boss-pw"));

    events.clear();
    ASSERT_TRUE(manager->disconnect("done"));
    EXPECT_EQ(events, (QStringList { "bool 0", "state 3", "saveSettings", "disconnected", "state 0" }));
    EXPECT_TRUE(plugins.controller.binding.isEmpty());
    EXPECT_EQ(engine.calls.last(), "disconnect");
    EXPECT_EQ(connection.state(), 0);
    EXPECT_FALSE(manager->isCentralServerAdmin());
}

// The automatic logout of a server profile: the engine worked with the user's login, so it is
// unloaded as at any disconnection, and the user's central-server session ends.
TEST_F(ServerConnectionTest, TheAutomaticLogoutOfAServerProfileUnloadsTheEngine)
{
    ASSERT_TRUE(manager->connect(profile("boss", "boss-pw"))) << connection.errorString().toStdString();
    engine.calls.clear();
    ASSERT_TRUE(manager->closeAllDialogsAndLogOut("idle"));
    EXPECT_EQ(engine.calls, QStringList { "disconnect" });
    EXPECT_FALSE(manager->isEngineKept());
    EXPECT_EQ(connection.state(), 0);

    // A local profile's engine kept by its logout is unloaded before a server profile logs in, so
    // that its settings are loaded while the engine holds none.
    ASSERT_TRUE(manager->connect("local", "Local"));
    ASSERT_TRUE(manager->closeAllDialogsAndLogOut("idle"));
    ASSERT_TRUE(manager->isEngineKept());
    engine.calls.clear();
    QStringList order;
    // Heard only while this test's values live.
    QObject listening;
    QObject::connect(manager, &QConnectionManager::connectionStateMessage, &listening,
        [&](const QString&) { order << QStringLiteral("login with %1 engine calls").arg(engine.calls.size()); });
    ASSERT_TRUE(manager->connect(profile("boss", "boss-pw"))) << connection.errorString().toStdString();
    EXPECT_EQ(engine.calls, (QStringList { "disconnect", "connect srv boss boss-pw" }));
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.first(), QStringLiteral("login with 1 engine calls")) << "unloaded before the login";
}

// The central server's device is shown by the profile's name, or its address when the profile has
// none (choosers showed an empty entry, report titles no server).
TEST_F(ServerConnectionTest, TheCentralServersDeviceIsNamedByTheProfileOrItsAddress)
{
    for (const char* description : { "Central", " " }) {
        SCOPED_TRACE(description);
        QConnectionAddress a = profile("boss", "boss-pw");
        a.m_description = QLatin1String(description);
        ASSERT_TRUE(manager->connect(a)) << connection.errorString().toStdString();
        EXPECT_EQ(client.app.devices()->deviceText(QStringLiteral("centralServer")),
            *description == 'C' ? QStringLiteral("Central") : central.address());
        ASSERT_TRUE(manager->disconnect("done"));
    }
}

// A user without rights on "centralServer" is no central-server administrator: with settings
// synchronisation the workstation's administrator login stays closed. Without the proxy flag the
// controller gets no relay.
TEST_F(ServerConnectionTest, UserWithoutCentralRightsAndNoProxy)
{
    QConnectionAddress a = profile("op", "op-pw");
    a.setSyncSettings(true);
    ASSERT_TRUE(manager->connect(a)) << connection.errorString().toStdString();
    EXPECT_FALSE(manager->isCentralServerAdmin());
    EXPECT_FALSE(hux->adminManager()->isLoginAllowed());
    EXPECT_FALSE(manager->saveSystemSettings(nullptr));
    EXPECT_EQ(plugins.controller.binding, "centralServer op op-pw :0");
    ASSERT_TRUE(manager->disconnect());

    // Without synchronisation the administrator login is open to anyone.
    a.setSyncSettings(false);
    ASSERT_TRUE(manager->connect(a));
    EXPECT_TRUE(hux->adminManager()->isLoginAllowed());
}

struct RefusalCase
{
    QString login;
    QString password;
    int error;
    QString box; // title|text|icon
};

TEST_F(ServerConnectionTest, RefusedLoginsShowTheErrorBoxAndFail)
{
    central.addAccount("localConfiguration", central.administrator("other"));
    const QString critical = QString::number(int(QMessageBox::Critical));
    const QList<RefusalCase> cases {
        { "boss", "wrong", 2,
            "Hux VUR connection error !|Authorization error ! Contact your network administrator.\r\n"
            "Authorization failed!|" + critical },
        { "localConfiguration", "blankentry", 2,
            "Hux VUR connection error !|Authorization required !\r\nAuthorization failed!|" + critical },
        { "blocked", "b-pw", 3,
            "Hux VUR connection error !|User blocked ! Contact your network administrator.\r\nUser blocked!|"
                + critical },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.login.toStdString());
        // Past the back-off of the failed login before.
        central.advanceClock(24 * 3600 * 1000);
        events.clear();
        BoxAnswerer answerer;
        EXPECT_FALSE(manager->connect(profile(c.login, c.password)));
        EXPECT_EQ(answerer.boxes, QStringList { c.box });
        EXPECT_EQ(events, (QStringList { "state 1", "disconnected", "state 0" }));
        EXPECT_EQ(manager->lastError(), c.error);
        EXPECT_EQ(manager->state(), Disconnected);
        EXPECT_TRUE(manager->id().isEmpty());
        EXPECT_TRUE(engine.calls.isEmpty());
        EXPECT_TRUE(plugins.controller.binding.isEmpty());
        // The connection is told to stop: it does not try again on its own.
        EXPECT_EQ(connection.state(), 0);
    }
}

TEST_F(ServerConnectionTest, UnreachableServerIsANetworkError)
{
    QConnectionAddress a = profile("boss", "boss-pw");
    {
        // A port nobody listens on any more.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        a.m_port = probe.serverPort();
    }
    BoxAnswerer answerer;
    EXPECT_FALSE(manager->connect(a));
    ASSERT_EQ(answerer.boxes.size(), 1);
    EXPECT_TRUE(answerer.boxes.first().startsWith("Hux VUR connection error !|Network error !\r\n"))
        << answerer.boxes.first().toStdString();
    EXPECT_EQ(manager->lastError(), 1);
}

// A profile stored with "host:port" in its address (saved before the dialog split it) connects to
// the typed port, not to the port field's, and not to a host name "127.0.0.1:<port>" that no
// resolver knows (a "Host not found" box and a retry every few seconds).
TEST_F(ServerConnectionTest, AProfileStoredWithItsPortInTheAddressConnectsToThatPort)
{
    QConnectionAddress a = profile("boss", "boss-pw");
    a.m_address = QStringLiteral("%1:%2").arg(central.address()).arg(central.port());
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        a.m_port = probe.serverPort();
    }
    ASSERT_TRUE(manager->connect(a)) << connection.errorString().toStdString();
    EXPECT_TRUE(manager->isConnected());
    ASSERT_TRUE(manager->disconnect("done"));
}

// While the login runs, the GUI thread keeps serving its tasks and timers; a second connect is
// refused there, and a disconnect ends the login without a box.
TEST_F(ServerConnectionTest, LoginLoopRunsGuiTasksRefusesASecondConnectAndCanBeBrokenOff)
{
    // A server that takes the connection and never answers the login.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QConnectionAddress a = profile("boss", "boss-pw");
    a.m_port = silent.serverPort();

    bool taskRan = false;
    bool secondConnect = true;
    ConnectionState seen = Disconnected;
    bool disconnectResult = false;
    const QIfPtr<FunctionTask> task(new FunctionTask([&] {
        taskRan = true;
        seen = manager->state();
        secondConnect = manager->connect("local", "Local");
    }));
    ASSERT_TRUE(hux->guiThread()->queue(task.get()));
    // Broken off once the client is waiting for the login's answer.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (connection.state() == 1 || connection.state() == 2) {
            stopper.stop();
            disconnectResult = manager->disconnect("stop");
        }
    });
    stopper.start(5);
    BoxAnswerer answerer;
    EXPECT_FALSE(manager->connect(a));
    EXPECT_TRUE(taskRan);
    EXPECT_EQ(seen, Connecting);
    EXPECT_FALSE(secondConnect);
    EXPECT_TRUE(disconnectResult);
    EXPECT_TRUE(answerer.boxes.isEmpty());
    EXPECT_EQ(events, (QStringList { "state 1", "disconnected", "state 0" }));
    EXPECT_EQ(manager->reason(), "stop");
    EXPECT_TRUE(logTexts().contains("Disconnecting `stop`"));
    EXPECT_EQ(connection.state(), 0);
    EXPECT_TRUE(engine.calls.isEmpty());
}

// A main view that is a bare page with its name; it owns its settings as every view does.
class PageView : public QWidget
{
public:
    PageView(const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global, QWidget* parent)
        : QWidget(parent)
        , m_local(local)
        , m_global(global)
    {
        setObjectName(name);
    }
    ~PageView() override
    {
        delete m_local;
        delete m_global;
    }

private:
    LocalSettingsInterface* m_local;
    GlobalSettingsInterface* m_global;
};

class PageViewFactory : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        return new PageView(name, local, global, parent);
    }
};

// Closing the main window while the login runs asks whether to stop: Cancel goes on connecting,
// OK breaks the login off; the window stays both times, and the program does not close.
TEST_F(ServerConnectionTest, ClosingTheWindowWhileConnectingAsksWhetherToStop)
{
    for (const char* name : { "ConnectionView", "ConnectionBeginView", "MainView", "ConnectionEndView" }) {
        {
            std::unique_ptr<ViewFactoryInterface> real(hux->viewManager()->factory(name));
            hux->viewManager()->removeFactory(name);
        }
        ASSERT_TRUE(hux->viewManager()->addFactory(name, QString(), name, QString(), new PageViewFactory));
    }
    hux->windowManager()->openStartupWindows();
    QPointer<QMainApplicationWindow> window
        = dynamic_cast<QMainApplicationWindow*>(hux->windowManager()->window("window.n0"));
    ASSERT_TRUE(window);
    window->show();
    EXPECT_EQ(window->mainViewName(), "ConnectionView");

    // A server that takes the connection and never answers the login.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QConnectionAddress a = profile("boss", "boss-pw");
    a.m_port = silent.serverPort();

    BoxAnswerer answerer;
    struct Seen
    {
        bool closed = true;
        ConnectionState state = Disconnected;
        QString view;
        bool visible = false;
        int boxes = 0;
    };
    Seen afterCancel;
    Seen afterOk;
    const auto look = [&](Seen* seen) {
        seen->state = manager->state();
        seen->view = window ? window->mainViewName() : QString();
        seen->visible = window && window->isVisible();
        seen->boxes = answerer.boxes.size();
    };
    // Both closes come once the client waits for the login's answer.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (connection.state() != 1 && connection.state() != 2)
            return;
        closer.stop();
        answerer.answer = QMessageBox::Cancel;
        afterCancel.closed = window->close();
        look(&afterCancel);
        answerer.answer = QMessageBox::Ok;
        afterOk.closed = window->close();
        look(&afterOk);
    });
    closer.start(5);
    EXPECT_FALSE(manager->connect(a));

    EXPECT_FALSE(afterCancel.closed);
    EXPECT_EQ(afterCancel.state, Connecting);
    EXPECT_EQ(afterCancel.view, "ConnectionBeginView");
    EXPECT_TRUE(afterCancel.visible);
    EXPECT_EQ(afterCancel.boxes, 1);

    EXPECT_FALSE(afterOk.closed);
    EXPECT_EQ(afterOk.boxes, 2);
    const QString question = QStringLiteral("Hux|Stop connecting?|%1").arg(int(QMessageBox::Question));
    EXPECT_EQ(answerer.boxes, (QStringList { question, question }));
    // OK ended the login: no error box followed, and the window went back to its connection view.
    EXPECT_EQ(events, (QStringList { "state 1", "disconnected", "state 0" }));
    EXPECT_EQ(manager->state(), Disconnected);
    EXPECT_EQ(connection.state(), 0);
    EXPECT_TRUE(engine.calls.isEmpty());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->mainViewName(), "ConnectionView");
    EXPECT_FALSE(hux->isClosing());
    EXPECT_TRUE(logTexts().contains("Disconnecting ``")) << logTexts().join('\n').toStdString();
}

// The connecting page's close button while the login is still under way: the manager refuses to
// close dialogs then, so the page breaks the login off itself and the start page comes back.
TEST_F(ServerConnectionTest, ConnectingPageCloseButtonBreaksOffTheLogin)
{
    hux->windowManager()->openStartupWindows();
    QPointer<QMainApplicationWindow> window
        = dynamic_cast<QMainApplicationWindow*>(hux->windowManager()->window("window.n0"));
    ASSERT_TRUE(window);
    window->show();
    EXPECT_TRUE(qobject_cast<QConnectionView*>(window->mainView()));

    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QConnectionAddress a = profile("boss", "boss-pw");
    a.m_description = "Head office";
    a.m_port = silent.serverPort();
    QString page;
    QString name;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (connection.state() != 1 && connection.state() != 2)
            return;
        closer.stop();
        auto* begin = qobject_cast<QConnectionBeginView*>(window->mainView());
        page = window->mainViewName();
        if (!begin)
            return;
        name = begin->connectionName()->text();
        begin->closeButton()->click();
    });
    closer.start(5);
    EXPECT_FALSE(manager->connect(a));
    EXPECT_EQ(page, "ConnectionBeginView");
    EXPECT_EQ(name, "Head office");
    EXPECT_EQ(manager->state(), Disconnected);
    EXPECT_EQ(connection.state(), 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->mainViewName(), "ConnectionView");
    EXPECT_TRUE(qobject_cast<QConnectionView*>(window->mainView()));
    EXPECT_FALSE(hux->isClosing());
}

TEST_F(ServerConnectionTest, DropWhileConnectedIsOnlyAMessage)
{
    ASSERT_TRUE(manager->connect(profile("boss", "boss-pw")));
    events.clear();
    central.drop();
    MessageCenterInterface* messages = hux->message();
    ASSERT_NE(messages, nullptr);
    QStringList shownTexts;
    QObject::connect(static_cast<QMessageCenter*>(messages), &QMessageCenter::currentMessageChanged,
        // The centre shows "<b>time</b> : text".
        [&](const QString& text, QAction*) { shownTexts << text.mid(text.indexOf(QLatin1String(" : ")) + 3); });
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& text : shownTexts)
            if (text.startsWith("Hux VUR: "))
                return true;
        return false;
    }));
    // The manager stays connected until told otherwise.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(manager->isConnected());
    const int state = connection.state();
    EXPECT_TRUE(state == 0 || state == 5) << state;
    QString shown;
    for (const QString& text : shownTexts)
        if (text.startsWith("Hux VUR: "))
            shown = text;
    // An error carries its headline and detail; a plain close has no error text.
    if (state == 5)
        EXPECT_TRUE(shown.startsWith("Hux VUR: Network error !\r\n")) << shown.toStdString();
    else
        EXPECT_EQ(shown, "Hux VUR: ");
    ASSERT_TRUE(manager->disconnect());
    EXPECT_TRUE(plugins.controller.binding.isEmpty());
}

// An incomplete server profile asks for what is missing first; a cancelled dialog fails silently and
// never reaches the server.
TEST_F(ServerConnectionTest, IncompleteProfileAsksForThePassword)
{
    const QConnectionAddress a = profile("boss", QString());
    ASSERT_FALSE(a.isComplete());
    {
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start(5);
        EXPECT_FALSE(manager->connect(a));
    }
    EXPECT_EQ(events, (QStringList { "state 1", "disconnected", "state 0" }));
    EXPECT_EQ(central.authorizeCalls(), 0);

    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox*>(dialog))
            return;
        auto* password = dialog->findChild<QLineEdit*>("passwordLineEdit");
        auto* button = dialog->findChild<QAbstractButton*>("connectConnectButton");
        if (!password || !button)
            return;
        password->setText("boss-pw");
        button->click();
    });
    fill.start(5);
    ASSERT_TRUE(manager->connect(a));
    EXPECT_EQ(manager->address().password(), "boss-pw");
    EXPECT_EQ(engine.calls, (QStringList { "connect srv boss boss-pw" }));
}

// A disconnect while the dialog asks for the missing fields ends the connection, even when the
// dialog is then accepted.
TEST_F(ServerConnectionTest, DisconnectWhileTheDialogIsOpenEndsTheConnection)
{
    bool disconnectResult = false;
    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox*>(dialog))
            return;
        auto* password = dialog->findChild<QLineEdit*>("passwordLineEdit");
        auto* button = dialog->findChild<QAbstractButton*>("connectConnectButton");
        if (!password || !button)
            return;
        disconnectResult = manager->disconnect("away");
        password->setText("boss-pw");
        button->click();
    });
    fill.start(5);
    EXPECT_FALSE(manager->connect(profile("boss", QString())));
    EXPECT_TRUE(disconnectResult);
    EXPECT_EQ(events, (QStringList { "state 1", "disconnected", "state 0" }));
    EXPECT_EQ(central.authorizeCalls(), 0);
    EXPECT_EQ(manager->reason(), "away");
}

} // namespace
