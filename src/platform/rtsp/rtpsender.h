#pragma once

#include "mediasink.h"
#include "taskscheduler.h"

#include <QtCore/QByteArray>

#include <functional>

namespace rtsp {

// Sends the frames of a source as RTP packets (one block of samples per packet, split when it
// exceeds the payload limit), asking for the next frame after the duration of the last one so the
// peer receives in real time. Used for the ONVIF audio back channel.
class RtpSender : public MediaSink
{
public:
    static constexpr int MaxPayload = 1400;
    static constexpr unsigned BufferSize = 65536;

    // socket: a connected UDP socket, or -1 with an interleaved sender set.
    RtpSender(UsageEnvironment& env, int socket, quint8 payloadType, unsigned clockRate,
        const QByteArray& codecName);
    ~RtpSender() override;

    void setInterleavedSender(std::function<void(const QByteArray&)> sender)
    {
        m_interleaved = std::move(sender);
    }
    void stopPlaying() override;
    quint32 packetsSent() const { return m_packets; }
    quint32 ssrc() const { return m_ssrc; }

protected:
    bool continuePlaying() override;

private:
    static void afterGettingFrame(
        void* self, unsigned frameSize, unsigned truncated, timeval time, unsigned durationUs);
    static void nextTimer(void* self);
    void send(const QByteArray& packet);

    int m_socket;
    quint8 m_payloadType;
    unsigned m_clockRate;
    QByteArray m_codecName;
    quint16 m_sequence;
    quint32 m_timestamp;
    quint32 m_ssrc;
    quint32 m_packets = 0;
    bool m_first = true;
    unsigned char m_buffer[BufferSize];
    TaskScheduler::TaskToken m_next = 0;
    std::function<void(const QByteArray&)> m_interleaved;
};

} // namespace rtsp
