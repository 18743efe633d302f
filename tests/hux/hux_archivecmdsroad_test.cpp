// The local archive's administration and recording in the real program, read back from the media
// files (the independent reader, sbfiles.py): path commands that are refused or change nothing
// leave the recording of a 25-picture camera without a gap and say why; two cameras recorded by a
// scheduler task record through an automatic logout and the next login; a camera added past the
// four video channels is kept with the limit as its state and runs no RTSP session.

#include "huxarchivefiles.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <memory>

// Named, the roads too: the unity build puts other roads' helpers of the same names beside these.
namespace archivecmds {

namespace hand = huxcolourdesk::hand;

const QString kStorage = QStringLiteral("object.archive.local.storage");
const QString kStatus = QStringLiteral("object.archive.local.status");

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The picture times of one library channel's media files under data, sorted.
QList<qint64> channelPictures(const QString& data, int channel)
{
    QSet<qint64> times;
    const QString prefix = QStringLiteral("m%1.").arg(channel, 3, 10, QLatin1Char('0'));
    QDirIterator files(data, { prefix + "*.vsd" }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        times.unite(filePictureTimes(files.next()));
    QList<qint64> sorted = times.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

struct Gap
{
    qint64 from = 0;
    qint64 to = 0;
    qint64 length() const { return to - from; }
};

// The longest stretch without a picture inside [from, to] (file-time units), the span's ends counted
// as pictures only when the pictures reach past them.
Gap longestGap(const QList<qint64>& pictures, qint64 from, qint64 to)
{
    Gap longest;
    qint64 last = 0;
    for (qint64 t : pictures) {
        if (t < from) {
            last = t;
            continue;
        }
        if (last != 0 && t - last > longest.length())
            longest = { last, t };
        last = t;
        if (t > to)
            break;
    }
    if (last < to)
        longest = Gap { last, std::numeric_limits<qint64>::max() };
    return longest;
}

std::string seconds(qint64 fileTime) { return std::to_string(double(fileTime) / FileTimeSecond); }

// Status and body of a command through the HTTP API.
std::pair<int, QString> ask(int port, const QString& object, const QString& command, const QJsonObject& body)
{
    QByteArray answer;
    const int status = apiStatus(QStringLiteral("127.0.0.1"), port, object, command, compact(body), &answer);
    return { status, QString::fromUtf8(answer).trimmed() };
}

// Waits until the archive's newest picture is at least `after` (UTC ms); its status.
QJsonObject statusAfter(int port, qint64 after, int msec = 60000)
{
    int http = 0;
    QJsonObject state;
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!deadline.hasExpired()
        && qint64((state = archiveCall(port, kStatus, "ArchiveGetStatus", {}, &http)).value("time2").toDouble()) < after)
        QThread::msleep(200);
    return state;
}

// hux recording the RTSP test camera's /h264 by the "always" task into data, its media files of
// 4 MB, up to its first seconds recorded. Started inside ASSERT_NO_FATAL_FAILURE.
struct RecordingRoad
{
    // What the road needs and the machine lacks; empty when all is there.
    static QString missingTool()
    {
        if (!RtspTestServer::available())
            return QStringLiteral("GStreamer's RTSP server");
        for (const char* tool : { "curl", "sqlite3" })
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return QLatin1String(tool);
        return QString();
    }
    void start()
    {
        ASSERT_TRUE(server.start()) << server.output().constData();
        ASSERT_TRUE(dir.isValid());
        enableHttpApi(dir.path(), port);
        storeRtspCamera(dir.path(), server.port(), QStringLiteral("/h264"));
        data = dir.path() + "/rec";
        archivePath = dir.path() + "/settings/core/local/local/archive";
        ASSERT_TRUE(QDir().mkpath(data));
        hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), dir.path());
        ASSERT_TRUE(hux->start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        number = videoChannelOnceListed(port, "rtspcamera.1");
        ASSERT_GE(number, 0);
        // Two files of 32 MB, recordings of 4 MB each.
        ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, number));
        ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));
        const QJsonObject recording = statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 3000, 90000);
        ASSERT_TRUE(recording.value("isRecOk").toBool()) << compact(recording).constData();
    }

    RtspTestServer server;
    QTemporaryDir dir;
    const int port = freePort();
    QString data;
    QString archivePath;
    std::unique_ptr<HuxRun> hux;
    int number = -1;
};

TEST(HuxArchiveCommandsRoad, APathCommandThatIsRefusedOrChangesNothingLeavesNoPictureGap)
{
    if (const QString missing = RecordingRoad::missingTool(); !missing.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << missing.toStdString() << " is not installed";
    RecordingRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    const QTemporaryDir& dir = road.dir;
    const int port = road.port;
    const QString& data = road.data;
    HuxRun& hux = *road.hux;
    const QString other = dir.path() + "/other";
    const QString file = dir.path() + "/plain";
    ASSERT_TRUE(QDir().mkpath(other));
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    const QString longName(300, QLatin1Char('n'));
    const QString nameReason
        = QStringLiteral("The name %1... in the path is longer than the 255 bytes its file system takes.")
              .arg(QString(40, QLatin1Char('n')));
    const struct
    {
        const char* what;
        QString command;
        QJsonObject body;
        int http;
        QString reason;
    } cases[] = {
        { "a missing folder", "ArchiveAddPath", { { "path", dir.path() + "/missing" } }, 400,
            QStringLiteral("The folder %1/missing does not exist.").arg(dir.path()) },
        { "a regular file", "ArchiveAddPath", { { "path", file } }, 400, QStringLiteral("%1 is not a folder.").arg(file) },
        { "the path listed", "ArchiveAddPath", { { "path", data } }, 400,
            QStringLiteral("The path %1 is already in the archive.").arg(data) },
        { "a name of 300 characters", "ArchiveAddPath", { { "path", data + "/" + longName } }, 400, nameReason },
        { "one name of 4094 characters", "ArchiveAddPath", { { "path", "/" + QString(4094, QLatin1Char('n')) } },
            400, nameReason },
        { "the size it has", "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } }, 200, QStringLiteral("{}") },
        { "a size of a path not listed", "ArchiveSetPathSize", { { "path", other }, { "sizeMb", 64 } }, 400,
            QStringLiteral("The path %1 is not in the archive.").arg(other) },
        { "a delete of a path not listed", "ArchiveDelPath", { { "path", other } }, 400,
            QStringLiteral("The path %1 is not in the archive.").arg(other) },
        { "a channel not recorded", "ArchiveDelChannel", { { "id", "video..arch..1..hux..9" } }, 400,
            QStringLiteral("The channel video..arch..0..hux..9 is not in the local archive.") },
    };
    const int opensBefore = hux.runTexts().filter(QStringLiteral("Builder:: Opening archive")).size();
    const qint64 refusedFrom = localFileTimeNow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [http, body] = ask(port, kStorage, c.command, c.body);
        EXPECT_EQ(http, c.http) << body.toStdString();
        EXPECT_EQ(body, c.reason);
    }
    const qint64 refusedTo = localFileTimeNow();
    // None of them closed the archive: no build, no rebuild, no generic line beside the reasons.
    EXPECT_EQ(hux.runTexts().filter(QStringLiteral("Builder:: Opening archive")).size(), opensBefore);
    // Recording goes on past them: the accepted change below comes seconds later.
    const QJsonObject recorded = statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 3000);
    EXPECT_TRUE(recorded.value("isOpen").toBool() && recorded.value("isRecOk").toBool()) << compact(recorded).constData();

    // An accepted change closes the archive once, for as long as it needs.
    const qint64 changedAt = localFileTimeNow();
    const auto [grown, grownBody] = ask(port, kStorage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 96 } });
    ASSERT_EQ(grown, 200) << grownBody.toStdString();
    const qint64 changedTo = localFileTimeNow();
    EXPECT_EQ(hux.runTexts().filter(QStringLiteral("Builder:: Opening archive")).size(), opensBefore + 1);
    const QJsonObject after = statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 5000);
    EXPECT_TRUE(after.value("isRecOk").toBool()) << compact(after).constData();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    for (const char* line : { "Archive was not closed properly", "Rebuilding", "Unknown error!" })
        EXPECT_TRUE(hux.runTexts().filter(QLatin1String(line)).isEmpty())
            << line << ": " << hux.runTexts().filter(QLatin1String(line)).join('\n').toStdString();

    // The pictures, as the media files hold them: none missing around the refusals (25 a second),
    // and the accepted change's close and open within seconds.
    const QList<qint64> pictures = channelPictures(data, 0);
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_LT(refusedTo + 2 * FileTimeSecond, changedAt);
    const Gap refused = longestGap(pictures, refusedFrom - 2 * FileTimeSecond, refusedTo + FileTimeSecond);
    EXPECT_LT(refused.length(), FileTimeSecond / 2)
        << "no picture from " << seconds(refused.from) << " to " << seconds(refused.to) << " (refusals "
        << seconds(refusedFrom) << " to " << seconds(refusedTo) << ")";
    const Gap change = longestGap(pictures, changedAt - FileTimeSecond, changedTo + 3 * FileTimeSecond);
    EXPECT_LT(change.length(), 8 * FileTimeSecond) << "the accepted change stopped the pictures from "
                                                   << seconds(change.from) << " to " << seconds(change.to);
    std::fprintf(stderr, "refusals: longest gap %.3f s; accepted change: longest gap %.3f s\n",
        double(refused.length()) / FileTimeSecond, double(change.length()) / FileTimeSecond);
}

// Every command of the local archive and of its channels, in its refused, unchanged and accepted
// forms, timed by the pictures of the media files around it: a refused or unchanged one leaves no
// gap and says why it was refused; an accepted change of the channel records on within its group
// of pictures. The path commands' own forms are the road above.
TEST(HuxArchiveCommandsRoad, EveryArchiveAndChannelCommandKeepsThePicturesAsItsAnswerSays)
{
    if (const QString missing = RecordingRoad::missingTool(); !missing.isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << missing.toStdString() << " is not installed";
    RecordingRoad road;
    ASSERT_NO_FATAL_FAILURE(road.start());
    const QTemporaryDir& dir = road.dir;
    const int port = road.port;
    const int number = road.number;
    const QString& data = road.data;
    const QString& archivePath = road.archivePath;
    HuxRun& hux = *road.hux;
    const QString noArchive = dir.path() + "/noarchive";
    ASSERT_TRUE(QDir().mkpath(noArchive));
    // The channel's player object, as the API names a channel.
    const QString player = QStringLiteral("video&number=%1&arch=1").arg(number);
    const QString stored = QFileInfo(archivePath).canonicalFilePath();

    const auto channel = [&](int bufferSize, bool keyOnly, int mode, bool disconnect) {
        return QJsonObject { { "info",
            QJsonObject { { "id", QStringLiteral("video..live..0..hux..%1").arg(number) }, { "streamNumber", 0 },
                { "recMode", mode }, { "name", "" }, { "disconnectDVR", disconnect }, { "bufferSize", bufferSize },
                { "bufferIFrames", keyOnly }, { "allocatedMemory", 0 }, { "elementsInQueue", 0 } } } };
    };
    const auto record = [](const char* id, int mode, int time) {
        return QJsonObject { { "record",
            QJsonObject { { "id", id }, { "mode", mode }, { "time", time }, { "ignoreLimits", false } } } };
    };
    enum Form { Refused, Unchanged, Accepted };
    const struct
    {
        const char* what;
        Form form;
        QString object;
        QString command;
        QJsonObject body;
        int http;
        QString answer; // the body; empty: any
    } cases[] = {
        { "an open of an empty path", Refused, kStorage, "ArchiveOpen", { { "masterPath", "" } }, 400,
            QStringLiteral("The path is empty.") },
        { "an open of spaces", Refused, kStorage, "ArchiveOpen", { { "masterPath", "   " } }, 400,
            QStringLiteral("The path is empty.") },
        { "an open of a folder without an archive", Refused, kStorage, "ArchiveOpen", { { "masterPath", noArchive } },
            400, QStringLiteral("There is no archive in %1.").arg(noArchive) },
        { "an open of the archive open", Unchanged, kStorage, "ArchiveOpen", { { "masterPath", archivePath } }, 200,
            QStringLiteral("{}") },
        { "a check", Unchanged, kStorage, "ArchiveCheck", { { "path", archivePath } }, 200, QString() },
        { "the configuration", Unchanged, kStorage, "ArchiveGetConfig", {}, 200, QString() },
        { "a path on /proc", Refused, kStorage, "ArchiveAddPath", { { "path", "/proc" } }, 400,
            QStringLiteral("/proc is on the kernel's file system proc, which holds no recordings.") },
        { "a path on /sys/kernel", Refused, kStorage, "ArchiveAddPath", { { "path", "/sys/kernel" } }, 400,
            QStringLiteral("/sys/kernel is on the kernel's file system sysfs, which holds no recordings.") },
        { "a cancel sent to the storage object", Refused, kStorage, "ArchiveCancelOperation", {}, 501,
            QStringLiteral("ArchiveCancelOperation goes to the archive's status object "
                           "object.archive.local.status..hux: the storage object serves one operation at a time.") },
        { "a cancel with nothing running", Unchanged, kStatus, "ArchiveCancelOperation", {}, 200, QStringLiteral("{}") },
        { "a channel that is none", Refused, kStorage, "ArchiveAddChannel",
            { { "info", QJsonObject { { "id", "nothing" } } } }, 400, QString() },
        { "the channel's settings again", Unchanged, kStorage, "ArchiveAddChannel", channel(5, false, 2, false), 200,
            QStringLiteral("{}") },
        { "the channel read", Unchanged, kStorage, "ArchiveGetChannel",
            { { "id", QStringLiteral("video..arch..0..hux..%1").arg(number) } }, 200, QString() },
        { "the channel list", Unchanged, kStorage, "ArchiveGetChannelList", {}, 200, QString() },
        { "a channel not recorded deleted", Refused, kStorage, "ArchiveDelChannel", { { "id", "video..arch..1..hux..9" } },
            400, QStringLiteral("The channel video..arch..0..hux..9 is not in the local archive.") },
        { "pre-alarm seconds changed", Accepted, kStorage, "ArchiveAddChannel", channel(7, false, 2, false), 200,
            QStringLiteral("{}") },
        { "pre-alarm seconds back", Accepted, kStorage, "ArchiveAddChannel", channel(5, false, 2, false), 200,
            QStringLiteral("{}") },
        { "I-frames only", Accepted, kStorage, "ArchiveAddChannel", channel(5, true, 2, false), 200, QStringLiteral("{}") },
        { "mode", Accepted, kStorage, "ArchiveAddChannel", channel(5, true, 1, false), 200, QStringLiteral("{}") },
        { "disconnect", Accepted, kStorage, "ArchiveAddChannel", channel(5, true, 1, true), 200, QStringLiteral("{}") },
        { "all back together", Accepted, kStorage, "ArchiveAddChannel", channel(5, false, 2, false), 200,
            QStringLiteral("{}") },
        { "a record start of a mode there is not", Refused, player, "ArchiveRecordStart", record("road", 5, 0), 400,
            QStringLiteral("The record mode 5 is not one of 0 to 2.") },
        { "a record start without its requester", Refused, player, "ArchiveRecordStart", record("", 0, 0), 400,
            QStringLiteral("A record request names its requester.") },
        { "a record start beside the task", Unchanged, player, "ArchiveRecordStart", record("road", 0, 0), 200,
            QStringLiteral("{}") },
        { "its record stop", Unchanged, player, "ArchiveRecordStart", record("road", 2, 0), 200, QStringLiteral("{}") },
    };
    struct Timed
    {
        const char* what;
        Form form;
        qint64 from;
        qint64 to;
        int factor; // the machine's, while the command ran
    };
    QList<Timed> timed;
    const int opensBefore = hux.runTexts().filter(QStringLiteral("Opening local archive")).size();
    const int closesBefore = hux.runTexts().filter(QStringLiteral("Closing archive")).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 from = localFileTimeNow();
        const auto [http, body] = ask(port, c.object, c.command, c.body);
        const qint64 to = localFileTimeNow();
        EXPECT_EQ(http, c.http) << body.toStdString();
        if (!c.answer.isEmpty())
            EXPECT_EQ(body.toStdString(), c.answer.toStdString());
        if (c.form == Refused)
            EXPECT_FALSE(body.isEmpty()) << "a refusal says why";
        timed << Timed { c.what, c.form, from, to, hux_test::timeFactor() };
        // Recorded on past it before the next: the pictures of each are told apart.
        const QJsonObject after = statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 2000);
        EXPECT_TRUE(after.value("isOpen").toBool() && after.value("isRecOk").toBool()) << compact(after).constData();
    }
    // None of them closed and opened the archive, and the stored path is the archive's.
    EXPECT_EQ(hux.runTexts().filter(QStringLiteral("Opening local archive")).size(), opensBefore);
    EXPECT_EQ(hux.runTexts().filter(QStringLiteral("Closing archive")).size(), closesBefore);
    int http = 0;
    const QJsonObject config = archiveCall(port, kStorage, "ArchiveGetConfig", {}, &http);
    EXPECT_EQ(QFileInfo(config.value("masterPath").toString()).canonicalFilePath(), stored) << compact(config).constData();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    // The stored path is the archive's.
    QDirIterator ini(dir.path() + "/settings", { "ArchiveStorage.ini" }, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(ini.hasNext());
    QFile iniFile(ini.next());
    ASSERT_TRUE(iniFile.open(QIODevice::ReadOnly));
    const QString iniText = QString::fromUtf8(iniFile.readAll());
    const QRegularExpressionMatch storedPath = QRegularExpression("(?m)^path=(.*)$").match(iniText);
    EXPECT_EQ(QFileInfo(storedPath.captured(1).trimmed()).canonicalFilePath(), stored) << iniText.toStdString();

    const QList<qint64> pictures = channelPictures(data, 0);
    ASSERT_FALSE(pictures.isEmpty());
    for (const Timed& t : timed) {
        SCOPED_TRACE(t.what);
        const Gap gap = longestGap(pictures, t.from - FileTimeSecond / 2, t.to + FileTimeSecond + FileTimeSecond / 2);
        // An accepted change waits for the camera's next key picture (a second apart), and for the new
        // writer, which a busy machine makes slower; what changes nothing must not make a gap at all.
        const qint64 limit = t.form == Accepted ? FileTimeSecond + t.factor * (FileTimeSecond / 2) : FileTimeSecond / 2;
        EXPECT_LT(gap.length(), limit) << "no picture from " << seconds(gap.from) << " to " << seconds(gap.to)
                                       << " (the command from " << seconds(t.from) << " to " << seconds(t.to) << ")";
        std::fprintf(stderr, "%s: longest gap %.3f s\n", t.what, double(gap.length()) / FileTimeSecond);
    }
}

// The automatic logout after a minute of the test's seconds (100 ms each: 6 s) with no input and no
// warning time, and its line.
const QStringList kQuickLogout { "-hux.userInactivity.warningTimeoutSec", "0",
    "-debug.userInactivity.checkIntervalMs", "200", "-debug.userInactivity.timeUnitMs", "100" };
const QString kLogoutLine = QStringLiteral("Disconnecting `Idle user was automatically logged out by the system...`");
// The "Local" profile's tile in the profile chooser that a logout leaves.
const QPoint kLocalProfile(790, 388);

TEST(HuxArchiveCommandsRoad, TwoCamerasRecordThroughAnAutomaticLogoutAndTheNextLogin)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    for (const char* tool : { "curl", "xdotool", "openbox" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << tool << " is not installed";
    RtspTestServer server({ "--colour=ff0000", "--colour=00ff00" });
    ASSERT_TRUE(server.start()) << server.output().constData();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/colour/ff0000/0"), 1);
    storeRtspCamera(dir.path(), server.port(), QStringLiteral("/colour/00ff00/0"), 2);
    const QString data = dir.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(data));
    const QString archivePath = dir.path() + "/settings/core/local/local/archive";
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());

    // The archive and one task recording both cameras, set up without the logout.
    {
        ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
        const int first = videoChannelOnceListed(port, "rtspcamera.1");
        const int second = videoChannelOnceListed(port, "rtspcamera.2");
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, 4, first));
        const QJsonObject info { { "id", QStringLiteral("video..live..0..hux..%1").arg(second) },
            { "streamNumber", 0 }, { "recMode", 2 }, { "name", "" }, { "disconnectDVR", false }, { "bufferSize", 5 },
            { "bufferIFrames", false }, { "allocatedMemory", 0 }, { "elementsInQueue", 0 } };
        int http = 0;
        archiveCall(port, kStorage, "ArchiveAddChannel", { { "info", info } }, &http);
        ASSERT_EQ(http, 200);
        // 128 MB: four files, room for the road's minutes of both cameras.
        archiveCall(port, kStorage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 128 } }, &http);
        ASSERT_EQ(http, 200);
        ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(first)));
        // The same task records the second camera too: its second action is added while it is off.
        const auto task = [&](bool on) {
            archiveCall(port, "scheduler", "SchedulerSetTaskItem",
                { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", on } } } }, &http);
            return http;
        };
        ASSERT_EQ(task(false), 200);
        const QString actionId = archiveCall(port, "scheduler", "SchedulerAddAction",
            { { "taskId", "rec" }, { "factoryId", "QArchiveScheduler" } }, &http).value("actionId").toString();
        ASSERT_EQ(http, 200);
        QByteArray answer;
        ASSERT_EQ(apiStatus(QStringLiteral("127.0.0.1"), port, "scheduler", "SetSchedulerArchiveRecordAction",
                      compact({ { "taskId", "rec" }, { "actionId", actionId },
                          { "channelId", QStringLiteral("video..arch..1..hux..%1").arg(second) }, { "time", 0 },
                          { "mode", 0 }, { "ignoreLimits", false } }),
                      &answer),
            200)
            << answer.constData();
        ASSERT_EQ(task(true), 200);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("userPresence/enabled", true);
        ini.setValue("userPresence/timeout", 1);
    }
    huxdesktop::WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(QStringList { "-s", "1", "-debug.Hux.testConfig", "1" } + kQuickLogout, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join('\n').toStdString();
    const qint64 started = localFileTimeNow();
    // The first logout some seconds later; logged out for a while longer than it was logged in.
    ASSERT_TRUE(hux.waitFor(kLogoutLine, 60000)) << hux.runTexts().join('\n').toStdString();
    const qint64 loggedOut = localFileTimeNow();
    EXPECT_TRUE(hux.waitFor(QStringLiteral("The engine records on with the profile `local` while no one is logged in")));
    statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 12000);
    // The next login, by the profile chooser's tile: the engine goes on with the profile it kept.
    bool again = false;
    for (int attempt = 0; attempt < 3 && !again; ++attempt) {
        ASSERT_TRUE(hand::click(display, kLocalProfile));
        again = hux.waitFor(QStringLiteral("The engine goes on with the profile `local`"), 20000);
    }
    ASSERT_TRUE(again) << (openbox.screenshot().save(dir.path() + "/noprofile.png"), "not logged in again");
    const qint64 loggedIn = localFileTimeNow();
    // Idle again: the second logout, and some seconds past it.
    ASSERT_TRUE(hux.waitFor(kLogoutLine, 60000, 2)) << hux.runTexts().join('\n').toStdString();
    const qint64 secondLogout = localFileTimeNow();
    statusAfter(port, QDateTime::currentMSecsSinceEpoch() + 6000);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    // The engine loaded the profile once, and unloaded it at the end.
    EXPECT_EQ(hux.runTexts().filter(QStringLiteral("> load")).size(), 1);
    expectInOrder(hux.runTexts(), { "> load", kLogoutLine, "The engine goes on with the profile `local`", kLogoutLine,
                                      "> save", "> Exit application" });

    // Both channels' pictures from the media files: none missing from seconds after the start to
    // seconds after the second logout, through both logouts and the login.
    ASSERT_LT(started, loggedOut);
    ASSERT_LT(loggedOut, loggedIn);
    ASSERT_LT(loggedIn, secondLogout);
    for (int channel : { 0, 1 }) {
        SCOPED_TRACE(channel);
        const QList<qint64> pictures = channelPictures(data, channel);
        ASSERT_FALSE(pictures.isEmpty());
        const Gap gap = longestGap(pictures, loggedOut - 3 * FileTimeSecond, secondLogout + 4 * FileTimeSecond);
        EXPECT_LT(gap.length(), FileTimeSecond / 2)
            << "no picture from " << seconds(gap.from) << " to " << seconds(gap.to) << " (logged out at "
            << seconds(loggedOut) << ", in at " << seconds(loggedIn) << ", out at " << seconds(secondLogout) << ")";
    }
}

TEST(HuxArchiveCommandsRoad, ACameraPastTheFourVideoChannelsIsToldTheLimitAndRunsNoSession)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    if (QStandardPaths::findExecutable("curl").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "curl is not installed";
    RtspTestServer server;
    ASSERT_TRUE(server.start()) << server.output().constData();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    for (int n = 1; n <= 4; ++n)
        storeRtspCamera(dir.path(), server.port(), QStringLiteral("/h264"), n);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }));
    for (int n = 1; n <= 4; ++n)
        ASSERT_GE(videoChannelOnceListed(port, QStringLiteral("rtspcamera.%1").arg(n)), 0) << n;

    // The fifth, at an address of its own (no server there), so that its session would show in the log.
    const QJsonObject none { { "uri", "" }, { "port", 0 }, { "transport", 0 } };
    const QJsonObject config { { "address", "127.0.0.2" }, { "login", "" }, { "password", "" },
        { "stream1", QJsonObject { { "uri", "/h264" }, { "port", server.port() }, { "transport", 1 } } },
        { "stream2", none }, { "stream3", none }, { "enabled", true }, { "checkVisibility", false },
        { "debugTrace", false }, { "keepAlive", 0 }, { "keepAliveCmd", 0 }, { "videoDumpFile", "" } };
    const auto [http, answer] = ask(port, QStringLiteral("object.rtsp.camera"), "RtspAddCamera", { { "config", config } });
    ASSERT_EQ(http, 200) << answer.toStdString();
    const QString added = QJsonDocument::fromJson(answer.toUtf8()).object().value("hardwareId").toString();
    ASSERT_TRUE(QRegularExpression("^rtspcamera\\.\\d+$").match(added).hasMatch()) << answer.toStdString();
    EXPECT_TRUE(rtspCameras(port).contains(added));
    EXPECT_FALSE(rtspVideoChannels(port).contains(added));
    // Its state names the limit, as the hardware manager lists it for the device.
    QJsonObject state;
    QDeadlineTimer listed = hux_test::scaledDeadline(20000);
    while (state.isEmpty() && !listed.hasExpired()) {
        const QJsonObject reply = QJsonDocument::fromJson(
            post(port, "HardwareStateList", compact({ { "hardwareId", added }, { "channelType", "" }, { "channel", -1 } })))
                                      .object();
        for (const QJsonValue& value : reply.value("stateList").toArray())
            if (value.toObject().value("channel").toObject().value("channelType").toString().isEmpty())
                state = value.toObject().value("state").toObject();
        if (state.isEmpty())
            QThread::msleep(100);
    }
    EXPECT_EQ(state.value("message").toString(), QStringLiteral("no free video channel (4 of 4 in use)")) << compact(state).constData();
    EXPECT_TRUE(state.value("error").toBool());
    // The warning says which cause holds; no session of its address is told in the log over the
    // watchdog's seconds (one runs a step a second, and "Session inactive. Restarting..." came every
    // 20 s), while the four play.
    EXPECT_TRUE(hux.waitFor(QStringLiteral("No video channel for %1: all 4 are in use by devices.").arg(added)));
    QDeadlineTimer watched = hux_test::scaledDeadline(5000);
    while (!watched.hasExpired())
        QThread::msleep(200);
    // A session's lines carry its camera's address as their category.
    const QStringList sessionLines = logLines(hux.logFile()).filter(QStringLiteral("| 127.0.0.2 "));
    EXPECT_TRUE(sessionLines.isEmpty()) << sessionLines.join('\n').toStdString();
    EXPECT_TRUE(hux.runTexts().filter(QStringLiteral("Session inactive")).isEmpty());
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

} // namespace archivecmds
