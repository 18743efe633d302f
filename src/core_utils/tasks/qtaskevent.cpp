#include "tasks/qtaskevent.h"

QTaskEvent::QTaskEvent(qint64 due)
    : QEvent(eventType())
    , m_due(due)
{
}

QEvent::Type QTaskEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
