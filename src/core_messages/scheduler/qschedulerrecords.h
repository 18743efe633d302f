#pragma once

// The records of the scheduler family: the task list, task and item administration, and the Set/Get
// configuration of every scheduler item. Every per-item request starts with the task id and the item
// id (eventId for events and conditions, actionId for actions); a Get response carries the choices
// offered, where the item kind has any, before the same configuration fields as the Set request.
// Durations travel in whole seconds, dates in milliseconds since 1970-01-01 UTC.

#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The week mask of a time table: one slot per quarter hour from Monday 00:00 local time.
constexpr int QSchedulerWeekSlots = 672;

// The slot of a local time: day 1 = Monday .. 7 = Sunday, hour 0..23, minute 0..59; -1 when out of range.
constexpr int qSchedulerWeekSlot(int day, int hour, int minute)
{
    return (day < 1 || day > 7 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        ? -1
        : (day - 1) * 96 + hour * 4 + minute / 15;
}

// ---- Shapes ----
// Most records of the family share one of these shapes; each such record is one line naming it.

// A record without fields: no bytes, an empty element, and any JSON value reads.
#define Q_SCHEDULER_EMPTY_RECORD(T)                                                                          \
    struct T                                                                                                 \
    {                                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V&) { }                                                               \
    };

// A record of one string field.
#define Q_SCHEDULER_TEXT_RECORD(T, field)                                                                    \
    struct T                                                                                                 \
    {                                                                                                        \
        QString field;                                                                                       \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v(#field, field); }                                           \
    };

// A request that names a task and one of its items (or the factory of a new item).
#define Q_SCHEDULER_ITEM_RECORD(T, item)                                                                     \
    struct T                                                                                                 \
    {                                                                                                        \
        QString taskId;                                                                                      \
        QString item;                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v) { v("taskId", taskId), v(#item, item); }                        \
    };

// The four records of an item kind's Set and Get commands, Prefix Set|Get Kind Req|Res, around
// its settings, declared once as Prefix Kind Settings (the fields, their defaults and fields() in
// wire order): the Set request is the task id, the item id and the settings, its response empty;
// the Get request is the two ids, its response the settings, after the text of the choices
// offered where the kind offers any.
#define Q_SCHEDULER_SET_REQUEST(T, Settings, item)                                                           \
    struct T : Settings                                                                                      \
    {                                                                                                        \
        QString taskId;                                                                                      \
        QString item;                                                                                        \
        Q_DECLARE_RECORD(T)                                                                                  \
        template <class V> void fields(V& v)                                                                 \
        {                                                                                                    \
            v("taskId", taskId), v(#item, item);                                                             \
            Settings::fields(v);                                                                             \
        }                                                                                                    \
    };

#define Q_SCHEDULER_ITEM_RECORDS(Prefix, Kind, item)                                                         \
    Q_SCHEDULER_SET_REQUEST(Prefix##Set##Kind##Req, Prefix##Kind##Settings, item)                            \
    Q_SCHEDULER_EMPTY_RECORD(Prefix##Set##Kind##Res)                                                         \
    Q_SCHEDULER_ITEM_RECORD(Prefix##Get##Kind##Req, item)                                                    \
    struct Prefix##Get##Kind##Res : Prefix##Kind##Settings                                                   \
    {                                                                                                        \
        Q_DECLARE_RECORD(Prefix##Get##Kind##Res)                                                             \
        template <class V> void fields(V& v) { Prefix##Kind##Settings::fields(v); }                          \
    };

#define Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(Prefix, Kind, item, choices)                                   \
    Q_SCHEDULER_SET_REQUEST(Prefix##Set##Kind##Req, Prefix##Kind##Settings, item)                            \
    Q_SCHEDULER_EMPTY_RECORD(Prefix##Set##Kind##Res)                                                         \
    Q_SCHEDULER_ITEM_RECORD(Prefix##Get##Kind##Req, item)                                                    \
    struct Prefix##Get##Kind##Res : Prefix##Kind##Settings                                                   \
    {                                                                                                        \
        QString choices;                                                                                     \
        Q_DECLARE_RECORD(Prefix##Get##Kind##Res)                                                             \
        template <class V> void fields(V& v)                                                                 \
        {                                                                                                    \
            v(#choices, choices);                                                                            \
            Prefix##Kind##Settings::fields(v);                                                               \
        }                                                                                                    \
    };

// ---- Nested records ----

struct QSchedulerTaskInfo
{
    QString id;
    QString name;
    bool status = false; // the task is enabled

    Q_DECLARE_RECORD(QSchedulerTaskInfo)
    template <class V> void fields(V& v) { v("id", id), v("name", name), v("status", status); }
};

// An event parameter that the task's events supply (usable as %Name% in action texts).
struct QSchedulerEventParam
{
    QString param;
    QString description;
    bool allEvents = false;
    QString info;

    Q_DECLARE_RECORD(QSchedulerEventParam)
    template <class V> void fields(V& v)
    {
        v("param", param), v("description", description), v("allEvents", allEvents), v("info", info);
    }
};

// ---- Task level ----

Q_SCHEDULER_EMPTY_RECORD(QSchedulerTasksReq)

struct QSchedulerTasksRes
{
    QList<QSchedulerTaskInfo> taskList; // ascending task id

    Q_DECLARE_RECORD(QSchedulerTasksRes)
    template <class V> void fields(V& v) { v("taskList", taskList); }
};

Q_SCHEDULER_EMPTY_RECORD(QSchedulerFactoryListReq)

// Each text is an XML document of its own: an element "item" listing the registered factories.
struct QSchedulerFactoryListRes
{
    QString events;
    QString conditions;
    QString actions;

    Q_DECLARE_RECORD(QSchedulerFactoryListRes)
    template <class V> void fields(V& v)
    {
        v("events", events), v("conditions", conditions), v("actions", actions);
    }
};

struct QSchedulerSetTaskItemReq
{
    QSchedulerTaskInfo info; // created when the id is unknown, then named and enabled as given

    Q_DECLARE_RECORD(QSchedulerSetTaskItemReq)
    template <class V> void fields(V& v) { v("info", info); }
};

Q_SCHEDULER_EMPTY_RECORD(QSchedulerSetTaskItemRes)
Q_SCHEDULER_TEXT_RECORD(QSchedulerDelTaskItemReq, id)
Q_SCHEDULER_EMPTY_RECORD(QSchedulerDelTaskItemRes)
Q_SCHEDULER_TEXT_RECORD(QSchedulerGetTaskItemReq, id)

// The three texts are XML documents: an element "item" with one child "item" per item of the task.
struct QSchedulerGetTaskItemRes
{
    QString events;
    QString conditions;
    QString actions;
    qint32 eventCount = 0;
    QList<QSchedulerEventParam> paramList; // ascending param

    Q_DECLARE_RECORD(QSchedulerGetTaskItemRes)
    template <class V> void fields(V& v)
    {
        v("events", events), v("conditions", conditions), v("actions", actions), v("eventCount", eventCount);
        v("paramList", paramList);
    }
};

struct QSchedulerTestTaskItemReq
{
    QString id; // the task
    QString actionId;
    bool enabled = false; // true starts a test run of the action, false stops it

    Q_DECLARE_RECORD(QSchedulerTestTaskItemReq)
    template <class V> void fields(V& v) { v("id", id), v("actionId", actionId), v("enabled", enabled); }
};

Q_SCHEDULER_EMPTY_RECORD(QSchedulerTestTaskItemRes)

// The Add requests name the task and the factory of the new item; the response its id.
Q_SCHEDULER_ITEM_RECORD(QSchedulerAddEventReq, factoryId)
Q_SCHEDULER_TEXT_RECORD(QSchedulerAddEventRes, eventId)
Q_SCHEDULER_ITEM_RECORD(QSchedulerDelEventReq, eventId)
Q_SCHEDULER_EMPTY_RECORD(QSchedulerDelEventRes)
Q_SCHEDULER_ITEM_RECORD(QSchedulerAddConditionReq, factoryId)
Q_SCHEDULER_TEXT_RECORD(QSchedulerAddConditionRes, conditionId)
Q_SCHEDULER_ITEM_RECORD(QSchedulerDelConditionReq, conditionId)
Q_SCHEDULER_EMPTY_RECORD(QSchedulerDelConditionRes)
Q_SCHEDULER_ITEM_RECORD(QSchedulerAddActionReq, factoryId)
Q_SCHEDULER_TEXT_RECORD(QSchedulerAddActionRes, actionId)
Q_SCHEDULER_ITEM_RECORD(QSchedulerDelActionReq, actionId)
Q_SCHEDULER_EMPTY_RECORD(QSchedulerDelActionRes)

// ---- Item level ----
// Choices fields (outputs, inputs, channels, devices, backChannels) are XML texts of an element "item"
// listing the objects that may be chosen; empty when the item offers none.

struct QSchedulerOutputEventSettings
{
    QString output;
    qint32 activationTime = 0; // seconds the state must last
    bool activated = true; // the output state that fires the event

    template <class V> void fields(V& v)
    {
        v("output", output), v("activationTime", activationTime), v("activated", activated);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, OutputEvent, eventId, outputs)

struct QSchedulerOutputActionSettings
{
    QString output;
    qint32 delayTime = 0; // seconds the new state is held unless persistent
    bool persistent = false;
    bool activate = true; // the state the action gives the output

    template <class V> void fields(V& v)
    {
        v("output", output), v("delayTime", delayTime), v("persistent", persistent), v("activate", activate);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, OutputAction, actionId, outputs)

struct QSchedulerInputEventSettings
{
    QString input;
    qint32 activationTime = 0;
    bool activated = true;

    template <class V> void fields(V& v)
    {
        v("input", input), v("activationTime", activationTime), v("activated", activated);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, InputEvent, eventId, inputs)

struct QSchedulerVideoMotionEventSettings
{
    QString video;
    qint32 activationTime = 0;
    qint32 windowMask = 0; // bit i watches window i; 0 watches every window

    template <class V> void fields(V& v)
    {
        v("video", video), v("activationTime", activationTime), v("windowMask", windowMask);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, VideoMotionEvent, eventId, channels)

struct QSchedulerVideoNoSignalEventSettings
{
    QString video;
    qint32 activationTime = 0;

    template <class V> void fields(V& v) { v("video", video), v("activationTime", activationTime); }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, VideoNoSignalEvent, eventId, channels)

struct QSchedulerTaskDatesSettings
{
    qint64 begin = 0; // ms since 1970 UTC; the range is in force only when begin < end
    qint64 end = 0;

    template <class V> void fields(V& v) { v("begin", begin), v("end", end); }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, TaskDates, eventId)

struct QSchedulerTimeTableSettings
{
    QString title;
    bool week[QSchedulerWeekSlots] = {}; // slot qSchedulerWeekSlot(...) set: the table is active then

    template <class V> void fields(V& v) { v("title", title), v("week", week); }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, TimeTable, eventId)

struct QSchedulerTimeEventSettings
{
    qint32 hour = 0; // local time of day
    qint32 minute = 0;
    qint32 second = 0;
    QList<qint32> weekdays; // 1 = Monday .. 7 = Sunday

    template <class V> void fields(V& v)
    {
        v("hour", hour), v("minute", minute), v("second", second), v("weekdays", weekdays);
    }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, TimeEvent, eventId)

struct QSchedulerPtzPresetsSettings
{
    QString videoId;
    qint32 preset1 = 0; // recalled at once
    qint32 preset2 = 0; // recalled after waitTime seconds
    qint32 waitTime = 0;

    template <class V> void fields(V& v)
    {
        v("videoId", videoId), v("preset1", preset1), v("preset2", preset2), v("waitTime", waitTime);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, PtzPresets, actionId, channels)

struct QSchedulerPtzPresetSettings
{
    QString videoId;
    qint32 preset = 0; // recalled after waitTime seconds
    qint32 waitTime = 0;

    template <class V> void fields(V& v)
    {
        v("videoId", videoId), v("preset", preset), v("waitTime", waitTime);
    }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, PtzPreset, actionId, channels)

struct QSchedulerNoDeviceEventSettings
{
    QString device; // device id
    qint32 activationTime = 0;

    template <class V> void fields(V& v) { v("device", device), v("activationTime", activationTime); }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, NoDeviceEvent, eventId, devices)

struct QSchedulerStartProgramSettings
{
    QString programName; // started detached, with programArgs
    QStringList programArgs;

    template <class V> void fields(V& v) { v("programName", programName), v("programArgs", programArgs); }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, StartProgram, actionId)

struct QSchedulerLayoutActionSettings
{
    QString monitor;
    QString layout;
    qint32 duration = 0; // seconds

    template <class V> void fields(V& v)
    {
        v("monitor", monitor), v("layout", layout), v("duration", duration);
    }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, LayoutAction, actionId)

struct QSchedulerCameraActionSettings
{
    QString monitor;
    QString camera;
    qint32 duration = 0; // seconds

    template <class V> void fields(V& v)
    {
        v("monitor", monitor), v("camera", camera), v("duration", duration);
    }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, CameraAction, actionId)

struct QSchedulerMessageActionSettings
{
    QString message; // may hold event parameters
    QString action; // the GUI action offered with the message

    template <class V> void fields(V& v) { v("message", message), v("action", action); }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, MessageAction, actionId)

struct QSchedulerAudioActionSettings
{
    QStringList audio; // names of the audio channels

    template <class V> void fields(V& v) { v("audio", audio); }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, AudioAction, actionId, channels)

struct QSchedulerPlaySoundActionSettings
{
    QString mediaSource;

    template <class V> void fields(V& v) { v("mediaSource", mediaSource); }
};
Q_SCHEDULER_ITEM_RECORDS(QScheduler, PlaySoundAction, actionId)

struct QSchedulerBackChannelActionSettings
{
    QString backChannelId;
    QString soundName;

    template <class V> void fields(V& v) { v("backChannelId", backChannelId), v("soundName", soundName); }
};
Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES(QScheduler, BackChannelAction, actionId, backChannels)

// Items of remote schedulers only: the filter of an event raised by a new server-manager event, and a
// report sent to the server manager. Field names are the server manager's own.
struct QKolsServerManagerNewEventSettings
{
    qint32 severity_min = 0;
    qint32 severity_max = 0;
    qint32 category = 0;
    qint32 type = 0;
    qint64 area_id = 0;
    qint64 brand_id = 0;
    qint64 territory_id = 0;
    qint64 city_id = 0;
    qint64 station_id = 0;
    qint32 source_num = 0;
    QString source_name;
    QString message;
    QString ex_data;

    template <class V> void fields(V& v)
    {
        v("severity_min", severity_min), v("severity_max", severity_max), v("category", category);
        v("type", type), v("area_id", area_id), v("brand_id", brand_id), v("territory_id", territory_id);
        v("city_id", city_id), v("station_id", station_id), v("source_num", source_num);
        v("source_name", source_name), v("message", message), v("ex_data", ex_data);
    }
};
Q_SCHEDULER_ITEM_RECORDS(QKols, ServerManagerNewEvent, eventId)

struct QKolsKolsServerManagerSendReportSettings
{
    qint32 severity = 0; // 0 report, 1 normal, 2 warning, 3 critical
    qint32 source_num = 0;
    QString source_name;
    QString message;

    template <class V> void fields(V& v)
    {
        v("severity", severity), v("source_num", source_num), v("source_name", source_name);
        v("message", message);
    }
};
Q_SCHEDULER_ITEM_RECORDS(QKols, KolsServerManagerSendReport, actionId)

#undef Q_SCHEDULER_ITEM_RECORDS_WITH_CHOICES
#undef Q_SCHEDULER_ITEM_RECORDS
#undef Q_SCHEDULER_SET_REQUEST
#undef Q_SCHEDULER_ITEM_RECORD
#undef Q_SCHEDULER_TEXT_RECORD
#undef Q_SCHEDULER_EMPTY_RECORD
