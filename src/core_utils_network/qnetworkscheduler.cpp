#include "qnetworkscheduler.h"

#include "qassert.h"

#include <boost/asio/post.hpp>

#include <chrono>

QNetworkScheduler::QNetworkScheduler(boost::asio::io_context& io)
    : m_io(io)
    , m_timer(io)
{
}

QNetworkScheduler::~QNetworkScheduler()
{
    clear();
}

bool QNetworkScheduler::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QNetworkScheduler::isNetworkThread() const
{
    return m_io.get_executor().running_in_this_thread();
}

bool QNetworkScheduler::invoke(IfTask* task)
{
    if (!Q_ASSERTL(task))
        return false;
    if (isNetworkThread()) {
        QIfPtr<IfTask> hold(task);
        task->run();
        return true;
    }
    return queue(task);
}

bool QNetworkScheduler::queue(IfTask* task)
{
    if (!Q_ASSERTL(task))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.queue(task);
    }
    boost::asio::post(m_io, [this] { drain(); });
    return true;
}

void QNetworkScheduler::drain()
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

bool QNetworkScheduler::schedule(qint64 afterMsec, IfTask* task)
{
    if (!Q_ASSERTL(task))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tasks.schedule(m_tasks.dueAfter(qMax<qint64>(0, afterMsec)), task))
        armTimer(m_tasks.timeToNext(30000));
    return true;
}

// Called under the mutex.
void QNetworkScheduler::armTimer(qint64 afterMsec)
{
    m_timer.expires_after(std::chrono::milliseconds(afterMsec));
    m_waitPending = true;
    m_timer.async_wait([this](const boost::system::error_code& error) { timerFired(error); });
}

void QNetworkScheduler::timerFired(const boost::system::error_code& error)
{
    if (error == boost::asio::error::operation_aborted)
        return;
    for (;;) {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waitPending = false;
            if (!m_tasks.takeDue(m_tasks.now(), task)) {
                if (m_tasks.timedCount() > 0)
                    armTimer(m_tasks.timeToNext(30000));
                return;
            }
        }
        task->run();
    }
}

void QNetworkScheduler::clear()
{
    std::vector<QIfPtr<IfTask>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = m_tasks.takeAll();
        if (m_waitPending) {
            m_timer.cancel();
            m_waitPending = false;
        }
    }
    QCoreTaskQueue::drop(std::move(dropped));
}
