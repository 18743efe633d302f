#pragma once

#include "interfaces/iftask.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

// A task scheduler on a clock the test moves. Queued tasks wait for runPending or advance; timed tasks
// run in advance once the clock has passed their due time, in due order. Tasks run on the thread that
// drains; invoke from a draining thread runs inline. Any thread may queue or schedule.
class QFakeClockScheduler : public IfTaskScheduler
{
public:
    QFakeClockScheduler() = default;
    // Releases what is still pending without running it, like a stopped scheduler.
    ~QFakeClockScheduler() override;
    QFakeClockScheduler(const QFakeClockScheduler&) = delete;
    QFakeClockScheduler& operator=(const QFakeClockScheduler&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsec, IfTask* task) override;

    // Runs the queued tasks (and what they queue); returns how many ran.
    int runPending();
    // Moves the clock on, running queued tasks and every timed task that falls due on the way.
    int advance(qint64 msec);
    qint64 now() const;
    // Timed tasks still waiting (cancelled ones included: the scheduler cannot tell).
    int timedCount() const;
    int queuedCount() const;
    void clear();

private:
    bool runOneDue(qint64 until);

    mutable std::mutex m_mutex;
    qint64 m_now = 0;
    quint64 m_sequence = 0;
    std::deque<QIfPtr<IfTask>> m_queued;
    std::multimap<std::pair<qint64, quint64>, QIfPtr<IfTask>> m_timed;
    int m_draining = 0;
    std::thread::id m_drainer; // the thread of the latest drain
};
