#pragma once

#include "interfaces/iftask.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A small concurrent thread pool: invoke and queue both hand the task to one of a fixed set of
// worker threads (never run inline), several tasks run at the same time.
class QFakeThreadPool : public IfTaskQueue
{
public:
    explicit QFakeThreadPool(int threads = 4);
    // Runs what is still waiting, then joins the workers.
    ~QFakeThreadPool() override;
    QFakeThreadPool(const QFakeThreadPool&) = delete;
    QFakeThreadPool& operator=(const QFakeThreadPool&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return true; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;

    // How many tasks were handed to the pool so far.
    int handedCount() const { return m_handed.load(); }
    // Whether the calling thread is one of the workers.
    bool isWorkerThread() const;

private:
    void work();

    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<QIfPtr<IfTask>> m_tasks;
    bool m_stopping = false;
    std::atomic<int> m_handed { 0 };
};
