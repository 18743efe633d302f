#include "app/qappmessagehandler.h"

#include "ifapplog.h"
#include "qassert.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <atomic>

namespace {
std::atomic<IfAppLog*> g_log { nullptr };
QtMessageHandler g_previousHandler = nullptr;
QAssertSink g_previousSink = nullptr;
std::atomic<QAppMessageHandler::FatalHook> g_fatalHook { nullptr };
std::atomic<QAppMessageHandler::WarningHook> g_warningHook { nullptr };
// Writing a line may itself warn (a file that cannot be written): that text goes to the previous
// handler instead of round again.
thread_local bool t_inside = false;

void forward(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        fprintf(stderr, "%s\n", qPrintable(text));
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    IfAppLog* log = g_log.load();
    if (!log || t_inside) {
        forward(type, context, text);
        return;
    }
    t_inside = true;
    static const QString writeLog = QStringLiteral(":writelog:");
    const QString system = QStringLiteral("System");
    switch (type) {
    case QtDebugMsg:
        if (text.startsWith(writeLog))
            log->info(text.mid(writeLog.size()), system, QStringLiteral("Message"));
        break;
    case QtFatalMsg:
        log->warning(text, system, QStringLiteral("qFatal() error ! Crashing"));
        if (QAppMessageHandler::FatalHook hook = g_fatalHook.load())
            hook();
        break;
    default:
        log->warning(text, system, QStringLiteral("!!! Warning !!!"));
        if (QAppMessageHandler::WarningHook hook = g_warningHook.load())
            hook(text);
        break;
    }
    t_inside = false;
}

void assertSink(const char* text, const char* file, int line)
{
    IfAppLog* log = g_log.load();
    if (!log || t_inside) {
        if (g_previousSink)
            g_previousSink(text, file, line);
        return;
    }
    t_inside = true;
    const QString source = file ? QFileInfo(QString::fromLocal8Bit(file)).completeBaseName() : QString();
    log->warning(QString::fromLocal8Bit(text), source, QStringLiteral("Core"));
    t_inside = false;
}
} // namespace

void QAppMessageHandler::install(IfAppLog* log)
{
    if (!log || g_log.load())
        return;
    g_log.store(log);
    g_previousHandler = qInstallMessageHandler(&handleMessage);
    g_previousSink = qSetAssertSink(&assertSink);
}

void QAppMessageHandler::remove()
{
    if (!g_log.load())
        return;
    qSetAssertSink(g_previousSink);
    qInstallMessageHandler(g_previousHandler);
    g_previousSink = nullptr;
    g_previousHandler = nullptr;
    g_log.store(nullptr);
}

void QAppMessageHandler::setFatalHook(FatalHook hook) { g_fatalHook.store(hook); }

void QAppMessageHandler::setWarningHook(WarningHook hook) { g_warningHook.store(hook); }

bool QAppMessageHandler::isInstalled() { return g_log.load() != nullptr; }
