// Wirebench: the HTTP API test program. It builds Hux's engine and GUI roots only for their message
// layer and services (no engine plugin of its own, no codec back end, no GUI plugin), registers every
// message family, and shows the test window. SIGTERM, SIGINT and SIGHUP close it as its window's
// close does (hux's quit signals), and it ends with 0.

#include "app/qapp.h"
#include "app/qhux.h"
#include "huxsignals.h"
#include "qregisterallmessages.h"
#include "qtestcorehttp.h"

#include <QtWidgets/QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wirebench"));
    QApplication::setOrganizationName(QStringLiteral("Zuvidavovuzi"));
    QApplication::setQuitOnLastWindowClosed(true);
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!huxsignals::install())
        return 1;

    auto* engine = new QApp(programFolder, QCoreApplication::arguments(), QString(), false, true);
    registerAllMessages(engine->ioManager());
    engine->init();
    auto* hux = new QHux(&app, engine, QCoreApplication::arguments(), programFolder);

    QTestCoreHttp window(hux);
    huxsignals::watch(&window, [](const QByteArray& bytes) {
        if (bytes.contains(huxsignals::QuitByte))
            QCoreApplication::quit();
    });
    window.show();
    const int status = app.exec();

    delete hux;
    engine->exit();
    delete engine;
    return status;
}
