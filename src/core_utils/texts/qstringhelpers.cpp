#include "texts/qstringhelpers.h"

#include "qcoreutils.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace {

const char* const kStateNames[] = { "", "Ready", "Connecting...", "Logging in...", "Connected", "Closed" };
constexpr int kStateCount = int(sizeof(kStateNames) / sizeof(kStateNames[0]));

QStringList sections(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('/'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

} // namespace

namespace QStringHelpers {

QString boundedText(const QString& text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    int size = qMax(maxChars, 0);
    if (size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

QString escapedControls(const QString& text)
{
    // A surrogate without its other half has no UTF-8 form: the log file would get a "?" for it.
    const auto isLone = [&](int i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !text.at(i - 1).isHighSurrogate();
        return false;
    };
    const auto isControl = [&](int i) {
        const ushort u = text.at(i).unicode();
        return (u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029
            || isLone(i);
    };
    int first = 0;
    while (first < text.size() && !isControl(first))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size() + 16);
    for (int i = first; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (!isControl(i))
            out += text.at(i);
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u > 0xff)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString shownText(const QString& text, int maxChars)
{
    return escapedControls(boundedText(text, maxChars));
}

QString wireText(const char* data, int size)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    QString out;
    out.reserve(size);
    int i = 0;
    while (i < size) {
        const uchar b = bytes[i];
        // The length of a well-formed sequence starting here and its smallest code point: overlong
        // forms, surrogates and values past U+10FFFF are not UTF-8.
        int length = 0;
        uint code = 0;
        uint least = 0;
        if (b < 0x80) {
            length = 1;
            code = b;
        } else if (b >= 0xc2 && b <= 0xdf) {
            length = 2;
            code = b & 0x1fu;
            least = 0x80;
        } else if (b >= 0xe0 && b <= 0xef) {
            length = 3;
            code = b & 0x0fu;
            least = 0x800;
        } else if (b >= 0xf0 && b <= 0xf4) {
            length = 4;
            code = b & 0x07u;
            least = 0x10000;
        }
        bool whole = length > 0 && i + length <= size;
        for (int k = 1; whole && k < length; ++k) {
            whole = (bytes[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }
        whole = whole && code >= least && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!whole) {
            out += QStringLiteral("\\x%1").arg(uint(b), 2, 16, QLatin1Char('0'));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(ushort(code));
        }
        i += length;
    }
    return out;
}

QString wireText(const QByteArray& bytes) { return wireText(bytes.constData(), bytes.size()); }

QString connectionStateName(int index)
{
    if (index < 0 || index >= kStateCount)
        return QString();
    return QString::fromLatin1(kStateNames[index]);
}

int connectionStateIndex(const QString& name)
{
    for (int i = 0; i < kStateCount; ++i) {
        if (name == QLatin1String(kStateNames[i]))
            return i;
    }
    return kStateCount;
}

QString toDisplayName(const QString& text)
{
    QString name = text.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

QString firstSection(const QString& text)
{
    const QStringList parts = sections(text);
    return parts.isEmpty() ? QString() : parts.first();
}

QString secondSection(const QString& text)
{
    const QStringList parts = sections(text);
    if (parts.isEmpty())
        return QString();
    return parts.size() >= 2 ? parts.at(1) : parts.first();
}

QString joinDistinct(const QString& a, const QString& b)
{
    return a == b ? a : a + QStringLiteral(" / ") + b;
}

QString displayPath(const QString& text)
{
    const QString first = firstSection(text);
    const QString second = secondSection(text);
    QString path = translateObjectText(toDisplayName(first));
    if (second != first)
        path += QStringLiteral(" / ") + translateObjectText(toDisplayName(second));
    return path;
}

} // namespace QStringHelpers
