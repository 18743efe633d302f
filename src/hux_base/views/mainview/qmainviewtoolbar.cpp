#include "views/mainview/qmainviewtoolbar.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/admininterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "ifunknown.h"
#include "interfaces/mainmenuinterface.h"
#include "actions/qappactions.h"
#include "qassert.h"
#include "services/qballoontooltip.h"
#include "app/qhux.h"
#include "views/mainview/qmainviewwidget.h"
#include "views/qtoolboxview.h"
#include "windows/qwindowsettingsdialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

namespace {

int& toolTipDelay()
{
    static int msec = 100;
    return msec;
}

QIcon iconOf(HuxInterface* app, const char* name, int state, int overlay)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(QString::fromLatin1(name), state, overlay) : QIcon();
}

const char* const ToolTipKey = "showAdministratorToolTip";

} // namespace

void QMainViewToolBar::setToolTipDelay(int msec) { toolTipDelay() = msec; }

QMainViewToolBar::QMainViewToolBar(HuxInterface* app, const QContextData& context, QWidget* parent)
    : QToolBar(parent)
    , m_context(context)
{
    Q_ASSERTL(app);
    m_app = app;
    setObjectName(QStringLiteral("MainViewToolBar"));

    m_balloon = new QBalloonToolTip(this);
    m_balloon->hide();

    m_adminLogin = new QAdminLoginAction(m_app, QString(), m_context.data(), this);
    m_toolbox = new QToolboxViewAction(dynamic_cast<QHux*>(m_app), this);
    m_connection = new QConnectionAction(m_app, QString(), m_context.data(), this);

    m_menu = new QAction(iconOf(m_app, "menu", 0, 6), tr("Application menu"), this);
    m_dock = new QAction(iconOf(m_app, "pin_up", 1, 0), tr("Dock header"), this);
    QPixmap appIcon;
    if (DealerDataInterface* dealers = m_app ? m_app->dealers() : nullptr)
        appIcon = dealers->pixmap(QStringLiteral("app_icon_client_large"));
    m_about = new QAction(QIcon(appIcon), tr("About ..."), this);

    connect(m_about, &QAction::triggered, this, &QMainViewToolBar::about);
    connect(m_menu, &QAction::triggered, this, &QMainViewToolBar::showMenu);
    connect(m_dock, &QAction::triggered, this, &QMainViewToolBar::dockHeader);
    if (auto* admin = m_app ? dynamic_cast<QObject*>(m_app->admin()) : nullptr)
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(adminLoginChanged()));

    auto* spacer = new QToolBar(this);
    spacer->setMinimumWidth(10);
    addWidget(spacer);
    addAction(m_dock);
    addAction(m_menu);
    addAction(m_connection);

    setMinimumSize(sizeHint());
    adminLoginChanged();
    if (toolTipDelay() >= 0)
        QTimer::singleShot(toolTipDelay(), this, &QMainViewToolBar::showAdministratorToolTip);
}

void QMainViewToolBar::updateDockIcon(bool docked) { m_dock->setIcon(iconOf(m_app, "pin_up", docked ? 1 : 2, 0)); }

void QMainViewToolBar::adminLoginChanged()
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    DealerDataInterface* dealers = m_app ? m_app->dealers() : nullptr;
    const bool partner = dealers && dealers->name() == QLatin1String("NAUTREL CCTV");
    if (!options || !options->value(QStringLiteral("hux.adminIcon"), !partner).toBool())
        return;
    AdminManagerInterface* admin = m_app->admin();
    if (admin && admin->isLoggedIn()) {
        m_menu->setText(tr("Application menu ( administrator mode )"));
        m_menu->setIcon(iconOf(m_app, "menu", 0, 9));
    } else {
        m_menu->setText(tr("Application menu"));
        m_menu->setIcon(iconOf(m_app, "menu", 0, 0));
    }
}

void QMainViewToolBar::dockHeader()
{
    if (!m_mainView)
        return;
    m_mainView->setHeaderDocked(!m_mainView->isHeaderDocked());
    updateDockIcon(m_mainView->isHeaderDocked());
}

QMenu* QMainViewToolBar::buildMenu() const
{
    auto* menu = new QMenu;
    menu->addAction(m_adminLogin);
    menu->addSeparator();
    menu->addAction(m_toolbox);
    menu->addSeparator();
    if (m_mainView) {
        for (QAction* a : m_mainView->currentViewActions()) {
            if (a->isEnabled())
                menu->addAction(a);
        }
        menu->addSeparator();
    }
    if (MainMenuInterface* mainMenu = m_app ? m_app->menu() : nullptr) {
        for (QAction* a : mainMenu->actions()) {
            if (a && a->isEnabled())
                menu->addAction(a);
        }
    }
    menu->addSeparator();
    menu->addAction(m_about);
    return menu;
}

void QMainViewToolBar::showMenu()
{
    std::unique_ptr<QMenu> menu(buildMenu());
    // The menu's own loop may see the program close (a signal, an action that ends the session),
    // which deletes the tool bar with its window before exec returns.
    const QPointer<QMainViewToolBar> self(this);
    QModalLoops::execMenu(menu.get(), QCursor::pos());
    if (self)
        update();
}

void QMainViewToolBar::about()
{
    QAboutDialog dialog(m_app, this);
    QModalLoops::execDialog(&dialog);
}

void QMainViewToolBar::showAdministratorToolTip()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfSettingsManagerEx* settings = core ? core->settings() : nullptr;
    QIfPtr<IfSettings> group(settings ? settings->coreSettings() : nullptr);
    if (!group)
        return;
    if (!group->value(QString::fromLatin1(ToolTipKey), true).toBool())
        return;
    if (AdminManagerInterface* admin = m_app->admin())
        admin->logOut();
    group->setValue(QString::fromLatin1(ToolTipKey), false);
    group->sync();
    m_balloon->setText(tr("Choose <b>Enter administrator mode</b> from the main menu to switch to administrator "
                          "mode. You can modify application settings only when in administrator mode."));
    m_balloon->showAt(mapToGlobal(rect().center()));
}
