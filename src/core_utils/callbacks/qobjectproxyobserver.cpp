#include "callbacks/qobjectproxyobserver.h"

template class QObjectProxyObserverT<int>;
template class QObjectProxyObserverT<QString>;

QObjectProxyObserver::QObjectProxyObserver(
    IfTaskQueue* queue, const QString& device, int key, QObjectProxyObserverFilter* filter)
    : QObjectProxyObserverT<int>(queue, device, key, filter)
{
}

// Unbound here, before the base part's destruction begins: a delivery may be running on another thread
// until the proxy lets go, and the object must still be whole while it does.
QObjectProxyObserver::~QObjectProxyObserver() { disconnect(); }
