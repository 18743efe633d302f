// The package browser against the central server's fake events object and the recorder's POS
// manager: the query the form makes, rows and marks, the limit, the double click's layout, the time
// menu on fixed dates, the server tree across a controller change, the CSV export, and searching
// without an events object.

#include "app/qhuxfiledialog.h"
#include "messageboxcloser.h"
#include "packageskit.h"
#include "qhuxpluginpackages.h"
#include "qpackagesbrowser.h"
#include "qposcammap.h"
#include "smallvolume.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QFile>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <cerrno>
#include <cstring>

namespace {

const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 0));

QPosGetCamOverlayResponse posTwoOnCameras1And0()
{
    QPosGetCamOverlayResponse res;
    QPosCamOverlayInfo item;
    item.posId = 2;
    const int cameras[4] = { 1, -1, 0, -1 };
    for (int i = 0; i < 4; ++i) {
        item.info[i].camera = cameras[i];
        item.info[i].overlay = cameras[i] < 0 ? -1 : i;
    }
    res.list << item;
    QPosCamOverlayInfo six;
    for (int p : { 5, 5 }) {
        six.posId = p;
        for (int i = 0; i < 4; ++i) {
            six.info[i].camera = i < 3 ? i : -1;
            six.info[i].overlay = 0;
        }
        res.list << six;
    }
    return res;
}

class PackagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QPackagesBrowser::setClock([] { return Noon; });
        ASSERT_TRUE(kit.recorder->bind());
        ASSERT_TRUE(kit.events->bind());
        kit.hux.withArchive = true;
        kit.recorder->setOverlay(posTwoOnCameras1And0());
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        const qint64 t = Noon.toMSecsSinceEpoch();
        kit.events->addEvent(packageEvent(1, t - 3000, 2, "P-100"));
        kit.events->addEvent(packageEvent(2, t - 2000, 2, "P-101"));
        kit.events->addEvent(packageEvent(3, t - 1000, 2, "P-102"));
        kit.events->addEvent(packageEvent(4, t - 500, 2, "P-103", BookmarksKit::device(), 1));
    }
    void TearDown() override
    {
        plugin.exit();
        QPackagesBrowser::setClock(nullptr);
        QHuxFileDialog::resetPrompts();
    }
    std::unique_ptr<QPackagesBrowser> makeBrowser(const QContextData& context = { { "window", "window.n0" } })
    {
        std::unique_ptr<QPackagesBrowser> browser(qobject_cast<QPackagesBrowser*>(
            kit.hux.views()->createView(nullptr, "PackagesBrowser", nullptr, nullptr, context)));
        if (browser)
            waitUntil([&] { return !plugin.posCamMap()->isLoading(BookmarksKit::device()); });
        return browser;
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    QList<ArchivePlayerEvent>& marks() { return kit.hux.archiveService.player0.marks; }

    PackagesKit kit;
    QHuxPluginPackages plugin { "centralServer" };
    ScriptedHooks hooks;
};

TEST_F(PackagesTest, PluginRegistersTheBrowserAndRemovesItAtExit)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginPackages");
    EXPECT_NE(plugin.qt_metacast("QHuxPluginPackages"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    EXPECT_EQ(kit.hux.views()->viewText("PackagesBrowser"), "Browse packages");
    EXPECT_EQ(kit.hux.views()->viewIcon("PackagesBrowser"), "packages");
    EXPECT_TRUE(kit.hux.views()->hasFlags("PackagesBrowser", 11));
    EXPECT_EQ(plugin.factory()->eventsObject(), PackagesKit::eventsObject());
    plugin.exit();
    EXPECT_FALSE(kit.hux.views()->hasFactory("PackagesBrowser"));
    EXPECT_EQ(plugin.posCamMap(), nullptr);
}

TEST_F(PackagesTest, TheQueryTheFormMakes)
{
    auto browser = makeBrowser();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->headerWidget()->isHidden());
    EXPECT_EQ(browser->beginEdit()->dateTime(), QDateTime(Noon.date(), QTime(0, 0)));
    EXPECT_EQ(browser->endEdit()->dateTime(), QDateTime(Noon.date(), QTime(23, 59, 59, 999)));
    const struct
    {
        const char* scanner;
        int source;
    } scanners[] = { { "", -1 }, { "3", 2 }, { "0", -1 }, { "1", 0 } };
    for (const auto& s : scanners) {
        browser->sourceNumberEdit()->setText(s.scanner);
        EXPECT_EQ(browser->fillQuery().source, s.source) << s.scanner;
    }
    browser->userEdit()->setText("P-101");
    const QDvrEventBrowseReq q = browser->fillQuery();
    EXPECT_EQ(q.types, QList<qint32>({ 91 }));
    EXPECT_TRUE(q.severities.isEmpty());
    EXPECT_EQ(q.user, "P-101");
    EXPECT_EQ(q.limit, 500);
    EXPECT_EQ(q.objectIds, QStringList({ BookmarksKit::device() })) << "every server checked at first";
    EXPECT_TRUE(q.masterId.isEmpty());
    browser->dvrTree()->setCheckStateAll(Qt::Unchecked, "group.");
    EXPECT_TRUE(browser->fillQuery().objectIds.isEmpty());
    // The search sends it as made.
    browser->searchEvents();
    EXPECT_EQ(kit.events->lastBrowse().user, "P-101");
    EXPECT_EQ(kit.events->lastBrowse().types, QList<qint32>({ 91 }));
}

TEST_F(PackagesTest, RowsAndMarksOfASearch)
{
    auto browser = makeBrowser();
    ASSERT_EQ(plugin.posCamMap()->cameras(BookmarksKit::device(), 2), QList<int>({ 1, 0 }));
    browser->searchEvents();
    QTreeWidget* list = browser->results();
    list->sortItems(0, Qt::AscendingOrder);
    ASSERT_EQ(list->topLevelItemCount(), 3) << "the event of another type is not asked for";
    EXPECT_EQ(column(list, 4), QStringList({ "P-100", "P-101", "P-102" }));
    EXPECT_EQ(column(list, 3), QStringList({ "POS 2", "POS 2", "POS 2" }));
    EXPECT_EQ(column(list, 1), QStringList({ "1", "2", "3" }));
    EXPECT_TRUE(list->isColumnHidden(1));
    const QString name = kit.client.devices->deviceText(BookmarksKit::device());
    EXPECT_EQ(list->topLevelItem(0)->text(2), name.isEmpty() ? QStringLiteral("...") : name);
    EXPECT_EQ(list->topLevelItem(0)->data(2, Qt::UserRole).toString(), BookmarksKit::device());
    EXPECT_EQ(list->topLevelItem(0)->data(3, Qt::UserRole).toInt(), 2);
    // Each event on each camera of its point of sale, in order.
    ASSERT_EQ(marks().size(), 6);
    EXPECT_EQ(marks().at(0).channel, BookmarksKit::archiveChannel(1));
    EXPECT_EQ(marks().at(1).channel, BookmarksKit::archiveChannel(0));
    EXPECT_EQ(marks().at(0).startTime, Noon.toMSecsSinceEpoch() - 3000);
    EXPECT_EQ(marks().at(0).endTime, Noon.toMSecsSinceEpoch() - 2000);
    EXPECT_EQ(marks().at(0).color.alpha(), 96);
    EXPECT_EQ(QColor(marks().at(0).color.rgb()), QColor(Qt::gray));
    EXPECT_EQ(marks().at(0).text, "Package P-100 scanned");
    // An event without a message is marked with its package number.
    QDvrEventBrowseRes res;
    QDvrEvent silent = packageEvent(9, Noon.toMSecsSinceEpoch(), 2, "P-9");
    silent.message.clear();
    res.events << silent << packageEvent(10, Noon.toMSecsSinceEpoch(), 7, "P-10");
    browser->showResults(res);
    ASSERT_EQ(marks().size(), 2) << "the POS without cameras gets none";
    EXPECT_EQ(marks().first().text, "P-9");
    // No events: the box, and the old marks go.
    browser->showResults(QDvrEventBrowseRes());
    EXPECT_EQ(hooks.boxes.last(), "Browse packages|No events found matching these criteria!");
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(PackagesTest, TheLimitAndServersThatSendMore)
{
    auto browser = makeBrowser();
    QDvrEventBrowseRes res;
    for (int i = 0; i < 500; ++i)
        res.events << packageEvent(100 + i, Noon.toMSecsSinceEpoch() + i, 2, QString::number(i));
    res.overflow = true;
    kit.events->setBrowseAnswer(res);
    browser->searchEvents();
    EXPECT_EQ(browser->results()->topLevelItemCount(), 500);
    EXPECT_EQ(hooks.boxes.last(), "Event limit exceeded|Only 500 recently finished events can be displayed.");
    EXPECT_EQ(marks().size(), 1000);
    // 2000 events, no overflow flag, one of an unknown server: cut to 500, and said so.
    for (int i = 500; i < 2000; ++i)
        res.events << packageEvent(100 + i, Noon.toMSecsSinceEpoch() + i, 2, QString::number(i));
    res.events[0].dvrId = "kols.unknown";
    res.overflow = false;
    hooks.boxes.clear();
    browser->showResults(res);
    EXPECT_EQ(browser->results()->topLevelItemCount(), 500);
    EXPECT_EQ(marks().size(), 998) << "499 events on two cameras; the unknown server has none";
    EXPECT_EQ(hooks.boxes, QStringList({ "Event limit exceeded|Only 500 recently finished events can be displayed." }));
    EXPECT_TRUE(column(browser->results(), 2).contains("..."));
}

TEST_F(PackagesTest, DoubleClickShowsThePointOfSalesCameras)
{
    auto browser = makeBrowser();
    browser->searchEvents();
    QTreeWidget* list = browser->results();
    list->sortItems(0, Qt::AscendingOrder);
    browser->itemDoubleClicked(list->topLevelItem(1));
    EXPECT_EQ(kit.hux.archiveService.player0.seeks, QList<qint64>({ Noon.toMSecsSinceEpoch() - 2000 }));
    const QString id = "layout.grid2x2c4.kols.001.pos2";
    QGridLayoutSettings* layout = kit.hux.layoutManager->layoutSettings(id);
    ASSERT_EQ(layout->areaCount(), 4);
    EXPECT_EQ(layout->view(0), BookmarksKit::liveChannel(1));
    EXPECT_EQ(layout->view(1), BookmarksKit::liveChannel(0));
    EXPECT_EQ(layout->view(2), "");
    EXPECT_EQ(layout->view(3), "");
    EXPECT_EQ(kit.hux.windowManager.state.shown, QStringList({ id }));
    // A point of sale without cameras: the player seeks, every area is emptied, nothing is shown.
    QDvrEventBrowseRes res;
    res.events << packageEvent(20, Noon.toMSecsSinceEpoch() + 7, 7, "P-20");
    browser->showResults(res);
    QGridLayoutSettings* empty = kit.hux.layoutManager->layoutSettings("layout.grid2x2c4.kols.001.pos7");
    empty->setView(0, "stale");
    browser->itemDoubleClicked(list->topLevelItem(0));
    EXPECT_EQ(kit.hux.archiveService.player0.seeks.last(), Noon.toMSecsSinceEpoch() + 7);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(empty->view(i), "") << i;
    EXPECT_EQ(kit.hux.windowManager.state.shown.size(), 1);
    // Six cameras: the first four, and a warning.
    res.events[0] = packageEvent(21, Noon.toMSecsSinceEpoch() + 8, 5, "P-21");
    browser->showResults(res);
    kit.hux.logLines.lines.clear();
    browser->itemDoubleClicked(list->topLevelItem(0));
    QGridLayoutSettings* full = kit.hux.layoutManager->layoutSettings("layout.grid2x2c4.kols.001.pos5");
    EXPECT_EQ(full->view(3), BookmarksKit::liveChannel(0));
    EXPECT_EQ(kit.hux.logLines.lines.size(), 1);
    // A row without a server only seeks.
    res.events[0].dvrId.clear();
    browser->showResults(res);
    const int layouts = int(kit.hux.layoutManager->settings.size());
    browser->itemDoubleClicked(list->topLevelItem(0));
    EXPECT_EQ(int(kit.hux.layoutManager->settings.size()), layouts);
}

TEST_F(PackagesTest, TheTimeMenuOnFixedDates)
{
    auto browser = makeBrowser();
    const QDateTime leap(QDate(2024, 3, 1), QTime(10, 0));
    const QDateTime common(QDate(2023, 3, 1), QTime(10, 0));
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 30));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(18, 5));
    const QTime last(23, 59, 59, 999);
    const struct
    {
        QDateTime now;
        const char* entry;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { leap, "Yesterday", QDateTime(QDate(2024, 2, 29), QTime(0, 0)), QDateTime(QDate(2024, 2, 29), last) },
        { common, "Yesterday", QDateTime(QDate(2023, 2, 28), QTime(0, 0)), QDateTime(QDate(2023, 2, 28), last) },
        { monday, "This week", QDateTime(monday.date(), QTime(0, 0)), QDateTime(monday.date(), last) },
        { sunday, "This week", QDateTime(monday.date(), QTime(0, 0)), QDateTime(sunday.date(), last) },
        { sunday, "This month", QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(sunday.date(), last) },
        { sunday, "Today", QDateTime(sunday.date(), QTime(0, 0)), QDateTime(sunday.date(), last) },
        { sunday, "Last hour", sunday.addSecs(-3600), sunday },
        { sunday, "Last 15 min.", sunday.addSecs(-900), sunday },
    };
    for (const auto& c : cases) {
        const QDateTime now = c.now;
        QPackagesBrowser::setClock([now] { return now; });
        hooks.menuChoice = c.entry;
        browser->showTimeMenu();
        EXPECT_EQ(browser->beginEdit()->dateTime(), c.begin) << c.entry;
        EXPECT_EQ(browser->endEdit()->dateTime(), c.end) << c.entry;
    }
    EXPECT_EQ(hooks.menuOffered, QStringList({ "Last 15 min.", "Last hour", "Today", "Yesterday", "This week",
                                     "This month", "-", "Use archive browser time range" }));
    // Following the archive range, also after a preset.
    MarkingPlayer& player = kit.hux.archiveService.player0;
    player.begin = QDateTime(QDate(2026, 1, 2), QTime(3, 0)).toMSecsSinceEpoch();
    player.end = QDateTime(QDate(2026, 1, 2), QTime(5, 0)).toMSecsSinceEpoch();
    hooks.menuChoice = "Use archive browser time range";
    browser->showTimeMenu();
    EXPECT_TRUE(browser->useArchiveRange());
    EXPECT_EQ(browser->beginEdit()->dateTime().toMSecsSinceEpoch(), player.begin);
    browser->applyTimeEntry("Today");
    EXPECT_TRUE(browser->useArchiveRange());
    player.end += 60000;
    browser->archiveMapRangeChanged();
    EXPECT_EQ(browser->endEdit()->dateTime().toMSecsSinceEpoch(), player.end);
    browser->applyTimeEntry("Use archive browser time range");
    EXPECT_FALSE(browser->useArchiveRange());
    player.end += 60000;
    browser->archiveMapRangeChanged();
    EXPECT_NE(browser->endEdit()->dateTime().toMSecsSinceEpoch(), player.end);
}

TEST_F(PackagesTest, TheServerTreeKeepsItsChecksAcrossAControllerChange)
{
    auto browser = makeBrowser();
    kit.controller.addServer(server("kols.002", "South"));
    kit.controller.addServer(server("kols.003", "West"));
    kit.controller.m_tree = "<item object='group.root' text='All' group='1'><item object='kols.001' text='North'/>"
                            "<item object='kols.003' text='West'/></item>";
    browser->onDvrControllerChanged();
    EXPECT_EQ(browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.001" }));
    browser->dvrTree()->setCheckStateAll(Qt::Unchecked, "group.");
    browser->dvrTree()->setCheckedObjects({ "kols.003" }, "group.");
    kit.controller.m_tree = "<item object='group.root' text='All' group='1'><item object='kols.001' text='North'/>"
                            "<item object='kols.002' text='South'/><item object='kols.003' text='West'/></item>";
    // Told through the controller's notifier, queued on the GUI thread.
    kit.controller.m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return browser->dvrTree()->findItem("kols.002") != nullptr; }));
    EXPECT_EQ(browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.003" }));
    // The change reloads the camera map of every server the controller lists.
    EXPECT_TRUE(waitUntil([&] { return kit.recorder->overlayRequests() >= 2; }));
}

TEST_F(PackagesTest, ExportWritesTheVisibleColumns)
{
    auto browser = makeBrowser();
    browser->searchEvents();
    QTemporaryDir dir;
    const QString file = dir.filePath("packages.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName
        = [&](QWidget*, const QString& caption, const QString&, const QString& filter, QString*, QFileDialog::Options) {
              return caption == "Export list" && filter == "CSV files (*.csv)" ? file : QString();
          };
    QHuxFileDialog::setPrompts(prompts);
    browser->exportToCSV();
    EXPECT_EQ(hooks.boxes.last(), "Export|Export finished!");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(), "\"Time\",\"DVR\",\"Scanner\",\"Package\",\"Message\"\r");
    // Not writable: the warning.
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return dir.filePath("missing/folder/x.csv"); };
    QHuxFileDialog::setPrompts(prompts);
    browser->exportToCSV();
    EXPECT_EQ(hooks.boxes.last(),
        "Export|Unable to open file: " + dir.filePath("missing/folder/x.csv") + "!: " + QString::fromLocal8Bit(strerror(ENOENT)));

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.filePath("small"), "packages.csv", [&](const QString& path) {
        prompts.saveFileName = [path](QWidget*, const QString&, const QString&, const QString&, QString*,
                                   QFileDialog::Options) { return path; };
        QHuxFileDialog::setPrompts(prompts);
        browser->exportToCSV();
        EXPECT_TRUE(hooks.boxes.last().startsWith("Export|"));
        return hooks.boxes.last().mid(hooks.boxes.last().indexOf('|') + 1);
    });
}

TEST(PackagesBrowserAlone, WithoutAControllerOrAnEventsObject)
{
    PackagesKit kit;
    ScriptedHooks hooks;
    // The events object named by the view name, without a controller: no server tree, no "DVR".
    ASSERT_TRUE(kit.events->bind());
    kit.events->addEvent(packageEvent(1, Noon.toMSecsSinceEpoch(), 2, "P-1"));
    QPackagesBrowser::setClock([] { return Noon; });
    QPackagesBrowser browser(QString(), &kit.hux, "PackagesBrowser." + PackagesKit::eventsObject(), nullptr,
        nullptr, QContextData());
    EXPECT_FALSE(browser.hasController());
    EXPECT_TRUE(browser.hasProxy());
    EXPECT_TRUE(browser.dvrTree()->isHidden());
    EXPECT_TRUE(browser.results()->isColumnHidden(QPackagesBrowser::DvrColumn));
    browser.searchEvents();
    ASSERT_EQ(browser.results()->topLevelItemCount(), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath("x.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options) { return file; };
    QHuxFileDialog::setPrompts(prompts);
    browser.exportToCSV();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\"Time\",\"Scanner\",\"Package\",\"Message\"\r\n"));
    // No object at all: the search says it cannot get the data and sends nothing.
    QPackagesBrowser none(QString(), &kit.hux, "PackagesBrowser", nullptr, nullptr, QContextData());
    EXPECT_FALSE(none.hasProxy());
    BoxCloser closer;
    const int before = kit.events->browses();
    none.searchEvents();
    EXPECT_EQ(kit.events->browses(), before);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().contains("Cannot retrieve requested data!")) << qPrintable(closer.boxes.first());
    QHuxFileDialog::resetPrompts();
    QPackagesBrowser::setClock(nullptr);
}

} // namespace
