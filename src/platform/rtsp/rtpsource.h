#pragma once

#include "framedsource.h"
#include "rtcppacket.h"
#include "rtpdepacketizer.h"
#include "taskscheduler.h"

#include <QtCore/QByteArray>

#include <deque>
#include <functional>
#include <memory>

namespace rtsp {

struct SdpMedia;

// The receiving source of one subsession: RTP packets from its UDP socket or from the RTSP
// connection (TCP interleaving) become whole frames with presentation times that RTCP sender
// reports synchronise; the source sends receiver reports back every few seconds.
class RtpSource : public FramedSource
{
public:
    // Frames kept while nobody reads; older ones are dropped beyond these.
    static constexpr int MaxQueuedFrames = 64;
    static constexpr int MaxQueuedBytes = 16 * 1024 * 1024;
    static constexpr qint64 ReportIntervalUs = 5000000;

    // Sockets may be -1 (TCP); the source reads those given and does not own them.
    RtpSource(UsageEnvironment& env, const SdpMedia& media, int rtpSocket, int rtcpSocket);
    ~RtpSource() override;

    void handleRtpPacket(const quint8* data, std::size_t size);
    void handleRtcpPacket(const quint8* data, std::size_t size);
    // Every RTP packet as received, before depacketisation.
    void setPacketHook(std::function<void(const quint8*, std::size_t)> hook) { m_hook = std::move(hook); }
    // Where receiver reports go when there is no connected RTCP socket (interleaving).
    void setRtcpSender(std::function<void(const QByteArray&)> sender) { m_rtcpSender = std::move(sender); }
    bool hasBeenSynchronizedUsingRtcp() const { return m_timeline.isSynchronized(); }
    quint32 ssrc() const { return m_ssrc; }
    quint64 packetsReceived() const { return m_packets; }
    // Well-formed RTCP packets from the sender; a sign of life even while no media flows.
    quint64 rtcpPacketsReceived() const { return m_rtcpPackets; }
    bool byeReceived() const { return m_bye; }

protected:
    void doGetNextFrame() override;

private:
    struct Queued
    {
        QByteArray data;
        timeval time;
        bool endsUnit;
    };
    static void rtpReadable(void* self, int mask);
    static void rtcpReadable(void* self, int mask);
    static void reportTimer(void* self);
    void deliver();

    int m_rtpSocket;
    int m_rtcpSocket;
    std::unique_ptr<RtpDepacketizer> m_depacketizer;
    RtpTimeline m_timeline;
    std::deque<Queued> m_queue;
    int m_queuedBytes = 0;
    std::function<void(const quint8*, std::size_t)> m_hook;
    std::function<void(const QByteArray&)> m_rtcpSender;
    TaskScheduler::TaskToken m_reportTask = 0;
    quint32 m_ssrc;
    quint64 m_packets = 0;
    quint64 m_rtcpPackets = 0;
    bool m_bye = false;
    bool m_delivering = false;
};

} // namespace rtsp
