#include "views/mainview/qmainviewheader.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "views/mainview/qmainviewtoolbar.h"
#include "windows/qmainwindowtoolbar.h"
#include "views/qtoolareaview.h"
#include "windows/qwindowmanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

int& animationDuration()
{
    static int msec = 300;
    return msec;
}

const char* const DockedKey = "docked";

} // namespace

void QMainViewHeader::setAnimationDuration(int msec) { animationDuration() = msec; }

QMainViewHeader::QMainViewHeader(HuxInterface* app, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QFrame(parent)
    , m_app(app)
    , m_localSettings(localSettings)
    , m_globalSettings(globalSettings)
    , m_context(context)
{
    setObjectName(QStringLiteral("MainViewHeader"));
    if (m_localSettings)
        m_localSettings->setParent(this);
    if (m_globalSettings)
        m_globalSettings->setParent(this);
    setAutoFillBackground(true);
    setFixedHeight(Height);

    m_showAnimation = new QPropertyAnimation(this, "pos", this);
    m_showAnimation->setDuration(animationDuration());
    m_hideAnimation = new QPropertyAnimation(this, "pos", this);
    m_hideAnimation->setDuration(animationDuration());
    connect(m_showAnimation, &QPropertyAnimation::finished, this, &QMainViewHeader::onShowFinished);
    connect(m_hideAnimation, &QPropertyAnimation::finished, this, &QMainViewHeader::onHideFinished);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("logoMainView"));
    m_logo->setMargin(0);
    if (DealerDataInterface* dealers = m_app ? m_app->dealers() : nullptr) {
        const QPixmap logo = dealers->pixmap(QStringLiteral("logo_header"));
        if (!logo.isNull())
            m_logo->setPixmap(logo.scaledToHeight(Height, Qt::SmoothTransformation));
    }
    m_layout->addWidget(m_logo);

    m_adminLabel = new QLabel(QStringLiteral("ADMIN"), this);
    m_adminLabel->setObjectName(QStringLiteral("adminMainView"));
    m_layout->addWidget(m_adminLabel);

    auto* windows = m_app ? dynamic_cast<QWindowManager*>(m_app->windows()) : nullptr;
    if (windows && windows->enabledStartupWindowCount() > 1) {
        const QString window = m_context.window();
        MainApplicationWindowInterface* named = windows->window(window);
        const QString title = named ? named->title() : QString();
        m_monitor = new QLabel(title.isEmpty() ? window : title, this);
        m_monitor->setObjectName(QStringLiteral("monitorMainView"));
        m_layout->addWidget(m_monitor);
    }

    m_area1 = makeToolArea(QStringLiteral("UsrToolBar1"));
    m_layout->addWidget(m_area1, 1);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("MainViewTabBar"));
    m_tabs->setDocumentMode(false);
    m_layout->addWidget(m_tabs, 0, Qt::AlignTop | Qt::AlignHCenter);

    m_tabConfig = new QToolButton(this);
    m_tabConfig->setObjectName(QStringLiteral("MainViewTabConfig"));
    m_tabConfig->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        m_tabConfig->setIcon(icons->icon(QStringLiteral("tab_add")));
    m_layout->addWidget(m_tabConfig);

    m_area2 = makeToolArea(QStringLiteral("UsrToolBar2"));
    m_layout->addWidget(m_area2, 1);

    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    auto action = [&](const char* name) -> QAction* {
        QAction* a = actions ? actions->createAction(this, QString::fromLatin1(name), m_context.data()) : nullptr;
        if (a)
            m_actions << a;
        return a;
    };
    auto modeBar = [&](std::initializer_list<QAction*> list) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("MainViewModeToolBar"));
        bar->setIconSize(QSize(20, 20));
        for (QAction* a : list) {
            if (a)
                bar->addAction(a);
        }
        m_layout->addWidget(bar);
    };
    QAction* audioBack = action("audioback");
    QAction* audioMain = action("AudioMain");
    QAction* view = action("InputDeviceContextChangeAction.view");
    QAction* zoom = action("InputDeviceContextChangeAction.zoom");
    QAction* ptz = action("InputDeviceContextChangeAction.ptz");
    modeBar({ audioBack });
    modeBar({ audioMain });
    modeBar({ view, zoom, ptz });

    m_toolBar = new QMainViewToolBar(m_app, m_context.data(), this);
    m_layout->addWidget(m_toolBar);

    auto* windowBar = new QMainWindowToolBar(this);
    windowBar->setup(m_app, m_context.data());
    m_layout->addWidget(windowBar, 0, Qt::AlignTop | Qt::AlignRight);

    m_admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr;
    updateLoginState();
    if (m_admin)
        connect(m_admin, SIGNAL(loginChanged(bool)), this, SLOT(updateLoginState()));

    m_area1->setFixedHeight(32);
    m_area2->setFixedHeight(32);
    m_tabs->setFixedHeight(50);

    if (m_globalSettings) {
        m_docked = m_globalSettings->value(QString::fromLatin1(DockedKey), true).toBool();
        m_globalSettings->setValid();
    }
    m_hidden = !m_docked;
    applyDocked();

    // A header made before its window has a native window connects when first shown.
    if (window()->windowHandle())
        Q_VERIFYL(connectScreen());
}

QMainViewHeader::~QMainViewHeader()
{
    // The animations must not report into a half-destroyed header.
    m_showAnimation->disconnect(this);
    m_hideAnimation->disconnect(this);
}

QToolAreaView* QMainViewHeader::makeToolArea(const QString& group)
{
    LocalSettingsInterface* local = m_localSettings ? m_localSettings->subgroup(group) : nullptr;
    GlobalSettingsInterface* global = m_globalSettings ? m_globalSettings->subgroup(group) : nullptr;
    auto* area = new QToolAreaView(m_app, QStringLiteral("ToolArea"), local, global, m_context.data(), this);
    area->setObjectName(QStringLiteral("UsrToolBar"));
    area->setHintVisible(false);
    area->setMinimumWidth(0);
    return area;
}

bool QMainViewHeader::connectScreen()
{
    QWindow* handle = window()->windowHandle();
    m_screenConnected = handle && connect(handle, &QWindow::screenChanged, this, &QMainViewHeader::onScreenChanged);
    return m_screenConnected;
}

void QMainViewHeader::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    if (!m_screenConnected)
        Q_VERIFYL(connectScreen());
}

void QMainViewHeader::applyDocked()
{
    if (m_docked) {
        m_hideAnimation->stop();
        m_hidden = false;
    }
    m_toolBar->updateDockIcon(m_docked);
}

void QMainViewHeader::setDocked(bool docked)
{
    if (docked == m_docked)
        return;
    m_docked = docked;
    applyDocked();
    emit dockedChanged();
    if (m_globalSettings && m_globalSettings->lockForWrite()) {
        m_globalSettings->setValue(QString::fromLatin1(DockedKey), docked);
        m_globalSettings->commit();
    }
}

void QMainViewHeader::setHeaderGeometry(int x, int y, int width, int height) { setGeometry(x, y, width, height); }

void QMainViewHeader::hideHeader()
{
    if (m_docked || m_hidden)
        return;
    m_showAnimation->stop();
    if (m_hideAnimation->state() == QAbstractAnimation::Running)
        return;
    m_hideAnimation->setDuration(animationDuration());
    m_hideAnimation->setStartValue(pos());
    m_hideAnimation->setEndValue(QPoint(x(), -height()));
    m_hideAnimation->start();
}

void QMainViewHeader::showHeader()
{
    if (m_docked || !m_hidden)
        return;
    m_hideAnimation->stop();
    if (m_showAnimation->state() == QAbstractAnimation::Running)
        return;
    m_showAnimation->setDuration(animationDuration());
    m_showAnimation->setStartValue(pos());
    m_showAnimation->setEndValue(QPoint(x(), 0));
    m_showAnimation->start();
}

void QMainViewHeader::onShowFinished() { m_hidden = false; }

void QMainViewHeader::onHideFinished() { m_hidden = true; }

void QMainViewHeader::updateLoginState()
{
    auto* admin = m_app ? m_app->admin() : nullptr;
    if (admin && admin->isLoggedIn()) {
        m_tabs->setMovable(true);
        m_tabConfig->show();
        m_adminLabel->hide();
        CmdLineInterface* options = m_app->cmdLine();
        DealerDataInterface* dealers = m_app->dealers();
        const bool partner = dealers && dealers->name() == QLatin1String("NAUTREL CCTV");
        if (options && options->value(QStringLiteral("hux.adminLabel"), partner).toBool())
            m_adminLabel->show();
    } else {
        m_tabs->setMovable(false);
        m_tabConfig->hide();
        m_adminLabel->hide();
    }
}

void QMainViewHeader::mousePressEvent(QMouseEvent* e)
{
    m_dragOffset = e->globalPos() - window()->pos();
    m_dragging = true;
    QFrame::mousePressEvent(e);
}

void QMainViewHeader::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragOffset = QPoint();
    m_dragging = false;
    m_screenChanged = false;
    QFrame::mouseReleaseEvent(e);
}

void QMainViewHeader::mouseMoveEvent(QMouseEvent* e)
{
    QFrame::mouseMoveEvent(e);
    if (!m_dragging)
        return;
    if (m_screenChanged) {
        // The window jumped to another screen's scale: measure again rather than move it.
        m_screenChanged = false;
        m_dragOffset = e->globalPos() - window()->pos();
        return;
    }
    if (auto* main = qobject_cast<MainApplicationWindowInterface*>(window()))
        main->move(e->globalPos() - m_dragOffset);
}

void QMainViewHeader::onScreenChanged()
{
    if (m_dragging)
        m_screenChanged = true;
}
