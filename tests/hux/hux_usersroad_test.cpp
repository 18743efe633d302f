// The users road through a real hux logged in to the fake central server as its administrator. The
// server announces its users object with the view "UserManagerView", so the administrator's
// configuration tree has a "Users" entry; there the group "Operators" is added with live video by
// default and "User" access to one passive server, then the user "anna" in it. Both reach the fake
// users object (the user with the md5sum of the typed password, the group with its rights and
// device); the screenshot shows the new rows, and after a restart they come back from the fake.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakeusersobject.h"
#include "users/qusermessages.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

const char* const kSchema = R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="11" archMask="11">
    <item number="0" name="Gate"/><item number="1" name="Yard"/></type>
  <type id="audio" name="Audio" liveMask="1" archMask="1"><item number="0" name="Mic"/></type>
</types></device>)";

const QString kPassword = QStringLiteral("Lynx-42 tree");

// Beside the desk's places: the central server's "Users" row (its tree's first); in the users view the
// "Users" tab and the Add button under either table.
const QPoint kUsersRow(40, 125);
const QPoint kUsersTab(393, 80);
const QPoint kGroupsTab(525, 80);
const QPoint kAddGroup(407, 1039);
const QPoint kAddUser(403, 1017);
// "Group Configuration": the name field, the "Default access rights for this group" and "Access
// rights" tabs, the "Live video" check box of the first, the passive server's row and its check box
// in the second, OK.
const QPoint kGroupName(1048, 218);
const QPoint kDefaultRightsTab(839, 171);
const QPoint kAccessRightsTab(1055, 171);
const QPoint kLiveVideo(577, 206);
const QPoint kServerRow(652, 263);
const QPoint kServerBox(605, 263);
const QPoint kGroupOk(1222, 828);
// "User Configuration": login, password, confirmation, OK.
const QPoint kLogin(828, 352);
const QPoint kPasswordField(828, 435);
const QPoint kConfirmField(828, 467);
const QPoint kUserOk(1233, 682);
// The first row of either table: its Name cell and, in the users table, its Group cell; the second
// row, which stays empty.
const QRect kFirstName(378, 178, 50, 14);
const QRect kFirstGroup(452, 178, 70, 14);
const QRect kSecondRow(378, 202, 200, 14);

bool rowShown(const QImage& shot) { return hasLightText(shot, kFirstName) && !hasLightText(shot, kSecondRow); }

// What coreutils' md5sum makes of the text's UTF-8 bytes.
QString md5sum(const QString& text)
{
    QProcess tool;
    tool.start(QStringLiteral("md5sum"), QStringList());
    if (!tool.waitForStarted(5000))
        return QString();
    tool.write(text.toUtf8());
    tool.closeWriteChannel();
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return QString();
    return QString::fromLatin1(tool.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// Administrator mode from the application menu (no password is set), then the configuration,
// whose entry "Users" of the central server opens the user manager: it is open once the fake users
// object was asked for the group list once more than before.
::testing::AssertionResult openUserManager(const QString& display, WindowManagerProcess& openbox, FakeUsersObject& users)
{
    const int before = users.received().count("UserGetGroupList");
    const auto opened = [&] {
        QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
        while (users.received().count("UserGetGroupList") <= before && !deadline.hasExpired())
            QThread::msleep(50);
        return users.received().count("UserGetGroupList") > before;
    };
    // The menu may not open while the window is still being laid out after the start.
    const bool administrator = enterAdministrator(display);
    if (!administrator)
        return ::testing::AssertionFailure() << "no application menu";
    bool seenNoList = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!click(display, kConfiguration))
            return ::testing::AssertionFailure() << "no click";
        if (opened())
            return ::testing::AssertionSuccess();
        // The configuration shows another device (the workstation's, after a restart): the
        // central server is the chooser's first entry, its "Users" the tree's first row. Its list
        // opens over the chooser with the current entry, below the central server's, marked.
        const auto listed = [](const QImage& s) {
            return s.valid(kListedCurrent) && QColor(s.pixel(kListedCurrent)).hsvSaturation() > 80;
        };
        // On a loaded machine the view may still be opening when the chooser is clicked, and no
        // list comes: the next attempt starts again from the configuration tab.
        if (!click(display, kDeviceChooser) || !listed(waitForShot(openbox, listed, 5000))) {
            keepShot(screen(openbox), "users", "nolist");
            seenNoList = true;
            continue;
        }
        if (!click(display, kCentralDevice) || !click(display, kUsersRow))
            return ::testing::AssertionFailure() << "no click";
        if (opened())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no user manager" << (seenNoList ? " (no device list)" : "");
}

} // namespace

TEST(HuxUsersRoad, TheAdministratorAddsAGroupAndAUserThatComeBackAfterARestart)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("md5sum").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox and md5sum are needed";
    FakeCentralServer central;
    // The central server knows the user family and serves its users object, announced as the
    // configuration entry "Users".
    registerUserMessages(central.app()->ioManager());
    central.addDeviceObject(
        QStringLiteral("object.users.manager"), QStringLiteral("UserManagerView"), QStringLiteral("Users"));
    FakeUsersObject users(central.app()->mainThread());
    users.setDefaultRights({ "video", "audio" }, { "Live video", "Live sound" });
    ASSERT_TRUE(users.bind(central.app()->objects(), QStringLiteral("object.users.manager..centralServer")));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    ASSERT_EQ(central.addGroup("group.g1", "group.root", "Depot"), IfCmdBase::Success);
    QDvrInfo info;
    info.dvrId = QStringLiteral("rec1");
    info.name = QStringLiteral("North gate");
    info.type = 1;
    info.address = QStringLiteral("10.9.9.9");
    info.port = 7000;
    info.schema = QString::fromLatin1(kSchema);
    ASSERT_EQ(central.addServer("group.g1", info), IfCmdBase::Success);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The screenshots go with the road's own folder: roads run side by side.
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(waitForLogins(central, 1));
        ASSERT_TRUE(openUserManager(display, openbox, users)) << (screen(openbox).save(keep + "/open.png"), "");
        EXPECT_FALSE(rowShown(screen(openbox))) << "no group yet";

        // The group: its name, live video by default, the passive server checked ("User" access,
        // stored as the group's default rights there).
        ASSERT_TRUE(click(display, kAddGroup));
        ASSERT_TRUE(hand::waitForWindow(display, "Group Configuration"));
        ASSERT_TRUE(click(display, kGroupName));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Operators" }));
        ASSERT_TRUE(click(display, kDefaultRightsTab));
        ASSERT_TRUE(click(display, kLiveVideo));
        ASSERT_TRUE(click(display, kAccessRightsTab));
        ASSERT_TRUE(click(display, kServerRow));
        ASSERT_TRUE(click(display, kServerBox));
        screen(openbox).save(keep + "/group.png");
        ASSERT_TRUE(click(display, kGroupOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Group Configuration"));
        const QMap<qint64, QUserGroupData> groups = users.groups();
        ASSERT_EQ(groups.size(), 1);
        const QUserGroupData group = groups.first();
        EXPECT_EQ(group.id, 1) << "the first id of an empty list";
        EXPECT_EQ(group.name, "Operators");
        EXPECT_EQ(group.defaultRights, QStringList { "video" });
        ASSERT_EQ(group.devices.size(), 1);
        EXPECT_EQ(group.devices[0].device, "rec1");
        EXPECT_FALSE(group.devices[0].admin);
        EXPECT_TRUE(group.devices[0].defaultRights);
        EXPECT_TRUE(rowShown(waitForShot(openbox, rowShown))) << "the group's row";

        // The user: login and password twice; the group is the only one.
        bool asked = false;
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            ASSERT_TRUE(click(display, kUsersTab));
            ASSERT_TRUE(click(display, kAddUser));
            asked = hand::waitForWindow(display, "User Configuration", 5000);
        }
        ASSERT_TRUE(asked) << (screen(openbox).save(keep + "/user.png"), "");
        ASSERT_TRUE(click(display, kLogin));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "anna" }));
        ASSERT_TRUE(click(display, kPasswordField));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", kPassword }));
        ASSERT_TRUE(click(display, kConfirmField));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", kPassword }));
        ASSERT_TRUE(click(display, kUserOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, "User Configuration"));
        const QUserData anna = users.users().value("anna");
        EXPECT_EQ(anna.login, "anna");
        EXPECT_EQ(anna.groupId, group.id);
        const QString digest = md5sum(kPassword);
        ASSERT_EQ(digest.size(), 32);
        EXPECT_EQ(anna.passwordMd5, digest);

        // The users table shows her row with the group's name.
        const QImage shot = waitForShot(
            openbox, [](const QImage& s) { return rowShown(s) && hasLightText(s, kFirstGroup); });
        shot.save(keep + "/users.png");
        EXPECT_TRUE(rowShown(shot) && hasLightText(shot, kFirstGroup)) << "anna in Operators";

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        for (const QString& text : hux.texts()) {
            EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
            EXPECT_FALSE(text.contains(digest)) << text.toStdString();
        }
    }
    {
        // Restarted: the manager reads both lists from the fake again; the group's and the user's
        // rows are back on their tabs.
        // The runner's folder keeps the settings; its constructor put the local profile first again.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        const int listsBefore = users.received().count("UserGetUserList");
        const int logins = central.authorizeCalls();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(waitForLogins(central, logins + 1));
        ASSERT_TRUE(openUserManager(display, openbox, users)) << (screen(openbox).save(keep + "/again.png"), "");
        EXPECT_GT(users.received().count("UserGetUserList"), listsBefore);
        ASSERT_TRUE(click(display, kGroupsTab));
        const QImage groupsShot = waitForShot(openbox, rowShown);
        groupsShot.save(keep + "/groups-again.png");
        EXPECT_TRUE(rowShown(groupsShot)) << "Operators again";
        ASSERT_TRUE(click(display, kUsersTab));
        const QImage usersShot = waitForShot(
            openbox, [](const QImage& s) { return rowShown(s) && hasLightText(s, kFirstGroup); });
        usersShot.save(keep + "/users-again.png");
        EXPECT_TRUE(rowShown(usersShot) && hasLightText(usersShot, kFirstGroup)) << "anna again";
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
