// The real program's local archive tells the truth. Its refusals through the HTTP API each carry
// their reason: the archive's path commands (a size over the disk of a small tmpfs refused with the
// room the disk has, the archive left open as it was and not rebuilt at the next start), the server
// list's and the hardware manager's. On a small tmpfs holding both the index and the data, a camera
// recorded while the disk is full goes on into its preallocated file, and a path that holds no file
// records nothing, which the status and the errors log say. A recorded camera removed while the
// program runs ends its recording at once; the next camera records on a channel of its own, and the
// local archive's player, moved with the GUI API and watched through the HTTP API's video of each
// channel's playback object, plays each channel's own camera only (a red one and a green one).

#include "huxarchivefiles.h"
#include "huxtestkit.h"
#include "smallvolume.h"

#include "archive/qarchivemessages.h"
#include "dvrmanager/qdvrmanagermessages.h"

#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QStorageInfo>
#include <QtGui/QColor>

#include <functional>

namespace {

// Status and body of a command, the body as curl got it.
std::pair<int, QByteArray> refusal(int port, const QString& object, const QString& command, const QByteArray& body)
{
    QByteArray answer;
    const int status = apiStatus(QStringLiteral("127.0.0.1"), port, object, command, body, &answer);
    return { status, answer };
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

TEST(HuxArchiveTruthRoad, EveryRefusalOfTheApiSaysWhyAndAPathSizeOverTheDiskChangesNothing)
{
    if (QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallVolume disk(dir.path() + "/disk", "size=64m");
    if (!disk.mounted())
        HUX_SKIP_WITHOUT_TOOL() << "no tmpfs can be mounted here";
    const QString data = dir.path() + "/disk/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    const QString storage = "object.archive.local.storage";
    const QString status = "object.archive.local.status";
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        QByteArray answer;
        ASSERT_EQ(apiStatusOnceUp(QStringLiteral("127.0.0.1"), port, status, "ArchiveGetStatus", "{}", &answer,
                      hux_test::scaledDeadline(60000)),
            200);
        int http = 0;
        archiveCall(port, storage, "ArchiveAddPath", { { "path", data } }, &http);
        ASSERT_EQ(http, 200);
        archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 32 } }, &http);
        ASSERT_EQ(http, 200);
        const QStorageInfo room(data);
        const qint64 roomMb = room.bytesAvailable() / 1048576 + 32;

        QArchiveAddChannelReq notAChannel;
        notAChannel.info.id = QStringLiteral("nothing");
        QDvrAddReq longName;
        longName.groupId = QStringLiteral("group.root");
        longName.dvr.dvrId = QStringLiteral("s1");
        longName.dvr.name = QString(257, 'n');
        longName.dvr.type = 1;
        longName.dvr.address = QStringLiteral("10.0.0.1");
        const struct
        {
            QString object;
            QString command;
            QByteArray body;
            int status;
            QByteArray reason; // a pattern
        } cases[] = {
            { storage, "ArchiveAddPath", compact({ { "path", QString(15000, 'p') } }), 400,
                "The path is longer than 4095 bytes\\." },
            { storage, "ArchiveSetPathSize", compact({ { "path", data }, { "sizeMb", 300 } }), 400,
                QRegularExpression::escape(QStringLiteral("The disk of %1 has room for %2 MB, not 300 MB.")
                                               .arg(data)
                                               .arg(roomMb))
                    .toUtf8() },
            { storage, "ArchiveAddChannel", compact(toJson(notAChannel)), 400,
                "Not a channel: nothing" },
            { "object.dvrs", "DvrAdd", compact(toJson(longName)), 400, "The name is longer than 256 characters\\." },
            { "object.hardware", "HardwareRemove", compact({ { "hardwareId", "nothing.7" } }), 400,
                "No device nothing\\.7 of a known type\\." },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command.toStdString());
            const auto [code, body] = refusal(port, c.object, c.command, c.body);
            EXPECT_EQ(code, c.status) << body.constData();
            EXPECT_TRUE(QRegularExpression("^" + QString::fromUtf8(c.reason) + "\r?$")
                            .match(QString::fromUtf8(body))
                            .hasMatch())
                << body.constData();
        }
        // The refused size left the archive open with its path as it was.
        const QJsonObject state = archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        EXPECT_TRUE(state.value("isOpen").toBool()) << compact(state).constData();
        const QJsonObject config = archiveCall(port, storage, "ArchiveGetConfig", {}, &http);
        EXPECT_EQ(config.value("pathSizesMb").toArray(), QJsonArray { 32 }) << compact(config).constData();
        for (const char* line : { "Archive was not closed properly", "Rebuilding" })
            EXPECT_TRUE(hux.texts().filter(QLatin1String(line)).isEmpty()) << line;
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    // The next start finds the archive closed properly: no rebuild is owed.
    HuxRun again(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(again.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_TRUE(again.waitFor("Archive open")) << again.texts().join('\n').toStdString();
    for (const char* line : { "Archive was not closed properly", "Rebuilding" })
        EXPECT_TRUE(again.texts().filter(QLatin1String(line)).isEmpty()) << line;
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}

namespace {

// The recorded media files' names under data (free files left out).
QStringList recordedFiles(const QString& data)
{
    QStringList names;
    for (QDirIterator it(data, { "m*.vsd" }, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!name.startsWith(QLatin1String("m-01.")))
            names << name;
    }
    return names;
}

// Fills the disk of folder with a file of zeros up to its last byte.
bool fillDisk(const QString& file)
{
    QFile fill(file);
    if (!fill.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, '\0');
    while (fill.write(block) == block.size()) {
    }
    fill.flush();
    return QStorageInfo(QFileInfo(file).path()).bytesAvailable() < (1 << 20);
}


// One part of the HTTP API's video stream: the picture's time and type from its headers, its bytes.
struct VideoPart
{
    qint64 time = 0;
    int type = 0;
    QByteArray data;
};

QList<VideoPart> videoParts(const QByteArray& stream)
{
    QList<VideoPart> parts;
    const QByteArray boundary = "--videoBoundary\r\n";
    for (int at = stream.indexOf(boundary); at >= 0; at = stream.indexOf(boundary, at)) {
        const int body = stream.indexOf("\r\n\r\n", at);
        if (body < 0)
            break;
        VideoPart part;
        int length = -1;
        for (const QByteArray& line : stream.mid(at + boundary.size(), body - at - boundary.size()).split('\n')) {
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (line.startsWith("Content-length:"))
                length = value.toInt();
            else if (line.startsWith("X-timestamp:"))
                part.time = value.toLongLong();
            else if (line.startsWith("X-type:"))
                part.type = value.toInt();
        }
        if (length < 0 || body + 4 + length > stream.size())
            break;
        part.data = stream.mid(body + 4, length);
        parts << part;
        at = body + 4 + length;
    }
    return parts;
}

// The colour of the middle of the first picture ffmpeg decodes from the parts (a key picture first);
// black when none decodes.
QRgb pictureColour(const QList<VideoPart>& parts, const QString& folder)
{
    QByteArray h264;
    bool key = false;
    for (const VideoPart& part : parts) {
        key = key || part.type == 1;
        if (key)
            h264 += part.data;
    }
    const QString file = folder + "/played.h264";
    QFile out(file);
    if (h264.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(h264) != h264.size())
        return qRgb(0, 0, 0);
    out.close();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), { "-v", "error", "-f", "h264", "-i", file, "-frames:v", "1", "-vf",
                                               "crop=8:8,scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    if (!ffmpeg.waitForFinished(30000))
        ffmpeg.kill();
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    return rgb.size() >= 3 ? qRgb(quint8(rgb[0]), quint8(rgb[1]), quint8(rgb[2])) : qRgb(0, 0, 0);
}

bool near(QRgb seen, QRgb wanted)
{
    return std::abs(qRed(seen) - qRed(wanted)) <= 40 && std::abs(qGreen(seen) - qGreen(wanted)) <= 40
        && std::abs(qBlue(seen) - qBlue(wanted)) <= 40;
}

// What the local archive's player plays of a channel once sought to a time: the parts that the HTTP
// API's video stream of the channel's playback object ("/api/video?channel=N&arch=1") gives while
// the program's "GuiArchiveSeek" moves the player there and "GuiArchivePlay" plays some seconds.
// own: the channel holds pictures of that time, so the seek is asked again until one comes (the
// stream is told it is watched a while after its answer began).
QList<VideoPart> playedAt(int port, int channel, qint64 time, bool own)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", QString::number(hux_test::scaledMsec(60000) / 1000),
            QStringLiteral("http://127.0.0.1:%1/api/video?channel=%2&arch=1").arg(port).arg(channel) });
    curl.waitForStarted(hux_test::scaledMsec(5000));
    QByteArray stream;
    const auto readFor = [&](int msec, const std::function<bool()>& done) {
        QDeadlineTimer until = hux_test::scaledDeadline(msec);
        while (!done() && !until.hasExpired() && curl.state() == QProcess::Running) {
            curl.waitForReadyRead(100);
            stream += curl.readAllStandardOutput();
        }
    };
    readFor(10000, [&] { return !stream.isEmpty(); });
    const QString api = QStringLiteral("object.api");
    int http = 0;
    QDeadlineTimer seeking = hux_test::scaledDeadline(own ? 20000 : 3000);
    do {
        archiveCall(port, api, "GuiArchiveSeek", { { "archivePlayer", 1 }, { "time", double(time) } }, &http);
        EXPECT_EQ(http, 200);
        readFor(1000, [&] { return stream.contains("--videoBoundary"); });
    } while (!stream.contains("--videoBoundary") && !seeking.hasExpired());
    archiveCall(port, api, "GuiArchivePlay",
        { { "archivePlayer", 1 }, { "speed", 4 }, { "playFast", false }, { "playBack", false } }, &http);
    EXPECT_EQ(http, 200);
    readFor(3000, [] { return false; });
    archiveCall(port, api, "GuiArchiveStop", { { "archivePlayer", 1 } }, &http);
    curl.kill();
    curl.waitForFinished(5000);
    return videoParts(stream + curl.readAllStandardOutput());
}

// The text of the channel list's item of an object (its attributes in any order).
QString itemText(const QString& list, const QString& object)
{
    const QRegularExpression tag(QStringLiteral("<item\\b[^>]*>"));
    const QRegularExpression text(QStringLiteral("\\btext=\"([^\"]*)\""));
    for (auto it = tag.globalMatch(list); it.hasNext();) {
        const QString item = it.next().captured(0);
        if (item.contains(QStringLiteral("object=\"%1\"").arg(object)))
            return text.match(item).captured(1);
    }
    return QString();
}

std::string timesText(const QList<VideoPart>& parts)
{
    std::string text;
    for (const VideoPart& part : parts)
        text += std::to_string(part.time) + "/" + std::to_string(part.type) + " ";
    return text;
}
} // namespace

TEST(HuxArchiveTruthRoad, AFullDiskKeepsThePicturesAndAPathWithoutFilesSaysWhyNothingRecords)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is not installed";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings folder (the archive's index among them) and the data path on one small disk.
    SmallVolume disk(dir.path() + "/settings", "size=96m");
    if (!disk.mounted())
        HUX_SKIP_WITHOUT_TOOL() << "no tmpfs can be mounted here";
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/h264"));
    const QString storage = "object.archive.local.storage";
    const QString status = "object.archive.local.status";
    const QString data = dir.path() + "/settings/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";

    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_GE(number, 0);
    // Two preallocated files of 32 MB.
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, number));
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));
    int http = 0;
    auto state = [&] { return archiveCall(port, status, "ArchiveGetStatus", {}, &http); };
    QDeadlineTimer deadline = hux_test::scaledDeadline(90000);
    while (!deadline.hasExpired() && (recordedFiles(data).isEmpty() || !state().value("isRecOk").toBool()))
        QThread::msleep(500);
    ASSERT_TRUE(state().value("isRecOk").toBool()) << compact(state()).constData();
    ASSERT_FALSE(recordedFiles(data).isEmpty());

    // The disk full: the pictures go on into the preallocated file and the status says recording.
    // (The file changes of a full index are shown by the full-disk road, whose camera fills a file
    // within seconds.)
    ASSERT_TRUE(fillDisk(dir.path() + "/settings/fill"));
    const qint64 time2Before = qint64(state().value("time2").toDouble());
    QJsonObject full;
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired()
        && qint64((full = state()).value("time2").toDouble()) < time2Before + 10000)
        QThread::msleep(500);
    EXPECT_TRUE(full.value("isRecOk").toBool()) << compact(full).constData();
    EXPECT_GE(qint64(full.value("time2").toDouble()), time2Before + 10000) << "pictures went on";
    EXPECT_TRUE(hux.texts().filter(QStringLiteral("GetEmptyFile() failed")).isEmpty())
        << hux.texts().filter(QStringLiteral("::")).join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(dir.path() + "/settings/fill"));

    // A path smaller than one file holds none: nothing records, and the status and errors log say why.
    archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 16 } }, &http);
    EXPECT_EQ(http, 200);
    const QString reason = QStringLiteral("Recording stopped: no media file could be taken to record into");
    QJsonObject none;
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && !(none = state()).value("status").toString().startsWith(reason))
        QThread::msleep(500);
    EXPECT_FALSE(none.value("isRecOk").toBool()) << compact(none).constData();
    EXPECT_TRUE(none.value("status").toString().startsWith(reason)) << compact(none).constData();
    QString errors;
    deadline = hux_test::scaledDeadline(30000);
    while (!deadline.hasExpired() && !errors.contains(reason)) {
        QFile file(dir.path() + "/logs/errors1.txt");
        if (file.open(QIODevice::ReadOnly))
            errors = QString::fromUtf8(file.readAll());
        QThread::msleep(500);
    }
    EXPECT_TRUE(errors.contains(reason)) << errors.right(2000).toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

TEST(HuxArchiveTruthRoad, ARemovedCamerasRecordingsStayItsOwnAndTheNextCameraRecordsApart)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is not installed";
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    // The removed camera red, the next one green.
    RtspTestServer server({ "--colour=ff0000", "--colour=00ff00" });
    ASSERT_TRUE(server.start()) << server.output().constData();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/colour/ff0000/0"));
    const QString storage = "object.archive.local.storage";
    const QString status = "object.archive.local.status";
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    ASSERT_EQ(videoChannelOnceListed(port, "rtspcamera.1"), 0);
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, 0));
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..0")));
    int http = 0;
    // The media files of a library channel: "m<channel>.<start>.vsd".
    auto filesOf = [&](int channel) {
        QStringList names;
        for (QDirIterator it(data, { QStringLiteral("m%1.*.vsd").arg(channel, 3, 10, QLatin1Char('0')) }, QDir::Files,
                 QDirIterator::Subdirectories);
             it.hasNext();)
            names << QFileInfo(it.next()).fileName();
        return names;
    };
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && !archiveCall(port, status, "ArchiveGetStatus", {}, &http).value("isRecOk").toBool())
        QThread::msleep(500);
    ASSERT_FALSE(filesOf(0).isEmpty());
    EXPECT_TRUE(hux.texts().filter(QStringLiteral("its camera is gone")).isEmpty()) << "a listed camera is recorded";
    auto timeOf = [&](const char* key) {
        return qint64(archiveCall(port, status, "ArchiveGetStatus", {}, &http).value(key).toDouble());
    };
    // Some seconds of the first camera (its oldest picture known once the index holds its file).
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && timeOf("time1") <= 0)
        QThread::msleep(500);
    const qint64 first = timeOf("time1");
    ASSERT_GT(first, 0);
    while (!deadline.hasExpired() && timeOf("time2") < first + 8000)
        QThread::msleep(500);
    ASSERT_GE(timeOf("time2"), first + 8000);

    // The camera removed while it records: its recording ends at once and says so.
    const QByteArray removed = post(port, "HardwareRemove", R"({"hardwareId":"rtspcamera.1"})");
    EXPECT_EQ(removed, QByteArray("{}")) << removed.constData();
    EXPECT_TRUE(hux.waitFor(QStringLiteral("Recording of video..arch..0..hux..0 ended: its camera is gone."), 30000))
        << hux.texts().filter(QStringLiteral("arch")).join('\n').toStdString();
    EXPECT_TRUE(hux.texts().filter(QStringLiteral("not started: its camera is gone")).isEmpty());
    // The first camera's last picture: the newest the archive holds until the next camera records.
    const qint64 last = timeOf("time2");
    ASSERT_GT(last, first + 8000);

    // Another camera added: it gets the next number, not the recorded one.
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject config { { "address", "127.0.0.1" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", "/colour/00ff00/0" }, { "port", server.port() }, { "transport", 1 } } },
        { "stream2", none }, { "stream3", none }, { "enabled", true }, { "checkVisibility", false },
        { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
    const QString added = QJsonDocument::fromJson(apiCall(port, QStringLiteral("object.rtsp.camera"),
                                                      QStringLiteral("RtspAddCamera"),
                                                      compact({ { "config", config } })))
                              .object()
                              .value("hardwareId")
                              .toString();
    ASSERT_TRUE(added.startsWith("rtspcamera.")) << added.toStdString();
    EXPECT_EQ(videoChannelOnceListed(port, added), 1);
    EXPECT_TRUE(hux.texts().filter(QStringLiteral("`ArchiveRecordStart` [video..arch..1..hux..1]")).isEmpty());

    // The new camera recorded on its own channel: the archive lists both, each with its own files.
    const QJsonObject info { { "id", "video..live..0..hux..1" }, { "streamNumber", 0 }, { "recMode", 2 },
        { "name", "" }, { "disconnectDVR", false }, { "bufferSize", 5 }, { "bufferIFrames", false },
        { "allocatedMemory", 0 }, { "elementsInQueue", 0 } };
    archiveCall(port, storage, "ArchiveAddChannel", { { "info", info } }, &http);
    ASSERT_EQ(http, 200);
    const QStringList before = filesOf(0);
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && filesOf(1).isEmpty()) {
        // A minute's recording asked for, again until the new channel's writer takes it.
        archiveCall(port, QStringLiteral("video&number=1&arch=1"), "ArchiveRecordStart",
            { { "record",
                QJsonObject { { "id", "road" }, { "time", 60 }, { "mode", 0 }, { "ignoreLimits", false } } } },
            &http);
        QThread::msleep(500);
    }
    EXPECT_FALSE(filesOf(1).isEmpty()) << "the new camera is recorded apart";
    EXPECT_EQ(filesOf(0), before) << "nothing more under the removed camera";
    const QString list = archiveCall(port, storage, "ArchiveGetChannelList", {}, &http).value("channels").toString();
    EXPECT_TRUE(list.contains("video..arch..1..hux..0")) << list.toStdString();
    EXPECT_TRUE(list.contains("video..arch..1..hux..1")) << list.toStdString();
    // Each under its own camera's name: the removed one's recordings are still "C1".
    EXPECT_EQ(itemText(list, "video..arch..1..hux..0"), "C1 RTSP camera  127.0.0.1") << list.toStdString();
    EXPECT_EQ(itemText(list, "video..arch..1..hux..1"), "C2 RTSP camera  127.0.0.1") << list.toStdString();

    // Some seconds of the new camera, each asked for again.
    const qint64 second = timeOf("time2");
    ASSERT_GT(second, last);
    deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired() && timeOf("time2") < second + 8000) {
        archiveCall(port, QStringLiteral("video&number=1&arch=1"), "ArchiveRecordStart",
            { { "record",
                QJsonObject { { "id", "road" }, { "time", 60 }, { "mode", 0 }, { "ignoreLimits", false } } } },
            &http);
        QThread::msleep(500);
    }
    const qint64 newest = timeOf("time2");
    ASSERT_GE(newest, second + 8000);

    // Played back apart, through the local archive's player and the HTTP API's video of each channel's
    // playback object: at a time of each camera's minutes its own channel plays its own picture (the
    // removed camera under its own channel, red; the new one green), and neither channel plays a picture
    // of the other's minutes, whatever time the player is moved to.
    const qint64 ofFirst = (first + last) / 2;
    const qint64 ofSecond = newest - 4000;
    const struct
    {
        int channel;
        qint64 at;
        bool own; // the time lies in this channel's minutes
        QRgb colour;
    } plays[] = {
        { 0, ofFirst, true, qRgb(0xff, 0, 0) },
        { 1, ofSecond, true, qRgb(0, 0xff, 0) },
        { 0, ofSecond, false, qRgb(0xff, 0, 0) },
        { 1, ofFirst, false, qRgb(0, 0xff, 0) },
    };
    for (const auto& play : plays) {
        SCOPED_TRACE(QStringLiteral("channel %1 at %2").arg(play.channel).arg(play.at).toStdString());
        const QList<VideoPart> parts = playedAt(port, play.channel, play.at, play.own);
        for (const VideoPart& part : parts) {
            if (play.channel == 0)
                EXPECT_TRUE(part.time >= first - 1000 && part.time <= last) << timesText(parts);
            else
                EXPECT_GT(part.time, last) << timesText(parts);
        }
        if (play.own) {
            ASSERT_FALSE(parts.isEmpty()) << "nothing played";
            // The pictures of the time sought: from the key picture before it on.
            EXPECT_LE(parts.first().time, play.at) << timesText(parts);
            EXPECT_GE(parts.last().time, play.at) << timesText(parts);
        }
        if (!parts.isEmpty()) {
            const QRgb seen = pictureColour(parts, dir.path());
            EXPECT_TRUE(near(seen, play.colour)) << QColor(seen).name().toStdString() << " " << timesText(parts);
        }
    }
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    // Said once, for the removed camera only: the end of the program ends no recording this way.
    EXPECT_EQ(hux.texts().filter(QStringLiteral("ended: its camera is gone")),
        QStringList { QStringLiteral("Recording of video..arch..0..hux..0 ended: its camera is gone.") });

    // The next start: the stored always-on task of the removed camera records nothing and says so,
    // and its recordings stay listed under their own channel.
    const QStringList kept = filesOf(0);
    HuxRun again(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(again.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    EXPECT_TRUE(again.waitFor(QStringLiteral("Recording of video..arch..0..hux..0 not started: its camera is gone."), 60000))
        << again.runTexts().filter(QStringLiteral("arch")).join('\n').toStdString();
    const QString started = QStringLiteral("[video..arch..1..hux..0] The operation completed successfully.");
    EXPECT_TRUE(again.runTexts().filter(QStringLiteral("ArchiveRecordStart")).filter(started).isEmpty())
        << again.runTexts().filter(QStringLiteral("ArchiveRecordStart")).join('\n').toStdString();
    const QString listed
        = archiveCall(port, storage, "ArchiveGetChannelList", {}, &http).value("channels").toString();
    EXPECT_EQ(http, 200);
    EXPECT_TRUE(listed.contains("video..arch..1..hux..0")) << listed.toStdString();
    EXPECT_EQ(filesOf(0), kept) << "the removed camera's recordings are kept as they were";
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}
