#pragma once

#include <QtCore/QEvent>

// Posted to a Qt-loop scheduler: due -1 announces queued tasks, any other value the due time of a timed
// entry that has become the first of its list.
class QTaskEvent : public QEvent
{
public:
    explicit QTaskEvent(qint64 due);

    // Registered with Qt once per process, on first use.
    static QEvent::Type eventType();

    qint64 due() const { return m_due; }

private:
    qint64 m_due;
};
