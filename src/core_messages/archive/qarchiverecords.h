#pragma once

// The records of the local-archive family ("archive_messages") that the recording request and the
// scheduler's record actions use. The recording request names its requester "id"; the scheduler's
// configuration names the channel "channelId": both keys are kept as the wire has them.

#include "qrecord.h"

#include <QtCore/QString>

// A request to record a channel, placed by a requester (a scheduler action sends its item id).
struct QArchiveRecordInfo
{
    QString id;
    qint64 time = 0; // seconds from arrival; 0: no end until the requester's next request
    qint32 mode = 0; // 0..2; 2 withdraws the requester's earlier request
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QArchiveRecordInfo)
    template <class V> void fields(V& v)
    {
        v("id", id), v("time", time), v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};

struct QArchiveRecordData
{
    QArchiveRecordInfo record;

    Q_DECLARE_RECORD(QArchiveRecordData)
    template <class V> void fields(V& v) { v("record", record); }
};

// The configuration of one record action of a scheduler task.
struct QSetSchedulerArchiveRecordActionReq
{
    QString taskId;
    QString actionId;
    QString channelId;
    qint64 time = 0;
    qint32 mode = 0;
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QSetSchedulerArchiveRecordActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("channelId", channelId), v("time", time),
            v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};

struct QSetSchedulerArchiveRecordActionRes
{
    Q_DECLARE_RECORD(QSetSchedulerArchiveRecordActionRes)
    template <class V> void fields(V&) { }
};

struct QGetSchedulerArchiveRecordActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QGetSchedulerArchiveRecordActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QGetSchedulerArchiveRecordActionRes
{
    QString channelId;
    qint64 time = 0;
    qint32 mode = 0;
    bool ignoreLimits = false;

    Q_DECLARE_RECORD(QGetSchedulerArchiveRecordActionRes)
    template <class V> void fields(V& v)
    {
        v("channelId", channelId), v("time", time), v("mode", mode), v("ignoreLimits", ignoreLimits);
    }
};
