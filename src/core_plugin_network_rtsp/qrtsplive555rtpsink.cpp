#include "qrtsplive555rtpsink.h"

#include "framedsource.h"
#include "qassert.h"

QRtspLive555RtpSink::QRtspLive555RtpSink(
    rtsp::UsageEnvironment& env, QRtspLive555FrameSink* session, int index, int bufferSize)
    : rtsp::MediaSink(env)
    , m_session(session)
    , m_index(index)
    , m_buffer(qBound(1, bufferSize, MaxBufferSize), Qt::Uninitialized)
{
    Q_ASSERTL(m_session);
}

bool QRtspLive555RtpSink::continuePlaying()
{
    if (!m_source)
        return false;
    return m_source->getNextFrame(reinterpret_cast<unsigned char*>(m_buffer.data()),
        unsigned(m_buffer.size()), afterGettingFrame, this, onSourceClosure, this);
}

void QRtspLive555RtpSink::afterGettingFrame(
    void* self, unsigned frameSize, unsigned truncatedBytes, timeval presentationTime, unsigned)
{
    static_cast<QRtspLive555RtpSink*>(self)->deliver(frameSize, truncatedBytes, presentationTime);
}

void QRtspLive555RtpSink::deliver(unsigned frameSize, unsigned truncatedBytes, timeval presentationTime)
{
    m_counted += qint64(frameSize) + truncatedBytes;
    if (truncatedBytes == 0) {
        if (m_counted == qint64(frameSize)) {
            if (m_session) {
                m_session->onFrame(m_index, presentationTime,
                    reinterpret_cast<const unsigned char*>(m_buffer.constData()), frameSize);
                if (m_source && m_source->frameEndsUnit())
                    m_session->onUnitEnd(m_index);
            }
        } else {
            // A frame did not fit: grow by a third beyond what was seen, within the cap, and drop
            // this frame too, as its predecessor was lost.
            const qint64 wanted = qMin<qint64>(m_counted * 4 / 3, MaxBufferSize);
            if (m_buffer.size() < wanted)
                m_buffer.resize(int(wanted));
        }
        m_counted = 0;
    }
    continuePlaying();
}
