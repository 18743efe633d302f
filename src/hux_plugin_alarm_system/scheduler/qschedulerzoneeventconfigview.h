#pragma once

#include "scheduler/qalarmsystemscheduleritemview.h"

// "SchedulerZoneEventConfigView": the zone-state event and condition: a zone, its arming and alarm
// states ("None" for either one left out) and how long.
class QSchedulerZoneEventConfigView : public QAlarmSystemSchedulerItemView
{
    Q_OBJECT

public:
    QSchedulerZoneEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    AlarmSystemSchedulerForms::ZoneEventForm form() const;
    void showForm(const AlarmSystemSchedulerForms::ZoneEventForm& form);

    QComboBox* armingStateBox() const { return m_arming; }
    QComboBox* alarmStateBox() const { return m_alarm; }
    QSpinBox* activateAfterBox() const { return m_activateAfter; }

public slots:
    void accept() override;

private:
    QComboBox* m_arming = nullptr;
    QComboBox* m_alarm = nullptr;
    QSpinBox* m_activateAfter = nullptr;
};
