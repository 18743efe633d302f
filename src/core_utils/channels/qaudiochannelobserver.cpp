#include "channels/qaudiochannelobserver.h"

#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

QAudioChannelObserver::QAudioChannelObserver(IfTaskQueue* queue, IfApp* app, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
    , m_app(app)
    , m_callbacks(queue)
{
}

QAudioChannelObserver::~QAudioChannelObserver()
{
    // The base destructor would only run its own disconnect.
    disconnect();
    m_callbacks.disconnectAll();
    m_activationHandler.reset();
}

bool QAudioChannelObserver::connect(IfObjectProxyService* service)
{
    if (!service || isConnected())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Q_ASSERTL(m_audioChannelService == 0);
    }
    IfObjectProxyService* proxy = service;
    IfAudioChannelService* audioChannelService = nullptr;
    if (!Q_VERIFYL(proxy->query(&audioChannelService)) || !audioChannelService)
        return false;
    QIfPtr<IfAudioChannelService> held = QIfPtr<IfAudioChannelService>::adopt(audioChannelService);
    if (!QObjectProxyObserver::connect(service))
        return false;
    m_callbacks.connect(
        audioChannelService->activityNotify(), this, &QAudioChannelObserver::onActivityChanged);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_audioChannelService)
        m_audioChannelService->release();
    m_audioChannelService = held.detach();
    if (m_audioChannel) {
        m_audioChannel->release();
        m_audioChannel = nullptr;
    }
    Q_VERIFYL(proxy->query(&m_audioChannel));
    return true;
}

bool QAudioChannelObserver::disconnect()
{
    if (!QObjectProxyObserver::disconnect())
        return false;
    m_callbacks.disconnectAll();
    QIfPtr<IfAudioChannelService> audioChannelService;
    QIfPtr<IfAudioChannel> audioChannel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        audioChannelService = QIfPtr<IfAudioChannelService>::adopt(m_audioChannelService);
        audioChannel = QIfPtr<IfAudioChannel>::adopt(m_audioChannel);
        m_audioChannelService = nullptr;
        m_audioChannel = nullptr;
    }
    return true;
}

QIfPtr<IfAudioChannelService> QAudioChannelObserver::service() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QIfPtr<IfAudioChannelService>(m_audioChannelService);
}

QIfPtr<IfAudioChannel> QAudioChannelObserver::channel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QIfPtr<IfAudioChannel>(m_audioChannel);
}

bool QAudioChannelObserver::isActive()
{
    const QIfPtr<IfAudioChannelService> audioChannelService = service();
    return audioChannelService && audioChannelService->isActive();
}

void QAudioChannelObserver::sendFrame(IfFrame* frame)
{
    if (!frame)
        return;
    if (const QIfPtr<IfAudioChannelService> audioChannelService = service())
        audioChannelService->sendFrame(frame);
}

bool QAudioChannelObserver::addRawRef()
{
    const QIfPtr<IfAudioChannel> audioChannel = channel();
    return audioChannel && audioChannel->rawActivate();
}

bool QAudioChannelObserver::releaseRawRef()
{
    const QIfPtr<IfAudioChannel> audioChannel = channel();
    return audioChannel && audioChannel->rawRelease();
}

void QAudioChannelObserver::onActivityChanged(IfUnknownObject* sender, int argument)
{
    m_activationHandler.call(key(), sender, argument);
}
