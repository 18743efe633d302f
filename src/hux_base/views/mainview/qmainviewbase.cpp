#include "views/mainview/qmainviewbase.h"

#include "interfaces/admininterface.h"
#include "interfaces/huxinterface.h"
#include "views/mainview/qmainviewpanel.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRubberBand>
#include <QtWidgets/QToolButton>

namespace {

std::function<QPoint()>& cursorSource()
{
    static std::function<QPoint()> source;
    return source;
}

QMainViewBase::Delayed& delayedCall()
{
    static QMainViewBase::Delayed delayed;
    return delayed;
}

bool insideMenuOrDialog(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QMenu*>(w) || qobject_cast<QDialog*>(w))
            return true;
    }
    return false;
}

bool insidePanelOrHeader(QWidget* widget)
{
    for (QObject* o = widget; o; o = o->parent()) {
        if (o->inherits("QMainViewPanel") || o->inherits("QMainViewHeader"))
            return true;
    }
    return false;
}

} // namespace

QMainViewBase::QMainViewBase(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, int archmode, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    m_context.setArchMode(archmode);
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    if (views) {
        m_central = views->createView(this, QStringLiteral("WindowMainView"),
            m_localSettings ? m_localSettings->subgroup(QStringLiteral("central")) : nullptr,
            m_globalSettings ? m_globalSettings->subgroup(QStringLiteral("central")) : nullptr, m_context.data());
    }
    m_left = makePanel("left", "leftPanel");
    m_right = makePanel("right", "rightPanel");
    m_bottom = makePanel("bottom", "bottomPanel");
    // The side panels cover the bottom one where they overlap.
    m_bottom->stackUnder(m_right);
    m_bottom->stackUnder(m_left);

    m_leftBand = new QRubberBand(QRubberBand::Line, this);
    m_rightBand = new QRubberBand(QRubberBand::Line, this);
    m_bottomBand = new QRubberBand(QRubberBand::Line, this);
    for (QRubberBand* band : { m_leftBand, m_rightBand, m_bottomBand })
        band->hide();

    if (auto* root = dynamic_cast<QObject*>(app)) {
        connect(root, SIGNAL(mouseMoved(QWidget*, QMouseEvent*)), this, SLOT(onMouseMoved(QWidget*, QMouseEvent*)));
        connect(root, SIGNAL(mousePressed(QWidget*, QMouseEvent*)), this,
            SLOT(onMousePressed(QWidget*, QMouseEvent*)));
        connect(root, SIGNAL(mouseReleased(QWidget*, QMouseEvent*)), this,
            SLOT(onMouseReleased(QWidget*, QMouseEvent*)));
        connect(root, SIGNAL(mouseDragMoved(QWidget*, QDragMoveEvent*)), this,
            SLOT(onMouseDragMoved(QWidget*, QDragMoveEvent*)));
    }
    if (auto* admin = dynamic_cast<QObject*>(m_app ? m_app->admin() : nullptr))
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(updateWidgetsGeometry()));

    for (QMainViewPanel* panel : { m_right, m_left, m_bottom }) {
        GlobalSettingsInterface* group = panel->globalSettings();
        const QByteArray geometry = group ? group->value(QStringLiteral("panelGeometry"), QVariant()).toByteArray()
                                          : QByteArray();
        if (!geometry.isEmpty())
            panel->restoreGeometry(geometry);
    }

    m_leftButton = makeButton("LeftPanelButton", Qt::RightArrow);
    m_rightButton = makeButton("RightPanelButton", Qt::LeftArrow);
    m_bottomButton = makeButton("BottomPanelButton", Qt::UpArrow);
    connect(m_leftButton, &QToolButton::clicked, this, &QMainViewBase::showLeftPanel);
    connect(m_rightButton, &QToolButton::clicked, this, &QMainViewBase::showRightPanel);
    connect(m_bottomButton, &QToolButton::clicked, this, &QMainViewBase::showBottomPanel);
}

QMainViewBase::~QMainViewBase()
{
    // An edge cursor left set would outlive the view.
    if (m_resizingLeft || m_resizingRight || m_resizingBottom)
        QApplication::restoreOverrideCursor();
}

QMainViewPanel* QMainViewBase::makePanel(const char* side, const char* group)
{
    const QString sub = QLatin1String(group);
    auto* panel = new QMainViewPanel(m_app, QStringLiteral("MainViewPanel.") + QLatin1String(side),
        m_localSettings ? m_localSettings->subgroup(sub) : nullptr,
        m_globalSettings ? m_globalSettings->subgroup(sub) : nullptr, m_context.data(), this);
    connect(panel, &QMainViewPanel::dockedChanged, this, &QMainViewBase::updateWidgetsGeometry);
    // A panel grows by itself to a new view's minimum size: the central view follows its edge.
    panel->installEventFilter(this);
    return panel;
}

QToolButton* QMainViewBase::makeButton(const char* objectName, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setAutoFillBackground(true);
    button->stackUnder(m_right);
    button->stackUnder(m_left);
    button->stackUnder(m_bottom);
    button->hide();
    return button;
}

void QMainViewBase::setCursorSource(std::function<QPoint()> source) { cursorSource() = std::move(source); }

void QMainViewBase::setDelayedCall(Delayed delayed) { delayedCall() = std::move(delayed); }

QPoint QMainViewBase::cursorPos() { return cursorSource() ? cursorSource()() : QCursor::pos(); }

bool QMainViewBase::adminMode() const
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    return admin && admin->isLoggedIn();
}

int QMainViewBase::widthLimit() const { return int(width() * 0.9); }

int QMainViewBase::heightLimit() const { return int(height() * 0.9); }

int QMainViewBase::bottomX() const { return m_left->isDocked() ? m_left->width() : 0; }

void QMainViewBase::setAutoShowPanels(bool on)
{
    if (on == m_autoShowPanels)
        return;
    m_autoShowPanels = on;
    updateWidgetsGeometry();
}

void QMainViewBase::placeBottomPanel()
{
    const int W = width();
    const int H = height();
    const int x = bottomX();
    const int w = W - x - (m_right->isDocked() ? m_right->width() : 0);
    // Its height at that width: a bottom stack that scrolls there takes its bar's room too.
    const int B = m_bottom->fittedSize(QSize(w, m_bottom->height())).height();
    const bool inSight = !m_bottom->isPanelHidden() || m_bottom->isDocked();
    m_bottom->setPanelGeometry(x, inSight ? H - B : H, w, B);
}

void QMainViewBase::updateWidgetsGeometry()
{
    const int W = width();
    const int H = height();
    const int limit = widthLimit();
    // At the height the side panels get: where their stacks scroll, the bar's room is theirs.
    int a = m_left->panelWidth(limit, H);
    int b = m_right->panelWidth(limit, H);
    const int B = m_bottom->panelHeight(heightLimit());
    // Two docked side panels wider than the limit each give up half of the excess.
    if (m_left->isDocked() && m_right->isDocked() && a + b > limit) {
        const int c = (a + b - limit) / 2;
        a -= c;
        b -= c;
    }
    m_left->setPanelGeometry(m_left->isPanelHidden() && !m_left->isDocked() ? -a : 0, 0, a, H);
    const bool rightInSight = !m_right->isPanelHidden() || m_right->isDocked();
    m_right->setPanelGeometry(rightInSight ? W - b : W, 0, b, H);
    m_bottom->resize(m_bottom->width(), B);
    placeBottomPanel();

    const bool admin = adminMode();
    const QList<QPair<QToolButton*, QMainViewPanel*>> buttons {
        { m_leftButton, m_left }, { m_rightButton, m_right }, { m_bottomButton, m_bottom } };
    for (const auto& entry : buttons) {
        bool visible = false;
        if (!m_autoShowPanels)
            visible = !entry.second->isDocked() && (admin || !entry.second->isEmpty());
        entry.first->setVisible(visible);
    }
    const bool bottomInSight = !m_bottom->isPanelHidden() || m_bottom->isDocked();
    const int h = bottomInSight ? H - m_bottom->height() : H;
    m_leftButton->setGeometry(0, 0, m_buttonWidth, h);
    m_rightButton->setGeometry(W - m_buttonWidth, 0, m_buttonWidth, h);
    m_bottomButton->setGeometry(bottomX(), H - m_buttonWidth, m_bottom->width(), m_buttonWidth);
    updateCentralWidgetGeometry();
}

void QMainViewBase::updateCentralWidgetGeometry()
{
    int x = m_left->isDocked() ? m_left->width() : 0;
    int w = width() - x - (m_right->isDocked() ? m_right->width() : 0);
    int h = height() - (m_bottom->isDocked() ? m_bottom->height() : 0);
    if (!m_autoShowPanels) {
        // Room for the buttons of the panels that can be brought in.
        const bool admin = adminMode();
        auto takesButton = [admin](QMainViewPanel* panel) {
            return !panel->isDocked() && (!panel->isEmpty() || admin);
        };
        if (takesButton(m_left)) {
            x += m_buttonWidth;
            w -= m_buttonWidth;
        }
        if (takesButton(m_right))
            w -= m_buttonWidth;
        if (takesButton(m_bottom))
            h -= m_buttonWidth;
    }
    m_centralRect = QRect(x, 0, w, h);
    if (m_central)
        m_central->setGeometry(m_centralRect);
}

bool QMainViewBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == m_left || watched == m_right || watched == m_bottom)) {
        if (watched != m_bottom)
            placeBottomPanel();
        updateCentralWidgetGeometry();
    }
    return QViewWidget::eventFilter(watched, event);
}

void QMainViewBase::resizeEvent(QResizeEvent* e)
{
    updateWidgetsGeometry();
    checkIfHideLeftPanel();
    checkIfHideRightPanel();
    checkIfHideBottomPanel();
    e->accept();
}

void QMainViewBase::checkIfShowLeftPanel()
{
    if (!m_left->isPanelHidden())
        return;
    const QRect zone(mapToGlobal(QPoint(-3, -3)), QSize(m_edgeZone + 3, height() - 6));
    if (zone.contains(cursorPos()))
        showLeftPanel();
}

void QMainViewBase::checkIfShowRightPanel()
{
    if (!m_right->isPanelHidden())
        return;
    const QRect zone(mapToGlobal(QPoint(width() - m_edgeZone, -3)), QSize(m_edgeZone + 3, height() + 6));
    if (zone.contains(cursorPos()))
        showRightPanel();
}

void QMainViewBase::checkIfShowBottomPanel()
{
    if (!m_bottom->isPanelHidden())
        return;
    const int a = m_left->isDocked() ? m_left->width() : 0;
    const int b = a + (m_right->isDocked() ? m_right->width() : 0);
    const QRect zone(mapToGlobal(QPoint(a - 3, height() - m_edgeZone)), QSize(width() - b + 6, m_edgeZone + 3));
    if (zone.contains(cursorPos()))
        showBottomPanel();
}

void QMainViewBase::checkIfHideLeftPanel()
{
    if (m_left->isPanelHidden() || m_left->isDocked())
        return;
    const QRect g = m_left->geometry();
    const QRect grown(mapToGlobal(g.topLeft()) - QPoint(3, 3), QSize(g.width() + 3, g.height() + 6));
    if (!grown.contains(cursorPos()))
        hideLeftPanel();
}

void QMainViewBase::checkIfHideRightPanel()
{
    if (m_right->isPanelHidden() || m_right->isDocked())
        return;
    const QRect g = m_right->geometry();
    const QRect grown(mapToGlobal(g.topLeft()) - QPoint(0, 3), QSize(g.width() + 3, g.height() + 6));
    if (!grown.contains(cursorPos()))
        hideRightPanel();
}

void QMainViewBase::checkIfHideBottomPanel()
{
    if (m_bottom->isPanelHidden() || m_bottom->isDocked())
        return;
    const QRect g = m_bottom->geometry();
    const QRect grown(mapToGlobal(g.topLeft()) - QPoint(3, 0), QSize(g.width() + 6, g.height() + 3));
    if (!grown.contains(cursorPos()))
        hideBottomPanel();
}

void QMainViewBase::showLeftPanel() { m_left->slideIn(QPoint(0, 0)); }

void QMainViewBase::showRightPanel() { m_right->slideIn(QPoint(width() - m_right->panelWidth(widthLimit()), 0)); }

void QMainViewBase::showBottomPanel()
{
    const int x = m_left->isDocked() ? m_left->panelWidth(widthLimit()) : 0;
    m_bottom->slideIn(QPoint(x, height() - m_bottom->panelHeight(heightLimit())));
}

void QMainViewBase::hideLeftPanel(bool immediately)
{
    m_left->slideOut(QPoint(-m_left->panelWidth(widthLimit()), 0), immediately);
}

void QMainViewBase::hideLeftPanel() { hideLeftPanel(false); }

void QMainViewBase::hideRightPanel(bool immediately) { m_right->slideOut(QPoint(width(), 0), immediately); }

void QMainViewBase::hideRightPanel() { hideRightPanel(false); }

void QMainViewBase::hideBottomPanel(bool immediately)
{
    const int x = m_left->isDocked() ? m_left->panelWidth(widthLimit()) : 0;
    m_bottom->slideOut(QPoint(x, height()), immediately);
}

void QMainViewBase::hideBottomPanel() { hideBottomPanel(false); }

void QMainViewBase::onMouseEvent(QWidget* widget, const QPoint& pos)
{
    if (!widget)
        return;
    const QPoint p = mapFromGlobal(widget->mapToGlobal(pos));
    const QList<QPair<QMainViewPanel*, const char*>> checks { { m_left, SLOT(checkIfHideLeftPanel()) },
        { m_right, SLOT(checkIfHideRightPanel()) }, { m_bottom, SLOT(checkIfHideBottomPanel()) } };
    for (const auto& check : checks) {
        if (check.first->isPanelHidden() || check.first->geometry().contains(p))
            continue;
        if (delayedCall())
            delayedCall()(500, this, check.second);
        else
            QTimer::singleShot(500, this, check.second);
    }
    if (!m_autoShowPanels || insidePanelOrHeader(widget))
        return;
    checkIfShowLeftPanel();
    checkIfShowRightPanel();
    checkIfShowBottomPanel();
}

void QMainViewBase::onMouseMoved(QWidget* widget, QMouseEvent* e)
{
    if (!e || !isVisible())
        return;
    const QPoint p = mapFromGlobal(e->globalPos());
    if (e->buttons() == Qt::NoButton && !insideMenuOrDialog(widget)) {
        onMouseEvent(widget, e->pos());
        updateEdgeCursor(p);
    } else if (m_mousePressed) {
        resizeEdge(p);
    }
}

void QMainViewBase::onMouseDragMoved(QWidget* widget, QDragMoveEvent* e)
{
    if (!e || !isVisible() || insideMenuOrDialog(widget))
        return;
    onMouseEvent(widget, e->pos());
}

void QMainViewBase::updateEdgeCursor(const QPoint& p)
{
    const int W = width();
    const int H = height();
    const int top = pos().y();
    const int a = m_left->isDocked() ? m_left->width() : 0;
    const int b = a + (m_right->isDocked() ? m_right->width() : 0);
    struct Edge
    {
        QMainViewPanel* panel;
        QRect strip;
        bool* flag;
        Qt::CursorShape shape;
    };
    const Edge edges[] = {
        { m_left, QRect(m_left->width() - 4, top, 5, H), &m_resizingLeft, Qt::SplitHCursor },
        { m_right, QRect(W - m_right->width() - 1, top, 5, H), &m_resizingRight, Qt::SplitHCursor },
        { m_bottom, QRect(a, H - m_bottom->height() - 1, W - b, 5), &m_resizingBottom, Qt::SplitVCursor },
    };
    for (const Edge& edge : edges) {
        const bool inside = !edge.panel->isPanelHidden() && edge.strip.contains(p);
        if (inside && !*edge.flag) {
            QApplication::setOverrideCursor(QCursor(edge.shape));
            *edge.flag = true;
        } else if (!inside && *edge.flag) {
            QApplication::restoreOverrideCursor();
            *edge.flag = false;
        }
    }
}

void QMainViewBase::resizeEdge(const QPoint& p)
{
    const int W = width();
    const int H = height();
    const int L = m_left->width();
    const int R = m_right->width();
    if (m_resizingLeft) {
        const int limit = widthLimit() - (m_right->isDocked() ? R : 0);
        if (p.x() > limit || p.x() <= m_left->minimumSizeHint().width())
            return;
        if (m_left->isDocked()) {
            m_leftBand->setGeometry(p.x() - 2, 0, 4, H);
            m_leftBand->show();
        } else {
            m_left->setPanelGeometry(0, 0, p.x(), H);
        }
    } else if (m_resizingRight) {
        const int w = W - p.x();
        const int limit = widthLimit() - (m_left->isDocked() ? L : 0);
        if (w > limit || w <= m_right->minimumSizeHint().width())
            return;
        if (m_right->isDocked()) {
            m_rightBand->setGeometry(p.x() - 2, 0, 4, H);
            m_rightBand->show();
        } else {
            m_right->setPanelGeometry(p.x(), 0, W - p.x(), H);
        }
    } else if (m_resizingBottom) {
        const int h = H - p.y();
        if (h > H * 0.9 || h <= m_bottom->minimumSizeHint().height())
            return;
        const int c = m_left->isDocked() ? L : 0;
        const int d = m_right->isDocked() ? R : 0;
        if (m_bottom->isDocked()) {
            m_bottomBand->setGeometry(c, p.y() - 2, W - c - d, 4);
            m_bottomBand->show();
        } else {
            m_bottom->setPanelGeometry(c, p.y(), W - c - d, H - p.y());
        }
    }
}

void QMainViewBase::onMousePressed(QWidget*, QMouseEvent* e)
{
    if (!e || !isVisible())
        return;
    const QPoint p = mapFromGlobal(e->globalPos());
    const bool onPanel = m_left->geometry().contains(p) || m_right->geometry().contains(p)
        || m_bottom->geometry().contains(p);
    if (m_centralRect.contains(p) && !onPanel) {
        hideLeftPanel(true);
        hideRightPanel(true);
        hideBottomPanel(true);
    } else if (e->buttons() == Qt::LeftButton) {
        m_mousePressed = true;
    }
}

void QMainViewBase::onMouseReleased(QWidget*, QMouseEvent*)
{
    m_mousePressed = false;
    const int W = width();
    const int H = height();
    QRubberBand* band = nullptr;
    if (m_resizingLeft) {
        m_resizingLeft = false;
        band = m_leftBand;
    } else if (m_resizingRight) {
        m_resizingRight = false;
        band = m_rightBand;
    } else if (m_resizingBottom) {
        m_resizingBottom = false;
        band = m_bottomBand;
    } else {
        return;
    }
    QApplication::restoreOverrideCursor();
    // An undocked panel followed the mouse already.
    if (band->isHidden())
        return;
    const QRect g = band->geometry();
    band->hide();
    if (band == m_leftBand) {
        m_left->setPanelGeometry(0, 0, g.x() + 2, H);
        placeBottomPanel();
    } else if (band == m_rightBand) {
        m_right->setPanelGeometry(g.x() + 2, 0, W - g.x() - 2, H);
        placeBottomPanel();
    } else {
        m_bottom->setPanelGeometry(g.x(), g.y() + 2, g.width(), H - g.y() - 2);
    }
    updateCentralWidgetGeometry();
}
