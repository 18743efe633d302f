#pragma once

// The scheduler's action "KolsBackupAction": keeps one backup configuration in its settings group and,
// when its task fires, queues that backup (queue 0) at the backup manager's object. Event parameters
// fill the placeholders of the task name and the destination path; a value that holds a path
// separator or names "." or ".." cannot move the destination elsewhere (it is made harmless).
//
// The server password is kept scrambled in the settings file, and the file is made readable by its
// owner only. A password is never handed back to a peer; a peer that sends an empty one keeps the
// stored one.

#include "interfaces/ifscheduleraction.h"
#include "kolsbackup/qkolsbackupmessages.h"

#include <QtCore/QString>

#include <functional>

class IfApp;
class IfDvrController;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

class QKolsBackupSchedulerAction : public IfSchedulerAction
{
public:
    QKolsBackupSchedulerAction(
        IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* queue, const QString& id);
    ~QKolsBackupSchedulerAction() override;
    QKolsBackupSchedulerAction(const QKolsBackupSchedulerAction&) = delete;
    QKolsBackupSchedulerAction& operator=(const QKolsBackupSchedulerAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override { }
    void stop() override { }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* cmd) override;

    const QKolsBackupActionConfig& config() const { return m_config; }
    // For tests: the clock of the defaults (UTC ms).
    static void setClockForTests(std::function<qint64()> nowMs);

    // Event parameter values put into a path: "/" and "\" become "_", and so does "." or "..".
    static QString safePathValue(const QString& value);

    static void writeConfig(IfSettings* settings, const QKolsBackupActionConfig& config);
    static QKolsBackupActionConfig readConfig(IfSettings* settings);

private:
    // Whether the file took the configuration.
    bool save();

    const QString m_id;
    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfDvrController* m_controller = nullptr;
    IfSettings* m_settings = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QKolsBackupActionConfig m_config;
};

// Adds the category "Archive" and the action factory "KolsBackupAction" to the scheduler's items.
bool registerKolsBackupAction(IfApp* app);
