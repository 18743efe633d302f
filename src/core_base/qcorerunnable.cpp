#include "qcorerunnable.h"

#include "qcoretaskqueue.h"

QCoreRunnable::QCoreRunnable(IfTask* task)
    : m_task(task)
{
}

QCoreRunnable::~QCoreRunnable()
{
    if (m_task && !m_ran)
        QCoreTaskQueue::notifyDropped(m_task.get());
}

void QCoreRunnable::run()
{
    m_ran = true;
    if (m_task)
        m_task->run();
}
