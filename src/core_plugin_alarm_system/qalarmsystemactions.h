#pragma once

#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifscheduleraction.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// "Change zone state": arms, disarms, force-arms or force-disarms one zone of an alarm panel, or
// confirms its alarm. A non-persistent change is undone when the task's actions stop. The zone turns
// each call into a panel command; the action never looks at the outcome.
class QSchedulerZoneAction final : public IfSchedulerAction
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerZoneAction)

public:
    QSchedulerZoneAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerZoneAction() override;
    QSchedulerZoneAction(const QSchedulerZoneAction&) = delete;
    QSchedulerZoneAction& operator=(const QSchedulerZoneAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void readSettings();
    void writeSettings();
    void connectZone();
    // The arm command of one row of the table (on, force); nothing without a zone.
    void arm(bool on, bool force);

    IfApp* const m_app;
    IfSettings* const m_settings;
    const QString m_id;
    IfAlarmSystemZone* m_zone = nullptr; // one reference held while found
    QString m_zoneId;
    qint32 m_actionType = -1;
    bool m_persistent = false;
    QMap<int, QString> m_actionNames;
};

// "Block sensor": blocks one sensor of an alarm panel for a while or permanently.
class QSchedulerSensorAction final : public IfSchedulerAction
{
    Q_DECLARE_TR_FUNCTIONS(QSchedulerSensorAction)

public:
    QSchedulerSensorAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerSensorAction() override;
    QSchedulerSensorAction(const QSchedulerSensorAction&) = delete;
    QSchedulerSensorAction& operator=(const QSchedulerSensorAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override { }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void readSettings();
    void writeSettings();
    void connectSensor();

    IfApp* const m_app;
    IfSettings* const m_settings;
    const QString m_id;
    IfAlarmSystemSensor* m_sensor = nullptr; // one reference held while found
    QString m_sensorId;
    qint32 m_actionType = -1;
    QMap<int, QString> m_actionNames;
};

// Add the category "AlarmSystem" (once) and the action types "SchedulerZoneAction" and
// "SchedulerSensorAction"; each returns whether its type was registered.
bool registerSchedulerZoneAction(IfApp* app);
bool registerSchedulerSensorAction(IfApp* app);
