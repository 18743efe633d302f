// The bookmark road in the real program, as a new user walks it: the recording server's camera 0
// played back from the "Playback" tab, a right click on its row of the time bar adds a bookmark
// through the "Add bookmark" dialog (an empty text refused first), the server's bookmark object keeps
// it private to the login and the bar draws its mark; the player's menu opens the bookmark browser,
// which finds it; a double click there seeks the player to it, and "Remove bookmark" from the list's
// menu removes it at the server and leaves the searched list empty.

#include "bookmark/qbookmarkmessages.h"
#include "huxdoorserver.h"
#include "huxrecording.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using namespace huxcolourdesk::newuser;

namespace {

namespace hand = huxcolourdesk::hand;

using huxcolourdesk::waitForShot;
using huxrecording::cursorX;
using huxrecording::kBarRow;

// The player's menu button right of the speed controls; the bottom edge of the grid's first cell left
// of the browser and the top edge of its second (red while the cell's camera is current: the browser,
// centred on the player, covers the middle of the first one's bottom edge) and a click place in
// camera 1's cell.
const QPoint kPlayerMenu(1843, 1050);
const QPoint kCameraZeroEdge(400, 463);
const QPoint kCameraOneTop(1500, 51);
const QPoint kCameraOneCell(1516, 264);
// In the bookmark browser, from the place of its window's top left where it first showed: the
// search button, the result list, its first row and the user and description columns there.
const QPoint kBrowserOrigin(2, 40);
const QPoint kSearch(853, 42);
const QRect kResults(16, 175, 900, 230);
const QPoint kFirstRow(500, 185);
const QRect kCameraColumn(196, 178, 80, 14);
const QRect kUserColumn(280, 178, 60, 14);
const QRect kDescriptionColumn(343, 178, 200, 14);

// The middle of the pins of one colour in the camera row; -1 without any.
int pinX(const QImage& shot, QRgb colour)
{
    qint64 sum = 0;
    int count = 0;
    for (int y = kBarRow.top(); y <= kBarRow.bottom(); ++y) {
        for (int x = kBarRow.left(); x <= kBarRow.right(); ++x) {
            if (shot.valid(x, y) && huxcolourdesk::nearColour(shot.pixel(x, y), colour, 10)) {
                sum += x;
                ++count;
            }
        }
    }
    return count >= 10 ? int(sum / count) : -1;
}

// A private bookmark's mark is a purple pin; the browser's results are marked by red ones over it.
int markX(const QImage& shot) { return pinX(shot, qRgb(0x8c, 0x5c, 0xbf)); }
int resultX(const QImage& shot) { return pinX(shot, qRgb(0xd9, 0x3b, 0x30)); }

// The lines of text in the rectangle, top to bottom.
int textRowCount(const QImage& shot, const QRect& rect)
{
    int rows = 0;
    bool inRow = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const bool dark = hand::hasText(shot, QRect(rect.left(), y, rect.width(), 1));
        rows += dark && !inRow ? 1 : 0;
        inRow = dark;
    }
    return rows;
}

bool currentFrame(const QImage& shot, QPoint at)
{
    const QColor c(shot.pixel(at));
    return c.red() > 150 && c.green() < 80 && c.blue() < 80;
}

QString iidHex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The fake server's bookmarks as it reports them.
QJsonArray storedBookmarks(FakeKolsServer& fake)
{
    const int before = fake.events(QStringLiteral("bookmarks")).size();
    fake.command({ { "cmd", "bookmarks_list" } });
    if (!fake.waitFor([&] { return fake.events(QStringLiteral("bookmarks")).size() > before; }, 10000))
        return {};
    return fake.events(QStringLiteral("bookmarks")).last().value("bookmarks").toArray();
}

} // namespace

TEST(HuxBookmarksRoad, ABookmarkAddedOnTheTimeBarIsFoundSoughtAndRemovedInTheBrowser)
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
    fake.command({ { "cmd", "bookmarks" },
        { "iids",
            QJsonObject { { "add", iidHex(IfBookmarkAdd::IID) }, { "update", iidHex(IfBookmarkUpdate::IID) },
                { "del", iidHex(IfBookmarkDel::IID) }, { "query", iidHex(IfBookmarkQuery::IID) },
                { "changed", iidHex(IfBookmarkListChangedMsg::IID) } } },
        { "bookmarks", QJsonArray() } });

    const QString password = QStringLiteral("gate-keeper");
    HuxRun hux(desk.program(), desk.folder());
    clearProfiles(hux, password);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    QImage shot;
    ASSERT_TRUE(startWithTheCameras(desk, hux, openbox, password, &shot, desk.folder()));

    // The server names its bookmark object in its schema (with its four cameras, camera 0 "Entrance"
    // recorded).
    const int events = waitForEventLogin(fake, 60000);
    ASSERT_NE(events, 0) << describe(hux);
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(fake, events);
    huxdoorserver::DoorServer server;
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
    ASSERT_TRUE(schema);
    schema->data().schema = QStringLiteral("<device><config><item object=\"object.bookmarks\"/></config><types>"
        "<type id=\"video\" name=\"Cameras\" liveMask=\"1111\" archMask=\"1\">"
        "<item number=\"0\" name=\"Entrance\"/></type></types></device>");
    ASSERT_TRUE(server.notify(fake, events, QString(), schema.get()));

    // The archive view, the bar zoomed to about half a minute and the player sought there.
    ASSERT_TRUE(huxrecording::openPlayback(display, openbox, desk.folder()));
    const QPoint at = kBarRow.center() + QPoint(0, 30);
    ASSERT_TRUE(huxrecording::zoomAndSeek(display, openbox, at, &shot));

    // A right click on the row where the player stands: its menu's one entry, "Add bookmark", opens
    // the dialog. An empty text is refused, "door open" taken; the server keeps it private to the
    // login and the bar draws its mark there.
    const QPoint entry = at + QPoint(40, 8);
    const int under = hand::windowsOver(display, entry);
    ASSERT_TRUE(hand::click(display, at, 3));
    ASSERT_TRUE(hand::waitForPopupAt(display, entry, under, 10000)) << "no menu on the bar";
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Bookmark", 10000)) << describe(hux);
    ASSERT_TRUE(huxdesktop::xdotool(display, { "sleep", "0.5", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Warning", 10000)) << "an empty text was taken";
    ASSERT_TRUE(huxdesktop::xdotool(display, { "sleep", "0.5", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Warning", 10000));
    ASSERT_TRUE(hand::windowShown(display, "Bookmark"));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "sleep", "0.5", "type", "--delay", "60", "door open" }));
    ASSERT_TRUE(huxdesktop::xdotool(display, { "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Bookmark", 10000))
        << (openbox.screenshot().save(desk.folder() + "/typed.png"), "");
    QJsonArray stored;
    ASSERT_TRUE(fake.waitFor([&] { return (stored = storedBookmarks(fake)).size() == 1; }, 30000)) << describe(hux);
    const QJsonObject added = stored.at(0).toObject();
    EXPECT_EQ(added.value("description").toString(), QStringLiteral("door open"));
    EXPECT_EQ(added.value("camera").toInt(), 0);
    EXPECT_EQ(added.value("user").toString(), ColourDesk::kolsUser()) << "private to the login";
    int mark = -1;
    ASSERT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) { return (mark = markX(seen)) >= 0; }))
        << (shot.save(desk.folder() + "/unmarked.png"), "");
    EXPECT_LE(std::abs(mark - at.x()), 4) << "the mark stands where the row was clicked";
    EXPECT_LE(std::abs(cursorX(shot) - mark), 4);

    // The player sought away from the mark, and camera 1 made current, before the browser opens
    // from the player's menu ("Search bookmarks...", its third entry).
    const QPoint away = at - QPoint(400, 0);
    ASSERT_TRUE(hand::click(display, away));
    ASSERT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) { return std::abs(cursorX(seen) - away.x()) <= 4; }))
        << cursorX(shot) << (shot.save(desk.folder() + "/away.png"), "");
    ASSERT_TRUE(hand::click(display, kCameraOneCell));
    ASSERT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) {
        return currentFrame(seen, kCameraOneTop) && !currentFrame(seen, kCameraZeroEdge);
    })) << (shot.save(desk.folder() + "/cameraone.png"), "");
    {
        // The menu is a window more of the program's, wherever it opens beside the button.
        int before = 0;
        ASSERT_TRUE(hand::openUntil(
            display, [&] { return hand::click(display, kPlayerMenu); },
            [&] { return hand::programWindows(display).size() > before; },
            [&] { before = hand::programWindows(display).size(); }))
            << (openbox.screenshot().save(desk.folder() + "/playermenu.png"), "no player menu");
        QThread::msleep(500);
    }
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Down", "Down", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Bookmark browser", 10000)) << describe(hux);
    const QRect browser = hand::settledWindowPlace(display, "Bookmark browser");
    const QPoint origin = browser.topLeft() - kBrowserOrigin;
    ASSERT_TRUE(hand::click(display, origin + kSearch));
    const QRect results = kResults.translated(origin);
    ASSERT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) { return hand::hasText(seen, results); }))
        << (shot.save(desk.folder() + "/searched.png"), "");
    // One row: its camera's name, the login (not "Everyone") and the text, and its pin on the bar.
    EXPECT_EQ(textRowCount(shot, results), 1) << (shot.save(desk.folder() + "/searched.png"), "");
    EXPECT_TRUE(hand::hasText(shot, kCameraColumn.translated(origin)));
    EXPECT_TRUE(hand::hasText(shot, kUserColumn.translated(origin))) << "the login under \"User\"";
    EXPECT_TRUE(hand::hasText(shot, kDescriptionColumn.translated(origin)));
    EXPECT_TRUE(waitForShot(openbox, 10000, &shot, [&](const QImage& seen) { return std::abs(resultX(seen) - mark) <= 4; }))
        << resultX(shot);

    // A double click on the row seeks the player to the mark and makes camera 0 current.
    ASSERT_TRUE(huxdesktop::xdotool(display, { "mousemove", QString::number(origin.x() + kFirstRow.x()),
        QString::number(origin.y() + kFirstRow.y()), "sleep", "0.3", "click", "--repeat", "2", "--delay", "120", "1" }));
    ASSERT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) {
        return std::abs(cursorX(seen) - mark) <= 4 && currentFrame(seen, kCameraZeroEdge);
    })) << cursorX(shot) << " " << mark << (shot.save(desk.folder() + "/doubleclicked.png"), "");

    // "Remove bookmark", the second entry of the row's menu: the server's store is empty and the
    // list, searched again, too.
    {
        const QPoint row = origin + kFirstRow;
        const QPoint entry = row + QPoint(40, 30);
        const int under = hand::windowsOver(display, entry);
        ASSERT_TRUE(hand::click(display, row, 3));
        ASSERT_TRUE(hand::waitForPopupAt(display, entry, under, 10000)) << "no menu on the row";
    }
    ASSERT_TRUE(huxdesktop::xdotool(display, { "key", "Down", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(fake.waitFor([&] { return storedBookmarks(fake).isEmpty(); }, 30000)) << describe(hux);
    EXPECT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) { return !hand::hasText(seen, results); }))
        << (shot.save(desk.folder() + "/removed.png"), "");
    EXPECT_TRUE(waitForShot(openbox, 20000, &shot, [&](const QImage& seen) { return markX(seen) < 0 && resultX(seen) < 0; }))
        << "the bar still draws a pin" << (shot.save(desk.folder() + "/stillmarked.png"), "");

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
