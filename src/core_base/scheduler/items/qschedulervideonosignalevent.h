#pragma once

#include "scheduler/items/qschedulerdeviceevent.h"

class IfVideoChannel;

// Fires when a video channel has had no video signal for the activation time and stays active until the
// signal returns. Every no-signal notification while inactive restarts the delay.
class QSchedulerVideoNoSignalEvent : public QSchedulerDeviceEvent
{
public:
    QSchedulerVideoNoSignalEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerVideoNoSignalEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void activated() override;
    void notified() override;
    // Binds the channel (null: unbound), subscribes to its signal and arms when it has none now.
    void watch(const QIfPtr<IfVideoChannel>& video);

    QIfPtr<IfVideoChannel> m_video;
    QString m_videoId;
};
