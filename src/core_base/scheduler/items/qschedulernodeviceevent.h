#pragma once

#include "scheduler/items/qschedulerdeviceevent.h"

class IfObjectProxy;

// Fires when a device (typically a recording server) has not been connected for the activation time and
// stays active until it connects again. The device's engine object bears the device id as its name.
// Every notification while the device stays away restarts the delay.
class QSchedulerNoDeviceEvent : public QSchedulerDeviceEvent
{
public:
    QSchedulerNoDeviceEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerNoDeviceEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void activated() override;
    void notified() override;
    // Binds the object (null: unbound), subscribes to its connection state and checks it at once.
    void watch(const QIfPtr<IfObjectProxy>& device);

    QIfPtr<IfObjectProxy> m_device;
    QString m_deviceId;
};
