#include "qguid.h"

namespace {
const char kHex[] = "0123456789abcdef";

void putHex(char*& p, uint64_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        *p++ = kHex[(value >> (i * 4)) & 0xF];
}
} // namespace

QByteArray QGuid::toByteString() const
{
    char buf[38];
    char* p = buf;
    *p++ = '{';
    putHex(p, data1, 8);
    *p++ = '-';
    putHex(p, data2, 4);
    *p++ = '-';
    putHex(p, data3, 4);
    *p++ = '-';
    putHex(p, data4[0], 2);
    putHex(p, data4[1], 2);
    *p++ = '-';
    for (int k = 2; k < 8; ++k)
        putHex(p, data4[k], 2);
    *p++ = '}';
    return QByteArray(buf, 38);
}

QString QGuid::toString() const
{
    return QString::fromLatin1(toByteString());
}

void QGuid::toBytes(uint8_t out[16]) const
{
    out[0] = uint8_t(data1);
    out[1] = uint8_t(data1 >> 8);
    out[2] = uint8_t(data1 >> 16);
    out[3] = uint8_t(data1 >> 24);
    out[4] = uint8_t(data2);
    out[5] = uint8_t(data2 >> 8);
    out[6] = uint8_t(data3);
    out[7] = uint8_t(data3 >> 8);
    std::memcpy(out + 8, data4, 8);
}

QByteArray QGuid::toBytes() const
{
    uint8_t b[16];
    toBytes(b);
    return QByteArray(reinterpret_cast<const char*>(b), 16);
}

QGuid QGuid::fromBytes(const uint8_t in[16])
{
    QGuid g;
    g.data1 = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    g.data2 = uint16_t(in[4] | in[5] << 8);
    g.data3 = uint16_t(in[6] | in[7] << 8);
    std::memcpy(g.data4, in + 8, 8);
    return g;
}

QGuid QGuid::fromBytes(const QByteArray& in)
{
    if (in.size() != 16)
        return QGuid();
    return fromBytes(reinterpret_cast<const uint8_t*>(in.constData()));
}

bool QGuid::operator<(const QGuid& o) const
{
    uint8_t a[16], b[16];
    toBytes(a);
    o.toBytes(b);
    return std::memcmp(a, b, 16) < 0;
}

uint qHash(const QGuid& g, uint seed) noexcept
{
    uint8_t b[16];
    g.toBytes(b);
    return qHashBits(b, 16, seed);
}
