#pragma once

// The heatmap family: the heatmap view's queries to "object.heatmaps" of a camera's device, and the
// engine's snapshot folder. "HeatmapDeviceRead" is registered so that it can be created and decoded;
// the GUI never sends it. XML prefix "heatmap_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// A matrix in row-major order: row r, column c is values[r * columns + c]. No values: no data.
struct QHeatmapData
{
    qint32 rows = 0;
    qint32 columns = 0;
    QList<qint32> values;

    Q_DECLARE_RECORD(QHeatmapData)
    template <class V> void fields(V& v) { v("rows", rows), v("columns", columns), v("values", values); }
};

// One group of a query: its matrix, a still picture of the camera (any loadable image format, empty
// when the engine has none) and the engine's count and maximum, which the GUI carries unread.
struct QHeatmapQueryResult
{
    QHeatmapData heatmap;
    QByteArray snapshot;
    qint32 count = 0;
    qint32 maxValue = 0;

    Q_DECLARE_RECORD(QHeatmapQueryResult)
    template <class V> void fields(V& v)
    {
        v("heatmap", heatmap), v("snapshot", snapshot), v("count", count), v("maxValue", maxValue);
    }
};

// from and to in ms since 1970 (to: the start of the period's last minute); deviceId "hux" or
// "kols"; groupBy "hour", "weekday", "day", "month" or empty; empty hours or weekdays mean all.
struct QHeatmapQueryReq
{
    qint64 from = 0;
    qint64 to = 0;
    qint32 type = 0;
    QString deviceId;
    qint32 videoChannel = 0;
    QString groupBy;
    QList<qint32> hours;
    QList<qint32> weekdays;

    Q_DECLARE_RECORD(QHeatmapQueryReq)
    template <class V> void fields(V& v)
    {
        v("from", from), v("to", to), v("type", type), v("deviceId", deviceId), v("videoChannel", videoChannel);
        v("groupBy", groupBy), v("hours", hours), v("weekdays", weekdays);
    }
};

// One result per group in group order; maxValue is the overall maximum.
struct QHeatmapQueryRes
{
    QList<QHeatmapQueryResult> result;
    qint32 maxValue = 0;

    Q_DECLARE_RECORD(QHeatmapQueryRes)
    template <class V> void fields(V& v) { v("result", result), v("maxValue", maxValue); }
};

struct QHeatmapDeviceReadReq
{
    qint64 time = 0;
    qint32 type = 0;
    qint32 flags = 0;
    qint32 channel = 0;

    Q_DECLARE_RECORD(QHeatmapDeviceReadReq)
    template <class V> void fields(V& v) { v("time", time), v("type", type), v("flags", flags), v("channel", channel); }
};

struct QHeatmapDeviceReadRes
{
    QHeatmapData heatmap;

    Q_DECLARE_RECORD(QHeatmapDeviceReadRes)
    template <class V> void fields(V& v) { v("heatmap", heatmap); }
};

struct QHeatmapGetSnapshotPathReq
{
    Q_DECLARE_RECORD(QHeatmapGetSnapshotPathReq)
    template <class V> void fields(V&) { }
};

struct QHeatmapGetSnapshotPathRes
{
    QString path;

    Q_DECLARE_RECORD(QHeatmapGetSnapshotPathRes)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QHeatmapSetSnapshotPathReq
{
    QString path;

    Q_DECLARE_RECORD(QHeatmapSetSnapshotPathReq)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QHeatmapSetSnapshotPathRes
{
    Q_DECLARE_RECORD(QHeatmapSetSnapshotPathRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(HeatmapQuery, "{C0AA1D71-E091-4F81-A533-4CD0BA783751}", QHeatmapQueryReq, QHeatmapQueryRes)
Q_DECLARE_CMD(HeatmapSetSnapshotPath, "{2EEE5B33-F9FF-40E4-8660-ACAA228E9430}", QHeatmapSetSnapshotPathReq,
    QHeatmapSetSnapshotPathRes)
Q_DECLARE_CMD(HeatmapGetSnapshotPath, "{A237004C-4352-40A1-AFAE-895FC0CA5B40}", QHeatmapGetSnapshotPathReq,
    QHeatmapGetSnapshotPathRes)
Q_DECLARE_CMD(HeatmapDeviceRead, "{7596DDBA-EF45-4B47-A6CE-645560C8CDD9}", QHeatmapDeviceReadReq,
    QHeatmapDeviceReadRes)

// Registers the four commands in the order above.
void registerHeatmapMessages(IfIoManager* manager);
