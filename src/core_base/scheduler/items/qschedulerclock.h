#pragma once

#include <QtCore/QDateTime>

#include <functional>

// The wall clock of the time-based scheduler items. Their "local time" is the zone of the date-time
// the source answers: the system's local time, unless a source with a zone of its own is set (tests
// move a fake clock in step with their fake scheduler this way).
class QSchedulerClock
{
public:
    using Source = std::function<QDateTime()>;

    static QDateTime now();
    // Replaces the source for the whole process and returns the previous one (empty while the system
    // clock is in use); an empty source restores the system clock.
    static Source setSource(Source source);

    // The instant, in the zone of reference.
    static QDateTime toZoneOf(const QDateTime& reference, qint64 msecsSinceEpoch);
    // date at time of day in the zone of reference. A time that a forward clock change skips becomes
    // the moment the clock resumes (02:30 on a day that jumps from 02:00 to 03:00 is 03:00); invalid
    // only when no such moment exists on that day.
    static QDateTime atTimeOfDay(const QDateTime& reference, const QDate& date, const QTime& time);
    // The first moment of the day after reference's date, in its zone.
    static QDateTime nextMidnight(const QDateTime& reference);
};
