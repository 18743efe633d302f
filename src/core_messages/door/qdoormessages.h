#pragma once

// The door family: access events of the access-control service, the state of each door, changing a
// door's mode, searches in the stored access events, the connection settings of the service and the
// addresses of its controllers, and the scheduler's access-control event and change-door-state
// action items. XML prefix "door_messages".
//
// Codes travel unchanged. Door mode: 0 unknown, 1 locked, 2 unlocked, 3 accessed, 4 blocked,
// 5 locked down, 6 locked open, 7 double locked. Event type: 0 door mode, 1 configuration, 2 access
// control, 3 door alarm, 4 door physical state, 5 lock, 6 double lock, 7 warning, 8 tamper, 9 fault.
// Direction: 0 unknown, 1 in, 2 out. Event states: alarm 10-12, physical 20-23, configuration
// 30-32, access 40-47, lock 50-53, double lock 54-57, warning 58-59, tamper 60-62, fault 63-65.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IfIoManager;

// A record without fields: nothing in binary, {} in JSON, the bare root element in XML.
#define Q_DOOR_EMPTY_RECORD(T)                                                                               \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// ---- Nested records ----

// One access event. The device time's wire name is spelled "deivceTime" in every encoding.
struct QDoorEvent
{
    qint64 id = 0; // at the access-control service
    qint32 doorNumber = -1; // door channel on its device; -1 none
    QString doorName;
    QString cardNo;
    qint64 personId = 0; // persons database; 0 none
    qint64 time = 0; // ms since 1970 UTC
    qint64 deivceTime = 0; // the moment as the device reported it
    qint32 direction = 0;
    qint32 type = 0;
    qint32 state = 0; // a state code of the event type
    QString stateString; // the service's text; empty: the text of state is shown
    QString data;
    QString deviceId;

    Q_DECLARE_RECORD(QDoorEvent)
    template <class V> void fields(V& v)
    {
        v("id", id), v("doorNumber", doorNumber), v("doorName", doorName), v("cardNo", cardNo);
        v("personId", personId), v("time", time), v("deivceTime", deivceTime), v("direction", direction);
        v("type", type), v("state", state), v("stateString", stateString), v("data", data);
        v("deviceId", deviceId);
    }
};

// One access controller.
struct QDoorControllerInfo
{
    QString token; // the controller's name at the service
    QList<qint32> doors; // door numbers it serves
    QString address;
    bool isAddressValid = false;

    Q_DECLARE_RECORD(QDoorControllerInfo)
    template <class V> void fields(V& v)
    {
        v("token", token), v("doors", doors), v("address", address), v("isAddressValid", isAddressValid);
    }
};

// One door to choose from.
struct QDoorShortInfo
{
    qint32 index = 0; // door number
    QString name;
    QString deviceId;

    Q_DECLARE_RECORD(QDoorShortInfo)
    template <class V> void fields(V& v) { v("index", index), v("name", name), v("deviceId", deviceId); }
};

// One card user to choose from.
struct QDoorUserInfo
{
    qint64 dbId = 0; // persons database
    QString name;

    Q_DECLARE_RECORD(QDoorUserInfo)
    template <class V> void fields(V& v) { v("dbId", dbId), v("name", name); }
};

// ---- Notification data ----

struct QDoorEventNotifyData
{
    QDoorEvent event;

    Q_DECLARE_RECORD(QDoorEventNotifyData)
    template <class V> void fields(V& v) { v("event", event); }
};

// The whole state of a door. Door objects post it with name empty and ignore name when applying it.
struct QDoorChangedData
{
    QString name;
    QString layout; // kept and carried unchanged
    qint32 alarmState = 0; // 10 to 12
    qint32 mode = 0;
    qint32 lastAccessState = 0; // 40 to 47
    qint32 physicalState = 0; // 20 to 23
    QList<qint32> supportedActions; // the modes DoorSetMode accepts

    Q_DECLARE_RECORD(QDoorChangedData)
    template <class V> void fields(V& v)
    {
        v("name", name), v("layout", layout), v("alarmState", alarmState), v("mode", mode);
        v("lastAccessState", lastAccessState), v("physicalState", physicalState);
        v("supportedActions", supportedActions);
    }
};

// ---- Service settings ----

struct QDoorControlSetConfigReq
{
    QString host;
    qint32 port = 0;
    QString username;
    QString password; // carried as given; never logged

    Q_DECLARE_RECORD(QDoorControlSetConfigReq)
    template <class V> void fields(V& v)
    {
        v("host", host), v("port", port), v("username", username), v("password", password);
    }
};

Q_DOOR_EMPTY_RECORD(QDoorControlSetConfigRes)
Q_DOOR_EMPTY_RECORD(QDoorControlGetConfigReq)

struct QDoorControlGetConfigRes
{
    QString host;
    qint32 port = 0;
    QString username;
    QString password; // carried as given; never logged

    Q_DECLARE_RECORD(QDoorControlGetConfigRes)
    template <class V> void fields(V& v)
    {
        v("host", host), v("port", port), v("username", username), v("password", password);
    }
};

// ---- Door mode ----

struct QDoorSetModeReq
{
    qint32 index = 0; // door number
    qint32 newMode = 0; // 1 to 7

    Q_DECLARE_RECORD(QDoorSetModeReq)
    template <class V> void fields(V& v) { v("index", index), v("newMode", newMode); }
};

Q_DOOR_EMPTY_RECORD(QDoorSetModeRes)

// ---- Event search; the door event browser also keeps its saved searches in this binary form ----

struct QDoorEventQueryReq
{
    qint64 time1 = 0;
    qint64 time2 = 0;
    QList<qint32> doorNumbers; // empty: all doors
    qint64 userId = 0; // 0 any
    QString cardNo; // empty any
    qint32 direction = 0; // 0 any
    qint32 type = -1; // -1 any
    qint32 state = -1; // -1 any
    bool desc = false; // newest first
    qint32 limit = 0;
    QStringList doorDevices; // the device of each entry of doorNumbers

    Q_DECLARE_RECORD(QDoorEventQueryReq)
    template <class V> void fields(V& v)
    {
        v("time1", time1), v("time2", time2), v("doorNumbers", doorNumbers), v("userId", userId);
        v("cardNo", cardNo), v("direction", direction), v("type", type), v("state", state);
        v("desc", desc), v("limit", limit), v("doorDevices", doorDevices);
    }
};

struct QDoorEventQueryRes
{
    QList<QDoorEvent> events;

    Q_DECLARE_RECORD(QDoorEventQueryRes)
    template <class V> void fields(V& v) { v("events", events); }
};

// ---- Access controllers ----

Q_DOOR_EMPTY_RECORD(QDoorGetAccessControllersReq)

struct QDoorGetAccessControllersRes
{
    QList<QDoorControllerInfo> controllers;

    Q_DECLARE_RECORD(QDoorGetAccessControllersRes)
    template <class V> void fields(V& v) { v("controllers", controllers); }
};

struct QDoorSetACAddressReq
{
    QString token;
    QString ipAddress;

    Q_DECLARE_RECORD(QDoorSetACAddressReq)
    template <class V> void fields(V& v) { v("token", token), v("ipAddress", ipAddress); }
};

Q_DOOR_EMPTY_RECORD(QDoorSetACAddressRes)

// ---- Scheduler items: the item is found by taskId and eventId or actionId ----

// The access-control event item's filter; -1, 0 or empty for any, as noted.
struct QDoorSetSchedulerEventReq
{
    QString taskId;
    QString eventId;
    qint32 doorNumber = 0; // -1 any; stored as -1 when deviceId is empty
    QString cardNo; // a case-sensitive fragment of the card number; empty any
    qint64 userId = 0; // 0 any
    qint32 type = -1;
    qint32 state = -1;
    qint32 direction = 0; // 0 any
    QString deviceId; // empty: any device and any door

    Q_DECLARE_RECORD(QDoorSetSchedulerEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("doorNumber", doorNumber), v("cardNo", cardNo);
        v("userId", userId), v("type", type), v("state", state), v("direction", direction);
        v("deviceId", deviceId);
    }
};

Q_DOOR_EMPTY_RECORD(QDoorSetSchedulerEventRes)

struct QDoorGetSchedulerEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QDoorGetSchedulerEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QDoorGetSchedulerEventRes
{
    QList<QDoorShortInfo> doors; // of the configured device, to choose from
    QList<QDoorUserInfo> users;
    qint32 doorNumber = -1;
    QString cardNo;
    qint64 userId = 0;
    qint32 type = -1;
    qint32 state = -1;
    qint32 direction = 0;
    QString deviceId;

    Q_DECLARE_RECORD(QDoorGetSchedulerEventRes)
    template <class V> void fields(V& v)
    {
        v("doors", doors), v("users", users), v("doorNumber", doorNumber), v("cardNo", cardNo);
        v("userId", userId), v("type", type), v("state", state), v("direction", direction);
        v("deviceId", deviceId);
    }
};

struct QDoorSetSchedulerActionReq
{
    QString taskId;
    QString actionId;
    QString doorObject; // object name of the door channel
    qint32 newState = -1; // mode set on activation
    qint32 afterState = -1; // mode set once the release time has passed
    qint32 delayTime = 0; // release time in seconds
    bool persistent = false; // no release

    Q_DECLARE_RECORD(QDoorSetSchedulerActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("doorObject", doorObject), v("newState", newState);
        v("afterState", afterState), v("delayTime", delayTime), v("persistent", persistent);
    }
};

Q_DOOR_EMPTY_RECORD(QDoorSetSchedulerActionRes)

struct QDoorGetSchedulerActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QDoorGetSchedulerActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QDoorGetSchedulerActionRes
{
    QString doors; // XML text of an "item" element listing the door items of all devices
    QString doorObject;
    qint32 newState = -1;
    qint32 afterState = -1;
    qint32 delayTime = 0; // seconds
    bool persistent = false;

    Q_DECLARE_RECORD(QDoorGetSchedulerActionRes)
    template <class V> void fields(V& v)
    {
        v("doors", doors), v("doorObject", doorObject), v("newState", newState), v("afterState", afterState);
        v("delayTime", delayTime), v("persistent", persistent);
    }
};

// ---- Short lists ----

Q_DOOR_EMPTY_RECORD(QDoorGetShortInfoReq)

struct QDoorGetShortInfoRes
{
    QList<QDoorShortInfo> doors;
    QList<QDoorUserInfo> users;

    Q_DECLARE_RECORD(QDoorGetShortInfoRes)
    template <class V> void fields(V& v) { v("doors", doors), v("users", users); }
};

#undef Q_DOOR_EMPTY_RECORD

// ---- Message types, in registration order ----

Q_DECLARE_MSG(DoorEventNotify, "{6AFA1B04-F839-4CA2-8A1A-9E241D6D42F4}", QDoorEventNotifyData)
Q_DECLARE_MSG(DoorChangedNotify, "{A58DCB6E-CB43-49E0-B9B2-D3BB2EEFDD92}", QDoorChangedData)
Q_DECLARE_CMD(DoorControlSetConfig, "{054715BB-0097-4C41-9DC1-A9B91E856A67}", QDoorControlSetConfigReq,
    QDoorControlSetConfigRes)
Q_DECLARE_CMD(DoorControlGetConfig, "{9E93B558-F207-4A92-9D9E-FF782C90BBBD}", QDoorControlGetConfigReq,
    QDoorControlGetConfigRes)
Q_DECLARE_CMD(DoorSetMode, "{276FDC72-30E2-47AE-9D26-77CFC745A3C8}", QDoorSetModeReq, QDoorSetModeRes)
Q_DECLARE_CMD(
    DoorEventQuery, "{AB5F8785-4522-4178-90F8-CE8183023A03}", QDoorEventQueryReq, QDoorEventQueryRes)
Q_DECLARE_CMD(DoorGetAccessControllers, "{19686C5E-75FE-472F-A275-14675768575E}",
    QDoorGetAccessControllersReq, QDoorGetAccessControllersRes)
Q_DECLARE_CMD(DoorSetAccessControllerAddress, "{06A2293B-672E-44B0-A2E0-22C3AEDC511C}", QDoorSetACAddressReq,
    QDoorSetACAddressRes)
Q_DECLARE_CMD(DoorSetSchedulerEvent, "{9D0FAB8E-4D1C-4E39-AC14-E59D21D92839}", QDoorSetSchedulerEventReq,
    QDoorSetSchedulerEventRes)
Q_DECLARE_CMD(DoorGetSchedulerEvent, "{6152419C-0FE3-4C68-BE19-49B15282E9A2}", QDoorGetSchedulerEventReq,
    QDoorGetSchedulerEventRes)
Q_DECLARE_CMD(DoorSetSchedulerAction, "{D4C0AEC7-DB91-4B3B-B1A6-E9D623EF6B4E}", QDoorSetSchedulerActionReq,
    QDoorSetSchedulerActionRes)
Q_DECLARE_CMD(DoorGetSchedulerAction, "{E79DEDA2-249C-46E9-A462-752026599CEF}", QDoorGetSchedulerActionReq,
    QDoorGetSchedulerActionRes)
Q_DECLARE_CMD(
    DoorGetShortInfo, "{08751A7F-29A1-4F29-A382-0D674F3EF0F0}", QDoorGetShortInfoReq, QDoorGetShortInfoRes)

// Registers the thirteen types above, in that order.
void registerDoorMessages(IfIoManager* manager);
