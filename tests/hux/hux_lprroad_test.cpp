// The plate-recognition roads in the real program on the grid's desk: the fake recording server
// "kols.001" keeps plate events in its "object.lpr" (fakekols/families/kolslpr.py) and makes their
// pictures with convert. "Live LPR Events" in the left panel, the server the current device, takes
// the three plates the server posts on camera 2 ("lpr"), newest at the bottom, each with its plate
// picture in column 0; a click on a row asks the server once for that event's pictures, shows them in
// the details pane and opens camera 2's stream. "Parked cars" in a third tab lists the entrances
// without an exit, newest first, and asks again for a posted entrance, not for a passage without a
// direction. "Browse LPR Events" in the window searches "AB": page 1 of 3 for 250 matches, the next
// page from 99; "Refresh images" fetches the pictures of every row into
// "LPRCache/kols_001/<yyyy.MM.dd>/"; after a restart, with the server holding no pictures, the
// details pane shows a row's pictures from the cache, and from page 2 the CSV and PDF exports hold
// every page's plates (the PDF read back with pdfinfo, pdftotext and pdfimages) and leave the view on
// page 2. A road of its own (a fresh desk): an export over a server announcing 2,000,000,000 plates
// is aborted, one over a recorder failing from page 2 opens one box, with no progress over it, and
// one over a recorder that stalls there ends at once when the page's wait is cancelled. More:
// SIGTERM while the PDF report of 200,000 plates prints and the automatic logout while that of
// 20,000 prints; SIGTERM and the automatic logout while an export walks the pages of 2,000,000,000
// announced plates, and SIGTERM over a frozen X server then (the watchdog's end, its code the one its
// log names, the engine saved); an export before any Search, and a report holding every one of 20,000
// plates.
#include "huxdoorserver.h"
#include "huxlprdesk.h"
#include "huxroadsteps.h"
#include "smallvolume.h"
#include "unnamedfiles.h"

#include "lpr/qlprmessages.h"
#include "testtime.h"

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <unistd.h>

#include <algorithm>
#include <functional>

using huxcolourdesk::addServerInAFirstRun;
using huxcolourdesk::ColourDesk;
using huxcolourdesk::hand::textRows;
using huxdesktop::WindowManagerProcess;
using huxdesktop::activateMainWindow;
using huxdesktop::xdotool;
using huxdoorserver::DoorServer;
using namespace huxlprdesk;

namespace {

// Places on the 1920 x 1080 screen of the maximised window (see the door-event road): the
// application menu and its administrator entry, the left panel's "Add a new tab ..." button, the
// type chooser and OK of its dialog, and the panel's second tab at its foot.
const QPoint kApplicationMenu(1775, 26);
const QPoint kEnterAdministrator(1780, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kSecondTab(110, 1058);
// The main window's Live and Playback tabs.
const QPoint kLiveTab(775, 17);
const QPoint kPlaybackTab(843, 17);
const QPoint kThirdTab(258, 1058);
// The plate column of "Parked cars" in that panel's third tab.
const QRect kParkedPlateColumn(210, 160, 100, 800);

// In the live view of that panel: its menu button, the licence number and plate columns of its list
// (before and after its details pane is shown), the blue band of the plate background, and the
// details pane right of the list.
const QPoint kLiveMenu(29, 127);
const QRect kNumberColumn(18, 160, 110, 600);
const QRect kPlateColumn(250, 160, 40, 600);
const QRgb kPlateBand = qRgb(0, 51, 153);
const QRect kDetailsPane(145, 120, 170, 700);

// "Browse LPR Events" in the window: the filters' button, the configure menu, Refresh images, the
// page label, Next and Search on its top row; the licence field and its label; the time column of the
// result list.
const QPoint kShowFilters(443, 75);
const QPoint kRefreshImages(1352, 75);
const QRect kPageLabel(1696, 66, 30, 18);
const QPoint kNextPage(1740, 75);
const QPoint kSearch(1866, 75);
const QPoint kLicenceEdit(638, 109);
// Cancel of a slow command's "Please wait" box, centred on the window.
const QPoint kWaitCancel(1050, 559);
// The filters are shown when the "Direction:" label is there and the sources list beside it holds no
// text on that line (hidden, a result row with its time lies across both).
const QRect kDirectionLabel(432, 163, 60, 14);
const QRect kBesideDirection(760, 160, 120, 20);
const QRect kTimeColumn(745, 320, 150, 740);
const QRect kBrowserPlateColumn(660, 320, 30, 740);
const QRect kBrowserDetails(1645, 100, 260, 700);

const int kGreenCamera = 1;

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The colours of the three live plates and of their snapshots.
const char* const kPlateColours[] = { "#e02020", "#20a020", "#2040e0" };
const char* const kShotColours[] = { "#c0c000", "#00c0c0", "#c000c0" };

bool lprPost(FakeKolsServer& fake, int socket, const QJsonObject& event)
{
    const int before = acks(fake, "lpr_post");
    fake.command({ { "cmd", "lpr_post" }, { "sock", socket }, { "notify_iid", hex(IfLprEventNotify::IID) },
        { "event", event }, { "dvrId", "kols" } });
    return fake.waitFor([&] { return acks(fake, "lpr_post") > before; });
}

// The titles of the program's windows, one a line.
QString windowTitles(const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), { "search", "--name", ".", "getwindowname", "%@" });
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The middle line of the first band of rows of the rectangle drawn in the colour (JPEG's rounding
// allowed); -1 when none is.
int findRow(const QImage& shot, const QRect& rect, QRgb colour)
{
    int top = -1;
    for (int y = rect.top(); y <= rect.bottom() + 1; ++y) {
        const bool hit = y <= rect.bottom() && huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(rect.center().x(), y)), colour, 30);
        if (hit && top < 0)
            top = y;
        if (!hit && top >= 0) {
            if (y - top >= 6)
                return (top + y) / 2;
            top = -1;
        }
    }
    return -1;
}

// A point of the rectangle in the middle of a 9 x 9 block of the colour (or, with a saturation, of
// colours at least that saturated); null when there is none.
QPoint findColour(const QImage& shot, const QRect& rect, QRgb colour, int saturation = -1)
{
    const auto hit = [&](QPoint at) {
        const QRgb seen = huxcolourdesk::colourAt(shot, at);
        return saturation >= 0 ? QColor(seen).hsvSaturation() >= saturation : huxcolourdesk::nearColour(seen, colour, 14);
    };
    for (int y = rect.top() + 4; y <= rect.bottom() - 4; y += 3)
        for (int x = rect.left() + 4; x <= rect.right() - 4; x += 3) {
            bool all = true;
            for (int dy = -4; dy <= 4 && all; dy += 4)
                for (int dx = -4; dx <= 4 && all; dx += 4)
                    all = hit(QPoint(x + dx, y + dy));
            if (all)
                return QPoint(x, y);
        }
    return QPoint();
}

// The browser's filters shown (when the licence field is not there yet), the plate typed, Search;
// repeated with the server chosen as the current device until the server receives that search.
// The window of that title made active, then the key pressed on its own. A key chained to the search
// goes to the found window as a sent event, and such a Return reached the next window as well: the
// question that followed the report configuration was answered Yes before it was seen.
bool pressIn(const QString& display, const QString& title, const QString& key)
{
    return huxdesktop::activateWindow(display, title)
        && xdotool(display, { "key", key });
}

// The title of the window that has the keyboard.
QString activeWindowName(const QString& display)
{
    QByteArray name;
    if (!xdotool(display, { "getactivewindow", "getwindowname" }, &name))
        return QStringLiteral("(none)");
    return QString::fromUtf8(name).trimmed();
}

// The place of the program's "Please wait" box of a slow command (a window without a title of about
// its size); null while there is none.
QRect waitBoxOn(const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwininfo"), { "-root", "-tree" });
    if (!p.waitForFinished(10000))
        return QRect();
    // "0x... (has no name): ("hux" "Hux")  298x162+0+0  +800+419": the size and the place on the screen
    // (a window manager's frames have no class).
    static const QRegularExpression line(
        QStringLiteral("\\(has no name\\): \\(\"[^\"]+\" \"[^\"]*\"\\)\\s+(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+\\+(\\d+)\\+(\\d+)"));
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        // Centred on the window, as the boxes of the browser are.
        if (r.width() >= 200 && r.width() <= 500 && r.height() >= 100 && r.height() <= 260
            && r.contains(QPoint(950, 500)))
            return r;
    }
    return QRect();
}

// The configure menu's export entry (so many Down keys) and the file dialog given the path. Before
// each attempt reconnected is called: the program connects again when the fake has sent no channel
// states for a minute, and until the new event socket has its schema the server offers no plate
// view to configure.
::testing::AssertionResult chooseExport(const QString& display, const WindowManagerProcess& wm, int downs,
    const QString& dialog, const QString& path, const std::function<void()>& reconnected = {},
    QPoint menu = kBrowserMenu)
{
    namespace hand = huxcolourdesk::hand;
    QStringList keys;
    for (int n = 0; n < downs; ++n)
        keys << "key" << "Down" << "sleep" << "0.2";
    // After an earlier export's closing box the keys once went to the window beneath a menu that
    // had not opened: the window is made active with the pointer away from the menu button (its
    // tool tip is a window too), and the menu is opened again when no file dialog follows.
    bool asked = false;
    for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
        roadStep(QStringLiteral("  export attempt %1").arg(attempt));
        if (reconnected)
            reconnected();
        activateMainWindow(display);
        xdotool(display, { "mousemove", "1000", "30", "sleep", "0.8" });
        if (!openBrowserMenu(display, menu)) {
            wm.screenshot().save(path + ".nomenu.png");
            continue;
        }
        if (!xdotool(display, keys + QStringList { "key", "Return" }))
            return ::testing::AssertionFailure() << "no keys";
        asked = hand::waitForWindow(display, dialog, 10000);
        if (!asked) {
            wm.screenshot().save(path + QStringLiteral(".menu%1.png").arg(attempt));
            xdotool(display, { "key", "Escape", "sleep", "0.5", "key", "Escape" });
        }
    }
    if (!asked)
        return ::testing::AssertionFailure() << "no file dialog " << dialog.toStdString();
    QThread::msleep(800);
    if (!xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", path }) || !xdotool(display, { "key", "Return" }))
        return ::testing::AssertionFailure() << "no keys";
    // Over a file that is there the dialog asks whether to replace it, in a box of its own title.
    for (QDeadlineTimer taken = hux_test::scaledDeadline(10000); !taken.hasExpired();) {
        QByteArray found;
        xdotool(display, { "search", "--onlyvisible", "--name", "^" + dialog + "$" }, &found);
        const int open = found.trimmed().isEmpty() ? 0 : found.trimmed().split('\n').size();
        if (open == 0)
            return ::testing::AssertionSuccess();
        if (open >= 2)
            xdotool(display, { "key", "alt+y" });
        QThread::msleep(200);
    }
    return ::testing::AssertionFailure() << "the file dialog did not take the path";
}

// The export chosen as above, the report configuration taken as it is (when one is asked), and the
// closing box (its title a pattern) answered with the key once the file is there.
::testing::AssertionResult exportTo(const QString& display, const WindowManagerProcess& wm, int downs,
    const QString& dialog, const QString& path, const QString& configuration, const QString& finished,
    const QString& finishKey, const std::function<void()>& reconnected = {})
{
    namespace hand = huxcolourdesk::hand;
    if (::testing::AssertionResult chosen = chooseExport(display, wm, downs, dialog, path, reconnected); !chosen)
        return chosen;
    if (!configuration.isEmpty()) {
        if (!hand::waitForWindow(display, configuration, 10000))
            return ::testing::AssertionFailure() << "no " << configuration.toStdString();
        QThread::msleep(500);
        pressIn(display, configuration, "Return");
        if (!hand::waitForWindowGone(display, configuration))
            return ::testing::AssertionFailure() << "the configuration stayed";
    }
    if (!hand::waitForWindow(display, finished, 120000)) {
        wm.screenshot().save(path + ".done.png");
        return ::testing::AssertionFailure() << "no closing box " << finished.toStdString();
    }
    QThread::msleep(500);
    pressIn(display, finished, finishKey);
    if (!hand::waitForWindowGone(display, finished))
        return ::testing::AssertionFailure() << "the box stayed";
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return ::testing::AssertionFailure() << "no file " << path.toStdString();
    return ::testing::AssertionSuccess();
}

bool filtersShown(const QImage& shot)
{
    return huxcolourdesk::hand::hasText(shot, kDirectionLabel) && !huxcolourdesk::hand::hasText(shot, kBesideDirection);
}

// Before each attempt after the first, reconnected is called: the connection is made again when the
// fake sends no channel states for a minute, and the schema of the new event socket goes with it.
::testing::AssertionResult searchFor(const QString& display, const WindowManagerProcess& wm, FakeKolsServer& fake,
    const QString& plate, const QString& folder, const std::function<void()>& reconnected = {})
{
    namespace hand = huxcolourdesk::hand;
    for (int attempt = 0; attempt < 4; ++attempt) {
        roadStep(QStringLiteral("  search attempt %1").arg(attempt));
        if (attempt > 0 && reconnected)
            reconnected();
        if (attempt > 0 || !filtersShown(wm.screenshot())) {
            // The program may have made the server current again from its settings before the
            // server's schema came, and the view takes its cameras when it is shown or the current
            // device changes: the window is shown again by way of the Playback tab (a click on the
            // server in the layout tree would open the server's layout in place of the view).
            if (attempt > 0) {
                hand::click(display, kPlaybackTab);
                QThread::msleep(1000);
                hand::click(display, kLiveTab);
                QThread::msleep(1000);
            }
            DoorServer::chooseServer(display);
            QThread::msleep(1500);
        }
        // The error box of a search without a current device is closed.
        if (hand::windowShown(display, "Error!"))
            pressIn(display, "Error!", "Return");
        QDeadlineTimer shown = hux_test::scaledDeadline(5000);
        if (!filtersShown(wm.screenshot()))
            hand::click(display, kShowFilters);
        while (!filtersShown(wm.screenshot()) && !shown.hasExpired())
            QThread::msleep(200);
        hand::click(display, kLicenceEdit);
        xdotool(display, { "key", "ctrl+a", "BackSpace", "type", "--delay", "60", plate });
        const int before = reported(fake, "lpr_query_ex").size();
        hand::click(display, kSearch);
        wm.screenshot().save(QStringLiteral("%1/search%2.png").arg(folder).arg(attempt));
        if (fake.waitFor([&] { return reported(fake, "lpr_query_ex").size() > before; }, 8000)
            && reported(fake, "lpr_query_ex").last().value("licenceNo").toString() == plate)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the search did not reach the server";
}

// Search with the filters as they come (every plate of camera 2 today), repeated with the server
// chosen as the current device until the server receives it.
::testing::AssertionResult searchEverything(
    const QString& display, FakeKolsServer& fake, const std::function<void()>& reconnected = {})
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && reconnected)
            reconnected();
        DoorServer::chooseServer(display);
        const int before = reported(fake, "lpr_query_ex").size();
        huxcolourdesk::hand::click(display, kSearch);
        if (fake.waitFor([&] { return reported(fake, "lpr_query_ex").size() > before; }, 8000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the search did not reach the server";
}

// Adds a tab of the chosen type to the left panel and shows it.
::testing::AssertionResult addPanelTab(const QString& display, const QString& type)
{
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        if (!huxcolourdesk::hand::click(display, kAddTab))
            return ::testing::AssertionFailure() << "no click";
        adding = huxcolourdesk::hand::waitForWindow(display, "Add a new tab", 5000);
    }
    if (!adding)
        return ::testing::AssertionFailure() << "no \"Add a new tab\" dialog";
    if (!huxcolourdesk::hand::chooseByText(display, kTabType, type) || !huxcolourdesk::hand::click(display, kAddTabOk)
        || !huxcolourdesk::hand::waitForWindowGone(display, "Add a new tab"))
        return ::testing::AssertionFailure() << "the dialog did not take the type";
    return ::testing::AssertionSuccess();
}

// The store of the search roads: 250 plates with "AB" on camera 2 today, a minute apart from
// midnight, and 20 others; *ab holds the 250.
QJsonArray storedPlates(QJsonArray* ab = nullptr)
{
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    QJsonArray stored;
    for (int i = 0; i < 270; ++i) {
        const bool matching = i < 250;
        stored << plateEvent(1000 + i, midnight.addSecs(60 * (i + 1)).toMSecsSinceEpoch(),
            QStringLiteral("%1%2").arg(matching ? "AB" : "XY").arg(i, 4, 10, QLatin1Char('0')), kLprCamera, 1 + i % 2,
            kPlateColours[i % 3], { kShotColours[i % 3] });
        if (matching && ab)
            *ab << stored.last();
    }
    return stored;
}

} // namespace

TEST(HuxLprRoad, LivePlatesDetailsAndTheSearchWithItsPictureCache)
{
    namespace hand = huxcolourdesk::hand;
    roadStep("begin");
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("convert").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "convert is needed";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    desk.showInWindow(ColourDesk::cameraView(kGreenCamera));
    roadStep("desk started");
    DoorServer::bindQuickDeviceKey(desk);
    FakeKolsServer& fake = desk.kols();
    DoorServer server;
    ASSERT_TRUE(lprStore(fake, {}));

    int lastEvents = 0;
    ASSERT_TRUE(addServerInAFirstRun(desk, &lastEvents));

    roadStep("first run done");
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    int events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(hux);
    ASSERT_TRUE(sendSchema(server, fake, events)) << describe(hux);
    roadStep("run 1 loaded");
    keepChannelStates(fake, events);

    // "Live LPR Events" in the left panel; the server made the current device.
    ASSERT_TRUE(hand::chooseFromMenu(display, kApplicationMenu, kEnterAdministrator)) << describe(hux);
    ASSERT_TRUE(addPanelTab(display, "Live LPR Events")) << describe(hux);
    hand::click(display, kSecondTab);
    QImage shot;

    // The server posts three plates on camera 2, a minute apart: the list takes them in order, the
    // newest at the bottom, each with its plate picture (column 1) beside the licence number on the
    // plate background (column 0: the plate's blue band and white face). The first is posted again
    // until the list shows it: the server becomes the current device through the quick access, which
    // a loaded machine may miss.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonArray live;
    for (int i = 0; i < 3; ++i)
        live << plateEvent(100 + i, now - (3 - i) * 60000, QStringLiteral("LIVE%1").arg(i + 1), kLprCamera, 1,
            kPlateColours[i], { kShotColours[i], kShotColours[(i + 1) % 3] });
    bool first = false;
    for (int attempt = 0; attempt < 4 && !first; ++attempt) {
        DoorServer::chooseServer(display);
        hand::click(display, kSecondTab);
        QThread::msleep(1000);
        roadStep(QStringLiteral("  first plate attempt %1").arg(attempt));
        ASSERT_TRUE(lprPost(fake, events, live[0].toObject()));
        QDeadlineTimer shown = hux_test::scaledDeadline(10000);
        // The row is the newest, selected: its plate is drawn over the selection colour.
        while (!(first = findColour(openbox.screenshot(), kPlateColumn, 0, 80) != QPoint()) && !shown.hasExpired())
            QThread::msleep(300);
    }
    ASSERT_TRUE(first) << (openbox.screenshot().save(desk.folder() + "/first.png"), "the first plate is not listed") << describe(hux);
    const QString titleBefore = windowTitles(display);
    for (int i = 1; i < 3; ++i)
        ASSERT_TRUE(lprPost(fake, events, live[i].toObject()));
    QVector<int> rowY;
    QDeadlineTimer listed = hux_test::scaledDeadline(30000);
    do {
        shot = openbox.screenshot();
        rowY.clear();
        for (const char* colour : kPlateColours)
            rowY << findRow(shot, kPlateColumn, QColor(colour).rgb());
    } while (rowY.contains(-1) && !listed.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/live.png");
    ASSERT_FALSE(rowY.contains(-1)) << "the three plate pictures in column 1\n" << describe(hux);
    EXPECT_LT(rowY[0], rowY[1]);
    EXPECT_LT(rowY[1], rowY[2]) << "the newest plate is the bottom row";
    for (int i = 0; i < 2; ++i) {
        // The newest row is selected and drawn in the selection colour; the two above show the plate.
        EXPECT_TRUE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(kNumberColumn.left() + 10, rowY[i])),
            kPlateBand, 12)) << "row " << i << " " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, QPoint(kNumberColumn.left() + 10, rowY[i])));
        EXPECT_TRUE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(kNumberColumn.left() + 40, rowY[i] - 8)),
            qRgb(255, 255, 255), 12)) << "row " << i;
    }

    roadStep("live listed");
    // "Show details" from the view's menu, then a click on the middle row: its details are fetched by
    // one LprGetDetails (time, plate and camera of the row) and shown, its plate and first snapshot;
    // camera 2 becomes the current video channel, which the window's title names.
    ASSERT_TRUE(hand::click(display, kLiveMenu));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.2", "key", "Return" }));
    QThread::msleep(1000);
    const int detailsBefore = reported(fake, "lpr_details").size();
    ASSERT_TRUE(hand::click(display, QPoint(kNumberColumn.left() + 40, rowY[1])));
    QVector<QJsonObject> asked;
    ASSERT_TRUE(fake.waitFor([&] { return (asked = reported(fake, "lpr_details")).size() > detailsBefore; }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/clicked.png"), "no details request") << describe(hux);
    QPoint plateShown, snapshotShown;
    QDeadlineTimer detailed = hux_test::scaledDeadline(20000);
    do {
        shot = openbox.screenshot();
        plateShown = findColour(shot, kDetailsPane, QColor(kPlateColours[1]).rgb());
        snapshotShown = findColour(shot, kDetailsPane, QColor(kShotColours[1]).rgb());
    } while ((plateShown.isNull() || snapshotShown.isNull()) && !detailed.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/details.png");
    EXPECT_FALSE(plateShown.isNull()) << "the plate picture in the details pane";
    EXPECT_FALSE(snapshotShown.isNull()) << "the first snapshot in the details pane";
    QThread::msleep(1000);
    asked = reported(fake, "lpr_details");
    ASSERT_EQ(asked.size(), detailsBefore + 1) << "one request for the row's pictures";
    EXPECT_EQ(asked.last().value("licenceNo").toString(), QStringLiteral("LIVE2"));
    EXPECT_EQ(asked.last().value("source").toInt(), kLprCamera);
    EXPECT_EQ(qint64(asked.last().value("time").toDouble()), qint64(live[1].toObject().value("time").toDouble()));
    EXPECT_EQ(asked.last().value("object").toString(), QStringLiteral("object.lpr..kols"));
    QDeadlineTimer switched = hux_test::scaledDeadline(20000);
    while (!windowTitles(display).contains(QStringLiteral("Lane")) && !switched.hasExpired())
        QThread::msleep(200);
    EXPECT_TRUE(windowTitles(display).contains(QStringLiteral("Lane")))
        << "camera 2 \"Lane\" is the current video channel: " << windowTitles(display).toStdString() << " (before "
        << titleBefore.toStdString() << ")";
    EXPECT_FALSE(titleBefore.contains(QStringLiteral("Lane")));

    roadStep("details shown");
    // "Parked cars" in a third tab of the panel: the server's entrances of the last day with no exit
    // after them, asked for with notLeft; an entrance the server posts brings a new query and the new
    // car, a passage without a direction (0) does not.
    const QJsonArray parked { plateEvent(200, now - 50 * 60000, QStringLiteral("PARK1"), kLprCamera, 1, kPlateColours[0], {}),
        plateEvent(201, now - 40 * 60000, QStringLiteral("GONE1"), kLprCamera, 1, kPlateColours[1], {}),
        plateEvent(202, now - 30 * 60000, QStringLiteral("GONE1"), kLprCamera, 2, kPlateColours[1], {}),
        plateEvent(203, now - 20 * 60000, QStringLiteral("PARK2"), kLprCamera, 1, kPlateColours[2], {}) };
    ASSERT_TRUE(lprStore(fake, parked));
    const int queriesBefore = reported(fake, "lpr_query").size();
    ASSERT_TRUE(addPanelTab(display, "Parked cars")) << describe(hux);
    QVector<QJsonObject> queries;
    bool parkedAsked = false;
    for (int attempt = 0; attempt < 3 && !parkedAsked; ++attempt) {
        hand::click(display, kThirdTab);
        parkedAsked = fake.waitFor([&] { return (queries = reported(fake, "lpr_query")).size() > queriesBefore; }, 10000);
    }
    ASSERT_TRUE(parkedAsked) << (openbox.screenshot().save(desk.folder() + "/parked.png"), "no query") << describe(hux);
    EXPECT_TRUE(queries.last().value("notLeft").toBool());
    EXPECT_TRUE(queries.last().value("sortDesc").toBool()) << "newest first";
    EXPECT_EQ(queries.last().value("limit").toInt(), 30);
    // The rows by their plate pictures: the two parked cars, newest on top, not the one that left.
    const auto parkedRows = [&](QImage* seen) {
        QVector<int> ys;
        for (int c : { 1, 2, 0 })
            ys << findRow(*seen, kParkedPlateColumn, QColor(kPlateColours[c]).rgb());
        return ys;
    };
    QVector<int> ys;
    QDeadlineTimer parkedShown = hux_test::scaledDeadline(20000);
    do {
        shot = openbox.screenshot();
        ys = parkedRows(&shot);
    } while ((ys[1] < 0 || ys[2] < 0) && !parkedShown.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/parked.png");
    ASSERT_TRUE(ys[1] >= 0 && ys[2] >= 0) << "the parked cars' plates";
    EXPECT_LT(ys[1], ys[2]) << "PARK2, the newer, above PARK1";
    EXPECT_EQ(ys[0], -1) << "GONE1 left: not listed";
    // A passage without a direction changes nothing; an entrance is asked for and listed on top.
    const int askedSoFar = reported(fake, "lpr_query").size();
    ASSERT_TRUE(lprPost(fake, events,
        plateEvent(204, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("PASS0"), kLprCamera, 0, kPlateColours[1], {})));
    EXPECT_FALSE(fake.waitFor([&] { return reported(fake, "lpr_query").size() > askedSoFar; }, 5000))
        << "a query for a passage without direction";
    ASSERT_TRUE(lprPost(fake, events,
        plateEvent(205, QDateTime::currentMSecsSinceEpoch(), QStringLiteral("PARK3"), kLprCamera, 1, kPlateColours[1], {})));
    EXPECT_TRUE(fake.waitFor([&] { return reported(fake, "lpr_query").size() > askedSoFar; }, 10000)) << "no query for the entrance";
    parkedShown = hux_test::scaledDeadline(20000);
    do {
        shot = openbox.screenshot();
        ys = parkedRows(&shot);
    } while (ys[0] < 0 && !parkedShown.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/parked-again.png");
    ASSERT_GE(ys[0], 0) << "PARK3 listed";
    EXPECT_LT(ys[0], ys[1]) << "the newest car on top";

    roadStep("parked done");
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
    lastEvents = lastEventSocket(fake);

    roadStep("run 1 ended");
    // The second run shows "Browse LPR Events" in the window (a one-cell layout holds the view).
    showBrowserAtStart(desk);
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    QJsonArray ab;
    const QJsonArray stored = storedPlates(&ab);
    ASSERT_TRUE(lprStore(fake, stored));
    HuxRun second(desk.program(), desk.folder());
    const QString display2 = second.display();
    WindowManagerProcess desktop(display2);
    ASSERT_TRUE(desktop.waitReady()) << desktop.report();
    ASSERT_TRUE(second.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(second.waitFor("> load")) << describe(second);
    events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(second);
    ASSERT_TRUE(sendSchema(server, fake, events)) << describe(second);

    roadStep("run 2 loaded");
    // The filters shown, "AB" typed, Search: the server is asked for the first page of 100 of camera
    // 2's plates with "AB" (startAt -1) and answers 250 matches, which the view takes for three pages;
    // Next asks from 99, then from 199, and a third Next asks nothing more.
    const auto schemaAgain2 = [&] {
        const int latest = waitForEventLogin(fake, 1000);
        if (latest != 0 && latest != events) {
            events = latest;
            sendSchema(server, fake, events);
        }
    };
    ASSERT_TRUE(searchFor(display2, desktop, fake, "AB", desk.folder(), schemaAgain2)) << describe(second);
    QVector<QJsonObject> pages = reported(fake, "lpr_query_ex");
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.last().value("startAt").toInt(), -1);
    EXPECT_EQ(pages.last().value("maxEventCount").toInt(), 100);
    EXPECT_EQ(pages.last().value("licenceNo").toString(), QStringLiteral("AB"));
    EXPECT_EQ(pages.last().value("sources").toArray(), QJsonArray { kLprCamera }) << "the cameras that read plates";
    EXPECT_EQ(pages.last().value("object").toString(), QStringLiteral("object.lpr..kols"));
    EXPECT_EQ(qint64(pages.last().value("time1").toDouble()), midnight.toMSecsSinceEpoch()) << "today";
    QVector<QRect> rows;
    QDeadlineTimer listed2 = hux_test::scaledDeadline(20000);
    do
        rows = textRows(shot = desktop.screenshot(), kTimeColumn);
    while (rows.size() < 20 && !listed2.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/page1.png");
    EXPECT_GE(rows.size(), 20) << "the page fills the list";
    const QImage firstLabel = shot.copy(kPageLabel);
    for (const int expected : { 99, 199 }) {
        const int before = pages.size();
        ASSERT_TRUE(hand::click(display2, kNextPage));
        ASSERT_TRUE(fake.waitFor([&] { return (pages = reported(fake, "lpr_query_ex")).size() > before; }, 20000))
            << (desktop.screenshot().save(desk.folder() + "/next.png"), "no next page") << describe(second);
        EXPECT_EQ(pages.last().value("startAt").toInt(), expected);
    }
    roadStep("  pages 2 and 3");
    QThread::msleep(1000);
    ASSERT_TRUE(hand::click(display2, kNextPage));
    QThread::msleep(2000);
    EXPECT_EQ(reported(fake, "lpr_query_ex").size(), pages.size()) << "no page after the third";
    shot = desktop.screenshot();
    shot.save(desk.folder() + "/page3.png");
    EXPECT_NE(shot.copy(kPageLabel), firstLabel) << "the page label changed from 1/3";

    roadStep("paging done");
    // "Refresh images": every row of every page gets its pictures from the server, one request a
    // row, stored in the cache folder by day.
    ASSERT_TRUE(searchFor(display2, desktop, fake, "AB", desk.folder(), schemaAgain2)) << "back on page 1" << describe(second);
    QThread::msleep(1000);
    const int detailsAsked = reported(fake, "lpr_details").size();
    roadStep("  refresh clicked");
    ASSERT_TRUE(hand::click(display2, kRefreshImages));
    ASSERT_TRUE(fake.waitFor([&] { return reported(fake, "lpr_details").size() >= detailsAsked + 250; }, 180000))
        << (desktop.screenshot().save(desk.folder() + "/refresh.png"), "not every row's pictures were asked for: ")
        << reported(fake, "lpr_details").size() - detailsAsked << describe(second);
    QThread::msleep(2000);
    const QString cache = desk.settingsPath() + "/core/LPRCache/kols_001";
    QStringList missing;
    for (const QJsonValue& v : ab) {
        const QJsonObject e = v.toObject();
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(e.value("time").toDouble()));
        const QString base = QStringLiteral("%1/%2/%3_%4_C3").arg(cache, at.toString("yyyy.MM.dd"),
            at.toString("yyyy_MM_dd_hh_mm_ss_zzz"), e.value("licenceNo").toString());
        for (const QString& file : { base + ".jpg", base + "_screenshot1.jpg" })
            if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
                missing << file;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " pictures not in the cache, first " << missing.value(0).toStdString();
    shot = desktop.screenshot();
    shot.save(desk.folder() + "/refreshed.png");

    roadStep("refresh done");
    // The recorder keeps no persons: said once in the log, not at every query (each query wrote "The
    // person list of kols.001 could not be loaded (status 10)").
    int absent = 0;
    for (const QString& line : second.runTexts()) {
        EXPECT_FALSE(line.contains("person list of kols.001 could not be loaded")) << line.toStdString();
        absent += line.contains("kols.001 offers no person list (status 10)") ? 1 : 0;
    }
    EXPECT_EQ(absent, 1);

    second.signal(SIGTERM);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAllStandardError().right(4000).toStdString();
    lastEvents = lastEventSocket(fake);

    roadStep("run 2 ended");
    // A third run, the server holding no pictures now: the search's rows and the details pane of a
    // row show the pictures from the cache.
    ASSERT_TRUE(lprStore(fake, stored, false));
    HuxRun third(desk.program(), desk.folder());
    const QString display3 = third.display();
    WindowManagerProcess desktop3(display3);
    ASSERT_TRUE(desktop3.waitReady()) << desktop3.report();
    ASSERT_TRUE(third.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(third.waitFor("> load")) << describe(third);
    events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(third);
    ASSERT_TRUE(sendSchema(server, fake, events)) << describe(third);
    const auto schemaAgain = [&] {
        const int latest = waitForEventLogin(fake, 1000);
        if (latest != 0 && latest != events) {
            events = latest;
            sendSchema(server, fake, events);
        }
    };
    ASSERT_TRUE(searchFor(display3, desktop3, fake, "AB", desk.folder(), schemaAgain)) << describe(third);
    roadStep("run 3 searched");
    // Every row of the page has its plate picture from the cache (the server sent none).
    QVector<int> cachedRows;
    QDeadlineTimer fromCache = hux_test::scaledDeadline(20000);
    do {
        shot = desktop3.screenshot();
        cachedRows.clear();
        for (const char* colour : kPlateColours)
            cachedRows << findRow(shot, kBrowserPlateColumn, QColor(colour).rgb());
    } while (cachedRows.contains(-1) && !fromCache.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/cached.png");
    ASSERT_FALSE(cachedRows.contains(-1)) << "plate pictures from the cache in the rows" << describe(third);
    for (const QJsonObject& page : reported(fake, "lpr_query_ex"))
        EXPECT_TRUE(page.value("plateImg").toBool());

    // "Show details" from the configure menu; a click on the red plate's row shows that event's
    // plate and snapshot from the cache in the details pane.
    roadStep("  cached rows");
    ASSERT_TRUE(openBrowserMenu(display3));
    ASSERT_TRUE(xdotool(display3, { "key", "Down", "Down", "Down", "Down", "Down", "Down", "sleep", "0.2", "key", "Return" }));
    QThread::msleep(1500);
    ASSERT_TRUE(hand::click(display3, QPoint(kBrowserPlateColumn.left() - 120, cachedRows[0])));
    QPoint cachedPlate, cachedShot;
    QDeadlineTimer detailed3 = hux_test::scaledDeadline(20000);
    do {
        shot = desktop3.screenshot();
        cachedPlate = findColour(shot, kBrowserDetails, QColor(kPlateColours[0]).rgb());
        cachedShot = findColour(shot, kBrowserDetails, QColor(kShotColours[0]).rgb());
    } while ((cachedPlate.isNull() || cachedShot.isNull()) && !detailed3.hasExpired() && (QThread::msleep(300), true));
    shot.save(desk.folder() + "/cacheddetails.png");
    EXPECT_FALSE(cachedPlate.isNull()) << "the cached plate picture in the details pane";
    EXPECT_FALSE(cachedShot.isNull()) << "the cached snapshot in the details pane";

    roadStep("cache checked");
    // On page 2, "Export to CSV file ...": every page is written, the view goes back to page 2.
    int before = reported(fake, "lpr_query_ex").size();
    ASSERT_TRUE(hand::click(display3, kNextPage));
    ASSERT_TRUE(fake.waitFor([&] { return reported(fake, "lpr_query_ex").size() > before; }, 20000)) << describe(third);
    QThread::msleep(1000);
    const QImage secondPage = desktop3.screenshot().copy(kPageLabel);
    const QString csv = desk.folder() + "/plates.csv";
    ASSERT_TRUE(exportTo(display3, desktop3, 4, "Export table", csv, QString(), "^Export$", "Return", schemaAgain)) << describe(third);
    // The view is back on page 2: its page label reads as it did before the export.
    EXPECT_EQ(desktop3.screenshot().copy(kPageLabel), secondPage) << "the page label changed";
    QProcess reader;
    reader.start("/usr/bin/python3", { "-c",
        "import csv,re,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig')))\n"
        "plates=set(c for r in rows for c in r if re.fullmatch('AB[0-9]{4}',c))\nprint(len(rows));print(len(plates))",
        csv });
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("250")) << "a row a plate " << reader.readAllStandardError().toStdString();
    EXPECT_EQ(lines.value(1), QStringLiteral("250")) << "every plate";

    roadStep("csv done");
    // "Export to PDF file ..." from page 2, the report configuration as it is: the file holds every
    // plate of the three pages, the searched number in its title and a plate picture on each of its
    // pages; the view is back on page 2.
    const QString pdf = desk.folder() + "/plates.pdf";
    ASSERT_TRUE(exportTo(display3, desktop3, 5, "Export PDF", pdf, "Report configuration", "PDF export finished", "Escape",
                    schemaAgain))
        << describe(third);
    EXPECT_EQ(desktop3.screenshot().copy(kPageLabel), secondPage) << "back on page 2";
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        return p.waitForFinished(60000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    const QString info = run("pdfinfo", { pdf });
    const int pdfPages = QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)$")).match(info).captured(1).toInt();
    EXPECT_GE(pdfPages, 2) << info.toStdString();
    const QString printed = run("pdftotext", { "-layout", pdf, "-" });
    QSet<QString> printedPlates;
    QRegularExpressionMatchIterator found = QRegularExpression(QStringLiteral("\\bAB\\d{4}\\b")).globalMatch(printed);
    while (found.hasNext())
        printedPlates << found.next().captured();
    EXPECT_EQ(printedPlates.size(), 250) << printed.left(2000).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Licence plate number: AB"))) << printed.left(1000).toStdString();
    EXPECT_FALSE(printed.contains(QLatin1Char('<'))) << "markup printed: " << printed.left(1000).toStdString();
    // pdftotext ends every page with a form feed.
    EXPECT_EQ(printed.count(QLatin1Char('\f')), pdfPages);
    // "page num type width height ...": the pages that hold a picture.
    QSet<int> pictured;
    for (const QString& line : run("pdfimages", { "-list", pdf }).split(QLatin1Char('\n')).mid(2)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() > 2 && cells.at(2) == QLatin1String("image"))
            pictured << cells.at(0).toInt();
    }
    EXPECT_EQ(pictured.size(), pdfPages) << "pages without a plate picture";

    roadStep("pdf done");
    third.signal(SIGTERM);
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.process().exitCode(), 0) << third.process().readAllStandardError().right(4000).toStdString();
    roadStep("end");
}

namespace {

// The "Local" profile's tile in the profile chooser that a logout leaves.
const QPoint kLocalProfile(790, 388);

// The closing roads' store: so many plates "AB000000" on (20,000 unless given), on camera 2 today
// from midnight, without pictures: an export of 20,000 walks 200 pages, and its report takes its
// printing thread a while.
QJsonObject manyPlates(int count = 20000)
{
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    // Within the day whatever the count.
    const int step = qMax(1, 86000000 / count);
    return { { "count", count }, { "id", 1000 }, { "time", double(midnight.toMSecsSinceEpoch()) },
        { "step", step }, { "prefix", "AB" }, { "source", kLprCamera }, { "direction", 1 } };
}

// The orderly end of a run, as the engine logs it.
const QStringList kOrderlyEnd { "> Exit application", "> Stopping core app ...", "> Objects stop", "> Plugins stop",
    "> Threads stop", "> Network exit", "> Io manager exit", "> Plugins exit", "> Objects exit", "> Codecs exit",
    "> Watchdog stop", "Core app stopped ...", " Core app exited" };

// The automatic logout after 50 tenths of a second without input (the test configuration's second
// being 100 ms), with no warning time, and its line.
const QStringList kQuickLogout { "-hux.userInactivity.warningTimeoutSec", "0",
    "-debug.userInactivity.checkIntervalMs", "200", "-debug.userInactivity.timeUnitMs", "100" };
const QString kLogoutLine = QStringLiteral("Disconnecting `Idle user was automatically logged out by the system...`");

QStringList crashReports(const QString& folder)
{
    return QDir(folder + "/logs").entryList({ QStringLiteral("minidump-*.txt") }, QDir::Files);
}

// Whether the program runs a thread of that name (as /proc shows its first 15 characters).
bool runsThread(QProcess& process, const QByteArray& name)
{
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(process.processId()), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            return true;
    }
    return false;
}

// The files of that name in the folder, a save file's named temporary ones ("<name>.XXXXXX") too.
QStringList filesOf(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().entryList({ file.fileName() + QLatin1Char('*') }, QDir::Files | QDir::Hidden);
}

// A fresh desk whose fake recorder holds plates, the program on "Browse LPR Events"; for the closing
// roads, its PDF export of every plate chosen up to its printing.
struct BrowserRoad : huxlprdesk::BrowserDesk
{
    QString pdf;
    // The export's file, and what it held before the export (none: there was none), or whether
    // the export wrote it whole.
    QString target;
    QByteArray old;
    bool written = false;
    // The program's temporary folder, when it has one of its own.
    QString temp;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = huxdesktop::glEnvironment();
        if (!temp.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), temp);
        return env;
    }

    // An earlier export's file at path, which an export that does not end whole leaves as it is.
    void writeOld(const QString& path)
    {
        target = path;
        old = "an earlier export\r\n";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }

    // The desk's start (BrowserDesk::start) in the program's own temporary folder when it has one.
    ::testing::AssertionResult start(const QJsonArray& plates, const QJsonObject& generated = {},
        const QStringList& more = {}, int inactivityTimeout = 0)
    {
        return BrowserDesk::start(plates, generated, more, inactivityTimeout, environment());
    }

    // The search of every plate of today (see kNarrowBrowserMenu), "Export to PDF file ...", the report configuration as it is; then the walk over
    // the pages (the pointer moved meanwhile, as a user waiting would, so that an automatic logout
    // counts from the printing's start) until the printing thread runs and its progress shows.
    ::testing::AssertionResult exportUntilPrinting()
    {
        namespace hand = huxcolourdesk::hand;
        keepChannelStates(desk.kols(), events);
        if (::testing::AssertionResult searched = searchEverything(display, desk.kols(), [this] { schemaAgain(); });
            !searched)
            return searched;
        QThread::msleep(1000);
        pdf = desk.folder() + "/plates.pdf";
        if (target.isEmpty())
            target = pdf;
        if (::testing::AssertionResult chosen
            = chooseExport(display, *wm, 5, "Export PDF", pdf, [this] { schemaAgain(); }, kNarrowBrowserMenu);
            !chosen)
            return chosen;
        if (!hand::waitForWindow(display, "Report configuration", 10000))
            return ::testing::AssertionFailure() << "no report configuration";
        QThread::msleep(500);
        pressIn(display, "Report configuration", "Return");
        if (!hand::waitForWindowGone(display, "Report configuration"))
            return ::testing::AssertionFailure() << "the configuration stayed";
        roadStep("  walking");
        bool printing = false;
        for (QDeadlineTimer walked = hux_test::scaledDeadline(600000); !printing && !walked.hasExpired();) {
            // The walk's progress and then the printing's have one title.
            const QRect progress = hand::windowPlace(display, "^Export to PDF$");
            printing = runsThread(hux->process(), "pdfPrintingThread") && !progress.isEmpty();
            if (!printing && hux->runTexts().contains(kLogoutLine))
                return ::testing::AssertionFailure() << "logged out before the printing started" << describe(*hux);
            if (!printing) {
                // Over the walk's own progress when it shows: Qt gives the program no pointer motion
                // over the windows a modal dialog blocks, so motion there is no input, and a walk that
                // a loaded machine made last past the logout's five seconds was logged out in it.
                const int jitter = int(walked.remainingTime() % 7);
                const QPoint at = progress.width() > 40 && progress.height() > 30
                    ? progress.topLeft() + QPoint(12 + jitter, 12)
                    : QPoint(900 + jitter, 600);
                xdotool(display, { "mousemove", "--", QString::number(at.x()), QString::number(at.y()) });
                // The fake's reports are read meanwhile, so that a long walk's do not pile up in it.
                desk.kols().settle(300);
            }
        }
        roadStep("  printing");
        wm->screenshot().save(desk.folder() + "/printing.png");
        if (!printing)
            return ::testing::AssertionFailure() << "the printing did not start" << describe(*hux);
        if (hux->runTexts().filter("Disconnecting").size() > 0)
            return ::testing::AssertionFailure() << "disconnected before the printing";
        return ::testing::AssertionSuccess();
    }

    // SIGTERM: no box while the program ends, its end within the bound, exit code 0, no crash
    // report, no export file (nor a named temporary one) but the earlier one as it was, and the
    // lines of the run in that order.
    void signalAndCheckTheEnd(const QStringList& order, int boundMsec = 60000)
    {
        hux->signal(SIGTERM);
        EXPECT_FALSE(boxWhile([&] { return hux->process().state() == QProcess::NotRunning; }, boundMsec))
            << "a box at the end";
        // (Ended already, it finishes no more.)
        ASSERT_TRUE(hux->process().state() == QProcess::NotRunning || hux->finish(1000))
            << "not ended within the bound" << describe(*hux);
        roadStep("ended");
        EXPECT_EQ(hux->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(hux->process().exitCode(), 0) << hux->process().readAllStandardError().right(4000).toStdString();
        EXPECT_TRUE(crashReports(hux->path()).isEmpty()) << crashReports(hux->path()).join(' ').toStdString();
        EXPECT_EQ(filesOf(target),
            old.isEmpty() && !written ? QStringList() : QStringList { QFileInfo(target).fileName() })
            << "an export file left";
        if (!old.isEmpty()) {
            QFile kept(target);
            EXPECT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), old) << "the earlier file replaced";
        }
        const QStringList texts = hux->runTexts();
        expectInOrder(texts, order);
        // Whether the printing ran past the join's bound (the layout of a large report cannot be broken off).
        for (const QString& line : texts.filter("PDF export"))
            std::fprintf(stderr, "logged: %s\n", qPrintable(line));
    }

    // Watches the program's windows until the condition holds or the time is up: whether a box of
    // the export's end ("PDF export finished") showed meanwhile.
    bool boxWhile(const std::function<bool()>& until, int msec)
    {
        for (QDeadlineTimer deadline = hux_test::scaledDeadline(msec); !until() && !deadline.hasExpired();) {
            if (huxcolourdesk::hand::windowShown(display, "PDF export finished"))
                return true;
            desk.kols().settle(100);
        }
        return huxcolourdesk::hand::windowShown(display, "PDF export finished");
    }

    // Over a server that announces 2,000,000,000 plates: the search of every plate of today, then
    // "Export to CSV file ..." over an earlier file, until its walk has asked for 20 pages.
    ::testing::AssertionResult exportUntilWalking()
    {
        FakeKolsServer& fake = desk.kols();
        keepChannelStates(fake, events);
        if (!lprStore(fake, storedPlates(), false, 2000000000))
            return ::testing::AssertionFailure() << "no store";
        if (::testing::AssertionResult searched = searchEverything(display, fake, [this] { schemaAgain(); }); !searched)
            return searched;
        QThread::msleep(1000);
        writeOld(desk.folder() + "/plates.csv");
        const int before = reported(fake, "lpr_query_ex").size();
        if (::testing::AssertionResult chosen
            = chooseExport(display, *wm, 4, "Export table", target, [this] { schemaAgain(); }, kNarrowBrowserMenu);
            !chosen)
            return chosen;
        if (!fake.waitFor([&] { return reported(fake, "lpr_query_ex").size() >= before + 20; }, 60000)
            || !huxcolourdesk::hand::windowShown(display, "^Export to CSV$"))
            return ::testing::AssertionFailure() << "no walk" << describe(*hux);
        roadStep("  walking");
        return ::testing::AssertionSuccess();
    }

    // The export chosen (over menu entry downs, the report configuration taken as it is when one is
    // asked) until its closing box, answered with the key; the file is the target of the checks
    // at the end. The fake's reports are read meanwhile, so that a long walk's do not pile up in it.
    ::testing::AssertionResult exportWhole(
        int downs, const QString& dialog, const QString& path, const QString& configuration, const QString& finished, const QString& key)
    {
        namespace hand = huxcolourdesk::hand;
        if (::testing::AssertionResult chosen
            = chooseExport(display, *wm, downs, dialog, path, [this] { schemaAgain(); }, kNarrowBrowserMenu);
            !chosen)
            return chosen;
        if (!configuration.isEmpty()) {
            if (!hand::waitForWindow(display, configuration, 10000))
                return ::testing::AssertionFailure() << "no " << configuration.toStdString();
            QThread::msleep(500);
            pressIn(display, configuration, "Return");
        }
        bool ended = false;
        for (QDeadlineTimer deadline = hux_test::scaledDeadline(600000); !ended && !deadline.hasExpired();) {
            ended = hand::windowShown(display, finished);
            desk.kols().settle(300);
        }
        if (!ended)
            return ::testing::AssertionFailure() << "no closing box " << finished.toStdString() << describe(*hux);
        QThread::msleep(500);
        pressIn(display, finished, key);
        if (!hand::waitForWindowGone(display, finished))
            return ::testing::AssertionFailure() << "the box stayed";
        return ::testing::AssertionSuccess();
    }

    // Whether the walk asks for pages no more: none asked over two seconds.
    bool walkStopped()
    {
        FakeKolsServer& fake = desk.kols();
        int asked = reported(fake, "lpr_query_ex").size();
        for (QDeadlineTimer stopped = hux_test::scaledDeadline(30000); !stopped.hasExpired();) {
            fake.settle(2000);
            const int now = reported(fake, "lpr_query_ex").size();
            if (now == asked)
                return true;
            asked = now;
        }
        return false;
    }
};

} // namespace

// Exports that do not end whole, over the search of every plate of the store without pictures (a
// fresh desk's browser, see kNarrowBrowserMenu): aborted over a server that announces far more
// plates than it holds, failed from a page on, and stalled from a page on.
TEST(HuxLprRoad, ExportsAbortedFailingAndStalledLeaveTheFilesAsTheyWere)
{
    namespace hand = huxcolourdesk::hand;
    roadStep("begin");
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    const QJsonArray stored = storedPlates();
    ASSERT_TRUE(road.start(stored));
    ColourDesk& desk = road.desk;
    FakeKolsServer& fake = desk.kols();
    HuxRun& third = *road.hux;
    const QString display3 = road.display;
    WindowManagerProcess& desktop3 = *road.wm;
    const auto schemaAgain = [&] { road.schemaAgain(); };
    ASSERT_TRUE(searchEverything(display3, fake, schemaAgain)) << describe(third);
    roadStep("searched");

    // A server that announces 2,000,000,000 plates and holds 150: "Export to CSV file ..." over a
    // file written before, and Abort in its progress. No box opens for the empty pages, the closing
    // box is the export's, and the file is the one written before, not the 150 walked.
    const QString csv = desk.folder() + "/plates.csv";
    const QByteArray wholeExport = "Licence number,Time\r\nAB0000,2027-01-01 00:01:00\r\n";
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(wholeExport) == wholeExport.size());
    written.close();
    QJsonArray held;
    for (int i = 0; i < 150; ++i)
        held << stored.at(i);
    ASSERT_TRUE(lprStore(fake, held, false, 2000000000));
    bool walking = false;
    for (int attempt = 0; attempt < 3 && !walking; ++attempt) {
        schemaAgain();
        activateMainWindow(display3);
        xdotool(display3, { "mousemove", "1000", "30", "sleep", "0.8" });
        if (!openBrowserMenu(display3, kNarrowBrowserMenu))
            continue;
        ASSERT_TRUE(xdotool(display3, { "key", "Down", "sleep", "0.2", "key", "Down", "sleep", "0.2", "key", "Down",
            "sleep", "0.2", "key", "Down", "sleep", "0.2", "key", "Return" }));
        walking = hand::waitForWindow(display3, "Export table", 10000);
        if (!walking)
            xdotool(display3, { "key", "Escape", "sleep", "0.5", "key", "Escape" });
    }
    ASSERT_TRUE(walking) << "no file dialog" << describe(third);
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display3, { "key", "ctrl+a", "type", "--delay", "20", csv }));
    ASSERT_TRUE(xdotool(display3, { "key", "Return" }));
    // The file is there: the dialog asks whether to replace it (a box of the same title over it).
    bool replaced = false;
    for (QDeadlineTimer asked = hux_test::scaledDeadline(10000); !replaced && !asked.hasExpired();) {
        QByteArray found;
        xdotool(display3, { "search", "--onlyvisible", "--name", "^Export table$" }, &found);
        if (found.trimmed().split('\n').size() >= 2) {
            xdotool(display3, { "key", "alt+y" });
            replaced = true;
        } else {
            QThread::msleep(200);
        }
    }
    ASSERT_TRUE(hand::waitForWindowGone(display3, "Export table"))
        << (desktop3.screenshot().save(desk.folder() + "/abort-dialog.png"), "") << describe(third);
    roadStep("  abort: path taken");
    // The progress shows once the walk has run a while; Escape is its Abort.
    ASSERT_TRUE(hand::waitForWindow(display3, "^Export to CSV$", 60000))
        << (desktop3.screenshot().save(desk.folder() + "/abort-noprogress.png"), "") << describe(third);
    EXPECT_FALSE(hand::windowShown(display3, "^LPR$")) << "a box for an empty page";
    roadStep("  abort: progress");
    const int walked = reported(fake, "lpr_query_ex").size();
    ASSERT_TRUE(pressIn(display3, "^Export to CSV$", "Escape"));
    // A page that takes longer than the silent wait shows its own wait dialog over the progress, and
    // the key may land there: it cancels that page's query, and the walk ends as failed with the
    // query's box ("LprQueryEx") instead of the export's "Export canceled". Either way nothing is
    // written over the file.
    // A progress just mapped may not take keys yet (a loaded machine lost the first Escape): while it
    // is still there 5 s later and no box came, Escape again.
    QString ended;
    QDeadlineTimer again = hux_test::scaledDeadline(5000);
    for (QDeadlineTimer boxed = hux_test::scaledDeadline(30000); ended.isEmpty() && !boxed.hasExpired();) {
        for (const char* title : { "^Export$", "^LprQueryEx$" }) {
            if (hand::windowShown(display3, title))
                ended = QString::fromLatin1(title);
        }
        if (!ended.isEmpty())
            break;
        if (again.hasExpired() && hand::windowShown(display3, "^Export to CSV$")) {
            pressIn(display3, "^Export to CSV$", "Escape");
            again = hux_test::scaledDeadline(5000);
        }
        QThread::msleep(200);
    }
    ASSERT_FALSE(ended.isEmpty()) << (desktop3.screenshot().save(desk.folder() + "/abort-nobox.png"), "")
                                  << describe(third);
    roadStep("  abort: box");
    desktop3.screenshot().save(desk.folder() + "/abort-box.png");
    EXPECT_FALSE(hand::windowShown(display3, "^LPR$")) << "a box for an empty page";
    QThread::msleep(500);
    pressIn(display3, ended, "Return");
    ASSERT_TRUE(hand::waitForWindowGone(display3, ended));
    EXPECT_GT(walked, 3) << "the walk went past the pages the server holds";
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), wholeExport) << "the aborted export replaced the file";
    written.close();
    EXPECT_EQ(QDir(desk.folder()).entryList({ "plates.csv*" }, QDir::Files | QDir::Hidden), QStringList { "plates.csv" })
        << "a temporary file was left";

    roadStep("abort done");
    // A recorder whose plate query fails (status 2) from the second page on: the search's three
    // pages, "Export to CSV file ...". The failed page's one box opens with no progress over it, even
    // past the progress's minimum duration, and has the keyboard: Return closes it. No second box
    // follows (the shown page is not asked again) and no file is made.
    // The fake tells its channel states from now on: the program's reconnection each minute without
    // them would fail the export's query itself.
    schemaAgain();
    keepChannelStates(fake, road.events);
    ASSERT_TRUE(lprStore(fake, stored, false, -1, { { "fail_from", 99 } }));
    ASSERT_TRUE(searchEverything(display3, fake, schemaAgain)) << describe(third);
    QThread::msleep(1000);
    roadStep("  failing: searched");
    int pagesAsked = reported(fake, "lpr_query_ex").size();
    const QString failing = desk.folder() + "/failing.csv";
    ASSERT_TRUE(chooseExport(display3, desktop3, 4, "Export table", failing, schemaAgain, kNarrowBrowserMenu)) << describe(third);
    ASSERT_TRUE(hand::waitForWindow(display3, "^LprQueryEx$", 60000))
        << (desktop3.screenshot().save(desk.folder() + "/failing-nobox.png"), "") << describe(third);
    roadStep("  failing: box");
    QDeadlineTimer overBox = hux_test::scaledDeadline(6000);
    while (!overBox.hasExpired()) {
        ASSERT_FALSE(hand::windowShown(display3, "^Export to CSV$"))
            << (desktop3.screenshot().save(desk.folder() + "/failing-progress.png"), "a progress over the box");
        QThread::msleep(300);
    }
    desktop3.screenshot().save(desk.folder() + "/failing-box.png");
    EXPECT_EQ(activeWindowName(display3), QStringLiteral("LprQueryEx")) << "the box has the keyboard";
    ASSERT_TRUE(xdotool(display3, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display3, "^LprQueryEx$", 10000)) << "Return did not close the box";
    EXPECT_FALSE(hand::waitForWindow(display3, "^(LprQueryEx|Export)$", 3000)) << "a second box";
    EXPECT_EQ(reported(fake, "lpr_query_ex").size(), pagesAsked + 2) << "the first page and the failed second, nothing more";
    EXPECT_FALSE(QFileInfo::exists(failing)) << "a file of a failed export";

    roadStep("failing done");
    // From the second page on the recorder does not answer: the page's wait opens over the progress,
    // its Cancel ends it, and the walk ends at once with "Export canceled", the shown page not asked
    // again.
    ASSERT_TRUE(lprStore(fake, stored, false, -1, { { "hold_from", 99 } }));
    ASSERT_TRUE(searchEverything(display3, fake, schemaAgain)) << describe(third);
    QThread::msleep(1000);
    roadStep("  stalled: searched");
    pagesAsked = reported(fake, "lpr_query_ex").size();
    const QString stalled = desk.folder() + "/stalled.csv";
    ASSERT_TRUE(chooseExport(display3, desktop3, 4, "Export table", stalled, schemaAgain, kNarrowBrowserMenu)) << describe(third);
    ASSERT_TRUE(fake.waitFor([&] { return reported(fake, "lpr_query_ex").size() >= pagesAsked + 2; }, 30000))
        << describe(third);
    roadStep("  stalled: asked");
    // The page's "Please wait" box opens over the progress once the silent wait is over; its Cancel
    // is clicked (again while no box has come: the box may not be drawn yet).
    ASSERT_TRUE(hand::waitForWindow(display3, "^Export to CSV$", 10000));
    bool cancelled = false;
    for (int attempt = 0; attempt < 10 && !cancelled; ++attempt) {
        QRect wait;
        for (QDeadlineTimer shown = hux_test::scaledDeadline(5000); wait.isNull() && !shown.hasExpired();)
            wait = waitBoxOn(display3);
        desktop3.screenshot().save(desk.folder() + QStringLiteral("/stalled-wait%1.png").arg(attempt));
        // Cancel sits in the box's lower right corner.
        hand::click(display3, wait.isNull() ? kWaitCancel : wait.bottomRight() - QPoint(48, 22));
        cancelled = hand::waitForWindow(display3, "^Export$", 2000);
    }
    roadStep("  stalled: cancelled");
    ASSERT_TRUE(cancelled) << (desktop3.screenshot().save(desk.folder() + "/stalled-nobox.png"), "") << describe(third);
    EXPECT_FALSE(hand::windowShown(display3, "^LprQueryEx$")) << "a failure box for a cancel";
    EXPECT_FALSE(hand::windowShown(display3, "^Export to CSV$")) << "the progress stayed";
    EXPECT_EQ(reported(fake, "lpr_query_ex").size(), pagesAsked + 2) << "asked again after the cancel";
    QThread::msleep(500);
    pressIn(display3, "^Export$", "Return");
    ASSERT_TRUE(hand::waitForWindowGone(display3, "^Export$"));
    EXPECT_FALSE(QFileInfo::exists(stalled)) << "a file of a cancelled export";

    roadStep("stalled done");
    third.signal(SIGTERM);
    ASSERT_TRUE(third.finish());
    roadStep("end");
    EXPECT_EQ(third.process().exitCode(), 0) << third.process().readAllStandardError().right(4000).toStdString();
}


// While the report of 200,000 plates is being printed over an earlier report, SIGTERM: the print
// stops at its next part and the program ends within half a minute with 0 and its orderly end, a
// line naming the dropped file, no crash report, no box, and the earlier report as it was (no
// temporary file). The whole report's layout once held the end for minutes.
TEST(HuxLprRoad, SignalWhileThePdfReportPrintsEndsCleanlyAndLeavesNoFile)
{
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    ASSERT_TRUE(road.start({}, manyPlates(200000)));
    roadStep("started");
    road.writeOld(road.desk.folder() + "/plates.pdf");
    ASSERT_TRUE(road.exportUntilPrinting());
    road.signalAndCheckTheEnd(
        QStringList { "PDF export: " + road.pdf + " dropped, the program ends or the session closes" } + kOrderlyEnd,
        30000);
}

namespace {

// What of a report's rows is left in the folder: its spools by name, and any file of a megabyte.
QStringList spoolsIn(const QString& folder)
{
    QStringList left;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String("hux-report")) || it.fileInfo().size() > 1024 * 1024)
            left << path;
    }
    return left;
}

} // namespace

// SIGKILL while the report of 200,000 plates prints: its rows are in a file without a name in the
// program's temporary folder, held open by the program, so nothing of them is there after the
// kill nor after the next start (a named spool of 146 MB stayed for good, in memory where the
// folder is a RAM disk).
TEST(HuxLprRoad, AKilledReportLeavesNoSpoolBehind)
{
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    road.temp = road.desk.folder() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(road.temp));
    ASSERT_TRUE(road.start({}, manyPlates(200000)));
    ASSERT_TRUE(road.exportUntilPrinting());
    const QList<qint64> held = unnamedFilesIn(road.hux->process().processId(), road.temp);
    ASSERT_EQ(held.size(), 1) << "the rows' spool";
    EXPECT_GT(held[0], 200000LL * 100) << "the rows are not in the spool";
    EXPECT_EQ(spoolsIn(road.temp), QStringList());
    road.hux->signal(SIGKILL);
    ASSERT_TRUE(road.hux->finish(30000));
    roadStep("killed");
    EXPECT_EQ(spoolsIn(road.temp), QStringList()) << "the killed program's spool stayed";
    ASSERT_TRUE(road.hux->start(ColourDesk::arguments(), road.environment()));
    ASSERT_TRUE(road.hux->waitFor("> load")) << describe(*road.hux);
    roadStep("started again");
    EXPECT_EQ(spoolsIn(road.temp), QStringList());
    road.hux->signal(SIGTERM);
    EXPECT_TRUE(road.hux->finish(60000));
}

// A server that announces 2,000,000,000 plates and holds 270: SIGTERM while "Export to CSV file ..."
// walks its pages over an earlier file. The walk ends at its next page and the program within half
// a minute (it had asked for pages minutes after the signal), with 0 and its orderly end, a line
// naming the file, no box, and the earlier file as it was.
TEST(HuxLprRoad, SignalDuringAWalkOverTwoBillionAnnouncedPlatesEndsTheWalkAndTheProgram)
{
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    ASSERT_TRUE(road.start(storedPlates()));
    ASSERT_TRUE(road.exportUntilWalking());
    const QString line = "Export to " + road.target + " canceled: the program ends or the session closes, the file is not written";
    road.signalAndCheckTheEnd(QStringList { line } + kOrderlyEnd, 30000);
    EXPECT_TRUE(road.walkStopped());
}

// The same walk with the recorder connected when the X server freezes (SIGSTOP) and SIGTERM comes: the
// GUI thread waits for the server, and the end's watchdog ends the program. The engine is saved first
// (its settings file written after the signal), the network thread stops with the recorder's session
// in it, and the code every line names is the code the program exits with: the late GUI's 6. No crash
// report.
TEST(HuxLprRoad, AFrozenDisplayDuringAWalkWithTheRecorderConnectedEndsWithTheCodeItsLogNames)
{
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    ASSERT_TRUE(road.start(storedPlates(), {}, { "-debug.test.signalTakeMsec", "3000" }));
    ASSERT_TRUE(road.exportUntilWalking());
    const QString core = road.desk.settingsPath() + "/core/core.ini";
    ASSERT_TRUE(QFileInfo::exists(core));
    road.hux->signalDisplay(SIGSTOP);
    struct Thaw
    {
        HuxRun& hux;
        ~Thaw() { hux.signalDisplay(SIGCONT); }
    } thaw { *road.hux };
    const QDateTime signalled = QDateTime::currentDateTime();
    road.hux->signal(SIGTERM);
    const bool ended = road.hux->finish(60000);
    if (!ended)
        road.hux->signalDisplay(SIGCONT);
    ASSERT_TRUE(ended || road.hux->finish(60000)) << "still running after SIGTERM" << describe(*road.hux);
    EXPECT_TRUE(ended) << "it ended only once the display went on";
    roadStep("ended");
    EXPECT_EQ(road.hux->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(road.hux->process().exitCode(), 6) << describe(*road.hux);
    const QStringList texts = road.hux->runTexts();
    const QStringList named = texts.filter(QRegularExpression(QStringLiteral("exit code \\d")));
    EXPECT_FALSE(named.isEmpty()) << texts.join('\n').toStdString();
    for (const QString& line : named)
        EXPECT_TRUE(line.contains(QLatin1String("exit code 6"))) << line.toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("left running")).isEmpty()) << texts.join('\n').toStdString();
    for (const char* line : { "> save", "Core app stopped ...", "Hux ended without its GUI's end" })
        EXPECT_TRUE(texts.contains(QLatin1String(line))) << line << "\n" << texts.join('\n').toStdString();
    EXPECT_GE(QFileInfo(core).lastModified(), signalled) << "the engine's settings were not written";
    EXPECT_TRUE(crashReports(road.hux->path()).isEmpty()) << crashReports(road.hux->path()).join(' ').toStdString();
}

// The automatic logout of an idle operator while the export over 2,000,000,000 announced plates
// walks: the walk ends with the session (the logout's line, the progress gone, no page asked after
// it, no box, the earlier file as it was), and SIGTERM then ends the program within half a minute.
TEST(HuxLprRoad, AutomaticLogoutDuringAWalkEndsTheWalk)
{
    namespace hand = huxcolourdesk::hand;
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    ASSERT_TRUE(road.start(storedPlates(), {}, kQuickLogout, 50));
    ASSERT_TRUE(road.exportUntilWalking());
    HuxRun& hux = *road.hux;
    const auto loggedOut = [&] { return hux.runTexts().contains(kLogoutLine); };
    for (QDeadlineTimer idle = hux_test::scaledDeadline(60000); !loggedOut() && !idle.hasExpired();)
        road.desk.kols().settle(200);
    ASSERT_TRUE(loggedOut()) << describe(hux);
    roadStep("logged out");
    EXPECT_TRUE(road.walkStopped()) << "pages still asked after the logout";
    EXPECT_TRUE(hand::waitForWindowGone(road.display, "^Export to CSV$")) << "the progress stayed";
    EXPECT_FALSE(hand::windowShown(road.display, "^(Export|LPR)$")) << "a box after the logout";
    EXPECT_TRUE(hux.runTexts().contains(
        "Export to " + road.target + " canceled: the program ends or the session closes, the file is not written"));
    EXPECT_EQ(hux.process().state(), QProcess::Running);
    road.signalAndCheckTheEnd(QStringList { kLogoutLine } + kOrderlyEnd, 30000);
}

// A fresh profile on "Browse LPR Events" over 20,000 plates of today, the server chosen, no Search:
// "Export to CSV file ..." into a read-only folder says why it cannot write; into a folder that
// takes it, it asks for the criteria shown (the day's range, the plate camera), as a
// Search would, and writes every plate; then the PDF report of the same search holds every plate,
// each once and in order, read back from the file.
TEST(HuxLprRoad, AnExportBeforeASearchAndAReportOfEveryPlate)
{
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "pdftotext (poppler-utils)";
    roadStep("begin");
    const int count = 20000;
    ASSERT_TRUE(road.start({}, manyPlates(count)));
    FakeKolsServer& fake = road.desk.kols();
    keepChannelStates(fake, road.events);
    road.schemaAgain();
    DoorServer::chooseServer(road.display);
    QThread::msleep(1500);
    // A folder no one may write to: the box says why before any page is asked (it once showed no
    // text at all); Return closes it.
    {
        namespace hand = huxcolourdesk::hand;
        SmallVolume readOnly(road.desk.folder() + "/ro", "size=64k");
        ASSERT_TRUE(readOnly.mounted() && readOnly.makeReadOnly()) << "no read-only volume (the tests run as root)";
        const int asked = reported(fake, "lpr_query_ex").size();
        ASSERT_TRUE(chooseExport(road.display, *road.wm, 4, "Export table", readOnly.filePath("plates.csv"),
            [&] { road.schemaAgain(); }, kNarrowBrowserMenu));
        ASSERT_TRUE(hand::waitForWindow(road.display, "^Export$", 20000)) << describe(*road.hux);
        const QRect box = hand::settledWindowPlace(road.display, "^Export$");
        const QImage shot = road.wm->screenshot();
        shot.save(road.desk.folder() + "/readonly.png");
        // The text right of the warning's icon, above the button.
        EXPECT_TRUE(hand::hasText(shot, box.adjusted(80, 10, -10, -60))) << "a box without its text";
        pressIn(road.display, "^Export$", "Return");
        ASSERT_TRUE(hand::waitForWindowGone(road.display, "^Export$"));
        EXPECT_EQ(reported(fake, "lpr_query_ex").size(), asked) << "pages asked for a file that cannot be written";
    }
    roadStep("read-only folder said");
    const int before = reported(fake, "lpr_query_ex").size();
    const QString csv = road.desk.folder() + "/before.csv";
    ASSERT_TRUE(road.exportWhole(4, "Export table", csv, QString(), "^Export$", "Return"));
    roadStep("csv written");
    const QVector<QJsonObject> asked = reported(fake, "lpr_query_ex").mid(before);
    ASSERT_FALSE(asked.isEmpty());
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (const QJsonObject& q : { asked.first(), asked.last() }) {
        EXPECT_EQ(qint64(q.value("time1").toDouble()), midnight.toMSecsSinceEpoch()) << "the range shown";
        EXPECT_GT(q.value("time2").toDouble(), q.value("time1").toDouble());
        EXPECT_TRUE(q.value("sources").toArray().contains(kLprCamera)) << "the camera ticked";
        EXPECT_EQ(q.value("maxEventCount").toInt(), 100);
    }
    QFile lines(csv);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QByteArray all = lines.readAll();
    EXPECT_EQ(all.count("\r\n"), count);
    EXPECT_TRUE(all.contains("AB019999"));

    const QString pdf = road.desk.folder() + "/all.pdf";
    ASSERT_TRUE(road.exportWhole(5, "Export PDF", pdf, "Report configuration", "PDF export finished", "Escape"));
    roadStep("pdf written");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(300000));
    QVector<int> numbers;
    static const QRegularExpression plate(QStringLiteral("AB\\s*(\\d{6})"));
    for (auto it = plate.globalMatch(QString::fromUtf8(text.readAllStandardOutput())); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    ASSERT_EQ(numbers.size(), count) << "plates missing from the report, or there twice";
    // Each page as the list sorts it.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < count; ++i)
        if (numbers[i] != i) {
            ADD_FAILURE() << "plate " << i << " is not there";
            break;
        }
    road.target = pdf;
    road.written = true;
    road.signalAndCheckTheEnd(kOrderlyEnd);
}

// The automatic logout while the report of 20,000 plates is being printed (after 50 tenths of a
// second without input, the test configuration's second being 100 ms, with no warning time; the
// printing under ASan takes half a minute, its pages' walk before it is a time of input): the
// logout ends the print as the closing does (no box, no report file), and the program runs on: it
// connects again from its profile chooser, and SIGTERM ends it with 0 and its orderly end.
TEST(HuxLprRoad, AutomaticLogoutWhileThePdfReportPrintsEndsThePrintAndTheProgramRunsOn)
{
    namespace hand = huxcolourdesk::hand;
    BrowserRoad road;
    if (!road.desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    roadStep("begin");
    ASSERT_TRUE(road.start({}, manyPlates(), kQuickLogout, 50));
    roadStep("started");
    ASSERT_TRUE(road.exportUntilPrinting());
    HuxRun& hux = *road.hux;
    const auto loggedOut = [&] { return hux.runTexts().contains(kLogoutLine); };
    EXPECT_FALSE(road.boxWhile(loggedOut, 120000)) << "a box before the logout";
    ASSERT_TRUE(loggedOut()) << describe(hux);
    roadStep("logged out");
    EXPECT_TRUE(hand::waitForWindowGone(road.display, "^Export to PDF$")) << "the progress stayed";
    // No box follows the ended print.
    QDeadlineTimer settled = hux_test::scaledDeadline(3000);
    EXPECT_FALSE(road.boxWhile([&] { return settled.hasExpired(); }, 10000)) << "a box after the logout";
    road.wm->screenshot().save(road.desk.folder() + "/loggedout.png");
    EXPECT_EQ(hux.process().state(), QProcess::Running) << hux.process().readAllStandardError().right(4000).toStdString();
    EXPECT_TRUE(crashReports(hux.path()).isEmpty());
    EXPECT_EQ(filesOf(road.pdf), QStringList()) << "a report file of the ended print";
    // The program takes input: the logout left its profile chooser, and a click on the "Local" profile
    // connects it again (the GUI's settings loaded a second time; the engine kept the profile, its
    // recording through the logout).
    bool again = false;
    for (int attempt = 0; attempt < 3 && !again; ++attempt) {
        ASSERT_TRUE(hand::click(road.display, kLocalProfile));
        again = hux.waitFor("The engine goes on with the profile `local`", 20000);
    }
    EXPECT_TRUE(again) << (road.wm->screenshot().save(road.desk.folder() + "/noprofile.png"), "not connected again")
                       << describe(hux);
    roadStep("connected again");
    road.signalAndCheckTheEnd(QStringList { kLogoutLine } + kOrderlyEnd);
}
