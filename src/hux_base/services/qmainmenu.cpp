#include "services/qmainmenu.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"

#include <QtWidgets/QAction>

QMainMenu::QMainMenu(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
}

void QMainMenu::addAction(const QString& name)
{
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    if (!actions || !actions->hasFactory(name))
        return;
    addAction(actions->createAction(this, name, QContextData()));
}

void QMainMenu::addAction(QAction* action)
{
    if (!action || m_actions.contains(action))
        return;
    m_actions << action;
    emit actionsChanged();
}
