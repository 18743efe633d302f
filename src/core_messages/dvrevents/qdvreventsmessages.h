#pragma once

// The server-event family: system events of the recording servers and the central server, the
// status and current errors of a server, searches in the event database, the events server's
// settings, the scheduler's server-event item and crash reports. XML prefix "dvr_events_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// One server event; other families embed it, and new events start from its defaults.
struct QDvrEvent
{
    qint64 id = 0;
    qint64 time1 = 0; // ms since 1970 UTC
    qint64 time2 = 0;
    qint64 localTime1 = 0; // wall-clock time of the recording machine, counted as if it were UTC
    qint64 localTime2 = 0;
    QString dvrId;
    QString sourceType;
    qint32 source = -1; // channel number; -1 when none
    QString sourceName;
    QString user;
    qint32 type = 0;
    qint32 severity = 0; // 0 report, 1 normal, 2 warning, 3 critical
    QString message;
    qint64 value = 0; // a command audit event: the command's audit value
    qint64 flags = 0; // a command audit event: the command's final status
    QString data; // a command audit event: the command's name

    Q_DECLARE_RECORD(QDvrEvent)
    template <class V> void fields(V& v)
    {
        v("id", id), v("time1", time1), v("time2", time2), v("localTime1", localTime1);
        v("localTime2", localTime2), v("dvrId", dvrId), v("sourceType", sourceType), v("source", source);
        v("sourceName", sourceName), v("user", user), v("type", type), v("severity", severity);
        v("message", message), v("value", value), v("flags", flags), v("data", data);
    }
};

// A server offered to the scheduler's server-event item.
struct QDvrListItem
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QDvrListItem)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

struct QDvrStatus
{
    QString id;
    QString schema; // the server's device schema
    QMap<QString, QString> state;
    QList<QDvrEvent> errors;

    Q_DECLARE_RECORD(QDvrStatus)
    template <class V> void fields(V& v)
    {
        v("id", id), v("schema", schema), v("state", state), v("errors", errors);
    }
};

struct QDvrEventNotifyData
{
    QDvrEvent event;
    QString password; // passed on as given

    Q_DECLARE_RECORD(QDvrEventNotifyData)
    template <class V> void fields(V& v) { v("event", event), v("password", password); }
};

struct QDvrEventErrorNotifyData
{
    Q_DECLARE_RECORD(QDvrEventErrorNotifyData)
    template <class V> void fields(V&) { }
};

struct QDvrEventBrowseReq
{
    qint64 time1 = 0;
    qint64 time2 = 0;
    QList<qint32> types;
    QList<qint32> severities;
    qint32 source = -1; // -1 for any
    QString user;
    QStringList objectIds;
    qint32 limit = 50;
    QString masterId;

    Q_DECLARE_RECORD(QDvrEventBrowseReq)
    template <class V> void fields(V& v)
    {
        v("time1", time1), v("time2", time2), v("types", types), v("severities", severities);
        v("source", source), v("user", user), v("objectIds", objectIds), v("limit", limit);
        v("masterId", masterId);
    }
};

struct QDvrEventBrowseRes
{
    QList<QDvrEvent> events;
    bool overflow = false; // more events matched than were returned

    Q_DECLARE_RECORD(QDvrEventBrowseRes)
    template <class V> void fields(V& v) { v("events", events), v("overflow", overflow); }
};

struct QDvrEventGetStatusReq
{
    bool messages = false;

    Q_DECLARE_RECORD(QDvrEventGetStatusReq)
    template <class V> void fields(V& v) { v("messages", messages); }
};

struct QDvrEventGetStatusRes
{
    QDvrStatus status;

    Q_DECLARE_RECORD(QDvrEventGetStatusRes)
    template <class V> void fields(V& v) { v("status", status); }
};

struct QDvrEventGetErrorsReq
{
    Q_DECLARE_RECORD(QDvrEventGetErrorsReq)
    template <class V> void fields(V&) { }
};

struct QDvrEventGetErrorsRes
{
    QList<QDvrEvent> list;

    Q_DECLARE_RECORD(QDvrEventGetErrorsRes)
    template <class V> void fields(V& v) { v("list", list); }
};

struct QDvrEventGetServerReq
{
    Q_DECLARE_RECORD(QDvrEventGetServerReq)
    template <class V> void fields(V&) { }
};

// The events server's settings, read and written alike.
struct QDvrEventGetServerRes
{
    QString interfaceAddr;
    qint32 port = 0;
    QString password; // what servers send along with their events

    Q_DECLARE_RECORD(QDvrEventGetServerRes)
    template <class V> void fields(V& v)
    {
        v("interfaceAddr", interfaceAddr), v("port", port), v("password", password);
    }
};

struct QDvrEventSetServerReq
{
    QString interfaceAddr;
    qint32 port = 0;
    QString password;

    Q_DECLARE_RECORD(QDvrEventSetServerReq)
    template <class V> void fields(V& v)
    {
        v("interfaceAddr", interfaceAddr), v("port", port), v("password", password);
    }
};

struct QDvrEventSetServerRes
{
    Q_DECLARE_RECORD(QDvrEventSetServerRes)
    template <class V> void fields(V&) { }
};

struct QDvrEventGetMyIPAddrReq
{
    Q_DECLARE_RECORD(QDvrEventGetMyIPAddrReq)
    template <class V> void fields(V&) { }
};

struct QDvrEventGetMyIPAddrRes
{
    QString address;

    Q_DECLARE_RECORD(QDvrEventGetMyIPAddrRes)
    template <class V> void fields(V& v) { v("address", address); }
};

// Conditions of a task's server-event item; -1 or empty for any (type: below 1 for any).
struct QDvrSetSchedulerEventReq
{
    QString taskId;
    QString eventId;
    QString deviceId;
    qint32 type = -1;
    qint32 severity = -1;
    qint32 source = -1;
    QString user;
    QString dvrId;
    QString message; // text the event message must contain

    Q_DECLARE_RECORD(QDvrSetSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("type", type);
        v("severity", severity), v("source", source), v("user", user), v("dvrId", dvrId);
        v("message", message);
    }
};

struct QDvrSetSchedulerEventRes
{
    Q_DECLARE_RECORD(QDvrSetSchedulerEventRes)
    template <class V> void fields(V&) { }
};

struct QDvrGetSchedulerEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QDvrGetSchedulerEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QDvrGetSchedulerEventRes
{
    qint32 type = -1;
    qint32 severity = -1;
    qint32 source = -1;
    QString user;
    QString dvrId;
    QList<QDvrListItem> dvrList; // the servers that can be chosen
    QString message;

    Q_DECLARE_RECORD(QDvrGetSchedulerEventRes)
    template <class V> void fields(V& v)
    {
        v("type", type), v("severity", severity), v("source", source), v("user", user);
        v("dvrId", dvrId), v("dvrList", dvrList), v("message", message);
    }
};

struct QDvrCrashReportReq
{
    QString application;
    QString version;
    QString build;
    QString arch;
    qint64 id = 0; // from the crash dump's file name
    qint64 timestamp = 0; // when the dump file was last written, ms since 1970 UTC
    QString dvrId;
    QByteArray log;
    QByteArray miniDump;
    QByteArray callStack;
    bool compressed = false; // the three files are qCompress'ed; the codec does not look

    Q_DECLARE_RECORD(QDvrCrashReportReq)
    template <class V> void fields(V& v)
    {
        v("application", application), v("version", version), v("build", build), v("arch", arch);
        v("id", id), v("timestamp", timestamp), v("dvrId", dvrId), v("log", log);
        v("miniDump", miniDump), v("callStack", callStack), v("compressed", compressed);
    }
};

struct QDvrCrashReportRes
{
    Q_DECLARE_RECORD(QDvrCrashReportRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_MSG(DvrEventNotify, "{4CF93334-9F69-46F3-AB7E-CFFA26556093}", QDvrEventNotifyData)
Q_DECLARE_MSG(DvrEventErrorNotify, "{DC087180-83AD-42E3-8FE7-A9EF3AE6C80C}", QDvrEventErrorNotifyData)
Q_DECLARE_CMD(
    DvrEventBrowse, "{E4F17D43-DA38-47E5-BBF1-271D2BB0A743}", QDvrEventBrowseReq, QDvrEventBrowseRes)
Q_DECLARE_CMD(
    DvrEventGetStatus, "{5CB1F100-C79A-4004-B2D3-07D28FE67028}", QDvrEventGetStatusReq, QDvrEventGetStatusRes)
Q_DECLARE_CMD(
    DvrEventGetErrors, "{DF7B8AF4-A533-40BF-A13C-8B78D104B9C1}", QDvrEventGetErrorsReq, QDvrEventGetErrorsRes)
Q_DECLARE_CMD(
    DvrEventGetServer, "{F293737B-477C-4658-91A5-152362A2F12E}", QDvrEventGetServerReq, QDvrEventGetServerRes)
Q_DECLARE_CMD(
    DvrEventSetServer, "{67EB9D10-874E-47DA-88AC-A02F7C0E9FC1}", QDvrEventSetServerReq, QDvrEventSetServerRes)
Q_DECLARE_CMD(DvrEventGetMyIPAddr, "{C8844E9B-29FF-4136-8052-BF218F484404}", QDvrEventGetMyIPAddrReq,
    QDvrEventGetMyIPAddrRes)
Q_DECLARE_CMD(DvrSetSchedulerEvent, "{BF64F95B-A790-4BB0-AD0C-37CE6A89228B}", QDvrSetSchedulerEventReq,
    QDvrSetSchedulerEventRes)
Q_DECLARE_CMD(DvrGetSchedulerEvent, "{B471A8CE-35B1-4F96-A97F-688BDC5EBBF2}", QDvrGetSchedulerEventReq,
    QDvrGetSchedulerEventRes)
Q_DECLARE_CMD(
    DvrCrashReport, "{83D023A4-ED0A-4D59-933F-9F917D7E063E}", QDvrCrashReportReq, QDvrCrashReportRes)

// Registers the eleven types above, in that order.
void registerDvrEventsMessages(IfIoManager* manager);
