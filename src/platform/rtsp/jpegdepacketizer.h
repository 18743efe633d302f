#pragma once

#include "rtpdepacketizer.h"

namespace rtsp {

// RFC 2435: rebuilds a complete baseline JPEG/JFIF picture (quantisation tables given in-band or
// derived from Q, restart interval, standard Huffman tables) from the fragments of one frame.
class JpegDepacketizer : public RtpDepacketizer
{
public:
    // The JPEG header in front of the scan data; exposed for tests.
    static QByteArray makeHeaders(
        int type, int width, int height, const QByteArray& tables, int restartInterval);
    // The two 64-byte tables for a Q factor of 1..99 (zig-zag order).
    static QByteArray makeTables(int q);

protected:
    void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) override;

private:
    QByteArray m_frame; // headers and scan data so far, empty when none in progress
    int m_expectedOffset = 0;
    quint32 m_timestamp = 0;
    QByteArray m_qTables[128]; // in-band tables of the dynamic Q values, for later frames
};

} // namespace rtsp
