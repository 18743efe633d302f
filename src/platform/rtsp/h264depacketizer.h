#pragma once

#include "rtpdepacketizer.h"

namespace rtsp {

// RFC 6184: single NAL unit packets, STAP-A/STAP-B and FU-A/FU-B; one NAL unit per frame.
class H264Depacketizer : public RtpDepacketizer
{
protected:
    void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) override;

private:
    QByteArray m_fragment; // FU in progress, empty when none
};

} // namespace rtsp
