#pragma once

#include <QtCore/QtGlobal>

#include <cstring>

// The frame of the message sockets: kind and payload size, 32-bit little-endian each, then the
// payload. A receiver refuses what lies outside the limits below; the sender does not check them.
struct QMsgFrame
{
    static constexpr int HeaderSize = 8;
    static constexpr quint32 MaxKind = 100000;
    static constexpr quint32 MaxSize = 104857600;

    static quint32 readU32(const void* p)
    {
        unsigned char b[4];
        std::memcpy(b, p, 4);
        return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    }
    static void writeU32(void* p, quint32 v)
    {
        const unsigned char b[4] = { uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24) };
        std::memcpy(p, b, 4);
    }
    // False when the header must close the connection.
    static bool parseHeader(const char* header, quint32* kind, quint32* size)
    {
        *kind = readU32(header);
        *size = readU32(header + 4);
        return *kind <= MaxKind && *size <= MaxSize;
    }
};
