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

struct QSchedulerTasksReq
{
    Q_DECLARE_RECORD(QSchedulerTasksReq)
    template <class V> void fields(V&) { }
};

struct QSchedulerTasksRes
{
    QList<QSchedulerTaskInfo> taskList; // ascending task id

    Q_DECLARE_RECORD(QSchedulerTasksRes)
    template <class V> void fields(V& v) { v("taskList", taskList); }
};

struct QSchedulerFactoryListReq
{
    Q_DECLARE_RECORD(QSchedulerFactoryListReq)
    template <class V> void fields(V&) { }
};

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

struct QSchedulerSetTaskItemRes
{
    Q_DECLARE_RECORD(QSchedulerSetTaskItemRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerDelTaskItemReq
{
    QString id;

    Q_DECLARE_RECORD(QSchedulerDelTaskItemReq)
    template <class V> void fields(V& v) { v("id", id); }
};

struct QSchedulerDelTaskItemRes
{
    Q_DECLARE_RECORD(QSchedulerDelTaskItemRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetTaskItemReq
{
    QString id;

    Q_DECLARE_RECORD(QSchedulerGetTaskItemReq)
    template <class V> void fields(V& v) { v("id", id); }
};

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

struct QSchedulerTestTaskItemRes
{
    Q_DECLARE_RECORD(QSchedulerTestTaskItemRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerAddEventReq
{
    QString taskId;
    QString factoryId;

    Q_DECLARE_RECORD(QSchedulerAddEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("factoryId", factoryId); }
};

struct QSchedulerAddEventRes
{
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerAddEventRes)
    template <class V> void fields(V& v) { v("eventId", eventId); }
};

struct QSchedulerDelEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerDelEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerDelEventRes
{
    Q_DECLARE_RECORD(QSchedulerDelEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerAddConditionReq
{
    QString taskId;
    QString factoryId;

    Q_DECLARE_RECORD(QSchedulerAddConditionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("factoryId", factoryId); }
};

struct QSchedulerAddConditionRes
{
    QString conditionId;

    Q_DECLARE_RECORD(QSchedulerAddConditionRes)
    template <class V> void fields(V& v) { v("conditionId", conditionId); }
};

struct QSchedulerDelConditionReq
{
    QString taskId;
    QString conditionId;

    Q_DECLARE_RECORD(QSchedulerDelConditionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("conditionId", conditionId); }
};

struct QSchedulerDelConditionRes
{
    Q_DECLARE_RECORD(QSchedulerDelConditionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerAddActionReq
{
    QString taskId;
    QString factoryId;

    Q_DECLARE_RECORD(QSchedulerAddActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("factoryId", factoryId); }
};

struct QSchedulerAddActionRes
{
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerAddActionRes)
    template <class V> void fields(V& v) { v("actionId", actionId); }
};

struct QSchedulerDelActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerDelActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerDelActionRes
{
    Q_DECLARE_RECORD(QSchedulerDelActionRes)
    template <class V> void fields(V&) { }
};

// ---- Item level ----
// Choices fields (outputs, inputs, channels, devices, backChannels) are XML texts of an element "item"
// listing the objects that may be chosen; empty when the item offers none.

struct QSchedulerSetOutputEventReq
{
    QString taskId;
    QString eventId;
    QString output;
    qint32 activationTime = 0; // seconds the state must last
    bool activated = true; // the output state that fires the event

    Q_DECLARE_RECORD(QSchedulerSetOutputEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("output", output), v("activationTime", activationTime);
        v("activated", activated);
    }
};

struct QSchedulerSetOutputEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetOutputEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetOutputEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetOutputEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetOutputEventRes
{
    QString outputs;
    QString output;
    qint32 activationTime = 0;
    bool activated = true;

    Q_DECLARE_RECORD(QSchedulerGetOutputEventRes)
    template <class V> void fields(V& v)
    {
        v("outputs", outputs), v("output", output), v("activationTime", activationTime);
        v("activated", activated);
    }
};

struct QSchedulerSetOutputActionReq
{
    QString taskId;
    QString actionId;
    QString output;
    qint32 delayTime = 0; // seconds the new state is held unless persistent
    bool persistent = false;
    bool activate = true; // the state the action gives the output

    Q_DECLARE_RECORD(QSchedulerSetOutputActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("output", output), v("delayTime", delayTime);
        v("persistent", persistent), v("activate", activate);
    }
};

struct QSchedulerSetOutputActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetOutputActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetOutputActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetOutputActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetOutputActionRes
{
    QString outputs;
    QString output;
    qint32 delayTime = 0;
    bool persistent = false;
    bool activate = true;

    Q_DECLARE_RECORD(QSchedulerGetOutputActionRes)
    template <class V> void fields(V& v)
    {
        v("outputs", outputs), v("output", output), v("delayTime", delayTime), v("persistent", persistent);
        v("activate", activate);
    }
};

struct QSchedulerSetInputEventReq
{
    QString taskId;
    QString eventId;
    QString input;
    qint32 activationTime = 0;
    bool activated = true;

    Q_DECLARE_RECORD(QSchedulerSetInputEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("input", input), v("activationTime", activationTime);
        v("activated", activated);
    }
};

struct QSchedulerSetInputEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetInputEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetInputEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetInputEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetInputEventRes
{
    QString inputs;
    QString input;
    qint32 activationTime = 0;
    bool activated = true;

    Q_DECLARE_RECORD(QSchedulerGetInputEventRes)
    template <class V> void fields(V& v)
    {
        v("inputs", inputs), v("input", input), v("activationTime", activationTime),
            v("activated", activated);
    }
};

struct QSchedulerSetVideoMotionEventReq
{
    QString taskId;
    QString eventId;
    QString video;
    qint32 activationTime = 0;
    qint32 windowMask = 0; // bit i watches window i; 0 watches every window

    Q_DECLARE_RECORD(QSchedulerSetVideoMotionEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("video", video), v("activationTime", activationTime);
        v("windowMask", windowMask);
    }
};

struct QSchedulerSetVideoMotionEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetVideoMotionEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetVideoMotionEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetVideoMotionEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetVideoMotionEventRes
{
    QString channels;
    QString video;
    qint32 activationTime = 0;
    qint32 windowMask = 0;

    Q_DECLARE_RECORD(QSchedulerGetVideoMotionEventRes)
    template <class V> void fields(V& v)
    {
        v("channels", channels), v("video", video), v("activationTime", activationTime);
        v("windowMask", windowMask);
    }
};

struct QSchedulerSetVideoNoSignalEventReq
{
    QString taskId;
    QString eventId;
    QString video;
    qint32 activationTime = 0;

    Q_DECLARE_RECORD(QSchedulerSetVideoNoSignalEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("video", video), v("activationTime", activationTime);
    }
};

struct QSchedulerSetVideoNoSignalEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetVideoNoSignalEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetVideoNoSignalEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetVideoNoSignalEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetVideoNoSignalEventRes
{
    QString channels;
    QString video;
    qint32 activationTime = 0;

    Q_DECLARE_RECORD(QSchedulerGetVideoNoSignalEventRes)
    template <class V> void fields(V& v)
    {
        v("channels", channels), v("video", video), v("activationTime", activationTime);
    }
};

struct QSchedulerSetTaskDatesReq
{
    QString taskId;
    QString eventId;
    qint64 begin = 0; // ms since 1970 UTC; the range is in force only when begin < end
    qint64 end = 0;

    Q_DECLARE_RECORD(QSchedulerSetTaskDatesReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("begin", begin), v("end", end);
    }
};

struct QSchedulerSetTaskDatesRes
{
    Q_DECLARE_RECORD(QSchedulerSetTaskDatesRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetTaskDatesReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetTaskDatesReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetTaskDatesRes
{
    qint64 begin = 0;
    qint64 end = 0;

    Q_DECLARE_RECORD(QSchedulerGetTaskDatesRes)
    template <class V> void fields(V& v) { v("begin", begin), v("end", end); }
};

struct QSchedulerSetTimeTableReq
{
    QString taskId;
    QString eventId;
    QString title;
    bool week[QSchedulerWeekSlots] = {}; // slot qSchedulerWeekSlot(...) set: the table is active then

    Q_DECLARE_RECORD(QSchedulerSetTimeTableReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("title", title), v("week", week);
    }
};

struct QSchedulerSetTimeTableRes
{
    Q_DECLARE_RECORD(QSchedulerSetTimeTableRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetTimeTableReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetTimeTableReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetTimeTableRes
{
    QString title;
    bool week[QSchedulerWeekSlots] = {};

    Q_DECLARE_RECORD(QSchedulerGetTimeTableRes)
    template <class V> void fields(V& v) { v("title", title), v("week", week); }
};

struct QSchedulerSetTimeEventReq
{
    QString taskId;
    QString eventId;
    qint32 hour = 0; // local time of day
    qint32 minute = 0;
    qint32 second = 0;
    QList<qint32> weekdays; // 1 = Monday .. 7 = Sunday

    Q_DECLARE_RECORD(QSchedulerSetTimeEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("hour", hour), v("minute", minute), v("second", second);
        v("weekdays", weekdays);
    }
};

struct QSchedulerSetTimeEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetTimeEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetTimeEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetTimeEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetTimeEventRes
{
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;
    QList<qint32> weekdays;

    Q_DECLARE_RECORD(QSchedulerGetTimeEventRes)
    template <class V> void fields(V& v)
    {
        v("hour", hour), v("minute", minute), v("second", second), v("weekdays", weekdays);
    }
};

struct QSchedulerSetPtzPresetsReq
{
    QString taskId;
    QString actionId;
    QString videoId;
    qint32 preset1 = 0; // recalled at once
    qint32 preset2 = 0; // recalled after waitTime seconds
    qint32 waitTime = 0;

    Q_DECLARE_RECORD(QSchedulerSetPtzPresetsReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("videoId", videoId), v("preset1", preset1);
        v("preset2", preset2), v("waitTime", waitTime);
    }
};

struct QSchedulerSetPtzPresetsRes
{
    Q_DECLARE_RECORD(QSchedulerSetPtzPresetsRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetPtzPresetsReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetPtzPresetsReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetPtzPresetsRes
{
    QString channels;
    QString videoId;
    qint32 preset1 = 0;
    qint32 preset2 = 0;
    qint32 waitTime = 0;

    Q_DECLARE_RECORD(QSchedulerGetPtzPresetsRes)
    template <class V> void fields(V& v)
    {
        v("channels", channels), v("videoId", videoId), v("preset1", preset1), v("preset2", preset2);
        v("waitTime", waitTime);
    }
};

struct QSchedulerSetPtzPresetReq
{
    QString taskId;
    QString actionId;
    QString videoId;
    qint32 preset = 0; // recalled after waitTime seconds
    qint32 waitTime = 0;

    Q_DECLARE_RECORD(QSchedulerSetPtzPresetReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("videoId", videoId), v("preset", preset);
        v("waitTime", waitTime);
    }
};

struct QSchedulerSetPtzPresetRes
{
    Q_DECLARE_RECORD(QSchedulerSetPtzPresetRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetPtzPresetReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetPtzPresetReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetPtzPresetRes
{
    QString channels;
    QString videoId;
    qint32 preset = 0;
    qint32 waitTime = 0;

    Q_DECLARE_RECORD(QSchedulerGetPtzPresetRes)
    template <class V> void fields(V& v)
    {
        v("channels", channels), v("videoId", videoId), v("preset", preset), v("waitTime", waitTime);
    }
};

struct QSchedulerSetNoDeviceEventReq
{
    QString taskId;
    QString eventId;
    QString device; // device id
    qint32 activationTime = 0;

    Q_DECLARE_RECORD(QSchedulerSetNoDeviceEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("device", device), v("activationTime", activationTime);
    }
};

struct QSchedulerSetNoDeviceEventRes
{
    Q_DECLARE_RECORD(QSchedulerSetNoDeviceEventRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetNoDeviceEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QSchedulerGetNoDeviceEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QSchedulerGetNoDeviceEventRes
{
    QString devices;
    QString device;
    qint32 activationTime = 0;

    Q_DECLARE_RECORD(QSchedulerGetNoDeviceEventRes)
    template <class V> void fields(V& v)
    {
        v("devices", devices), v("device", device), v("activationTime", activationTime);
    }
};

struct QSchedulerSetStartProgramReq
{
    QString taskId;
    QString actionId;
    QString programName; // started detached, with programArgs
    QStringList programArgs;

    Q_DECLARE_RECORD(QSchedulerSetStartProgramReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("programName", programName);
        v("programArgs", programArgs);
    }
};

struct QSchedulerSetStartProgramRes
{
    Q_DECLARE_RECORD(QSchedulerSetStartProgramRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetStartProgramReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetStartProgramReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetStartProgramRes
{
    QString programName;
    QStringList programArgs;

    Q_DECLARE_RECORD(QSchedulerGetStartProgramRes)
    template <class V> void fields(V& v) { v("programName", programName), v("programArgs", programArgs); }
};

struct QSchedulerSetLayoutActionReq
{
    QString taskId;
    QString actionId;
    QString monitor;
    QString layout;
    qint32 duration = 0; // seconds

    Q_DECLARE_RECORD(QSchedulerSetLayoutActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("monitor", monitor), v("layout", layout);
        v("duration", duration);
    }
};

struct QSchedulerSetLayoutActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetLayoutActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetLayoutActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetLayoutActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetLayoutActionRes
{
    QString monitor;
    QString layout;
    qint32 duration = 0;

    Q_DECLARE_RECORD(QSchedulerGetLayoutActionRes)
    template <class V> void fields(V& v)
    {
        v("monitor", monitor), v("layout", layout), v("duration", duration);
    }
};

struct QSchedulerSetCameraActionReq
{
    QString taskId;
    QString actionId;
    QString monitor;
    QString camera;
    qint32 duration = 0; // seconds

    Q_DECLARE_RECORD(QSchedulerSetCameraActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("monitor", monitor), v("camera", camera);
        v("duration", duration);
    }
};

struct QSchedulerSetCameraActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetCameraActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetCameraActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetCameraActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetCameraActionRes
{
    QString monitor;
    QString camera;
    qint32 duration = 0;

    Q_DECLARE_RECORD(QSchedulerGetCameraActionRes)
    template <class V> void fields(V& v)
    {
        v("monitor", monitor), v("camera", camera), v("duration", duration);
    }
};

struct QSchedulerSetMessageActionReq
{
    QString taskId;
    QString actionId;
    QString message; // may hold event parameters
    QString action; // the GUI action offered with the message

    Q_DECLARE_RECORD(QSchedulerSetMessageActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("message", message), v("action", action);
    }
};

struct QSchedulerSetMessageActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetMessageActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetMessageActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetMessageActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetMessageActionRes
{
    QString message;
    QString action;

    Q_DECLARE_RECORD(QSchedulerGetMessageActionRes)
    template <class V> void fields(V& v) { v("message", message), v("action", action); }
};

struct QSchedulerSetAudioActionReq
{
    QString taskId;
    QString actionId;
    QStringList audio; // names of the audio channels

    Q_DECLARE_RECORD(QSchedulerSetAudioActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId), v("audio", audio); }
};

struct QSchedulerSetAudioActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetAudioActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetAudioActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetAudioActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetAudioActionRes
{
    QString channels;
    QStringList audio;

    Q_DECLARE_RECORD(QSchedulerGetAudioActionRes)
    template <class V> void fields(V& v) { v("channels", channels), v("audio", audio); }
};

struct QSchedulerSetPlaySoundActionReq
{
    QString taskId;
    QString actionId;
    QString mediaSource;

    Q_DECLARE_RECORD(QSchedulerSetPlaySoundActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("mediaSource", mediaSource);
    }
};

struct QSchedulerSetPlaySoundActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetPlaySoundActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetPlaySoundActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetPlaySoundActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetPlaySoundActionRes
{
    QString mediaSource;

    Q_DECLARE_RECORD(QSchedulerGetPlaySoundActionRes)
    template <class V> void fields(V& v) { v("mediaSource", mediaSource); }
};

struct QSchedulerSetBackChannelActionReq
{
    QString taskId;
    QString actionId;
    QString backChannelId;
    QString soundName;

    Q_DECLARE_RECORD(QSchedulerSetBackChannelActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("backChannelId", backChannelId);
        v("soundName", soundName);
    }
};

struct QSchedulerSetBackChannelActionRes
{
    Q_DECLARE_RECORD(QSchedulerSetBackChannelActionRes)
    template <class V> void fields(V&) { }
};

struct QSchedulerGetBackChannelActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSchedulerGetBackChannelActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSchedulerGetBackChannelActionRes
{
    QString backChannels;
    QString backChannelId;
    QString soundName;

    Q_DECLARE_RECORD(QSchedulerGetBackChannelActionRes)
    template <class V> void fields(V& v)
    {
        v("backChannels", backChannels), v("backChannelId", backChannelId), v("soundName", soundName);
    }
};

// Items of remote schedulers only: the filter of an event raised by a new server-manager event, and a
// report sent to the server manager. Field names are the server manager's own.
struct QKolsSetServerManagerNewEventReq
{
    QString taskId;
    QString eventId;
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

    Q_DECLARE_RECORD(QKolsSetServerManagerNewEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("severity_min", severity_min);
        v("severity_max", severity_max), v("category", category), v("type", type), v("area_id", area_id);
        v("brand_id", brand_id), v("territory_id", territory_id), v("city_id", city_id);
        v("station_id", station_id), v("source_num", source_num), v("source_name", source_name);
        v("message", message), v("ex_data", ex_data);
    }
};

struct QKolsSetServerManagerNewEventRes
{
    Q_DECLARE_RECORD(QKolsSetServerManagerNewEventRes)
    template <class V> void fields(V&) { }
};

struct QKolsGetServerManagerNewEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QKolsGetServerManagerNewEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QKolsGetServerManagerNewEventRes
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

    Q_DECLARE_RECORD(QKolsGetServerManagerNewEventRes)
    template <class V> void fields(V& v)
    {
        v("severity_min", severity_min), v("severity_max", severity_max), v("category", category);
        v("type", type), v("area_id", area_id), v("brand_id", brand_id), v("territory_id", territory_id);
        v("city_id", city_id), v("station_id", station_id), v("source_num", source_num);
        v("source_name", source_name), v("message", message), v("ex_data", ex_data);
    }
};

struct QKolsSetKolsServerManagerSendReportReq
{
    QString taskId;
    QString actionId;
    qint32 severity = 0; // 0 report, 1 normal, 2 warning, 3 critical
    qint32 source_num = 0;
    QString source_name;
    QString message;

    Q_DECLARE_RECORD(QKolsSetKolsServerManagerSendReportReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("severity", severity), v("source_num", source_num);
        v("source_name", source_name), v("message", message);
    }
};

struct QKolsSetKolsServerManagerSendReportRes
{
    Q_DECLARE_RECORD(QKolsSetKolsServerManagerSendReportRes)
    template <class V> void fields(V&) { }
};

struct QKolsGetKolsServerManagerSendReportReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QKolsGetKolsServerManagerSendReportReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QKolsGetKolsServerManagerSendReportRes
{
    qint32 severity = 0;
    qint32 source_num = 0;
    QString source_name;
    QString message;

    Q_DECLARE_RECORD(QKolsGetKolsServerManagerSendReportRes)
    template <class V> void fields(V& v)
    {
        v("severity", severity), v("source_num", source_num), v("source_name", source_name);
        v("message", message);
    }
};
