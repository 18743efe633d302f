#include "qxmlio.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextCodec>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstring>

QString QXmlIoWriter::namespaceRoot() { return QStringLiteral("http://hux.local/messages"); }

namespace {

const QTextCodec* utf8Codec()
{
    static const QTextCodec* const codec = QTextCodec::codecForMib(106);
    return codec;
}

// Digits of an integer, sign first; returns their count, written at the end of digits[24].
int integerText(char (&digits)[24], qint64 value)
{
    char* const end = digits + sizeof(digits);
    char* p = end;
    // In unsigned arithmetic, so that the lowest value has a magnitude.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    return int(end - p);
}

// Text as the stream writes it: the markup characters escaped, tab, line feed and carriage return
// kept, UTF-8 for the rest. False, with nothing written, for a text holding a character the stream
// treats otherwise (other control characters, lone surrogates, U+FFFE and U+FFFF).
// At most six bytes a code unit ("&quot;"): p has room for them.
bool escapedText(char*& out, const QString& text)
{
    const int n = text.size();
    char* p = out;
    const ushort* u = text.utf16();
    const ushort* const end = u + n;
    for (; u != end; ++u) {
        const ushort c = *u;
        if (c < 0x80) {
            switch (c) {
            case '<':
                std::memcpy(p, "&lt;", 4), p += 4;
                continue;
            case '>':
                std::memcpy(p, "&gt;", 4), p += 4;
                continue;
            case '&':
                std::memcpy(p, "&amp;", 5), p += 5;
                continue;
            case '"':
                std::memcpy(p, "&quot;", 6), p += 6;
                continue;
            case '\t':
            case '\n':
            case '\r':
                *p++ = char(c);
                continue;
            default:
                if (c < 0x20 || c == 0x7f)
                    break;
                *p++ = char(c);
                continue;
            }
            return false;
        }
        if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c < 0xdc00 && u + 1 != end && u[1] >= 0xdc00 && u[1] < 0xe000) {
            const uint code = 0x10000 + ((uint(c) - 0xd800) << 10) + (uint(*++u) - 0xdc00);
            *p++ = char(0xf0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3f));
            *p++ = char(0x80 | ((code >> 6) & 0x3f));
            *p++ = char(0x80 | (code & 0x3f));
        } else if ((c >= 0xd800 && c < 0xe000) || c >= 0xfffe) {
            return false;
        } else {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    out = p;
    return true;
}

} // namespace

void QXmlIoWriter::Text::grow(int n) { bytes.resize(qMax(qMax(2 * bytes.size(), size + n), 1024)); }

QXmlStreamWriter* QXmlIoWriter::stream() const
{
    flushText();
    m_streamUsed = true;
    return m_stream;
}

bool QXmlIoWriter::direct() const
{
    if (m_nameStarts.size() > 0)
        return true;
    return !m_qualified && m_stream->device() && !m_stream->autoFormatting()
        && m_stream->codec() == utf8Codec();
}

// Closes a start tag the stream holds open (its own "/>" for an empty one), writing nothing else.
void QXmlIoWriter::finishStream() const
{
    if (m_streamUsed) {
        m_stream->writeCharacters(QString());
        m_streamUsed = false;
    }
}

// Before any content written here: the stream's own open start tag and this writer's are closed.
void QXmlIoWriter::beforeContent() const
{
    finishStream();
    if (m_tagOpen) {
        m_text.put('>');
        m_tagOpen = false;
    }
}

void QXmlIoWriter::flushText() const
{
    if (m_tagOpen) {
        m_text.put('>');
        m_tagOpen = false;
    }
    if (m_text.size == 0)
        return;
    m_stream->device()->write(m_text.bytes.constData(), m_text.size);
    m_text.size = 0;
}

// "<name": the name's Latin-1 bytes as UTF-8, also kept for the end tag.
void QXmlIoWriter::openDirect(const char* name)
{
    beforeContent();
    const int n = int(std::strlen(name));
    const int start = m_names.size;
    char* p = m_names.reserve(2 * n + 1);
    for (int i = 0; i < n; ++i) {
        const uchar c = uchar(name[i]);
        if (c < 0x80) {
            *p++ = char(c);
        } else {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    *p++ = '\0';
    m_names.size = int(p - m_names.bytes.constData());
    m_nameStarts.append(start);
    m_text.put('<');
    m_text.put(m_names.bytes.constData() + start, m_names.size - 1 - start);
    m_tagOpen = true;
}

void QXmlIoWriter::closeDirect()
{
    const int start = m_nameStarts.last();
    m_nameStarts.removeLast();
    finishStream();
    if (m_tagOpen) {
        // Nothing inside: an empty element, as the stream writes one.
        m_text.put("/>", 2);
        m_tagOpen = false;
    } else {
        const int n = m_names.size - 1 - start;
        char* p = m_text.reserve(n + 3);
        *p++ = '<';
        *p++ = '/';
        std::memcpy(p, m_names.bytes.constData() + start, std::size_t(n));
        p[n] = '>';
        m_text.size += n + 3;
    }
    m_names.size = start;
    if (m_nameStarts.size() == 0)
        flushText();
}

void QXmlIoWriter::textDirect(const char* name, const char* text, int size)
{
    openDirect(name);
    m_text.put('>');
    m_tagOpen = false;
    m_text.put(text, size);
    closeDirect();
}

bool QXmlIoWriter::textElementDirect(const char* name, const QString& text)
{
    openDirect(name);
    // An empty text still ends the start tag: the stream writes <name></name> for it.
    char* p = m_text.reserve(1 + 6 * text.size());
    *p++ = '>';
    m_tagOpen = false;
    if (!escapedText(p, text)) {
        // Through the stream: the start tag ("<", the name) goes back.
        const int start = m_nameStarts.last();
        m_nameStarts.removeLast();
        m_text.size -= m_names.size - start;
        m_names.size = start;
        return false;
    }
    m_text.size = int(p - m_text.bytes.constData());
    closeDirect();
    return true;
}

QString QXmlIoWriter::beginRecord(const char* family, const char* name)
{
    QString previous = m_prefix;
    if (m_qualified) {
        const QString ns = QLatin1String(family);
        m_prefix = ns + QLatin1Char(':');
        stream()->writeStartElement(m_prefix + QLatin1String(name));
        const QString root = namespaceRoot();
        m_stream->writeAttribute(QStringLiteral("xmlns:base"), root + QLatin1String("/wsdl/base"));
        m_stream->writeAttribute(QStringLiteral("xmlns:common"), root + QLatin1String("/wsdl/common"));
        m_stream->writeAttribute(QLatin1String("xmlns:") + ns, root + QLatin1String("/wsdl/") + ns);
    } else if (direct()) {
        openDirect(name);
    } else {
        stream()->writeStartElement(QLatin1String(name));
    }
    return previous;
}

void QXmlIoWriter::endRecord(const QString& previousPrefix)
{
    writeEndElement();
    m_prefix = previousPrefix;
}

void QXmlIoWriter::declareFamily(const char* family)
{
    if (!m_qualified)
        return;
    const QString ns = QLatin1String(family);
    stream()->writeAttribute(QLatin1String("xmlns:") + ns, namespaceRoot() + QLatin1String("/wsdl/") + ns);
}

QString QXmlIoWriter::switchFamily(const char* family)
{
    QString previous = m_prefix;
    if (m_qualified)
        m_prefix = QLatin1String(family) + QLatin1Char(':');
    return previous;
}

QString QXmlIoWriter::element(const char* name) const
{
    return m_prefix.isEmpty() ? QString(QLatin1String(name)) : m_prefix + QLatin1String(name);
}

void QXmlIoWriter::writeStartElement(const char* name)
{
    if (direct())
        openDirect(name);
    else
        stream()->writeStartElement(element(name));
}

void QXmlIoWriter::writeEndElement()
{
    if (!m_nameStarts.isEmpty())
        closeDirect();
    else
        stream()->writeEndElement();
}

void QXmlIoWriter::writeTextElement(const char* name, const QString& text)
{
    if (direct() && textElementDirect(name, text))
        return;
    stream()->writeTextElement(element(name), text);
}

void QXmlIoWriter::writeKeyValue(const QString& key, const QString& value)
{
    // Never prefixed; direct() is false whenever a prefix is set.
    if (!direct() || !textElementDirect("key", key))
        stream()->writeTextElement(QStringLiteral("key"), key);
    if (!direct() || !textElementDirect("value", value))
        stream()->writeTextElement(QStringLiteral("value"), value);
}

void QXmlIoWriter::write(const char* name, qint32 value) { write(name, qint64(value)); }

void QXmlIoWriter::write(const char* name, qint64 value)
{
    if (!direct()) {
        stream()->writeTextElement(element(name), QString::number(value));
        return;
    }
    char digits[24];
    const int n = integerText(digits, value);
    textDirect(name, digits + sizeof(digits) - n, n);
}

void QXmlIoWriter::write(const char* name, bool value)
{
    if (direct())
        value ? textDirect(name, "true", 4) : textDirect(name, "false", 5);
    else
        stream()->writeTextElement(element(name), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void QXmlIoWriter::write(const char* name, const QByteArray& value)
{
    const QByteArray hex = value.toHex();
    if (direct())
        textDirect(name, hex.constData(), hex.size());
    else
        stream()->writeTextElement(element(name), QString::fromLatin1(hex));
}

bool QXmlIoReader::hasError() const { return m_stream->hasError(); }

bool QXmlIoReader::readStartElement(const char* name)
{
    return m_stream->readNextStartElement() && !hasError() && m_stream->name() == QLatin1String(name);
}

bool QXmlIoReader::readStartElement(const QString& name)
{
    return m_stream->readNextStartElement() && !hasError() && m_stream->name() == name;
}

bool QXmlIoReader::isEndElement(const char* name) const
{
    return m_stream->isEndElement() && !hasError() && m_stream->name() == QLatin1String(name);
}

bool QXmlIoReader::readEndElement(const char* name)
{
    while (!m_stream->atEnd()) {
        m_stream->readNext();
        if (m_stream->isEndElement() || m_stream->isStartElement() || hasError())
            break;
    }
    return isEndElement(name);
}

bool QXmlIoReader::readEndElement(const QString& name) { return readEndElement(name.toLatin1().constData()); }

bool QXmlIoReader::readText(const char* name, QString* text)
{
    const QString value = m_stream->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (text)
        *text = value;
    return isEndElement(name);
}

// As readElementText(ErrorOnUnexpectedElement) reads the text (character data and entity
// references joined, comments and processing instructions skipped, a child element an error), but
// the usual single piece is looked at where the stream holds it instead of copied into a string.
// use() is called after each piece with the text so far.
template <class Use> bool QXmlIoReader::readTextWith(const char* name, Use use)
{
    QVarLengthArray<QChar, 64> first;
    QString joined;
    int pieces = 0;
    for (;;) {
        switch (m_stream->readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            const QStringRef text = m_stream->text();
            if (pieces == 0) {
                use(text);
                first.append(text.constData(), text.size());
            } else {
                if (pieces == 1)
                    joined = QString(first.constData(), first.size());
                joined += text;
                use(QStringRef(&joined));
            }
            ++pieces;
            break;
        }
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::StartElement:
            m_stream->raiseError(QCoreApplication::translate("QXmlStream", "Expected character data."));
            return false;
        default:
            return isEndElement(name);
        }
    }
}

bool QXmlIoReader::read(const char* name, qint32& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, qint64& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, bool& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, QString& value) { return qXmlReadField(*this, name, value); }

bool QXmlIoReader::read(const char* name, QByteArray& value) { return qXmlReadField(*this, name, value); }

// Text that does not convert gives 0 or false; that is no failure.

bool qXmlReadBody(QXmlIoReader& r, const char* name, qint32& value)
{
    value = 0;
    return r.readTextWith(name, [&value](const QStringRef& text) { value = text.toInt(nullptr, 10); });
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, qint64& value)
{
    value = 0;
    return r.readTextWith(name, [&value](const QStringRef& text) { value = text.toLongLong(nullptr, 10); });
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, bool& value)
{
    value = false;
    return r.readTextWith(name, [&value](const QStringRef& text) { value = text == QLatin1String("true"); });
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, QString& value) { return r.readText(name, &value); }

bool qXmlReadBody(QXmlIoReader& r, const char* name, QByteArray& value)
{
    value.clear();
    return r.readTextWith(
        name, [&value](const QStringRef& text) { value = QByteArray::fromHex(text.toLatin1()); });
}

bool qXmlReadBody(QXmlIoReader& r, const char* name, QPair<QString, QString>& entry)
{
    return qXmlReadField(r, "key", entry.first) && qXmlReadField(r, "value", entry.second)
        && r.readEndElement(name);
}

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QPair<QString, QString>& entry)
{
    w.writeStartElement(name);
    w.writeKeyValue(entry.first, entry.second);
    w.writeEndElement();
}

void qXmlWriteField(QXmlIoWriter& w, const char* name, const QMap<QString, QString>& map, const char* item)
{
    w.writeStartElement(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.writeStartElement(item);
        w.writeKeyValue(it.key(), it.value());
        w.writeEndElement();
    }
    w.writeEndElement();
}

bool qXmlReadField(QXmlIoReader& r, const char* name, QMap<QString, QString>& map, const char* item)
{
    if (!r.readStartElement(name))
        return false;
    map.clear();
    while (r.readStartElement(item)) {
        QString key;
        QString value;
        if (!qXmlReadField(r, "key", key) || !qXmlReadField(r, "value", value))
            return false;
        map.insert(key, value);
        if (!r.readEndElement(item))
            return false;
    }
    return r.isEndElement(name);
}
