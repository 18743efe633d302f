// The server events in the real program, logged in to the fake central server as its administrator:
// the administrator puts "Recent system events" into the left panel; a Warning event of one server
// and a Critical event of another, posted by the central server's events object, show as two rows
// (the Warning row's message cell light yellow, the Critical one's dark red); a "System running"
// event of the first server ends its ongoing Warning event, whose row moves below the Critical one.
// The browser, a second panel tab, searches today's Warning and Critical events and exports them
// through its menu and the file dialog: three lines of six quoted cells, read back by Python's csv.
// The two servers share the address 127.0.0.1 and give no name of their own: the live view's rows,
// the browser's server tree and its exported rows name them as the central server's list does; the
// browser's tree and the configuration's device chooser name the central server by its profile
// ("Central"), the chooser's first entry.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakeeventsobject.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// Beside the desk's places: the "Recent system events" and "Browse events" rows under "Server" in the
// "Add a new tab" dialog's type chooser, and the panel's new tab at its foot.
const QPoint kBrowseTab(283, 1062);
// The browser in the panel of 320 px, its search row and filters wrapped onto lines of their own: its
// search button on the line under the range, its searches' menu button at the first line's end, and
// the "Normal" check box of the severities under the event types.
const QPoint kSearchButton(90, 236);
const QPoint kSearchesMenu(168, 139);
const QPoint kNormalSeverity(26, 694);
const QPoint kEventsTab(113, 1060);
// The live view's rows in the panel: the message column's cells from the top of the table.
const QRect kTable(2, 120, 280, 300);
// The live view's DVR column beside the messages, the browser's server tree (its column cuts the
// names short), and the device chooser's open list.
// The live list's headings. Its columns are as wide as the list's last filling made them (before or
// after the first events came), so the server column is found by its heading.
const QRect kLiveHeadings(15, 210, 300, 22);
const QRect kBrowserServers(40, 315, 100, 60);
const QRect kChooserList(0, 30, 700, 300);

using huxconfigtree::programTextPlaces;

// The rows of the table tinted by a severity: runs of lines, from the top, where most of the
// message cell's pixels lean to that colour (yellow: red and green above blue; dark red: red above
// green and blue).
enum class Tint { None, Yellow, Red };

Tint tintOf(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r - b >= 6 && g - b >= 6 && qAbs(r - g) <= 8)
        return Tint::Yellow;
    if (r - g >= 12 && r - b >= 12)
        return Tint::Red;
    return Tint::None;
}

QList<Tint> tintedRows(const QImage& shot)
{
    QList<Tint> rows;
    Tint inside = Tint::None;
    for (int y = kTable.top(); y <= kTable.bottom(); ++y) {
        int yellow = 0, red = 0, all = 0;
        for (int x = kTable.left() + 30; x <= kTable.left() + 110; ++x) {
            if (!shot.valid(x, y))
                continue;
            ++all;
            const Tint t = tintOf(shot.pixel(x, y));
            yellow += t == Tint::Yellow;
            red += t == Tint::Red;
        }
        const Tint here = yellow * 2 > all ? Tint::Yellow : red * 2 > all ? Tint::Red : Tint::None;
        if (here != Tint::None && here != inside)
            rows << here;
        inside = here;
    }
    return rows;
}

QDvrEvent event(
    qint64 id, const QString& dvrId, int severity, int type, qint64 begin, qint64 end, const QString& message)
{
    QDvrEvent e;
    e.id = id;
    e.dvrId = dvrId;
    e.severity = severity;
    e.type = type;
    e.time1 = begin;
    e.time2 = end;
    e.message = message;
    e.sourceName = QStringLiteral("Camera 1");
    return e;
}

} // namespace

TEST(HuxDvrEventsRoad, LiveEventsOfTwoServersAndTheEndOfAnOngoingOne)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    FakeEventsObject events(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(events.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    // The two servers of the central server's list whose events the view shows (passive entries on
    // a port nobody serves: only their names matter here).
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
    // The recent list loads the last day once the central server's events object is reachable.
    QDeadlineTimer loaded = hux_test::scaledDeadline(60000);
    while (events.browses() < 1 && !loaded.hasExpired())
        QThread::msleep(50);
    ASSERT_GE(events.browses(), 1);
    EXPECT_EQ(events.lastBrowse().limit, 50);

    QThread::msleep(2000);
    bool adding = false;
    for (int attempt = 0; attempt < 3 && !adding; ++attempt) {
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(1000);
        ASSERT_TRUE(click(display, kApplicationMenu));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kEnterAdministrator));
        QThread::msleep(1500);
        ASSERT_TRUE(click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(adding) << (openbox.screenshot().save(folder.path() + "/add.png"), "");
    QThread::msleep(500);
    ASSERT_TRUE(hand::chooseByText(display, kTabType, "Recent system events"));
    QThread::msleep(1000);
    ASSERT_TRUE(click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    for (int attempt = 0; attempt < 3; ++attempt)
        ASSERT_TRUE(click(display, kEventsTab));

    // A Warning event still going on from kols.1 and a Critical one from kols.2.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(events.postEvent(event(101, "kols.1", 2, 1, now - 60000, 0, "Disk almost full")));
    ASSERT_TRUE(events.postEvent(event(102, "kols.2", 3, 1, now - 30000, now - 30000, "Recording stopped")));
    QImage shot;
    QList<Tint> rows;
    QDeadlineTimer shown = hux_test::scaledDeadline(30000);
    do {
        shot = screen(openbox);
        rows = tintedRows(shot);
    } while (rows != QList<Tint>({ Tint::Yellow, Tint::Red }) && !shown.hasExpired());
    keepShot(shot, "dvrevents", "events", folder.path());
    EXPECT_EQ(rows, QList<Tint>({ Tint::Yellow, Tint::Red })) << folder.path().toStdString();
    // Each row names its server as the list does, not by the address both share.
    const QVector<QRect> heading = programTextPlaces(display, shot, kLiveHeadings, "DVR");
    ASSERT_EQ(heading.size(), 1) << folder.path().toStdString();
    // From the heading's icon to the next column, over the two rows.
    const QRect dvrColumn(heading.first().left() - 33, 232, 106, 45);
    EXPECT_EQ(programTextPlaces(display, shot, dvrColumn, "North gate").size(), 1)
        << folder.path().toStdString();
    EXPECT_EQ(programTextPlaces(display, shot, dvrColumn, "East gate").size(), 1)
        << folder.path().toStdString();
    EXPECT_TRUE(programTextPlaces(display, shot, dvrColumn, "127.0.0.1").isEmpty())
        << folder.path().toStdString();

    // "System running" of kols.1 ends its ongoing Warning: the row goes to the bottom.
    ASSERT_TRUE(events.postEvent(event(103, "kols.1", 1, 11, now, now, "System running")));
    QDeadlineTimer moved = hux_test::scaledDeadline(30000);
    do {
        shot = screen(openbox);
        rows = tintedRows(shot);
    } while (rows != QList<Tint>({ Tint::Red, Tint::Yellow }) && !moved.hasExpired());
    keepShot(shot, "dvrevents", "finished", folder.path());
    EXPECT_EQ(rows, QList<Tint>({ Tint::Red, Tint::Yellow })) << folder.path().toStdString();

    // The browser as a second panel tab.
    adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        ASSERT_TRUE(click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    ASSERT_TRUE(adding);
    QThread::msleep(500);
    ASSERT_TRUE(hand::chooseByText(display, kTabType, "Browse system events"));
    QThread::msleep(1000);
    ASSERT_TRUE(click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    QThread::msleep(1500);
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(click(display, kBrowseTab));
    QThread::msleep(1000);
    QImage browser = screen(openbox);
    keepShot(browser, "dvrevents", "browser", folder.path());
    // Its server tree: the central server by its profile's name, the two servers by theirs.
    for (const char* name : { "Central", "North ga", "East ga" })
        EXPECT_EQ(programTextPlaces(display, browser, kBrowserServers, name).size(), 1)
            << name << " " << folder.path().toStdString();
    EXPECT_TRUE(programTextPlaces(display, browser, kBrowserServers, "127.0").isEmpty())
        << folder.path().toStdString();
    // Today's search without "Normal": the Warning and the Critical event.
    ASSERT_TRUE(click(display, kNormalSeverity));
    const int before = events.browses();
    ASSERT_TRUE(click(display, kSearchButton));
    QDeadlineTimer searched = hux_test::scaledDeadline(30000);
    while (events.browses() == before && !searched.hasExpired())
        QThread::msleep(50);
    ASSERT_GT(events.browses(), before) << (keepShot(screen(openbox), "dvrevents", "search", folder.path()), "");
    const QDvrEventBrowseReq asked = events.lastBrowse();
    EXPECT_EQ(asked.limit, 500);
    EXPECT_EQ(asked.severities, QList<int>({ 2, 3 }));
    EXPECT_EQ(asked.time1, QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(asked.time2, QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)).toMSecsSinceEpoch());
    QThread::msleep(1500);
    keepShot(screen(openbox), "dvrevents", "results", folder.path());

    // "Export to CSV ..." is the last entry of the searches' menu; the file dialog takes the path.
    const QString csv = folder.path() + "/events.csv";
    ASSERT_TRUE(click(display, kSearchesMenu));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Up", "sleep", "0.3", "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Export list", 10000))
        << (keepShot(screen(openbox), "dvrevents", "menu", folder.path()), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", csv }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    // The box by its whole title: "Export" alone is the file dialog's still-open "Export list" too, and
    // the Return meant for the box then reaches that dialog, leaving the box over the window.
    ASSERT_TRUE(hand::waitForWindow(display, "^Export$", 10000))
        << (keepShot(screen(openbox), "dvrevents", "save", folder.path()), "");
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "^Export$"))
        << (keepShot(screen(openbox), "dvrevents", "box", folder.path()), "");
    ASSERT_TRUE(QFileInfo(csv).isFile());
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 3) << bytes.constData();
    QProcess python;
    python.start("/usr/bin/python3",
        { "-c",
            "import "
            "csv,sys\nraw=open(sys.argv[1],'rb').read()\nrows=list(csv.reader(open(sys.argv[1],newline='',"
            "encoding='utf-8')))\n"
            "print(len(rows),[len(r) for r in rows],raw.count(b'\\r\\n'),raw.count(b'\"'),sorted(r[0] for r "
            "in rows[1:]),sorted(r[1] for r in rows[1:]))",
            csv });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        "3 [6, 6, 6] 3 36 ['Disk almost full ...', 'Recording stopped'] ['East gate', 'North gate']")
        << "the server keeps the Warning going: only the GUI's list ended it; the DVR column names the "
           "servers";

    // The configuration's device chooser: the central server first, by its profile's name, then the
    // workstation (the two servers are not connected: no devices of theirs).
    ASSERT_TRUE(click(display, kConfiguration));
    hux_test::scaledPause(2000);
    // A box still over the window (a page asking its server under "Please wait") would take the
    // chooser's click, and the Escape that closes the list would cancel it: the list is opened once
    // only the window lies there.
    ASSERT_TRUE(hand::waitForPopupGone(display, QPoint(960, 540), 1))
        << (keepShot(screen(openbox), "dvrevents", "busy", folder.path()), folder.path().toStdString());
    QImage chooser;
    const ::testing::AssertionResult listed = huxconfigtree::openListShowing(
        display, openbox, kDeviceChooser, kChooserList, QStringLiteral("Hux Client"), &chooser);
    keepShot(chooser, "dvrevents", "chooser", folder.path());
    ASSERT_TRUE(listed) << folder.path().toStdString();
    const QVector<QRect> centralEntry = programTextPlaces(display, chooser, kChooserList, "Central");
    const QVector<QRect> workstationEntry = programTextPlaces(display, chooser, kChooserList, "Hux Client");
    ASSERT_EQ(centralEntry.size(), 1) << folder.path().toStdString();
    ASSERT_EQ(workstationEntry.size(), 1) << folder.path().toStdString();
    EXPECT_LT(centralEntry.first().top(), workstationEntry.first().top())
        << "the central server's entry first";
    EXPECT_TRUE(programTextPlaces(display, chooser, kChooserList, "127.0.0.1").isEmpty())
        << folder.path().toStdString();

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << errorReport(hux.process());
}
