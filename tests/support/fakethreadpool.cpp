#include "fakethreadpool.h"

#include <algorithm>

QFakeThreadPool::QFakeThreadPool(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { work(); });
}

QFakeThreadPool::~QFakeThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_condition.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

bool QFakeThreadPool::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QFakeThreadPool::invoke(IfTask* task) { return queue(task); }

bool QFakeThreadPool::queue(IfTask* task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(QIfPtr<IfTask>(task));
    }
    ++m_handed;
    m_condition.notify_one();
    return true;
}

bool QFakeThreadPool::isWorkerThread() const
{
    auto id = std::this_thread::get_id();
    return std::any_of(
        m_threads.begin(), m_threads.end(), [id](const std::thread& t) { return t.get_id() == id; });
}

void QFakeThreadPool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_condition.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        QIfPtr<IfTask> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task->run();
        task.reset();
        lock.lock();
    }
}
