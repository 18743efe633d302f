#include "channels/qvideochannelobserver.h"

#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

QVideoChannelObserver1::QVideoChannelObserver1(
    IfTaskQueue* queue, IfApp* app, int streamCount, const QString& device, int key)
    : QObjectProxyObserver(queue, device, key)
    , m_app(app)
    , m_streamCount(streamCount)
    , m_callbacks(queue)
{
    Q_ASSERTL(m_app);
    // clang-format off: the condition's text is what the log shows
    Q_ASSERTL(streamCount>0 && streamCount<4);
    // clang-format on
}

QVideoChannelObserver1::~QVideoChannelObserver1()
{
    // The base destructor would only run its own disconnect.
    disconnect();
    m_callbacks.disconnectAll();
    m_sizeHandler.reset();
    m_activationHandler.reset();
}

bool QVideoChannelObserver1::connect(IfObjectProxyService* service)
{
    if (!service || isConnected())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Q_ASSERTL(m_videoChannel == 0);
    }
    IfVideoChannelService* videoChannel = nullptr;
    if (!service->query(&videoChannel) || !videoChannel)
        return false;
    QIfPtr<IfVideoChannelService> held = QIfPtr<IfVideoChannelService>::adopt(videoChannel);
    // The channel takes the count only while no provider is bound.
    Q_VERIFY(videoChannel->setStreamCount(m_streamCount));
    if (!QObjectProxyObserver::connect(service))
        return false;
    m_callbacks.connect(videoChannel->sizeNotify(), this, &QVideoChannelObserver1::onSizeChanged);
    m_callbacks.connect(videoChannel->activityNotify(), this, &QVideoChannelObserver1::onActivityChanged);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_videoChannel)
        m_videoChannel->release();
    m_videoChannel = held.detach();
    return true;
}

bool QVideoChannelObserver1::disconnect()
{
    if (!QObjectProxyObserver::disconnect())
        return false;
    QIfPtr<IfVideoChannelService> videoChannel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        videoChannel = QIfPtr<IfVideoChannelService>::adopt(m_videoChannel);
        m_videoChannel = nullptr;
    }
    // What the provider reported of the camera ends with it.
    if (videoChannel) {
        videoChannel->setStatus(0);
        videoChannel->setFlag(false);
        videoChannel->setMotionWindowCount(0);
    }
    m_callbacks.disconnectAll();
    return true;
}

QIfPtr<IfVideoChannelService> QVideoChannelObserver1::service() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QIfPtr<IfVideoChannelService>(m_videoChannel);
}

bool QVideoChannelObserver1::isStreamActive(int stream)
{
    const QIfPtr<IfVideoChannelService> videoChannel = service();
    return videoChannel && videoChannel->isActive(stream);
}

QSize QVideoChannelObserver1::streamSize(int stream)
{
    const QIfPtr<IfVideoChannelService> videoChannel = service();
    return videoChannel ? videoChannel->streamSize(stream) : QSize();
}

void QVideoChannelObserver1::sendFrame(int stream, IfFrame* frame, bool force)
{
    const QIfPtr<IfVideoChannelService> videoChannel = service();
    if (!videoChannel)
        return;
    // clang-format off: the condition's text is what the log shows
    Q_ASSERTL(stream>=0 && stream<m_streamCount);
    // clang-format on
    if (frame)
        videoChannel->sendFrame(stream, frame, force);
}

void QVideoChannelObserver1::sendData(int stream, const QString& text)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->sendText(stream, text);
}

void QVideoChannelObserver1::setStatus(int value)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setStatus(value);
}

void QVideoChannelObserver1::setMode(int value)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setMode(value);
}

void QVideoChannelObserver1::setSecondMode(int value)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setSecondMode(value);
}

void QVideoChannelObserver1::setMotionWindowCount(int value)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setMotionWindowCount(value);
}

void QVideoChannelObserver1::setFlag(bool on)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setFlag(on);
}

void QVideoChannelObserver1::setStreamState(int stream, bool on)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setStreamState(stream, on);
}

void QVideoChannelObserver1::setCapabilities(quint32 mask)
{
    if (const QIfPtr<IfVideoChannelService> videoChannel = service())
        videoChannel->setCapabilities(mask);
}

quint32 QVideoChannelObserver1::capabilities()
{
    const QIfPtr<IfVideoChannelService> videoChannel = service();
    return videoChannel ? videoChannel->capabilities() : 0;
}

void QVideoChannelObserver1::onSizeChanged(IfUnknownObject* sender, int stream)
{
    m_sizeHandler.call(key(), sender, stream);
}

void QVideoChannelObserver1::onActivityChanged(IfUnknownObject* sender, int stream)
{
    m_activationHandler.call(key(), sender, stream);
}
