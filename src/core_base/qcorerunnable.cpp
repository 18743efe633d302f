#include "qcorerunnable.h"

#include "platform/crash/crashstate.h"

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
    // Pool threads get their alternate signal stack with their first job.
    crash::prepareThread();
    m_ran = true;
    if (m_task)
        m_task->run();
}
