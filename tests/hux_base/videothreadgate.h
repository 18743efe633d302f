// What the tests of a display on a held video thread share: the hold itself (a task of the thread's own
// that does not return until opened, as a GL call or an X server that hangs, or the display's mutex
// held by another thread, as a tick held in its present holds it), the wait until the thread ran what
// was queued before, and a log that keeps the warnings.
#pragma once

#include "interfaces/apploginterface.h"
#include "interfaces/iftask.h"
#include "tasks/qcorefunction.h"

#include <gtest/gtest.h>

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the video thread in a task of its own (a GL call or an X server that does not return) until
// opened; the display's tasks queue up behind it.
struct ThreadGate
{
    std::mutex mutex;
    std::condition_variable condition;
    bool held = false;
    bool open = false;
    bool hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        condition.notify_all();
        condition.wait(lock, [this] { return open; });
        return true;
    }
    ::testing::AssertionResult close(IfTaskQueue* thread)
    {
        task = QIfPtr<QCoreFunctionTaskBase<bool>>(new QCoreFunctionTask0<ThreadGate>(this, &ThreadGate::hold));
        if (!thread->queue(task.get()))
            return ::testing::AssertionFailure() << "the thread took no task";
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return held; });
        return ::testing::AssertionSuccess();
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        condition.notify_all();
    }
    QIfPtr<QCoreFunctionTaskBase<bool>> task;
};

// Another thread holds a mutex as a tick does; it lets go once released, or after a minute, which only
// a GUI act that waited for it makes it reach.
class MutexHolder
{
public:
    explicit MutexHolder(QMutex* mutex)
        : m_thread([this, mutex] {
            QMutexLocker lock(mutex);
            std::unique_lock<std::mutex> l(m_mutex);
            m_held = true;
            m_changed.notify_all();
            m_gaveUp = !m_changed.wait_for(l, std::chrono::minutes(1), [this] { return m_through; });
        })
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_changed.wait(l, [this] { return m_held; });
    }
    ~MutexHolder()
    {
        if (m_thread.joinable())
            release();
    }
    // Whether the holder gave up (an act waited for the mutex).
    bool release()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_through = true;
        }
        m_changed.notify_all();
        m_thread.join();
        return m_gaveUp;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_through = false;
    bool m_gaveUp = false;
    std::thread m_thread;
};

// True once the thread ran everything queued before this call.
inline bool drained(IfTaskQueue* thread)
{
    struct Marker
    {
        bool run() { return true; }
    } marker;
    QIfPtr<QCoreFunctionTaskBase<bool>> task(new QCoreFunctionTask0<Marker>(&marker, &Marker::run));
    return thread->queue(task.get()) && task->wait(20000, false);
}

struct WarningLog : AppLogInterface
{
    void write(const QString&, const QString&) override {}
    void write(const QString&) override {}
    void error(const QString& text, const QString&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors << text;
    }
    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    std::mutex mutex;
    QStringList errors;
};
