#include "scheduler/items/qschedulerclock.h"

#include <QtCore/QTimeZone>

#include <mutex>

namespace {
std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

QSchedulerClock::Source& currentSource()
{
    static QSchedulerClock::Source source;
    return source;
}

QDateTime makeInZoneOf(const QDateTime& reference, const QDate& date, const QTime& time)
{
    switch (reference.timeSpec()) {
    case Qt::TimeZone:
        return QDateTime(date, time, reference.timeZone());
    case Qt::OffsetFromUTC:
        return QDateTime(date, time, Qt::OffsetFromUTC, reference.offsetFromUtc());
    case Qt::UTC:
        return QDateTime(date, time, Qt::UTC);
    case Qt::LocalTime:
        break;
    }
    return QDateTime(date, time, Qt::LocalTime);
}
}

QDateTime QSchedulerClock::now()
{
    Source source;
    {
        std::lock_guard<std::mutex> lock(sourceMutex());
        source = currentSource();
    }
    return source ? source() : QDateTime::currentDateTime();
}

QSchedulerClock::Source QSchedulerClock::setSource(Source source)
{
    std::lock_guard<std::mutex> lock(sourceMutex());
    Source previous = std::move(currentSource());
    currentSource() = std::move(source);
    return previous;
}

QDateTime QSchedulerClock::toZoneOf(const QDateTime& reference, qint64 msecsSinceEpoch)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
    switch (reference.timeSpec()) {
    case Qt::TimeZone:
        return utc.toTimeZone(reference.timeZone());
    case Qt::OffsetFromUTC:
        return utc.toOffsetFromUtc(reference.offsetFromUtc());
    case Qt::UTC:
        return utc;
    case Qt::LocalTime:
        break;
    }
    return utc.toLocalTime();
}

QDateTime QSchedulerClock::atTimeOfDay(const QDateTime& reference, const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime exact = makeInZoneOf(reference, date, time);
    if (exact.isValid())
        return exact;
    // Inside a gap: the first whole minute after it. Gaps are whole minutes and a few hours at most.
    const QTime minute(time.hour(), time.minute());
    for (int step = 1; step <= 24 * 60; ++step) {
        const QTime later = minute.addSecs(step * 60);
        if (later < minute)
            break; // past the end of the day
        const QDateTime candidate = makeInZoneOf(reference, date, later);
        if (candidate.isValid())
            return candidate;
    }
    return QDateTime();
}

QDateTime QSchedulerClock::nextMidnight(const QDateTime& reference)
{
    const QDate tomorrow = reference.date().addDays(1);
    switch (reference.timeSpec()) {
    case Qt::TimeZone:
        return tomorrow.startOfDay(reference.timeZone());
    case Qt::OffsetFromUTC:
        return tomorrow.startOfDay(Qt::OffsetFromUTC, reference.offsetFromUtc());
    case Qt::UTC:
        return tomorrow.startOfDay(Qt::UTC);
    case Qt::LocalTime:
        break;
    }
    return tomorrow.startOfDay(Qt::LocalTime);
}
