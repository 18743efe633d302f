#include "texts/qtimestamp.h"

#include "qassert.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <chrono>
#include <limits>

namespace {
// 1601-01-01 to 1970-01-01.
constexpr qint64 windowsEpochMs = 11644473600000LL;
constexpr qint64 windowsEpochTicks = 116444736000000000LL;

QDateTime localDateTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }
} // namespace

qint64 QTimestamp::now()
{
    using Ticks = std::chrono::duration<qint64, std::ratio<1, 10000000>>;
    const qint64 ticks
        = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ticks / 10000;
}

qint64 QTimestamp::utcToLocal(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    Q_ASSERTL(local.timeSpec() == Qt::LocalTime);
    if (!local.isValid())
        return ms;
    return ms + qint64(local.offsetFromUtc()) * 1000;
}

qint64 QTimestamp::localToUtc(qint64 ms)
{
    // The wall-clock time held in ms, as a UTC value, re-read in the local zone.
    QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    Q_ASSERTL(local.timeSpec() == Qt::UTC);
    if (!local.isValid())
        return ms;
    const QDateTime asLocal(local.date(), local.time(), Qt::LocalTime);
    if (!asLocal.isValid())
        return ms;
    return asLocal.toMSecsSinceEpoch();
}

qint64 QTimestamp::fromWindowsTime(qint64 fileTime) { return localToUtc(fileTime / 10000 - windowsEpochMs); }

qint64 QTimestamp::toWindowsTime(qint64 ms)
{
    // Instants too far out for a FILETIME saturate instead of overflowing.
    qint64 ticks = 0;
    if (__builtin_mul_overflow(utcToLocal(ms), qint64(10000), &ticks)
        || __builtin_add_overflow(ticks, windowsEpochTicks, &ticks))
        return ms < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return ticks;
}

QString QTimestamp::toDateString(qint64 ms)
{
    return QLocale::system().toString(localDateTime(ms).date(), QLocale::ShortFormat);
}

QString QTimestamp::toTimeString(qint64 ms)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        const int minutes = format.lastIndexOf(QLatin1Char('m'));
        if (minutes >= 0)
            format.insert(minutes + 1, QStringLiteral(":ss"));
    }
    return locale.toString(localDateTime(ms).time(), format);
}

QString QTimestamp::toString(qint64 ms) { return toDateString(ms) + QLatin1Char(' ') + toTimeString(ms); }

QString QTimestamp::toYmdString(qint64 ms)
{
    return localDateTime(ms).toString(QStringLiteral("yyyy-MM-dd"));
}

QString QTimestamp::toYmdHmsString(qint64 ms)
{
    return localDateTime(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString QTimestamp::toPreciseString(qint64 ms)
{
    return localDateTime(ms).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss.zzz"));
}

QString QTimestamp::toLogString(qint64 ms)
{
    return toPreciseString(ms);
}

qint64 QTimestamp::fromIsoString(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    return value.isValid() ? value.toMSecsSinceEpoch() : 0;
}
