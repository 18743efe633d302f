// The backup view in the real hux: the fake recorder is added to hux's server list and logs in with
// its two cameras; the administrator opens the configuration's "Video backup" and adds a task of
// the recorder's two cameras through the add-task dialog into a folder below one that does not
// exist yet. The dialog makes the folder, the real backup manager queues the task as the dialog
// built it, and the view's first row shows it (its name cell black, as the view paints it). The
// dialog's range ends now; the installation's "kolsBackup.startDelayMin" of 0 lets the manager start
// at once, and the row's progress bar fills as the recorder's files reach the folder.

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of the local profile: the application
// menu with "Enter administrator mode", the "Configuration" header tab, the backup view's "Add
// task" (its "Video backup" row is found by its text); in the dialog the name field, the
// destination field and OK; the first row's name cell, its progress bar and its state cell.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kConfiguration(829, 15);
const QPoint kAddTask(1721, 76);
const QPoint kName(992, 307);
const QPoint kDestination(968, 632);
const QPoint kOk(1005, 690);
const QRect kNameCell(350, 135, 60, 12);
const QRect kProgressBar(948, 130, 96, 20);
const QRect kStateCell(1276, 134, 60, 14);

// The share of a rectangle's pixels that pass the test.
double share(const QImage& shot, const QRect& rect, const std::function<bool(const QColor&)>& test)
{
    int on = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!shot.valid(x, y))
                continue;
            ++all;
            on += test(QColor(shot.pixel(x, y)));
        }
    return all ? double(on) / all : 0;
}

// The share of the first row's name cell that is black, as the view paints a task's name.
double blackShare(const QImage& shot)
{
    return share(
        shot, kNameCell, [](const QColor& c) { return c.red() < 16 && c.green() < 16 && c.blue() < 16; });
}

// The style's orange chunk of a progress bar.
bool chunkColour(const QColor& c)
{
    return c.hsvSaturation() > 150 && c.hsvHue() >= 20 && c.hsvHue() <= 50;
}

// The share of the first row's progress bar filled with the chunk. The table's columns are as wide as
// what its cells hold, so the bar lies a few pixels either way from run to run: the rectangle starts
// at the first column of the row's band that is mostly chunk, near where the bar was measured.
double filledShare(const QImage& shot)
{
    QRect bar = kProgressBar;
    for (int x = kProgressBar.left() - 48; x <= kProgressBar.left() + 48; ++x)
        if (share(shot, QRect(x, kProgressBar.top(), 1, kProgressBar.height()), chunkColour) >= 0.5) {
            bar.moveLeft(x);
            break;
        }
    return share(shot, bar, chunkColour);
}

// The recorder "kols.001" in hux's list, its backup service on backupPort.
bool addRecorder(int port, const FakeKolsServer& fake, int backupPort)
{
    QJsonObject info;
    QDeadlineTimer deadline = hux_test::scaledDeadline(40000);
    while (info.isEmpty() && !deadline.hasExpired()) {
        info = QJsonDocument::fromJson(dvrs(port, "DvrGet", R"({"dvrId":"none"})"))
                   .object()
                   .value("dvr")
                   .toObject();
        if (info.isEmpty())
            QThread::msleep(50);
    }
    if (info.isEmpty())
        return false;
    info.insert("dvrId", "kols.001");
    info.insert("name", "Depot");
    info.insert("type", 1);
    info.insert("address", "127.0.0.1");
    info.insert("port", fake.port());
    info.insert("backupPort", backupPort);
    info.insert("adminLogin", "operator");
    info.insert("adminPassword", "secret");
    dvrs(port, "DvrAdd",
        QJsonDocument(QJsonObject { { "groupId", "group.root" }, { "dvr", info } })
            .toJson(QJsonDocument::Compact));
    return true;
}

} // namespace

TEST(HuxKolsBackupGui, TheBackupViewQueuesATaskBuiltInItsDialogAndItsRowFollowsTheDownloadToFinished)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 3 } });
    QTemporaryDir source;
    QTemporaryDir dir;
    // The destination's folder has a path of one length wherever the tests' temporary folder is: the
    // queue's destination column fits its text, so a longer path would move the columns the road
    // reads (the progress bar and the state) to the right.
    QTemporaryDir target(QStringLiteral("/tmp/hux_tests-XXXXXX"));
    ASSERT_TRUE(source.isValid() && dir.isValid() && target.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { dir }, keepTarget { target };
    // The recorder's files, which its backup service serves once the manager starts the task.
    QMap<QString, QByteArray> served;
    for (int i = 0; i < 2; ++i) {
        QByteArray bytes;
        for (int k = 0; k < 40000 + i * 333; ++k)
            bytes.append(char((k * 7 + i) & 0xff));
        const QString name = QStringLiteral("rec%1.vsd").arg(i);
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        served.insert(name, bytes);
    }
    fake.command({ { "cmd", "backup" }, { "folder", source.path() }, { "chunk", 8192 } });
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("backup_port").isEmpty(); }));
    const int backupPort = fake.events("backup_port").last().value("port").toInt();

    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    // No margin past the range's end: the range the dialog proposes is backed up at once.
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1", "-kolsBackup.startDelayMin", "0" },
        huxdesktop::glEnvironment()));
    ASSERT_TRUE(addRecorder(port, fake, backupPort)) << hux.texts().join('\n').toStdString();
    const int eventSocket = waitForEventLogin(fake, 30000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, eventSocket);
    // The recorder (named in its schema, as a recorder names itself) and its two cameras.
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    io.init(&app);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema = QStringLiteral(
        "<device name=\"Depot\" icon=\"kols\"><types><type id=\"video\" name=\"Cameras\" liveMask=\"11\">"
        "<item number=\"0\" name=\"Gate\"/><item number=\"1\" name=\"Yard\"/>"
        "</type></types></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);
    QThread::msleep(2000);

    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator);
    ASSERT_TRUE(administrator);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(hand::click(display, kConfiguration));
        QThread::msleep(1500);
        ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Video backup"));
        QThread::msleep(1500);
        ASSERT_TRUE(hand::click(display, kAddTask));
        opened = hand::waitForWindow(display, "Add backup task", 5000);
    }
    ASSERT_TRUE(opened) << (hand::screenshotOf(openbox).save(dir.path() + "/open.png"), dir.path().toStdString());
    QThread::msleep(1000);
    const QString destination = target.path() + "/backups/depot";
    ASSERT_TRUE(hand::click(display, kName));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "Depot" }));
    ASSERT_TRUE(hand::click(display, kDestination));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", destination }));
    hand::screenshotOf(openbox).save(dir.path() + "/dialog.png");
    ASSERT_TRUE(hand::click(display, kOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add backup task")) << dir.path().toStdString();

    EXPECT_TRUE(QFileInfo(destination).isDir()) << "made with its parents";

    // The manager holds the task as the dialog built it.
    int http = 0;
    QJsonObject state;
    QDeadlineTimer queued = hux_test::scaledDeadline(30000);
    while (state.isEmpty() && !queued.hasExpired()) {
        const QJsonArray list = archiveCall(port, QStringLiteral("object.KolsBackupManager"),
            "KolsBackupTaskState", { { "queue", 0 } }, &http)
                                    .value("status")
                                    .toArray();
        state = list.isEmpty() ? QJsonObject() : list.first().toObject();
        if (state.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(state.isEmpty());
    const QJsonObject task = state.value("data").toObject();
    EXPECT_EQ(task.value("taskName").toString(), "Depot");
    EXPECT_EQ(task.value("serverId").toString(), "kols.001");
    EXPECT_EQ(task.value("channels").toArray(), (QJsonArray { 0, 1 }));
    EXPECT_EQ(task.value("destinationPath").toString(), destination);
    EXPECT_TRUE(task.value("player").toBool());
    EXPECT_EQ(task.value("type").toInt(), 0);
    EXPECT_TRUE(task.value("taskId").toString().startsWith("backupTask"));
    const qint64 begin = qint64(task.value("time1").toDouble());
    EXPECT_EQ(begin, QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_LE(qAbs(QDateTime::currentMSecsSinceEpoch() - qint64(task.value("time2").toDouble())), 600000);

    // The view's first row.
    QImage shot;
    QDeadlineTimer shown = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (blackShare(shot) < 0.5 && !shown.hasExpired());
    shot.save(dir.path() + "/queued.png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/kolsbackup-queued.png");
    EXPECT_GE(blackShare(shot), 0.5) << dir.path().toStdString();

    // The manager downloads the recorder's files into the folder and the row follows it to the end.
    QJsonObject last;
    QDeadlineTimer finished = hux_test::scaledDeadline(60000);
    do {
        const QJsonArray list = archiveCall(port, QStringLiteral("object.KolsBackupManager"),
            "KolsBackupTaskState", { { "queue", 0 } }, &http)
                                    .value("status")
                                    .toArray();
        last = list.isEmpty() ? QJsonObject() : list.first().toObject();
        if (last.value("state").toInt() != 2)
            QThread::msleep(200);
    } while (last.value("state").toInt() != 2 && !finished.hasExpired());
    ASSERT_EQ(last.value("state").toInt(), 2) << QJsonDocument(last).toJson().toStdString();
    EXPECT_EQ(last.value("files").toInt(), 2);
    EXPECT_EQ(last.value("progress").toInt(), 100);
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        QFile f(destination + "/data/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly))
            << it.key().toStdString() << " in "
            << QDir(destination + "/data").entryList(QDir::Files).join(' ').toStdString();
        EXPECT_TRUE(f.readAll() == it.value()) << it.key().toStdString();
    }
    // The row in the screenshot: its bar full (its text over the chunk leaves a little), a state
    // written in light text on the dark table.
    QDeadlineTimer painted = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (filledShare(shot) < 0.8 && !painted.hasExpired());
    shot.save(dir.path() + "/finished.png");
    if (!more.isEmpty())
        shot.save(more + "/kolsbackup-finished.png");
    EXPECT_GE(filledShare(shot), 0.8) << dir.path().toStdString();
    EXPECT_GT(share(shot, kStateCell, [](const QColor& c) { return c.value() > 180; }), 0)
        << dir.path().toStdString();
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}
