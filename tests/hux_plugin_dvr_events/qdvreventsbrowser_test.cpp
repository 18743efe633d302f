#include "app/qhuxfiledialog.h"
#include "archive/qcorearchive.h"
#include "archive/qhuxarchive.h"
#include "dvreventskit.h"
#include "fakedvrcontroller.h"
#include "interfaces/ifdeviceinfo.h"
#include "qdvreventitem.h"
#include "qdvreventsbrowser.h"
#include "requiretool.h"
#include "services/settings/qsettingsmanager.h"
#include "smallvolume.h"
#include "texts/qeventtexts.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

namespace {

using C = QDvrEventItem::Column;

const char* const Schema = R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="101" archMask="101">
    <item number="0" name="Gate"/><item number="2" name="Yard"/></type>
  <type id="input" name="Inputs" liveMask="1"><item number="0" name="Door"/></type>
</types></device>)";

const QString Video0 = QStringLiteral("video..live..0..kols.a..0");
const QString Video2 = QStringLiteral("video..live..0..kols.a..2");
const QString Input0 = QStringLiteral("input..live..0..kols.a..0");

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        QDvrInfo a = server("kols.a", "North");
        a.schema = QString::fromUtf8(Schema);
        controller.addServer(a);
        controller.addServer(server("kols.b", "South"));
        controller.m_tree = sampleTree();
        kit.client.app.setPlugins(&controller);
        ASSERT_TRUE(kit.events->bind());
    }
    void TearDown() override
    {
        QDvrEventsBrowser::setClock(nullptr);
        QHuxFileDialog::resetPrompts();
        QLocale::setDefault(QLocale::c());
    }
    std::unique_ptr<QDvrEventsBrowser> makeBrowser(const QString& object = EventsKit::eventsObject(),
        const QString& viewName = QStringLiteral("DvrEventsBrowser"))
    {
        return std::make_unique<QDvrEventsBrowser>(
            object, &kit.hux, viewName, nullptr, nullptr, QContextData());
    }
    static void chooseServer(QDvrEventsBrowser* browser, const QString& object)
    {
        browser->dvrBox()->setSelectedObject(object);
        emit browser->dvrBox()->currentItemChanged(browser->dvrBox()->selectedObject());
    }
    static QList<int> offeredTypes(QDvrEventsBrowser* browser)
    {
        QList<int> types;
        for (int i = 0; i < browser->typesList()->count(); ++i)
            types << browser->typesList()->item(i)->data(Qt::UserRole).toInt();
        return types;
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    MemoryGlobalSettings::Store& searches() { return kit.hux.eventsSettings.global["dvrEventSearches"]; }

    EventsKit kit;
    FakeDvrControllerPlugins controller;
    ScriptedHooks hooks;
};

TEST_F(BrowserTest, TimeMenuPresetsEndAtTheLastMillisecond)
{
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 30));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(18, 5));
    QDateTime now = monday;
    QDvrEventsBrowser::setClock([&now] { return now; });
    auto browser = makeBrowser();
    EXPECT_EQ(browser->beginEdit()->dateTime(), QDateTime(monday.date(), QTime(0, 0)));
    EXPECT_EQ(browser->endEdit()->dateTime(), QDateTime(monday.date(), QTime(23, 59, 59, 999)));
    const struct
    {
        QDateTime now;
        const char* entry;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { monday, "Today", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(monday.date(), QTime(23, 59, 59, 999)) },
        { monday, "This week", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(monday.date(), QTime(23, 59, 59, 999)) },
        { sunday, "This week", QDateTime(monday.date(), QTime(0, 0)),
            QDateTime(sunday.date(), QTime(23, 59, 59, 999)) },
        { sunday, "Yesterday", QDateTime(sunday.date().addDays(-1), QTime(0, 0)),
            QDateTime(sunday.date().addDays(-1), QTime(23, 59, 59, 999)) },
        { sunday, "Last hour", sunday.addSecs(-3600), sunday },
    };
    for (const auto& c : cases) {
        now = c.now;
        browser->applyTimeEntry(QString::fromLatin1(c.entry));
        EXPECT_EQ(browser->beginEdit()->dateTime(), c.begin) << c.entry;
        EXPECT_EQ(browser->endEdit()->dateTime(), c.end) << c.entry;
        EXPECT_EQ(browser->currentRequest().time2, c.end.toMSecsSinceEpoch()) << c.entry;
    }
    // The menu offers the entries and the archive range.
    hooks.menuChoice = "Today";
    browser->showTimeMenu();
    EXPECT_EQ(hooks.menuOffered,
        QStringList({ "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));
}

TEST_F(BrowserTest, MultipleServersAndTheChannelsOfOne)
{
    auto browser = makeBrowser();
    EXPECT_EQ(browser->dvrBox()->selectedObject(), "all");
    EXPECT_EQ(browser->dvrBox()->objectAt(0), "all");
    EXPECT_EQ(browser->dvrTree()->property("allEvents").toString(), "");
    EXPECT_EQ(browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.a", "kols.b" }));
    EXPECT_EQ(offeredTypes(browser.get()), dvrEventTypes());

    chooseServer(browser.get(), "kols.a");
    EXPECT_EQ(browser->dvrTree()->property("allEvents").toString(), "kols.a");
    EXPECT_EQ(
        browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.a", Input0, Video0, Video2 }));
    EXPECT_EQ(offeredTypes(browser.get()), dvrEventTypes());

    // Unchecking the input leaves the video channels: their types only; "All events" goes off.
    browser->dvrTree()->findItem(Input0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(browser->dvrTree()->checkedObjects("group."), QStringList({ Video0, Video2 }));
    QList<int> video = dvrEventTypesForSource("video");
    EXPECT_EQ(offeredTypes(browser.get()), video);
    EXPECT_TRUE(video.contains(30) && video.contains(32) && video.contains(4));
    // A checked type stays checked while it is offered.
    browser->typesList()->item(0)->setCheckState(Qt::Checked);
    browser->dvrTree()->findItem("kols.a")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(
        browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.a", Input0, Video0, Video2 }));
    EXPECT_EQ(offeredTypes(browser.get()), dvrEventTypes());
    EXPECT_EQ(browser->currentRequest().types, QList<int>({ video.first() }));

    // A group shows its part of the tree.
    chooseServer(browser.get(), "group.g");
    EXPECT_EQ(browser->dvrTree()->checkedObjects("group."), QStringList({ "kols.b" }));
}

TEST_F(BrowserTest, StoredSearchesRoundTripThroughTheSettings)
{
    QDvrEventBrowseReq example;
    example.objectIds = QStringList { "x" };
    EXPECT_EQ(QDvrEventsBrowser::encodeRequest(example).size(), 50);

    {
        // Shown first, as the operator sees it: the view reads its searches then, and the group
        // grants writes only after that read.
        auto browser = makeBrowser();
        browser->show();
        chooseServer(browser.get(), "kols.a");
        browser->dvrTree()->findItem(Video2)->setCheckState(0, Qt::Unchecked);
        browser->userEdit()->setText("admin");
        browser->severityList()->item(1)->setCheckState(Qt::Unchecked);
        browser->typesList()->item(1)->setCheckState(Qt::Checked);
        // An empty name stores nothing.
        hooks.textAnswers = QStringList { "" };
        browser->addRequest();
        EXPECT_EQ(searches().commits, 0);
        hooks.textAnswers = QStringList { "Night shift" };
        browser->addRequest();
        EXPECT_EQ(searches().commits, 1);
    }
    EXPECT_EQ(searches().values.value("requestNames").toStringList(), QStringList({ "Night shift" }));
    ASSERT_EQ(searches().values.value("requests").toList().size(), 1);
    const QDvrEventBrowseReq stored
        = QDvrEventsBrowser::decodeRequest(searches().values.value("requests").toList().at(0).toByteArray());
    EXPECT_EQ(stored.masterId, "kols.a");
    EXPECT_EQ(stored.user, "admin");
    EXPECT_EQ(stored.severities, QList<int>({ 2, 3 }));
    EXPECT_EQ(stored.limit, 500);

    // A fresh view over a fresh settings object applies the first search when shown.
    auto again = makeBrowser();
    EXPECT_EQ(again->dvrBox()->selectedObject(), "all");
    again->show();
    EXPECT_EQ(again->predefinedBox()->itemText(0), "Night shift");
    EXPECT_EQ(again->dvrBox()->selectedObject(), "kols.a");
    EXPECT_EQ(again->userEdit()->text(), "admin");
    EXPECT_EQ(again->dvrTree()->checkedObjects("group."), QStringList({ Input0, Video0 }));
    const QDvrEventBrowseReq shown = again->currentRequest();
    EXPECT_EQ(shown.severities, stored.severities);
    EXPECT_EQ(shown.types, stored.types);

    // Deleting asks; No keeps it, Yes stores the shortened lists.
    hooks.boxAnswers = { QMessageBox::No };
    again->delRequest();
    EXPECT_EQ(again->predefinedBox()->count(), 1);
    hooks.boxAnswers = { QMessageBox::Yes };
    again->delRequest();
    EXPECT_EQ(hooks.boxes.last(), "Delete predefined search|Are you sure you want to delete this element?");
    EXPECT_TRUE(searches().values.value("requestNames").toStringList().isEmpty());
    EXPECT_TRUE(searches().values.value("requests").toList().isEmpty());
}

TEST_F(BrowserTest, StoredSearchesThroughTheGuiSettingsManager)
{
    QTemporaryDir dir;
    QSettingsManager settings;
    settings.init(dir.path());
    settings.connect("srv");
    kit.hux.realSettings = &settings;
    {
        auto browser = makeBrowser();
        // The group takes writes once its contents were read, which the first show does.
        browser->show();
        chooseServer(browser.get(), "kols.b");
        browser->userEdit()->setText("night");
        hooks.textAnswers = QStringList { "South at night" };
        browser->addRequest();
    }
    auto again = makeBrowser();
    EXPECT_EQ(again->dvrBox()->selectedObject(), "all");
    again->show();
    ASSERT_EQ(again->predefinedBox()->count(), 1);
    EXPECT_EQ(again->predefinedBox()->itemText(0), "South at night");
    EXPECT_EQ(again->dvrBox()->selectedObject(), "kols.b");
    EXPECT_EQ(again->userEdit()->text(), "night");
    again.reset();
    kit.hux.realSettings = nullptr;
}

TEST_F(BrowserTest, DamagedStoredSearchesLoadWhatTheyHold)
{
    QDvrEventBrowseReq full;
    full.user = "operator";
    full.severities = { 3 };
    full.masterId = "kols.b";
    const QByteArray bytes = QDvrEventsBrowser::encodeRequest(full);
    // Bytes that end inside the user: the times are read, the rest keeps its defaults.
    const QDvrEventBrowseReq cut = QDvrEventsBrowser::decodeRequest(bytes.left(30));
    EXPECT_EQ(cut.user, "");
    EXPECT_EQ(cut.limit, 50);
    EXPECT_EQ(cut.source, -1);
    EXPECT_TRUE(cut.masterId.isEmpty());
    // A list count far beyond the bytes reads nothing of it.
    QByteArray huge = bytes;
    huge[16] = char(0xff);
    huge[17] = char(0xff);
    huge[18] = char(0xff);
    huge[19] = char(0x7f);
    EXPECT_TRUE(QDvrEventsBrowser::decodeRequest(huge).types.isEmpty());

    searches().values.insert("requestNames", QStringList { "One", "Two" });
    searches().values.insert("requests", QVariantList { bytes });
    auto browser = makeBrowser();
    browser->show();
    EXPECT_EQ(browser->predefinedBox()->count(), 1);
    EXPECT_EQ(browser->requests().size(), 1);
    EXPECT_TRUE(kit.hux.logLines.lines.contains("Q_ASSERTL(names.size() == requests.size())"));
    EXPECT_EQ(browser->dvrBox()->selectedObject(), "kols.b");
    // An index beyond the list only logs.
    browser->requestActivated(3);
    EXPECT_TRUE(kit.hux.logLines.lines.contains("Q_ASSERTL(m_requests.size() > index)"));
}

TEST_F(BrowserTest, SearchShowsMarksAndExports)
{
    kit.hux.withArchive = true;
    MarkingPlayer& player = kit.hux.archiveService.player0;
    const qint64 t = QDateTime(QDate::currentDate(), QTime(10, 0)).toMSecsSinceEpoch();
    QDvrEvent warning = makeEvent(1, "kols.a", 2, t, t + 61000, "=HYPERLINK(\"x\")");
    warning.sourceType = "video";
    warning.source = 2;
    warning.sourceName = "Yard";
    QDvrEvent critical = makeEvent(2, "kols.b", 3, t + 1000, 0, "Disk failure");
    critical.sourceType = "input";
    kit.events->addEvent(warning);
    kit.events->addEvent(critical);
    auto browser = makeBrowser();
    browser->searchEvents();
    const QDvrEventBrowseReq asked = kit.events->lastBrowse();
    EXPECT_EQ(asked.limit, 500);
    EXPECT_EQ(asked.masterId, "all");
    EXPECT_EQ(asked.source, -1);
    EXPECT_EQ(asked.severities, QList<int>({ 1, 2, 3 }));
    EXPECT_EQ(asked.objectIds, QStringList({ "kols.a", "kols.b" }));

    QTreeWidget* results = browser->results();
    ASSERT_EQ(results->topLevelItemCount(), 2);
    QTreeWidgetItem* first = results->findItems("1", Qt::MatchExactly, C::Id).value(0);
    QTreeWidgetItem* second = results->findItems("2", Qt::MatchExactly, C::Id).value(0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text(C::Dvr), "North");
    EXPECT_EQ(first->background(C::Message).color(), QColor(255, 255, 0, 24));
    EXPECT_EQ(first->text(C::Duration), " 1m 1s");
    EXPECT_EQ(first->toolTip(C::Duration), first->text(C::Begin) + " - " + first->text(C::End));
    EXPECT_EQ(second->text(C::Message), "Disk failure ...");
    EXPECT_EQ(second->text(C::Duration), "ongoing ...");
    EXPECT_EQ(second->text(C::End), "ongoing ...");
    ASSERT_EQ(player.marks.size(), 2);
    EXPECT_EQ(player.marks.at(0).channel, "video..arch..0..kols.a..2");
    EXPECT_EQ(player.marks.at(0).color, QColor(255, 255, 0, 96));
    EXPECT_EQ(player.marks.at(0).text, warning.message);
    EXPECT_EQ(player.marks.at(1).channel, "");
    EXPECT_EQ(player.marks.at(1).color, QColor(255, 0, 0, 96));

    browser->doubleClicked(first, 3);
    EXPECT_EQ(player.seeks, QList<qint64>({ t }));

    QTemporaryDir dir;
    QString file = dir.filePath("events.csv");
    QHuxFileDialog::Prompts prompts;
    prompts.saveFileName = [&](QWidget*, const QString& caption, const QString&, const QString& filter,
                               QString*, QFileDialog::Options) {
        return caption == "Export list" && filter == "CSV files (*.csv)" ? file : QString();
    };
    QHuxFileDialog::setPrompts(prompts);
    browser->exportToCSV();
    EXPECT_EQ(hooks.boxes.last(), "Export|Export finished!");
    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.filePath("small"), "events.csv", [&](const QString& path) {
        file = path;
        browser->exportToCSV();
        EXPECT_TRUE(hooks.boxes.last().startsWith("Export|"));
        return hooks.boxes.last().mid(hooks.boxes.last().indexOf('|') + 1);
    });
    file = dir.filePath("events.csv");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.startsWith("\"Message\",\"DVR\",\"Source\",\"User\",\"Begin time\",\"Duration\"\r\n"))
        << bytes.constData();
    if (!QFileInfo::exists("/usr/bin/python3"))
        HUX_SKIP_WITHOUT_TOOL() << "no /usr/bin/python3";
    QProcess python;
    python.start("/usr/bin/python3",
        { "-c",
            "import csv,sys,json\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
            "print(len(rows),[len(r) for r in rows],json.dumps(sorted(r[0] for r in rows[1:])))",
            file });
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        "3 [6, 6, 6] [\"'=HYPERLINK(\\\"x\\\")\", \"Disk failure ...\"]");

    // An empty answer says so and takes the marks away; the rows go too.
    QDvrEventBrowseRes none;
    kit.events->setBrowseAnswer(none);
    browser->searchEvents();
    EXPECT_EQ(hooks.boxes.last(), "Browse events|No DVR events found matching these criteria!");
    EXPECT_TRUE(player.marks.isEmpty());
    EXPECT_EQ(results->topLevelItemCount(), 0);
}

TEST_F(BrowserTest, MarksAndTheDoubleClickOnTheGuiArchiveService)
{
    QCoreArchive engineArchive(&kit.client.app, 1);
    kit.client.app.setArchive(&engineArchive);
    QHuxArchive service(nullptr, &kit.hux);
    service.start();
    kit.hux.realArchive = &service;
    ArchivePlayerInterface* player = service.player(0);
    ASSERT_TRUE(player);
    QSignalSpy seeking(service.playerObject(0), SIGNAL(seeking(qint64)));
    const qint64 t = QDateTime(QDate::currentDate(), QTime(9, 0)).toMSecsSinceEpoch();
    QDvrEvent video = makeEvent(1, "kols.a", 2, t, t + 5000, "Motion");
    video.sourceType = "video";
    video.source = 0;
    QDvrEvent input = makeEvent(2, "kols.a", 1, t + 1000, t + 1000, "Door");
    input.sourceType = "input";
    kit.events->addEvent(video);
    kit.events->addEvent(input);
    {
        auto browser = makeBrowser();
        browser->searchEvents();
        const QList<ArchivePlayerEvent> onChannel = player->events("video..arch..0..kols.a..0");
        ASSERT_EQ(onChannel.size(), 1);
        EXPECT_EQ(onChannel.at(0).owner, browser.get());
        EXPECT_EQ(onChannel.at(0).startTime, t);
        EXPECT_EQ(onChannel.at(0).endTime, t + 5000);
        EXPECT_EQ(player->events(QString()).size(), 1) << "the input's mark names no channel";
        QTreeWidgetItem* row = browser->results()->findItems("1", Qt::MatchExactly, C::Id).value(0);
        ASSERT_TRUE(row);
        browser->doubleClicked(row, 1);
        ASSERT_EQ(seeking.size(), 1);
        EXPECT_EQ(seeking.at(0).at(0).toLongLong(), t);
        // An empty answer takes the browser's marks away.
        kit.events->setBrowseAnswer(QDvrEventBrowseRes());
        browser->searchEvents();
        EXPECT_TRUE(player->events("video..arch..0..kols.a..0").isEmpty());
        EXPECT_TRUE(player->events(QString()).isEmpty());
    }
    kit.hux.realArchive = nullptr;
    service.stop();
    kit.client.app.setArchive(nullptr);
}

TEST_F(BrowserTest, OverflowAndBadEventsFromTheServer)
{
    QDvrEventBrowseRes answer;
    answer.events << makeEvent(-5, "kols.a", 1, 5000, 4000, "end before begin")
                  << makeEvent(std::numeric_limits<qint64>::max(), "subdevice.x", 7, 0, -1, "odd")
                  << makeEvent(3, "kols.b", 0, 1000, 1000, "report");
    answer.overflow = true;
    kit.events->setBrowseAnswer(answer);
    auto browser = makeBrowser();
    browser->searchEvents();
    QTreeWidget* results = browser->results();
    ASSERT_EQ(results->topLevelItemCount(), 3);
    EXPECT_EQ(hooks.boxes.last(), "Event limit exceeded|Only 500 recently finished events can be displayed.");
    QTreeWidgetItem* backwards = results->findItems("-5", Qt::MatchExactly, C::Id).value(0);
    ASSERT_TRUE(backwards);
    EXPECT_EQ(backwards->text(C::Duration), "");
    QTreeWidgetItem* odd
        = results->findItems(QString::number(std::numeric_limits<qint64>::max()), Qt::MatchExactly, C::Id)
              .value(0);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->text(C::Dvr), "...");
    EXPECT_EQ(odd->text(C::Begin), "");
    EXPECT_EQ(odd->text(C::Severity), "");
    QTreeWidgetItem* report = results->findItems("3", Qt::MatchExactly, C::Id).value(0);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->foreground(C::Message).color(), QColor(160, 160, 164, 196));
    EXPECT_EQ(report->text(C::End), "");
}

// Every column, hidden ones and the icon columns included, is as wide as the view's own fit makes
// it (plus the browser's 15 px), for answers of many repeated texts, of a few rows, after a search
// that found nothing and in a larger font.
TEST_F(BrowserTest, ResultColumnsAreAsWideAsTheViewsOwnFit)
{
    struct Case
    {
        int events;
        int pointSize;
    };
    for (const Case c : { Case { 300, 0 }, Case { 3, 0 }, Case { 40, 20 }, Case { 0, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.events << " events, point size " << c.pointSize);
        QDvrEventBrowseRes answer;
        for (int i = 0; i < c.events; ++i) {
            QDvrEvent e = makeEvent(100 + i, i % 3 ? "kols.a" : "kols.b", i % 4, 1700000000000 + i * 7000,
                i % 5 ? 1700000000000 + i * 7000 + (i % 9) * 1000 : 0,
                QStringLiteral("Motion in zone %1%2")
                    .arg(i % 7)
                    .arg(i == 17 ? " and a much longer message" : ""));
            e.sourceName = QStringLiteral("Camera %1").arg(i % 4);
            e.user = i % 2 ? "operator" : "";
            answer.events << e;
        }
        kit.events->setBrowseAnswer(answer);
        auto browser = makeBrowser();
        QTreeWidget* results = browser->results();
        if (c.pointSize) {
            QFont font = results->font();
            font.setPointSize(c.pointSize);
            results->setFont(font);
        }
        results->setColumnHidden(C::User, true);
        browser->searchEvents();
        ASSERT_EQ(results->topLevelItemCount(), c.events);
        // A hidden column keeps its width for when it is shown.
        QList<bool> hidden;
        for (int col = 0; col < results->columnCount(); ++col)
            hidden << results->isColumnHidden(col);
        const auto widths = [&] {
            QList<int> all;
            for (int col = 0; col < results->columnCount(); ++col) {
                results->setColumnHidden(col, false);
                all << results->columnWidth(col);
                results->setColumnHidden(col, hidden.at(col));
            }
            return all;
        };
        EXPECT_TRUE(hidden.contains(true));
        const QList<int> ours = widths();
        for (int col = 0; col < results->columnCount(); ++col)
            results->resizeColumnToContents(col);
        const QList<int> fitted = widths();
        for (int col = 0; col < results->columnCount() && c.events > 0; ++col) {
            SCOPED_TRACE(col);
            EXPECT_EQ(ours.at(col), fitted.at(col) + 15);
        }
    }
}

TEST_F(BrowserTest, TheDeviceFormOffersTheDeviceAndShortensItsIdInObjectIds)
{
    kit.client.app.setPlugins(nullptr);
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(kit.client.devices->device("kols.a", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setName("North");
    ASSERT_TRUE(device->loadSchema(QString::fromUtf8(Schema)));
    ASSERT_TRUE(device->addChild("subdevice.door.kols.a"));
    FakeEventsObject own(&kit.client.app, kit.client.network->scheduler(), "kols.a");
    ASSERT_TRUE(own.bind());
    auto browser = makeBrowser(QString(), "DvrEventsBrowserConfig.object.events..kols.a");
    EXPECT_EQ(browser->deviceId(), "kols.a");
    EXPECT_EQ(browser->dvrBox()->selectedObject(), "kols.a");
    EXPECT_EQ(browser->dvrBox()->objectAt(0), "kols.a");
    EXPECT_EQ(browser->dvrBox()->objectAt(1), "subdevice.door.kols.a");
    browser->dvrTree()->findItem(Input0)->setCheckState(0, Qt::Unchecked);
    browser->dvrTree()->findItem(Video2)->setCheckState(0, Qt::Unchecked);
    browser->searchEvents();
    EXPECT_EQ(own.browses(), 1);
    EXPECT_EQ(own.lastBrowse().objectIds, QStringList({ "video..live..0..kols..0" }));
    EXPECT_EQ(own.lastBrowse().masterId, "kols.a");
    EXPECT_EQ(kit.events->browses(), 0);
}

} // namespace
