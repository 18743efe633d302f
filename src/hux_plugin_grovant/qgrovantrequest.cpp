#include "qgrovantrequest.h"

#include "channels/qchannelinfo.h"

#include <QtCore/QRegExp>
#include <QtCore/QUrl>
#include <QtXml/QDomElement>

#include <cstring>
#include <vector>

namespace {

// Whether a header value (comma-separated tokens) holds the token, whatever its case.
bool hasToken(const QByteArray& value, const char* token)
{
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QGrovantRequest qParseGrovantRequestLine(const QByteArray& line)
{
    QGrovantRequest request;
    const QStringList parts = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
    if (parts.size() != 3)
        return request;
    const QUrl url(parts.at(1), QUrl::TolerantMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != QLatin1String("/hux4"))
        return request;
    request.query = QUrlQuery(url);
    request.kind = request.query.isEmpty() ? QGrovantRequest::Index : QGrovantRequest::Command;
    return request;
}

bool qGrovantKeepAliveHead(const char* head, qint64 size, qint64* end)
{
    bool keepAlive = false;
    bool close = false;
    bool body = false;
    for (qint64 at = 0; at < size;) {
        const char* from = head + at;
        const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', size_t(size - at)));
        if (!lineEnd)
            return false;
        qint64 length = lineEnd - from;
        const qint64 next = at + length + 1;
        if (length > 0 && from[length - 1] == '\r')
            --length;
        if (length == 0) {
            if (end)
                *end = next;
            return keepAlive && !close && !body;
        }
        const QByteArray header = QByteArray::fromRawData(from, int(length));
        const int colon = header.indexOf(':');
        if (colon > 0) {
            const QByteArray name = header.left(colon).trimmed();
            if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
                const QByteArray value = header.mid(colon + 1);
                keepAlive = keepAlive || hasToken(value, "keep-alive");
                close = close || hasToken(value, "close");
            } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0
                || name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
                body = true;
            }
        }
        at = next;
    }
    return false;
}

QGrovantParameters::QGrovantParameters(const QUrlQuery& query, Stored stored)
    : m_query(query)
    , m_stored(std::move(stored))
{
}

QString QGrovantParameters::raw(const QString& name, const QVariant& defaultValue) const
{
    if (m_query.hasQueryItem(name))
        return m_query.queryItemValue(name);
    const QVariant stored = m_stored ? m_stored(name) : QVariant();
    return (stored.isValid() ? stored : defaultValue).toString();
}

QString QGrovantParameters::text(const QString& name, const QString& defaultValue) const
{
    return raw(name, defaultValue);
}

int QGrovantParameters::number(const QString& name, int defaultValue) const
{
    return raw(name, defaultValue).toInt(nullptr, 10);
}

qint64 QGrovantParameters::number64(const QString& name, qint64 defaultValue) const
{
    return raw(name, defaultValue).toLongLong(nullptr, 10);
}

QGrovantCommand qGrovantCommand(const QGrovantParameters& p, qint64 now)
{
    QGrovantCommand c;
    c.monitor = p.number(QStringLiteral("m"), 0);
    for (int i = 1; i <= 4; ++i)
        c.cameras << p.text(QStringLiteral("cam%1").arg(i), QString());
    c.time = p.number64(QStringLiteral("t"), now);
    const int plus = p.number(QStringLiteral("tp"), 0);
    const int minus = p.number(QStringLiteral("tm"), 0);
    if (plus >= 1)
        c.time += qint64(plus) * 1000;
    if (minus >= 1)
        c.time -= qint64(minus) * 1000;
    c.speed = p.number(QStringLiteral("p"), 0);
    return c;
}

QString qGrovantPattern(const QString& name)
{
    QString pattern = name;
    pattern.replace(QStringLiteral("%25"), QStringLiteral("*"));
    pattern.replace(QLatin1Char('-'), QLatin1Char(' '));
    pattern.replace(QStringLiteral("%2D"), QStringLiteral(" "));
    return pattern;
}

namespace {

// Depth-first without recursion: a hostile tree depth costs a list, not the stack.
QString findIn(const QDomElement& root, const QRegExp& pattern)
{
    std::vector<QDomElement> pending { root };
    while (!pending.empty()) {
        const QDomElement e = pending.back();
        pending.pop_back();
        if (pattern.indexIn(e.attribute(QStringLiteral("text"))) >= 0)
            return e.attribute(QStringLiteral("object"));
        // Children go on the stack last first, so that the first is searched next.
        for (QDomElement c = e.lastChildElement(); !c.isNull(); c = c.previousSiblingElement())
            pending.push_back(c);
    }
    return QString();
}

} // namespace

QString qFindGrovantChannel(const QDomElement& tree, const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QRegExp pattern(qGrovantPattern(name), Qt::CaseInsensitive, QRegExp::Wildcard);
    if (!pattern.isValid())
        return QString();
    return findIn(tree, pattern);
}

QString qGrovantLayoutId(const QString& firstChannel)
{
    const QString device = firstChannel.isEmpty() ? QString() : QChannelInfo(firstChannel).device;
    return QStringLiteral("layout.grid2x2c4.%1.grovant").arg(device);
}

int qGrovantSpeedValue(int code)
{
    switch (code) {
    case 1:
        return 16;
    case 2:
        return 32;
    case 4:
        return 64;
    case 8:
        return 128;
    default:
        return code > 0 ? 0 : -1;
    }
}
