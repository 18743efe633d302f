// What the tests of a display on a held video thread share: the hold itself (a task of the thread's own
// that does not return until opened, as a GL call or an X server that hangs), the wait until the
// thread ran what was queued before, and a log that keeps the warnings.
#pragma once

#include "interfaces/apploginterface.h"
#include "interfaces/iftask.h"
#include "tasks/qcorefunction.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <condition_variable>
#include <mutex>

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
