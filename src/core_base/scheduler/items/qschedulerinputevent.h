#pragma once

#include "scheduler/items/qschedulerdeviceevent.h"

class IfInput;

// Fires when an input has held the chosen state (active, or inactive) for the activation time and stays
// active until the input leaves that state. It fires once per activation: further notifications of the
// same state while active do not fire it again.
class QSchedulerInputEvent : public QSchedulerDeviceEvent
{
public:
    QSchedulerInputEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerInputEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void activated() override;
    void notified() override;
    // Looks the input up and subscribes to it; false when there is none of that name.
    bool bind(const QString& name);

    QIfPtr<IfInput> m_input;
    bool m_condition = true;
    QString m_inputId;
};
