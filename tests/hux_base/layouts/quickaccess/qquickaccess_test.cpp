// Quick access as the GUI root makes it: the manager published among its plugins, the action that
// opens an item, the stored delay across two starts, and the window and layout lists.
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "interfaces/audioplayerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "services/qcurrentitem.h"
#include "devices/qdevicemanager.h"
#include "services/qactionmanager.h"
#include "actions/qbuiltinactions.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "app/qpluginmanager.h"
#include "files/qsystemreport.h"
#include "layouts/quickaccess/qquickaccessitems.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "windows/qwindowmanager.h"
#include "windows/qwindowsettings.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

class QuickAccessTest : public ::testing::Test
{
protected:
    void makeRoot()
    {
        QMainApplicationWindow::setGeometryDelays(0, 0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    }
    void TearDown() override
    {
        hux.reset();
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    QQuickAccessManager* manager() const
    {
        return qobject_cast<QQuickAccessManager*>(hux->pluginManager()->object(QStringLiteral("QuickAccessManager")));
    }
    QString openWindow()
    {
        QWindowSettingsList one;
        one.setWindowCount(1, 1, 0);
        if (!hux->windowManager()->setStartupWindows(one))
            return QString();
        hux->windowManager()->openStartupWindows();
        const QStringList names = hux->windowManager()->windows();
        if (names.isEmpty())
            return QString();
        hux->windowManager()->setCurrent(names.first());
        return names.first();
    }
    void storeDelay(const QVariant& value)
    {
        LocalSettingsInterface* group = hux->settings()->localSettings(QStringLiteral("quickAccessDialog"));
        ASSERT_TRUE(group);
        group->setValue(QStringLiteral("delay"), value);
        delete group;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(QuickAccessTest, TheRootPublishesTheManagerWithItsItems)
{
    makeRoot();
    QQuickAccessManager* quick = manager();
    ASSERT_TRUE(quick);
    QStringList ids = quick->items();
    ids.sort();
    EXPECT_EQ(ids, QStringList({ "cameras", "layouts", "monitors", "quickcurrent", "quickcurrentaudio", "quickcurrentcamera",
                        "quickcurrentdevice", "quickcurrenttab", "quickinputs", "quickoutputs", "quickrecallpreset",
                        "quicksavepreset", "quickshowcamera" }));
    // A null item or a taken id is refused and the caller keeps the item.
    EXPECT_FALSE(quick->addItem(QStringLiteral("extra"), nullptr));
    QQuickAccessItemMonitors spare(hux.get());
    EXPECT_FALSE(quick->addItem(QStringLiteral("monitors"), &spare));
    EXPECT_NE(quick->item(QStringLiteral("monitors")), &spare);
    EXPECT_EQ(quick->item(QStringLiteral("nothing")), nullptr);

    QSignalSpy edits(quick, &QQuickAccessManager::startEdit);
    quick->startEditFor(QStringLiteral("nothing"));
    EXPECT_EQ(edits.count(), 0) << "an unregistered id opens nothing";
    quick->startEditFor(QStringLiteral("layouts"));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), "layouts");
}

TEST_F(QuickAccessTest, TheDelayIsStoredAndAnnouncedAtTheNextStart)
{
    makeRoot();
    struct Case {
        const char* name;
        QVariant stored; // invalid: nothing stored
        int delay;
        bool announced;
    };
    const Case cases[] = {
        { "nothing stored", QVariant(), 1000, false },
        { "not a number", QVariant(QStringLiteral("soon")), 1000, false },
        { "zero", QVariant(0), 1000, false },
        { "a stored delay", QVariant(700), 700, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid())
            storeDelay(c.stored);
        QQuickAccessManager fresh(nullptr, hux.get());
        QSignalSpy changes(&fresh, &QQuickAccessManager::delayChanged);
        fresh.init();
        EXPECT_EQ(fresh.delay(), c.delay);
        ASSERT_EQ(changes.count(), c.announced ? 1 : 0);
        if (c.announced) {
            EXPECT_EQ(changes.at(0).at(0).toInt(), c.delay);
        }
    }

    // Set once, then read by the next start of the program.
    QSignalSpy changes(manager(), &QQuickAccessManager::delayChanged);
    manager()->setDelay(1250);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1250);
    hux.reset();
    makeRoot();
    QQuickAccessManager restarted(nullptr, hux.get());
    QSignalSpy again(&restarted, &QQuickAccessManager::delayChanged);
    restarted.init();
    EXPECT_EQ(restarted.delay(), 1250);
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(manager()->delay(), 1250) << "the root's own manager read it at start-up";
}

TEST_F(QuickAccessTest, TheActionOpensItsItemAndAnUnknownOneStaysInert)
{
    const struct {
        const char* name;
        const char* id;
    } names[] = {
        { "QuickAccessAction.layouts", "layouts" },
        { "QuickAccessAction.quickcurrenttab.more", "quickcurrenttab" },
        { "QuickAccessAction", "" },
        { "QuickAccessAction.", "" },
        { "", "" },
    };
    for (const auto& n : names)
        EXPECT_EQ(QQuickAccessAction::itemIdOf(QString::fromLatin1(n.name)), QString::fromLatin1(n.id)) << n.name;

    makeRoot();
    QSignalSpy edits(manager(), &QQuickAccessManager::startEdit);
    std::unique_ptr<QAction> tabs(hux->actionManager()->createAction(nullptr, "QuickAccessAction.quickcurrenttab", {}));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->text(), "Set current tab");
    tabs->trigger();
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), "quickcurrenttab");

    std::unique_ptr<QAction> unknown(hux->actionManager()->createAction(nullptr, "QuickAccessAction.nothing", {}));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->text().isEmpty());
    EXPECT_TRUE(unknown->icon().isNull());
    unknown->trigger();
    EXPECT_EQ(edits.count(), 1) << "an action without an item opens nothing";

    // The factory's catalogue offers one action per item.
    for (const QBuiltInActionRow& row : QHux::builtInActions()) {
        if (QLatin1String(row.name) != QLatin1String("QuickAccessAction"))
            continue;
        std::unique_ptr<ActionFactoryInterface> factory(QBuiltInActions::makeFactory(hux.get(), row));
        ASSERT_TRUE(factory);
        QDomDocument doc;
        QDomElement category = doc.createElement("category");
        factory->appendGroupActions(category);
        QStringList objects;
        for (QDomElement e = category.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            objects << e.attribute("object") + "=" + e.attribute("text");
        EXPECT_EQ(objects, QStringList({ "QuickAccessAction.cameras=Show camera from current device",
                               "QuickAccessAction.layouts=Set current layout", "QuickAccessAction.monitors=Show window",
                               "QuickAccessAction.quickcurrent=Set current window",
                               "QuickAccessAction.quickcurrentaudio=Set audio channel",
                               "QuickAccessAction.quickcurrentcamera=Set current camera",
                               "QuickAccessAction.quickcurrentdevice=Set current device",
                               "QuickAccessAction.quickcurrenttab=Set current tab",
                               "QuickAccessAction.quickinputs=Commit input", "QuickAccessAction.quickoutputs=Set output",
                               "QuickAccessAction.quickrecallpreset=Recall preset",
                               "QuickAccessAction.quicksavepreset=Save preset",
                               "QuickAccessAction.quickshowcamera=Show camera" }));
    }
}

TEST_F(QuickAccessTest, WindowItemsListTheWindowsAndRefuseIndexesOutsideThem)
{
    makeRoot();
    const QString name = openWindow();
    ASSERT_FALSE(name.isEmpty());
    MainApplicationWindowInterface* window = hux->windowManager()->window(name);
    ASSERT_TRUE(window);

    QQuickAccessItemMonitors monitors(hux.get());
    QDomDocument doc;
    QDomElement list = doc.createElement("item");
    monitors.writeEntries(list);
    ASSERT_EQ(list.childNodes().count(), 1);
    EXPECT_EQ(list.firstChildElement().attribute("object"), name);
    EXPECT_EQ(list.firstChildElement().attribute("text"), window->title());

    for (int index : { -1, 1, 100 })
        EXPECT_FALSE(monitors.execute(index)) << index;
    EXPECT_FALSE(window->isMinimized());
    ASSERT_TRUE(monitors.execute(0));
    EXPECT_TRUE(window->isMinimized()) << "a shown window is minimised";
    ASSERT_TRUE(monitors.execute(0));
    EXPECT_FALSE(window->isMinimized()) << "a minimised window is brought back";

    QQuickAccessItemCurrentWindow current(hux.get());
    hux->windowManager()->setCurrent(QString());
    EXPECT_FALSE(current.execute(1));
    EXPECT_FALSE(current.execute(-1));
    ASSERT_TRUE(current.execute(0));
    EXPECT_EQ(hux->windowManager()->current(), name);

    // The window has no tabs: nothing is listed and no index runs.
    QQuickAccessItemCurrentTab tabs(hux.get());
    QDomElement tabList = doc.createElement("item");
    tabs.writeEntries(tabList);
    EXPECT_EQ(tabList.childNodes().count(), 0);
    EXPECT_FALSE(tabs.execute(0));
}

TEST(QuickAccessLayouts, TheDevicesGroupIsWrittenFlatSoEveryNumberRunsItsOwnRow)
{
    QDomDocument tree;
    ASSERT_TRUE(tree.setContent(QStringLiteral(
        "<item object='group.root'>"
        "  <item object='layoutGroup.kols.1'>"
        "    <item object='layout.grid2x2c4.a' text='A'/>"
        "    <item object='layoutGroup.group.7' text='Nested'>"
        "      <item object='layout.grid1x2c2.b' text='B'/>"
        "      <item object='layout.grid1x2c2.c' text='C'/>"
        "    </item>"
        "    <item object='layout.grid2x2c4.d' text='D'/>"
        "  </item>"
        "  <item object='layoutGroup.kols.2'><item object='layout.grid2x2c4.e' text='E'/></item>"
        "</item>")));
    const QDomElement root = tree.documentElement();
    struct Case {
        const char* device;
        QStringList ids;
    };
    const Case cases[] = {
        { "kols.1", { "layout.grid2x2c4.a", "layoutGroup.group.7", "layout.grid1x2c2.b", "layout.grid1x2c2.c",
                        "layout.grid2x2c4.d" } },
        { "kols.2", { "layout.grid2x2c4.e" } },
        { "group.7", { "layout.grid1x2c2.b", "layout.grid1x2c2.c" } },
        { "kols.9", {} },
        { "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        QDomDocument out;
        QDomElement parent = out.createElement("item");
        const QStringList ids = QQuickAccessItemLayouts::writeGroup(root, QString::fromLatin1(c.device), parent);
        EXPECT_EQ(ids, c.ids);
        // One entry per id, none with children, so the list a reader builds from the entries and
        // their children has exactly these rows in this order.
        QStringList rows;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            EXPECT_FALSE(e.hasChildNodes()) << e.attribute("object").toStdString();
            rows << e.attribute("object");
        }
        EXPECT_EQ(rows, c.ids);
    }
    // An entry is the layout's "object", "text" and "icon"; the catalogue's other attributes stay.
    QDomDocument catalogue;
    ASSERT_TRUE(catalogue.setContent(QStringLiteral("<item object='layoutGroup.kols.1'><item text='A' "
                                                    "object='layout.grid2x2c4.a' type='grid2x2c4' "
                                                    "icon='star' time='7'/></item>")));
    QDomDocument out;
    QDomElement parent = out.createElement("item");
    QQuickAccessItemLayouts::writeGroup(catalogue.documentElement(), "kols.1", parent);
    ASSERT_EQ(parent.childNodes().count(), 1);
    const QDomElement written = parent.firstChildElement();
    EXPECT_EQ(written.attributes().count(), 3);
    EXPECT_EQ(written.attribute("object"), "layout.grid2x2c4.a");
    EXPECT_EQ(written.attribute("text"), "A");
    EXPECT_EQ(written.attribute("icon"), "star");

    // Written into a list inside the group itself, the walk does not meet what it wrote.
    QDomDocument same = tree.cloneNode(true).toDocument();
    QDomElement inside = same.createElement("list");
    findObjectElement(same.documentElement(), "layoutGroup.kols.1").appendChild(inside);
    EXPECT_EQ(QQuickAccessItemLayouts::writeGroup(same.documentElement(), "kols.1", inside), cases[0].ids);
    EXPECT_EQ(inside.childNodes().count(), cases[0].ids.size());
}

namespace {

class ChannelHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
};

} // namespace

TEST(QuickAccessChannels, TheCurrentDevicesChannelsOfOneTypeInOrderAndOnlyThoseRun)
{
    QFakeClockScheduler clock;
    QDeviceManager devices { &clock, nullptr, nullptr };
    FakeApp app;
    app.setDevices(&devices);
    ChannelHux hux;
    hux.coreApp = &app;
    QCurrentItem current { &hux, nullptr };
    hux.currentItem = &current;
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        QBitArray video(6);
        for (int bit : { 1, 4, 5 }) {
            video.setBit(bit);
            device->setItemName(QStringLiteral("video"), bit, QStringLiteral("Cam %1").arg(bit));
        }
        device->setMask(QStringLiteral("video"), video, 1, -1);
        QBitArray audio(3);
        audio.setBit(2);
        device->setMask(QStringLiteral("audio"), audio, 1, -1);
    }
    QQuickAccessItemCurrentCamera cameras(&hux);
    QQuickAccessItemCurrentAudio sound(&hux);
    QDomDocument doc;

    // No current device: nothing listed, nothing runs.
    QDomElement none = doc.createElement("item");
    cameras.writeEntries(none);
    EXPECT_EQ(none.childNodes().count(), 0);
    EXPECT_FALSE(cameras.execute(0));

    current.setDevice(QStringLiteral("kols.1"));
    QDomElement list = doc.createElement("item");
    cameras.writeEntries(list);
    QStringList rows;
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        EXPECT_EQ(e.attribute("icon"), e.attribute("object"));
        rows << e.attribute("object") + "=" + e.attribute("text");
    }
    EXPECT_EQ(rows, QStringList({ "video..live..0..kols.1..1=Cam 1", "video..live..0..kols.1..4=Cam 4",
                        "video..live..0..kols.1..5=Cam 5" }));
    for (int index : { -1, 3 })
        EXPECT_FALSE(cameras.execute(index)) << index;
    EXPECT_TRUE(current.videoChannel().isEmpty());
    ASSERT_TRUE(cameras.execute(1));
    EXPECT_EQ(current.videoChannel(), "video..live..0..kols.1..4") << "entry 2 is the second listed camera";

    // A device that went away: the next list is empty and the old numbers no longer run.
    current.setDevice(QStringLiteral("kols.9"));
    QDomElement gone = doc.createElement("item");
    cameras.writeEntries(gone);
    EXPECT_EQ(gone.childNodes().count(), 0);
    EXPECT_FALSE(cameras.execute(0));

    // The audio list without a player lists the channel and refuses to run it.
    current.setDevice(QStringLiteral("kols.1"));
    QDomElement audioList = doc.createElement("item");
    sound.writeEntries(audioList);
    ASSERT_EQ(audioList.childNodes().count(), 1);
    EXPECT_EQ(audioList.firstChildElement().attribute("object"), "audio..live..0..kols.1..2");
    EXPECT_FALSE(sound.execute(0));
}
