#pragma once

// The records of the report family: what the GUI exchanges with the "object.reports" object of a
// server. Field order is the order of all three encodings. QReportQueryReq is also the stored
// query of a report table, so every record is a plain value.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct QReportDate
{
    qint32 year = 0;
    qint32 month = 0; // 1 to 12
    qint32 day = 0; // 1 to 31

    Q_DECLARE_RECORD(QReportDate)
    template <class V> void fields(V& v) { v("year", year), v("month", month), v("day", day); }
};

struct QReportTime
{
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;

    Q_DECLARE_RECORD(QReportTime)
    template <class V> void fields(V& v) { v("hour", hour), v("minute", minute), v("second", second); }
};

struct QReportRow
{
    QReportDate date;
    QReportTime time;
    QString name;
    qint32 source = 0;
    qint64 count = 0;
    qint64 values[5] = { 0, 0, 0, 0, 0 }; // exactly five in every encoding

    Q_DECLARE_RECORD(QReportRow)
    template <class V> void fields(V& v)
    {
        v("date", date), v("time", time), v("name", name), v("source", source), v("count", count),
            v("values", values);
    }
};

// One aggregated value. dvr_id empty, name_id and source -1 when the query did not group by them;
// date is the bucket number as text (groupByTime) or "year:month:day:hour:minute". time is the
// server's and not read here.
struct QReportCell
{
    QString dvr_id;
    qint32 name_id = 0;
    qint32 source = 0;
    qint32 time = 0;
    QString date;
    qint64 value = 0; // undivided

    Q_DECLARE_RECORD(QReportCell)
    template <class V> void fields(V& v)
    {
        v("dvr_id", dvr_id), v("name_id", name_id), v("source", source), v("time", time), v("date", date),
            v("value", value);
    }
};

struct QReportInfo
{
    qint32 id = 0;
    QString description; // shown translated in the context "reports.xml"
    bool active = false;

    Q_DECLARE_RECORD(QReportInfo)
    template <class V> void fields(V& v) { v("id", id), v("description", description), v("active", active); }
};

struct QReportActivation
{
    qint32 id = 0;
    bool active = false;

    Q_DECLARE_RECORD(QReportActivation)
    template <class V> void fields(V& v) { v("id", id), v("active", active); }
};

struct QReportStatus
{
    qint32 reportId = 0;
    qint64 date = 0; // ms since the epoch, UTC
    QString deviceId;
    bool status = false;
    QString error; // shown instead of "OK" or "Error" when not empty
    QString deviceName;
    QString reportName;

    Q_DECLARE_RECORD(QReportStatus)
    template <class V> void fields(V& v)
    {
        v("reportId", reportId), v("date", date), v("deviceId", deviceId), v("status", status),
            v("error", error), v("deviceName", deviceName), v("reportName", reportName);
    }
};

struct QReportName
{
    qint32 id = 0;
    QString name; // empty: shown as nameDescription, a space and the id

    Q_DECLARE_RECORD(QReportName)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

struct QReportGroups
{
    QString nameDescription;
    QString sourceDescription;
    qint32 sourceType = 0;

    Q_DECLARE_RECORD(QReportGroups)
    template <class V> void fields(V& v)
    {
        v("nameDescription", nameDescription), v("sourceDescription", sourceDescription),
            v("sourceType", sourceType);
    }
};

struct QReportColumn
{
    qint32 div = 0; // 0 and 1 leave the values as they are
    QString name;
    QString type;

    Q_DECLARE_RECORD(QReportColumn)
    template <class V> void fields(V& v) { v("div", div), v("name", name), v("type", type); }
};

struct QReportDvr
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QReportDvr)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

struct QReportCreateReq
{
    QString query;
    qint32 columnsCount = 5;

    Q_DECLARE_RECORD(QReportCreateReq)
    template <class V> void fields(V& v) { v("query", query), v("columnsCount", columnsCount); }
};

struct QReportCreateRes
{
    QList<QReportRow> rows;
    QString errorMessage;

    Q_DECLARE_RECORD(QReportCreateRes)
    template <class V> void fields(V& v) { v("rows", rows), v("errorMessage", errorMessage); }
};

// date1 is the first day (inclusive), date2 the first day after the range.
struct QReportQueryReq
{
    qint32 reportId = 0;
    QReportDate date1;
    QReportDate date2;
    qint32 column = 0;
    bool groupByTime = false;
    bool groupBySource = false;
    bool groupByName = false;
    bool groupByDvr = false;
    QString scale; // "minute", "hour", "weekday", "day", "month"
    QString aggregateFunction; // "sum", "min", "max", "avg" (and "count")
    QStringList dvrIds; // empty: all
    QList<qint32> nameIds; // empty: all

    Q_DECLARE_RECORD(QReportQueryReq)
    template <class V> void fields(V& v)
    {
        v("reportId", reportId), v("date1", date1), v("date2", date2), v("column", column),
            v("groupByTime", groupByTime), v("groupBySource", groupBySource), v("groupByName", groupByName),
            v("groupByDvr", groupByDvr), v("scale", scale), v("aggregateFunction", aggregateFunction),
            v("dvrIds", dvrIds), v("nameIds", nameIds);
    }
};

struct QReportQueryRes
{
    QList<QReportCell> cells;

    Q_DECLARE_RECORD(QReportQueryRes)
    template <class V> void fields(V& v) { v("cells", cells); }
};

struct QReportGetInfoReq
{
    Q_DECLARE_RECORD(QReportGetInfoReq)
    template <class V> void fields(V&) { }
};

struct QReportGetInfoRes
{
    QList<QReportInfo> info;
    QString hour; // daily update time "hh:mm:ss"

    Q_DECLARE_RECORD(QReportGetInfoRes)
    template <class V> void fields(V& v) { v("info", info), v("hour", hour); }
};

struct QReportSetInfoReq
{
    QString hour;
    QList<QReportActivation> active;

    Q_DECLARE_RECORD(QReportSetInfoReq)
    template <class V> void fields(V& v) { v("hour", hour), v("active", active); }
};

struct QReportSetInfoRes
{
    Q_DECLARE_RECORD(QReportSetInfoRes)
    template <class V> void fields(V&) { }
};

struct QReportGetStatusReq
{
    qint64 from = 0; // ms since the epoch, UTC
    bool errorsOnly = false;

    Q_DECLARE_RECORD(QReportGetStatusReq)
    template <class V> void fields(V& v) { v("from", from), v("errorsOnly", errorsOnly); }
};

struct QReportGetStatusRes
{
    QList<QReportStatus> status;

    Q_DECLARE_RECORD(QReportGetStatusRes)
    template <class V> void fields(V& v) { v("status", status); }
};

struct QReportGetConfigReq
{
    qint32 reportId = 0;

    Q_DECLARE_RECORD(QReportGetConfigReq)
    template <class V> void fields(V& v) { v("reportId", reportId); }
};

struct QReportGetConfigRes
{
    QString scale;
    QList<QReportName> names;
    QReportGroups groups;
    QList<QReportColumn> columns;

    Q_DECLARE_RECORD(QReportGetConfigRes)
    template <class V> void fields(V& v)
    {
        v("scale", scale), v("names", names), v("groups", groups), v("columns", columns);
    }
};

struct QReportGetDvrNamesReq
{
    Q_DECLARE_RECORD(QReportGetDvrNamesReq)
    template <class V> void fields(V&) { }
};

// dvrTree: nested "item" elements with "text", "object" and "icon"; empty when the server keeps none.
struct QReportGetDvrNamesRes
{
    QList<QReportDvr> dvrs;
    QString dvrTree;

    Q_DECLARE_RECORD(QReportGetDvrNamesRes)
    template <class V> void fields(V& v) { v("dvrs", dvrs), v("dvrTree", dvrTree); }
};

// Both ways of ReportUpdateData.
struct QReportEmpty
{
    Q_DECLARE_RECORD(QReportEmpty)
    template <class V> void fields(V&) { }
};
