#include "huxtestkit.h"
#include "texts/qtimestamp.h"
#include <limits>

TEST(HuxLocalArchive, ACameraIsRecordedThroughASchedulerTaskAndTheArchiveComesBack)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sqlite3 is not installed";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    const int rtspPort = server.port();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    {
        QSettings cameras(dir.path() + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
        const QString s = "rtspHardwareManager.rtspcamera.1/";
        cameras.setValue(s + "address", "127.0.0.1");
        cameras.setValue(s + "enabled", true);
        cameras.setValue(s + "stream1.uri", "/h264");
        cameras.setValue(s + "stream1.port", rtspPort);
        cameras.setValue(s + "stream1.transport", 1);
    }
    // The API names the local device's objects without the device part.
    const QString storage = "object.archive.local.storage";
    const QString status = "object.archive.local.status";
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    QString archiveId;
    // Key and predicted pictures in the media files, as the independent reader finds them.
    auto countPictures = [&] {
        int pictures = 0;
        QDirIterator files(data, { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QProcess reader;
            reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vsd", files.next(), "--md5" });
            if (!reader.waitForFinished(60000))
                continue;
            const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
            for (const QJsonValue segment : dump.value("segments").toArray())
                for (const QJsonValue record : segment.toObject().value("records").toArray())
                    pictures += record.toObject().value("kind").toInt() <= 2 ? 1 : 0;
        }
        return pictures;
    };
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        const int number = videoChannelOnceListed(port, "rtspcamera.1");
        ASSERT_GE(number, 0);
        QDeadlineTimer deadline;
        archiveId = QStringLiteral("video..arch..0..hux..%1").arg(number);
        const QString player = QStringLiteral("video..arch..1..hux..%1").arg(number);

        int http = 0;
        // Small media files, so that finished ones reach the index while the test waits.
        ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, number));
        // Nothing recorded yet: the preallocated free files are no recording time.
        QJsonObject state = archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        ASSERT_EQ(http, 200);
        EXPECT_EQ(state.value("time1").toDouble(), 0.0) << QJsonDocument(state).toJson().toStdString();
        EXPECT_EQ(state.value("time2").toDouble(), 0.0);

        // A task of an all-week time table with the record action.
        ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, player));

        // Recording: the archive is open and writable, and finished media files of the channel reach
        // the index while hux runs; the status then shows the recorded times.
        auto indexedFiles = [&] {
            QProcess sqlite;
            sqlite.start("sqlite3", { archivePath + "/index.vdb", "SELECT count(*) FROM files WHERE channel >= 0;" });
            return sqlite.waitForFinished(30000) ? QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toInt() : 0;
        };
        deadline.setRemainingTime(120000);
        while (!deadline.hasExpired() && (indexedFiles() < 1 || countPictures() < 60))
            QThread::msleep(500);
        state = archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        EXPECT_EQ(http, 200);
        EXPECT_TRUE(state.value("isOpen").toBool()) << QJsonDocument(state).toJson().toStdString();
        EXPECT_TRUE(state.value("isRecOk").toBool());
        EXPECT_EQ(state.value("path").toString(), archivePath);
        EXPECT_GE(indexedFiles(), 1);
        const qint64 time1 = qint64(state.value("time1").toDouble());
        const qint64 time2 = qint64(state.value("time2").toDouble());
        EXPECT_GT(time1, 0) << QJsonDocument(state).toJson().toStdString();
        EXPECT_GE(time2, time1);

        // While recording, the recorded range ends at the newest picture on disk, not at the start
        // of the file being written: within 2 s of it, looked at a few times a second apart.
        // The newest picture's file time (local wall-clock time, as the library stores it).
        auto newestRaw = [&] {
            qint64 newest = 0;
            QDirIterator files(data, { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QProcess reader;
                reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vsd", files.next(), "--md5" });
                if (!reader.waitForFinished(60000))
                    continue;
                const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
                const qint64 begin = qint64(dump.value("begin").toDouble());
                for (const QJsonValue segment : dump.value("segments").toArray())
                    for (const QJsonValue record : segment.toObject().value("records").toArray()) {
                        const QJsonObject r = record.toObject();
                        const qint64 t = qint64(r.value("time").toDouble());
                        if (r.value("kind").toInt() <= 2 && t >= begin)
                            newest = std::max(newest, t);
                    }
            }
            return newest;
        };
        auto newestPicture = [&] {
            const qint64 raw = newestRaw();
            return raw ? QTimestamp::fromWindowsTime(raw) : 0;
        };
        // The day maps the time bar is drawn from: the newest half second marked recorded, as the
        // distance in half seconds from the newest picture's half second (0: the same one). The day
        // of a file time is that of the value itself, so the map of the picture's day is the
        // newest day folder.
        // The map moves on while the picture is looked for: it may be a slot or two ahead.
        constexpr qint64 halfSecond = 5000000, day = 864000000000LL, noMap = std::numeric_limits<qint64>::min();
        auto mapLagSlots = [&](qint64 raw) {
            QStringList days = QDir(archivePath + "/map").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            if (days.isEmpty() || raw <= 0)
                return noMap;
            qint64 newestSlot = -1;
            for (const QString& file : QDir(archivePath + "/map/" + days.last()).entryList({ "*.vmap" }, QDir::Files)) {
                QProcess reader;
                reader.start("/usr/bin/python3",
                    { SBFILES_PY, "dump-vmap", archivePath + "/map/" + days.last() + "/" + file });
                if (!reader.waitForFinished(60000))
                    continue;
                for (const QJsonValue entry :
                    QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("fine").toArray())
                    newestSlot = std::max(newestSlot, qint64(entry.toArray().at(0).toInt()));
            }
            return newestSlot < 0 ? noMap : (raw % day) / halfSecond - newestSlot;
        };
        for (int look = 0; look < 3; ++look) {
            const qint64 before = newestPicture();
            const qint64 end = qint64(archiveCall(port, status, "ArchiveGetStatus", {}, &http).value("time2").toDouble());
            const qint64 after = newestPicture();
            EXPECT_GT(before, 0);
            EXPECT_GE(end, before - 2000) << "the range ends " << before - end << " ms before the newest picture";
            EXPECT_LE(end, after + 2000);
            QThread::msleep(1000);
        }

        // The bar's map follows the recording within about a second, not the 20 s of a map written
        // only with a later frame; and once the camera stops, it reaches the last picture stored.
        for (int look = 0; look < 3; ++look) {
            const qint64 raw = newestRaw();
            const qint64 lag = mapLagSlots(raw);
            EXPECT_NE(lag, noMap) << "a day map of the recording";
            EXPECT_LE(lag, 5) << "the map ends " << lag << " half seconds before the newest picture";
            QThread::msleep(1000);
        }
        server.stop();
        qint64 lastRaw = newestRaw();
        deadline.setRemainingTime(30000);
        for (qint64 seen = -1; seen != lastRaw && !deadline.hasExpired();) {
            seen = lastRaw;
            QThread::msleep(2500); // the last pictures on disk within about a second
            lastRaw = newestRaw();
        }
        deadline.setRemainingTime(10000);
        while (!deadline.hasExpired() && mapLagSlots(lastRaw) > 0)
            QThread::msleep(200);
        const qint64 lastLag = mapLagSlots(lastRaw);
        EXPECT_LE(lastLag, 0) << "the map reaches the last picture of a stopped camera";
        EXPECT_GE(lastLag, -1);

        // A request without a requester is refused.
        archiveCall(port, QStringLiteral("video&number=%1&arch=1").arg(number), "ArchiveRecordStart",
            { { "record", QJsonObject { { "id", "" }, { "time", 10 }, { "mode", 0 }, { "ignoreLimits", false } } } }, &http);
        EXPECT_EQ(http, 400); // the command's status 2

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(6000).toStdString()
                                               << hux.texts().filter("rchive").join("\n").toStdString();
    }

    // The index lists the channel's files; the media files hold its pictures.
    QProcess sqlite;
    sqlite.start("sqlite3", { archivePath + "/index.vdb", "SELECT count(*) FROM files WHERE channel >= 0;" });
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_GE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toInt(), 1);
    EXPECT_GE(countPictures(), 50);

    // The next run opens the archive at its folder and lists the channel again.
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        int http = 0;
        QString list;
        QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
        while (!list.contains(QStringLiteral("video..arch..1..hux..")) && !deadline.hasExpired()) {
            list = archiveCall(port, storage, "ArchiveGetChannelList", {}, &http).value("channels").toString();
            QThread::msleep(100);
        }
        EXPECT_TRUE(list.contains(archiveId.replace("..arch..0..", "..arch..1.."))) << list.toStdString()
            << hux.runTexts().filter("Q_").join("\n").toStdString();
        EXPECT_FALSE(hux.runTexts().filter(QStringLiteral("Opening local archive: ") + archivePath).isEmpty());
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    server.stop();
}

// The analytics road through a recording server: a task written by hand (a "motion" event of the
// server's analytics adds one to its "Visitors" counter). The server reports a line crossing, which the
// event does not take, then motion starting, ending and starting again: each start runs the counter
// action, whose VcaChangeCounter reaches the server's counters object.
