// Tillsetup: keeps Tillgrab running with the stored scanner settings and edits them from the tray.

#include "qtillsetupwidget.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSystemTrayIcon>

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(tillsetup);
    QApplication app(argc, argv);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QMessageBox::critical(nullptr, QObject::tr("Systray"),
            QObject::tr("Couldn't detect any system tray on this system."), QMessageBox::Ok);
        return 1;
    }
    // The program lives in the tray: closing the window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QTillsetupWidget widget;
    return app.exec();
}
