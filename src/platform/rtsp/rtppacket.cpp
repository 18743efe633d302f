#include "rtppacket.h"

namespace rtsp {

bool RtpPacket::parse(const quint8* data, std::size_t size, RtpPacket* out)
{
    if (!data || !out || size < 12 || (data[0] >> 6) != 2)
        return false;
    const bool padding = data[0] & 0x20;
    const bool extension = data[0] & 0x10;
    std::size_t offset = 12 + 4 * (data[0] & 0x0f);
    if (offset > size)
        return false;
    if (extension) {
        if (offset + 4 > size)
            return false;
        offset += 4 + 4 * ((std::size_t(data[offset + 2]) << 8) | data[offset + 3]);
        if (offset > size)
            return false;
    }
    std::size_t end = size;
    if (padding) {
        const quint8 pad = data[size - 1];
        if (pad == 0 || pad > end - offset)
            return false;
        end -= pad;
    }
    out->payloadType = data[1] & 0x7f;
    out->marker = data[1] & 0x80;
    out->sequence = quint16((data[2] << 8) | data[3]);
    out->timestamp = (quint32(data[4]) << 24) | (quint32(data[5]) << 16) | (quint32(data[6]) << 8) | data[7];
    out->ssrc = (quint32(data[8]) << 24) | (quint32(data[9]) << 16) | (quint32(data[10]) << 8) | data[11];
    out->payload = data + offset;
    out->payloadSize = int(end - offset);
    return true;
}

QByteArray RtpPacket::build(quint8 payloadType, bool marker, quint16 sequence, quint32 timestamp,
    quint32 ssrc, const QByteArray& payload)
{
    QByteArray p(12, 0);
    p[0] = char(0x80);
    p[1] = char((marker ? 0x80 : 0) | (payloadType & 0x7f));
    p[2] = char(sequence >> 8);
    p[3] = char(sequence);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = char(timestamp >> (24 - 8 * i));
        p[8 + i] = char(ssrc >> (24 - 8 * i));
    }
    return p + payload;
}

} // namespace rtsp
