#pragma once

#include "ifscheduleraction.h"
#include "qcoretask.h"

#include <QtCore/QString>

class IfApp;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;
class IfVideoChannel;

// Moves a PTZ camera to a first preset when its task becomes active and back to a second preset the
// configured wait after the task became inactive (or after a one-shot execution).
class QSchedulerPtzPresetsAction : public IfSchedulerAction
{
public:
    QSchedulerPtzPresetsAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerPtzPresetsAction() override;
    QSchedulerPtzPresetsAction(const QSchedulerPtzPresetsAction&) = delete;
    QSchedulerPtzPresetsAction& operator=(const QSchedulerPtzPresetsAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

private:
    void recallFirst();
    void recallSecond();
    void recall(int preset);
    void releaseVideo();

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    IfVideoChannel* m_video = nullptr;
    const QString m_id;
    QCoreTask m_timer;
    QString m_videoId;
    int m_preset1 = 0;
    int m_preset2 = 0;
    qint64 m_wait = 0;
};
