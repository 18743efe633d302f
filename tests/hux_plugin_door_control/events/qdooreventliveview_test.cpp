// The live door-event list over the device's door-events object (a fake provider that keeps each
// query), the persons plugin's controller of the device and the engine's real device manager.
#include "events/qdooreventliveview.h"

#include "eventkit.h"
#include "messageboxcloser.h"

#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace eventkit;

namespace {

class DoorEventLiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.currentItem.setDevice(QStringLiteral("acs"));
        QDoorEventLiveView::setButtonsProbe([this] { return buttons; });
        QDoorEventLiveView::setLater([this](QObject*, int ms, std::function<void()> fn) {
            delays << ms;
            fn();
        });
        bench.personsPlugin.persons.list = { person(7, "Ada", "<b>Lovelace</b>", "C7") };
    }
    void TearDown() override
    {
        QDoorEventLiveView::setButtonsProbe({});
        QDoorEventLiveView::setLater({});
    }
    std::unique_ptr<QDoorEventLiveView> open(const QContextData& context = QContextData())
    {
        return std::make_unique<QDoorEventLiveView>(&bench.hux, "DoorLiveView", nullptr, nullptr, context, nullptr);
    }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(c);
        return out;
    }
    static QStringList states(QTreeWidget* tree) { return column(tree, QDoorEventRows::StateColumn); }

    EventBench bench;
    Qt::MouseButtons buttons = Qt::NoButton;
    QList<int> delays;
};

} // namespace

TEST_F(DoorEventLiveViewTest, LoadsTheLastHourNewestOnTopAndShowsThePersonOfTheNewest)
{
    bench.answer = { event(3, 0, 2, 40, EventBench::Now - 10, 7, "C7", 1), event(2, 1, 3, 11, EventBench::Now - 20),
        event(1, -1, 0, 1, EventBench::Now - 30, 0, QString(), 2) };
    auto view = open();
    const QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].time2, EventBench::Now);
    EXPECT_EQ(queries[0].time1, EventBench::Now - 3600000);
    EXPECT_EQ(queries[0].limit, 99);
    EXPECT_TRUE(queries[0].desc);
    EXPECT_TRUE(queries[0].doorNumbers.isEmpty());
    EXPECT_TRUE(queries[0].doorDevices.isEmpty());
    EXPECT_EQ(queries[0].type, -1);

    QTreeWidget* tree = view->tree();
    EXPECT_EQ(states(tree), QStringList({ "state 40", "state 11", "state 1" }));
    EXPECT_EQ(column(tree, 1), QStringList({ "Front <door>", "Back", "" }));
    EXPECT_EQ(column(tree, 3), QStringList({ "Access Control", "Door Alarm", "Door Mode" }));
    EXPECT_EQ(column(tree, 5), QStringList({ "C7", "", "" }));
    EXPECT_EQ(column(tree, 6), QStringList({ "Ada <b>Lovelace</b>", "", "" }));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->data(0, Qt::UserRole).toLongLong(), EventBench::Now - 10);
    EXPECT_EQ(top->data(0, Qt::UserRole + 1).toLongLong(), EventBench::Now - 9);
    EXPECT_EQ(top->data(1, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(top->data(1, Qt::UserRole + 1).toString(), "kols");
    EXPECT_EQ(top->data(4, Qt::UserRole).toString(), "state 40");
    EXPECT_EQ(top->toolTip(4), "data 3");
    EXPECT_EQ(top->toolTip(2), "In");
    EXPECT_EQ(bench.hux.iconManager.nameOf(top->icon(2)), "door_in");
    EXPECT_EQ(bench.hux.iconManager.nameOf(tree->topLevelItem(2)->icon(2)), "door_out");
    // Without a door: no door cell and no door data.
    EXPECT_FALSE(tree->topLevelItem(2)->data(1, Qt::UserRole).isValid());
    EXPECT_FALSE(tree->topLevelItem(2)->data(1, Qt::UserRole + 1).isValid());
    auto* panel = dynamic_cast<PersonPanel*>(view->personWidget());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->shown.dbId, 7);
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(DoorEventLiveViewTest, BadCodesFromThePeerShowEmptyNamesAndNoIconAndMarkupStaysText)
{
    QDoorEvent odd = event(1, 0, 42, 99, EventBench::Now, 0, QString(), 7);
    odd.data = QStringLiteral("<img src=x>");
    bench.answer = { odd };
    auto view = open();
    QTreeWidgetItem* row = view->tree()->topLevelItem(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(3), "");
    EXPECT_TRUE(row->icon(2).isNull());
    EXPECT_EQ(row->toolTip(2), "");
    EXPECT_EQ(row->toolTip(4), "<qt>&lt;img src=x&gt;</qt>") << "shown literally";
}

TEST_F(DoorEventLiveViewTest, TheHundredAndFirstEventDropsTheOldestRow)
{
    auto view = open();
    for (int i = 1; i <= 101; ++i)
        bench.post(event(i, 0, 2, 40, EventBench::Now + i));
    QTreeWidget* tree = view->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 100);
    EXPECT_EQ(tree->topLevelItem(0)->text(4), "state 40");
    EXPECT_EQ(tree->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(), EventBench::Now + 101);
    EXPECT_EQ(tree->topLevelItem(99)->data(0, Qt::UserRole).toLongLong(), EventBench::Now + 2);
}

TEST_F(DoorEventLiveViewTest, TheSelectionFollowsNewRowsOnlyFromTheNewestOrNoneAndNeverWithAButtonHeld)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    bench.post(event(1, 0, 2, 40, EventBench::Now + 1));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)) << "from none";
    bench.post(event(2, 0, 2, 41, EventBench::Now + 2));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)) << "from the newest";
    QTreeWidgetItem* older = tree->topLevelItem(1);
    tree->setCurrentItem(older);
    bench.post(event(3, 0, 2, 42, EventBench::Now + 3));
    EXPECT_EQ(tree->currentItem(), older) << "the operator's choice stays";
    tree->setCurrentItem(tree->topLevelItem(0));
    buttons = Qt::LeftButton;
    QTreeWidgetItem* held = tree->topLevelItem(0);
    bench.post(event(4, 0, 2, 43, EventBench::Now + 4));
    EXPECT_EQ(tree->currentItem(), held) << "not while the mouse button is held";
    EXPECT_EQ(tree->topLevelItem(0)->text(4), "state 43");
}

TEST_F(DoorEventLiveViewTest, AnUnknownPersonIsNamedOnceThePersonListChanges)
{
    auto view = open();
    bench.post(event(1, 0, 2, 40, EventBench::Now, 9, "C9"));
    QTreeWidget* tree = view->tree();
    EXPECT_EQ(tree->topLevelItem(0)->text(6), "");
    EXPECT_EQ(tree->topLevelItem(0)->data(6, Qt::UserRole).toLongLong(), 9);
    EXPECT_TRUE(view->personWidget()->isHidden());
    bench.personsPlugin.persons.list << person(9, "Grace", "Hopper");
    bench.personsPlugin.persons.change();
    EXPECT_EQ(tree->topLevelItem(0)->text(6), "Grace Hopper");
    // The current row is handled as a click: the panel shows the person, with the picture asked for.
    EXPECT_FALSE(view->personWidget()->isHidden());
    EXPECT_EQ(dynamic_cast<PersonPanel*>(view->personWidget())->shown.dbId, 9);
    EXPECT_EQ(bench.personsPlugin.persons.withImage, QList<qint64>({ 9 }));
}

TEST_F(DoorEventLiveViewTest, AClickOnARowWithoutAKnownPersonHidesThePanelLater)
{
    bench.answer = { event(1, 0, 2, 40, EventBench::Now, 7), event(2, 0, 2, 43, EventBench::Now - 1, 0) };
    auto view = open();
    EXPECT_FALSE(view->personWidget()->isHidden());
    view->onItemClicked(view->tree()->topLevelItem(1), 0);
    EXPECT_EQ(delays, QList<int>({ 100 }));
    EXPECT_TRUE(view->personWidget()->isHidden());
}

TEST_F(DoorEventLiveViewTest, WithAFilterObjectOnlyThatDoorsEventsAppearAndADoubleClickDoesNothing)
{
    bench.hux.currentItem.setDevice(QStringLiteral("other"));
    QContextData context;
    context.insert(QStringLiteral("eventsFilterObject"), doorkit::doorName(1, "subdevice.door.acs"));
    // The filter names a door of a sub-device of "acs": the view binds to "acs".
    auto view = open(context);
    EXPECT_EQ(view->deviceId(), "acs");
    const QList<QDoorEventQueryReq> queries = bench.takeQueries();
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].doorNumbers, QList<qint32>({ 1 }));
    EXPECT_EQ(queries[0].doorDevices, QStringList({ "subdevice.door.kols" }));

    QDoorEvent mine = event(1, 1, 2, 40, EventBench::Now);
    mine.deviceId = QStringLiteral("subdevice.door.kols");
    bench.post(mine);
    bench.post(event(2, 0, 2, 41, EventBench::Now));
    QDoorEvent otherDevice = event(3, 1, 2, 42, EventBench::Now);
    bench.post(otherDevice);
    EXPECT_EQ(states(view->tree()), QStringList({ "state 40" }));
    bench.link(1, QStringLiteral("video..live..0..acs..0"));
    view->onItemDoubleClicked(view->tree()->topLevelItem(0), 0);
    EXPECT_TRUE(bench.windows.shown.isEmpty());
    EXPECT_TRUE(bench.archive.player0.seeks.isEmpty());
}

TEST_F(DoorEventLiveViewTest, ADoubleClickShowsTheLayoutElseTheCameraLiveAndRecordedAndSeeks)
{
    const QString camera = QStringLiteral("video..live..0..acs..0");
    bench.link(0, camera);
    bench.link(1, camera, QStringLiteral("layout.gate"));
    bench.windows.setWindows(3);
    bench.answer = { event(1, 0, 2, 40, EventBench::Now - 1000), event(2, 1, 2, 40, EventBench::Now - 2000),
        event(3, 0, 2, 40, EventBench::Now - 400000) };
    auto view = open();
    QTreeWidget* tree = view->tree();

    view->onItemDoubleClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(bench.windows.shown,
        QStringList({ "window.n1: " + camera, "window.n2: tab ArchView", "window.n2: " + camera }));
    bench.windows.shown.clear();
    view->onItemDoubleClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(bench.windows.shown,
        QStringList({ "window.n1: layout.gate", "window.n2: tab ArchView", "window.n2: layout.gate" }));
    bench.windows.shown.clear();
    // Older than five minutes: only the next window's archive tab.
    view->onItemDoubleClicked(tree->topLevelItem(2), 0);
    EXPECT_EQ(bench.windows.shown, QStringList({ "window.n2: tab ArchView", "window.n2: " + camera }));
    EXPECT_EQ(bench.archive.player0.seeks,
        QList<qint64>({ EventBench::Now - 1000, EventBench::Now - 2000, EventBench::Now - 400000 }));
}

TEST_F(DoorEventLiveViewTest, TheDoorTabIsPreferredAndAWindowMissingFromTheListTakesTheFirst)
{
    const QString camera = QStringLiteral("video..live..0..acs..0");
    bench.link(0, camera);
    bench.windows.setWindows(2, { "UserDoorArchView", "ArchView" });
    bench.answer = { event(1, 0, 2, 40, EventBench::Now - 400000) };
    QContextData context;
    context.insert(QStringLiteral("window"), QStringLiteral("window.n9"));
    auto view = open(context);
    view->onItemDoubleClicked(view->tree()->topLevelItem(0), 0);
    EXPECT_EQ(bench.windows.shown, QStringList({ "window.n1: tab UserDoorArchView", "window.n1: " + camera }));

    // Neither tab: the step is skipped, the archive still seeks.
    bench.windows.setWindows(2, { "LiveView" });
    bench.windows.shown.clear();
    view->onItemDoubleClicked(view->tree()->topLevelItem(0), 0);
    EXPECT_TRUE(bench.windows.shown.isEmpty());
    EXPECT_EQ(bench.archive.player0.seeks.size(), 2);
}

TEST_F(DoorEventLiveViewTest, AChangeOfTheDoorListReloadsAndAFailedLoadLeavesTheListEmpty)
{
    bench.status = IfCmdBase::InvalidArgument;
    BoxCloser boxes;
    auto view = open();
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    EXPECT_EQ(boxes.boxes.size(), 1);
    bench.takeQueries();
    bench.status = IfCmdBase::Success;
    bench.answer = { event(1, 0, 2, 40, EventBench::Now) };
    // Another change of the device (its name) does not reload.
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(bench.devices->device("acs", &device));
    device->setName(QStringLiteral("Renamed"));
    bench.settle();
    EXPECT_TRUE(bench.takeQueries().isEmpty());
    device->release();
    bench.loadSchema(QStringLiteral("acs"),
        QStringLiteral("<device><types><type id=\"door\" name=\"Doors\" liveMask=\"1\">"
                       "<item number=\"0\" name=\"Front\"/></type></types></device>"));
    EXPECT_EQ(bench.takeQueries().size(), 1);
    EXPECT_EQ(states(view->tree()), QStringList({ "state 40" }));
}

TEST_F(DoorEventLiveViewTest, WithoutTheEventsObjectTheListStaysEmptyAndNothingIsAsked)
{
    bench.events.reset();
    bench.settle();
    bench.hux.currentItem.setDevice(QStringLiteral("nowhere"));
    auto view = open();
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(bench.takeQueries().isEmpty());
}

TEST_F(DoorEventLiveViewTest, TheColumnsFitTheirWidestCellAsAFullMeasureWould)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    // Long texts first, so that dropping them must narrow the columns again.
    for (int i = 0; i < 130; ++i) {
        QDoorEvent e = event(i, i % 2, i % 10, 40, EventBench::Now + i, i == 3 ? 7 : 0, QString(i < 20 ? 40 : 3, 'W'));
        e.stateString = QString(i < 25 ? 60 - i : 5 + i % 7, 'm');
        bench.post(e);
    }
    bench.personsPlugin.persons.list << person(0, "Nobody", "At All");
    bench.personsPlugin.persons.change();
    bench.post(event(200, 0, 2, 40, EventBench::Now + 500));
    QList<int> kept;
    for (int c = 0; c < tree->columnCount(); ++c)
        kept << tree->columnWidth(c);
    QList<int> measured;
    for (int c = 0; c < tree->columnCount(); ++c) {
        tree->resizeColumnToContents(c);
        measured << tree->columnWidth(c) + 16;
    }
    EXPECT_EQ(kept, measured);
}
