// The POS views road in the real program: the fake recording server "kols.001" keeps 450 events of
// terminal 0 named "cola …" in its POS store ("object.pos") and assigns the terminal to its camera
// 0. With the server the current device, the administrator adds "POS browser" to the left panel
// from the panel-type chooser and widens the panel. "cola" typed in the name field and "Search":
// the server gets the name "%cola%" from the start (-1), 200 at most, and the table shows its rows
// with a next page to go to; "Next" asks from 199 on and shows other rows.
// A layout holds the server's camera 0 and "PosLiveView" beside it: once the camera's cell is the
// current item, the five receipt lines the server posts on terminal 0's live channel
// ("pos..live..0..kols..0") are listed under the terminal's name, the critical type's line in red.
// With camera 0 recorded, a double click on a found event plays the recording from the event's time
// plus "pos.timeOffset" in the "Playback" tab, whose time bar, zoomed around its cursor, shows the
// found events' marks (the bar's red pins) a second apart from the cursor on, with their tool tip.
// Without any device chosen, a click on the camera's tile binds the browser to its server; "4.02"
// typed as the minimum price is sent as 4020 with the day's end at .999; the search saved through
// the configure menu is on disk, and after a restart the browser, bound to the same server without
// a click, offers it and choosing it searches the same again.
#include "huxdoorserver.h"
#include "huxrecording.h"

#include "fakekolspos.h"
#include "pos/qposmessages.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
// Places on the 1920 x 1080 screen of the maximised window (as the alarm-system road has them): the
// application menu and its administrator entry, the left panel's "Add a new tab ..." button, the
// type chooser of its dialog and its OK.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kSecondTab(135, 1058);
// The left panel's right edge, dragged to widen it; the browser's places in the widened panel: the
// name field, "Search", "Next", the words "Next" and "Previous" (grey while there is no such page),
// the page label, the first table row's and the lowest visible row's overview text.
const QPoint kPanelEdge(321, 600);
const QPoint kNameField(243, 198);
const QPoint kSearch(1415, 127);
const QPoint kNext(1303, 127);
const QRect kNextText(1295, 122, 30, 12);
const QRect kPreviousText(1170, 122, 52, 12);
const QRect kPageLabel(1234, 120, 28, 16);
const QRect kFirstRow(38, 405, 90, 12);
const QRect kLastRow(38, 983, 90, 12);

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// Today's events of terminal 0, a minute apart from midnight on: the browser's default range.
QJsonArray colaEvents(int count)
{
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list << QJsonObject { { "id", i }, { "posId", 0 }, { "groupId", i }, { "type", 1 },
            { "time", double(midnight + i * 60000LL) }, { "name", QStringLiteral("cola %1").arg(i) },
            { "totalPrice", 1500 }, { "textOSD", QStringLiteral("cola %1  1.50").arg(i) } };
    return list;
}

// The store answers the browser's queries from the events from now on.
bool store(FakeKolsServer& fake, const QJsonArray& events)
{
    using FakeKolsPos::hex;
    const QJsonObject type { { "supported", true }, { "isName", true }, { "isTotalPrice", true } };
    // Terminal 0 on camera 0's first overlay. (A braced QJsonArray of one QJsonArray would copy it.)
    QJsonArray cells;
    cells.append(QJsonArray { 0, 0 });
    const QJsonObject cmd { { "cmd", "pos_store" }, { "query_iid", hex(IfPosEventQuery::IID) },
        { "cashiers_iid", hex(IfPosCashiersQuery::IID) }, { "config_iid", hex(IfPosGetConfig::IID) },
        { "cams_iid", hex(IfPosGetCamOverlay::IID) }, { "events", events },
        { "names", QJsonArray { "Open", "Item" } }, { "types", QJsonArray { type, type } },
        { "cams", QJsonArray { QJsonObject { { "posId", 0 }, { "info", cells } } } },
        { "cashiers", QJsonArray { QJsonObject { { "id", 7 }, { "name", "anna" } } } } };
    const int before = fake.events(QStringLiteral("ok")).size();
    fake.command(cmd);
    return fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; });
}

class PosViewsRoad
{
public:
    PosViewsRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
    }
    ~PosViewsRoad() { m_io.exit(); }
    QIoManager* io() { return &m_io; }
    bool notify(FakeKolsServer& fake, int socket, const QString& object, IfMsg* message)
    {
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(object, message, &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
    }
    // The server's schema names its POS objects ("object.pos", "object.pos.manager") and its
    // terminal 0 "Till", whose live channel the workstation mirrors; recorded: camera 0 is recorded.
    bool schema(FakeKolsServer& fake, int socket, bool recorded = false)
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&m_io);
        if (!schema)
            return false;
        const QString base = recorded ? huxrecording::recordedSchema(FakeKolsServer::integrationSchema())
                                      : FakeKolsServer::integrationSchema();
        schema->data().schema = QString(base).replace(QStringLiteral("</types>"),
            QStringLiteral("<type id=\"pos\" name=\"POS\" liveMask=\"1\"><item number=\"0\" name=\"Till\"/></type></types>"));
        return notify(fake, socket, QString(), schema.get());
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

// The live view in the layout's second cell: the terminal's name over it and its rows' text.
const QPoint kCameraCell(719, 303);
const QRect kTerminalName(1490, 64, 56, 14);
QRect liveRow(int row) { return QRect(1162, 92 + row * 21, 110, 12); }

int pixels(const QImage& shot, const QRect& rect, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += shot.valid(x, y) && match(shot.pixel(x, y)) ? 1 : 0;
    return n;
}

// The queries the store reported after the first seen ones.
QVector<QJsonObject> queriesAfter(FakeKolsServer& fake, int seen)
{
    fake.poll();
    return fake.events(QStringLiteral("pos_query")).mid(seen);
}

// "POS browser" from the panel-type chooser in administrator mode, in a new tab of the left panel
// widened to the screen's right part.
::testing::AssertionResult addBrowserTab(const QString& display, FakeKolsServer& fake, const QString& folder,
    const WindowManagerProcess& openbox)
{
    if (!hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator))
        return ::testing::AssertionFailure() << "no administrator mode";
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        if (!hand::click(display, kAddTab))
            return ::testing::AssertionFailure() << "no click";
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    if (!adding)
        return ::testing::AssertionFailure() << (openbox.screenshot().save(folder + "/add.png"), "no \"Add a new tab\"");
    if (!hand::chooseByText(display, kTabType, "POS browser"))
        return ::testing::AssertionFailure() << "no type chosen";
    fake.settle(500);
    if (!hand::click(display, kAddTabOk) || !hand::waitForWindowGone(display, "Add a new tab"))
        return ::testing::AssertionFailure() << "the dialog stays";
    if (!hand::click(display, kSecondTab))
        return ::testing::AssertionFailure() << "no tab";
    fake.settle(2000);
    if (!hand::drag(display, kPanelEdge, kPanelEdge + QPoint(1180, 0)))
        return ::testing::AssertionFailure() << "no drag";
    fake.settle(2000);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxPosViewsRoad, TheBrowserSearchesTheServersStorePageByPage)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(store(fake, colaEvents(450)));
    desk.showInWindow(kCamera);
    {
        // F9 lists the devices to make current (the browser follows the current item's device).
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    PosViewsRoad road;

    int lastEvents = 0;
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = waitForNextEventLogin(fake, lastEvents, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(road.schema(fake, events));
    // The server becomes the current device (its entry in the quick-access list of devices).
    huxdoorserver::DoorServer::chooseServer(display);
    fake.settle(1500);

    // "POS browser" from the panel-type chooser, in a new tab of the left panel widened to the
    // screen's right part.
    ASSERT_TRUE(addBrowserTab(display, fake, desk.folder(), openbox)) << describe(hux);
    const QImage before = openbox.screenshot();
    before.save(desk.folder() + "/browser.png");
    ASSERT_FALSE(hand::hasText(before, kNextText)) << "a page to go to before any search";
    ASSERT_FALSE(hand::hasText(before, kFirstRow)) << "rows before any search";

    // "cola" typed in the name field, "Search" pressed.
    const int seen = fake.events(QStringLiteral("pos_query")).size();
    ASSERT_TRUE(hand::click(display, kNameField));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "cola" }));
    ASSERT_TRUE(hand::click(display, kSearch));
    QVector<QJsonObject> queries;
    ASSERT_TRUE(fake.waitFor([&] { return !(queries = queriesAfter(fake, seen)).isEmpty(); }, 30000))
        << (openbox.screenshot().save(desk.folder() + "/nosearch.png"), "") << describe(hux);
    EXPECT_EQ(queries.first().value("name").toString(), "%cola%");
    EXPECT_EQ(queries.first().value("startAt").toInt(), -1);
    EXPECT_EQ(queries.first().value("maxEventCount").toInt(), 200);
    // The page's rows from the top of the table to the bottom of the panel, a page to go to, and a
    // page label other than the empty table's "1/1".
    QImage found;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        found = openbox.screenshot();
    } while (!(hand::hasText(found, kFirstRow) && hand::hasText(found, kLastRow) && hand::hasText(found, kNextText))
        && !listed.hasExpired());
    found.save(desk.folder() + "/found.png");
    EXPECT_TRUE(hand::hasText(found, kFirstRow)) << desk.folder().toStdString();
    EXPECT_TRUE(hand::hasText(found, kLastRow));
    EXPECT_TRUE(hand::hasText(found, kNextText)) << "no next page";
    EXPECT_FALSE(hand::hasText(found, kPreviousText)) << "a page before the first";
    EXPECT_NE(before.copy(kPageLabel), found.copy(kPageLabel)) << "the page label still reads 1/1";

    // "Next": the store is asked from 199 on; the first row and the label change, "Previous" wakes.
    ASSERT_TRUE(hand::click(display, kNext));
    ASSERT_TRUE(fake.waitFor([&] { return queriesAfter(fake, seen).size() >= 2; }, 30000)) << describe(hux);
    queries = queriesAfter(fake, seen);
    EXPECT_EQ(queries.at(1).value("startAt").toInt(), 199);
    EXPECT_EQ(queries.at(1).value("name").toString(), "%cola%");
    QImage next;
    QDeadlineTimer paged = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        next = openbox.screenshot();
    } while (!(hand::hasText(next, kPreviousText) && next.copy(kFirstRow) != found.copy(kFirstRow)) && !paged.hasExpired());
    next.save(desk.folder() + "/next.png");
    EXPECT_TRUE(hand::hasText(next, kPreviousText)) << "no page before the second";
    EXPECT_TRUE(hand::hasText(next, kFirstRow));
    EXPECT_NE(next.copy(kFirstRow), found.copy(kFirstRow)) << "the second page shows the first page's rows";
    EXPECT_NE(next.copy(kPageLabel), found.copy(kPageLabel)) << "the label still reads 1/3";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

TEST(HuxPosViewsRoad, TheLiveViewBesideTheCameraListsTheTerminalsReceiptLines)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(store(fake, QJsonArray()));
    {
        // A window shows a layout: the server's camera 0 in the first cell, "PosLiveView" beside it.
        const QString layout = QStringLiteral("layout.grid2x2c4.posroad");
        const QString group = QString(layout).replace('.', '_');
        QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        cells.setValue(group + "/view_0", kCamera);
        cells.setValue(group + "/view_1", QStringLiteral("PosLiveView"));
        desk.showInWindow(layout);
        // Type 3 is critical, in the default red.
        QSettings critical(desk.settingsPath() + "/local/posSearches.ini", QSettings::IniFormat);
        critical.setValue("posSearches/criticalEvents", QStringList { "3", "4" });
    }
    PosViewsRoad road;
    int lastEvents = 0;
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = waitForNextEventLogin(fake, lastEvents, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(road.schema(fake, events));
    fake.settle(3000);
    // The camera's cell clicked: the current item's camera, whose terminal the live view shows.
    ASSERT_TRUE(hand::click(display, kCameraCell));
    QImage shot;
    QDeadlineTimer named = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while (!hand::hasText(shot, kTerminalName) && !named.hasExpired());
    shot.save(desk.folder() + "/live.png");
    ASSERT_TRUE(hand::hasText(shot, kTerminalName)) << "no terminal name over the live view\n" << describe(hux);
    ASSERT_FALSE(hand::hasText(shot, liveRow(0))) << "a receipt line before any was posted";

    // Five lines on terminal 0's live channel; the third is of the critical type 3.
    const QStringList lines { "MILK 1L        1.29", "BREAD          2.10", "VOID EGGS      3.45",
        "TOTAL          3.39", "CASH          10.00" };
    for (int i = 0; i < lines.size(); ++i) {
        const QIfPtr<IfPosEventNotify> note = makeMessage<IfPosEventNotify>(road.io());
        ASSERT_TRUE(note);
        note->data().event.id = i + 1;
        note->data().event.posId = 0;
        note->data().event.groupId = 77;
        note->data().event.type = i == 2 ? 3 : 2;
        note->data().event.time = QDateTime::currentMSecsSinceEpoch();
        note->data().event.textOSD = lines[i];
        ASSERT_TRUE(road.notify(fake, events, QStringLiteral("pos..live..0..kols..0"), note.get()));
    }
    const auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto selected = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) > 100 && qGreen(c) < 190; };
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while (!(pixels(shot, liveRow(4), selected) > 100 && pixels(shot, liveRow(2), red) > 10) && !listed.hasExpired());
    shot.save(desk.folder() + "/lines.png");
    // Black text on white for the ordinary lines, the critical one in red and none of it black,
    // the newest line selected, and nothing below it.
    for (int row : { 0, 1, 3 }) {
        EXPECT_TRUE(hand::hasText(shot, liveRow(row))) << "row " << row << " " << desk.folder().toStdString();
        EXPECT_EQ(pixels(shot, liveRow(row), red), 0) << "row " << row;
    }
    EXPECT_GT(pixels(shot, liveRow(2), red), 10) << "the critical line is not red";
    EXPECT_FALSE(hand::hasText(shot, liveRow(2))) << "the critical line has black text";
    EXPECT_GT(pixels(shot, liveRow(4), selected), 100) << "the newest line is not selected";
    EXPECT_FALSE(hand::hasText(shot, liveRow(5))) << "a sixth line";
    EXPECT_EQ(pixels(shot, liveRow(5), selected), 0);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

// The browser's double click in the real program: the fake server records camera 0 (one colour a
// second) and keeps six events of terminal 0 half a second into each recorded second; the program
// runs with "pos.timeOffset" 2000. The events searched and the first row double-clicked, the
// "Playback" tab's tile (a place in it below) shows the recording 2 s past the event, and the time
// bar's camera row the found events' marks at their times plus the offset.
const QPoint kPlayedTile(1120, 460);

TEST(HuxPosViewsRoad, TheBrowsersDoubleClickPlaysTheRecordingPastTheEventTime)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const qint64 recorded = huxrecording::recordCameraZero(desk, 300);
    ASSERT_NE(recorded, 0);
    FakeKolsServer& fake = desk.kols();
    // Six events half a second into each recorded second.
    QJsonArray list;
    for (int i = 0; i < huxrecording::kSeconds; ++i)
        list << QJsonObject { { "id", i + 1 }, { "posId", 0 }, { "groupId", i + 1 }, { "type", 1 },
            { "time", double(recorded + 500 + i * 1000) }, { "name", QStringLiteral("cola %1").arg(i) },
            { "totalPrice", 1500 }, { "textOSD", QStringLiteral("cola %1  1.50").arg(i) } };
    ASSERT_TRUE(store(fake, list));
    desk.showInWindow(kCamera);
    {
        QSettings keys(desk.settingsPath() + "/local/keyboardShortcuts.ini", QSettings::IniFormat);
        keys.setValue("keyboardShortcuts.default/actions",
            QVariantMap { { QString::number(Qt::Key_F9), "QuickAccessAction.quickcurrentdevice" } });
        keys.setValue("keyboardShortcuts.default/modified", 1);
    }
    PosViewsRoad road;
    int lastEvents = 0;
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments() + QStringList { "-pos.timeOffset", "2000" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = waitForNextEventLogin(fake, lastEvents, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(road.schema(fake, events, true));
    huxdoorserver::DoorServer::chooseServer(display);
    fake.settle(1500);
    ASSERT_TRUE(addBrowserTab(display, fake, desk.folder(), openbox)) << describe(hux);
    const int seen = fake.events(QStringLiteral("pos_query")).size();
    ASSERT_TRUE(hand::click(display, kNameField));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "cola" }));
    ASSERT_TRUE(hand::click(display, kSearch));
    ASSERT_TRUE(fake.waitFor([&] { return !queriesAfter(fake, seen).isEmpty(); }, 30000)) << describe(hux);
    QImage found;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        found = openbox.screenshot();
    } while (!hand::hasText(found, kFirstRow) && !listed.hasExpired());
    found.save(desk.folder() + "/found.png");
    ASSERT_TRUE(hand::hasText(found, kFirstRow));
    // The first row (the event half a second into the recording) double-clicked: the player seeks
    // to its time plus "pos.timeOffset" (2000 ms on the command line).
    const QPoint row = kFirstRow.center();
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(row.x()), QString::number(row.y()), "sleep", "0.3",
        "click", "--repeat", "2", "--delay", "120", "1" }));
    fake.settle(2000);
    // The "Playback" tab: its tile shows camera 0's recording 2.5 s in, blue (the event's second
    // is red), and the time bar its cursor.
    ASSERT_TRUE(hand::click(display, huxrecording::kPlaybackTab));
    QImage shot;
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, { { kPlayedTile, qRgb(0, 0, 255) } }, 30000, &shot))
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kPlayedTile));
    shot.save(desk.folder() + "/played.png");
    EXPECT_FALSE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kPlayedTile), qRgb(255, 0, 0)))
        << "the player stands at the event time, without the offset";
    EXPECT_GE(huxrecording::cursorX(shot), 0) << "no cursor on the time bar";

    // The found events' marks on the camera's row. The wheel over the bar's cursor zooms the day to
    // about half a minute around the time played (a second is some 50 pixels), in two steps so that
    // the second one is centred on the cursor to the second: one pin a second, the first under the
    // cursor, where the seek went (the event's time plus the offset), none left of it. The bar
    // draws a mark of a point in time as its red pin whatever the mark's colour.
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 18, true)) << "no cursor on the time bar";
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 18, true)) << "no cursor on the time bar";
    ASSERT_TRUE(xdotool(display, { "mousemove", "1120", "300" }));
    int cursor = -1;
    int pinMiddle = -1;
    QVector<int> pins;
    QDeadlineTimer marked = hux_test::scaledDeadline(15000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
        cursor = huxrecording::cursorX(shot);
        pins = huxrecording::pinCentres(shot, &pinMiddle);
    } while (pins.size() < huxrecording::kSeconds && !marked.hasExpired());
    shot.save(desk.folder() + "/marks.png");
    ASSERT_GE(cursor, 0) << desk.folder().toStdString();
    ASSERT_FALSE(pins.isEmpty()) << "no mark on the camera's row; the screen is in " << desk.folder().toStdString();
    EXPECT_NEAR(pins.first(), cursor, 5) << "the first mark is not at the time sought: pins " << huxrecording::pinList(pins)
                                         << ", cursor " << cursor;
    // The pins that fit on the row from the first one on, a second apart.
    ASSERT_GE(pins.size(), 2) << huxrecording::pinList(pins);
    const int second = pins.at(1) - pins.at(0);
    EXPECT_GE(second, 35) << huxrecording::pinList(pins);
    EXPECT_LE(second, 80) << huxrecording::pinList(pins);
    for (int i = 2; i < pins.size(); ++i)
        EXPECT_NEAR(pins.at(i) - pins.at(i - 1), second, 3) << huxrecording::pinList(pins);
    // A pin whose centre falls within 8 pixels of the row's end is drawn cut there, and may be found
    // or not.
    const auto fitting = [&](int margin) {
        int n = 0;
        while (n < huxrecording::kSeconds && pins.first() + n * second <= huxrecording::kBarRow.right() - margin)
            ++n;
        return n;
    };
    EXPECT_GE(pins.size(), fitting(8)) << huxrecording::pinList(pins);
    EXPECT_LE(pins.size(), fitting(-8)) << huxrecording::pinList(pins);
    // Resting on the second pin shows its tool tip with the mark's text ("Item : cola 1") in the
    // light grey row that only a mark's tip has.
    const QPoint pin(pins.at(1), pinMiddle);
    const QRect around = QRect(pin - QPoint(450, 200), pin + QPoint(150, 120)).intersected(shot.rect());
    const auto lightGrey = [&](const QImage& image) {
        int n = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                n += image.pixel(x, y) == qRgb(0xd3, 0xd3, 0xd3) ? 1 : 0;
        return n;
    };
    EXPECT_LT(lightGrey(shot), 100) << "a tool tip before the pointer rests on a pin";
    ASSERT_TRUE(hand::hover(display, pin));
    int tip = 0;
    QDeadlineTimer tipped = hux_test::scaledDeadline(10000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
        tip = lightGrey(shot);
    } while (tip < 500 && !tipped.hasExpired());
    shot.save(desk.folder() + "/tooltip.png");
    EXPECT_GE(tip, 500) << "no tool tip of the mark; the screen is in " << desk.folder().toStdString();
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

// The browser follows the server of the clicked camera tile (no device chosen in a Servers panel or
// the quick access); "4.02" typed as the minimum price reaches the server as 4020 and the default
// range ends at the day's last millisecond. The search saved through "Add predefined search ..."
// is in the profile's "posSearches.ini"; after a restart, without a click, the browser is bound to
// the same server again once the server's objects are in, offers the search, and choosing it
// searches the same.
const QPoint kConfigButton(153, 127);
const QPoint kMinPriceField(243, 230);
const QPoint kTile(1100, 600);
// Out of administrator mode the panel's tab buttons are gone and the browser's rows sit 21 px higher.
const QPoint kRestartRequestBox(75, 106);
const QPoint kRestartNameField(243, 177);
const QPoint kRestartSearch(1415, 106);

TEST(HuxPosViewsRoad, TheBrowserFollowsTheTileAndKeepsItsSavedSearchOverARestart)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    // Half of the events cost 4.02, the other half a thousandth less.
    QJsonArray priced = colaEvents(20);
    for (int i = 0; i < priced.size(); ++i) {
        QJsonObject e = priced.at(i).toObject();
        e.insert("totalPrice", i % 2 ? 4020 : 4019);
        priced.replace(i, e);
    }
    ASSERT_TRUE(store(fake, priced));
    desk.showInWindow(kCamera);
    PosViewsRoad road;
    int lastEvents = 0;
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    const QString searches = desk.settingsPath() + "/local/posSearches.ini";
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        int events = waitForNextEventLogin(fake, lastEvents, 60000);
        ASSERT_NE(events, 0) << describe(hux);
        lastEvents = events;
        keepChannelStates(fake, events);
        ASSERT_TRUE(road.schema(fake, events));
        fake.settle(3000);
        // The camera's tile clicked: its server becomes the current device.
        ASSERT_TRUE(hand::click(display, kTile));
        fake.settle(1000);
        ASSERT_TRUE(addBrowserTab(display, fake, desk.folder(), openbox)) << describe(hux);
        openbox.screenshot().save(desk.folder() + "/tile-browser.png");

        const int seen = fake.events(QStringLiteral("pos_query")).size();
        ASSERT_TRUE(hand::click(display, kNameField));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "cola" }));
        ASSERT_TRUE(hand::click(display, kMinPriceField));
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "4.02" }));
        ASSERT_TRUE(hand::click(display, kSearch));
        QVector<QJsonObject> queries;
        ASSERT_TRUE(fake.waitFor([&] { return !(queries = queriesAfter(fake, seen)).isEmpty(); }, 30000))
            << "the browser did not follow the tile's server "
            << (openbox.screenshot().save(desk.folder() + "/tile-nosearch.png"), "") << describe(hux);
        EXPECT_EQ(queries.first().value("name").toString(), "%cola%");
        EXPECT_EQ(queries.first().value("minPrice").toDouble(), 4020);
        EXPECT_EQ(qint64(queries.first().value("time2").toDouble()) % 1000, 999);

        // Saved as "colas": on disk at once.
        // The menu's first entry, "Add predefined search ...", taken with the keyboard.
        ASSERT_TRUE(hand::click(display, kConfigButton));
        fake.settle(1500);
        openbox.screenshot().save(desk.folder() + "/tile-menu.png");
        ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.3", "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindow(display, "Add predefined request"))
            << (openbox.screenshot().save(desk.folder() + "/tile-nodialog.png"), "") << describe(hux);
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "40", "colas" }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Add predefined request"));
        QDeadlineTimer written = hux_test::scaledDeadline(10000);
        while (QSettings(searches, QSettings::IniFormat).value("posSearches/requestNames").toStringList().isEmpty()
            && !written.hasExpired())
            fake.settle(200);
        EXPECT_EQ(QSettings(searches, QSettings::IniFormat).value("posSearches/requestNames").toStringList(),
            QStringList { "colas" })
            << describe(hux);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    // The tile's server is kept as the current device in the profile's settings, beside the searches.
    EXPECT_EQ(QSettings(desk.settingsPath() + "/local/CurrentItem.ini", QSettings::IniFormat)
                  .value("CurrentItem/device")
                  .toString(),
        "kols.001");

    // Restarted: no click anywhere; the browser tab is bound to the server again and offers the search.
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = waitForNextEventLogin(fake, lastEvents, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    ASSERT_TRUE(road.schema(fake, events));
    fake.settle(3000);
    ASSERT_TRUE(hand::click(display, kSecondTab));
    fake.settle(2000);
    openbox.screenshot().save(desk.folder() + "/restart-browser.png");
    // The name edited away, then the search chosen again: it fills the form as saved.
    ASSERT_TRUE(hand::click(display, kRestartNameField));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "40", "tea" }));
    const int seen = fake.events(QStringLiteral("pos_query")).size();
    ASSERT_TRUE(hand::chooseByText(display, kRestartRequestBox, "colas"));
    fake.settle(500);
    ASSERT_TRUE(hand::click(display, kRestartSearch));
    QVector<QJsonObject> queries;
    ASSERT_TRUE(fake.waitFor([&] { return !(queries = queriesAfter(fake, seen)).isEmpty(); }, 30000))
        << "no search after the restart " << (openbox.screenshot().save(desk.folder() + "/restart-nosearch.png"), "")
        << describe(hux);
    EXPECT_EQ(queries.first().value("name").toString(), "%cola%");
    EXPECT_EQ(queries.first().value("minPrice").toDouble(), 4020);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}
