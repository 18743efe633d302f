#include "qmotionfastsearchchannel.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"

QMotionFastSearchChannel::QMotionFastSearchChannel(IfApp* app, const QString& channelObject)
    : m_app(app)
    , m_callbacks(std::make_unique<QCoreCallback>(app ? app->mainThread() : nullptr))
    , m_detector(app ? app->frameAllocator() : nullptr)
{
    if (!Q_VERIFY(m_app && m_app->objects() && m_app->objects()->object(channelObject, &m_videoChannel))
        || !m_videoChannel) {
        m_videoChannel = nullptr;
        return;
    }
    if (IfVideoStream* stream = m_videoChannel->stream(m_stream)) {
        // The largest picture there is: the detector scales it down itself.
        stream->rawActivate(this, 65535, 65535);
        m_callbacks->connectFrame(stream->rawNotifier(), this, &QMotionFastSearchChannel::onFrame, m_stream, MaxDelayMsec);
    }
}

QMotionFastSearchChannel::~QMotionFastSearchChannel()
{
    m_callbacks->disconnectAll();
    if (m_videoChannel) {
        if (IfVideoStream* stream = m_videoChannel->stream(m_stream))
            stream->rawRelease(this);
        m_videoChannel->release();
    }
}

void QMotionFastSearchChannel::onFrame(IfFrame* frame, int stream)
{
    Q_ASSERTL(m_stream == stream);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_detector.process(frame))
        return;
    const QMotionLevels levels = m_detector.levels();
    for (int i = 0; i < kMotionGridSize; ++i)
        m_collected[size_t(i)] = qMax(m_collected[size_t(i)], levels[size_t(i)]);
    if (m_firstTime == 0)
        m_firstTime = m_detector.referenceTime();
}

void QMotionFastSearchChannel::frameMetadata(int kind, IfFrameMeta* frame)
{
    if (kind != IfFrameMeta::MOTION || !frame || frame->frameType() != IfFrameMeta::KeyFrame)
        return;
    IfMotionSearchMetaMsg* message = nullptr;
    if (!m_app || !m_app->ioManager() || !m_app->ioManager()->create(&message) || !message)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        message->data().time = m_firstTime;
        message->data().motionMask = m_collected;
        m_collected.fill(0);
        m_firstTime = 0;
    }
    frame->setExData(IfFrameMeta::MOTION, message);
    message->release();
}
