// The log of the real program while the views that poll are shown, each for kShownSeconds, with the
// desk's recorder listed and a storage path: the server list as a tab of the live page's panel and
// as the configuration's "DVR list", the Kols manager and the local archive's storage view ("Local
// archive"). Their polls (the server
// states two or three times a second, the Kols manager's once a second, the archive status three
// times a second) leave no line of success in the log, while the same commands sent once by the
// road through the HTTP API are logged: the log keeps only what the operator or a peer asked for.
//
// The views poll at a tenth of their intervals (the test configuration's "debug.Hux.viewPollPercent"),
// so the four pages, shown for a minute in all, see the polls of ten minutes, as an operator would
// leave them open; the log decides per command and object from the last outcome alone, so any later
// poll would read the same.
// The archive polls' command waits write no line either. The panel item "Local recording status",
// shown beside the video for the polls of a minute, adds no line of them.
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"
#include "testtime.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QMap>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
namespace hand = huxcolourdesk::hand;

// Named: the roads share unity batches, where every file's anonymous namespace is one.
namespace polllogroad {

const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(926, 17);
// The left panel's "Add a new tab ...", the dialog's type chooser, "DVR list" in its list and OK.
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kServerListType(803, 253);
const QPoint kAddTabOk(1050, 603);
const QPoint kServerListTab(117, 1059);
// The recorder's row ("Gate") in the panel's list.
const QRect kServerListRow(50, 204, 60, 16);
// The views' poll intervals in percent of the operator's, and how long each of the four pages stays
// shown: some 150 polls of the slowest (once a second at full interval) each.
constexpr int kPollPercent = 10;
constexpr int kShownSeconds = 15;
// The program's options: the test configuration with the shortened polls.
QStringList pollArguments(QStringList arguments)
{
    return arguments << QStringLiteral("-debug.Hux.viewPollPercent") << QString::number(kPollPercent);
}
// The commands the three views repeat on their timers.
const char* const kPolls[] = { "KolsGetServerStates2", "ArchiveGetStatus" };

// A configuration page and where it shows what its polls bring: the recorder's state in the server
// list and in the Kols manager, the archive's state in the storage view.
struct Page
{
    const char* row;
    QRect polled;
};
const Page kPages[] = { { "DVR list", QRect(855, 136, 90, 16) }, { "Kols manager", QRect(1380, 183, 90, 20) },
    { "Local archive", QRect(1070, 399, 110, 16) } };

// The command name of a log line "`Name` [object] status", or empty for another line.
QString commandOf(const QString& line)
{
    const int open = line.indexOf(QLatin1Char('`'));
    const int close = open < 0 ? -1 : line.indexOf(QLatin1Char('`'), open + 1);
    return close < 0 ? QString() : line.mid(open + 1, close - open - 1);
}

// The success lines of the log after byte offset from, counted by command name.
QMap<QString, int> successes(const QString& log, qint64 from)
{
    QMap<QString, int> counts;
    for (const QString& line : logLines(log, from)) {
        const QString name = commandOf(line);
        if (!name.isEmpty() && line.contains(QLatin1String("completed successfully")))
            ++counts[name];
    }
    return counts;
}

// The command waits' lines of the log after byte offset from ("QCmdWait: Invoking 'Name' ...",
// "QCmdWait: Command 'Name' finished ..."), counted by command name.
QMap<QString, int> waitLines(const QString& log, qint64 from)
{
    QMap<QString, int> counts;
    for (const QString& line : logLines(log, from)) {
        const int at = line.indexOf(QLatin1String("QCmdWait: "));
        if (at >= 0)
            ++counts[line.mid(at).section(QLatin1Char('\''), 1, 1)];
    }
    return counts;
}

// The archive views' polls, which go through a command wait.
const char* const kArchivePolls[] = { "ArchiveGetStatus", "ArchiveGetConfig" };

std::string describe(const QMap<QString, int>& counts)
{
    QStringList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return out.join(QStringLiteral(", ")).toStdString();
}

TEST(HuxPollLogRoad, TheServerListTheKolsManagerAndTheStorageViewKeepTheirPollsOutOfTheLog)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The storage library beside the copied program, as an installation ships it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRONGBOX_DIR "/libstrongbox.so"),
        desk.programFolder() + QStringLiteral("/libstrongbox.so")));
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS", desk.folder() + QStringLiteral("/shots"));
    QDir().mkpath(keep);
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(pollArguments(ColourDesk::arguments()), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();

    // Something for each view to poll: the recorder in the server list and the Kols manager's list,
    // and a path of the local archive.
    ASSERT_TRUE(desk.addKolsServer()) << desk.error().toStdString();
    ASSERT_TRUE(huxcolourdesk::listRecorder(desk));
    const QString data = desk.folder() + QStringLiteral("/localrec");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString storage = QStringLiteral("object.archive.local.storage");
    int http = 0;
    archiveCall(desk.httpPort(), storage, "ArchiveAddPath", { { "path", data } }, &http);
    ASSERT_EQ(http, 200);

    const bool administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";

    // The live page's left panel gets a tab of the server list ("DVR list" under "Server" of "Add
    // a new tab ..."), which polls the recorder's state (twice a second at full interval) while shown.
    const QString log = hux.logFile();
    const qint64 from = QFileInfo(log).size();
    bool adding = false;
    for (int attempt = 0; attempt < 10 && !adding; ++attempt) {
        ASSERT_TRUE(hand::click(display, kAddTab));
        adding = hand::waitForWindow(display, "Add a new tab", 3000);
    }
    ASSERT_TRUE(adding) << (hand::screenshotOf(openbox).save(keep + "/add.png"), "");
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kTabType));
    QThread::msleep(1500);
    ASSERT_TRUE(hand::click(display, kServerListType));
    QThread::msleep(1000);
    ASSERT_TRUE(hand::click(display, kAddTabOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add a new tab"));
    // The new tab comes behind "Layouts": it is chosen (the first click may only give the focus).
    ASSERT_TRUE(hand::click(display, kServerListTab));
    QThread::msleep(500);
    ASSERT_TRUE(hand::click(display, kServerListTab));
    QThread::sleep(kShownSeconds);
    const QImage panel = hand::screenshotOf(openbox);
    panel.save(keep + "/panel.png");
    EXPECT_TRUE(hand::hasText(panel, kServerListRow)) << "no server in the panel's list";

    ASSERT_TRUE(hand::click(display, kConfiguration));
    QThread::sleep(3);
    ASSERT_TRUE(huxconfigtree::followLockedLink(display, openbox));
    for (const Page& page : kPages) {
        ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, page.row)) << page.row;
        QThread::sleep(kShownSeconds);
        const QImage shot = hand::screenshotOf(openbox);
        shot.save(keep + QStringLiteral("/%1.png").arg(QString::fromLatin1(page.row)));
        EXPECT_TRUE(hand::hasText(shot, page.polled)) << page.row << ": no state from its polls";
    }
    const QMap<QString, int> shown = successes(log, from);
    for (const char* poll : kPolls)
        EXPECT_EQ(shown.value(QLatin1String(poll)), 0) << poll << " polls logged; all: " << describe(shown);
    // Nor the waits of the archive polls: a repeated command writes only a changed failure.
    const QMap<QString, int> waits = waitLines(log, from);
    for (const char* poll : kArchivePolls)
        EXPECT_EQ(waits.value(QLatin1String(poll)), 0) << poll << " waits logged; all: " << describe(waits);
    // Nothing else fills the log at a poll's pace either: no command succeeded once a second or more,
    // even at an interval that was not shortened.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        EXPECT_LT(it.value(), 3 * kShownSeconds) << it.key().toStdString() << " " << it.value();

    // The same commands asked once through the HTTP API are logged as every command is.
    const qint64 asked = QFileInfo(log).size();
    ASSERT_FALSE(apiCall(desk.httpPort(), QStringLiteral("object.KolsConnectionManager"),
        QStringLiteral("KolsGetServerStates2"), "{}")
                     .isEmpty());
    archiveCall(desk.httpPort(), QStringLiteral("object.archive.local.status"), "ArchiveGetStatus", {}, &http);
    EXPECT_EQ(http, 200);
    QMap<QString, int> once;
    for (QDeadlineTimer written = hux_test::scaledDeadline(10000); !written.hasExpired();) {
        once = successes(log, asked);
        if (once.value("KolsGetServerStates2") > 0 && once.value("ArchiveGetStatus") > 0)
            break;
        QThread::msleep(200);
    }
    for (const char* poll : kPolls)
        EXPECT_EQ(once.value(QLatin1String(poll)), 1) << poll << "; all: " << describe(once);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

// The panel item "Local recording status" beside the video polls the archive's status and its
// folders every two seconds while shown (at a tenth of that here): the polls of a minute (some 30 of
// each) add no line to the log, while the view shows what its polls bring (the folder added, elided
// or not, and its used space).
TEST(HuxPollLogRoad, TheLocalRecordingStatusPanelItemKeepsItsPollsOutOfTheLog)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox and imagemagick are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList arguments = pollArguments({ "-s", "1", "-debug.Hux.testConfig", "1" });
    {
        // The first run stores the left panel, whose view then becomes the status view.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        WindowManagerProcess openbox(hux.display());
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(arguments, huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
    }
    const int port = freePort();
    enableHttpApi(folder.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    ASSERT_TRUE(storeLeftPanelViews(hux.settingsPath(), { "ArchiveStorageStatusView", "Local recording status" }));
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(arguments, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    int http = 0;
    const QString status = QStringLiteral("object.archive.local.status");
    for (QDeadlineTimer loaded = hux_test::scaledDeadline(60000); !loaded.hasExpired() && http != 200;) {
        archiveCall(port, status, "ArchiveGetStatus", {}, &http);
        if (http != 200)
            QThread::msleep(100);
    }
    ASSERT_EQ(http, 200);
    const QString data = folder.path() + QStringLiteral("/localrec");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString storage = QStringLiteral("object.archive.local.storage");
    archiveCall(port, storage, "ArchiveAddPath", { { "path", data } }, &http);
    ASSERT_EQ(http, 200);
    archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } }, &http);
    ASSERT_EQ(http, 200);

    // Its polls are seen on the screen: the open archive's rows.
    const QRect panel(0, 0, 330, 1080);
    QImage shot;
    bool shown = false;
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(60000); !shown && !deadline.hasExpired();) {
        shot = openbox.screenshot();
        shown = !huxconfigtree::programTextPlaces(display, shot, panel, QStringLiteral("Used space:")).isEmpty()
            && !huxconfigtree::programTextPlaces(display, shot, panel, QStringLiteral("Path:")).isEmpty();
        if (!shown)
            QThread::msleep(300);
    }
    const QString keep = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!keep.isEmpty())
        shot.save(keep + "/status-panel.png");
    ASSERT_TRUE(shown) << "the status view shows no open archive";

    const QString log = hux.logFile();
    const qint64 from = QFileInfo(log).size();
    // A minute's polls: the log's quiet is what is checked, so the time itself is the condition.
    QThread::sleep(60 * kPollPercent / 100);
    const QMap<QString, int> waits = waitLines(log, from);
    const QMap<QString, int> done = successes(log, from);
    for (const char* poll : kArchivePolls) {
        EXPECT_EQ(waits.value(QLatin1String(poll)), 0) << poll << " waits logged; all: " << describe(waits);
        EXPECT_EQ(done.value(QLatin1String(poll)), 0) << poll << " logged; all: " << describe(done);
    }
    // Still polling: the status asked through the API is logged once, as any command is.
    const qint64 asked = QFileInfo(log).size();
    archiveCall(port, status, "ArchiveGetStatus", {}, &http);
    EXPECT_EQ(http, 200);
    QMap<QString, int> once;
    for (QDeadlineTimer written = hux_test::scaledDeadline(10000); !written.hasExpired() && once.value("ArchiveGetStatus") == 0;) {
        once = successes(log, asked);
        QThread::msleep(200);
    }
    EXPECT_EQ(once.value("ArchiveGetStatus"), 1) << describe(once);
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
}

} // namespace polllogroad
