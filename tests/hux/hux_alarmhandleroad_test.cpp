// The handling of an alarm in the real program, logged in to the fake central server whose engine
// serves the alarm engine at "object.alarms" and whose list has two servers: the administrator puts
// "Alarms", "Current alarm", "Alarm history" and "Browse DVR alarms" into the left panel. An
// unhandled alarm's tile is picked and its handling starts; the check list's two actions are
// answered yes and no by hand, each a command whose history entry the engine records; a comment is
// added and shows in "Alarm history"; "Close alarm" with the proposed status leaves the engine
// holding DvrAlarmHandle {id, 3, ""} and the tile goes. In the browser a search over today finds the
// closed alarm, a double click unfolds it and loads its history, its status is edited to 4 through
// the row's menu, a search is stored and the table exported through the searches' menu (Python's
// csv reads the file), and after a restart the stored search is still in the browser's box. The
// second road replays an alarm of a recorded camera and reads the browser's marks off the time bar
// (its own comment below).

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxrecording.h"
#include "huxtestkit.h"

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of a central-server profile (as in the
// server events' road): the application menu with "Enter administrator mode", the left panel's
// "Add a new tab ...", its type chooser, the rows of the "Alarms" category, OK, and the panel's tabs
// at its foot.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kBrowseAlarmsType(818, 952);
const QPoint kAlarmsType(818, 971);
const QPoint kHistoryType(818, 990);
const QPoint kCurrentType(818, 1009);
// The panel's tabs after the four additions: "Layouts", "Alarms", "Current alarm" and the history's,
// which the bar shows cut; the browser's is behind the bar's scroll arrows.
const QPoint kAlarmsTab(111, 1061);
const QPoint kCurrentTab(200, 1061);
const QPoint kHistoryTab(280, 1061);
const QRect kPanel(0, 120, 316, 900);
// The current alarm view in the panel: the yes button of the first action, the no button of the
// second, "Close alarm", the "Comments" tab, its text field and its "Add comment ..." button.
const QPoint kFirstYes(169, 227);
const QPoint kSecondNo(219, 261);
// The counts of the check list's tab text ("(0/2)"), and the icons of those two buttons.
const QRect kCheckCounts(128, 174, 42, 18);
const QRect kFirstYesIcon(160, 218, 18, 18);
const QRect kSecondNoIcon(210, 252, 18, 18);
const QPoint kCloseAlarm(245, 142);
const QPoint kCommentsTab(237, 182);
const QPoint kCommentText(160, 400);
const QPoint kAddComment(220, 1011);
// The close dialog's status box and its OK.
const QPoint kCloseOk(924, 534);
// Once the alarm is closed the panel is wide enough for every tab: the browser's is the last.
const QPoint kBrowserTab(442, 1061);
// The browser in the wide panel: "Search" and the first row of the results.
const QPoint kSearch(763, 138);
const QRect kFirstRow(16, 385, 600, 18);
const QPoint kEditStatusEntry(393, 406);
// The browser's status dialog: its status box and OK; the browser's searches' menu button.
const QPoint kStatusBox(995, 417);
const QPoint kStatusOk(992, 581);
const QPoint kSearchesMenu(169, 138);
// The stored searches' box, in administrator mode and, lower by the mode's buttons, after a restart.
const QRect kSearchBox(67, 131, 55, 16);
const QRect kSearchBoxRestarted(67, 103, 55, 16);
// The save dialog's "Save".
const QPoint kSaveButton(1209, 651);
// The history's rows in the panel.
const QRect kHistoryRows(16, 128, 290, 300);
// After the history's tab was chosen the bar shows "Alarms", "Current alarm" and "Alarm history".
const QPoint kCurrentTabScrolled(121, 1061);

// The second road's places, on the desk's central-server profile in the "Playback" view: the
// header's "Playback" tab, the layout tree's first page under "Gate" (its cameras), a point of the
// time bar's camera row, which shows the strip's no-data colour, and that row's strip (narrower
// and lower than the grid desk's). The panel's tabs after the three additions ("Layouts",
// "Alarms", "Current alarm" and the browser's, cut); once the browser's tab is chosen the bar
// shows "Current alarm" beside it. The current alarm view's "Replay" and its green arrows; the
// browser's "Search", cut at the narrow panel's right.
const QPoint kPlaybackTab(735, 15);
const QPoint kServerPage(130, 207);
const QPoint kCameraRow(1000, 930);
const QRect kRow(327, 897, 1501, 91);
const QPoint kAlarmsTabBesideLayouts(111, 1060);
const QPoint kNarrowBrowserTab(278, 1060);
const QPoint kCurrentTabBesideBrowser(80, 1060);
const QPoint kReplay(181, 141);
const QRect kReplayIcon(146, 130, 22, 22);
const QPoint kNarrowSearch(293, 138);

bool click(const QString& display, QPoint at, int button = 1)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click",
            QString::number(button), "sleep", "0.5" });
}

// The road's screenshots also go to $HUX_ROAD_SHOTS when it is set.
void keepShot(const QImage& shot, const QString& folder, const QString& name)
{
    shot.save(folder + "/" + name + ".png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/alarmhandle-" + name + ".png");
}

// The first row of a Critical tile's left bar in the panel (the index-3 colour), or a null point.
QPoint tileAt(const QImage& shot)
{
    for (int y = kPanel.top(); y <= kPanel.bottom(); ++y)
        for (int x = kPanel.left(); x <= kPanel.right(); ++x)
            if (shot.valid(x, y) && huxcolourdesk::nearColour(shot.pixel(x, y), qRgb(255, 128, 128), 6))
                return QPoint(x, y);
    return QPoint();
}

// Text of the dark style: pixels much lighter than its background.
bool hasLightText(const QImage& shot, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (shot.valid(x, y) && QColor(shot.pixel(x, y)).value() > 170)
                return true;
    return false;
}

// Pixels of the rectangle in a colour far from grey: the green of a "yes" answer (green channel
// first) or the red of a "no" (red first).
int colouredPixels(const QImage& shot, const QRect& rect, bool green)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!shot.valid(x, y))
                continue;
            const QRgb p = shot.pixel(x, y);
            const int lead = green ? qGreen(p) : qRed(p);
            const int other = green ? qMax(qRed(p), qBlue(p)) : qMax(qGreen(p), qBlue(p));
            n += lead - other > 60 ? 1 : 0;
        }
    return n;
}

bool samePixels(const QImage& a, const QImage& b, const QRect& rect)
{
    return a.copy(rect) == b.copy(rect);
}

// The green of the Replay button's arrows (green leading red and blue by more than 60).
bool replayShown(const QImage& shot)
{
    int n = 0;
    for (int y = kReplayIcon.top(); y <= kReplayIcon.bottom(); ++y)
        for (int x = kReplayIcon.left(); x <= kReplayIcon.right(); ++x) {
            const QRgb p = shot.valid(x, y) ? shot.pixel(x, y) : 0;
            n += qGreen(p) - qMax(qRed(p), qBlue(p)) > 60 ? 1 : 0;
        }
    return n >= 10;
}

template <class F> bool waitUntil(F condition, int ms = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(HuxAlarmHandleRoad, AnAlarmIsAnsweredCommentedClosedAndFoundInTheBrowser)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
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
    fire.data.actions = QStringList { QStringLiteral("Call the guard"), QStringLiteral("Check the door") };
    engine.setConfigurations({ fire });
    engine.setStatusNames(
        { { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" }, { 4, "Real alarm" } });
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    for (const auto& entry : { qMakePair(QStringLiteral("kols.1"), QStringLiteral("North gate")),
             qMakePair(QStringLiteral("kols.2"), QStringLiteral("East gate")) }) {
        QDvrInfo info;
        info.dvrId = entry.first;
        info.name = entry.second;
        info.type = 1;
        info.address = QStringLiteral("127.0.0.1");
        info.port = 1;
        info.backupPort = 1;
        ASSERT_EQ(central.addServer("group.root", info), IfCmdBase::Success);
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { folder };
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    huxcentraldesk::writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 1; }, 60000));

    // The unhandled alarm, raised now.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 id = engine.raise(fire.id, QStringLiteral("kols.1"), QStringLiteral("video"), 0, now);
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 2; }));

    QThread::msleep(2000);
    bool admin = false;
    for (int attempt = 0; attempt < 3 && !admin; ++attempt) {
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(1000);
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kEnterAdministrator));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kAddTab));
        admin = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(admin) << (openbox.screenshot().save(folder.path() + "/add.png"), "");
    // Each panel tab by the "Add a new tab" dialog, whose first one is open already.
    const auto addTab = [&](QPoint type, const char* name) {
        bool adding = hand::windowShown(display, "Add a new tab");
        for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
            if (!click(display, kAddTab))
                return false;
            adding = hand::waitForWindow(display, "Add a new tab", 5000);
        }
        if (!adding)
            return false;
        QThread::msleep(500);
        click(display, kTabType);
        QThread::msleep(1500);
        click(display, type);
        QThread::msleep(1000);
        click(display, kAddTabOk);
        const bool gone = hand::waitForWindowGone(display, "Add a new tab");
        QThread::msleep(1500);
        keepShot(hand::screenshotOf(openbox), folder.path(), name);
        return gone;
    };
    ASSERT_TRUE(addTab(kAlarmsType, "tab-alarms"));
    ASSERT_TRUE(addTab(kCurrentType, "tab-current"));
    ASSERT_TRUE(addTab(kHistoryType, "tab-history"));
    ASSERT_TRUE(addTab(kBrowseAlarmsType, "tab-browser"));

    // The tile of the unhandled alarm in "Alarms"; a click makes it the current alarm, whose
    // handling starts on the engine.
    QPoint tile;
    QImage shot;
    for (int attempt = 0; attempt < 5 && tile.isNull(); ++attempt) {
        ASSERT_TRUE(click(display, kAlarmsTab));
        shot = hand::screenshotOf(openbox);
        tile = tileAt(shot);
    }
    keepShot(shot, folder.path(), "tile");
    ASSERT_FALSE(tile.isNull()) << "no tile; the screen is in " << folder.path().toStdString();
    ASSERT_TRUE(click(display, tile + QPoint(100, 30)));
    ASSERT_TRUE(waitUntil([&] { return engine.startedHandles() == QList<qint64> { id }; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "picked"), "");
    ASSERT_TRUE(click(display, kCurrentTab));
    QThread::msleep(1000);
    keepShot(hand::screenshotOf(openbox), folder.path(), "current");

    // One action answered yes, the other no: each answer is a command, and the engine's history
    // entries (4 and 5, with the action's text) are what the check list is drawn from.
    const auto answers = [&](qint64 kind) {
        int n = 0;
        for (const QDvrEvent& e : engine.history())
            n += e.flags == id && e.value == kind ? 1 : 0;
        return n;
    };
    // The engine's announcements of those entries are held back first: until they arrive, neither the
    // tab's counts nor the buttons' icons change, though both commands have been answered.
    engine.holdHistory();
    const QImage unanswered = hand::screenshotOf(openbox);
    ASSERT_TRUE(click(display, kFirstYes));
    ASSERT_TRUE(waitUntil([&] { return answers(4) == 1; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "yes"), "");
    ASSERT_TRUE(click(display, kSecondNo));
    ASSERT_TRUE(waitUntil([&] { return answers(5) == 1; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "no"), "");
    EXPECT_EQ(engine.calls("DvrAlarmActionCheck"), 2);
    QThread::msleep(1000);
    shot = hand::screenshotOf(openbox);
    keepShot(shot, folder.path(), "answered-held");
    EXPECT_TRUE(samePixels(unanswered, shot, kCheckCounts)) << "the counts changed before the history came";
    EXPECT_EQ(colouredPixels(shot, kFirstYesIcon, true), 0) << "the yes icon changed before the history came";
    EXPECT_EQ(colouredPixels(shot, kSecondNoIcon, false), 0) << "the no icon changed before the history came";
    EXPECT_EQ(engine.releaseHistory(), 2);
    // Then the tab reads (2/2) (its counts are drawn anew) and the icons show both answers.
    shot = huxcentraldesk::waitForShot(openbox, [&](const QImage& s) {
        return !samePixels(unanswered, s, kCheckCounts) && colouredPixels(s, kFirstYesIcon, true) > 0
            && colouredPixels(s, kSecondNoIcon, false) > 0;
    });
    keepShot(shot, folder.path(), "answered");
    EXPECT_FALSE(samePixels(unanswered, shot, kCheckCounts)) << "the counts did not change";
    EXPECT_GT(colouredPixels(shot, kFirstYesIcon, true), 0) << "no green yes";
    EXPECT_GT(colouredPixels(shot, kSecondNoIcon, false), 0) << "no red no";

    // A comment, which the engine records as a history entry; "Alarm history" shows it.
    ASSERT_TRUE(click(display, kCommentsTab));
    QThread::msleep(1000);
    ASSERT_TRUE(click(display, kCommentText));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "Guard called" }));
    ASSERT_TRUE(click(display, kAddComment));
    const auto commented = [&] {
        for (const QDvrEvent& e : engine.history())
            if (e.flags == id && e.value == 3 && e.message == QLatin1String("Guard called"))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(commented)) << (keepShot(hand::screenshotOf(openbox), folder.path(), "comment"), "");
    ASSERT_TRUE(click(display, kHistoryTab));
    QThread::msleep(1000);
    shot = hand::screenshotOf(openbox);
    keepShot(shot, folder.path(), "history");
    EXPECT_TRUE(hasLightText(shot, kHistoryRows)) << "the history's rows; " << folder.path().toStdString();

    // "Close alarm": every action is answered, so no question; the first closable status is
    // proposed.
    ASSERT_TRUE(click(display, kCurrentTabScrolled));
    QThread::msleep(1000);
    ASSERT_TRUE(click(display, kCloseAlarm));
    ASSERT_TRUE(hand::waitForWindow(display, "Close alarm", 10000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "close"), "");
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "close-dialog");
    ASSERT_TRUE(click(display, kCloseOk));
    ASSERT_TRUE(waitUntil([&] { return engine.handles().size() == 1; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "closing"), "");
    EXPECT_EQ(engine.handles()[0].eventId, id);
    EXPECT_EQ(engine.handles()[0].alarmStatus, 3);
    EXPECT_TRUE(engine.handles()[0].comment.isEmpty());
    EXPECT_TRUE(engine.unhandled().isEmpty());

    // The tile is gone from "Alarms".
    ASSERT_TRUE(click(display, kAlarmsTab));
    QDeadlineTimer gone = hux_test::scaledDeadline(30000);
    do {
        shot = hand::screenshotOf(openbox);
    } while (!tileAt(shot).isNull() && !gone.hasExpired());
    keepShot(shot, folder.path(), "closed");
    EXPECT_TRUE(tileAt(shot).isNull()) << folder.path().toStdString();

    // The browser: a search over today finds the closed alarm.
    ASSERT_TRUE(click(display, kBrowserTab));
    QThread::msleep(1000);
    shot = hand::screenshotOf(openbox);
    keepShot(shot, folder.path(), "browser");
    EXPECT_FALSE(hasLightText(shot, kSearchBox)) << "no stored search yet";
    const int browses = engine.calls("DvrAlarmBrowse");
    ASSERT_TRUE(click(display, kSearch));
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmBrowse") == browses + 1; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "search"), "");
    QThread::msleep(1000);
    shot = hand::screenshotOf(openbox);
    keepShot(shot, folder.path(), "found");
    EXPECT_TRUE(hasLightText(shot, kFirstRow)) << "the closed alarm's row; " << folder.path().toStdString();

    // A double click unfolds it and loads its history, once.
    const int histories = engine.calls("DvrAlarmModifiedBrowse");
    ASSERT_TRUE(xdotool(display,
        { "mousemove", QString::number(kFirstRow.center().x()), QString::number(kFirstRow.center().y()),
            "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "1" }));
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmModifiedBrowse") == histories + 1; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "unfold"), "");
    QThread::msleep(1000);
    keepShot(hand::screenshotOf(openbox), folder.path(), "unfolded");
    // Folded and unfolded again: the history is not asked for a second time.
    for (int fold = 0; fold < 2; ++fold)
        ASSERT_TRUE(xdotool(display,
            { "mousemove", QString::number(kFirstRow.center().x()), QString::number(kFirstRow.center().y()),
                "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "1" }));
    EXPECT_EQ(engine.calls("DvrAlarmModifiedBrowse"), histories + 1);
    // The row's menu: "Edit alarm status..." (the row is unfolded, so no history entry).
    ASSERT_TRUE(click(display, kFirstRow.center(), 3));
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "rowmenu");
    ASSERT_TRUE(click(display, kEditStatusEntry));
    ASSERT_TRUE(hand::waitForWindow(display, "Alarm status", 10000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "nostatus"), "");
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "status-dialog");
    // Status 4, the second closable one, from the dialog's box; the comment is the row's message.
    ASSERT_TRUE(click(display, kStatusBox));
    QThread::msleep(800);
    ASSERT_TRUE(click(display, kStatusBox + QPoint(0, 22)));
    ASSERT_TRUE(click(display, kStatusOk));
    ASSERT_TRUE(waitUntil([&] { return engine.handles().size() == 2; }))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "edited"), "");
    EXPECT_EQ(engine.handles()[1].eventId, id);
    EXPECT_EQ(engine.handles()[1].alarmStatus, 4);
    EXPECT_EQ(engine.handles()[1].comment, fire.message);
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "edited");

    // A stored search through the searches' menu and its name prompt.
    ASSERT_TRUE(click(display, kSearchesMenu));
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "searches-menu");
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Add predefined search", 10000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "noprompt"), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "Closed today" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add predefined search"));
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "stored");

    // "Export to CSV..." is the menu's last entry; the file dialog takes the path.
    const QString csv = folder.path() + "/alarms.csv";
    ASSERT_TRUE(click(display, kSearchesMenu));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Up", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export list", 10000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "nosave"), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", csv }));
    QThread::msleep(1000);
    keepShot(hand::screenshotOf(openbox), folder.path(), "save-typed");
    ASSERT_TRUE(click(display, kSaveButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Export", 10000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "save"), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(QFileInfo(csv).isFile());
    QProcess python;
    python.start("/usr/bin/python3",
        { "-c",
            "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
            "print(len(rows),[len(r) for r in rows],rows[0][0],rows[1][2],rows[1][3],rows[1][8])",
            csv });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        "2 [9, 9] Sent at Fire Real alarm Smoke in the hall");

    // After a restart the stored search is still in the browser's box.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    QThread::msleep(3000);
    ASSERT_TRUE(click(display, kBrowserTab));
    QThread::msleep(1500);
    shot = hand::screenshotOf(openbox);
    keepShot(shot, folder.path(), "restarted");
    EXPECT_TRUE(hasLightText(shot, kSearchBoxRestarted)) << folder.path().toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}

// The replay of the current alarm and the alarms' marks on the archive cursor's time bar, in the real
// program logged in to the fake central server, whose list holds the desk's recording server "Gate":
// its camera 0 is recorded in the remote archives (player 0). In the "Playback" view the
// administrator puts "Alarms", "Current alarm" and "Browse DVR alarms" into the left panel. A tile
// of an alarm of that camera is picked, which positions player 0 at the alarm's moment (the bar's
// cursor); two older alarms of the camera, 5 s and 2 s before it, are raised. The browser's search
// over today marks the three on the bar: the red pins stand where their times are, left of the
// cursor by 5 and 2 parts in the same scale. "Replay" then moves player 0 to the alarm's moment
// less the replay shift ("alarm.replayShiftSec", 5 s by default): the cursor jumps to the pin of the
// alarm 5 s before.
TEST(HuxAlarmReplayRoad, ReplayMovesPlayerZeroBeforeTheAlarmAndTheBrowsersMarksStandAtTheirTimes)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    const QString shots = desk.folder();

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
    engine.setStatusNames({ { 0, "New" }, { 1, "Taken" }, { 2, "Expired" }, { 3, "False alarm" } });
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // The desk's recording server "Gate" in the central server's list, its camera 0 recorded two
    // minutes ago for six seconds.
    const qint64 recorded = huxrecording::recordCameraZero(desk, 120);
    ASSERT_NE(recorded, 0) << "ffmpeg made no recording";
    QDvrInfo gate;
    gate.dvrId = ColourDesk::kolsId();
    gate.name = QStringLiteral("Gate");
    gate.type = 1;
    gate.address = QStringLiteral("127.0.0.1");
    gate.port = desk.kols().port();
    gate.adminLogin = gate.userLogin = ColourDesk::kolsUser();
    gate.adminPassword = gate.userPassword = ColourDesk::kolsPassword();
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), gate), IfCmdBase::Success);

    HuxRun hux(QStringLiteral(HUX_BINARY), desk.folder());
    huxcentraldesk::writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 1; }, 60000));
    // A workstation of the central server connects to the servers it is told to: the recording
    // server. An empty object is the command's success.
    const auto tellServers = [&] {
        const QJsonDocument answer = QJsonDocument::fromJson(
            apiCall(desk.httpPort(), QStringLiteral("object.dvrController"), "DvrSetServersToConnect",
                QStringLiteral(R"({"dvrIds":["%1"]})").arg(ColourDesk::kolsId()).toUtf8()));
        return answer.isObject() && answer.object().isEmpty();
    };
    ASSERT_TRUE(waitUntil(tellServers)) << "the controller took no choice of servers";
    const int events = waitForEventLogin(desk.kols(), 60000);
    ASSERT_NE(events, 0) << "the recording server was not connected";
    // Channel states every few seconds, as a recorder sends them, so that the program keeps this
    // connection and what is told on it.
    keepChannelStates(desk.kols(), events);

    // The alarm of the recorded camera, in the recording's last second.
    const qint64 time1 = recorded + 5500;
    const qint64 id = engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1);
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmsGetUnhandledList") >= 2; }));

    ASSERT_TRUE(huxcentraldesk::enterAdministrator(display)) << (openbox.screenshot().save(shots + "/menu.png"), "");
    // The "Playback" tab and the recording server's page of its cameras in the layout tree: the time
    // bar has the recorded camera's row.
    QImage shot;
    bool paged = false;
    for (int attempt = 0; attempt < 5 && !paged; ++attempt) {
        ASSERT_TRUE(hand::click(display, kPlaybackTab));
        ASSERT_TRUE(hand::click(display, kServerPage));
        paged = huxcolourdesk::waitForColours(openbox, { { kCameraRow, huxrecording::kNoData } }, 10000, &shot, 4);
    }
    keepShot(shot, shots, "replay-page");
    ASSERT_TRUE(paged) << "no row of the recorded camera; the screen is in " << shots.toStdString();

    // The panel's tabs by the "Add a new tab" dialog: its type chooser's list, the type's row, OK.
    const auto addTab = [&](QPoint type, const char* name) {
        bool adding = false;
        for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
            if (!hand::click(display, kAddTab))
                return false;
            adding = hand::waitForWindow(display, "Add a new tab", 5000);
        }
        const bool added = adding && hand::chooseFromMenu(display, kTabType, type)
            && hand::click(display, kAddTabOk) && hand::waitForWindowGone(display, "Add a new tab");
        keepShot(openbox.screenshot(), shots, QStringLiteral("replay-") + name);
        return added;
    };
    ASSERT_TRUE(addTab(kAlarmsType, "tab-alarms"));
    ASSERT_TRUE(addTab(kCurrentType, "tab-current"));
    ASSERT_TRUE(addTab(kBrowseAlarmsType, "tab-browser"));

    // The alarm's tile in "Alarms"; a click makes it the current alarm, whose handling starts on the
    // engine, and positions player 0 at its moment: the bar's cursor, over the alarm's own mark.
    // The first click after the dialog may only give the window the focus.
    QPoint tile;
    for (int attempt = 0; attempt < 10 && tile.isNull(); ++attempt) {
        ASSERT_TRUE(hand::click(display, kAlarmsTabBesideLayouts));
        shot = huxcentraldesk::waitForShot(openbox, [](const QImage& s) { return !tileAt(s).isNull(); }, 3000);
        tile = tileAt(shot);
    }
    keepShot(shot, shots, "replay-tile");
    ASSERT_FALSE(tile.isNull()) << "no tile; the screen is in " << shots.toStdString();
    ASSERT_TRUE(hand::click(display, tile + QPoint(100, 30)));
    ASSERT_TRUE(waitUntil([&] { return engine.startedHandles() == QList<qint64> { id }; }))
        << (keepShot(openbox.screenshot(), shots, "replay-picked"), "");
    // The wheel zooms the day to some 40 s around the cursor (a second is some 35 pixels), with room
    // left of it for the marks before it; the pointer then leaves the bar, whose tool tips would
    // cover it.
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 18, true, kRow))
        << "no cursor on the time bar; " << (keepShot(openbox.screenshot(), shots, "replay-nocursor"), shots.toStdString());
    ASSERT_TRUE(huxrecording::zoomAtCursor(display, openbox, 16, true, kRow)) << "no cursor on the time bar";
    ASSERT_TRUE(xdotool(display, { "mousemove", "1120", "300" }));
    const int cursor = huxrecording::settledCursorX(openbox, kRow);
    shot = openbox.screenshot();
    keepShot(shot, shots, "replay-zoomed");
    EXPECT_EQ(huxrecording::pinCentres(shot, nullptr, kRow).size(), 1)
        << "only the current alarm's own mark: pins " << huxrecording::pinList(huxrecording::pinCentres(shot, nullptr, kRow));

    // Two older alarms of the camera, 5 s and 2 s before the current one; the browser's search over
    // today finds the three and marks them on player 0's bar, each at its moment: the current one's
    // pin under the cursor, the others left of it by 5 and 2 parts of one scale.
    engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1 - 5000);
    engine.raise(fire.id, ColourDesk::kolsId(), QStringLiteral("video"), 0, time1 - 2000);
    // A click on "Search" before the browser's tab is up lands elsewhere: it is clicked until the
    // engine has a search.
    ASSERT_TRUE(hand::click(display, kNarrowBrowserTab));
    const int browses = engine.calls("DvrAlarmBrowse");
    bool searched = false;
    for (int attempt = 0; attempt < 5 && !searched; ++attempt) {
        ASSERT_TRUE(hand::click(display, kNarrowSearch));
        searched = waitUntil([&] { return engine.calls("DvrAlarmBrowse") > browses; }, 5000);
    }
    ASSERT_TRUE(searched) << (keepShot(openbox.screenshot(), shots, "replay-search"), "");
    QVector<int> pins;
    QDeadlineTimer marked = hux_test::scaledDeadline(15000);
    do {
        shot = openbox.screenshot();
        pins = huxrecording::pinCentres(shot, nullptr, kRow);
    } while (pins.size() < 3 && !marked.hasExpired() && (QThread::msleep(200), true));
    keepShot(shot, shots, "replay-marks");
    ASSERT_EQ(pins.size(), 3) << "pins " << huxrecording::pinList(pins) << "; the screen is in " << shots.toStdString();
    EXPECT_NEAR(pins.at(2), cursor, 4) << "the current alarm's pin; cursor " << cursor;
    const int fiveSeconds = pins.at(2) - pins.at(0);
    ASSERT_GE(fiveSeconds, 100) << "the zoom: pins " << huxrecording::pinList(pins);
    EXPECT_NEAR(pins.at(2) - pins.at(1), fiveSeconds * 2 / 5, 4) << "pins " << huxrecording::pinList(pins);

    // "Replay": player 0 goes to the alarm's moment less the shift, 5 s, the pin of the first older
    // alarm, and plays from there. The cursor's first place after the jump is never left of that pin
    // and right of it by no more than the play since the press explains.
    // The current alarm view is up once the Replay button's green arrows show.
    ASSERT_TRUE(hand::click(display, kCurrentTabBesideBrowser));
    shot = huxcentraldesk::waitForShot(openbox, [](const QImage& s) { return replayShown(s); });
    keepShot(shot, shots, "replay-current");
    ASSERT_TRUE(replayShown(shot)) << "no Replay button; the screen is in " << shots.toStdString();
    const double perMs = fiveSeconds / 5000.0;
    // The pointer rests on the button first, and the play is timed from before the click itself:
    // on a loaded machine the program may play for a while before the click's tool returns.
    ASSERT_TRUE(hand::hover(display, kReplay));
    QElapsedTimer pressed;
    pressed.start();
    ASSERT_TRUE(huxdesktop::xdotool(display, { "click", "1" }));
    int jumped = -1;
    qint64 seenBy = 0;
    do {
        shot = openbox.screenshot();
        const int x = huxrecording::cursorX(shot, kRow);
        if (x >= 0 && x < cursor - fiveSeconds / 2) {
            jumped = x;
            seenBy = pressed.elapsed();
        }
    } while (jumped < 0 && pressed.elapsed() < 15000);
    keepShot(shot, shots, "replay-replayed");
    ASSERT_GE(jumped, 0) << "the cursor did not go back; the screen is in " << shots.toStdString();
    EXPECT_GE(jumped, pins.at(0) - 3) << "left of time1 - 5 s: pins " << huxrecording::pinList(pins);
    EXPECT_LE(jumped, pins.at(0) + 3 + int(perMs * seenBy))
        << "right of time1 - 5 s by more than " << seenBy << " ms of play: pins " << huxrecording::pinList(pins);
    // And plays on: the cursor moves right of there.
    int later = jumped;
    QDeadlineTimer played = hux_test::scaledDeadline(15000);
    while (later <= jumped + fiveSeconds / 5 && !played.hasExpired()) {
        QThread::msleep(200);
        later = huxrecording::cursorX(openbox.screenshot(), kRow);
    }
    EXPECT_GT(later, jumped + fiveSeconds / 5) << "the player did not play on from " << jumped;

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
