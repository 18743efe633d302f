// Tillgrab: turns the keys of a keyboard-like barcode scanner into package scans posted to the
// HTTP API. No window, no console of its own; it runs until its process is ended. "-debug.keys 1"
// writes every key it takes to the debug output, for finding a scanner's keys; nothing else does.
// One runs per display: a second start says so and ends (exit code 4) before it reads a key.
// SIGTERM, SIGINT and SIGHUP (an ended session) end it through its loop, with 0.

#include "qbarcodescannereventfilter.h"
#include "qtillgrablock.h"
#include "qwinhelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QtDebug>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_quitPipe[2] = { -1, -1 };

void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

// The quit signals end the loop, so that the run lock and the scanner's device go as at any end.
bool quitOnSignals(QCoreApplication* app)
{
    if (::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte = 0;
        while (::read(g_quitPipe[0], &byte, 1) > 0) {
        }
        app->quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(number, &action, nullptr);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!quitOnSignals(&app))
        qWarning().noquote() << "No pipe for the quit signals: SIGTERM, SIGINT and SIGHUP end Tillgrab at once";
    const QString display = qEnvironmentVariable("DISPLAY");
    qint64 holder = 0;
    // The X server's own selection, whatever name or environment this start has.
    tillgrablock::QServerLock serverLock;
    const tillgrablock::QServerLock::Outcome outcome = serverLock.take(QByteArray(), &holder);
    if (outcome == tillgrablock::QServerLock::Outcome::Held) {
        qWarning().noquote() << tillgrablock::alreadyRunningText(display, holder);
        return tillgrablock::AlreadyRunningExitCode;
    }
    std::unique_ptr<QWinHelpers::QRunLock> lock;
    if (outcome == tillgrablock::QServerLock::Outcome::NoServer) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QDir().mkpath(runtime);
        lock = QWinHelpers::takeRunLock(tillgrablock::lockPath(runtime, display), &holder);
        if (!lock) {
            qWarning().noquote() << tillgrablock::alreadyRunningText(display, holder);
            return tillgrablock::AlreadyRunningExitCode;
        }
        if (!lock->isLocked())
            qWarning().noquote() << "No run lock could be taken in" << runtime
                                 << "- a second Tillgrab on this display would not be refused";
    }
    QBarcodeScannerEventFilter* filter = new QBarcodeScannerEventFilter;
    const QStringList arguments = QCoreApplication::arguments();
    const int echo = arguments.indexOf(QStringLiteral("-debug.keys"));
    filter->setKeyEcho(echo > 0 && arguments.value(echo + 1) == QLatin1String("1"));
    app.installNativeEventFilter(filter);
    const int result = app.exec();
    delete filter;
    return result;
}
