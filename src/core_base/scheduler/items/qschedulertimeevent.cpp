#include "scheduler/items/qschedulertimeevent.h"

#include "scheduler/items/qschedulerclock.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "scheduler/items/qscheduleractionsupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <algorithm>

namespace {
const char* const Context = "QSchedulerTimeEvent";
const QString TimeKey = QStringLiteral("time");
const QString WeekdaysKey = QStringLiteral("weekdays");
}

QSchedulerTimeEvent::QSchedulerTimeEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_fireTimer(scheduler)
    , m_midnightTimer(scheduler)
{
    Q_UNUSED(m_app)
    if (m_settings) {
        m_settings->addRef();
        m_time = m_settings->value(TimeKey).toTime();
        const QVariantList days = m_settings->value(WeekdaysKey, QVariantList()).toList();
        for (const QVariant& day : days) {
            bool ok = false;
            const int value = day.toInt(&ok);
            if (ok)
                m_weekdays << value;
        }
        std::sort(m_weekdays.begin(), m_weekdays.end());
    }
    arm();
}

QSchedulerTimeEvent::~QSchedulerTimeEvent()
{
    m_fireTimer.cancel();
    m_midnightTimer.cancel();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerTimeEvent::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerTimeEvent::description() const
{
    if (!isConfigured())
        return QCoreApplication::translate(Context, "Time (item not configured)");
    QStringList names;
    const QLocale locale = QLocale::system();
    for (const int day : m_weekdays)
        if (day >= 1 && day <= 7)
            names << locale.dayName(day, QLocale::ShortFormat);
    return QCoreApplication::translate(Context, "%1 at %2")
        .arg(names.join(QStringLiteral(", ")), m_time.toString(Qt::TextDate));
}

void QSchedulerTimeEvent::arm()
{
    if (!isConfigured())
        return;
    const QDateTime now = QSchedulerClock::now();
    const QDate today = now.date();
    if (m_weekdays.contains(today.dayOfWeek()) && m_firedOn != today) {
        const QDateTime at = QSchedulerClock::atTimeOfDay(now, today, m_time);
        // Measured between instants, so that a clock change earlier today does not move the firing.
        const qint64 delay = at.isValid() ? now.msecsTo(at) : -1;
        // Within the configured second still counts as on time. Firing always goes through the
        // scheduler: while the item is being made its task does not know it yet.
        if (at.isValid() && delay > -1000) {
            m_midnightTimer.cancel();
            m_fireTimer.set(this, &QSchedulerTimeEvent::fire);
            m_fireTimer.schedule(qMax<qint64>(0, delay));
            return;
        }
    }
    armAtMidnight();
}

void QSchedulerTimeEvent::fire()
{
    const QDateTime now = QSchedulerClock::now();
    const QDate today = now.date();
    const QDateTime at = QSchedulerClock::atTimeOfDay(now, today, m_time);
    // The wall clock may have been set since arming, and a timer may run a little early: fire only
    // on a listed day, at or after the configured time, and once a day.
    if (!m_weekdays.contains(today.dayOfWeek()) || m_firedOn == today || !at.isValid() || now < at) {
        arm();
        return;
    }
    m_firedOn = today;
    if (m_task)
        m_task->eventFired(this, QEventParameters());
    armAtMidnight();
}

void QSchedulerTimeEvent::armAtMidnight()
{
    const QDateTime now = QSchedulerClock::now();
    const qint64 msecs = now.msecsTo(QSchedulerClock::nextMidnight(now));
    Q_ASSERTL(msecs >= 0);
    m_fireTimer.cancel();
    m_midnightTimer.set(this, &QSchedulerTimeEvent::arm);
    m_midnightTimer.schedule(qMax<qint64>(0, msecs));
}

void QSchedulerTimeEvent::processCommand(IfCmdBase* cmd)
{
    const QGuid* iid = cmd ? cmd->interfaceId() : nullptr;
    if (!iid)
        return;
    if (*iid == IfSchedulerSetTimeEvent::IID) {
        IfSchedulerSetTimeEvent* setEventCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&setEventCmd)))
            return;
        const QIfPtr<IfSchedulerSetTimeEvent> set = QIfPtr<IfSchedulerSetTimeEvent>::adopt(setEventCmd);
        const QSchedulerSetTimeEventReq& req = set->req();
        if (!QTime::isValid(req.hour, req.minute, req.second) || req.weekdays.isEmpty()) {
            set->setError(IfCmdBase::InvalidArgument);
            return;
        }
        const QTime time(req.hour, req.minute, req.second);
        QList<int> weekdays;
        for (const qint32 day : req.weekdays)
            weekdays << day;
        std::sort(weekdays.begin(), weekdays.end());
        QVariantList days;
        for (const int day : qAsConst(weekdays))
            days << day;
        if (!schedulerStore(m_settings, { { TimeKey, time }, { WeekdaysKey, days } }, set.get()))
            return;
        m_fireTimer.cancel();
        m_midnightTimer.cancel();
        m_time = time;
        m_weekdays = weekdays;
        // A new configuration may fire today, even where the old one already did.
        m_firedOn = QDate();
        arm();
        set->setResult(true);
        return;
    }
    if (*iid == IfSchedulerGetTimeEvent::IID) {
        IfSchedulerGetTimeEvent* getEventCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&getEventCmd)))
            return;
        const QIfPtr<IfSchedulerGetTimeEvent> get = QIfPtr<IfSchedulerGetTimeEvent>::adopt(getEventCmd);
        const bool valid = m_time.isValid();
        get->res().hour = valid ? m_time.hour() : -1;
        get->res().minute = valid ? m_time.minute() : -1;
        get->res().second = valid ? m_time.second() : -1;
        get->res().weekdays.clear();
        for (const int day : qAsConst(m_weekdays))
            get->res().weekdays << day;
        get->setResult(true);
    }
}
