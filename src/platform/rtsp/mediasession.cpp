#include "mediasession.h"

#include "rtpsender.h"
#include "rtpsource.h"
#include "usageenvironment.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rtsp {

namespace {

// The codecs received as plain blocks of samples, for which a back channel gets a sending sink.
const char* const kSimpleCodecs[]
    = { "PCMU", "GSM", "DVI4", "PCMA", "MP1S", "MP2P", "L8", "L16", "L20", "L24", "G722", "G726-16",
          "G726-24", "G726-32", "G726-40", "SPEEX", "ILBC", "OPUS", "T140", "DAT12", "VND.ONVIF.METADATA" };

int udpSocket(quint16 port, bool reuse)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (reuse) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 localPort(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

} // namespace

MediaSubsession::MediaSubsession(MediaSession& parent, const SdpMedia& media)
    : m_parent(parent)
    , m_media(media)
    , m_clientPort(quint16(media.port))
{
}

MediaSubsession::~MediaSubsession() { deInitiate(); }

QByteArray MediaSubsession::controlUrl() const
{
    return resolveControlUrl(m_parent.controlUrl(), m_media.control);
}

void MediaSubsession::closeSockets()
{
    if (m_rtpSocket >= 0)
        ::close(m_rtpSocket);
    if (m_rtcpSocket >= 0)
        ::close(m_rtcpSocket);
    m_rtpSocket = m_rtcpSocket = -1;
}

bool MediaSubsession::openSockets(quint16 port)
{
    closeSockets();
    if (port != 0) {
        m_rtpSocket = udpSocket(port & ~1, false);
        m_rtcpSocket = m_rtpSocket < 0 ? -1 : udpSocket(quint16((port & ~1) + 1), false);
        return m_rtcpSocket >= 0;
    }
    // Let the system pick a port, keep it when it is even and the next one is free.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int fd = udpSocket(0, false);
        if (fd < 0)
            return false;
        const quint16 p = localPort(fd);
        if (p & 1 || p == 65535) {
            ::close(fd);
            continue;
        }
        const int rtcp = udpSocket(quint16(p + 1), false);
        if (rtcp < 0) {
            ::close(fd);
            continue;
        }
        m_rtpSocket = fd;
        m_rtcpSocket = rtcp;
        return true;
    }
    return false;
}

void MediaSubsession::createSource()
{
    m_source = std::make_unique<RtpSource>(m_parent.envir(), m_media, m_rtpSocket, m_rtcpSocket);
}

bool MediaSubsession::initiate(int)
{
    if (m_initiated)
        return true;
    if (!openSockets(m_clientPort))
        return false;
    m_clientPort = localPort(m_rtpSocket);
    createSource();
    if (m_media.backchannel) {
        for (const char* codec : kSimpleCodecs)
            if (m_media.codecName == codec) {
                m_sender = std::make_unique<RtpSender>(m_parent.envir(), m_rtpSocket,
                    quint8(qMax(0, m_media.payloadType)), m_media.clockRate, m_media.codecName);
                sink = m_sender.get();
                break;
            }
    }
    m_initiated = true;
    return true;
}

void MediaSubsession::deInitiate()
{
    if (m_sender && sink == m_sender.get())
        sink = nullptr;
    m_sender.reset();
    m_source.reset();
    closeSockets();
    m_initiated = false;
}

bool MediaSubsession::connectToServer(const QByteArray& address, int rtpPort, int rtcpPort)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.constData(), &a.sin_addr) != 1)
        return false;
    bool ok = true;
    if (m_rtpSocket >= 0 && rtpPort > 0) {
        a.sin_port = htons(quint16(rtpPort));
        ok = ::connect(m_rtpSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ok;
    }
    if (m_rtcpSocket >= 0 && rtcpPort > 0) {
        a.sin_port = htons(quint16(rtcpPort));
        ok = ::connect(m_rtcpSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ok;
    }
    return ok;
}

bool MediaSubsession::joinMulticast(const QByteArray& group, int rtpPort, int rtcpPort)
{
    ip_mreq mreq {};
    if (::inet_pton(AF_INET, group.constData(), &mreq.imr_multiaddr) != 1 || rtpPort <= 0 || rtpPort > 65535
        || !IN_MULTICAST(ntohl(mreq.imr_multiaddr.s_addr))) {
        errno = EINVAL;
        return false;
    }
    m_sender.reset();
    m_source.reset();
    closeSockets();
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    const int ports[2] = { rtpPort, rtcpPort > 0 ? rtcpPort : rtpPort + 1 };
    int* sockets[2] = { &m_rtpSocket, &m_rtcpSocket };
    for (int i = 0; i < 2; ++i) {
        *sockets[i] = udpSocket(quint16(ports[i]), true);
        if (*sockets[i] < 0
            || ::setsockopt(*sockets[i], IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
            const int error = errno;
            closeSockets();
            errno = error;
            return false;
        }
    }
    m_clientPort = quint16(rtpPort);
    createSource();
    return true;
}

std::unique_ptr<MediaSession> MediaSession::createNew(
    UsageEnvironment& env, const QByteArray& sdp, const QByteArray& baseUrl, QByteArray* error)
{
    SdpDescription d;
    if (sdp.isEmpty()) {
        if (error)
            *error = "Empty session description";
        return nullptr;
    }
    if (!SdpDescription::parse(sdp, &d, error))
        return nullptr;
    return std::unique_ptr<MediaSession>(new MediaSession(env, d, baseUrl));
}

MediaSession::MediaSession(UsageEnvironment& env, const SdpDescription& d, const QByteArray& baseUrl)
    : m_env(env)
    , m_description(d)
    , m_baseUrl(baseUrl)
{
    for (const SdpMedia& m : d.media)
        m_subsessions.append(new MediaSubsession(*this, m));
}

MediaSession::~MediaSession() { qDeleteAll(m_subsessions); }

void MediaSession::setConnectionAddress(const QByteArray& address)
{
    m_description.connectionAddress = address;
}

} // namespace rtsp
