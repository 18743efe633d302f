#include "qjsontextwriter.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

const char Hex[] = "0123456789abcdef";

// Digits of an integer, sign first.
void writeInteger(QByteArray& out, qint64 value)
{
    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    // In unsigned arithmetic, so that the lowest value has a magnitude.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    out.append(p, int(end - p));
}

char* escapeUnit(char* p, ushort unit)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = Hex[(unit >> 12) & 15];
    *p++ = Hex[(unit >> 8) & 15];
    *p++ = Hex[(unit >> 4) & 15];
    *p++ = Hex[unit & 15];
    return p;
}

} // namespace

void QJsonTextWriter::write(qint32 value) { writeInteger(m_out, value); }

void QJsonTextWriter::write(qint64 value)
{
    // A JSON number is a double: up to 2^53 every integer is one and is written with its digits.
    // Beyond, Qt writes the double's shortest form; its own writer makes that text.
    constexpr qint64 exact = qint64(1) << 53;
    if (value >= -exact && value <= exact)
        return writeInteger(m_out, value);
    write(QJsonValue(double(value)));
    m_exact = false;
}

void QJsonTextWriter::write(const QString& value)
{
    const int n = value.size();
    const int start = m_out.size();
    // At most six bytes a code unit (an escape), and the quotes.
    m_out.resize(start + 6 * n + 2);
    char* const begin = m_out.data();
    char* p = begin + start;
    *p++ = '"';
    const ushort* u = value.utf16();
    const ushort* const end = u + n;
    while (u != end) {
        const ushort c = *u++;
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = char(c);
                continue;
            }
            switch (c) {
            case '"':
                *p++ = '\\', *p++ = '"';
                break;
            case '\\':
                *p++ = '\\', *p++ = '\\';
                break;
            case '\b':
                *p++ = '\\', *p++ = 'b';
                break;
            case '\f':
                *p++ = '\\', *p++ = 'f';
                break;
            case '\n':
                *p++ = '\\', *p++ = 'n';
                break;
            case '\r':
                *p++ = '\\', *p++ = 'r';
                break;
            case '\t':
                *p++ = '\\', *p++ = 't';
                break;
            default:
                p = escapeUnit(p, c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c < 0xdc00 && u != end && *u >= 0xdc00 && *u < 0xe000) {
            const uint code = 0x10000 + ((uint(c) - 0xd800) << 10) + (uint(*u++) - 0xdc00);
            *p++ = char(0xf0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3f));
            *p++ = char(0x80 | ((code >> 6) & 0x3f));
            *p++ = char(0x80 | (code & 0x3f));
        } else if (c >= 0xd800 && c < 0xe000) {
            // A surrogate without its partner has no UTF-8 form: Qt writes its escape.
            p = escapeUnit(p, c);
        } else {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    *p++ = '"';
    m_out.resize(int(p - begin));
}

void QJsonTextWriter::write(const QByteArray& value)
{
    // Base64 with padding, as QByteArray::toBase64 writes it, straight into the text.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const int n = value.size();
    const int start = m_out.size();
    m_out.resize(start + (n + 2) / 3 * 4 + 2);
    char* p = m_out.data() + start;
    *p++ = '"';
    const uchar* in = reinterpret_cast<const uchar*>(value.constData());
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint triple = (uint(in[i]) << 16) | (uint(in[i + 1]) << 8) | uint(in[i + 2]);
        *p++ = alphabet[(triple >> 18) & 63];
        *p++ = alphabet[(triple >> 12) & 63];
        *p++ = alphabet[(triple >> 6) & 63];
        *p++ = alphabet[triple & 63];
    }
    if (i < n) {
        const uint triple = (uint(in[i]) << 16) | (i + 1 < n ? uint(in[i + 1]) << 8 : 0u);
        *p++ = alphabet[(triple >> 18) & 63];
        *p++ = alphabet[(triple >> 12) & 63];
        *p++ = i + 1 < n ? alphabet[(triple >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p++ = '"';
}

void QJsonTextWriter::writeKey(const char* name)
{
    const std::size_t n = std::strlen(name);
    // Field names are plain ASCII words; anything else takes the string's escaping.
    const bool plain
        = std::all_of(name, name + n, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        write(QString::fromLatin1(name, int(n)));
        m_out.append(':');
        return;
    }
    const int start = m_out.size();
    m_out.resize(start + int(n) + 3);
    char* p = m_out.data() + start;
    *p++ = '"';
    std::memcpy(p, name, n);
    p += n;
    *p++ = '"';
    *p = ':';
}

void QJsonTextWriter::write(const QJsonValue& value)
{
    // The value as the only element of an array, without the brackets.
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    m_out.append(text.constData() + 1, text.size() - 2);
    // Whatever numbers it holds.
    m_exact = false;
}

void qJsonWriteText(QJsonTextWriter& w, const QPair<QString, QString>& entry)
{
    w.raw('[');
    w.write(entry.first);
    w.raw(',');
    w.write(entry.second);
    w.raw(']');
}

void qJsonWriteText(QJsonTextWriter& w, const QMap<QString, QString>& map)
{
    w.raw('[');
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it != map.cbegin())
            w.raw(',');
        w.raw('[');
        w.write(it.key());
        w.raw(',');
        w.write(it.value());
        w.raw(']');
    }
    w.raw(']');
}

void QJsonText::writeFields(QJsonTextWriter& w, QVarLengthArray<Field, 32>& fields)
{
    // Qt keeps an object's keys in order; the names are Latin-1, where byte order is that order.
    // Stable, so that of a repeated name the last one comes last and is the one written: an
    // insertion sort, the lists being short and often in order already.
    for (int i = 1; i < fields.size(); ++i) {
        const Field field = fields[i];
        int j = i;
        for (; j > 0 && std::strcmp(field.name, fields[j - 1].name) < 0; --j)
            fields[j] = fields[j - 1];
        fields[j] = field;
    }
    w.raw('{');
    bool first = true;
    for (int i = 0; i < fields.size(); ++i) {
        if (i + 1 < fields.size() && std::strcmp(fields[i].name, fields[i + 1].name) == 0)
            continue;
        if (!first)
            w.raw(',');
        first = false;
        w.writeKey(fields[i].name);
        fields[i].write(w, fields[i].value);
    }
    w.raw('}');
}
