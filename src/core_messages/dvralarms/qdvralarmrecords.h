#pragma once

// Records of the alarm family that the workstation's alarm choosers use: the alarm definitions of
// the alarm object ("object.alarms" of the local device or of the central server) and the bindings
// of alarm causes to them. Durations are ms; severities 0 info, 1 alarm, 2 warning, 3 error.

#include "qrecord.h"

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
        v("eventType", eventType), v("dvrId", dvrId), v("sourceType", sourceType), v("sourceNumber", sourceNumber);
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

struct QDvrAlarmListChangedData
{
    Q_DECLARE_RECORD(QDvrAlarmListChangedData)
    template <class V> void fields(V&) { }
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
