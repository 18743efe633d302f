#include "qposbrowserhooks.h"

#include "qhuxutils.h"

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
