#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <cstddef>

namespace rtsp {

// A parsed RTP packet (RFC 3550 section 5.1); payload points into the caller's buffer.
struct RtpPacket
{
    quint8 payloadType = 0;
    bool marker = false;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    const quint8* payload = nullptr;
    int payloadSize = 0;

    // False for anything that is not version 2 or whose lengths do not fit.
    static bool parse(const quint8* data, std::size_t size, RtpPacket* out);
    // A packet with a 12-byte header, used by the sender and by tests.
    static QByteArray build(quint8 payloadType, bool marker, quint16 sequence, quint32 timestamp,
        quint32 ssrc, const QByteArray& payload);
};

} // namespace rtsp
