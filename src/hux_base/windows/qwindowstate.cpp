#include "windows/qwindowstate.h"

#include "qassert.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QMetaObject>

QWindowState::QWindowState(QObject* windowManager, const QString& windowName)
    : m_windowName(windowName)
    , m_windowManager(windowManager)
{
}

QWindowState::~QWindowState() { Q_ASSERTL(m_settings == nullptr); }

void QWindowState::setParameters(const QHash<QString, QVariant>& parameters)
{
    m_parameters = parameters;
    m_remoteWindow = parameters.value(QStringLiteral("remoteWindow"), false).toBool();
}

void QWindowState::setView(const QString& view)
{
    m_forward.clear();
    switchTo(view, 1);
}

void QWindowState::enlargeRestoreView(const QString& view)
{
    if (m_view == view && m_mode == 2) {
        backView();
        return;
    }
    switchTo(view, 2);
}

void QWindowState::pushBack(const Entry& entry)
{
    if (!m_back.isEmpty() && m_back.last().first == entry.first)
        return;
    m_back.append(entry);
    if (m_back.count() > HistoryLimit)
        m_back.removeFirst();
}

void QWindowState::switchTo(const QString& view, int mode)
{
    // A remote window shows what it is told even when it is the view it has.
    if (m_view == view && !m_remoteWindow)
        return;
    pushBack(Entry(m_view, m_mode));
    m_view = view;
    m_mode = mode;
    announce();
}

void QWindowState::backView()
{
    if (m_back.isEmpty())
        return;
    const Entry current(m_view, m_mode);
    if (m_forward.isEmpty() || m_forward.first().first != current.first) {
        m_forward.prepend(current);
        if (m_forward.count() > HistoryLimit)
            m_forward.removeLast();
    }
    const Entry previous = m_back.takeLast();
    m_view = previous.first;
    m_mode = previous.second;
    announce();
}

void QWindowState::forwardView()
{
    if (m_forward.isEmpty())
        return;
    pushBack(Entry(m_view, m_mode));
    const Entry next = m_forward.takeFirst();
    m_view = next.first;
    m_mode = next.second;
    announce();
}

void QWindowState::announce()
{
    emit currentViewChanged(m_view);
    if (m_windowManager) {
        QMetaObject::invokeMethod(m_windowManager, "currentViewChanged", Qt::DirectConnection,
            Q_ARG(QString, m_windowName), Q_ARG(QString, m_view));
    }
}

void QWindowState::load(LocalSettingsInterface* settings)
{
    if (!Q_ASSERTL(settings))
        return;
    delete m_settings;
    m_settings = settings->subgroup(m_windowName);
    m_view = m_settings->value(QStringLiteral("currView"), QString()).toString();
    m_mode = 1;
    announce();
}

void QWindowState::save()
{
    if (m_settings)
        m_settings->setValue(QStringLiteral("currView"), m_view);
    m_view.clear();
    m_mode = 0;
    delete m_settings;
    m_settings = nullptr;
}
