// The persons list in the real program, logged in to the fake central server as its administrator:
// the administrator adds the "Persons" tab from the view catalogue of the header's tab chooser, adds a person
// with a plate and a 400 x 300 red PNG chosen through the file dialog; the fake holds the person with a JPEG
// of that size, the card shows red where the picture is drawn, and a rename made on the server reaches the
// card without a click. After a restart the person is listed again. Against a central server without
// a persons object the tab says that no server offers a person list.

#include "huxcentraldesk.h"
#include "huxconfigtree.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakepersonsobject.h"
#include "persons/qpersonmessages.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

using huxcentraldesk::writeProfile;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of a central-server profile (as on the
// server list's road): the application menu with "Enter administrator mode", the header's tab
// chooser ("Select visible tabs", the view catalogue's main-window views: its list, and its "Persons"
// box left of the row's icon) and OK, then the header's new "Persons" tab and the list's Add button.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kAddTab(910, 24);
const QRect kTabsList(770, 250, 350, 500);
const int kPersonsCheckLeft = 22;
const QPoint kTabsOk(1106, 774);
const QPoint kPersonsTab(885, 15);
const QPoint kAddButton(45, 1031);
// In the person dialog: the first and last name and plate fields, "Choose picture ...", OK.
const QPoint kFirstName(1196, 293);
const QPoint kLastName(1196, 323);
const QPoint kPlate(1196, 608);
const QPoint kChoosePicture(655, 659);
const QPoint kDialogOk(1205, 749);
// The first card's avatar circle in the list.
const QRect kAvatar(56, 146, 30, 30);
// The first card's name.
const QRect kName(118, 130, 120, 20);

bool click(const QString& display, QPoint at)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1",
            "sleep", "0.5" });
}

void keepShot(const QImage& shot, const QString& folder, const QString& name)
{
    shot.save(folder + "/" + name + ".png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/persons-" + name + ".png");
}

bool waitUntil(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(50);
    return condition();
}

int redPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            n += c.red() > 200 && c.green() < 70 && c.blue() < 70 ? 1 : 0;
        }
    return n;
}

int lightPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += QColor(shot.pixel(x, y)).value() > 150 ? 1 : 0;
    return n;
}

// Enters administrator mode, adds the "Persons" tab through the header's "Select visible tabs" and
// opens it; screenshots into shots on the way.
::testing::AssertionResult openPersonsTab(
    const QString& display, const WindowManagerProcess& openbox, const QString& shots)
{
    bool adding = false;
    for (int attempt = 0; attempt < 3 && !adding; ++attempt) {
        if (!click(display, kApplicationMenu))
            return ::testing::AssertionFailure() << "xdotool failed";
        QThread::msleep(1000);
        click(display, kApplicationMenu);
        QThread::msleep(1500);
        click(display, kEnterAdministrator);
        QThread::msleep(1500);
        click(display, kAddTab);
        adding = hand::waitForWindow(display, "Select visible tabs", 5000);
    }
    if (!adding)
        return ::testing::AssertionFailure()
            << (keepShot(hand::screenshotOf(openbox), shots, "add"), "no \"Select visible tabs\"");
    // The list's rows move with every main-window view a plugin adds: the list is scrolled to its
    // end and "Persons" found by its icon, its box left of it.
    for (int turn = 0; turn < 10; ++turn)
        xdotool(display, { "mousemove", "960", "600", "click", "5" });
    QThread::msleep(800);
    const QImage tabs = hand::screenshotOf(openbox);
    keepShot(tabs, shots, "tabs");
    QPoint personsIcon;
    for (int side : { 16, 20, 24 })
        if (personsIcon.isNull())
            personsIcon = huxcolourdesk::hand::findIcon(tabs, kTabsList, HUX_ICONS_DIR "/person.png", side);
    if (personsIcon.isNull())
        return ::testing::AssertionFailure() << "no Persons row in " << shots.toStdString();
    click(display, personsIcon - QPoint(kPersonsCheckLeft, 0));
    click(display, kTabsOk);
    if (!hand::waitForWindowGone(display, "Select visible tabs"))
        return ::testing::AssertionFailure() << "\"Select visible tabs\" stayed open";
    QThread::msleep(1000);
    keepShot(hand::screenshotOf(openbox), shots, "header");
    click(display, kPersonsTab);
    QThread::msleep(1500);
    keepShot(hand::screenshotOf(openbox), shots, "list");
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxPersonsRoad, APersonAddedWithAPictureIsStoredShownRenamedAndListedAgain)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("convert").isEmpty()
        || QStandardPaths::findExecutable("identify").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox and imagemagick are needed";
    FakeCentralServer central;
    registerPersonMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.persons"));
    FakePersonsObject persons(central.app(), central.app()->mainThread());
    ASSERT_TRUE(persons.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shots = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    const QString red = folder.path() + QStringLiteral("/red.png");
    ASSERT_EQ(QProcess::execute("convert", { "-size", "400x300", "xc:red", red }), 0);
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

        QThread::msleep(2000);
        ASSERT_TRUE(openPersonsTab(display, openbox, shots));
        ASSERT_TRUE(click(display, kAddButton));
        ASSERT_TRUE(hand::waitForWindow(display, "Person data", 10000))
            << (keepShot(hand::screenshotOf(openbox), shots, "noadd"), "");
        QThread::msleep(800);
        keepShot(hand::screenshotOf(openbox), shots, "dialog");
        ASSERT_TRUE(click(display, kFirstName));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Ann" }));
        ASSERT_TRUE(click(display, kLastName));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Lee" }));
        ASSERT_TRUE(click(display, kPlate));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "WX12345" }));
        ASSERT_TRUE(click(display, kChoosePicture));
        ASSERT_TRUE(hand::waitForWindow(display, "Open Image", 10000))
            << (keepShot(hand::screenshotOf(openbox), shots, "nofile"), "");
        QThread::msleep(1000);
        keepShot(hand::screenshotOf(openbox), shots, "file");
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "30", red }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Open Image", 10000));
        QThread::msleep(800);
        keepShot(hand::screenshotOf(openbox), shots, "chosen");
        ASSERT_TRUE(click(display, kDialogOk));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Person data", 10000));

        // The fake holds the person with a JPEG of the picture's size, as identify reads it.
        ASSERT_TRUE(waitUntil([&] { return persons.persons().size() == 1; }));
        const QPersonData stored = persons.persons().first();
        EXPECT_EQ(stored.firstName, "Ann");
        EXPECT_EQ(stored.lastName, "Lee");
        EXPECT_EQ(stored.lprPlate, "WX12345");
        const QString storedFile = folder.path() + QStringLiteral("/stored.jpg");
        {
            QFile out(storedFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(stored.image);
        }
        QProcess identify;
        identify.start("identify", { "-format", "%m %wx%h", storedFile });
        ASSERT_TRUE(identify.waitForFinished(20000));
        EXPECT_EQ(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(), "JPEG 400x300");

        // The card shows red where the picture is drawn.
        QImage shot;
        bool red = false;
        for (int attempt = 0; attempt < 20 && !red; ++attempt) {
            QThread::msleep(300);
            shot = hand::screenshotOf(openbox);
            red = redPixels(shot, kAvatar) > kAvatar.width() * kAvatar.height() / 4;
        }
        keepShot(shot, shots, "card");
        EXPECT_TRUE(red);

        // Renamed on the server: the card's name changes without a click.
        const QImage nameBefore = shot.copy(kName);
        QPersonData renamed = stored;
        renamed.firstName = QStringLiteral("Zed");
        persons.changePerson(renamed);
        bool changed = false;
        for (int attempt = 0; attempt < 30 && !changed; ++attempt) {
            QThread::msleep(300);
            shot = hand::screenshotOf(openbox);
            changed = !shot.isNull() && shot.copy(kName) != nameBefore;
        }
        keepShot(shot, shots, "renamed");
        EXPECT_TRUE(changed);
        EXPECT_GT(lightPixels(shot, kName), 30);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    {
        // Started again on the same profile: the "Persons" tab is kept and lists the person.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        writeProfile(hux.settingsPath(), central);
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        const int loads = persons.calls("GetPersons");
        ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QThread::msleep(2000);
        QImage shot;
        bool listed = false;
        for (int attempt = 0; attempt < 20 && !listed; ++attempt) {
            ASSERT_TRUE(click(display, kPersonsTab));
            QThread::msleep(500);
            shot = hand::screenshotOf(openbox);
            listed = redPixels(shot, kAvatar) > kAvatar.width() * kAvatar.height() / 4
                && lightPixels(shot, kName) > 30;
        }
        keepShot(shot, shots, "again");
        EXPECT_TRUE(listed);
        EXPECT_GT(persons.calls("GetPersons"), loads);
        for (const QString& line : persons.received())
            EXPECT_TRUE(line.endsWith(" boss")) << line.toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}

// A central server without a persons object: the "Persons" tab says that no server offers a person
// list in the list's place (it showed an empty table with no word).
TEST(HuxPersonsRoad, WithoutAPersonsObjectTheTabSaysNoServerOffersAList)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerPersonMessages(central.app()->ioManager());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shots = folder.path() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    QThread::msleep(2000);
    ASSERT_TRUE(openPersonsTab(display, openbox, shots));
    // In the widgets' font.
    const QImage text
        = huxconfigtree::textPicture(display, "No connected server offers a person list.", "Sans Serif", 9);
    ASSERT_FALSE(text.isNull()) << "huxtextpicture drew nothing";
    // The text stands in the middle of the list's place.
    const QRect middle(560, 440, 800, 240);
    bool said = false;
    QImage shot;
    for (int attempt = 0; attempt < 10 && !said; ++attempt) {
        shot = hand::screenshotOf(openbox);
        said = !huxconfigtree::textPlaces(shot, middle, text).isEmpty();
        if (!said)
            QThread::msleep(500);
    }
    keepShot(shot, shots, "none");
    EXPECT_TRUE(said) << "see " << shots.toStdString();
    EXPECT_EQ(hux.runTexts().filter("centralServer offers no person list").size(), 1)
        << hux.runTexts().join("\n").right(4000).toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}
