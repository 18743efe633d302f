#pragma once

#include "interfaces/ifscheduleraction.h"
#include "tasks/qcoretask.h"

#include <QtCore/QString>

class IfApp;
class IfOutput;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// Switches an output to the configured state while its task is active (or for one pulse when an event
// fires outside an active phase) and, unless persistent, switches it back after the configured delay.
class QSchedulerOutputAction : public IfSchedulerAction
{
public:
    QSchedulerOutputAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerOutputAction() override;
    QSchedulerOutputAction(const QSchedulerOutputAction&) = delete;
    QSchedulerOutputAction& operator=(const QSchedulerOutputAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void switchBack();
    void sendState(bool on);
    void releaseOutput();

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    IfOutput* m_output = nullptr;
    bool m_persistent = false;
    bool m_activate = true;
    qint64 m_delay = 0;
    const QString m_id;
    QString m_outputId;
    QCoreTask m_timer;
};
