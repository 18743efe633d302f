#include "qnotifyobject.h"

#include <QtCore/QCoreApplication>

QNotifyObject::QNotifyObject(QObject* parent)
    : QObject(parent)
{
}

void QNotifyObject::post()
{
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(EventType)), Qt::NormalEventPriority);
}

void QNotifyObject::cancel() { QCoreApplication::removePostedEvents(this, EventType); }

bool QNotifyObject::event(QEvent* e)
{
    if (e->type() != EventType)
        return QObject::event(e);
    if (QObject* target = parent())
        QCoreApplication::sendEvent(target, &m_timerEvent);
    e->ignore();
    return true;
}
