#pragma once

#include "ifunknown.h"

#include <QtCore/QObject>
#include <QtCore/QtGlobal>

// The unit of work that crosses threads.
class IfTask : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{13D2DF9D-0271-4C45-B4A4-D6D14DAD0A18}")

    virtual void run() = 0;
};

class IfTaskCancellable : public IfTask
{
public:
    Q_INTERFACE_ID("{99531E08-1A49-45A8-B556-5FEEBE581787}")

    // Whether the task had already been cancelled before this call.
    virtual bool cancel() = 0;
};

// A task that is told when a queue releases it without running it (stop, clear, destruction), so
// that a thread waiting for its result is woken instead of being left waiting for ever.
class IfTaskDropAware : public IfTaskCancellable
{
public:
    Q_INTERFACE_ID("{0BC4F07B-E6A1-4F87-93CE-76AB8D138F95}")

    // Called for each pending copy that is dropped, on the dropping thread, before the queue's release.
    virtual void dropped() = 0;
};

// Queues hold their own reference to every pending task.
class IfTaskQueue : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{C2ADA27C-B880-41AB-A9BA-959AD5478141}")

    // True when several tasks may run at the same time (thread pools).
    virtual bool isConcurrent() const = 0;
    // Runs the task inside the call when on the queue's own thread, else queues it; never waits.
    virtual bool invoke(IfTask* task) = 0;
    virtual bool queue(IfTask* task) = 0;
};

class IfTaskScheduler : public IfTaskQueue
{
public:
    Q_INTERFACE_ID("{1513C2B7-47AB-4E18-997A-B5C831CB9680}")

    virtual bool schedule(qint64 afterMsec, IfTask* task) = 0;
};

// Told on a scheduler thread's own thread when it starts and stops.
class IfTaskSchedulerObserver
{
public:
    virtual ~IfTaskSchedulerObserver() = default;
    virtual void started() = 0;
    virtual void stopped() = 0;
};

// The schedulers' Qt meta-cast answers "IfTaskScheduler".
Q_DECLARE_INTERFACE(IfTaskScheduler, "IfTaskScheduler")
