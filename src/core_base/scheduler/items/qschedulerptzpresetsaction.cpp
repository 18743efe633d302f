#include "qschedulerptzpresetsaction.h"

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
const char* const Context = "QSchedulerPtzPresetsAction";
const QString VideoKey = QStringLiteral("videoId");
const QString Preset1Key = QStringLiteral("preset1");
const QString Preset2Key = QStringLiteral("preset2");
const QString WaitKey = QStringLiteral("waitTime");
}

QSchedulerPtzPresetsAction::QSchedulerPtzPresetsAction(IfApp* app, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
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
        m_preset1 = m_settings->value(Preset1Key, 0).toInt();
        m_preset2 = m_settings->value(Preset2Key, 0).toInt();
        m_wait = schedulerSecondsToMsec(m_settings->value(WaitKey, 0).toInt());
    }
    if (!m_videoId.isEmpty() && m_app && m_app->objects())
        Q_VERIFY(m_app->objects()->object(m_videoId, &m_video));
}

QSchedulerPtzPresetsAction::~QSchedulerPtzPresetsAction()
{
    m_timer.cancel();
    releaseVideo();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerPtzPresetsAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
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

void QSchedulerPtzPresetsAction::recall(int preset)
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

void QSchedulerPtzPresetsAction::releaseVideo()
{
    if (IfVideoChannel* video = m_video) {
        m_video = nullptr;
        video->release();
    }
}

void QSchedulerPtzPresetsAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetPtzPresets> set = schedulerCommandAs<IfSchedulerSetPtzPresets>(command)) {
        releaseVideo();
        const QSchedulerSetPtzPresetsReq& req = set->req();
        if (req.videoId.isEmpty() || !m_app || !m_app->objects()
            || !m_app->objects()->object(req.videoId, &m_video)) {
            set->setResult(false);
            return;
        }
        m_preset1 = req.preset1;
        m_preset2 = req.preset2;
        m_wait = schedulerSecondsToMsec(req.waitTime);
        m_videoId = req.videoId;
        if (m_settings) {
            m_settings->setValue(VideoKey, m_videoId);
            m_settings->setValue(Preset1Key, m_preset1);
            m_settings->setValue(Preset2Key, m_preset2);
            m_settings->setValue(WaitKey, schedulerMsecToSeconds(m_wait));
            m_settings->sync();
        }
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
