#include "tasks/qcorefunction.h"

QCoreFunction::QCoreFunction(IfTaskQueue* queue)
    : m_queue(queue)
{
    Q_ASSERTL(queue);
}

bool QCoreFunction::run(QCoreFunctionTaskBase<bool>* task)
{
    QIfPtr<QCoreFunctionTaskBase<bool>> hold(task);
    if (!Q_ASSERTL(m_queue))
        return false;
    // A queue that refuses the task (stopped, not started) will never run it: waiting would hang.
    if (!m_queue->invoke(task))
        return false;
    return task->wait(QCoreFunctionTaskBase<bool>::Infinite, false);
}
