#include "layouts/qgridlayouttoolbar.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "channels/qchannelinfo.h"
#include "services/settings/qsettingsmanager.h"
#include "views/qtoolareaview.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QDebug>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

QGridLayoutToolBar::QGridLayoutToolBar(HuxInterface* app, QWidget* parent, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context)
    : QWidget(parent, Qt::Popup)
    , m_app(app)
    , m_context(context)
    , m_timer(new QTimer(this))
    , m_localSettings(localSettings)
    , m_globalSettings(globalSettings)
    , m_cursor([] { return QCursor::pos(); })
{
    setObjectName(QStringLiteral("GridLayoutToolBar"));
    m_context.insert(QStringLiteral("autohide"), true);
    setFixedSize(Width, Height);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &QGridLayoutToolBar::onTimer);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
}

void QGridLayoutToolBar::hideBar()
{
    hide();
    m_timer->stop();
    m_channel.clear();
}

void QGridLayoutToolBar::showFor(const QPoint& pos, const QRect& areaRect, const QString& channel)
{
    if (channel != m_channel)
        hideBar();
    if (isVisible())
        return;
    m_channel = channel;
    const QRect zone(areaRect.topLeft() + QPoint(5, 5), QSize(Width, Height));
    if (!zone.contains(pos))
        return;
    QWidget* view = parentWidget();
    move(view ? view->mapToGlobal(zone.topLeft()) : zone.topLeft());
    // Every move inside the zone starts the wait again.
    m_timer->start(100);
}

void QGridLayoutToolBar::onTimer()
{
    if (!isVisible()) {
        if (m_channel.isEmpty()) {
            m_timer->stop();
            return;
        }
        build();
        return;
    }
    const QPoint cursor = m_cursor();
    if (frameGeometry().contains(cursor))
        return;
    // An open menu of one of the bar's actions keeps the bar.
    QWidget* under = QApplication::widgetAt(cursor);
    if (under && qobject_cast<QMenu*>(under->window()))
        return;
    hideBar();
}

void QGridLayoutToolBar::build()
{
    for (QAction* action : m_toolBar->actions()) {
        m_toolBar->removeAction(action);
        delete action;
    }
    QChannelInfo info;
    info.parse(m_channel);
    auto named = [&](const QString& type) {
        QChannelInfo other = info;
        other.type = type;
        return other.name();
    };
    QContextData withView = m_context;
    withView.insert(QStringLiteral("view"), QStringLiteral("video"));
    QList<QPair<QString, QContextData>> names {
        { named(QStringLiteral("Snapshot")), m_context },
        { named(QStringLiteral("audioback")), m_context },
        { QStringLiteral("BookmarkAdd.") + named(QStringLiteral("video")), m_context },
        { QStringLiteral("ShowChannelInfo.") + m_channel, withView },
    };
    if (m_context.value(QStringLiteral("GridLayoutToolBar.InputDeviceContextActions")).toBool()) {
        for (const char* mode : { "view", "zoom", "ptz" })
            names.append({ QStringLiteral("InputDeviceContextChangeAction.") + QLatin1String(mode), withView });
    }
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    for (const auto& entry : names) {
        QAction* action = actions ? actions->createAction(this, entry.first, entry.second) : nullptr;
        if (action)
            m_toolBar->addAction(action);
    }

    delete m_toolArea;
    m_toolArea = nullptr;
    QString group = m_channel;
    group.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!QSettingsManager::isNameValid(group)) {
        // Such a name would reach outside the settings' own groups.
        qWarning("GridLayoutToolBar: no tool area for the channel name %s", qPrintable(m_channel));
    } else {
        LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(group) : nullptr;
        GlobalSettingsInterface* global = m_globalSettings ? m_globalSettings->subgroup(group) : nullptr;
        m_toolArea = new QToolAreaView(m_app, QStringLiteral("ToolArea"), local, global, m_context, this);
        m_toolArea->setObjectName(QStringLiteral("ToolArea"));
        m_toolArea->setHintVisible(false);
        m_toolArea->setDragEnabled(false);
        static_cast<QHBoxLayout*>(layout())->addWidget(m_toolArea, 1);
    }
    show();
}

void QGridLayoutToolBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
    m_channel.clear();
}

QGridLayoutPanel::QGridLayoutPanel(WindowStateInterface* state, QWidget* parent, const QContextData& context)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_state(state)
    , m_view(parent)
    , m_window(parent ? parent->window() : nullptr)
    , m_showTimer(new QTimer(this))
    , m_show(context.value(QStringLiteral("showCameraToolbar"), true).toBool())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QGridLayoutPanel"));
    resize(69, 22);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char* name, const char* icon, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        QIcon face;
        face.addFile(QLatin1String(icon), QSize(), QIcon::Normal);
        face.addFile(QStringLiteral(":/icons/empty.png"), QSize(), QIcon::Disabled);
        button->setIcon(face);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setIconSize(QSize(16, 16));
        layout->addWidget(button);
        return button;
    };
    m_prev = makeButton("prevButton", ":/icons/back.png", tr("Previous layout"));
    m_close = makeButton("closeButton", ":/icons/delete.png", tr("Close popup layout"));
    m_close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_next = makeButton("nextButton", ":/icons/forward.png", tr("Next layout"));
    setWindowTitle(QStringLiteral("Form"));
    updateButtons();
    m_showTimer->setSingleShot(true);
    connect(m_close, &QToolButton::clicked, this, &QGridLayoutPanel::closeActionView);
    connect(m_next, &QToolButton::clicked, this, &QGridLayoutPanel::forwView);
    connect(m_prev, &QToolButton::clicked, this, &QGridLayoutPanel::backView);
    connect(m_showTimer, &QTimer::timeout, this, &QWidget::show);
    installEventFilter(this);
    if (m_view)
        m_view->installEventFilter(this);
    if (m_window && m_window != m_view)
        m_window->installEventFilter(this);
    resize(sizeHint());
    updatePlace();
    hide();
}

QGridLayoutPanel::~QGridLayoutPanel()
{
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_window && m_window != m_view)
        m_window->removeEventFilter(this);
}

QToolButton* QGridLayoutPanel::button(const char* name) const { return findChild<QToolButton*>(QLatin1String(name)); }

void QGridLayoutPanel::closeActionView() { backView(); }

void QGridLayoutPanel::backView()
{
    if (m_state)
        m_state->backView();
    updateButtons();
}

void QGridLayoutPanel::forwView()
{
    if (m_state)
        m_state->forwardView();
    updateButtons();
}

void QGridLayoutPanel::updateButtons()
{
    m_close->setEnabled(m_state && m_state->isEnlarged());
    m_prev->setEnabled(m_state && m_state->canGoBack());
    m_next->setEnabled(m_state && m_state->canGoForward());
    updatePlace();
}

void QGridLayoutPanel::updatePlace()
{
    const int right = m_view ? m_view->width() : width();
    m_place = QRect(QPoint(right - width(), 0), size());
}

void QGridLayoutPanel::showPanel()
{
    if (!m_show)
        return;
    raise();
    updateButtons();
    move(m_view ? m_view->mapToGlobal(m_place.topLeft()) : m_place.topLeft());
    m_showTimer->start(10);
}

void QGridLayoutPanel::hidePanel()
{
    m_showTimer->stop();
    hide();
}

bool QGridLayoutPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (m_place.contains(static_cast<QMouseEvent*>(event)->pos()))
                showPanel();
            else
                hidePanel();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            updatePlace();
            if (isVisible())
                move(m_view->mapToGlobal(m_place.topLeft()));
            break;
        case QEvent::Hide:
            hidePanel();
            break;
        default:
            break;
        }
    } else if (watched == m_window && event->type() == QEvent::Move && isVisible() && m_view) {
        move(m_view->mapToGlobal(m_place.topLeft()));
    } else if (watched == this && event->type() == QEvent::Leave) {
        hidePanel();
    }
    return QWidget::eventFilter(watched, event);
}
