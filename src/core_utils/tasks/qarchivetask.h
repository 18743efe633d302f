#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretask.h"

#include <QtCore/QtGlobal>

#include <functional>

// The step task of an archive player: one member function of one object, run on the archive thread at
// the wall-clock time a frame's own time stamp is due at the playback rate. The time base pairs one
// frame time with the wall-clock time it was shown; later frames are due relative to it.
class QArchiveTask
{
public:
    // Milliseconds since 1970; injected so pacing can be checked without waiting.
    using Clock = std::function<qint64()>;

    template <class T>
    QArchiveTask(T* object, void (T::*method)(), IfTaskScheduler* queue, int rate = 16)
        : m_make([object, method] { return new QCoreTaskMethod<T>(object, method); })
        , m_rate(rate)
        , m_queue(queue)
    {
    }
    // The task must have been cancelled before (logged otherwise); a pending copy does nothing then.
    ~QArchiveTask();
    QArchiveTask(const QArchiveTask&) = delete;
    QArchiveTask& operator=(const QArchiveTask&) = delete;

    // Sixteenths of real time: positive forward, negative backward, 0 for stepping (not paced).
    int rate() const { return m_rate; }
    void setRate(int rate) { m_rate = rate; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    qint64 now() const;

    void resetTimeBase();
    // Cancels the pending task and releases it; the next schedule makes a new one.
    void cancel();
    // Runs the task when frame time t is due: after delayFor(t, now) on the queue, or at once (inline
    // on the queue's thread; queued when the call comes from such an inline run).
    void schedule(qint64 frameTime);
    // The wait (ms) until frame t is due at the rate, moving the time base as playback requires.
    qint64 delayFor(qint64 frameTime, qint64 now);

    qint64 baseFrameTime() const { return m_baseFrameTime; }
    qint64 baseClock() const { return m_baseClock; }
    bool isPending() const { return m_task != nullptr; }

private:
    std::function<IfTaskCancellable*()> m_make;
    int m_rate;
    qint64 m_baseFrameTime = 0;
    qint64 m_baseClock = 0;
    IfTaskScheduler* m_queue;
    IfTaskCancellable* m_task = nullptr;
    Clock m_clock;
    int m_inlineRuns = 0;
};
