#include "rtcppacket.h"

namespace rtsp {

static quint32 read32(const quint8* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

static void put32(QByteArray* b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b->append(char(v >> (24 - 8 * i)));
}

bool RtcpPacket::parse(const quint8* data, std::size_t size, QList<SenderReport>* reports, bool* bye)
{
    if (!data || size < 4)
        return false;
    std::size_t pos = 0;
    while (pos + 4 <= size) {
        const quint8* p = data + pos;
        if ((p[0] >> 6) != 2)
            return false;
        const std::size_t length = 4 * ((std::size_t(p[2]) << 8 | p[3]) + 1);
        if (pos + length > size)
            return false;
        const int type = p[1];
        if (type == 200 && length >= 28 && reports) {
            SenderReport sr;
            sr.ssrc = read32(p + 4);
            sr.ntp = (quint64(read32(p + 8)) << 32) | read32(p + 12);
            sr.rtpTimestamp = read32(p + 16);
            reports->append(sr);
        } else if (type == 203 && bye) {
            *bye = true;
        }
        pos += length;
    }
    return pos == size;
}

QByteArray RtcpPacket::buildReceiverReport(quint32 ssrc, const QByteArray& cname)
{
    QByteArray b;
    b.append(char(0x80));
    b.append(char(201));
    b.append(char(0));
    b.append(char(1));
    put32(&b, ssrc);
    const QByteArray name = cname.left(255);
    QByteArray sdes;
    put32(&sdes, ssrc);
    sdes.append(char(1));
    sdes.append(char(name.size()));
    sdes.append(name);
    sdes.append(char(0));
    while (sdes.size() % 4)
        sdes.append(char(0));
    b.append(char(0x81));
    b.append(char(202));
    const int words = sdes.size() / 4;
    b.append(char(words >> 8));
    b.append(char(words));
    return b + sdes;
}

QByteArray RtcpPacket::buildSenderReport(
    quint32 ssrc, quint64 ntp, quint32 rtpTimestamp, quint32 packets, quint32 octets)
{
    QByteArray b;
    b.append(char(0x80));
    b.append(char(200));
    b.append(char(0));
    b.append(char(6));
    put32(&b, ssrc);
    put32(&b, quint32(ntp >> 32));
    put32(&b, quint32(ntp));
    put32(&b, rtpTimestamp);
    put32(&b, packets);
    put32(&b, octets);
    return b;
}

static constexpr quint64 kNtpUnixOffset = 2208988800ull;

qint64 RtcpPacket::ntpToUnixUs(quint64 ntp)
{
    const qint64 seconds = qint64(ntp >> 32) - qint64(kNtpUnixOffset);
    const qint64 micro = qint64(((ntp & 0xffffffffull) * 1000000ull) >> 32);
    return seconds * 1000000 + micro;
}

quint64 RtcpPacket::unixUsToNtp(qint64 us)
{
    const quint64 seconds = quint64(us / 1000000) + kNtpUnixOffset;
    const quint64 frac = (quint64(us % 1000000) << 32) / 1000000;
    return (seconds << 32) | frac;
}

void RtpTimeline::onSenderReport(quint64 ntp, quint32 rtpTimestamp)
{
    m_anchorTimestamp = rtpTimestamp;
    m_anchorUs = RtcpPacket::ntpToUnixUs(ntp);
    m_anchored = true;
    m_synchronized = true;
}

qint64 RtpTimeline::presentationUs(quint32 rtpTimestamp, qint64 nowUs)
{
    if (!m_anchored) {
        m_anchored = true;
        m_anchorTimestamp = rtpTimestamp;
        m_anchorUs = nowUs;
    }
    // Signed difference, so time stamps just before the anchor (B-frames, reordering) work too.
    const qint64 ticks = qint32(rtpTimestamp - m_anchorTimestamp);
    return m_anchorUs + ticks * 1000000 / qint64(m_clockRate);
}

} // namespace rtsp
