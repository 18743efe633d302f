#pragma once

#include "rtpdepacketizer.h"

namespace rtsp {

// RFC 7798: single NAL unit packets, aggregation packets and fragmentation units, with the
// decoding order fields present when sprop-max-don-diff is above 0; one NAL unit per frame.
class H265Depacketizer : public RtpDepacketizer
{
public:
    explicit H265Depacketizer(bool donPresent = false)
        : m_don(donPresent)
    {
    }

protected:
    void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) override;

private:
    bool m_don;
    QByteArray m_fragment;
};

} // namespace rtsp
