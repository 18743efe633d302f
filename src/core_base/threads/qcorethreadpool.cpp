#include "threads/qcorethreadpool.h"

#include "interfaces/ifcmdline.h"
#include "threads/qcorerunnable.h"

QCoreThreadPool::QCoreThreadPool() { m_pool.setExpiryTimeout(30000); }

QCoreThreadPool::~QCoreThreadPool() { stop(); }

bool QCoreThreadPool::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfTaskQueue, IfUnknownInterface>(this, iid, out);
}

bool QCoreThreadPool::invoke(IfTask* task) { return start(task, 0); }

bool QCoreThreadPool::queue(IfTask* task) { return start(task, 0); }

bool QCoreThreadPool::start(IfTask* task, int priority)
{
    if (!task || isStopped())
        return false;
    // The pool owns and deletes the runnable, which holds the task until then.
    m_pool.start(new QCoreRunnable(task, &m_finished), priority);
    return true;
}

void QCoreThreadPool::setMaxThreadCount(int count)
{
    m_pool.setMaxThreadCount(qBound(MinThreads, count, MaxThreads));
}

int QCoreThreadPool::maxThreadCount() const { return m_pool.maxThreadCount(); }

void QCoreThreadPool::setExpiryTimeout(int msec) { m_pool.setExpiryTimeout(msec); }

int QCoreThreadPool::expiryTimeout() const { return m_pool.expiryTimeout(); }

int QCoreThreadPool::activeThreadCount() const { return m_pool.activeThreadCount(); }

void QCoreThreadPool::waitForDone()
{
    m_pool.waitForDone(-1);
    // Qt's wait is invisible to ThreadSanitizer: this load orders the tasks' work before the caller's.
    m_finished.load(std::memory_order_acquire);
}

void QCoreThreadPool::stop()
{
    m_stopped.store(true, std::memory_order_release);
    // Deletes the runnables that wait for a thread; each tells its task it will never run.
    m_pool.clear();
    m_pool.waitForDone(-1);
    m_finished.load(std::memory_order_acquire);
}

int QCoreThreadPool::option(IfCmdLine* cmdLine, const char* key, int defaultValue)
{
    if (!cmdLine)
        return defaultValue;
    return cmdLine->value(QLatin1String(key), defaultValue).toInt();
}
