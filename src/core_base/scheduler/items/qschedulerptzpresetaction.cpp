#include "qschedulerptzpresetaction.h"

#include "qscheduleractionsupport.h"
#include "qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "general/qptzmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "ifobjectmanager.h"
#include "ifsettings.h"
#include "ifvideochannelservice.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerPtzPresetAction";
const QString VideoKey = QStringLiteral("videoId");
const QString PresetKey = QStringLiteral("preset");
const QString WaitKey = QStringLiteral("waitTime");
}

QSchedulerPtzPresetAction::QSchedulerPtzPresetAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_timer(scheduler)
{
    Q_UNUSED(m_task)
    if (m_settings) {
        m_settings->addRef();
        m_videoId = m_settings->value(VideoKey, QString()).toString();
        m_preset = m_settings->value(PresetKey, 0).toInt();
        m_wait = schedulerSecondsToMsec(m_settings->value(WaitKey, 0).toInt());
    }
    if (!m_videoId.isEmpty() && m_app && m_app->objects())
        Q_VERIFY(m_app->objects()->object(m_videoId, &m_video));
}

QSchedulerPtzPresetAction::~QSchedulerPtzPresetAction()
{
    m_timer.cancel();
    releaseVideo();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerPtzPresetAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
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
    m_timer.set(this, &QSchedulerPtzPresetAction::recall);
    m_timer.schedule(m_wait);
}

void QSchedulerPtzPresetAction::recall()
{
    // Uses the channel and preset configured when it runs; a Set may have unbound the item meanwhile.
    if (!m_video)
        return;
    if (!Q_VERIFY(m_app->ioManager()))
        return;
    IfPtzPresetRecallCmd* cmd = nullptr;
    if (!Q_VERIFY(m_app->ioManager()->create(&cmd)))
        return;
    cmd->req().position = m_preset;
    m_video->send(cmd);
    cmd->release();
}

void QSchedulerPtzPresetAction::releaseVideo()
{
    if (IfVideoChannel* video = m_video) {
        m_video = nullptr;
        video->release();
    }
}

void QSchedulerPtzPresetAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetPtzPreset> set = schedulerCommandAs<IfSchedulerSetPtzPreset>(command)) {
        releaseVideo();
        const QSchedulerSetPtzPresetReq& req = set->req();
        if (req.videoId.isEmpty() || !m_app || !m_app->objects()
            || !m_app->objects()->object(req.videoId, &m_video)) {
            set->setResult(false);
            return;
        }
        m_preset = req.preset;
        m_wait = schedulerSecondsToMsec(req.waitTime);
        m_videoId = req.videoId;
        if (m_settings) {
            m_settings->setValue(VideoKey, m_videoId);
            m_settings->setValue(PresetKey, m_preset);
            m_settings->setValue(WaitKey, schedulerMsecToSeconds(m_wait));
            m_settings->sync();
        }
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
