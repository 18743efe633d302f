#pragma once

// The alarm-system family: the state of the zones and sensors of intrusion and fire panels, the
// operator's commands on them, and the configuration of the scheduler's zone and sensor items.
// XML prefix "alarm_system_messages".
//
// Codes carried as plain numbers:
//   zone arming state 0 disarmed, 1 armed, 2 entry delay, 3 exit delay;
//   zone alarm state 0 none, 1 blocked, 2 sensors violated, 3 alarm, 4 fire alarm, 5 alarm memory,
//     6 fire alarm memory, 7 test;
//   sensor state 0 ok, 1 temporarily blocked, 2 blocked permanently, 3 violation, 4 tamper, 5 alarm,
//     6 tamper alarm, 7 alarm memory, 8 tamper alarm memory, 9 trouble, 10 test, 11 fire alarm,
//     12 service;
//   zone flags 1 block, 2 arm, 4 confirm alarm, 8 clear alarm; sensor flags 2 block, 4 isolate;
//   zone action 0 arm, 1 disarm, 2 clear alarm, 3 force arm, 4 force disarm;
//   sensor action 0 block temporarily, 1 block permanently.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <limits>

class IfIoManager;

// An action a scheduler zone or sensor action item can take, with its display name.
struct QAlarmSystemActionItem
{
    qint32 type = 0;
    QString name;

    Q_DECLARE_RECORD(QAlarmSystemActionItem)
    template <class V> void fields(V& v) { v("type", type), v("name", name); }
};

struct QAlarmSystemSensorProperty
{
    QString name; // "temperature" is the one the system shows and watches
    qint32 value = 0; // the real value times 1000, rounded half up

    Q_DECLARE_RECORD(QAlarmSystemSensorProperty)
    template <class V> void fields(V& v) { v("name", name), v("value", value); }
};

// ---- Notifications ----

struct QAlarmSystemZoneNotifyData
{
    qint32 alarmState = 0;
    qint32 zoneState = 0;
    qint32 flags = 0;

    Q_DECLARE_RECORD(QAlarmSystemZoneNotifyData)
    template <class V> void fields(V& v)
    {
        v("alarmState", alarmState), v("zoneState", zoneState), v("flags", flags);
    }
};

struct QAlarmSystemSensorNotifyData
{
    qint32 state = 0;
    QString zone; // channel name of the sensor's zone; empty without one
    qint32 flags = 0;

    Q_DECLARE_RECORD(QAlarmSystemSensorNotifyData)
    template <class V> void fields(V& v) { v("state", state), v("zone", zone), v("flags", flags); }
};

struct QAlarmSystemSensorPropertyNotifyData
{
    QAlarmSystemSensorProperty property;

    Q_DECLARE_RECORD(QAlarmSystemSensorPropertyNotifyData)
    template <class V> void fields(V& v) { v("property", property); }
};

// ---- Zone and sensor commands ----

struct QAlarmSystemArmZoneReq
{
    bool on = false; // false disarms
    bool force = false;

    Q_DECLARE_RECORD(QAlarmSystemArmZoneReq)
    template <class V> void fields(V& v) { v("on", on), v("force", force); }
};

struct QAlarmSystemArmZoneRes
{
    Q_DECLARE_RECORD(QAlarmSystemArmZoneRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemBlockZoneReq
{
    bool block = false; // false unblocks the zone's alarms

    Q_DECLARE_RECORD(QAlarmSystemBlockZoneReq)
    template <class V> void fields(V& v) { v("block", block); }
};

struct QAlarmSystemBlockZoneRes
{
    Q_DECLARE_RECORD(QAlarmSystemBlockZoneRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemClearAlarmReq
{
    Q_DECLARE_RECORD(QAlarmSystemClearAlarmReq)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemClearAlarmRes
{
    Q_DECLARE_RECORD(QAlarmSystemClearAlarmRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemConfirmAlarmReq
{
    Q_DECLARE_RECORD(QAlarmSystemConfirmAlarmReq)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemConfirmAlarmRes
{
    Q_DECLARE_RECORD(QAlarmSystemConfirmAlarmRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemBlockSensorReq
{
    bool block = false; // temporary block; false lifts it

    Q_DECLARE_RECORD(QAlarmSystemBlockSensorReq)
    template <class V> void fields(V& v) { v("block", block); }
};

struct QAlarmSystemBlockSensorRes
{
    Q_DECLARE_RECORD(QAlarmSystemBlockSensorRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemIsolateSensorReq
{
    bool isolate = false; // permanent block; false lifts it

    Q_DECLARE_RECORD(QAlarmSystemIsolateSensorReq)
    template <class V> void fields(V& v) { v("isolate", isolate); }
};

struct QAlarmSystemIsolateSensorRes
{
    Q_DECLARE_RECORD(QAlarmSystemIsolateSensorRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemSensorReadTemperatureReq
{
    Q_DECLARE_RECORD(QAlarmSystemSensorReadTemperatureReq)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemSensorReadTemperatureRes
{
    Q_DECLARE_RECORD(QAlarmSystemSensorReadTemperatureRes)
    template <class V> void fields(V&) { }
};

// ---- Scheduler sensor event ----

struct QAlarmSystemSetSchedulerSensorEventReq
{
    QString taskId;
    QString eventId;
    QString sensorId; // object name of the watched sensor
    qint32 activationTime = 0; // seconds in the state before the event fires
    qint32 sensorState = 0;

    Q_DECLARE_RECORD(QAlarmSystemSetSchedulerSensorEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("sensorId", sensorId);
        v("activationTime", activationTime), v("sensorState", sensorState);
    }
};

struct QAlarmSystemSetSchedulerSensorEventRes
{
    Q_DECLARE_RECORD(QAlarmSystemSetSchedulerSensorEventRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemGetSchedulerSensorEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QAlarmSystemGetSchedulerSensorEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QAlarmSystemGetSchedulerSensorEventRes
{
    QString sensors; // XML text of the sensors to choose from
    QString sensorId;
    qint32 activationTime = 0;
    qint32 sensorState = 0;

    Q_DECLARE_RECORD(QAlarmSystemGetSchedulerSensorEventRes)
    template <class V> void fields(V& v)
    {
        v("sensors", sensors), v("sensorId", sensorId), v("activationTime", activationTime);
        v("sensorState", sensorState);
    }
};

// ---- Scheduler sensor temperature event ----

// Bounds are degrees Celsius times 10000; a bound switched off is the int64 extreme below.
constexpr qint64 QAlarmSystemNoUpperBound = std::numeric_limits<qint64>::max();
constexpr qint64 QAlarmSystemNoLowerBound = std::numeric_limits<qint64>::min();

struct QAlarmSystemSetSensorTemperatureEventReq
{
    QString taskId;
    QString eventId;
    QString sensorId;
    qint32 activationTime = 0;
    qint64 upperBound = 0;
    qint64 lowerBound = 0;

    Q_DECLARE_RECORD(QAlarmSystemSetSensorTemperatureEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("sensorId", sensorId);
        v("activationTime", activationTime), v("upperBound", upperBound), v("lowerBound", lowerBound);
    }
};

struct QAlarmSystemSetSensorTemperatureEventRes
{
    Q_DECLARE_RECORD(QAlarmSystemSetSensorTemperatureEventRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemGetSensorTemperatureEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QAlarmSystemGetSensorTemperatureEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QAlarmSystemGetSensorTemperatureEventRes
{
    QString sensors;
    QString sensorId;
    qint32 activationTime = 0;
    qint64 upperBound = 0;
    qint64 lowerBound = 0;

    Q_DECLARE_RECORD(QAlarmSystemGetSensorTemperatureEventRes)
    template <class V> void fields(V& v)
    {
        v("sensors", sensors), v("sensorId", sensorId), v("activationTime", activationTime);
        v("upperBound", upperBound), v("lowerBound", lowerBound);
    }
};

// ---- Scheduler zone event ----

// A state of -1 leaves it out of the condition; both -1 is an item not configured.
struct QAlarmSystemSetSchedulerZoneEventReq
{
    QString taskId;
    QString eventId;
    QString zoneId;
    qint32 activationTime = 0;
    qint32 zoneState = 0;
    qint32 alarmState = 0;

    Q_DECLARE_RECORD(QAlarmSystemSetSchedulerZoneEventReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("eventId", eventId), v("zoneId", zoneId);
        v("activationTime", activationTime), v("zoneState", zoneState), v("alarmState", alarmState);
    }
};

struct QAlarmSystemSetSchedulerZoneEventRes
{
    Q_DECLARE_RECORD(QAlarmSystemSetSchedulerZoneEventRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemGetSchedulerZoneEventReq
{
    QString taskId;
    QString eventId;

    Q_DECLARE_RECORD(QAlarmSystemGetSchedulerZoneEventReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("eventId", eventId); }
};

struct QAlarmSystemGetSchedulerZoneEventRes
{
    QString zones; // XML text of the zones to choose from
    QString zoneId;
    qint32 activationTime = 0;
    qint32 zoneState = 0;
    qint32 alarmState = 0;

    Q_DECLARE_RECORD(QAlarmSystemGetSchedulerZoneEventRes)
    template <class V> void fields(V& v)
    {
        v("zones", zones), v("zoneId", zoneId), v("activationTime", activationTime);
        v("zoneState", zoneState), v("alarmState", alarmState);
    }
};

// ---- Scheduler zone action ----

struct QAlarmSystemSchedulerSetZoneActionReq
{
    QString taskId;
    QString actionId;
    QString zoneId;
    qint32 actionType = 0;
    bool persistent = false; // false: reversed when the scheduler stops the action

    Q_DECLARE_RECORD(QAlarmSystemSchedulerSetZoneActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("zoneId", zoneId), v("actionType", actionType);
        v("persistent", persistent);
    }
};

struct QAlarmSystemSchedulerSetZoneActionRes
{
    Q_DECLARE_RECORD(QAlarmSystemSchedulerSetZoneActionRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemSchedulerGetZoneActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QAlarmSystemSchedulerGetZoneActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QAlarmSystemSchedulerGetZoneActionRes
{
    QString zones;
    QList<QAlarmSystemActionItem> actions; // in ascending code order
    QString zoneId;
    qint32 actionType = 0;
    bool persistent = false;

    Q_DECLARE_RECORD(QAlarmSystemSchedulerGetZoneActionRes)
    template <class V> void fields(V& v)
    {
        v("zones", zones), v("actions", actions), v("zoneId", zoneId), v("actionType", actionType);
        v("persistent", persistent);
    }
};

// ---- Scheduler sensor action ----

struct QAlarmSystemSchedulerSetSensorActionReq
{
    QString taskId;
    QString actionId;
    QString sensorId;
    qint32 actionType = 0;

    Q_DECLARE_RECORD(QAlarmSystemSchedulerSetSensorActionReq)
    template <class V> void fields(V& v)
    {
        v("taskId", taskId), v("actionId", actionId), v("sensorId", sensorId), v("actionType", actionType);
    }
};

struct QAlarmSystemSchedulerSetSensorActionRes
{
    Q_DECLARE_RECORD(QAlarmSystemSchedulerSetSensorActionRes)
    template <class V> void fields(V&) { }
};

struct QAlarmSystemSchedulerGetSensorActionReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QAlarmSystemSchedulerGetSensorActionReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QAlarmSystemSchedulerGetSensorActionRes
{
    QString sensors;
    QList<QAlarmSystemActionItem> actions;
    QString sensorId;
    qint32 actionType = 0;

    Q_DECLARE_RECORD(QAlarmSystemSchedulerGetSensorActionRes)
    template <class V> void fields(V& v)
    {
        v("sensors", sensors), v("actions", actions), v("sensorId", sensorId), v("actionType", actionType);
    }
};

// ---- Message types, in registration order ----

Q_DECLARE_MSG(AlarmSystemZoneNotify, "{F2E410D2-DFE9-4348-B64E-90619DBA9506}", QAlarmSystemZoneNotifyData)
Q_DECLARE_MSG(AlarmSystemSensorNotify, "{58BFD003-60E3-4DC0-B875-2039F59FC321}", QAlarmSystemSensorNotifyData)
Q_DECLARE_MSG(AlarmSystemSensorPropertyNotify, "{C1165A95-8924-41D3-B150-2C2324C5D726}",
    QAlarmSystemSensorPropertyNotifyData)
Q_DECLARE_CMD(AlarmSystemArmZone, "{7DA28B08-55D4-4AFE-93B2-537429EDFD8D}", QAlarmSystemArmZoneReq,
    QAlarmSystemArmZoneRes)
Q_DECLARE_CMD(AlarmSystemBlockZone, "{C990CF52-E5F7-4EB9-8CC2-692AE8E1B091}", QAlarmSystemBlockZoneReq,
    QAlarmSystemBlockZoneRes)
Q_DECLARE_CMD(AlarmSystemClearAlarm, "{BD484395-7E41-453F-8F74-77982F7F2161}", QAlarmSystemClearAlarmReq,
    QAlarmSystemClearAlarmRes)
Q_DECLARE_CMD(AlarmSystemConfirmAlarm, "{863676AF-CEBB-47EC-B039-F8111E173BA6}", QAlarmSystemConfirmAlarmReq,
    QAlarmSystemConfirmAlarmRes)
Q_DECLARE_CMD(AlarmSystemBlockSensor, "{27B9E725-9A8F-4B0F-9362-27D52D15F184}", QAlarmSystemBlockSensorReq,
    QAlarmSystemBlockSensorRes)
Q_DECLARE_CMD(AlarmSystemIsolateSensor, "{D5E3FAAB-137C-4629-93B6-4D6E6E526792}",
    QAlarmSystemIsolateSensorReq, QAlarmSystemIsolateSensorRes)
Q_DECLARE_CMD(AlarmSystemSensorReadTemperature, "{9B65E55A-BE5A-4DDE-99DA-9A695276DDD3}",
    QAlarmSystemSensorReadTemperatureReq, QAlarmSystemSensorReadTemperatureRes)
Q_DECLARE_CMD(AlarmSystemSetSchedulerSensorEvent, "{90F27441-5ACE-421D-B127-9EAC9672FB81}",
    QAlarmSystemSetSchedulerSensorEventReq, QAlarmSystemSetSchedulerSensorEventRes)
Q_DECLARE_CMD(AlarmSystemGetSchedulerSensorEvent, "{AAF91271-52FC-4185-9DF7-6FF0CD282085}",
    QAlarmSystemGetSchedulerSensorEventReq, QAlarmSystemGetSchedulerSensorEventRes)
Q_DECLARE_CMD(AlarmSystemSetSchedulerSensorTemperatureEvent, "{FD02FEA9-84A1-4FB5-88C3-4B2634281858}",
    QAlarmSystemSetSensorTemperatureEventReq, QAlarmSystemSetSensorTemperatureEventRes)
Q_DECLARE_CMD(AlarmSystemGetSchedulerSensorTemperatureEvent, "{270D2C7D-4CD2-4EF5-BBE6-456D1CD23387}",
    QAlarmSystemGetSensorTemperatureEventReq, QAlarmSystemGetSensorTemperatureEventRes)
Q_DECLARE_CMD(AlarmSystemSetSchedulerZoneEvent, "{4670EBFF-C08B-44C9-B641-7E2FFB29097D}",
    QAlarmSystemSetSchedulerZoneEventReq, QAlarmSystemSetSchedulerZoneEventRes)
Q_DECLARE_CMD(AlarmSystemGetSchedulerZoneEvent, "{D1F603C8-2567-468A-BE67-E207E8FB89A0}",
    QAlarmSystemGetSchedulerZoneEventReq, QAlarmSystemGetSchedulerZoneEventRes)
Q_DECLARE_CMD(AlarmSystemSchedulerSetZoneAction, "{080FB996-9AD0-4077-B884-E4EA1EC07A5D}",
    QAlarmSystemSchedulerSetZoneActionReq, QAlarmSystemSchedulerSetZoneActionRes)
Q_DECLARE_CMD(AlarmSystemSchedulerGetZoneAction, "{73F9E48E-EE52-495F-B107-546FE9B51014}",
    QAlarmSystemSchedulerGetZoneActionReq, QAlarmSystemSchedulerGetZoneActionRes)
Q_DECLARE_CMD(AlarmSystemSchedulerSetSensorAction, "{6F63764E-22C7-4F2D-8700-8B2A9E79C48A}",
    QAlarmSystemSchedulerSetSensorActionReq, QAlarmSystemSchedulerSetSensorActionRes)
Q_DECLARE_CMD(AlarmSystemSchedulerGetSensorAction, "{D002C273-350F-4AFB-8D65-538D2F609943}",
    QAlarmSystemSchedulerGetSensorActionReq, QAlarmSystemSchedulerGetSensorActionRes)

// Registers the twenty types above, in that order; the registry keeps a first registration.
void registerAlarmSystemMessages(IfIoManager* manager);
