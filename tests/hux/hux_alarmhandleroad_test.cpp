// The handling of an alarm in the real program, logged in to the fake central server whose engine
// serves the alarm engine at "object.alarms" and whose list has two servers: the administrator puts
// "Alarms", "Current alarm", "Alarm history" and "Browse DVR alarms" into the left panel. An
// unhandled alarm's tile is picked and its handling starts; the check list's two actions are
// answered yes and no by hand, each a command whose history entry the engine records; a comment is
// added and shows in "Alarm history"; "Close alarm" with the proposed status leaves the engine
// holding DvrAlarmHandle {id, 3, ""} and the tile goes. In the browser a search over today finds the
// closed alarm, a double click unfolds it and loads its history, its status is edited to 4 through
// the row's menu, a search is stored and the table exported through the searches' menu (Python's
// csv reads the file), and after a restart the stored search is still in the browser's box.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"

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

QImage screen(WindowManagerProcess& openbox)
{
    QImage shot;
    for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt)
        shot = openbox.screenshot();
    return shot;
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

template <class F> bool waitUntil(F condition, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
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
        keepShot(screen(openbox), folder.path(), name);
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
        shot = screen(openbox);
        tile = tileAt(shot);
    }
    keepShot(shot, folder.path(), "tile");
    ASSERT_FALSE(tile.isNull()) << "no tile; the screen is in " << folder.path().toStdString();
    ASSERT_TRUE(click(display, tile + QPoint(100, 30)));
    ASSERT_TRUE(waitUntil([&] { return engine.startedHandles() == QList<qint64> { id }; }))
        << (keepShot(screen(openbox), folder.path(), "picked"), "");
    ASSERT_TRUE(click(display, kCurrentTab));
    QThread::msleep(1000);
    keepShot(screen(openbox), folder.path(), "current");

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
    const QImage unanswered = screen(openbox);
    ASSERT_TRUE(click(display, kFirstYes));
    ASSERT_TRUE(waitUntil([&] { return answers(4) == 1; }))
        << (keepShot(screen(openbox), folder.path(), "yes"), "");
    ASSERT_TRUE(click(display, kSecondNo));
    ASSERT_TRUE(waitUntil([&] { return answers(5) == 1; }))
        << (keepShot(screen(openbox), folder.path(), "no"), "");
    EXPECT_EQ(engine.calls("DvrAlarmActionCheck"), 2);
    QThread::msleep(1000);
    shot = screen(openbox);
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
    ASSERT_TRUE(waitUntil(commented)) << (keepShot(screen(openbox), folder.path(), "comment"), "");
    ASSERT_TRUE(click(display, kHistoryTab));
    QThread::msleep(1000);
    shot = screen(openbox);
    keepShot(shot, folder.path(), "history");
    EXPECT_TRUE(hasLightText(shot, kHistoryRows)) << "the history's rows; " << folder.path().toStdString();

    // "Close alarm": every action is answered, so no question; the first closable status is
    // proposed.
    ASSERT_TRUE(click(display, kCurrentTabScrolled));
    QThread::msleep(1000);
    ASSERT_TRUE(click(display, kCloseAlarm));
    ASSERT_TRUE(hand::waitForWindow(display, "Close alarm", 10000))
        << (keepShot(screen(openbox), folder.path(), "close"), "");
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "close-dialog");
    ASSERT_TRUE(click(display, kCloseOk));
    ASSERT_TRUE(waitUntil([&] { return engine.handles().size() == 1; }))
        << (keepShot(screen(openbox), folder.path(), "closing"), "");
    EXPECT_EQ(engine.handles()[0].eventId, id);
    EXPECT_EQ(engine.handles()[0].alarmStatus, 3);
    EXPECT_TRUE(engine.handles()[0].comment.isEmpty());
    EXPECT_TRUE(engine.unhandled().isEmpty());

    // The tile is gone from "Alarms".
    ASSERT_TRUE(click(display, kAlarmsTab));
    QDeadlineTimer gone(30000);
    do {
        shot = screen(openbox);
    } while (!tileAt(shot).isNull() && !gone.hasExpired());
    keepShot(shot, folder.path(), "closed");
    EXPECT_TRUE(tileAt(shot).isNull()) << folder.path().toStdString();

    // The browser: a search over today finds the closed alarm.
    ASSERT_TRUE(click(display, kBrowserTab));
    QThread::msleep(1000);
    shot = screen(openbox);
    keepShot(shot, folder.path(), "browser");
    EXPECT_FALSE(hasLightText(shot, kSearchBox)) << "no stored search yet";
    const int browses = engine.calls("DvrAlarmBrowse");
    ASSERT_TRUE(click(display, kSearch));
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmBrowse") == browses + 1; }))
        << (keepShot(screen(openbox), folder.path(), "search"), "");
    QThread::msleep(1000);
    shot = screen(openbox);
    keepShot(shot, folder.path(), "found");
    EXPECT_TRUE(hasLightText(shot, kFirstRow)) << "the closed alarm's row; " << folder.path().toStdString();

    // A double click unfolds it and loads its history, once.
    const int histories = engine.calls("DvrAlarmModifiedBrowse");
    ASSERT_TRUE(xdotool(display,
        { "mousemove", QString::number(kFirstRow.center().x()), QString::number(kFirstRow.center().y()),
            "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "1" }));
    ASSERT_TRUE(waitUntil([&] { return engine.calls("DvrAlarmModifiedBrowse") == histories + 1; }))
        << (keepShot(screen(openbox), folder.path(), "unfold"), "");
    QThread::msleep(1000);
    keepShot(screen(openbox), folder.path(), "unfolded");
    // Folded and unfolded again: the history is not asked for a second time.
    for (int fold = 0; fold < 2; ++fold)
        ASSERT_TRUE(xdotool(display,
            { "mousemove", QString::number(kFirstRow.center().x()), QString::number(kFirstRow.center().y()),
                "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1", "sleep", "1" }));
    EXPECT_EQ(engine.calls("DvrAlarmModifiedBrowse"), histories + 1);
    // The row's menu: "Edit alarm status..." (the row is unfolded, so no history entry).
    ASSERT_TRUE(click(display, kFirstRow.center(), 3));
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "rowmenu");
    ASSERT_TRUE(click(display, kEditStatusEntry));
    ASSERT_TRUE(hand::waitForWindow(display, "Alarm status", 10000))
        << (keepShot(screen(openbox), folder.path(), "nostatus"), "");
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "status-dialog");
    // Status 4, the second closable one, from the dialog's box; the comment is the row's message.
    ASSERT_TRUE(click(display, kStatusBox));
    QThread::msleep(800);
    ASSERT_TRUE(click(display, kStatusBox + QPoint(0, 22)));
    ASSERT_TRUE(click(display, kStatusOk));
    ASSERT_TRUE(waitUntil([&] { return engine.handles().size() == 2; }))
        << (keepShot(screen(openbox), folder.path(), "edited"), "");
    EXPECT_EQ(engine.handles()[1].eventId, id);
    EXPECT_EQ(engine.handles()[1].alarmStatus, 4);
    EXPECT_EQ(engine.handles()[1].comment, fire.message);
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "edited");

    // A stored search through the searches' menu and its name prompt.
    ASSERT_TRUE(click(display, kSearchesMenu));
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "searches-menu");
    ASSERT_TRUE(xdotool(display, { "key", "Down", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Add predefined search", 10000))
        << (keepShot(screen(openbox), folder.path(), "noprompt"), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "20", "Closed today" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add predefined search"));
    QThread::msleep(800);
    keepShot(screen(openbox), folder.path(), "stored");

    // "Export to CSV..." is the menu's last entry; the file dialog takes the path.
    const QString csv = folder.path() + "/alarms.csv";
    ASSERT_TRUE(click(display, kSearchesMenu));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Up", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export list", 10000))
        << (keepShot(screen(openbox), folder.path(), "nosave"), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "50", csv }));
    QThread::msleep(1000);
    keepShot(screen(openbox), folder.path(), "save-typed");
    ASSERT_TRUE(click(display, kSaveButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Export", 10000))
        << (keepShot(screen(openbox), folder.path(), "save"), "");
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
    shot = screen(openbox);
    keepShot(shot, folder.path(), "restarted");
    EXPECT_TRUE(hasLightText(shot, kSearchBoxRestarted)) << folder.path().toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
