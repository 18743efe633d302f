#include "channels/qaudiobackchannelobserver.h"

#include "qassert.h"

QAudioBackChannelObserver::QAudioBackChannelObserver(IfTaskQueue* queue, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
{
}

QAudioBackChannelObserver::~QAudioBackChannelObserver()
{
    // The base destructor would only run its own disconnect.
    disconnect();
    releaseInterfaces();
}

bool QAudioBackChannelObserver::connect(IfObjectProxyService* service)
{
    if (!service || isConnected())
        return false;
    if (!QObjectProxyObserver::connect(service))
        return false;
    IfAudioBackChannelService* backService = nullptr;
    IfAudioBackChannel* backChannel = nullptr;
    service->query(&backService);
    service->query(&backChannel);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_service)
        m_service->release();
    if (m_channel)
        m_channel->release();
    m_service = backService;
    m_channel = backChannel;
    return m_service && m_channel;
}

void QAudioBackChannelObserver::releaseInterfaces()
{
    IfAudioBackChannelService* backService = nullptr;
    IfAudioBackChannel* backChannel = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(backService, m_service);
        std::swap(backChannel, m_channel);
    }
    if (backService)
        backService->release();
    if (backChannel)
        backChannel->release();
}

bool QAudioBackChannelObserver::disconnect()
{
    releaseInterfaces();
    return QObjectProxyObserver::disconnect();
}

IfAudioBackChannel* QAudioBackChannelObserver::audioBackChannel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel;
}

IfAudioBackChannelService* QAudioBackChannelObserver::audioBackChannelService() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_service;
}

bool QAudioBackChannelObserver::post(IfMsg* message)
{
    QIfPtr<IfAudioBackChannel> backChannel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        backChannel.reset(m_channel);
    }
    return backChannel && message && backChannel->post(message);
}
