#include "windows/qmainwindowtoolbar.h"
#include "qhuxutils.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QMessageBox>

namespace {
int g_closeDelay = 10;
}

QMainWindowToolBar::QMainWindowToolBar(QWidget* parent)
    : QToolBar(parent)
{
    QWidget* top = window();
    m_window = top ? qobject_cast<MainApplicationWindowInterface*>(top) : nullptr;
    if (m_window)
        connect(top, SIGNAL(windowStateChanged()), this, SLOT(onMainWindowStateChanged()));
}

void QMainWindowToolBar::setCloseDelay(int msec) { g_closeDelay = msec; }

void QMainWindowToolBar::setup(HuxInterface* app, const QContextData& context)
{
    m_app = app;
    m_context = QItemContext(context);
    if (!Q_ASSERTL(m_app))
        return;
    WindowManagerInterface* windows = m_app->windows();
    MainApplicationWindowInterface* named = windows ? windows->window(m_context.window()) : nullptr;
    if (named && named->isLocked())
        return;
    setIconSize(QSize(16, 16));
    IconManagerInterface* icons = m_app->icons();
    auto icon
        = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };
    m_minimize = addAction(icon("minimize"), QString(), this, SLOT(onMinimize()));
    m_minimize->setObjectName(QStringLiteral("minimize"));
    m_restore = addAction(icon("restore"), QString(), this, SLOT(onMaximize()));
    m_restore->setObjectName(QStringLiteral("restore"));
    m_close = addAction(icon("close"), QString(), this, SLOT(onClose()));
    m_close->setObjectName(QStringLiteral("close"));
    onMainWindowStateChanged();
}

void QMainWindowToolBar::onMinimize()
{
    if (m_window)
        m_window->showMinimized();
}

void QMainWindowToolBar::onMaximize()
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void QMainWindowToolBar::onClose()
{
    const QPointer<QMainWindowToolBar> self(this);
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Hux"), tr("Close the application?"),
            QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok
        || !self)
        return;
    QPointer<QObject> root = dynamic_cast<QObject*>(m_app);
    if (!root)
        return;
    QTimer::singleShot(g_closeDelay, root, [root] { QMetaObject::invokeMethod(root, "closeApplication"); });
}

void QMainWindowToolBar::onMainWindowStateChanged()
{
    if (!m_window)
        return;
    const bool visible = !m_window->isFullScreen();
    for (QAction* action : { m_minimize, m_restore, m_close }) {
        if (action)
            action->setVisible(visible);
    }
}
