#include "rtpdepacketizer.h"

#include "h264depacketizer.h"
#include "h265depacketizer.h"
#include "jpegdepacketizer.h"
#include "mpeg4depacketizer.h"
#include "sdpdescription.h"

namespace rtsp {

void RtpDepacketizer::push(const RtpPacket& packet, QList<Frame>* out)
{
    if (!out)
        return;
    bool lost = false;
    if (m_haveSequence) {
        const qint16 delta = qint16(packet.sequence - m_nextSequence);
        if (delta < 0)
            return; // late or duplicate packet
        lost = delta > 0;
    }
    m_haveSequence = true;
    m_nextSequence = quint16(packet.sequence + 1);
    const int before = out->size();
    handle(packet, lost, out);
    if (packet.marker && out->size() > before)
        out->last().endsUnit = true;
}

std::unique_ptr<RtpDepacketizer> RtpDepacketizer::create(const SdpMedia& media)
{
    const QByteArray codec = media.codecName.toUpper();
    if (codec == "H264")
        return std::make_unique<H264Depacketizer>();
    if (codec == "H265")
        return std::make_unique<H265Depacketizer>(media.fmtpValue("sprop-max-don-diff").toInt() > 0);
    if (codec == "JPEG")
        return std::make_unique<JpegDepacketizer>();
    if (codec == "MPEG4-GENERIC")
        return std::make_unique<Mpeg4GenericDepacketizer>(media.fmtpValue("sizelength").toInt(),
            media.fmtpValue("indexlength").toInt(), media.fmtpValue("indexdeltalength").toInt());
    return std::make_unique<SimpleDepacketizer>(media.medium == "video");
}

void SimpleDepacketizer::handle(const RtpPacket& packet, bool lost, QList<Frame>* out)
{
    const QByteArray payload(reinterpret_cast<const char*>(packet.payload), packet.payloadSize);
    if (!m_untilMarker) {
        emitFrame(out, payload, packet.timestamp);
        return;
    }
    if (lost || (!m_frame.isEmpty() && packet.timestamp != m_timestamp)) {
        m_broken = lost;
        m_frame.clear();
    }
    m_timestamp = packet.timestamp;
    if (m_frame.size() + payload.size() > MaxFrameBytes) {
        m_broken = true;
        m_frame.clear();
    } else {
        m_frame += payload;
    }
    if (packet.marker) {
        if (!m_broken)
            emitFrame(out, m_frame, m_timestamp);
        m_frame.clear();
        m_broken = false;
    }
}

} // namespace rtsp
