#include "scheduler/items/qschedulertimetableevent.h"

#include "scheduler/items/qschedulerclock.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "scheduler/items/qscheduleractionsupport.h"

#include <QtCore/QCoreApplication>

namespace {
const char* const Context = "QSchedulerTimeTableEvent";
const QString TitleKey = QStringLiteral("title");
const QString WeekKey = QStringLiteral("week");

QString defaultTitle() { return QCoreApplication::translate(Context, "Time table"); }
}

QSchedulerTimeTableEvent::QSchedulerTimeTableEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_title(defaultTitle())
    , m_week(m_weekSize)
    , m_timer(scheduler)
{
    Q_UNUSED(m_app)
    if (m_settings) {
        m_settings->addRef();
        m_title = m_settings->value(TitleKey, defaultTitle()).toString();
        m_week = m_settings->value(WeekKey, QBitArray(m_weekSize)).toBitArray();
    }
    // A week of another size is kept for its first slots; missing slots are off.
    if (!Q_ASSERTL(m_week.size() == m_weekSize))
        m_week.resize(m_weekSize);
    restart();
}

QSchedulerTimeTableEvent::~QSchedulerTimeTableEvent()
{
    m_timer.cancel();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerTimeTableEvent::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerTimeTableEvent::description() const
{
    // An emptied title would leave the item without a line in the editor.
    return m_title.isEmpty() ? defaultTitle() : m_title;
}

void QSchedulerTimeTableEvent::setState(bool on)
{
    if (m_state == on)
        return;
    m_state = on;
    if (m_task)
        m_task->eventStateChanged(this);
}

void QSchedulerTimeTableEvent::restart()
{
    // The state stays until the next check compares it with the new table: a task whose table still
    // holds now must not stop and restart its actions, and one whose table no longer holds hears so.
    m_timer.set(this, &QSchedulerTimeTableEvent::check);
    m_timer.schedule(StartDelayMsec);
}

void QSchedulerTimeTableEvent::check()
{
    const QDateTime now = QSchedulerClock::now();
    const QTime time = now.time();
    const int slot = qSchedulerWeekSlot(now.date().dayOfWeek(), time.hour(), time.minute());
    setState(slot >= 0 && slot < m_week.size() && m_week.testBit(slot));
    m_timer.schedule(m_period);
}

void QSchedulerTimeTableEvent::processCommand(IfCmdBase* cmd)
{
    const QGuid* iid = cmd ? cmd->interfaceId() : nullptr;
    if (!iid)
        return;
    if (*iid == IfSchedulerSetTimeTable::IID) {
        IfSchedulerSetTimeTable* setTableCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&setTableCmd)))
            return;
        const QIfPtr<IfSchedulerSetTimeTable> set = QIfPtr<IfSchedulerSetTimeTable>::adopt(setTableCmd);
        QBitArray week = m_week;
        for (int i = 0; i < m_weekSize; ++i)
            week.setBit(i, set->req().week[i]);
        if (!schedulerStore(m_settings, { { TitleKey, set->req().title }, { WeekKey, week } }, set.get()))
            return;
        m_title = set->req().title;
        m_week = week;
        restart();
        set->setResult(true);
        return;
    }
    if (*iid == IfSchedulerGetTimeTable::IID) {
        IfSchedulerGetTimeTable* getTableCmd = nullptr;
        if (!Q_VERIFY(cmd->query(&getTableCmd)))
            return;
        const QIfPtr<IfSchedulerGetTimeTable> get = QIfPtr<IfSchedulerGetTimeTable>::adopt(getTableCmd);
        get->res().title = m_title;
        for (int i = 0; i < m_weekSize; ++i)
            get->res().week[i] = m_week.testBit(i);
        get->setResult(true);
    }
}
