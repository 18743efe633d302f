#pragma once

#include "rtspauthenticator.h"
#include "rtspmessage.h"
#include "rtspurl.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>

#include <deque>
#include <functional>
#include <memory>

namespace rtsp {

class MediaSession;
class MediaSubsession;
class UsageEnvironment;

// An asynchronous RTSP 1.0 client on the event loop of its environment: requests are queued and
// answered through their handler with a result code (0 success, an RTSP status, or a negative
// system error number) and a result text (OPTIONS: the Public methods, DESCRIBE: the description,
// otherwise the body; for errors the reason phrase or a description). A 401 answer is retried once
// with credentials, Digest preferred. RTP may run over UDP, multicast, TCP interleaving or an HTTP
// tunnel. Credentials never appear in diagnostic output.
class RtspClient
{
public:
    using ResponseHandler
        = std::function<void(RtspClient* client, int resultCode, const QByteArray& resultText)>;
    // The extra header text of one request, with its line ends, is at most this long.
    static constexpr int MaxExtraHeaderBytes = 255;

    // tunnelOverHttpPort 0: plain RTSP over TCP. Credentials in the URL are used when login is empty.
    RtspClient(UsageEnvironment& env, const QByteArray& url, int verbosity, const QByteArray& applicationName,
        quint16 tunnelOverHttpPort = 0, const QByteArray& login = QByteArray(),
        const QByteArray& password = QByteArray());
    virtual ~RtspClient();
    RtspClient(const RtspClient&) = delete;
    RtspClient& operator=(const RtspClient&) = delete;

    UsageEnvironment& envir() const { return m_env; }
    bool isUrlValid() const { return m_urlValid; }
    // The URL without credentials.
    QByteArray url() const { return m_url.toString(); }
    void setUserAgentString(const QByteArray& agent) { m_userAgent = agent; }
    // DESCRIBE, and requests naming one back-channel subsession, then carry the ONVIF Require line.
    void setBackchannel(bool on) { m_backchannel = on; }
    bool backchannel() const { return m_backchannel; }
    RtspAuthenticator& authenticator() { return m_auth; }

    unsigned sendOptionsCommand(ResponseHandler handler);
    unsigned sendDescribeCommand(ResponseHandler handler);
    unsigned sendSetupCommand(MediaSubsession& subsession, ResponseHandler handler,
        bool streamOutgoing = false, bool streamUsingTcp = false, bool forceMulticast = false,
        const QByteArray& extraHeader = QByteArray());
    // absStart/absEnd: clock times ("20240101T000000.000Z"); without a start the live range "npt=0.000-".
    unsigned sendPlayCommand(MediaSession& session, ResponseHandler handler,
        const QByteArray& absStart = QByteArray(), const QByteArray& absEnd = QByteArray(),
        double scale = 1.0, const QByteArray& extraHeader = QByteArray());
    unsigned sendGetParameterCommand(
        MediaSession& session, ResponseHandler handler, const QByteArray& name = QByteArray());
    unsigned sendSetParameterCommand(
        MediaSession& session, ResponseHandler handler, const QByteArray& name, const QByteArray& value);
    unsigned sendTeardownCommand(MediaSession& session, ResponseHandler handler);

    // The base URL of the last description (Content-Base, else the request URL).
    QByteArray describeBaseUrl() const { return m_baseUrl; }
    // The server's session time-out from the last SETUP answer, 0 when it named none.
    int sessionTimeoutParameter() const { return m_sessionTimeout; }
    int socketNum() const { return m_socket; }
    // Raises a socket's receive buffer to at least size bytes; returns the size now in effect.
    static int increaseReceiveBufferTo(int socket, int size);
    // A single "Name: value" line (optionally ending in CRLF), no CR or LF inside, within the limit.
    static bool isValidExtraHeader(const QByteArray& text);
    // One or more such lines separated by CRLF (a final CRLF optional), within the limit as a whole.
    static bool isValidExtraHeaders(const QByteArray& text);
    // The connection to the server was lost or refused after it had been asked for.
    bool connectionLost() const { return m_lost; }
    // The system's text for an error number.
    static QByteArray systemErrorText(int error);

private:
    struct Request
    {
        unsigned cseq = 0;
        QByteArray method;
        QByteArray uri;
        QByteArray headers; // without CSeq, User-Agent, Authorization
        QByteArray body;
        ResponseHandler handler;
        MediaSubsession* subsession = nullptr;
        bool retried = false;
    };

    unsigned send(Request request);
    QByteArray format(const Request& r);
    void connectNow();
    void startTunnel();
    void flush();
    void write(const QByteArray& bytes);
    QByteArray alignForTunnel(const QByteArray& request) const;
    void fail(int error, const QByteArray& text);
    void handleReadable();
    void handleMessage(const RtspMessage& m);
    void handleInterleaved(int channel, const QByteArray& payload);
    void finishSetup(Request& r, const RtspMessage& m);
    void complete(Request& r, int code, const QByteArray& text);
    // Errors found while a request is being sent are answered from the event loop, never from
    // inside the send call, so that the caller's state is settled first.
    void completeLater(Request r, int code, const QByteArray& text);
    static void deferredTask(void* self);
    void trace(const QByteArray& prefix, const QByteArray& text);
    void sendInterleaved(int channel, const QByteArray& data);
    QByteArray sessionHeader(const MediaSession& s) const;
    static void socketEvent(void* self, int mask);

    UsageEnvironment& m_env;
    RtspUrl m_url;
    bool m_urlValid = false;
    int m_verbosity;
    QByteArray m_userAgent;
    quint16 m_tunnelPort;
    bool m_backchannel = false;
    RtspAuthenticator m_auth;
    int m_socket = -1;
    int m_postSocket = -1; // the HTTP tunnel's sending connection
    bool m_connecting = false;
    bool m_connected = false;
    bool m_tunnelReady = false;
    bool m_lost = false;
    QByteArray m_cookie;
    QByteArray m_out;
    QByteArray m_carry; // tunnel bytes not yet Base64-encoded
    RtspParser m_parser;
    unsigned m_nextCseq = 1;
    std::deque<Request> m_unsent;
    std::deque<Request> m_pending;
    QByteArray m_baseUrl;
    QByteArray m_peerAddress;
    int m_sessionTimeout = 0;
    QHash<int, MediaSubsession*> m_channels;
    int m_nextChannel = 0;
    std::shared_ptr<bool> m_alive;
    struct Deferred
    {
        Request request;
        int code;
        QByteArray text;
    };
    std::deque<Deferred> m_deferred;
    quint64 m_deferredTask = 0;
};

} // namespace rtsp
