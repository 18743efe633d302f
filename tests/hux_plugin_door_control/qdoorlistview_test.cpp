// The door list over the engine's real door objects of the current device.
#include "qdoorlistview.h"

#include "doorkit.h"
#include "qhuxplugindoorcontrol.h"
#include "texts/qstatetexts.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using namespace doorkit;

namespace {

class DoorListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.currentItem.setDevice(QStringLiteral("acs"));
        plugin.initialize(QString(), &bench.hux);
    }
    std::unique_ptr<QDoorListView> makeView(const QContextData& context = QContextData())
    {
        return std::make_unique<QDoorListView>(&bench.hux, QStringLiteral("DoorListView"), nullptr, nullptr,
            context, nullptr);
    }
    QStringList row(QDoorListView& view, int n)
    {
        QStringList cells;
        QTreeWidgetItem* item = view.tree()->topLevelItem(n);
        if (!item)
            return cells;
        for (int c = 0; c < 5; ++c)
            cells << item->text(c);
        return cells;
    }
    QStringList icons(QDoorListView& view, int n)
    {
        QTreeWidgetItem* item = view.tree()->topLevelItem(n);
        QStringList names;
        for (int c = 2; c < 5; ++c)
            names << bench.hux.iconManager.nameOf(item->icon(c));
        return names;
    }

    DoorBench bench;
    QHuxPluginDoorControl plugin;
};

} // namespace

TEST_F(DoorListViewTest, ListsTheDoorsOfTheCurrentDeviceWithTheirStatesAndIcons)
{
    const QIfPtr<QDoor> door = bench.door(0);
    auto view = makeView();
    EXPECT_EQ(view->objectName(), "QDoorListView");
    EXPECT_EQ(view->windowTitle(), "Door list");
    ASSERT_EQ(view->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(row(*view, 0),
        QStringList({ "Front <door>", "Unknown mode", "No alarm", "Unknown physical state", "No access request" }));
    EXPECT_EQ(view->tree()->topLevelItem(0)->data(0, Qt::UserRole).toString(), doorName(0));
    EXPECT_EQ(row(*view, 1)[0], "Back");

    struct Case
    {
        int alarm;
        int physical;
        int access;
        QStringList icons; // bell, door, key
    };
    const Case cases[] = {
        { 11, 21, 40, { "bell_red", "door_red", "key_green" } }, // forced open whatever the physical state
        { 11, 22, 41, { "bell_red", "door_red", "key_green" } },
        { 12, 21, 42, { "bell_red", "door_yellow", "key_yellow" } },
        { 10, 21, 43, { "bell_gray", "door_green", "key_red" } },
        { 10, 23, 44, { "bell_red", "door_gray", "key_gray" } },
        { 10, 22, 47, { "bell_gray", "door_gray", "key_gray" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("alarm %1 physical %2 access %3").arg(c.alarm).arg(c.physical).arg(c.access).toStdString());
        door->setAlarmState(c.alarm);
        door->setPhysicalState(c.physical);
        door->setLastAccessState(c.access);
        EXPECT_EQ(icons(*view, 0), c.icons);
        EXPECT_EQ(row(*view, 0)[2], doorStateText(c.alarm));
        EXPECT_EQ(row(*view, 0)[3], doorStateText(c.physical));
        EXPECT_EQ(row(*view, 0)[4], doorStateText(c.access));
    }

    // Another device: its doors; an unknown one: an empty list.
    bench.hux.currentItem.setDevice(QStringLiteral("nowhere"));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    bench.hux.currentItem.setDevice(QString());
    EXPECT_EQ(view->tree()->topLevelItemCount(), 0);
    bench.hux.currentItem.setDevice(QStringLiteral("acs"));
    EXPECT_EQ(view->tree()->topLevelItemCount(), 2);
}

TEST_F(DoorListViewTest, AChangeTouchesOnlyItsColumnAndTheSameListDoesNotRebuild)
{
    const QIfPtr<QDoor> door = bench.door(1);
    auto view = makeView();
    QTreeWidgetItem* item = view->tree()->topLevelItem(1);
    view->tree()->setCurrentItem(item);
    for (int c : { 0, 2, 3, 4 })
        item->setText(c, QStringLiteral("kept"));
    door->setMode(4);
    EXPECT_EQ(row(*view, 1), QStringList({ "kept", "Blocked", "kept", "kept", "kept" }));
    door->setAlarmState(11);
    EXPECT_EQ(row(*view, 1), QStringList({ "kept", "Blocked", "Door forced open", "kept", "kept" }));
    EXPECT_EQ(icons(*view, 1), QStringList({ "bell_red", "door_red", "key_gray" }));

    // The device changes without changing its doors: the rows stay (and the selection), but a renamed
    // door shows its new name.
    bench.loadSchema(QStringLiteral("acs"), DoorBench::schema().replace("\"Back\"", "\"Yard\""));
    EXPECT_EQ(view->tree()->topLevelItem(1), item);
    EXPECT_EQ(view->tree()->currentItem(), item);
    EXPECT_EQ(row(*view, 1), QStringList({ "Yard", "Blocked", "Door forced open", "kept", "kept" }));

    // A door more: rebuilt in the device's order.
    bench.loadSchema(QStringLiteral("acs"),
        DoorBench::schema().replace("liveMask=\"11\"", "liveMask=\"111\"").replace("</type>",
            "<item number=\"2\" name=\"Garage\"/></type>"));
    ASSERT_EQ(view->tree()->topLevelItemCount(), 3);
    EXPECT_EQ(row(*view, 2)[0], "Garage");
    EXPECT_EQ(row(*view, 1)[2], "Door forced open");
}

TEST_F(DoorListViewTest, PressesDragForTheAdministratorAndOpenTheModeMenuWithTheRightButton)
{
    bench.provide(0);
    const QIfPtr<QDoor> door = bench.door(0);
    door->setSupportedActions({ 1, 2 });
    door->setMode(1);
    auto view = makeView();
    QTreeWidgetItem* item = view->tree()->topLevelItem(0);
    QStringList drags;
    view->setDragRunner([&](QDrag* drag) { drags << drag->mimeData()->text(); });
    Qt::MouseButtons held = Qt::LeftButton;
    view->setMouseButtons([&] { return held; });

    view->onItemPressed(item, 0);
    EXPECT_TRUE(drags.isEmpty()) << "no administrator";
    logInAdmin(bench.hux.adminManager);
    view->onItemPressed(item, 0);
    EXPECT_EQ(drags, QStringList({ doorName(0) }));
    held = Qt::LeftButton | Qt::RightButton;
    view->onItemPressed(item, 0);
    EXPECT_EQ(drags.size(), 1) << "not the left button alone";

    PopupCloser popups;
    held = Qt::RightButton;
    view->onItemPressed(item, 0);
    ASSERT_EQ(popups.menus.size(), 1);
    EXPECT_EQ(popups.menus[0], QStringList({ "Locked", "-", "Unlocked" }));

    // "configOnly": nothing at all.
    auto config = makeView({ { QStringLiteral("configOnly"), true } });
    config->setDragRunner([&](QDrag* drag) { drags << drag->mimeData()->text(); });
    config->setMouseButtons([&] { return held; });
    config->onItemPressed(config->tree()->topLevelItem(0), 0);
    held = Qt::LeftButton;
    config->onItemPressed(config->tree()->topLevelItem(0), 0);
    EXPECT_EQ(popups.menus.size(), 1);
    EXPECT_EQ(drags.size(), 1);
}

TEST_F(DoorListViewTest, ADoubleClickShowsTheLayoutElseTheCameraElseNothing)
{
    const QString camera = QStringLiteral("video..live..0..acs..0");
    bench.link(0, camera, QStringLiteral("Entrance"));
    bench.link(1, camera);
    auto view = makeView({ { QStringLiteral("window"), QStringLiteral("window.n2") } });
    view->onItemDoubleClicked(view->tree()->topLevelItem(0), 0);
    view->onItemDoubleClicked(view->tree()->topLevelItem(1), 0);
    EXPECT_EQ(bench.hux.windowManager.shown, QStringList({ "window.n2: Entrance", "window.n2: " + camera }));

    // Neither linked: nothing; the view's own window empty: the current one.
    bench.link(1, QString());
    auto plain = makeView();
    bench.hux.windowManager.shown.clear();
    plain->onItemDoubleClicked(plain->tree()->topLevelItem(1), 0);
    plain->onItemDoubleClicked(plain->tree()->topLevelItem(0), 0);
    EXPECT_EQ(bench.hux.windowManager.shown, QStringList({ "window.n1: Entrance" }));

    auto config = makeView({ { QStringLiteral("configOnly"), true } });
    config->onItemDoubleClicked(config->tree()->topLevelItem(0), 0);
    EXPECT_EQ(bench.hux.windowManager.shown.size(), 1);
}

TEST_F(DoorListViewTest, APeersSnapshotWithStatesOutOfRangeShowsUnknownStatesOnItsDoorOnly)
{
    const QIfPtr<QDoor> door = bench.door(0);
    const QIfPtr<QDoor> other = bench.door(1);
    other->setMode(1);
    other->setPhysicalState(22);
    auto view = makeView();
    const QStringList otherRow = row(*view, 1);
    const QStringList otherIcons = icons(*view, 1);

    // As the provider posts it on the door's object.
    IfDoorChangedNotify* raw = nullptr;
    ASSERT_TRUE(bench.messages.create(&raw) && raw);
    const QIfPtr<IfDoorChangedNotify> snapshot = QIfPtr<IfDoorChangedNotify>::adopt(raw);
    snapshot->data().name = QStringLiteral("<i>Intruder</i>");
    snapshot->data().alarmState = 99;
    snapshot->data().mode = -4;
    snapshot->data().lastAccessState = 1000;
    snapshot->data().physicalState = 7;
    snapshot->data().supportedActions = { 42, -1 };
    EXPECT_FALSE(door->post(snapshot.get())) << "taken in by the door";
    EXPECT_EQ(row(*view, 0), QStringList({ "Front <door>", "", "", "", "" }));
    EXPECT_EQ(icons(*view, 0), QStringList({ "bell_red", "door_gray", "key_gray" }));
    EXPECT_EQ(row(*view, 1), otherRow);
    EXPECT_EQ(icons(*view, 1), otherIcons);
}
