#include "qtronvelsqldialect.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

#include <sql.h>
#include <sqlext.h>

QTronvelSqlDialect QTronvelSqlDialect::fromDbmsName(const QString& dbmsName)
{
    return QTronvelSqlDialect(dbmsName.startsWith(QLatin1String("SQLite")) ? Sqlite : TSql);
}

QString QTronvelSqlDialect::dbmsName(const QSqlDatabase& database)
{
    // Qt's ODBC driver does not name SQLite (dbmsType() is unknown for it); the driver manager does.
    if (!database.isOpen() || !database.driver())
        return QString();
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0))
        return QString();
    SQLHDBC hdbc = *static_cast<SQLHDBC const*>(handle.data());
    if (!hdbc)
        return QString();
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN result = SQLGetInfo(hdbc, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name - 1), &length);
    if (!SQL_SUCCEEDED(result))
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(name), qBound(0, int(length), int(sizeof name - 1)));
}

QString QTronvelSqlDialect::sessionSetup() const
{
    return m_kind == TSql ? QStringLiteral("SET DATEFIRST 1;") : QString();
}

QString QTronvelSqlDialect::columnNamesStatement() const
{
    return QStringLiteral("SELECT pmcn_pml_name, pmcn_name FROM pelk_monitoring_column_names;");
}

QString QTronvelSqlDialect::operationsStatement() const
{
    return QStringLiteral("SELECT DISTINCT pml_operations FROM pelk_monitoring_log;");
}

bool QTronvelSqlDialect::isColumnName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

bool QTronvelSqlDialect::isPlainText(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

bool QTronvelSqlDialect::isOperator(const QString& op)
{
    return op == QLatin1String("<") || op == QLatin1String("=") || op == QLatin1String(">");
}

bool QTronvelSqlDialect::searchStatement(const QTronvelBrowseDatabaseReq& request, Statement* out) const
{
    for (const QTronvelFilter& filter : request.decimals)
        if (!isColumnName(filter.name) || !isOperator(filter.op))
            return false;
    for (const QTronvelTextFilter& filter : request.values)
        if (!isColumnName(filter.name) || !isPlainText(filter.value))
            return false;
    if (!out)
        return true;

    Statement s;
    s.text = m_kind == TSql ? QStringLiteral("SELECT TOP %1 * FROM pelk_monitoring_log").arg(RowLimit)
                            : QStringLiteral("SELECT * FROM pelk_monitoring_log");
    // Database times are local times of this computer. SQLite keeps them as text, where "10:00:02"
    // sorts before "10:00:02.000": there the times are compared as day numbers.
    s.text += m_kind == TSql
        ? QStringLiteral(" WHERE pml_dt >= ? AND pml_dt < ?")
        : QStringLiteral(" WHERE julianday(pml_dt) >= julianday(?) AND julianday(pml_dt) < julianday(?)");
    s.values << QDateTime::fromMSecsSinceEpoch(request.time1) << QDateTime::fromMSecsSinceEpoch(request.time2);
    for (const QTronvelFilter& filter : request.decimals) {
        s.text += QStringLiteral(" AND %1 %2 ?").arg(filter.name, filter.op);
        s.values << double(filter.value) / 10000.0;
    }
    for (const QTronvelTextFilter& filter : request.values) {
        s.text += QStringLiteral(" AND %1 LIKE ?").arg(filter.name);
        s.values << QString(QLatin1Char('%') + filter.value + QLatin1Char('%'));
    }
    if (!request.operations.isEmpty()) {
        QStringList any;
        for (const QString& operation : request.operations) {
            any << QStringLiteral("pml_operations = ?");
            s.values << operation;
        }
        s.text += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    s.text += QStringLiteral(" ORDER BY pml_dt DESC");
    if (m_kind == Sqlite)
        s.text += QStringLiteral(" LIMIT %1").arg(RowLimit);
    s.text += QLatin1Char(';');
    *out = s;
    return true;
}
