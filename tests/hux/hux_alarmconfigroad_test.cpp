// The alarms configuration page through a real hux logged in to the fake central server, whose
// alarm engine serves "object.alarms": window n0 shows the page by its view name. Its first tab
// lists the four causes; binding "Input activated" to the engine's alarm "Fire" sends
// DvrAlarmSetAction. On "Defined alarm list" a new definition is added through its dialog (name,
// message, "Warning", two typed users, 3 min, a check list of two actions, a sound file): the engine
// holds it and the list shows its row with the warning icon; it is edited and, after a "Yes",
// removed again. A status name added on the third tab reaches the engine. After a restart of hux
// the list, the names and the binding are read back from the engine and shown as before.

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"
#include "huxcentraldesk.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace {

namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

const QString kPage = QStringLiteral("ConfigViewSimple.DvrAlarmsConfigView.object.alarms..centralServer");
// The window shows a layout, never a page by itself: a one-cell layout holds the page in its cell,
// as a view name dropped on a cell does.
const QString kLayout = QStringLiteral("layout.grid2x2c4.id000000000000000000000000000000a7");

void storePageLayout(const QString& settingsPath)
{
    const QString group = QString(kLayout).replace('.', '_');
    // The profile's own settings: one file per root group.
    QSettings layout(settingsPath + "/srv/" + group + ".ini", QSettings::IniFormat);
    layout.setValue(group + "/gridDataSize", QSize(1, 1));
    layout.setValue(group + "/gridData", QVariantList { QRect(0, 0, 1, 1) });
    layout.setValue(group + "/view_0", kPage);
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    ini.setValue("windowssrv.window.n0/currView", kLayout);
}

// Places on the 1920 x 1080 screen: the page's "Input activated" combo box and its tabs; on the
// second tab the list's buttons.
const QPoint kInputCombo(509, 240);
const QPoint kInputFire(458, 268);
const QPoint kCausesTab(375, 92);
// The text of the "Input activated" box, inside its frame.
const QRect kInputComboText(415, 232, 150, 16);
const QPoint kListTab(479, 92);
const QPoint kNamesTab(624, 92);
const QPoint kAddAlarm(479, 955);
const QPoint kEditAlarm(735, 955);
const QPoint kRemoveAlarm(992, 955);
const QPoint kFirstAlarmRow(390, 156);
const QPoint kSecondAlarmRow(390, 175);
// The status names' buttons, their list and its fifth row (the first added after the built-in ones).
const QPoint kAddStatus(413, 955);
const QPoint kSaveStatus(668, 955);
const QRect kFifthStatusRow(366, 197, 120, 12);
// The rows' icons and the second row's users.
const QRect kFirstRowIcon(357, 148, 16, 16);
const QRect kSecondRowIcon(357, 167, 16, 16);
const QRect kSecondRowUsers(560, 168, 120, 14);

bool isWarningYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 90; }
bool isCriticalRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }

// Text of the dark style in white (neither the selection's orange nor a disabled row's grey).
int whitePixels(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            count += qRed(c) > 190 && qGreen(c) > 190 && qBlue(c) > 190 ? 1 : 0;
        }
    return count;
}

int iconPixels(const QImage& shot, const QRect& rect, bool (*is)(QRgb))
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && is(shot.pixel(x, y)) ? 1 : 0;
    return count;
}

// Places in the definition's dialog, from its top left corner as xdotool gives it: the basic tab's
// name, message and severity fields, the other two tabs, OK.
const QPoint kNameField(260, 40);
const QPoint kMessageField(260, 140);
const QPoint kSeverityCombo(260, 252);
const QPoint kAdvancedTab(245, 4);
const QPoint kActionsTab(368, 4);
const QPoint kDialogOk(316, 294);
const QPoint kWarningEntry(122, 230); // the severity list opened over the box
const QPoint kAddUser(367, 213);
const QPoint kExpirySpin(240, 246);
const QPoint kActionCombo(130, 218);
const QPoint kAddAction(234, 218);
const QPoint kSoundField(238, 251);

// Activates the window of that title and waits until it is the active one.
bool activate(const QString& display, const QString& title)
{
    return huxcentraldesk::waitFor([&] {
        huxdesktop::xdotool(display, { "search", "--onlyvisible", "--name", title, "windowactivate", "--sync" });
        QByteArray active;
        return huxdesktop::xdotool(display, { "getactivewindow", "getwindowname" }, &active)
            && active.trimmed() == title.toUtf8();
    }, 10000);
}

std::string texts(HuxRun& hux) { return hux.runTexts().join("\n").right(8000).toStdString(); }

QDvrAlarmCause inputCause()
{
    QDvrAlarmCause cause;
    cause.eventType = 40;
    cause.sourceType = QStringLiteral("input");
    return cause;
}

} // namespace

TEST(HuxAlarmConfigRoad, TheConfigurationPageBindsDefinesAndNamesAndReadsItAllBackAfterARestart)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, imagemagick and xdotool are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure()
        {
            dir.setAutoRemove(!::testing::Test::HasFailure());
            if (::testing::Test::HasFailure())
                std::fprintf(stderr, "the road's folder is kept: %s\n", qPrintable(dir.path()));
        }
    } keep { folder };
    const QString shots = folder.path();
    const QString sound = folder.filePath("door.wav");

    FakeCentralServer central;
    registerDvrAlarmMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.alarms"));
    FakeAlarmObject engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.bind());
    QDvrAlarmConfiguration fire;
    fire.id = QStringLiteral("a1");
    fire.name = QStringLiteral("Fire");
    fire.message = QStringLiteral("Smoke in the hall");
    fire.severity = 3;
    engine.setConfigurations({ fire });
    engine.setStatusNames({ { 0, "New" }, { 1, "Being handled" }, { 2, "Handled" }, { 3, "Closed" } });
    // The new definition's sound, which the program fetches once the engine lists it.
    engine.setSound(sound, QByteArray("RIFF\0\0\0\0WAVE", 12));
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path() + "/run");
    storePageLayout(hux.settingsPath());
    std::unique_ptr<huxdesktop::WindowManagerProcess> openbox;
    ASSERT_TRUE(startOnDesk(hux, central, &openbox));
    const QString display = hux.display();
    ASSERT_TRUE(waitFor([&] { return engine.calls("DvrAlarmGetAction") >= 4; }, 60000))
        << engine.calls("DvrAlarmGetAction") << "\n"
        << texts(hux);
    QThread::msleep(3000);
    keepShot(screen(*openbox), "alarmconfig", "page", shots);

    // "Input activated" bound to "Fire" from the combo box's list.
    ASSERT_TRUE(click(display, kInputCombo));
    QThread::msleep(800);
    keepShot(screen(*openbox), "alarmconfig", "comboopen", shots);
    ASSERT_TRUE(click(display, kInputFire));
    EXPECT_TRUE(waitFor([&] { return engine.binding(inputCause()) == fire.id; }, 20000))
        << engine.binding(inputCause()).toStdString();
    keepShot(screen(*openbox), "alarmconfig", "bound", shots);

    // "Defined alarm list", "Add alarm": the definition's dialog.
    ASSERT_TRUE(click(display, kListTab));
    QThread::msleep(800);
    keepShot(screen(*openbox), "alarmconfig", "list", shots);
    ASSERT_TRUE(click(display, kAddAlarm));
    // The fake has no users object: the query's failure is shown, and users are typed.
    ASSERT_TRUE(hand::waitForWindow(display, "UserGetUsersWithRight", 20000))
        << (keepShot(screen(*openbox), "alarmconfig", "nousersbox", shots), "");
    ASSERT_TRUE(huxdesktop::xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "UserGetUsersWithRight",
        "windowactivate", "--sync", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Alarm Configuration", 20000))
        << (keepShot(screen(*openbox), "alarmconfig", "nodialog", shots), "");
    const QRect dialog = hand::settledWindowPlace(display, "Alarm Configuration");
    std::fprintf(stderr, "dialog at %d,%d %dx%d\n", dialog.x(), dialog.y(), dialog.width(), dialog.height());
    keepShot(screen(*openbox), "alarmconfig", "dialog", shots);
    // Each click is given time to land: on a loaded machine a tab shows its page late.
    const auto inDialog = [&](QPoint offset) {
        const bool clicked = click(display, dialog.topLeft() + offset);
        QThread::msleep(700);
        return clicked;
    };
    const auto type = [&](const QString& text) {
        return huxdesktop::xdotool(display, { "type", "--delay", "30", text });
    };
    ASSERT_TRUE(activate(display, "Alarm Configuration"));
    ASSERT_TRUE(inDialog(kNameField) && type("Door forced"));
    ASSERT_TRUE(inDialog(kMessageField) && type("The back door was forced"));
    ASSERT_TRUE(inDialog(kSeverityCombo));
    QThread::msleep(800);
    ASSERT_TRUE(inDialog(kWarningEntry));
    // Two users typed into the prompt that stands in for the missing user list.
    ASSERT_TRUE(inDialog(kAdvancedTab));
    for (const QString& user : { QStringLiteral("anna"), QStringLiteral("ben") }) {
        ASSERT_TRUE(inDialog(kAddUser));
        ASSERT_TRUE(hand::waitForWindow(display, "Add user", 10000))
            << (keepShot(screen(*openbox), "alarmconfig", "nouserprompt", shots), "");
        // Typed only once the prompt is the active window: keys that reach the definition dialog
        // instead would end it with its OK.
        ASSERT_TRUE(activate(display, "Add user")) << (keepShot(screen(*openbox), "alarmconfig", "userprompt", shots), "");
        ASSERT_TRUE(type(user));
        ASSERT_TRUE(activate(display, "Add user") && huxdesktop::xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Add user", 10000))
            << (keepShot(screen(*openbox), "alarmconfig", "userprompt", shots), "");
        ASSERT_TRUE(activate(display, "Alarm Configuration"));
        QThread::msleep(500);
    }
    ASSERT_TRUE(inDialog(kExpirySpin));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "ctrl+a" }) && type("3"));
    keepShot(screen(*openbox), "alarmconfig", "advanced", shots);
    // The check list of two actions typed into the action box, and the sound file.
    ASSERT_TRUE(inDialog(kActionsTab));
    for (const QString& action : { QStringLiteral("Call the guard"), QStringLiteral("Lock the gate") }) {
        ASSERT_TRUE(inDialog(kActionCombo));
        ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "ctrl+a" }) && type(action));
        ASSERT_TRUE(inDialog(kAddAction));
    }
    ASSERT_TRUE(inDialog(kSoundField) && type(sound));
    keepShot(screen(*openbox), "alarmconfig", "actions", shots);
    ASSERT_TRUE(inDialog(kDialogOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Alarm Configuration", 20000))
        << (keepShot(screen(*openbox), "alarmconfig", "notclosed", shots), "");

    // The engine holds the definition as it was entered.
    QDvrAlarmConfiguration added;
    ASSERT_TRUE(waitFor([&] {
        for (const QDvrAlarmConfiguration& c : engine.configurations())
            if (c.id != fire.id)
                added = c;
        return !added.id.isEmpty();
    }, 20000));
    EXPECT_EQ(added.name, QStringLiteral("Door forced"));
    EXPECT_EQ(added.message, QStringLiteral("The back door was forced"));
    EXPECT_EQ(added.severity, 2);
    EXPECT_EQ(added.users, (QStringList { "anna", "ben" }));
    EXPECT_EQ(added.expiresAfter, 180000);
    EXPECT_EQ(added.data.actions, (QStringList { "Call the guard", "Lock the gate" }));
    EXPECT_EQ(added.data.sound, sound);
    EXPECT_TRUE(QRegularExpression("^DvrAlarm[0-9a-f]{32}$").match(added.id).hasMatch()) << added.id.toStdString();
    // Its row, under Fire's, with the warning icon and its severity's and users' texts.
    QImage shot = waitForShot(*openbox, [](const QImage& s) { return iconPixels(s, kSecondRowIcon, isWarningYellow) > 20; });
    keepShot(shot, "alarmconfig", "added", shots);
    EXPECT_GT(iconPixels(shot, kSecondRowIcon, isWarningYellow), 20) << shots.toStdString();
    EXPECT_GT(iconPixels(shot, kFirstRowIcon, isCriticalRed), 20);
    EXPECT_GT(whitePixels(shot, kSecondRowUsers), 10);

    // Edited: the name changed in the dialog reaches the engine under the same id.
    const auto openDialogOn = [&](QPoint row, QPoint button) -> ::testing::AssertionResult {
        if (!click(display, row) || !click(display, button))
            return ::testing::AssertionFailure() << "xdotool failed";
        // The users query's failure box, when it comes, before the dialog.
        waitFor([&] {
            return hand::windowShown(display, "UserGetUsersWithRight") || hand::windowShown(display, "Alarm Configuration");
        }, 20000);
        if (hand::windowShown(display, "UserGetUsersWithRight"))
            huxdesktop::xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "UserGetUsersWithRight",
                "windowactivate", "--sync", "key", "Return" });
        if (!hand::waitForWindow(display, "Alarm Configuration", 20000))
            return ::testing::AssertionFailure() << (keepShot(screen(*openbox), "alarmconfig", "noedit", shots), "no dialog");
        return ::testing::AssertionSuccess();
    };
    const auto renamed = [&] {
        for (const QDvrAlarmConfiguration& c : engine.configurations())
            if (c.id == added.id)
                return c.name == QStringLiteral("Door forced open");
        return false;
    };
    // On a loaded machine the dialog now and then closes before the name is typed (a key meant
    // for the users box reaches it): the edit is then made again.
    for (int attempt = 0; attempt < 3 && !renamed(); ++attempt) {
        if (hand::windowShown(display, "Alarm Configuration"))
            huxdesktop::xdotool(display, { "search", "--onlyvisible", "--name", "Alarm Configuration", "windowactivate",
                "--sync", "key", "Escape" });
        hand::waitForWindowGone(display, "Alarm Configuration", 5000);
        if (!openDialogOn(kSecondAlarmRow, kEditAlarm))
            continue;
        const QRect edited = hand::settledWindowPlace(display, "Alarm Configuration");
        QThread::msleep(700);
        if (!activate(display, "Alarm Configuration") || !click(display, edited.topLeft() + kNameField))
            continue;
        QThread::msleep(700);
        huxdesktop::xdotool(display, { "key", "ctrl+a" });
        type("Door forced open");
        QThread::msleep(500);
        keepShot(screen(*openbox), "alarmconfig", QStringLiteral("editing%1").arg(attempt), shots);
        if (activate(display, "Alarm Configuration") && click(display, edited.topLeft() + kDialogOk))
            hand::waitForWindowGone(display, "Alarm Configuration", 20000);
        waitFor(renamed, 10000);
    }
    ASSERT_TRUE(renamed());
    ASSERT_FALSE(hand::windowShown(display, "Alarm Configuration"));
    EXPECT_EQ(engine.configurations().size(), 2);

    // A status name added on the third tab and saved.
    ASSERT_TRUE(click(display, kNamesTab));
    QThread::msleep(800);
    keepShot(screen(*openbox), "alarmconfig", "names", shots);
    ASSERT_TRUE(click(display, kAddStatus));
    QThread::msleep(500);
    ASSERT_TRUE(type("Checked by the guard"));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(click(display, kSaveStatus));
    ASSERT_TRUE(waitFor([&] {
        for (const QDvrAlarmStatusName& n : engine.statusNames())
            if (n.id == 4 && n.name == QStringLiteral("Checked by the guard"))
                return true;
        return false;
    }, 20000)) << (keepShot(screen(*openbox), "alarmconfig", "namenotsaved", shots), engine.statusNames().size());
    EXPECT_EQ(engine.statusNames().size(), 5);
    shot = waitForShot(*openbox, [](const QImage& s) { return whitePixels(s, kFifthStatusRow) > 20; });
    keepShot(shot, "alarmconfig", "named", shots);
    EXPECT_GT(whitePixels(shot, kFifthStatusRow), 20);
    // The binding's box as it shows "Fire", to be compared after the restart.
    ASSERT_TRUE(click(display, kCausesTab));
    QThread::msleep(1000);
    const QImage bindingBefore = screen(*openbox).copy(kInputComboText);
    EXPECT_GT(iconPixels(bindingBefore, bindingBefore.rect(), isCriticalRed), 10) << "Fire's icon in the box";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);

    // A new start: the page reads the list, the names and the binding back from the engine.
    const int lists = engine.calls("DvrAlarmGetConfigList");
    const int names = engine.calls("DvrAlarmGetStatusNames");
    HuxRun again(QStringLiteral(HUX_BINARY), folder.path() + "/run");
    ASSERT_TRUE(startOnDesk(again, central, &openbox, 2));
    const QString display2 = again.display();
    ASSERT_TRUE(waitFor([&] {
        return engine.calls("DvrAlarmGetConfigList") > lists && engine.calls("DvrAlarmGetStatusNames") > names;
    }, 60000)) << texts(again);
    shot = waitForShot(*openbox, [&](const QImage& s) { return s.copy(kInputComboText) == bindingBefore; }, 30000);
    keepShot(shot, "alarmconfig", "restarted", shots);
    EXPECT_EQ(shot.copy(kInputComboText), bindingBefore) << "the box shows Fire again";
    EXPECT_EQ(engine.binding(inputCause()), fire.id);
    ASSERT_TRUE(click(display2, kListTab));
    shot = waitForShot(*openbox, [](const QImage& s) { return iconPixels(s, kSecondRowIcon, isWarningYellow) > 20; });
    keepShot(shot, "alarmconfig", "listagain", shots);
    EXPECT_GT(iconPixels(shot, kFirstRowIcon, isCriticalRed), 20);
    EXPECT_GT(iconPixels(shot, kSecondRowIcon, isWarningYellow), 20);
    EXPECT_GT(whitePixels(shot, kSecondRowUsers), 10);
    ASSERT_TRUE(click(display2, kNamesTab));
    shot = waitForShot(*openbox, [](const QImage& s) { return whitePixels(s, kFifthStatusRow) > 20; });
    keepShot(shot, "alarmconfig", "namesagain", shots);
    EXPECT_GT(whitePixels(shot, kFifthStatusRow), 20);

    // Removed after a Yes: the engine keeps Fire alone and the row goes.
    ASSERT_TRUE(click(display2, kListTab));
    QThread::msleep(800);
    ASSERT_TRUE(click(display2, kSecondAlarmRow) && click(display2, kRemoveAlarm));
    ASSERT_TRUE(hand::waitForWindow(display2, "Remove alarm", 20000))
        << (keepShot(screen(*openbox), "alarmconfig", "noquestion", shots), "");
    ASSERT_TRUE(huxdesktop::xdotool(display2, { "search", "--sync", "--onlyvisible", "--name", "Remove alarm",
        "windowactivate", "--sync", "sleep", "0.5", "key", "Return" }));
    EXPECT_TRUE(waitFor([&] { return engine.configurations().size() == 1; }, 20000));
    EXPECT_EQ(engine.configurations().value(0).id, fire.id);
    shot = waitForShot(*openbox, [](const QImage& s) { return iconPixels(s, kSecondRowIcon, isWarningYellow) == 0; });
    keepShot(shot, "alarmconfig", "removed", shots);
    EXPECT_EQ(iconPixels(shot, kSecondRowIcon, isWarningYellow), 0);
    EXPECT_GT(iconPixels(shot, kFirstRowIcon, isCriticalRed), 20);
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}
