#pragma once

#include "scheduler/qalarmsystemscheduleritemview.h"

class QCheckBox;

// "SchedulerZoneActionConfigView": the zone action: a zone, one of the actions the engine offers
// and whether the change stays when the task ends.
class QSchedulerZoneActionConfigView : public QAlarmSystemSchedulerItemView
{
    Q_OBJECT

public:
    QSchedulerZoneActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    AlarmSystemSchedulerForms::ActionForm form() const;
    void showForm(const AlarmSystemSchedulerForms::ActionForm& form);

    QComboBox* actionBox() const { return m_action; }
    QCheckBox* persistentBox() const { return m_persistent; }

public slots:
    void accept() override;

private:
    QComboBox* m_action = nullptr;
    QCheckBox* m_persistent = nullptr;
};
