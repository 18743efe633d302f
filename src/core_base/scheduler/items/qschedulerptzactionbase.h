#pragma once

#include "interfaces/ifscheduleraction.h"
#include "ifmsg.h"
#include "tasks/qcoretask.h"

#include <QtCore/QString>
#include <QtCore/QVariantHash>

class IfApp;
class IfSettings;
class IfTaskScheduler;
class IfVideoChannel;

// What both PTZ preset actions share: the camera they move and its name, the wait, the item's settings
// group and timer, and the recall of one preset.
class QSchedulerPtzActionBase : public IfSchedulerAction
{
public:
    QSchedulerPtzActionBase(const QSchedulerPtzActionBase&) = delete;
    QSchedulerPtzActionBase& operator=(const QSchedulerPtzActionBase&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }

protected:
    // Takes a reference on settings, reads the camera and the wait, and looks the camera up.
    QSchedulerPtzActionBase(
        IfApp* app, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId);
    ~QSchedulerPtzActionBase() override;

    // What a Set does first: lets the bound camera go and binds the one videoId names, remembered as
    // the configured camera; false, unbound and the remembered values unchanged when there is none.
    bool bindVideo(const QString& videoId);
    // After a bindVideo: stores the caller's values with the camera and the wait (schedulerStore).
    // What the file cannot take is refused and the camera bound before (videoBefore) bound again.
    bool storeVideoAndWait(QVariantHash values, int waitSeconds, IfCmdBase* command, const QString& videoBefore);
    // Sends the camera the recall of preset; nothing while unbound (a Set may have unbound the item
    // since the recall was scheduled).
    void recall(int preset);

    IfApp* const m_app;
    IfSettings* const m_settings;
    IfVideoChannel* m_video = nullptr;
    const QString m_id;
    QCoreTask m_timer;
    QString m_videoId;
    qint64 m_wait = 0;

private:
    void releaseVideo();
};
