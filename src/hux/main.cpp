#include "qcorecmdline.h"
#include "qcorelog.h"
#include "qcoretaskscheduler3.h"
#include "qiomanager.h"
#include "qmessagefamilies.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>

#include <csignal>
#include <unistd.h>

// Until the engine root and the GUI exist, hux starts what the engine has: the command line and
// core options, the log, the message registry with every message family, and the "mainThread" and
// "audioThread" schedulers; it then runs until it is asked to stop (SIGINT or SIGTERM, or
// "-quit 1" to stop at once).

namespace {
int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("hux"));

    QCoreCmdLine cmdLine(QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
    cmdLine.read();

    QCoreLog log(true);
    log.applyOptions(&cmdLine, QCoreApplication::applicationName());
    const QString category = QStringLiteral("Core");
    log.info(QStringLiteral("> Init application"), QString(), category);

    QIoManager messages;
    registerMessageFamilies(&messages);

    QCoreTaskScheduler3 mainThread;
    mainThread.setObjectName(QStringLiteral("mainThread"));
    QCoreTaskScheduler3 audioThread;
    audioThread.setObjectName(QStringLiteral("audioThread"));
    mainThread.start();
    audioThread.start();
    audioThread.setPriority(QThread::HighPriority);

    log.info(QStringLiteral("%1 message types registered").arg(messages.names().size()), QString(), category);
    QTextStream(stdout) << "hux: the engine foundation is running (no engine root or GUI yet); "
                           "stop with Ctrl-C\n";

    int status = 0;
    if (cmdLine.value(QStringLiteral("quit")).toString() != QLatin1String("1") && ::pipe(g_signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        status = app.exec();
    }

    mainThread.stop();
    audioThread.stop();
    log.info(QStringLiteral("> Exit application"), QString(), category);
    return status;
}
