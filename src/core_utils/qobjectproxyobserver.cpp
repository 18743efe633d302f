#include "qobjectproxyobserver.h"

template class QObjectProxyObserverT<int>;
template class QObjectProxyObserverT<QString>;

QObjectProxyObserver::QObjectProxyObserver(IfTaskQueue* queue, const QString& device, int key)
    : QObjectProxyObserverT<int>(queue, device, key)
{
}

QObjectProxyObserver::~QObjectProxyObserver() = default;
