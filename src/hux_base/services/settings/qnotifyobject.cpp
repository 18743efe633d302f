#include "services/settings/qnotifyobject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimerEvent>

QNotifyObject::QNotifyObject(QObject* parent, QEvent* event)
    : QObject(parent)
    , m_event(event)
{
}

QNotifyObject::QNotifyObject(QObject* parent)
    : QNotifyObject(parent, new QTimerEvent(0))
{
}

void QNotifyObject::post()
{
    QCoreApplication::postEvent(
        this, new QEvent(static_cast<QEvent::Type>(EventType)), Qt::NormalEventPriority);
}

void QNotifyObject::cancel() { QCoreApplication::removePostedEvents(this, EventType); }

bool QNotifyObject::event(QEvent* e)
{
    if (!e || e->type() != EventType)
        return QObject::event(e);
    if (QObject* target = parent()) {
        if (m_event)
            QCoreApplication::sendEvent(target, m_event.get());
    }
    e->ignore();
    return true;
}
