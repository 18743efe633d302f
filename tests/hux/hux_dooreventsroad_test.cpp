// The door-event road in the real program on the grid's desk: the fake recording server "kols.001"
// names its door-events and door-manager objects in its schema beside door 3 "Gate", which is linked
// to the desk's red camera 0 while the window shows the green camera. "Live Door Control Events",
// added to the left panel from the panel-type chooser, asks the server's events object for the last
// hour (99 events, newest first) once the server is the current device and lists the answer; an
// access event of person 7 the server posts comes in as a new top row naming the person from the
// server's persons object, and a double click on it shows camera 0 in the window. "Browse Door
// Control Events" sends a search for the checked door and lists its result, exports it to CSV (read
// back by Python's csv module) and keeps a search named "Night" in the connection's settings over
// the program's end. After a restart "Live Access Control Events" in the window asks for the last 12
// hours' access events, shows a tile of each and one more, with the person's name and card, for the
// server's next access event, on top; the browser lists "Night" among its searches.
#include "huxconfigtree.h"
#include "huxdoorevents.h"
#include "huxdoorserver.h"
#include "huxrecording.h"

#include "fakekolsrequests.h"
#include "persons/qpersonmessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>

#include <algorithm>
#include <functional>

using huxcolourdesk::addServerInAFirstRun;
using huxcolourdesk::ColourDesk;
using huxcolourdesk::hand::textRows;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
using namespace huxdoorevents;

namespace {

const int kRedCamera = 0;
const int kGreenCamera = 1;

// Places on the 1920 x 1080 screen of the maximised window: the application menu and its first entry
// (the panel takes new tabs in administrator mode), the panel's second tab at its foot, and the
// panel.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kSecondTab(110, 1058);
const QPoint kThirdTab(285, 1058);
// The door event browser in that panel, its toolbar and filters wrapped onto lines of the panel's
// width: its configuration menu's button, its search button, the check box of door 3 "Gate" and its
// label in the door list under the filters, and its result table under that.
const QPoint kConfigure(220, 127);
const QPoint kSearch(52, 220);
const QPoint kGateBox(30, 480);
const QRect kGateLabel(41, 472, 40, 16);
const QRect kResults(14, 640, 290, 300);
const QRect kPanel(12, 110, 300, 930);
// The folder icon of the layout tree's server chooser, in the panel's first tab.
const QPoint kLayoutTreeFolder(30, 129);
// The window's video area, right of the panel.
const QRect kWindow(330, 110, 1570, 930);
// The live list's rows in the panel, above the person panel it shows under them for a selected event
// of a person (the person's name and card).
const QRect kListRows(12, 110, 300, 600);
const QRect kPersonPanel(12, 720, 300, 320);
// After the restart (the panel keeps its width, the browser's lines a little higher): the browser's
// combo of stored searches (right of its hide button) and the label of door 3 in its door list.
const QPoint kSearchesBox(130, 105);
const QRect kWideGateLabel(41, 450, 40, 16);
// Inside the check boxes of the door list's first entry and of door 3 there: a tick is dark.
const QRect kFirstDoorTick(27, 404, 5, 5);
const QRect kWideGateTick(27, 455, 5, 5);

// Person 7 of the server's persons database: the one who uses card 7007.
const qint64 kPersonId = 7;
const char* const kPersonName = "Anna Nowak";

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The rows of the rectangle drawn in the item views' selection colour (Fusion's highlight).
QRect highlightOf(const QImage& shot, const QRect& rect)
{
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(rect.left() + 4, y)), qRgb(0x30, 0x8c, 0xc6), 6))
            box |= QRect(rect.left(), y, rect.width(), 1);
    return box;
}

// The panel's first tab, the layout tree, still shows: its folder icon is there.
bool layoutTreeShown(const QImage& shot)
{
    return huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, kLayoutTreeFolder), qRgb(0x9e, 0xcc, 0xf5), 12);
}

// The server's persons object ("object.persons") from now on: "GetPersons" answers with the persons as
// the recorder keeps them, without pictures, not editable from the workstation. The fake answers by
// interface, so a request for some ids gets the same records: with the one person kept here that is
// exactly the recorder's answer for that person's id.
void servePersons(FakeKolsServer& fake, IfIoManager* io, const QList<QPersonData>& persons)
{
    IfGetPersons* created = nullptr;
    ASSERT_TRUE(io->create(&created));
    const QIfPtr<IfGetPersons> answer = QIfPtr<IfGetPersons>::adopt(created);
    answer->res().persons = persons;
    for (QPersonData& person : answer->res().persons)
        person.image.clear();
    answer->res().editable = false;
    answer->setResult(true);
    fake.reply(IfGetPersons::IID, 1, kolsResponseBody(io, answer.get()));
}

// Where the text is written in the area, in the widgets' font, either polarity.
// Digits differ in few pixels: a card number is looked for at a stricter likeness than a name.
QVector<QRect> placesOf(const QString& display, const QImage& shot, const QRect& area, const QString& text,
    int points = 9, double least = 0.8)
{
    const QImage picture = huxconfigtree::textPicture(display, text, "Sans Serif", points);
    return picture.isNull() ? QVector<QRect>() : huxconfigtree::textPlaces(shot, area, picture, true, least);
}

} // namespace

TEST(HuxDoorEvents, TheLiveViewsAskTheServerAndTakeItsEventsTheBrowserSearchesExportsAndKeepsASearch)
{
    namespace hand = huxcolourdesk::hand;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(kGreenCamera));
    DoorServer::bindQuickDeviceKey(desk);
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    registerPersonMessages(server.io());
    {
        QPersonData anna;
        anna.dbId = kPersonId;
        anna.cardId = QStringLiteral("7007");
        anna.firstName = QStringLiteral("Anna");
        anna.lastName = QStringLiteral("Nowak");
        servePersons(fake, server.io(), { anna });
    }
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    serveEvents(fake, server.io(),
        { doorEvent(started - 600000, 2, 40, QStringLiteral("1001")), doorEvent(started - 1200000, 2, 41, QStringLiteral("1002")) });

    int lastEvents = 0;
    ASSERT_TRUE(addServerInAFirstRun(desk, &lastEvents));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<config>"),
        QStringLiteral("<config><item object=\"object.doors.events\"/><item object=\"object.doors.manager\"/>"
                       "<item object=\"object.persons\"/>"));
    ASSERT_TRUE(server.prepare(desk, events, ColourDesk::cameraView(kRedCamera), schema)) << describe(hux);

    // The live list in the left panel; the server made the current device: the list asks its events
    // object for the last hour, newest first, and shows the two events of the answer.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
    ASSERT_TRUE(addPanelTab(display, openbox, "Live Door Control Events")) << describe(hux);
    QImage shot;
    QList<QIfPtr<IfCmd>> queries;
    QStringList objects;
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        DoorServer::chooseServer(display);
        asked = fake.waitFor([&] {
            objects.clear();
            queries = server.requests(fake, IfDoorEventQuery::IID, &objects);
            return !queries.isEmpty();
        }, 20000);
    }
    shot = openbox.screenshot();
    ASSERT_TRUE(asked) << (shot.save(desk.folder() + "/asked.png"), "no query reached the server") << describe(hux);
    EXPECT_EQ(objects.value(0), QStringLiteral("object.doors.events..kols")) << "the server's own name of its object";
    const QIfPtr<IfDoorEventQuery> lastHour = queries[0].query<IfDoorEventQuery>();
    ASSERT_TRUE(lastHour);
    EXPECT_EQ(lastHour->req().limit, 99);
    EXPECT_TRUE(lastHour->req().desc);
    EXPECT_EQ(lastHour->req().time2 - lastHour->req().time1, 3600000);
    EXPECT_GE(lastHour->req().time2, started);
    EXPECT_TRUE(lastHour->req().doorNumbers.isEmpty());

    // The layout tree's rows count too until the tab has been taken: its folder icon must be gone.
    QVector<QRect> rows;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        hand::click(display, kSecondTab);
        rows = textRows(shot = openbox.screenshot(), kPanel);
    } while ((rows.size() < 3 || layoutTreeShown(shot)) && !listed.hasExpired() && (QThread::msleep(500), true));
    shot.save(desk.folder() + "/live.png");
    ASSERT_EQ(rows.size(), 3) << "the header and the two events of the answer\n" << describe(hux);

    // The server's access event of now, of person 7, comes in as the new top row.
    const QIfPtr<IfDoorEventNotify> posted = makeMessage<IfDoorEventNotify>(server.io());
    ASSERT_TRUE(posted);
    posted->data().event = doorEvent(QDateTime::currentMSecsSinceEpoch(), 2, 40, QStringLiteral("7007"), kPersonId);
    ASSERT_TRUE(server.notify(fake, events, QStringLiteral("object.doors.events..kols"), posted.get()));
    // The selection followed the new row, which was the newest: the highlighted row (light text on the
    // selection colour) lies between the header and the two older rows.
    QDeadlineTimer grown = hux_test::scaledDeadline(30000);
    QRect selected;
    do {
        shot = openbox.screenshot();
        selected = highlightOf(shot, kListRows);
        rows.clear();
        for (const QRect& row : textRows(shot, kListRows))
            if (!row.intersects(selected))
                rows << row;
    } while ((selected.isNull() || rows.size() < 3) && !grown.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/posted.png");
    ASSERT_FALSE(selected.isNull()) << "no new selected row\n" << describe(hux);
    ASSERT_EQ(rows.size(), 3) << "the header and the two older rows\n" << describe(hux);
    EXPECT_GT(selected.top(), rows[0].bottom()) << "the selected row is not under the header";
    EXPECT_LT(selected.bottom(), rows[1].top()) << "the selected row is not above the older ones";

    // A double click on the new event: the door's camera, red, in the window.
    const QPoint newest(kPanel.left() + 60, selected.center().y());
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(newest.x()), QString::number(newest.y()), "sleep", "0.3",
        "click", "--repeat", "2", "--delay", "80", "1" }));
    const QVector<QPair<QPoint, QRgb>> red { { kWindow.center(), huxcolourdesk::cameras()[kRedCamera].colour } };
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, red, 30000, &shot))
        << (shot.save(desk.folder() + "/shown.png"), "the door's camera is not in the window ")
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kWindow.center())) << "\n" << describe(hux);

    // The selected top row is of person 7 of the server's persons object: the person panel under the
    // list shows the name and the card, and the row names the person in its last column, the only row
    // that does (the list scrolled right by the wheel to that column).
    shot = openbox.screenshot();
    // The person panel writes in 11 points.
    EXPECT_EQ(placesOf(display, shot, kPersonPanel, QString::fromUtf8(kPersonName), 11).size(), 1)
        << (shot.save(desk.folder() + "/panel.png"), "no name in the person panel");
    EXPECT_EQ(placesOf(display, shot, kPersonPanel, QStringLiteral("ID: 7007"), 11, 0.95).size(), 1)
        << "no card in the person panel";
    QVector<QRect> named;
    QDeadlineTimer naming = hux_test::scaledDeadline(30000);
    do {
        xdotool(display, { "mousemove", QString::number(kPanel.left() + 150), QString::number(kListRows.top() + 300),
            "click", "--repeat", "15", "--delay", "30", "7" });
        named = placesOf(display, shot = openbox.screenshot(), kListRows, QString::fromUtf8(kPersonName));
    } while (named.isEmpty() && !naming.hasExpired() && (QThread::msleep(400), true));
    shot.save(desk.folder() + "/person.png");
    ASSERT_EQ(named.size(), 1) << "the person's name not in the list once\n" << describe(hux);
    EXPECT_TRUE(named.first().intersects(selected)) << "the name is not in the top row";

    // The browser as the panel's third tab: "Gate" checked, a search sends that door alone and lists
    // the server's answer.
    ASSERT_TRUE(addPanelTab(display, openbox, "Browse Door Control Events")) << describe(hux);
    const int before = queries.size();
    QDeadlineTimer browsing = hux_test::scaledDeadline(20000);
    do {
        hand::click(display, kThirdTab);
        shot = openbox.screenshot();
    } while (!hand::hasText(shot, kGateLabel) && !browsing.hasExpired() && (QThread::msleep(500), true));
    ASSERT_TRUE(hand::hasText(shot, kGateLabel)) << (shot.save(desk.folder() + "/browser.png"), "no door list") << describe(hux);
    ASSERT_TRUE(hand::click(display, kGateBox));
    ASSERT_TRUE(hand::click(display, kSearch));
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        queries = server.requests(fake, IfDoorEventQuery::IID, &objects);
        return queries.size() > before;
    }, 30000)) << (openbox.screenshot().save(desk.folder() + "/search.png"), "no search") << describe(hux);
    const QIfPtr<IfDoorEventQuery> search = queries.last().query<IfDoorEventQuery>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->req().doorNumbers, QList<qint32> { 3 });
    EXPECT_EQ(search->req().doorDevices.size(), 1);
    EXPECT_EQ(search->req().limit, 500);
    EXPECT_EQ(objects.last(), QStringLiteral("object.doors.events..kols"));
    QDeadlineTimer found = hux_test::scaledDeadline(20000);
    do
        rows = textRows(shot = openbox.screenshot(), kResults);
    while (rows.size() < 2 && !found.hasExpired() && (QThread::msleep(300), true));
    EXPECT_EQ(rows.size(), 2) << (shot.save(desk.folder() + "/results.png"), "the answer's two events");

    // "Export to CSV file ..." of the configuration menu: the file dialog takes the typed path.
    const QString csv = desk.folder() + "/doors.csv";
    ASSERT_TRUE(hand::click(display, kConfigure));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.2", "key", "Down", "sleep", "0.2", "key", "Down", "sleep",
        "0.2", "key", "Down", "sleep", "0.2", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export table", 10000))
        << (openbox.screenshot().save(desk.folder() + "/menu.png"), "no file dialog");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", csv }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Export table"));
    QDeadlineTimer written = hux_test::scaledDeadline(20000);
    while (!QFileInfo(csv).size() && !written.hasExpired())
        QThread::msleep(200);
    QThread::msleep(500);
    xdotool(display, { "key", "Return" });
    QProcess reader;
    reader.start("/usr/bin/python3", { "-c",
        "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig')))\n"
        "print(len(rows));print('|'.join(rows[0]));print('|'.join(r[1]+' '+r[4]+' '+r[5] for r in rows[1:]))",
        csv });
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("3")) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(lines.value(1), QStringLiteral("Time|Door|Direction|Type|State|Card|User"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Gate Granted 1001|Gate Granted 1002")) << "newest first, the server's state text";

    // "Add predefined search ...": the search, named "Night", is kept in the connection's global
    // settings group "doorSearches" beside the five defaults.
    ASSERT_TRUE(hand::click(display, kConfigure));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.2", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Add predefined search", 10000))
        << (openbox.screenshot().save(desk.folder() + "/addmenu.png"), "no name dialog");
    QThread::msleep(500);
    ASSERT_TRUE(huxdesktop::activateWindow(display, "Add predefined search"));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "50", "Night" }));
    ASSERT_TRUE(xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add predefined search"))
        << (openbox.screenshot().save(desk.folder() + "/named.png"), "the name dialog stayed");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
    QStringList stored;
    QDirIterator files(desk.settingsPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("Night"))
            stored << file.fileName();
    }
    ASSERT_EQ(stored.size(), 1) << "the searches' file";
    QSettings searches(stored.first(), QSettings::IniFormat);
    QStringList names;
    for (const QString& key : searches.allKeys())
        if (key.endsWith(QStringLiteral("requestNames")))
            names = searches.value(key).toStringList();
    EXPECT_EQ(names.size(), 6) << stored.first().toStdString();
    EXPECT_EQ(names.value(5), QStringLiteral("Night"));

    // A second start with "Live Access Control Events" in the window: once the server is the current
    // device, the view asks for the last 12 hours' access events (24 at most) and makes a tile of each
    // (the two of the answer are of no person: "ID:" and the card); the server's new access event, of
    // person 7, adds a tile with the person's name and card.
    {
        // A window shows a layout, never a view by itself: a one-cell layout holds the view.
        const QString layout = QStringLiteral("layout.grid1x1.access");
        const QString group = QString(layout).replace('.', '_');
        QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        cells.setValue(group + "/view_0", QStringLiteral("AccessControlLiveView"));
        desk.showInWindow(layout);
    }
    lastEvents = lastEventSocket(fake);
    HuxRun again(desk.program(), desk.folder());
    const QString second = again.display();
    ASSERT_FALSE(second.isEmpty());
    WindowManagerProcess desktop(second);
    ASSERT_TRUE(desktop.waitReady()) << desktop.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << describe(again);
    events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(again);
    keepChannelStates(fake, events);
    ASSERT_TRUE(server.prepare(desk, events, ColourDesk::cameraView(kRedCamera), schema)) << describe(again);
    const int earlier = queries.size();
    bool recent = false;
    for (int attempt = 0; attempt < 3 && !recent; ++attempt) {
        DoorServer::chooseServer(second);
        recent = fake.waitFor([&] {
            objects.clear();
            queries = server.requests(fake, IfDoorEventQuery::IID, &objects);
            // The live list of the panel, restored, asks too; the tiles' query is of access events.
            for (int n = earlier; n < queries.size(); ++n)
                if (queries[n].query<IfDoorEventQuery>()->req().type == 2)
                    return std::swap(queries[n], queries.last()), true;
            return false;
        }, 20000);
    }
    ASSERT_TRUE(recent) << (desktop.screenshot().save(desk.folder() + "/access.png"), "no access query") << describe(again);
    const QIfPtr<IfDoorEventQuery> access = queries.last().query<IfDoorEventQuery>();
    ASSERT_TRUE(access);
    EXPECT_EQ(access->req().type, 2);
    EXPECT_EQ(access->req().limit, 24);
    EXPECT_TRUE(access->req().desc);
    EXPECT_EQ(access->req().time2 - access->req().time1, 43200000);
    QVector<QRect> tiles;
    QDeadlineTimer tiled = hux_test::scaledDeadline(30000);
    do
        tiles = textRows(shot = desktop.screenshot(), kWindow);
    while (tiles.isEmpty() && !tiled.hasExpired() && (QThread::msleep(300), true));
    ASSERT_FALSE(tiles.isEmpty()) << (shot.save(desk.folder() + "/tiles.png"), "no tiles") << describe(again);
    const int tileLines = tiles.size();
    const QIfPtr<IfDoorEventNotify> entered = makeMessage<IfDoorEventNotify>(server.io());
    ASSERT_TRUE(entered);
    entered->data().event = doorEvent(QDateTime::currentMSecsSinceEpoch(), 2, 40, QStringLiteral("7007"), kPersonId);
    ASSERT_TRUE(server.notify(fake, events, QStringLiteral("object.doors.events..kols"), entered.get()));
    QDeadlineTimer added = hux_test::scaledDeadline(30000);
    do
        tiles = textRows(shot = desktop.screenshot(), kWindow);
    while (tiles.size() <= tileLines && !added.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/tiles.png");
    EXPECT_GT(tiles.size(), tileLines) << "no tile for the new event";
    EXPECT_EQ(tiles.size() * 2, tileLines * 3) << "two tiles, then three of the same lines";
    EXPECT_EQ(placesOf(second, shot, kWindow, QString::fromUtf8(kPersonName)).size(), 1) << "the tile's name";
    EXPECT_EQ(placesOf(second, shot, kWindow, QStringLiteral("ID: 7007"), 9, 0.95).size(), 1) << "the tile's card";

    // The browser, the panel's third tab again: the search stored as "Night" is in its list of searches,
    // chosen there by its text: its door filter, door 3 alone, replaces the door list of the search
    // chosen before it. The first search, "All events", names no door and so unchecks every door; the
    // doors are checked when they are filled, so what the list shows before a search is chosen depends
    // on whether the server was the current device before the view was made. "All events" is chosen
    // first for that.
    QDeadlineTimer reopened = hux_test::scaledDeadline(30000);
    do {
        hand::click(second, kThirdTab);
        shot = desktop.screenshot();
    } while (!hand::hasText(shot, kWideGateLabel) && !reopened.hasExpired() && (QThread::msleep(500), true));
    ASSERT_TRUE(hand::hasText(shot, kWideGateLabel)) << (shot.save(desk.folder() + "/browser2.png"), "no door list");
    const auto chosen = [&](const QString& search, const std::function<bool(const QImage&)>& shows) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!hand::chooseByText(second, kSearchesBox, search))
                return false;
            QDeadlineTimer drawn = hux_test::scaledDeadline(3000);
            do {
                shot = desktop.screenshot();
                if (shows(shot))
                    return true;
                // The list's ticks may be drawn a frame after the choice.
            } while (!drawn.hasExpired() && (QThread::msleep(300), true));
        }
        return false;
    };
    const bool all = chosen(QStringLiteral("All events"), [](const QImage& shot) {
        return !hand::hasText(shot, kFirstDoorTick) && !hand::hasText(shot, kWideGateTick);
    });
    EXPECT_TRUE(all) << (shot.save(desk.folder() + "/browser2.png"), "\"All events\" left a door checked");
    const bool night = chosen(QStringLiteral("Night"), [](const QImage& shot) { return hand::hasText(shot, kWideGateTick); });
    shot.save(desk.folder() + "/night.png");
    EXPECT_TRUE(night) << "\"Night\" is not in the stored searches after the restart, or its door 3 is not checked";
    EXPECT_FALSE(hand::hasText(shot, kFirstDoorTick)) << "\"Night\" checks a door besides door 3";

    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(again.process().exitCode(), 0) << errorReport(again.process());
}

// The live list's double click on an older event, with two windows: "Archive wall" (window.n0) and
// "Desk" (window.n1, on top), both on the green camera. The fake recording server records its camera
// 0 (one colour a second) ten minutes ago, links door 3 "Gate" to that camera and keeps one access
// event of the door 2.5 s into the recording. "Live Door Control Events", added to the panel of
// "Desk", lists the event; a double click on it, the event being older than five minutes, leaves
// "Desk" on the green camera and shows the recording in the next window's "Playback" tab sought to
// the event: its tile shows the third recorded second's blue, its time bar a cursor.
namespace {

const QString kCamera = QStringLiteral("video..live..0..kols.001..0");
// The windows' titles: the next window after "Desk" in the list is "Archive wall".
const QString kArchiveWall = QStringLiteral("Archive wall");
const QString kDesk = QStringLiteral("Desk");
// A place in the tile of the "Playback" tab of a maximised window on the 1920 x 1080 screen.
const QPoint kPlayedTile(1120, 460);

} // namespace

TEST(HuxDoorEventsArchive, ADoubleClickOnAnOlderEventSeeksTheNextWindowsPlaybackAndLeavesTheLiveView)
{
    namespace hand = huxcolourdesk::hand;
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")))
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is missing";
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const qint64 recorded = huxrecording::recordCameraZero(desk, 600);
    ASSERT_NE(recorded, 0);
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        ini.setValue("startupWindows/count", 2);
        const QString titles[] = { kArchiveWall, kDesk };
        for (int i = 0; i < 2; ++i) {
            ini.setValue(QString("startupWindows.window%1/enabled").arg(i), true);
            ini.setValue(QString("startupWindows.window%1/title").arg(i), titles[i]);
        }
    }
    desk.showInWindow(ColourDesk::cameraView(kGreenCamera), QStringLiteral("window.n0"));
    desk.showInWindow(ColourDesk::cameraView(kGreenCamera), QStringLiteral("window.n1"));
    DoorServer::bindQuickDeviceKey(desk);
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    const qint64 eventTime = recorded + 2500;
    huxdoorevents::serveEvents(fake, server.io(), { huxdoorevents::doorEvent(eventTime, 2, 40, QStringLiteral("1001")) });

    int lastEvents = 0;
    ASSERT_TRUE(addServerInAFirstRun(desk, &lastEvents));

    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    QString schema = FakeKolsServer::integrationSchema();
    schema.replace(QStringLiteral("<config>"), QStringLiteral("<config><item object=\"object.doors.events\"/>"));
    ASSERT_TRUE(server.prepare(desk, events, kCamera, huxrecording::recordedSchema(schema))) << describe(hux);
    const QVector<QPair<QPoint, QRgb>> green { { kWindow.center(), huxcolourdesk::cameras()[kGreenCamera].colour } };
    QImage shot;
    ASSERT_TRUE(huxdesktop::activateWindow(display, kDesk)) << describe(hux);
    ASSERT_TRUE(huxcolourdesk::waitForColours(openbox, green, 60000, &shot))
        << (shot.save(desk.folder() + "/start.png"), "\"Desk\" does not show the green camera") << describe(hux);

    // The live list in "Desk"'s panel with the server the current device: the event of the answer.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
    ASSERT_TRUE(huxdoorevents::addPanelTab(display, openbox, "Live Door Control Events")) << describe(hux);
    bool asked = false;
    QStringList objects;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        DoorServer::chooseServer(display);
        asked = fake.waitFor([&] { return !server.requests(fake, IfDoorEventQuery::IID, &objects).isEmpty(); }, 20000);
    }
    ASSERT_TRUE(asked) << (openbox.screenshot().save(desk.folder() + "/asked.png"), "no query") << describe(hux);
    // The list selects its newest row, the answer's one event: the highlighted row under the header
    // (the list's scroll bar at the panel's foot has text-dark arrows, so rows of text would count it).
    QRect selected;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        hand::click(display, kSecondTab);
        selected = highlightOf(shot = openbox.screenshot(), kListRows);
    } while ((selected.isNull() || layoutTreeShown(shot)) && !listed.hasExpired() && (QThread::msleep(500), true));
    shot.save(desk.folder() + "/listed.png");
    ASSERT_FALSE(selected.isNull()) << "no event listed\n" << describe(hux);

    // The double click: the event is ten minutes old, so "Desk" keeps its live view, and the next
    // window, "Archive wall", shows the door's camera in its "Playback" tab at the event's time.
    const QPoint row(kPanel.left() + 60, selected.center().y());
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(row.x()), QString::number(row.y()), "sleep", "0.3",
        "click", "--repeat", "2", "--delay", "120", "1" }));
    const QVector<QPair<QPoint, QRgb>> blue { { kPlayedTile, qRgb(0, 0, 255) } };
    bool sought = false;
    QDeadlineTimer played = hux_test::scaledDeadline(60000);
    do {
        huxdesktop::activateWindow(display, kArchiveWall);
        sought = huxcolourdesk::waitForColours(openbox, blue, 3000, &shot);
    } while (!sought && !played.hasExpired());
    shot.save(desk.folder() + "/archive.png");
    EXPECT_TRUE(sought) << "the next window does not play the door's camera at the event: "
                        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kPlayedTile)) << "\n"
                        << describe(hux);
    EXPECT_GE(huxrecording::cursorX(shot), 0) << "no cursor on the next window's time bar";
    ASSERT_TRUE(huxdesktop::activateWindow(display, kDesk));
    EXPECT_TRUE(huxcolourdesk::waitForColours(openbox, green, 30000, &shot))
        << (shot.save(desk.folder() + "/desk.png"), "\"Desk\" left its live view for an older event ")
        << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kWindow.center()));

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
