#include "huxtestkit.h"
#include "texts/qtimestamp.h"
#include "zonescope.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <algorithm>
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
        // A new archive on an empty folder (its path added and sized by the builder) opens as the
        // builder left it: no unclean close, no rebuild, none of its own files taken for foreign.
        EXPECT_FALSE(hux.texts().filter(QStringLiteral("Repair:: Archive database ok.")).isEmpty())
            << "the open checked the index\n" << hux.texts().join('\n').toStdString();
        for (const char* line : { "Archive was not closed properly", "Can't convert file name to file struct",
                 "Change detected", "Rebuilding archive index" })
            EXPECT_TRUE(hux.texts().filter(QLatin1String(line)).isEmpty())
                << line << "\n" << hux.texts().filter(QStringLiteral("::")).join('\n').toStdString();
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

// The recorded span across the end of summer time, on the real program under a moved wall clock:
// in Warsaw it starts at 02:58:50 summer time on 2027-10-31, and at 03:00 the clock is put back to
// 02:00. The camera is recorded into one media file across the change; once the file holds
// pictures of the second pass (local times an hour back), the status gives the first picture's
// instant and an end in the second pass that is not in the future; so it does after a restart.
TEST(HuxLocalArchive, TheSpanOfARecordingAcrossTheClockPutBackIsWhole)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    const QString compiler = QStandardPaths::findExecutable("cc");
    if (compiler.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "no C compiler for the clock shift";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The shift is preloaded into the program; it is built here, without sanitizers.
    const QString clockShift = dir.filePath("libclockshift.so");
    {
        QProcess cc;
        cc.start(compiler, { "-O2", "-fPIC", "-shared", "-o", clockShift,
            QFileInfo(QStringLiteral(SBFILES_PY)).absolutePath() + "/../clockshift/clockshift.c" });
        ASSERT_TRUE(cc.waitForFinished(60000) && cc.exitCode() == 0) << cc.readAllStandardError().constData();
    }
    ZoneScope zone("Europe/Warsaw");
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    {
        QSettings cameras(dir.path() + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
        const QString s = "rtspHardwareManager.rtspcamera.1/";
        cameras.setValue(s + "address", "127.0.0.1");
        cameras.setValue(s + "enabled", true);
        cameras.setValue(s + "stream1.uri", "/h264");
        cameras.setValue(s + "stream1.port", server.port());
        cameras.setValue(s + "stream1.transport", 1);
    }
    const QString status = "object.archive.local.status";
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    // The pictures' local file times, in the order each media file holds them.
    auto pictureTimes = [&] {
        QList<QList<qint64>> out;
        QDirIterator files(data, { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QProcess reader;
            reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vsd", files.next(), "--md5" });
            if (!reader.waitForFinished(60000))
                continue;
            QList<qint64> times;
            const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
            for (const QJsonValue segment : dump.value("segments").toArray())
                for (const QJsonValue record : segment.toObject().value("records").toArray())
                    if (record.toObject().value("kind").toInt() <= 2)
                        times << qint64(record.toObject().value("time").toDouble());
            out << times;
        }
        return out;
    };
    constexpr qint64 minutes20 = 20LL * 60 * 10000000;
    // The file that holds pictures from before the change and some seconds of pictures after it.
    auto acrossTheChange = [&](qint64* first, qint64* last) {
        for (const QList<qint64>& times : pictureTimes())
            for (int i = 1; i < times.size(); ++i)
                if (times[i] < times[i - 1] - minutes20 && times.size() - i >= 50) {
                    *first = times.first();
                    *last = times.last();
                    return true;
                }
        return false;
    };

    // The program's wall clock runs from 00:58:50 UTC on, shifted from the real one.
    const qint64 fakeStart = QDateTime(QDate(2027, 10, 31), QTime(0, 58, 50), Qt::UTC).toMSecsSinceEpoch();
    QElapsedTimer running;
    running.start();
    const qint64 shiftSeconds = (fakeStart - QDateTime::currentMSecsSinceEpoch()) / 1000;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "Europe/Warsaw");
    env.insert("LD_PRELOAD", clockShift);
    env.insert("HUX_CLOCK_SHIFT_SECONDS", QString::number(shiftSeconds));
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, env));
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_GE(number, 0) << hux.runTexts().join("\n").toStdString();
    // One file of 32 MB takes the whole recording.
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 32, number));
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));

    qint64 first = 0;
    qint64 last = 0;
    QDeadlineTimer deadline = hux_test::scaledDeadline(240000);
    while (!deadline.hasExpired() && !acrossTheChange(&first, &last))
        QThread::msleep(1000);
    ASSERT_GT(first, 0) << "no pictures of both passes of the repeated hour";
    // The first picture is of summer time, before 01:00 UTC; the last of the hour after.
    const qint64 firstUtc = QTimestamp::fromWindowsTime(first, QTimestamp::RepeatedHour::Earlier);
    const qint64 lastUtc = QTimestamp::fromWindowsTime(last, QTimestamp::RepeatedHour::Later);
    const qint64 change = QDateTime(QDate(2027, 10, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_LT(firstUtc, change);
    EXPECT_GE(lastUtc, change);
    // The status once it shows a recording that reaches the pictures found (the index and the
    // statistics follow the files within seconds).
    int http = 0;
    QJsonObject state;
    qint64 now = 0;
    // Polls the status until reached() or the deadline; the last answer (in state, http, and
    // now when it came) is what the checks read: a poll that a loaded machine let time out
    // (curl's 5 s) is none, and at the deadline it made a program that had answered all along
    // look silent. The program's lines about its listener and archive, for a failure.
    int answers = 0;
    auto pollStatus = [&](QDeadlineTimer until, const std::function<bool()>& reached) {
        http = 0;
        answers = 0;
        do {
            int polled = 0;
            const QJsonObject answer = archiveCall(port, status, "ArchiveGetStatus", {}, &polled);
            if (polled != 0) {
                ++answers;
                http = polled;
                state = answer;
                now = fakeStart + running.elapsed();
            }
            if (http == 200 && reached())
                break;
            QThread::msleep(500);
        } while (!until.hasExpired());
    };
    auto unanswered = [&] {
        const QStringList lines = hux.runTexts();
        return QString::number(answers) + " answers; the program "
            + (hux.process().state() == QProcess::Running ? "runs" : "has ended")
            + "; its listener and archive:\n"
            + lines
                  .filter(
                      QRegularExpression("^(?!.*ArchiveGetStatus).*(Http server|isten|bind|Repair::|rchive)"))
                  .join('\n')
                  .right(20000)
            + "\nits last lines:\n" + lines.mid(qMax(0, lines.size() - 40)).join('\n').right(8000)
            + "\nits error output:\n"
            + QString::fromLocal8Bit(hux.process().readAllStandardError().right(8000)) + "\n"
            + hux.whereItStands();
    };
    pollStatus(hux_test::scaledDeadline(60000), [&] {
        return state.value("time1").toDouble() > 0
            && qint64(state.value("time2").toDouble()) >= lastUtc - 2000;
    });
    ASSERT_EQ(http, 200) << unanswered().toStdString();
    const qint64 time1 = qint64(state.value("time1").toDouble());
    const qint64 time2 = qint64(state.value("time2").toDouble());
    const std::string shown = QJsonDocument(state).toJson().toStdString();
    EXPECT_NEAR(time1, firstUtc, 2000) << shown;
    EXPECT_GE(time2, lastUtc - 2000) << shown;
    EXPECT_GE(time2, change) << shown;
    EXPECT_LE(time2, now + 1000) << "an end in the future: " << shown;
    // The day maps of the change day: the first pass in the day map's own slots, the second (local
    // 02:00 again) in its companion, so that neither is drawn over the other.
    auto markedSlots = [&](const QString& pattern) {
        QList<int> out;
        QDirIterator maps(dir.path(), { pattern }, QDir::Files, QDirIterator::Subdirectories);
        while (maps.hasNext()) {
            const QString file = maps.next();
            QProcess reader;
            reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vmap", file });
            if (!file.contains("/2027-10-31/") || !reader.waitForFinished(60000))
                continue;
            const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
            for (const QJsonValue slot : dump.value("fine").toArray())
                out << slot.toArray().at(0).toInt();
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    QList<int> secondPass;
    deadline = hux_test::scaledDeadline(30000);
    while (!deadline.hasExpired() && (secondPass = markedSlots("map???.later.vmap")).isEmpty())
        QThread::msleep(500);
    const int repeatedHour = 2 * 3600 * 2; // the fine slot of local 02:00
    const int firstPassStart = int(QTimestamp::windowsTimeToLocal(first) % 86400000 / 500);
    ASSERT_FALSE(secondPass.isEmpty()) << "no second pass kept apart";
    EXPECT_LT(secondPass.first(), repeatedHour + 20) << "the second pass begins at 02:00 local";
    EXPECT_LT(secondPass.last(), firstPassStart) << "the second pass reaches no further than the road";
    const QList<int> firstPass = markedSlots("map???.vmap");
    ASSERT_FALSE(firstPass.isEmpty());
    EXPECT_GE(firstPass.first(), firstPassStart - 2) << "the second pass is not over the first";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(6000).toStdString();

    // After a restart the span is read back from the files: the recording goes on into a file begun
    // in the second pass, which sorts before the one across the change by its local start, and the
    // first picture is still the first recorded.
    const qint64 restarted = fakeStart + running.elapsed();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, env));
    pollStatus(hux_test::scaledDeadline(120000), [&] {
        return state.value("time1").toDouble() > 0
            && qint64(state.value("time2").toDouble()) >= restarted + 3000;
    });
    ASSERT_EQ(http, 200) << unanswered().toStdString();
    const std::string again = QJsonDocument(state).toJson().toStdString();
    EXPECT_NEAR(qint64(state.value("time1").toDouble()), firstUtc, 2000) << again;
    EXPECT_GE(qint64(state.value("time2").toDouble()), restarted + 3000)
        << "the recording after the restart: " << again;
    EXPECT_LE(qint64(state.value("time2").toDouble()), now + 1000) << "an end in the future: " << again;
    server.stop();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(6000).toStdString();
}

// The analytics road through a recording server: a task written by hand (a "motion" event of the
// server's analytics adds one to its "Visitors" counter). The server reports a line crossing, which the
// event does not take, then motion starting, ending and starting again: each start runs the counter
// action, whose VcaChangeCounter reaches the server's counters object.
