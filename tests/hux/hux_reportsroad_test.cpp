// The reports road through a real hux logged in to the fake central server, whose reports object
// holds one report type with one column and the cells of two recorders. On a fresh installation
// "Generate report" in a "Reports" tab makes the sample report of the central server; the report
// shows its title and a row of the fake's data; it is exported to PDF (read back by pdftotext), CSV
// (Python's csv module) and XLSX (openpyxl); after a restart the tab shows the report again. A
// "Report viewer" panel item on the central server chosen in its list sends the query its controls
// describe and shows the recorders' rows.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakecentralserver.h"
#include "fakereportsobject.h"
#include "qreportdatatable.h"
#include "report/qreportmessages.h"

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

using huxcentraldesk::writeProfile;

namespace {

// Places on the 1920 x 1080 screen of the maximised window of a central-server profile (as in the
// server events' road): the application menu with "Enter administrator mode", the left panel's
// "Add a new tab ...", its type chooser, OK.
const QPoint kApplicationMenu(1701, 25);
const QPoint kEnterAdministrator(1760, 38);
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);
const QPoint kReportsType(802, 1067);
const QPoint kReportsTab(113, 1060);
// In the "Reports" tab: the menu button, "Generate report", and the report browser below them.
const QPoint kConfigButton(34, 138);
const QPoint kGenerateButton(235, 138);
const QRect kBrowser(18, 165, 270, 850);
// After a restart out of administrator mode the panel's tab buttons are gone: everything 27 px up.
const QRect kBrowserAfterRestart(18, 138, 270, 850);
// Inside the browser: the report's title lines, and the label cell of the first table's first row
// ("North gate", a light header cell); the band between the title and the first table stays dark.
const QRect kTitleBand(18, 168, 270, 40);
const QRect kFirstRowLabel(24, 326, 76, 16);
const QRect kBelowTitle(18, 225, 270, 30);

// Light pixels (the dark style's text and the headers' grey) in the rectangle.
int lightPixels(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shot.valid(x, y) && QColor(shot.pixel(x, y)).value() > 170 ? 1 : 0;
    return count;
}

// Screenshots until the condition holds of one (or the deadline passes); the last one.
QImage waitForShot(
    WindowManagerProcess& openbox, const std::function<bool(const QImage&)>& condition, int msec = 15000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QImage shot = hand::screenshotOf(openbox);
    while (!condition(shot) && !deadline.hasExpired()) {
        QThread::msleep(200);
        shot = hand::screenshotOf(openbox);
    }
    return shot;
}

// The report the view keeps in the GUI's local settings, found under any group.
// The report the view kept: in the file its settings name, in the folder "reports" beside hux.ini;
// hux.ini itself holds no report (*inSettings: a blob was found there all the same).
QGeneratedReport storedReport(const QString& settingsPath, bool* inSettings)
{
    QSettings ini(settingsPath + "/hux.ini", QSettings::IniFormat);
    *inSettings = false;
    QGeneratedReport report;
    for (const QString& key : ini.allKeys()) {
        if (key.endsWith(QLatin1String("generatedReportData")) && !ini.value(key).toByteArray().isEmpty())
            *inSettings = true;
        if (!key.endsWith(QLatin1String("generatedReportFile")))
            continue;
        QFile file(settingsPath + "/reports/" + ini.value(key).toString());
        if (file.open(QIODevice::ReadOnly) && report.fromByteArray(file.readAll()) && report.tableCount() > 0)
            return report;
    }
    return QGeneratedReport();
}

QString python(const QString& script, const QString& path)
{
    QProcess run;
    run.start("/usr/bin/python3", { "-c", script, path });
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed()
        + QString::fromUtf8(run.readAllStandardError());
}

bool click(const QString& display, QPoint at)
{
    return xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1",
            "sleep", "0.5" });
}

// The road's screenshots also go to $HUX_ROAD_SHOTS when it is set.
void keepShot(const QImage& shot, const QString& folder, const QString& name)
{
    shot.save(folder + "/" + name + ".png");
    const QString more = qEnvironmentVariable("HUX_ROAD_SHOTS");
    if (!more.isEmpty())
        shot.save(more + "/reports-" + name + ".png");
}

QReportCell cell(const QString& dvr, const QString& date, qint64 value)
{
    QReportCell c;
    c.dvr_id = dvr;
    c.name_id = -1;
    c.source = -1;
    c.date = date;
    c.value = value;
    return c;
}

// The report viewer in the left panel: its tab, its server chooser and the chooser's central-server
// entry, its Refresh button, and the table below them.
const QPoint kReportViewerType(802, 1048);
const QPoint kReportViewerTab(134, 1060);
const QPoint kServerChooser(37, 194);
const QPoint kCentralServerEntry(92, 212);
const QPoint kRefresh(284, 418);
const QRect kViewerTable(28, 445, 268, 580);

// The fake central server's reports object: report type 2 "Motion events" counted by day, the
// recorders "North gate" and "East gate", and these cells of type 2.
void prepareReports(FakeReportsObject& reports, const QList<QReportCell>& cells)
{
    reports.setInfos({ QReportInfo { 2, QStringLiteral("Motion events"), true } });
    QReportGetConfigRes config;
    config.scale = QStringLiteral("day");
    config.columns = { QReportColumn { 0, QStringLiteral("Count"), QStringLiteral("sum") } };
    reports.setConfig(2, config);
    reports.setDvrs({ QReportDvr { "n1", "North gate" }, QReportDvr { "e1", "East gate" } });
    reports.setCells(2, cells);
}

// Administrator mode, then the left panel's "Add a new tab ..." with the chooser's entry at type; the
// panel holds the new item once the dialog has gone. The menus and the dialog may still be coming up
// under the first clicks, so the way to the dialog is taken again while it is not there.
::testing::AssertionResult addPanelItem(
    const QString& display, WindowManagerProcess& openbox, const QString& folder, QPoint type, const QString& shot)
{
    QThread::msleep(3000);
    bool adding = false;
    for (int attempt = 0; attempt < 3 && !adding; ++attempt) {
        if (!click(display, kApplicationMenu))
            return ::testing::AssertionFailure() << "no click";
        QThread::msleep(1000);
        click(display, kApplicationMenu);
        QThread::msleep(1500);
        click(display, kEnterAdministrator);
        QThread::msleep(1500);
        click(display, kAddTab);
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    if (!adding) {
        keepShot(hand::screenshotOf(openbox), folder, shot + "-add");
        return ::testing::AssertionFailure() << "no dialog";
    }
    QThread::msleep(500);
    click(display, kTabType);
    QThread::msleep(1500);
    keepShot(hand::screenshotOf(openbox), folder, shot + "-types");
    click(display, type);
    QThread::msleep(1000);
    click(display, kAddTabOk);
    if (!hand::waitForWindowGone(display, "Add a new tab"))
        return ::testing::AssertionFailure() << "the dialog stayed";
    QThread::msleep(2000);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxReportsRoad, SampleReportOfTheCentralServerShownExportedAndKept)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerReportMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.reports"));
    FakeReportsObject reports(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    prepareReports(reports, { cell("n1", "1", 4242), cell("e1", "3", 17) });
    ASSERT_TRUE(reports.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { folder };
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    ASSERT_TRUE(addPanelItem(display, openbox, folder.path(), kReportsType, "reports"));
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(click(display, kReportsTab));
    QThread::msleep(1500);
    const QImage empty = hand::screenshotOf(openbox);
    keepShot(empty, folder.path(), "tab");
    EXPECT_LT(lightPixels(empty, kBrowser), 200) << "no report yet";

    // A fresh installation: the sample report of the central server is offered and generated.
    ASSERT_TRUE(click(display, kGenerateButton));
    ASSERT_TRUE(hand::waitForWindow(display, "Generate report", 30000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "nodialog"), "");
    QThread::msleep(800);
    keepShot(hand::screenshotOf(openbox), folder.path(), "dialog");
    EXPECT_EQ(reports.requests("ReportGetInfo"), 1);
    EXPECT_EQ(reports.requests("ReportGetConfig"), 1);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindow(display, "Reports", 30000))
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "nobox"), "");
    QThread::msleep(500);
    keepShot(hand::screenshotOf(openbox), folder.path(), "done");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Reports"));
    // Weekday and month tables of the one column; both queries asked for yesterday and today.
    ASSERT_EQ(reports.queries().size(), 2);
    EXPECT_EQ(reports.queries().at(0).scale, "weekday");
    EXPECT_EQ(reports.queries().at(1).scale, "month");
    const QImage shown
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kBrowser) > 2000; });
    keepShot(shown, folder.path(), "report");
    EXPECT_GT(lightPixels(shown, kBrowser), 2000) << "the report's title and tables";
    EXPECT_GT(lightPixels(shown, kTitleBand), 400) << "the title";
    EXPECT_GT(lightPixels(shown, kFirstRowLabel), 600) << "the first row of the fake's data";
    EXPECT_LT(lightPixels(shown, kBelowTitle), 50) << "nothing between the title and the table";

    // The three exports through the menu, the file dialog (the path typed) and the last question.
    struct Export
    {
        const char* file;
        int entry;
        const char* dialog;
        const char* finished;
    };
    for (const Export& e : { Export { "report.pdf", 1, "Export PDF", "PDF export finished!" },
             Export { "report.csv", 2, "Export CSV", "CSV export finished!" },
             Export { "report.xlsx", 3, "Export XLSX", "XLSX export finished!" } }) {
        SCOPED_TRACE(e.file);
        const QString path = folder.path() + "/" + e.file;
        ASSERT_TRUE(click(display, kConfigButton));
        QThread::msleep(800);
        QStringList keys;
        for (int i = 0; i < e.entry; ++i)
            keys << "key"
                 << "Down"
                 << "sleep"
                 << "0.2";
        ASSERT_TRUE(xdotool(display, keys + QStringList { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindow(display, e.dialog, 10000))
            << (keepShot(hand::screenshotOf(openbox), folder.path(), "menu"), "");
        QThread::msleep(800);
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", path }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        if (QByteArray(e.file).endsWith(".pdf")) {
            ASSERT_TRUE(hand::waitForWindow(display, "PDF options", 10000))
                << (keepShot(hand::screenshotOf(openbox), folder.path(), "nooptions"), "");
            QThread::msleep(500);
            ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        }
        ASSERT_TRUE(hand::waitForWindow(display, e.finished, 30000))
            << (keepShot(hand::screenshotOf(openbox), folder.path(), "noquestion"), "");
        QThread::msleep(500);
        ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, e.finished));
        ASSERT_TRUE(QFileInfo(path).size() > 0);
    }
    // Numbers as the system locale writes them ("4,242" in English).
    const QString n = QLocale::system().toString(4242.0, 'g', 6);
    {
        QProcess text;
        text.start("pdftotext", { "-layout", folder.path() + "/report.pdf", "-" });
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString plain = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(plain.contains("Sample report")) << plain.toStdString();
        EXPECT_TRUE(plain.contains("North gate")) << plain.toStdString();
        EXPECT_TRUE(plain.contains(n)) << plain.toStdString();
    }
    EXPECT_EQ(python("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                     "print(rows[0][0].startswith('Sample report'), [r for r in rows if r and r[0]=='North "
                     "gate'][0][:2])",
                  folder.path() + "/report.csv")
                  .toStdString(),
        ("True ['North gate', '" + n + "']").toStdString());
    // openpyxl reads a whole number back as an int.
    EXPECT_EQ(python("import sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                     "v=lambda r,c: ws.cell(row=r,column=c).value\n"
                     "print(v(1,1).startswith('Sample report'), v(2,1).startswith('Time range from:'), "
                     "v(3,1), v(4,1), "
                     "v(5,1), v(6,1), v(6,2))",
                  folder.path() + "/report.xlsx")
                  .toStdString(),
        "True True None Central: Motion events: Count - by weekday DVR North gate 4242");

    // A restart: the tab shows the kept report again.
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    bool inSettings = true;
    const QGeneratedReport kept = storedReport(hux.settingsPath(), &inSettings);
    EXPECT_FALSE(inSettings) << "hux.ini holds no report";
    EXPECT_TRUE(kept.title().startsWith("Sample report")) << kept.title().toStdString();
    ASSERT_EQ(kept.tableCount(), 2);
    EXPECT_EQ(kept.tableAt(0).asString(1, 0), "North gate");
    EXPECT_EQ(kept.tableAt(0).value(1, 1).toDouble(), 4242.0);
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.runTexts().join("\n").toStdString();
    QThread::msleep(3000);
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(click(display, kReportsTab));
    const QImage again
        = waitForShot(openbox, [](const QImage& s) { return lightPixels(s, kBrowserAfterRestart) > 2000; });
    keepShot(again, folder.path(), "restarted");
    EXPECT_GT(lightPixels(again, kBrowserAfterRestart), 2000) << "the kept report after the restart";
    EXPECT_GT(lightPixels(again, kTitleBand.translated(0, -27)), 400) << "the kept title";
    EXPECT_GT(lightPixels(again, kFirstRowLabel.translated(0, -27)), 600) << "the kept first row";
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    for (const QString& text : hux.texts())
        EXPECT_FALSE(text.contains("boss-pw")) << text.toStdString();
}

TEST(HuxReportsRoad, ReportViewerShowsTheCentralServersCells)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("openbox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xdotool and openbox are needed";
    FakeCentralServer central;
    registerReportMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.reports"));
    FakeReportsObject reports(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    prepareReports(reports, { cell("n1", "2026:3:7:14:30", 4242), cell("e1", "2026:3:7:14:45", 17) });
    ASSERT_TRUE(reports.bind());
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure() { dir.setAutoRemove(!::testing::Test::HasFailure()); }
    } keep { folder };
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    writeProfile(hux.settingsPath(), central);
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();

    ASSERT_TRUE(addPanelItem(display, openbox, folder.path(), kReportViewerType, "viewer"));
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(click(display, kReportViewerTab));
    QThread::msleep(1500);
    const QImage empty = hand::screenshotOf(openbox);
    keepShot(empty, folder.path(), "viewer-tab");
    // No server is chosen yet: nothing asked.
    EXPECT_EQ(reports.totalRequests(), 0);

    ASSERT_TRUE(click(display, kServerChooser));
    QThread::msleep(1000);
    keepShot(hand::screenshotOf(openbox), folder.path(), "viewer-servers");
    ASSERT_TRUE(click(display, kCentralServerEntry));
    QDeadlineTimer loaded = hux_test::scaledDeadline(15000);
    while (reports.requests("ReportGetConfig") == 0 && !loaded.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(reports.requests("ReportGetInfo"), 1);
    EXPECT_EQ(reports.requests("ReportGetDvrNames"), 1);
    ASSERT_EQ(reports.configRequests(), QList<qint32> { 2 })
        << (keepShot(hand::screenshotOf(openbox), folder.path(), "viewer-noserver"), "");
    QThread::msleep(1000);
    const int before = lightPixels(hand::screenshotOf(openbox), kViewerTable);

    ASSERT_TRUE(click(display, kRefresh));
    QDeadlineTimer asked = hux_test::scaledDeadline(15000);
    while (reports.queries().isEmpty() && !asked.hasExpired())
        QThread::msleep(100);
    ASSERT_EQ(reports.queries().size(), 1);
    // The controls' query: the first report type and column, grouped by recorder, source and item,
    // quarter-hour buckets from yesterday to the end of today.
    const QReportQueryReq sent = reports.queries().at(0);
    EXPECT_EQ(sent.reportId, 2);
    EXPECT_EQ(sent.column, 0);
    EXPECT_EQ(sent.scale, "minute");
    EXPECT_TRUE(sent.groupByDvr && sent.groupBySource && sent.groupByName);
    EXPECT_FALSE(sent.groupByTime);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(sent.date1.year, sent.date1.month, sent.date1.day), today.addDays(-1));
    EXPECT_EQ(QDate(sent.date2.year, sent.date2.month, sent.date2.day), today.addDays(1));
    const QImage shown = waitForShot(
        openbox, [before](const QImage& s) { return lightPixels(s, kViewerTable) > before + 300; });
    keepShot(shown, folder.path(), "viewer-table");
    EXPECT_GT(lightPixels(shown, kViewerTable), before + 300) << "the two recorders' rows";

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    for (const QString& text : hux.texts())
        EXPECT_FALSE(text.contains("boss-pw")) << text.toStdString();
}
