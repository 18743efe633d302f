#pragma once

#include "iftask.h"

#include <QtCore/QRunnable>

// Carries one engine task into a QThreadPool: holds a reference, runs the task once and lets go when
// the pool deletes it. A runnable the pool deletes without running (a cleared or stopped pool) tells
// a drop-aware task, so that a caller blocked on its result is woken with a failure.
class QCoreRunnable : public QRunnable
{
public:
    explicit QCoreRunnable(IfTask* task);
    ~QCoreRunnable() override;
    QCoreRunnable(const QCoreRunnable&) = delete;
    QCoreRunnable& operator=(const QCoreRunnable&) = delete;

    void run() override;

    IfTask* task() const { return m_task.get(); }

private:
    QIfPtr<IfTask> m_task;
    bool m_ran = false;
};
