#include "fakeclockscheduler.h"

QFakeClockScheduler::~QFakeClockScheduler() { clear(); }

bool QFakeClockScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QFakeClockScheduler::invoke(IfTask* task)
{
    if (!task)
        return false;
    bool inline_ = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Inline only on the thread that drains: a task from another thread waits its turn there.
        inline_ = m_draining > 0 && m_drainer == std::this_thread::get_id();
    }
    if (!inline_)
        return queue(task);
    const QIfPtr<IfTask> held(task);
    held->run();
    return true;
}

bool QFakeClockScheduler::queue(IfTask* task)
{
    if (!task)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued.emplace_back(task);
    return true;
}

bool QFakeClockScheduler::schedule(qint64 afterMsec, IfTask* task)
{
    if (!task || afterMsec < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timed.emplace(std::make_pair(m_now + afterMsec, m_sequence++), QIfPtr<IfTask>(task));
    return true;
}

int QFakeClockScheduler::runPending()
{
    int ran = 0;
    for (;;) {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queued.empty())
                break;
            task = std::move(m_queued.front());
            m_queued.pop_front();
            ++m_draining;
            m_drainer = std::this_thread::get_id();
        }
        task->run();
        task.reset();
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_draining;
        ++ran;
    }
    return ran;
}

bool QFakeClockScheduler::runOneDue(qint64 until)
{
    QIfPtr<IfTask> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_timed.empty() || m_timed.begin()->first.first > until)
            return false;
        m_now = qMax(m_now, m_timed.begin()->first.first);
        task = std::move(m_timed.begin()->second);
        m_timed.erase(m_timed.begin());
        ++m_draining;
        m_drainer = std::this_thread::get_id();
    }
    task->run();
    task.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_draining;
    return true;
}

int QFakeClockScheduler::advance(qint64 msec)
{
    qint64 until = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        until = m_now + msec;
    }
    int ran = runPending();
    while (runOneDue(until))
        ran += 1 + runPending();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_now = until;
    return ran;
}

qint64 QFakeClockScheduler::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

int QFakeClockScheduler::timedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_timed.size());
}

int QFakeClockScheduler::queuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_queued.size());
}

void QFakeClockScheduler::clear()
{
    std::deque<QIfPtr<IfTask>> queued;
    std::multimap<std::pair<qint64, quint64>, QIfPtr<IfTask>> timed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queued.swap(m_queued);
        timed.swap(m_timed);
    }
}
