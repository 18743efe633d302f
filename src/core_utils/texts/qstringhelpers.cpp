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
    const auto isControl = [](ushort u) {
        return (u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
    };
    const auto first
        = std::find_if(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); });
    if (first == text.cend())
        return text;
    QString out = text.left(int(first - text.cbegin()));
    out.reserve(text.size() + 16);
    for (auto it = first; it != text.cend(); ++it) {
        const ushort u = it->unicode();
        if (!isControl(u))
            out += *it;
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
