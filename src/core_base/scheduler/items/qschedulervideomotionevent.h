#pragma once

#include "scheduler/items/qschedulerdeviceevent.h"

class IfVideoChannel;

// Fires when a video channel has seen motion in the watched motion windows for the activation time or,
// for the ids of the no-motion types (they contain "VideoNoMotion"), when it has seen none there for
// that long; stays active until that changes. The delay runs from the first matching notification:
// later ones neither restart it nor arm an active event again.
class QSchedulerVideoMotionEvent : public QSchedulerDeviceEvent
{
public:
    QSchedulerVideoMotionEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerVideoMotionEvent() override;

    QString description() const override;
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

private:
    void activated() override;
    void notified() override;
    // Binds the channel (null: unbound) and subscribes to its motion.
    void watch(const QIfPtr<IfVideoChannel>& video);
    // Motion seen now under the window mask (0 watches every window).
    bool motionSeen() const;
    void armOnce();

    const bool m_motionMode; // false: fires on the absence of motion
    bool m_armed = false;
    QIfPtr<IfVideoChannel> m_video;
    quint32 m_windowMask = 0;
    QString m_videoId;
};
