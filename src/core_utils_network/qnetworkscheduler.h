#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretaskqueue.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <mutex>

// The task scheduler of the network thread: queued tasks run as handlers of the I/O service, timed
// tasks off one deadline timer of it. The mutex is never held while a task runs.
class QNetworkScheduler : public IfTaskScheduler
{
public:
    explicit QNetworkScheduler(boost::asio::io_context& io);
    ~QNetworkScheduler() override;
    QNetworkScheduler(const QNetworkScheduler&) = delete;
    QNetworkScheduler& operator=(const QNetworkScheduler&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return false; }
    // Runs the task at once when called on the thread that runs the I/O service, else queues it.
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsec, IfTask* task) override;

    // Drops every pending task without running it and cancels the timer wait.
    void clear();
    bool isNetworkThread() const;
    boost::asio::io_context& ioContext() { return m_io; }

private:
    void drain();
    void armTimer(qint64 afterMsec);
    void timerFired(const boost::system::error_code& error);

    boost::asio::io_context& m_io;
    boost::asio::steady_timer m_timer;
    bool m_waitPending = false;
    QCoreTaskQueue m_tasks;
    std::mutex m_mutex;
};
