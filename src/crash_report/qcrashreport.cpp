#include "qcrashreport.h"

#include "ifcentralserverclient.h"

#include "core_utils_network/ifnetworkcmddispatcher.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "ifiomanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qcrashhandler.h"
#include "tasks/qcmdwait.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <chrono>

namespace {
const QString Source = QStringLiteral("CrashReportSystem");
const QString Category = QStringLiteral("Core");
} // namespace

void QCrashReportStop::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_condition.notify_all();
}

bool QCrashReportStop::isStopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

bool QCrashReportStop::sleep(qint64 msec)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_condition.wait_for(lock, std::chrono::milliseconds(msec), [this] { return m_stopped; });
}

QCrashReport::QCrashReport(IfApp* app, const QString& folder, int delaySeconds, std::shared_ptr<QCrashReportStop> stop)
    : m_app(app)
    , m_folder(folder)
    , m_delaySeconds(delaySeconds)
    , m_stop(stop ? std::move(stop) : std::make_shared<QCrashReportStop>())
{
}

bool QCrashReport::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

void QCrashReport::info(const QString& text)
{
    if (m_app && m_app->log())
        m_app->log()->info(text, Source, Category);
}

bool QCrashReport::enabled() const
{
    if (!m_app)
        return false;
    bool on = false;
    if (IfSettingsManagerEx* settings = m_app->settings()) {
        QIfPtr<IfSettings> core(settings->coreSettings());
        on = core && core->value(QStringLiteral("reportErrors"), false).toBool();
    }
    IfCmdLine* cmdLine = m_app->cmdLine();
    if (!on && cmdLine)
        on = cmdLine->value(QStringLiteral("debug.sendCrashReports"), false).toBool();
    // No report server is built in: without "debug.server" nothing is sent.
    return on && cmdLine && !cmdLine->value(QStringLiteral("debug.server")).toString().isEmpty();
}

void QCrashReport::run()
{
    if (!enabled()) {
        info(QStringLiteral("Report service disabled."));
        return;
    }
    if (m_delaySeconds > 0 && !m_stop->sleep(qint64(m_delaySeconds) * 1000))
        return;
    if (m_stop->isStopped())
        return;

    m_stationId.clear();
    if (IfPluginManager* plugins = m_app->plugins()) {
        void* found = nullptr;
        if (plugins->object(QStringLiteral("CsClient"), IfCentralServerClient::IID, &found) && found)
            m_stationId = static_cast<IfCentralServerClient*>(found)->stationId();
    }
    IfCmdLine* cmdLine = m_app->cmdLine();
    m_port = cmdLine->value(QStringLiteral("debug.port"), 1234).toInt();
    m_server = cmdLine->value(QStringLiteral("debug.server")).toString();

    QFileInfoList reports = QDir(m_folder).entryInfoList(
        { QStringLiteral("minidump-*.txt") }, QDir::Files, QDir::Time | QDir::Reversed);
    // This run's own report is being written by its crash handler: the next run sends it whole.
    const QString own = m_ownStemSet ? m_ownStem : crashReportStem();
    if (!own.isEmpty()) {
        const QString ownText = QFileInfo(own + QStringLiteral(".txt")).absoluteFilePath();
        reports.erase(std::remove_if(reports.begin(), reports.end(),
                          [&](const QFileInfo& report) { return report.absoluteFilePath() == ownText; }),
            reports.end());
    }
    if (reports.isEmpty()) {
        info(QStringLiteral("No reports to send."));
        return;
    }
    if (reports.size() > MaxReports)
        reports.erase(reports.begin() + MaxReports, reports.end());
    for (const QFileInfo& report : qAsConst(reports)) {
        if (!send(report))
            break;
    }
}

QByteArray QCrashReport::packFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 size = file.size();
    if (size > MaxFileBytes)
        file.seek(size - MaxFileBytes);
    return qCompress(file.read(MaxFileBytes), 9);
}

bool QCrashReport::send(const QFileInfo& report)
{
    IfIoManager* messages = m_app->ioManager();
    IfDvrCrashReport* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return false;
    const QIfPtr<IfDvrCrashReport> cmd = QIfPtr<IfDvrCrashReport>::adopt(created);

    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("minidump-(\\w+)-(\\w+)-(\\w+)-(\\w+)-(\\w+)")));
    const QString base = report.fileName().section(QLatin1Char('.'), 0, 0);
    const QRegularExpressionMatch match = pattern.match(base);
    if (!match.hasMatch()) {
        info(QStringLiteral("Invalid crash report ") + report.fileName() + QStringLiteral(" !"));
        return false;
    }
    info(QStringLiteral("Sending crash report ") + report.fileName() + QStringLiteral(" ..."));

    QDvrCrashReportReq& req = cmd->req();
    req.application = match.captured(1);
    req.version = match.captured(2);
    req.build = match.captured(3);
    req.arch = match.captured(4);
    req.id = match.captured(5).toLongLong();
    req.timestamp = report.lastModified().toMSecsSinceEpoch();
    req.dvrId = m_stationId;
    const QString stem = report.absolutePath() + QLatin1Char('/') + base;
    req.log = packFile(stem + QStringLiteral(".log"));
    req.miniDump = packFile(stem + QStringLiteral(".dmp"));
    req.callStack = packFile(stem + QStringLiteral(".txt"));
    req.compressed = true;

    IfNetworkCmdDispatcher* dispatcher = m_app->cmdDispatcher();
    if (!dispatcher)
        return false;
    dispatcher->post(QString(), cmd.get(), m_server, m_port, QString(), QString(), SendTimeoutMsec, 0, 0);
    QCmdWait wait(m_app->log());
    if (!wait.waitFor(cmd.get(), quint32(m_waitMsec), true))
        return false;
    const QString path = report.absoluteFilePath();
    if (!QFile::rename(path, path + QStringLiteral(".sent")))
        return false;
    info(QStringLiteral("Report successfully sent."));
    return true;
}

void startCrashReportTask(IfApp* app, const QString& folder, int delaySeconds, std::shared_ptr<QCrashReportStop> stop)
{
    IfTaskQueue* pool = app ? app->taskPool() : nullptr;
    if (!pool)
        return;
    QIfPtr<QCrashReport> task(new QCrashReport(app, folder, delaySeconds, std::move(stop)));
    pool->queue(task.get());
}
