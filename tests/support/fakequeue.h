#pragma once

#include "interfaces/iftask.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A task queue that the test drains by hand. Its "own thread" is whichever thread is draining it at
// the moment: invoke from inside a running task runs inline, from anywhere else it queues. It may
// claim to be concurrent, to drive the thread-pool paths step by step.
class QFakeManualQueue : public IfTaskQueue
{
public:
    explicit QFakeManualQueue(bool concurrent = false)
        : m_concurrent(concurrent)
    {
    }
    // Releases what is still pending without running it, like a stopped queue.
    ~QFakeManualQueue() override;
    QFakeManualQueue(const QFakeManualQueue&) = delete;
    QFakeManualQueue& operator=(const QFakeManualQueue&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return m_concurrent; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;

    // Runs the oldest pending task on the calling thread; false when none waits.
    bool runOne();
    // Runs until nothing waits, including tasks queued meanwhile; returns how many ran.
    int runAll();
    int pending() const;
    void clear();

    int queuedCount() const { return m_queued.load(); }
    int inlineCount() const { return m_inline.load(); }

private:
    void runTask(IfTask* task);

    const bool m_concurrent;
    mutable std::mutex m_mutex;
    std::deque<QIfPtr<IfTask>> m_tasks;
    std::atomic<std::thread::id> m_drainer {};
    std::atomic<int> m_queued { 0 };
    std::atomic<int> m_inline { 0 };
};

// A serial task queue with one std::thread of its own: invoke on that thread runs inline, from any
// other thread it queues.
class QFakeThreadQueue : public IfTaskQueue
{
public:
    QFakeThreadQueue();
    // Runs what is still waiting, then joins the thread.
    ~QFakeThreadQueue() override;
    QFakeThreadQueue(const QFakeThreadQueue&) = delete;
    QFakeThreadQueue& operator=(const QFakeThreadQueue&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;

    bool isOwnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    std::thread::id threadId() const { return m_thread.get_id(); }
    // Waits until nothing is pending or running; false after timeoutMsec.
    bool waitIdle(int timeoutMsec = 10000);

private:
    void work();

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_idle;
    std::deque<QIfPtr<IfTask>> m_tasks;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
