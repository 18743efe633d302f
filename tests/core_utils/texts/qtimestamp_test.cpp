#include "assertcapture.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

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
