#include "tasks/qcoretask.h"

QCoreTask::QCoreTask(IfTaskQueue* queue)
    : m_queue(queue)
{
}

QCoreTask::QCoreTask(IfTaskScheduler* scheduler)
    : m_queue(scheduler)
    , m_scheduler(scheduler)
{
}

QCoreTask::~QCoreTask() { cancel(); }

void QCoreTask::bind(IfTaskCancellable* task)
{
    cancel();
    m_task = task;
    m_task->addRef();
}

void QCoreTask::invoke()
{
    if (!Q_VERIFY(m_task && m_queue))
        return;
    Q_VERIFY(m_queue->invoke(m_task));
}

void QCoreTask::queue()
{
    if (!Q_VERIFY(m_task && m_queue))
        return;
    Q_VERIFY(m_queue->queue(m_task));
}

void QCoreTask::schedule(qint64 afterMsec)
{
    if (!Q_VERIFY(m_task && m_scheduler))
        return;
    Q_VERIFY(m_scheduler->schedule(afterMsec, m_task));
}

void QCoreTask::cancel()
{
    if (IfTaskCancellable* task = m_task) {
        m_task = nullptr;
        task->cancel();
        task->release();
    }
}
