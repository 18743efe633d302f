#include "windows/qwindowmanager.h"

#include "services/qapplog.h"
#include "qassert.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "services/settings/qsettingsmanager.h"
#include "windows/qwindowstate.h"

#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

namespace {
const QString StartupGroup = QStringLiteral("startupWindows");
const QString WindowPrefix = QStringLiteral("window.n");
} // namespace

QWindowManager::QWindowManager(QHux* owner, QObject* parent)
    : QObject(parent)
    , m_owner(owner)
{
    Q_ASSERTL(owner);
    if (owner && owner->connectionManager()) {
        connect(owner->connectionManager(), QOverload<ConnectionState>::of(&QConnectionManager::connectionStateChanged),
            this, &QWindowManager::onConnectionStateChanged);
    }
}

QWindowManager::~QWindowManager()
{
    qDeleteAll(m_states);
    m_states.clear();
    Q_ASSERTL(m_localSettings == NULL);
    delete m_localSettings;
    m_localSettings = nullptr;
}

void QWindowManager::setCurrent(const QString& windowName)
{
    if (windowName == m_current)
        return;
    m_current = windowName;
    emit currentWindowChanged(windowName);
}

QStringList QWindowManager::windows()
{
    QStringList result;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.key().contains(WindowPrefix))
            result << it.key();
    }
    return result;
}

void QWindowManager::appendWindowItems(QDomNode& node)
{
    QDomDocument document = node.ownerDocument();
    if (node.isDocument())
        document = node.toDocument();
    for (const QString& name : windows()) {
        QDomElement item = document.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("object"), name);
        item.setAttribute(QStringLiteral("icon"), icon(name));
        item.setAttribute(QStringLiteral("text"), text(name));
        node.appendChild(item);
    }
}

QString QWindowManager::icon(const QString& windowName)
{
    MainApplicationWindowInterface* found = m_windows.value(windowName);
    return found ? found->icon() : QStringLiteral("windows");
}

QString QWindowManager::text(const QString& windowName)
{
    MainApplicationWindowInterface* found = m_windows.value(windowName);
    return found ? found->title() : windowName;
}

MainApplicationWindowInterface* QWindowManager::window(const QString& windowName)
{
    return m_windows.value(windowName);
}

bool QWindowManager::registerWindow(
    const QString& windowName, const QContextData& parameters, MainApplicationWindowInterface* window)
{
    if (m_windows.contains(windowName))
        return false;
    m_windows.insert(windowName, window);
    windowStateObject(windowName)->setParameters(parameters);
    emit windowListChanged();
    return true;
}

bool QWindowManager::unregisterWindow(const QString& windowName)
{
    if (!m_windows.remove(windowName))
        return false;
    emit windowListChanged();
    return true;
}

bool QWindowManager::isWindowRegistered(const QString& windowName) { return m_windows.contains(windowName); }

WindowStateInterface* QWindowManager::windowState(const QString& windowName) { return windowStateObject(windowName); }

QWindowState* QWindowManager::windowStateObject(const QString& windowName)
{
    Q_ASSERTL(!windowName.isEmpty());
    QWindowState*& state = m_states[windowName];
    if (!state)
        state = new QWindowState(this, windowName);
    return state;
}

bool QWindowManager::loadStartupWindows()
{
    if (!Q_ASSERTL(!m_startupDone))
        return false;
    m_startupWindows.load(StartupGroup);
    return true;
}

bool QWindowManager::setStartupWindows(const QWindowSettingsList& windows)
{
    if (!Q_ASSERTL(!m_startupDone))
        return false;
    m_startupWindows = windows;
    m_startupWindows.save(StartupGroup);
    return true;
}

void QWindowManager::openStartupWindows()
{
    if (m_startupDone)
        return;
    m_startupDone = true;
    if (m_startupWindows.isEmpty()) {
        // The one window gets the title the wizard gives the first window ("Monitor 1", on screen 0), so
        // that lists of windows and texts naming it have a name to show.
        m_startupWindows.setWindowCount(1, 1, 0);
    }
    for (int i = 0; i < m_startupWindows.count(); ++i) {
        if (!m_startupWindows.at(i).enabled)
            continue;
        const QString name = WindowPrefix + QString::number(i);
        if (!Q_ASSERTL(!m_windows.contains(name)))
            continue;
        // The window registers itself and deletes itself when closed.
        new QMainApplicationWindow(m_owner, i, name, m_startupWindows.at(i));
    }
}

QWidget* QWindowManager::currentMainWindow()
{
    return dynamic_cast<QWidget*>(m_windows.value(m_current));
}

void QWindowManager::setOpenGlInfo(int windowNumber, const QString& text)
{
    // Render threads report here at their start; the lock keeps the table and its log lines in step.
    std::lock_guard<std::mutex> lock(m_openGlLock);
    auto it = m_openGlInfo.find(windowNumber);
    if (it != m_openGlInfo.end() && it.value() == text)
        return;
    m_openGlInfo.insert(windowNumber, text);
    if (m_owner && m_owner->appLog())
        m_owner->appLog()->info(text, QStringLiteral("Window %1").arg(windowNumber + 1));
}

void QWindowManager::onConnectionStateChanged()
{
    QConnectionManager* connection = m_owner ? m_owner->connectionManager() : nullptr;
    if (!connection)
        return;
    const QList<QWindowState*> states = m_states.values();
    switch (connection->state()) {
    case Connected:
        delete m_localSettings;
        m_localSettings = m_owner->settings()->localSettings(QStringLiteral("windows") + connection->id());
        Q_ASSERTL(m_localSettings);
        for (QWindowState* state : states)
            state->load(m_localSettings);
        break;
    case Disconnecting:
        for (QWindowState* state : states)
            state->save();
        delete m_localSettings;
        m_localSettings = nullptr;
        break;
    default:
        break;
    }
}

void QWindowManager::deleteWindows()
{
    const auto open = m_windows;
    for (MainApplicationWindowInterface* window : open) {
        if (auto* widget = dynamic_cast<QWidget*>(window))
            delete widget;
    }
}
