#include "scheduler/qalarmsystemschedulerforms.h"

#include <QtCore/QCoreApplication>

#include <cmath>

namespace AlarmSystemSchedulerForms {

namespace {

QString sensorText(const char* text) { return QCoreApplication::translate("QSchedulerSensorEventConfigView", text); }
QString zoneText(const char* text) { return QCoreApplication::translate("QSchedulerZoneEventConfigView", text); }

} // namespace

QList<Entry> sensorStates()
{
    return {
        { sensorText("Sensor alarm"), 5 },
        { sensorText("Fire alarm"), 11 },
        { sensorText("Sensor tamper alarm"), 6 },
        { sensorText("Sensor violation"), 3 },
        { sensorText("Sensor tamper"), 4 },
        { sensorText("Temporary blocked"), 1 },
        { sensorText("Blocked permanently"), 2 },
        { sensorText("Alarm memory"), 7 },
        { sensorText("Tamper alarm memory"), 8 },
        { sensorText("Sensor trouble"), 9 },
        { sensorText("Sensor test"), 10 },
        { sensorText("Sensor service"), 12 },
        { sensorText("Sensor ok"), 0 },
    };
}

QList<Entry> zoneArmingStates()
{
    return {
        { zoneText("None"), -1 },
        { zoneText("Armed"), 1 },
        { zoneText("Time to enter"), 2 },
        { zoneText("Time to exit"), 3 },
        { zoneText("Disarmed"), 0 },
    };
}

QList<Entry> zoneAlarmStates()
{
    // "Alarms blocked" has no state of its own: it shares "Zone blocked"'s value, so a reload shows
    // "Zone blocked".
    return {
        { zoneText("None"), -1 },
        { zoneText("Zone alarm"), 3 },
        { zoneText("Fire alarm"), 4 },
        { zoneText("Sensors violated"), 2 },
        { zoneText("Zone blocked"), 1 },
        { zoneText("Alarm memory"), 5 },
        { zoneText("Fire alarm memory"), 6 },
        { zoneText("Alarms blocked"), 1 },
        { zoneText("No alarm"), 0 },
    };
}

int indexOf(const QList<Entry>& entries, qint32 value)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value)
            return i;
    }
    return -1;
}

qint32 valueAt(const QList<Entry>& entries, int index)
{
    return index >= 0 && index < entries.size() ? entries[index].value : 0;
}

double fieldTemperature(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double held = qBound(-TemperatureLimit, value, TemperatureLimit);
    // The same rounding as the decimal field's own.
    return QString::number(held, 'f', 1).toDouble();
}

qint64 boundOf(double temperature)
{
    return qint64(std::floor(fieldTemperature(temperature) * BoundScale + 0.5));
}

void apply(SensorEventForm& form, const QAlarmSystemGetSchedulerSensorEventRes& res)
{
    form.objects = res.sensors;
    form.objectId = res.sensorId;
    form.stateIndex = indexOf(sensorStates(), res.sensorState);
    form.activationTime = res.activationTime;
}

void apply(TemperatureEventForm& form, const QAlarmSystemGetSensorTemperatureEventRes& res)
{
    form.objects = res.sensors;
    form.objectId = res.sensorId;
    form.lowerChecked = res.lowerBound > NoLowerBound;
    form.lower = form.lowerChecked ? fieldTemperature(double(res.lowerBound) / BoundScale) : 0;
    form.upperChecked = res.upperBound < NoUpperBound;
    form.upper = form.upperChecked ? fieldTemperature(double(res.upperBound) / BoundScale) : 0;
    form.activationTime = res.activationTime;
}

void apply(ZoneEventForm& form, const QAlarmSystemGetSchedulerZoneEventRes& res)
{
    form.objects = res.zones;
    form.objectId = res.zoneId;
    form.armingIndex = indexOf(zoneArmingStates(), res.zoneState);
    form.alarmIndex = indexOf(zoneAlarmStates(), res.alarmState);
    form.activationTime = res.activationTime;
}

namespace {

void applyActions(ActionForm& form, const QList<QAlarmSystemActionItem>& actions, qint32 type)
{
    form.actions.clear();
    for (const QAlarmSystemActionItem& action : actions)
        form.actions.append({ action.name, action.type });
    form.actionIndex = indexOf(form.actions, type);
}

} // namespace

void apply(ActionForm& form, const QAlarmSystemSchedulerGetZoneActionRes& res)
{
    form.objects = res.zones;
    form.objectId = res.zoneId;
    applyActions(form, res.actions, res.actionType);
    form.persistent = res.persistent;
}

void apply(ActionForm& form, const QAlarmSystemSchedulerGetSensorActionRes& res)
{
    form.objects = res.sensors;
    form.objectId = res.sensorId;
    applyActions(form, res.actions, res.actionType);
}

QAlarmSystemSetSchedulerSensorEventReq request(const SensorEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId)
{
    QAlarmSystemSetSchedulerSensorEventReq req;
    req.taskId = taskId;
    req.eventId = eventId;
    req.sensorId = objectId;
    req.activationTime = form.activationTime;
    req.sensorState = valueAt(sensorStates(), form.stateIndex);
    return req;
}

QAlarmSystemSetSensorTemperatureEventReq request(const TemperatureEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId)
{
    QAlarmSystemSetSensorTemperatureEventReq req;
    req.taskId = taskId;
    req.eventId = eventId;
    req.sensorId = objectId;
    req.activationTime = form.activationTime;
    req.lowerBound = form.lowerChecked ? boundOf(form.lower) : NoLowerBound;
    req.upperBound = form.upperChecked ? boundOf(form.upper) : NoUpperBound;
    return req;
}

QAlarmSystemSetSchedulerZoneEventReq request(const ZoneEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId)
{
    QAlarmSystemSetSchedulerZoneEventReq req;
    req.taskId = taskId;
    req.eventId = eventId;
    req.zoneId = objectId;
    req.activationTime = form.activationTime;
    req.zoneState = valueAt(zoneArmingStates(), form.armingIndex);
    req.alarmState = valueAt(zoneAlarmStates(), form.alarmIndex);
    return req;
}

QAlarmSystemSchedulerSetZoneActionReq zoneActionRequest(const ActionForm& form, const QString& taskId,
    const QString& actionId, const QString& objectId)
{
    QAlarmSystemSchedulerSetZoneActionReq req;
    req.taskId = taskId;
    req.actionId = actionId;
    req.zoneId = objectId;
    req.actionType = valueAt(form.actions, form.actionIndex);
    req.persistent = form.persistent;
    return req;
}

QAlarmSystemSchedulerSetSensorActionReq sensorActionRequest(const ActionForm& form, const QString& taskId,
    const QString& actionId, const QString& objectId)
{
    QAlarmSystemSchedulerSetSensorActionReq req;
    req.taskId = taskId;
    req.actionId = actionId;
    req.sensorId = objectId;
    req.actionType = valueAt(form.actions, form.actionIndex);
    return req;
}

} // namespace AlarmSystemSchedulerForms
