#pragma once

#include "scheduler/items/qschedulerptzactionbase.h"

class IfSchedulerTask;

// Moves a PTZ camera to a first preset when its task becomes active and back to a second preset the
// configured wait after the task became inactive (or after a one-shot execution).
class QSchedulerPtzPresetsAction : public QSchedulerPtzActionBase
{
public:
    QSchedulerPtzPresetsAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);

    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void recallFirst();
    void recallSecond();

    int m_preset1 = 0;
    int m_preset2 = 0;
};
