#include "qtaskevent.h"

QTaskEvent::QTaskEvent(qint64 due)
    : QEvent(eventType())
{
    // A store, not an initialisation: the checker takes only atomic operations as the hand-over.
    m_due.store(due, std::memory_order_release);
}

QEvent::Type QTaskEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
