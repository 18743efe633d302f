// The unhandled alarms list over the manager and the fake alarm engine: the status row, the tiles
// in the server's order, selection making and clearing the current alarm, and rebuilds.

#include "qunhandledalarmslistview.h"

#include "alarmstestkit.h"
#include "qdvralarmitem.h"
#include "qdvralarmmanager.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

using namespace AlarmsTestKit;

namespace {

class ListViewTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        manager.reset(new QDvrAlarmManager(&hux, objectName()));
        manager->setSoundPlayer([](const QString&) { return true; });
        view.reset(new QUnhandledAlarmsListView(
            manager.get(), &hux, "UnhandledAlarmsListView", nullptr, nullptr, {}));
    }
    void TearDown() override
    {
        view.reset();
        manager.reset();
        Fixture::TearDown();
    }
    QTreeWidget* tree() const { return view->treeWidget(); }
    QDvrAlarmItem* tile(int row) const
    {
        return qobject_cast<QDvrAlarmItem*>(tree()->itemWidget(tree()->topLevelItem(row), 0));
    }
    std::unique_ptr<QDvrAlarmManager> manager;
    std::unique_ptr<QUnhandledAlarmsListView> view;
};

} // namespace

TEST_F(ListViewTest, NotConnectedShowsTheDisabledStatusRow)
{
    EXPECT_EQ(view->objectName(), QStringLiteral("QUnhandledAlarmsListView"));
    EXPECT_TRUE(tree()->header()->isHidden());
    EXPECT_EQ(tree()->headerItem()->text(0), QStringLiteral("Active alarms"));
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("Command not supported!"));
    EXPECT_FALSE(tree()->isEnabled());
}

TEST_F(ListViewTest, SelectionMakesTheCurrentAlarmAndRebuildsKeepItWithoutCallbacks)
{
    engine->setConfigurations({ alarm("a1", "Fire", 3), alarm("a2", "Door", 1) });
    ASSERT_TRUE(engine->bind());
    const qint64 first = engine->raise("a1", "s1", "video", 1, 1700000000000);
    const qint64 second = engine->raise("a2", "s1", "video", 2, 1700000001000);
    ASSERT_TRUE(
        waitFor([&] { return tree()->topLevelItemCount() == 2 && manager->unhandledAlarms().size() == 2; }));
    EXPECT_TRUE(tree()->isEnabled());
    EXPECT_EQ(tile(0)->texts().title, QStringLiteral("Fire"));
    EXPECT_EQ(tile(1)->texts().title, QStringLiteral("Door"));
    EXPECT_EQ(tree()->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), second);

    QSignalSpy current(manager.get(), &QDvrAlarmManager::currentAlarmChanged);
    tree()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(manager->currentAlarm().id, first);
    EXPECT_EQ(current.count(), 1);

    // A rebuild selects the current alarm's row again and calls no selection callback.
    engine->postUnhandledListChanged();
    QSignalSpy listed(manager.get(), &QDvrAlarmManager::unhandledAlarmListChanged);
    ASSERT_TRUE(waitFor([&] { return listed.count() == 1; }));
    ASSERT_EQ(tree()->selectedItems().size(), 1);
    EXPECT_EQ(tree()->selectedItems()[0]->data(0, Qt::UserRole).toLongLong(), first);
    EXPECT_EQ(current.count(), 1);

    // The current alarm handled elsewhere: no row is selected, the manager keeps it.
    ASSERT_TRUE(manager->handleAlarm(first, 3, "", nullptr));
    ASSERT_TRUE(waitFor([&] { return tree()->topLevelItemCount() == 1; }));
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    EXPECT_EQ(manager->currentAlarm().id, first);
    EXPECT_EQ(current.count(), 1);

    // An empty selection clears it.
    tree()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(manager->currentAlarm().id, second);
    tree()->clearSelection();
    EXPECT_FALSE(manager->hasCurrentAlarm());

    // Losing the engine leaves the status row only.
    engine->unbind();
    ASSERT_TRUE(waitFor([&] { return !tree()->isEnabled(); }));
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("Command not supported!"));
}
