#include "qposbrowserhooks.h"
#include "dialogs/qmodalloops.h"

#include "qhuxutils.h"

#include <QtWidgets/QMenu>

QPosBrowserHooks& QPosBrowserHooks::store()
{
    static QPosBrowserHooks instance;
    return instance;
}

QMessageBox::StandardButton QPosBrowserHooks::showMessage(QWidget* parent, QMessageBox::Icon icon,
    const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    if (store().message)
        return store().message(icon, title, text, buttons);
    return QHuxUtils::showMessage(icon, parent, title, text, buttons);
}

QAction* QPosBrowserHooks::execMenu(QMenu* menu, const QPoint& globalPos)
{
    if (store().runMenu)
        return store().runMenu(menu, globalPos);
    return QModalLoops::execMenu(menu, globalPos);
}
