#pragma once

#include "qlprscheduleritemview.h"

class QLineEdit;

// "LprSchedulerEventConfig": the scheduler's "LPR event" item: a licence-number fragment, a device
// and camera ("All" for any), a direction and a car status a recognised plate must match.
class QLprSchedulerEventConfigView : public QLprSchedulerItemView
{
    Q_OBJECT

public:
    QLprSchedulerEventConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QLprSchedulerEventConfigView() override;

    void load() override;
    // The form from a Get answer, as load fills it.
    void showConfig(const QGetLprSchedulerEventRes& res);

    QLineEdit* licenceNumberEdit() const { return m_licence; }
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* statusBox() const { return m_status; }

public slots:
    void accept() override;

private:
    QLineEdit* m_licence = nullptr;
    QComboBox* m_direction = nullptr;
    QComboBox* m_status = nullptr;
};
