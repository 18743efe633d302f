#pragma once

#include "scheduler/qalarmsystemscheduleritemview.h"

class QCheckBox;
class QDoubleSpinBox;

// "SchedulerSensorTemperatureEventConfigView": the temperature event and condition: a sensor, a
// temperature above and/or below which it holds, and how long. OK without any bound is refused.
class QSchedulerSensorTemperatureEventConfigView : public QAlarmSystemSchedulerItemView
{
    Q_OBJECT

public:
    QSchedulerSensorTemperatureEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent = nullptr);

    void load() override;
    AlarmSystemSchedulerForms::TemperatureEventForm form() const;
    void showForm(const AlarmSystemSchedulerForms::TemperatureEventForm& form);

    QCheckBox* lowerBoundBox() const { return m_lowerCheck; }
    QDoubleSpinBox* lowerBoundSpinBox() const { return m_lower; }
    QCheckBox* upperBoundBox() const { return m_upperCheck; }
    QDoubleSpinBox* upperBoundSpinBox() const { return m_upper; }
    QSpinBox* activationTimeBox() const { return m_activation; }

public slots:
    void accept() override;

private:
    QDoubleSpinBox* temperatureBox(const char* name);

    QCheckBox* m_lowerCheck = nullptr;
    QDoubleSpinBox* m_lower = nullptr;
    QCheckBox* m_upperCheck = nullptr;
    QDoubleSpinBox* m_upper = nullptr;
    QSpinBox* m_activation = nullptr;
};
