#pragma once

#include "scheduler/qalarmsystemscheduleritemview.h"

// "SchedulerSensorActionConfigView": the sensor action: a sensor and one of the blocking actions
// the engine offers.
class QSchedulerSensorActionConfigView : public QAlarmSystemSchedulerItemView
{
    Q_OBJECT

public:
    QSchedulerSensorActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    AlarmSystemSchedulerForms::ActionForm form() const;
    void showForm(const AlarmSystemSchedulerForms::ActionForm& form);

    QComboBox* actionBox() const { return m_action; }

public slots:
    void accept() override;

private:
    QComboBox* m_action = nullptr;
};
