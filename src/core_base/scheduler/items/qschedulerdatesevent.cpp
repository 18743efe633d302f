#include "scheduler/items/qschedulerdatesevent.h"

#include "scheduler/items/qschedulerclock.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "scheduler/items/qscheduleractionsupport.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerDatesEvent";
const QString BeginKey = QStringLiteral("beginTime");
const QString EndKey = QStringLiteral("endTime");
}

QSchedulerDatesEvent::QSchedulerDatesEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_timer(scheduler)
{
    Q_UNUSED(m_app)
    if (m_settings) {
        m_settings->addRef();
        m_beginTime = m_settings->value(BeginKey, qint64(0)).toLongLong();
        m_endTime = m_settings->value(EndKey, qint64(0)).toLongLong();
    }
    restart();
}

QSchedulerDatesEvent::~QSchedulerDatesEvent()
{
    m_timer.cancel();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerDatesEvent::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerDatesEvent::description() const
{
    if (m_beginTime == 0 || m_endTime == 0)
        return QCoreApplication::translate(Context, "Date (item not configured)");
    const QDateTime now = QSchedulerClock::now();
    const QString begin = QSchedulerClock::toZoneOf(now, m_beginTime).date().toString(Qt::ISODate);
    const QString end = QSchedulerClock::toZoneOf(now, m_endTime).date().toString(Qt::ISODate);
    return QCoreApplication::translate(Context, "Date is between %1 and %2").arg(begin, end);
}

void QSchedulerDatesEvent::setState(bool on)
{
    if (m_state == on)
        return;
    m_state = on;
    if (!m_task)
        return;
    if (on)
        m_task->eventFired(this, QEventParameters());
    m_task->eventStateChanged(this);
}

void QSchedulerDatesEvent::restart()
{
    m_timer.cancel();
    // The task must not go on believing a range that no longer holds: the off state is reported.
    // Should the new range hold now, the next check fires again.
    setState(false);
    if (m_beginTime >= m_endTime)
        return;
    m_timer.set(this, &QSchedulerDatesEvent::check);
    m_timer.schedule(StartDelayMsec);
}

void QSchedulerDatesEvent::check()
{
    const qint64 now = QSchedulerClock::now().toMSecsSinceEpoch();
    if (now >= m_endTime) {
        setState(false);
        return; // past the end: nothing more to watch
    }
    // A clock set back before the begin leaves the range as well.
    setState(now >= m_beginTime);
    m_timer.schedule(CheckPeriodMsec);
}

void QSchedulerDatesEvent::processCommand(IfCmdBase* cmd)
{
    const QGuid* iid = cmd ? cmd->interfaceId() : nullptr;
    if (!iid)
        return;
    if (*iid == IfSchedulerSetTaskDates::IID) {
        IfSchedulerSetTaskDates* setDatesCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&setDatesCmd)))
            return;
        const QIfPtr<IfSchedulerSetTaskDates> set = QIfPtr<IfSchedulerSetTaskDates>::adopt(setDatesCmd);
        if (!schedulerStore(m_settings, { { BeginKey, set->req().begin }, { EndKey, set->req().end } }, set.get()))
            return;
        m_beginTime = set->req().begin;
        m_endTime = set->req().end;
        restart();
        set->setResult(true);
        return;
    }
    if (*iid == IfSchedulerGetTaskDates::IID) {
        IfSchedulerGetTaskDates* getDatesCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&getDatesCmd)))
            return;
        const QIfPtr<IfSchedulerGetTaskDates> get = QIfPtr<IfSchedulerGetTaskDates>::adopt(getDatesCmd);
        get->res().begin = m_beginTime;
        get->res().end = m_endTime;
        get->setResult(true);
    }
}
