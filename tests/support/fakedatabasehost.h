#pragma once

#include "fakeclockscheduler.h"
#include "ifdatabase.h"
#include "interfaces/ifplugin.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The host database plugin "Database" for tests: an engine plugin answering IfDatabase that keeps an
// SQLite file open through Qt SQL ("QSQLITE") and drives the database plugins handed to it, the way
// the server list expects of its host:
//   - add holds a reference and calls setDatabase at once;
//   - the plugin stage start (or startPlugins) queues each plugin's start on the host's scheduler;
//   - stop queues each plugin's stop there and runs it; exit (or the destructor) calls deleteTimer,
//     then releases them.
// The scheduler runs on a clock the test moves (scheduler()), and every database call happens on the
// thread that drains it, so a test drains it with runPending or advance from its own thread. The file
// has the host's event table "dvrEvents" (id BIGINT PRIMARY KEY, sourceName, message); the table-
// creation flag, progress, cancel and failed statements of backups are set and recorded here.
// Lives on the heap when added to a plugin manager, which destroys it after exit.
class FakeDatabaseHost final : public IfPlugin, public IfDatabase, public IfDatabaseConnection
{
public:
    struct Progress
    {
        QString text;
        int percent = 0;
    };
    struct Failure
    {
        QString statement;
        QString error;
        QString source;
    };

    // file: the SQLite file (made when missing). open() tells whether it could be opened.
    explicit FakeDatabaseHost(const QString& file);
    ~FakeDatabaseHost() override;
    FakeDatabaseHost(const FakeDatabaseHost&) = delete;
    FakeDatabaseHost& operator=(const FakeDatabaseHost&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QString file() const { return m_file; }

    // IfPlugin
    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("Database"); }
    bool init(IfApp*, const QString&) override { return true; }
    void start() override { startPlugins(); }
    void load() override { }
    void save() override { }
    void stop() override { stopPlugins(); }
    void exit() override { releasePlugins(); }

    // IfDatabase
    bool add(IfDatabasePlugin* plugin) override;

    // IfDatabaseConnection
    IfTaskScheduler* scheduler() override { return &m_scheduler; }
    QSqlDatabase database() override { return m_db; }
    bool tablesCreated() const override { return m_tablesCreated; }
    void progress(const QString& text, int percent) override;
    bool cancelled() override;
    void failed(const QSqlQuery& query, const QString& source) override;

    // The host's thread on a fake clock.
    QFakeClockScheduler& clock() { return m_scheduler; }
    void setTablesCreated(bool created) { m_tablesCreated = created; }
    // A row of dvrEvents; false when the insert failed.
    bool addEvent(qint64 id, const QString& sourceName, const QString& message);

    void startPlugins();
    void stopPlugins();
    void releasePlugins();
    QList<IfDatabasePlugin*> plugins() const { return m_plugins; }
    // What the host did, in order: "setDatabase <name>", "start <name>", "stop <name>",
    // "deleteTimer <name>", "release <name>".
    QStringList calls() const { return m_calls; }

    // Copies sourceFile into targetFile with a backup task of the plugin (the first one when null),
    // run on the host's scheduler; the task's answer, false without a task or an openable file.
    bool backup(const QString& sourceFile, const QString& targetFile, IfDatabasePlugin* plugin = nullptr);
    // cancelled() answers true from its call-th call of a backup on (1 for the first); 0 never.
    void cancelFromCall(int call) { m_cancelFrom = call; }
    int cancelledCalls() const { return m_cancelledCalls; }
    QList<Progress> progressReports() const { return m_progress; }
    QList<Failure> failures() const { return m_failures; }
    void clearRecords();

private:
    QString m_file;
    QString m_connectionName;
    QSqlDatabase m_db;
    QFakeClockScheduler m_scheduler;
    bool m_tablesCreated = false;
    QList<IfDatabasePlugin*> m_plugins; // one reference each
    QStringList m_calls;
    int m_cancelFrom = 0;
    int m_cancelledCalls = 0;
    QList<Progress> m_progress;
    QList<Failure> m_failures;
};
