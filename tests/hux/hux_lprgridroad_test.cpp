// The plate browser leaving the grid while its configure menu is open, in the real program (glibc
// told to serve large blocks from the heap, as the release's raised mmap threshold has it): a fresh
// desk whose fake recorder "Gate" holds plates, "Browse LPR Events" in the window's one-cell layout,
// its configure menu open, and the grid changed under it by the window's layout switch through the
// remote API (GuiSetLayout) and by the video wall's GuiSetLayoutEx: the menu goes, the program goes
// on and ends with 0, no crash report and no sanitizer report. The operator's way of the report:
// the recorder's row clicked in the layout tree, then a click at the old place of the browser's
// configure button: the view that left the grid takes it no more, and no menu opens.
// Each of these freed the browser under its menu's loop ("free(): invalid pointer").

#include "huxlprdesk.h"
#include "huxroadsteps.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>

using huxdesktop::WindowManagerProcess;
using huxdoorserver::DoorServer;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace lprgridroad {

const QString kApiObject = QStringLiteral("object.api");
// The recorder's group of pages in the layout catalogue (which pages it holds depends on when the
// recorder's schema came).
const QString kRecorderGroup = QStringLiteral("layoutGroup.kols.001");
// The grid's line for each loop of an area view it ends.
const QString kLeftLine = QStringLiteral("of an area view that left the grid");

QStringList minidumpsIn(const QString& folder)
{
    return QDir(folder + "/logs").entryList({ QStringLiteral("minidump-*.txt") }, QDir::Files);
}

int gui(int port, const QString& command, const QJsonObject& body)
{
    return apiStatus(QStringLiteral("127.0.0.1"), port, kApiObject, command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), nullptr);
}

// The desk's run with glibc's large blocks from the heap.
QProcessEnvironment heapEnvironment()
{
    QProcessEnvironment env = huxdesktop::glEnvironment();
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.mmap_threshold=33554432"));
    return env;
}

// The recorder's row ("Gate") in the layout tree of the left panel.
const QPoint kGateRow(73, 155);

// One way the grid changes while the browser's configure menu is open (or, the operator's way,
// before its button is clicked at its old place), and what the desk's settings need for it.
struct Change
{
    const char* what;
    std::function<void(huxlprdesk::BrowserDesk& road)> run;
    std::function<void(huxlprdesk::ColourDesk& desk)> prepare = nullptr;
};

// A point of the browser's column headings, grey; black where the recorder's page shows.
const QPoint kBrowserHeading(900, 99);

// The browser's layout first in the recorder's group as the layout tree lists it ("Plates", ten
// seconds before the group steps on).
void browserInTheRecordersGroup(huxlprdesk::ColourDesk& desk)
{
    QSettings tree(desk.settingsPath() + "/local/layoutManager.ini", QSettings::IniFormat);
    const QString key = QStringLiteral("layoutManager.layoutGroup_kols_001/layoutItems");
    QStringList items = tree.value(key).toStringList();
    items.prepend(QStringLiteral("<item type=\"layout.grid1x1\" text=\"Plates\" time=\"10\" "
                                 "object=\"layout.grid1x1.lpr\" icon=\"layout.grid1x1.lpr\"/>"));
    tree.setValue(key, items);
}

::testing::AssertionResult openMenu(huxlprdesk::BrowserDesk& road)
{
    if (!huxlprdesk::openBrowserMenu(road.display, huxlprdesk::kNarrowBrowserMenu))
        return ::testing::AssertionFailure() << (road.wm->screenshot().save(road.desk.folder() + "/nomenu.png"), "no menu");
    return ::testing::AssertionSuccess();
}

const Change kChanges[] = {
    { "the layout group's step",
        [](huxlprdesk::BrowserDesk& road) {
            // The recorder's row in the tree: its group, the browser's page first.
            ASSERT_TRUE(hand::click(road.display, kGateRow));
            QImage shot;
            ASSERT_TRUE(huxcolourdesk::waitForShot(*road.wm, 60000, &shot, [](const QImage& seen) {
                return QColor(huxcolourdesk::colourAt(seen, kBrowserHeading)).value() > 150;
            })) << (shot.save(road.desk.folder() + "/nobrowser.png"), "the browser's page did not come");
            ASSERT_TRUE(openMenu(road));
            // The group steps on to the recorder's page while the menu is open.
            bool ended = false;
            for (QDeadlineTimer deadline = hux_test::scaledDeadline(30000); !ended && !deadline.hasExpired();) {
                ended = !road.hux->runTexts().filter(kLeftLine).isEmpty();
                QThread::msleep(100);
            }
            EXPECT_TRUE(ended) << "the browser's menu was not ended by the grid";
            EXPECT_TRUE(road.hux->runTexts().contains(QStringLiteral("Closing  (QMenu) ") + kLeftLine))
                << road.describe(*road.hux);
        },
        browserInTheRecordersGroup },
    { "the window's layout switch from the API (GuiSetLayout)",
        [](huxlprdesk::BrowserDesk& road) {
            ASSERT_TRUE(openMenu(road));
            EXPECT_EQ(gui(road.desk.httpPort(), "GuiSetLayout", { { "layoutId", kRecorderGroup }, { "monitor", 0 } }), 200);
        } },
    { "the video wall's GuiSetLayoutEx",
        [](huxlprdesk::BrowserDesk& road) {
            ASSERT_TRUE(openMenu(road));
            EXPECT_EQ(gui(road.desk.httpPort(), "GuiSetLayoutEx",
                          { { "monitor", 0 },
                              { "layout",
                                  QJsonObject { { "id", QStringLiteral("layout.grid2x2c4.wall.remoteWindow") },
                                      { "views", QJsonArray { QStringLiteral("video..live..0..kols.001..0") } },
                                      { "gridRects", QJsonArray() } } } }),
                200);
        } },
    { "the recorder's row in the layout tree, then the configure button's old place",
        [](huxlprdesk::BrowserDesk& road) {
            const QPoint inside = huxlprdesk::kNarrowBrowserMenu + QPoint(40, 40);
            const int under = hand::windowsOver(road.display, inside);
            ASSERT_TRUE(hand::click(road.display, kGateRow));
            ASSERT_TRUE(hand::click(road.display, huxlprdesk::kNarrowBrowserMenu));
            EXPECT_FALSE(hand::waitForPopupAt(road.display, inside, under, 5000))
                << (road.wm->screenshot().save(road.desk.folder() + "/stale.png"), "the view that left took the click");
        } },
};

} // namespace lprgridroad

using namespace lprgridroad;

TEST(HuxLprGridRoad, TheGridChangedUnderTheBrowsersOpenMenuEndsTheMenuAndTheProgramGoesOn)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        huxlprdesk::BrowserDesk road;
        road.prepare = change.prepare;
        if (!road.desk.skipReason().isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << road.desk.skipReason().toStdString();
        roadStep(QStringLiteral("begin: %1").arg(QLatin1String(change.what)));
        const QJsonArray plates { huxlprdesk::plateEvent(1, QDateTime::currentMSecsSinceEpoch(), "GATE1",
            huxlprdesk::kLprCamera, 1, "#e02020", {}) };
        ASSERT_TRUE(road.start(plates, {}, {}, 0, heapEnvironment()));
        HuxRun& hux = *road.hux;
        // The browser takes its plate view once the server is the current device.
        road.schemaAgain();
        DoorServer::chooseServer(road.display);
        QThread::msleep(1500);
        const QPoint inside = huxlprdesk::kNarrowBrowserMenu + QPoint(40, 40);
        const int under = hand::windowsOver(road.display, inside);
        change.run(road);
        EXPECT_TRUE(hand::waitForPopupGone(road.display, inside, under)) << "a menu stayed";
        roadStep("changed");
        // The program goes on: it answers its API and runs a while.
        QThread::msleep(2000);
        ASSERT_EQ(hux.process().state(), QProcess::Running) << hux.process().readAllStandardError().right(6000).toStdString();
        EXPECT_EQ(gui(road.desk.httpPort(), "GuiSetLayout", { { "layoutId", kRecorderGroup }, { "monitor", 0 } }), 200);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish(60000));
        const QByteArray errors = hux.process().readAllStandardError();
        EXPECT_EQ(hux.process().exitCode(), 0) << errors.right(6000).toStdString();
        EXPECT_FALSE(errors.contains("Sanitizer")) << errors.right(6000).toStdString();
        EXPECT_TRUE(minidumpsIn(hux.path()).isEmpty());
    }
}
