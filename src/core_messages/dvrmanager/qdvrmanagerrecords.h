#pragma once

// The records of the server-list family: one recording-server entry, the part of it a change may
// set, a server's last unconfirmed alarm, and the requests and responses of the list and tree
// commands. Field order is the order of all three encodings and of the table dvrList.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// One recording server of the list. Passwords are carried as given and never logged.
struct QDvrInfo
{
    QString dvrId;
    QString name;
    QString description;
    QString schema; // the server's device schema, refreshed from its reports
    qint32 type = 0; // 0 active, 1 passive, 2 the central server's own entry
    QString address;
    qint32 port = 0;
    qint32 backupPort = 0;
    QString adminLogin;
    QString adminPassword;
    QString userLogin;
    QString userPassword;
    qint32 reportInterval = 0; // minutes between two reports
    qint32 online = 0; // 1 online, 0 offline
    qint64 lastAlarmId = 0; // the last unconfirmed alarm event, 0 for none
    qint64 lastReportId = 0;
    QString lastReportData;

    Q_DECLARE_RECORD(QDvrInfo)
    template <class V> void fields(V& v)
    {
        v("dvrId", dvrId), v("name", name), v("description", description), v("schema", schema),
            v("type", type), v("address", address), v("port", port), v("backupPort", backupPort),
            v("adminLogin", adminLogin), v("adminPassword", adminPassword), v("userLogin", userLogin),
            v("userPassword", userPassword), v("reportInterval", reportInterval), v("online", online),
            v("lastAlarmId", lastAlarmId), v("lastReportId", lastReportId),
            v("lastReportData", lastReportData);
    }
};

// What a change may set of an entry: no schema, type, interval, online state or report.
struct QDvrEditData
{
    QString dvrId; // selects the entry
    QString name;
    QString description;
    QString address;
    qint32 port = 0;
    qint32 backupPort = 0;
    QString adminLogin;
    QString adminPassword;
    QString userLogin;
    QString userPassword;

    Q_DECLARE_RECORD(QDvrEditData)
    template <class V> void fields(V& v)
    {
        v("dvrId", dvrId), v("name", name), v("description", description), v("address", address),
            v("port", port), v("backupPort", backupPort), v("adminLogin", adminLogin),
            v("adminPassword", adminPassword), v("userLogin", userLogin), v("userPassword", userPassword);
    }
};

struct QDvrLastAlarm
{
    qint64 alarmId = 0; // the lastAlarmId of its server's entry
    QString sourceName;
    QString message;

    Q_DECLARE_RECORD(QDvrLastAlarm)
    template <class V> void fields(V& v) { v("alarmId", alarmId), v("sourceName", sourceName), v("message", message); }
};

struct QDvrAddGroupReq
{
    QString groupId; // the new group
    QString parentId; // the group that receives it
    QString name;

    Q_DECLARE_RECORD(QDvrAddGroupReq)
    template <class V> void fields(V& v) { v("groupId", groupId), v("parentId", parentId), v("name", name); }
};

struct QDvrDelGroupReq
{
    QString groupId;

    Q_DECLARE_RECORD(QDvrDelGroupReq)
    template <class V> void fields(V& v) { v("groupId", groupId); }
};

struct QDvrSetGroupNameReq
{
    QString groupId;
    QString name;

    Q_DECLARE_RECORD(QDvrSetGroupNameReq)
    template <class V> void fields(V& v) { v("groupId", groupId), v("name", name); }
};

struct QDvrAddReq
{
    QString groupId; // the group that receives the server
    QDvrInfo dvr;

    Q_DECLARE_RECORD(QDvrAddReq)
    template <class V> void fields(V& v) { v("groupId", groupId), v("dvr", dvr); }
};

struct QDvrDelReq
{
    QString dvrId;

    Q_DECLARE_RECORD(QDvrDelReq)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

struct QDvrSetReq
{
    QDvrEditData data;

    Q_DECLARE_RECORD(QDvrSetReq)
    template <class V> void fields(V& v) { v("data", data); }
};

struct QDvrMoveReq
{
    QString itemId; // a server or group of the tree
    QString newParentId; // the group that receives it

    Q_DECLARE_RECORD(QDvrMoveReq)
    template <class V> void fields(V& v) { v("itemId", itemId), v("newParentId", newParentId); }
};

struct QDvrGetTreeRes
{
    QString dvrTree; // the server tree document

    Q_DECLARE_RECORD(QDvrGetTreeRes)
    template <class V> void fields(V& v) { v("dvrTree", dvrTree); }
};

// The two lists are independent: each alarm's alarmId equals the lastAlarmId of its server.
struct QDvrGetListRes
{
    QList<QDvrInfo> dvrList;
    QList<QDvrLastAlarm> alarmList;

    Q_DECLARE_RECORD(QDvrGetListRes)
    template <class V> void fields(V& v) { v("dvrList", dvrList), v("alarmList", alarmList); }
};

struct QDvrGetReq
{
    QString dvrId;

    Q_DECLARE_RECORD(QDvrGetReq)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

struct QDvrGetRes
{
    QDvrInfo dvr;
    QDvrLastAlarm alarm;

    Q_DECLARE_RECORD(QDvrGetRes)
    template <class V> void fields(V& v) { v("dvr", dvr), v("alarm", alarm); }
};

struct QDvrConfirmAlarmReq
{
    QString dvrId; // the server whose last alarm is confirmed

    Q_DECLARE_RECORD(QDvrConfirmAlarmReq)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

struct QDvrGetServersToConnectRes
{
    QStringList dvrIds;

    Q_DECLARE_RECORD(QDvrGetServersToConnectRes)
    template <class V> void fields(V& v) { v("dvrIds", dvrIds); }
};

struct QDvrSetServersToConnectReq
{
    QStringList dvrIds;

    Q_DECLARE_RECORD(QDvrSetServersToConnectReq)
    template <class V> void fields(V& v) { v("dvrIds", dvrIds); }
};

struct QDvrChangedData
{
    QString dvrId; // the entry that changed

    Q_DECLARE_RECORD(QDvrChangedData)
    template <class V> void fields(V& v) { v("dvrId", dvrId); }
};

// The records without fields.
#define Q_DVR_EMPTY_RECORD(T)                                                                                \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };
Q_DVR_EMPTY_RECORD(QDvrAddGroupRes)
Q_DVR_EMPTY_RECORD(QDvrDelGroupRes)
Q_DVR_EMPTY_RECORD(QDvrSetGroupNameRes)
Q_DVR_EMPTY_RECORD(QDvrAddRes)
Q_DVR_EMPTY_RECORD(QDvrDelRes)
Q_DVR_EMPTY_RECORD(QDvrSetRes)
Q_DVR_EMPTY_RECORD(QDvrMoveRes)
Q_DVR_EMPTY_RECORD(QDvrGetTreeReq)
Q_DVR_EMPTY_RECORD(QDvrGetListReq)
Q_DVR_EMPTY_RECORD(QDvrConfirmAlarmRes)
Q_DVR_EMPTY_RECORD(QDvrGetServersToConnectReq)
Q_DVR_EMPTY_RECORD(QDvrSetServersToConnectRes)
Q_DVR_EMPTY_RECORD(QDvrListChangedData)
#undef Q_DVR_EMPTY_RECORD
