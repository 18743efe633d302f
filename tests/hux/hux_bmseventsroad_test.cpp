// The Tronvel events road on the colour desk: a real hux with the desk's four RTSP cameras of
// GStreamer's server and the real Tronvel engine object over unixODBC and SQLite's ODBC driver, on a
// monitoring log the test writes, whose rows name the red and the green camera by their titles
// ("C1", "C2"). The administrator drags "Tronvel events" from the toolbox's views onto the main
// window's one cell; the first search asks for the data source, typed into the database dialog; the
// time menu's "Today" and "Search" list today's rows (on the screen); "Export to CSV..." writes the
// visible columns, read back; "Add predefined search..." keeps the search under a name; a double
// click on a row shows the 2x2 layout "layout.grid2x2c4.hux.tronvel" with both cameras (their
// colours in the first two cells). After a restart the browser offers the stored search again.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "odbcsqlite.h"
#include "testtime.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// Places on the desk's 1920 x 1080 screen: the application menu, its "Enter administrator mode"
// and, in administrator mode, "Configuration tools ..."; the toolbox with its "Views" tab and tree
// (at the top left) and its close button; the grid right of the left panel.
const QPoint kApplicationMenu(1775, 26);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfigurationTools(1715, 65);
const QPoint kToolboxViewsTab(171, 80);
const QRect kToolboxTree(12, 95, 500, 920);
const QPoint kToolboxClose(514, 9);
const QRect kGrid(324, 52, 1594, 1025);
const QString kBrowserLayout = QStringLiteral("layout.grid1x1.tronvel");
// The browser in the grid's one cell: its predefined-search box and menu button, its time menu button,
// "Search", and its list below the header.
const QRect kPredefinedBox(368, 64, 130, 24);
const QRect kPredefinedText(376, 70, 84, 12);
const QPoint kPredefinedMenu(470, 76);
const QPoint kTimeMenu(1374, 76);
const QPoint kSearch(1826, 76);
const QRect kList(340, 117, 1560, 930);
const QStringList kTimeEntries { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month",
    "Use archive browser time range" };
const QStringList kBrowserEntries { "Database configuration", "Refresh configuration", "Add predefined search...",
    "Delete predefined search...", "Export to CSV..." };
const QString kSearchName = QStringLiteral("Morning picks");

// Return for a dialog until it is gone. On a loaded desk the window manager may refuse to activate a
// box it is still mapping, or the first key is lost; the key goes only to a window of that title.
bool returnUntilGone(const QString& display, const QString& title)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        QByteArray found;
        if (xdotool(display, { "search", "--onlyvisible", "--name", title }, &found) && !found.trimmed().isEmpty()) {
            const QString window = QString::fromLatin1(found.trimmed()).section('\n', 0, 0);
            xdotool(display, { "windowactivate", "--sync", window });
            xdotool(display, { "sleep", "0.3", "key", "Return" });
        }
        if (hand::waitForWindowGone(display, title, 10000))
            return true;
    }
    return false;
}
constexpr int kTodayRows = 20;

// The first row of the tree whose left part is painted in a selection's colour (the dark style's
// orange, the light one's blue); -1 when there is none.
int selectedRowY(const QImage& shot, const QRect& tree)
{
    for (int y = tree.top(); y <= tree.bottom(); ++y) {
        int highlighted = 0;
        for (int x = tree.left(); x < tree.left() + 200 && x <= tree.right(); ++x) {
            const QColor c(shot.pixel(x, y));
            const bool orange = c.red() > 150 && c.blue() < 90 && c.saturation() > 150;
            const bool blue = c.blue() > 150 && c.red() < 120 && c.saturation() > 100;
            if (orange || blue)
                ++highlighted;
        }
        if (highlighted > 100)
            return y + 6;
    }
    return -1;
}

// The toolbox opened in administrator mode, its views' row of that text found by the tree's
// type-ahead search and dragged onto the point; the toolbox closed again.
::testing::AssertionResult dragView(
    const QString& display, const WindowManagerProcess& openbox, const QString& text, QPoint onto)
{
    bool tools = false;
    for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
        tools = hand::chooseFromMenu(display, kApplicationMenu, kConfigurationTools)
            && hand::waitForWindow(display, "User Interface Toolbox", 30000);
        if (!tools)
            xdotool(display, { "key", "Escape" });
    }
    if (!tools)
        return ::testing::AssertionFailure() << "no toolbox";
    hand::settledWindowPlace(display, QStringLiteral("User Interface Toolbox"));
    int row = -1;
    for (int attempt = 0; attempt < 5 && row < 0; ++attempt) {
        if (!hand::click(display, kToolboxViewsTab))
            return ::testing::AssertionFailure() << "xdotool failed";
        QThread::msleep(500);
        if (!hand::click(display, kToolboxTree.topLeft() + QPoint(40, 10))
            || !xdotool(display, { "type", "--delay", "40", text }))
            return ::testing::AssertionFailure() << "xdotool failed";
        QDeadlineTimer chosen = hux_test::scaledDeadline(5000);
        while ((row = selectedRowY(hand::screenshotOf(openbox), kToolboxTree)) < 0 && !chosen.hasExpired())
            QThread::msleep(200);
    }
    if (row < 0)
        return ::testing::AssertionFailure() << "no row " << text.toStdString() << " in the toolbox";
    if (!hand::drag(display, QPoint(100, row), onto))
        return ::testing::AssertionFailure() << "xdotool failed";
    QThread::msleep(1000);
    if (!hand::click(display, kToolboxClose) || !hand::waitForWindowGone(display, "User Interface Toolbox"))
        return ::testing::AssertionFailure() << "the toolbox stayed";
    return ::testing::AssertionSuccess();
}

// Whether the picture shows in the shot within 4 pixels of the place (on average within 12 of 765
// per pixel): the same text drawn by the same style, wherever its box has moved a little.
bool drawnNear(const QImage& shot, const QImage& picture, QPoint place)
{
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            long difference = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb a = huxcolourdesk::colourAt(shot, place + QPoint(x + dx, y + dy));
                    const QRgb b = picture.pixel(x, y);
                    difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                        + std::abs(qBlue(a) - qBlue(b));
                }
            if (!picture.isNull() && difference <= 12L * picture.width() * picture.height())
                return true;
        }
    return false;
}

// An entry of the browser's menu button, which opens its menu below itself: the menu's new window
// is found over the place below the button, its entries' rows measured on its picture (separators
// are no rows) and the entry's row clicked.
::testing::AssertionResult browserMenu(const QString& display, const WindowManagerProcess& openbox, const QString& entry)
{
    std::string seen;
    const int index = kBrowserEntries.indexOf(entry);
    const QPoint below = kPredefinedMenu + QPoint(40, 40);
    if (index < 0)
        return ::testing::AssertionFailure() << "no such entry";
    // A click that comes while the window is taking the focus back from a dialog may be lost.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QVector<QRect> before = hand::programWindows(display);
        if (!hand::click(display, kPredefinedMenu))
            return ::testing::AssertionFailure() << "xdotool failed";
        QRect place;
        QDeadlineTimer opened = hux_test::scaledDeadline(5000);
        while (place.isEmpty() && !opened.hasExpired()) {
            for (const QRect& w : hand::programWindows(display))
                if (!before.contains(w) && w.width() < 1000 && w.contains(below))
                    place = w;
            if (place.isEmpty())
                QThread::msleep(100);
        }
        if (place.isEmpty()) {
            seen += " no menu;";
            continue;
        }
        QVector<int> rows;
        for (int tries = 0; tries < 20; ++tries) {
            QThread::msleep(300);
            const QVector<int> now = hand::menuEntryRows(hand::screenshotOf(openbox), place);
            const bool same = !now.isEmpty() && now == rows;
            rows = now;
            if (same)
                break;
        }
        if (rows.size() != kBrowserEntries.size()) {
            seen += " " + std::to_string(rows.size()) + " rows at " + std::to_string(place.x()) + ","
                + std::to_string(place.y()) + " " + std::to_string(place.width()) + "x"
                + std::to_string(place.height()) + ";";
            xdotool(display, { "key", "Escape" });
            QThread::msleep(500);
            continue;
        }
        if (!hand::click(display, QPoint(place.left() + 60, rows[index])))
            return ::testing::AssertionFailure() << "xdotool failed";
        QDeadlineTimer closed = hux_test::scaledDeadline(10000);
        while (hand::programWindows(display).contains(place) && !closed.hasExpired())
            QThread::msleep(100);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the menu:" << seen;
}

} // namespace

TEST(HuxBmsEventsRoad, TodaysLogRowsListedExportedAndShownOnTheirCamerasAndTheStoredSearchKept)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    QString why;
    if (!OdbcSqliteDatabase::available(&why))
        HUX_SKIP_WITHOUT_TOOL() << why.toStdString();
    OdbcSqliteDatabase db;
    ASSERT_TRUE(db.create()) << db.error().toStdString();
    // Today's rows from a second after midnight (whatever the hour now), one of yesterday.
    const QDate today = QDate::currentDate();
    QByteArray sql = "INSERT INTO pelk_monitoring_column_names VALUES ('pml_dt', 'When'), ('pml_cameras', "
                     "'Cameras'), ('pml_operations', 'Operation'), ('pml_P1v', 'Order'), ('pml_P11d', 'Weight');\n";
    for (int i = 0; i < kTodayRows; ++i)
        sql += OdbcSqliteDatabase::insertRow(i + 1,
            QDateTime(today, QTime(0, 0, 1 + i)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            QStringLiteral("C1,C2"), i % 2 ? QStringLiteral("Pick") : QStringLiteral("Put"),
            { QStringLiteral("ORD-%1").arg(i) }, { QString::number(i * 1.5) });
    sql += OdbcSqliteDatabase::insertRow(
        100, QDateTime(today.addDays(-1), QTime(12, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
        QStringLiteral("C1,C2"), QStringLiteral("Put"), { QStringLiteral("ORD-yesterday") }, { "1" });
    ASSERT_TRUE(db.sqlite(sql)) << db.error().toStdString();

    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    // The main window starts on a one-cell layout of the yellow camera, where the browser is dropped.
    desk.showInWindow(kBrowserLayout);
    {
        const QString group = QString(kBrowserLayout).replace('.', '_');
        QSettings layout(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        layout.setValue(group + "/view_0", ColourDesk::cameraView(3));
    }
    const QString shots = desk.folder();
    QImage namedBox;
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        // Taken again while the menu does not open: the window may still be settling after the load.
        ASSERT_TRUE(huxcentraldesk::enterAdministrator(display, kApplicationMenu, kAdministratorEntry));
        // The toolbox finds the row by its type-ahead search, which starts again when the program is
        // slow between two keys (a loaded machine) and then selects another view: the browser's
        // first question shows that it is the view dropped, else the view is dragged again.
        QImage empty;
        bool asked = false;
        for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
            if (attempt > 0)
                xdotool(display, { "key", "Escape" });
            ASSERT_TRUE(dragView(display, openbox, QStringLiteral("Tronvel events"), kGrid.center()))
                << (hand::screenshotOf(openbox).save(shots + "/toolbox.png"), shots.toStdString());
            QThread::msleep(1000);
            empty = hand::screenshotOf(openbox);
            empty.save(shots + "/browser.png");
            // The first search asks for the data source: the ODBC data source name typed, OK. The
            // search then runs over the default range (yesterday and today).
            ASSERT_TRUE(hand::click(display, kSearch));
            asked = hand::waitForWindow(display, "Database configuration", 30000);
        }
        ASSERT_TRUE(asked) << (hand::screenshotOf(openbox).save(shots + "/search.png"), shots.toStdString());
        ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Database configuration",
            "windowactivate", "--sync" }));
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "40", db.dsn() }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Database configuration"));
        QImage shot;
        QVector<int> rows;
        QDeadlineTimer listed = hux_test::scaledDeadline(30000);
        do {
            QThread::msleep(300);
            shot = hand::screenshotOf(openbox);
            rows = hand::menuEntryRows(shot, kList);
        } while (rows.size() != kTodayRows + 1 && !listed.hasExpired());
        shot.save(shots + "/default.png");
        EXPECT_EQ(rows.size(), kTodayRows + 1) << "yesterday's and today's rows; " << shots.toStdString();

        // "Today" from the time menu, and "Search": today's rows alone.
        ASSERT_TRUE(hand::chooseMenuEntry(display, openbox, kTimeMenu, kTimeEntries, "Today", shots + "/time.png", 1));
        ASSERT_TRUE(hand::click(display, kSearch));
        listed = hux_test::scaledDeadline(30000);
        do {
            QThread::msleep(300);
            shot = hand::screenshotOf(openbox);
            rows = hand::menuEntryRows(shot, kList);
        } while (rows.size() != kTodayRows && !listed.hasExpired());
        shot.save(shots + "/today.png");
        ASSERT_EQ(rows.size(), kTodayRows) << "today's rows; " << shots.toStdString();

        // "Export to CSV...": the file dialog takes the typed path; the visible columns in their order,
        // newest first, every cell quoted.
        const QString csv = desk.folder() + "/events.csv";
        ASSERT_TRUE(browserMenu(display, openbox, "Export to CSV...")) << (hand::screenshotOf(openbox).save(shots + "/menu.png"), "");
        ASSERT_TRUE(hand::waitForWindow(display, "Export list", 10000))
            << (hand::screenshotOf(openbox).save(shots + "/export.png"), "no file dialog");
        QThread::msleep(800);
        ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", csv }));
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "Export list"));
        ASSERT_TRUE(hand::waitForWindow(display, "Export", 20000)) << "no message";
        ASSERT_TRUE(returnUntilGone(display, "^Export$"));
        QProcess reader;
        reader.start("/usr/bin/python3", { "-c",
            "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
            "print(len(rows));print('|'.join(rows[0]));print('|'.join(rows[1][1:]));print('|'.join(rows[-1][1:]))\n"
            "print(all(len(r)==5 for r in rows))",
            csv });
        ASSERT_TRUE(reader.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
        EXPECT_EQ(lines.value(0), QString::number(kTodayRows + 1)) << reader.readAllStandardError().toStdString();
        EXPECT_EQ(lines.value(1), "When|Cameras|Operation|Order|Weight");
        EXPECT_EQ(lines.value(2), "C1,C2|Pick|ORD-19|28.5");
        EXPECT_EQ(lines.value(3), "C1,C2|Put|ORD-0|0");
        EXPECT_EQ(lines.value(4), "True");
        QFile raw(csv);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_TRUE(raw.readLine().startsWith("\"When\",\"Cameras\""));

        // "Add predefined search...": the search kept as "Morning picks".
        ASSERT_TRUE(browserMenu(display, openbox, "Add predefined search...")) << (hand::screenshotOf(openbox).save(shots + "/menu2.png"), "");
        ASSERT_TRUE(hand::waitForWindow(display, "Add predefined search", 10000))
            << (hand::screenshotOf(openbox).save(shots + "/add.png"), "no name dialog");
        QThread::msleep(500);
        ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Add predefined search",
            "windowactivate", "--sync", "key", "ctrl+a", "type", "--delay", "40", kSearchName }));
        ASSERT_TRUE(returnUntilGone(display, "Add predefined search"));
        QThread::msleep(500);
        const QImage named = hand::screenshotOf(openbox);
        named.save(shots + "/named.png");
        EXPECT_NE(named.copy(kPredefinedBox), empty.copy(kPredefinedBox)) << "the name in the box";
        namedBox = named.copy(kPredefinedText);

        // A double click on the newest row: the window shows the 2x2 layout of the row's two cameras,
        // red and green in its first cells.
        const QPoint firstRow(kList.left() + 300, rows.first());
        ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(firstRow.x()), QString::number(firstRow.y()),
            "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }));
        const QVector<QPoint> cells = huxcolourdesk::quadrantCentres(kGrid);
        QImage layout;
        EXPECT_TRUE(huxcolourdesk::waitForColours(openbox,
            { { cells[0], huxcolourdesk::cameras()[0].colour }, { cells[1], huxcolourdesk::cameras()[1].colour } },
            60000, &layout))
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(layout, cells[0])) << " "
            << huxcolourdesk::colourName(huxcolourdesk::colourAt(layout, cells[1])) << " "
            << (layout.save(shots + "/layout.png"), shots.toStdString());
        layout.save(shots + "/layout.png");
        // The layout's other two cells are empty: neither camera is shown twice.
        for (int cell = 2; cell < 4; ++cell)
            for (int camera = 0; camera < 2; ++camera)
                EXPECT_FALSE(huxcolourdesk::nearColour(huxcolourdesk::colourAt(layout, cells[cell]),
                    huxcolourdesk::cameras()[size_t(camera)].colour, 40))
                    << cell;
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    // The window was left on the generated layout, which names both cameras.
    {
        QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("windowslocal.window.n0/currView")).toString(),
            "layout.grid2x2c4.hux.tronvel");
    }
    // Started again on the browser's layout: the stored search is offered (and chosen) again.
    desk.showInWindow(kBrowserLayout);
    {
        HuxRun hux(desk.program(), desk.folder());
        const QString display = hux.display();
        ASSERT_FALSE(display.isEmpty());
        WindowManagerProcess openbox(display);
        ASSERT_TRUE(openbox.waitReady()) << openbox.report();
        ASSERT_TRUE(hux.start(desk.arguments(), huxdesktop::glEnvironment()));
        ASSERT_TRUE(hux.waitFor("> load")) << hux.texts().join("\n").toStdString();
        QImage again;
        QDeadlineTimer offered = hux_test::scaledDeadline(60000);
        do {
            QThread::msleep(300);
            again = hand::screenshotOf(openbox);
        } while (!drawnNear(again, namedBox, kPredefinedText.topLeft()) && !offered.hasExpired());
        again.save(shots + "/again.png");
        // The name drawn in the box as right after it was given.
        EXPECT_TRUE(drawnNear(again, namedBox, kPredefinedText.topLeft())) << shots.toStdString();
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
}
