#include "channels/qoutputserviceobserver.h"

QOutputServiceObserver::QOutputServiceObserver(IfTaskQueue* queue, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
{
}

QOutputServiceObserver::~QOutputServiceObserver()
{
    // The base destructor would only run its own disconnect.
    disconnect();
}

bool QOutputServiceObserver::connect(IfObjectProxyService* service)
{
    if (!QObjectProxyObserver::connect(service))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_service.reset(service);
    return true;
}

bool QOutputServiceObserver::disconnect()
{
    if (!QObjectProxyObserver::disconnect())
        return false;
    QIfPtr<IfObjectProxyService> service;
    std::lock_guard<std::mutex> lock(m_mutex);
    service.swap(m_service);
    return true;
}

bool QOutputServiceObserver::setState(bool on)
{
    QIfPtr<IfObjectProxyService> service;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        service = m_service;
    }
    const QIfPtr<IfOutputService> output = service.query<IfOutputService>();
    return output && output->setOutputState(on);
}
