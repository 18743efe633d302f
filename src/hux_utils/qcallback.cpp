#include "qcallback.h"

#include "ifnotify.h"
#include "qassert.h"
#include "qcallbackqueue.h"

#include <QtCore/QEvent>

QCallback::QCallback(QObject* parent, const char* method, IfNotify* notify, AppLogInterface* log, int maxLength)
    : QObject(parent)
    , m_log(log)
{
    m_queue = new QCallbackQueue(this, maxLength, log);
    m_queue->addRef();
    if (Q_ASSERTL(notify)) {
        m_notifiers << notify;
        Q_VERIFY(notify->connect(m_queue, NULL));
    }
    // After the notifier: a firing in between waits in the queue for the event loop.
    Q_VERIFY(QObject::connect(this, SIGNAL(callback(QCallbackArgs*)), parent, method));
}

QCallback::~QCallback()
{
    m_queue->clearOwner();
    for (IfNotify* notify : m_notifiers)
        Q_VERIFY(notify->disconnect(m_queue, NULL));
    m_notifiers.clear();
    m_queue->release();
    m_queue = nullptr;
}

bool QCallback::event(QEvent* e)
{
    if (e->type() != QCallbackQueue::EventType)
        return QObject::event(e);
    QCallbackQueue::Pair pair;
    if (!m_queue || !m_queue->take(pair))
        return false;
    QCallbackArgs args { pair.message, pair.parameter };
    emit callback(&args);
    if (pair.message)
        pair.message->release();
    return true;
}
