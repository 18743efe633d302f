#include "texts/qtimestamp.h"

#include "qassert.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
// 1601-01-01 to 1970-01-01.
constexpr qint64 windowsEpochMs = 11644473600000LL;
constexpr qint64 windowsEpochTicks = 116444736000000000LL;

// Qt's local conversion asks glibc, which stats the zone file on every call: the offsets are kept
// per hour of UTC time. An hour whose first and last millisecond have the same offset holds no
// change (zones change at most once in an hour); an hour with a change is never kept.
constexpr qint64 spanMs = 3600 * 1000;
constexpr int changingSpan = std::numeric_limits<int>::min();
// Instants this far out keep Qt's own conversion (no span end can overflow).
constexpr qint64 cachedLimitMs = std::numeric_limits<qint64>::max() / 4;
// A zone changed under a running program (TZ, the zone file) is seen at the latest this late.
constexpr qint64 recheckMs = 1000;
constexpr int maxSpans = 4096;

int qtOffsetSeconds(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return local.isValid() ? local.offsetFromUtc() : changingSpan;
}

class ZoneOffsets
{
public:
    bool offsetSeconds(qint64 ms, int* seconds)
    {
        if (ms > cachedLimitMs || ms < -cachedLimitMs)
            return false;
        refresh();
        const qint64 span = ms >= 0 ? ms / spanMs : -((-ms - 1) / spanMs) - 1;
        auto it = m_spans.constFind(span);
        if (it == m_spans.constEnd()) {
            if (m_spans.size() >= maxSpans)
                m_spans.clear();
            const int first = qtOffsetSeconds(span * spanMs);
            const int last = qtOffsetSeconds(span * spanMs + spanMs - 1);
            it = m_spans.insert(span, first == last ? first : changingSpan);
        }
        if (*it == changingSpan)
            return false;
        *seconds = *it;
        return true;
    }

private:
    void refresh()
    {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        const char* tz = std::getenv("TZ");
        const bool sameZone = (tz != nullptr) == m_hasTz && (!tz || m_tz == tz);
        if (m_checked && sameZone && now >= m_checkedAt && now - m_checkedAt < recheckMs)
            return;
        m_hasTz = tz != nullptr;
        m_tz = tz ? tz : "";
        m_checked = true;
        m_checkedAt = now;
        m_spans.clear();
    }

    QHash<qint64, int> m_spans;
    std::string m_tz;
    bool m_hasTz = false;
    bool m_checked = false;
    qint64 m_checkedAt = 0;
};

// One per thread: the texts are made on the GUI thread and the engine's threads alike.
ZoneOffsets& zoneOffsets()
{
    thread_local ZoneOffsets offsets;
    return offsets;
}
} // namespace

QDateTime QTimestamp::localDateTime(qint64 ms)
{
    int seconds = 0;
    if (zoneOffsets().offsetSeconds(ms, &seconds))
        return QDateTime::fromMSecsSinceEpoch(ms + qint64(seconds) * 1000, Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

qint64 QTimestamp::now()
{
    using Ticks = std::chrono::duration<qint64, std::ratio<1, 10000000>>;
    const qint64 ticks
        = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ticks / 10000;
}

qint64 QTimestamp::utcToLocal(qint64 ms)
{
    int seconds = 0;
    if (zoneOffsets().offsetSeconds(ms, &seconds))
        return ms + qint64(seconds) * 1000;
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

namespace {
// The locales' formats are asked once: the system locale answers every question anew. Qt reads the
// system locale once per program, so what is kept for it stays right.
QString dateText(const QDate& date)
{
    thread_local const QLocale system = QLocale::system();
    thread_local const QString format = system.dateFormat(QLocale::ShortFormat);
    return date.isValid() ? system.toString(date, format) : QString();
}

QString secondsTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        const int minutes = format.lastIndexOf(QLatin1Char('m'));
        if (minutes >= 0)
            format.insert(minutes + 1, QStringLiteral(":ss"));
    }
    return format;
}

QString timeText(const QTime& time)
{
    struct Kept
    {
        QLocale locale;
        QString format;
    };
    thread_local Kept kept { QLocale(), secondsTimeFormat(QLocale()) };
    const QLocale locale;
    if (!(locale == kept.locale))
        kept = { locale, secondsTimeFormat(locale) };
    return locale.toString(time, kept.format);
}
} // namespace

QString QTimestamp::toDateString(qint64 ms) { return dateText(localDateTime(ms).date()); }

QString QTimestamp::toTimeString(qint64 ms) { return timeText(localDateTime(ms).time()); }

QString QTimestamp::toString(qint64 ms)
{
    const QDateTime local = localDateTime(ms);
    return dateText(local.date()) + QLatin1Char(' ') + timeText(local.time());
}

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
