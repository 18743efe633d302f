#pragma once

#include "rtpdepacketizer.h"

namespace rtsp {

// RFC 3640 (mpeg4-generic, e.g. AAC-hbr): splits the access units of a packet by their AU headers
// and joins an access unit fragmented over several packets; one access unit per frame.
class Mpeg4GenericDepacketizer : public RtpDepacketizer
{
public:
    Mpeg4GenericDepacketizer(int sizeLength, int indexLength, int indexDeltaLength);

protected:
    void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) override;

private:
    int m_sizeLength;
    int m_indexLength;
    int m_indexDeltaLength;
    QByteArray m_fragment;
    int m_fragmentSize = 0; // the size the AU header announced
};

} // namespace rtsp
