#include "qcrashhandler.h"

#include "platform/crash/crashstate.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "app/qappmessagehandler.h"
#include "files/qbuildinfo.h"
#include "app/qcorelog.h"
#include "qcrashreport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <atomic>
#include <ctime>

namespace {

const QString Core = QStringLiteral("Core");
std::atomic<qint64> g_graceMsec { 10000 };
QString g_stem;

QByteArray fileName(const QString& path) { return QFile::encodeName(QDir::toNativeSeparators(path)); }

// The program's own arguments, byte for byte.
std::vector<std::string> ownArguments()
{
    std::vector<std::string> arguments;
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return arguments;
    const QByteArray all = file.readAll();
    int from = 0;
    while (from < all.size()) {
        int end = all.indexOf('\0', from);
        if (end < 0)
            end = all.size();
        arguments.emplace_back(all.constData() + from, size_t(end - from));
        from = end + 1;
    }
    return arguments;
}

void onFatal() { crash::crashWithMarker("qFatal handler !!!!!!!!!!", false); }

} // namespace

void setCrashRestartGraceMsec(qint64 msec) { g_graceMsec.store(msec); }

QString crashReportStem() { return g_stem; }

void removeOldCrashDumps(const QString& folder, int keep)
{
    QDir dir(folder);
    // From the oldest to the newest.
    const QFileInfoList dumps
        = dir.entryInfoList({ QStringLiteral("*.dmp") }, QDir::Files, QDir::Time | QDir::Reversed);
    for (int i = 0; i < dumps.size() - keep; ++i) {
        const QFileInfo& dump = dumps.at(i);
        const QString stem = dump.absolutePath() + QLatin1Char('/') + dump.completeBaseName();
        QFile::remove(dump.absoluteFilePath());
        QFile::remove(stem + QStringLiteral(".log"));
        QFile::remove(stem + QStringLiteral(".txt"));
    }
}

void installCrashHandlers(IfAppLog* log, IfCmdLine* cmdLine, bool enabled)
{
    // The lower-case program name, whatever the application calls itself ("Hux" for the GUI).
    const QString application = QCoreApplication::applicationName().toLower();
    if (log) {
        log->warning(QStringLiteral("%1 ver %2 build %3 arch %4")
                         .arg(application, buildFileVersion(), buildDay().toString(QStringLiteral("yyyy-MM-dd")),
                             buildArchitecture()),
            QString(), Core);
        timespec boot {};
        ::clock_gettime(CLOCK_BOOTTIME, &boot);
        const qint64 s = qint64(boot.tv_sec);
        const qint64 days = s / 86400;
        log->warning(QStringLiteral("OS is up for %1 day(s), %2 hour(s), %3 min(s), %4 sec(s).")
                         .arg(days)
                         .arg(s / 3600 - days * 24)
                         .arg(s / 60 - (s / 3600) * 60)
                         .arg(s % 60),
            QString(), Core);
    }
    if (!enabled)
        return;

    const QString folder = log ? log->logPath() : QString();
    QString version = buildFileVersion();
    version.replace(QLatin1Char('.'), QLatin1Char('_'));
    g_stem = QStringLiteral("%1/minidump-%2-%3-%4-%5-%6")
                 .arg(folder, application, version, buildDate(), buildArchitectureName(),
                     QString::number(QDateTime::currentMSecsSinceEpoch()));
    if (!folder.isEmpty())
        removeOldCrashDumps(folder, MaxCrashDumps);

    QAppMessageHandler::install(log);
    QAppMessageHandler::setFatalHook(&onFatal);

    crash::Config config;
    config.textPath = fileName(g_stem + QStringLiteral(".txt")).toStdString();
    config.dumpPath = fileName(g_stem + QStringLiteral(".dmp")).toStdString();
    config.logCopyPath = fileName(g_stem + QStringLiteral(".log")).toStdString();
    for (int n = 4; n >= 1; --n)
        config.logCopySources.push_back(fileName(folder + QStringLiteral("/log%1.txt").arg(n)).toStdString());
    if (auto* coreLog = dynamic_cast<QCoreLog*>(log)) {
        config.logDescriptor = coreLog->logDescriptor();
        config.errorsDescriptor = coreLog->errorsDescriptor();
    }
    config.buildLine = (QStringLiteral("Release ")
        + QLocale::c().toString(buildDay(), QStringLiteral("MMM dd yyyy")) + QLatin1Char('/')
        + buildTime().toString(QStringLiteral("hh:mm:ss")))
                           .toStdString();
    const QString option = QStringLiteral("debug.%1.restartAfterCrash").arg(application);
    config.restart = cmdLine && cmdLine->value(option, false).toBool();
    if (config.restart) {
        config.restartPath = fileName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).toStdString();
        config.restartArguments = ownArguments();
        if (config.restartPath.empty() || config.restartArguments.empty())
            config.restart = false;
    }
    config.graceMsec = g_graceMsec.load();
    crash::install(config);
}

void uninstallCrashHandlers(bool enabled)
{
    if (!enabled)
        return;
    QAppMessageHandler::setFatalHook(nullptr);
    QAppMessageHandler::remove();
    crash::uninstall();
}

QCrashHandler::QCrashHandler(IfApp* app)
    : m_app(app)
    , m_stop(std::make_shared<QCrashReportStop>())
{
}

void QCrashHandler::install(IfAppLog* log, IfCmdLine* cmdLine, bool enabled)
{
    installCrashHandlers(log, cmdLine, enabled);
}

void QCrashHandler::uninstall(bool enabled) { uninstallCrashHandlers(enabled); }

void QCrashHandler::restart()
{
    if (crash::isInstalled())
        crash::crashNow();
}

void QCrashHandler::startReportTask(const QString& folder, int delaySeconds)
{
    startCrashReportTask(m_app, folder, delaySeconds, m_stop);
}

void QCrashHandler::stopReportTasks() { m_stop->stop(); }
