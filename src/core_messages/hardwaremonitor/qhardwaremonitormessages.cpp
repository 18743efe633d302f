#include "qhardwaremonitormessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("hardware_monitor_messages")

Q_DEFINE_RECORD(QHardwareMonitorLimits)
Q_DEFINE_RECORD(QHardwareMonitorSensorValue)
Q_DEFINE_RECORD(QHardwareMonitorGetLimitsReq)
Q_DEFINE_RECORD(QHardwareMonitorGetLimitsRes)
Q_DEFINE_RECORD(QHardwareMonitorSetLimitsReq)
Q_DEFINE_RECORD(QHardwareMonitorSetLimitsRes)
Q_DEFINE_RECORD(QHardwareMonitorGetSensorValuesReq)
Q_DEFINE_RECORD(QHardwareMonitorGetSensorValuesRes)

Q_DEFINE_CMD(HardwareMonitorGetLimits, 0)
Q_DEFINE_CMD(HardwareMonitorSetLimits, 0)
Q_DEFINE_CMD(HardwareMonitorGetSensorValues, 0)

void registerHardwareMonitorMessages(IfIoManager* manager)
{
    qRegisterMessages<QHardwareMonitorGetLimits, QHardwareMonitorSetLimits, QHardwareMonitorGetSensorValues>(manager);
}
