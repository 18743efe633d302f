#include "qhuxpluginuserpresence.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "callbacks/qobjectproxyobserver.h"
#include "devices/qconfigiteminfo.h"
#include "general/qgeneralmessages.h"
#include "general/qiomessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/joystickinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "quserinactivityview.h"
#include "quserpresenceview.h"
#include "qwinhelpers.h"
#include "texts/qtimestamp.h"

#include <QtWidgets/QApplication>

#include <time.h>

namespace {

const int CheckIntervalMs = 10000;
// After a counted input the plugin stops listening this long: a second's burst of moves tells no
// more than its first, and a signal delivered per move costs as much as a fifth of the move's own
// delivery. The resume counts the pause as active to its end, so a logout comes at most this late.
const int InputPauseMs = 1000;
const qint64 SecondMs = 1000;
// The General settings page sets the timeout in whole minutes, at least one.
const int LeastStoredTimeout = 60;
const qint64 TimeAnswerMin = 2;
const qint64 TimeAnswerMax = 86400;

QHuxPluginUserPresence::Clock& wallClock()
{
    static QHuxPluginUserPresence::Clock c;
    return c;
}

// The kernel's coarse wall clock (a few ms fine, read without the clock source) keeps the counted
// inputs cheap; it is QTimestamp::now's clock.
qint64 now()
{
    if (wallClock())
        return wallClock()();
    timespec t {};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &t) != 0)
        return QTimestamp::now();
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

template <class T> QObject* asObject(T* p) { return dynamic_cast<QObject*>(p); }

} // namespace

void QHuxPluginUserPresence::setClock(Clock clock) { wallClock() = std::move(clock); }

QHuxPluginUserPresence::QHuxPluginUserPresence(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("UserPresence"));
}

QHuxPluginUserPresence::~QHuxPluginUserPresence()
{
    delete m_presenceView.data();
    delete m_inactivityView.data();
    if (m_published)
        m_published->disconnectAll();
    m_published.reset();
    m_proxy.reset();
    if (m_object)
        m_object->release();
    if (m_device)
        m_device->release();
}

QVariant QHuxPluginUserPresence::option(const QString& name, const QVariant& defaultValue) const
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    return options ? options->value(name, defaultValue) : defaultValue;
}

// The timeout's second, shortened only by a test configuration.
qint64 QHuxPluginUserPresence::timeUnitMs() const
{
    if (!option(QStringLiteral("debug.Hux.testConfig"), false).toBool())
        return SecondMs;
    bool ok = false;
    const qint64 unit = option(QStringLiteral("debug.userInactivity.timeUnitMs"), SecondMs).toLongLong(&ok);
    return ok && unit > 0 ? unit : SecondMs;
}

bool QHuxPluginUserPresence::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (!devices || !devices->device(m_deviceId, &m_device) || !m_device) {
        m_device = nullptr;
        return false;
    }
    registerGeneralMessages(core->ioManager());
    m_proxy = std::make_unique<QObjectProxyObserver>(app->guiThread(), m_deviceId);
    Q_VERIFY(m_proxy->registerHandler<IfUserPresenceMsg>(this, &QHuxPluginUserPresence::onUserPresenceMsg));
    if (QObject* connection = asObject(app->connection())) {
        Q_VERIFY(connect(connection, SIGNAL(loadSettings()), this, SLOT(startPlugin())));
        Q_VERIFY(connect(connection, SIGNAL(saveSettings()), this, SLOT(stopPlugin())));
    }
    // Bound before any recording-server connection is made: each finds the object when it is built.
    const QString name = QConfigItemInfo(QStringLiteral("object.user.presence"), m_deviceId).name();
    Q_VERIFY(m_proxy->connectEx(core->objects(), name));
    if (!Q_VERIFY(core->objects()
            && core->objects()->object(name, IfObjectProxy::IID, reinterpret_cast<void**>(&m_object))
            && m_object))
        m_object = nullptr;
    // The recording-server connections publish the servers' questions on the object.
    if (m_object) {
        m_published = std::make_unique<QCoreCallback>(app->guiThread());
        Q_VERIFY(m_published->connect(
            m_object->messageNotify(), this, &QHuxPluginUserPresence::onPublishedPresence));
    }
    int interval = CheckIntervalMs;
    if (option(QStringLiteral("debug.Hux.testConfig"), false).toBool()) {
        bool ok = false;
        const int shorter
            = option(QStringLiteral("debug.userInactivity.checkIntervalMs"), CheckIntervalMs).toInt(&ok);
        if (ok && shorter > 0)
            interval = shorter;
    }
    m_inactivityTimer.setInterval(interval);
    Q_VERIFY(connect(&m_inactivityTimer, &QTimer::timeout, this, &QHuxPluginUserPresence::checkInactivity));
    m_inputPause.setSingleShot(true);
    m_inputPause.setInterval(InputPauseMs);
    Q_VERIFY(connect(&m_inputPause, &QTimer::timeout, this, [this] { resumeInput(); }));
    return true;
}

void QHuxPluginUserPresence::exit()
{
    delete m_presenceView.data();
    m_presenceView = nullptr;
    if (m_published)
        m_published->disconnectAll();
    m_proxy.reset();
}

QStringList QHuxPluginUserPresence::blockers() const { return m_blockers.values(); }

void QHuxPluginUserPresence::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    saveSettings();
    applyEnabled();
}

void QHuxPluginUserPresence::setTimeout(int seconds)
{
    if (seconds == m_timeout)
        return;
    m_timeout = qMax(seconds, 1);
    saveSettings();
}

void QHuxPluginUserPresence::blockInactivity(quint64 owner, const QString& name)
{
    m_blockers.insert(owner, name);
    m_lastActivity = now();
    if (m_enabled && m_app && m_app->log())
        m_app->log()->write(QStringLiteral("User inactivity check blocked by %1").arg(name));
}

void QHuxPluginUserPresence::releaseInactivity(quint64 owner)
{
    const auto it = m_blockers.constFind(owner);
    if (it == m_blockers.constEnd())
        return;
    if (m_enabled && m_app && m_app->log())
        m_app->log()->write(QStringLiteral("User inactivity released by %1").arg(it.value()));
    m_blockers.remove(owner);
    m_lastActivity = now();
}

void QHuxPluginUserPresence::startPlugin()
{
    m_running = true;
    m_blockers.clear();
    loadSettings();
}

void QHuxPluginUserPresence::stopPlugin()
{
    delete m_presenceView.data();
    m_presenceView = nullptr;
    delete m_inactivityView.data();
    m_inactivityView = nullptr;
    m_running = false;
    m_enabled = false;
    applyEnabled();
}

void QHuxPluginUserPresence::loadSettings()
{
    if (!Q_ASSERTL(m_running))
        return;
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    std::unique_ptr<LocalSettingsInterface> group(
        settings ? settings->localSettings(QStringLiteral("userPresence")) : nullptr);
    if (!group)
        return;
    m_enabled = group->value(QStringLiteral("enabled"), m_enabled).toBool();
    // A stored time below a minute (0 in an old or hand-made file) would log the operator out almost
    // at once while General settings shows "1 min(s)": bounded to that page's least, a minute.
    m_timeout = qMax(group->value(QStringLiteral("timeout"), m_timeout).toInt(), LeastStoredTimeout);
    group.reset();
    applyEnabled();
}

void QHuxPluginUserPresence::saveSettings()
{
    if (!Q_ASSERTL(m_running))
        return;
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    std::unique_ptr<LocalSettingsInterface> group(
        settings ? settings->localSettings(QStringLiteral("userPresence")) : nullptr);
    if (!group)
        return;
    group->setValue(QStringLiteral("enabled"), m_enabled);
    group->setValue(QStringLiteral("timeout"), m_timeout);
}

void QHuxPluginUserPresence::applyEnabled()
{
    if (m_enabled == m_inactivityTimer.isActive())
        return;
    QObject* root = asObject(m_app);
    QObject* joysticks = m_app ? asObject(m_app->joysticks()) : nullptr;
    m_inputPause.stop();
    m_inputPaused = false;
    if (m_enabled) {
        listenToInput(true);
        m_lastActivity = now();
        m_inactivityTimer.start();
        return;
    }
    m_inactivityTimer.stop();
    if (root)
        root->disconnect(this);
    if (joysticks)
        joysticks->disconnect(this);
    closeInactivityView();
}

void QHuxPluginUserPresence::listenToInput(bool listen)
{
    QObject* root = asObject(m_app);
    QObject* joysticks = m_app ? asObject(m_app->joysticks()) : nullptr;
    // Unique: after an automatic logout the timer is stopped with the signals still connected, and
    // the next connection's settings load connects them again.
    const auto link = [this, listen](QObject* sender, const char* signal, const char* slot) {
        if (listen)
            connect(sender, signal, this, slot, Qt::UniqueConnection);
        else
            disconnect(sender, signal, this, slot);
    };
    if (root) {
        link(root, SIGNAL(mouseMoved(QWidget*, QMouseEvent*)), SLOT(userActivity()));
        link(root, SIGNAL(mouseDragMoved(QWidget*, QDragMoveEvent*)), SLOT(userActivity()));
        link(root, SIGNAL(mousePressed(QWidget*, QMouseEvent*)), SLOT(userActivity()));
        link(root, SIGNAL(mouseReleased(QWidget*, QMouseEvent*)), SLOT(userActivity()));
        link(root, SIGNAL(keyActivated(QWidget*, QKeyEvent*)), SLOT(userActivityForce()));
    }
    if (joysticks) {
        link(joysticks, SIGNAL(joystickXyPositionChanged(const QString&, int, int)), SLOT(userActivityForce()));
        link(joysticks, SIGNAL(joystickAxisPositionChanged(const QString&, int, int)), SLOT(userActivityForce()));
        link(joysticks, SIGNAL(joystickButtonStateChanged(const QString&, int, bool)), SLOT(userActivityForce()));
    }
}

void QHuxPluginUserPresence::pauseInput()
{
    // Only while the check runs: a disabled check or one stopped by the logout listens to nothing.
    if (m_inputPaused || !m_inactivityTimer.isActive())
        return;
    m_inputPaused = true;
    listenToInput(false);
    m_inputPause.start();
}

void QHuxPluginUserPresence::resumeInput()
{
    if (!m_inputPaused)
        return;
    m_inputPaused = false;
    m_inputPause.stop();
    if (!m_inactivityTimer.isActive())
        return;
    // What came during the pause is unknown: it counts as input at the pause's end.
    m_lastActivity = now();
    listenToInput(true);
}

void QHuxPluginUserPresence::closeInactivityView()
{
    // Called for every key: the guarded pointer is only touched when there is a window.
    if (!m_inactivityView)
        return;
    m_inactivityView->deleteLater();
    m_inactivityView = nullptr;
}

void QHuxPluginUserPresence::userActivity()
{
    // Without a warning every mouse event counts, under a modal dialog or not: the dialog test is
    // left to the rare moves while the warning is shown.
    if (!m_inactivityView) {
        m_lastActivity = now();
        pauseInput();
        return;
    }
    // While the warning is shown, plain mouse movement neither cancels it nor counts; under a modal
    // dialog or a popup it does both.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_lastActivity = now();
        closeInactivityView();
        pauseInput();
    }
}

void QHuxPluginUserPresence::userActivityForce()
{
    m_lastActivity = now();
    closeInactivityView();
    pauseInput();
}

void QHuxPluginUserPresence::checkInactivity()
{
    // A tick that finds the listening paused (the pause's timer held up) ends the pause first.
    resumeInput();
    if (!m_enabled || m_inactivityView || !m_blockers.isEmpty()
        || now() - m_lastActivity <= qint64(m_timeout) * timeUnitMs())
        return;
    const int seconds = option(QStringLiteral("hux.userInactivity.warningTimeoutSec"), 30).toInt();
    m_inactivityView = new QUserInactivityView(m_app, nullptr, seconds);
    connect(
        m_inactivityView.data(), &QUserInactivityView::finished, this, &QHuxPluginUserPresence::logOutUser);
    m_inactivityView->show();
}

void QHuxPluginUserPresence::logOutUser(bool logout)
{
    closeInactivityView();
    m_lastActivity = now();
    if (!logout)
        return;
    m_inactivityTimer.stop();
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection)
        return;
    QObject* manager = asObject(connection);
    if (manager && option(QStringLiteral("hux.userInactivity.systemLogout"), false).toBool())
        connect(manager, SIGNAL(disconnected()), this, SLOT(systemLogOut()), Qt::QueuedConnection);
    // Boxes, dialogs and menus left open are ended first: the disconnection rebuilds the views. The
    // engine's recording goes on without the operator.
    connection->closeAllDialogsAndLogOut(tr("Idle user was automatically logged out by the system..."));
}

void QHuxPluginUserPresence::systemLogOut()
{
    if (QObject* manager = m_app ? asObject(m_app->connection()) : nullptr)
        disconnect(manager, SIGNAL(disconnected()), this, SLOT(systemLogOut()));
    if (m_app && m_app->log())
        m_app->log()->write(QStringLiteral("Windows account logout"));
    // Refused, and logged, unless "system.allowShutdown" is set: it ends the whole desktop session.
    QWinHelpers::logOff();
}

void QHuxPluginUserPresence::onUserPresenceMsg(int, IfUserPresenceMsg* msg)
{
    if (!m_running || m_presenceView || !msg || !option(QStringLiteral("hux.userPresence"), true).toBool())
        return;
    // The server's 32-bit answer time, bounded before it becomes 100 ms ticks.
    const int seconds = int(qBound(TimeAnswerMin, msg->data().time, TimeAnswerMax));
    m_presenceView = new QUserPresenceView(m_app, nullptr, seconds, msg->data().deviceId);
    connect(m_presenceView.data(), &QUserPresenceView::userState, this, &QHuxPluginUserPresence::onUserState);
    m_presenceView->show();
}

void QHuxPluginUserPresence::onPublishedPresence(IfUserPresenceMsg* msg)
{
    if (msg && msg->data().state == 1)
        onUserPresenceMsg(0, msg);
}

void QHuxPluginUserPresence::onUserState(int state)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfUserPresenceMsg* msg = nullptr;
    if (!io || !io->create(&msg) || !msg)
        return;
    QUserPresenceView* view = m_presenceView;
    if (view) {
        msg->data().deviceId = view->deviceId();
        msg->data().time = view->overdueCount() / 10;
    }
    msg->data().state = state;
    if (m_proxy && m_proxy->isConnected() && m_object)
        m_object->post(msg);
    if (state == 0 && view) {
        view->deleteLater();
        m_presenceView = nullptr;
    }
    msg->release();
}

QUserPresenceView* QHuxPluginUserPresence::presenceView() const { return m_presenceView; }

QUserInactivityView* QHuxPluginUserPresence::inactivityView() const { return m_inactivityView; }
