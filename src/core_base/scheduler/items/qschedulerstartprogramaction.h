#pragma once

#include "interfaces/ifscheduleraction.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// Starts an external program, detached, each time an event of its task fires. %Name% placeholders in
// the program name and the arguments take the event's parameter values. A value never splits: each
// configured argument reaches the program as exactly one argument, whatever the event supplies, and
// no shell ever reads the line.
class QSchedulerStartProgramAction : public IfSchedulerAction
{
public:
    // The scheduler is not used: the action has no timer.
    QSchedulerStartProgramAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerStartProgramAction() override;
    QSchedulerStartProgramAction(const QSchedulerStartProgramAction&) = delete;
    QSchedulerStartProgramAction& operator=(const QSchedulerStartProgramAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override { }
    void stop() override { }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    // The program and its arguments for these values. The configured name is split like a command line
    // (blanks, double quotes); each configured argument is one part, without one pair of double quotes
    // around it. Placeholders are then replaced in each part on its own, and a part that substitution
    // empties is left out, as a removed placeholder leaves nothing behind. The first entry is the
    // program (empty when the name is).
    static QStringList commandLine(
        const QString& programName, const QStringList& programArgs, const QEventParameters& parameters);

private:
    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    const QString m_id;
    QString m_programName;
    QStringList m_programArgs;
};
