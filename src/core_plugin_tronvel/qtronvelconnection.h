#pragma once

// One Qt SQL connection of the monitoring-log queries: added under its fixed name with the ODBC
// driver, opened, and closed and removed again in the thread that made it, when it goes. Every
// QSqlQuery on it must be gone before that (a live statement makes the close fail).

#include "qtronvelsqldialect.h"

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>

#include <memory>

class IfAppLog;

// How the queries reach the database: the ODBC driver, and the login time-out every connection gets
// so that the column-title query on "mainThread" cannot outlast the watchdog. Tests derive from it
// to count the connections and to act between the rows of a search.
class QTronvelConnector
{
public:
    static constexpr int DefaultLoginTimeoutSec = 5;

    explicit QTronvelConnector(int loginTimeoutSec = DefaultLoginTimeoutSec);
    virtual ~QTronvelConnector();

    int loginTimeoutSec() const { return m_loginTimeoutSec; }
    // Adds and opens the connection; false with the driver's error text when it does not open.
    virtual bool open(QSqlDatabase& database, QString* error);
    // Called by a search before it reads row `index` (from 0).
    virtual void beforeRow(int index) { Q_UNUSED(index) }

private:
    const int m_loginTimeoutSec;
};

class QTronvelConnection
{
public:
    QTronvelConnection(QTronvelConnector* connector, const QString& connectionName, const QString& databaseName);
    ~QTronvelConnection();
    QTronvelConnection(const QTronvelConnection&) = delete;
    QTronvelConnection& operator=(const QTronvelConnection&) = delete;

    bool open(QString* error);
    void close();
    QSqlDatabase& database() { return m_database; }
    QTronvelSqlDialect dialect() const { return m_dialect; }

private:
    QTronvelConnector* const m_connector;
    const QString m_name;
    QSqlDatabase m_database;
    QTronvelSqlDialect m_dialect;
};

// The database name may be a connection string holding a password ("PWD=..."): the value is
// replaced by "***" wherever it appears in text (driver messages repeat the string).
QString qTronvelMaskSecrets(const QString& text, const QString& databaseName);

// The log of the monitoring-log queries: source "TronvelDatabase", category "Core"; nothing logged
// carries the password of the database name.
class QTronvelLog
{
public:
    QTronvelLog(IfAppLog* log, const QString& databaseName) : m_log(log), m_databaseName(databaseName) { }
    void info(const QString& text) const;
    void warning(const QString& text) const;
    // Characters of a statement that go to the log; a longer one is cut there and ends in "...".
    static constexpr int MaxLoggedStatement = 4096;

    // "SQL ERROR\r\n", the statement, CR LF, the driver's error text.
    static QString sqlError(const QString& statement, const QString& driverText);

private:
    IfAppLog* m_log;
    QString m_databaseName;
};
