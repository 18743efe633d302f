// The server's plate-recognition pages in the real program, over the fake recorder's stateful
// "object.lpr.config": the schema names it with the pages "LprConfigView" and "NumberOkConfigView";
// the recorder's configuration tree offers them. A camera checked on the recognition page opens its
// dialog at once (direction, snapshot, gate, on-request recognition and a mask painted on the live
// picture), a country is added, and Apply hands the recorder exactly these. After a restart the page
// shows what the recorder kept: the camera checked, an untouched Apply sends the same again, and the
// camera's "Test" asks the recorder for a test recognition. The NumberOK page reads the recorder's
// connection and Apply writes it back with a camera added. In the task editor, an "LPR event" (fragment,
// camera, direction, status) and an "Activate LPR" action are stored by the scheduler; a plate posted
// on the event's camera runs the task (its message shows, the action asks the recorder for a
// recognition on its camera), the same plate on another camera does not.

#include "huxcolourdesk.h"
#include "huxmessagecentre.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakekolsrequests.h"
#include "lpr/qlprmessages.h"

#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>

#include <functional>

using huxcolourdesk::ColourDesk;
using huxmessagecentre::messageWindow;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(926, 17);
const QPoint kDeviceChooser(140, 75);
const QPoint kFirstRecorder(82, 88);
// The recorder's tree: the plate-recognition rows under "General settings".
const QPoint kLprRow(95, 125);
const QPoint kNumberOkRow(60, 138);
// The page: the second camera's check box (and the square around it), and the page's Apply.
const QPoint kSecondCameraCheck(353, 281);
const QRect kSecondCameraBox(346, 274, 15, 15);
const QPoint kSecondCameraText(400, 281);
const QPoint kApply(1832, 1038);
const QPoint kAdditionalCountries(1792, 146);
const QPoint kPlCheck(786, 371);
// The camera dialog (titled with the camera's name, centred on the page).
const QPoint kDirectionBox(1138, 328);
const QPoint kDetectEvent(597, 514);
const QPoint kTestButton(1290, 548);
const QPoint kActionsTab(676, 277);
const QPoint kImageTab(791, 277);
const QPoint kVehicleSnapshot(597, 378);
const QPoint kOpenGate(597, 491);
// The camera view spans (581, 367) to (1319, 666): cells of about 46 by 19 pixels.
const QPoint kMaskFrom(590, 372);
const QPoint kMaskTo(700, 400);
// The NumberOK page: "Add camera" (the "+" beside the available cameras).
const QPoint kAddCamera(1101, 496);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

QString lprSchema()
{
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<item object=\"object.lpr.config\"/>"),
        QStringLiteral("<item object=\"object.lpr.config\" view=\"LprConfigView\" name=\"Licence plate recognition\"/>"
                       "<item object=\"object.lpr.config\" view=\"NumberOkConfigView\" name=\"NumberOK\"/>"));
    return schema;
}

// The recorder's configuration from now on: cameras 0 "Gate" (recognising, entrance) and 2 "Lane",
// one gate, countries PL and DE (the main one), NumberOK on port 7701 with camera 0, and "WX12345"
// as what a test recognition on camera 2 reads.
bool configure(FakeKolsServer& fake)
{
    const QJsonObject iids { { "LprGetConfig", hex(IfLprGetConfig::IID) }, { "LprSetConfig", hex(IfLprSetConfig::IID) },
        { "LprGetNumberOkConfig", hex(IfLprGetNumberOkConfig::IID) },
        { "LprSetNumberOkConfig", hex(IfLprSetNumberOkConfig::IID) },
        { "LprGetLinkedEvent", hex(IfLprGetLinkedEvent::IID) } };
    const QJsonObject config { { "path", "D:/plates" }, { "maxChannelCount", 4 },
        { "availableCountries", QJsonArray { "PL", "DE" } },
        { "availableChannels",
            QJsonArray { QJsonObject { { "number", 0 }, { "name", "Gate" } },
                QJsonObject { { "number", 2 }, { "name", "Lane" } } } },
        { "availableGates", QJsonArray { QJsonObject { { "number", 1 }, { "name", "Barrier" } } } },
        { "availableInputs", QJsonArray() }, { "countries", QJsonArray { "DE" } },
        { "channels", QJsonArray { QJsonObject { { "number", 0 }, { "direction", 1 } } } },
        { "availableLprEngines", QJsonArray { "v1", "v2" } }, { "lprEngine", 0 } };
    const QJsonObject numberOk { { "address", "10.0.0.5" }, { "port", 7701 }, { "channels", QJsonArray { 0 } },
        { "maxChannelCount", 2 } };
    const int before = fake.events(QStringLiteral("ok")).size();
    fake.command(QJsonObject { { "cmd", "lpr_config" }, { "iids", iids }, { "config", config },
        { "numberok", numberOk }, { "test_plates", QJsonObject { { "2", "WX12345" } } } });
    return fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; });
}

class LprRoad
{
public:
    LprRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&app());
    }
    ~LprRoad() { m_io.exit(); }
    FakeApp& app() { return m_app; }
    QIoManager* io() { return &m_io; }

    // The recorder in the server list of this run, and its schema on the run's event socket (one
    // that is not among `before`).
    ::testing::AssertionResult join(ColourDesk& desk, const QVector<int>& before)
    {
        return huxcolourdesk::joinRecorder(desk, &m_io, before, lprSchema());
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

// Administrator mode, the configuration pages, the recorder chosen above the tree.
::testing::AssertionResult openRecorder(const QString& display, WindowManagerProcess& openbox, const QString& keep)
{
    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    if (!administrator)
        return ::testing::AssertionFailure() << "no application menu";
    if (!hand::click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    hux_test::scaledPause(3000);
    huxconfigtree::followLockedLink(display, openbox);
    // The recorder's row is clicked once the chooser's list lies over it (a list opened late took
    // the click on a loaded program, and the workstation's tree stayed).
    const bool chosen = hand::chooseFromMenu(display, kDeviceChooser, kFirstRecorder);
    hand::screenshotOf(openbox).save(keep + "/recorder.png");
    if (!chosen)
        return ::testing::AssertionFailure() << "no recorder chosen in the device chooser";
    return ::testing::AssertionSuccess();
}

// How many requests of the interface the recorder has had.
int requests(FakeKolsServer& fake, const QGuid& iid)
{
    fake.poll();
    int n = 0;
    for (const QJsonObject& e : fake.events(QStringLiteral("request")))
        n += e.value("iid").toString() == hex(iid);
    return n;
}

// The page of the recorder's tree at the row opened: clicked again while it has not asked the
// recorder for its configuration the count-th time (the tree is filled as the recorder's plugins
// report, and a click before that finds no row).
bool openPage(const QString& display, FakeKolsServer& fake, QPoint row, const QGuid& iid, int count)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!hand::click(display, row))
            return false;
        if (fake.waitFor([&] { return requests(fake, iid) >= count; }, 20000))
            return requests(fake, iid) == count;
    }
    return false;
}

QImage crop(const QImage& shot, const QRect& r) { return shot.copy(r); }

} // namespace

TEST(HuxLprConfigRoad, WhatThePlatePageAppliesTheRecorderKeepsAndTheRestartedPageShowsAndTests)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(configure(fake));
    LprRoad road;
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    QImage checkedBox;
    QImage uncheckedBox;
    QJsonObject applied;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        ASSERT_TRUE(road.join(desk, {}));
        ASSERT_TRUE(openRecorder(display, openbox, keep));
        EXPECT_TRUE(openPage(display, fake, kLprRow, IfLprGetConfig::IID, 1))
            << (hand::screenshotOf(openbox).save(keep + "/page.png"), "");
        hux_test::scaledPause(2000);
        QImage shot = hand::screenshotOf(openbox);
        shot.save(keep + "/page.png");
        uncheckedBox = crop(shot, kSecondCameraBox);

        // Checking the second camera opens its dialog at once.
        ASSERT_TRUE(hand::click(display, kSecondCameraCheck));
        ASSERT_TRUE(hand::waitForWindow(display, "Lane")) << (hand::screenshotOf(openbox).save(keep + "/dialog.png"), "");
        hux_test::scaledPause(1000);
        hand::screenshotOf(openbox).save(keep + "/dialog.png");
        // Direction "Exit" (the list's last entry), recognition on request only.
        ASSERT_TRUE(hand::click(display, kDirectionBox));
        hux_test::scaledPause(1000);
        ASSERT_TRUE(xdotool(display, { "key", "End", "Return" }));
        hux_test::scaledPause(1000);
        ASSERT_TRUE(hand::click(display, kDetectEvent));
        hux_test::scaledPause(1000);
        hand::screenshotOf(openbox).save(keep + "/general.png");
        // No vehicle snapshot, and the gate opens (its only output).
        ASSERT_TRUE(hand::click(display, kActionsTab));
        hux_test::scaledPause(1000);
        ASSERT_TRUE(hand::click(display, kVehicleSnapshot));
        ASSERT_TRUE(hand::click(display, kOpenGate));
        hux_test::scaledPause(1000);
        hand::screenshotOf(openbox).save(keep + "/actions.png");
        // A mask painted with the mouse on the live picture: three cells across, two down.
        ASSERT_TRUE(hand::click(display, kImageTab));
        hux_test::scaledPause(1000);
        // The press on the camera view makes "Lane" the current camera, whose sound a slow build
        // switches under a "Please wait" box over the dialog, which takes the rest of the drag: the
        // cells are painted again once it has gone (painting a cell twice leaves it painted). The
        // Return is for the dialog, not for that box (it would cancel the command).
        for (int stroke = 0; stroke < 2; ++stroke) {
            ASSERT_TRUE(hand::drag(display, kMaskFrom, kMaskTo));
            hux_test::scaledPause(1000);
            ASSERT_TRUE(hand::waitForPopupGone(display, QPoint(950, 510), 2))
                << (hand::screenshotOf(openbox).save(keep + "/busy.png"), "");
        }
        hand::screenshotOf(openbox).save(keep + "/image.png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        // Not waited for by its title: a press on the camera view made "Lane" the current camera, which
        // the main window's title names too.
        hux_test::scaledPause(2000);
        shot = hand::screenshotOf(openbox);
        shot.save(keep + "/closed.png");
        checkedBox = crop(shot, kSecondCameraBox);
        EXPECT_NE(checkedBox, uncheckedBox) << "the camera's box did not change";
        // An additional country: the dialog's list holds PL, then DE (checked, the main one).
        ASSERT_TRUE(hand::click(display, kAdditionalCountries));
        ASSERT_TRUE(hand::waitForWindow(display, "Select additional countries *"))
            << (hand::screenshotOf(openbox).save(keep + "/countries.png"), "");
        hux_test::scaledPause(1000);
        ASSERT_TRUE(hand::click(display, kPlCheck));
        hux_test::scaledPause(1000);
        hand::screenshotOf(openbox).save(keep + "/countries.png");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        hux_test::scaledPause(1000);
        ASSERT_TRUE(hand::click(display, kApply));
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("lpr_config_set")).size() == 1; }, 20000))
            << (hand::screenshotOf(openbox).save(keep + "/applied.png"), "");
        applied = fake.events(QStringLiteral("lpr_config_set")).first();
        // What the recorder was sent, read with the workstation's own records.
        const auto sets = kolsRequests<IfLprSetConfig>(fake, road.io(), 0);
        ASSERT_EQ(sets.size(), 1);
        EXPECT_EQ(sets[0].object, QStringLiteral("object.lpr.config..kols"));
        const QSetLprConfigReq& sent = sets[0].cmd->req();
        EXPECT_EQ(sent.path, QStringLiteral("D:/plates"));
        EXPECT_EQ(sent.countries, (QStringList { "DE", "PL" })) << "the main country first, then the added one";
        ASSERT_EQ(sent.channels.size(), 2);
        EXPECT_EQ(sent.channels[0].number, 0);
        EXPECT_EQ(sent.channels[0].direction, 1);
        EXPECT_EQ(sent.channels[1].number, 2);
        EXPECT_EQ(sent.channels[1].minLetterCount, 5);
        EXPECT_EQ(sent.channels[1].direction, 2);
        EXPECT_TRUE(sent.channels[1].detectEvent);
        EXPECT_FALSE(sent.channels[1].vehicleSnapshot);
        EXPECT_TRUE(sent.channels[1].plateSnapshot);
        EXPECT_TRUE(sent.channels[1].openGate);
        EXPECT_EQ(sent.channels[1].gate, 1);
        const QByteArray mask = sent.channels[1].mask;
        ASSERT_EQ(mask.size(), 256);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                EXPECT_EQ(mask.at(row * 16 + column) != 0, row < 2 && column < 3) << column << "," << row;
        // The recorder kept it as it came (its own reading of the bytes).
        const QJsonArray kept = applied.value("channels").toArray();
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(kept[1].toObject().value("mask").toString(), QString::fromLatin1(mask.toHex()));
        EXPECT_EQ(applied.value("countries").toArray(), (QJsonArray { "DE", "PL" }));

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }

    // Restarted: the page shows what the recorder kept.
    const QVector<int> before = fake.sockets(QStringLiteral("event"));
    HuxRun again(desk.program(), desk.folder());
    const QString display = again.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << describe(again);
    ASSERT_TRUE(road.join(desk, before));
    ASSERT_TRUE(openRecorder(display, openbox, keep));
    ASSERT_TRUE(openPage(display, fake, kLprRow, IfLprGetConfig::IID, 2))
        << (hand::screenshotOf(openbox).save(keep + "/again.png"), "") << describe(again);
    hux_test::scaledPause(2000);
    QImage shot = hand::screenshotOf(openbox);
    shot.save(keep + "/again.png");
    EXPECT_EQ(crop(shot, kSecondCameraBox), checkedBox) << "the kept camera is not checked";
    // An untouched Apply sends back what the page showed: exactly what the first run applied.
    ASSERT_TRUE(hand::click(display, kApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("lpr_config_set")).size() == 2; }, 20000))
        << (hand::screenshotOf(openbox).save(keep + "/reapplied.png"), "");
    QJsonObject second = fake.events(QStringLiteral("lpr_config_set")).at(1);
    EXPECT_EQ(second.value("path"), applied.value("path"));
    EXPECT_EQ(second.value("countries"), applied.value("countries"));
    EXPECT_EQ(second.value("channels"), applied.value("channels"));
    EXPECT_EQ(second.value("lprEngine"), applied.value("lprEngine"));

    // The kept camera's dialog: "Test" is enabled (on-request recognition was saved) and shows the
    // plate the recorder's test recognition read.
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(kSecondCameraText.x()),
        QString::number(kSecondCameraText.y()), "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Lane")) << (hand::screenshotOf(openbox).save(keep + "/lane.png"), "");
    hux_test::scaledPause(1000);
    hand::screenshotOf(openbox).save(keep + "/lane.png");
    ASSERT_TRUE(hand::click(display, kTestButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Test", 20000)) << (hand::screenshotOf(openbox).save(keep + "/test.png"), "");
    hux_test::scaledPause(1000);
    hand::screenshotOf(openbox).save(keep + "/test.png");
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("lpr_test")).isEmpty(); }, 10000));
    const auto tests = fake.events(QStringLiteral("lpr_test"));
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].value("channel").toInt(), 2);
    EXPECT_EQ(tests[0].value("requestType").toString(), QStringLiteral("test"));
    EXPECT_EQ(tests[0].value("message").toString(), QStringLiteral("User test"));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Test"));
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    hux_test::scaledPause(1000);

    // The NumberOK page: the recorder's connection is read; a camera added; Apply writes it back.
    // Leaving the page: the configuration host asks about the edits it saw (the double click); they
    // are dropped.
    ASSERT_TRUE(hand::click(display, kNumberOkRow));
    ASSERT_TRUE(hand::waitForWindow(display, "^Licence plate recognition$"))
        << (hand::screenshotOf(openbox).save(keep + "/leave.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "space" }));
    ASSERT_TRUE(fake.waitFor([&] { return requests(fake, IfLprGetNumberOkConfig::IID) == 1; }, 20000))
        << (hand::screenshotOf(openbox).save(keep + "/numberok.png"), "");
    hux_test::scaledPause(2000);
    hand::screenshotOf(openbox).save(keep + "/numberok.png");
    ASSERT_TRUE(hand::click(display, kAddCamera));
    hux_test::scaledPause(1000);
    hand::screenshotOf(openbox).save(keep + "/numberokadded.png");
    ASSERT_TRUE(hand::click(display, kApply));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("lpr_numberok_set")).size() == 1; }, 20000))
        << (hand::screenshotOf(openbox).save(keep + "/numberokapplied.png"), "");
    const QJsonObject numberOk = fake.events(QStringLiteral("lpr_numberok_set")).first();
    EXPECT_EQ(numberOk.value("address").toString(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(numberOk.value("port").toInt(), 7701);
    EXPECT_EQ(numberOk.value("channels").toArray(), (QJsonArray { 0, 2 }));

    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0);
}

namespace {

// The scheduler's pages (as the scheduler roads have them): the page's "Add new task" ("Task
// scheduler" in the configuration tree is found by its text); the editor's "1. Events" and "2. Actions" tabs, the list where
// items are dropped, and in its catalogue "LPR event" and "Show message".
const QPoint kAddTask(1718, 1026);
const QPoint kEventsTab(451, 603);
const QPoint kEventDrop(989, 791);
const QPoint kTaskActionsTab(708, 603);
const QPoint kShowMessage(1734, 546);
const QPoint kMessageOk(1200, 629);
const QPoint kLprEvent(1730, 491);
const QPoint kActivateLpr(1726, 340);

// A press, a few moves past the drag distance, and the release over the target.
bool dragItem(const QString& display, QPoint from, QPoint to)
{
    const QPoint step = (to - from) / 3;
    return xdotool(display,
        { "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "sleep", "0.3",
            "mousemove", QString::number(from.x() - 15), QString::number(from.y() + 6), "sleep", "0.3",
            "mousemove", QString::number(from.x() + step.x()), QString::number(from.y() + step.y()), "sleep",
            "0.3", "mousemove", QString::number(to.x() + 10), QString::number(to.y() - 10), "sleep", "0.3",
            "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.5", "mouseup", "1" });
}

bool slowClick(const QString& display, QPoint at)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1", "sleep",
            "0.7" });
}

// The "object=text" of every item of an XML tree text, depth first.
QStringList treeItems(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return { "not XML" };
    QStringList out;
    std::function<void(const QDomElement&)> walk = [&](const QDomElement& e) {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.hasAttribute("object"))
                out << c.attribute("object") + "=" + c.attribute("text");
            walk(c);
        }
    };
    walk(document.documentElement());
    return out;
}

// A plate the recorder recognised, posted on its "object.lpr".
void postPlate(FakeKolsServer& fake, int socket, int camera, const QString& plate, int id)
{
    fake.command(QJsonObject { { "cmd", "lpr_post" }, { "sock", socket }, { "notify_iid", hex(IfLprEventNotify::IID) },
        { "event",
            QJsonObject { { "id", id }, { "time", double(QDateTime::currentMSecsSinceEpoch()) }, { "licenceNo", plate },
                { "source", camera }, { "direction", 2 }, { "status", 1 } } } });
}

} // namespace

TEST(HuxLprConfigRoad, TheLprItemsMadeInTheTaskEditorRunTheTaskForAPlateOnTheEventsCameraOnly)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(configure(fake));
    LprRoad road;
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    ASSERT_TRUE(road.join(desk, {}));
    const int events = fake.lastSocket(QStringLiteral("event"));
    keepChannelStates(fake, events);
    fake.settle(3000);

    // Administrator mode, "Task scheduler", "Add new task": "Plates".
    ASSERT_TRUE(slowClick(display, kConfiguration));
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry));
    bool asked = false;
    for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
        if (!huxconfigtree::chooseRow(display, openbox, "Task scheduler", nullptr, 5000))
            continue;
        ASSERT_TRUE(slowClick(display, kAddTask));
        asked = hand::waitForWindow(display, "Task info", 5000);
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(keep + "/task.png"), "");
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Plates" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Task info"));
    ASSERT_TRUE(slowClick(display, kEventsTab));
    fake.settle(1000);
    openbox.screenshot().save(keep + "/editor.png");

    // "LPR event" dragged onto the events: its dialog lists the recorder with its "lpr" camera; the
    // fragment "WX", camera "Lane", direction "Leave", status "Authorized", OK.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(dragItem(display, kLprEvent, kEventDrop));
        opened = hand::waitForWindow(display, "LPR event", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(keep + "/noevent.png"), "") << describe(hux);
    hand::settledWindowPlace(display, "LPR event");
    fake.settle(1000);
    openbox.screenshot().save(keep + "/lprevent.png");
    // The fragment field has the focus; the device box, the remote button, then camera, direction and
    // status follow in tab order.
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "WX" }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "Tab", "Tab", "End", "Tab", "End", "Tab" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "Au" }));
    fake.settle(500);
    openbox.screenshot().save(keep + "/lpreventfilled.png");
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "LPR event"))
        << (openbox.screenshot().save(keep + "/lpreventtyped.png"), "");

    // What the scheduler keeps, over the HTTP API.
    const int port = desk.httpPort();
    const QString local = QStringLiteral("127.0.0.1");
    QByteArray body;
    ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTasks", "{}", &body), 200);
    const QJsonArray tasks = QJsonDocument::fromJson(body).object().value("taskList").toArray();
    ASSERT_EQ(tasks.size(), 1) << body.toStdString();
    const QString taskId = tasks[0].toObject().value("id").toString();
    QStringList eventItems;
    QDeadlineTimer stored = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                      QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
            200);
        eventItems = treeItems(QJsonDocument::fromJson(body).object().value("events").toString());
    } while (!(eventItems.size() == 1 && eventItems[0].contains("WX")) && !stored.hasExpired()
        && (QThread::msleep(100), true));
    ASSERT_EQ(eventItems.size(), 1) << body.toStdString();
    const QString eventId = eventItems[0].section('=', 0, 0);
    ASSERT_EQ(apiStatus(local, port, "scheduler", "LprGetSchedulerEvent",
                  QStringLiteral(R"({"taskId":"%1","eventId":"%2"})").arg(taskId, eventId).toUtf8(), &body),
        200)
        << body.toStdString();
    const QJsonObject filter = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(filter.value("deviceId").toString(), "kols.001") << body.toStdString();
    EXPECT_EQ(filter.value("licenceNo").toString(), "WX");
    EXPECT_EQ(filter.value("source").toInt(), 2);
    EXPECT_EQ(filter.value("direction").toInt(), 2);
    EXPECT_EQ(filter.value("status").toInt(), 1);
    const QJsonArray devices = filter.value("devicesInfo").toArray();
    ASSERT_EQ(devices.size(), 1) << body.toStdString();
    EXPECT_EQ(devices[0].toObject().value("id").toString(), "kols.001");
    EXPECT_EQ(devices[0].toObject().value("cameras").toArray(), (QJsonArray { 2 })) << "only the camera marked \"lpr\"";

    // The task's actions: "Show message".
    ASSERT_TRUE(slowClick(display, kTaskActionsTab));
    opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(dragItem(display, kShowMessage, kEventDrop));
        opened = hand::waitForWindow(display, "Show message", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(keep + "/nomessage.png"), "") << describe(hux);
    hand::settledWindowPlace(display, "Show message");
    fake.settle(1000);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "60", "Plate" }));
    ASSERT_TRUE(slowClick(display, kMessageOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Show message"))
        << (openbox.screenshot().save(keep + "/messagetyped.png"), "");

    // And "Activate LPR": its dialog offers the recorder's one "lpr" camera, OK keeps it.
    opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        ASSERT_TRUE(dragItem(display, kActivateLpr, kEventDrop));
        opened = hand::waitForWindow(display, "LPR activate action", 15000);
    }
    ASSERT_TRUE(opened) << (openbox.screenshot().save(keep + "/noaction.png"), "") << describe(hux);
    hand::settledWindowPlace(display, "LPR activate action");
    fake.settle(1000);
    openbox.screenshot().save(keep + "/action.png");
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "LPR activate action"))
        << (openbox.screenshot().save(keep + "/actionopen.png"), "");
    QStringList actionItems;
    QDeadlineTimer actionStored = hux_test::scaledDeadline(30000);
    do {
        ASSERT_EQ(apiStatus(local, port, "scheduler", "SchedulerGetTaskItem",
                      QStringLiteral(R"({"id":"%1"})").arg(taskId).toUtf8(), &body),
            200);
        actionItems = treeItems(QJsonDocument::fromJson(body).object().value("actions").toString());
    } while (actionItems.size() != 2 && !actionStored.hasExpired() && (QThread::msleep(100), true));
    ASSERT_EQ(actionItems.size(), 2) << body.toStdString();
    const QString actionId = actionItems.filter(QStringLiteral("LPR")).value(0).section('=', 0, 0);
    ASSERT_FALSE(actionId.isEmpty()) << actionItems.join(", ").toStdString();
    ASSERT_EQ(apiStatus(local, port, "scheduler", "LprGetSchedulerAction",
                  QStringLiteral(R"({"taskId":"%1","actionId":"%2"})").arg(taskId, actionId).toUtf8(), &body),
        200)
        << body.toStdString();
    const QJsonObject action = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(action.value("deviceId").toString(), "kols.001") << body.toStdString();
    EXPECT_EQ(action.value("channel").toInt(), 2);

    // The plate on camera 0 runs nothing; the same plate on camera 2 shows the message and asks the
    // recorder's plate object for a recognition on the action's camera.
    ASSERT_TRUE(messageWindow(openbox.screenshot()).isEmpty()) << "a message before any plate";
    postPlate(fake, events, 0, QStringLiteral("WX12345"), 1);
    fake.settle(3000);
    QImage shot = openbox.screenshot();
    EXPECT_TRUE(messageWindow(shot).isEmpty()) << (shot.save(keep + "/othercamera.png"), "")
                                               << "a plate on another camera ran the task";
    EXPECT_TRUE(fake.events(QStringLiteral("lpr_test")).isEmpty()) << "the action ran for another camera";
    postPlate(fake, events, 2, QStringLiteral("WX12345"), 2);
    QRect shown;
    QDeadlineTimer ran = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while ((shown = messageWindow(shot)).isEmpty() && !ran.hasExpired());
    shot.save(keep + "/ran.png");
    EXPECT_FALSE(shown.isEmpty()) << "the plate on the event's camera ran nothing\n" << describe(hux);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("lpr_test")).isEmpty(); }, 20000))
        << "Activate LPR asked nothing";
    const QJsonObject recognition = fake.events(QStringLiteral("lpr_test")).first();
    EXPECT_EQ(recognition.value("object").toString(), QStringLiteral("object.lpr..kols"));
    EXPECT_EQ(recognition.value("channel").toInt(), 2);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
