#include "fakequeue.h"

#include <chrono>

QFakeManualQueue::~QFakeManualQueue() { clear(); }

bool QFakeManualQueue::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QFakeManualQueue::invoke(IfTask* task)
{
    if (task && m_drainer.load() == std::this_thread::get_id()) {
        ++m_inline;
        QIfPtr<IfTask> hold(task);
        task->run();
        return true;
    }
    return queue(task);
}

bool QFakeManualQueue::queue(IfTask* task)
{
    if (!task)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.emplace_back(task);
    ++m_queued;
    return true;
}

void QFakeManualQueue::runTask(IfTask* task)
{
    const std::thread::id previous = m_drainer.exchange(std::this_thread::get_id());
    task->run();
    m_drainer.store(previous);
}

bool QFakeManualQueue::runOne()
{
    QIfPtr<IfTask> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tasks.empty())
            return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    runTask(task.get());
    return true;
}

int QFakeManualQueue::runAll()
{
    int n = 0;
    while (runOne())
        ++n;
    return n;
}

int QFakeManualQueue::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_tasks.size());
}

void QFakeManualQueue::clear()
{
    std::deque<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_tasks);
    }
}

QFakeThreadQueue::QFakeThreadQueue()
    : m_thread([this] { work(); })
{
}

QFakeThreadQueue::~QFakeThreadQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_condition.notify_all();
    m_thread.join();
}

bool QFakeThreadQueue::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QFakeThreadQueue::invoke(IfTask* task)
{
    if (task && isOwnThread()) {
        QIfPtr<IfTask> hold(task);
        task->run();
        return true;
    }
    return queue(task);
}

bool QFakeThreadQueue::queue(IfTask* task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.emplace_back(task);
    }
    m_condition.notify_one();
    return true;
}

bool QFakeThreadQueue::waitIdle(int timeoutMsec)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(
        lock, std::chrono::milliseconds(timeoutMsec), [this] { return m_tasks.empty() && !m_running; });
}

void QFakeThreadQueue::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_condition.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        QIfPtr<IfTask> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        task->run();
        task.reset();
        lock.lock();
        m_running = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}
