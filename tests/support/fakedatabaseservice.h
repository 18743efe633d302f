#pragma once

// A server's database service (served, for example, as "object.database..centralServer") answering
// the 13 database commands on a real SQLite file through Qt SQL ("QSQLITE"): the event table
// "dvrEvents" of FakeDatabaseHost (id BIGINT PRIMARY KEY, sourceName, message), whose id the fake
// takes as the event's time in ms since 1970. It keeps the event and the backup database's
// configuration and type, and the cleanup schedule. DbGetStatus reports whether the file opens;
// DbStartClean deletes the rows whose id is below to; DbGetPluginList answers the plugins set here
// (pluginsOf gives those attached to a FakeDatabaseHost, the real QDvrStorageDatabase among them);
// DbStartBackup copies the rows from from to to (to excluded) into "backup.db" in the folder the
// backup database names (type 1), reporting each row's progress through the state, honouring
// DbCancelBackup between rows, and with cleanup deleting the rows below to afterwards. Only
// administrators of its device are served; others get status 4. Every SQL call opens its own
// connection on the serving thread. It needs a registry with the database family registered.
//
// Where it differs from a real database service: only SQLite, only the one table, and the backup
// runs inside the command (a backup paused with holdBackup stays in progress until released).

#include "callbacks/qobjectproxyobserver.h"
#include "database/qdatabasemessages.h"

#include <QtCore/QMap>

#include <mutex>

class FakeDatabaseHost;
class IfObjectManager;
class IfTaskQueue;

class FakeDatabaseService
{
public:
    FakeDatabaseService(
        IfTaskQueue* queue, const QString& file, const QString& device = QStringLiteral("centralServer"));
    ~FakeDatabaseService();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    // The name and description of every plugin the host holds.
    static QList<QDatabasePluginInfo> pluginsOf(const FakeDatabaseHost& host);
    void setPlugins(const QList<QDatabasePluginInfo>& plugins);
    void setDatabase(const QDatabaseConfig& config, int type);
    QDatabaseConfig database() const;
    int databaseType() const;
    void setBackupDatabase(const QDatabaseConfig& config, int type);
    QDatabaseConfig backupDatabase() const;
    QScheduleCleanRequest schedule() const;
    void setSchedule(const QScheduleCleanRequest& schedule);
    // DbSetDatabase answers result false with this reason (empty: accepts).
    void refuseDatabase(const QString& reason);
    // The state DbGetBackupState answers until the next backup.
    void setBackupState(const QGetBackupStateResponse& state);
    QGetBackupStateResponse backupState() const;
    // The next DbStartBackup starts and stops before its first row, in progress, until releaseBackup.
    void holdBackup();
    void releaseBackup();
    // Every further command of that registry name fails with the status.
    void failCommand(const QString& name, int status);
    // Registry names in the order received.
    QStringList received() const;
    // Those of them that their sender marked as repeated (IfCmdBase::setRepeated).
    QStringList receivedRepeated() const;
    QList<QScheduleCleanRequest> schedules() const;
    QList<QStartCleanRequest> cleans() const;
    QList<QStartBackupRequest> backups() const;
    QList<QSetDatabaseRequest> setRequests() const;

private:
    bool begin(IfCmd* cmd);
    void onSetDatabase(int, IfDbSetDatabase* cmd);
    void onGetDatabase(int, IfDbGetDatabase* cmd);
    void onGetStatus(int, IfDbGetStatus* cmd);
    void onGetPluginList(int, IfDbGetPluginList* cmd);
    void onStartClean(int, IfDbStartClean* cmd);
    void onScheduleClean(int, IfDbScheduleClean* cmd);
    void onGetCleanupConfig(int, IfDbGetCleanupConfig* cmd);
    void onStartBackup(int, IfDbStartBackup* cmd);
    void onCancelBackup(int, IfDbCancelBackup* cmd);
    void onGetBackupState(int, IfDbGetBackupState* cmd);
    void onSetBackupDatabase(int, IfDbSetBackupDatabase* cmd);
    void onGetBackupDatabase(int, IfDbGetBackupDatabase* cmd);
    void onConvertAccessDatabase(int, IfDbConvertAccessDatabase* cmd);
    // The copy itself; false with the reason on an SQL failure.
    bool runBackup(const QStartBackupRequest& request, const QString& target, QString* error);

    const QString m_file;
    mutable std::mutex m_mutex;
    QDatabaseConfig m_config;
    int m_type = 1;
    QDatabaseConfig m_backupConfig;
    int m_backupType = 1;
    QScheduleCleanRequest m_schedule;
    QString m_refusal;
    QList<QDatabasePluginInfo> m_plugins;
    QGetBackupStateResponse m_state { true, QString(), 0 };
    bool m_hold = false;
    QStartBackupRequest m_heldRequest;
    QString m_heldTarget;
    bool m_cancel = false;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QStringList m_repeated;
    QList<QScheduleCleanRequest> m_schedules;
    QList<QStartCleanRequest> m_cleans;
    QList<QStartBackupRequest> m_backups;
    QList<QSetDatabaseRequest> m_setRequests;
    QObjectProxyObserver m_observer;
};
