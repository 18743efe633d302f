#include "video/qvideochannelhelper.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

QVideoChannelHelper::QVideoChannelHelper(QVideoChannelHelperObserver* observer, IfVideoChannel* channel,
                                         IfTaskQueue* scheduler, int area, bool fallbackAllowed)
    : m_area(area)
    , m_fallbackAllowed(fallbackAllowed)
    , m_streamCallback(scheduler)
    , m_fallbackCallback(scheduler)
    , m_channel(channel)
    , m_observer(observer)
{
    Q_ASSERTL(observer);
    Q_ASSERTL(channel);
    Q_ASSERTL(scheduler);
    if (m_channel)
        m_channel->addRef();
}

QVideoChannelHelper::~QVideoChannelHelper()
{
    setStream(-1);
    m_streamCallback.disconnectAll();
    m_fallbackCallback.disconnectAll();
    if (m_channel)
        m_channel->release();
}

IfVideoStream* QVideoChannelHelper::videoStream(int stream) const
{
    if (!m_channel || stream < 0 || stream >= VIDEO_CHANNEL_STREAM_MAX)
        return nullptr;
    return m_channel->stream(stream);
}

void QVideoChannelHelper::setFallbackFlag(int stream, bool on)
{
    if (!m_channel || stream < 0 || stream >= VIDEO_CHANNEL_STREAM_MAX)
        return;
    IfVideoChannelService* service = nullptr;
    if (!m_channel->queryInterface(IfVideoChannelService::IID, reinterpret_cast<void**>(&service)) || !service)
        return;
    service->setStreamState(stream, on);
    service->release();
}

void QVideoChannelHelper::setStream(int stream)
{
    if (stream == m_stream)
        return;
    if (m_stream >= 0) {
        if (IfVideoStream* previous = videoStream(m_stream))
            m_streamCallback.disconnect(previous->rawNotifier());
        if (m_stream <= 1)
            stopFallback();
    }
    m_stream = stream;
    if (stream < 0)
        return;
    // A stream the channel does not have (outside 0..3) shows nothing.
    IfVideoStream* current = videoStream(stream);
    if (!current || !m_observer)
        return;
    m_streamCallback.connectFrame(
        current->rawNotifier(), this, &QVideoChannelHelper::onStreamFrame, stream, MaxDelay, MaxWaitingBytes);
    if (stream <= 1)
        startFallback();
}

void QVideoChannelHelper::startFallback()
{
    // Every channel has a stream 2 object, but only one of a camera with three or more streams is
    // ever fed: waiting on it would keep the chosen stream's status texts back until a rebuild.
    if (m_fallbackActive || !m_fallbackAllowed || !m_channel || m_channel->streamCount() <= FallbackStream)
        return;
    IfVideoStream* fallback = videoStream(FallbackStream);
    if (!fallback)
        return;
    m_fallbackCallback.connectFrame(fallback->rawNotifier(), this, &QVideoChannelHelper::onFallbackFrame,
                                    FallbackStream, MaxDelay, MaxWaitingBytes);
    fallback->rawActivate(this, FallbackSize, FallbackSize);
    setFallbackFlag(m_stream, true);
    m_fallbackActive = true;
}

void QVideoChannelHelper::stopFallback()
{
    if (!m_fallbackActive)
        return;
    if (IfVideoStream* fallback = videoStream(FallbackStream)) {
        m_fallbackCallback.disconnect(fallback->rawNotifier());
        fallback->rawRelease(this);
    }
    setFallbackFlag(m_stream, false);
    m_fallbackActive = false;
}

void QVideoChannelHelper::onStreamFrame(IfFrame* frame, int stream)
{
    // A frame of a stream switched away from.
    if (stream != m_stream || !frame)
        return;
    if (frame->meta() && frame->meta()->codec() == IfFrame::RawVideo)
        stopFallback();
    if (!m_fallbackActive)
        m_observer->onVideoFrame(frame, stream, m_area);
}

void QVideoChannelHelper::onFallbackFrame(IfFrame* frame, int stream)
{
    if (stream == FallbackStream && m_fallbackActive && frame)
        m_observer->onVideoFrame(frame, FallbackStream, m_area);
}
