#include "sdpdescription.h"

namespace rtsp {

namespace {

struct StaticType
{
    int pt;
    const char* name;
    unsigned rate;
    unsigned channels;
};

const StaticType kStaticTypes[] = {
    { 0, "PCMU", 8000, 1 },
    { 3, "GSM", 8000, 1 },
    { 4, "G723", 8000, 1 },
    { 5, "DVI4", 8000, 1 },
    { 6, "DVI4", 16000, 1 },
    { 7, "LPC", 8000, 1 },
    { 8, "PCMA", 8000, 1 },
    { 9, "G722", 8000, 1 },
    { 10, "L16", 44100, 2 },
    { 11, "L16", 44100, 1 },
    { 12, "QCELP", 8000, 1 },
    { 13, "CN", 8000, 1 },
    { 14, "MPA", 90000, 1 },
    { 15, "G728", 8000, 1 },
    { 16, "DVI4", 11025, 1 },
    { 17, "DVI4", 22050, 1 },
    { 18, "G729", 8000, 1 },
    { 25, "CELB", 90000, 1 },
    { 26, "JPEG", 90000, 1 },
    { 28, "NV", 90000, 1 },
    { 31, "H261", 90000, 1 },
    { 32, "MPV", 90000, 1 },
    { 33, "MP2T", 90000, 1 },
    { 34, "H263", 90000, 1 },
};

bool parseRtpmap(const QByteArray& value, SdpMedia* m)
{
    const int sp = value.indexOf(' ');
    if (sp <= 0)
        return false;
    bool ok = false;
    const int pt = value.left(sp).toInt(&ok);
    if (!ok || pt != m->payloadType)
        return true; // an rtpmap of another format of the section
    const QList<QByteArray> parts = value.mid(sp + 1).trimmed().split('/');
    m->codecNameAsGiven = parts.value(0).trimmed();
    m->codecName = m->codecNameAsGiven.toUpper();
    m->clockRate = parts.value(1).toUInt();
    m->channels = parts.size() > 2 ? qMax(1u, parts[2].toUInt()) : 1;
    return true;
}

void parseFmtp(const QByteArray& value, SdpMedia* m)
{
    const int sp = value.indexOf(' ');
    bool ok = false;
    const int pt = value.left(sp < 0 ? value.size() : sp).toInt(&ok);
    if (!ok || pt != m->payloadType || sp < 0)
        return;
    for (const QByteArray& raw : value.mid(sp + 1).split(';')) {
        const QByteArray p = raw.trimmed();
        if (p.isEmpty())
            continue;
        const int eq = p.indexOf('=');
        m->fmtp.insert(
            (eq < 0 ? p : p.left(eq)).trimmed().toLower(), eq < 0 ? QByteArray() : p.mid(eq + 1).trimmed());
    }
}

void parseConnection(const QByteArray& value, QByteArray* address, int* ttl)
{
    // "IN IP4 224.2.1.1/127" or "IN IP4 10.0.0.1"
    const QList<QByteArray> parts = value.split(' ');
    const QByteArray addr = parts.value(2);
    const int slash = addr.indexOf('/');
    *address = slash < 0 ? addr : addr.left(slash);
    if (ttl)
        *ttl = slash < 0 ? 0 : addr.mid(slash + 1).split('/').value(0).toInt();
}

} // namespace

int SdpMedia::g726BitsPerSample(const QByteArray& codecName)
{
    const QByteArray c = codecName.toUpper();
    if (c == "24KADPCM")
        return 3;
    if (c == "32KADPCM")
        return 4;
    if (c.startsWith("G726-")) {
        const int rate = c.mid(5).toInt();
        if (rate == 16 || rate == 24 || rate == 32 || rate == 40)
            return rate / 8;
    }
    return 0;
}

QList<QByteArray> SdpMedia::configurationFrames() const
{
    QList<QByteArray> frames;
    QByteArray config = fmtpValue("config");
    if (config.isEmpty())
        config = fmtpValue("configuration");
    if (!config.isEmpty()) {
        const QByteArray bytes = QByteArray::fromHex(config);
        if (!bytes.isEmpty())
            frames.append(bytes);
    }
    const auto addSets = [&frames](const QByteArray& list) {
        for (const QByteArray& set : list.split(',')) {
            const QByteArray bytes = QByteArray::fromBase64(set.trimmed());
            if (!bytes.isEmpty())
                frames.append(bytes);
        }
    };
    addSets(fmtpValue("sprop-parameter-sets"));
    addSets(fmtpValue("sprop-vps"));
    addSets(fmtpValue("sprop-sps"));
    addSets(fmtpValue("sprop-pps"));
    return frames;
}

bool SdpDescription::parse(const QByteArray& text, SdpDescription* out, QByteArray* error)
{
    const auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!out)
        return fail("No output");
    *out = SdpDescription();
    SdpDescription d;
    bool sawVersion = false;
    SdpMedia* m = nullptr;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.size() < 2 || line[1] != '=')
            return fail("Bad line");
        const char type = line[0];
        const QByteArray value = line.mid(2);
        if (type == 'v') {
            sawVersion = true;
            continue;
        }
        if (type == 'm') {
            if (d.media.size() >= MaxMedia)
                return fail("Too many media");
            const QList<QByteArray> parts = value.split(' ');
            if (parts.size() < 4)
                return fail("Bad media line");
            SdpMedia media;
            media.medium = parts[0];
            const QList<QByteArray> port = parts[1].split('/');
            bool ok = false;
            media.port = port[0].toInt(&ok);
            if (!ok || media.port < 0 || media.port > 65535)
                return fail("Bad media port");
            media.portCount = port.size() > 1 ? qBound(1, port[1].toInt(), 2) : 1;
            media.protocol = parts[2];
            media.payloadType = parts[3].toInt(&ok);
            if (!ok || media.payloadType < 0 || media.payloadType > 127)
                media.payloadType = -1;
            for (const StaticType& s : kStaticTypes)
                if (s.pt == media.payloadType) {
                    media.codecName = media.codecNameAsGiven = s.name;
                    media.clockRate = s.rate;
                    media.channels = s.channels;
                }
            media.connectionAddress = d.connectionAddress;
            d.media.append(media);
            m = &d.media.last();
            continue;
        }
        if (!m) {
            if (type == 's')
                d.sessionName = value;
            else if (type == 'c')
                parseConnection(value, &d.connectionAddress, nullptr);
            else if (value.startsWith("control:"))
                d.control = value.mid(8).trimmed();
            else if (value.startsWith("range:"))
                d.range = value.mid(6).trimmed();
            continue;
        }
        bool consumed = true;
        if (type == 'c')
            parseConnection(value, &m->connectionAddress, &m->ttl);
        else if (type == 'b' || type == 'i' || type == 'k')
            ;
        else if (type != 'a')
            consumed = false;
        else if (value.startsWith("rtpmap:"))
            consumed = parseRtpmap(value.mid(7), m);
        else if (value.startsWith("fmtp:"))
            parseFmtp(value.mid(5), m);
        else if (value.startsWith("control:"))
            m->control = value.mid(8).trimmed();
        else if (value.startsWith("range:"))
            m->range = value.mid(6).trimmed();
        else if (value.startsWith("framerate:") || value.startsWith("x-framerate:"))
            m->frameRate = value.mid(value.indexOf(':') + 1).trimmed().toDouble();
        else if (value.startsWith("x-dimensions:")) {
            const QList<QByteArray> wh = value.mid(13).split(',');
            m->width = qBound(0, wh.value(0).trimmed().toInt(), 65535);
            m->height = qBound(0, wh.value(1).trimmed().toInt(), 65535);
        } else if (value.startsWith("source-filter:") || value.startsWith("rtcp-mux")
            || value.startsWith("rtcp:"))
            ;
        else
            consumed = false;
        // Any other line of a media section decides the back-channel mark, the last one winning.
        if (!consumed)
            m->backchannel = line.startsWith("a=sendonly");
    }
    if (!sawVersion && d.media.isEmpty())
        return fail("Not a session description");
    *out = d;
    return true;
}

QByteArray resolveControlUrl(const QByteArray& base, const QByteArray& control)
{
    if (control.isEmpty() || control == "*")
        return base;
    if (control.contains("://"))
        return control;
    QByteArray b = base;
    if (control.startsWith('/')) {
        const int sep = b.indexOf("://");
        const int slash = sep < 0 ? -1 : b.indexOf('/', sep + 3);
        return (slash < 0 ? b : b.left(slash)) + control;
    }
    if (!b.endsWith('/'))
        b += '/';
    return b + control;
}

} // namespace rtsp
