#include "threads/qcorerunnable.h"

#include "platform/crash/crashstate.h"

#include "tasks/qcoretaskqueue.h"

QCoreRunnable::QCoreRunnable(IfTask* task, std::atomic<int>* finished)
    : m_task(task)
    , m_finished(finished)
{
    m_handedOver.store(true, std::memory_order_release);
}

QCoreRunnable::~QCoreRunnable()
{
    m_handedOver.load(std::memory_order_acquire);
    if (m_task && !m_ran)
        QCoreTaskQueue::notifyDropped(m_task.get());
}

void QCoreRunnable::run()
{
    // Pool threads get their alternate signal stack with their first job.
    crash::prepareThread();
    m_handedOver.load(std::memory_order_acquire);
    m_ran = true;
    if (m_task)
        m_task->run();
    if (m_finished)
        m_finished->fetch_add(1, std::memory_order_release);
}
