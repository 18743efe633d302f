#include "rtpsource.h"

#include "sdpdescription.h"
#include "usageenvironment.h"

#include <QtCore/QRandomGenerator>

#include <cstring>
#include <sys/socket.h>

namespace rtsp {

static qint64 wallClockUs()
{
    timeval tv {};
    gettimeofday(&tv, nullptr);
    return qint64(tv.tv_sec) * 1000000 + tv.tv_usec;
}

RtpSource::RtpSource(UsageEnvironment& env, const SdpMedia& media, int rtpSocket, int rtcpSocket)
    : FramedSource(env)
    , m_rtpSocket(rtpSocket)
    , m_rtcpSocket(rtcpSocket)
    , m_depacketizer(RtpDepacketizer::create(media))
    , m_timeline(media.clockRate)
    , m_ssrc(QRandomGenerator::global()->generate())
{
    TaskScheduler& s = env.taskScheduler();
    if (m_rtpSocket >= 0)
        s.turnOnBackgroundReadHandling(m_rtpSocket, rtpReadable, this);
    if (m_rtcpSocket >= 0)
        s.turnOnBackgroundReadHandling(m_rtcpSocket, rtcpReadable, this);
    m_reportTask = s.scheduleDelayedTask(ReportIntervalUs, reportTimer, this);
}

RtpSource::~RtpSource()
{
    TaskScheduler& s = envir().taskScheduler();
    s.disableBackgroundHandling(m_rtpSocket);
    s.disableBackgroundHandling(m_rtcpSocket);
    s.unscheduleDelayedTask(m_reportTask);
}

void RtpSource::rtpReadable(void* self, int)
{
    auto* source = static_cast<RtpSource*>(self);
    quint8 buffer[65536];
    // Read what is there now, a bounded number of datagrams per step.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(source->m_rtpSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        source->handleRtpPacket(buffer, std::size_t(n));
    }
}

void RtpSource::rtcpReadable(void* self, int)
{
    auto* source = static_cast<RtpSource*>(self);
    quint8 buffer[2048];
    const ssize_t n = ::recv(source->m_rtcpSocket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        source->handleRtcpPacket(buffer, std::size_t(n));
}

void RtpSource::reportTimer(void* self)
{
    auto* source = static_cast<RtpSource*>(self);
    source->m_reportTask
        = source->envir().taskScheduler().scheduleDelayedTask(ReportIntervalUs, reportTimer, self);
    if (source->m_packets == 0)
        return;
    const QByteArray report = RtcpPacket::buildReceiverReport(source->m_ssrc, "hux");
    if (source->m_rtcpSender)
        source->m_rtcpSender(report);
    else if (source->m_rtcpSocket >= 0)
        ::send(source->m_rtcpSocket, report.constData(), std::size_t(report.size()),
            MSG_DONTWAIT | MSG_NOSIGNAL);
}

void RtpSource::handleRtpPacket(const quint8* data, std::size_t size)
{
    RtpPacket packet;
    if (!RtpPacket::parse(data, size, &packet))
        return;
    ++m_packets;
    if (m_hook)
        m_hook(data, size);
    QList<RtpDepacketizer::Frame> frames;
    m_depacketizer->push(packet, &frames);
    const qint64 now = wallClockUs();
    for (const RtpDepacketizer::Frame& f : frames) {
        const qint64 us = m_timeline.presentationUs(f.timestamp, now);
        timeval tv {};
        tv.tv_sec = time_t(us / 1000000);
        tv.tv_usec = suseconds_t(us % 1000000);
        m_queue.push_back(Queued { f.data, tv, f.endsUnit });
        m_queuedBytes += f.data.size();
        while (
            !m_queue.empty() && (int(m_queue.size()) > MaxQueuedFrames || m_queuedBytes > MaxQueuedBytes)) {
            m_queuedBytes -= m_queue.front().data.size();
            m_queue.pop_front();
        }
    }
    deliver();
}

void RtpSource::handleRtcpPacket(const quint8* data, std::size_t size)
{
    QList<RtcpPacket::SenderReport> reports;
    bool bye = false;
    if (!RtcpPacket::parse(data, size, &reports, &bye))
        return;
    ++m_rtcpPackets;
    for (const auto& sr : reports)
        m_timeline.onSenderReport(sr.ntp, sr.rtpTimestamp);
    if (bye)
        m_bye = true;
}

void RtpSource::doGetNextFrame() { deliver(); }

void RtpSource::deliver()
{
    // The reader usually asks again from inside afterGetting; a loop instead of recursion.
    if (m_delivering)
        return;
    m_delivering = true;
    while (isCurrentlyAwaitingData() && !m_queue.empty()) {
        Queued q = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= q.data.size();
        const unsigned size = unsigned(q.data.size());
        m_frameSize = qMin(size, m_maxSize);
        m_numTruncatedBytes = size - m_frameSize;
        std::memcpy(m_to, q.data.constData(), m_frameSize);
        m_presentationTime = q.time;
        m_frameEndsUnit = q.endsUnit && m_numTruncatedBytes == 0;
        afterGetting(this);
    }
    m_delivering = false;
}

} // namespace rtsp
