#pragma once

#include "rtppacket.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <memory>

namespace rtsp {

struct SdpMedia;

// Turns the RTP packets of one stream into whole frames: one NAL unit per frame for H.264/H.265
// (without start code), one JPEG picture, one access unit or one block of audio samples.
class RtpDepacketizer
{
public:
    // No frame grows beyond this; a bigger one is dropped.
    static constexpr int MaxFrameBytes = 16 * 1024 * 1024;

    struct Frame
    {
        QByteArray data;
        quint32 timestamp = 0;
        // The last frame of an access unit (a whole picture): the frame a packet with the marker
        // bit completes last.
        bool endsUnit = false;
    };

    virtual ~RtpDepacketizer() = default;
    // Appends the frames that this packet completes. A gap in the sequence numbers drops the
    // partly assembled frame.
    void push(const RtpPacket& packet, QList<Frame>* out);
    // The depacketiser for a media section's codec; a plain one (payload = frame) for unknown codecs.
    static std::unique_ptr<RtpDepacketizer> create(const SdpMedia& media);

protected:
    virtual void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) = 0;
    static void emitFrame(QList<Frame>* out, const QByteArray& data, quint32 timestamp)
    {
        if (!data.isEmpty() && data.size() <= MaxFrameBytes)
            out->append(Frame { data, timestamp });
    }

private:
    bool m_haveSequence = false;
    quint16 m_nextSequence = 0;
};

// Audio codecs with one block of samples per packet (G.711, G.726, L16, ...) and video codecs
// whose frame ends at the marker bit (MP4V-ES, H.263).
class SimpleDepacketizer : public RtpDepacketizer
{
public:
    explicit SimpleDepacketizer(bool frameEndsAtMarker)
        : m_untilMarker(frameEndsAtMarker)
    {
    }

protected:
    void handle(const RtpPacket& packet, bool lost, QList<Frame>* out) override;

private:
    bool m_untilMarker;
    bool m_broken = false;
    QByteArray m_frame;
    quint32 m_timestamp = 0;
};

} // namespace rtsp
