#include "tasks/qcorefunction.h"

QCoreFunction::QCoreFunction(IfTaskQueue* queue)
    : m_queue(queue)
{
    Q_ASSERTL(queue);
}

bool QCoreFunction::run(QCoreFunctionTaskBase<bool>* task, quint32 msec, bool* late)
{
    QIfPtr<QCoreFunctionTaskBase<bool>> hold(task);
    if (!Q_ASSERTL(m_queue))
        return false;
    // A queue that refuses the task (stopped, not started) will never run it: waiting would hang.
    if (!m_queue->invoke(task))
        return false;
    // The queue keeps its own reference to a task left to it.
    return task->wait(msec, false, late);
}
