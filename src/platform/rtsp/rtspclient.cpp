#include "rtspclient.h"

#include "mediasession.h"
#include "rtpsender.h"
#include "rtpsource.h"
#include "taskscheduler.h"
#include "usageenvironment.h"

#include <QtCore/QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rtsp {

namespace {

const char kBackchannelRequire[] = "Require: www.onvif.org/ver20/backchannel\r\n";

int connectSocket(const RtspUrl& url, quint16 port, bool blocking, int* error, QByteArray* peer)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (::getaddrinfo(url.host.constData(), service.constData(), &hints, &list) != 0 || !list) {
        *error = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    *error = ECONNREFUSED;
    for (addrinfo* a = list; a; a = a->ai_next) {
        fd = ::socket(
            a->ai_family, a->ai_socktype | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (!blocking && errno == EINPROGRESS)) {
            char host[INET6_ADDRSTRLEN] = {};
            if (a->ai_family == AF_INET)
                ::inet_ntop(
                    AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, host, sizeof host);
            *peer = host;
            break;
        }
        *error = errno;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(list);
    return fd;
}

} // namespace

RtspClient::RtspClient(UsageEnvironment& env, const QByteArray& url, int verbosity,
    const QByteArray& applicationName, quint16 tunnelOverHttpPort, const QByteArray& login,
    const QByteArray& password)
    : m_env(env)
    , m_verbosity(verbosity)
    , m_userAgent(applicationName)
    , m_tunnelPort(tunnelOverHttpPort)
    , m_alive(std::make_shared<bool>(true))
{
    m_urlValid = RtspUrl::parse(url, &m_url);
    m_auth.setCredentials(login.isEmpty() ? m_url.user : login, login.isEmpty() ? m_url.password : password);
    m_baseUrl = m_url.toString();
}

RtspClient::~RtspClient()
{
    *m_alive = false;
    TaskScheduler& s = m_env.taskScheduler();
    s.unscheduleDelayedTask(m_deferredTask);
    s.disableBackgroundHandling(m_socket);
    s.disableBackgroundHandling(m_postSocket);
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_postSocket >= 0)
        ::close(m_postSocket);
}

QByteArray RtspClient::systemErrorText(int error)
{
    char buffer[256] = {};
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? QByteArray(text) : QByteArray::number(error);
}

bool RtspClient::isValidExtraHeader(const QByteArray& text)
{
    QByteArray line = text;
    if (line.endsWith("\r\n"))
        line.chop(2);
    if (line.size() + 2 > MaxExtraHeaderBytes || line.contains('\r') || line.contains('\n')
        || line.contains('\0'))
        return false;
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    for (int i = 0; i < colon; ++i) {
        const char c = line[i];
        if (c <= ' ' || c >= 0x7f || strchr("()<>@,;\\\"/[]?={}", c))
            return false;
    }
    return true;
}

bool RtspClient::isValidExtraHeaders(const QByteArray& text)
{
    QByteArray body = text;
    if (body.endsWith("\r\n"))
        body.chop(2);
    if (body.isEmpty() || body.size() + 2 > MaxExtraHeaderBytes)
        return false;
    const QList<QByteArray> lines = body.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last ends in the CR of its CRLF.
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return false;
            line.chop(1);
        }
        if (!isValidExtraHeader(line))
            return false;
    }
    return true;
}

int RtspClient::increaseReceiveBufferTo(int socket, int size)
{
    int current = 0;
    socklen_t len = sizeof current;
    if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &current, &len) != 0)
        return 0;
    if (size > current)
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    len = sizeof current;
    ::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &current, &len);
    return current;
}

void RtspClient::trace(const QByteArray& prefix, const QByteArray& text)
{
    if (m_verbosity <= 0)
        return;
    const QByteArray safe = RtspUrl::redact(RtspAuthenticator::redactHeaders(text));
    m_env << prefix.constData() << safe.constData() << "\n";
}

QByteArray RtspClient::sessionHeader(const MediaSession& s) const
{
    return s.sessionId.isEmpty() ? QByteArray() : "Session: " + s.sessionId + "\r\n";
}

unsigned RtspClient::sendOptionsCommand(ResponseHandler handler)
{
    Request r;
    r.method = "OPTIONS";
    r.uri = m_url.toString();
    r.handler = std::move(handler);
    return send(std::move(r));
}

unsigned RtspClient::sendDescribeCommand(ResponseHandler handler)
{
    Request r;
    r.method = "DESCRIBE";
    r.uri = m_url.toString();
    r.headers = m_backchannel ? QByteArray("Accept: application/sdp\r\n") + kBackchannelRequire
                              : QByteArray("Accept: application/sdp\r\n");
    r.handler = std::move(handler);
    return send(std::move(r));
}

unsigned RtspClient::sendSetupCommand(MediaSubsession& subsession, ResponseHandler handler,
    bool streamOutgoing, bool streamUsingTcp, bool forceMulticast, const QByteArray& extraHeader)
{
    Q_UNUSED(streamOutgoing)
    Request r;
    r.method = "SETUP";
    r.uri = subsession.controlUrl();
    r.subsession = &subsession;
    r.handler = std::move(handler);
    const bool tcp = streamUsingTcp || m_tunnelPort != 0;
    if (tcp) {
        const int channel = m_nextChannel;
        m_nextChannel += 2;
        r.headers = "Transport: RTP/AVP/TCP;unicast;interleaved=" + QByteArray::number(channel) + '-'
            + QByteArray::number(channel + 1) + "\r\n";
    } else if (forceMulticast) {
        r.headers = "Transport: RTP/AVP;multicast\r\n";
    } else {
        r.headers = "Transport: RTP/AVP;unicast;client_port=" + QByteArray::number(subsession.clientPortNum())
            + '-' + QByteArray::number(subsession.clientPortNum() + 1) + "\r\n";
    }
    r.headers += sessionHeader(subsession.parentSession());
    if (subsession.onvifBackchannelEnabled())
        r.headers += kBackchannelRequire;
    if (!extraHeader.isEmpty()) {
        if (!isValidExtraHeaders(extraHeader)) {
            completeLater(std::move(r), -EINVAL, "Invalid extra header");
            return 0;
        }
        r.headers += extraHeader.endsWith("\r\n") ? extraHeader : extraHeader + "\r\n";
    }
    return send(std::move(r));
}

unsigned RtspClient::sendPlayCommand(MediaSession& session, ResponseHandler handler,
    const QByteArray& absStart, const QByteArray& absEnd, double scale, const QByteArray& extraHeader)
{
    Request r;
    r.method = "PLAY";
    r.uri = session.controlUrl();
    r.handler = std::move(handler);
    r.headers = sessionHeader(session);
    if (scale != 1.0)
        r.headers += "Scale: " + QByteArray::number(scale, 'f', 6) + "\r\n";
    r.headers += absStart.isEmpty() ? QByteArray("Range: npt=0.000-\r\n")
                                    : "Range: clock=" + absStart + '-' + absEnd + "\r\n";
    if (!extraHeader.isEmpty()) {
        if (!isValidExtraHeaders(extraHeader)) {
            completeLater(std::move(r), -EINVAL, "Invalid extra header");
            return 0;
        }
        r.headers += extraHeader.endsWith("\r\n") ? extraHeader : extraHeader + "\r\n";
    }
    return send(std::move(r));
}

unsigned RtspClient::sendGetParameterCommand(
    MediaSession& session, ResponseHandler handler, const QByteArray& name)
{
    Request r;
    r.method = "GET_PARAMETER";
    r.uri = session.controlUrl();
    r.handler = std::move(handler);
    r.headers = sessionHeader(session);
    if (!name.isEmpty()) {
        r.headers += "Content-Type: text/parameters\r\n";
        r.body = name + "\r\n";
    }
    return send(std::move(r));
}

unsigned RtspClient::sendSetParameterCommand(
    MediaSession& session, ResponseHandler handler, const QByteArray& name, const QByteArray& value)
{
    Request r;
    r.method = "SET_PARAMETER";
    r.uri = session.controlUrl();
    r.handler = std::move(handler);
    r.headers = sessionHeader(session);
    if (!name.isEmpty()) {
        r.headers += "Content-Type: text/parameters\r\n";
        r.body = name + ": " + value + "\r\n";
    }
    return send(std::move(r));
}

unsigned RtspClient::sendTeardownCommand(MediaSession& session, ResponseHandler handler)
{
    Request r;
    r.method = "TEARDOWN";
    r.uri = session.controlUrl();
    r.handler = std::move(handler);
    r.headers = sessionHeader(session);
    return send(std::move(r));
}

QByteArray RtspClient::format(const Request& r)
{
    QByteArray text = r.method + ' ' + r.uri + " RTSP/1.0\r\nCSeq: " + QByteArray::number(r.cseq) + "\r\n";
    if (!m_userAgent.isEmpty())
        text += "User-Agent: " + m_userAgent + "\r\n";
    const QByteArray auth = m_auth.authorization(r.method, r.uri);
    if (!auth.isEmpty())
        text += "Authorization: " + auth + "\r\n";
    text += r.headers;
    if (!r.body.isEmpty())
        text += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    return text + "\r\n" + r.body;
}

unsigned RtspClient::send(Request request)
{
    if (!m_urlValid) {
        completeLater(std::move(request), -EINVAL, "Invalid URL");
        return 0;
    }
    request.cseq = m_nextCseq++;
    const unsigned cseq = request.cseq;
    m_unsent.push_back(std::move(request));
    if (!m_connected && !m_connecting)
        connectNow();
    else
        flush();
    return cseq;
}

void RtspClient::connectNow()
{
    int error = 0;
    m_socket = connectSocket(m_url, m_tunnelPort ? m_tunnelPort : m_url.port, false, &error, &m_peerAddress);
    if (m_socket < 0) {
        m_env.setResultErrMsg("connect() failed: ", error);
        m_lost = true;
        for (Request& r : m_unsent)
            completeLater(std::move(r), -error, "connect() failed");
        m_unsent.clear();
        return;
    }
    m_connecting = true;
    m_env.taskScheduler().setBackgroundHandling(m_socket, TaskScheduler::SocketWritable, socketEvent, this);
}

void RtspClient::startTunnel()
{
    m_cookie = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray get = "GET " + m_url.path + " HTTP/1.0\r\nUser-Agent: " + m_userAgent
        + "\r\nx-sessioncookie: " + m_cookie + "\r\nAccept: application/x-rtsp-tunnelled\r\n"
        + "Pragma: no-cache\r\nCache-Control: no-cache\r\n\r\n";
    ::send(m_socket, get.constData(), std::size_t(get.size()), MSG_NOSIGNAL);
}

void RtspClient::socketEvent(void* self, int mask)
{
    auto* c = static_cast<RtspClient*>(self);
    if (c->m_connecting && (mask & TaskScheduler::SocketWritable)) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(c->m_socket, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error) {
            c->fail(-error, "connect() failed");
            return;
        }
        c->m_connecting = false;
        c->m_connected = true;
        c->m_env.taskScheduler().setBackgroundHandling(
            c->m_socket, TaskScheduler::SocketReadable, socketEvent, c);
        if (c->m_tunnelPort)
            c->startTunnel();
        else
            c->flush();
        return;
    }
    if (mask & TaskScheduler::SocketWritable) {
        c->flush();
        return;
    }
    if (mask & TaskScheduler::SocketReadable)
        c->handleReadable();
}

void RtspClient::write(const QByteArray& bytes)
{
    if (!m_tunnelPort) {
        m_out += bytes;
        return;
    }
    // One continuous Base64 stream: servers decode the POST body as a whole, so padding may only
    // come at its very end. Bytes short of a full group wait for the next write.
    const QByteArray data = m_carry + bytes;
    const int full = data.size() - data.size() % 3;
    m_out += data.left(full).toBase64();
    m_carry = data.mid(full);
}

QByteArray RtspClient::alignForTunnel(const QByteArray& request) const
{
    const int rest = (m_carry.size() + request.size()) % 3;
    const int end = request.indexOf("\r\n\r\n");
    if (!m_tunnelPort || rest == 0 || end < 0)
        return request;
    // "X-Pad: " + k characters + CRLF is 9 + k bytes; pick k so that the request ends on a group.
    const int k = 3 - rest;
    return request.left(end + 2) + "X-Pad: " + QByteArray(k, 'x') + "\r\n" + request.mid(end + 2);
}

void RtspClient::flush()
{
    if (!m_connected || (m_tunnelPort && !m_tunnelReady))
        return;
    while (!m_unsent.empty()) {
        Request r = std::move(m_unsent.front());
        m_unsent.pop_front();
        const QByteArray text = format(r);
        trace("Sending request: ", text);
        write(alignForTunnel(text));
        m_pending.push_back(std::move(r));
    }
    const int fd = m_tunnelPort ? m_postSocket : m_socket;
    while (!m_out.isEmpty()) {
        const ssize_t n
            = ::send(fd, m_out.constData(), std::size_t(m_out.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            fail(-errno, "send() failed");
            return;
        }
        m_out.remove(0, int(n));
    }
    // Writable interest only while output waits.
    const int conditions = (fd == m_socket ? TaskScheduler::SocketReadable : 0)
        | (m_out.isEmpty() ? 0 : TaskScheduler::SocketWritable);
    if (conditions)
        m_env.taskScheduler().setBackgroundHandling(fd, conditions, socketEvent, this);
    else
        m_env.taskScheduler().disableBackgroundHandling(fd);
}

void RtspClient::fail(int error, const QByteArray& text)
{
    TaskScheduler& s = m_env.taskScheduler();
    s.disableBackgroundHandling(m_socket);
    s.disableBackgroundHandling(m_postSocket);
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_postSocket >= 0)
        ::close(m_postSocket);
    m_socket = m_postSocket = -1;
    m_connected = m_connecting = m_tunnelReady = false;
    m_lost = true;
    m_out.clear();
    m_carry.clear();
    m_parser = RtspParser();
    m_env.setResultErrMsg(text + ": ", -error);
    std::deque<Request> all = std::move(m_pending);
    for (Request& r : m_unsent)
        all.push_back(std::move(r));
    m_unsent.clear();
    m_pending.clear();
    const std::shared_ptr<bool> alive = m_alive;
    for (Request& r : all) {
        complete(r, error, text);
        if (!*alive)
            return;
    }
}

void RtspClient::complete(Request& r, int code, const QByteArray& text)
{
    if (r.handler) {
        const ResponseHandler handler = std::move(r.handler);
        handler(this, code, text);
    }
}

void RtspClient::completeLater(Request r, int code, const QByteArray& text)
{
    m_deferred.push_back(Deferred { std::move(r), code, text });
    if (!m_deferredTask)
        m_deferredTask = m_env.taskScheduler().scheduleDelayedTask(0, deferredTask, this);
}

void RtspClient::deferredTask(void* self)
{
    auto* c = static_cast<RtspClient*>(self);
    c->m_deferredTask = 0;
    const std::shared_ptr<bool> alive = c->m_alive;
    while (*alive && !c->m_deferred.empty()) {
        Deferred d = std::move(c->m_deferred.front());
        c->m_deferred.pop_front();
        c->complete(d.request, d.code, d.text);
    }
}

void RtspClient::handleReadable()
{
    char buffer[65536];
    const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) {
        fail(-ECONNRESET, "connection closed by the server");
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            fail(-errno, "recv() failed");
        return;
    }
    m_parser.append(buffer, int(n));
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive && m_socket >= 0) {
        RtspMessage m;
        int channel = -1;
        QByteArray payload;
        const RtspParser::Result r = m_parser.next(&m, &channel, &payload);
        if (r == RtspParser::NeedMore)
            break;
        if (r == RtspParser::Error) {
            fail(-EPROTO, "bad RTSP response: " + m_parser.errorText());
            break;
        }
        if (r == RtspParser::Interleaved)
            handleInterleaved(channel, payload);
        else
            handleMessage(m);
    }
}

void RtspClient::handleInterleaved(int channel, const QByteArray& payload)
{
    MediaSubsession* s = m_channels.value(channel & ~1);
    if (!s || !s->readSource())
        return;
    const auto* data = reinterpret_cast<const quint8*>(payload.constData());
    if (channel & 1)
        s->readSource()->handleRtcpPacket(data, std::size_t(payload.size()));
    else
        s->readSource()->handleRtpPacket(data, std::size_t(payload.size()));
}

void RtspClient::sendInterleaved(int channel, const QByteArray& data)
{
    if (!m_connected || data.size() > 65535)
        return;
    QByteArray frame(4, 0);
    frame[0] = '$';
    frame[1] = char(channel);
    frame[2] = char(data.size() >> 8);
    frame[3] = char(data.size());
    write(frame + data);
    flush();
}

void RtspClient::handleMessage(const RtspMessage& m)
{
    if (!m.isResponse)
        return; // server requests (e.g. ANNOUNCE) are not supported and are ignored
    if (m_tunnelPort && !m_tunnelReady) {
        if (m.statusCode != 200) {
            fail(m.statusCode, m.reason);
            return;
        }
        int error = 0;
        QByteArray peer;
        m_postSocket = connectSocket(m_url, m_tunnelPort, true, &error, &peer);
        if (m_postSocket < 0) {
            fail(-error, "connect() failed");
            return;
        }
        const QByteArray post = "POST " + m_url.path + " HTTP/1.0\r\nUser-Agent: " + m_userAgent
            + "\r\nx-sessioncookie: " + m_cookie + "\r\nContent-Type: application/x-rtsp-tunnelled\r\n"
            + "Pragma: no-cache\r\nCache-Control: no-cache\r\nContent-Length: 32767\r\n"
            + "Expires: Sun, 9 Jan 1972 00:00:00 GMT\r\n\r\n";
        ::send(m_postSocket, post.constData(), std::size_t(post.size()), MSG_NOSIGNAL);
        m_tunnelReady = true;
        flush();
        return;
    }
    trace("Received a response: ", m.version + ' ' + QByteArray::number(m.statusCode) + ' ' + m.reason);
    const int cseq = m.cseq();
    auto it = m_pending.begin();
    while (it != m_pending.end() && int(it->cseq) != cseq)
        ++it;
    if (it == m_pending.end()) {
        if (cseq >= 0 || m_pending.empty())
            return; // an answer to nothing we asked
        it = m_pending.begin();
    }
    Request r = std::move(*it);
    m_pending.erase(it);
    if (m.statusCode == 401 && !r.retried && m_auth.handleChallenge(m.headerValues("WWW-Authenticate"))) {
        r.retried = true;
        r.cseq = m_nextCseq++;
        m_unsent.push_front(std::move(r));
        flush();
        return;
    }
    if (m.statusCode < 200 || m.statusCode >= 300) {
        complete(r, m.statusCode, m.reason);
        return;
    }
    if (r.method == "OPTIONS") {
        complete(r, 0, m.header("Public"));
    } else if (r.method == "DESCRIBE") {
        QByteArray base = m.header("Content-Base");
        if (base.isEmpty())
            base = m.header("Content-Location");
        if (!base.isEmpty() && !base.contains("://"))
            base = resolveControlUrl(m_url.toString(), base);
        m_baseUrl = base.isEmpty() ? m_url.toString() : base;
        complete(r, 0, m.body);
    } else if (r.method == "SETUP") {
        finishSetup(r, m);
    } else {
        complete(r, 0, m.body);
    }
}

void RtspClient::finishSetup(Request& r, const RtspMessage& m)
{
    MediaSubsession* s = r.subsession;
    const QByteArray session = m.sessionId();
    if (session.isEmpty()) {
        complete(r, -EPROTO, "Missing or bad \"Session:\" header");
        return;
    }
    s->sessionId = session;
    s->parentSession().sessionId = session;
    m_sessionTimeout = m.sessionTimeout();
    const RtspTransport t = RtspTransport::parse(m.header("Transport"));
    if (t.tcp || m_tunnelPort) {
        if (t.interleaved[0] < 0) {
            complete(r, -EPROTO, "Bad \"Transport:\" header");
            return;
        }
        s->streamingOverTcp = true;
        s->interleavedChannel = t.interleaved[0] & ~1;
        m_channels.insert(s->interleavedChannel, s);
        const int channel = s->interleavedChannel;
        if (s->readSource())
            s->readSource()->setRtcpSender(
                [this, channel](const QByteArray& data) { sendInterleaved(channel + 1, data); });
        if (s->rtpSink())
            s->rtpSink()->setInterleavedSender(
                [this, channel](const QByteArray& data) { sendInterleaved(channel, data); });
    } else if (t.multicast && !t.destination.isEmpty()) {
        if (!s->joinMulticast(t.destination, t.port[0], t.port[1])) {
            complete(r, -(errno ? errno : EADDRNOTAVAIL), "Could not join the multicast group");
            return;
        }
    } else {
        const QByteArray server = t.source.isEmpty() ? m_peerAddress : t.source;
        s->connectToServer(server, t.serverPort[0], t.serverPort[1]);
    }
    complete(r, 0, m.body);
}

} // namespace rtsp
