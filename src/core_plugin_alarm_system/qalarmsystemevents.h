#pragma once

#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifalarmsystemzone.h"
#include "tasks/qcoretask.h"
#include "scheduler/items/qschedulerdeviceevent.h"

#include <QtCore/QCoreApplication>

// The states of alarm-panel objects as scheduler events and conditions. Each becomes active once its
// condition has been found true and the activation time has passed, and inactive as soon as it is
// found false. Notifications arrive queued on the item's scheduler ("mainThread"), the delay is a task
// there, so nothing here takes a lock.

// A zone's arm state and alarm state (-1 for either: any).
class QSchedulerZoneEvent final : public QSchedulerDeviceEvent
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerZoneEvent)

public:
    QSchedulerZoneEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerZoneEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void connectZone();
    bool matches() const;
    void activated() override;
    void notified() override;

    QIfPtr<IfAlarmSystemZone> m_zone;
    QString m_zoneId;
    qint32 m_alarmState = -1;
    qint32 m_zoneState = -1;
};

// A sensor's state.
class QSchedulerSensorEvent final : public QSchedulerDeviceEvent
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerSensorEvent)

public:
    QSchedulerSensorEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerSensorEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void connectSensor();
    void activated() override;
    void notified() override;

    QIfPtr<IfAlarmSystemSensor> m_sensor;
    QString m_sensorId;
    qint32 m_sensorState = 5;
};

// The temperature a sensor reports, strictly between two bounds (ten-thousandths of a degree).
class QSchedulerSensorTemperatureEvent final : public QSchedulerDeviceEvent
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerSensorTemperatureEvent)

public:
    QSchedulerSensorTemperatureEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerSensorTemperatureEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void connectSensor();
    void setBounds(qint64 upper, qint64 lower);
    bool inRange() const;
    void activated() override;
    void notified() override;
    void activate();

    QIfPtr<IfAlarmSystemSensor> m_sensor;
    QString m_sensorId;
    qint64 m_upperBound;
    qint64 m_lowerBound;
    double m_upperDegrees = 0;
    double m_lowerDegrees = 0;
    // Bound once: a run already waiting stays waiting when another is scheduled.
    QCoreTask m_activation;
};

// Each adds the category "AlarmSystem" (once) and its class as an event and as a condition.
bool registerSchedulerZoneEvent(IfApp* app);
bool registerSchedulerSensorEvent(IfApp* app);
bool registerSchedulerSensorTemperatureEvent(IfApp* app);
