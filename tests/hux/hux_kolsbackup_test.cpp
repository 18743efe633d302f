// A backup through the real hux: a command posted to its HTTP API queues a backup at the backup
// manager, which downloads from the fake recorder's backup service on 127.0.0.1 into a folder with
// the player bundle that lies beside the program.

#include "fakelog.h"
#include "huxtestkit.h"
#include "interfaces/ifarchivestorage.h"
#include "kolsbackup/qkolsbackuprecords.h"
#include "qkolsarchivestoragefactory.h"
#include "qmediaframeallocator.h"
#include "smallvolume.h"

#include <QtCore/QCryptographicHash>

#include <algorithm>

namespace {

// The API names "object.KolsBackupManager..hux", an object of the local device, without the device.
QJsonObject backupCall(int port, const QString& command, const QJsonObject& body, int* http)
{
    return archiveCall(port, QStringLiteral("object.KolsBackupManager"), command, body, http);
}

// Queues the task at a running hux (retrying while its API comes up) and polls its state until the
// task has ended or a minute has passed; answers the last state seen.
QJsonObject backUpAndWait(int port, const QKolsBackupTaskData& data, HuxRun& hux)
{
    // Every field present: the API's reader takes whole records only.
    const QJsonObject task = toJson(data);
    int http = 0;
    QJsonObject added;
    QDeadlineTimer up = hux_test::scaledDeadline(60000);
    while (!up.hasExpired()) {
        added = backupCall(port, "KolsBackupTaskAdd", { { "queue", 0 }, { "data", task } }, &http);
        if (http == 200)
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(http, 200) << hux.texts().filter("Backup").join('\n').toStdString();
    EXPECT_TRUE(added.value("state").toObject().value("data").toObject().value("connection").toObject()
                    .value("password").toString().isEmpty())
        << QJsonDocument(added).toJson().toStdString();
    QJsonObject state;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (http == 200 && !deadline.hasExpired()) {
        const QJsonArray list = backupCall(port, "KolsBackupTaskState", { { "queue", 0 } }, &http).value("status").toArray();
        state = list.isEmpty() ? QJsonObject() : list.first().toObject();
        if (state.value("state").toInt() >= 2)
            break;
        QThread::msleep(100);
    }
    return state;
}

} // namespace

TEST(HuxKolsBackup, APostedTaskWithThePlayerDownloadsTheRecorderFilesIntoAPlayableFolder)
{
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, QJsonObject());
    QTemporaryDir source;
    QTemporaryDir dir;
    ASSERT_TRUE(source.isValid() && dir.isValid());
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        for (int k = 0; k < 50000 + i * 777; ++k)
            bytes.append(char((k * 11 + i) & 0xff));
        const QString name = QStringLiteral("rec%1.vsd").arg(i);
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        expected.insert(name, bytes);
    }
    fake.command({ { "cmd", "backup" }, { "folder", source.path() }, { "chunk", 8192 } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("backup_port").isEmpty(); }));
    const int backupPort = fake.events("backup_port").last().value("port").toInt();

    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));

    const QString destination = dir.path() + "/backup1";
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QKolsBackupTaskData data;
    data.taskId = "b1";
    data.taskName = "Depot";
    data.serverId = "kols.001";
    data.connection.address = "127.0.0.1";
    data.connection.port = backupPort;
    data.connection.login = "operator";
    data.connection.password = "secret";
    data.time1 = now - 7200000;
    data.time2 = now - 3600000;
    data.channels = { 0, 5000 };
    data.destinationPath = destination;
    data.player = true;
    const QJsonObject state = backUpAndWait(port, data, hux);
    EXPECT_EQ(state.value("state").toInt(), 2) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value("message").toString(), "Backup finished");
    EXPECT_EQ(state.value("progress").toInt(), 100);
    EXPECT_EQ(state.value("files").toInt(), 3);
    EXPECT_TRUE(state.value("data").toObject().value("connection").toObject().value("password").toString().isEmpty());

    // The folder: the start script at the top, the bundle in player/, the recordings in data/.
    EXPECT_TRUE(QFileInfo(destination + "/START.sh").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(destination + "/player/START.sh"));
    // The player START.sh runs, with what it loads beside it.
    EXPECT_TRUE(QFileInfo(destination + "/player/revuon").isExecutable());
    for (const char* file : { "player.xml", "libstrongbox.so" })
        EXPECT_TRUE(QFileInfo::exists(destination + "/player/" + file)) << file;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QFile f(destination + "/data/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
    }
    QFile ini(destination + "/data/location.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().isEmpty()) << "the server is not in hux's device model";
    EXPECT_TRUE(fake.events("backup_bad_count").isEmpty());
    const QStringList texts = hux.texts();
    expectInOrder(texts, { "Connecting to DVR ...", "Checking login and password...", "Backup finished" });
    for (const QString& line : texts)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();

    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}

// A destination with one free inode: the second file's temporary cannot be made, and the real
// program's task ends in 3 with that file's name, not in "Backup finished" with files left out.
TEST(HuxKolsBackup, ADestinationWithoutAFreeInodeEndsTheTaskWithAWriteError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallVolume volume(dir.path() + "/backup1", "nr_inodes=2");
    if (!volume.mounted())
        FAIL() << "no small volume could be mounted (the tests run as root)";
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, QJsonObject());
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    for (int i = 0; i < 3; ++i) {
        QFile f(source.filePath(QStringLiteral("rec%1.vsd").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000 + i, char('a' + i)));
    }
    fake.command({ { "cmd", "backup" }, { "folder", source.path() }, { "chunk", 8192 } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("backup_port").isEmpty(); }));

    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QKolsBackupTaskData data;
    data.taskId = "b1";
    data.taskName = "Full";
    data.serverId = "kols.001";
    data.connection.address = "127.0.0.1";
    data.connection.port = fake.events("backup_port").last().value("port").toInt();
    data.connection.login = "operator";
    data.connection.password = "secret";
    data.time1 = now - 7200000;
    data.time2 = now - 3600000;
    data.channels = { 0 };
    data.destinationPath = volume.path();
    const QJsonObject state = backUpAndWait(port, data, hux);
    EXPECT_EQ(state.value("state").toInt(), 3) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value("message").toString(), "Error writing file rec1.vsd!: No space left on device");
    EXPECT_EQ(state.value("files").toInt(), 1);
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "rec0.vsd" }));

    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}

namespace {

QString sqlite(const QString& database, const QString& query)
{
    QProcess p;
    p.start("sqlite3", { database, query });
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

// The pictures of a media file as the independent reader finds them: data digest and file time.
QList<QPair<QByteArray, qint64>> recordedPictures(const QString& file)
{
    QList<QPair<QByteArray, qint64>> pictures;
    QProcess reader;
    reader.start("/usr/bin/python3", { SBFILES_PY, "dump-vsd", file });
    if (!reader.waitForFinished(60000))
        return pictures;
    const QJsonObject dump = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (const QJsonValue segment : dump.value("segments").toArray())
        for (const QJsonValue value : segment.toObject().value("records").toArray()) {
            const QJsonObject record = value.toObject();
            const int kind = record.value("kind").toInt();
            if (kind != 1 && kind != 2)
                continue; // key and predicted pictures only; the recording ends with a record of its own
            // The record's payload holds 8 bytes of its own ahead of the frame's data.
            const QByteArray payload = QByteArray::fromHex(record.value("payload").toString().toLatin1());
            pictures.append({ QCryptographicHash::hash(payload.mid(8), QCryptographicHash::Md5).toHex(),
                qint64(record.value("time").toDouble()) });
        }
    return pictures;
}

// Accepts every progress step and keeps the errors.
class OpenObserver : public IfArchiveStorageObserver
{
public:
    bool progress(const QString&) override { return true; }
    void error(const QString& text) override { errors << text; }
    QStringList errors;
};

} // namespace

// The local archive records a camera; the media files its index lists for the channel are what the
// recorder serves, and the backup of a second hux brings them back byte for byte, into a data folder
// that the storage library opens read-only and plays the recorded pictures back from. The backup's
// map, rebuilt from those files, is the live archive's map (marked while it recorded) over the
// backup's span: the colours a time bar is drawn from, slot for slot.
TEST(HuxKolsBackup, TheLocalArchiveRecordingComesBackThroughABackup)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sqlite3 is not installed";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    const int rtspPort = server.port();
    QTemporaryDir recorder;
    ASSERT_TRUE(recorder.isValid());
    const QString data = recorder.path() + "/rec";
    const QString archivePath = recorder.path() + "/settings/core/local/local/archive";
    ASSERT_TRUE(QDir().mkpath(data));
    const qint64 recordedFrom = QDateTime::currentMSecsSinceEpoch();
    {
        const int port = freePort();
        enableHttpApi(recorder.path(), port);
        QSettings cameras(recorder.path() + "/settings/core/local/local/rtspHardwareManager.ini", QSettings::IniFormat);
        const QString s = "rtspHardwareManager.rtspcamera.1/";
        cameras.setValue(s + "address", "127.0.0.1");
        cameras.setValue(s + "enabled", true);
        cameras.setValue(s + "stream1.uri", "/h264");
        cameras.setValue(s + "stream1.port", rtspPort);
        cameras.setValue(s + "stream1.transport", 1);
        cameras.sync();

        HuxRun hux(QStringLiteral(HUX_BINARY), recorder.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        const int number = videoChannelOnceListed(port, "rtspcamera.1");
        ASSERT_GE(number, 0);
        // Small media files, so that a finished one reaches the index soon.
        ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 1, number));
        // Record always.
        ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));
        QDeadlineTimer deadline;
        deadline.setRemainingTime(120000);
        while (!deadline.hasExpired() && sqlite(archivePath + "/index.vdb", "SELECT count(*) FROM files WHERE channel >= 0;").toInt() < 1)
            QThread::msleep(500);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    server.stop();
    const qint64 recordedTo = QDateTime::currentMSecsSinceEpoch();

    // The channel's media files as the index lists them ("m<channel>.<start>.vsd"), copied out of the
    // archive's folders into the one folder the recorder serves.
    const QStringList rows = sqlite(archivePath + "/index.vdb",
        "SELECT channel, time FROM files WHERE channel >= 0 ORDER BY time;").split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 1);
    QHash<QString, QString> found;
    QDirIterator files(data, { "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        found.insert(files.fileName(), files.filePath());
    }
    QTemporaryDir served;
    ASSERT_TRUE(served.isValid());
    QMap<QString, QByteArray> expected;
    for (const QString& row : rows) {
        const QStringList cells = row.split('|');
        ASSERT_EQ(cells.size(), 2) << row.toStdString();
        const QString name = QStringLiteral("m%1.%2.vsd").arg(cells[0].toInt(), 3, 10, QLatin1Char('0')).arg(cells[1]);
        ASSERT_TRUE(found.contains(name)) << name.toStdString();
        QFile f(found.value(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        QFile copy(served.filePath(name));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
        expected.insert(name, bytes);
    }

    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0, QJsonObject());
    fake.command({ { "cmd", "backup" }, { "folder", served.path() }, { "chunk", 65536 } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("backup_port").isEmpty(); }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    // No margin past the range's end: the recording has just ended.
    ASSERT_TRUE(hux.start({ "-s", "1", "-kolsBackup.startDelayMin", "0" }));
    const QString destination = dir.path() + "/backup1";
    QKolsBackupTaskData task;
    task.taskId = "b1";
    task.taskName = "Recorded";
    task.serverId = "kols.001";
    task.connection.address = "127.0.0.1";
    task.connection.port = fake.events("backup_port").last().value("port").toInt();
    task.connection.login = "operator";
    task.connection.password = "secret";
    // The recorded span.
    task.time1 = recordedFrom;
    task.time2 = recordedTo;
    task.channels = { 0 };
    task.destinationPath = destination;
    task.player = true;
    const QJsonObject state = backUpAndWait(port, task, hux);
    EXPECT_EQ(state.value("state").toInt(), 2) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(state.value("files").toInt(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QFile f(destination + "/data/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString() << " in "
            << QDir(destination + "/data").entryList(QDir::Files).join(' ').toStdString();
        EXPECT_TRUE(f.readAll() == it.value()) << it.key().toStdString();
    }
    EXPECT_TRUE(fake.events("backup_bad_count").isEmpty());
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());

    // data/, opened read-only as a bare data folder by the storage library, plays the recorded
    // pictures back: the same payloads in the same order, at the same times.
    QList<QPair<QByteArray, qint64>> recorded;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        recorded += recordedPictures(served.filePath(it.key()));
    ASSERT_FALSE(recorded.isEmpty());
    QMediaFrameAllocator allocator;
    FakeLog log;
    OpenObserver observer;
    QKolsArchiveStorageFactory factory(&allocator, &log, QStringLiteral(STRONGBOX_DIR));
    ASSERT_TRUE(factory.load());
    std::unique_ptr<IfArchiveStorage, void (*)(IfArchiveStorage*)> storage(
        factory.createStorage(), [](IfArchiveStorage* s) { if (s) s->destroy(); });
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(storage->open(destination + "/data", true, &observer)) << observer.errors.join('|').toStdString();
    EXPECT_TRUE(storage->isReadOnly());
    const QStringList names = storage->channels();
    ASSERT_EQ(names.size(), 1) << names.join(' ').toStdString();
    IfArchiveStorageReader* reader = storage->reader(names.first());
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->seek(storage->time1(), 1));
    QList<QPair<QByteArray, qint64>> played;
    IfFrame* frame = nullptr;
    while (played.size() <= recorded.size() && reader->read(&frame)) {
        QIfPtr<IfFrame> f = QIfPtr<IfFrame>::adopt(frame);
        if (f->meta()->codec() != IfFrame::VideoH264)
            continue; // the library's own text frames
        played.append({ QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(f->data()), int(f->size())),
                            QCryptographicHash::Md5).toHex(),
            f->meta()->time() });
    }
    reader->destroy();
    auto show = [](const QList<QPair<QByteArray, qint64>>& list) {
        QStringList lines;
        for (const auto& p : list)
            lines << QString::fromLatin1(p.first) + ' ' + QString::number(p.second);
        return lines.join('\n').toStdString();
    };
    ASSERT_EQ(played.size(), recorded.size()) << show(played) << "\n--\n" << show(recorded);
    for (int i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].first, recorded[i].first) << i;
        // Milliseconds here, file time in the media file: the same steps from the first picture.
        EXPECT_EQ(played[i].second - played[0].second, (recorded[i].second - recorded[0].second) / 10000) << i;
    }
    EXPECT_GE(played.first().second, recordedFrom - 1000);
    EXPECT_LE(played.last().second, recordedTo + 1000);

    // The two maps over the backup's span, 1000 slots of a few tens of milliseconds: the live archive
    // (its index and the map marked while recording) holds the same files and more after them.
    const qint64 from = storage->time1();
    const qint64 to = storage->time2();
    ASSERT_LT(from, to);
    const auto colours = [&](IfArchiveStorage* opened, qint64 start, qint64 end) {
        QVector<quint32> shares(1000);
        const QStringList channels = opened->channels();
        std::unique_ptr<IfArchiveStorageMapReader, void (*)(IfArchiveStorageMapReader*)> map(
            channels.size() == 1 ? opened->mapReader(channels.first()) : nullptr,
            [](IfArchiveStorageMapReader* m) {
                if (m)
                    m->destroy();
            });
        if (!map || !map->read(start, end, shares))
            shares.clear();
        return shares;
    };
    const QVector<quint32> rebuilt = colours(storage.get(), from, to);
    std::unique_ptr<IfArchiveStorage, void (*)(IfArchiveStorage*)> live(
        factory.createStorage(), [](IfArchiveStorage* s) {
            if (s)
                s->destroy();
        });
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(live->open(archivePath, true, &observer)) << observer.errors.join('|').toStdString();
    const QVector<quint32> marked = colours(live.get(), from, to);
    ASSERT_EQ(rebuilt.size(), 1000);
    ASSERT_EQ(marked.size(), 1000);
    QStringList differ;
    // The span's own first and last slots may hold a bit of time outside the files on either side.
    for (int i = 1; i < 999; ++i)
        if (rebuilt[i] != marked[i])
            differ << QStringLiteral("%1: %2/%3").arg(i).arg(rebuilt[i], 0, 16).arg(marked[i], 0, 16);
    EXPECT_TRUE(differ.isEmpty()) << "rebuilt/live at " << differ.mid(0, 20).join(", ").toStdString()
                                  << (differ.size() > 20 ? " ..." : "");
    // The hour before the recording is the colour of nothing recorded; the span's middle is not.
    const QVector<quint32> nothing = colours(live.get(), from - 3600000, from - 60000);
    ASSERT_EQ(nothing.size(), 1000);
    const int recordedShares
        = int(std::count_if(rebuilt.cbegin(), rebuilt.cend(), [&](quint32 c) { return c != nothing[500]; }));
    EXPECT_GE(recordedShares, 990) << "the files' span is recorded throughout";
    live->close();
    storage->close();
}
