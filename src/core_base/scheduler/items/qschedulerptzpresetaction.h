#pragma once

#include "scheduler/items/qschedulerptzactionbase.h"

class IfSchedulerTask;

// Recalls one PTZ preset of a camera the configured wait after its task became active, unless the
// task became inactive first. An event that fires outside an active phase recalls it after the wait.
class QSchedulerPtzPresetAction : public QSchedulerPtzActionBase
{
public:
    QSchedulerPtzPresetAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);

    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void scheduleRecall();
    void recallPreset();

    int m_preset = 0;
};
