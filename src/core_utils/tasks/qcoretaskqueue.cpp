#include "tasks/qcoretaskqueue.h"

#include <algorithm>
#include <limits>

QCoreTaskQueue::QCoreTaskQueue(Clock clock)
    : m_clock(std::move(clock))
{
    m_elapsed.start();
}

QCoreTaskQueue::~QCoreTaskQueue() { clear(); }

qint64 QCoreTaskQueue::now() const { return m_clock ? m_clock() : m_elapsed.elapsed(); }

qint64 QCoreTaskQueue::dueAfter(qint64 afterMsec) const
{
    qint64 t = now();
    if (afterMsec > 0 && t > std::numeric_limits<qint64>::max() - afterMsec)
        return std::numeric_limits<qint64>::max();
    if (afterMsec < 0 && t < std::numeric_limits<qint64>::min() - afterMsec)
        return std::numeric_limits<qint64>::min();
    return t + afterMsec;
}

void QCoreTaskQueue::queue(IfTask* task)
{
    if (task)
        m_queued.push_back(QIfPtr<IfTask>(task));
}

bool QCoreTaskQueue::schedule(qint64 due, IfTask* task)
{
    if (!task)
        return false;
    // After every entry that is not greater than the new one.
    auto at = std::upper_bound(m_timed.begin(), m_timed.end(), due, [task](qint64 d, const Timed& e) {
        return d < e.due || (d == e.due && std::less<IfTask*>()(task, e.task.get()));
    });
    bool first = at == m_timed.begin();
    m_timed.insert(at, Timed { due, QIfPtr<IfTask>(task) });
    return first;
}

bool QCoreTaskQueue::takeQueued(QIfPtr<IfTask>& task)
{
    if (m_queued.empty())
        return false;
    task = std::move(m_queued.front());
    m_queued.pop_front();
    return true;
}

bool QCoreTaskQueue::takeDue(qint64 now, QIfPtr<IfTask>& task)
{
    if (m_timed.empty() || m_timed.front().due > now)
        return false;
    task = std::move(m_timed.front().task);
    m_timed.pop_front();
    return true;
}

bool QCoreTaskQueue::next(qint64 now, QIfPtr<IfTask>& task)
{
    if ((m_lastPick == 1 || m_queued.empty()) && takeDue(now, task)) {
        m_lastPick = 0;
        return true;
    }
    if (takeQueued(task)) {
        m_lastPick = 1;
        return true;
    }
    return false;
}

qint64 QCoreTaskQueue::timeToNext(qint64 maximum) const
{
    if (m_timed.empty())
        return maximum;
    qint64 due = m_timed.front().due;
    qint64 t = now();
    return due <= t ? 0 : due - t;
}

void QCoreTaskQueue::clear() { drop(takeAll()); }

std::vector<QIfPtr<IfTask>> QCoreTaskQueue::takeAll()
{
    std::vector<QIfPtr<IfTask>> tasks;
    tasks.reserve(m_queued.size() + m_timed.size());
    for (auto& task : m_queued)
        tasks.push_back(std::move(task));
    for (auto& entry : m_timed)
        tasks.push_back(std::move(entry.task));
    m_queued.clear();
    m_timed.clear();
    return tasks;
}

void QCoreTaskQueue::drop(std::vector<QIfPtr<IfTask>> tasks)
{
    for (auto& task : tasks)
        notifyDropped(task.get());
    // The vector's end releases them.
}

void QCoreTaskQueue::notifyDropped(IfTask* task)
{
    if (!task)
        return;
    QIfPtr<IfTaskDropAware> aware = QIfPtr<IfTask>(task).query<IfTaskDropAware>();
    if (aware)
        aware->dropped();
}
