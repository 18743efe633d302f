#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QAction;

// The entries GUI plugins contribute to the application's main menu; the main window builds its
// menu from the list and rebuilds it on actionsChanged.
class MainMenuInterface
{
public:
    virtual QList<QAction*> actions() = 0;
    // An action the action manager can make; an unknown name changes nothing.
    virtual void addAction(const QString& name) = 0;
    // Not owned; null or an action already listed is ignored.
    virtual void addAction(QAction* action) = 0;

protected:
    ~MainMenuInterface() = default;
};

#define MainMenuInterface_iid "com.vesko.Hux.MainMenuInterface/1.0"
Q_DECLARE_INTERFACE(MainMenuInterface, MainMenuInterface_iid)
