// The real program's local archive through two things its disk and clock do to it, a 4K camera
// recording into a preallocated ring (4 MB recordings, a file change every few seconds). The wall
// clock put back a day while it records: the ring goes on reusing its oldest files in the order
// recorded, so every file begun after the step is kept, and the day maps mark exactly the pictures
// the media files hold (read back with the independent reader). A restart while the index disk is
// full and a file change is held: the archive opens with the index as it is, records into the free
// files before there is room and says why the index waits; once there is room the index is
// repaired in place and lists exactly the files on disk, and the next start owes nothing.

#include "huxarchivefiles.h"
#include "huxsmalldiskroad.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStorageInfo>

#include <algorithm>
#include <limits>

// A namespace of its own: the roads are compiled in batches.
namespace clockroad {

const QString Status = QStringLiteral("object.archive.local.status");
constexpr qint64 Day = 864000000000LL;    // file-time units
constexpr qint64 HalfSecond = 5000000LL;  // a day map's fine slot

QByteArray compactJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The first and last of sorted times and their longest gap.
struct TimeRun
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 longestGap = 0;
    int count = 0;
};

TimeRun runOf(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    TimeRun r;
    r.count = times.size();
    if (times.isEmpty())
        return r;
    r.first = times.first();
    r.last = times.last();
    for (int i = 1; i < times.size(); ++i)
        r.longestGap = std::max(r.longestGap, times[i] - times[i - 1]);
    return r;
}

// "yyyy-MM-dd slot" of each half second marked in the day maps under the location folder.
QSet<QString> markedSlots(const QString& location)
{
    QSet<QString> out;
    QDirIterator maps(location + "/map", { "map???.vmap", "map???.later.vmap" }, QDir::Files,
        QDirIterator::Subdirectories);
    while (maps.hasNext()) {
        const QString file = maps.next();
        QProcess reader;
        reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vmap", file });
        if (!reader.waitForFinished(60000))
            continue;
        const QString day = QFileInfo(file).dir().dirName();
        const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        for (const QJsonValue slot : dump.value("fine").toArray())
            out.insert(day + ' ' + QString::number(slot.toArray().at(0).toInt()));
    }
    return out;
}

// The same of record times (local file times).
QSet<QString> slotsOf(const QList<qint64>& times)
{
    QSet<QString> out;
    for (qint64 t : times) {
        const QDateTime day = QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).addDays(t / Day);
        out.insert(day.toString("yyyy-MM-dd") + ' ' + QString::number(t % Day / HalfSecond));
    }
    return out;
}

QString firstOf(const QSet<QString>& set, int n = 12)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list.mid(0, n).join(", ");
}

// Builds the clock preload of clockshift/<source>, without sanitizers; empty when there is no compiler.
QString buildPreload(const QString& folder, const QString& source)
{
    const QString compiler = QStandardPaths::findExecutable("cc");
    if (compiler.isEmpty())
        return QString();
    const QString library = folder + "/lib" + QFileInfo(source).baseName() + ".so";
    QProcess cc;
    cc.start(compiler,
        { "-O2", "-fPIC", "-shared", "-o", library,
            QFileInfo(QStringLiteral(SBFILES_PY)).absolutePath() + "/../clockshift/" + source });
    return cc.waitForFinished(60000) && cc.exitCode() == 0 ? library : QString();
}

bool writeShift(const QString& file, qint64 seconds)
{
    QFile shift(file + ".new");
    return shift.open(QIODevice::WriteOnly) && shift.write(QByteArray::number(seconds)) > 0
        && (shift.close(), ::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0);
}

// Waits until the recording into data has stopped since the clock stepped back to before dayBack
// (a file time): the newest record of the file begun last since the step has reached reached, and
// two reads longer apart than the writer's idle flush (it writes what has waited a second) find it
// unchanged.
void waitForRecordingStopped(const QString& data, qint64 dayBack, qint64 reached)
{
    auto newest = [&] {
        QString current;
        for (const QString& file : recordingsOnDisk(data))
            if (file.section('|', 1).toLongLong() < dayBack
                && (current.isEmpty() || file.section('|', 1).toLongLong() > current.section('|', 1).toLongLong()))
                current = file;
        qint64 out = 0;
        if (!current.isEmpty())
            for (qint64 t : fileRecordTimes(mediaFilePath(data, current), false))
                out = std::max(out, t);
        return out;
    };
    qint64 last = -1;
    const QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired()) {
        const qint64 now = newest();
        if (now >= reached && now == last)
            return;
        last = now;
        hux_test::scaledPause(1500);
    }
    FAIL() << "the recording did not stop: its newest record " << last << ", at least " << reached << " awaited";
}

} // namespace clockroad

TEST(HuxArchiveClockRoad, AClockPutBackADayKeepsEveryNewFileAndTheDayMapsMarkWhatTheFilesHold)
{
    using namespace clockroad;
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clockShift = buildPreload(dir.path(), QStringLiteral("clockshift.c"));
    if (clockShift.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "no C compiler for the clock step";
    // Moving bars at 3840x2160 and 16 Mbit/s: a 4 MB recording lasts some 2 s.
    RtspTestServer server({ QStringLiteral("--bench") });
    ASSERT_TRUE(server.start()) << server.output().constData();
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/bars2160"));
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";

    // The program's wall clock runs from 2027-06-02 12:00:00 UTC, in UTC.
    const QString shiftFile = dir.path() + "/shift";
    const qint64 fakeStart = QDateTime(QDate(2027, 6, 2), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 shift = (fakeStart - QDateTime::currentMSecsSinceEpoch()) / 1000;
    ASSERT_TRUE(writeShift(shiftFile, shift));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC");
    env.insert("LD_PRELOAD", clockShift);
    env.insert("HUX_CLOCK_SHIFT_FILE", shiftFile);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, env));
    // Eight files of 32 MB.
    ASSERT_NO_FATAL_FAILURE(recordCameraInto(port, data, archivePath, 4, 256));
    ASSERT_EQ(filesOnDisk(data).size(), 8) << filesOnDisk(data).join(' ').toStdString();
    int http = 0;

    // The ring full and reusing its files.
    QDeadlineTimer deadline = hux_test::scaledDeadline(180000);
    while (!deadline.hasExpired() && recordingsOnDisk(data).size() < 8)
        QThread::msleep(500);
    ASSERT_EQ(recordingsOnDisk(data).size(), 8) << hux.runTexts().filter(QStringLiteral("rchive")).join('\n').toStdString();
    // Reusing: a file of the full ring is taken again under a new name.
    const QStringList full = recordingsOnDisk(data);
    auto reused = [&] {
        const QStringList now = recordingsOnDisk(data);
        return now.size() == 8 && std::any_of(now.cbegin(), now.cend(), [&](const QString& f) { return !full.contains(f); });
    };
    deadline = hux_test::scaledDeadline(120000);
    while (!deadline.hasExpired() && !reused())
        QThread::msleep(500);
    ASSERT_TRUE(reused()) << "the full ring reused no file: " << recordingsOnDisk(data).join(' ').toStdString();

    // The clock steps back a day while the camera records.
    // The program's local time (UTC) as a file time.
    const qint64 beforeStep = (QDateTime::currentMSecsSinceEpoch() + shift * 1000) * 10000 + 116444736000000000LL;
    ASSERT_TRUE(writeShift(shiftFile, shift - 86400));
    const qint64 dayBack = QDateTime(QDate(2027, 6, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 10000
        + 116444736000000000LL; // local file time of the step day's midnight (UTC)
    auto afterStep = [&] {
        QStringList out;
        for (const QString& file : recordingsOnDisk(data))
            if (file.section('|', 1).toLongLong() < dayBack)
                out << file;
        return out;
    };
    deadline = hux_test::scaledDeadline(120000);
    while (!deadline.hasExpired() && afterStep().size() < 4)
        QThread::msleep(500);
    ASSERT_GE(afterStep().size(), 4) << "file changes after the step: " << recordingsOnDisk(data).join(' ').toStdString();
    // Fewer file changes than the ring has files since the step: every one of them is kept.
    ASSERT_LT(afterStep().size(), 8);
    // The stop as asked, on the program's clock after the step.
    const qint64 asked = (QDateTime::currentMSecsSinceEpoch() + (shift - 86400) * 1000) * 10000 + 116444736000000000LL;
    archiveCall(port, "scheduler", "SchedulerSetTaskItem",
        { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", false } } } }, &http);
    EXPECT_EQ(http, 200);
    // Stopped once the newest file holds the pictures up to the stop (the pictures follow the
    // program's clock within the 3 s the step is checked to) and no picture more comes.
    ASSERT_NO_FATAL_FAILURE(waitForRecordingStopped(data, dayBack, asked - 3 * FileTimeSecond));
    const QStringList kept = recordingsOnDisk(data);

    // The status's span is that of the pictures kept: from the start of the first file begun after
    // the step (readers reach a file's pictures from its start) to the last picture before it.
    qint64 firstBegunAfter = std::numeric_limits<qint64>::max();
    for (const QString& file : afterStep())
        firstBegunAfter = std::min(firstBegunAfter, file.section('|', 1).toLongLong());
    qint64 lastBefore = 0;
    for (const QString& file : kept)
        for (qint64 t : fileRecordTimes(mediaFilePath(data, file), false))
            if (t >= dayBack)
                lastBefore = std::max(lastBefore, t);
    QJsonObject state;
    deadline = hux_test::scaledDeadline(30000);
    auto msOf = [](qint64 fileTime) { return (fileTime - 116444736000000000LL) / 10000; };
    do {
        state = archiveCall(port, Status, "ArchiveGetStatus", {}, &http);
        if (http == 200 && std::abs(qint64(state.value("time1").toDouble()) - msOf(firstBegunAfter)) <= 1500
            && std::abs(qint64(state.value("time2").toDouble()) - msOf(lastBefore)) <= 1500)
            break;
        QThread::msleep(1000);
    } while (!deadline.hasExpired());
    EXPECT_NEAR(qint64(state.value("time1").toDouble()), msOf(firstBegunAfter), 1500) << compactJson(state).constData();
    EXPECT_NEAR(qint64(state.value("time2").toDouble()), msOf(lastBefore), 1500) << compactJson(state).constData();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    ASSERT_EQ(recordingsOnDisk(data), kept) << "the stop reused no file";

    // The file written across the step holds its last pictures before it and, in the order written,
    // the first after it; from there every file begun since is whole, and so are the newest files of
    // the day before the step.
    QList<qint64> all, after, before, stepFirst;
    for (const QString& file : kept) {
        const QList<qint64> times = fileRecordTimes(mediaFilePath(data, file), false);
        all += times;
        for (int i = 0; i < times.size(); ++i) {
            (times[i] < dayBack ? after : before) << times[i];
            if (i > 0 && times[i] < times[i - 1] - 3600 * FileTimeSecond)
                stepFirst << times[i - 1] << times[i];
        }
    }
    ASSERT_EQ(stepFirst.size(), 2) << "one file written across the step";
    EXPECT_LE(std::abs(stepFirst[0] - beforeStep), 3 * FileTimeSecond) << "the last picture before the step";
    const TimeRun since = runOf(after);
    const TimeRun until = runOf(before);
    ASSERT_GT(since.count, 0);
    EXPECT_EQ(since.first, stepFirst[1]) << "no picture after the step before the first the camera sent";
    EXPECT_LE(since.longestGap, 3 * FileTimeSecond) << "a file change after the step lost "
                                                   << since.longestGap / 10000 << " ms";
    ASSERT_GT(until.count, 0);
    EXPECT_EQ(until.last, stepFirst[0]);
    EXPECT_LE(until.longestGap, 3 * FileTimeSecond);
    EXPECT_GE(until.last - until.first, 16 * FileTimeSecond) << "the newest files of the day before the step";

    // The day maps of both days mark exactly the half seconds the files hold.
    const QSet<QString> marked = markedSlots(archivePath);
    const QSet<QString> held = slotsOf(all);
    EXPECT_TRUE(marked == held) << "marked, not held: " << firstOf(marked - held).toStdString()
                                << "\nheld, not marked: " << firstOf(held - marked).toStdString() << "\n("
                                << marked.size() << " marked, " << held.size() << " held)";
    EXPECT_EQ(indexRows(archivePath), filesOnDisk(data));
}

TEST(HuxArchiveClockRoad, ARestartOnAFullIndexDiskRecordsIntoTheFreeFilesAndTheIndexIsRepairedOnceThereIsRoom)
{
    using namespace clockroad;
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    for (const char* tool : { "curl", "sqlite3" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is not installed";
    // The settings (and the index in them) and the data path on one small disk; 14 files of 32 MB.
    SmallDiskRecording road;
    ASSERT_NO_FATAL_FAILURE(road.start("size=480m", 4, 448));
    SmallVolume& disk = *road.disk;
    HuxRun& hux = *road.hux;
    const int port = road.port;
    const QString& data = road.data;
    const QString& archivePath = road.archivePath;
    ASSERT_EQ(filesOnDisk(data).size(), 14);
    int http = 0;
    QDeadlineTimer deadline = hux_test::scaledDeadline(120000);
    while (!deadline.hasExpired() && recordingsOnDisk(data).size() < 2)
        QThread::msleep(500);
    ASSERT_GE(recordingsOnDisk(data).size(), 2);

    // The disk full, a file change held; the program stopped and started again while it is full.
    ASSERT_GT(disk.fill(QStringLiteral("fill")), 0);
    ASSERT_TRUE(hux.waitFor(
        QStringLiteral("MediaFileManager1::The index cannot be written: file changes are held until it can."), 60000));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish()) << hux.runTexts().mid(qMax(0, hux.runTexts().size() - 40)).join('\n').toStdString();
    EXPECT_FALSE(
        hux.runTexts().filter(QStringLiteral("The index did not take every file change: it is repaired at the next open.")).isEmpty());
    const QStringList beforeRestart = recordingsOnDisk(data);
    // The stop removed its markers: what room that gave is taken again.
    disk.fill(QStringLiteral("fill2"));
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("Archive open"), 60000))
        << hux.runTexts().filter(QStringLiteral("rchive")).join('\n').toStdString();
    const qint64 opened = localFileTimeNow();
    EXPECT_FALSE(hux.runTexts().filter(QStringLiteral("The index cannot be rebuilt: its disk has no room.")).isEmpty());
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("Opening local archive error")).isEmpty());
    const QString waits = QStringLiteral("Recording goes on, but the archive index missed file changes and waits for "
                                         "room on its disk to be repaired: the files recorded meanwhile are listed "
                                         "once it is.");
    QJsonObject state;
    deadline = hux_test::scaledDeadline(30000);
    do
        state = archiveCall(port, Status, "ArchiveGetStatus", {}, &http);
    while ((http != 200 || state.value("status").toString() != waits) && !deadline.hasExpired()
        && (QThread::msleep(500), true));
    EXPECT_TRUE(state.value("isOpen").toBool()) << compactJson(state).constData();
    EXPECT_EQ(state.value("status").toString(), waits) << compactJson(state).constData();

    // Before there is room, a file change takes a free file and its pictures reach it.
    QString fresh;
    deadline = hux_test::scaledDeadline(90000);
    while (fresh.isEmpty() && !deadline.hasExpired()) {
        for (const QString& file : recordingsOnDisk(data)) {
            if (beforeRestart.contains(file))
                continue;
            const TimeRun r = runOf(fileRecordTimes(mediaFilePath(data, file), false));
            if (r.count > 0 && r.last - r.first >= 3 * FileTimeSecond)
                fresh = file;
        }
        QThread::msleep(500);
    }
    EXPECT_FALSE(fresh.isEmpty()) << "no recording into a free file while the disk was full: "
                                  << recordingsOnDisk(data).join(' ').toStdString();
    state = archiveCall(port, Status, "ArchiveGetStatus", {}, &http);
    EXPECT_TRUE(state.value("isRecOk").toBool()) << compactJson(state).constData();
    EXPECT_LT(QStorageInfo(disk.path()).bytesAvailable(), 1 << 20) << "the disk stayed full";

    // Room again: the index is repaired in place, lists the files on disk and owes nothing.
    const QString repaired = QStringLiteral("MediaFileManager::The index was repaired in place");
    EXPECT_TRUE(hux.runTexts().filter(repaired).isEmpty()) << "repaired without room";
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("fill"))));
    QFile::remove(disk.filePath(QStringLiteral("fill2")));
    const qint64 freed = localFileTimeNow();
    deadline = hux_test::scaledDeadline(60000);
    while (hux.runTexts().filter(repaired).isEmpty() && !deadline.hasExpired())
        QThread::msleep(200);
    EXPECT_FALSE(hux.runTexts().filter(repaired).isEmpty())
        << hux.runTexts().filter(QStringLiteral("MediaFileManager")).join('\n').toStdString();
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && indexRows(archivePath) != filesOnDisk(data))
        QThread::msleep(500);
    EXPECT_EQ(indexRows(archivePath), filesOnDisk(data));
    deadline = hux_test::scaledDeadline(30000);
    do
        state = archiveCall(port, Status, "ArchiveGetStatus", {}, &http);
    while (state.value("status").toString() == waits && !deadline.hasExpired() && (QThread::msleep(500), true));
    EXPECT_NE(state.value("status").toString(), waits) << compactJson(state).constData();
    archiveCall(port, "scheduler", "SchedulerSetTaskItem",
        { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", false } } } }, &http);
    EXPECT_EQ(http, 200);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("did not take every file change")).isEmpty());

    // The pictures recorded from the open to the free have no gap beyond a file change's.
    QList<qint64> all;
    for (const QString& file : recordingsOnDisk(data))
        for (qint64 t : fileRecordTimes(mediaFilePath(data, file), false))
            if (t >= opened && t <= freed)
                all << t;
    const TimeRun whileFull = runOf(all);
    EXPECT_GT(whileFull.count, 0);
    EXPECT_LE(whileFull.longestGap, 5 * FileTimeSecond) << "the longest gap while the index waited";

    // The next start: no repair owed, every file in the index.
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(hux.waitFor(QStringLiteral("Archive open"), 60000));
    for (const char* line : { "'check2.vlock' found.", "'check1.vlock' found.", "Rebuilding" })
        EXPECT_TRUE(hux.runTexts().filter(QLatin1String(line)).isEmpty()) << line;
    EXPECT_EQ(indexRows(archivePath), filesOnDisk(data));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
