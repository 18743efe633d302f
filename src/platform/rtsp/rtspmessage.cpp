#include "rtspmessage.h"

namespace rtsp {

QByteArray RtspMessage::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QList<QByteArray> RtspMessage::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.second);
    return values;
}

int RtspMessage::cseq() const
{
    bool ok = false;
    const int value = header("CSeq").trimmed().toInt(&ok);
    return ok ? value : -1;
}

QByteArray RtspMessage::sessionId() const
{
    const QByteArray value = header("Session");
    const int semi = value.indexOf(';');
    return (semi < 0 ? value : value.left(semi)).trimmed();
}

int RtspMessage::sessionTimeout() const
{
    const QList<QByteArray> parts = header("Session").split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("timeout=")) {
            bool ok = false;
            const int value = p.mid(8).toInt(&ok);
            return ok && value > 0 ? value : 0;
        }
    }
    return 0;
}

static void parseRange(const QByteArray& text, int* out)
{
    const int dash = text.indexOf('-');
    bool ok = false;
    const int a = (dash < 0 ? text : text.left(dash)).toInt(&ok);
    out[0] = ok && a >= 0 && a <= 65535 ? a : 0;
    if (dash >= 0) {
        const int b = text.mid(dash + 1).toInt(&ok);
        out[1] = ok && b >= 0 && b <= 65535 ? b : 0;
    } else {
        out[1] = out[0] ? out[0] + 1 : 0;
    }
}

RtspTransport RtspTransport::parse(const QByteArray& value)
{
    RtspTransport t;
    // A server may offer several comma-separated transports; the first is the chosen one.
    const QByteArray first = value.split(',').value(0);
    for (const QByteArray& raw : first.split(';')) {
        const QByteArray p = raw.trimmed();
        const int eq = p.indexOf('=');
        const QByteArray key = (eq < 0 ? p : p.left(eq)).toLower();
        const QByteArray val = eq < 0 ? QByteArray() : p.mid(eq + 1);
        if (key.startsWith("rtp/avp"))
            t.tcp = key.endsWith("/tcp");
        else if (key == "multicast")
            t.multicast = true;
        else if (key == "interleaved") {
            parseRange(val, t.interleaved);
            if (t.interleaved[0] > 255 || t.interleaved[1] > 255)
                t.interleaved[0] = t.interleaved[1] = -1;
        } else if (key == "client_port")
            parseRange(val, t.clientPort);
        else if (key == "server_port")
            parseRange(val, t.serverPort);
        else if (key == "port")
            parseRange(val, t.port);
        else if (key == "destination")
            t.destination = val;
        else if (key == "source")
            t.source = val;
        else if (key == "ttl")
            t.ttl = val.toInt();
        else if (key == "ssrc")
            t.ssrc = val.toUInt(nullptr, 16);
    }
    return t;
}

static bool parseStartLine(const QByteArray& line, RtspMessage* m, QByteArray* error)
{
    if (line.startsWith("RTSP/") || line.startsWith("HTTP/")) {
        m->isResponse = true;
        const int sp1 = line.indexOf(' ');
        if (sp1 < 0) {
            *error = "Bad status line";
            return false;
        }
        m->version = line.left(sp1);
        const int sp2 = line.indexOf(' ', sp1 + 1);
        const QByteArray code = sp2 < 0 ? line.mid(sp1 + 1) : line.mid(sp1 + 1, sp2 - sp1 - 1);
        bool ok = false;
        m->statusCode = code.toInt(&ok);
        if (!ok || code.size() != 3 || m->statusCode < 100) {
            *error = "Bad status code";
            return false;
        }
        m->reason = sp2 < 0 ? QByteArray() : line.mid(sp2 + 1).trimmed();
        return true;
    }
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].startsWith("RTSP/")) {
        *error = "Bad request line";
        return false;
    }
    m->method = parts[0];
    m->uri = parts[1];
    m->version = parts[2];
    return true;
}

// Parses the header section (without the blank line); returns the Content-Length or -1 on error.
static int parseHead(const QByteArray& head, RtspMessage* m, QByteArray* error)
{
    *m = RtspMessage();
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (lines.isEmpty() || !parseStartLine(lines[0], m, error))
        return -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& l = lines[i];
        if (l.isEmpty())
            continue;
        if ((l[0] == ' ' || l[0] == '\t') && !m->headers.isEmpty()) {
            m->headers.last().second += ' ' + l.trimmed(); // folded continuation line
            continue;
        }
        const int colon = l.indexOf(':');
        if (colon <= 0) {
            *error = "Bad header line";
            return -1;
        }
        m->headers.append(qMakePair(l.left(colon).trimmed(), l.mid(colon + 1).trimmed()));
    }
    const QByteArray cl = m->header("Content-Length").trimmed();
    if (cl.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong length = cl.toLongLong(&ok);
    if (!ok || length < 0 || length > RtspParser::MaxBodyBytes) {
        *error = "Bad Content-Length";
        return -1;
    }
    return static_cast<int>(length);
}

RtspParser::Result RtspParser::next(RtspMessage* message, int* channel, QByteArray* payload)
{
    if (!m_error.isEmpty())
        return Error;
    // Stray line ends between messages are allowed.
    int skip = 0;
    while (skip < m_buffer.size() && (m_buffer[skip] == '\r' || m_buffer[skip] == '\n'))
        ++skip;
    if (skip)
        m_buffer.remove(0, skip);
    if (m_buffer.isEmpty())
        return NeedMore;
    if (m_buffer[0] == '$') {
        if (m_buffer.size() < 4)
            return NeedMore;
        const int size = (static_cast<quint8>(m_buffer[2]) << 8) | static_cast<quint8>(m_buffer[3]);
        if (m_buffer.size() < 4 + size)
            return NeedMore;
        if (channel)
            *channel = static_cast<quint8>(m_buffer[1]);
        if (payload)
            *payload = m_buffer.mid(4, size);
        m_buffer.remove(0, 4 + size);
        return Interleaved;
    }
    int end = m_buffer.indexOf("\r\n\r\n");
    int sepLen = 4;
    const int lfEnd = m_buffer.indexOf("\n\n");
    if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
        end = lfEnd;
        sepLen = 2;
    }
    if (end < 0) {
        if (m_buffer.size() > MaxHeaderBytes) {
            m_error = "Header section too long";
            return Error;
        }
        return NeedMore;
    }
    if (end > MaxHeaderBytes) {
        m_error = "Header section too long";
        return Error;
    }
    RtspMessage m;
    const int length = parseHead(m_buffer.left(end), &m, &m_error);
    if (length < 0) {
        if (m_error.isEmpty())
            m_error = "Bad message";
        return Error;
    }
    if (m_buffer.size() < end + sepLen + length)
        return NeedMore;
    m.body = m_buffer.mid(end + sepLen, length);
    m_buffer.remove(0, end + sepLen + length);
    if (message)
        *message = m;
    return Message;
}

bool RtspParser::parseMessage(const QByteArray& text, RtspMessage* message, QByteArray* error)
{
    RtspParser parser;
    parser.append(text);
    RtspMessage m;
    const Result r = parser.next(&m, nullptr, nullptr);
    if (r != Message) {
        if (error)
            *error = r == Error ? parser.errorText() : QByteArray("Incomplete message");
        return false;
    }
    if (message)
        *message = m;
    return true;
}

} // namespace rtsp
