#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "qlprschedulerdevices.h"

class QComboBox;
class QDialogButtonBox;
class QToolButton;

// "LprSchedulerActionConfig": the scheduler's "Activate LPR" action: the device and the one camera on
// which it starts plate recognition.
class QLprSchedulerActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QLprSchedulerActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QLprSchedulerActionConfigView() override;

    void load() override;
    void showConfig(const QLprGetSchedulerActionRes& res);

    QComboBox* deviceBox() const { return m_device; }
    QComboBox* cameraBox() const { return m_camera; }
    QToolButton* remoteElementButton() const { return m_remote; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void deviceIndexChanged(int index);

private:
    QLprSchedulerDevices m_devices;
    QComboBox* m_device = nullptr;
    QComboBox* m_camera = nullptr;
    QToolButton* m_remote = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
