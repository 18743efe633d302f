// The log of the real program while the views that poll are shown, each for kShownSeconds, with the
// desk's recorder listed and a storage path: the server list as a tab of the live page's panel and
// as the configuration's "DVR list", the Kols manager and the local archive's storage view ("Local
// archive"). Their polls (the server
// states two or three times a second, the Kols manager's once a second, the archive status three
// times a second) leave no line of success in the log, while the same commands sent once by the
// road through the HTTP API are logged: the log keeps only what the operator or a peer asked for.
//
// The four pages are shown for ten minutes in all, as an operator would leave them open; the log
// decides per command and object from the last outcome alone, so any later poll would read the same.
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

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
// How long each of the four pages stays shown: ten minutes in all, some 150 polls of the slowest.
constexpr int kShownSeconds = 150;
// The commands the three views repeat on their timers.
const char* const kPolls[] = { "KolsGetServerStates2", "ArchiveGetStatus" };

// A configuration page and where it shows what its polls bring: the recorder's state in the server
// list and in the Kols manager, the archive's state in the storage view.
struct Page
{
    const char* row;
    QRect polled;
};
const Page kPages[] = { { "DVR list", QRect(855, 136, 90, 16) }, { "Kols manager", QRect(1380, 160, 90, 20) },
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
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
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

    bool administrator = false;
    for (int attempt = 0; attempt < 5 && !administrator; ++attempt)
        administrator = hand::chooseFromMenu(display, kApplicationMenu, kAdministratorEntry);
    ASSERT_TRUE(administrator) << "no application menu";

    // The live page's left panel gets a tab of the server list ("DVR list" under "Server" of "Add
    // a new tab ..."), which polls the recorder's state twice a second while shown.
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
    // Nothing else fills the log at a poll's pace either: no command succeeded once a second or more.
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
    for (QDeadlineTimer written(10000); !written.hasExpired();) {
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

} // namespace polllogroad
