#pragma once

// The hardware monitor family ("PC health"): how often a computer of the installation checks its
// hardware, its alarm limits and its current sensor readings. Answered by the servers' hardware
// monitor objects, which measure and raise the alarms; this side passes everything through. XML
// prefix "hardware_monitor_messages". Nothing in common with the hardware manager's family.

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// Temperatures in °C, disk sizes in MB.
struct QHardwareMonitorLimits
{
    qint32 hddMaxTemp = 0;
    qint32 gpuMaxTemp = 0;
    qint32 cpuMaxTemp = 0;
    qint32 minDiskSize = 0;
    qint32 minFreeSpace = 0;

    Q_DECLARE_RECORD(QHardwareMonitorLimits)
    template <class V> void fields(V& v)
    {
        v("hddMaxTemp", hddMaxTemp), v("gpuMaxTemp", gpuMaxTemp), v("cpuMaxTemp", cpuMaxTemp);
        v("minDiskSize", minDiskSize), v("minFreeSpace", minFreeSpace);
    }
};

// One reading. sensorType 0 temperature, 1 fan, 2 free disk space, 3 load (others occur on the
// wire); value in hundredths of °C, rpm or percent, free space in whole MB.
struct QHardwareMonitorSensorValue
{
    qint32 hardwareType = 0;
    qint32 sensorType = 0;
    QString sourceName;
    qint64 value = 0;
    bool alarm = false;

    Q_DECLARE_RECORD(QHardwareMonitorSensorValue)
    template <class V> void fields(V& v)
    {
        v("hardwareType", hardwareType), v("sensorType", sensorType), v("sourceName", sourceName);
        v("value", value), v("alarm", alarm);
    }
};

struct QHardwareMonitorGetLimitsReq
{
    Q_DECLARE_RECORD(QHardwareMonitorGetLimitsReq)
    template <class V> void fields(V&) { }
};

// timeInterval: seconds between the monitored computer's checks; 0 is monitoring off.
struct QHardwareMonitorGetLimitsRes
{
    qint32 timeInterval = 0;
    QHardwareMonitorLimits limits;

    Q_DECLARE_RECORD(QHardwareMonitorGetLimitsRes)
    template <class V> void fields(V& v) { v("timeInterval", timeInterval), v("limits", limits); }
};

struct QHardwareMonitorSetLimitsReq
{
    qint32 timeInterval = 0;
    QHardwareMonitorLimits limits;

    Q_DECLARE_RECORD(QHardwareMonitorSetLimitsReq)
    template <class V> void fields(V& v) { v("timeInterval", timeInterval), v("limits", limits); }
};

struct QHardwareMonitorSetLimitsRes
{
    Q_DECLARE_RECORD(QHardwareMonitorSetLimitsRes)
    template <class V> void fields(V&) { }
};

struct QHardwareMonitorGetSensorValuesReq
{
    Q_DECLARE_RECORD(QHardwareMonitorGetSensorValuesReq)
    template <class V> void fields(V&) { }
};

struct QHardwareMonitorGetSensorValuesRes
{
    QList<QHardwareMonitorSensorValue> values;

    Q_DECLARE_RECORD(QHardwareMonitorGetSensorValuesRes)
    template <class V> void fields(V& v) { v("values", values); }
};

Q_DECLARE_CMD(HardwareMonitorGetLimits, "{35E6BA06-77E3-48B8-B26C-DEDFA60923F1}", QHardwareMonitorGetLimitsReq,
    QHardwareMonitorGetLimitsRes)
Q_DECLARE_CMD(HardwareMonitorSetLimits, "{DF3290E4-1D66-42F7-8622-61FA79C097F1}", QHardwareMonitorSetLimitsReq,
    QHardwareMonitorSetLimitsRes)
Q_DECLARE_CMD(HardwareMonitorGetSensorValues, "{A78F3D33-676D-4F85-8C37-E888B8EA7753}",
    QHardwareMonitorGetSensorValuesReq, QHardwareMonitorGetSensorValuesRes)

// Registers the three commands in the order above.
void registerHardwareMonitorMessages(IfIoManager* manager);
