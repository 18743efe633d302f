#pragma once

// The records of the Kols backup family ("kols_backup_messages"): backup tasks, their states in the
// backup manager's queues, and the configuration of the scheduler's backup action. The end time of a
// task state is "finnishTime" on the wire, and stays so here.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

// How to reach a recording server's backup port; an empty address means: find it from the server id.
struct QKolsBackupConnection
{
    QString address;
    qint32 port = 4000;
    QString login;
    QString password;

    Q_DECLARE_RECORD(QKolsBackupConnection)
    template <class V> void fields(V& v)
    {
        v("address", address), v("port", port), v("login", login), v("password", password);
    }
};

// A time of day, daysAgo days before the day the backup runs.
struct QKolsBackupActionTime
{
    qint32 hour = 0;
    qint32 min = 0;
    qint32 sec = 0;
    qint32 daysAgo = 0;

    Q_DECLARE_RECORD(QKolsBackupActionTime)
    template <class V> void fields(V& v) { v("hour", hour), v("min", min), v("sec", sec), v("daysAgo", daysAgo); }
};

// One backup task. type says how the range is given: 0 time1..time2 (UTC ms), 1 the last pastHours
// full hours, 2 pastTime1..pastTime2, 3 from the start of the recordings to olderThanDays ago.
// options is carried unread.
struct QKolsBackupTaskData
{
    QString taskId;
    QString taskName;
    QString serverId;
    QKolsBackupConnection connection;
    qint64 time1 = 0;
    qint64 time2 = 0;
    QKolsBackupActionTime pastTime1;
    QKolsBackupActionTime pastTime2;
    qint32 pastHours = 0;
    qint32 olderThanDays = 0;
    QList<qint32> channels;
    QString destinationPath;
    qint32 type = 0;
    QString options;
    bool player = false; // copy the player into the backup

    Q_DECLARE_RECORD(QKolsBackupTaskData)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("taskName", taskName), v("serverId", serverId), v("connection", connection),
            v("time1", time1), v("time2", time2), v("pastTime1", pastTime1), v("pastTime2", pastTime2),
            v("pastHours", pastHours), v("olderThanDays", olderThanDays), v("channels", channels),
            v("destinationPath", destinationPath), v("type", type), v("options", options), v("player", player);
    }
};

// A queued task and its progress. state: 0 waiting, 1 running, 2 finished, 3 failed, 4 connection lost.
struct QKolsBackupTaskStateData
{
    QKolsBackupTaskData data;
    qint64 size = 0;
    qint64 files = 0;
    qint64 progress = 0; // percent
    qint64 startTime = 0;
    qint64 finnishTime = 0;
    qint32 state = 0;
    QString message;

    Q_DECLARE_RECORD(QKolsBackupTaskStateData)
    template <class V> void fields(V& v)
    {
        v("data", data), v("size", size), v("files", files), v("progress", progress), v("startTime", startTime),
            v("finnishTime", finnishTime), v("state", state), v("message", message);
    }
};

// A scheduled backup action: type is stored and returned unchanged.
struct QKolsBackupActionConfig
{
    qint32 type = 0;
    QKolsBackupTaskData data;

    Q_DECLARE_RECORD(QKolsBackupActionConfig)
    template <class V> void fields(V& v) { v("type", type), v("data", data); }
};

#define Q_KOLS_BACKUP_EMPTY_RECORD(T)                                                                        \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

struct QKolsBackupTaskStateNotify
{
    QKolsBackupTaskStateData state;

    Q_DECLARE_RECORD(QKolsBackupTaskStateNotify)
    template <class V> void fields(V& v) { v("state", state); }
};

// queue is the index of one of the manager's three queues, 0..2.
struct QKolsBackupTaskAddReq
{
    qint32 queue = 0;
    QKolsBackupTaskData data;

    Q_DECLARE_RECORD(QKolsBackupTaskAddReq)
    template <class V> void fields(V& v) { v("queue", queue), v("data", data); }
};

struct QKolsBackupTaskAddRes
{
    QKolsBackupTaskStateData state;

    Q_DECLARE_RECORD(QKolsBackupTaskAddRes)
    template <class V> void fields(V& v) { v("state", state); }
};

struct QKolsBackupTaskDelReq
{
    qint32 queue = 0;
    QString taskId;

    Q_DECLARE_RECORD(QKolsBackupTaskDelReq)
    template <class V> void fields(V& v) { v("queue", queue), v("taskId", taskId); }
};
Q_KOLS_BACKUP_EMPTY_RECORD(QKolsBackupTaskDelRes)

struct QKolsBackupTaskStateReq
{
    qint32 queue = 0;

    Q_DECLARE_RECORD(QKolsBackupTaskStateReq)
    template <class V> void fields(V& v) { v("queue", queue); }
};

// Every task of the queue, in queue order.
struct QKolsBackupTaskStateRes
{
    QList<QKolsBackupTaskStateData> status;

    Q_DECLARE_RECORD(QKolsBackupTaskStateRes)
    template <class V> void fields(V& v) { v("status", status); }
};

struct QKolsBackupTaskSetQueuePositionReq
{
    QString taskId;
    qint32 queue = 0;
    qint32 queuePosition = 0; // the task's new index within its queue

    Q_DECLARE_RECORD(QKolsBackupTaskSetQueuePositionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("queue", queue), v("queuePosition", queuePosition); }
};
Q_KOLS_BACKUP_EMPTY_RECORD(QKolsBackupTaskSetQueuePositionRes)

// taskId and actionId name the scheduler task and its action.
struct QKolsBackupSetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    QKolsBackupActionConfig config;

    Q_DECLARE_RECORD(QKolsBackupSetSchedulerActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId), v("config", config); }
};
Q_KOLS_BACKUP_EMPTY_RECORD(QKolsBackupSetSchedulerActionRes)

// returnServerList asks for the server list text, a non-empty returnServerSchemaId for that server's
// schema text.
struct QKolsBackupGetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    bool returnServerList = false;
    QString returnServerSchemaId;

    Q_DECLARE_RECORD(QKolsBackupGetSchedulerActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("returnServerList", returnServerList),
            v("returnServerSchemaId", returnServerSchemaId);
    }
};

struct QKolsBackupGetSchedulerActionRes
{
    QKolsBackupActionConfig config;
    QString serverList;
    QString serverSchema;

    Q_DECLARE_RECORD(QKolsBackupGetSchedulerActionRes)
    template <class V> void fields(V& v) { v("config", config), v("serverList", serverList), v("serverSchema", serverSchema); }
};

#undef Q_KOLS_BACKUP_EMPTY_RECORD
