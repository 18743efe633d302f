#pragma once

// A monitoring-log database for the ODBC tests: an SQLite file made with Debian's sqlite3 and
// reached through unixODBC and Debian's SQLite ODBC driver, under a private ODBCSYSINI folder that
// holds odbcinst.ini (the driver "SQLite3") and odbc.ini (one data source). The process's ODBC
// environment points at the folder while the object lives. One database at a time per process.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

class OdbcSqliteDatabase
{
public:
    static constexpr const char* DriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

    // Whether the driver, the driver manager and sqlite3 are installed; why not in why.
    static bool available(QString* why);

    OdbcSqliteDatabase();
    ~OdbcSqliteDatabase();
    OdbcSqliteDatabase(const OdbcSqliteDatabase&) = delete;
    OdbcSqliteDatabase& operator=(const OdbcSqliteDatabase&) = delete;

    // Writes the ODBC files and makes the two tables (empty); false with the reason in error().
    bool create();
    QString error() const { return m_error; }

    QString file() const { return m_file; }
    QString folder() const { return sharedFolder().path(); }
    // The data source name of odbc.ini.
    QString dsn() const { return QStringLiteral("HuxTronvelTest"); }
    // The same database as a full connection string.
    QString connectionString() const;

    // Runs sql through the sqlite3 CLI on the file (one row a line, fields split by "|");
    // false with its error text in error() when it fails.
    bool sqlite(const QByteArray& sql, QByteArray* output = nullptr);

    // The statement of a log row: id, time as "yyyy-MM-dd HH:mm:ss.zzz" (local), cameras, operation,
    // ten texts and five decimals given as SQL literals (NULL, '', 1.5 …).
    static QByteArray insertRow(int id, const QString& time, const QString& cameras, const QString& operation,
        const QStringList& texts = {}, const QStringList& decimalLiterals = {});

private:
    static const QTemporaryDir& sharedFolder();

    QString m_file;
    QString m_error;
    QByteArray m_oldSysIni;
    QByteArray m_oldIni;
    bool m_hadSysIni = false;
    bool m_hadIni = false;
};
