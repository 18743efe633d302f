#include "scheduler/items/qschedulerptzpresetaction.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerPtzPresetAction";
const QString PresetKey = QStringLiteral("preset");
}

QSchedulerPtzPresetAction::QSchedulerPtzPresetAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPtzActionBase(app, settings, scheduler, itemId)
{
    if (m_settings)
        m_preset = m_settings->value(PresetKey, 0).toInt();
}

QString QSchedulerPtzPresetAction::description() const
{
    if (!m_video)
        return QCoreApplication::translate(Context, "Recall preset (item not configured)");
    return QCoreApplication::translate(Context, "Recall preset %1 on %2 after %3 sec.")
        .arg(QString::number(m_preset), schedulerChannelTitle(m_app, m_videoId),
            QString::number(schedulerMsecToSeconds(m_wait)));
}

void QSchedulerPtzPresetAction::start()
{
    if (m_video)
        scheduleRecall();
}

void QSchedulerPtzPresetAction::stop() { m_timer.cancel(); }

void QSchedulerPtzPresetAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    // A task of events that only fire never becomes active: its firing is the only moment to move the
    // camera, and it keeps the configured wait. While the task is active, start already did it.
    if (!taskActive && m_video)
        scheduleRecall();
}

void QSchedulerPtzPresetAction::scheduleRecall()
{
    m_timer.set(this, &QSchedulerPtzPresetAction::recallPreset);
    m_timer.schedule(m_wait);
}

void QSchedulerPtzPresetAction::recallPreset() { recall(m_preset); }

void QSchedulerPtzPresetAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetPtzPreset> set = schedulerCommandAs<IfSchedulerSetPtzPreset>(command)) {
        const QSchedulerSetPtzPresetReq& req = set->req();
        const QString videoBefore = m_videoId;
        if (!bindVideo(req.videoId)) {
            set->setResult(false);
            return;
        }
        if (!storeVideoAndWait({ { PresetKey, req.preset } }, req.waitTime, set.get(), videoBefore))
            return;
        m_preset = req.preset;
        m_wait = schedulerSecondsToMsec(req.waitTime);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetPtzPreset> get = schedulerCommandAs<IfSchedulerGetPtzPreset>(command)) {
        QSchedulerGetPtzPresetRes& res = get->res();
        res.channels = schedulerItemChoices(m_app, QStringLiteral("video"));
        res.videoId = m_videoId;
        res.preset = m_preset;
        res.waitTime = schedulerMsecToSeconds(m_wait);
        get->setResult(true);
    }
}
