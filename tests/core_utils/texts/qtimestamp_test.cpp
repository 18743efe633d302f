#include "assertcapture.h"
#include "texts/qtimestamp.h"
#include "zonescope.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iterator>
#include <thread>

namespace {
// Restores the default locale a test changes.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Qt's own conversion of the instant, for the texts made from it.
QDateTime qtLocal(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }

qint64 localMs(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}
} // namespace

TEST(Timestamp, NowFollowsSystemClock)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = QTimestamp::now();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(Timestamp, LocalAndUtcConversionsAreInverse)
{
    QAssertCapture capture;
    const qint64 samples[]
        = { 0, localMs(2024, 1, 15, 12, 0, 0), localMs(2024, 7, 15, 12, 0, 0, 123), -86400000LL * 365 };
    for (qint64 ms : samples) {
        SCOPED_TRACE(ms);
        const qint64 local = QTimestamp::utcToLocal(ms);
        EXPECT_EQ(local - ms, qint64(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()) * 1000);
        // The local wall-clock time read as UTC shows the same digits as the local time.
        EXPECT_EQ(
            QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).time(), QDateTime::fromMSecsSinceEpoch(ms).time());
        EXPECT_EQ(QTimestamp::localToUtc(local), ms);
    }
    EXPECT_EQ(capture.count(), 0);
}

TEST(Timestamp, WindowsFileTime)
{
    EXPECT_EQ(QTimestamp::fromWindowsTime(116444736000000000LL), QTimestamp::localToUtc(0));
    const qint64 ms = localMs(2023, 11, 2, 9, 30, 15, 250);
    EXPECT_EQ(QTimestamp::toWindowsTime(ms), QTimestamp::utcToLocal(ms) * 10000 + 116444736000000000LL);
    EXPECT_EQ(QTimestamp::fromWindowsTime(QTimestamp::toWindowsTime(ms)), ms);
    // Sub-millisecond ticks are dropped.
    EXPECT_EQ(QTimestamp::fromWindowsTime(QTimestamp::toWindowsTime(ms) + 9999), ms);
    // An instant outside the FILETIME range saturates rather than overflowing.
    EXPECT_EQ(QTimestamp::toWindowsTime(std::numeric_limits<qint64>::max() / 1000),
        std::numeric_limits<qint64>::max());
}

TEST(Timestamp, FixedFormats)
{
    const qint64 ms = localMs(2024, 3, 5, 17, 8, 9, 45);
    EXPECT_EQ(QTimestamp::toYmdString(ms), QStringLiteral("2024-03-05"));
    EXPECT_EQ(QTimestamp::toYmdHmsString(ms), QStringLiteral("2024-03-05 17:08:09"));
    EXPECT_EQ(QTimestamp::toPreciseString(ms), QStringLiteral("2024.03.05 17:08:09.045"));
    EXPECT_EQ(QTimestamp::toLogString(ms), QStringLiteral("2024.03.05 17:08:09.045"));
    EXPECT_EQ(QTimestamp::toString(ms), QTimestamp::toDateString(ms) + ' ' + QTimestamp::toTimeString(ms));
    EXPECT_EQ(
        QTimestamp::toDateString(ms), QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
}

TEST(Timestamp, TimeStringAlwaysShowsSeconds)
{
    const qint64 ms = localMs(2024, 3, 5, 17, 8, 9);
    {
        DefaultLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_EQ(QLocale().timeFormat(QLocale::ShortFormat), QStringLiteral("h:mm AP"));
        EXPECT_EQ(QTimestamp::toTimeString(ms), QStringLiteral("5:08:09 PM"));
    }
    {
        DefaultLocale de(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(QTimestamp::toTimeString(ms), QStringLiteral("17:08:09"));
    }
}

TEST(Timestamp, FromIsoString)
{
    EXPECT_EQ(QTimestamp::fromIsoString(QString()), 0);
    EXPECT_EQ(QTimestamp::fromIsoString(QStringLiteral("not a date")), 0);
    EXPECT_EQ(QTimestamp::fromIsoString(QStringLiteral("1970-01-01T00:00:01Z")), 1000);
    EXPECT_EQ(QTimestamp::fromIsoString(QStringLiteral("2024-03-05T17:08:09.045+01:00")),
        QDateTime(QDate(2024, 3, 5), QTime(16, 8, 9, 45), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(
        QTimestamp::fromIsoString(QStringLiteral("2024-03-05T17:08:09")), localMs(2024, 3, 5, 17, 8, 9));
}

// The local texts and offsets around the changes to and from summer time, in a zone with a one-hour
// change at 01:00 UTC, one at local 02:00 and one whose change is half an hour (and at a half hour).
TEST(Timestamp, LocalTimesAroundZoneChanges)
{
    struct Case
    {
        const char* zone;
        qint64 utc;
        const char* local;
        int offsetMinutes;
    };
    const Case cases[] = {
        { "Europe/Berlin", utcMs(2024, 3, 31, 0, 59, 59, 999), "2024.03.31 01:59:59.999", 60 },
        { "Europe/Berlin", utcMs(2024, 3, 31, 1, 0, 0), "2024.03.31 03:00:00.000", 120 },
        { "Europe/Berlin", utcMs(2024, 3, 31, 0, 30, 0), "2024.03.31 01:30:00.000", 60 },
        { "Europe/Berlin", utcMs(2024, 3, 31, 1, 30, 0), "2024.03.31 03:30:00.000", 120 },
        { "Europe/Berlin", utcMs(2024, 10, 27, 0, 59, 59, 999), "2024.10.27 02:59:59.999", 120 },
        { "Europe/Berlin", utcMs(2024, 10, 27, 1, 0, 0), "2024.10.27 02:00:00.000", 60 },
        { "Europe/Berlin", utcMs(2024, 10, 27, 1, 0, 0, 1), "2024.10.27 02:00:00.001", 60 },
        { "Europe/Berlin", utcMs(2024, 7, 1, 12, 0, 0), "2024.07.01 14:00:00.000", 120 },
        { "America/New_York", utcMs(2024, 3, 10, 6, 59, 59, 999), "2024.03.10 01:59:59.999", -300 },
        { "America/New_York", utcMs(2024, 3, 10, 7, 0, 0), "2024.03.10 03:00:00.000", -240 },
        { "America/New_York", utcMs(2024, 11, 3, 5, 59, 59, 999), "2024.11.03 01:59:59.999", -240 },
        { "America/New_York", utcMs(2024, 11, 3, 6, 0, 0), "2024.11.03 01:00:00.000", -300 },
        { "America/New_York", utcMs(2024, 11, 3, 5, 30, 0), "2024.11.03 01:30:00.000", -240 },
        { "America/New_York", utcMs(2024, 11, 3, 6, 30, 0), "2024.11.03 01:30:00.000", -300 },
        { "America/New_York", utcMs(2024, 1, 1, 4, 59, 59), "2023.12.31 23:59:59.000", -300 },
        { "Australia/Lord_Howe", utcMs(2024, 4, 6, 14, 59, 59, 999), "2024.04.07 01:59:59.999", 660 },
        { "Australia/Lord_Howe", utcMs(2024, 4, 6, 15, 0, 0), "2024.04.07 01:30:00.000", 630 },
        { "Australia/Lord_Howe", utcMs(2024, 10, 5, 15, 29, 59, 999), "2024.10.06 01:59:59.999", 630 },
        { "Australia/Lord_Howe", utcMs(2024, 10, 5, 15, 30, 0), "2024.10.06 02:30:00.000", 660 },
        // Before 1970 Qt uses the zone's standard offset; the texts keep doing so.
        { "Europe/Berlin", utcMs(1969, 7, 1, 12, 0, 0), "1969.07.01 13:00:00.000", 60 },
        { "Europe/Berlin", -1, "1970.01.01 00:59:59.999", 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.zone).arg(c.utc).toStdString());
        ZoneScope zone(c.zone);
        // Twice: the first conversion of an hour and one from what was kept of it.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(QTimestamp::toPreciseString(c.utc), QString::fromLatin1(c.local));
            EXPECT_EQ(QTimestamp::utcToLocal(c.utc) - c.utc, qint64(c.offsetMinutes) * 60000);
            const QDateTime qt = qtLocal(c.utc);
            EXPECT_EQ(QTimestamp::toString(c.utc),
                QLocale::system().toString(qt.date(), QLocale::ShortFormat) + ' '
                    + QTimestamp::toTimeString(c.utc));
            EXPECT_EQ(QTimestamp::localDateTime(c.utc).date(), qt.date());
            EXPECT_EQ(QTimestamp::localDateTime(c.utc).time(), qt.time());
            EXPECT_EQ(QTimestamp::toYmdHmsString(c.utc), qt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
}

// Every quarter hour and a few odd instants of two years agree with Qt's own local conversion, in
// both zones, one converted after the other; a zone set while the program runs counts at once.
TEST(Timestamp, LocalTimesFollowQtAndTheZoneInUse)
{
    for (const char* name : { "Europe/Berlin", "America/New_York", "UTC" }) {
        SCOPED_TRACE(name);
        ZoneScope zone(name);
        int mismatches = 0;
        for (qint64 ms = utcMs(2023, 1, 1, 0, 0, 0); ms < utcMs(2025, 1, 1, 0, 0, 0); ms += 15 * 60000 + 7) {
            const QDateTime qt = qtLocal(ms);
            if (QTimestamp::localDateTime(ms).date() != qt.date()
                || QTimestamp::localDateTime(ms).time() != qt.time()
                || QTimestamp::utcToLocal(ms) - ms != qint64(qt.offsetFromUtc()) * 1000)
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
    const qint64 summer = utcMs(2024, 7, 1, 12, 0, 0);
    {
        ZoneScope zone("Europe/Berlin");
        EXPECT_EQ(QTimestamp::toPreciseString(summer), QStringLiteral("2024.07.01 14:00:00.000"));
        qputenv("TZ", "America/New_York");
        tzset();
        EXPECT_EQ(QTimestamp::toPreciseString(summer), QStringLiteral("2024.07.01 08:00:00.000"));
    }
}

// Instants at the ends of the 64-bit range and on another thread convert as Qt converts them.
TEST(Timestamp, LocalTimesAtTheLimitsAndOnAnotherThread)
{
    ZoneScope zone("Europe/Berlin");
    for (qint64 ms : { std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() / 2,
             std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::max(), qint64(-3600000),
             qint64(0) }) {
        SCOPED_TRACE(ms);
        const QDateTime qt = qtLocal(ms);
        EXPECT_EQ(QTimestamp::localDateTime(ms).isValid(), qt.isValid());
        EXPECT_EQ(QTimestamp::localDateTime(ms).date(), qt.date());
        EXPECT_EQ(QTimestamp::localDateTime(ms).time(), qt.time());
    }
    QString there;
    std::thread other([&] { there = QTimestamp::toPreciseString(utcMs(2024, 10, 27, 1, 0, 0)); });
    other.join();
    EXPECT_EQ(there, QStringLiteral("2024.10.27 02:00:00.000"));
}

// Local wall-clock times read back as instants around both changes of a year: the same answer
// whatever was converted before (a summer or a winter time, Qt's own local reading), the repeated
// hour of the change back on the side asked for (its earlier pass unless told), the skipped hour
// of the change forward read with the offset before it.
TEST(Timestamp, LocalTimesReadTheSameWayAcrossTheChanges)
{
    using Side = QTimestamp::RepeatedHour;
    struct Case
    {
        const char* zone;
        qint64 wall; // the local wall-clock time, written as UTC
        qint64 earlier;
        qint64 later;
        bool repeated;
    };
    const Case cases[] = {
        // Europe/Warsaw, back from CEST to CET at 2027-10-31 03:00 local (01:00 UTC).
        { "Europe/Warsaw", utcMs(2027, 10, 31, 1, 59, 59, 999), utcMs(2027, 10, 30, 23, 59, 59, 999),
            utcMs(2027, 10, 30, 23, 59, 59, 999), false },
        { "Europe/Warsaw", utcMs(2027, 10, 31, 2, 0, 0), utcMs(2027, 10, 31, 0, 0, 0),
            utcMs(2027, 10, 31, 1, 0, 0), true },
        { "Europe/Warsaw", utcMs(2027, 10, 31, 2, 30, 0), utcMs(2027, 10, 31, 0, 30, 0),
            utcMs(2027, 10, 31, 1, 30, 0), true },
        { "Europe/Warsaw", utcMs(2027, 10, 31, 2, 59, 59, 999), utcMs(2027, 10, 31, 0, 59, 59, 999),
            utcMs(2027, 10, 31, 1, 59, 59, 999), true },
        { "Europe/Warsaw", utcMs(2027, 10, 31, 3, 0, 0), utcMs(2027, 10, 31, 2, 0, 0),
            utcMs(2027, 10, 31, 2, 0, 0), false },
        // Forward from CET to CEST at 2027-03-28 02:00 local: 02:00 to 02:59 never shows.
        { "Europe/Warsaw", utcMs(2027, 3, 28, 1, 59, 59, 999), utcMs(2027, 3, 28, 0, 59, 59, 999),
            utcMs(2027, 3, 28, 0, 59, 59, 999), false },
        { "Europe/Warsaw", utcMs(2027, 3, 28, 2, 0, 0), utcMs(2027, 3, 28, 1, 0, 0), utcMs(2027, 3, 28, 1, 0, 0),
            false },
        { "Europe/Warsaw", utcMs(2027, 3, 28, 2, 30, 0), utcMs(2027, 3, 28, 1, 30, 0),
            utcMs(2027, 3, 28, 1, 30, 0), false },
        { "Europe/Warsaw", utcMs(2027, 3, 28, 3, 0, 0), utcMs(2027, 3, 28, 1, 0, 0), utcMs(2027, 3, 28, 1, 0, 0),
            false },
        { "Europe/Warsaw", utcMs(2027, 7, 1, 12, 0, 0), utcMs(2027, 7, 1, 10, 0, 0), utcMs(2027, 7, 1, 10, 0, 0),
            false },
        // A zone west of UTC repeats 01:00 to 01:59.
        { "America/New_York", utcMs(2027, 11, 7, 1, 30, 0), utcMs(2027, 11, 7, 5, 30, 0),
            utcMs(2027, 11, 7, 6, 30, 0), true },
        { "America/New_York", utcMs(2027, 3, 14, 2, 30, 0), utcMs(2027, 3, 14, 7, 30, 0),
            utcMs(2027, 3, 14, 7, 30, 0), false },
    };
    // What runs before a reading: glibc's mktime keeps the side of the last time it converted.
    const std::function<void()> before[] = {
        [] {},
        [] { QTimestamp::localToUtc(utcMs(2027, 7, 1, 12, 0, 0)); },
        [] { QTimestamp::localToUtc(utcMs(2027, 12, 1, 12, 0, 0)); },
        [] { QDateTime(QDate(2027, 7, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch(); },
        [] { QDateTime(QDate(2027, 12, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch(); },
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        for (size_t b = 0; b < std::size(before); ++b) {
            SCOPED_TRACE(QStringLiteral("%1 %2 after %3").arg(c.zone).arg(c.wall).arg(b).toStdString());
            before[b]();
            EXPECT_EQ(QTimestamp::localToUtc(c.wall), c.earlier);
            before[b]();
            EXPECT_EQ(QTimestamp::localToUtc(c.wall, Side::Earlier), c.earlier);
            before[b]();
            EXPECT_EQ(QTimestamp::localToUtc(c.wall, Side::Later), c.later);
            before[b]();
            EXPECT_EQ(QTimestamp::isRepeatedLocalTime(c.wall), c.repeated);
            const qint64 fileTime = (c.wall + 11644473600000LL) * 10000;
            before[b]();
            EXPECT_EQ(QTimestamp::fromWindowsTime(fileTime), c.earlier);
            before[b]();
            EXPECT_EQ(QTimestamp::fromWindowsTime(fileTime, Side::Later), c.later);
        }
        // Either instant of a repeated time shows that time.
        if (c.repeated) {
            EXPECT_EQ(QTimestamp::utcToLocal(c.earlier), c.wall);
            EXPECT_EQ(QTimestamp::utcToLocal(c.later), c.wall);
        }
    }
    // The stored time of a recording at 02:30 on the day of the change back.
    ZoneScope warsaw("Europe/Warsaw");
    QTimestamp::localToUtc(utcMs(2027, 12, 1, 12, 0, 0));
    EXPECT_EQ(QTimestamp::fromWindowsTime(134694234000000000LL), utcMs(2027, 10, 31, 0, 30, 0));
}
