#pragma once

#include "interfaces/iftask.h"

#include <QtCore/QThreadPool>

#include <atomic>

class IfCmdLine;

// A task queue over a thread pool of its own (not the process-wide one): every task runs on a pool
// thread, never in the caller's, several at the same time and in no fixed order.
class QCoreThreadPool : public IfTaskQueue
{
public:
    // Limits of the thread count taken from options, so that a hostile value cannot ask for
    // thousands of threads.
    static constexpr int MinThreads = 1;
    static constexpr int MaxThreads = 1024;

    QCoreThreadPool();
    // Stops the pool (see stop).
    ~QCoreThreadPool() override;
    QCoreThreadPool(const QCoreThreadPool&) = delete;
    QCoreThreadPool& operator=(const QCoreThreadPool&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return true; }
    // The same as queue: a pool never runs a task in the calling thread.
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    // Higher priorities leave the waiting list first. False only for a null task or a stopped pool.
    virtual bool start(IfTask* task, int priority);

    // Clamped to MinThreads..MaxThreads.
    void setMaxThreadCount(int count);
    int maxThreadCount() const;
    // Idle threads end after this many ms; a negative value keeps them for ever.
    void setExpiryTimeout(int msec);
    int expiryTimeout() const;
    int activeThreadCount() const;

    // Waits without limit until every started task has finished.
    void waitForDone();
    // Refuses further tasks, drops the waiting ones (a caller blocked on one of them is woken with a
    // failure) and waits for the running ones.
    void stop();
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }

protected:
    // Reads an integer option; the default when there is no command line or no such option.
    static int option(IfCmdLine* cmdLine, const char* key, int defaultValue);

private:
    QThreadPool m_pool;
    std::atomic<bool> m_stopped { false };
    // Tasks run to their end, counted by the runnables (see QCoreRunnable).
    std::atomic<int> m_finished { 0 };
};
