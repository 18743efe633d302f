#include "app/qcorejobtracker.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <typeinfo>

namespace {

QString kindOf(IfTask* task)
{
    const char* raw = typeid(*task).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString kind = QString::fromLatin1(status == 0 && readable ? readable : raw);
    std::free(readable);
    return kind;
}

// Holds the job's count from creation to its last release, and marks it running while it runs. A
// drop-aware job is told when the pool drops the wrapper without running it.
class QCoreTrackedJob final : public QRefCounted<IfTaskDropAware>
{
public:
    QCoreTrackedJob(QCoreJobTracker* tracker, IfTask* task)
        : m_tracker(tracker)
        , m_task(task)
        , m_kind(kindOf(task))
    {
        m_tracker->add();
    }
    ~QCoreTrackedJob() override { m_tracker->remove(); }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskDropAware, IfTaskCancellable, IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        const auto id = reinterpret_cast<quintptr>(this);
        m_tracker->begin(id, m_kind);
        m_task->run();
        m_tracker->end(id);
    }
    bool cancel() override
    {
        IfTaskCancellable* cancellable = nullptr;
        if (!m_task->queryInterface(IfTaskCancellable::IID, reinterpret_cast<void**>(&cancellable)))
            return false;
        const bool was = cancellable->cancel();
        cancellable->release();
        return was;
    }
    void dropped() override
    {
        IfTaskDropAware* aware = nullptr;
        if (m_task->queryInterface(IfTaskDropAware::IID, reinterpret_cast<void**>(&aware))) {
            aware->dropped();
            aware->release();
        }
    }

private:
    QCoreJobTracker* const m_tracker;
    QIfPtr<IfTask> m_task;
    const QString m_kind;
};

} // namespace

QIfPtr<IfTask> QCoreJobTracker::wrap(IfTask* task)
{
    if (!task)
        return nullptr;
    return QIfPtr<IfTask>(new QCoreTrackedJob(this, task));
}

bool QCoreJobTracker::waitForIdle(int msec)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(qMax(0, msec)), [this] { return m_count == 0; });
}

int QCoreJobTracker::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

QStringList QCoreJobTracker::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList kinds;
    for (const auto& job : m_running)
        kinds << job.second;
    return kinds;
}

void QCoreJobTracker::begin(quintptr id, const QString& kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running[id] = kind;
}

void QCoreJobTracker::end(quintptr id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running.erase(id);
}

void QCoreJobTracker::add()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_count;
}

void QCoreJobTracker::remove()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_count == 0)
        m_idle.notify_all();
}
