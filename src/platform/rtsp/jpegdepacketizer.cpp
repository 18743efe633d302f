#include "jpegdepacketizer.h"

namespace rtsp {

namespace {

const quint8 kLumaQ[64] = { 16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22,
    24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109,
    81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99 };
const quint8 kChromaQ[64] = { 17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };

// The Huffman tables of ITU-T T.81 Annex K.3, which RFC 2435 mandates.
const quint8 kLumDcCodeLens[16] = { 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
const quint8 kChmDcCodeLens[16] = { 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 };
const quint8 kDcSymbols[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
const quint8 kLumAcCodeLens[16] = { 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d };
const quint8 kLumAcSymbols[162] = { 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06,
    0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15,
    0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a,
    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
    0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6,
    0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa };
const quint8 kChmAcCodeLens[16] = { 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77 };
const quint8 kChmAcSymbols[162] = { 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
    0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23,
    0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19,
    0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6,
    0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5,
    0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa };

void put16(QByteArray* b, int v)
{
    b->append(char(v >> 8));
    b->append(char(v));
}

void putHuffman(QByteArray* b, const quint8* lens, const quint8* symbols, int count, int tableClass, int id)
{
    b->append(char(0xff));
    b->append(char(0xc4));
    put16(b, 3 + 16 + count);
    b->append(char((tableClass << 4) | id));
    b->append(reinterpret_cast<const char*>(lens), 16);
    b->append(reinterpret_cast<const char*>(symbols), count);
}

} // namespace

QByteArray JpegDepacketizer::makeTables(int q)
{
    const int factor = qBound(1, q, 99);
    const int scale = factor < 50 ? 5000 / factor : 200 - factor * 2;
    QByteArray tables(128, 0);
    for (int i = 0; i < 64; ++i) {
        tables[i] = char(qBound(1, (kLumaQ[i] * scale + 50) / 100, 255));
        tables[64 + i] = char(qBound(1, (kChromaQ[i] * scale + 50) / 100, 255));
    }
    return tables;
}

QByteArray JpegDepacketizer::makeHeaders(
    int type, int width, int height, const QByteArray& tables, int restartInterval)
{
    QByteArray h;
    h.append("\xff\xd8", 2);
    // One or two 8-bit tables of 64 bytes (a third table is not used by the three components).
    const int tableCount = qMin(2, tables.size() / 64);
    for (int t = 0; t < tableCount; ++t) {
        h.append("\xff\xdb", 2);
        put16(&h, 2 + 65);
        h.append(char(t));
        h.append(tables.mid(64 * t, 64));
    }
    if (restartInterval > 0) {
        h.append("\xff\xdd", 2);
        put16(&h, 4);
        put16(&h, restartInterval);
    }
    h.append("\xff\xc0", 2);
    put16(&h, 17);
    h.append(char(8));
    put16(&h, height);
    put16(&h, width);
    h.append(char(3));
    h.append(char(1));
    h.append(char((type & 0x3f) == 0 ? 0x21 : 0x22)); // 4:2:2 or 4:2:0
    h.append(char(0));
    const char chromaTable = char(tableCount > 1 ? 1 : 0);
    h.append(char(2));
    h.append(char(0x11));
    h.append(chromaTable);
    h.append(char(3));
    h.append(char(0x11));
    h.append(chromaTable);
    putHuffman(&h, kLumDcCodeLens, kDcSymbols, sizeof kDcSymbols, 0, 0);
    putHuffman(&h, kLumAcCodeLens, kLumAcSymbols, sizeof kLumAcSymbols, 1, 0);
    putHuffman(&h, kChmDcCodeLens, kDcSymbols, sizeof kDcSymbols, 0, 1);
    putHuffman(&h, kChmAcCodeLens, kChmAcSymbols, sizeof kChmAcSymbols, 1, 1);
    h.append("\xff\xda", 2);
    put16(&h, 12);
    h.append(char(3));
    h.append(char(1));
    h.append(char(0x00));
    h.append(char(2));
    h.append(char(0x11));
    h.append(char(3));
    h.append(char(0x11));
    h.append(char(0));
    h.append(char(63));
    h.append(char(0));
    return h;
}

void JpegDepacketizer::handle(const RtpPacket& packet, bool lost, QList<Frame>* out)
{
    if (lost)
        m_frame.clear();
    const quint8* p = packet.payload;
    const int n = packet.payloadSize;
    if (n < 8)
        return;
    const int offset = (p[1] << 16) | (p[2] << 8) | p[3];
    const int type = p[4];
    const int q = p[5];
    const int width = p[6] * 8;
    const int height = p[7] * 8;
    int pos = 8;
    int restartInterval = 0;
    if (type >= 64 && type <= 127) {
        if (pos + 4 > n)
            return;
        restartInterval = (p[pos] << 8) | p[pos + 1];
        pos += 4;
    }
    if ((type & 0x3f) > 1)
        return; // only the two baseline types are defined
    if (offset == 0) {
        QByteArray tables;
        if (q >= 128) {
            if (pos + 4 > n)
                return;
            const int length = (p[pos + 2] << 8) | p[pos + 3];
            const int precision = p[pos + 1];
            pos += 4;
            if (pos + length > n)
                return;
            if (length > 0) {
                if (precision != 0 || length < 64)
                    return; // 16-bit tables are not supported by the baseline header built here
                tables = QByteArray(reinterpret_cast<const char*>(p + pos), qMin(length, 128));
                if (q != 255)
                    m_qTables[q - 128] = tables;
            } else {
                tables = q == 255 ? QByteArray() : m_qTables[q - 128];
            }
            pos += length;
            if (tables.isEmpty())
                return;
        } else {
            tables = makeTables(q == 0 ? 1 : q);
        }
        if (width == 0 || height == 0)
            return;
        m_frame = makeHeaders(type, width, height, tables, restartInterval);
        m_expectedOffset = 0;
        m_timestamp = packet.timestamp;
    } else if (m_frame.isEmpty() || packet.timestamp != m_timestamp || offset != m_expectedOffset) {
        m_frame.clear();
        return;
    }
    const int size = n - pos;
    if (m_frame.size() + size + 2 > MaxFrameBytes) {
        m_frame.clear();
        return;
    }
    m_frame.append(reinterpret_cast<const char*>(p + pos), size);
    m_expectedOffset = offset + size;
    if (packet.marker) {
        if (!m_frame.endsWith("\xff\xd9"))
            m_frame.append("\xff\xd9", 2);
        emitFrame(out, m_frame, m_timestamp);
        m_frame.clear();
    }
}

} // namespace rtsp
