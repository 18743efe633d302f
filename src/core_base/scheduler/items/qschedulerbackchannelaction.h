#pragma once

#include "interfaces/ifscheduleraction.h"

#include <QtCore/QString>

class IfApp;
class IfAudioBackChannel;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// Plays a named sound on a camera's loudspeaker each time an event of its task fires; the sound list
// lives with the back channel's provider, the action only names the sound.
class QSchedulerBackChannelAction : public IfSchedulerAction
{
public:
    // The scheduler is not used: the action has no timer.
    QSchedulerBackChannelAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerBackChannelAction() override;
    QSchedulerBackChannelAction(const QSchedulerBackChannelAction&) = delete;
    QSchedulerBackChannelAction& operator=(const QSchedulerBackChannelAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override { }
    void stop() override { }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void bind();
    void releaseChannel();

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    IfAudioBackChannel* m_backChannel = nullptr;
    const QString m_id;
    QString m_backChannelId;
    QString m_soundName;
};
