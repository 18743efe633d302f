#include "h264depacketizer.h"

namespace rtsp {

void H264Depacketizer::handle(const RtpPacket& packet, bool lost, QList<Frame>* out)
{
    if (lost)
        m_fragment.clear();
    const quint8* p = packet.payload;
    const int n = packet.payloadSize;
    if (n < 1)
        return;
    const int type = p[0] & 0x1f;
    if (type >= 1 && type <= 23) {
        m_fragment.clear();
        emitFrame(out, QByteArray(reinterpret_cast<const char*>(p), n), packet.timestamp);
    } else if (type == 24 || type == 25) {
        m_fragment.clear();
        int offset = type == 25 ? 3 : 1; // STAP-B carries a decoding order number
        while (offset + 2 <= n) {
            const int size = (p[offset] << 8) | p[offset + 1];
            offset += 2;
            if (size == 0 || offset + size > n)
                break;
            emitFrame(out, QByteArray(reinterpret_cast<const char*>(p + offset), size), packet.timestamp);
            offset += size;
        }
    } else if (type == 28 || type == 29) {
        const int headerSize = type == 29 ? 4 : 2;
        if (n <= headerSize)
            return;
        const bool start = p[1] & 0x80;
        const bool end = p[1] & 0x40;
        const char* data = reinterpret_cast<const char*>(p + headerSize);
        const int size = n - headerSize;
        if (start) {
            m_fragment = QByteArray(1, char((p[0] & 0xe0) | (p[1] & 0x1f)));
        } else if (m_fragment.isEmpty()) {
            return; // the start was lost
        }
        if (m_fragment.size() + size > MaxFrameBytes) {
            m_fragment.clear();
            return;
        }
        m_fragment.append(data, size);
        if (end) {
            emitFrame(out, m_fragment, packet.timestamp);
            m_fragment.clear();
        }
    }
}

} // namespace rtsp
