#pragma once

// The video analytics family: events of the analytics engines of a device, tracked objects and the
// per-frame metadata of the live view, the search of stored events, a device's catalogue of event
// types, rules, zones and classes, the event counters and the three analytics scheduler items.
// The analytics bridge and UDP analytics commands of the same family are in qvcachannelmessages.h.
// XML prefix "vca_messages".
//
// Positions are VCA units: 0 to 10000 across and down the picture, whatever its size. Times are ms
// since 1970 UTC, 0 when not given; localTime1/2 are the same instants as local wall-clock time
// counted as if it were UTC. Every record starts at 0, empty and false.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoAllocator;
class IfIoManager;

// Left, top, right, bottom. All four start at 0 (not Qt's -1 for right and bottom); a rectangle with
// x2 <= x1 or y2 <= y1 is empty.
struct QVcaRect
{
    qint32 x1 = 0;
    qint32 y1 = 0;
    qint32 x2 = 0;
    qint32 y2 = 0;

    Q_DECLARE_RECORD(QVcaRect)
    template <class V> void fields(V& v) { v("x1", x1), v("y1", y1), v("x2", x2), v("y2", y2); }
};

struct QVcaDirection
{
    qint32 dx = 0; // a "counter" event: the change of the counter
    qint32 dy = 0;

    Q_DECLARE_RECORD(QVcaDirection)
    template <class V> void fields(V& v) { v("dx", dx), v("dy", dy); }
};

// One detected event. Types the system itself produces or reads: "presence", "dwell", "counter"
// (ruleName = counter, dir.dx = change, speed = new value) and "counter-reset" (speed = value at the
// reset); an engine may report others, listed by VcaGetInfo.
struct QVcaEvent
{
    qint64 id = 0; // the tracked object that caused the event
    qint32 source = 0; // video channel, counted from 0
    qint64 time1 = 0; // 0 when only the end is reported
    qint64 time2 = 0; // 0 while the event goes on
    qint64 localTime1 = 0;
    qint64 localTime2 = 0;
    QString type;
    QVcaRect rect;
    QVcaDirection dir;
    qint32 speed = 0; // counter events: the counter value
    QString ruleName; // counter events: the counter name
    QString zoneName;
    QString className;

    Q_DECLARE_RECORD(QVcaEvent)
    template <class V> void fields(V& v)
    {
        v("id", id), v("source", source), v("time1", time1), v("time2", time2);
        v("localTime1", localTime1), v("localTime2", localTime2), v("type", type), v("rect", rect);
        v("dir", dir), v("speed", speed), v("ruleName", ruleName), v("zoneName", zoneName);
        v("className", className);
    }
};

struct QVcaEventNotifyData
{
    QVcaEvent event;
    QString dvrId; // the device that produced it

    Q_DECLARE_RECORD(QVcaEventNotifyData)
    template <class V> void fields(V& v) { v("event", event), v("dvrId", dvrId); }
};

struct QVcaEventUpdateNotifyData
{
    QVcaEvent event;
    QString dvrId;

    Q_DECLARE_RECORD(QVcaEventUpdateNotifyData)
    template <class V> void fields(V& v) { v("event", event), v("dvrId", dvrId); }
};

// One tracked object (metaType 0) or counter (metaType 1) of a frame.
struct QVcaObjectItem
{
    QVcaRect rect;
    qint32 speed = 0; // a counter: its value
    qint32 metaType = 0;
    QString ruleName; // a counter: its name
    qint64 objectId = 0;
    qint32 color = 0; // 24-bit RGB; 0 = the overlay's default colour
    QString className;
    QByteArray data; // the trail, 4 bytes a point

    Q_DECLARE_RECORD(QVcaObjectItem)
    template <class V> void fields(V& v)
    {
        v("rect", rect), v("speed", speed), v("metaType", metaType), v("ruleName", ruleName);
        v("objectId", objectId), v("color", color), v("className", className), v("data", data);
    }
};

// In binary the bare list; in XML the field's element holds "items", which holds the objects.
struct QVcaObjectList
{
    QList<QVcaObjectItem> items;

    Q_DECLARE_RECORD(QVcaObjectList)
    template <class V> void fields(V& v) { v("items", items); }
};

struct QVcaEventObjectUpdateNotifyData
{
    QVcaObjectList objects;
    qint32 source = 0;
    QString dvrId;

    Q_DECLARE_RECORD(QVcaEventObjectUpdateNotifyData)
    template <class V> void fields(V& v) { v("objects", objects), v("source", source), v("dvrId", dvrId); }
};

struct QVcaObjectListData
{
    QVcaObjectList objects;
    qint32 source = 0;
    QString dvrId;

    Q_DECLARE_RECORD(QVcaObjectListData)
    template <class V> void fields(V& v) { v("objects", objects), v("source", source), v("dvrId", dvrId); }
};

// Analytics metadata of one video frame (frame slots VCA and OBJECTS).
struct QVcaMetaMsgData
{
    QVcaObjectList data;

    Q_DECLARE_RECORD(QVcaMetaMsgData)
    template <class V> void fields(V& v) { v("data", data); }
};

// Also the stored form of the analytics data view's saved queries.
struct QVcaQueryReq
{
    qint64 time1 = 0;
    qint64 time2 = 0;
    QList<qint32> sources; // channels, counted from 0
    QStringList rules;
    QStringList zones;
    QStringList types;
    QStringList classes;
    qint32 limit = 0; // the event browser sends 500

    Q_DECLARE_RECORD(QVcaQueryReq)
    template <class V> void fields(V& v)
    {
        v("time1", time1), v("time2", time2), v("sources", sources), v("rules", rules);
        v("zones", zones), v("types", types), v("classes", classes), v("limit", limit);
    }
};

struct QVcaQueryRes
{
    QList<QVcaEvent> events;
    bool overflow = false; // more matched than were returned

    Q_DECLARE_RECORD(QVcaQueryRes)
    template <class V> void fields(V& v) { v("events", events), v("overflow", overflow); }
};

// A device or an event type.
struct QVcaIdName
{
    QString id;
    QString name;

    Q_DECLARE_RECORD(QVcaIdName)
    template <class V> void fields(V& v) { v("id", id), v("name", name); }
};

// A rule, zone or class of a device.
struct QVcaElementInfo
{
    qint32 id = 0;
    QString name; // as events carry it
    QByteArray sources; // a byte per channel from 0: non-zero where the element exists; none beyond

    Q_DECLARE_RECORD(QVcaElementInfo)
    template <class V> void fields(V& v) { v("id", id), v("name", name), v("sources", sources); }
};

struct QVcaGetInfoReq
{
    Q_DECLARE_RECORD(QVcaGetInfoReq)
    template <class V> void fields(V&) { }
};

struct QVcaGetInfoRes
{
    QList<QVcaIdName> types; // id = the event's type, name = its display text
    QList<QVcaElementInfo> rules;
    QList<QVcaElementInfo> zones;
    QList<QVcaElementInfo> classes;

    Q_DECLARE_RECORD(QVcaGetInfoRes)
    template <class V> void fields(V& v)
    {
        v("types", types), v("rules", rules), v("zones", zones), v("classes", classes);
    }
};

// A rule that moves a counter.
struct QVcaCounterRule
{
    qint32 camera = 0; // channel of the rule
    QString rule;

    Q_DECLARE_RECORD(QVcaCounterRule)
    template <class V> void fields(V& v) { v("camera", camera), v("rule", rule); }
};

// Where a counter is shown on live video; x1 == x2 or y1 == y2 switches the display off.
struct QVcaCounterCamera
{
    qint32 number = 0;
    QVcaRect rect;

    Q_DECLARE_RECORD(QVcaCounterCamera)
    template <class V> void fields(V& v) { v("number", number), v("rect", rect); }
};

struct QVcaCounterConfig
{
    QString name; // unique within the device
    // 0 never, 1 1 min, 2 5 min, 3 15 min, 4 30 min, 5 1 h, 6 12 h, 7 24 h, 8 week, 9 month, 10 year
    qint32 resetConfig = 0;
    QList<QVcaCounterRule> incRules;
    QList<QVcaCounterRule> decRules;
    QVcaCounterCamera camera;

    Q_DECLARE_RECORD(QVcaCounterConfig)
    template <class V> void fields(V& v)
    {
        v("name", name), v("resetConfig", resetConfig), v("incRules", incRules), v("decRules", decRules);
        v("camera", camera);
    }
};

// Setting replaces the device's whole list.
struct QVcaSetCounterConfigReq
{
    QList<QVcaCounterConfig> config;

    Q_DECLARE_RECORD(QVcaSetCounterConfigReq)
    template <class V> void fields(V& v) { v("config", config); }
};

struct QVcaSetCounterConfigRes
{
    Q_DECLARE_RECORD(QVcaSetCounterConfigRes)
    template <class V> void fields(V&) { }
};

struct QVcaGetCounterConfigReq
{
    Q_DECLARE_RECORD(QVcaGetCounterConfigReq)
    template <class V> void fields(V&) { }
};

struct QVcaGetCounterConfigRes
{
    QList<QVcaCounterConfig> config;

    Q_DECLARE_RECORD(QVcaGetCounterConfigRes)
    template <class V> void fields(V& v) { v("config", config); }
};

// Counter actions: 1 increments, -1 decrements, the largest int resets (neither -1 nor 0).
enum QVcaCounterAction : qint32 {
    VcaCounterIncrement = 1,
    VcaCounterDecrement = -1,
    VcaCounterReset = 2147483647,
};

struct QVcaChangeCounterReq
{
    QString name;
    qint32 action = 0; // a QVcaCounterAction

    Q_DECLARE_RECORD(QVcaChangeCounterReq)
    template <class V> void fields(V& v) { v("name", name), v("action", action); }
};

struct QVcaChangeCounterRes
{
    Q_DECLARE_RECORD(QVcaChangeCounterRes)
    template <class V> void fields(V&) { }
};

struct QVcaRenameCounterReq
{
    QString oldName;
    QString newName;

    Q_DECLARE_RECORD(QVcaRenameCounterReq)
    template <class V> void fields(V& v) { v("oldName", oldName), v("newName", newName); }
};

struct QVcaRenameCounterRes
{
    Q_DECLARE_RECORD(QVcaRenameCounterRes)
    template <class V> void fields(V&) { }
};

// The scheduler configuration requests start with the task and the item they address: the
// scheduler hands each command to the item named by those first two strings.

// The analytics event item; source -1 and empty texts match any event of the device.
struct QVcaSetSchedulerEventReq
{
    QString taskId;
    QString eventId;
    QString deviceId;
    qint64 source = 0; // channel from 0, -1 = all; 64-bit here, unlike an event's
    QString type;
    QString rule;
    QString zone;
    QString classId; // a class name
    qint64 maxDuration = 0; // ms after which an event that has not ended is ended by the item

    Q_DECLARE_RECORD(QVcaSetSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("source", source);
        v("type", type), v("rule", rule), v("zone", zone), v("classId", classId);
        v("maxDuration", maxDuration);
    }
};

struct QVcaSetSchedulerEventRes
{
    Q_DECLARE_RECORD(QVcaSetSchedulerEventRes)
    template <class V> void fields(V&) { }
};

struct QVcaGetSchedulerEventReq
{
    QString taskId;
    QString eventId;
    QString deviceToDescribe; // whose catalogue the response lists; empty for none

    Q_DECLARE_RECORD(QVcaGetSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceToDescribe", deviceToDescribe);
    }
};

// The item's settings with the choices for its editor.
struct QVcaGetSchedulerEventRes
{
    QList<QVcaIdName> devices; // devices that offer analytics
    QList<QVcaIdName> types;
    QList<QVcaElementInfo> rules;
    QList<QVcaElementInfo> zones;
    QList<QVcaElementInfo> classes;
    qint64 source = 0;
    QString deviceId;
    QString type;
    QString rule;
    QString zone;
    QString classId;
    qint64 maxDuration = 0;

    Q_DECLARE_RECORD(QVcaGetSchedulerEventRes)
    template <class V> void fields(V& v)
    {
        v("devices", devices), v("types", types), v("rules", rules), v("zones", zones);
        v("classes", classes), v("source", source), v("deviceId", deviceId), v("type", type);
        v("rule", rule), v("zone", zone), v("classId", classId), v("maxDuration", maxDuration);
    }
};

// Counter comparisons of the counter threshold item; any other value never fires.
enum QVcaTriggerOp : qint32 {
    VcaTriggerGreater = 1,
    VcaTriggerLess = 2,
    VcaTriggerEqual = 3,
};

// The counter threshold item, applied to "counter-reset" events of its counter.
struct QVcaSetSchedulerCounterReq
{
    QString taskId;
    QString eventId;
    QString deviceId;
    QString counterName;
    qint32 triggerValue = 0;
    qint32 triggerOp = 0; // a QVcaTriggerOp

    Q_DECLARE_RECORD(QVcaSetSchedulerCounterReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceId", deviceId), v("counterName", counterName);
        v("triggerValue", triggerValue), v("triggerOp", triggerOp);
    }
};

struct QVcaSetSchedulerCounterRes
{
    Q_DECLARE_RECORD(QVcaSetSchedulerCounterRes)
    template <class V> void fields(V&) { }
};

struct QVcaGetSchedulerCounterReq
{
    QString taskId;
    QString eventId;
    QString deviceToDescribe; // whose counters the response lists; empty for the item's own device

    Q_DECLARE_RECORD(QVcaGetSchedulerCounterReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("deviceToDescribe", deviceToDescribe);
    }
};

struct QVcaGetSchedulerCounterRes
{
    QString counterName;
    qint32 triggerValue = 0;
    qint32 triggerOp = 0;
    QString deviceId;
    QList<QVcaIdName> devices; // devices that have a counters object
    QStringList counters;

    Q_DECLARE_RECORD(QVcaGetSchedulerCounterRes)
    template <class V> void fields(V& v)
    {
        v("counterName", counterName), v("triggerValue", triggerValue), v("triggerOp", triggerOp);
        v("deviceId", deviceId), v("devices", devices), v("counters", counters);
    }
};

// The counter change action.
struct QVcaSetSchedulerCounterActionReq
{
    QString taskId;
    QString actionId;
    QString deviceId;
    QString counterName;
    qint32 action = 0; // a QVcaCounterAction; 0 = nothing

    Q_DECLARE_RECORD(QVcaSetSchedulerCounterActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("deviceId", deviceId);
        v("counterName", counterName), v("action", action);
    }
};

struct QVcaSetSchedulerCounterActionRes
{
    Q_DECLARE_RECORD(QVcaSetSchedulerCounterActionRes)
    template <class V> void fields(V&) { }
};

struct QVcaGetSchedulerCounterActionReq
{
    QString taskId;
    QString actionId;
    QString deviceToDescribe; // whose counters the response lists; empty for the item's own device

    Q_DECLARE_RECORD(QVcaGetSchedulerCounterActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("deviceToDescribe", deviceToDescribe);
    }
};

struct QVcaGetSchedulerCounterActionRes
{
    QString counterName;
    qint32 action = 0;
    QString deviceId;
    QList<QVcaIdName> devices;
    QStringList counters;

    Q_DECLARE_RECORD(QVcaGetSchedulerCounterActionRes)
    template <class V> void fields(V& v)
    {
        v("counterName", counterName), v("action", action), v("deviceId", deviceId);
        v("devices", devices), v("counters", counters);
    }
};

Q_DECLARE_MSG(VcaEventNotify, "{237BF623-5A99-42BE-8BEB-3F4428B18332}", QVcaEventNotifyData)
Q_DECLARE_MSG(VcaEventUpdateNotify, "{6C4E31F4-3443-40AE-AE69-816141EAAAB4}", QVcaEventUpdateNotifyData)
Q_DECLARE_MSG(
    VcaEventObjectUpdateNotify, "{8DF6E1DC-2210-4A54-96BC-DCDF799DDB08}", QVcaEventObjectUpdateNotifyData)
Q_DECLARE_MSG(VcaObjectListNotify, "{005BAEDF-71EB-4122-AEE7-17E478AE38B5}", QVcaObjectListData)
Q_DECLARE_MSG(VcaMetaMsg, "{EBF4A322-68B6-497C-991E-8DB6F1AA8F04}", QVcaMetaMsgData)
Q_DECLARE_CMD(VcaQuery, "{581C5079-BE41-44A5-A150-46C2956D79AB}", QVcaQueryReq, QVcaQueryRes)
Q_DECLARE_CMD(VcaGetInfo, "{EDFD3409-D6BD-43CF-BB19-A0E34E1EFD44}", QVcaGetInfoReq, QVcaGetInfoRes)
Q_DECLARE_CMD(VcaSetCounterConfig, "{6EEFE192-0F58-44B7-B13F-B53A6FCC0F85}", QVcaSetCounterConfigReq,
    QVcaSetCounterConfigRes)
Q_DECLARE_CMD(VcaGetCounterConfig, "{CBF9ECB9-4876-45C0-A764-F2F79444698C}", QVcaGetCounterConfigReq,
    QVcaGetCounterConfigRes)
Q_DECLARE_CMD(
    VcaChangeCounter, "{66D1D7DE-9E57-4F68-98E5-0BE3E1D05C65}", QVcaChangeCounterReq, QVcaChangeCounterRes)
Q_DECLARE_CMD(
    VcaRenameCounter, "{390B86A8-D6AF-4753-B296-8134D3D64A7F}", QVcaRenameCounterReq, QVcaRenameCounterRes)
Q_DECLARE_CMD(VcaSetSchedulerEvent, "{D51309FE-FC3F-427C-B2A2-A1CD1758C353}", QVcaSetSchedulerEventReq,
    QVcaSetSchedulerEventRes)
Q_DECLARE_CMD(VcaGetSchedulerEvent, "{8EEEB50E-4087-4583-9F56-E81EA40AFD47}", QVcaGetSchedulerEventReq,
    QVcaGetSchedulerEventRes)
Q_DECLARE_CMD(VcaSetSchedulerCounter, "{699335B4-6A2C-4BED-AC33-9D6CE2F1C323}", QVcaSetSchedulerCounterReq,
    QVcaSetSchedulerCounterRes)
Q_DECLARE_CMD(VcaGetSchedulerCounter, "{E2FDBE43-652F-4274-BC9C-B69AC9C8CAB7}", QVcaGetSchedulerCounterReq,
    QVcaGetSchedulerCounterRes)
Q_DECLARE_CMD(VcaSetSchedulerCounterAction, "{996FEAC9-85D6-49DE-AA4F-7D2B601EAC07}",
    QVcaSetSchedulerCounterActionReq, QVcaSetSchedulerCounterActionRes)
Q_DECLARE_CMD(VcaGetSchedulerCounterAction, "{1127B37C-A5C0-4A6D-A1FC-E9E2757680E7}",
    QVcaGetSchedulerCounterActionReq, QVcaGetSchedulerCounterActionRes)

// Registers the seventeen types above in that order, then the six bridge and UDP analytics types of
// qvcachannelmessages.h.
void registerVcaMessages(IfIoManager* manager);

// A new allocator of "VcaMetaMsg" objects, for the frame allocator's VCA and OBJECTS metadata slots;
// the caller owns it (the frame allocator takes it over).
IfIoAllocator* newVcaMetaMsgAllocator();
