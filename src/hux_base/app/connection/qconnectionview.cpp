#include "app/connection/qconnectionview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "app/connection/qconnectioneditwidget.h"
#include "app/connection/qconnectionlistwidget.h"
#include "app/connection/qconnectionmanager.h"
#include "qgenericviewfactory.h"
#include "windows/qmainwindowtoolbar.h"
#include "windows/qwindowmanager.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QtMath>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

namespace {

QConnectionView::Clock& clockSource()
{
    static QConnectionView::Clock clock;
    return clock;
}

QLabel* clockLabel(QWidget* parent, const char* objectName, int pointSize)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font(QStringLiteral("Segoe UI Light"));
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

MainApplicationWindowInterface* windowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    return top ? qobject_cast<MainApplicationWindowInterface*>(top) : nullptr;
}

} // namespace

QConnectionView::QConnectionView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    m_pending.m_port = 4321;
    setObjectName(QStringLiteral("connectView"));
    resize(1273, 800);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("connectTop"));
    m_top->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    m_top->setMinimumHeight(50);
    m_top->setMaximumHeight(53);
    auto* topLayout = new QHBoxLayout(m_top);
    topLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(2, 1, 2, 1);
    m_logo = new QLabel(m_top);
    m_logo->setObjectName(QStringLiteral("logoConnectView"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/icons/dealer/logo_header.png")));
    topLayout->addWidget(m_logo);
    topLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_warning = new QLabel(m_top);
    m_warning->setObjectName(QStringLiteral("warningLabel"));
    m_warning->setPixmap(QPixmap(QStringLiteral(":/icons/warning_small.png")));
    m_warning->setTextInteractionFlags(Qt::NoTextInteraction);
    topLayout->addWidget(m_warning);
    m_monitor = new QLabel(m_top);
    m_monitor->setObjectName(QStringLiteral("monitorLabel"));
    m_monitor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_monitor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_monitor->setMargin(10);
    topLayout->addWidget(m_monitor);
    m_adminButton = new QToolButton(m_top);
    m_adminButton->setObjectName(QStringLiteral("adminButton"));
    m_adminButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_adminButton->setAutoRaise(true);
    QPalette palette = m_adminButton->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(119, 119, 119));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(119, 119, 119));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    m_adminButton->setPalette(palette);
    topLayout->addWidget(m_adminButton);
    m_toolBar = new QMainWindowToolBar(m_top);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    topLayout->addWidget(m_toolBar);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("connectBottom"));
    m_bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_bottom->setFixedHeight(150);
    auto* bottomLayout = new QHBoxLayout(m_bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout"));
    bottomLayout->setSpacing(6);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addItem(new QSpacerItem(386, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* clock = new QWidget(m_bottom);
    clock->setObjectName(QStringLiteral("connectClock"));
    clock->setMinimumWidth(350);
    clock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* clockLayout = new QVBoxLayout(clock);
    clockLayout->setObjectName(QStringLiteral("verticalLayout"));
    clockLayout->setSpacing(4);
    clockLayout->setContentsMargins(0, 8, 0, 8);
    clockLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_time = clockLabel(clock, "connectTime", 48);
    clockLayout->addWidget(m_time);
    m_date = clockLabel(clock, "connectDate", 18);
    clockLayout->addWidget(m_date);
    clockLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    bottomLayout->addWidget(clock);
    bottomLayout->addItem(new QSpacerItem(385, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("connectBackground"));
    m_list = new QConnectionListWidget(m_background);

    m_toolBar->setup(m_app, m_context.data());
    m_list->setup(m_app);

    if (Q_ASSERTL(m_app)) {
        if (DealerDataInterface* dealers = m_app->dealers()) {
            const QPixmap logo = dealers->pixmap(QStringLiteral("logo_header"));
            if (!logo.isNull())
                m_logo->setPixmap(logo.scaledToHeight(52, Qt::SmoothTransformation));
        }
    }
    m_monitor->setObjectName(QStringLiteral("monitorMainView"));

    m_adminButton->hide();
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isEnabled()) {
        m_adminButton->show();
        ActionManagerInterface* actions = m_app->actions();
        if (QAction* login = actions
                ? actions->createAction(this, QStringLiteral("AdminLoginAction"), QContextData())
                : nullptr)
            m_adminButton->setDefaultAction(login);
    }

    auto* windows = m_app ? dynamic_cast<QWindowManager*>(m_app->windows()) : nullptr;
    if (windows && windows->enabledStartupWindowCount() > 1) {
        const QString window = m_context.window();
        MainApplicationWindowInterface* named = windows->window(window);
        const QString title = named ? named->title() : QString();
        m_monitor->setText(title.isEmpty() ? window : title);
    }

    m_warning->hide();
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (connection && !connection->reason().isEmpty()) {
        m_monitor->setText(connection->reason());
        m_warning->show();
    }

    connect(m_list, &QConnectionListWidget::connectAddress, this, &QConnectionView::connectAddress);
    connect(m_list, &QConnectionListWidget::addressAdded, this, &QConnectionView::addressAdded);
    connect(m_list, &QConnectionListWidget::contentChanged, this, &QConnectionView::updateLayout);

    m_clock.setTimerType(Qt::CoarseTimer);
    connect(&m_clock, &QTimer::timeout, this, &QConnectionView::updateClock);
    m_clock.start(1000);
    updateClock();
    updateLayout();
}

ViewFactoryInterface* QConnectionView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QConnectionView>(root, flags);
}

void QConnectionView::setClock(Clock clock) { clockSource() = std::move(clock); }

void QConnectionView::updateClock()
{
    const QDateTime now = clockSource() ? clockSource()() : QDateTime::currentDateTime();
    m_date->setText(QLocale().toString(now.date(), QStringLiteral("dddd, d MMMM yyyy")));
    m_time->setText(now.time().toString(Qt::TextDate));
}

void QConnectionView::updateLayout()
{
    const QRect r = rect();
    m_top->setGeometry(QRect(r.left(), r.top(), r.width(), 53));
    const int bottomHeight = m_bottom->maximumHeight();
    QRect content;
    if (r.width() < 700 || r.height() < 700) {
        m_bottom->hide();
        content = QRect(QPoint(r.left(), r.top() + 53), r.bottomRight());
    } else {
        m_bottom->setGeometry(QRect(r.left(), r.bottom() - bottomHeight + 1, r.width(), bottomHeight));
        m_bottom->show();
        content = QRect(QPoint(r.left(), r.top() + 53), QPoint(r.right(), r.bottom() - bottomHeight));
    }
    m_top->show();
    m_background->setGeometry(content);

    const int n = qMax(1, int(qCeil(qSqrt(double(m_list->count())))));
    QRect list(0, 0, n * 310 + 20, n * 160 + 40);
    const QRect area(QPoint(0, 0), content.size());
    list.moveCenter(area.center());
    m_list->setGeometry(list.intersected(area));
}

void QConnectionView::resizeEvent(QResizeEvent* event)
{
    QViewWidget::resizeEvent(event);
    updateLayout();
}

void QConnectionView::connectAddress(const QConnectionAddress& address)
{
    if (!QConnectionListWidget::checkProfilePassword(this, address))
        return;
    if (address.isComplete()) {
        m_pending = address;
        QTimer::singleShot(0, this, &QConnectionView::queuedConnect);
        return;
    }
    QConnectionEditWidget dialog(this);
    dialog.setEditMode(false);
    dialog.setAddress(address);
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
        return;
    // Completed for this connection only; the book keeps the profile as it was.
    m_pending = dialog.address();
    QTimer::singleShot(0, this, &QConnectionView::queuedConnect);
}

void QConnectionView::addressAdded(const QConnectionAddress& address)
{
    if (!address.serverManager())
        connectAddress(address);
}

void QConnectionView::queuedConnect()
{
    if (m_pending.isComplete()) {
        if (auto* manager = m_app ? dynamic_cast<QConnectionManager*>(m_app->connection()) : nullptr)
            manager->connect(m_pending);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Hux"),
        tr("Unable to connect! Server configuration is not complete."), QMessageBox::Ok);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    QHuxUtils::placeOnScreenOf(&box, this);
    QModalLoops::execDialog(&box);
}

bool QConnectionView::onTopBar(const QPoint& pos) const
{
    QWidget* hit = childAt(pos);
    return hit == m_top || hit == m_logo || hit == m_monitor;
}

void QConnectionView::mousePressEvent(QMouseEvent* event)
{
    if (onTopBar(event->pos()))
        m_dragOffset = event->globalPos() - window()->pos();
    QViewWidget::mousePressEvent(event);
}

void QConnectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset.isNull()) {
        if (MainApplicationWindowInterface* w = windowOf(this))
            w->move(event->globalPos() - m_dragOffset);
    }
    QViewWidget::mouseMoveEvent(event);
}

void QConnectionView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset = QPoint();
    QViewWidget::mouseReleaseEvent(event);
}

void QConnectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    MainApplicationWindowInterface* w = windowOf(this);
    if (w && onTopBar(event->pos())) {
        if (w->isMaximized())
            w->showNormal();
        else
            w->showMaximized();
    }
    QViewWidget::mouseDoubleClickEvent(event);
}
