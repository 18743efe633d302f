#pragma once

#include "interfaces/iftask.h"

#include <QtCore/QRunnable>

#include <atomic>

// Carries one engine task into a QThreadPool: holds a reference, runs the task once and lets go when
// the pool deletes it. A runnable the pool deletes without running (a cleared or stopped pool) tells
// a drop-aware task, so that a caller blocked on its result is woken with a failure.
class QCoreRunnable : public QRunnable
{
public:
    // finished, when given, is counted up (a release) after the task ran: its owner's acquire load after
    // waiting for the pool orders what the tasks did before the owner's reads for ThreadSanitizer.
    explicit QCoreRunnable(IfTask* task, std::atomic<int>* finished = nullptr);
    ~QCoreRunnable() override;
    QCoreRunnable(const QCoreRunnable&) = delete;
    QCoreRunnable& operator=(const QCoreRunnable&) = delete;

    void run() override;

    IfTask* task() const { return m_task.get(); }

private:
    QIfPtr<IfTask> m_task;
    std::atomic<int>* const m_finished;
    bool m_ran = false;
    // QThreadPool hands the runnable to its thread (or to the thread that clears the pool) under its
    // own mutex, inside the uninstrumented Qt library. The release store at the end of construction
    // and the acquire loads in run and in the destructor make that hand-over, and everything the
    // queuing thread did before it, visible to ThreadSanitizer.
    std::atomic<bool> m_handedOver { false };
};
