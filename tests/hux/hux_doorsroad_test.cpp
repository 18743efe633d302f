// The doors road in the real program on the grid's desk: the fake recording server "kols.001" with its
// doors joins the server list, its door 3 "Gate" is linked to the desk's green camera through the real
// device-settings plugin, and the window shows that camera alone. The server reports the door forced
// open: once the operator has made the server the current device (quick access), the cell shows the
// door's icon group in its lower right corner with the red door icon; a click on the group opens the
// door's mode menu, and "Unlocked" reaches the server as DoorSetMode for door 3, mode 2. As
// administrator the operator drags the group to the cell's middle; after a restart it is drawn there.
// The "Door list" tab added from the panel-type chooser lists "Gate" with its red door icon and state
// texts, and a right click on its row opens the same mode menu, whose "Locked" reaches the server.
#include "huxdoorserver.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <functional>

using huxcolourdesk::ColourDesk;
using huxdoorserver::DoorServer;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;

namespace {

// The green camera: the door's group is told apart from it by colour.
const int kCamera = 1;
const QRgb kGreen = qRgb(0, 0xff, 0);

// Places on the 1920 x 1080 screen of the maximised window: the application menu and its first entry,
// the left panel's "Add a new tab ..." button, the type chooser of its dialog with the "Door list" row
// (under "Access Control", after the "Server" category's views, the "LPR" category's three and the
// three door-event views), its OK, and the panel's second tab at its foot; the panel, where the door list is drawn.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kDoorListTab(110, 1058);
const QRect kPanel(12, 110, 300, 930);
// The door list's name and mode columns in that panel.
const int kNameColumn = 10;
const int kModeColumn = 112;

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The bounding box of the pixels near the colour.
QRect boxOf(const QImage& shot, QRgb colour)
{
    int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
    for (int y = 0; y < shot.height(); y += 1) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (huxcolourdesk::nearColour(line[x], colour, 24)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The door group's rectangle in a cell of that place: the lower right corner, the first group.
QRect groupRect(const QRect& cell)
{
    const int w = cell.width();
    const int h = cell.height();
    const int g = std::min({ w / 21, h / 15, 64 });
    const int mx = std::min(w / 30 + 1, 64);
    const int my = std::min(h / 40 + 1, 64);
    const int right = cell.right() - mx;
    const int top = cell.bottom() - (2 * g + my);
    return QRect(QPoint(right - 3 * g, top), QPoint(right - 1, top + 2 * g - 1));
}

// How many pixels of the rectangle are red, as the door icon's fill.
int redPixels(const QImage& shot, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            n += qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
        }
    return n;
}

// The bounding box of the red pixels of the rectangle, as redPixels counts them.
QRect redBox(const QImage& shot, const QRect& rect)
{
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (redPixels(shot, QRect(x, y, 1, 1)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The door group's first square (the door icon) is mostly red.
bool redDoorAt(const QImage& shot, const QRect& group)
{
    const int g = group.height() / 2;
    return g > 0 && redPixels(shot, QRect(group.topLeft(), QSize(g, g))) > g * g / 4;
}

} // namespace

TEST(HuxDoors, AForcedDoorShowsItsRedIconOverItsCameraItsMenuUnlocksItAndItsGroupMovesAndIsListed)
{
    namespace hand = huxcolourdesk::hand;
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(kCamera));
    DoorServer::bindQuickDeviceKey(desk);
    FakeKolsServer& fake = desk.kols();
    fake.reply(IfDoorSetMode::IID, 1);
    DoorServer road;

    int lastEvents = 0;
    // A first run takes the server into its list; the next one starts with it, its settings object
    // (of the device-settings plugin) among the engine's objects.
    {
        HuxRun first(desk.program(), desk.folder());
        ASSERT_TRUE(first.start(ColourDesk::arguments()));
        ASSERT_TRUE(first.waitFor("> load")) << describe(first);
        ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString() << describe(first);
        lastEvents = waitForEventLogin(fake, 30000);
        first.signal(SIGTERM);
        ASSERT_TRUE(first.finish());
    }
    // The event socket of a run (the previous run's went with it).
    const auto eventSocket = [&](HuxRun& run) {
        const int events = waitForNextEventLogin(fake, lastEvents, 60000);
        if (events != 0)
            lastEvents = events;
        return events;
    };

    QRect cell;
    QRect group;
    QRect moved;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
        const int events = eventSocket(hux);
        ASSERT_NE(events, 0) << describe(hux);
        ASSERT_TRUE(road.prepare(desk, events, ColourDesk::cameraView(kCamera))) << describe(hux);

        QImage shot;
        DoorServer::showServer(display, openbox, &shot, [&](const QImage& s) {
            cell = boxOf(s, kGreen);
            if (cell.width() <= 300 || cell.height() <= 200)
                return false;
            group = groupRect(cell);
            return redDoorAt(s, group);
        });
        ASSERT_FALSE(group.isNull()) << (shot.save(desk.folder() + "/doors.png"), "no green cell") << describe(hux);
        const int g = group.height() / 2;
        ASSERT_GT(redPixels(shot, QRect(group.topLeft(), QSize(g, g))), g * g / 4)
            << (shot.save(desk.folder() + "/doors.png"), "no red door icon in ") << group.x() << "," << group.y()
            << " " << group.width() << "x" << group.height() << " of the cell " << cell.width() << "x"
            << cell.height() << "\n" << describe(hux);
        EXPECT_EQ(redPixels(shot, QRect(group.topLeft() - QPoint(0, 3 * g), QSize(g, g))), 0) << "one group only";

        // A click on the group: the door's menu; "Unlocked" (after "Locked" and the separator).
        const QPoint door = group.topLeft() + QPoint(g / 2, g / 2);
        ASSERT_TRUE(hand::click(display, door));
        ASSERT_TRUE(hand::waitForPopupAt(display, door + QPoint(20, 20), 1)) << describe(hux);
        ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Down", "Down", "Return" }));
        QStringList objects;
        QList<QIfPtr<IfCmd>> modes;
        ASSERT_TRUE(fake.waitFor([&] {
            objects.clear();
            modes = road.requests(fake, IfDoorSetMode::IID, &objects);
            return !modes.isEmpty();
        }, 30000)) << describe(hux);
        EXPECT_EQ(objects.value(0), "door..live..0..kols..3");
        const QIfPtr<IfDoorSetMode> unlock = modes[0].query<IfDoorSetMode>();
        ASSERT_TRUE(unlock);
        EXPECT_EQ(unlock->req().index, 3);
        EXPECT_EQ(unlock->req().newMode, 2);

        // As administrator a press held longer than a click drags the group; dropped on the cell's
        // middle, the group is drawn centred there and no longer in the corner.
        ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
        const QPoint middle = cell.center();
        moved = QRect(QPoint(middle.x() - (group.width() - 1) / 2, middle.y() - (group.height() - 1) / 2), group.size());
        bool dropped = false;
        for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
            ASSERT_TRUE(hand::drag(display, door, middle));
            QDeadlineTimer drawn = hux_test::scaledDeadline(10000);
            while (!(dropped = redDoorAt(shot = openbox.screenshot(), moved)) && !drawn.hasExpired())
                QThread::msleep(200);
        }
        ASSERT_TRUE(dropped) << (shot.save(desk.folder() + "/moved.png"), "no red door icon at ") << moved.x() << ","
                             << moved.y() << "\n" << describe(hux);
        EXPECT_EQ(redPixels(shot, QRect(group.topLeft(), QSize(g, g))), 0)
            << (shot.save(desk.folder() + "/moved.png"), "the corner still shows the door");
        shot.save(desk.folder() + "/moved.png");

        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
        lastEvents = lastEventSocket(fake);
    }

    // After a restart the group is drawn at its new place from the start.
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    const int events = eventSocket(hux);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(road.prepare(desk, events, ColourDesk::cameraView(kCamera))) << describe(hux);
    QImage shot;
    const bool kept = DoorServer::showServer(display, openbox, &shot, [&](const QImage& s) {
        return redDoorAt(s, moved) || redDoorAt(s, group);
    });
    ASSERT_TRUE(kept) << (shot.save(desk.folder() + "/restart.png"), "no door group") << describe(hux);
    EXPECT_TRUE(redDoorAt(shot, moved)) << (shot.save(desk.folder() + "/restart.png"), "not moved");
    EXPECT_FALSE(redDoorAt(shot, group)) << (shot.save(desk.folder() + "/restart.png"), "back in the corner");

    // "Door list" from the panel-type chooser: a tab of the left panel listing the server's doors.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(adding) << (openbox.screenshot().save(desk.folder() + "/add.png"), "") << describe(hux);
    ASSERT_TRUE(hand::chooseByText(display, kTabType, "Door list"));
    ASSERT_TRUE(hand::click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    // "Gate" forced open: the only red bell of the panel, in its row's alarm column, its name and the
    // texts of its mode and alarm state beside it (the other doors of the server have none of these).
    QRect red;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    while (!listed.hasExpired()) {
        hand::click(display, kDoorListTab);
        shot = openbox.screenshot();
        red = redBox(shot, kPanel);
        if (!red.isNull())
            break;
        QThread::msleep(500);
    }
    shot.save(desk.folder() + "/list.png");
    ASSERT_FALSE(red.isNull()) << "no red bell in the list\n" << describe(hux);
    const QPoint row(red.right() + 30, red.center().y());
    const int top = red.top() - 2;
    const int height = red.height() + 4;
    EXPECT_TRUE(hand::hasText(shot, QRect(kNameColumn, top, 80, height))) << "no name in the row";
    EXPECT_TRUE(hand::hasText(shot, QRect(kModeColumn, top, 80, height))) << "no mode in the row";
    EXPECT_TRUE(hand::hasText(shot, QRect(red.right() + 4, top, 40, height))) << "no alarm state in the row";

    // A right click on the row: the same mode menu; "Locked", its first entry.
    const int under = hand::windowsOver(display, row + QPoint(20, 20));
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(row.x()), QString::number(row.y()), "click", "3" }));
    ASSERT_TRUE(hand::waitForPopupAt(display, row + QPoint(20, 20), under)) << describe(hux);
    ASSERT_TRUE(xdotool(display, { "key", "--delay", "200", "Down", "Return" }));
    QStringList objects;
    QList<QIfPtr<IfCmd>> modes;
    ASSERT_TRUE(fake.waitFor([&] {
        objects.clear();
        modes = road.requests(fake, IfDoorSetMode::IID, &objects);
        return modes.size() >= 2;
    }, 30000)) << describe(hux);
    EXPECT_EQ(objects.value(1), "door..live..0..kols..3");
    const QIfPtr<IfDoorSetMode> lock = modes[1].query<IfDoorSetMode>();
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->req().index, 3);
    EXPECT_EQ(lock->req().newMode, 1);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
