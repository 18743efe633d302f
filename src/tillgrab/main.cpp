// Tillgrab: turns the keys of a keyboard-like barcode scanner into package scans posted to the
// HTTP API. No window, no console of its own; it runs until its process is ended. "-debug.keys 1"
// writes every key it takes to the debug output, for finding a scanner's keys; nothing else does.
// One runs per display: a second start says so and ends (exit code 4) before it reads a key.

#include "qbarcodescannereventfilter.h"
#include "qtillgrablock.h"
#include "qwinhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QtDebug>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(runtime);
    qint64 holder = 0;
    const std::unique_ptr<QWinHelpers::QRunLock> lock
        = QWinHelpers::takeRunLock(tillgrablock::lockPath(runtime, display), &holder);
    if (!lock) {
        qWarning().noquote() << tillgrablock::alreadyRunningText(display, holder);
        return tillgrablock::AlreadyRunningExitCode;
    }
    if (!lock->isLocked())
        qWarning().noquote() << "No run lock could be taken in" << runtime
                             << "- a second Tillgrab on this display would not be refused";
    QBarcodeScannerEventFilter* filter = new QBarcodeScannerEventFilter;
    const QStringList arguments = QCoreApplication::arguments();
    const int echo = arguments.indexOf(QStringLiteral("-debug.keys"));
    filter->setKeyEcho(echo > 0 && arguments.value(echo + 1) == QLatin1String("1"));
    app.installNativeEventFilter(filter);
    const int result = app.exec();
    delete filter;
    return result;
}
