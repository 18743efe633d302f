#include "scheduler/items/qschedulerptzactionbase.h"

#include "scheduler/items/qscheduleractionsupport.h"

#include "general/qptzmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifvideochannelservice.h"

namespace {
const QString VideoKey = QStringLiteral("videoId");
const QString WaitKey = QStringLiteral("waitTime");
}

QSchedulerPtzActionBase::QSchedulerPtzActionBase(
    IfApp* app, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_settings(settings)
    , m_id(itemId)
    , m_timer(scheduler)
{
    if (m_settings) {
        m_settings->addRef();
        m_videoId = m_settings->value(VideoKey, QString()).toString();
        m_wait = schedulerSecondsToMsec(m_settings->value(WaitKey, 0).toInt());
    }
    if (!m_videoId.isEmpty() && m_app && m_app->objects())
        Q_VERIFY(m_app->objects()->object(m_videoId, &m_video));
}

QSchedulerPtzActionBase::~QSchedulerPtzActionBase()
{
    m_timer.cancel();
    releaseVideo();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerPtzActionBase::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QSchedulerPtzActionBase::bindVideo(const QString& videoId)
{
    releaseVideo();
    if (videoId.isEmpty() || !m_app || !m_app->objects() || !m_app->objects()->object(videoId, &m_video))
        return false;
    m_videoId = videoId;
    return true;
}

bool QSchedulerPtzActionBase::storeVideoAndWait(
    QVariantHash values, int waitSeconds, IfCmdBase* command, const QString& videoBefore)
{
    values.insert(VideoKey, m_videoId);
    values.insert(WaitKey, schedulerMsecToSeconds(schedulerSecondsToMsec(waitSeconds)));
    if (schedulerStore(m_settings, values, command))
        return true;
    if (!bindVideo(videoBefore))
        m_videoId = videoBefore;
    return false;
}

void QSchedulerPtzActionBase::recall(int preset)
{
    if (!m_video)
        return;
    if (!Q_VERIFY(m_app->ioManager()))
        return;
    IfPtzPresetRecallCmd* cmd = nullptr;
    if (!Q_VERIFY(m_app->ioManager()->create(&cmd)))
        return;
    cmd->req().position = preset;
    m_video->send(cmd);
    cmd->release();
}

void QSchedulerPtzActionBase::releaseVideo()
{
    if (IfVideoChannel* video = m_video) {
        m_video = nullptr;
        video->release();
    }
}
