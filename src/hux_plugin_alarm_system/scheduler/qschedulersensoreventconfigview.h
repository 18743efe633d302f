#pragma once

#include "scheduler/qalarmsystemscheduleritemview.h"

// "SchedulerSensorEventConfigView": the sensor-state event and condition: a sensor, the state it
// must be in and how long.
class QSchedulerSensorEventConfigView : public QAlarmSystemSchedulerItemView
{
    Q_OBJECT

public:
    QSchedulerSensorEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    AlarmSystemSchedulerForms::SensorEventForm form() const;
    void showForm(const AlarmSystemSchedulerForms::SensorEventForm& form);

    QComboBox* stateBox() const { return m_state; }
    QSpinBox* activateAfterBox() const { return m_activateAfter; }

public slots:
    void accept() override;

private:
    QComboBox* m_state = nullptr;
    QSpinBox* m_activateAfter = nullptr;
};
