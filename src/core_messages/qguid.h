#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <cstdint>
#include <cstring>
#include <functional>

// A 128-bit interface or message-type identifier. The memory layout is the Windows GUID one:
// a 32-bit, two 16-bit and eight 8-bit fields, the first three little-endian on the wire.
struct QGuid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    constexpr QGuid() = default;
    constexpr QGuid(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                    uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7)
        : data1(d1), data2(d2), data3(d3), data4{b0, b1, b2, b3, b4, b5, b6, b7}
    {
    }

    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, either case) at compile time
    // for the constants; a malformed text gives the null identifier (valid() false at run time).
    constexpr explicit QGuid(const char* text) : QGuid(parse(text)) {}

    static constexpr QGuid parse(const char* s)
    {
        QGuid g;
        if (!s)
            return g;
        int i = 0;
        bool brace = s[0] == '{';
        if (brace)
            ++i;
        uint8_t bytes[16] = {};
        int n = 0;
        // Dashes are allowed after byte 4, 6, 8 and 10 only.
        for (; n < 16; ++n) {
            if (n == 4 || n == 6 || n == 8 || n == 10) {
                if (s[i] != '-')
                    return QGuid();
                ++i;
            }
            int hi = hexValue(s[i]);
            int lo = hi < 0 ? -1 : hexValue(s[i + 1]);
            if (hi < 0 || lo < 0)
                return QGuid();
            bytes[n] = uint8_t(hi * 16 + lo);
            i += 2;
        }
        if (brace) {
            if (s[i] != '}')
                return QGuid();
            ++i;
        }
        if (s[i] != '\0')
            return QGuid();
        g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
        g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
        for (int k = 0; k < 8; ++k)
            g.data4[k] = bytes[8 + k];
        return g;
    }

    static QGuid fromString(const QString& text) { return parse(text.toLatin1().constData()); }

    bool isNull() const
    {
        static const QGuid null;
        return *this == null;
    }

    // Lower-case text with braces, the form of every log line.
    QString toString() const;
    QByteArray toByteString() const;

    // The 16 bytes as they lie in memory and on the wire.
    QByteArray toBytes() const;
    void toBytes(uint8_t out[16]) const;
    static QGuid fromBytes(const uint8_t in[16]);
    static QGuid fromBytes(const QByteArray& in); // null identifier unless exactly 16 bytes

    constexpr bool operator==(const QGuid& o) const
    {
        if (data1 != o.data1 || data2 != o.data2 || data3 != o.data3)
            return false;
        for (int k = 0; k < 8; ++k)
            if (data4[k] != o.data4[k])
                return false;
        return true;
    }
    constexpr bool operator!=(const QGuid& o) const { return !(*this == o); }
    bool operator<(const QGuid& o) const;

private:
    static constexpr int hexValue(char c)
    {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    }
};

uint qHash(const QGuid& g, uint seed = 0) noexcept;

namespace std {
template <>
struct hash<QGuid>
{
    size_t operator()(const QGuid& g) const noexcept { return qHash(g); }
};
} // namespace std
