#pragma once

#include "scheduler/items/qschedulerdeviceevent.h"

class IfOutput;

// Fires when an output has held the chosen state (on, or off) for the activation time and stays active
// until the output leaves that state. While active, every further notification of that state arms the
// delay again and fires the event again.
class QSchedulerOutputEvent : public QSchedulerDeviceEvent
{
public:
    QSchedulerOutputEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerOutputEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void activated() override;
    void notified() override;
    // Looks the output up and subscribes to it; false when there is none of that name.
    bool bind(const QString& name);

    QIfPtr<IfOutput> m_output;
    bool m_condition = true;
    QString m_outputId;
};
