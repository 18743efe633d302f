#pragma once

#include "alarmsystem/qalarmsystemmessages.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <limits>

// What the five scheduler item dialogs of the alarm-system items hold, without their widgets: how a
// Get answer fills a form and how a form fills the Set request. The dialogs show these states; the
// fuzz target drives them with hostile answers.
namespace AlarmSystemSchedulerForms {

constexpr qint64 NoLowerBound = std::numeric_limits<qint64>::min();
constexpr qint64 NoUpperBound = std::numeric_limits<qint64>::max();
// Temperature bounds travel in 1/10000 degree Celsius.
constexpr double BoundScale = 10000.0;
// The range of the dialog's temperature fields.
constexpr double TemperatureLimit = 1000000.0;

// One entry of a value list: the text shown and the value kept as its data.
struct Entry
{
    QString text;
    qint32 value = 0;
};

// The fixed lists, in display order, their texts translated in the given dialog's context.
QList<Entry> sensorStates();
QList<Entry> zoneArmingStates();
QList<Entry> zoneAlarmStates();

// The index of the first entry holding value; -1 (no selection) when none does.
int indexOf(const QList<Entry>& entries, qint32 value);
// The value of the entry at index; 0 for no selection or an index outside the list.
qint32 valueAt(const QList<Entry>& entries, int index);
// A temperature as the dialog's field shows it: within the field's range, one decimal.
double fieldTemperature(double value);
// A field's temperature as a bound: times 10000, halves rounded toward positive infinity.
qint64 boundOf(double temperature);

struct SensorEventForm
{
    QString objects;
    QString objectId;
    int stateIndex = 0;
    qint32 activationTime = 0;
};

struct TemperatureEventForm
{
    QString objects;
    QString objectId;
    bool lowerChecked = true;
    double lower = 0;
    bool upperChecked = true;
    double upper = 0;
    qint32 activationTime = 0;
    // OK is refused without any bound.
    bool isValid() const { return lowerChecked || upperChecked; }
};

struct ZoneEventForm
{
    QString objects;
    QString objectId;
    int armingIndex = 0;
    int alarmIndex = 0;
    qint32 activationTime = 0;
};

struct ActionForm
{
    QString objects;
    QString objectId;
    QList<Entry> actions;
    int actionIndex = -1;
    bool persistent = false;
};

// The answer of a successful Get into the form; everything the answer carries replaces the form's.
void apply(SensorEventForm& form, const QAlarmSystemGetSchedulerSensorEventRes& res);
void apply(TemperatureEventForm& form, const QAlarmSystemGetSensorTemperatureEventRes& res);
void apply(ZoneEventForm& form, const QAlarmSystemGetSchedulerZoneEventRes& res);
void apply(ActionForm& form, const QAlarmSystemSchedulerGetZoneActionRes& res);
void apply(ActionForm& form, const QAlarmSystemSchedulerGetSensorActionRes& res);

// The Set request of a form; the object id is the one the dialog's object list has selected.
QAlarmSystemSetSchedulerSensorEventReq request(const SensorEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId);
QAlarmSystemSetSensorTemperatureEventReq request(const TemperatureEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId);
QAlarmSystemSetSchedulerZoneEventReq request(const ZoneEventForm& form, const QString& taskId,
    const QString& eventId, const QString& objectId);
QAlarmSystemSchedulerSetZoneActionReq zoneActionRequest(const ActionForm& form, const QString& taskId,
    const QString& actionId, const QString& objectId);
QAlarmSystemSchedulerSetSensorActionReq sensorActionRequest(const ActionForm& form, const QString& taskId,
    const QString& actionId, const QString& objectId);

} // namespace AlarmSystemSchedulerForms
