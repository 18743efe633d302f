// The alarm-system item dialogs' form states over what a scheduler (maybe a remote server's) may
// answer: each of the five Get responses decoded from arbitrary bytes, applied to its form, and the
// form's Set request made from it. The indices a form keeps are -1 or inside their lists, the
// temperature fields stay within the dialog's range, and a request's bounds are the extremes exactly
// when their check boxes are off.
// Input: the first byte picks the response (modulo 5); the rest is its binary form.

#include "scheduler/qalarmsystemschedulerforms.h"

#include "qassert.h"
#include "qbinio.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

namespace F = AlarmSystemSchedulerForms;

void check(bool ok)
{
    if (!ok)
        abort();
}

bool indexFits(int index, int size) { return index == -1 || (index >= 0 && index < size); }

template <class Res> bool decode(const QByteArray& bytes, Res* res)
{
    QBinIoReader reader(bytes);
    return qBinRead(reader, *res);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QString task = QStringLiteral("t");
    const QString item = QStringLiteral("i");
    switch (data[0] % 5) {
    case 0: {
        QAlarmSystemGetSchedulerSensorEventRes res;
        decode(bytes, &res);
        F::SensorEventForm form;
        F::apply(form, res);
        check(indexFits(form.stateIndex, F::sensorStates().size()));
        const auto req = F::request(form, task, item, form.objectId);
        check(form.stateIndex >= 0 ? req.sensorState == res.sensorState : req.sensorState == 0);
        break;
    }
    case 1: {
        QAlarmSystemGetSensorTemperatureEventRes res;
        decode(bytes, &res);
        F::TemperatureEventForm form;
        F::apply(form, res);
        for (double v : { form.lower, form.upper })
            check(std::isfinite(v) && std::fabs(v) <= F::TemperatureLimit);
        const auto req = F::request(form, task, item, form.objectId);
        check(!form.lowerChecked || std::llabs(req.lowerBound) <= qint64(F::TemperatureLimit * F::BoundScale));
        check(!form.upperChecked || std::llabs(req.upperBound) <= qint64(F::TemperatureLimit * F::BoundScale));
        check(form.lowerChecked || req.lowerBound == F::NoLowerBound);
        check(form.upperChecked || req.upperBound == F::NoUpperBound);
        // A second load of the written bounds shows the same fields.
        QAlarmSystemGetSensorTemperatureEventRes again = res;
        again.lowerBound = req.lowerBound;
        again.upperBound = req.upperBound;
        F::TemperatureEventForm reloaded;
        F::apply(reloaded, again);
        check(reloaded.lowerChecked == form.lowerChecked && reloaded.upperChecked == form.upperChecked);
        check(reloaded.lower == form.lower && reloaded.upper == form.upper);
        break;
    }
    case 2: {
        QAlarmSystemGetSchedulerZoneEventRes res;
        decode(bytes, &res);
        F::ZoneEventForm form;
        F::apply(form, res);
        check(indexFits(form.armingIndex, F::zoneArmingStates().size()));
        check(indexFits(form.alarmIndex, F::zoneAlarmStates().size()));
        const auto req = F::request(form, task, item, form.objectId);
        check(form.armingIndex >= 0 ? req.zoneState == res.zoneState : req.zoneState == 0);
        check(form.alarmIndex >= 0 ? req.alarmState == res.alarmState : req.alarmState == 0);
        break;
    }
    case 3: {
        QAlarmSystemSchedulerGetZoneActionRes res;
        decode(bytes, &res);
        F::ActionForm form;
        F::apply(form, res);
        check(form.actions.size() == res.actions.size());
        check(indexFits(form.actionIndex, form.actions.size()));
        const auto req = F::zoneActionRequest(form, task, item, form.objectId);
        check(form.actionIndex >= 0 ? req.actionType == res.actionType : req.actionType == 0);
        check(req.persistent == res.persistent);
        break;
    }
    default: {
        QAlarmSystemSchedulerGetSensorActionRes res;
        decode(bytes, &res);
        F::ActionForm form;
        F::apply(form, res);
        check(indexFits(form.actionIndex, form.actions.size()));
        const auto req = F::sensorActionRequest(form, task, item, form.objectId);
        check(form.actionIndex >= 0 ? req.actionType == res.actionType : req.actionType == 0);
        check(req.sensorId == res.sensorId);
        break;
    }
    }
    return 0;
}
