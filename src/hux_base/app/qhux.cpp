#include "app/qhux.h"
#include "dialogs/qmodalloops.h"
#include "actions/qaudioactions.h"
#include "actions/qaudiochannelactions.h"
#include "layouts/quickaccess/qquickaccessdeviceitems.h"
#include "layouts/quickaccess/qquickaccessitems.h"
#include "layouts/quickaccess/qquickaccessmanager.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "services/qactionmanager.h"
#include "actions/shortcuts/qactionshortcutmanager.h"
#include "actions/qappactions.h"
#include "archive/qarchiveactions.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "views/qbrowserviewwidget.h"
#include "actions/qbuiltinactions.h"
#include "views/qbuiltinviews.h"
#include "scheduler/qguischeduleritems.h"
#include "services/qaudiomicrophonemanager.h"
#include "services/qaudioplayermanager.h"
#include "app/qcmdline.h"
#include "app/connection/qconnectionmanager.h"
#include "services/qcurrentitem.h"
#include "actions/qdisplayactions.h"
#include "archive/qhuxarchive.h"
#include "tasks/qcoretaskscheduler2.h"
#include "app/qdealerdata.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "emaps/qemapmanager.h"
#include "files/qbuildinfo.h"
#include "app/qhuxfiledialog.h"
#include "app/qhuxstyle.h"
#include "actions/shortcuts/qkeyaction.h"
#include "qgenericviewfactory.h"
#include "views/qtoolareaview.h"
#include "views/qlogview.h"
#include "views/qtabview.h"
#include "actions/shortcuts/qactionshortcutconfigview.h"
#include "views/qserversview.h"
#include "config/qconfigurationview.h"
#include "views/qtoolboxview.h"
#include "services/qiconmanager.h"
#include "services/qinputdevicecontext.h"
#include "services/qjoystickmanager.h"
#include "services/qmainmenu.h"
#include "views/mainview/qmainviews.h"
#include "services/qmessagecenter.h"
#include "ifunknown.h"
#include "app/qpluginmanager.h"
#include "actions/qioactions.h"
#include "actions/qptzactions.h"
#include "video/qptzcontrolview.h"
#include "services/qptzmanager.h"
#include "app/qsettingsnotice.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "video/qvideochannelview.h"
#include "video/qvideodisplayfactory.h"
#include "video/qvideodisplay.h"
#include "video/layers/qbuiltinvideolayers.h"
#include "video/renderer/qvideorenderergl.h"
#include "services/qviewmanager.h"
#include "windows/qwindowmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QThread>
#include <QtGui/QKeyEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <utility>

// Outside any namespace: the macro declares the resource's own initialiser.
static void initResources() { Q_INIT_RESOURCE(hux_base); }

namespace {

// Objects that take typed text keep their keys from the shortcuts. The class test is made once per
// class (the filter sees every key of the application, GUI thread only).
bool takesText(QObject* receiver)
{
    static const char* const classes[] = { "QLineEdit", "QTextEdit", "QPlainTextEdit", "QSlider", "QSpinBox",
        "QDoubleSpinBox", "QDateTimeEdit", "QXmlComboBox" };
    static QHash<const QMetaObject*, bool> known;
    // Keys mostly go to one widget in a row: the last class answers without a hash look-up.
    static const QMetaObject* lastType = nullptr;
    static bool lastTakesText = false;
    if (receiver->isWindowType())
        return true;
    const QMetaObject* type = receiver->metaObject();
    if (type != lastType) {
        auto it = known.constFind(type);
        if (it == known.constEnd()) {
            bool text = false;
            for (const char* name : classes)
                text = text || receiver->inherits(name);
            it = known.insert(type, text);
        }
        lastType = type;
        lastTakesText = it.value();
    }
    if (lastTakesText)
        return true;
    static const QLatin1String popup("scriptCompleterPopup");
    const QString name = receiver->objectName();
    return name.size() >= popup.size() && name.contains(popup);
}

// Whether whatever else has the keyboard keeps the key, asked as Qt asks a focus widget before its
// own shortcuts: a widget that accepts the key's ShortcutOverride wants it (an editable combo box, a
// key sequence field, a spin box of any class). A calendar's day grid takes typed text as a date of
// its own without accepting it. Asked only for a bound key, so that an unbound one costs nothing.
bool keepsKey(QObject* receiver, const QKeyEvent* key)
{
    if (!receiver->isWidgetType())
        return false;
    QKeyEvent asked(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
        ushort(key->count()));
    asked.ignore();
    QCoreApplication::sendEvent(receiver, &asked);
    if (asked.isAccepted())
        return true;
    const QObject* parent = receiver->parent();
    const QString text = key->text();
    return parent && parent->inherits("QCalendarWidget") && !text.isEmpty() && text.at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

template <class T>
QAction* makeAction(QHux* root, const QString& name, const QContextData& parameters, QObject* parent)
{
    return new T(root, name, parameters, parent);
}

} // namespace

QString QHux::defaultSettingsPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QFileInfo(config).isRelative())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/hux/gui");
}

QString QHux::settingsPathOf(const CmdLineInterface* cmdLine)
{
    const QString path = cmdLine ? cmdLine->value(QStringLiteral("settings_path")).toString() : QString();
    return path.isEmpty() ? defaultSettingsPath() : path;
}

QHux::QHux(QApplication* app, IfApp* core, const QStringList& arguments, const QString& programFolder)
    : m_app(app)
    , m_core(core)
    , m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    // 1. The services, in their order.
    m_log.reset(new QAppLog);
    m_plugins.reset(new QPluginManager);
    m_plugins->setLog(m_log.get());
    initResources();
    m_style.reset(new QHuxStyle(app, m_programFolder));
    m_settingsNotice.reset(new QSettingsNotice);
    connect(this, &QHux::closingStarted, m_settingsNotice.get(), &QSettingsNotice::end);
    m_cmdLine.reset(new QCmdLine(m_programFolder, arguments));
    m_settings.reset(new QSettingsManager);
    m_settings->setLog(m_log.get());
    m_views.reset(new QViewManager);
    m_actions.reset(new QActionManager);
    m_layouts.reset(new QDvrGridLayoutManager(this));
    m_icons.reset(new QIconManager(m_programFolder));
    m_message.reset(new QMessageCenter(this));
    m_menu.reset(new QMainMenu(this));
    m_admin.reset(new QAdminManager);
    m_connection.reset(new QConnectionManager(nullptr, m_settings.get()));
    m_input.reset(new QInputDeviceContext(this));
    // The current item follows the device registry on the GUI scheduler from its start.
    m_guiThread.reset(new QCoreTaskScheduler2);
    m_current.reset(new QCurrentItem(this, m_connection.get()));
    m_windows.reset(new QWindowManager(this));
    m_dealers.reset(new QDealerData(nullptr, m_programFolder));
    m_video.reset(new QVideoDisplayFactory);
    m_joysticks.reset(new QJoystickManager);

    // 2. Search paths: the resources first, the icons folder beside the program second.
    QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
    QDir::addSearchPath(QStringLiteral("images"), QStringLiteral(":/images"));
    QDir::addSearchPath(QStringLiteral("icons"), m_programFolder + QStringLiteral("/icons"));

    // 3.-5. The settings folder and the local settings file in it.
    m_settingsPath = settingsPathOf(m_cmdLine.get());
    QSettingsLocal::setDirectory(m_settingsPath);
    m_settings->init(m_settingsPath);
    m_views->init();
    m_actions->init();
    m_icons->init(this, 0);
    m_input->init();
    m_windows->loadStartupWindows();
    m_joysticks->init(this);

    // 6.-9.
    m_log->init(core ? core->log() : nullptr);
    m_style->restoreStyle();
    m_dealers->setServer(m_cmdLine->parameters().contains(QStringLiteral("server")));
    m_admin->init(this);

    // 13. The catalogue first: it registers the grid icons and takes the connection's signals.
    m_layouts->init(m_programFolder);
    m_connection->init(this);
    m_message->init(m_connection.get());
    m_video->init(this);
    m_archive.reset(new QHuxArchive(nullptr, this));
    m_archive->start();
    m_ptz.reset(new QPtzManager(this));
    m_audio.reset(new QAudioPlayerManager(this, m_connection.get()));
    m_microphone.reset(new QAudioMicrophoneManager(this, m_connection.get()));
    // Talk-back stops when the closing starts, while the engine still answers; not at destruction.
    connect(this, &QHux::closingStarted, m_microphone.get(), &QAudioMicrophoneManager::closing);
    m_emaps.reset(new QEmapManager(this, this));

    // 16.-17.
    m_log->info(QStringLiteral("Settings path: \"%1\"").arg(m_settingsPath));
    if (QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling))
        m_log->info(QStringLiteral("High DPI scaling is enabled"));
    m_systemShellMode = QWinHelpers::shellPolicy(QWinHelpers::currentUserSid()) == QCoreApplication::applicationFilePath();
    m_log->info(QStringLiteral("System shell mode: %1").arg(m_systemShellMode ? 1 : 0));
    QHuxFileDialog::setSystemShellMode(m_systemShellMode);
    QHuxFileDialog::setAdminMode(m_admin->isLoggedIn());
    QHuxFileDialog::loadPaths(this);

    // The keyboard shortcut service, first of the built-in plugins.
    auto* shortcuts = new QActionShortcutManager(this, QStringLiteral("keyboard"));
    m_shortcuts = shortcuts;
    m_plugins->add(shortcuts);
    addQuickAccess();

    // 21. The "gui" scheduler actions of the root, then the built-in views whose classes exist.
    m_schedulerGuard = std::make_shared<QGuiRootGuard>(this);
    QGuiSchedulerItems::addGuiSchedulerItems(this);
    QBuiltInViews::registerViews(this, builtInViews());
    // The built-in action categories, the factories whose action classes exist, the main menu.
    QBuiltInActions::registerActions(this, builtInActions());
    QBuiltInActions::registerMenuActions(this);

    // 19.-20.
    connect(m_connection.get(), QOverload<bool>::of(&QConnectionManager::connectionStateChanged), this,
        &QHux::onConnectionStateChanged);
    connect(m_connection.get(), &QConnectionManager::disconnected, this, &QHux::quitWhenDone, Qt::QueuedConnection);
    // The last main window gone ends the program once it is closing.
    connect(m_windows.get(), &QWindowManager::windowListChanged, this, &QHux::quitWhenDone, Qt::QueuedConnection);
    connect(m_admin.get(), &QAdminManager::loginChanged, this, &QHux::onAdminModeChanged);
    if (m_app)
        m_app->installEventFilter(this);

    // 21. The description of the local device.
    describeLocalDevice();

    // Last: the renderer factory and the built-in layers built so far.
    m_video->setRendererFactory(new QVideoRendererGlFactory);
    QBuiltInVideoLayers::registerLayers(m_video.get());

    m_logWindow.reset(new QLogView(this, QString(), m_settings->localSettings(QStringLiteral("logview")), nullptr,
        QContextData(), nullptr));
    makeToolboxWindow();
}

void QHux::makeToolboxWindow()
{
    // The global groups belong to a connection's profile: before one exists a group would be read-only
    // and outside every profile, so the toolbox made at start has none until the connection makes it again.
    m_toolboxWindow.reset();
    GlobalSettingsInterface* global =
        m_settings->isConnected() ? m_settings->globalSettings(QStringLiteral("Toolbox")) : nullptr;
    m_toolboxWindow.reset(new QToolboxView(this, QString(), m_settings->localSettings(QStringLiteral("Toolbox")),
        global, QContextData(), nullptr));
}

QHux::~QHux()
{
    if (m_app)
        m_app->removeEventFilter(this);
    if (m_closing)
        QModalLoops::setProgramClosing(false);
    // A scheduler task that runs from now on makes no GUI action.
    if (m_schedulerGuard)
        m_schedulerGuard->clear();
    // The windows use the services: they go first.
    m_toolboxWindow.reset();
    m_logWindow.reset();
    m_windows->deleteWindows();
    // A display left to a held video thread must not reach the services that go from here on.
    QVideoDisplay::cutOffLeftDisplays();
    delete m_ptzControlView;
    m_joysticks->stop();
    m_microphone.reset();
    m_audio.reset();
    m_ptz.reset();
    // The archive thread ends before the video threads.
    m_archive->stop();
    m_message->destroyDialog();
    m_plugins->exitAll();
    // Its sets hold settings groups: it goes while the settings manager still exists.
    if (m_shortcuts && m_plugins->object(QStringLiteral("ShortcutsKeyboard")) == m_shortcuts)
        m_plugins->remove(QStringLiteral("ShortcutsKeyboard"));
    m_connection->release();
    m_video->stop();
    m_icons->exit();
    m_core = nullptr;
    if (m_systemShellMode)
        QWinHelpers::shutdownSystem(false);
    // Members go in reverse order of creation.
    m_emaps.reset();
    m_archive.reset();
    m_joysticks.reset();
    m_video.reset();
    m_dealers.reset();
    m_windows.reset();
    m_current.reset();
    m_guiThread.reset();
    m_input.reset();
    m_connection.reset();
    m_admin.reset();
    m_menu.reset();
    m_message.reset();
    m_icons.reset();
    m_layouts.reset();
    m_actions.reset();
    m_views.reset();
    m_settings.reset();
    m_cmdLine.reset();
    m_style.reset();
    m_plugins.reset();
    m_log.reset();
}

void QHux::describeLocalDevice()
{
    if (!m_core || !m_core->devices())
        return;
    IfDeviceInfo* raw = nullptr;
    if (!m_core->devices()->device(QStringLiteral("hux"), &raw) || !raw)
        return;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setIcon(QStringLiteral("hux"));
    device->setName(tr("Hux Client"));
    device->setVersion(QStringLiteral("3,2,1,2"));
    device->setInfo(QStringLiteral("build.file"), buildFileVersion());
    device->setInfo(QStringLiteral("build.date"), buildDate());
    device->setInfo(QStringLiteral("build.arch"), buildArchitecture());
    device->addConfigItem(QStringLiteral("GeneralConfigView"), QString(), tr("General settings"),
        QStringLiteral("config"), QString());
    device->setOnline(true);
}

bool QHux::isGuiThread() const { return QThread::currentThread() == m_guiThread->ownerThread(); }

IfTaskScheduler* QHux::guiThread() { return m_guiThread.get(); }

GridLayoutManagerInterface* QHux::layouts() { return m_layouts.get(); }

QObject* QHux::layoutsObject() const { return m_layouts.get(); }
CmdLineInterface* QHux::cmdLine() { return m_cmdLine.get(); }
AppLogInterface* QHux::log() { return m_log.get(); }

ArchiveInterface* QHux::archive() { return m_archive.get(); }

QObject* QHux::archiveObject() const { return m_archive.get(); }
SettingsManagerInterface* QHux::settings() { return m_settings.get(); }
ActionManagerInterface* QHux::actions() { return m_actions.get(); }
ViewManagerInterface* QHux::views() { return m_views.get(); }
IconManagerInterface* QHux::icons() { return m_icons.get(); }
MessageCenterInterface* QHux::message() { return m_message.get(); }
MainMenuInterface* QHux::menu() { return m_menu.get(); }
InputDeviceContextInterface* QHux::input() { return m_input.get(); }
CurrentItemInterface* QHux::current() { return m_current.get(); }
PTZManagerInterface* QHux::ptz() { return m_ptz.get(); }
EmapManagerInterface* QHux::emaps() { return m_emaps.get(); }

QPtzControlView* QHux::ptzControlView() const { return m_ptzControlView; }
VideoDisplayFactoryInterface* QHux::video() { return m_video.get(); }
JoystickManagerInterface* QHux::joysticks() { return m_joysticks.get(); }
ModalLoopsInterface* QHux::modalLoops() { return QModalLoops::service(); }
AudioMicrophoneInterface* QHux::microphone() { return m_microphone.get(); }
AudioPlayerInterface* QHux::audio() { return m_audio.get(); }
AdminManagerInterface* QHux::admin() { return m_admin.get(); }
PluginManagerInterface* QHux::plugins() { return m_plugins.get(); }
ConnectionManagerInterface* QHux::connection() { return m_connection.get(); }
DealerDataInterface* QHux::dealers() { return m_dealers.get(); }
WindowManagerInterface* QHux::windows() { return m_windows.get(); }

QObject* QHux::logObject() const { return m_log.get(); }
QObject* QHux::pluginsObject() const { return m_plugins.get(); }
QObject* QHux::adminObject() const { return m_admin.get(); }
QObject* QHux::dealersObject() const { return m_dealers.get(); }
QObject* QHux::connectionObject() const { return m_connection.get(); }
QObject* QHux::actionsObject() const { return m_actions.get(); }
QObject* QHux::menuObject() const { return m_menu.get(); }
QObject* QHux::messageObject() const { return m_message.get(); }
QObject* QHux::inputObject() const { return m_input.get(); }
QObject* QHux::currentObject() const { return m_current.get(); }
QObject* QHux::windowsObject() const { return m_windows.get(); }
QObject* QHux::ptzObject() const { return m_ptz.get(); }

void QHux::closeApplication()
{
    if (!std::exchange(m_closing, true)) {
        QModalLoops::setProgramClosing(true);
        emit closingStarted();
    }
    // The windows and the connection go once every open box, dialog and menu has returned from its
    // loop: closing a window deletes its views, and a view's loop would return into freed memory.
    if (m_endingLoops)
        return;
    m_endingLoops = true;
    QModalLoops::endAll(this, LoopEndInterval, [this] {
        m_endingLoops = false;
        closeWithoutLoops();
    });
}

void QHux::closeWithoutLoops()
{
    switch (m_connection->state()) {
    case Connecting:
        // The login (or its dialog) is ended first; the windows go once it has failed, so none of them
        // asks whether to stop connecting.
        m_closeWindowsWhenDisconnected = true;
        m_connection->disconnect();
        closeVisibleWindows(true);
        return;
    case Connected:
        closeVisibleWindows(false);
        m_connection->closeAllDialogsAndDisconnect();
        return;
    case Disconnecting:
        return;
    case Disconnected:
        closeVisibleWindows(false);
        quitWhenDone();
        return;
    }
}

void QHux::closeVisibleWindows(bool dialogsOnly)
{
    // Each window once, from a list taken now: a window that stays open (it disconnects first, or
    // asks) is not closed again, where QApplication::closeAllWindows would start over for ever.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() != Qt::Desktop && (!dialogsOnly || qobject_cast<QDialog*>(widget)))
            windows.append(widget);
    }
    for (const QPointer<QWidget>& window : qAsConst(windows)) {
        if (window && window->isVisible())
            window->close();
    }
}

void QHux::quitWhenDone()
{
    if (!m_closing || m_connection->state() != Disconnected)
        return;
    if (m_closeWindowsWhenDisconnected) {
        m_closeWindowsWhenDisconnected = false;
        closeVisibleWindows(false);
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            return;
    }
    QCoreApplication::quit();
}

namespace {
bool isKeyActivated(const QMetaMethod& signal)
{
    static const QMetaMethod keyActivated = QMetaMethod::fromSignal(&QHux::keyActivated);
    return signal == keyActivated;
}
} // namespace

void QHux::connectNotify(const QMetaMethod& signal)
{
    if (isKeyActivated(signal))
        m_keyListeners.fetch_add(1, std::memory_order_relaxed);
}

void QHux::disconnectNotify(const QMetaMethod& signal)
{
    // Disconnecting everything names no signal; the count then stays, so keys go on being told
    // (a listener is never missed, at worst an emission reaches nobody).
    if (isKeyActivated(signal) && m_keyListeners.load(std::memory_order_relaxed) > 0)
        m_keyListeners.fetch_sub(1, std::memory_order_relaxed);
}

bool QHux::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (receiver->isWidgetType())
            emit mouseMoved(static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::DragMove:
        if (receiver->isWidgetType())
            emit mouseDragMoved(static_cast<QWidget*>(receiver), static_cast<QDragMoveEvent*>(event));
        return false;
    case QEvent::MouseButtonPress:
        if (receiver->isWidgetType())
            emit mousePressed(static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseButtonRelease:
        if (receiver->isWidgetType())
            emit mouseReleased(static_cast<QWidget*>(receiver), static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Nobody to tell costs nothing: the emission alone is a good part of an unbound key.
        if (m_keyListeners.load(std::memory_order_relaxed) > 0)
            emit keyActivated(receiver->isWidgetType() ? static_cast<QWidget*>(receiver) : nullptr, key);
        // The plugin manager deletes the object it unregisters, so while the guarded pointer lives
        // it is still the one registered under the name, its cast still good: the registry is asked
        // only when there is none.
        if (!m_keyPlugin) {
            static const QString pluginName = QStringLiteral("ShortcutsKeyboard");
            QObject* plugin = m_plugins->object(pluginName);
            if (!plugin)
                return false;
            m_keyPlugin = plugin;
            m_keyHandler = qobject_cast<ActionShortcutManagerInterface*>(plugin);
            m_keyManager = qobject_cast<QActionShortcutManager*>(plugin);
        }
        ActionShortcutManagerInterface* shortcuts = m_keyHandler;
        if (!shortcuts)
            return false;
        const int code = key->key() | int(key->modifiers());
        // A key bound in neither set passes whoever has the focus, so it is answered before the
        // text-entry test; the manager would answer it false on each of the calls below.
        if (m_keyManager && !m_keyManager->mayBeBound(code))
            return false;
        if (takesText(receiver) || keepsKey(receiver, key))
            return false;
        // A held key fires its action once and releases it once.
        if (key->isAutoRepeat())
            return shortcuts->isShortcutUsed(code);
        return event->type() == QEvent::KeyPress ? shortcuts->keyPressed(code) : shortcuts->keyReleased(code);
    }
    default:
        return false;
    }
}

void QHux::onConnectionStateChanged(bool connected)
{
    // The toolbox view follows the connection once it exists.
    if (connected)
        m_joysticks->startAll();
    else
        m_joysticks->stopAll();
    delete m_ptzControlView;
    m_toolboxWindow.reset();
    if (connected && m_settings) {
        makeToolboxWindow();
        m_ptzControlView = new QPtzControlView(this, QString(), m_settings->localSettings(QStringLiteral("PtzControlView")),
            m_settings->globalSettings(QStringLiteral("PtzControlView")), QContextData(), nullptr);
        m_ptzControlView->hide();
    }
}

void QHux::addQuickAccess()
{
    auto* manager = new QQuickAccessManager(this, this);
    manager->init();
    // In the order the operator's lists are offered.
    manager->addItem(QStringLiteral("monitors"), new QQuickAccessItemMonitors(this));
    manager->addItem(QStringLiteral("layouts"), new QQuickAccessItemLayouts(this));
    manager->addItem(QStringLiteral("cameras"), new QQuickAccessItemCameras(this));
    manager->addItem(QStringLiteral("quickcurrent"), new QQuickAccessItemCurrentWindow(this));
    manager->addItem(QStringLiteral("quickcurrenttab"), new QQuickAccessItemCurrentTab(this));
    manager->addItem(QStringLiteral("quickcurrentdevice"), new QQuickAccessItemCurrentDevice(this));
    manager->addItem(QStringLiteral("quickcurrentcamera"), new QQuickAccessItemCurrentCamera(this));
    manager->addItem(QStringLiteral("quickshowcamera"), new QQuickAccessItemShowCamera(this));
    manager->addItem(QStringLiteral("quickcurrentaudio"), new QQuickAccessItemCurrentAudio(this));
    manager->addItem(QStringLiteral("quickrecallpreset"), new QQuickAccessItemRecallPreset(this));
    manager->addItem(QStringLiteral("quicksavepreset"), new QQuickAccessItemSavePreset(this));
    manager->addItem(QStringLiteral("quickinputs"), new QQuickAccessItemInputs(this));
    manager->addItem(QStringLiteral("quickoutputs"), new QQuickAccessItemOutputs(this));
    m_plugins->add(manager);
}

void QHux::onAdminModeChanged(bool adminMode) { QHuxFileDialog::setAdminMode(adminMode); }

QVector<QBuiltInActionRow> QHux::builtInActions()
{
    const QHash<QString, QActionMaker> makers {
        { QStringLiteral("AdminLoginAction"), makeAction<QAdminLoginAction> },
        { QStringLiteral("ConnectionAction"), makeAction<QConnectionAction> },
        { QStringLiteral("InputDeviceContextChangeAction"), makeAction<QInputDeviceContextChangeAction> },
        { QStringLiteral("HuxExitApp"), makeAction<QHuxExitAppAction> },
        { QStringLiteral("current"), makeAction<QWindowCurrAction> },
        { QStringLiteral("window"), makeAction<QWindowShowAction> },
        { QStringLiteral("showFullScreen"), makeAction<QShowFullScreenAction> },
        { QStringLiteral("alwaysOnTop"), makeAction<QWindowAlwaysOnTopAction> },
        { QStringLiteral("AutoShowPanelsAction"), makeAction<QAutoShowPanelsAction> },
        { QStringLiteral("emap"), makeAction<QEmapAction> },
        { QStringLiteral("AspectRatioAction"), makeAction<QAspectRatioAction> },
        { QStringLiteral("DisableOverlayAction"), makeAction<QDisableOverlayAction> },
        { QStringLiteral("video"), makeAction<QVideoAction> },
        { QStringLiteral("logViewAction"),
            [](QHux* root, const QString&, const QContextData&, QObject* parent) -> QAction* {
                return new QLogViewAction(root, parent);
            } },
        { QStringLiteral("ToolboxViewAction"),
            [](QHux* root, const QString&, const QContextData&, QObject* parent) -> QAction* {
                return new QToolboxViewAction(root, parent);
            } },
        { QStringLiteral("QuickAccessAction"), makeAction<QQuickAccessAction> },
        { QStringLiteral("AudioMain"), makeAction<QAudioMainToolbarAction> },
        { QStringLiteral("audio"), makeAction<QAudioAction> },
        { QStringLiteral("audioGroup"), makeAction<QAudioGroupAction> },
    };
    QVector<QBuiltInActionRow> rows = QBuiltInActions::table();
    for (QBuiltInActionRow& row : rows) {
        const auto maker = makers.constFind(QLatin1String(row.name));
        if (maker != makers.constEnd())
            row.maker = maker.value();
        if (QLatin1String(row.name) == QLatin1String("VirtualKey")) {
            row.keyMaker = [](QHux* root, const QContextData&, QObject* parent, const QString& name, int key,
                               const QString& text) -> QAction* { return new QKeyAction(root, parent, name, key, text); };
        }
    }
    QPtzActions::addMakers(rows);
    QArchiveActions::addMakers(rows);
    QIoActions::addMakers(rows);
    return rows;
}

void QHux::loadUserViews(const QString& fileName) { ::loadUserViews(this, m_programFolder, fileName); }

QVector<QBuiltInViewRow> QHux::builtInViews()
{
    QVector<QBuiltInViewRow> rows = QBuiltInViews::table();
    for (QBuiltInViewRow& row : rows) {
        if (QLatin1String(row.name) == QLatin1String("ToolAreaView")) {
            row.maker = [](HuxInterface* root, int flags) -> ViewFactoryInterface* {
                return new QGenericViewFactory<QToolAreaView>(root, flags);
            };
        }
        if (QLatin1String(row.name) == QLatin1String("TabView"))
            row.maker = QTabView::factory;
        if (QLatin1String(row.name) == QLatin1String("LogView"))
            row.maker = QLogView::factory;
        if (QLatin1String(row.name) == QLatin1String("WebView"))
            row.maker = QBrowserViewWidget::factory;
        if (QLatin1String(row.name) == QLatin1String("ShortcutConfigView"))
            row.maker = QActionShortcutConfigView::factory;
        if (QLatin1String(row.name) == QLatin1String("ServersView"))
            row.maker = QServersView::factory;
        if (QLatin1String(row.name) == QLatin1String("ConfigView"))
            row.maker = QConfigurationView::factory;
        if (QLatin1String(row.name) == QLatin1String("ConfigViewSimple"))
            row.maker = QConfigurationSimpleView::factory;
        if (QLatin1String(row.name) == QLatin1String("ToolboxView"))
            row.maker = QToolboxView::factory;
    }
    QVideoChannelView::addMakers(rows);
    return rows;
}
