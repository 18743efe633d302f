// The recorder backup protocol's payloads and the task's time rules, on an injected clock.

#include "qkolsbackupprotocol.h"
#include "texts/qtimestamp.h"

#include <gtest/gtest.h>

#include <QtCore/QtEndian>

#include <ctime>
#include <limits>

using namespace QKolsBackupProtocol;

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

QString fieldAt(const QByteArray& bytes, int offset)
{
    return QString::fromLatin1(bytes.constData() + offset, int(qstrnlen(bytes.constData() + offset, 300)));
}

} // namespace

TEST(KolsBackupTimeRules, RangesByTypeAndStartDelays)
{
    const QDateTime now = local(2026, 3, 11, 10, 25, 41);
    struct Case
    {
        const char* what;
        QKolsBackupTaskData task;
        qint64 time1;
        qint64 time2;
    };
    QKolsBackupTaskData absolute;
    absolute.time1 = 5;
    absolute.time2 = 7;
    QKolsBackupTaskData hours;
    hours.type = 1;
    hours.pastHours = 2;
    QKolsBackupTaskData timeOfDay;
    timeOfDay.type = 2;
    timeOfDay.pastTime1 = { 22, 30, 15, 1 };
    timeOfDay.pastTime2 = { 6, 0, 0, 0 };
    QKolsBackupTaskData older;
    older.type = 3;
    older.olderThanDays = 7;
    QKolsBackupTaskData unknown;
    unknown.type = 9;
    unknown.time1 = 11;
    const Case cases[] = {
        { "type 0 unchanged", absolute, 5, 7 },
        { "last two full hours", hours, ms(local(2026, 3, 11, 8, 0)), ms(local(2026, 3, 11, 10, 0)) },
        { "a time of day some days back", timeOfDay, ms(local(2026, 3, 10, 22, 30, 15)), ms(local(2026, 3, 11, 6, 0)) },
        { "older than seven days", older, 1, ms(local(2026, 3, 4, 10, 25, 41)) },
        { "unknown type unchanged", unknown, 11, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QKolsBackupTaskData task = c.task;
        resolveTimeRange(task, now);
        EXPECT_EQ(task.time1, c.time1);
        EXPECT_EQ(task.time2, c.time2);
        EXPECT_EQ(task.type, c.task.type == 9 ? 9 : 0);
    }

    // 10:00 + 5 min lies behind 10:25: 2 s. A range ending in an hour waits 1 h 5 min.
    EXPECT_EQ(startDelay(ms(local(2026, 3, 11, 10, 0)), ms(now), 5), 2000);
    EXPECT_EQ(startDelay(ms(now) + 3600000, ms(now), 5), 3600000 + 300000);
    EXPECT_EQ(startDelay(ms(now) - 298001, ms(now), 5), 2000);
    EXPECT_EQ(startDelay(ms(now) - 297999, ms(now), 5), 2001);
    EXPECT_EQ(startDelay(ms(now), ms(now), 0), 2000);
    // Ends, margins and clocks at the edges of the range: the longest wait or the shortest, never a
    // wrapped one.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    EXPECT_EQ(startDelay(top - 1000, 0, 5), top);
    EXPECT_EQ(startDelay(ms(now), ms(now), top), top);
    EXPECT_EQ(startDelay(0, bottom, 5), top);
    EXPECT_EQ(startDelay(bottom, ms(now), 5), 2000);
    EXPECT_EQ(startDelay(ms(now), ms(now), bottom), 2000);
    EXPECT_EQ(startDelay(ms(now) + 10000, ms(now), 0, 0), 10000);
}

TEST(KolsBackupProtocolPayloads, ChallengeAndBothProofs)
{
    QString challenge;
    QByteArray payload(33, '\0');
    memcpy(payload.data(), "abc123\0junk", 11);
    ASSERT_TRUE(readChallenge(payload, &challenge));
    EXPECT_EQ(challenge, "abc123");
    EXPECT_FALSE(readChallenge(payload.left(32), &challenge));
    EXPECT_FALSE(readChallenge(payload + '\0', &challenge));

    // Proofs from Python's hashlib over the same steps.
    const QByteArray digest = loginPayload("operator", "secret", "abc123");
    ASSERT_EQ(digest.size(), 600);
    EXPECT_EQ(fieldAt(digest, 0), "operator");
    EXPECT_EQ(fieldAt(digest, 300), "6a0f42409d5ac1c64f2c74608878322d");
    EXPECT_EQ(fieldAt(loginPayload("operator", "secret", "xyz"), 300), "64686dab7fb1b87477c18261a7369dcf");
    const QString simple = "@" + QString(28, 'k');
    const QByteArray plain = loginPayload(simple, "secret", "abc123");
    EXPECT_EQ(fieldAt(plain, 0), simple);
    EXPECT_EQ(fieldAt(plain, 300), "secret");
    // Long names are cut to 299 characters and stay terminated.
    const QByteArray longName = loginPayload(QString(400, 'n'), "p", "c");
    EXPECT_EQ(fieldAt(longName, 0).size(), 299);
    EXPECT_EQ(longName.at(299), '\0');
}

TEST(KolsBackupProtocolPayloads, RelayRangeChannelsEntriesRequestsAndHeaders)
{
    const QByteArray relay = relayRequest("@127.0.0.1@rec7@7", "op", "pw");
    ASSERT_EQ(relay.size(), 792);
    EXPECT_EQ(relay.mid(0, 10), QByteArray("r\0e\0c\0" "7\0\0\0", 10));
    EXPECT_EQ(qFromLittleEndian<quint32>(relay.constData() + 256), 7u);
    EXPECT_EQ(relay.mid(260, 2), QByteArray(2, '\0'));
    EXPECT_EQ(relay.mid(262, 6), QByteArray("o\0p\0\0\0", 6));
    EXPECT_EQ(relay.mid(518, 6), QByteArray("p\0w\0\0\0", 6));
    EXPECT_EQ(relay.mid(774), QByteArray(18, '\0'));

    const qint64 t1 = ms(local(2026, 1, 15, 8, 0));
    const QByteArray range = timeRangePayload(t1, t1 + 1000);
    ASSERT_EQ(range.size(), 16);
    EXPECT_EQ(qFromLittleEndian<qint64>(range.constData()), QTimestamp::toWindowsTime(t1));
    EXPECT_EQ(qFromLittleEndian<qint64>(range.constData() + 8) - qFromLittleEndian<qint64>(range.constData()),
        10000000);

    const QByteArray channels = channelListPayload({ 0, 5, 5000 });
    ASSERT_EQ(channels.size(), 3 * 304);
    EXPECT_EQ(qFromLittleEndian<qint32>(channels.constData() + 304), 5);
    EXPECT_EQ(qFromLittleEndian<qint32>(channels.constData() + 608), 5000);
    EXPECT_EQ(channels.mid(4, 300), QByteArray(300, '\0'));
    EXPECT_TRUE(channelListPayload({}).isEmpty());

    QByteArray entryBytes(40, '\0');
    for (int i = 0; i < 24; ++i)
        entryBytes[i] = char(i + 1);
    qToLittleEndian<qint64>(123456789012, entryBytes.data() + 24);
    qToLittleEndian<qint64>(-1, entryBytes.data() + 32);
    FileEntry entry;
    ASSERT_TRUE(readFileListEntry(entryBytes, &entry));
    EXPECT_EQ(entry.key, entryBytes.left(24));
    EXPECT_EQ(entry.size, 123456789012);
    EXPECT_EQ(entry.more, -1);
    EXPECT_FALSE(readFileListEntry(entryBytes.left(39), &entry));
    const QByteArray request = fileRequest(entry.key, 4096);
    ASSERT_EQ(request.size(), 32);
    EXPECT_EQ(request.left(24), entry.key);
    EXPECT_EQ(qFromLittleEndian<qint64>(request.constData() + 24), 4096);

    QByteArray headerBytes(308, '\0');
    memcpy(headerBytes.data(), "m000.\xe9.vsd", 10);
    qToLittleEndian<quint32>(1048576, headerBytes.data() + 304);
    FileHeaderData header;
    ASSERT_TRUE(readFileHeader(headerBytes, &header));
    EXPECT_EQ(header.name, QStringLiteral("m000.\u00e9.vsd"));
    EXPECT_EQ(header.sizeHint, 1048576u);
    EXPECT_FALSE(readFileHeader(headerBytes.left(307), &header));
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The recorder keeps local wall-clock file times: in Warsaw 07:00 UTC in winter and 06:00 UTC in
// summer are both sent as 08:00.
TEST(KolsBackupProtocolPayloads, TheRangeIsSentAsWarsawWallClockTime)
{
    ZoneGuard zone("Europe/Warsaw");
    // 100 ns units from 1601-01-01 to the wall-clock time written as UTC.
    const auto fileTime = [](const QDateTime& wallAsUtc) {
        return (wallAsUtc.toMSecsSinceEpoch() + 11644473600000LL) * 10000;
    };
    struct Case
    {
        const char* what;
        QDateTime utc;
        QDateTime wall;
    };
    const Case cases[] = {
        { "winter, UTC+1", QDateTime(QDate(2026, 1, 15), QTime(7, 0), Qt::UTC),
            QDateTime(QDate(2026, 1, 15), QTime(8, 0), Qt::UTC) },
        { "summer, UTC+2", QDateTime(QDate(2026, 7, 15), QTime(6, 0), Qt::UTC),
            QDateTime(QDate(2026, 7, 15), QTime(8, 0), Qt::UTC) },
        { "new year's night", QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC),
            QDateTime(QDate(2026, 1, 1), QTime(0, 30), Qt::UTC) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray range = timeRangePayload(c.utc.toMSecsSinceEpoch(), c.utc.toMSecsSinceEpoch() + 500);
        EXPECT_EQ(qFromLittleEndian<qint64>(range.constData()), fileTime(c.wall));
        EXPECT_EQ(qFromLittleEndian<qint64>(range.constData() + 8), fileTime(c.wall) + 5000000);
    }
}

TEST(KolsBackupProtocolPayloads, OnlyPlainNamesStayInsideTheDataFolder)
{
    struct Case
    {
        QString name;
        bool plain;
    };
    const Case cases[] = {
        { "m000.1.vsd", true }, { "index.vdb", true }, { "..x", true }, { "", false }, { ".", false },
        { "..", false }, { "../x", false }, { "a/b", false }, { "a\\b", false }, { QString("a") + QChar(0) + "b", false },
        { "/etc", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}
