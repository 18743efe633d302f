#pragma once

// The records of the Tronvel monitoring-log family ("tronvel_messages"): the database name with the
// column titles, the known operation names, and the search of the monitoring log with its rows.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// A column of the monitoring-log table and its display title.
struct QTronvelColumnName
{
    QString pml_name;
    QString name;

    Q_DECLARE_RECORD(QTronvelColumnName)
    template <class V> void fields(V& v) { v("pml_name", pml_name), v("name", name); }
};

// A text column that must contain value.
struct QTronvelTextFilter
{
    QString name;
    QString value;

    Q_DECLARE_RECORD(QTronvelTextFilter)
    template <class V> void fields(V& v) { v("name", name), v("value", value); }
};

// A decimal column compared with value (fixed point, four decimals) through op.
struct QTronvelFilter
{
    QString name;
    QString op;
    qint64 value = 0;

    Q_DECLARE_RECORD(QTronvelFilter)
    template <class V> void fields(V& v) { v("name", name), v("op", op), v("value", value); }
};

// One row of the monitoring log.
struct QTronvelEvent
{
    qint32 id = 0;
    qint64 time = 0; // milliseconds since 1970-01-01 UTC
    QString cameras;
    QString operations;
    QString values[10];
    qint64 decimals[5] = {}; // units of 1/10000

    Q_DECLARE_RECORD(QTronvelEvent)
    template <class V> void fields(V& v)
    {
        v("id", id), v("time", time), v("cameras", cameras), v("operations", operations), v("values", values),
            v("decimals", decimals);
    }
};

struct QTronvelGetDatabaseReq
{
    Q_DECLARE_RECORD(QTronvelGetDatabaseReq)
    template <class V> void fields(V&) { }
};

struct QTronvelGetDatabaseRes
{
    QString databaseName;
    QList<QTronvelColumnName> columnNames;

    Q_DECLARE_RECORD(QTronvelGetDatabaseRes)
    template <class V> void fields(V& v) { v("databaseName", databaseName), v("columnNames", columnNames); }
};

struct QTronvelSetDatabaseReq
{
    QString databaseName;

    Q_DECLARE_RECORD(QTronvelSetDatabaseReq)
    template <class V> void fields(V& v) { v("databaseName", databaseName); }
};

struct QTronvelSetDatabaseRes
{
    Q_DECLARE_RECORD(QTronvelSetDatabaseRes)
    template <class V> void fields(V&) { }
};

struct QTronvelGetOperationsReq
{
    bool refresh = false; // read afresh from the database instead of the cached list

    Q_DECLARE_RECORD(QTronvelGetOperationsReq)
    template <class V> void fields(V& v) { v("refresh", refresh); }
};

struct QTronvelGetOperationsRes
{
    QStringList operations;

    Q_DECLARE_RECORD(QTronvelGetOperationsRes)
    template <class V> void fields(V& v) { v("operations", operations); }
};

struct QTronvelBrowseDatabaseReq
{
    qint64 time1 = 0; // inclusive, milliseconds since 1970-01-01 UTC
    qint64 time2 = 0; // exclusive
    QList<QTronvelTextFilter> values;
    QList<QTronvelFilter> decimals;
    QStringList operations; // any of them matches

    Q_DECLARE_RECORD(QTronvelBrowseDatabaseReq)
    template <class V> void fields(V& v)
    {
        v("time1", time1), v("time2", time2), v("values", values), v("decimals", decimals),
            v("operations", operations);
    }
};

struct QTronvelBrowseDatabaseRes
{
    QVector<QTronvelEvent> events; // newest first, at most 500

    Q_DECLARE_RECORD(QTronvelBrowseDatabaseRes)
    template <class V> void fields(V& v) { v("events", events); }
};
