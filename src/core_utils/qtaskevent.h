#pragma once

#include <QtCore/QEvent>

#include <atomic>

// Posted to a Qt-loop scheduler: due -1 announces queued tasks, any other value the due time of a timed
// entry that has become the first of its list.
class QTaskEvent : public QEvent
{
public:
    explicit QTaskEvent(qint64 due);

    // Registered with Qt once per process, on first use.
    static QEvent::Type eventType();

    qint64 due() const { return m_due.load(std::memory_order_acquire); }

private:
    // Written on the posting thread, read on the loop's: Qt's post queue orders the two, but out of
    // the race checker's sight (Qt is not instrumented), so the value crosses as an atomic.
    std::atomic<qint64> m_due;
};
