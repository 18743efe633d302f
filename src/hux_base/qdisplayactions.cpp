#include "qdisplayactions.h"

#include "huxinterface.h"
#include "iconmanagerinterface.h"
#include "qassert.h"
#include "qhux.h"
#include "settingsinterface.h"
#include "videodisplayinterface.h"
#include "windowmanagerinterface.h"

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
    // The e-map catalogue gives the title and the icon name; without one both stay empty.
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
