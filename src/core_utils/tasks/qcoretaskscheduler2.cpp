#include "tasks/qcoretaskscheduler2.h"

#include "tasks/qtaskevent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <limits>

QCoreTaskScheduler2::QCoreTaskScheduler2(QObject* parent)
    : QObject(parent)
    , m_ownerThread(QThread::currentThread())
{
    // Made once every member is: the child's arrival is an event, and event() takes the lock.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QCoreTaskScheduler2::runTimerTask);
}

QCoreTaskScheduler2::~QCoreTaskScheduler2() { clear(); }

bool QCoreTaskScheduler2::invoke(IfTask* task)
{
    if (!task)
        return false;
    if (QThread::currentThread() != m_ownerThread)
        return queue(task);
    task->run();
    return true;
}

bool QCoreTaskScheduler2::queue(IfTask* task)
{
    if (!task)
        return false;
    QTaskEvent* event = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.queue(task);
        // Made under the lock that the loop takes before reading it: Qt's post queue orders the
        // two threads as well, but out of the race checker's sight (Qt is not instrumented).
        event = new QTaskEvent(-1);
    }
    QCoreApplication::postEvent(this, event);
    return true;
}

bool QCoreTaskScheduler2::schedule(qint64 afterMsec, IfTask* task)
{
    if (!task)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 due = m_tasks.dueAfter(afterMsec);
    if (m_tasks.schedule(due, task))
        QCoreApplication::postEvent(this, new QTaskEvent(due));
    return true;
}

void QCoreTaskScheduler2::clear()
{
    // Released outside the lock: a task's last release may queue further work here.
    QCoreTaskQueue::drop(takeAll());
}

std::vector<QIfPtr<IfTask>> QCoreTaskScheduler2::takeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.takeAll();
}

bool QCoreTaskScheduler2::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(
        static_cast<IfTaskScheduler*>(this), iid, out);
}

bool QCoreTaskScheduler2::event(QEvent* event)
{
    // The task events are read under the lock they were made under (see queue).
    bool isTask = false;
    qint64 due = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        isTask = event->type() == QTaskEvent::eventType();
        if (isTask)
            due = static_cast<QTaskEvent*>(event)->due();
    }
    if (!isTask)
        return QObject::event(event);
    if (due == -1) {
        runQueued();
        return true;
    }
    qint64 remaining;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qint64 now = m_tasks.now();
        remaining = due <= now ? 0 : due - now;
    }
    if (remaining < 1)
        runTimerTask();
    else
        armTimer(remaining);
    return true;
}

void QCoreTaskScheduler2::runQueued()
{
    for (;;) {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_tasks.takeQueued(task))
                return;
        }
        task->run();
    }
}

void QCoreTaskScheduler2::runTimerTask()
{
    for (;;) {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_tasks.takeDue(m_tasks.now(), task))
                break;
        }
        task->run();
    }
    qint64 next = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tasks.timedCount() > 0)
            next = m_tasks.timeToNext(30000);
    }
    if (next >= 0)
        armTimer(next);
}

void QCoreTaskScheduler2::armTimer(qint64 msec)
{
    // A Qt timer interval is a signed 32-bit count; a longer wait re-arms when it expires.
    m_timer->start(int(std::min<qint64>(msec, std::numeric_limits<int>::max())));
}
