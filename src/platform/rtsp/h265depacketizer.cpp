#include "h265depacketizer.h"

namespace rtsp {

void H265Depacketizer::handle(const RtpPacket& packet, bool lost, QList<Frame>* out)
{
    if (lost)
        m_fragment.clear();
    const quint8* p = packet.payload;
    const int n = packet.payloadSize;
    if (n < 3)
        return;
    const int type = (p[0] >> 1) & 0x3f;
    if (type < 48) {
        m_fragment.clear();
        emitFrame(out, QByteArray(reinterpret_cast<const char*>(p), n), packet.timestamp);
    } else if (type == 48) {
        m_fragment.clear();
        int offset = 2 + (m_don ? 2 : 0);
        bool first = true;
        while (offset + 2 <= n) {
            if (!first && m_don)
                offset += 1; // DOND
            if (offset + 2 > n)
                break;
            const int size = (p[offset] << 8) | p[offset + 1];
            offset += 2;
            if (size < 2 || offset + size > n)
                break;
            emitFrame(out, QByteArray(reinterpret_cast<const char*>(p + offset), size), packet.timestamp);
            offset += size;
            first = false;
        }
    } else if (type == 49) {
        const int headerSize = 3 + (m_don ? 2 : 0);
        if (n <= headerSize)
            return;
        const bool start = p[2] & 0x80;
        const bool end = p[2] & 0x40;
        if (start) {
            m_fragment = QByteArray(2, 0);
            m_fragment[0] = char((p[0] & 0x81) | ((p[2] & 0x3f) << 1));
            m_fragment[1] = char(p[1]);
        } else if (m_fragment.isEmpty()) {
            return;
        }
        const int size = n - headerSize;
        if (m_fragment.size() + size > MaxFrameBytes) {
            m_fragment.clear();
            return;
        }
        m_fragment.append(reinterpret_cast<const char*>(p + headerSize), size);
        if (end) {
            emitFrame(out, m_fragment, packet.timestamp);
            m_fragment.clear();
        }
    }
}

} // namespace rtsp
