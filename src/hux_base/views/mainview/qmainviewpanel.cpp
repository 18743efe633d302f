#include "views/mainview/qmainviewpanel.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "views/mainview/qmainviewpanelitem.h"
#include "views/mainview/qmainviewpanelstack.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

int g_animationDuration = 300;

// The pin of the dock buttons: pushed in (docked) or lying (undocked).
QPixmap pinPixmap(bool in)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(QColor(200, 40, 40));
    if (in) {
        painter.drawEllipse(QRectF(4.5, 1.5, 7, 7));
        painter.drawLine(QPointF(8, 8.5), QPointF(8, 14.5));
    } else {
        painter.drawEllipse(QRectF(1.5, 4.5, 7, 7));
        painter.drawLine(QPointF(8.5, 8), QPointF(14.5, 8));
    }
    return pixmap;
}

QIcon pinIcon()
{
    QIcon icon;
    icon.addPixmap(pinPixmap(true), QIcon::Normal, QIcon::On);
    icon.addPixmap(pinPixmap(false), QIcon::Normal, QIcon::Off);
    return icon;
}

QToolButton* panelButton(QWidget* parent, const char* objectName)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

const char* const HasSettingsKey = "hasSettings";
const char* const DockedKey = "panelDocked";
const char* const GeometryKey = "panelGeometry";
const char* const ToolBarKey = "useToolBar";
const char* const ItemsKey = "viewUuidList";
const char* const SizesKey = "viewSizes";

} // namespace

QMainViewPanel::QMainViewPanel(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    setupUi();
    resize(320, 200);
    setMaximumSize(3840, 2160);
    setObjectName(QStringLiteral("MainViewPanel"));
    m_orientation = name.section(QLatin1Char('.'), -1) == QLatin1String("bottom") ? Qt::Horizontal : Qt::Vertical;
    // The splitter lies in a stack that scrolls it along where its items are longer than the panel.
    m_stack = new QMainViewPanelStack(m_orientation, this);
    m_splitter = m_stack->splitter();
    auto* grid = qobject_cast<QGridLayout*>(layout());
    Q_ASSERTL(grid != NULL);
    if (grid)
        grid->addWidget(m_stack, 1, 1);
    loadSettings();
    if (m_orientation == Qt::Horizontal) {
        m_horizontalHeader->hide();
        m_dockButton = m_verticalDockButton;
    } else {
        m_verticalHeader->hide();
        m_dockButton = m_horizontalDockButton;
    }
    connect(m_dockButton, &QToolButton::toggled, this, &QMainViewPanel::dockPanel);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this](int, int) { save(); });

    m_showAnimation = new QPropertyAnimation(this, "pos", this);
    m_showAnimation->setDuration(g_animationDuration);
    m_showAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_hideAnimation = new QPropertyAnimation(this, "pos", this);
    m_hideAnimation->setDuration(g_animationDuration);
    m_hideAnimation->setEasingCurve(QEasingCurve::InCubic);
    connect(m_showAnimation, &QPropertyAnimation::finished, this, &QMainViewPanel::onShowFinished);
    connect(m_hideAnimation, &QPropertyAnimation::finished, this, &QMainViewPanel::onHideFinished);

    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (auto* object = dynamic_cast<QObject*>(admin))
        connect(object, SIGNAL(loginChanged(bool)), this, SLOT(onAdminloginChanged(bool)));
    onAdminloginChanged(adminMode());
}

void QMainViewPanel::setupUi()
{
    setWindowTitle(tr("QMainViewPanel"));
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(3, 3, 3, 3);
    const QIcon add(QStringLiteral(":/icons/add.png"));
    const QIcon pin = pinIcon();

    m_horizontalHeader = new QWidget(this);
    m_horizontalHeader->setObjectName(QStringLiteral("horizontalHeader"));
    auto* horizontal = new QHBoxLayout(m_horizontalHeader);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(1);
    horizontal->setContentsMargins(1, 3, 1, 3);
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_horizontalAddButton = panelButton(m_horizontalHeader, "horizontalAddButton");
    m_horizontalAddButton->setIcon(add);
    m_horizontalAddButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_horizontalAddButton->setToolTip(tr("Add new panel ..."));
    m_horizontalAddButton->setText(tr("Add panel ..."));
    m_horizontalDockButton = panelButton(m_horizontalHeader, "horizontalDockButton");
    m_horizontalDockButton->setCheckable(true);
    m_horizontalDockButton->setIcon(pin);
    m_horizontalDockButton->setToolTip(tr("Dock panel"));
    m_horizontalDockButton->setText(tr("Dock"));
    horizontal->addWidget(m_horizontalAddButton);
    horizontal->addWidget(m_horizontalDockButton);
    grid->addWidget(m_horizontalHeader, 0, 1);

    m_verticalHeader = new QWidget(this);
    m_verticalHeader->setObjectName(QStringLiteral("verticalHeader"));
    auto* vertical = new QVBoxLayout(m_verticalHeader);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(3, 1, 3, 1);
    m_verticalDockButton = panelButton(m_verticalHeader, "verticalDockButton");
    m_verticalDockButton->setCheckable(true);
    m_verticalDockButton->setIcon(pin);
    m_verticalDockButton->setToolTip(tr("Dock panel"));
    m_verticalDockButton->setText(tr("Dock"));
    m_verticalAddButton = panelButton(m_verticalHeader, "verticalAddButton");
    m_verticalAddButton->setIcon(add);
    m_verticalAddButton->setToolTip(tr("Add new panel"));
    m_verticalAddButton->setText(tr("Add"));
    vertical->addWidget(m_verticalDockButton);
    vertical->addWidget(m_verticalAddButton);
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(m_verticalHeader, 1, 2);

    for (QToolButton* button : { m_horizontalAddButton, m_verticalAddButton })
        connect(button, &QToolButton::released, this, &QMainViewPanel::appendView);
}

void QMainViewPanel::setAnimationDuration(int msec) { g_animationDuration = msec; }

int QMainViewPanel::animationDuration() { return g_animationDuration; }

bool QMainViewPanel::adminMode() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

QList<QMainViewPanelItem*> QMainViewPanel::items() const
{
    QList<QMainViewPanelItem*> result;
    for (int i = 0; i < m_splitter->count(); ++i) {
        if (auto* item = qobject_cast<QMainViewPanelItem*>(m_splitter->widget(i)))
            result << item;
    }
    return result;
}

bool QMainViewPanel::isEmpty() const { return m_splitter->count() == 0; }

QScrollBar* QMainViewPanel::stackScrollBar() const { return m_stack->scrollBar(); }

QSize QMainViewPanel::leastSizeAt(const QSize& size) const
{
    const bool vertical = m_orientation == Qt::Vertical;
    const QSize grid = QViewWidget::minimumSizeHint();
    const QSize stack = m_stack->minimumSizeHint();
    // The grid's least size less the stack's length: the header and the margins.
    const int along = vertical ? grid.height() - stack.height() : grid.width() - stack.width();
    int across = vertical ? grid.width() : grid.height();
    const QLayout* form = layout();
    const QMargins margins = contentsMargins() + (form ? form->contentsMargins() : QMargins());
    const int acrossMargins = vertical ? margins.left() + margins.right() : margins.top() + margins.bottom();
    // Where the stack scrolls, the grid gives it the panel's length less the header and the margins.
    const QSize room = vertical ? QSize(size.width() - acrossMargins, size.height() - along)
                                : QSize(size.width() - along, size.height() - acrossMargins);
    if (size.isValid() && m_stack->scrollsIn(room)) {
        const int stackAcross = vertical ? stack.width() : stack.height();
        across = qMax(across, acrossMargins + stackAcross + m_stack->barExtent());
    }
    return vertical ? QSize(across, along) : QSize(along, across);
}

QSize QMainViewPanel::minimumSizeHint() const { return leastSizeAt(size()); }

QSize QMainViewPanel::fittedSize(const QSize& wanted) const
{
    // Whether the stack scrolls is judged at the width (height) the panel takes without the bar.
    const QSize plain = wanted.expandedTo(leastSizeAt(QSize()));
    return plain.expandedTo(leastSizeAt(plain));
}

void QMainViewPanel::setPanelGeometry(int x, int y, int width, int height)
{
    const QSize fitted = fittedSize(QSize(width, height));
    setGeometry(x, y, fitted.width(), fitted.height());
    save();
}

int QMainViewPanel::panelWidth(int maxWidth) { return panelWidth(maxWidth, height()); }

int QMainViewPanel::panelWidth(int maxWidth, int height)
{
    Q_ASSERTL(maxWidth >= 0);
    int w = m_hasSettings ? width() : 320;
    w = qMin(w, maxWidth);
    const int fitted = fittedSize(QSize(w, height)).width();
    if (w < fitted)
        resetPanelGeometry();
    return fitted;
}

int QMainViewPanel::panelHeight(int maxHeight)
{
    Q_ASSERTL(maxHeight >= 0);
    int h = m_hasSettings ? height() : 200;
    h = qMin(h, maxHeight);
    const int fitted = fittedSize(QSize(width(), h)).height();
    if (h < fitted)
        resetPanelGeometry();
    return fitted;
}

void QMainViewPanel::resetPanelGeometry()
{
    const QRect g = geometry();
    setPanelGeometry(g.x(), g.y(), g.width(), g.height());
}

void QMainViewPanel::slideIn(const QPoint& target)
{
    if ((isEmpty() && !adminMode()) || !m_hidden)
        return;
    m_hideAnimation->stop();
    if (g_animationDuration <= 0) {
        m_showAnimation->stop();
        move(target);
        onShowFinished();
        return;
    }
    if (m_showAnimation->endValue().toPoint() != target)
        m_showAnimation->stop();
    if (m_showAnimation->state() == QAbstractAnimation::Running)
        return;
    m_showAnimation->setDuration(g_animationDuration);
    m_showAnimation->setStartValue(pos());
    m_showAnimation->setEndValue(target);
    m_showAnimation->start();
}

void QMainViewPanel::slideOut(const QPoint& target, bool immediately)
{
    if (m_docked || m_busy || m_hidden)
        return;
    m_showAnimation->stop();
    if (immediately || g_animationDuration <= 0) {
        m_hideAnimation->stop();
        move(target);
        m_hidden = true;
        return;
    }
    if (m_hideAnimation->endValue().toPoint() != target)
        m_hideAnimation->stop();
    if (m_hideAnimation->state() == QAbstractAnimation::Running)
        return;
    m_hideAnimation->setDuration(g_animationDuration);
    m_hideAnimation->setStartValue(pos());
    m_hideAnimation->setEndValue(target);
    m_hideAnimation->start();
}

void QMainViewPanel::onShowFinished() { m_hidden = false; }

void QMainViewPanel::onHideFinished() { m_hidden = true; }

void QMainViewPanel::save()
{
    if (m_globalSettings)
        save(m_globalSettings);
}

bool QMainViewPanel::save(GlobalSettingsInterface* settings)
{
    if (!settings || !settings->lockForWrite())
        return false;
    m_hasSettings = true;
    QStringList names;
    for (QMainViewPanelItem* item : items())
        names << item->name();
    QHash<QString, QVariant> values;
    values.insert(QLatin1String(HasSettingsKey), true);
    values.insert(QLatin1String(DockedKey), m_docked);
    values.insert(QLatin1String(GeometryKey), saveGeometry());
    values.insert(QLatin1String(ToolBarKey), m_useToolBar);
    values.insert(QLatin1String(ItemsKey), names);
    values.insert(QLatin1String(SizesKey), m_splitter->saveState());
    settings->setValues(values);
    return settings->commit();
}

void QMainViewPanel::load(GlobalSettingsInterface* settings)
{
    if (!settings)
        return;
    const QHash<QString, QVariant> values = settings->values();
    m_hasSettings = values.value(QLatin1String(HasSettingsKey)).toBool();
    m_docked = values.value(QLatin1String(DockedKey)).toBool();
    for (QToolButton* button : { m_horizontalDockButton, m_verticalDockButton }) {
        const bool blocked = button->blockSignals(true);
        button->setChecked(m_docked);
        button->blockSignals(blocked);
    }
    m_hidden = !m_docked;
    if (values.value(QLatin1String(ToolBarKey)).toBool() && !m_useToolBar)
        addToolBar();
    // A reload after another reader's commit rebuilds the items instead of adding them twice.
    for (QMainViewPanelItem* item : items())
        delete item;
    for (const QString& name : values.value(QLatin1String(ItemsKey)).toStringList())
        newPanelItem(name);
    m_splitter->restoreState(values.value(QLatin1String(SizesKey)).toByteArray());
    settings->setValid();
}

QMainViewPanelItem* QMainViewPanel::makeItem(const QString& name)
{
    return new QMainViewPanelItem(m_app, name, m_localSettings ? m_localSettings->subgroup(name) : nullptr,
        m_globalSettings ? m_globalSettings->subgroup(name) : nullptr, m_context.data(), int(m_orientation), this);
}

QMainViewPanelItem* QMainViewPanel::newPanelItem(const QString& name)
{
    QMainViewPanelItem* item = makeItem(name);
    connect(item, &QMainViewPanelItem::removeRequested, this, &QMainViewPanel::removeView);
    m_splitter->addWidget(item);
    return item;
}

void QMainViewPanel::addToolBar()
{
    QItemContext context(m_context.data());
    context.setValue(QStringLiteral("MainViewPanel"), true);
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    QWidget* bar = views ? views->createView(this, QStringLiteral("LayoutsToolBar"), nullptr, nullptr, context.data())
                         : nullptr;
    if (bar) {
        if (auto* box = qobject_cast<QHBoxLayout*>(m_horizontalHeader->layout()))
            box->insertWidget(0, bar);
    }
    m_useToolBar = true;
}

void QMainViewPanel::appendView()
{
    m_busy = true;
    QMainViewPanelItem* item = makeItem(createUniqueName(QStringLiteral("panelItem")));
    if (item->addViewFromDialog()) {
        connect(item, &QMainViewPanelItem::removeRequested, this, &QMainViewPanel::removeView);
        m_splitter->addWidget(item);
        resetPanelGeometry();
    } else {
        delete item;
    }
    m_busy = false;
}

void QMainViewPanel::removeView(const QString& name)
{
    m_busy = true;
    QMainViewPanelItem* found = nullptr;
    for (int i = 0; i < m_splitter->count() && !found; ++i) {
        auto* view = qobject_cast<QMainViewPanelItem*>(m_splitter->widget(i));
        Q_ASSERTL(view != NULL);
        if (view && view->name() == name)
            found = view;
    }
    if (found && QMainViewPanelItem::ask(this, tr("Remove view"), tr("Are you sure you want to remove this view?"))) {
        // Out of the splitter now, so the save after its destruction lists the others only.
        found->hide();
        found->setParent(nullptr);
        connect(found, &QObject::destroyed, this, [this]() { save(); });
        found->deleteLater();
    }
    m_busy = false;
}

void QMainViewPanel::dockPanel(bool docked)
{
    m_docked = docked;
    emit dockedChanged();
    save();
}

void QMainViewPanel::onAdminloginChanged(bool loggedIn)
{
    for (int i = 0; i < m_splitter->count(); ++i) {
        if (QSplitterHandle* handle = m_splitter->handle(i))
            handle->setEnabled(loggedIn);
    }
    m_horizontalAddButton->setVisible(loggedIn);
    m_verticalAddButton->setVisible(loggedIn);
}

void QMainViewPanel::setViews(const QStringList& viewTypes, const QString& size, bool withToolBar)
{
    if (m_hasSettings)
        return;
    if (withToolBar)
        addToolBar();
    const bool horizontalBlocked = m_horizontalDockButton->blockSignals(true);
    const bool verticalBlocked = m_verticalDockButton->blockSignals(true);
    QMainViewPanelItem* item = newPanelItem(createUniqueName(QStringLiteral("panelItem")));
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    for (const QString& type : viewTypes)
        item->addView(type, views ? views->viewText(type) : QString(), createUniqueName(type), m_context.data());
    m_hidden = false;
    m_docked = true;
    m_horizontalDockButton->setChecked(true);
    m_verticalDockButton->setChecked(true);
    save();
    m_horizontalDockButton->blockSignals(horizontalBlocked);
    m_verticalDockButton->blockSignals(verticalBlocked);
    if (size.isEmpty() || size == QLatin1String("small"))
        resize(320, 200);
    else if (size == QLatin1String("medium"))
        resize(320 + 300, 200 + 150);
    else if (size == QLatin1String("large"))
        resize(320 + 600, 200 + 300);
}

void QMainViewPanel::setDefaultViews()
{
    if (m_hasSettings)
        return;
    const QString side = m_name.section(QLatin1Char('.'), -1);
    if (side == QLatin1String("left"))
        setViews({ QStringLiteral("GridLayoutManager") }, QStringLiteral("small"), false);
    else if (side == QLatin1String("bottom") && m_context.archMode() == 1)
        setViews({ QStringLiteral("ArchPlayerView") }, QStringLiteral("small"), false);
}
