#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class QAction;

// An action that offers a menu of sub-actions; other views (e-map items) build their context menus
// from the entries that apply at the moment of asking.
class ActionWithMenuInterface
{
public:
    virtual ~ActionWithMenuInterface() = default;
    virtual QList<QAction*> menuActions() = 0;
};

#define ActionWithMenuInterface_iid "com.vesko.Hux.ActionWithMenuInterface/1.0"
Q_DECLARE_INTERFACE(ActionWithMenuInterface, ActionWithMenuInterface_iid)
