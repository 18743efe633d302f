#include "rtspurl.h"

namespace rtsp {

quint16 RtspUrl::defaultPort(const QByteArray& scheme)
{
    if (scheme == "rtsp")
        return 554;
    if (scheme == "rtsps")
        return 322;
    if (scheme == "http")
        return 80;
    return 0;
}

static bool validHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_' || c == '%';
}

bool RtspUrl::parse(const QByteArray& text, RtspUrl* out)
{
    if (!out)
        return false;
    *out = RtspUrl();
    const int sep = text.indexOf("://");
    if (sep <= 0)
        return false;
    RtspUrl url;
    url.scheme = text.left(sep).toLower();
    if (defaultPort(url.scheme) == 0)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    const QByteArray rest = text.mid(sep + 3);
    const int slash = rest.indexOf('/');
    QByteArray authority = slash < 0 ? rest : rest.left(slash);
    url.path = slash < 0 ? QByteArray("/") : rest.mid(slash);
    const int at = authority.lastIndexOf('@');
    if (at >= 0) {
        const QByteArray userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const int colon = userInfo.indexOf(':');
        url.user = QByteArray::fromPercentEncoding(colon < 0 ? userInfo : userInfo.left(colon));
        if (colon >= 0)
            url.password = QByteArray::fromPercentEncoding(userInfo.mid(colon + 1));
    }
    QByteArray portText;
    if (authority.startsWith('[')) {
        const int close = authority.indexOf(']');
        if (close < 0)
            return false;
        url.host = authority.mid(1, close - 1);
        const QByteArray tail = authority.mid(close + 1);
        if (!tail.isEmpty()) {
            if (!tail.startsWith(':'))
                return false;
            portText = tail.mid(1);
        }
        for (char c : url.host)
            if (!validHostChar(c) && c != ':')
                return false;
    } else {
        const int colon = authority.indexOf(':');
        url.host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0)
            portText = authority.mid(colon + 1);
        for (char c : url.host)
            if (!validHostChar(c))
                return false;
    }
    if (url.host.isEmpty())
        return false;
    url.port = defaultPort(url.scheme);
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return false;
        url.port = static_cast<quint16>(port);
    }
    *out = url;
    return true;
}

QByteArray RtspUrl::toString() const
{
    QByteArray text = scheme + "://";
    text += host.contains(':') ? "[" + host + "]" : host;
    if (port != defaultPort(scheme))
        text += ":" + QByteArray::number(port);
    return text + path;
}

QByteArray RtspUrl::redact(const QByteArray& text)
{
    QByteArray result;
    int pos = 0;
    while (true) {
        const int sep = text.indexOf("://", pos);
        if (sep < 0)
            break;
        int end = sep + 3;
        while (end < text.size() && text[end] != '/' && static_cast<unsigned char>(text[end]) > 0x20)
            ++end;
        const int at = text.lastIndexOf('@', end - 1);
        result += text.mid(pos, sep + 3 - pos);
        if (at >= sep + 3) {
            result += "***@";
            result += text.mid(at + 1, end - at - 1);
        } else {
            result += text.mid(sep + 3, end - sep - 3);
        }
        pos = end;
    }
    return result + text.mid(pos);
}

} // namespace rtsp
