#include "qdvrstoragedatabase.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "ifiomanager.h"
#include "qassert.h"
#include "tasks/qcoretask.h"
#include "qdvrstoragebackuptask.h"
#include "qserverreportscan.h"
#include "files/qsystemreport.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtSql/QSqlError>
#include <QtSql/QSqlRecord>

namespace {

const QString kCategory = QStringLiteral("Core");
const QString kCentralServer = QStringLiteral("centralServer");
const QString kOfflineSource = QStringLiteral("QUIRN");

constexpr int StatusOk = 1;
constexpr int StatusFailed = 2;
constexpr qint32 SeverityCritical = 3;
constexpr qint32 TypeReport = 10;
constexpr qint32 TypeOffline = 16;
constexpr qint64 SilenceFactor = 120000; // twice the interval, minutes to milliseconds

const char* const kCreateList
    = "CREATE TABLE dvrList (id VARCHAR(255) PRIMARY KEY, name NVARCHAR(255), description NVARCHAR(MAX), "
      "dvrSchema NVARCHAR(MAX), type INT, address NVARCHAR(255), port INT, backupPort INT, adminLogin "
      "NVARCHAR(255), adminPassword NVARCHAR(255), userLogin NVARCHAR(255), userPassword NVARCHAR(255), "
      "reportInterval INT, online INT, lastAlarmId BIGINT, lastReportId BIGINT, lastReportData "
      "NVARCHAR(MAX), "
      "lastReportTime BIGINT);";
const char* const kCreateTree = "CREATE TABLE dvrTree(id INT PRIMARY KEY, tree NVARCHAR(MAX));";

// SQLite refuses "(MAX)"; every other driver gets the statement as it is.
QString dialect(const QSqlDatabase& db, const QString& ddl)
{
    if (db.driverName() == QLatin1String("QSQLITE")) {
        QString out = ddl;
        return out.replace(QLatin1String("NVARCHAR(MAX)"), QLatin1String("TEXT"));
    }
    return ddl;
}

QDvrInfo infoFromRecord(const QSqlQuery& q)
{
    QDvrInfo info;
    info.dvrId = q.value(0).toString();
    info.name = q.value(1).toString();
    info.description = q.value(2).toString();
    info.schema = q.value(3).toString();
    info.type = q.value(4).toInt();
    info.address = q.value(5).toString();
    info.port = q.value(6).toInt();
    info.backupPort = q.value(7).toInt();
    info.adminLogin = q.value(8).toString();
    info.adminPassword = q.value(9).toString();
    info.userLogin = q.value(10).toString();
    info.userPassword = q.value(11).toString();
    info.reportInterval = q.value(12).toInt();
    info.online = q.value(13).toInt();
    info.lastAlarmId = q.value(14).toLongLong();
    info.lastReportId = q.value(15).toLongLong();
    info.lastReportData = q.value(16).toString();
    return info;
}

} // namespace

QDvrStorageDatabase::QDvrStorageDatabase(IfApp* app, const QString& name)
    : QDvrStorage(app, name)
{
}

QDvrStorageDatabase::~QDvrStorageDatabase()
{
    exit();
    m_offlineCheck.reset();
}

void QDvrStorageDatabase::setClock(QDvrClock clock) { m_clock = std::move(clock); }

qint64 QDvrStorageDatabase::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

bool QDvrStorageDatabase::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfDatabasePlugin, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

void QDvrStorageDatabase::setDatabase(IfDatabaseConnection* connection)
{
    m_connection = connection;
    m_offlineCheck.reset();
    if (connection && connection->scheduler())
        m_offlineCheck.reset(new QCoreTask(connection->scheduler()));
}

QSqlDatabase QDvrStorageDatabase::database() const
{
    return m_connection ? m_connection->database() : QSqlDatabase();
}

QString QDvrStorageDatabase::createListStatement(const QSqlDatabase& db)
{
    return dialect(db, QString::fromLatin1(kCreateList));
}

QString QDvrStorageDatabase::createTreeStatement(const QSqlDatabase& db)
{
    return dialect(db, QString::fromLatin1(kCreateTree));
}

bool QDvrStorageDatabase::createMissingTables(
    QSqlDatabase& db, const std::function<void(const QSqlQuery&)>& report)
{
    const QStringList tables = db.tables();
    bool ok = true;
    const std::pair<QString, QString> wanted[] = {
        { QStringLiteral("dvrList"), createListStatement(db) },
        { QStringLiteral("dvrTree"), createTreeStatement(db) },
    };
    for (const auto& table : wanted) {
        if (tables.contains(table.first, Qt::CaseInsensitive))
            continue;
        QSqlQuery query(db);
        if (!query.exec(table.second)) {
            ok = false;
            if (report)
                report(query);
        }
    }
    return ok;
}

bool QDvrStorageDatabase::reportError(const QSqlQuery& query) const
{
    // The statement text carries placeholders, never the bound values (passwords among them).
    const QString text = QStringLiteral("SQL ERROR\r\n") + query.lastQuery() + QStringLiteral("\r\n")
        + query.lastError().text();
    if (app() && app()->log())
        app()->log()->warning(text, QString::fromLatin1(LogSource), kCategory);
    return false;
}

bool QDvrStorageDatabase::prepare(QSqlQuery& query, const QString& statement) const
{
    return query.prepare(statement) || reportError(query);
}

bool QDvrStorageDatabase::exec(QSqlQuery& query) const { return query.exec() || reportError(query); }

// ---- Lifecycle ----

void QDvrStorageDatabase::start()
{
    if (!Q_ASSERTL(m_connection))
        return;
    QSqlDatabase db = database();
    IfCmdLine* options = app() ? app()->cmdLine() : nullptr;
    if (options && options->value(QStringLiteral("dvrs.createDatabaseSchema"), 0).toInt() == 1) {
        if (app()->log())
            app()->log()->info(
                QStringLiteral("Recreating DVR database schema.\r\nREMOVING ALL DATABASE TABLES!"),
                QString::fromLatin1(LogSource), kCategory);
        QSqlQuery drop(db);
        drop.exec(QStringLiteral("DROP TABLE dvrList;"));
        drop.exec(QStringLiteral("DROP TABLE dvrTree;"));
    }
    if (!m_connection->tablesCreated())
        createMissingTables(db, [this](const QSqlQuery& q) { reportError(q); });
    loadList(); // fills the last-alarm cache

    if (m_offlineCheck) {
        m_offlineCheck->cancel();
        m_offlineCheck->set(this, &QDvrStorageDatabase::checkOffline);
        m_offlineCheck->schedule(FirstCheckMsec);
    }
    // The host calls start on the connection's scheduler: the handlers are served there.
    init(m_connection->scheduler());
}

void QDvrStorageDatabase::stop()
{
    if (m_offlineCheck)
        m_offlineCheck->cancel();
    exit();
}

void QDvrStorageDatabase::deleteTimer() { m_offlineCheck.reset(); }

IfDatabaseBackupTask* QDvrStorageDatabase::createBackupTask()
{
    return m_connection ? new QDvrStorageBackupTask(m_connection) : nullptr;
}

// ---- Offline tracking ----

void QDvrStorageDatabase::checkOffline()
{
    QSqlDatabase db = database();
    QSqlQuery select(db);
    prepare(select,
        QStringLiteral("SELECT id FROM dvrList WHERE type = :type AND online = :online AND lastReportTime < "
                       ":currTime - :mul*reportInterval;"));
    select.bindValue(QStringLiteral(":type"), int(IfDvrEvent::DvrActive));
    select.bindValue(QStringLiteral(":online"), 1);
    select.bindValue(QStringLiteral(":currTime"), now());
    select.bindValue(QStringLiteral(":mul"), SilenceFactor);
    if (exec(select)) {
        QStringList silent;
        while (select.next())
            silent << select.value(0).toString();
        select.finish();
        QSqlQuery update(db);
        prepare(update, QStringLiteral("UPDATE dvrList SET online = :online WHERE id = :id;"));
        for (const QString& id : qAsConst(silent)) {
            update.bindValue(QStringLiteral(":id"), id);
            update.bindValue(QStringLiteral(":online"), 0);
            if (exec(update))
                announceOffline(id, true);
        }
    }
    if (m_offlineCheck)
        m_offlineCheck->schedule(CheckIntervalMsec);
}

void QDvrStorageDatabase::announceOffline(const QString& dvrId, bool start)
{
    IfIoManager* io = app() ? app()->ioManager() : nullptr;
    IfDvrEventNotify* msg = nullptr;
    if (!io || !io->create(&msg) || !msg)
        return;
    const QIfPtr<IfDvrEventNotify> held = QIfPtr<IfDvrEventNotify>::adopt(msg);
    QDvrEvent& event = held->data().event;
    event.dvrId = dvrId;
    event.sourceName = kOfflineSource;
    event.type = TypeOffline;
    event.severity = SeverityCritical;
    const qint64 at = now();
    if (start) {
        event.time1 = at;
        event.localTime1 = QTimestamp::utcToLocal(at);
    } else {
        event.time1 = 0;
        event.time2 = at;
        event.localTime2 = QTimestamp::utcToLocal(at);
    }
    sendEvent(held.get());
}

// ---- Storage operations ----

int QDvrStorageDatabase::resetLastAlarm(const QString& dvrId)
{
    QSqlQuery q(database());
    prepare(q, QStringLiteral("UPDATE dvrList SET lastAlarmId = 0 WHERE id = :id;"));
    q.bindValue(QStringLiteral(":id"), dvrId);
    if (!exec(q))
        return StatusFailed;
    m_alarms.remove(dvrId);
    return StatusOk;
}

bool QDvrStorageDatabase::saveTree(const QString& xml)
{
    QSqlDatabase db = database();
    QSqlQuery del(db);
    del.exec(QStringLiteral("DELETE FROM dvrTree;"));
    QSqlQuery q(db);
    prepare(q, QStringLiteral("INSERT INTO dvrTree VALUES(0, :tree);"));
    q.bindValue(QStringLiteral(":tree"), xml);
    return exec(q);
}

QList<QDvrInfo> QDvrStorageDatabase::loadList()
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM dvrList;"))) {
        reportError(q);
        return QList<QDvrInfo>();
    }
    m_alarms.clear();
    QList<QDvrInfo> list;
    while (q.next()) {
        const QDvrInfo info = infoFromRecord(q);
        list.append(info);
        if (info.lastAlarmId <= 0)
            continue;
        QSqlQuery alarm(db);
        if (alarm.prepare(
                QStringLiteral("SELECT sourceName, message FROM dvrEvents WHERE id = :lastAlarmId;"))) {
            alarm.bindValue(QStringLiteral(":lastAlarmId"), info.lastAlarmId);
            if (alarm.exec() && alarm.next()) {
                QDvrLastAlarm entry;
                entry.alarmId = info.lastAlarmId;
                entry.sourceName = alarm.value(0).toString();
                entry.message = alarm.value(1).toString();
                m_alarms.insert(info.dvrId, entry);
            }
        }
    }
    return list;
}

QDvrInfo QDvrStorageDatabase::loadDvr(const QString& dvrId)
{
    QSqlQuery q(database());
    prepare(q, QStringLiteral("SELECT * FROM dvrList WHERE id = :id;"));
    q.bindValue(QStringLiteral(":id"), dvrId);
    if (!exec(q) || !q.next())
        return QDvrInfo();
    return infoFromRecord(q);
}

int QDvrStorageDatabase::insertDvr(const QDvrInfo& device)
{
    // The central server's own entry is not one of the list's servers; stored all the same.
    Q_ASSERTL(device.type != IfDvrEvent::CentralServer);
    const QDvrInfo& info = device;
    QSqlQuery q(database());
    prepare(q,
        QStringLiteral("INSERT INTO dvrList VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    const QVariant values[] = { info.dvrId, info.name, info.description, info.schema, int(info.type),
        info.address, int(info.port), int(info.backupPort), info.adminLogin, info.adminPassword,
        info.userLogin, info.userPassword, int(info.reportInterval), int(info.online), info.lastAlarmId,
        info.lastReportId, info.lastReportData, now() };
    for (int i = 0; i < int(sizeof(values) / sizeof(values[0])); ++i)
        q.bindValue(i, values[i]);
    return exec(q) ? StatusOk : StatusFailed;
}

bool QDvrStorageDatabase::applyEvent(const QDvrEvent& event)
{
    if (event.dvrId == kCentralServer)
        return false;
    QSqlDatabase db = database();
    QString statement;
    QString schema;
    bool comesBack = false;
    if (event.severity == SeverityCritical) {
        QDvrLastAlarm entry;
        entry.alarmId = event.id;
        entry.sourceName = event.sourceName;
        entry.message = event.message;
        m_alarms.insert(event.dvrId, entry);
        statement = QStringLiteral("UPDATE dvrList SET lastAlarmId = :alarmId WHERE id = :id;");
    } else if (event.type == TypeReport) {
        QServerReport report;
        if (!serverReportShapeAcceptable(event.data) || !parseServerReport(event.data, &report)) {
            if (app() && app()->log()) {
                app()->log()->info(QStringLiteral("Invalid report received from %1 !").arg(event.dvrId),
                    QString::fromLatin1(LogSource), kCategory);
                app()->log()->info(serverReportForLog(event.data), QString::fromLatin1(LogSource), kCategory);
            }
            return false;
        }
        schema = report.device;
        QSqlQuery online(db);
        prepare(online, QStringLiteral("SELECT online FROM dvrList WHERE id = :id;"));
        online.bindValue(QStringLiteral(":id"), event.dvrId);
        if (exec(online) && online.next() && online.value(0).toInt() == 0)
            comesBack = true;
        statement = QStringLiteral("UPDATE dvrList SET ")
            + (comesBack ? QStringLiteral("online = :online, ") : QString())
            + QStringLiteral("lastReportTime = :lastReportTime, lastReportId   = :reportId, lastReportData = "
                             ":reportData, dvrSchema      = :dvrSchema WHERE id = :id;");
        if (comesBack)
            announceOffline(event.dvrId, false);
    } else {
        return false;
    }

    QSqlQuery q(db);
    prepare(q, statement);
    // Only the placeholders the statement names: drivers refuse unknown ones.
    const std::pair<const char*, QVariant> values[] = {
        { ":id", event.dvrId },
        { ":reportId", event.id },
        { ":reportData", event.data },
        { ":lastReportTime", event.time1 },
        { ":dvrSchema", schema },
        { ":online", 1 },
        { ":alarmId", event.id },
    };
    for (const auto& value : values) {
        const QString placeholder = QString::fromLatin1(value.first);
        if (statement.contains(placeholder + QLatin1Char(' '))
            || statement.contains(placeholder + QLatin1Char(','))
            || statement.contains(placeholder + QLatin1Char(';')))
            q.bindValue(placeholder, value.second);
    }
    return exec(q);
}

int QDvrStorageDatabase::updateDvr(const QDvrEditData& data)
{
    const QDvrInfo stored = loadDvr(data.dvrId);
    QSqlQuery q(database());
    prepare(q,
        QStringLiteral(
            "UPDATE dvrList SET name = :name, description = :description, address = :address, port = "
            ":port, backupPort = :backupPort, adminLogin = :adminLogin, adminPassword = :adminPassword, "
            "userLogin = :userLogin, userPassword = :userPassword WHERE id = :id;"));
    // An empty account field keeps the stored one: the GUI leaves it empty when not changed.
    auto either = [](const QString& given, const QString& kept) { return given.isEmpty() ? kept : given; };
    q.bindValue(QStringLiteral(":name"), data.name);
    q.bindValue(QStringLiteral(":description"), data.description);
    q.bindValue(QStringLiteral(":address"), data.address);
    q.bindValue(QStringLiteral(":port"), int(data.port));
    q.bindValue(QStringLiteral(":backupPort"), int(data.backupPort));
    q.bindValue(QStringLiteral(":adminLogin"), either(data.adminLogin, stored.adminLogin));
    q.bindValue(QStringLiteral(":adminPassword"), either(data.adminPassword, stored.adminPassword));
    q.bindValue(QStringLiteral(":userLogin"), either(data.userLogin, stored.userLogin));
    q.bindValue(QStringLiteral(":userPassword"), either(data.userPassword, stored.userPassword));
    q.bindValue(QStringLiteral(":id"), data.dvrId);
    return exec(q) ? StatusOk : StatusFailed;
}

bool QDvrStorageDatabase::removeDvr(const QString& dvrId)
{
    QSqlQuery q(database());
    prepare(q, QStringLiteral("DELETE FROM dvrList WHERE id = :id;"));
    q.bindValue(QStringLiteral(":id"), dvrId);
    return exec(q);
}

QString QDvrStorageDatabase::loadTree()
{
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT tree FROM dvrTree;"))) {
        reportError(q);
        return QString();
    }
    return q.next() ? q.value(0).toString() : QString();
}

QDvrLastAlarm QDvrStorageDatabase::lastAlarm(const QString& dvrId) { return m_alarms.value(dvrId); }
