#include "texts/qfilenames.h"

namespace {
constexpr int MaxNameBytes = 200;
}

QString qSafeFileName(const QString& text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool reserved = u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)
            || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += reserved ? QLatin1Char('_') : c;
    }
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    int dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    if (dots > 0)
        name.replace(0, dots, QString(dots, QLatin1Char('_')));
    // Cut at a character boundary: surrogate pairs stay whole.
    int bytes = 0;
    int end = 0;
    while (end < name.size()) {
        const int units = name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
        const int size = name.mid(end, units).toUtf8().size();
        if (bytes + size > MaxNameBytes)
            break;
        bytes += size;
        end += units;
    }
    name.truncate(end);
    return name.isEmpty() ? QStringLiteral("_") : name;
}
