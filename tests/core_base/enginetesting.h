#pragma once

// Small helpers of the engine-service tests: a task around a function and waiting on a condition.

#include "interfaces/iftask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace enginetest {

// A cancellable task around a function; counts its runs and tells through a flag when it is destroyed.
class FunctionTask : public QRefCounted<IfTaskCancellable>
{
public:
    explicit FunctionTask(std::function<void()> fn, std::atomic<bool>* destroyed = nullptr)
        : m_fn(std::move(fn))
        , m_destroyed(destroyed)
    {
    }
    ~FunctionTask() override
    {
        if (m_destroyed)
            m_destroyed->store(true);
    }
    static QIfPtr<FunctionTask> make(std::function<void()> fn, std::atomic<bool>* destroyed = nullptr)
    {
        return QIfPtr<FunctionTask>(new FunctionTask(std::move(fn), destroyed));
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        m_runs.fetch_add(1);
        if (!m_cancelled.load())
            m_fn();
    }
    bool cancel() override { return m_cancelled.exchange(true); }
    int runs() const { return m_runs.load(); }

private:
    std::function<void()> m_fn;
    std::atomic<bool>* m_destroyed;
    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_runs { 0 };
};

// A latch the tasks of a test wait on until the test opens it.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    // False when not opened within the deadline, so that a broken test cannot hang.
    bool wait(int timeoutMsec = 10000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMsec), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Waits until cond holds or the deadline has passed, letting the calling thread's Qt events run.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMsec = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!cond()) {
        if (elapsed.elapsed() > timeoutMsec)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
}

} // namespace enginetest
