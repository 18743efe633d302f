#pragma once

// Records of the alarm family (the alarm engine "object.alarms" of the central server or of the
// local device): alarm definitions and the causes bound to them, alarm occurrences as recorder
// events with their handling, the history search, status names, snapshot folder and sounds.
// Times are ms since 1970 UTC, durations ms; severities 0 Report, 1 Normal, 2 Warning, 3 Critical.

#include "dvrevents/qdvreventsmessages.h"
#include "qrecord.h"

#include <QtCore/QByteArray>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What raises an alarm: an event of a type on one source of one server.
struct QDvrAlarmCause
{
    qint32 eventType = 0;
    QString dvrId;
    QString sourceType; // "input", "zone", "sensor" or empty
    qint32 sourceNumber = -1;

    Q_DECLARE_RECORD(QDvrAlarmCause)
    template <class V> void fields(V& v)
    {
        v("eventType", eventType), v("dvrId", dvrId), v("sourceType", sourceType),
            v("sourceNumber", sourceNumber);
    }
};

// A cause bound to the alarm definition it raises (an empty id: none).
struct QDvrAlarmAction
{
    QDvrAlarmCause cause;
    QString alarmId;

    Q_DECLARE_RECORD(QDvrAlarmAction)
    template <class V> void fields(V& v) { v("cause", cause), v("alarmId", alarmId); }
};

// What happens when an alarm is raised and handled.
struct QDvrAlarmData
{
    bool attachPhoto = false;
    QStringList actions; // the checklist
    bool videoWall = false;
    QString sound;
    bool showMesssageDialog = false;

    Q_DECLARE_RECORD(QDvrAlarmData)
    template <class V> void fields(V& v)
    {
        // The key is spelled with three s, as the peers spell it.
        v("attachPhoto", attachPhoto), v("actions", actions), v("videoWall", videoWall), v("sound", sound),
            v("showMesssageDialog", showMesssageDialog);
    }
};

// One alarm definition.
struct QDvrAlarmConfiguration
{
    QString id;
    QString name;
    QString message;
    qint32 severity = 3;
    QStringList users;
    bool sendToNextUserAfterExpire = false;
    qint64 handleTime = 0;
    qint64 expiresAfter = 180; // the plain value 180, as the peers default it
    QDvrAlarmData data;

    Q_DECLARE_RECORD(QDvrAlarmConfiguration)
    template <class V> void fields(V& v)
    {
        v("id", id), v("name", name), v("message", message), v("severity", severity), v("users", users),
            v("sendToNextUserAfterExpire", sendToNextUserAfterExpire), v("handleTime", handleTime),
            v("expiresAfter", expiresAfter), v("data", data);
    }
};

// One status an occurrence can be closed with; the list items are always read whole.
struct QDvrAlarmStatusName
{
    qint32 id = 0;
    QString name;

    Q_DECLARE_RECORD(QDvrAlarmStatusName)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

// Marks one checklist action of an occurrence done (true) or not done.
struct QDvrAlarmActionCheckReq
{
    qint64 eventId = 0;
    QString action;
    bool value = false;

    Q_DECLARE_RECORD(QDvrAlarmActionCheckReq)
    template <class V> void fields(V& v) { v("eventId", eventId), v("action", action), v("value", value); }
};

struct QDvrAlarmActionCheckRes
{
    Q_DECLARE_RECORD(QDvrAlarmActionCheckRes)
    template <class V> void fields(V&) { }
};

// The history search; status -1 is every status. The browser also stores it as a saved query.
struct QDvrAlarmBrowseReq
{
    qint64 begin = 0;
    qint64 end = 0;
    QList<qint32> severities;
    qint32 status = -1;
    qint64 expireTime = 0;
    QStringList dvrIds;
    QString user;
    qint32 limit = 500;

    Q_DECLARE_RECORD(QDvrAlarmBrowseReq)
    template <class V> void fields(V& v)
    {
        v("begin", begin), v("end", end), v("severities", severities), v("status", status),
            v("expireTime", expireTime), v("dvrIds", dvrIds), v("user", user), v("limit", limit);
    }
};

struct QDvrAlarmBrowseRes
{
    QList<QDvrEvent> events;
    bool overflow = false;

    Q_DECLARE_RECORD(QDvrAlarmBrowseRes)
    template <class V> void fields(V& v) { v("events", events), v("overflow", overflow); }
};

struct QDvrAlarmCommentReq
{
    qint64 eventId = 0;
    QString comment;

    Q_DECLARE_RECORD(QDvrAlarmCommentReq)
    template <class V> void fields(V& v) { v("eventId", eventId), v("comment", comment); }
};

struct QDvrAlarmCommentRes
{
    Q_DECLARE_RECORD(QDvrAlarmCommentRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmGetActionReq
{
    QDvrAlarmCause cause;

    Q_DECLARE_RECORD(QDvrAlarmGetActionReq)
    template <class V> void fields(V& v) { v("cause", cause); }
};

struct QDvrAlarmGetActionRes
{
    QString alarmId;

    Q_DECLARE_RECORD(QDvrAlarmGetActionRes)
    template <class V> void fields(V& v) { v("alarmId", alarmId); }
};

struct QDvrAlarmGetConfigListReq
{
    Q_DECLARE_RECORD(QDvrAlarmGetConfigListReq)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmGetConfigListRes
{
    QList<QDvrAlarmConfiguration> configurations;

    Q_DECLARE_RECORD(QDvrAlarmGetConfigListRes)
    template <class V> void fields(V& v) { v("configurations", configurations); }
};

struct QDvrAlarmGetSchedulerActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QDvrAlarmGetSchedulerActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QDvrAlarmGetSchedulerActionRes
{
    QString alarmId;
    QString message;

    Q_DECLARE_RECORD(QDvrAlarmGetSchedulerActionRes)
    template <class V> void fields(V& v) { v("alarmId", alarmId), v("message", message); }
};

struct QDvrAlarmGetSnapshotPathReq
{
    Q_DECLARE_RECORD(QDvrAlarmGetSnapshotPathReq)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmGetSnapshotPathRes
{
    QString path;

    Q_DECLARE_RECORD(QDvrAlarmGetSnapshotPathRes)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QDvrAlarmGetSoundReq
{
    QString soundFilePath;

    Q_DECLARE_RECORD(QDvrAlarmGetSoundReq)
    template <class V> void fields(V& v) { v("soundFilePath", soundFilePath); }
};

struct QDvrAlarmGetSoundRes
{
    QByteArray soundFileData;

    Q_DECLARE_RECORD(QDvrAlarmGetSoundRes)
    template <class V> void fields(V& v) { v("soundFileData", soundFileData); }
};

struct QDvrAlarmGetStatusNamesReq
{
    Q_DECLARE_RECORD(QDvrAlarmGetStatusNamesReq)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmGetStatusNamesRes
{
    QList<QDvrAlarmStatusName> status;

    Q_DECLARE_RECORD(QDvrAlarmGetStatusNamesRes)
    template <class V> void fields(V& v) { v("status", status); }
};

// Closes an occurrence with a status.
struct QDvrAlarmHandleReq
{
    qint64 eventId = 0;
    qint32 alarmStatus = 0;
    QString comment;

    Q_DECLARE_RECORD(QDvrAlarmHandleReq)
    template <class V> void fields(V& v)
    {
        v("eventId", eventId), v("alarmStatus", alarmStatus), v("comment", comment);
    }
};

struct QDvrAlarmHandleRes
{
    Q_DECLARE_RECORD(QDvrAlarmHandleRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmInvokeReq
{
    QString alarmId;
    QString message;
    QString dvrId;
    QString sourceType;
    qint32 sourceNumber = -1;
    QString sourceName;

    Q_DECLARE_RECORD(QDvrAlarmInvokeReq)
    template <class V> void fields(V& v)
    {
        v("alarmId", alarmId), v("message", message), v("dvrId", dvrId), v("sourceType", sourceType),
            v("sourceNumber", sourceNumber), v("sourceName", sourceName);
    }
};

struct QDvrAlarmInvokeRes
{
    Q_DECLARE_RECORD(QDvrAlarmInvokeRes)
    template <class V> void fields(V&) { }
};

// The history of one occurrence.
struct QDvrAlarmModifiedBrowseReq
{
    qint64 id = 0;

    Q_DECLARE_RECORD(QDvrAlarmModifiedBrowseReq)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QDvrAlarmModifiedBrowseRes
{
    QList<QDvrEvent> events;

    Q_DECLARE_RECORD(QDvrAlarmModifiedBrowseRes)
    template <class V> void fields(V& v) { v("events", events); }
};

struct QDvrAlarmRemoveReq
{
    QString alarmId;

    Q_DECLARE_RECORD(QDvrAlarmRemoveReq)
    template <class V> void fields(V& v) { v("alarmId", alarmId); }
};

struct QDvrAlarmRemoveRes
{
    Q_DECLARE_RECORD(QDvrAlarmRemoveRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmSetActionReq
{
    QDvrAlarmAction action;

    Q_DECLARE_RECORD(QDvrAlarmSetActionReq)
    template <class V> void fields(V& v) { v("action", action); }
};

struct QDvrAlarmSetActionRes
{
    Q_DECLARE_RECORD(QDvrAlarmSetActionRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmSetReq
{
    QDvrAlarmConfiguration alarm;

    Q_DECLARE_RECORD(QDvrAlarmSetReq)
    template <class V> void fields(V& v) { v("alarm", alarm); }
};

struct QDvrAlarmSetRes
{
    Q_DECLARE_RECORD(QDvrAlarmSetRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmSetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    QString alarmId;
    QString message;

    Q_DECLARE_RECORD(QDvrAlarmSetSchedulerActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("alarmId", alarmId), v("message", message);
    }
};

struct QDvrAlarmSetSchedulerActionRes
{
    Q_DECLARE_RECORD(QDvrAlarmSetSchedulerActionRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmSetSnapshotPathReq
{
    QString path;

    Q_DECLARE_RECORD(QDvrAlarmSetSnapshotPathReq)
    template <class V> void fields(V& v) { v("path", path); }
};

struct QDvrAlarmSetSnapshotPathRes
{
    Q_DECLARE_RECORD(QDvrAlarmSetSnapshotPathRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmSetStatusNamesReq
{
    QList<QDvrAlarmStatusName> status;

    Q_DECLARE_RECORD(QDvrAlarmSetStatusNamesReq)
    template <class V> void fields(V& v) { v("status", status); }
};

struct QDvrAlarmSetStatusNamesRes
{
    Q_DECLARE_RECORD(QDvrAlarmSetStatusNamesRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmStartHandleReq
{
    qint64 eventId = 0;

    Q_DECLARE_RECORD(QDvrAlarmStartHandleReq)
    template <class V> void fields(V& v) { v("eventId", eventId); }
};

struct QDvrAlarmStartHandleRes
{
    Q_DECLARE_RECORD(QDvrAlarmStartHandleRes)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmsGetUnhandledListReq
{
    qint32 limit = 500;

    Q_DECLARE_RECORD(QDvrAlarmsGetUnhandledListReq)
    template <class V> void fields(V& v) { v("limit", limit); }
};

struct QDvrAlarmsGetUnhandledListRes
{
    QList<QDvrEvent> events;
    bool overflow = false;

    Q_DECLARE_RECORD(QDvrAlarmsGetUnhandledListRes)
    template <class V> void fields(V& v) { v("events", events), v("overflow", overflow); }
};

struct QDvrAlarmListChangedData
{
    Q_DECLARE_RECORD(QDvrAlarmListChangedData)
    template <class V> void fields(V&) { }
};

struct QDvrAlarmUnhandledListChangedData
{
    Q_DECLARE_RECORD(QDvrAlarmUnhandledListChangedData)
    template <class V> void fields(V&) { }
};
