#include "mpeg4depacketizer.h"

namespace rtsp {

namespace {

struct BitReader
{
    const quint8* data;
    int bits;
    int pos = 0;
    bool read(int count, quint32* value)
    {
        if (count < 0 || count > 32 || pos + count > bits)
            return false;
        quint32 v = 0;
        for (int i = 0; i < count; ++i, ++pos)
            v = (v << 1) | ((data[pos >> 3] >> (7 - (pos & 7))) & 1);
        *value = v;
        return true;
    }
};

} // namespace

Mpeg4GenericDepacketizer::Mpeg4GenericDepacketizer(int sizeLength, int indexLength, int indexDeltaLength)
    : m_sizeLength(qBound(0, sizeLength, 32))
    , m_indexLength(qBound(0, indexLength, 32))
    , m_indexDeltaLength(qBound(0, indexDeltaLength, 32))
{
}

void Mpeg4GenericDepacketizer::handle(const RtpPacket& packet, bool lost, QList<Frame>* out)
{
    if (lost) {
        m_fragment.clear();
        m_fragmentSize = 0;
    }
    const quint8* p = packet.payload;
    const int n = packet.payloadSize;
    if (m_sizeLength == 0) {
        emitFrame(out, QByteArray(reinterpret_cast<const char*>(p), n), packet.timestamp);
        return;
    }
    if (n < 2)
        return;
    const int headerBits = (p[0] << 8) | p[1];
    const int headerBytes = (headerBits + 7) / 8;
    if (2 + headerBytes > n)
        return;
    BitReader reader { p + 2, headerBits };
    QList<int> sizes;
    quint32 value = 0;
    while (reader.pos < headerBits) {
        if (!reader.read(m_sizeLength, &value))
            break;
        sizes.append(int(value));
        if (!reader.read(sizes.size() == 1 ? m_indexLength : m_indexDeltaLength, &value))
            break;
    }
    int pos = 2 + headerBytes;
    const int available = n - pos;
    if (sizes.size() == 1 && (sizes[0] > available || !m_fragment.isEmpty())) {
        // A fragment of one access unit; the marker bit ends it.
        if (m_fragment.isEmpty())
            m_fragmentSize = sizes[0];
        if (m_fragment.size() + available > MaxFrameBytes || sizes[0] != m_fragmentSize) {
            m_fragment.clear();
            return;
        }
        m_fragment.append(reinterpret_cast<const char*>(p + pos), available);
        if (packet.marker) {
            if (m_fragment.size() == m_fragmentSize)
                emitFrame(out, m_fragment, packet.timestamp);
            m_fragment.clear();
        }
        return;
    }
    m_fragment.clear();
    quint32 timestamp = packet.timestamp;
    for (int size : sizes) {
        if (size <= 0 || pos + size > n)
            break;
        emitFrame(out, QByteArray(reinterpret_cast<const char*>(p + pos), size), timestamp);
        pos += size;
        timestamp += 1024; // an AAC frame holds 1024 samples
    }
}

} // namespace rtsp
