#pragma once

#include "ifdatabase.h"
#include "qdvrstorage.h"

#include <QtCore/QMap>

#include <functional>
#include <memory>

class QCoreTask;

// Milliseconds since 1970-01-01 UTC.
using QDvrClock = std::function<qint64()>;

// The server list in an SQL database run by a host database plugin: table dvrList (one row per
// server), dvrTree (the tree text) and, read only, the host's dvrEvents for the last alarms. Tracks
// whether active servers still report: every 60000 ms (first after 120000 ms) a server silent for
// more than twice its report interval is marked offline and its offline period is announced on the
// events object. All of it runs on the connection's scheduler.
class QDvrStorageDatabase final : public QRefCounted<IfDatabasePlugin>, public QDvrStorage
{
    Q_DECLARE_TR_FUNCTIONS(QDvrStorageDatabase)

public:
    static constexpr qint64 FirstCheckMsec = 120000;
    static constexpr qint64 CheckIntervalMsec = 60000;
    static constexpr const char* LogSource = "DvrDatabase";

    QDvrStorageDatabase(IfApp* app, const QString& name);
    ~QDvrStorageDatabase() override;

    // The current time of the offline check, the insertion time and the offline events; the system
    // clock when not set.
    void setClock(QDvrClock clock);

    // IfDatabasePlugin
    bool queryInterface(const QGuid& iid, void** out) override;
    QString name() const override { return QStringLiteral("DvrStorageDatabase"); }
    QString title() const override { return tr("DVR Database"); }
    void setDatabase(IfDatabaseConnection* connection) override;
    void start() override;
    IfDatabaseBackupTask* createBackupTask() override;
    void stop() override;
    void deleteTimer() override;

    // QDvrStorage
    int resetLastAlarm(const QString& dvrId) override;
    bool saveTree(const QString& xml) override;
    QList<QDvrInfo> loadList() override;
    QDvrInfo loadDvr(const QString& dvrId) override;
    int insertDvr(const QDvrInfo& info) override;
    bool applyEvent(const QDvrEvent& event) override;
    int updateDvr(const QDvrEditData& data) override;
    bool removeDvr(const QString& dvrId) override;
    QString loadTree() override;
    QList<QDvrLastAlarm> lastAlarms() override { return m_alarms.values(); }
    QDvrLastAlarm lastAlarm(const QString& dvrId) override;

    // The two tables' statements as the driver takes them (SQLite has no NVARCHAR(MAX)).
    static QString createListStatement(const QSqlDatabase& db);
    static QString createTreeStatement(const QSqlDatabase& db);
    // Creates the tables missing from db; false with every failed statement reported to report.
    static bool createMissingTables(QSqlDatabase& db, const std::function<void(const QSqlQuery&)>& report);

private:
    QSqlDatabase database() const;
    qint64 now() const;
    // A failed prepare or exec: logged, always a failure.
    bool reportError(const QSqlQuery& query) const;
    bool prepare(QSqlQuery& query, const QString& statement) const;
    bool exec(QSqlQuery& query) const;
    void checkOffline();
    void announceOffline(const QString& dvrId, bool start);

    IfDatabaseConnection* m_connection = nullptr; // not owned
    std::unique_ptr<QCoreTask> m_offlineCheck;
    QMap<QString, QDvrLastAlarm> m_alarms;
    QDvrClock m_clock;
};
