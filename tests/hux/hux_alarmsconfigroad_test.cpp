// The alarms configuration page through a real hux logged in to the fake central server as its
// administrator. The server announces its alarm engine "object.alarms" with the page
// "DvrAlarmsConfigView", so the configuration tree has an "Alarms" entry. The page asks the engine
// for the four installation-wide causes, and binding "Fire" to "Input activated" sends
// DvrAlarmSetAction. In "Defined alarm list" a definition is added through its dialog (the users
// query fails, since the server has no users object, so the two users are typed), stored on the
// engine and listed with the "warning" icon; it is edited and then removed (Yes), each reaching the
// engine. A status name added on the third tab is saved to the engine. After a restart the page shows
// the binding, the list and the names again from the engine.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// The page on the maximised 1920 x 1080 window, right of the configuration tree: its last two tabs;
// on "Alarms" the four combo boxes (the second one's face without its frame, and the first one's);
// on "Defined alarm list" the list and its three buttons; on "Alarm status names" the list's fourth
// and fifth rows and the buttons "Add item" and "Save changes".
const QPoint kListTab(479, 76);
const QPoint kNamesTab(624, 76);
const QVector<QPoint> kCauseCombos { { 509, 167 }, { 509, 224 }, { 509, 278 }, { 509, 332 } };
const QRect kInputComboFace(422, 216, 170, 16);
const QRect kSystemComboFace(422, 159, 170, 16);
const QRect kList(354, 128, 768, 820);
const QRect kFirstListRow(354, 132, 400, 16);
const QRect kSecondListRow(354, 154, 400, 16);
const QPoint kAddAlarm(479, 967);
const QPoint kEditAlarm(738, 967);
const QPoint kRemoveAlarm(997, 967);
const QRect kFourthName(364, 163, 300, 14);
const QRect kFifthName(364, 180, 300, 14);
const QPoint kAddName(413, 967);
const QPoint kSaveNames(670, 967);

// Where the rectangle's light pixels are, for a failure's message: their count and bounds.
std::string lightAt(const QImage& shot, const QRect& rect)
{
    const QRect bounds = hand::colourBounds(shot, [](const QColor& c) { return isLight(c); }, rect);
    return QStringLiteral("%1 light pixels in %2,%3 %4x%5")
        .arg(lightPixels(shot, rect))
        .arg(bounds.x())
        .arg(bounds.y())
        .arg(bounds.width())
        .arg(bounds.height())
        .toStdString();
}

// Places in the definition dialog, from its top left corner: its last two tabs; on the first the name,
// the message and the severity box; on the second the users' add button and the expiry box; on the
// third the check list's editable box, "Add action" and the sound's field; OK.
const QPoint kAdvancedTab(245, 4);
const QPoint kActionsTab(368, 4);
const QPoint kName(261, 40);
const QPoint kMessage(261, 144);
const QPoint kSeverity(261, 252);
const QPoint kAddUser(367, 213);
const QPoint kExpiry(267, 246);
const QPoint kActionText(122, 218);
const QPoint kAddAction(234, 218);
const QPoint kSound(237, 251);
const QPoint kOk(316, 294);

const QString kDialog = QStringLiteral("Alarm Configuration");

bool type(const QString& display, const QString& text)
{
    return xdotool(display, { "type", "--delay", "30", text });
}

bool selectAllAndType(const QString& display, const QString& text)
{
    return xdotool(display, { "key", "ctrl+a", "sleep", "0.2" }) && type(display, text);
}

// A click at a place of the dialog, given the dialog's top left corner.
bool clickIn(const QString& display, const QRect& dialog, QPoint at)
{
    return click(display, dialog.topLeft() + at);
}

// "Add alarm" or "Edit alarm": the users query fails behind the wait dialog, whose message box is
// closed, and the definition dialog's settled place is returned (empty when it did not come).
QRect openDefinitionDialog(const QString& display, QPoint button)
{
    // A click that came before the tab was shown is taken again.
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        if (!click(display, button))
            return {};
        asked = hand::waitForWindow(display, "UserGetUsersWithRight", 15000);
    }
    if (!asked)
        return {};
    xdotool(display, { "key", "Return" });
    if (!hand::waitForWindowGone(display, "UserGetUsersWithRight") || !hand::waitForWindow(display, kDialog, 20000))
        return {};
    return hand::settledWindowPlace(display, kDialog);
}

// A user typed into the prompt that "Add user" opens while the users' box is empty.
bool addTypedUser(const QString& display, const QRect& dialog, const QString& user)
{
    if (!clickIn(display, dialog, kAddUser) || !hand::waitForWindow(display, "Add user", 10000))
        return false;
    QThread::msleep(300);
    return type(display, user) && xdotool(display, { "key", "Return" }) && hand::waitForWindowGone(display, "Add user");
}

bool addAction(const QString& display, const QRect& dialog, const QString& action)
{
    return clickIn(display, dialog, kActionText) && selectAllAndType(display, action)
        && clickIn(display, dialog, kAddAction);
}

// Opens the page: administrator mode, the configuration's tree and its first row; it is open once
// the engine was asked for the snapshot folder `loads` times.
::testing::AssertionResult openPage(
    const QString& display, const WindowManagerProcess& openbox, const FakeAlarmObject& engine, int loads)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no application menu";
    const auto loaded = [&] { return engine.calls("DvrAlarmGetSnapshotPath") >= loads; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!click(display, kConfiguration))
            return ::testing::AssertionFailure() << "no click";
        if (waitFor(loaded, 10000))
            return ::testing::AssertionSuccess();
        if (!click(display, kFirstRow))
            return ::testing::AssertionFailure() << "no click";
        if (waitFor(loaded, 10000))
            return ::testing::AssertionSuccess();
    }
    keepShot(screen(openbox), "alarmsconfig", "nopage");
    return ::testing::AssertionFailure() << "the page did not load the snapshot folder";
}

QString describeCause(const QDvrAlarmCause& c)
{
    return QStringLiteral("%1/%2/%3/%4").arg(c.eventType).arg(c.dvrId, c.sourceType).arg(c.sourceNumber);
}

QStringList causesAsked(const FakeAlarmObject& engine)
{
    QStringList texts;
    for (const QDvrAlarmCause& c : engine.askedCauses())
        texts << describeCause(c);
    texts.sort();
    return texts;
}

const QStringList kFourCauses { "2///-1", "203//zone/-1", "232//sensor/-1", "40//input/-1" };

std::string jsonText(const QDvrAlarmConfiguration& c)
{
    return QJsonDocument(toJson(c)).toJson(QJsonDocument::Compact).toStdString();
}

bool sameFace(const QImage& a, const QRect& ra, const QImage& b, const QRect& rb)
{
    return a.copy(ra) == b.copy(rb);
}

} // namespace

TEST(HuxAlarmsConfigRoad, CausesDefinitionsAndStatusNamesRoundTripToTheEngineAndComeBackAfterARestart)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerDvrAlarmMessages(central.app()->ioManager());
    central.addDeviceObject(
        QStringLiteral("object.alarms"), QStringLiteral("DvrAlarmsConfigView"), QStringLiteral("Alarms"));
    FakeAlarmObject engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.bind());
    QDvrAlarmConfiguration fire;
    fire.id = QStringLiteral("a1");
    fire.name = QStringLiteral("Fire");
    fire.message = QStringLiteral("Smoke in the hall");
    fire.severity = 3;
    engine.setConfigurations({ fire });
    engine.setStatusNames({ { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" } });
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keepFolder { folder };
    const QString keep = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(keep);
    const auto shotNamed = [&](const WindowManagerProcess& openbox, const QString& name) {
        const QImage shot = screen(openbox);
        keepShot(shot, "alarmsconfig", name, keep);
        return shot;
    };
    // The sound: the server has the file, so that the program fetches it when the list changes.
    const QString sound = folder.path() + QStringLiteral("/siren.wav");
    const QByteArray soundBytes = QByteArrayLiteral("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0"
                                                    "\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0");
    engine.setSound(sound, soundBytes);
    QImage boundShot;

    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(openPage(display, openbox, engine, 1));

        // The four combo boxes asked the engine for their causes, each installation-wide.
        ASSERT_TRUE(waitFor([&] { return engine.askedCauses().size() >= 4; }));
        EXPECT_EQ(causesAsked(engine), kFourCauses);
        QImage shot = waitForShot(openbox, [&](const QImage& s) {
            for (const QPoint& c : kCauseCombos)
                if (!hasLightText(s, QRect(c - QPoint(80, 6), QSize(160, 12))))
                    return false;
            return true;
        });
        keepShot(shot, "alarmsconfig", "page", keep);
        for (const QPoint& c : kCauseCombos)
            EXPECT_TRUE(hasLightText(shot, QRect(c - QPoint(80, 6), QSize(160, 12))))
                << "no combo box at " << c.x() << "," << c.y();

        // "Fire" for "Input activated": DvrAlarmSetAction with that cause.
        ASSERT_TRUE(hand::chooseByText(display, kCauseCombos[1], "Fire"));
        ASSERT_TRUE(waitFor([&] { return engine.setActions().size() == 1; }))
            << (shotNamed(openbox, "notbound"), "");
        const QDvrAlarmAction bound = engine.setActions().value(0);
        EXPECT_EQ(describeCause(bound.cause), "40//input/-1");
        EXPECT_EQ(bound.alarmId, "a1");
        EXPECT_EQ(engine.binding(bound.cause), "a1");
        // The pointer leaves the box, so that its face is not drawn hovered.
        ASSERT_TRUE(xdotool(display, { "mousemove", "1500", "600", "sleep", "0.5" }));
        boundShot = waitForShot(openbox, [&](const QImage& s) {
            return !sameFace(s, kInputComboFace, s, kSystemComboFace);
        });
        keepShot(boundShot, "alarmsconfig", "bound", keep);
        EXPECT_FALSE(sameFace(boundShot, kInputComboFace, boundShot, kSystemComboFace)) << "the box still shows \"No alarm\"";

        // "Defined alarm list" -> "Add alarm": a Warning definition with two typed users, 3 min, two
        // check-list actions and a sound.
        ASSERT_TRUE(click(display, kListTab));
        QRect dialog = openDefinitionDialog(display, kAddAlarm);
        ASSERT_FALSE(dialog.isEmpty()) << (shotNamed(openbox, "nodialog"), "");
        ASSERT_TRUE(clickIn(display, dialog, kName));
        ASSERT_TRUE(type(display, "Gas leak"));
        ASSERT_TRUE(clickIn(display, dialog, kMessage));
        ASSERT_TRUE(type(display, "Gas in the boiler room"));
        ASSERT_TRUE(hand::chooseByText(display, dialog.topLeft() + kSeverity, "Warning"));
        QThread::msleep(500);
        shotNamed(openbox, "dialog-basic");
        ASSERT_TRUE(clickIn(display, dialog, kAdvancedTab));
        QThread::msleep(500);
        ASSERT_TRUE(addTypedUser(display, dialog, "anna"));
        ASSERT_TRUE(addTypedUser(display, dialog, "ben"));
        ASSERT_TRUE(clickIn(display, dialog, kExpiry));
        ASSERT_TRUE(selectAllAndType(display, "3"));
        QThread::msleep(500);
        shotNamed(openbox, "dialog-advanced");
        ASSERT_TRUE(clickIn(display, dialog, kActionsTab));
        QThread::msleep(500);
        ASSERT_TRUE(addAction(display, dialog, "Open the windows"));
        ASSERT_TRUE(addAction(display, dialog, "Call the gas company"));
        ASSERT_TRUE(clickIn(display, dialog, kSound));
        ASSERT_TRUE(type(display, sound));
        QThread::msleep(500);
        shotNamed(openbox, "dialog-actions");
        ASSERT_TRUE(clickIn(display, dialog, kOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, kDialog));
        ASSERT_TRUE(waitFor([&] { return engine.configurations().size() == 2; }))
            << (shotNamed(openbox, "notadded"), "");
        const QDvrAlarmConfiguration added = engine.configurations().value(1);
        EXPECT_TRUE(QRegularExpression("^DvrAlarm[0-9a-f]{32}$").match(added.id).hasMatch()) << added.id.toStdString();
        EXPECT_EQ(added.name, "Gas leak");
        EXPECT_EQ(added.message, "Gas in the boiler room");
        EXPECT_EQ(added.severity, 2);
        EXPECT_EQ(added.users, QStringList({ "anna", "ben" }));
        EXPECT_EQ(added.expiresAfter, 180000);
        EXPECT_EQ(added.data.actions, QStringList({ "Open the windows", "Call the gas company" }));
        EXPECT_EQ(added.data.sound, sound);
        // The changed list made the program fetch the sound into its settings.
        EXPECT_TRUE(waitFor([&] {
            QFile fetched(hux.settingsPath() + "/core/AlarmSounds/siren.wav");
            return fetched.open(QIODevice::ReadOnly) && fetched.readAll() == soundBytes;
        }));
        // Its row with the "warning" icon, before "Fire": the list is sorted by name in the header's
        // first order, descending.
        const auto warningAt = [](const QImage& s) {
            return hand::findIcon(s, kList, HUX_ALARM_ICONS_DIR "/warning.png", 16);
        };
        shot = waitForShot(openbox, [&](const QImage& s) { return !warningAt(s).isNull(); });
        keepShot(shot, "alarmsconfig", "added", keep);
        const QPoint warning = warningAt(shot);
        ASSERT_FALSE(warning.isNull()) << "no warning icon in the list";
        EXPECT_TRUE(kFirstListRow.contains(warning)) << warning.x() << "," << warning.y();

        // Edited: a new message; the rest, the id and the 3 min included, goes back unchanged.
        ASSERT_TRUE(click(display, warning + QPoint(40, 0)));
        dialog = openDefinitionDialog(display, kEditAlarm);
        ASSERT_FALSE(dialog.isEmpty()) << (shotNamed(openbox, "noeditdialog"), "");
        ASSERT_TRUE(clickIn(display, dialog, kMessage));
        ASSERT_TRUE(selectAllAndType(display, "Gas on the second floor"));
        QThread::msleep(500);
        shotNamed(openbox, "dialog-edit");
        ASSERT_TRUE(clickIn(display, dialog, kOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, kDialog));
        ASSERT_TRUE(waitFor([&] { return engine.configurations().value(1).message == "Gas on the second floor"; }))
            << (shotNamed(openbox, "notedited"), "");
        QDvrAlarmConfiguration edited = added;
        edited.message = QStringLiteral("Gas on the second floor");
        EXPECT_EQ(jsonText(engine.configurations().value(1)), jsonText(edited));

        // Removed, answered Yes: the engine holds only "Fire" and the row goes.
        ASSERT_TRUE(click(display, warning + QPoint(40, 0)));
        ASSERT_TRUE(click(display, kRemoveAlarm));
        ASSERT_TRUE(hand::waitForWindow(display, "Remove alarm", 20000)) << (shotNamed(openbox, "noquestion"), "");
        QThread::msleep(300);
        shotNamed(openbox, "question");
        ASSERT_TRUE(xdotool(display, { "key", "alt+y" }));
        ASSERT_TRUE(waitFor([&] { return engine.configurations().size() == 1; }))
            << (shotNamed(openbox, "notremoved"), "");
        EXPECT_EQ(engine.configurations().value(0).id, "a1");
        // The whole list settled, so that a frame drawn halfway (the icon gone, the old second row
        // not yet) is passed over; what stays wrong still fails below.
        shot = waitForShot(openbox, [&](const QImage& s) {
            return warningAt(s).isNull() && hasLightText(s, kFirstListRow) && !hasLightText(s, kSecondListRow);
        });
        keepShot(shot, "alarmsconfig", "removed", keep);
        EXPECT_TRUE(warningAt(shot).isNull()) << "the removed row is still listed";
        EXPECT_TRUE(hasLightText(shot, kFirstListRow)) << "\"Fire\" is listed";
        EXPECT_FALSE(hasLightText(shot, kSecondListRow))
            << lightAt(shot, kSecondListRow) << "; in the list " << lightAt(shot, kList);

        // "Alarm status names": a fifth name, saved.
        // Typed once the new row's editor shows.
        ASSERT_TRUE(click(display, kNamesTab));
        shot = waitForShot(openbox, [&](const QImage& s) { return hasLightText(s, kFourthName); });
        ASSERT_TRUE(hasLightText(shot, kFourthName)) << (keepShot(shot, "alarmsconfig", "nonamestab", keep), "");
        const QImage beforeAdding = shot;
        ASSERT_TRUE(click(display, kAddName));
        shot = waitForShot(openbox, [&](const QImage& s) { return !sameFace(s, kFifthName, beforeAdding, kFifthName); });
        ASSERT_FALSE(sameFace(shot, kFifthName, beforeAdding, kFifthName)) << (keepShot(shot, "alarmsconfig", "noeditor", keep), "");
        ASSERT_TRUE(type(display, "Real alarm"));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(click(display, kSaveNames));
        ASSERT_TRUE(waitFor([&] { return engine.statusNames().size() == 5; })) << (shotNamed(openbox, "nonames"), "");
        EXPECT_EQ(engine.statusNames().value(4).id, 4);
        EXPECT_EQ(engine.statusNames().value(4).name, "Real alarm");
        EXPECT_EQ(engine.statusNames().value(3).name, "False alarm");
        shotNamed(openbox, "names");

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    {
        // Started again: everything comes from the engine.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        const int loads = engine.calls("DvrAlarmGetSnapshotPath");
        const int asked = engine.askedCauses().size();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        ASSERT_TRUE(openPage(display, openbox, engine, loads + 1));
        ASSERT_TRUE(waitFor([&] { return engine.askedCauses().size() >= asked + 4; }));
        // The second box shows "Fire" as it did once bound; the first still "No alarm".
        QImage shot = waitForShot(openbox, [&](const QImage& s) {
            return sameFace(s, kInputComboFace, boundShot, kInputComboFace);
        });
        keepShot(shot, "alarmsconfig", "restarted", keep);
        EXPECT_TRUE(sameFace(shot, kInputComboFace, boundShot, kInputComboFace)) << "the binding did not come back";
        EXPECT_TRUE(sameFace(shot, kSystemComboFace, boundShot, kSystemComboFace));
        // The list: "Fire" only.
        ASSERT_TRUE(click(display, kListTab));
        shot = waitForShot(openbox, [&](const QImage& s) {
            return hasLightText(s, kFirstListRow) && !hasLightText(s, kSecondListRow);
        });
        keepShot(shot, "alarmsconfig", "restarted-list", keep);
        EXPECT_TRUE(hasLightText(shot, kFirstListRow));
        EXPECT_FALSE(hasLightText(shot, kSecondListRow))
            << lightAt(shot, kSecondListRow) << "; in the list " << lightAt(shot, kList);
        // The names: the fifth is there.
        ASSERT_TRUE(click(display, kNamesTab));
        shot = waitForShot(openbox, [&](const QImage& s) { return hasLightText(s, kFifthName); });
        keepShot(shot, "alarmsconfig", "restarted-names", keep);
        EXPECT_TRUE(hasLightText(shot, kFifthName)) << "no fifth status name";

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
