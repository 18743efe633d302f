#include "scheduler/items/qschedulervideonosignalevent.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifvideochannelservice.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerVideoNoSignalEvent";
const QString TimeKey = QStringLiteral("activationTime");
const QString VideoKey = QStringLiteral("videoId");
}

QSchedulerVideoNoSignalEvent::QSchedulerVideoNoSignalEvent(IfApp* app, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_videoId = setting(VideoKey, QString()).toString();
    watch(lookup<IfVideoChannel>(m_videoId));
}

QSchedulerVideoNoSignalEvent::~QSchedulerVideoNoSignalEvent() { stopWatching(); }

void QSchedulerVideoNoSignalEvent::watch(const QIfPtr<IfVideoChannel>& video)
{
    m_video = video;
    if (!m_video)
        return;
    subscribe(m_video->signalCallback());
    if (!m_video->hasSignal())
        arm();
}

QString QSchedulerVideoNoSignalEvent::description() const
{
    if (!m_video)
        return QCoreApplication::translate(Context, "No signal (item not configured)");
    return QCoreApplication::translate(Context, "No signal for at least %1 sec on %2.")
        .arg(activationSeconds())
        .arg(channelTitle(m_videoId));
}

QEventParameterTexts QSchedulerVideoNoSignalEvent::parameters() const
{
    return eventParameterDescriptions(false);
}

void QSchedulerVideoNoSignalEvent::notified()
{
    if (!m_video)
        return;
    if (m_video->hasSignal()) {
        disarm();
        end();
    } else if (!m_active) {
        arm();
    }
}

void QSchedulerVideoNoSignalEvent::activated() { fire(objectEventParameters(m_app, m_videoId, false)); }

void QSchedulerVideoNoSignalEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetVideoNoSignalEvent> set
        = schedulerCommandAs<IfSchedulerSetVideoNoSignalEvent>(command)) {
        const QSchedulerSetVideoNoSignalEventReq& req = set->req();
        const QIfPtr<IfVideoChannel> video = lookup<IfVideoChannel>(req.video);
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (video
            && !store({ { TimeKey, storedSeconds(req.activationTime) }, { VideoKey, req.video } }, set.get()))
            return;
        detach();
        m_video.reset();
        if (!video) {
            set->setResult(false);
            return;
        }
        setActivationSeconds(req.activationTime);
        m_videoId = req.video;
        watch(video);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetVideoNoSignalEvent> get
        = schedulerCommandAs<IfSchedulerGetVideoNoSignalEvent>(command)) {
        QSchedulerGetVideoNoSignalEventRes& res = get->res();
        res.channels = schedulerItemChoices(m_app, QStringLiteral("video"));
        res.video = m_videoId;
        res.activationTime = activationSeconds();
        get->setResult(true);
    }
}
