// The backup view in the real hux: the fake recorder is added to hux's server list and logs in with
// its two cameras; the administrator opens the configuration's "Video backup" and adds a task of
// the recorder's two cameras through the add-task dialog into a folder below one that does not
// exist yet. The dialog makes the folder, the real backup manager queues the task as the dialog
// built it, and the view's first row shows it (its name cell black, as the view paints it). The
// dialog's range ends now, so the manager waits for the recorder to close it before it downloads.

#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of the local profile: the application
// menu with "Enter administrator mode", the "Configuration" header tab, its "Video backup" row, the
// backup view's "Add task"; in the dialog the name field, the destination field and OK; the first
// row's progress cell.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kConfiguration(829, 15);
const QPoint kVideoBackup(84, 163);
const QPoint kAddTask(1721, 76);
const QPoint kName(992, 307);
const QPoint kDestination(968, 632);
const QPoint kOk(1005, 690);
const QRect kNameCell(350, 135, 60, 12);

QImage screen(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
}

// The share of the first row's name cell that is black, as the view paints a task's name.
double blackShare(const QImage& shot)
{
    int on = 0, all = 0;
    for (int y = kNameCell.top(); y <= kNameCell.bottom(); ++y)
        for (int x = kNameCell.left(); x <= kNameCell.right(); ++x) {
            if (!shot.valid(x, y))
                continue;
            ++all;
            const QColor c(shot.pixel(x, y));
            on += c.red() < 16 && c.green() < 16 && c.blue() < 16;
        }
    return all ? double(on) / all : 0;
}

// The recorder "kols.001" in hux's list, its backup service on backupPort.
bool addRecorder(int port, const FakeKolsServer& fake, int backupPort)
{
    QJsonObject info;
    QDeadlineTimer deadline(40000);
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

TEST(HuxKolsBackupGui, TheBackupViewQueuesATaskBuiltInItsDialogAtTheManager)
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
    ASSERT_TRUE(source.isValid() && dir.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { dir };
    // The recorder's files, which its backup service serves once the manager starts the task.
    for (int i = 0; i < 2; ++i) {
        QByteArray bytes;
        for (int k = 0; k < 40000 + i * 333; ++k)
            bytes.append(char((k * 7 + i) & 0xff));
        const QString name = QStringLiteral("rec%1.vsd").arg(i);
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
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
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(addRecorder(port, fake, backupPort)) << hux.texts().join('\n').toStdString();
    const int eventSocket = waitForEventLogin(fake, 30000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();
    // The recorder's two cameras.
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    io.init(&app);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema
        = QStringLiteral("<device><types><type id=\"video\" name=\"Cameras\" liveMask=\"11\">"
                         "<item number=\"0\" name=\"Gate\"/><item number=\"1\" name=\"Yard\"/>"
                         "</type></types></device>");
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);
    QThread::msleep(2000);

    bool administrator = false;
    for (int attempt = 0; attempt < 5 && !administrator; ++attempt)
        administrator = hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator);
    ASSERT_TRUE(administrator);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(hand::click(display, kConfiguration));
        QThread::msleep(1500);
        ASSERT_TRUE(hand::click(display, kVideoBackup));
        QThread::msleep(1500);
        ASSERT_TRUE(hand::click(display, kAddTask));
        opened = hand::waitForWindow(display, "Add backup task", 5000);
    }
    ASSERT_TRUE(opened) << (screen(openbox).save(dir.path() + "/open.png"), dir.path().toStdString());
    QThread::msleep(1000);
    const QString destination = dir.path() + "/backups/depot";
    ASSERT_TRUE(hand::click(display, kName));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "Depot" }));
    ASSERT_TRUE(hand::click(display, kDestination));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", destination }));
    screen(openbox).save(dir.path() + "/dialog.png");
    ASSERT_TRUE(hand::click(display, kOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add backup task")) << dir.path().toStdString();

    EXPECT_TRUE(QFileInfo(destination).isDir()) << "made with its parents";

    // The manager holds the task as the dialog built it.
    int http = 0;
    QJsonObject state;
    QDeadlineTimer queued(30000);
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
    QDeadlineTimer shown(20000);
    do {
        shot = screen(openbox);
    } while (blackShare(shot) < 0.5 && !shown.hasExpired());
    shot.save(dir.path() + "/queued.png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/kolsbackup-queued.png");
    EXPECT_GE(blackShare(shot), 0.5) << dir.path().toStdString();
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}
