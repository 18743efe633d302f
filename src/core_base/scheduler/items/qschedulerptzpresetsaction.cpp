#include "scheduler/items/qschedulerptzpresetsaction.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerPtzPresetsAction";
const QString Preset1Key = QStringLiteral("preset1");
const QString Preset2Key = QStringLiteral("preset2");
}

QSchedulerPtzPresetsAction::QSchedulerPtzPresetsAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPtzActionBase(app, settings, scheduler, itemId)
{
    if (m_settings) {
        m_preset1 = m_settings->value(Preset1Key, 0).toInt();
        m_preset2 = m_settings->value(Preset2Key, 0).toInt();
    }
}

QString QSchedulerPtzPresetsAction::description() const
{
    if (!m_video)
        return QCoreApplication::translate(Context, "Recall preset (item not configured)");
    return QCoreApplication::translate(
        Context, "Recall preset %1 on %2. In the end recall preset %3 after %4 sec.")
        .arg(QString::number(m_preset1), schedulerChannelTitle(m_app, m_videoId), QString::number(m_preset2),
            QString::number(schedulerMsecToSeconds(m_wait)));
}

void QSchedulerPtzPresetsAction::start()
{
    if (!m_video)
        return;
    m_timer.cancel();
    recallFirst();
}

void QSchedulerPtzPresetsAction::stop()
{
    // set() drops a pending return first; the return checks the binding when it runs.
    m_timer.set(this, &QSchedulerPtzPresetsAction::recallSecond);
    m_timer.schedule(m_wait);
}

void QSchedulerPtzPresetsAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    // Without a wait the return would follow at once: a one-shot execution would not be seen.
    if (taskActive || m_wait == 0)
        return;
    start();
    stop();
}

void QSchedulerPtzPresetsAction::recallFirst() { recall(m_preset1); }

void QSchedulerPtzPresetsAction::recallSecond() { recall(m_preset2); }

void QSchedulerPtzPresetsAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetPtzPresets> set = schedulerCommandAs<IfSchedulerSetPtzPresets>(command)) {
        const QSchedulerSetPtzPresetsReq& req = set->req();
        const QString videoBefore = m_videoId;
        if (!bindVideo(req.videoId)) {
            set->setResult(false);
            return;
        }
        if (!storeVideoAndWait({ { Preset1Key, req.preset1 }, { Preset2Key, req.preset2 } }, req.waitTime,
                set.get(), videoBefore))
            return;
        m_preset1 = req.preset1;
        m_preset2 = req.preset2;
        m_wait = schedulerSecondsToMsec(req.waitTime);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetPtzPresets> get = schedulerCommandAs<IfSchedulerGetPtzPresets>(command)) {
        QSchedulerGetPtzPresetsRes& res = get->res();
        res.channels = schedulerItemChoices(m_app, QStringLiteral("video"));
        res.videoId = m_videoId;
        res.preset1 = m_preset1;
        res.preset2 = m_preset2;
        res.waitTime = schedulerMsecToSeconds(m_wait);
        get->setResult(true);
    }
}
