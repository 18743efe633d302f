// The door event browser over the device's door-events object, the engine's real door objects,
// the persons plugin's controller, one archive player and a stored-searches group in memory.
#include "events/qdooreventbrowser.h"
#include "events/qdoorsearches.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qviewhooks.h"
#include "eventkit.h"
#include "messageboxcloser.h"
#include "qhuxutils.h"
#include "smallvolume.h"
#include "zonescope.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDrag>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>

using namespace eventkit;

namespace {

class DoorEventBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.currentItem.setDevice(QStringLiteral("acs"));
        bench.personsPlugin.persons.list = { person(7, "Ada", "Lovelace", "C7"), person(8, "Alan", "Turing") };
        QDoorEventBrowser::Hooks hooks;
        hooks.later = [](QObject*, int, std::function<void()> fn) { fn(); };
        QViewHooks::setMenuRunner([this](QMenu* menu, const QPoint&) -> QAction* {
            QStringList entries;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->text() == pick)
                    chosen = a;
            }
            menus << entries;
            return chosen;
        });
        QViewHooks::setTextPrompt([this](QWidget*, const QString& title, const QString& label, QString& text) {
            asked << title + " " + label + " " + text;
            text = name;
            return !name.isEmpty();
        });
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons) {
            boxes << title + ": " + text;
            return reply;
        });
        QHuxFileDialog::Prompts prompts;
        prompts.saveFileName = [this](QWidget*, const QString& title, const QString& suggested, const QString& filter,
                                   QString*, QFileDialog::Options) {
            asked << title + " " + QFileInfo(suggested).fileName() + " " + filter;
            return file;
        };
        QHuxFileDialog::setPrompts(prompts);
        hooks.runDrag = [this](QDrag* drag) {
            drags << drag->mimeData()->text();
            delete drag;
        };
        hooks.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 30)); };
        QDoorEventBrowser::setHooks(hooks);
    }
    void TearDown() override
    {
        QDoorEventBrowser::setHooks({});
        QViewHooks::setMenuRunner(nullptr);
        QViewHooks::setTextPrompt(nullptr);
        QViewHooks::setMessageBox(nullptr);
        QHuxFileDialog::resetPrompts();
    }
    // The configuration menu's export entry, as the user picks it.
    void exportFromMenu(QDoorEventBrowser* view)
    {
        pick = QStringLiteral("Export to CSV file ...");
        view->showConfigMenu();
    }
    std::unique_ptr<QDoorEventBrowser> open(const QContextData& context = QContextData())
    {
        return std::make_unique<QDoorEventBrowser>(&bench.hux, "DoorBrowserView", nullptr, nullptr, context, nullptr);
    }
    MemoryGroup::Store& store() { return bench.settingsManager.stores[QStringLiteral("doorSearches")]; }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QList<int> data(QComboBox* box)
    {
        QList<int> out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemData(i).toInt();
        return out;
    }
    static QList<bool> checks(QListWidget* list)
    {
        QList<bool> out;
        for (int i = 0; i < list->count(); ++i)
            out << (list->item(i)->checkState() == Qt::Checked);
        return out;
    }

    // The texts of the table's rows, column by column.
    static QStringList rowTexts(QTreeWidget* tree)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < tree->columnCount(); ++c)
                cells << tree->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }

    EventBench bench;
    QString pick;
    QString name;
    QString file;
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    QList<QStringList> menus;
    QStringList asked;
    QStringList boxes;
    QStringList drags;
};

} // namespace

TEST_F(DoorEventBrowserTest, FillsTheFiltersFromTheDeviceAndSendsTheCheckedDoors)
{
    auto view = open();
    EXPECT_TRUE(view->isEnabled());
    ASSERT_EQ(view->doorList()->count(), 2);
    view->doorList()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(view->doorList()->item(0)->text(), "Front <door>");
    EXPECT_EQ(view->doorList()->item(0)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(view->doorList()->item(0)->data(Qt::UserRole + 1).toString(), "kols");
    EXPECT_EQ(items(view->typeBox()).first(), "All");
    EXPECT_EQ(data(view->typeBox()), QList<int>({ -1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 1 }));
    EXPECT_EQ(items(view->userBox()), QStringList({ "All", "Ada Lovelace", "Alan Turing" }));
    EXPECT_EQ(items(view->directionBox()), QStringList({ "All", "In", "Out" }));
    EXPECT_EQ(view->beginEdit()->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    EXPECT_EQ(view->endEdit()->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)));
    EXPECT_FALSE(view->headerWidget()->isHidden());

    bench.takeQueries();
    view->doorList()->item(0)->setCheckState(Qt::Unchecked);
    view->doorList()->item(1)->setCheckState(Qt::Checked);
    view->userBox()->setCurrentIndex(1);
    view->cardEdit()->setText("C7");
    view->directionBox()->setCurrentIndex(2);
    view->typeBox()->setCurrentIndex(view->typeBox()->findData(2));
    view->stateBox()->setCurrentIndex(view->stateBox()->findData(43));
    bench.answer = { event(1, 1, 2, 43, EventBench::Now, 7, "C7", 2) };
    view->searchEvents();
    QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].doorNumbers, QList<qint32>({ 1 }));
    EXPECT_EQ(queries[0].doorDevices, QStringList({ "kols" }));
    EXPECT_EQ(queries[0].userId, 7);
    EXPECT_EQ(queries[0].cardNo, "C7");
    EXPECT_EQ(queries[0].direction, 2);
    EXPECT_EQ(queries[0].type, 2);
    EXPECT_EQ(queries[0].state, 43);
    EXPECT_EQ(queries[0].limit, 500);
    EXPECT_FALSE(queries[0].desc);
    EXPECT_EQ(queries[0].time1, view->beginEdit()->dateTime().toMSecsSinceEpoch());
    EXPECT_EQ(bench.archive.player0.ranges.last(), qMakePair(queries[0].time1, queries[0].time2));
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(view->tree()->topLevelItem(0)->text(6), "Ada Lovelace");
    EXPECT_EQ(view->tree()->topLevelItem(0)->data(4, Qt::UserRole).toInt(), 43);

    // Every door unchecked: both door lists empty.
    view->doorList()->item(1)->setCheckState(Qt::Unchecked);
    view->searchEvents();
    queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_TRUE(queries[0].doorNumbers.isEmpty());
    EXPECT_TRUE(queries[0].doorDevices.isEmpty());
}

TEST_F(DoorEventBrowserTest, TheStatesFollowTheTypeAndAllListsEveryStateInTypeOrder)
{
    auto view = open();
    view->typeBox()->setCurrentIndex(view->typeBox()->findData(2));
    EXPECT_EQ(data(view->stateBox()), QList<int>({ -1, 40, 41, 42, 43, 45, 46, 44 }));
    view->typeBox()->setCurrentIndex(0);
    const QList<int> all = data(view->stateBox());
    ASSERT_EQ(all.size(), 1 + 8 + 7 + 3 + 4 + 4 + 4 + 2 + 3 + 3 + 3);
    EXPECT_EQ(all.mid(0, 10), QList<int>({ -1, 0, 1, 2, 3, 4, 5, 6, 7, 7 + 33 }));
    EXPECT_EQ(all.mid(all.size() - 3), QList<int>({ 30, 31, 32 }));
}

TEST_F(DoorEventBrowserTest, EveryEventOfADoorGetsItsRowAndItsMarkWithTheDoorsNameAndCamera)
{
    bench.link(0, QStringLiteral("video..live..0..acs..0"));
    auto view = open();
    // Two doors in turn: the door's name and camera are looked up once and given to each of its events.
    bench.answer = { event(1, 0, 2, 40, EventBench::Now), event(2, 5, 2, 41, EventBench::Now + 1),
        event(3, 0, 2, 42, EventBench::Now + 2), event(4, 5, 2, 43, EventBench::Now + 3) };
    view->searchEvents();
    ASSERT_EQ(view->tree()->topLevelItemCount(), 4);
    QStringList states;
    for (int i = 0; i < 4; ++i)
        states << view->tree()->topLevelItem(i)->text(QDoorEventRows::StateColumn);
    states.sort();
    EXPECT_EQ(states, QStringList({ "state 40", "state 41", "state 42", "state 43" }));
    const QList<ArchivePlayerEvent> marks = bench.archive.player0.marks;
    ASSERT_EQ(marks.size(), 4);
    const QStringList texts = { "Front <door>: state 40", "state 41", "Front <door>: state 42", "state 43" };
    const QStringList channels = { "video..arch..-1..acs..0", "", "video..arch..-1..acs..0", "" };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i].text, texts[i]);
        EXPECT_EQ(marks[i].channel, channels[i]);
        EXPECT_EQ(marks[i].startTime, EventBench::Now + i);
    }
}

TEST_F(DoorEventBrowserTest, TimeTextsAreTheLocalTimesAroundTheZoneChanges)
{
    const ZoneScope zone("Europe/Berlin");
    auto view = open();
    // Winter, summer, and the hour that comes twice at the end of summer time (02:30 CEST, then CET).
    const QList<qint64> times = { QDateTime(QDate(2026, 1, 15), QTime(11, 5), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2026, 7, 15), QTime(11, 5), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch() };
    bench.answer.clear();
    for (int i = 0; i < times.size(); ++i)
        bench.answer << event(i + 1, 0, 2, 40, times[i]);
    view->searchEvents();
    ASSERT_EQ(view->tree()->topLevelItemCount(), times.size());
    for (int i = 0; i < times.size(); ++i) {
        const QTreeWidgetItem* row = view->tree()->topLevelItem(i);
        const qint64 time = row->data(QDoorEventRows::TimeColumn, Qt::UserRole).toLongLong();
        SCOPED_TRACE(time);
        EXPECT_EQ(row->text(QDoorEventRows::TimeColumn),
            QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime), QLocale::ShortFormat));
    }
}

TEST_F(DoorEventBrowserTest, NoEventsSaysSoAndAFailureKeepsTheRowsAndTheMarks)
{
    const QString camera = QStringLiteral("video..live..0..acs..0");
    bench.link(0, camera);
    auto view = open();
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 7), event(2, 5, 2, 41, EventBench::Now + 1) };
    view->searchEvents();
    ASSERT_EQ(view->tree()->topLevelItemCount(), 2);
    const QList<ArchivePlayerEvent> marks = bench.archive.player0.marks;
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].owner, view.get());
    EXPECT_EQ(marks[0].startTime, EventBench::Now);
    EXPECT_EQ(marks[0].endTime, EventBench::Now);
    EXPECT_EQ(marks[0].color, QColor(Qt::darkMagenta));
    EXPECT_EQ(marks[0].text, "Front <door>: state 40");
    EXPECT_EQ(marks[0].channel, "video..arch..-1..acs..0");
    EXPECT_EQ(marks[1].text, "state 41") << "a door the device does not have";
    EXPECT_EQ(marks[1].channel, "");

    bench.status = IfCmdBase::InvalidArgument;
    BoxCloser closer;
    view->searchEvents();
    EXPECT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().contains("Unable to get access control events!"));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(bench.archive.player0.marks.size(), 2);

    bench.status = IfCmdBase::Success;
    bench.answer = { event(3, 1, 2, 40, EventBench::Now + 5) };
    view->searchEvents();
    ASSERT_EQ(bench.archive.player0.marks.size(), 1) << "replaced";
    EXPECT_EQ(bench.archive.player0.marks[0].text, "Back: state 40");
    bench.answer = {};
    view->searchEvents();
    EXPECT_EQ(boxes, QStringList({ "Access Control: No access control event found matching these criteria!" }));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    view.reset();
    EXPECT_TRUE(bench.archive.player0.marks.isEmpty()) << "removed with the view";
}

TEST_F(DoorEventBrowserTest, AnAnswerCutInsideARecordIsRefusedAndLeavesTheTableAsItWas)
{
    auto view = open();
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 7, "C7"), event(2, 1, 2, 41, EventBench::Now + 1) };
    // Whole, the peer's bytes give the table its rows: the reader is the one that refuses below.
    bench.wire = [](const QByteArray& bytes) { return bytes; };
    view->searchEvents();
    const QStringList before = rowTexts(view->tree());
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(bench.archive.player0.marks.size(), 2);

    bench.answer = { event(3, 0, 2, 42, EventBench::Now + 5, 8), event(4, 1, 2, 43, EventBench::Now + 6),
        event(5, 0, 2, 44, EventBench::Now + 7, 0, "C9") };
    const int whole = bench.replyBytes(bench.answer).size();
    const int withoutLast = bench.replyBytes(bench.answer.mid(0, 2)).size();
    const int beforeRecords = bench.replyBytes({}).size();
    const struct
    {
        const char* where;
        int kept;
    } cuts[] = {
        { "the last byte of the last record", whole - 1 },
        { "the middle of the last record", withoutLast + (whole - withoutLast) / 2 },
        { "just past the last record's start", withoutLast + 1 },
        { "inside the first record", beforeRecords + 3 },
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.where);
        bench.wire = [kept = cut.kept](const QByteArray& bytes) { return bytes.left(kept); };
        BoxCloser closer;
        view->searchEvents();
        EXPECT_EQ(closer.boxes.size(), 1);
        EXPECT_TRUE(closer.boxes.value(0).contains("Unable to get access control events!"));
        EXPECT_EQ(rowTexts(view->tree()), before);
        ASSERT_EQ(bench.archive.player0.marks.size(), 2) << "the marks of the rows kept";
        EXPECT_EQ(bench.archive.player0.marks[0].startTime, EventBench::Now);
    }
    EXPECT_TRUE(boxes.isEmpty()) << "no \"nothing found\" either";
}

TEST_F(DoorEventBrowserTest, TheMapRangeFollowsThePlayerOnlyWhileTheOptionIsOn)
{
    auto view = open();
    const QDateTime begin = view->beginEdit()->dateTime();
    bench.archive.player0.setMapRange(1000000000000, 1000003600000);
    EXPECT_EQ(view->beginEdit()->dateTime(), begin) << "off at first";
    pick = QStringLiteral("Use archive browser time range");
    view->showTimeMenu();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0],
        QStringList({ "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month", "-",
            "Use archive browser time range" }));
    EXPECT_EQ(view->beginEdit()->dateTime().toMSecsSinceEpoch(), 1000000000000);
    bench.archive.player0.setMapRange(1000007200000, 1000010800000);
    EXPECT_EQ(view->endEdit()->dateTime().toMSecsSinceEpoch(), 1000010800000);
    view->applyTimeEntry(QStringLiteral("Use archive browser time range"));
    bench.archive.player0.setMapRange(1000020000000, 1000030000000);
    EXPECT_EQ(view->endEdit()->dateTime().toMSecsSinceEpoch(), 1000010800000);
}

TEST_F(DoorEventBrowserTest, TheNamedRangesEndAtTheLastMillisecondOfTheirLastDay)
{
    auto view = open();
    const struct
    {
        const char* entry;
        QDateTime begin;
        QDateTime end;
    } cases[] = {
        { "Today", QDateTime(QDate(2026, 12, 16), QTime(0, 0)), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)) },
        { "This week", QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
            QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)) },
        { "This month", QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
            QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)) },
        { "Last hour", QDateTime(QDate(2026, 12, 16), QTime(11, 30)), QDateTime(QDate(2026, 12, 16), QTime(12, 30)) },
    };
    for (const auto& c : cases) {
        view->applyTimeEntry(QLatin1String(c.entry));
        EXPECT_EQ(view->beginEdit()->dateTime(), c.begin) << c.entry;
        EXPECT_EQ(view->endEdit()->dateTime(), c.end) << c.entry;
    }
}

TEST_F(DoorEventBrowserTest, APersonListChangeRefreshesTheUsersAndThePanelOfTheSelectedRow)
{
    auto view = open();
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 9) };
    view->searchEvents();
    QTreeWidgetItem* row = view->tree()->topLevelItem(0);
    view->tree()->setCurrentItem(row);
    view->onItemClicked(row, 0);
    EXPECT_TRUE(view->personWidget()->isHidden());
    bench.personsPlugin.persons.list << person(9, "Grace", "Hopper");
    bench.personsPlugin.persons.change();
    EXPECT_EQ(items(view->userBox()).last(), "Grace Hopper");
    EXPECT_FALSE(view->personWidget()->isHidden());
    EXPECT_EQ(dynamic_cast<PersonPanel*>(view->personWidget())->shown.dbId, 9);
}

TEST_F(DoorEventBrowserTest, ADoubleClickShowsTheDoorsTargetAndSeeksAndTheDragIsTheAdministratorsOnly)
{
    bench.link(0, QStringLiteral("video..live..0..acs..0"), QStringLiteral("layout.gate"));
    auto view = open();
    bench.answer = { event(1, 0, 2, 40, EventBench::Now), event(2, -1, 2, 40, EventBench::Now + 9) };
    view->searchEvents();
    view->onItemDoubleClicked(view->tree()->topLevelItem(0), 0);
    EXPECT_EQ(bench.windows.shown, QStringList({ "window.n1: layout.gate" }));
    view->onItemDoubleClicked(view->tree()->topLevelItem(1), 0);
    EXPECT_EQ(bench.windows.shown.size(), 1) << "no door: only the seek";
    EXPECT_EQ(bench.archive.player0.seeks, QList<qint64>({ EventBench::Now, EventBench::Now + 9 }));

    view->startDrag(view->tree()->topLevelItem(0), 1);
    EXPECT_TRUE(drags.isEmpty());
    doorkit::logInAdmin(bench.hux.adminManager);
    view->startDrag(view->tree()->topLevelItem(0), 0);
    view->startDrag(view->tree()->topLevelItem(1), 1);
    EXPECT_TRUE(drags.isEmpty()) << "the door cell only, of a row with a door";
    view->startDrag(view->tree()->topLevelItem(0), 1);
    EXPECT_EQ(drags, QStringList({ doorkit::doorName(0) }));
}

TEST_F(DoorEventBrowserTest, NothingStoredGivesTheFiveDefaultsAndAddingOneStoresSix)
{
    auto view = open();
    EXPECT_EQ(items(view->requestBox()),
        QStringList({ "All events", "Door open too long", "Door forced open", "Access denied", "Access granted" }));
    EXPECT_TRUE(store().values.isEmpty()) << "the defaults are not stored by a load";
    view->typeBox()->setCurrentIndex(view->typeBox()->findData(3));
    view->stateBox()->setCurrentIndex(view->stateBox()->findData(11));
    // The default search (no doors) has unchecked every door.
    EXPECT_EQ(checks(view->doorList()), QList<bool>({ false, false }));
    view->doorList()->item(0)->setCheckState(Qt::Checked);
    name = QStringLiteral("Night");
    pick = QStringLiteral("Add predefined search ...");
    view->showConfigMenu();
    EXPECT_EQ(menus.last(),
        QStringList({ "Add predefined search ...", "Delete predefined search ...", "Update search list ...", "-",
            "Export to CSV file ..." }));
    EXPECT_EQ(asked, QStringList({ "Add predefined search Name: All events" }));
    EXPECT_EQ(view->requestBox()->currentText(), "Night");
    ASSERT_EQ(store().values.value("requestNames").toStringList().size(), 6);
    EXPECT_EQ(store().values.value("requestNames").toStringList().last(), "Night");
    const QVariantList stored = store().values.value("requests").toList();
    ASSERT_EQ(stored.size(), 6);
    const QDoorEventQueryReq night = QDoorSearches::decode(stored.last().toByteArray());
    EXPECT_EQ(night.time1, 0);
    EXPECT_EQ(night.time2, 0);
    EXPECT_FALSE(night.desc);
    EXPECT_EQ(night.limit, 500);
    EXPECT_EQ(night.type, 3);
    EXPECT_EQ(night.state, 11);
    EXPECT_EQ(night.doorNumbers, QList<qint32>({ 0 }));
    EXPECT_EQ(night.doorDevices, QStringList({ "kols" }));
    EXPECT_EQ(store().commits, 1);
    EXPECT_TRUE(boxes.isEmpty());

    // A second view of the group reads it back and applies it on activation.
    auto again = open();
    EXPECT_EQ(items(again->requestBox()).last(), "Night");
    again->requestActivated(5);
    EXPECT_EQ(checks(again->doorList()), QList<bool>({ true, false }));
    EXPECT_EQ(again->typeBox()->currentData().toInt(), 3);
    EXPECT_EQ(again->stateBox()->currentData().toInt(), 11);
}

TEST_F(DoorEventBrowserTest, WithoutTheWriteLockNothingIsStoredAndNothingIsSaid)
{
    store().refuseLock = true;
    auto view = open();
    name = QStringLiteral("Mine");
    view->addRequest();
    EXPECT_EQ(view->requestBox()->count(), 6) << "kept in the combo";
    EXPECT_TRUE(store().values.isEmpty());
    EXPECT_EQ(store().commits, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DoorEventBrowserTest, DeletingTheLastSearchLeavesTheComboEmptyUntilTheReload)
{
    QDoorEventQueryReq only;
    only.type = 2;
    store().values.insert("requestNames", QStringList({ "Only" }));
    store().values.insert("requests", QVariantList({ QDoorSearches::encode(only) }));
    auto view = open();
    EXPECT_EQ(items(view->requestBox()), QStringList({ "Only" }));
    reply = QMessageBox::No;
    view->delRequest();
    EXPECT_EQ(view->requestBox()->count(), 1);
    reply = QMessageBox::Yes;
    view->delRequest();
    EXPECT_EQ(boxes.last(), "Access Control: Are you sure you want to delete this element?");
    EXPECT_EQ(view->requestBox()->count(), 0);
    EXPECT_EQ(store().values.value("requestNames").toStringList(), QStringList());
    view->loadRequests();
    EXPECT_EQ(view->requestBox()->count(), 5) << "the defaults again";
}

TEST_F(DoorEventBrowserTest, UnequalDoorListsUncheckEveryDoorAndAnUnknownTypeSelectsAll)
{
    QDoorEventQueryReq unequal;
    unequal.doorNumbers = { 0, 1 };
    unequal.doorDevices = QStringList({ "kols" });
    unequal.type = 2;
    QDoorEventQueryReq strange;
    strange.type = 77;
    strange.state = 40;
    store().values.insert("requestNames", QStringList({ "Unequal", "Strange" }));
    store().values.insert("requests", QVariantList({ QDoorSearches::encode(unequal), QDoorSearches::encode(strange) }));
    auto view = open();
    EXPECT_EQ(checks(view->doorList()), QList<bool>({ false, false }));
    EXPECT_EQ(view->typeBox()->currentData().toInt(), 2);
    view->requestActivated(1);
    EXPECT_EQ(view->typeBox()->currentIndex(), 0);
    EXPECT_EQ(view->stateBox()->count(), 1 + 41);
    EXPECT_EQ(view->stateBox()->currentData().toInt(), 40);
}

TEST_F(DoorEventBrowserTest, TheCsvHoldsTheHeaderAndTheRowsAsPythonReadsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto view = open();
    file = dir.filePath("empty.csv");
    // Before any Search the export runs it with the criteria shown: one that finds nothing writes
    // no file (it wrote a header line and said it had finished).
    exportFromMenu(view.get());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(boxes, QStringList({ "Access Control: No access control event found matching these criteria!" }));
    EXPECT_EQ(asked, QStringList({ "Export table doorEvents.csv CSV files (*.csv)" }))
        << "the table's chooser title and file name";
    // After that Search the table shown is written, empty as it is.
    boxes.clear();
    exportFromMenu(view.get());
    QFile empty(file);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    const QByteArray header = empty.readAll();
    EXPECT_EQ(header.count("\r\n"), 1) << "only the header row";
    EXPECT_TRUE(header.contains("\"Time\""));
    EXPECT_EQ(boxes, QStringList({ "Export: Export finished!" }));

    QDoorEvent odd = event(1, 0, 2, 40, EventBench::Now, 7, "=1+2");
    odd.stateString = QStringLiteral("say \"hi\"; a,b\nnext");
    bench.answer = { odd };
    view->searchEvents();
    file = dir.filePath("rows.csv");
    exportFromMenu(view.get());
    const QString script = QStringLiteral(
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=sys.argv[2]))\n"
        "print(repr(rows))\n");
    QProcess python;
    const QString separator = QLocale::system().decimalPoint() == QLatin1Char(',') ? ";" : ",";
    python.start(QStringLiteral("/usr/bin/python3"), { "-c", script, file, separator });
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(out.startsWith("[['Time', 'Door', 'Direction', 'Type', 'State', 'Card', 'User'], ["))
        << out.toStdString();
    EXPECT_TRUE(out.contains("'Front <door>', '', 'Access Control', 'say \"hi\"; a,b\\nnext'")) << out.toStdString();
    EXPECT_FALSE(out.contains("'=1+2'")) << "a formula is not left to run: " << out.toStdString();
    EXPECT_TRUE(out.contains("1+2")) << out.toStdString();

    file = dir.filePath("no/such/folder/x.csv");
    exportFromMenu(view.get());
    EXPECT_EQ(boxes.last(), "Export: Unable to open file: " + file + "!: " + QString::fromLocal8Bit(strerror(ENOENT)));

    // A full disk: the box gives the reason and the old file stays.
    expectFullDiskExportFails(dir.filePath("small"), "x.csv", [&](const QString& path) {
        file = path;
        exportFromMenu(view.get());
        EXPECT_TRUE(boxes.last().startsWith("Export: "));
        return boxes.last().mid(int(strlen("Export: ")));
    });
}

TEST_F(DoorEventBrowserTest, WithoutTheDeviceTheViewIsDisabledAndSearchesNothing)
{
    bench.hux.currentItem.setDevice(QString());
    auto view = open();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_EQ(view->doorList()->count(), 0);
    EXPECT_EQ(view->typeBox()->count(), 0);
    bench.takeQueries();
    view->searchEvents();
    EXPECT_TRUE(bench.takeQueries().isEmpty());
}

TEST_F(DoorEventBrowserTest, TheSearchesButtonOpensTheConfigurationMenuAndTheTabsKeepTheirOrder)
{
    auto view = open();
    ASSERT_NE(view->predefinedButton(), nullptr);
    EXPECT_EQ(view->predefinedButton()->toolTip(), "Configure ...");
    EXPECT_EQ(view->predefinedButton()->menu(), nullptr) << "the browser's own menu, not the base's";
    view->predefinedButton()->click();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0],
        QStringList({ "Add predefined search ...", "Delete predefined search ...", "Update search list ...", "-",
            "Export to CSV file ..." }));

    // The range and the filters first, then "Search" and the row's left end.
    const QList<QWidget*> order { view->beginEdit(), view->endEdit(), view->timeButton(), view->directionBox(),
        view->typeBox(), view->stateBox(), view->cardEdit(), view->userBox(), view->doorList(), view->searchButton(),
        view->hideButton(), view->requestBox(), view->predefinedButton(), view->tree() };
    for (int i = 1; i < order.size(); ++i) {
        QWidget* next = order.at(i - 1)->nextInFocusChain();
        // What Tab passes over: a widget's own children (the edits' line edits) and what takes no focus.
        while (next && next != order.at(i)
            && (order.at(i - 1)->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order.at(i)) << i << ": " << (next ? next->objectName().toStdString() : "none");
    }
}
