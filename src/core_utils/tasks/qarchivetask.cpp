#include "tasks/qarchivetask.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <limits>

namespace {

// Frame times come from peers: the arithmetic saturates instead of wrapping.
qint64 clamp64(__int128 value)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    if (value > top)
        return top;
    if (value < bottom)
        return bottom;
    return static_cast<qint64>(value);
}

} // namespace

QArchiveTask::~QArchiveTask()
{
    Q_ASSERTL(m_task == 0);
    cancel();
}

qint64 QArchiveTask::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

void QArchiveTask::resetTimeBase()
{
    m_baseFrameTime = 0;
    m_baseClock = 0;
}

void QArchiveTask::cancel()
{
    if (IfTaskCancellable* task = m_task) {
        m_task = nullptr;
        task->cancel();
        task->release();
    }
}

void QArchiveTask::schedule(qint64 frameTime)
{
    if (!Q_ASSERTL(m_queue))
        return;
    if (!m_task) {
        m_task = m_make();
        m_task->addRef();
    }
    const qint64 d = delayFor(frameTime, now());
    if (d > 0) {
        Q_VERIFY(m_queue->schedule(d, m_task));
    } else if (m_inlineRuns > 0) {
        // Due again from inside a run it started itself: queued, so that frames whose times do not
        // move on (a peer's) cannot nest runs without bound.
        Q_VERIFY(m_queue->queue(m_task));
    } else {
        // The run may cancel (and so release) the task it runs in; it stays alive until it returns.
        QIfPtr<IfTaskCancellable> running(m_task);
        ++m_inlineRuns;
        Q_VERIFY(m_queue->invoke(running.get()));
        --m_inlineRuns;
    }
}

qint64 QArchiveTask::delayFor(qint64 frameTime, qint64 now)
{
    if (m_baseFrameTime == 0) {
        m_baseFrameTime = frameTime;
        m_baseClock = now;
    }
    const qint64 r = m_rate;
    if (r == 0) {
        resetTimeBase();
        return 0;
    }
    // Backward play keeps its negative rate as the divisor, so earlier frames fall due later.
    const qint64 divisor = r <= 128 ? r : 128;
    const __int128 elapsed = (static_cast<__int128>(frameTime) - m_baseFrameTime) * 16 / divisor;
    qint64 d = clamp64(elapsed + m_baseClock - now);
    if (d < -200) {
        m_baseFrameTime = frameTime;
        m_baseClock = now;
        d = 0;
    }
    const qint64 magnitude = r < 0 ? -r : r;
    const qint64 cap = 24000 / magnitude;
    if (d >= cap) {
        d = cap;
        m_baseFrameTime = frameTime;
        m_baseClock = clamp64(static_cast<__int128>(now) + cap);
    }
    if (magnitude > 128) {
        d = std::min<qint64>(d, 100);
        m_baseFrameTime = frameTime;
        m_baseClock = clamp64(static_cast<__int128>(now) + d);
    }
    return d;
}
