// The user presence plugin in a small engine with the device "hux", on an injected wall clock and
// check ticks the test gives: when the warning opens, the blockers, the timeout, which input closes
// the warning, the logout with and without the session's end, and the presence checks with their
// answers on "object.user.presence..hux".

#include "qhuxpluginuserpresence.h"
#include "quserinactivityview.h"
#include "quserpresenceview.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "general/qiomessages.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qsystempower.h"
#include "qwinhelpers.h"
#include "services/qjoystickmanager.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

// As the GUI's connection manager: a disconnect while connected emits saveSettings, then disconnected.
class Connections : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return connected; }
    ConnectionState state() const override { return connected ? Connected : Disconnected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return true; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return reasons.isEmpty() ? QString() : reasons.last(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return disconnect(QString()); }
    bool disconnect(const QString& reason) override
    {
        if (!connected)
            return false;
        reasons << reason;
        emit saveSettings();
        connected = false;
        emit disconnected();
        return true;
    }
    // With no dialog open, as the real one: a disconnection at once.
    bool closeAllDialogsAndDisconnect() override { return closeAllDialogsAndDisconnect(QString()); }
    bool closeAllDialogsAndDisconnect(const QString& reason) override { return disconnect(reason); }
    void connectNow()
    {
        connected = true;
        emit loadSettings();
    }
    bool connected = false;
    QStringList reasons;

signals:
    void loadSettings();
    void saveSettings();
    void disconnected();
};

// The GUI root's input signals.
class Root : public QObject, public FakeHux
{
    Q_OBJECT

public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CmdLineInterface* cmdLine() override { return &options; }
    ConnectionManagerInterface* connection() override { return &connections; }
    JoystickManagerInterface* joysticks() override { return &joystickManager; }
    // How many slots each input signal reaches.
    int listeners(const char* signal) const { return receivers(signal); }

    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    Options options;
    Connections connections;
    QJoystickManager joystickManager;

signals:
    void mouseMoved(QWidget*, QMouseEvent*);
    void mouseDragMoved(QWidget*, QDragMoveEvent*);
    void mousePressed(QWidget*, QMouseEvent*);
    void mouseReleased(QWidget*, QMouseEvent*);
    void keyActivated(QWidget*, QKeyEvent*);
};

class Power : public QSystemPower
{
public:
    bool powerOff(bool) override { return true; }
    bool terminateSession() override { return ++sessions > 0; }
    int sessions = 0;
};

const QString PresenceObject = QStringLiteral("object.user.presence..hux");

bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class Engine
{
public:
    Engine()
    {
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        devices.reset(new QDeviceManager(&root.gui, &registry, nullptr));
        app.setDevices(devices.get());
        IfDeviceInfo* made = nullptr;
        devices->device(QStringLiteral("hux"), &made);
        device = QIfPtr<IfDeviceInfo>::adopt(made);
        settings.init(dir.path());
        QSettingsLocal::setDirectory(dir.path());
        root.settingsManager = &settings;
        root.appLog = &log;
        root.coreApp = &app;
        QHuxPluginUserPresence::setClock([this] { return now; });
    }
    ~Engine()
    {
        QHuxPluginUserPresence::setClock(nullptr);
        plugin.reset();
        // Windows the plugin let go with deleteLater still write their place through the root.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answers.disconnectAll();
        if (proxy)
            proxy->release();
        io.exit();
    }
    // The plugin initialized, then the connection's settings load.
    void start(bool enabled = true, int timeout = 60)
    {
        {
            std::unique_ptr<LocalSettingsInterface> group(settings.localSettings("userPresence"));
            group->setValue("enabled", enabled);
            group->setValue("timeout", timeout);
        }
        plugin = std::make_unique<QHuxPluginUserPresence>(QStringLiteral("hux"));
        ASSERT_TRUE(plugin->initialize(QString(), &root));
        ASSERT_TRUE(registry.object(PresenceObject, &proxy));
        answers.connect(proxy->messageNotify(), this, &Engine::onAnswer);
        root.connections.connectNow();
        ASSERT_TRUE(plugin->isRunning());
    }
    // The pause after a counted input ends now, as its timer would a second after the input.
    void pauseEnds()
    {
        if (plugin->inputPauseTimer()->isActive())
            QMetaObject::invokeMethod(plugin->inputPauseTimer(), "timeout");
    }
    // Moves the wall clock, then gives the check its tick. Ticks are ten seconds apart, the pause a
    // second: a pause begun before ends before the clock moves.
    void tickAt(qint64 ms)
    {
        pauseEnds();
        now = ms;
        plugin->checkInactivity();
    }
    // Sent to the object's provider, or published on it as a recording-server connection does.
    void ask(qint64 seconds, const QString& device = QStringLiteral("dvr.3"), bool published = false,
        int state = 1)
    {
        IfUserPresenceMsg* msg = nullptr;
        ASSERT_TRUE(io.create(&msg));
        msg->data().deviceId = device;
        msg->data().state = state;
        msg->data().time = seconds;
        if (published)
            proxy->post(msg);
        else
            proxy->send(msg);
        msg->release();
        QApplication::processEvents();
    }
    void onAnswer(IfUserPresenceMsg* msg)
    {
        std::lock_guard<std::mutex> lock(mutex);
        got << msg->data();
    }
    QList<QUserPresenceData> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got;
    }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    Root root;
    std::unique_ptr<QDeviceManager> devices;
    QIfPtr<IfDeviceInfo> device;
    QSettingsManager settings;
    Log log;
    qint64 now = 1767000000000;
    std::unique_ptr<QHuxPluginUserPresence> plugin;
    IfObjectProxy* proxy = nullptr;
    QCoreCallback answers;
    std::mutex mutex;
    QList<QUserPresenceData> got;
};

} // namespace

TEST(HuxPluginUserPresence, WarningOpensBetweenTimeoutAndNextTickAndNeverWhileBlocked)
{
    Engine e;
    e.start(true, 60);
    const qint64 t0 = e.now;
    EXPECT_TRUE(e.plugin->inactivityTimer()->isActive());
    EXPECT_EQ(e.plugin->inactivityTimer()->interval(), 10000);
    // Exactly the timeout is not yet more than it.
    e.tickAt(t0 + 60000);
    EXPECT_FALSE(e.plugin->inactivityView());
    // Blocked: never.
    e.plugin->blockInactivity(7, "AVI export");
    EXPECT_EQ(e.log.lines.last(), "User inactivity check blocked by AVI export");
    e.tickAt(t0 + 3600000);
    EXPECT_FALSE(e.plugin->inactivityView());
    // Releasing restarts the time; an owner that never blocked changes nothing.
    e.plugin->releaseInactivity(7);
    EXPECT_EQ(e.log.lines.last(), "User inactivity released by AVI export");
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 3600000);
    e.now += 5000;
    const int lines = e.log.lines.size();
    e.plugin->releaseInactivity(99);
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 3600000);
    EXPECT_EQ(e.log.lines.size(), lines);
    e.tickAt(t0 + 3600000 + 60001);
    ASSERT_TRUE(e.plugin->inactivityView());
    EXPECT_EQ(e.plugin->inactivityView()->remaining(), 300) << "30 s by default";
    // A second tick does not open another.
    QUserInactivityView* first = e.plugin->inactivityView();
    e.tickAt(t0 + 3700000);
    EXPECT_EQ(e.plugin->inactivityView(), first);
}

TEST(HuxPluginUserPresence, WallClockJumpsBothWays)
{
    Engine e;
    e.start(true, 60);
    const qint64 t0 = e.now;
    // Set back by an hour: the warning comes an hour later.
    e.tickAt(t0 - 3600000 + 61000);
    EXPECT_FALSE(e.plugin->inactivityView());
    e.tickAt(t0 + 59000);
    EXPECT_FALSE(e.plugin->inactivityView());
    // Forward past the timeout: at the next tick.
    e.tickAt(t0 + 61000);
    EXPECT_TRUE(e.plugin->inactivityView());
}

TEST(HuxPluginUserPresence, SettingsTimeoutAndTheBlockersAtStart)
{
    Engine e;
    e.start(false, 90);
    EXPECT_FALSE(e.plugin->isEnabled());
    EXPECT_EQ(e.plugin->timeout(), 90);
    EXPECT_FALSE(e.plugin->inactivityTimer()->isActive());
    // Blocked while disabled: recorded, not logged.
    const int lines = e.log.lines.size();
    e.plugin->blockInactivity(1, "Archive rebuilding ...");
    EXPECT_EQ(e.log.lines.size(), lines);
    EXPECT_EQ(e.plugin->blockers(), QStringList { "Archive rebuilding ..." });

    const auto stored = [&e](const char* key) {
        std::unique_ptr<LocalSettingsInterface> group(e.settings.localSettings("userPresence"));
        return group->value(key);
    };
    for (int asked : { 0, -5 }) {
        e.plugin->setTimeout(asked);
        EXPECT_EQ(e.plugin->timeout(), 1);
        EXPECT_EQ(stored("timeout").toInt(), 1);
        e.plugin->setTimeout(90);
    }
    // An equal value writes nothing.
    {
        std::unique_ptr<LocalSettingsInterface> group(e.settings.localSettings("userPresence"));
        group->setValue("timeout", 1234);
    }
    e.plugin->setTimeout(90);
    EXPECT_EQ(stored("timeout").toInt(), 1234);
    e.plugin->setEnabled(true);
    EXPECT_TRUE(stored("enabled").toBool());
    EXPECT_TRUE(e.plugin->inactivityTimer()->isActive());

    // A new connection starts with no blockers; outside the running time nothing is read or written.
    e.root.connections.disconnect("bye");
    EXPECT_FALSE(e.plugin->isRunning());
    EXPECT_FALSE(e.plugin->isEnabled());
    EXPECT_FALSE(e.plugin->inactivityTimer()->isActive());
    e.plugin->setTimeout(7);
    EXPECT_EQ(stored("timeout").toInt(), 90);
    e.root.connections.connectNow();
    EXPECT_TRUE(e.plugin->blockers().isEmpty());
    EXPECT_TRUE(e.plugin->isEnabled());
}

// A timeout stored below a minute (0 by hand, or by an older version) is read as the General
// settings page's least, a minute: the warning waits that long, not a second, and the page shows
// what is in force. A minute or more is kept as stored.
TEST(HuxPluginUserPresence, StoredTimeoutBelowAMinuteIsBoundedToTheMinute)
{
    const struct
    {
        int stored;
        int read;
    } cases[] = { { 0, 60 }, { -30, 60 }, { 1, 60 }, { 59, 60 }, { 60, 60 }, { 61, 61 }, { 90, 90 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Engine e;
        e.start(true, c.stored);
        EXPECT_EQ(e.plugin->timeout(), c.read);
        const qint64 t0 = e.now;
        e.tickAt(t0);
        EXPECT_FALSE(e.plugin->inactivityView()) << "no idle time yet";
        e.tickAt(t0 + 1001);
        EXPECT_FALSE(e.plugin->inactivityView()) << "a second is not the timeout";
        e.tickAt(t0 + qint64(c.read) * 1000);
        EXPECT_FALSE(e.plugin->inactivityView()) << "exactly the timeout is not yet more than it";
        e.tickAt(t0 + qint64(c.read) * 1000 + 1);
        EXPECT_TRUE(e.plugin->inactivityView());
    }
}

TEST(HuxPluginUserPresence, WhichInputClosesTheWarning)
{
    Engine e;
    e.start(true, 60);
    const auto open = [&e] {
        e.tickAt(e.now + 61000);
        return e.plugin->inactivityView() != nullptr;
    };
    ASSERT_TRUE(open());
    QWidget target;
    QMouseEvent mouse(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const qint64 before = e.plugin->lastActivity();
    emit e.root.mouseMoved(&target, &mouse);
    emit e.root.mousePressed(&target, &mouse);
    EXPECT_TRUE(e.plugin->inactivityView()) << "mouse input does not close it";
    EXPECT_EQ(e.plugin->lastActivity(), before) << "nor counts while it is shown";
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    emit e.root.keyActivated(&target, &key);
    EXPECT_FALSE(e.plugin->inactivityView());
    EXPECT_EQ(e.plugin->lastActivity(), e.now);

    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(open());
        if (kind == 0)
            emit e.root.joystickManager.joystickXyPositionChanged("j", 1, 2);
        else if (kind == 1)
            emit e.root.joystickManager.joystickAxisPositionChanged("j", 3, 4);
        else
            emit e.root.joystickManager.joystickButtonStateChanged("j", 1, true);
        EXPECT_FALSE(e.plugin->inactivityView());
    }

    // Mouse input under a modal dialog closes it.
    ASSERT_TRUE(open());
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    emit e.root.mouseMoved(&target, &mouse);
    EXPECT_FALSE(e.plugin->inactivityView());
    modal.hide();

    // Without the warning a mouse move counts, once the pause after the last counted input ended.
    const qint64 closed = e.now;
    e.now += 1234;
    ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    e.pauseEnds();
    EXPECT_EQ(e.plugin->lastActivity(), e.now) << "the pause counts as active to its end";
    e.now += 1000;
    emit e.root.mouseDragMoved(&target, nullptr);
    EXPECT_EQ(e.plugin->lastActivity(), e.now);
    EXPECT_GT(e.plugin->lastActivity(), closed);
}

// A counted input leaves the input signals unheard for a second; the pause's end, or a tick that
// finds it still on, counts as input at that moment and listens again. Every signal reaches the
// plugin once, also after an automatic logout and a new connection.
TEST(HuxPluginUserPresence, InputIsHeardOncePerPause)
{
    Engine e;
    e.root.options.values.insert("hux.userInactivity.warningTimeoutSec", 1);
    e.start(true, 60);
    const char* inputs[] = { SIGNAL(mouseMoved(QWidget*, QMouseEvent*)),
        SIGNAL(mouseDragMoved(QWidget*, QDragMoveEvent*)), SIGNAL(mousePressed(QWidget*, QMouseEvent*)),
        SIGNAL(mouseReleased(QWidget*, QMouseEvent*)), SIGNAL(keyActivated(QWidget*, QKeyEvent*)) };
    const auto heard = [&e, &inputs](int expected) {
        for (const char* signal : inputs)
            if (e.root.listeners(signal) != expected)
                return false;
        return true;
    };
    ASSERT_TRUE(heard(1));
    QWidget target;
    QMouseEvent mouse(QEvent::MouseMove, QPoint(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    const qint64 t0 = e.now;

    e.now = t0 + 100;
    emit e.root.mouseMoved(&target, &mouse);
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 100);
    EXPECT_TRUE(e.plugin->inputPauseTimer()->isActive());
    EXPECT_EQ(e.plugin->inputPauseTimer()->interval(), 1000);
    EXPECT_TRUE(heard(0));
    e.now = t0 + 500;
    emit e.root.mouseMoved(&target, &mouse);
    emit e.root.keyActivated(&target, &key);
    emit e.root.joystickManager.joystickAxisPositionChanged("j", 1, 2);
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 100) << "unheard during the pause";
    e.now = t0 + 1100;
    e.pauseEnds();
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 1100);
    EXPECT_TRUE(heard(1));
    e.now = t0 + 5000;
    emit e.root.joystickManager.joystickAxisPositionChanged("j", 1, 2);
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 5000);

    // A tick during the pause ends it.
    e.now = t0 + 5400;
    e.plugin->checkInactivity();
    EXPECT_EQ(e.plugin->lastActivity(), t0 + 5400);
    EXPECT_FALSE(e.plugin->inputPauseTimer()->isActive());
    EXPECT_TRUE(heard(1));
    EXPECT_FALSE(e.plugin->inactivityView());

    // Switched off during a pause: nothing listens and nothing resumes; on again, listening at once.
    emit e.root.mouseMoved(&target, &mouse);
    e.plugin->setEnabled(false);
    EXPECT_FALSE(e.plugin->inputPauseTimer()->isActive());
    EXPECT_TRUE(heard(0));
    e.plugin->setEnabled(true);
    EXPECT_TRUE(heard(1));

    // After an automatic logout the next connection listens once to each signal, every time.
    for (int logout = 0; logout < 2; ++logout) {
        SCOPED_TRACE(logout);
        e.tickAt(e.now + 61000);
        QUserInactivityView* view = e.plugin->inactivityView();
        ASSERT_TRUE(view);
        view->timer()->stop();
        for (int tick = 0; tick <= 10; ++tick)
            view->onTimer();
        ASSERT_FALSE(e.plugin->isRunning());
        e.root.connections.connectNow();
        ASSERT_TRUE(e.plugin->inactivityTimer()->isActive());
        EXPECT_TRUE(heard(1));
    }
}

TEST(HuxPluginUserPresence, CancelKeepsTheConnectionTheCountdownDisconnects)
{
    auto power = std::make_shared<Power>();
    QWinHelpers::setSystemPower(power);
    for (bool systemLogout : { false, true }) {
        for (bool allowed : { false, true }) {
            if (!systemLogout && allowed)
                continue;
            SCOPED_TRACE(std::to_string(systemLogout) + std::to_string(allowed));
            power->sessions = 0;
            QWinHelpers::setShutdownAllowed(allowed);
            Engine e;
            e.root.options.values.insert("hux.userInactivity.warningTimeoutSec", 2);
            e.root.options.values.insert("hux.userInactivity.systemLogout", systemLogout);
            e.start(true, 60);
            e.tickAt(e.now + 61000);
            ASSERT_TRUE(e.plugin->inactivityView());
            qobject_cast<QPushButton*>(e.plugin->inactivityView()->control("closeButton"))->click();
            EXPECT_FALSE(e.plugin->inactivityView());
            EXPECT_TRUE(e.root.connections.reasons.isEmpty());
            EXPECT_EQ(e.plugin->lastActivity(), e.now);
            EXPECT_TRUE(e.plugin->inactivityTimer()->isActive());

            e.tickAt(e.now + 61000);
            QUserInactivityView* view = e.plugin->inactivityView();
            ASSERT_TRUE(view);
            view->timer()->stop();
            for (int tick = 0; tick <= 20; ++tick)
                view->onTimer();
            EXPECT_EQ(e.root.connections.reasons,
                QStringList { "Idle user was automatically logged out by the system..." });
            EXPECT_FALSE(e.plugin->isRunning());
            EXPECT_FALSE(e.plugin->inactivityTimer()->isActive());
            // The session ends after disconnected(), queued, once, and only when both options allow it.
            QApplication::processEvents();
            EXPECT_EQ(power->sessions, systemLogout && allowed ? 1 : 0);
            EXPECT_EQ(e.log.lines.contains("Windows account logout"), systemLogout);
            emit e.root.connections.disconnected();
            QApplication::processEvents();
            EXPECT_EQ(power->sessions, systemLogout && allowed ? 1 : 0);
        }
    }
    QWinHelpers::setShutdownAllowed(false);
    QWinHelpers::setSystemPower(nullptr);
}

TEST(HuxPluginUserPresence, PresenceChecksAndTheirAnswers)
{
    Engine e;
    e.start(false, 60);
    // Time 0 or 1 opens 2 s; a second check while open is ignored.
    e.ask(0);
    ASSERT_TRUE(waitFor([&e] { return e.plugin->presenceView() != nullptr; }));
    QUserPresenceView* view = e.plugin->presenceView();
    view->timer()->stop();
    EXPECT_EQ(view->deviceId(), "dvr.3");
    EXPECT_EQ(view->findChild<QProgressBar*>("progressBar")->maximum(), 20) << "time 0 opens 2 s";
    e.ask(50, "dvr.9");
    QApplication::processEvents();
    EXPECT_EQ(e.plugin->presenceView(), view);
    EXPECT_EQ(view->deviceId(), "dvr.3");
    // The right button: state 0, time 0, and the view goes.
    qobject_cast<QPushButton*>(view->control(QStringLiteral("pushButton%1").arg(view->button())))->click();
    ASSERT_TRUE(waitFor([&e] { return e.received().size() == 1; }));
    EXPECT_EQ(e.received()[0].state, 0);
    EXPECT_EQ(e.received()[0].time, 0);
    EXPECT_EQ(e.received()[0].deviceId, "dvr.3");
    EXPECT_FALSE(e.plugin->presenceView());

    // A wrong button: state 2 time 0, kept open; closed 75 s later: state 0 time 75.
    e.ask(1);
    ASSERT_TRUE(waitFor([&e] { return e.plugin->presenceView() != nullptr; }));
    view = e.plugin->presenceView();
    view->timer()->stop();
    qobject_cast<QPushButton*>(view->control(QStringLiteral("pushButton%1").arg(view->button() % 3 + 1)))
        ->click();
    ASSERT_TRUE(waitFor([&e] { return e.received().size() == 2; }));
    EXPECT_EQ(e.received()[1].state, 2);
    EXPECT_EQ(e.received()[1].time, 0);
    EXPECT_EQ(e.plugin->presenceView(), view);
    for (int tick = 0; tick < 750; ++tick)
        view->onTimer();
    view->onClose();
    ASSERT_TRUE(waitFor([&e] { return e.received().size() == 3; }));
    EXPECT_EQ(e.received()[2].state, 0);
    EXPECT_EQ(e.received()[2].time, 75);

    // The server's 32-bit answer time near 2^31 is bounded to a day, not overflowed into ticks.
    e.ask(qint64(2147483647));
    ASSERT_TRUE(waitFor([&e] { return e.plugin->presenceView() != nullptr; }));
    view = e.plugin->presenceView();
    view->timer()->stop();
    auto* bar = view->findChild<QProgressBar*>("progressBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 864000);
    view->onClose();
    ASSERT_TRUE(waitFor([&e] { return e.received().size() == 4; }));

    // A question published on the object opens the view too; a published answer does not.
    e.ask(40, "dvr.5", true, 0);
    QApplication::processEvents();
    EXPECT_FALSE(e.plugin->presenceView());
    e.ask(40, "dvr.5", true);
    ASSERT_TRUE(waitFor([&e] { return e.plugin->presenceView() != nullptr; }));
    EXPECT_EQ(e.plugin->presenceView()->deviceId(), "dvr.5");
    e.plugin->presenceView()->timer()->stop();
    e.plugin->presenceView()->onClose();
    ASSERT_TRUE(waitFor([&e] { return e.received().size() == 7; })) << "the two published, then the answer";
    EXPECT_EQ(e.received()[6].state, 0);
    EXPECT_EQ(e.received()[6].deviceId, "dvr.5");
    QApplication::processEvents();
    EXPECT_FALSE(e.plugin->presenceView());

    // "hux.userPresence" false: nothing shown, nothing sent.
    e.root.options.values.insert("hux.userPresence", false);
    e.ask(30);
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_FALSE(e.plugin->presenceView());
    EXPECT_EQ(e.received().size(), 7);
}

TEST(HuxPluginUserPresence, NotRunningOrWithoutTheDeviceAndTheTypeTest)
{
    Engine e;
    auto none = std::make_unique<QHuxPluginUserPresence>(QStringLiteral("no-such-device"));
    FakeHux empty;
    EXPECT_FALSE(none->initialize(QString(), &empty));
    EXPECT_EQ(none->objectName(), "UserPresence");
    EXPECT_EQ(none->qt_metacast("com.vesko.Hux.UserPresenceInterface/1.0"),
        static_cast<void*>(static_cast<UserPresenceInterface*>(none.get())));
    EXPECT_EQ(none->qt_metacast("UserPresenceInterface"),
        static_cast<void*>(static_cast<UserPresenceInterface*>(none.get())));
    EXPECT_EQ(none->qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(none.get())));

    // Before the settings load a presence check shows nothing.
    e.plugin = std::make_unique<QHuxPluginUserPresence>(QStringLiteral("hux"));
    ASSERT_TRUE(e.plugin->initialize(QString(), &e.root));
    ASSERT_TRUE(e.registry.object(PresenceObject, &e.proxy));
    e.ask(30);
    QApplication::processEvents();
    EXPECT_FALSE(e.plugin->presenceView());
    EXPECT_FALSE(e.plugin->inactivityTimer()->isActive());
}

TEST(HuxPluginUserPresence, TestConfigurationShortensTheIntervalAndTheSecond)
{
    Engine e;
    e.root.options.values.insert("debug.userInactivity.checkIntervalMs", 50);
    e.root.options.values.insert("debug.userInactivity.timeUnitMs", 10);
    e.start(true, 60);
    EXPECT_EQ(e.plugin->inactivityTimer()->interval(), 10000) << "only with the test configuration";
    e.tickAt(e.now + 601);
    EXPECT_FALSE(e.plugin->inactivityView());

    Engine t;
    t.root.options.values.insert("debug.Hux.testConfig", true);
    t.root.options.values.insert("debug.userInactivity.checkIntervalMs", 50);
    t.root.options.values.insert("debug.userInactivity.timeUnitMs", 10);
    t.start(true, 60);
    EXPECT_EQ(t.plugin->inactivityTimer()->interval(), 50);
    t.tickAt(t.now + 600);
    EXPECT_FALSE(t.plugin->inactivityView());
    t.tickAt(t.now + 1);
    EXPECT_TRUE(t.plugin->inactivityView());
}

#include "qhuxpluginuserpresence_test.moc"
