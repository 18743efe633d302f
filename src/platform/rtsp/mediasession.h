#pragma once

#include "sdpdescription.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <memory>

namespace rtsp {

class MediaSession;
class MediaSink;
class RtpSender;
class RtpSource;
class UsageEnvironment;

// One media section of a session: its description, its RTP/RTCP sockets once initiated, the
// receiving source, and the transport the server chose in SETUP.
class MediaSubsession
{
public:
    MediaSubsession(MediaSession& parent, const SdpMedia& media);
    ~MediaSubsession();
    MediaSubsession(const MediaSubsession&) = delete;
    MediaSubsession& operator=(const MediaSubsession&) = delete;

    MediaSession& parentSession() const { return m_parent; }
    const SdpMedia& media() const { return m_media; }
    QByteArray mediumName() const { return m_media.medium; }
    QByteArray codecName() const { return m_media.codecName; }
    // The codec name as the description spells it.
    QByteArray codecNameAsGiven() const { return m_media.codecNameAsGiven; }
    unsigned rtpTimestampFrequency() const { return m_media.clockRate; }
    QByteArray fmtpValue(const QByteArray& key) const { return m_media.fmtpValue(key); }
    QList<QByteArray> configurationFrames() const { return m_media.configurationFrames(); }
    bool onvifBackchannelEnabled() const { return m_media.backchannel; }
    // The URL that SETUP and per-subsession requests name.
    QByteArray controlUrl() const;

    quint16 clientPortNum() const { return m_clientPort; }
    void setClientPortNum(quint16 port) { m_clientPort = port; }
    // Creates the UDP sockets (an even port and the next one; with port 0 the system picks a free
    // pair), the receiving source and, for a back-channel subsession of a simple audio codec, its
    // sending RTP sink. rtpOffset is accepted for compatibility; frames always start at the payload.
    bool initiate(int rtpOffset = -1);
    bool isInitiated() const { return m_initiated; }
    void deInitiate();
    int rtpSocket() const { return m_rtpSocket; }
    int rtcpSocket() const { return m_rtcpSocket; }
    RtpSource* readSource() const { return m_source.get(); }
    RtpSender* rtpSink() const { return m_sender.get(); }

    // Set by whoever consumes the subsession; not owned.
    MediaSink* sink = nullptr;

    // Transport chosen by the server (filled by the client after SETUP).
    bool streamingOverTcp = false;
    int interleavedChannel = -1; // RTP channel; RTCP is the next
    QByteArray sessionId;
    // Points the sockets at the server's ports (UDP) so that reports and back-channel audio reach it.
    bool connectToServer(const QByteArray& address, int rtpPort, int rtcpPort);
    // Rebinds the sockets to a multicast group's ports and joins the group; errno tells why not.
    bool joinMulticast(const QByteArray& group, int rtpPort, int rtcpPort);

private:
    bool openSockets(quint16 port);
    void closeSockets();
    void createSource();

    MediaSession& m_parent;
    SdpMedia m_media;
    quint16 m_clientPort;
    bool m_initiated = false;
    int m_rtpSocket = -1;
    int m_rtcpSocket = -1;
    std::unique_ptr<RtpSource> m_source;
    std::unique_ptr<RtpSender> m_sender;
};

// A session built from a description; subsessions in description order.
class MediaSession
{
public:
    // Null with an error text when the description cannot be parsed.
    static std::unique_ptr<MediaSession> createNew(
        UsageEnvironment& env, const QByteArray& sdp, const QByteArray& baseUrl, QByteArray* error = nullptr);
    ~MediaSession();

    UsageEnvironment& envir() const { return m_env; }
    const QList<MediaSubsession*>& subsessions() const { return m_subsessions; }
    const SdpDescription& description() const { return m_description; }
    QByteArray connectionAddress() const { return m_description.connectionAddress; }
    void setConnectionAddress(const QByteArray& address);
    QByteArray baseUrl() const { return m_baseUrl; }
    // The aggregate URL for PLAY, TEARDOWN and the parameter requests.
    QByteArray controlUrl() const { return resolveControlUrl(m_baseUrl, m_description.control); }
    QByteArray sessionId;

private:
    MediaSession(UsageEnvironment& env, const SdpDescription& d, const QByteArray& baseUrl);

    UsageEnvironment& m_env;
    SdpDescription m_description;
    QByteArray m_baseUrl;
    QList<MediaSubsession*> m_subsessions;
};

} // namespace rtsp
