// The recorder's user accounts through the real hux: the fake recorder is added to hux's server
// list and logs in; its schema names its users object with the "KolsUsersView" view; hux mirrors
// the object, and KolsGetUsers and KolsSetUsers (registered by the users GUI plugin) posted to
// hux's HTTP API cross the recorder's command socket to the fake's users object, which keeps the
// list. The second road does the same through the view in the configuration, by hand.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakekolsusers.h"

namespace {

QKolsUser account(const QString& login, bool admin)
{
    QKolsUser u;
    u.login = login;
    u.password = QStringLiteral("pw-") + login;
    u.admin = admin;
    u.liveCamMask = admin ? -1 : 0x3;
    u.specialRightsMask = admin ? -1 : 0x10;
    u.timeAccess.fill(-1);
    u.ipAddressList = QStringList { QStringLiteral("10.1.1.1") };
    return u;
}

// A command to the users object of device "kols.001" through hux's HTTP API; the answer as JSON.
QJsonObject usersCall(int port, const QString& command, const QJsonObject& body, int* http)
{
    QByteArray answer;
    *http = apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.users&device=kols.001"),
        command, QJsonDocument(body).toJson(QJsonDocument::Compact), &answer);
    return QJsonDocument::fromJson(answer).object();
}

} // namespace

TEST(HuxKolsUsers, TheRecordersAccountsAreReadAndReplacedThroughTheMirroredUsersObject)
{
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 3 } });
    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true), account("guard", false) }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Depot"), hux_test::scaledDeadline(40000)))
        << hux.texts().join('\n').toStdString();
    const int eventSocket = waitForEventLogin(fake, 30000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, eventSocket);

    // The recorder's schema names its users object; hux mirrors it as "object.users..kols.001".
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    registerKolsUsersMessages(&io);
    io.init(&app);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema = FakeKolsUsers::schema();
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);

    int http = 0;
    QJsonObject listed;
    QDeadlineTimer mirrored = hux_test::scaledDeadline(30000);
    do {
        listed = usersCall(port, "KolsGetUsers", QJsonObject(), &http);
        if (http != 200)
            QThread::msleep(100);
    } while (http != 200 && !mirrored.hasExpired());
    ASSERT_EQ(http, 200) << QJsonDocument(listed).toJson().toStdString();
    QKolsGetUsersRes read;
    ASSERT_TRUE(fromJson(listed, read)) << QJsonDocument(listed).toJson().toStdString();
    ASSERT_EQ(read.users.size(), 2);
    EXPECT_EQ(read.users[1].login, "guard");
    EXPECT_EQ(read.users[1].liveCamMask, 0x3);
    EXPECT_EQ(read.users[0].specialRightsMask, -1);

    // A new account beside the two: the recorder keeps exactly the list it was sent.
    QKolsSetUsersReq set;
    set.users = read.users;
    set.users << account("night", false);
    usersCall(port, "KolsSetUsers", toJson(set), &http);
    ASSERT_EQ(http, 200);
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 1);
    ASSERT_EQ(kept.users.size(), 3);
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[2]), QBinIoWriter::toBytes(account("night", false)));
    const QJsonObject again = usersCall(port, "KolsGetUsers", QJsonObject(), &http);
    ASSERT_EQ(http, 200);
    EXPECT_EQ(again.value("users").toArray().size(), 3);

    // No account password reaches hux's log.
    for (const QString& line : hux.texts())
        for (const char* secret : { "pw-admin", "pw-guard", "pw-night" })
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}

namespace {

namespace desk = huxcentraldesk;
namespace hand = huxcolourdesk::hand;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

// Places on the 1920 x 1080 screen of the maximised window: the rows of the configuration's device
// chooser (its list opens with the current row over the box: the workstation above the recorder
// once the recorder is chosen, the recorder below the workstation), the first row of the chosen
// device's tree (the recorder's "User accounts", the workstation's "General settings"); in the
// accounts view "Add user" and the user list's second and third rows. The chooser and Apply are the
// desk's.
const QPoint kWorkstationRow(82, 46);
const QPoint kRecorderRow(82, 88);
const QPoint kUserAccounts(86, 128);
const QPoint kAddUser(438, 975);
const QRect kSecondUser(372, 115, 70, 12);
const QRect kThirdUser(372, 133, 70, 12);

// The ids of the shown "Add user" windows.
QByteArrayList addUserWindows(const QString& display)
{
    QByteArray ids;
    xdotool(display, { "search", "--onlyvisible", "--name", "Add user" }, &ids);
    return ids.trimmed().split('\n');
}

// Types the text into the shown "Add user" question and presses Return; true once that question has
// gone, so that the next text is not typed into it (the three questions share their title).
bool answer(const QString& display, const QString& text)
{
    if (!hand::waitForWindow(display, "Add user")
        || !xdotool(display,
            { "search", "--sync", "--onlyvisible", "--name", "Add user", "windowactivate", "--sync" }))
        return false;
    const QByteArray asked = addUserWindows(display).value(0);
    if (asked.isEmpty() || !xdotool(display, { "type", "--delay", "40", text })
        || !xdotool(display, { "key", "Return" }))
        return false;
    QDeadlineTimer taken = hux_test::scaledDeadline(10000);
    while (addUserWindows(display).contains(asked) && !taken.hasExpired())
        QThread::msleep(100);
    return !addUserWindows(display).contains(asked);
}

// A device chosen in the configuration's device chooser by its row, once the chooser's list lies
// over it (a list opened late took the click on a loaded program), then the first page of its tree.
bool chooseDevice(const QString& display, QPoint row)
{
    return hand::chooseFromMenu(display, desk::kDeviceChooser, row) && (hux_test::scaledPause(1500), true)
        && desk::click(display, kUserAccounts);
}

// The recorder chosen in the configuration's device chooser and its accounts view opened: the view
// is made anew and reads the recorder's list.
bool openAccounts(const QString& display) { return chooseDevice(display, kRecorderRow); }

} // namespace

// The administrator opens the recorder's "User accounts" in the configuration (the recorder offered
// in the device chooser by the name its schema gives), adds a user with login and password twice and
// applies; the recorder keeps the new account. The view is closed (the workstation chosen instead)
// and opened again, and lists the user the recorder kept.
TEST(HuxKolsUsersGui, AUserAddedAndAppliedInTheAccountsViewIsKeptByTheRecorderAndShownAgain)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 3 } });
    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true), account("guard", false) }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { dir };
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1", "-debug.Hux.testConfig", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Depot"), hux_test::scaledDeadline(40000)))
        << hux.texts().join('\n').toStdString();
    const int eventSocket = waitForEventLogin(fake, 30000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, eventSocket);
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    registerKolsUsersMessages(&io);
    io.init(&app);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema = FakeKolsUsers::schema();
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);
    int http = 0;
    ASSERT_TRUE(desk::waitFor(
        [&] {
            usersCall(port, "KolsGetUsers", QJsonObject(), &http);
            return http == 200;
        },
        30000));

    ASSERT_TRUE(desk::enterAdministrator(display));
    ASSERT_TRUE(desk::click(display, desk::kConfiguration));
    hux_test::scaledPause(2000);
    ASSERT_TRUE(openAccounts(display));
    QImage shot
        = desk::waitForShot(openbox, [](const QImage& s) { return desk::hasLightText(s, kSecondUser); });
    desk::keepShot(shot, "kolsusers", "accounts", dir.path());
    ASSERT_TRUE(desk::hasLightText(shot, kSecondUser)) << "the recorder's list, " << dir.path().toStdString();
    ASSERT_FALSE(desk::hasLightText(shot, kThirdUser)) << "two accounts listed, " << dir.path().toStdString();

    // A third account: its login, its password twice.
    ASSERT_TRUE(desk::click(display, kAddUser));
    ASSERT_TRUE(answer(display, "night"));
    ASSERT_TRUE(answer(display, "Night-7pass"));
    ASSERT_TRUE(answer(display, "Night-7pass"));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add user")) << dir.path().toStdString();
    shot = desk::waitForShot(openbox, [](const QImage& s) { return desk::hasLightText(s, kThirdUser); });
    desk::keepShot(shot, "kolsusers", "added", dir.path());
    ASSERT_TRUE(desk::hasLightText(shot, kThirdUser)) << dir.path().toStdString();
    EXPECT_EQ(FakeKolsUsers::users(fake).sets, 0) << "nothing is sent before Apply";

    ASSERT_TRUE(desk::click(display, desk::kApply));
    FakeKolsUsers::Snapshot kept;
    ASSERT_TRUE(desk::waitFor(
        [&] {
            kept = FakeKolsUsers::users(fake);
            return kept.sets >= 1;
        },
        20000))
        << dir.path().toStdString();
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 1);
    ASSERT_EQ(kept.users.size(), 3);
    // The two shown accounts go back as they were read; the new one as a new account is made.
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[0]), QBinIoWriter::toBytes(account("admin", true)));
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[1]), QBinIoWriter::toBytes(account("guard", false)));
    EXPECT_EQ(kept.users[2].login, "night");
    EXPECT_EQ(kept.users[2].password, "Night-7pass");
    EXPECT_FALSE(kept.users[2].admin);
    EXPECT_EQ(kept.users[2].liveCamMask, -1);
    EXPECT_EQ(kept.users[2].specialRightsMask, 0);

    // Closed: the workstation's "General settings" page in its place (the first row of its tree,
    // where the recorder's "User accounts" was); then the recorder's accounts again.
    ASSERT_TRUE(chooseDevice(display, kWorkstationRow));
    shot = desk::waitForShot(openbox, [](const QImage& s) { return !desk::hasLightText(s, kThirdUser); });
    ASSERT_FALSE(desk::hasLightText(shot, kThirdUser))
        << (desk::keepShot(shot, "kolsusers", "closed", dir.path()), "");
    ASSERT_TRUE(openAccounts(display));
    shot = desk::waitForShot(openbox, [](const QImage& s) { return desk::hasLightText(s, kThirdUser); });
    desk::keepShot(shot, "kolsusers", "reopened", dir.path());
    EXPECT_TRUE(desk::hasLightText(shot, kThirdUser)) << dir.path().toStdString();
    EXPECT_EQ(FakeKolsUsers::users(fake).sets, 1);

    // The password reached no log line.
    for (const QString& line : hux.texts())
        EXPECT_FALSE(line.contains("Night-7pass")) << line.toStdString();
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}
