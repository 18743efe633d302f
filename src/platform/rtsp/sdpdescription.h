#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>

namespace rtsp {

// One "m=" section of a session description.
struct SdpMedia
{
    QByteArray medium; // "video", "audio", ...
    int port = 0;
    int portCount = 1;
    QByteArray protocol; // "RTP/AVP"
    int payloadType = -1; // the first format
    QByteArray codecName; // from a=rtpmap or the static payload table, upper case
    QByteArray codecNameAsGiven; // the same, in the description's own spelling
    unsigned clockRate = 0;
    unsigned channels = 1;
    QByteArray control;
    QByteArray connectionAddress;
    int ttl = 0;
    QMap<QByteArray, QByteArray> fmtp; // lower-case keys
    double frameRate = 0;
    int width = 0;
    int height = 0;
    QByteArray range;
    // The ONVIF back-channel mark: set by a trailing "a=sendonly" line of the section.
    bool backchannel = false;

    // "medium/codec" as the description spells them, e.g. "video/H264".
    QByteArray name() const { return medium + '/' + codecNameAsGiven; }
    QByteArray fmtpValue(const QByteArray& key) const { return fmtp.value(key.toLower()); }
    // The decoder configuration frames that the description carries: "config" (or "configuration")
    // hex-decoded, then each set of "sprop-parameter-sets" (H.264) or "sprop-vps/sps/pps" (H.265).
    QList<QByteArray> configurationFrames() const;
    // Bits per sample of a G.726 codec name (G726-16..40, 24KADPCM, 32KADPCM), 0 for others.
    static int g726BitsPerSample(const QByteArray& codecName);
};

struct SdpDescription
{
    QByteArray sessionName;
    QByteArray connectionAddress;
    QByteArray control;
    QByteArray range;
    QList<SdpMedia> media;

    static constexpr int MaxMedia = 64;
    static bool parse(const QByteArray& text, SdpDescription* out, QByteArray* error = nullptr);
};

// The URL of a control attribute resolved against a base (Content-Base, or the request URL).
QByteArray resolveControlUrl(const QByteArray& base, const QByteArray& control);

} // namespace rtsp
