#include "rtcppacket.h"
#include "rtpdepacketizer.h"
#include "sdpdescription.h"

#include <cstddef>
#include <cstdint>

// The first byte picks the codec; the rest is a sequence of packets, each preceded by a 2-byte size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const codecs[] = { "H264", "H265", "JPEG", "MPEG4-GENERIC", "PCMU", "MP4V-ES" };
    rtsp::SdpMedia media;
    media.codecName = codecs[data[0] % 6];
    media.medium = data[0] & 0x80 ? "video" : "audio";
    if (data[0] & 0x40)
        media.fmtp.insert("sprop-max-don-diff", "1");
    media.fmtp.insert("sizelength", QByteArray::number(data[0] & 0x20 ? 13 : 6));
    media.fmtp.insert("indexlength", "3");
    media.fmtp.insert("indexdeltalength", "3");
    auto depacketizer = rtsp::RtpDepacketizer::create(media);
    rtsp::RtpTimeline timeline(90000);
    QList<rtsp::RtpDepacketizer::Frame> frames;
    size_t pos = 1;
    while (pos + 2 <= size) {
        const size_t n = std::min<size_t>((size_t(data[pos]) << 8) | data[pos + 1], size - pos - 2);
        pos += 2;
        rtsp::RtpPacket packet;
        if (rtsp::RtpPacket::parse(data + pos, n, &packet)) {
            depacketizer->push(packet, &frames);
            timeline.presentationUs(packet.timestamp, 0);
        }
        QList<rtsp::RtcpPacket::SenderReport> reports;
        bool bye = false;
        if (rtsp::RtcpPacket::parse(data + pos, n, &reports, &bye))
            for (const auto& sr : reports)
                timeline.onSenderReport(sr.ntp, sr.rtpTimestamp);
        pos += n;
        frames.clear();
    }
    return 0;
}
