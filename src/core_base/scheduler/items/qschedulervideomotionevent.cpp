#include "scheduler/items/qschedulervideomotionevent.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifvideochannelservice.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerVideoMotionEvent";
const QString TimeKey = QStringLiteral("activationTime");
const QString VideoKey = QStringLiteral("videoId");
const QString MaskKey = QStringLiteral("windowMask");
}

QSchedulerVideoMotionEvent::QSchedulerVideoMotionEvent(IfApp* app, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
    , m_motionMode(!itemId.contains(QLatin1String("VideoNoMotion")))
{
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_videoId = setting(VideoKey, QString()).toString();
    m_windowMask = setting(MaskKey, 0u).toUInt();
    watch(lookup<IfVideoChannel>(m_videoId));
}

QSchedulerVideoMotionEvent::~QSchedulerVideoMotionEvent() { stopWatching(); }

void QSchedulerVideoMotionEvent::watch(const QIfPtr<IfVideoChannel>& video)
{
    m_video = video;
    if (!m_video)
        return;
    subscribe(m_video->motionCallback());
    // Motion is announced by a notification; its absence is not, so the no-motion mode starts counting now.
    if (!m_motionMode && !motionSeen())
        armOnce();
}

bool QSchedulerVideoMotionEvent::motionSeen() const
{
    const quint32 mask = m_windowMask != 0 ? m_windowMask : 0xffffffffu;
    return m_video && (m_video->motion() & mask) != 0;
}

void QSchedulerVideoMotionEvent::armOnce()
{
    arm();
    m_armed = true;
}

QString QSchedulerVideoMotionEvent::description() const
{
    if (!m_video)
        return m_motionMode ? QCoreApplication::translate(Context, "Motion (item not configured)")
                            : QCoreApplication::translate(Context, "No motion (item not configured)");
    const QString text = m_motionMode
        ? QCoreApplication::translate(Context, "Motion lasting more than %1 sec detected on %2.")
        : QCoreApplication::translate(Context, "No motion for at least %1 sec detected on %2.");
    return text.arg(activationSeconds()).arg(channelTitle(m_videoId));
}

QEventParameterTexts QSchedulerVideoMotionEvent::parameters() const
{
    return eventParameterDescriptions(false);
}

void QSchedulerVideoMotionEvent::notified()
{
    if (!m_video)
        return;
    if (motionSeen() == m_motionMode) {
        if (!m_armed && !m_active)
            armOnce();
        return;
    }
    disarm();
    m_armed = false;
    end();
}

void QSchedulerVideoMotionEvent::activated()
{
    m_armed = false;
    fire(objectEventParameters(m_app, m_videoId, false));
}

void QSchedulerVideoMotionEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetVideoMotionEvent> set
        = schedulerCommandAs<IfSchedulerSetVideoMotionEvent>(command)) {
        const QSchedulerSetVideoMotionEventReq& req = set->req();
        const QIfPtr<IfVideoChannel> video = lookup<IfVideoChannel>(req.video);
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (video
            && !store({ { TimeKey, storedSeconds(req.activationTime) }, { VideoKey, req.video },
                          { MaskKey, quint32(req.windowMask) } },
                set.get()))
            return;
        detach();
        m_armed = false;
        m_video.reset();
        if (!video) {
            set->setResult(false);
            return;
        }
        // The new values first: the no-motion check at subscription uses them.
        setActivationSeconds(req.activationTime);
        m_videoId = req.video;
        m_windowMask = quint32(req.windowMask);
        watch(video);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetVideoMotionEvent> get
        = schedulerCommandAs<IfSchedulerGetVideoMotionEvent>(command)) {
        QSchedulerGetVideoMotionEventRes& res = get->res();
        res.channels = schedulerItemChoices(m_app, QStringLiteral("video"));
        res.video = m_videoId;
        res.activationTime = activationSeconds();
        res.windowMask = qint32(m_windowMask);
        get->setResult(true);
    }
}
