#include "qlprsnapshotsmanager.h"

#include "fakelog.h"
#include "texts/qfilenames.h"
#include "requiretool.h"
#include "wholewrites.h"
#include "zonescope.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ctime>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QLprEvent plateEvent(const QString& plate, qint64 time, int source = 0)
{
    QLprEvent e;
    e.licenceNo = plate;
    e.time = time;
    e.source = source;
    return e;
}

// 2 May 2021 14:03:07.045 in Warsaw (CEST, UTC+2).
const qint64 kMay2 = QDateTime(QDate(2021, 5, 2), QTime(12, 3, 7, 45), Qt::UTC).toMSecsSinceEpoch();

TEST(LprSnapshotNames, DayFolderAndNamesInLocalTime)
{
    ZoneScope zone("Europe/Warsaw");
    const QLprEvent e = plateEvent(QStringLiteral("AB 123"), kMay2);
    EXPECT_EQ(QLprSnapshotsManager::dateFolder(e.time), QStringLiteral("2021.05.02"));
    EXPECT_EQ(QLprSnapshotsManager::fileName(e, -1), QStringLiteral("2021.05.02/2021_05_02_14_03_07_045_AB_123_C1.jpg"));
    EXPECT_EQ(QLprSnapshotsManager::fileName(e, 0),
        QStringLiteral("2021.05.02/2021_05_02_14_03_07_045_AB_123_C1_screenshot1.jpg"));
    EXPECT_EQ(QLprSnapshotsManager::fileName(e, 2),
        QStringLiteral("2021.05.02/2021_05_02_14_03_07_045_AB_123_C1_screenshot3.jpg"));
    // The camera number in 64 bits: the largest source does not wrap.
    EXPECT_TRUE(QLprSnapshotsManager::baseName(plateEvent("X", kMay2, 2147483647)).endsWith("_C2147483648"));
}

// The names take the event's time into local time once; each instant gets the day and time the
// zone had then, also across the clock changes and in the autumn's doubled hour.
TEST(LprSnapshotNames, EveryInstantNamedInTheLocalTimeOfThatInstant)
{
    ZoneScope zone("Europe/Warsaw");
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    };
    const struct
    {
        qint64 time;
        QString name; // empty: as the one-at-a-time functions name it
    } cases[] = {
        { utc(2021, 3, 28, 0, 59), QStringLiteral("2021.03.28/2021_03_28_01_59_00_000_X_C1.jpg") },
        { utc(2021, 3, 28, 1, 0), QStringLiteral("2021.03.28/2021_03_28_03_00_00_000_X_C1.jpg") },
        { utc(2021, 10, 31, 0, 30), QStringLiteral("2021.10.31/2021_10_31_02_30_00_000_X_C1.jpg") },
        { utc(2021, 10, 31, 1, 30), QStringLiteral("2021.10.31/2021_10_31_02_30_00_000_X_C1.jpg") },
        { utc(2021, 12, 31, 23, 30), QStringLiteral("2022.01.01/2022_01_01_00_30_00_000_X_C1.jpg") },
        { 0, QStringLiteral("1970.01.01/1970_01_01_01_00_00_000_X_C1.jpg") },
        { -1, QString() },
        { utc(2100, 7, 1, 12, 0), QString() },
        { QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(), QString() },
        { QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch(), QString() },
        { QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch() + 1, QString() },
        { std::numeric_limits<qint64>::max(), QString() },
        { std::numeric_limits<qint64>::min(), QString() },
    };
    for (const auto& c : cases) {
        const QLprEvent e = plateEvent(QStringLiteral("X"), c.time);
        const QString oneByOne = QLprSnapshotsManager::dateFolder(c.time) + QLatin1Char('/')
            + QLprSnapshotsManager::timeText(c.time) + QStringLiteral("_X_C1.jpg");
        EXPECT_EQ(QLprSnapshotsManager::fileName(e, -1), c.name.isEmpty() ? oneByOne : c.name) << c.time;
        EXPECT_EQ(QLprSnapshotsManager::fileName(e, -1), oneByOne) << c.time;
        EXPECT_EQ(QLprSnapshotsManager::fileName(e, 1), oneByOne.chopped(4) + QStringLiteral("_screenshot2.jpg")) << c.time;
    }
}

TEST(LprSnapshotNames, PlatesNeverNameAnotherFolder)
{
    struct Case
    {
        QString plate;
        QString name;
    };
    const QList<Case> cases {
        { "AB/12", "AB_12" },
        { "..", "_" },
        { "../../etc", "____etc" },
        { ".hidden", "_hidden" },
        { "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i" },
        { QString("tab\tend"), "tab_end" },
        { "", "_" },
        { "Ż 1", "Ż 1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qSafeFileName(c.plate), c.name) << c.plate.toStdString();
    const QString longName = qSafeFileName(QString(150, QChar(0x017B)));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_EQ(longName.size(), 100);
}

class LprSnapshotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_manager.setFolder(m_dir.path() + "/images");
        m_manager.setFreeSpaceSource([this](const QString&) { return m_free; });
    }
    QByteArray bytes(char c, int size) { return QByteArray(size, c); }
    QString path(const QString& relative) const { return m_dir.path() + "/images/" + relative; }
    static QByteArray file(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    FakeLog m_log;
    QLprSnapshotsManager m_manager { &m_log };
    qint64 m_free = 1LL << 40;
};

TEST_F(LprSnapshotsTest, StoreKeepsTheBytesAndLoadReadsAtMostFourScreenshots)
{
    ZoneScope zone("Europe/Warsaw");
    QLprEvent e = plateEvent(QStringLiteral("AB 123"), kMay2);
    e.plateImg = QByteArray("\x89PNG not a jpeg", 15);
    for (int i = 0; i < 5; ++i)
        e.screenshots << bytes(char('a' + i), 10 + i);
    m_manager.store(e);
    EXPECT_EQ(file(path(QLprSnapshotsManager::fileName(e, -1))), e.plateImg);
    EXPECT_EQ(file(path(QLprSnapshotsManager::fileName(e, 4))), e.screenshots[4]);

    QLprEvent loaded = plateEvent(QStringLiteral("AB 123"), kMay2);
    m_manager.load(loaded, true, true);
    EXPECT_EQ(loaded.plateImg, e.plateImg);
    ASSERT_EQ(loaded.screenshots.size(), 4);
    EXPECT_EQ(loaded.screenshots[3], e.screenshots[3]);

    // The files hold exactly the bytes, also bytes a text path would change (NUL, CR LF, 0xFF), as
    // cmp sees them.
    QLprEvent binary = plateEvent(QStringLiteral("CMP 1"), kMay2);
    binary.plateImg = QByteArray("\xff\xd8\0\r\n\x1a\xff\xd9", 8);
    binary.screenshots << QByteArray("\0\0\n\r\xfe", 5);
    m_manager.store(binary);
    for (int index : { -1, 0 }) {
        const QString expected = m_dir.path() + QStringLiteral("/expected%1").arg(index);
        QFile out(expected);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(index < 0 ? binary.plateImg : binary.screenshots[0]);
        out.close();
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), { expected, path(QLprSnapshotsManager::fileName(binary, index)) });
        ASSERT_TRUE(cmp.waitForFinished(10000));
        EXPECT_EQ(cmp.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().constData() << cmp.readAllStandardError().constData();
    }

    // Without a plate image no plate file is written.
    QLprEvent bare = plateEvent(QStringLiteral("ZZ"), kMay2);
    bare.screenshots << bytes('q', 3);
    m_manager.store(bare);
    EXPECT_FALSE(QFile::exists(path(QLprSnapshotsManager::fileName(bare, -1))));
    EXPECT_TRUE(QFile::exists(path(QLprSnapshotsManager::fileName(bare, 0))));
}

TEST_F(LprSnapshotsTest, LoadFallsBackToTheImagesFolder)
{
    ZoneScope zone("Europe/Warsaw");
    const QLprEvent e = plateEvent(QStringLiteral("OLD 1"), kMay2);
    const QString name = QLprSnapshotsManager::fileName(e, -1).section('/', 1);
    QFile old(path(name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QLprEvent loaded = e;
    m_manager.load(loaded, true, false);
    EXPECT_EQ(loaded.plateImg, QByteArray("old"));
}

// A folder only the store writes to is listed once: what was there before, what the store writes
// after a listing, what its cleanup deletes and a day folder removed meanwhile all read back as
// the disk holds them.
TEST_F(LprSnapshotsTest, AnOwnedFolderReadsBackWhatTheDiskHolds)
{
    ZoneScope zone("Europe/Warsaw");
    const QLprEvent before = plateEvent(QStringLiteral("PRE 1"), kMay2);
    QDir().mkpath(path(QLprSnapshotsManager::dateFolder(kMay2)));
    for (const QString& name : { QLprSnapshotsManager::fileName(before, 0),
             QLprSnapshotsManager::fileName(before, -1).section('/', 1) }) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    m_manager.setOwnsFolder(true);
    QLprEvent loaded = before;
    m_manager.load(loaded, true, true);
    EXPECT_EQ(loaded.plateImg, QLprSnapshotsManager::fileName(before, -1).section('/', 1).toUtf8()) << "the older layout's plate";
    EXPECT_EQ(loaded.screenshots, QList<QByteArray> { QLprSnapshotsManager::fileName(before, 0).toUtf8() });

    // Asked for before it is stored, then stored: the next load has it.
    QLprEvent later = plateEvent(QStringLiteral("NEW 1"), kMay2 + 1000);
    QLprEvent nothing = later;
    m_manager.load(nothing, true, true);
    EXPECT_TRUE(nothing.plateImg.isEmpty());
    later.plateImg = bytes('p', 5);
    later.screenshots = { bytes('s', 6), bytes('t', 7) };
    m_manager.store(later);
    QLprEvent back = plateEvent(QStringLiteral("NEW 1"), kMay2 + 1000);
    m_manager.load(back, true, true);
    EXPECT_EQ(back.plateImg, later.plateImg);
    EXPECT_EQ(back.screenshots, later.screenshots);

    // The day folder removed from outside: the next store makes it again and reads back.
    ASSERT_TRUE(QDir(path(QLprSnapshotsManager::dateFolder(kMay2))).removeRecursively());
    m_manager.store(later);
    back = plateEvent(QStringLiteral("NEW 1"), kMay2 + 1000);
    m_manager.load(back, true, true);
    EXPECT_EQ(back.plateImg, later.plateImg);
    EXPECT_EQ(back.screenshots, later.screenshots);

    // The cleanup deletes them: no load returns them, and a store after it reads back again.
    m_free = 0;
    m_manager.setMinFreeSpace(1);
    m_manager.setMinFreeSpace(0);
    back = plateEvent(QStringLiteral("NEW 1"), kMay2 + 1000);
    m_manager.load(back, true, true);
    EXPECT_TRUE(back.plateImg.isEmpty());
    EXPECT_TRUE(back.screenshots.isEmpty());
    m_manager.store(later);
    m_manager.load(back, true, true);
    EXPECT_EQ(back.plateImg, later.plateImg);
    EXPECT_EQ(back.screenshots.size(), 2);
}

// Without the store owning the folder every load looks at the disk: a picture another program puts
// there after a load is read by the next one.
TEST_F(LprSnapshotsTest, AFolderOthersWriteToIsReadAsItIs)
{
    ZoneScope zone("Europe/Warsaw");
    const QLprEvent e = plateEvent(QStringLiteral("EXT 1"), kMay2);
    QLprEvent loaded = e;
    m_manager.load(loaded, true, true);
    EXPECT_TRUE(loaded.plateImg.isEmpty());
    QDir().mkpath(path(QLprSnapshotsManager::dateFolder(kMay2)));
    QFile f(path(QLprSnapshotsManager::fileName(e, 2)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("third");
    f.close();
    m_manager.load(loaded, true, true);
    EXPECT_EQ(loaded.screenshots, QList<QByteArray> { QByteArray("third") });
}

TEST_F(LprSnapshotsTest, CleanupDeletesOldestDaysFirstAndOnlyDayFolders)
{
    // Three days of 60 MiB each, and a folder that is no day folder.
    const qint64 mib = 1024 * 1024;
    for (const QString& day : { QStringLiteral("2021.05.03"), QStringLiteral("2021.05.01"), QStringLiteral("2021.05.02") }) {
        QDir().mkpath(path(day));
        for (int i = 0; i < 3; ++i) {
            QFile f(path(day + QStringLiteral("/%1.jpg").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.resize(20 * mib);
        }
    }
    QDir().mkpath(path("keep"));
    QFile kept(path("keep/x.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("x");
    kept.close();
    // A limit of 0 never deletes.
    m_free = 0;
    m_manager.setMinFreeSpace(0);
    EXPECT_EQ(QDir(path("2021.05.01")).entryList(QDir::Files).size(), 3);
    // 50 MiB missing: 150 MiB asked, so the first two days and half of the third go.
    m_free = 100 * mib;
    m_manager.setMinFreeSpace(150 * mib);
    EXPECT_EQ(QDir(path("2021.05.01")).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(path("2021.05.02")).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(path("2021.05.03")).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFile::exists(path("keep/x.jpg")));
    EXPECT_TRUE(QDir(path("2021.05.01")).exists());
    QStringList texts;
    for (const FakeLog::Line& line : m_log.lines())
        if (line.source == QLatin1String("LPR Snapshots") && line.category == QLatin1String("Core") && !line.warning)
            texts << line.text;
    EXPECT_EQ(texts, (QStringList { "Starting snapshots directory cleanup. At least 157286400 bytes should be removed.",
                         "Cleanup finished. 167772160 bytes was freed." }));
}

// The default free-space figures are statvfs's f_bavail x f_frsize of the folder's volume; on a small
// tmpfs (root only) filling it starts a cleanup.
TEST(LprSnapshotsVolume, FreeSpaceComesFromTheVolume)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read between two reads of statvfs: other programs write to the same volume meanwhile (a
    // loaded run's free space moved 67 MB between two reads): the figure lies between them, give or
    // take what one more write can move.
    struct statvfs before {};
    struct statvfs after {};
    ASSERT_EQ(statvfs(dir.path().toLocal8Bit().constData(), &before), 0);
    const double read = double(QStorageInfo(dir.path()).bytesAvailable());
    ASSERT_EQ(statvfs(dir.path().toLocal8Bit().constData(), &after), 0);
    const double first = double(before.f_bavail) * before.f_frsize;
    const double second = double(after.f_bavail) * after.f_frsize;
    const double slack = double(64 * 1024 * 1024);
    EXPECT_GE(read, std::min(first, second) - slack);
    EXPECT_LE(read, std::max(first, second) + slack);
    if (geteuid() != 0)
        FAIL() << "no small volume could be mounted (the tests run as root)";
    const QString mount = dir.path() + "/small";
    QDir().mkpath(mount);
    if (QProcess::execute("mount", { "-t", "tmpfs", "-o", "size=8m", "tmpfs", mount }) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    {
        FakeLog log;
        QLprSnapshotsManager manager(&log);
        manager.setFolder(mount);
        QLprEvent e = plateEvent("AB", kMay2);
        e.screenshots << QByteArray(6 * 1024 * 1024, 'x');
        manager.store(e);
        // Asking for 7 MiB free on an 8 MiB volume holding 6 MiB of pictures deletes them.
        manager.setMinFreeSpace(7 * 1024 * 1024);
        EXPECT_FALSE(QFile::exists(mount + "/" + QLprSnapshotsManager::fileName(e, 0)));
    }
    QProcess::execute("umount", { mount });
}

// The plate picture store among the program's writers: a picture is whole or not there, and a store
// that cannot write one says so with the file and the system's reason. The day folder is a link into
// the table's volume, so that the picture is written there under its own name.
TEST(LprSnapshotsWrites, AreWholeOrNotThereAndSaidWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLprEvent e = plateEvent("AB 1", kMay2);
    e.plateImg = QByteArray(64 * 1024, 'p');
    const QString day = QLprSnapshotsManager::dateFolder(e.time);
    WholeWriteCheck check;
    check.root = dir.filePath("volumes");
    check.name = QLprSnapshotsManager::fileName(e, -1).mid(day.size() + 1);
    int n = 0;
    check.write = [&](const QString& path) {
        // The killed child counts on from its own copy: the pid keeps its folder apart.
        const QString images = dir.filePath(QStringLiteral("images%1-%2").arg(::getpid()).arg(n++));
        EXPECT_TRUE(QDir().mkpath(images));
        EXPECT_TRUE(QFile::link(QFileInfo(path).path(), images + "/" + day));
        FakeLog log;
        QLprSnapshotsManager manager(&log);
        manager.setFolder(images);
        manager.store(e);
        const QString said = manager.failure();
        if (!said.isEmpty()) {
            EXPECT_TRUE(said.startsWith(
                "Plate pictures cannot be saved: \"" + images + "/" + QLprSnapshotsManager::fileName(e, -1) + "\": "))
                << said.toStdString();
            EXPECT_TRUE(log.contains(said));
        }
        return said;
    };
    check.check = [&](const QString& path) { EXPECT_EQ(wholewrites::readAll(path), e.plateImg); };
    expectWrittenWholeOrNotAtAll(check);
}

// A store that keeps failing for one cause is logged once; a store that writes every picture again
// clears the failure, and the next failure is logged anew.
TEST_F(LprSnapshotsTest, AFailureIsLoggedOnceACauseAndClearedByAWholeStore)
{
    QLprEvent e = plateEvent("AB", kMay2);
    e.plateImg = bytes('p', 100);
    e.screenshots << bytes('s', 100);
    // The day folder's place taken by a file: no picture of that day can be written.
    ASSERT_TRUE(QDir().mkpath(path("")));
    {
        QFile blocker(path(QLprSnapshotsManager::dateFolder(e.time)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    m_manager.store(e);
    const QString failure = m_manager.failure();
    EXPECT_TRUE(failure.startsWith("Plate pictures cannot be saved: \"" + path(QLprSnapshotsManager::fileName(e, -1)) + "\": "))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QString::fromLocal8Bit(strerror(EEXIST)) + ".")) << failure.toStdString();
    m_manager.store(e);
    const auto said = [this, &failure] {
        int count = 0;
        for (const FakeLog::Line& line : m_log.lines())
            count += line.warning && line.text == failure && line.source == QLatin1String("LPR Snapshots");
        return count;
    };
    EXPECT_EQ(said(), 1);
    ASSERT_TRUE(QFile::remove(path(QLprSnapshotsManager::dateFolder(e.time))));
    m_manager.store(e);
    EXPECT_EQ(m_manager.failure(), QString());
    EXPECT_EQ(file(path(QLprSnapshotsManager::fileName(e, 0))), e.screenshots.first());
    {
        QDir(path(QLprSnapshotsManager::dateFolder(e.time))).removeRecursively();
        QFile blocker(path(QLprSnapshotsManager::dateFolder(e.time)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    m_manager.store(e);
    EXPECT_EQ(said(), 2);
}

} // namespace
