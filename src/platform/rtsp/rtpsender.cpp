#include "rtpsender.h"

#include "framedsource.h"
#include "rtppacket.h"
#include "usageenvironment.h"

#include <QtCore/QRandomGenerator>

#include <sys/socket.h>

namespace rtsp {

RtpSender::RtpSender(
    UsageEnvironment& env, int socket, quint8 payloadType, unsigned clockRate, const QByteArray& codecName)
    : MediaSink(env)
    , m_socket(socket)
    , m_payloadType(payloadType)
    , m_clockRate(clockRate ? clockRate : 8000)
    , m_codecName(codecName)
    , m_sequence(quint16(QRandomGenerator::global()->generate()))
    , m_timestamp(QRandomGenerator::global()->generate())
    , m_ssrc(QRandomGenerator::global()->generate())
{
}

RtpSender::~RtpSender() { envir().taskScheduler().unscheduleDelayedTask(m_next); }

void RtpSender::stopPlaying()
{
    envir().taskScheduler().unscheduleDelayedTask(m_next);
    MediaSink::stopPlaying();
}

bool RtpSender::continuePlaying()
{
    if (!m_source)
        return false;
    return m_source->getNextFrame(m_buffer, BufferSize, afterGettingFrame, this, onSourceClosure, this);
}

void RtpSender::send(const QByteArray& packet)
{
    ++m_packets;
    if (m_interleaved)
        m_interleaved(packet);
    else if (m_socket >= 0)
        ::send(m_socket, packet.constData(), std::size_t(packet.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void RtpSender::afterGettingFrame(void* self, unsigned frameSize, unsigned, timeval, unsigned durationUs)
{
    auto* sender = static_cast<RtpSender*>(self);
    const QByteArray frame(reinterpret_cast<const char*>(sender->m_buffer), int(qMin(frameSize, BufferSize)));
    // Samples of 8-bit codecs equal bytes; for others the duration gives the time-stamp step.
    quint32 step
        = durationUs ? quint32(quint64(durationUs) * sender->m_clockRate / 1000000) : quint32(frame.size());
    for (int pos = 0; pos < frame.size(); pos += MaxPayload) {
        const QByteArray part = frame.mid(pos, MaxPayload);
        sender->send(RtpPacket::build(sender->m_payloadType, sender->m_first, sender->m_sequence++,
            sender->m_timestamp, sender->m_ssrc, part));
        sender->m_first = false;
    }
    sender->m_timestamp += step;
    // Pace by the block's duration; a source that gives none is asked again at once.
    sender->m_next = sender->envir().taskScheduler().scheduleDelayedTask(durationUs, nextTimer, self);
}

void RtpSender::nextTimer(void* self)
{
    auto* sender = static_cast<RtpSender*>(self);
    sender->m_next = 0;
    sender->continuePlaying();
}

} // namespace rtsp
