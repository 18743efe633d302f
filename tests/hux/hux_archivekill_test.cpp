// The local archive through kill -9: the real hux records a camera and is killed three times while it
// records. After each kill the newest picture on disk is at most about a second older than the kill,
// every picture an earlier kill left is still there, and after the last run the index lists exactly
// the media files on disk. Before the second start a symbolic link to a file outside the archive and
// a FIFO are planted among the free files: the repair that start runs takes neither, and the link's
// target stays as it was. No start and no stop sends the record action's request to a player that is
// not there.
#include "huxarchivefiles.h"
#include "huxtestkit.h"

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 Second = FileTimeSecond;
} // namespace

TEST(HuxArchiveKill, EachKillLosesAboutASecondAndNoWalkFollowsAPlantedLink)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sqlite3 is not installed";
    // A camera of one colour: its pictures are a few hundred bytes, so a write buffer would take many
    // seconds to fill.
    RtspTestServer server;
    ASSERT_TRUE(server.start({ QStringLiteral("--colour=3366cc") })) << server.output().constData();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/colour/3366cc/0"));
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    const QString outside = dir.path() + "/outside.bin";
    const QByteArray precious(1 << 20, 'p');
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(precious), precious.size());
    }
    QStringList planted;

    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_GE(number, 0);
    QDeadlineTimer deadline;
    const QString player = QStringLiteral("video..arch..1..hux..%1").arg(number);
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, number));
    // Room for eight preallocated files: each run records into a file of its own, and two give way
    // to what is planted, so that no recording is recycled.
    int http = 0;
    archiveCall(port, "object.archive.local.storage", "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 256 } },
        &http);
    ASSERT_EQ(http, 200);
    // It is stored, so the next runs record too.
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, player));

    QSet<qint64> kept;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        if (run > 0) {
            ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        }
        // Recording for a few seconds of this run: its pictures reach the disk while it runs.
        const qint64 started = localFileTimeNow();
        QSet<qint64> seen;
        auto newest = [&] { return seen.isEmpty() ? 0 : *std::max_element(seen.cbegin(), seen.cend()); };
        deadline.setRemainingTime(120000);
        while (!deadline.hasExpired() && newest() < started + 3 * Second) {
            QThread::msleep(500);
            seen = pictureTimes(data);
        }
        ASSERT_GE(newest(), started + 3 * Second) << "nothing of this run reached the disk"
                                                  << hux.runTexts().filter("rchive").join("\n").toStdString();
        // The kill comes a while after the disk was last looked at, not right after a write landed.
        const qint64 looked = localFileTimeNow();
        while (localFileTimeNow() < looked + 2 * Second)
            archiveCall(port, "object.archive.local.status", "ArchiveGetStatus", {}, &http);
        const qint64 killed = localFileTimeNow();
        hux.signal(SIGKILL);
        ASSERT_TRUE(hux.finish());
        const QSet<qint64> after = pictureTimes(data);
        const qint64 last = after.isEmpty() ? 0 : *std::max_element(after.cbegin(), after.cend());
        // About a second: what waited in the write buffer, and the camera's own delay.
        EXPECT_LE(killed - last, 2 * Second) << "the newest picture on disk is " << (killed - last) / 10000
                                             << " ms older than the kill";
        std::cout << "run " << run << ": the newest picture on disk is " << (killed - last) / 10000
                  << " ms older than the kill" << std::endl;
        for (qint64 t : kept)
            if (!after.contains(t)) {
                ADD_FAILURE() << "a picture an earlier run kept is gone: " << t;
                break;
            }
        kept = after;

        if (run == 0) {
            // The two oldest free files give way to a link to a file outside and to a FIFO.
            QStringList free;
            QDirIterator files(data, { "m-01.*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext())
                free << files.next();
            std::sort(free.begin(), free.end(), [](const QString& a, const QString& b) {
                return QFileInfo(a).fileName().section('.', 1, 1).toLongLong()
                    < QFileInfo(b).fileName().section('.', 1, 1).toLongLong();
            });
            ASSERT_GE(free.size(), 2) << "no free files to plant among";
            planted = free.mid(0, 2);
            ASSERT_TRUE(QFile::remove(planted[0]));
            ASSERT_TRUE(QFile::remove(planted[1]));
            ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), planted[0].toLocal8Bit().constData()), 0);
            ASSERT_EQ(::mkfifo(planted[1].toLocal8Bit().constData(), 0644), 0);
        }
    }

    // A last run stopped cleanly: its repair lists exactly the media files, not what was planted.
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    deadline.setRemainingTime(60000);
    QJsonObject state;
    while (!deadline.hasExpired() && !state.value("isRecOk").toBool()) {
        QThread::msleep(200);
        state = archiveCall(port, "object.archive.local.status", "ArchiveGetStatus", {}, &http);
    }
    EXPECT_TRUE(state.value("isOpen").toBool()) << QJsonDocument(state).toJson().toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // The record action waited for the player at every start and sent nothing after it at the stop.
    const QStringList failed = hux.texts().filter("ArchiveRecordStart").filter("Destination object does not exist!");
    EXPECT_TRUE(failed.isEmpty()) << failed.join("\n").toStdString();
    // Each repair (after each kill) names them once.
    for (const QString& other : planted)
        EXPECT_FALSE(hux.texts().filter(QStringLiteral("Skipping. Not a regular file: ") + other).isEmpty())
            << other.toStdString() << "\n"
            << hux.texts().filter("Skipping").join("\n").toStdString();
    const QStringList rows = indexRows(archivePath);
    EXPECT_EQ(rows, filesOnDisk(data)) << "the index lists exactly the media files on disk";
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == precious) << "the link's target was written";
    server.stop();
}
