#include "fakedatabaseservice.h"

#include "fakedatabasehost.h"
#include "ifdatabase.h"
#include "interfaces/ifobjectmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <atomic>
#include <functional>

namespace {

std::atomic<int> g_connections { 0 };

// Runs work on a connection of its own to file, made, used and closed on the calling thread.
bool withDatabase(const QString& file, const std::function<bool(QSqlDatabase&)>& work)
{
    const QString name = QStringLiteral("FakeDatabaseService-%1").arg(++g_connections);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (QFileInfo(file).isFile() && db.open())
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

FakeDatabaseService::FakeDatabaseService(IfTaskQueue* queue, const QString& file, const QString& device)
    : m_file(file)
    , m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfDbSetDatabase>(this, &FakeDatabaseService::onSetDatabase);
    m_observer.registerHandlerForAdmin<IfDbGetDatabase>(this, &FakeDatabaseService::onGetDatabase);
    m_observer.registerHandlerForAdmin<IfDbGetStatus>(this, &FakeDatabaseService::onGetStatus);
    m_observer.registerHandlerForAdmin<IfDbGetPluginList>(this, &FakeDatabaseService::onGetPluginList);
    m_observer.registerHandlerForAdmin<IfDbStartClean>(this, &FakeDatabaseService::onStartClean);
    m_observer.registerHandlerForAdmin<IfDbScheduleClean>(this, &FakeDatabaseService::onScheduleClean);
    m_observer.registerHandlerForAdmin<IfDbGetCleanupConfig>(this, &FakeDatabaseService::onGetCleanupConfig);
    m_observer.registerHandlerForAdmin<IfDbStartBackup>(this, &FakeDatabaseService::onStartBackup);
    m_observer.registerHandlerForAdmin<IfDbCancelBackup>(this, &FakeDatabaseService::onCancelBackup);
    m_observer.registerHandlerForAdmin<IfDbGetBackupState>(this, &FakeDatabaseService::onGetBackupState);
    m_observer.registerHandlerForAdmin<IfDbSetBackupDatabase>(
        this, &FakeDatabaseService::onSetBackupDatabase);
    m_observer.registerHandlerForAdmin<IfDbGetBackupDatabase>(
        this, &FakeDatabaseService::onGetBackupDatabase);
    m_observer.registerHandlerForAdmin<IfDbConvertAccessDatabase>(
        this, &FakeDatabaseService::onConvertAccessDatabase);
}

FakeDatabaseService::~FakeDatabaseService() { unbind(); }

bool FakeDatabaseService::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeDatabaseService::unbind() { m_observer.disconnect(); }

QList<QDatabasePluginInfo> FakeDatabaseService::pluginsOf(const FakeDatabaseHost& host)
{
    QList<QDatabasePluginInfo> list;
    for (IfDatabasePlugin* plugin : host.plugins())
        list << QDatabasePluginInfo { plugin->name(), plugin->title() };
    return list;
}

void FakeDatabaseService::setPlugins(const QList<QDatabasePluginInfo>& plugins)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugins = plugins;
}

void FakeDatabaseService::setDatabase(const QDatabaseConfig& config, int type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config = config;
    m_type = type;
}

QDatabaseConfig FakeDatabaseService::database() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config;
}

int FakeDatabaseService::databaseType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_type;
}

void FakeDatabaseService::setBackupDatabase(const QDatabaseConfig& config, int type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_backupConfig = config;
    m_backupType = type;
}

QDatabaseConfig FakeDatabaseService::backupDatabase() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_backupConfig;
}

QScheduleCleanRequest FakeDatabaseService::schedule() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedule;
}

void FakeDatabaseService::setSchedule(const QScheduleCleanRequest& schedule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schedule = schedule;
}

void FakeDatabaseService::refuseDatabase(const QString& reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = reason;
}

void FakeDatabaseService::setBackupState(const QGetBackupStateResponse& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

QGetBackupStateResponse FakeDatabaseService::backupState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void FakeDatabaseService::holdBackup()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

void FakeDatabaseService::releaseBackup()
{
    QStartBackupRequest request;
    QString target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_hold)
            return;
        m_hold = false;
        request = m_heldRequest;
        target = m_heldTarget;
    }
    QString error;
    runBackup(request, target, &error);
}

void FakeDatabaseService::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeDatabaseService::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QStringList FakeDatabaseService::receivedRepeated() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repeated;
}

QList<QScheduleCleanRequest> FakeDatabaseService::schedules() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedules;
}

QList<QStartCleanRequest> FakeDatabaseService::cleans() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cleans;
}

QList<QStartBackupRequest> FakeDatabaseService::backups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_backups;
}

QList<QSetDatabaseRequest> FakeDatabaseService::setRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setRequests;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeDatabaseService::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    if (cmd->isRepeated())
        m_repeated.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeDatabaseService::onSetDatabase(int, IfDbSetDatabase* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_setRequests << cmd->req();
    if (!m_refusal.isEmpty()) {
        cmd->res().result = false;
        cmd->res().errorString = m_refusal;
    } else {
        m_config = cmd->req().info;
        m_type = cmd->req().type;
        cmd->res().result = true;
    }
    cmd->setResult(true);
}

void FakeDatabaseService::onGetDatabase(int, IfDbGetDatabase* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().info = m_config;
    cmd->res().type = m_type;
    cmd->setResult(true);
}

void FakeDatabaseService::onGetStatus(int, IfDbGetStatus* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
    }
    const bool open = withDatabase(m_file, [](QSqlDatabase&) { return true; });
    cmd->res().openAndReady = open;
    if (!open)
        cmd->res().errorString = QStringLiteral("Unable to open the event database.");
    cmd->setResult(true);
}

void FakeDatabaseService::onGetPluginList(int, IfDbGetPluginList* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().pluginList = m_plugins;
    cmd->setResult(true);
}

void FakeDatabaseService::onStartClean(int, IfDbStartClean* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
    }
    const qint64 to = cmd->req().to;
    QString error;
    const bool ok = withDatabase(m_file, [to, &error](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM dvrEvents WHERE id < ?"));
        q.addBindValue(to);
        if (q.exec())
            return true;
        error = q.lastError().text();
        return false;
    });
    // Listed once the file is closed again: a road that sees the clean then reads the file, which
    // the delete may still hold locked (the road's sqlite3 read failed there on a loaded machine).
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cleans << cmd->req();
    }
    if (!ok) {
        cmd->res().errorString
            = error.isEmpty() ? QStringLiteral("Unable to open the event database.") : error;
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->setResult(true);
}

void FakeDatabaseService::onScheduleClean(int, IfDbScheduleClean* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_schedule = cmd->req();
    m_schedules << cmd->req();
    cmd->setResult(true);
}

void FakeDatabaseService::onGetCleanupConfig(int, IfDbGetCleanupConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().days = m_schedule.days;
    cmd->res().hour = m_schedule.hour;
    cmd->res().minute = m_schedule.minute;
    cmd->setResult(true);
}

void FakeDatabaseService::onStartBackup(int, IfDbStartBackup* cmd)
{
    QString target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!begin(cmd))
            return;
        m_backups << cmd->req();
        if (m_backupType != 1 || m_backupConfig.name.isEmpty() || !QFileInfo(m_backupConfig.name).isDir()) {
            cmd->res().errorString = QStringLiteral("The backup database is not a local folder.");
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        target = QDir(m_backupConfig.name).filePath(QStringLiteral("backup.db"));
        m_cancel = false;
        m_state = QGetBackupStateResponse { false, QStringLiteral("Backup started."), 0 };
        if (m_hold) {
            m_heldRequest = cmd->req();
            m_heldTarget = target;
            cmd->setResult(true);
            return;
        }
    }
    QString error;
    if (!runBackup(cmd->req(), target, &error)) {
        cmd->res().errorString = error;
        cmd->setError(IfCmdBase::Failed);
        return;
    }
    cmd->setResult(true);
}

bool FakeDatabaseService::runBackup(const QStartBackupRequest& request, const QString& target, QString* error)
{
    struct Row
    {
        qint64 id;
        QString source;
        QString message;
    };
    QList<Row> rows;
    const bool read = withDatabase(m_file, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "SELECT id, sourceName, message FROM dvrEvents WHERE id >= ? AND id < ? ORDER BY id"));
        q.addBindValue(request.from);
        q.addBindValue(request.to);
        if (!q.exec())
            return false;
        while (q.next())
            rows << Row { q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() };
        return true;
    });
    if (!read) {
        *error = QStringLiteral("Unable to read the event database.");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = QGetBackupStateResponse { true, *error, 0 };
        return false;
    }
    // The target file is made when missing.
    {
        QFile made(target);
        if (!made.exists() && made.open(QIODevice::WriteOnly))
            made.close();
    }
    int copied = 0;
    bool cancelled = false;
    const bool written = withDatabase(target, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS dvrEvents (id BIGINT PRIMARY KEY, sourceName TEXT, "
                "message TEXT);")))
            return false;
        for (const Row& row : rows) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_cancel) {
                    cancelled = true;
                    return true;
                }
            }
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral(
                "INSERT OR REPLACE INTO dvrEvents (id, sourceName, message) VALUES (?, ?, ?)"));
            insert.addBindValue(row.id);
            insert.addBindValue(row.source);
            insert.addBindValue(row.message);
            if (!insert.exec())
                return false;
            ++copied;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_state.progress = int(qint64(copied) * 100 / rows.size());
        }
        return true;
    });
    if (!written) {
        *error = QStringLiteral("Unable to write the backup database.");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = QGetBackupStateResponse { true, *error, 0 };
        return false;
    }
    if (request.cleanup && !cancelled) {
        const qint64 to = request.to;
        withDatabase(m_file, [to](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM dvrEvents WHERE id < ?"));
            q.addBindValue(to);
            return q.exec();
        });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = QGetBackupStateResponse { true,
        cancelled ? QStringLiteral("Backup canceled after %1 entries.").arg(copied)
                  : QStringLiteral("Backup finished: %1 entries.").arg(copied),
        cancelled ? 0 : 100 };
    return true;
}

void FakeDatabaseService::onCancelBackup(int, IfDbCancelBackup* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_cancel = true;
    if (m_hold) {
        m_hold = false;
        m_state = QGetBackupStateResponse { true, QStringLiteral("Backup canceled after 0 entries."), 0 };
    }
    cmd->setResult(true);
}

void FakeDatabaseService::onGetBackupState(int, IfDbGetBackupState* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res() = m_state;
    cmd->setResult(true);
}

void FakeDatabaseService::onSetBackupDatabase(int, IfDbSetBackupDatabase* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_backupConfig = cmd->req().info;
    m_backupType = cmd->req().type;
    cmd->setResult(true);
}

void FakeDatabaseService::onGetBackupDatabase(int, IfDbGetBackupDatabase* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().info = m_backupConfig;
    cmd->res().type = m_backupType;
    cmd->setResult(true);
}

// The old Access format is not read: a file that exists converts one entry per line of it.
void FakeDatabaseService::onConvertAccessDatabase(int, IfDbConvertAccessDatabase* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QFileInfo file(cmd->req().path);
    if (!file.isFile()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QFile text(file.filePath());
    int lines = 0;
    if (text.open(QIODevice::ReadOnly))
        lines = text.readAll().count('\n');
    cmd->res().itemCount = lines;
    cmd->setResult(true);
}
