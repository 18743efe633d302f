#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <cstddef>

namespace rtsp {

// The RTCP packets the client reads (sender reports, BYE) and writes (receiver reports); RFC 3550.
struct RtcpPacket
{
    struct SenderReport
    {
        quint32 ssrc = 0;
        quint64 ntp = 0; // 32.32 fixed point seconds since 1900
        quint32 rtpTimestamp = 0;
    };

    // Walks a compound packet; false when it is not valid RTCP.
    static bool parse(const quint8* data, std::size_t size, QList<SenderReport>* reports, bool* bye);
    // An empty receiver report followed by an SDES CNAME chunk.
    static QByteArray buildReceiverReport(quint32 ssrc, const QByteArray& cname);
    static QByteArray buildSenderReport(
        quint32 ssrc, quint64 ntp, quint32 rtpTimestamp, quint32 packets, quint32 octets);
    // Microseconds since 1970 of an NTP time stamp.
    static qint64 ntpToUnixUs(quint64 ntp);
    static quint64 unixUsToNtp(qint64 us);
};

// Maps the RTP time stamps of one stream to wall-clock presentation times: from the arrival of
// the first packet until a sender report arrives, then from the sender's clock (RFC 3550 6.4.1).
class RtpTimeline
{
public:
    explicit RtpTimeline(unsigned clockRate)
        : m_clockRate(clockRate ? clockRate : 90000)
    {
    }

    void onSenderReport(quint64 ntp, quint32 rtpTimestamp);
    // Microseconds since 1970; nowUs is the arrival time, used for the first packet.
    qint64 presentationUs(quint32 rtpTimestamp, qint64 nowUs);
    bool isSynchronized() const { return m_synchronized; }

private:
    unsigned m_clockRate;
    bool m_anchored = false;
    bool m_synchronized = false;
    quint32 m_anchorTimestamp = 0;
    qint64 m_anchorUs = 0;
};

} // namespace rtsp
