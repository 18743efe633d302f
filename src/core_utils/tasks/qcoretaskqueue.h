#pragma once

#include "interfaces/iftask.h"

#include <QtCore/QElapsedTimer>

#include <deque>
#include <functional>
#include <vector>

// The task list every scheduler keeps: a first-in-first-out list of queued tasks and a list of timed
// tasks sorted by due time (equal due times by task address). It has no lock; its owner locks it.
class QCoreTaskQueue
{
public:
    // Monotonic milliseconds; the default is an elapsed timer started at construction.
    using Clock = std::function<qint64()>;

    explicit QCoreTaskQueue(Clock clock = Clock());
    ~QCoreTaskQueue();
    QCoreTaskQueue(const QCoreTaskQueue&) = delete;
    QCoreTaskQueue& operator=(const QCoreTaskQueue&) = delete;

    qint64 now() const;
    // now + afterMsec, held at the largest time instead of overflowing.
    qint64 dueAfter(qint64 afterMsec) const;

    void queue(IfTask* task);
    // True when the new entry is now the first of the timed list.
    bool schedule(qint64 due, IfTask* task);
    bool takeQueued(QIfPtr<IfTask>& task);
    bool takeDue(qint64 now, QIfPtr<IfTask>& task);
    // The fair pick: after a queued task a due timed task goes first, after a timed task a waiting
    // queued task goes first.
    bool next(qint64 now, QIfPtr<IfTask>& task);
    // Milliseconds until the first timed entry is due (at least 0); maximum when there is none.
    qint64 timeToNext(qint64 maximum) const;

    // Releases every task without running or cancelling it (drop-aware tasks are told first).
    void clear();
    // Empties the lists and hands their tasks out, so that the owner can drop them outside its lock.
    std::vector<QIfPtr<IfTask>> takeAll();
    // Tells the drop-aware tasks among them that they will never run, then releases them.
    static void drop(std::vector<QIfPtr<IfTask>> tasks);
    static void notifyDropped(IfTask* task);

    bool isEmpty() const { return m_queued.empty() && m_timed.empty(); }
    int queuedCount() const { return int(m_queued.size()); }
    int timedCount() const { return int(m_timed.size()); }

private:
    struct Timed
    {
        qint64 due;
        QIfPtr<IfTask> task;
    };

    std::deque<QIfPtr<IfTask>> m_queued;
    // Earliest first; a deque, since a busy thread may hold many thousands and takes from the front.
    std::deque<Timed> m_timed;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    int m_lastPick = 0;
};
