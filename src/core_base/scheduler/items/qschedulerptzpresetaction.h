#pragma once

#include "ifscheduleraction.h"
#include "qcoretask.h"

#include <QtCore/QString>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;
class IfVideoChannel;

// Recalls one PTZ preset of a camera the configured wait after its task became active, unless the
// task became inactive first. An event that fires outside an active phase recalls it after the wait.
class QSchedulerPtzPresetAction : public IfSchedulerAction
{
public:
    QSchedulerPtzPresetAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerPtzPresetAction() override;
    QSchedulerPtzPresetAction(const QSchedulerPtzPresetAction&) = delete;
    QSchedulerPtzPresetAction& operator=(const QSchedulerPtzPresetAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void scheduleRecall();
    void recall();
    void releaseVideo();

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    IfVideoChannel* m_video = nullptr;
    const QString m_id;
    QCoreTask m_timer;
    QString m_videoId;
    int m_preset = 0;
    qint64 m_wait = 0;
};
