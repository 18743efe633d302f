#include "actions/qdisplayactions.h"

#include "interfaces/huxinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/iconmanagerinterface.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qassert.h"
#include "app/qhux.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/windowmanagerinterface.h"

namespace {

WindowManagerInterface* windowsOf(HuxInterface* app) { return app ? app->windows() : nullptr; }

MainApplicationWindowInterface* currentWindow(HuxInterface* app)
{
    WindowManagerInterface* windows = windowsOf(app);
    return windows ? windows->window(windows->current()) : nullptr;
}

} // namespace

QAspectRatioAction::QAspectRatioAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_factory(app ? app->video() : nullptr)
{
    setObjectName(name);
    setText(tr("Image aspect ratio"));
    setCheckable(true);
    setChecked(m_factory && m_factory->keepAspectRatio());
    if (auto* factory = dynamic_cast<QObject*>(m_factory))
        connect(factory, SIGNAL(aspectRatioChanged(bool)), this, SLOT(aspectRatioChanged(bool)));
    connect(this, &QAction::triggered, this, &QAspectRatioAction::changeAspectRatio);
}

void QAspectRatioAction::aspectRatioChanged(bool keep) { setChecked(keep); }

void QAspectRatioAction::changeAspectRatio()
{
    if (!m_factory)
        return;
    m_factory->setKeepAspectRatio(!m_factory->keepAspectRatio());
    setChecked(m_factory->keepAspectRatio());
}

QDisableOverlayAction::QDisableOverlayAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_factory(app ? app->video() : nullptr)
{
    setObjectName(name);
    setText(tr("Show video overlays"));
    setCheckable(true);
    setChecked(m_factory && !m_factory->disableOverlays());
    if (auto* factory = dynamic_cast<QObject*>(m_factory))
        connect(factory, SIGNAL(disableOverlaysChanged(bool)), this, SLOT(disableOverlaysChanged(bool)));
    connect(this, &QAction::triggered, this, &QDisableOverlayAction::changeDisableOverlays);
}

void QDisableOverlayAction::disableOverlaysChanged(bool disabled) { setChecked(!disabled); }

void QDisableOverlayAction::changeDisableOverlays()
{
    if (!m_factory)
        return;
    m_factory->setDisableOverlays(!m_factory->disableOverlays());
    setChecked(!m_factory->disableOverlays());
}

QShowFullScreenAction::QShowFullScreenAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setObjectName(name);
    setText(tr("Show full screen"));
    setCheckable(true);
    currentWindowChanged();
    connect(this, &QAction::triggered, this, &QShowFullScreenAction::showFullScreen);
    if (auto* windows = dynamic_cast<QObject*>(windowsOf(m_app)))
        connect(windows, SIGNAL(currentWindowChanged(QString)), this, SLOT(currentWindowChanged()));
}

void QShowFullScreenAction::currentWindowChanged()
{
    if (m_windowObject)
        disconnect(m_windowObject, nullptr, this, nullptr);
    m_windowObject = nullptr;
    MainApplicationWindowInterface* window = currentWindow(m_app);
    // Without a window the action keeps what it showed, but no longer acts on a gone window.
    m_window = window;
    if (!window)
        return;
    auto* root = dynamic_cast<QHux*>(m_app);
    const bool locked = window->isLocked() || (root && root->isSystemShellMode());
    setEnabled(!locked);
    setVisible(!locked);
    setChecked(window->isFullScreen());
    m_windowObject = dynamic_cast<QObject*>(window);
    if (m_windowObject)
        connect(m_windowObject, SIGNAL(windowStateChanged()), this, SLOT(updateActionCheckState()));
}

void QShowFullScreenAction::showFullScreen()
{
    MainApplicationWindowInterface* window = m_windowObject ? m_window : nullptr;
    if (!window) {
        // The click toggled the check mark; nothing changed.
        setChecked(!isChecked());
        return;
    }
    if (window->isFullScreen())
        window->showNormal();
    else
        window->showFullScreen();
    updateActionCheckState();
}

void QShowFullScreenAction::updateActionCheckState()
{
    if (m_windowObject && m_window)
        setChecked(m_window->isFullScreen());
}

QWindowAlwaysOnTopAction::QWindowAlwaysOnTopAction(HuxInterface* app, const QString& name, const QContextData&,
    QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setObjectName(name);
    setText(tr("Always on top"));
    setCheckable(true);
    WindowManagerInterface* windows = windowsOf(m_app);
    currentWindowChanged(windows ? windows->current() : QString());
    connect(this, &QAction::triggered, this, &QWindowAlwaysOnTopAction::setAlwaysOnTop);
    if (auto* object = dynamic_cast<QObject*>(windows))
        connect(object, SIGNAL(currentWindowChanged(QString)), this, SLOT(currentWindowChanged(QString)));
}

MainApplicationWindowInterface* QWindowAlwaysOnTopAction::window() const
{
    // A closed window is not used.
    return m_windowObject ? m_window : nullptr;
}

void QWindowAlwaysOnTopAction::currentWindowChanged(const QString& windowName)
{
    WindowManagerInterface* windows = windowsOf(m_app);
    m_window = windows ? windows->window(windowName) : nullptr;
    m_windowObject = dynamic_cast<QObject*>(m_window);
    if (m_window)
        setChecked(m_window->isStaysOnTop());
}

void QWindowAlwaysOnTopAction::setAlwaysOnTop()
{
    MainApplicationWindowInterface* target = window();
    if (!target) {
        // The click toggled the check mark; nothing changed.
        setChecked(!isChecked());
        return;
    }
    target->setStaysOnTop(!target->isStaysOnTop());
    setChecked(target->isStaysOnTop());
}

QAutoShowPanelsAction::QAutoShowPanelsAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setObjectName(name);
    setText(tr("Hide side panels"));
    setCheckable(true);
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    m_settings = settings ? settings->localSettings(QStringLiteral("AutoShowPanels")) : nullptr;
    setChecked(m_settings ? m_settings->value(QStringLiteral("autoShow"), true).toBool() : true);
    updateWindows();
    connect(this, &QAction::toggled, this, &QAutoShowPanelsAction::setAutoShowPanels);
    if (auto* windows = dynamic_cast<QObject*>(windowsOf(m_app)))
        connect(windows, SIGNAL(windowListChanged()), this, SLOT(updateWindows()));
}

QAutoShowPanelsAction::~QAutoShowPanelsAction() { delete m_settings; }

void QAutoShowPanelsAction::updateWindows()
{
    WindowManagerInterface* windows = windowsOf(m_app);
    if (!windows)
        return;
    for (const QString& name : windows->windows()) {
        MainApplicationWindowInterface* window = windows->window(name);
        if (window && !window->isRemoteWindow())
            window->setAutoShowPanels(isChecked());
    }
}

void QAutoShowPanelsAction::setAutoShowPanels(bool on)
{
    updateWindows();
    if (m_settings)
        m_settings->setValue(QStringLiteral("autoShow"), on);
}

QEmapAction::QEmapAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_id(name)
    , m_parameters(context)
{
    setObjectName(name);
    // The e-map tree gives the title and the icon name; an id it does not hold has neither.
    if (EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr) {
        setText(emaps->text(m_id));
        m_icon = emaps->icon(m_id);
    }
    onIconChanged(m_icon);
    connect(this, &QAction::triggered, this, &QEmapAction::showEmap);
    if (auto* icons = dynamic_cast<QObject*>(m_app ? m_app->icons() : nullptr))
        connect(icons, SIGNAL(iconChanged(QString)), this, SLOT(onIconChanged(QString)));
}

void QEmapAction::onIconChanged(const QString& name)
{
    if (name != m_icon)
        return;
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    setIcon(icons && !m_icon.isEmpty() ? icons->icon(m_icon, 0, 0) : QIcon());
}

void QEmapAction::showEmap()
{
    WindowManagerInterface* windows = windowsOf(m_app);
    if (!windows)
        return;
    QString window = m_parameters.value(QStringLiteral("window")).toString();
    if (window.isEmpty())
        window = windows->current();
    if (WindowStateInterface* state = windows->windowState(window))
        state->setView(m_id);
}

namespace {

// The icon manager's states and overlays the camera icon uses.
enum { StatePlain = 0, StateOff = 2 };
enum { OverlayNone = 0, OverlayUnconnected = 1, OverlayWarning = 3, OverlayMotion = 8 };

} // namespace

QVideoAction::QVideoAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_window(context.value(QStringLiteral("window")).toString())
    , m_channelName(name)
    , m_parameters(context)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    setObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfVideoChannel* channel = nullptr;
    if (objects && objects->object(m_channelName, &channel) && channel) {
        m_channel = QIfPtr<IfVideoChannel>::adopt(channel);
        for (IfNotify* changed : { channel->motionCallback(), channel->signalCallback() })
            if (changed)
                m_callbacks->connectEmpty(changed, this, &QVideoAction::onStateChanged);
        if (IfNotify* connection = channel->connectionNotify())
            m_callbacks->connectEmpty(connection, this, &QVideoAction::onConnectionChanged);
        setEnabled(channel->isConnected());
        onStateChanged();
        connect(this, &QAction::triggered, this, &QVideoAction::onTriggered);
    } else {
        setEnabled(false);
    }
    if (auto* icons = dynamic_cast<QObject*>(m_app ? m_app->icons() : nullptr))
        connect(icons, SIGNAL(iconChanged(QString)), this, SLOT(onIconChanged(QString)));
}

QVideoAction::~QVideoAction()
{
    // No queued notification may reach the action once it is gone.
    m_callbacks.reset();
}

void QVideoAction::onStateChanged()
{
    if (!m_channel)
        return;
    int state = StatePlain;
    int overlay = OverlayNone;
    if (!m_channel->isConnected())
        overlay = OverlayUnconnected;
    else if (m_channel->motion() != 0)
        overlay = OverlayMotion;
    else if (m_channel->hasSignal())
        state = StateOff;
    else
        overlay = OverlayWarning;
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(m_channelName, state, overlay));
    onConfigChanged();
}

void QVideoAction::onConfigChanged()
{
    if (!m_channel)
        return;
    QString title;
    m_channel->displayName(&title);
    setText(title);
}

void QVideoAction::onConnectionChanged()
{
    if (!m_channel)
        return;
    setEnabled(m_channel->isConnected());
    onStateChanged();
}

void QVideoAction::onIconChanged(const QString& name)
{
    if (name == m_channelName)
        onStateChanged();
}

void QVideoAction::onTriggered()
{
    WindowManagerInterface* windows = windowsOf(m_app);
    if (!windows)
        return;
    const QString window = m_window.isEmpty() ? windows->current() : m_window;
    // Showing the camera a window shows enlarged already brings its previous view back.
    if (WindowStateInterface* state = windows->windowState(window))
        state->enlargeRestoreView(m_channelName);
    if (CurrentItemInterface* current = m_app->current())
        current->setVideoChannel(m_channelName);
}
