#include "widgets/qitemcontextmenu.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QWidgetAction>

QActionToolButton::QActionToolButton(QWidget* parent)
    : QToolButton(parent)
{
}

bool QActionToolButton::holdsAction(QMouseEvent* event) const
{
    QAction* action = defaultAction();
    if (!action || event->button() != Qt::LeftButton)
        return false;
    const QVariant hold = action->property("uncheckAfterRelease");
    return hold.isValid() && hold.toBool();
}

void QActionToolButton::mousePressEvent(QMouseEvent* event)
{
    if (!holdsAction(event)) {
        QToolButton::mousePressEvent(event);
        return;
    }
    if (!isCheckable())
        setCheckable(true);
    click();
    event->accept();
}

void QActionToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!holdsAction(event)) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    if (!isCheckable())
        setCheckable(true);
    click();
    event->accept();
}

QWidgetActionShell::QWidgetActionShell(QWidgetAction* action, QWidget* parent)
    : QWidget(parent)
{
    if (!Q_ASSERTL(action))
        return;
    m_action = action;
    m_widget = action->requestWidget(this);
    if (m_widget)
        m_widget->show();
    action->setParent(this);
}

QWidgetActionShell::~QWidgetActionShell()
{
    delete m_widget;
    m_widget = nullptr;
    delete m_action;
    m_action = nullptr;
}

QSize QWidgetActionShell::sizeHint() const { return m_widget ? m_widget->sizeHint() : QSize(); }

void QWidgetActionShell::resizeEvent(QResizeEvent* event)
{
    if (m_widget)
        m_widget->setGeometry(rect());
    QWidget::resizeEvent(event);
}

QItemContextMenu::QItemContextMenu(const QContextData& context, HuxInterface* app, const QString& viewName, QWidget* parent)
    : QMenu(parent)
    , m_app(app)
    , m_viewName(viewName)
{
    setTitle(tr("Advanced properties"));
    m_windows = new QActionGroup(this);
    m_archiveModes = new QActionGroup(this);
    m_archivePlayers = new QActionGroup(this);
    m_context.setOverrides(context);
}

void QItemContextMenu::addAdvancedActions()
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const bool oneCamera = m_context.value(QStringLiteral("oneCamera"), false).toBool();
    if (!oneCamera) {
        if (views && views->hasFlags(m_viewName, 8)) {
            IconManagerInterface* icons = m_app->icons();
            QAction* own = addAction(icons ? icons->icon(QStringLiteral("window")) : QIcon(), tr("Control this window"));
            m_windows->addAction(own);
            // The other windows come from the window manager, which does not exist yet.
            for (QAction* action : m_windows->actions()) {
                action->setCheckable(true);
                action->setChecked(action == own ? m_context.window().isEmpty()
                                                 : m_context.window() == action->data().toString());
            }
            connect(m_windows, &QActionGroup::triggered, this, &QItemContextMenu::setWindow);
            addSeparator();
        }
        if (views && views->hasFlags(m_viewName, 16)) {
            const QList<QPair<QString, int>> modes { { tr("Show default stream"), -1 }, { tr("Show live view"), 0 },
                { tr("Show archive view"), 1 } };
            for (const auto& mode : modes) {
                QAction* action = addAction(mode.first);
                action->setData(mode.second);
                action->setCheckable(true);
                action->setChecked(m_context.archMode() == mode.second);
                m_archiveModes->addAction(action);
            }
            connect(m_archiveModes, &QActionGroup::triggered, this, &QItemContextMenu::setArchiveMode);
            addSeparator();
        }
        if (views && views->hasFlags(m_viewName, 32)) {
            QAction* first = addAction(tr("Use default archive player"));
            first->setData(-1);
            m_archivePlayers->addAction(first);
            ArchiveInterface* archive = m_app->archive();
            const int players = archive ? archive->playerCount() : 0;
            for (int i = 0; i < players; ++i) {
                ArchivePlayerInterface* player = archive->player(i);
                QAction* action = addAction(player ? player->name() : QString());
                action->setData(i);
                m_archivePlayers->addAction(action);
            }
            for (QAction* action : m_archivePlayers->actions()) {
                action->setCheckable(true);
                action->setChecked(action->data().toInt() == m_context.archNumber());
            }
            connect(m_archivePlayers, &QActionGroup::triggered, this, &QItemContextMenu::setArchiveNumber);
        }
        addSeparator();
    }
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (QAction* toolbox = actions ? actions->createAction(this, QStringLiteral("ToolboxViewAction"), m_context.data()) : nullptr)
        addAction(toolbox);
}

void QItemContextMenu::setWindow(QAction* action) { m_context.setWindow(action ? action->data().toString() : QString()); }

void QItemContextMenu::setArchiveMode(QAction* action) { m_context.setArchMode(action ? action->data().toInt() : -1); }

void QItemContextMenu::setArchiveNumber(QAction* action)
{
    m_context.setArchNumber(action ? action->data().toInt() : -1);
}
