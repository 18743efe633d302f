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

namespace {
// The local offset in force at a UTC instant: a UTC instant has one local time, so this never
// depends on what was converted before.
bool offsetAt(qint64 utc, int* seconds)
{
    if (zoneOffsets().offsetSeconds(utc, seconds))
        return true;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
    if (!local.isValid())
        return false;
    *seconds = local.offsetFromUtc();
    return true;
}

// The instants whose local wall-clock time is the given one: the offsets a day before and a day
// after bracket every change near it (zones change at most once in two days). One instant for most
// times; two in the hour a change back repeats (earlier first); none in the hour a change forward
// skips, where the instant read with the offset before the change is given as `gap`.
struct LocalReading
{
    int count = 0;
    qint64 earlier = 0;
    qint64 later = 0;
    qint64 gap = 0;
};

constexpr qint64 dayMs = 86400000;
// Offsets reach at most a day either way: wall-clock values this far out are not read.
constexpr qint64 readableLimitMs = std::numeric_limits<qint64>::max() / 4;

bool readLocal(qint64 wall, LocalReading* out)
{
    if (wall > readableLimitMs || wall < -readableLimitMs)
        return false;
    int before = 0;
    int after = 0;
    if (!offsetAt(wall - dayMs, &before) || !offsetAt(wall + dayMs, &after))
        return false;
    const qint64 withBefore = wall - qint64(before) * 1000;
    const qint64 withAfter = wall - qint64(after) * 1000;
    int seconds = 0;
    const bool beforeHolds = offsetAt(withBefore, &seconds) && seconds == before;
    const bool afterHolds = offsetAt(withAfter, &seconds) && seconds == after;
    out->gap = withBefore;
    out->earlier = qMin(withBefore, withAfter);
    out->later = qMax(withBefore, withAfter);
    if (beforeHolds && afterHolds)
        out->count = withBefore == withAfter ? 1 : 2;
    else if (beforeHolds || afterHolds) {
        out->count = 1;
        out->earlier = out->later = beforeHolds ? withBefore : withAfter;
    } else
        out->count = 0;
    return true;
}
} // namespace

qint64 QTimestamp::localToUtc(qint64 ms) { return localToUtc(ms, RepeatedHour::Earlier); }

qint64 QTimestamp::localToUtc(qint64 ms, RepeatedHour side)
{
    // Read from the zone's offsets, not by mktime: glibc guesses the side of a repeated hour from
    // the calls before, so one stored time would give two instants in two processes.
    LocalReading reading;
    if (!readLocal(ms, &reading)) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        Q_ASSERTL(local.timeSpec() == Qt::UTC);
        return ms;
    }
    if (reading.count == 0)
        return reading.gap;
    return side == RepeatedHour::Later ? reading.later : reading.earlier;
}

bool QTimestamp::isRepeatedLocalTime(qint64 ms)
{
    LocalReading reading;
    return readLocal(ms, &reading) && reading.count == 2;
}

qint64 QTimestamp::fromWindowsTime(qint64 fileTime) { return fromWindowsTime(fileTime, RepeatedHour::Earlier); }

qint64 QTimestamp::fromWindowsTime(qint64 fileTime, RepeatedHour side)
{
    return localToUtc(windowsTimeToLocal(fileTime), side);
}

qint64 QTimestamp::windowsTimeToLocal(qint64 fileTime) { return fileTime / 10000 - windowsEpochMs; }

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

QString QTimestamp::toShortDateTimeString(qint64 ms)
{
    // The fields of the instant's local time; Qt only names the zone from them.
    const QDateTime local = localDateTime(ms);
    if (!local.isValid())
        return QString();
    return QLocale::system().toString(QDateTime(local.date(), local.time(), Qt::LocalTime), QLocale::ShortFormat);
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
