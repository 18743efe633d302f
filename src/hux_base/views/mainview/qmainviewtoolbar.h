#pragma once

#include "qitemcontext.h"

#include <QtWidgets/QToolBar>

class HuxInterface;
class QAction;
class QBalloonToolTip;
class QMainViewWidget;
class QMenu;

// The application tool bar in the main view header: "Dock header", the application menu and the
// connection action. It also shows, once per installation, where administrator mode is entered.
class QMainViewToolBar : public QToolBar
{
    Q_OBJECT

public:
    QMainViewToolBar(HuxInterface* app, const QContextData& context, QWidget* parent);

    // The delay of the one administrator tip after construction (100 ms); negative: never
    // scheduled (tests call the slot themselves).
    static void setToolTipDelay(int msec);

    void setMainViewWidget(QMainViewWidget* widget) { m_mainView = widget; }
    void updateDockIcon(bool docked);

    QAction* dockAction() const { return m_dock; }
    QAction* menuAction() const { return m_menu; }
    QAction* aboutAction() const { return m_about; }
    QAction* adminAction() const { return m_adminLogin; }
    QAction* toolboxAction() const { return m_toolbox; }
    QAction* connectionAction() const { return m_connection; }
    QBalloonToolTip* balloon() const { return m_balloon; }
    // The application menu as showMenu pops it up; the caller owns it.
    QMenu* buildMenu() const;

public slots:
    void about();
    void showMenu();
    void dockHeader();
    void showAdministratorToolTip();
    void adminLoginChanged();

private:
    HuxInterface* m_app = nullptr;
    QItemContext m_context;
    QBalloonToolTip* m_balloon = nullptr;
    QAction* m_dock = nullptr;
    QAction* m_about = nullptr;
    QAction* m_adminLogin = nullptr;
    QAction* m_menu = nullptr;
    QAction* m_connection = nullptr;
    QAction* m_toolbox = nullptr;
    QMainViewWidget* m_mainView = nullptr;
};
