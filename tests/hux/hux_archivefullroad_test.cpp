// The real program's local archive on a small tmpfs that holds both its index (the settings folder)
// and its data path, recording a 4K camera into three preallocated files of 32 MB. The disk is filled
// while it records, and two file changes come while it is full: a free file taken and the oldest
// recording reused. The pictures go on into the preallocated files throughout, the status says
// recording, the index rows wait until the disk has room again and the index then lists the files
// on disk. The next start, recording nothing, owes no rebuild, takes no file and still holds every
// picture of the time the disk was full.

#include "huxarchivefiles.h"
#include "huxsmalldiskroad.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include <QtCore/QStorageInfo>

#include <algorithm>

// A namespace of its own: the roads are compiled in batches.
namespace fullroad {

const QString Status = QStringLiteral("object.archive.local.status");

// The longest time between two pictures of times in [from, to], and the first and last there.
struct Span
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 longestGap = 0;
    int pictures = 0;
};

Span spanOf(const QSet<qint64>& times, qint64 from, qint64 to)
{
    QList<qint64> in;
    for (qint64 t : times)
        if (t >= from && t <= to)
            in << t;
    std::sort(in.begin(), in.end());
    Span s;
    s.pictures = in.size();
    if (in.isEmpty())
        return s;
    s.first = in.first();
    s.last = in.last();
    for (int i = 1; i < in.size(); ++i)
        s.longestGap = std::max(s.longestGap, in[i] - in[i - 1]);
    return s;
}

QByteArray compactJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Milliseconds since 1970 UTC of a local file time of now's offset.
qint64 utcMsOf(qint64 localFileTime)
{
    return (localFileTime - 116444736000000000LL) / 10000
        - qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
}

} // namespace fullroad

TEST(HuxArchiveFullRoad, FileChangesWhileTheIndexDiskIsFullKeepEveryPictureAndReachTheIndexOnceThereIsRoom)
{
    using namespace fullroad;
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    for (const char* tool : { "curl", "sqlite3" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is not installed";
    // Moving bars at 3840x2160 and 16 Mbit/s: a 32 MB file lasts some 16 s.
    SmallDiskRecording road;
    ASSERT_NO_FATAL_FAILURE(road.start("size=128m", 4, 96));
    SmallVolume& disk = *road.disk;
    HuxRun& hux = *road.hux;
    const int port = road.port;
    const QString& data = road.data;
    const QString& archivePath = road.archivePath;
    const QTemporaryDir& dir = road.dir;
    ASSERT_EQ(filesOnDisk(data).size(), 3) << filesOnDisk(data).join(' ').toStdString();
    int http = 0;
    auto state = [&] { return archiveCall(port, Status, "ArchiveGetStatus", {}, &http); };

    // Recording into the second file: of the next changes, the first takes the last free file and
    // the second reuses the oldest recording.
    QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
    while (!deadline.hasExpired() && recordingsOnDisk(data).size() < 2)
        QThread::msleep(500);
    ASSERT_EQ(recordingsOnDisk(data).size(), 2)
        << hux.runTexts().filter(QStringLiteral("rchive")).join('\n').toStdString();
    ASSERT_TRUE(state().value("isRecOk").toBool()) << compactJson(state()).constData();

    // The disk full, with the index on it.
    ASSERT_GT(disk.fill(QStringLiteral("fill")), 0);
    const qint64 filled = localFileTimeNow();
    const QStringList before = recordingsOnDisk(data);
    QStringList changes; // the recordings begun since
    QString newest;
    QList<QJsonObject> states;
    deadline = hux_test::scaledDeadline(120000);
    for (;;) {
        states << state();
        const QStringList now = recordingsOnDisk(data);
        for (const QString& file : now)
            if (!before.contains(file) && !changes.contains(file))
                changes << file;
        if (changes.size() >= 2) {
            // The second file change took: its file holds pictures some seconds on.
            newest
                = *std::max_element(changes.cbegin(), changes.cend(), [](const QString& a, const QString& b) {
                      return a.section('|', 1).toLongLong() < b.section('|', 1).toLongLong();
                  });
            const QSet<qint64> times = filePictureTimes(mediaFilePath(data, newest));
            if (!times.isEmpty()
                && *std::max_element(times.cbegin(), times.cend())
                        - *std::min_element(times.cbegin(), times.cend())
                    >= 3 * FileTimeSecond)
                break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(500);
    }
    EXPECT_GE(changes.size(), 2)
        << "file changes while the disk was full: " << changes.join(' ').toStdString() << "\n"
        << hux.runTexts().filter(QStringLiteral("MediaFileManager")).join('\n').toStdString();
    EXPECT_FALSE(newest.isEmpty()) << "the newest file holds no three seconds of pictures";
    EXPECT_LT(QStorageInfo(disk.path()).bytesAvailable(), 1 << 20) << "the disk stayed full";
    EXPECT_FALSE(recordingsOnDisk(data).contains(before.first()))
        << "the oldest recording was reused while the disk was full";
    const QStringList held = hux.runTexts().filter(QStringLiteral(
        "MediaFileManager1::The index cannot be written: file changes are held until it can."));
    EXPECT_EQ(held.size(), 1)
        << hux.runTexts().filter(QStringLiteral("MediaFileManager")).join('\n').toStdString();
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("GetEmptyFile() failed")).isEmpty());
    // Pictures reached their files all along: the status said recording every time it was asked.
    for (const QJsonObject& s : states) {
        EXPECT_TRUE(s.value("isOpen").toBool()) << compactJson(s).constData();
        EXPECT_TRUE(s.value("isRecOk").toBool()) << compactJson(s).constData();
    }
    // Recording went on, and the errors log does not say otherwise.
    const QStringList stopped
        = logTexts(dir.path() + "/logs/errors1.txt").filter(QStringLiteral("Recording stopped"));
    EXPECT_TRUE(stopped.isEmpty()) << stopped.join('\n').toStdString();

    // Room again: the held rows reach the index, which then lists exactly the files on disk.
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("fill"))));
    const qint64 freed = localFileTimeNow();
    EXPECT_TRUE(
        hux.waitFor(QStringLiteral("MediaFileManager1::The index took the held file changes."), 60000))
        << hux.runTexts().filter(QStringLiteral("MediaFileManager")).join('\n').toStdString();
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && indexRows(archivePath) != filesOnDisk(data))
        QThread::msleep(500);
    EXPECT_EQ(indexRows(archivePath), filesOnDisk(data));
    // The next start records nothing, so that no file of the time the disk was full is reused.
    archiveCall(port, "scheduler", "SchedulerSetTaskItem",
        { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", false } } } }, &http);
    EXPECT_EQ(http, 200);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("did not take every file change")).isEmpty());

    // Every picture of the time the disk was full is in the files, across both changes.
    const QStringList files = filesOnDisk(data);
    const QSet<qint64> recorded = pictureTimes(data);
    const Span full = spanOf(recorded, filled, freed);
    // A camera late on a loaded machine leaves a second or two; a file change that recorded nothing
    // loses every picture until the disk has room, the whole wait above.
    const qint64 late = 5 * FileTimeSecond;
    EXPECT_GT(full.pictures, 0);
    EXPECT_LE(full.first - filled, late) << "pictures right after the fill";
    EXPECT_LE(freed - full.last, late) << "pictures up to the free";
    EXPECT_LE(full.longestGap, late) << "no file change lost pictures: the longest gap is "
                                     << full.longestGap / 10000 << " ms of " << full.pictures << " pictures";

    // The next start: no rebuild, and the archive still holds that time, its files in the index.
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("Archive open"), 60000))
        << hux.runTexts().join('\n').toStdString() << '\n' << hux.whereItStands().toStdString();
    QJsonObject opened;
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && !(opened = state()).value("isOpen").toBool())
        QThread::msleep(500);
    for (const char* line : { "'check2.vlock' found.", "'check1.vlock' found.", "Rebuilding" })
        EXPECT_TRUE(hux.runTexts().filter(QLatin1String(line)).isEmpty()) << line;
    EXPECT_TRUE(opened.value("isOpen").toBool()) << compactJson(opened).constData();
    // The figures may be whole seconds.
    EXPECT_LE(qint64(opened.value("time1").toDouble()), utcMsOf(full.first) + 1000)
        << compactJson(opened).constData();
    EXPECT_GE(qint64(opened.value("time2").toDouble()), utcMsOf(full.last) - 1000)
        << compactJson(opened).constData();
    EXPECT_EQ(indexRows(archivePath), filesOnDisk(data));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    // A run that recorded nothing took no file, so it recycled none.
    EXPECT_EQ(filesOnDisk(data), files);
    const QSet<qint64> kept = pictureTimes(data);
    const Span after = spanOf(kept, filled, freed);
    EXPECT_EQ(after.pictures, full.pictures) << "the pictures of the full disk after the restart";
}
