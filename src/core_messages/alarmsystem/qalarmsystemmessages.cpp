#include "qalarmsystemmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("alarm_system_messages")

Q_DEFINE_RECORD(QAlarmSystemActionItem)
Q_DEFINE_RECORD(QAlarmSystemSensorProperty)
Q_DEFINE_RECORD(QAlarmSystemZoneNotifyData)
Q_DEFINE_RECORD(QAlarmSystemSensorNotifyData)
Q_DEFINE_RECORD(QAlarmSystemSensorPropertyNotifyData)
Q_DEFINE_RECORD(QAlarmSystemArmZoneReq)
Q_DEFINE_RECORD(QAlarmSystemArmZoneRes)
Q_DEFINE_RECORD(QAlarmSystemBlockZoneReq)
Q_DEFINE_RECORD(QAlarmSystemBlockZoneRes)
Q_DEFINE_RECORD(QAlarmSystemClearAlarmReq)
Q_DEFINE_RECORD(QAlarmSystemClearAlarmRes)
Q_DEFINE_RECORD(QAlarmSystemConfirmAlarmReq)
Q_DEFINE_RECORD(QAlarmSystemConfirmAlarmRes)
Q_DEFINE_RECORD(QAlarmSystemBlockSensorReq)
Q_DEFINE_RECORD(QAlarmSystemBlockSensorRes)
Q_DEFINE_RECORD(QAlarmSystemIsolateSensorReq)
Q_DEFINE_RECORD(QAlarmSystemIsolateSensorRes)
Q_DEFINE_RECORD(QAlarmSystemSensorReadTemperatureReq)
Q_DEFINE_RECORD(QAlarmSystemSensorReadTemperatureRes)
Q_DEFINE_RECORD(QAlarmSystemSetSchedulerSensorEventReq)
Q_DEFINE_RECORD(QAlarmSystemSetSchedulerSensorEventRes)
Q_DEFINE_RECORD(QAlarmSystemGetSchedulerSensorEventReq)
Q_DEFINE_RECORD(QAlarmSystemGetSchedulerSensorEventRes)
Q_DEFINE_RECORD(QAlarmSystemSetSensorTemperatureEventReq)
Q_DEFINE_RECORD(QAlarmSystemSetSensorTemperatureEventRes)
Q_DEFINE_RECORD(QAlarmSystemGetSensorTemperatureEventReq)
Q_DEFINE_RECORD(QAlarmSystemGetSensorTemperatureEventRes)
Q_DEFINE_RECORD(QAlarmSystemSetSchedulerZoneEventReq)
Q_DEFINE_RECORD(QAlarmSystemSetSchedulerZoneEventRes)
Q_DEFINE_RECORD(QAlarmSystemGetSchedulerZoneEventReq)
Q_DEFINE_RECORD(QAlarmSystemGetSchedulerZoneEventRes)
Q_DEFINE_RECORD(QAlarmSystemSchedulerSetZoneActionReq)
Q_DEFINE_RECORD(QAlarmSystemSchedulerSetZoneActionRes)
Q_DEFINE_RECORD(QAlarmSystemSchedulerGetZoneActionReq)
Q_DEFINE_RECORD(QAlarmSystemSchedulerGetZoneActionRes)
Q_DEFINE_RECORD(QAlarmSystemSchedulerSetSensorActionReq)
Q_DEFINE_RECORD(QAlarmSystemSchedulerSetSensorActionRes)
Q_DEFINE_RECORD(QAlarmSystemSchedulerGetSensorActionReq)
Q_DEFINE_RECORD(QAlarmSystemSchedulerGetSensorActionRes)

Q_DEFINE_MSG(AlarmSystemZoneNotify)
Q_DEFINE_MSG(AlarmSystemSensorNotify)
Q_DEFINE_MSG(AlarmSystemSensorPropertyNotify)
// Device operations: the audit records what was asked (arm or disarm, block or unblock ...).
Q_DEFINE_CMD_AUDIT(AlarmSystemArmZone, 2, request.on ? 1 : 0)
Q_DEFINE_CMD_AUDIT(AlarmSystemBlockZone, 2, request.block ? 1 : 0)
Q_DEFINE_CMD(AlarmSystemClearAlarm, 2)
Q_DEFINE_CMD(AlarmSystemConfirmAlarm, 2)
Q_DEFINE_CMD_AUDIT(AlarmSystemBlockSensor, 2, request.block ? 1 : 0)
Q_DEFINE_CMD_AUDIT(AlarmSystemIsolateSensor, 2, request.isolate ? 1 : 0)
Q_DEFINE_CMD(AlarmSystemSensorReadTemperature, 0)
Q_DEFINE_CMD(AlarmSystemSetSchedulerSensorEvent, 1)
Q_DEFINE_CMD(AlarmSystemGetSchedulerSensorEvent, 0)
Q_DEFINE_CMD(AlarmSystemSetSchedulerSensorTemperatureEvent, 0)
Q_DEFINE_CMD(AlarmSystemGetSchedulerSensorTemperatureEvent, 0)
Q_DEFINE_CMD(AlarmSystemSetSchedulerZoneEvent, 1)
Q_DEFINE_CMD(AlarmSystemGetSchedulerZoneEvent, 0)
Q_DEFINE_CMD(AlarmSystemSchedulerSetZoneAction, 1)
Q_DEFINE_CMD(AlarmSystemSchedulerGetZoneAction, 0)
Q_DEFINE_CMD(AlarmSystemSchedulerSetSensorAction, 1)
Q_DEFINE_CMD(AlarmSystemSchedulerGetSensorAction, 0)

void registerAlarmSystemMessages(IfIoManager* manager)
{
    qRegisterMessages<QAlarmSystemZoneNotify, QAlarmSystemSensorNotify, QAlarmSystemSensorPropertyNotify,
        QAlarmSystemArmZone, QAlarmSystemBlockZone, QAlarmSystemClearAlarm, QAlarmSystemConfirmAlarm,
        QAlarmSystemBlockSensor, QAlarmSystemIsolateSensor, QAlarmSystemSensorReadTemperature,
        QAlarmSystemSetSchedulerSensorEvent, QAlarmSystemGetSchedulerSensorEvent,
        QAlarmSystemSetSchedulerSensorTemperatureEvent, QAlarmSystemGetSchedulerSensorTemperatureEvent,
        QAlarmSystemSetSchedulerZoneEvent, QAlarmSystemGetSchedulerZoneEvent,
        QAlarmSystemSchedulerSetZoneAction, QAlarmSystemSchedulerGetZoneAction,
        QAlarmSystemSchedulerSetSensorAction, QAlarmSystemSchedulerGetSensorAction>(manager);
}
