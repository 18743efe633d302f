#include "qonvifmessageparser.h"

#include "qassert.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QDebug>
#include <QtCore/QXmlStreamReader>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtXmlPatterns/QXmlSerializer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The prefixes any query may use.
const std::pair<const char*, const char*> kPrefixes[] = {
    { "SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope" },
    { "SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding" },
    { "xsi", "http://www.w3.org/2001/XMLSchema-instance" },
    { "xsd", "http://www.w3.org/2001/XMLSchema" },
    { "c14n", "http://www.w3.org/2001/10/xml-exc-c14n#" },
    { "wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd" },
    { "xenc", "http://www.w3.org/2001/04/xmlenc#" },
    { "ds", "http://www.w3.org/2000/09/xmldsig#" },
    { "wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd" },
    { "wsa5", "http://schemas.xmlsoap.org/ws/2004/08/addressing" },
    { "xmime", "http://tempuri.org/xmime.xsd" },
    { "xop", "http://www.w3.org/2004/08/xop/include" },
    { "wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing" },
    { "tt", "http://www.onvif.org/ver10/schema" },
    { "wsbf", "http://docs.oasis-open.org/wsrf/bf-2" },
    { "wstop", "http://docs.oasis-open.org/wsn/t-1" },
    { "d", "http://schemas.xmlsoap.org/ws/2005/04/discovery" },
    { "wsr", "http://docs.oasis-open.org/wsrf/r-2" },
    { "dndl", "http://www.onvif.org/ver10/network/wsdl/DiscoveryLookupBinding" },
    { "dnrd", "http://www.onvif.org/ver10/network/wsdl/RemoteDiscoveryBinding" },
    { "dn", "http://www.onvif.org/ver10/network/wsdl" },
    { "tad", "http://www.onvif.org/ver10/analyticsdevice/wsdl" },
    { "tanae", "http://www.onvif.org/ver20/analytics/wsdl/AnalyticsEngineBinding" },
    { "tanre", "http://www.onvif.org/ver20/analytics/wsdl/RuleEngineBinding" },
    { "tan", "http://www.onvif.org/ver20/analytics/wsdl" },
    { "tds", "http://www.onvif.org/ver10/device/wsdl" },
    { "tetcp", "http://www.onvif.org/ver10/events/wsdl/CreatePullPointBinding" },
    { "tete", "http://www.onvif.org/ver10/events/wsdl/EventBinding" },
    { "tetnc", "http://www.onvif.org/ver10/events/wsdl/NotificationConsumerBinding" },
    { "tetnp", "http://www.onvif.org/ver10/events/wsdl/NotificationProducerBinding" },
    { "tetpp", "http://www.onvif.org/ver10/events/wsdl/PullPointBinding" },
    { "tetpps", "http://www.onvif.org/ver10/events/wsdl/PullPointSubscriptionBinding" },
    { "tev", "http://www.onvif.org/ver10/events/wsdl" },
    { "tetps", "http://www.onvif.org/ver10/events/wsdl/PausableSubscriptionManagerBinding" },
    { "wsnt", "http://docs.oasis-open.org/wsn/b-2" },
    { "tetsm", "http://www.onvif.org/ver10/events/wsdl/SubscriptionManagerBinding" },
    { "timg", "http://www.onvif.org/ver20/imaging/wsdl" },
    { "timg10", "http://www.onvif.org/ver10/imaging/wsdl" },
    { "tls", "http://www.onvif.org/ver10/display/wsdl" },
    { "tmd", "http://www.onvif.org/ver10/deviceIO/wsdl" },
    { "tptz", "http://www.onvif.org/ver20/ptz/wsdl" },
    { "trc", "http://www.onvif.org/ver10/recording/wsdl" },
    { "trp", "http://www.onvif.org/ver10/replay/wsdl" },
    { "trt", "http://www.onvif.org/ver10/media/wsdl" },
    { "trv", "http://www.onvif.org/ver10/receiver/wsdl" },
    { "tse", "http://www.onvif.org/ver10/search/wsdl" },
    { "tns1", "http://www.onvif.org/ver10/topics" },
    { "tnsn", "http://www.onvif.org/2011/event/topics" },
    { "tnsavg", "http://www.avigilon.com/onvif/ver10/topics" },
    { "functx", "http://www.functx.com" },
};

// Refuses every load: the reply is bound as a device and needs no URI at all.
class QNoNetworkAccess : public QNetworkAccessManager
{
protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest&, QIODevice* outgoingData) override
    {
        return QNetworkAccessManager::createRequest(
            op, QNetworkRequest(QUrl(QStringLiteral("refused:"))), outgoingData);
    }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startsWith(const char* p, const char* end, const char* text)
{
    const size_t n = std::strlen(text);
    return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
}

// Just past the first marker at or after p, or end.
const char* past(const char* p, const char* end, const char* marker)
{
    const char* const m = marker + std::strlen(marker);
    const char* found = std::search(p, end, marker, m);
    return found == end ? end : found + (m - marker);
}

// An attribute name "xmlns" or "xmlns:prefix".
bool isDeclaration(const char* p, const char* end)
{
    return startsWith(p, end, "xmlns") && (p + 5 == end || p[5] == ':' || p[5] == '=' || isSpace(p[5]));
}

// Encodings in which every markup character is its own single byte, as the scan reads them.
bool isByteMarkupEncoding(const QStringRef& name)
{
    static const char* const names[] = { "UTF-8", "UTF8", "US-ASCII", "ASCII", "ISO-8859-1", "ISO_8859-1",
        "LATIN1", "ISO-8859-15", "WINDOWS-1252" };
    for (const char* known : names)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void QOnvifParserMessageHandler::handleMessage(
    QtMsgType, const QString& description, const QUrl&, const QSourceLocation& sourceLocation)
{
    qDebug().noquote() << description << "line:" << sourceLocation.line()
                       << "column:" << sourceLocation.column();
}

const QString& QOnvifMessageParser::namespaceProlog()
{
    static const QString prolog = [] {
        QString text;
        for (const auto& p : kPrefixes)
            text += QStringLiteral("declare namespace %1 = \"%2\";\n")
                        .arg(QLatin1String(p.first), QLatin1String(p.second));
        return text;
    }();
    return prolog;
}

QString QOnvifMessageParser::scanMarkup(const QByteArray& body)
{
    const char* p = body.constData();
    const char* const end = p + body.size();
    // UTF-16 and UTF-32 put a zero byte beside every markup character; UTF-8 XML holds none.
    if (std::memchr(p, 0, size_t(body.size())) || startsWith(p, end, "\xfe\xff") || startsWith(p, end, "\xff\xfe"))
        return QStringLiteral("is not UTF-8 text");
    std::vector<int> scopes; // the declarations of each open element
    int inScope = 0;
    int tokens = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p || ++p == end)
            break;
        if (startsWith(p, end, "!--")) {
            p = past(p + 3, end, "-->");
        } else if (startsWith(p, end, "![CDATA[")) {
            p = past(p + 8, end, "]]>");
        } else if (startsWith(p, end, "!DOCTYPE")) {
            return QStringLiteral("declares a document type");
        } else if (*p == '?') {
            p = past(p + 1, end, "?>");
        } else if (*p == '/') {
            if (!scopes.empty()) {
                inScope -= scopes.back();
                scopes.pop_back();
            }
            p = past(p, end, ">");
        } else if (*p != '!') {
            // A start tag: names after a blank outside quoted values are its attributes.
            int attributes = 0;
            int declarations = 0;
            char quote = 0;
            bool blank = false;
            bool slash = false;
            for (; p < end; ++p) {
                const char c = *p;
                if (quote) {
                    if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '>')
                    break;
                slash = c == '/';
                if (c == '"' || c == '\'') {
                    quote = c;
                } else if (isSpace(c)) {
                    blank = true;
                    continue;
                } else if (blank && c != '=' && !slash) {
                    if (++attributes > MaxAttributes)
                        return QStringLiteral("holds more than %1 attributes on one element").arg(MaxAttributes);
                    if (isDeclaration(p, end))
                        ++declarations;
                }
                blank = false;
            }
            tokens += 1 + attributes;
            if (tokens > MaxTokens)
                return QStringLiteral("holds more than %1 elements and attributes").arg(MaxTokens);
            if (inScope + declarations > MaxNamespacesInScope)
                return QStringLiteral("declares more than %1 namespaces in scope").arg(MaxNamespacesInScope);
            if (!slash) {
                scopes.push_back(declarations);
                inScope += declarations;
            }
        }
    }
    return QString();
}

QString QOnvifMessageParser::checkBody(const QByteArray& body)
{
    const QString scanned = scanMarkup(body);
    if (!scanned.isEmpty())
        return scanned;
    QXmlStreamReader reader(body);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Read in another encoding, the rest would not be the markup the scan counted.
            if (!reader.documentEncoding().isEmpty() && !isByteMarkupEncoding(reader.documentEncoding()))
                return QStringLiteral("is not UTF-8 text (%1)").arg(reader.documentEncoding().toString());
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return QStringLiteral("nests deeper than %1 levels").arg(MaxDepth);
            if (++elements > MaxElements)
                return QStringLiteral("holds more than %1 elements").arg(MaxElements);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            return QStringLiteral("declares a document type");
        case QXmlStreamReader::EntityReference:
            return QStringLiteral("refers to an entity");
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("not well-formed XML (line %1, column %2: %3)")
            .arg(reader.lineNumber())
            .arg(reader.columnNumber())
            .arg(reader.errorString());
    return QString();
}

QOnvifMessageParser::QOnvifMessageParser(const QByteArray& reply)
    : m_data(reply)
{
    if (m_data.isEmpty())
        return;
    m_refusal = checkBody(m_data);
    if (!m_refusal.isEmpty())
        return;
    m_buffer.setData(m_data);
    Q_VERIFY(m_buffer.open(QIODevice::ReadOnly));
    m_noNetwork = std::make_unique<QNoNetworkAccess>();
    m_query.setNetworkAccessManager(m_noNetwork.get());
    m_query.bindVariable(QStringLiteral("inputDocument"), &m_buffer);
    m_query.setMessageHandler(&m_handler);
}

QOnvifMessageParser::~QOnvifMessageParser() = default;

bool QOnvifMessageParser::compose(const QString& path, bool string, int maxChars)
{
    QString text = namespaceProlog();
    if (!m_focus)
        text += QLatin1String("doc($inputDocument)");
    text += path;
    // One character past the bound tells a cut text from one that fits; the engine's output stays
    // bounded however long the reply's text is.
    if (string)
        text += QStringLiteral("/substring(string(), 1, %1)").arg(qint64(qMax(maxChars, 0)) + 1);
    m_query.setQuery(text, QUrl());
    return m_query.isValid();
}

bool QOnvifMessageParser::exists(const QString& path)
{
    if (!m_buffer.isOpen() || !compose(path, false))
        return false;
    QXmlResultItems items;
    m_query.evaluateTo(&items);
    return !items.next().isNull();
}

void QOnvifMessageParser::evaluate(const QString& path, QXmlResultItems& items)
{
    if (m_buffer.isOpen() && compose(path, false))
        m_query.evaluateTo(&items);
}

bool QOnvifMessageParser::cut(QString& text, int maxChars)
{
    if (text.size() <= maxChars)
        return false;
    text = QStringHelpers::boundedText(text, maxChars);
    return true;
}

QString QOnvifMessageParser::bounded(const QString& path, QString text, int maxChars)
{
    if (!cut(text, maxChars))
        return text;
    const QString note
        = QStringLiteral("holds a text longer than %1 characters at %2 (cut)").arg(maxChars).arg(path);
    if (!m_cuts.contains(note))
        m_cuts << note;
    return text;
}

QString QOnvifMessageParser::value(const QString& path, bool string, int maxChars)
{
    // The texts as they are, joined as the engine's own text output joins them: that output escapes
    // what it writes, and a text dense with entities then had to be decoded again.
    if (string)
        return bounded(path, values(path, true, maxChars).join(QLatin1Char(' ')), maxChars).trimmed();
    if (!m_buffer.isOpen() || !compose(path, string, maxChars))
        return QString();
    // Nodes are written without indentation: the engine's own string output indents every level,
    // which grows with the square of the depth.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Q_VERIFY(buffer.open(QIODevice::WriteOnly));
    QXmlSerializer serializer(m_query, &buffer);
    if (!m_query.evaluateTo(&serializer))
        return QString();
    return QString::fromUtf8(bytes).trimmed();
}

QStringList QOnvifMessageParser::values(const QString& path, bool string, int maxChars)
{
    QStringList list;
    if (!m_buffer.isOpen() || !compose(path, string, maxChars))
        return list;
    // Each result's string value, unescaped: nothing to decode.
    if (!m_query.evaluateTo(&list))
        return QStringList();
    if (string)
        for (QString& entry : list)
            entry = bounded(path, entry, maxChars);
    return list;
}

void QOnvifMessageParser::setFocus(const QXmlItem& item)
{
    m_query.setFocus(item);
    m_focus = true;
}
