// The zones and sensors lists and the "Alarm system state" view over the engine's real zone and
// sensor objects of the current device, with the GUI's real action manager.
#include "alarmkit.h"

#include "actions/qalarmsystemactions.h"
#include "lists/qalarmsystemitemsview.h"
#include "lists/qalarmsystemsensorsview.h"
#include "lists/qalarmsystemzonesview.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace alarmkit;

namespace {

QStringList column(QTreeWidget* tree, int col)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(col);
    return out;
}

QStringList objects(QAlarmSystemListView* view)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        out << view->rowObject(i);
    return out;
}

class AlarmListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int n : { 0, 2, 5 })
            bench.provide(zoneName(n));
        for (int n : { 0, 1, 2 })
            bench.provide(sensorName(n));
        // Boiler and Door in "Hall", Window in "Store".
        bench.sensor(sensorName(0))->setZone(zoneName(0));
        bench.sensor(sensorName(1))->setZone(zoneName(2));
        bench.sensor(sensorName(2))->setZone(zoneName(0));
        bench.hux.gui.runPending();
        bench.select(QStringLiteral("panel"));
    }
    // Shows the widget so that rows have geometry for the mouse.
    template <class View> void showView(View& view)
    {
        view.resize(500, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint rowCenter(QTreeWidget* tree, int row)
    {
        return tree->visualItemRect(tree->topLevelItem(row)).center();
    }

    Bench bench;
};

} // namespace

TEST_F(AlarmListsTest, ZonesGiveRowsInItemOrderWithTheirNamesAndStates)
{
    QAlarmSystemZonesView view;
    EXPECT_FALSE(view.isEnabled()) << "disabled until set up";
    view.setup(&bench.hux);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(view.headerItem()->text(0), "Name");
    EXPECT_EQ(view.headerItem()->text(1), "State");
    EXPECT_EQ(view.headerItem()->text(2), "Alarm");
    EXPECT_EQ(objects(&view), QStringList({ zoneName(0), zoneName(2), zoneName(5) }));
    EXPECT_EQ(column(&view, 0), QStringList({ "Hall", "Store", "Attic" }));
    EXPECT_EQ(column(&view, 1), QStringList({ "Zone disarmed", "Zone disarmed", "Zone disarmed" }));
    EXPECT_EQ(column(&view, 2), QStringList({ "No alarm", "No alarm", "No alarm" }));
    EXPECT_EQ(view.topLevelItem(1)->type(), 0);
}

TEST_F(AlarmListsTest, AStateNotificationRewritesOnlyItsRowOnTheGuiQueue)
{
    QAlarmSystemZonesView zones;
    zones.setup(&bench.hux);
    QAlarmSystemSensorsView sensors;
    sensors.setup(&bench.hux);
    QTreeWidgetItem* store = zones.topLevelItem(1);
    bench.zone(zoneName(2))->setZoneState(1);
    bench.zone(zoneName(2))->setAlarmState(3);
    bench.sensor(sensorName(1))->setSensorState(5);
    EXPECT_EQ(store->text(1), "Zone disarmed") << "queued to the GUI thread, not run yet";
    bench.hux.gui.runPending();
    EXPECT_EQ(zones.topLevelItem(1), store) << "no row is rebuilt";
    EXPECT_EQ(column(&zones, 1), QStringList({ "Zone disarmed", "Zone armed", "Zone disarmed" }));
    EXPECT_EQ(column(&zones, 2), QStringList({ "No alarm", "Alarm!", "No alarm" }));
    EXPECT_EQ(column(&sensors, 1), QStringList({ "Sensor ok", "Sensor alarm!", "Sensor ok" }));
    EXPECT_EQ(column(&sensors, 0), QStringList({ "Boiler", "Window", "Door" }));
}

TEST_F(AlarmListsTest, NotificationsQueuedBeforeARebuildChangeNothing)
{
    QAlarmSystemZonesView zones;
    zones.setup(&bench.hux);
    QAlarmSystemSensorsView sensors;
    sensors.setup(&bench.hux);
    const quint32 before = zones.generation();
    // Queued for the old rows: "Store" is row 1 now.
    bench.zone(zoneName(2))->setZoneState(1);
    bench.sensor(sensorName(1))->setSensorState(5);
    // The device changes: "Hall" goes, so "Store" becomes row 0 of the new list.
    bench.loadSchema(QStringLiteral("panel"), Bench::schema(QStringLiteral("001001"), QStringLiteral("011")));
    zones.resetZonesList();
    sensors.resetSensorsList();
    EXPECT_EQ(zones.generation(), before + 1);
    // Reading the objects now shows their present state; the queued tasks must not touch rows.
    bench.zone(zoneName(2))->setZoneState(1);
    zones.topLevelItem(0)->setText(1, "untouched");
    sensors.topLevelItem(0)->setText(1, "untouched");
    bench.hux.gui.runPending();
    EXPECT_EQ(column(&zones, 0), QStringList({ "Store", "Attic" }));
    EXPECT_EQ(column(&zones, 1), QStringList({ "untouched", "Zone disarmed" }))
        << "the old row 1 notification must not land on the new row 1 (Attic), nor row 0";
    EXPECT_EQ(column(&sensors, 1), QStringList({ "untouched", "Sensor ok" }));

    // "Refresh" in the context menu rebuilds the same way.
    QStringList entries;
    zones.setMenuRunner([&](QMenu* menu, const QPoint&) {
        for (QAction* a : menu->actions())
            entries << a->text();
        menu->actions().value(0)->trigger();
    });
    bench.zone(zoneName(5))->setAlarmState(4);
    zones.showContextMenu(QPoint(1, 1));
    EXPECT_EQ(entries, QStringList({ "Refresh" }));
    EXPECT_EQ(zones.generation(), before + 2);
    EXPECT_EQ(column(&zones, 2), QStringList({ "No alarm", "Fire alarm!" })) << "read afresh";
    zones.topLevelItem(1)->setText(2, "untouched");
    bench.hux.gui.runPending();
    EXPECT_EQ(zones.topLevelItem(1)->text(2), "untouched");
}

TEST_F(AlarmListsTest, NoDeviceOrAnUnknownOneGivesAnEmptyListWithoutAMessage)
{
    QAlarmSystemZonesView zones;
    QAlarmSystemSensorsView sensors;
    bench.select(QString());
    QAssertCapture asserts;
    zones.setup(&bench.hux);
    sensors.setup(&bench.hux);
    EXPECT_EQ(zones.topLevelItemCount(), 0);
    EXPECT_EQ(sensors.topLevelItemCount(), 0);
    bench.select(QStringLiteral("panel"));
    EXPECT_EQ(zones.topLevelItemCount(), 3) << "follows the current device";
    EXPECT_EQ(sensors.topLevelItemCount(), 3);
    bench.select(QStringLiteral("nosuch"));
    EXPECT_EQ(zones.topLevelItemCount(), 0);
    EXPECT_EQ(sensors.topLevelItemCount(), 0);
    EXPECT_TRUE(asserts.texts().isEmpty()) << asserts.texts().join("\n").toStdString();
}

TEST_F(AlarmListsTest, PressingAZoneNarrowsTheSensorsAndAnythingElseRestoresThem)
{
    QAlarmSystemItemsView items(&bench.hux, QStringLiteral("AlarmSystemItemsView"), nullptr, nullptr, {}, nullptr);
    showView(items);
    QAlarmSystemZonesView* zones = items.zonesView();
    QAlarmSystemSensorsView* sensors = items.sensorsView();
    // A sensor the panel has reported no zone for yet.
    bench.sensor(sensorName(2))->setZone(QString());
    sensors->resetSensorsList();
    QSignalSpy selected(zones, &QAlarmSystemZonesView::zoneSelected);
    EXPECT_EQ(column(sensors, 0), QStringList({ "Boiler", "Window", "Door" }));

    QTest::mousePress(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 0));
    QTest::mouseRelease(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 0));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().value(0).toString(), zoneName(0));
    EXPECT_EQ(column(sensors, 0), QStringList({ "Boiler" })) << "only Hall's; Door has no zone";
    const quint32 generation = sensors->generation();

    QTest::mousePress(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 0));
    QTest::mouseRelease(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 0));
    EXPECT_EQ(sensors->generation(), generation) << "the same zone again does not rebuild";

    QTest::mousePress(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 1));
    QTest::mouseRelease(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 1));
    EXPECT_EQ(column(sensors, 0), QStringList({ "Window" }));

    struct Press
    {
        const char* what;
        Qt::MouseButton button;
        bool onRow;
    };
    for (const Press& p : { Press { "right button on a row", Qt::RightButton, true },
             Press { "left button on empty space", Qt::LeftButton, false } }) {
        SCOPED_TRACE(p.what);
        QTest::mousePress(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 1));
        QTest::mouseRelease(zones->viewport(), Qt::LeftButton, {}, rowCenter(zones, 1));
        ASSERT_EQ(column(sensors, 0), QStringList({ "Window" }));
        selected.clear();
        // A right press also opens the context menu: closed at once here.
        zones->setMenuRunner([](QMenu*, const QPoint&) {});
        const QRect last = zones->visualItemRect(zones->topLevelItem(2));
        ASSERT_LT(last.bottom() + 5, zones->viewport()->height());
        const QPoint at = p.onRow ? rowCenter(zones, 1) : QPoint(5, last.bottom() + 5);
        QTest::mousePress(zones->viewport(), p.button, {}, at);
        QTest::mouseRelease(zones->viewport(), p.button, {}, at);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.takeFirst().value(0).toString(), QString());
        EXPECT_EQ(column(sensors, 0), QStringList({ "Boiler", "Window", "Door" }));
    }
}

TEST_F(AlarmListsTest, ADoubleClickOpensTheRowsZoneOrSensorAction)
{
    QAlarmSystemItemsView items(&bench.hux, QStringLiteral("AlarmSystemItemsView"), nullptr, nullptr, {}, nullptr);
    showView(items);
    QStringList triggered;
    const auto record = [&](QAction* action) {
        if (auto* zone = qobject_cast<QAlarmSystemZoneAction*>(action))
            triggered << QStringLiteral("zone ") + zone->text();
        else if (auto* sensor = qobject_cast<QAlarmSystemSensorAction*>(action))
            triggered << QStringLiteral("sensor ") + sensor->text();
        else
            triggered << QStringLiteral("other");
    };
    items.zonesView()->setActionRunner(record);
    items.sensorsView()->setActionRunner(record);
    QTest::mouseDClick(items.zonesView()->viewport(), Qt::LeftButton, {}, rowCenter(items.zonesView(), 1));
    QTest::mouseDClick(items.sensorsView()->viewport(), Qt::LeftButton, {}, rowCenter(items.sensorsView(), 0));
    QTest::mouseDClick(items.sensorsView()->viewport(), Qt::RightButton, {}, rowCenter(items.sensorsView(), 0));
    ASSERT_EQ(triggered.size(), 2) << triggered.join(", ").toStdString();
    EXPECT_TRUE(triggered[0].startsWith("zone ")) << triggered[0].toStdString();
    EXPECT_TRUE(triggered[1].startsWith("sensor ")) << triggered[1].toStdString();
    // Before setup nothing happens.
    QAlarmSystemZonesView loose;
    loose.resize(200, 100);
    loose.setActionRunner(record);
    QTest::mouseDClick(loose.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered.size(), 2);
}

TEST_F(AlarmListsTest, TheStateViewSaysWhyItsTableIsEmpty)
{
    bench.select(QString());
    QAlarmSystemItemsView view(&bench.hux, QStringLiteral("AlarmSystemItemsView"), nullptr, nullptr, {}, nullptr);
    showView(view);
    QLabel* info = view.infoLabel();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible()) << "no server chosen";
    EXPECT_TRUE(info->text().startsWith("Select a server with an alarm system")) << info->text().toStdString();
    EXPECT_TRUE(info->text().contains("\"Servers\" panel"));
    bench.select(QStringLiteral("panel"));
    EXPECT_FALSE(info->isVisible()) << "the zones are there";
    bench.select(QStringLiteral("nosuch"));
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->text().startsWith("The current server offers no alarm system zones."))
        << info->text().toStdString();
}

TEST_F(AlarmListsTest, TwoStateViewsWorkIndependentlyAndAnyNameGivesTheView)
{
    QAlarmSystemItemsView first(&bench.hux, QStringLiteral("AlarmSystemItemsView"), nullptr, nullptr, {}, nullptr);
    QAlarmSystemItemsView second(
        &bench.hux, QStringLiteral("AlarmSystemItemsView.whatever..x"), nullptr, nullptr, {}, nullptr);
    showView(first);
    showView(second);
    EXPECT_EQ(first.objectName(), "QAlarmSystemItemsView");
    EXPECT_EQ(first.windowTitle(), "Form");
    EXPECT_EQ(first.findChild<QGroupBox*>("zonesGroupBox")->title(), "Zones");
    EXPECT_EQ(first.findChild<QGroupBox*>("sensorsGroupBox")->title(), "Sensors");
    EXPECT_EQ(first.zonesView()->objectName(), "zonesWidget");
    EXPECT_EQ(first.sensorsView()->objectName(), "sensorsWidget");
    EXPECT_EQ(first.zonesView()->indentation(), 0);
    QTest::mousePress(first.zonesView()->viewport(), Qt::LeftButton, {}, rowCenter(first.zonesView(), 1));
    EXPECT_EQ(first.sensorsView()->zone(), zoneName(2));
    EXPECT_EQ(second.sensorsView()->zone(), QString());
    EXPECT_EQ(second.sensorsView()->topLevelItemCount(), 3);
}

TEST_F(AlarmListsTest, TitlesFromThePanelAreShownAsText)
{
    bench.loadSchema(QStringLiteral("panel"),
        Bench::schema(QStringLiteral("1"), QStringLiteral("0001"), QStringLiteral("<item number=\"3\" name=\"&lt;b&gt;x\"/>")));
    bench.provide(sensorName(3));
    QAlarmSystemSensorsView sensors;
    sensors.setup(&bench.hux);
    ASSERT_EQ(sensors.topLevelItemCount(), 1);
    // Tree items never interpret markup; the cell holds the characters.
    EXPECT_EQ(sensors.topLevelItem(0)->text(0), "<b>x");
}
