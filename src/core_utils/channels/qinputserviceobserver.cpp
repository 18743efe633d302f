#include "channels/qinputserviceobserver.h"

QInputServiceObserver::QInputServiceObserver(IfTaskQueue* queue, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
{
}

QInputServiceObserver::~QInputServiceObserver()
{
    // The base destructor would only run its own disconnect.
    disconnect();
}

bool QInputServiceObserver::connect(IfObjectProxyService* service)
{
    if (!QObjectProxyObserver::connect(service))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_service.reset(service);
    return true;
}

bool QInputServiceObserver::disconnect()
{
    if (!QObjectProxyObserver::disconnect())
        return false;
    QIfPtr<IfObjectProxyService> service;
    std::lock_guard<std::mutex> lock(m_mutex);
    service.swap(m_service);
    return true;
}

void QInputServiceObserver::setState(bool on)
{
    QIfPtr<IfObjectProxyService> service;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        service = m_service;
    }
    // Looked up at each call: the bound object may be a plain input or a zone or sensor.
    if (const QIfPtr<IfInputService> input = service.query<IfInputService>())
        input->setInputState(on);
}
