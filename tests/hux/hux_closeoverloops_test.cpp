// The real program, connected to its local profile, ended while a box of a view is open: SIGTERM
// over the main window's "Close the application?" and over the "Http server" page's "Configuration
// saved." ends it with 0 and no crash report; the automatic logout over that box, and over the name
// prompt that the alarms browser's searches' menu opens (on the fake central server), disconnects,
// and the program runs on until SIGTERM ends it with 0. Each of these deleted a view (and the menu)
// under its own loop. Last, the scheduler's DVR connection list at SIGTERM, at the automatic logout
// and at its Close (see there). A killed X server, with nothing open or under the close question,
// ends the program with the lost display's exit code, no crash report and the end lines in its log.
// A frozen X server under SIGTERM ends the engine without the GUI, with the end watchdog's code.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxinactivity.h"
#include "huxtaskeditor.h"
#include "huxtestkit.h"

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"
#include "fakereportsobject.h"
#include "report/qreportmessages.h"

#include <algorithm>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;
using namespace huxcentraldesk;

namespace {

// Candidates for the close button at the right end of the maximised window's header: the first
// that brings the question up is taken.
const QPoint kCloseButtons[] = { QPoint(1902, 20), QPoint(1898, 14), QPoint(1905, 26) };
// On the central profile's maximised window: the tab chooser's "Browse DVR alarms", the browser's
// tab beside "Layouts" in the left panel, and its searches' menu button (squeezed in the narrow panel).
const QPoint kBrowseAlarmsType(818, 952);
const QPoint kBrowserTab(111, 1060);
const QPoint kSearchesMenu(78, 139);
// The tab chooser's "Reports", its tab beside "Layouts" and its "Generate report" button.
const QPoint kReportsType(802, 1067);
const QPoint kReportsTab(113, 1060);
const QPoint kGenerateButton(235, 138);
// The automatic logout after 200 of the test configuration's seconds without input.
const int kLogoutTimeout = 200;
const char* const kLogoutLine = "Disconnecting `Idle user was automatically logged out by the system...`";

bool toolsThere()
{
    for (const char* tool : { "xdotool", "openbox" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

QStringList crashReports(const HuxRun& hux)
{
    return QDir(hux.path() + "/logs").entryList({ QStringLiteral("minidump-*.txt") }, QDir::Files);
}

// SIGTERM, then the run's end: exit code 0, no crash report, no sanitizer report.
::testing::AssertionResult endsCleanlyOnSignal(HuxRun& hux)
{
    hux.signal(SIGTERM);
    if (!hux.finish(60000)) {
        hux.process().kill();
        return ::testing::AssertionFailure() << "still running after SIGTERM";
    }
    if (hux.process().exitStatus() != QProcess::NormalExit || hux.process().exitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << hux.process().exitCode() << "\n"
                                             << errorReport(hux.process());
    if (!crashReports(hux).isEmpty())
        return ::testing::AssertionFailure() << "crash reports " << crashReports(hux).join(' ').toStdString();
    return ::testing::AssertionSuccess();
}

// Administrator mode, the configuration tree's "Http server" row chosen and its page built (the
// row turns orange), then Apply: the page's "Configuration saved." box (title "Http") is open.
::testing::AssertionResult openSavedBox(const QString& display, const WindowManagerProcess& openbox, const QString& keep)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no application menu";
    if (!click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click";
    QPoint httpRow;
    if (!huxconfigtree::chooseRow(display, openbox, "Http server", &httpRow))
        return ::testing::AssertionFailure() << "no Http server row" << (screen(openbox).save(keep + "/tree.png"), "");
    const QPoint rowPixel(200, httpRow.y());
    const QImage shot = waitForShot(openbox, [rowPixel](const QImage& s) {
        return s.valid(rowPixel) && QColor(s.pixel(rowPixel)).hsvSaturation() > 80;
    });
    if (!(shot.valid(rowPixel) && QColor(shot.pixel(rowPixel)).hsvSaturation() > 80))
        return ::testing::AssertionFailure() << "the page was not built" << (shot.save(keep + "/tree.png"), "");
    if (!click(display, kApply) || !hand::waitForWindow(display, "^Http$", 30000))
        return ::testing::AssertionFailure() << "no box" << (screen(openbox).save(keep + "/apply.png"), "");
    return ::testing::AssertionSuccess();
}

// Administrator mode, then the left panel's "Add a new tab ..." with the chooser's entry at type;
// the new item's tab, at tab, chosen.
::testing::AssertionResult addPanelItem(const QString& display, const WindowManagerProcess& openbox,
    const QString& keep, QPoint type, QPoint tab)
{
    if (!enterAdministrator(display))
        return ::testing::AssertionFailure() << "no application menu";
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        if (!click(display, kAddTab))
            return ::testing::AssertionFailure() << "no click";
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    if (!adding)
        return ::testing::AssertionFailure() << "no dialog" << (screen(openbox).save(keep + "/add.png"), "");
    if (!hand::chooseFromMenu(display, kTabType, type) || !click(display, kAddTabOk)
        || !hand::waitForWindowGone(display, "Add a new tab"))
        return ::testing::AssertionFailure() << "not added" << (screen(openbox).save(keep + "/added.png"), "");
    // The first click after the dialog may only give the window the focus.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (!click(display, tab))
            return ::testing::AssertionFailure() << "no click";
    return ::testing::AssertionSuccess();
}

struct Road
{
    QTemporaryDir folder;
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<WindowManagerProcess> openbox;
    QString keep;

    // A failed road keeps its folder (shots, logs).
    ~Road() { folder.setAutoRemove(!::testing::Test::HasFailure()); }
    // On the local profile, or on the central server's when given.
    ::testing::AssertionResult start(const QStringList& more = QStringList(), int inactivityTimeout = 0,
        const FakeCentralServer* central = nullptr)
    {
        if (!folder.isValid())
            return ::testing::AssertionFailure() << "no folder";
        keep = folder.path() + "/shots";
        QDir().mkpath(keep);
        hux = std::make_unique<HuxRun>(QStringLiteral(HUX_BINARY), folder.path());
        withoutAdministratorTip(hux->settingsPath());
        if (central)
            writeProfile(hux->settingsPath(), *central);
        if (inactivityTimeout > 0) {
            QSettings ini(hux->settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("userPresence/enabled", true);
            ini.setValue("userPresence/timeout", inactivityTimeout);
        }
        if (hux->display().isEmpty())
            return ::testing::AssertionFailure() << "no display";
        openbox = std::make_unique<WindowManagerProcess>(hux->display());
        if (!openbox->waitReady())
            return ::testing::AssertionFailure() << openbox->report();
        if (!hux->start(QStringList { "-s", "1" } + more, huxdesktop::glEnvironment()))
            return ::testing::AssertionFailure() << "not started";
        if (!hux->waitFor("> load"))
            return ::testing::AssertionFailure() << hux->texts().join("\n").toStdString();
        if (central && !waitForLogins(*central, 1))
            return ::testing::AssertionFailure() << "not logged in";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST(HuxCloseOverLoops, SignalOverTheConnectedWindowsCloseQuestion)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    Road road;
    ASSERT_TRUE(road.start());
    const QString display = road.hux->display();
    QThread::msleep(2000);
    ASSERT_FALSE(hand::windowShown(display, "^Hux$")) << "a window of that title before the click";
    bool asked = false;
    for (int attempt = 0; attempt < 6 && !asked; ++attempt) {
        ASSERT_TRUE(click(display, kCloseButtons[attempt % 3]));
        asked = hand::waitForWindow(display, "^Hux$", 3000);
    }
    ASSERT_TRUE(asked) << "no question" << (screen(*road.openbox).save(road.keep + "/close.png"), "");
    QThread::msleep(500);
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
    EXPECT_TRUE(road.hux->texts().contains("Disconnecting ``")) << road.hux->texts().join("\n").toStdString();
}

TEST(HuxLostDisplay, AKilledXServerEndsWithItsExitCodeAndNoCrashReport)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    for (const bool question : { false, true }) {
        SCOPED_TRACE(question ? "under the close question" : "nothing open");
        Road road;
        ASSERT_TRUE(road.start());
        const QString display = road.hux->display();
        if (question) {
            ASSERT_TRUE(road.hux->waitFor("Network plugins connected sucessfully.")) << road.hux->texts().join("\n").toStdString();
            bool asked = false;
            for (int attempt = 0; attempt < 6 && !asked; ++attempt) {
                ASSERT_TRUE(click(display, kCloseButtons[attempt % 3]));
                asked = hand::waitForWindow(display, "^Hux$", 3000);
            }
            ASSERT_TRUE(asked) << "no question" << (screen(*road.openbox).save(road.keep + "/close.png"), "");
        }
        road.hux->killDisplay();
        ASSERT_TRUE(road.hux->finish(60000)) << "still running without its display";
        EXPECT_EQ(road.hux->process().exitStatus(), QProcess::NormalExit) << errorReport(road.hux->process());
        EXPECT_EQ(road.hux->process().exitCode(), 3) << errorReport(road.hux->process());
        EXPECT_TRUE(crashReports(*road.hux).isEmpty()) << crashReports(*road.hux).join(' ').toStdString();
        const QStringList texts = road.hux->runTexts();
        const QString lost = QStringLiteral("The X display %1 was lost: Hux ends with exit code 3 without its orderly end").arg(display);
        EXPECT_TRUE(texts.contains(lost)) << texts.join("\n").toStdString();
        EXPECT_TRUE(texts.contains(" Core app exited"))
            << texts.join("\n").toStdString();
    }
}

// A frozen X server (SIGSTOP) holds the GUI thread in a wait for its answer, where the quit signal's
// pipe is never read: the end's watchdog stops the engine itself once the GUI thread has not taken
// the signal within its wait, and the program ends with its own code and lines, no crash report.
TEST(HuxFrozenDisplay, ASignalEndsTheEngineWithoutTheFrozenGui)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    Road road;
    ASSERT_TRUE(road.start({ "-debug.test.signalTakeMsec", "3000" }));
    ASSERT_TRUE(road.hux->waitFor("Network plugins connected sucessfully.")) << road.hux->texts().join("\n").toStdString();
    road.hux->signalDisplay(SIGSTOP);
    struct Thaw
    {
        HuxRun& hux;
        ~Thaw() { hux.signalDisplay(SIGCONT); }
    } thaw { *road.hux };
    // A repaint (the window's clock) brings the GUI thread into its wait for the server; one that
    // comes only after the signal was taken holds the GUI's end instead, which the second wait bounds.
    QThread::msleep(2500);
    road.hux->signal(SIGTERM);
    const bool ended = road.hux->finish(120000);
    if (!ended)
        road.hux->signalDisplay(SIGCONT);
    ASSERT_TRUE(ended || road.hux->finish(30000)) << "still running after SIGTERM";
    EXPECT_TRUE(ended) << "it ended only once the display went on";
    EXPECT_EQ(road.hux->process().exitStatus(), QProcess::NormalExit) << errorReport(road.hux->process());
    EXPECT_EQ(road.hux->process().exitCode(), 6) << errorReport(road.hux->process());
    EXPECT_TRUE(crashReports(*road.hux).isEmpty()) << crashReports(*road.hux).join(' ').toStdString();
    const QStringList texts = road.hux->runTexts();
    const auto has = [&texts](const QString& start) {
        return std::any_of(texts.begin(), texts.end(), [&start](const QString& t) { return t.startsWith(start); });
    };
    EXPECT_TRUE(has(QStringLiteral("The GUI thread did not take the quit signal within 3000 ms: the engine ends without it, and Hux ends with exit code 6"))
        || has(QStringLiteral("The GUI thread did not reach the engine's exit within 60000 ms of the quit signal: the engine ends without it, and Hux ends with exit code 6")))
        << texts.join("\n").toStdString();
    // The engine's orderly stop ran: its archive and plugins stopped, its last step logged.
    for (const char* line : { "> Exit application", "> Plugins stop", "Core app stopped ...", "Hux ended without its GUI's end" })
        EXPECT_TRUE(texts.contains(QLatin1String(line))) << line << "\n" << texts.join("\n").toStdString();
}

TEST(HuxCloseOverLoops, SignalOverTheHttpPagesSavedBox)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    Road road;
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(openSavedBox(road.hux->display(), *road.openbox, road.keep));
    QThread::msleep(500);
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}

// The box stays open, untouched, until the logout.
TEST(HuxCloseOverLoops, AutomaticLogoutOverTheHttpPagesSavedBox)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    Road road;
    ASSERT_TRUE(road.start(huxinactivity::quickLogout(), kLogoutTimeout));
    const QString display = road.hux->display();
    ASSERT_TRUE(openSavedBox(display, *road.openbox, road.keep));
    ASSERT_TRUE(road.hux->waitFor(kLogoutLine, 60000)) << road.hux->texts().join("\n").toStdString();
    EXPECT_TRUE(hand::waitForWindowGone(display, "^Http$")) << "the box was ended";
    QThread::msleep(1000);
    EXPECT_EQ(road.hux->process().state(), QProcess::Running) << errorReport(road.hux->process());
    EXPECT_TRUE(crashReports(*road.hux).isEmpty());
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}

// "Reports" in the left panel of a central-server profile whose reports object holds one report
// type: "Generate report" opens the view's dialog, and SIGTERM comes while it is open.
TEST(HuxCloseOverLoops, SignalOverTheReportViewsGenerateDialog)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerReportMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.reports"));
    FakeReportsObject reports(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    reports.setInfos({ QReportInfo { 2, QStringLiteral("Motion events"), true } });
    QReportGetConfigRes config;
    config.scale = QStringLiteral("day");
    config.columns = { QReportColumn { 0, QStringLiteral("Count"), QStringLiteral("sum") } };
    reports.setConfig(2, config);
    ASSERT_TRUE(reports.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    Road road;
    ASSERT_TRUE(road.start({}, 0, &central));
    const QString display = road.hux->display();
    ASSERT_TRUE(addPanelItem(display, *road.openbox, road.keep, kReportsType, kReportsTab));
    QThread::msleep(1500);
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        ASSERT_TRUE(click(display, kGenerateButton));
        shown = hand::waitForWindow(display, "Generate report", 20000);
    }
    ASSERT_TRUE(shown) << (screen(*road.openbox).save(road.keep + "/nodialog.png"), "");
    QThread::msleep(500);
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}

// "Browse DVR alarms" in the left panel; its searches' menu with "Add predefined search..." chosen by
// the keys, left open until the logout.
TEST(HuxCloseOverLoops, AutomaticLogoutOverTheAlarmsBrowsersSearchesMenu)
{
    if (!toolsThere())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerDvrAlarmMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.alarms"));
    FakeAlarmObject engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    Road road;
    ASSERT_TRUE(road.start(huxinactivity::quickLogout(), kLogoutTimeout, &central));
    const QString display = road.hux->display();
    ASSERT_TRUE(addPanelItem(display, *road.openbox, road.keep, kBrowseAlarmsType, kBrowserTab));
    const QPoint below = kSearchesMenu + QPoint(20, 25);
    const int under = hand::windowsOver(display, below);
    const bool opened = hand::openPopupAt(display, below, [&] { return click(display, kSearchesMenu); });
    ASSERT_TRUE(opened) << (screen(*road.openbox).save(road.keep + "/nomenu.png"), "");
    ASSERT_TRUE(xdotool(display, { "key", "Down" }));
    ASSERT_TRUE(road.hux->waitFor(kLogoutLine, 60000)) << road.hux->texts().join("\n").toStdString();
    EXPECT_TRUE(hand::waitForPopupGone(display, below, under)) << "the menu was ended";
    QThread::msleep(1000);
    EXPECT_EQ(road.hux->process().state(), QProcess::Running) << errorReport(road.hux->process());
    EXPECT_TRUE(crashReports(*road.hux).isEmpty());
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}

// The scheduler's "DVR connection list" on the grid's desk: the server list holds "D1" on a port
// nobody listens on; a task's "Backup video recordings" action is dragged in the task editor, and the
// button right of its dialog's DVR box opens the list, where D1 is ticked. Then SIGTERM ends the
// program with 0 and no crash report; the automatic logout ends the dialogs and the program runs on;
// and Close checks the changed choice while the list is still open: after the wait, the warning that
// not all DVRs are connected, the program alive. The first two crashed the program: the list's
// destructor ran the check, whose wait went on after the closing had ended every loop it knew of and
// deleted the views.

namespace listroad {

const QString kBackupDialog = QStringLiteral("Schedule backup of video recordings");
const QString kList = QStringLiteral("DVR connection list");
// The automatic logout after 300 of the test configuration's seconds without input.
const int kListLogoutTimeout = 300;
std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// The dialog on the screen from its place as xdotool gives it, with its title bar and margins.
QRect dialogArea(const QRect& place) { return place.adjusted(-10, -60, 10, 10); }

struct Road
{
    huxcolourdesk::ColourDesk desk;
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<WindowManagerProcess> openbox;
    QString display;
    QString keep;

    ::testing::AssertionResult shot(const char* name)
    {
        openbox->screenshot().save(keep + "/" + name + ".png");
        return ::testing::AssertionFailure() << "see " << keep.toStdString() << "/" << name << ".png\n"
                                             << describe(*hux);
    }

    // The program up with "D1" in its server list, not connected to; the inactivity logout when given.
    ::testing::AssertionResult start(const QStringList& more = {}, int inactivityTimeout = 0)
    {
        if (!desk.start())
            return ::testing::AssertionFailure() << desk.error().toStdString();
        keep = desk.folder();
        hux = std::make_unique<HuxRun>(desk.program(), desk.folder());
        if (inactivityTimeout > 0) {
            QSettings ini(hux->settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("userPresence/enabled", true);
            ini.setValue("userPresence/timeout", inactivityTimeout);
        }
        display = hux->display();
        if (display.isEmpty())
            return ::testing::AssertionFailure() << "no display";
        openbox = std::make_unique<WindowManagerProcess>(display);
        if (!openbox->waitReady())
            return ::testing::AssertionFailure() << openbox->report();
        if (!hux->start(huxcolourdesk::ColourDesk::arguments() + more, huxdesktop::glEnvironment()) || !hux->waitFor("> load"))
            return ::testing::AssertionFailure() << "not started\n" << describe(*hux);
        const int nobody = freePort();
        QJsonObject info;
        QDeadlineTimer listed = hux_test::scaledDeadline(60000);
        while (info.isEmpty() && !listed.hasExpired()) {
            info = QJsonDocument::fromJson(dvrs(desk.httpPort(), "DvrGet", R"({"dvrId":"none"})"))
                       .object()
                       .value("dvr")
                       .toObject();
            if (info.isEmpty())
                QThread::msleep(100);
        }
        if (info.isEmpty() || nobody <= 0)
            return ::testing::AssertionFailure() << "no server list";
        info.insert("dvrId", "kols.009");
        info.insert("name", "D1");
        info.insert("type", 1);
        info.insert("address", "127.0.0.1");
        info.insert("port", nobody);
        dvrs(desk.httpPort(), "DvrAdd",
            QJsonDocument(QJsonObject { { "groupId", "group.root" }, { "dvr", info } }).toJson(QJsonDocument::Compact));
        QDeadlineTimer added = hux_test::scaledDeadline(30000);
        while (!added.hasExpired()) {
            const QJsonObject got
                = QJsonDocument::fromJson(dvrs(desk.httpPort(), "DvrGet", R"({"dvrId":"kols.009"})")).object();
            if (got.value("dvr").toObject().value("name").toString() == "D1")
                break;
            QThread::msleep(100);
        }
        if (added.hasExpired())
            return ::testing::AssertionFailure() << "D1 not added";
        // Listed, not connected to: the list shows its box unticked. An empty object is the success.
        const QJsonDocument none = QJsonDocument::fromJson(apiCall(desk.httpPort(),
            QStringLiteral("object.dvrController"), "DvrSetServersToConnect", R"({"dvrIds":[]})"));
        if (!none.isObject() || !none.object().isEmpty())
            return ::testing::AssertionFailure() << "the controller took no choice of servers";
        return ::testing::AssertionSuccess();
    }

    // A new task, "Backup video recordings" dropped on its actions, the list opened from the dialog's
    // DVR row, and D1 ticked there.
    ::testing::AssertionResult openTheListAndTick()
    {
        if (!huxtaskeditor::addTask(display, *openbox, QStringLiteral("Backup")))
            return shot("task");
        if (!hand::click(display, huxtaskeditor::kActionsTab))
            return ::testing::AssertionFailure() << "no click";
        if (!huxtaskeditor::dropUntilShown(display, *openbox, "Backup video recordings", kBackupDialog))
            return shot("noaction");
        const QRect backup = dialogArea(hand::settledWindowPlace(display, kBackupDialog));
        QVector<QRect> row;
        QDeadlineTimer built = hux_test::scaledDeadline(30000);
        while ((row = huxtaskeditor::placesOf(display, openbox->screenshot(), backup, "DVR:")).isEmpty()
            && !built.hasExpired())
            QThread::msleep(300);
        if (row.isEmpty())
            return shot("nodvrrow");
        // The row's last cell holds the button, at the form's right margin.
        const QPoint remote(backup.right() - 32, row.first().center().y());
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            if (!hand::click(display, remote))
                return ::testing::AssertionFailure() << "no click";
            opened = hand::waitForWindow(display, kList, 15000);
        }
        if (!opened)
            return shot("nolist");
        const QRect list = dialogArea(hand::settledWindowPlace(display, kList));
        QVector<QRect> d1;
        QDeadlineTimer filled = hux_test::scaledDeadline(30000);
        while ((d1 = huxtaskeditor::placesOf(display, openbox->screenshot(), list, "D1")).isEmpty()
            && !filled.hasExpired())
            QThread::msleep(300);
        if (d1.isEmpty())
            return shot("nod1");
        // The row's check box stands left of its icon and name.
        if (!hand::click(display, QPoint(d1.first().left() - 37, d1.first().center().y())))
            return ::testing::AssertionFailure() << "no click";
        shot("ticked");
        return ::testing::AssertionSuccess();
    }

    // The list's Close, found by its text in the list's button box.
    ::testing::AssertionResult pressClose()
    {
        const QRect list = dialogArea(hand::settledWindowPlace(display, kList));
        const QVector<QRect> close = huxtaskeditor::placesOf(display, openbox->screenshot(), list, "Close");
        if (close.isEmpty())
            return shot("noclose");
        if (!hand::click(display, close.last().center()))
            return ::testing::AssertionFailure() << "no click";
        return ::testing::AssertionSuccess();
    }
};

bool toolsThere(Road& road)
{
    return road.desk.skipReason().isEmpty();
}

} // namespace listroad

TEST(HuxDvrConnectionList, SignalAfterATickInTheListEndsCleanly)
{
    listroad::Road road;
    if (!listroad::toolsThere(road))
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.openTheListAndTick());
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux)) << listroad::describe(*road.hux);
}

TEST(HuxDvrConnectionList, AutomaticLogoutAfterATickInTheListEndsTheDialogsAndTheProgramRunsOn)
{
    listroad::Road road;
    if (!listroad::toolsThere(road))
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    ASSERT_TRUE(road.start(huxinactivity::quickLogout(), listroad::kListLogoutTimeout));
    ASSERT_TRUE(road.openTheListAndTick());
    ASSERT_TRUE(road.hux->waitFor(kLogoutLine, 120000)) << listroad::describe(*road.hux);
    EXPECT_TRUE(hand::waitForWindowGone(road.display, listroad::kList)) << "the list was ended";
    EXPECT_TRUE(hand::waitForWindowGone(road.display, listroad::kBackupDialog)) << "the item's dialog was ended";
    // Both dialogs' loops were known to the closing and ended, the list's first.
    expectInOrder(road.hux->texts(),
        { "Closing modal dialog QViewHostDialog (QViewHostDialog)",
            "Closing modal dialog QKolsBackupSchedulerActionConfigView (QKolsBackupSchedulerActionConfigView)",
            kLogoutLine });
    // The program runs on, logged out, with no crash report, until SIGTERM ends it cleanly.
    EXPECT_EQ(road.hux->process().state(), QProcess::Running) << errorReport(road.hux->process());
    EXPECT_TRUE(crashReports(*road.hux).isEmpty());
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}

TEST(HuxDvrConnectionList, CloseWithAnUnreachableDvrTickedWarnsWhileTheListIsOpen)
{
    listroad::Road road;
    if (!listroad::toolsThere(road))
        HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.openTheListAndTick());
    ASSERT_TRUE(road.pressClose());
    // About five seconds of waiting for the connections, then the warning over the list.
    ASSERT_TRUE(hand::waitForWindow(road.display, "Warning!", 60000)) << (road.shot("nowarning"), "");
    const QRect warning = listroad::dialogArea(hand::settledWindowPlace(road.display, "Warning!"));
    EXPECT_FALSE(
        huxtaskeditor::placesOf(road.display, road.openbox->screenshot(), warning, "Not all DVRs are connected!").isEmpty())
        << (road.shot("warning"), "");
    EXPECT_TRUE(hand::windowShown(road.display, listroad::kList)) << "the check runs while the list is still open";
    EXPECT_EQ(road.hux->process().state(), QProcess::Running) << errorReport(road.hux->process());
    EXPECT_TRUE(crashReports(*road.hux).isEmpty());
    EXPECT_TRUE(endsCleanlyOnSignal(*road.hux));
}
