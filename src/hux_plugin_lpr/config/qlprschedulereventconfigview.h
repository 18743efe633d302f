#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "qlprschedulerdevices.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QToolButton;

// "LprSchedulerEventConfig": the scheduler's "LPR event" item: a licence-number fragment, a device
// and camera ("All" for any), a direction and a car status a recognised plate must match.
class QLprSchedulerEventConfigView : public QSchedulerItemConfigView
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
    QComboBox* deviceBox() const { return m_device; }
    QComboBox* cameraBox() const { return m_camera; }
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* statusBox() const { return m_status; }
    QToolButton* remoteElementButton() const { return m_remote; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void deviceIndexChanged(int index);

private:
    QLprSchedulerDevices m_devices;
    QLineEdit* m_licence = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_camera = nullptr;
    QComboBox* m_direction = nullptr;
    QComboBox* m_status = nullptr;
    QToolButton* m_remote = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
