#pragma once

// The SQL that the monitoring-log queries send, per database. The customer's database is SQL Server
// (T-SQL: the row limit as TOP after SELECT, "SET DATEFIRST 1;" on every connection); the same
// queries also run on SQLite through its ODBC driver (the row limit as LIMIT at the end, no set-up).
// The dialect is chosen per opened connection from the DBMS name its driver reports.
//
// The search statement is built purely from the request: only column names that passed the check
// enter the text; every value (times, decimals, LIKE patterns, operations) is a bound "?".

#include "tronvel/qtronvelrecords.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

class QSqlDatabase;

class QTronvelSqlDialect
{
public:
    enum Kind { TSql, Sqlite };

    static constexpr int RowLimit = 500;

    explicit QTronvelSqlDialect(Kind kind = TSql) : m_kind(kind) { }
    // "SQLite..." gives the SQLite form; every other name the T-SQL of the program.
    static QTronvelSqlDialect fromDbmsName(const QString& dbmsName);
    // The DBMS name of an open ODBC connection (SQLGetInfo on its handle); empty when unknown.
    static QString dbmsName(const QSqlDatabase& database);
    static QTronvelSqlDialect of(const QSqlDatabase& database) { return fromDbmsName(dbmsName(database)); }

    Kind kind() const { return m_kind; }
    // Run once after the connection opens; empty when the dialect needs none.
    QString sessionSetup() const;
    QString columnNamesStatement() const;
    QString operationsStatement() const;

    struct Statement
    {
        QString text;
        QVariantList values; // in the order of the "?" in text
    };
    // False (and out untouched) for a request whose filter names, operators or text values are not
    // allowed.
    bool searchStatement(const QTronvelBrowseDatabaseReq& request, Statement* out) const;

    // A filter name is a column name: ASCII letters, digits and underscores, not empty.
    static bool isColumnName(const QString& name);
    static bool isOperator(const QString& op);
    // A text filter's value holds no control character: a NUL would end the LIKE pattern early.
    static bool isPlainText(const QString& text);

private:
    Kind m_kind;
};
