#include "qrtsplive555backchannelsource.h"

#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifframe.h"
#include "qassert.h"
#include "usageenvironment.h"

#include <cstring>

QRtspLive555BackChannelSource::QRtspLive555BackChannelSource(
    rtsp::UsageEnvironment& env, IfAudioBackChannelService* backChannel, int codec, int sampleRate)
    : rtsp::FramedSource(env)
    , m_backChannel(backChannel)
    , m_source(backChannel ? backChannel->audioSource() : nullptr)
    , m_codec(codec)
    , m_sampleRate(sampleRate > 0 ? sampleRate : 8000)
    , m_samplesPerBlock(int(m_sampleRate * 0.05))
    , m_usPerSample(1000000.0 / m_sampleRate)
    , m_bytesPerSample(codec == IfFrame::RawAudio ? 2 : 1)
{
    if (m_backChannel)
        m_backChannel->addRef();
    setState(2);
}

QRtspLive555BackChannelSource::~QRtspLive555BackChannelSource()
{
    envir().taskScheduler().unscheduleDelayedTask(m_retryTask);
    if (m_backChannel)
        m_backChannel->release();
}

void QRtspLive555BackChannelSource::setState(int state)
{
    if (m_source)
        m_source->setState(state);
}

void QRtspLive555BackChannelSource::doGetNextFrame()
{
    m_waited = 0;
    fetch();
}

void QRtspLive555BackChannelSource::retry(void* self)
{
    auto* source = static_cast<QRtspLive555BackChannelSource*>(self);
    source->m_retryTask = 0;
    source->fetch();
}

void QRtspLive555BackChannelSource::fetch()
{
    if (!m_backChannel || !m_source) {
        handleClosure();
        return;
    }
    QByteArray block;
    if (m_source->read(m_codec, m_sampleRate, m_samplesPerBlock, &block)) {
        deliver(block);
        return;
    }
    if (m_waited < GiveUpAfterUs) {
        m_waited += RetryStepUs;
        m_retryTask = envir().taskScheduler().scheduleDelayedTask(RetryStepUs, retry, this);
        return;
    }
    // Ends the sink's playing, which stops every back-channel sink of the connection.
    IfAudioSource* source = m_source;
    handleClosure();
    source->setState(3);
}

void QRtspLive555BackChannelSource::deliver(const QByteArray& block)
{
    Q_ASSERTL(block.size() > 0);
    // A block longer than the sink offers is cut; the rest counts as truncated.
    const unsigned size = unsigned(block.size());
    m_frameSize = qMin(size, m_maxSize);
    m_numTruncatedBytes = size - m_frameSize;
    if (m_frameSize > 0)
        std::memcpy(m_to, block.constData(), m_frameSize);
    // The block holds the samples asked for, whatever the codec packs into a byte (G.726 fewer
    // than 8 bits a sample): its duration follows from them, the part cut off counting for nothing.
    m_durationInMicroseconds
        = unsigned(double(m_samplesPerBlock) * m_usPerSample * double(m_frameSize) / double(size));
    m_lastDuration = m_durationInMicroseconds;
    if (m_presentationTime.tv_sec == 0 && m_presentationTime.tv_usec == 0) {
        gettimeofday(&m_presentationTime, nullptr);
        setState(1);
    } else {
        m_presentationTime.tv_usec += suseconds_t(m_durationInMicroseconds);
        m_presentationTime.tv_sec += m_presentationTime.tv_usec / 1000000;
        m_presentationTime.tv_usec %= 1000000;
    }
    ++m_blocks;
    afterGetting(this);
}

void QRtspLive555BackChannelSource::doStopGettingFrames()
{
    envir().taskScheduler().unscheduleDelayedTask(m_retryTask);
    setState(0);
}
