#include "channels/qproxyserviceobserver.h"

QProxyServiceObserver::QProxyServiceObserver(IfTaskQueue* queue, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
{
}

QProxyServiceObserver::~QProxyServiceObserver()
{
    // The base destructor would only run its own disconnect.
    disconnect();
}

bool QProxyServiceObserver::connect(IfObjectProxyService* service)
{
    if (!QObjectProxyObserver::connect(service))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_service.reset(service);
    return true;
}

bool QProxyServiceObserver::disconnect()
{
    if (!QObjectProxyObserver::disconnect())
        return false;
    QIfPtr<IfObjectProxyService> service;
    std::lock_guard<std::mutex> lock(m_mutex);
    service.swap(m_service);
    return true;
}
