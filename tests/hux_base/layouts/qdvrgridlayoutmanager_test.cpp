// The layout catalogue and its device layouts over the engine's real device manager and the real
// settings manager: the "DVRs" tree, generated pages, "All cameras", stored lists and the reasons.
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedvrcontroller.h"
#include "fakehux.h"
#include "fakelog.h"
#include "fakevideochannel.h"
#include "fakeclockscheduler.h"
#include "guitestkit.h"
#include "catalogueconnection.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "noplugins.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "devices/qdevicemanager.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qdvrgridlayoutmanagerplugin.h"
#include "layouts/qgridlayoutsettings.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

// Channels with a stream count where the test made one; other names are not found.
class Channels : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (const QIfPtr<FakeVideoChannel> channel = channels.value(name))
            return channel->queryInterface(iid, out);
        return false;
    }
    QHash<QString, QIfPtr<FakeVideoChannel>> channels;
};

class CatalogueHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    ConnectionManagerInterface* connection() override { return connectionManager; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    ConnectionManagerInterface* connectionManager = nullptr;
};

QString camera(const QString& device, int n) { return QStringLiteral("video..live..0..%1..%2").arg(device).arg(n); }

struct Child {
    QString object;
    QString text;
    QString type;
};

QList<Child> childrenOf(const QDomElement& element)
{
    QList<Child> list;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        list.append({ c.attribute("object"), c.attribute("text"), c.attribute("type") });
    return list;
}

QStringList objectsOf(const QDomElement& element)
{
    QStringList list;
    for (const Child& c : childrenOf(element))
        list << c.object;
    return list;
}

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        app.setDevices(&devices);
        app.setObjects(&channels);
        app.setPlugins(&noPlugins);
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.connectionManager = &connection;
        setOptions({});
    }
    void TearDown() override
    {
        if (catalogue) {
            emit connection.saveSettings();
            catalogue.reset();
        }
        manager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void setOptions(const QStringList& more)
    {
        hux.options = std::make_unique<QCmdLine>(home.path(), QStringList { QStringLiteral("hux") } + more);
    }
    // A present device with that many cameras (bits 0 .. n-1, or the given bits).
    void addDevice(const QString& id, int cameras, QList<int> bits = {})
    {
        if (bits.isEmpty())
            for (int i = 0; i < cameras; ++i)
                bits << i;
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setName(QStringLiteral("Server %1").arg(id));
        setCameras(id, bits);
        device->setOnline(true);
        clock.advance(10000);
    }
    void setCameras(const QString& id, const QList<int>& bits)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        int size = 0;
        for (int b : bits)
            size = qMax(size, b + 1);
        QBitArray mask(size);
        for (int b : bits) {
            mask.setBit(b);
            device->setItemName(QStringLiteral("video"), b, QStringLiteral("Cam %1").arg(b));
        }
        device->setMask(QStringLiteral("video"), mask, 1, -1);
        // The device announces a burst of changes once, after its delay.
        clock.advance(10000);
    }
    void start()
    {
        catalogue = std::make_unique<QDvrGridLayoutManager>(&hux);
        catalogue->init(home.path());
        emit connection.loadSettings();
    }
    QDomElement element(const QString& id) const
    {
        for (QDomElement e = catalogue->layoutTree()->firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.attribute("object") == id)
                return e;
            for (QDomElement d = e.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
                if (d.attribute("object") == id)
                    return d;
        }
        return QDomElement();
    }
    void store(const QString& group, const QStringList& items)
    {
        std::unique_ptr<GlobalSettingsInterface> root(manager->globalSettings(QStringLiteral("layoutManager")));
        std::unique_ptr<GlobalSettingsInterface> sub(root->subgroup(group));
        sub->setValid();
        ASSERT_TRUE(sub->lockForWrite());
        sub->setValue(QStringLiteral("layoutItems"), items);
        sub->commit();
    }
    QStringList stored(const QString& group)
    {
        std::unique_ptr<GlobalSettingsInterface> root(manager->globalSettings(QStringLiteral("layoutManager")));
        std::unique_ptr<GlobalSettingsInterface> sub(root->subgroup(group));
        return sub->value(QStringLiteral("layoutItems")).toStringList();
    }
    void useController(const QString& tree)
    {
        controller.m_tree = tree;
        app.setPlugins(&controller);
    }

    GuiTestHome home;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    QFakeClockScheduler clock;
    Channels channels;
    NoPlugins noPlugins;
    FakeDvrControllerPlugins controller;
    QDeviceManager devices { &clock, &channels, nullptr };
    FakeApp app;
    CatalogueConnection connection;
    CatalogueHux hux;
    std::unique_ptr<QDvrGridLayoutManager> catalogue;
};

const char* GroupTree = "<item object='group.root' text='Root' icon='group.root' group='1'>"
                        "<item object='group.7' text='North' icon='g' group='1'>"
                        "<item object='kols.1' text='A' icon='kols'/><item object='kols.2' text='B' icon='kols'/>"
                        "</item></item>";

} // namespace

TEST_F(CatalogueTest, DvrsRootListsOnlyRecordingServersInDeviceOrder)
{
    addDevice("kols.2", 1);
    addDevice("camera.9", 4);
    addDevice("kols.1", 4);
    start();
    const QDomElement root = *catalogue->layoutTree();
    EXPECT_EQ(root.attribute("text"), "DVRs");
    EXPECT_EQ(root.attribute("object"), "group.root");
    EXPECT_EQ(root.attribute("icon"), "group.root");
    EXPECT_EQ(root.attribute("group"), "1");
    EXPECT_EQ(objectsOf(root), QStringList({ "layoutGroup.kols.1", "layoutGroup.kols.2" }));
    EXPECT_EQ(element("layoutGroup.kols.1").attribute("text"), "Server kols.1");
    EXPECT_EQ(element("layoutGroup.kols.1").attribute("icon"), "kols.1");
    EXPECT_TRUE(catalogue->isLayoutGroup("layoutGroup.kols.2"));
    EXPECT_FALSE(catalogue->isLayoutGroup("layoutGroup.camera.9"));
    // The root of a device list gets no "All cameras" layout.
    EXPECT_FALSE(catalogue->contains("layout.grid3x3c9.group.root.allCameras"));
    EXPECT_TRUE(catalogue->contains("group.root"));
    EXPECT_EQ(catalogue->parentId("layout.grid2x2c4.l1.kols.1"), "layoutGroup.kols.1");
}

// The player takes the engine's own device offline at start; an archive folder recorded by the local
// archive brings it online with its cameras, and its pages must then be listed like a server's.
TEST_F(CatalogueTest, TheEnginesOwnDeviceIsListedWhileOnline)
{
    const auto setOnline = [this](const QString& id, bool online) {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        QIfPtr<IfDeviceInfo>::adopt(raw)->setOnline(online);
        clock.advance(10000);
    };
    app.setName(QStringLiteral("hux"));
    addDevice("kols.1", 1);
    addDevice("hux", 1);
    setOnline("hux", false);
    start();
    EXPECT_EQ(objectsOf(*catalogue->layoutTree()), QStringList({ "layoutGroup.kols.1" }));

    // As a folder publishes it: the device online (offline, it dropped its cameras), then its channels.
    setOnline("hux", true);
    setCameras("hux", { 0 });
    EXPECT_EQ(objectsOf(*catalogue->layoutTree()), QStringList({ "layoutGroup.hux", "layoutGroup.kols.1" }));
    EXPECT_EQ(element("layoutGroup.hux").attribute("text"), "Server hux");
    const QList<Child> pages = childrenOf(element("layoutGroup.hux"));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].object, "layout.grid1x1.l1.hux");
    EXPECT_EQ(pages[0].text, "Cam 0");
    EXPECT_EQ(pages[1].object, "layout.grid2x2c4.l2.hux");
    EXPECT_EQ(catalogue->layoutSettings("layout.grid2x2c4.l2.hux")->view(0), camera("hux", 0));

    setOnline("hux", false);
    EXPECT_EQ(objectsOf(*catalogue->layoutTree()), QStringList({ "layoutGroup.kols.1" }));

    // An engine without a device of its own (the test program) lists recording servers only.
    app.setName(QString());
    setOnline("hux", true);
    EXPECT_EQ(objectsOf(*catalogue->layoutTree()), QStringList({ "layoutGroup.kols.1" }));
}

TEST_F(CatalogueTest, DevicePagesFollowTheCameraCount)
{
    struct Case {
        int cameras;
        QList<QPair<const char*, int>> pages; // grid, number of pages, in order
    };
    const QList<Case> cases = {
        { 1, { { "grid1x1", 1 }, { "grid2x2c4", 1 } } },
        { 2, { { "grid1x1", 2 }, { "grid2x2c4", 1 } } },
        { 3, { { "grid1x1", 3 }, { "grid2x2c4", 1 } } },
        { 4, { { "grid2x2c4", 1 } } },
        { 5, { { "grid2x2c4", 2 }, { "grid3x3c9", 1 } } },
        { 9, { { "grid2x2c4", 3 }, { "grid3x3c9", 1 } } },
        { 10, { { "grid2x2c4", 3 }, { "grid4x4c16", 1 } } },
        { 17, { { "grid2x2c4", 5 }, { "grid4x4c16", 2 }, { "grid5x5c25", 1 } } },
        { 20, { { "grid2x2c4", 5 }, { "grid4x4c16", 2 }, { "grid5x5c25", 1 } } },
        { 26, { { "grid2x2c4", 7 }, { "grid4x4c16", 2 }, { "grid6x6c36", 1 } } },
        { 40, { { "grid2x2c4", 10 }, { "grid4x4c16", 3 }, { "grid6x6c36", 2 } } },
    };
    for (const Case& c : cases)
        addDevice(QStringLiteral("kols.%1").arg(c.cameras), c.cameras);
    start();
    for (const Case& c : cases) {
        const QString device = QStringLiteral("kols.%1").arg(c.cameras);
        SCOPED_TRACE(device.toStdString());
        QList<Child> expected;
        int page = 1;
        for (const auto& p : c.pages) {
            const QString grid = QStringLiteral("layout.") + p.first;
            const QString size = grid.mid(11, 3);
            for (int i = 0; i < p.second; ++i, ++page) {
                const QString text = grid == "layout.grid1x1"
                    ? QStringLiteral("Cam %1").arg(i)
                    : QStringLiteral("L%1 %2 %3 cameras").arg(page).arg(size).arg(size.at(0).digitValue() * size.at(2).digitValue());
                expected.append({ QStringLiteral("%1.l%2.%3").arg(grid).arg(page).arg(device), text, grid });
            }
        }
        const QList<Child> got = childrenOf(element("layoutGroup." + device));
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].object, expected[i].object);
            EXPECT_EQ(got[i].text, expected[i].text);
            EXPECT_EQ(got[i].type, expected[i].type);
            EXPECT_EQ(catalogue->time(got[i].object), 5);
        }
        EXPECT_EQ(stored("layoutGroup_" + QString(device).replace('.', '_')).size(), expected.size()) << "stored";
    }
    // 20 cameras: the second 4x4 page holds cameras 16 to 19, the 5x5 page all twenty.
    QGridLayoutSettings* second = catalogue->layoutSettings("layout.grid4x4c16.l7.kols.20");
    ASSERT_EQ(second->areaCount(), 16);
    for (int a = 0; a < 16; ++a)
        EXPECT_EQ(second->view(a), a < 4 ? camera("kols.20", 16 + a) : QString()) << a;
    QGridLayoutSettings* all = catalogue->layoutSettings("layout.grid5x5c25.l8.kols.20");
    EXPECT_EQ(all->view(19), camera("kols.20", 19));
    EXPECT_EQ(all->view(20), QString());
    // 2 cameras: each one alone, then both on a 2x2 page with two empty areas.
    EXPECT_EQ(catalogue->layoutSettings("layout.grid1x1.l2.kols.2")->view(0), camera("kols.2", 1));
    QGridLayoutSettings* both = catalogue->layoutSettings("layout.grid2x2c4.l3.kols.2");
    EXPECT_EQ(both->view(0), camera("kols.2", 0));
    EXPECT_EQ(both->view(1), camera("kols.2", 1));
    EXPECT_EQ(both->view(3), QString());
}

TEST_F(CatalogueTest, PlacementTakesPresentCamerasTheLastStreamAndSkipsMergedAreas)
{
    addDevice("kols.1", 3, { 0, 2, 5 });
    const QIfPtr<FakeVideoChannel> three = FakeVideoChannel::create();
    three->setStreamCount(3);
    channels.channels.insert(camera("kols.1", 2), three);
    // A 2x2 page stored with its first area over the top row: one camera less fits.
    catalogue = std::make_unique<QDvrGridLayoutManager>(&hux);
    catalogue->init(home.path());
    QGridLayoutSettings* page = catalogue->layoutSettings("layout.grid2x2c4.l4.kols.1");
    ASSERT_TRUE(page->setRect(0, QRect(0, 0, 2, 1)));
    emit connection.loadSettings();
    const QList<Child> got = childrenOf(element("layoutGroup.kols.1"));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].text, "Cam 0");
    EXPECT_EQ(got[1].text, "Cam 2");
    EXPECT_EQ(got[2].text, "Cam 5");
    EXPECT_EQ(catalogue->layoutSettings("layout.grid1x1.l3.kols.1")->view(0), camera("kols.1", 5));
    QGridLayoutSettings* single = catalogue->layoutSettings("layout.grid1x1.l2.kols.1");
    EXPECT_EQ(single->view(0), camera("kols.1", 2));
    EXPECT_EQ(single->stream(0), 2) << "the channel's last stream";
    EXPECT_EQ(page, catalogue->layoutSettings("layout.grid2x2c4.l4.kols.1")) << "the cached object is reused";
    EXPECT_TRUE(page->isAreaEmpty(1));
    EXPECT_EQ(page->view(0), camera("kols.1", 0));
    EXPECT_EQ(page->view(2), camera("kols.1", 2));
    EXPECT_EQ(page->view(3), camera("kols.1", 5));
}

TEST_F(CatalogueTest, AllCamerasTypeByTotal)
{
    const QList<QPair<int, const char*>> table = { { 0, "" }, { 1, "layout.grid2x2c4" }, { 4, "layout.grid2x2c4" },
        { 5, "layout.grid3x3c9" }, { 9, "layout.grid3x3c9" }, { 10, "layout.grid4x4c16" }, { 16, "layout.grid4x4c16" },
        { 17, "layout.grid5x5c25" }, { 36, "layout.grid6x6c36" }, { 37, "layout.grid7x7c49" },
        { 64, "layout.grid8x8c64" }, { 65, "layout.grid9x9c81" }, { 100, "layout.grid10x10c100" },
        { 121, "layout.grid11x11c121" }, { 122, "layout.grid12x12c144" }, { 130, "layout.grid12x12c144" } };
    for (const auto& row : table)
        EXPECT_EQ(QDvrGridLayoutManagerPlugin::allCamerasType(row.first), QString::fromLatin1(row.second)) << row.first;
}

TEST_F(CatalogueTest, AllCamerasFollowsTheGroupTotalUpTo130Cameras)
{
    useController(GroupTree);
    addDevice("kols.1", 4);
    addDevice("kols.2", 5);
    start();
    EXPECT_EQ(controller.m_flags, 1);
    const QDomElement group = element("layoutGroup.group.7");
    ASSERT_FALSE(group.isNull());
    EXPECT_EQ(objectsOf(group).first(), "layout.grid3x3c9.group.7.allCameras");
    EXPECT_EQ(catalogue->text("layout.grid3x3c9.group.7.allCameras"), "All cameras");
    QGridLayoutSettings* nine = catalogue->layoutSettings("layout.grid3x3c9.group.7.allCameras");
    EXPECT_EQ(nine->view(3), camera("kols.1", 3));
    EXPECT_EQ(nine->view(4), camera("kols.2", 0));
    EXPECT_EQ(nine->view(8), camera("kols.2", 4));

    // 9 -> 10 cameras: the 3x3 element goes (reason 3), a 4x4 one comes first (reason 2).
    QSignalSpy changes(catalogue.get(), &QDvrGridLayoutManager::layoutChanged);
    setCameras("kols.2", { 0, 1, 2, 3, 4, 5 });
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0], QVariantList({ "layout.grid3x3c9.group.7.allCameras", 3 }));
    EXPECT_EQ(changes[1], QVariantList({ "layout.grid4x4c16.group.7.allCameras", 2 }));
    EXPECT_EQ(objectsOf(group).first(), "layout.grid4x4c16.group.7.allCameras");
    EXPECT_FALSE(catalogue->contains("layout.grid3x3c9.group.7.allCameras"));
    EXPECT_FALSE(nine->enabled());

    // 130 cameras: the largest grid, filled to its 130th area.
    QList<int> many;
    for (int i = 0; i < 126; ++i)
        many << i;
    setCameras("kols.2", many);
    EXPECT_EQ(objectsOf(group).first(), "layout.grid12x12c144.group.7.allCameras");
    QGridLayoutSettings* big = catalogue->layoutSettings("layout.grid12x12c144.group.7.allCameras");
    ASSERT_EQ(big->areaCount(), 144);
    EXPECT_EQ(big->view(129), camera("kols.2", 125));
    EXPECT_EQ(big->view(130), QString());
    EXPECT_TRUE(stored("layoutGroup_group_7").isEmpty()) << "All cameras layouts are never stored";
}

TEST_F(CatalogueTest, AllCamerasOffByOption)
{
    setOptions({ "-showDefaultAllCamerasLayout", "false" });
    useController(GroupTree);
    addDevice("kols.1", 4);
    start();
    EXPECT_EQ(objectsOf(element("layoutGroup.group.7")), QStringList({ "layoutGroup.kols.1", "layoutGroup.kols.2" }));
    setCameras("kols.1", { 0, 1, 2, 3, 4, 5 });
    EXPECT_EQ(objectsOf(element("layoutGroup.group.7")).size(), 2);
}

TEST_F(CatalogueTest, RestoreOrdersAndHostileEntries)
{
    useController(GroupTree);
    addDevice("kols.1", 2);
    const auto entry = [](const char* name) {
        return QStringLiteral("<item object='layout.grid2x2c4.%1' text='%1' type='layout.grid2x2c4' icon='x' time='3'/>")
            .arg(QLatin1String(name));
    };
    store("layoutGroup_group_7", { entry("A"), entry("B"), entry("C"),
        "<!DOCTYPE x [<!ENTITY a 'b'>]><item object='layout.grid2x2c4.E'/>", "<item object='video.x'/>" });
    store("layoutGroup_kols_1", { entry("A"), entry("B"), entry("C") });
    start();
    EXPECT_EQ(objectsOf(element("layoutGroup.group.7")),
        QStringList({ "layout.grid2x2c4.group.7.allCameras", "layout.grid2x2c4.C", "layout.grid2x2c4.B",
            "layout.grid2x2c4.A", "layoutGroup.kols.1", "layoutGroup.kols.2" }));
    EXPECT_EQ(objectsOf(element("layoutGroup.kols.1")),
        QStringList({ "layout.grid2x2c4.A", "layout.grid2x2c4.B", "layout.grid2x2c4.C" }))
        << "a stored list wins over generated pages";
    int skipped = 0;
    for (const auto& line : log.lines())
        skipped += line.text.contains("stored layout of 'layoutGroup.group.7' skipped") ? 1 : 0;
    EXPECT_EQ(skipped, 2);
    EXPECT_FALSE(catalogue->contains("layout.grid2x2c4.E"));
}

TEST_F(CatalogueTest, ChangesCarryTheirReasonAndReachTheStoredList)
{
    useController(GroupTree);
    addDevice("kols.1", 4);
    start();
    QSignalSpy changes(catalogue.get(), &QDvrGridLayoutManager::layoutChanged);
    QSignalSpy devicesChanged(catalogue.get(), &QDvrGridLayoutManager::layoutsForDeviceChanged);
    {
        QAssertCapture asserts;
        EXPECT_EQ(catalogue->addLayout(QString(), "layout.grid2x2c4", "x", 1, "layoutGroup.kols.1"), QString());
        ASSERT_EQ(asserts.texts().size(), 1);
        EXPECT_TRUE(asserts.texts()[0].startsWith("Q_ASSERTL(!type.isEmpty() && !uuid.isEmpty() && !parentGroup.isEmpty())"));
    }
    EXPECT_EQ(catalogue->addLayout("u", "layout.grid2x2c4", "x", 1, "group.root"), QString());
    EXPECT_EQ(catalogue->addLayout("u", "layout.grid2x2c4", "x", 1, "layoutGroup.nowhere"), QString());
    EXPECT_EQ(changes.count(), 0);

    const QString mine = catalogue->addLayout("u1", "layout.grid2x2c4", "Mine", 0, "layoutGroup.kols.1");
    EXPECT_EQ(mine, "layout.grid2x2c4.u1");
    const QString other = catalogue->addLayout("u2", "layout.grid1x2c2", "Group", 7, "layoutGroup.group.7");
    EXPECT_EQ(objectsOf(element("layoutGroup.group.7")).mid(0, 2),
        QStringList({ "layout.grid2x2c4.group.7.allCameras", other }));
    EXPECT_EQ(catalogue->layoutSettings(mine)->view(3), camera("kols.1", 3));
    EXPECT_EQ(devicesChanged.count(), 1);
    EXPECT_EQ(devicesChanged[0][0].toString(), "kols.1");

    catalogue->setText(mine, "Mine");
    catalogue->setText("layoutGroup.kols.1", "Renamed");
    catalogue->setText(mine, "Renamed");
    catalogue->setTime(mine, 9);
    catalogue->setIcon(mine, "star");
    catalogue->moveElement("layout.grid2x2c4.group.7.allCameras", "layoutGroup.kols.1");
    catalogue->moveElement(mine, "group.root");
    catalogue->moveElement(mine, "layoutGroup.group.7");
    catalogue->removeElement("layoutGroup.kols.1");
    catalogue->removeElement(other);
    QList<QVariantList> got;
    for (const auto& c : changes)
        got << c;
    // An addition is told twice: by the device layouts as they add the element, then by the catalogue.
    EXPECT_EQ(got, QList<QVariantList>({ { mine, 2 }, { mine, 2 }, { other, 2 }, { other, 2 }, { mine, 5 }, { mine, 6 },
        { mine, 7 }, { mine, 4 }, { other, 3 } }));
    EXPECT_EQ(catalogue->text("layoutGroup.kols.1"), "A");
    EXPECT_EQ(catalogue->time(mine), 9);
    EXPECT_EQ(objectsOf(element("layoutGroup.group.7")).mid(0, 2),
        QStringList({ "layout.grid2x2c4.group.7.allCameras", mine })) << "moved in behind All cameras";
    EXPECT_FALSE(stored("layoutGroup_kols_1").join(' ').contains("u1")) << "moved out of the server's list";
    EXPECT_TRUE(stored("layoutGroup_group_7").join(' ').contains("Renamed"));
    EXPECT_FALSE(stored("layoutGroup_group_7").join(' ').contains("u2")) << "removed from the list";
    EXPECT_TRUE(catalogue->isGroup("layoutGroup.kols.1")) << "groups are never removed";
    EXPECT_EQ(devicesChanged.count(), 2) << "the server's list changed once more, by the move";

    // Group layouts with a positive time, subgroups included.
    const auto timed = catalogue->groupLayouts("group.root");
    QStringList timedIds;
    for (const auto& p : timed)
        timedIds << p.first;
    EXPECT_TRUE(timedIds.contains(mine));
    EXPECT_TRUE(timedIds.contains("layout.grid2x2c4.l1.kols.1")) << "descends into the server";
    catalogue->setTime(mine, 0);
    EXPECT_EQ(catalogue->groupLayouts("layoutGroup.group.7").size(), timed.size() - 1);
    EXPECT_EQ(catalogue->groupLayoutTexts("layoutGroup.group.7").size(), timed.size());
}

TEST_F(CatalogueTest, SettingsObjectsEndWithTheConnection)
{
    addDevice("kols.1", 1);
    start();
    QGridLayoutSettings* single = catalogue->layoutSettings("video.cam");
    EXPECT_TRUE(single->isSingleView());
    EXPECT_EQ(single->areaCount(), 1);
    QGridLayoutSettings* page = catalogue->layoutSettings("layout.grid2x2c4.l2.kols.1");
    EXPECT_EQ(page->areaCount(), 4);
    QPointer<QGridLayoutSettings> first = catalogue->layoutSettings("layout.grid1x1.l1.kols.1");
    catalogue->removeElement("layout.grid2x2c4.l2.kols.1");
    EXPECT_FALSE(page->enabled()) << "kept, no longer saved";
    EXPECT_EQ(catalogue->layoutSettings("layout.grid2x2c4.l2.kols.1"), page);
    connection.setState(Connecting);
    EXPECT_EQ(catalogue->layoutSettings("video.cam"), single);
    emit connection.saveSettings();
    connection.setState(Disconnected);
    // Without settings nothing is rebuilt; the tree keeps its last state.
    catalogue->updateTree();
    EXPECT_TRUE(catalogue->contains("layout.grid1x1.l1.kols.1"));
    EXPECT_TRUE(first.isNull()) << "nothing cached after the disconnect";
    EXPECT_EQ(catalogue->layoutSettingsObject("layout.grid1x1.l1.kols.1")->view(0), camera("kols.1", 0))
        << "a new object reads what the old one stored";
    connection.setState(Connected);
    emit connection.loadSettings();
    // Deleting every layout of a server stored an empty list: the next load generates again.
    EXPECT_EQ(objectsOf(element("layoutGroup.kols.1")), QStringList({ "layout.grid1x1.l1.kols.1" }));
}

TEST_F(CatalogueTest, AControllerTreeThatDoesNotParseKeepsTheLastTree)
{
    useController(GroupTree);
    addDevice("kols.1", 1);
    start();
    controller.m_tree = "<item object='group.root'><item";
    controller.m_listNotify.notify(nullptr, 0);
    EXPECT_TRUE(catalogue->contains("layoutGroup.group.7"));
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || line.text.contains("the server tree does not parse");
    EXPECT_TRUE(logged);
    controller.m_tree = "<item object='group.root' group='1'><item object='kols.1' text='A'/></item>";
    controller.m_listNotify.notify(nullptr, 0);
    EXPECT_FALSE(catalogue->contains("layoutGroup.group.7"));
    EXPECT_TRUE(catalogue->contains("layoutGroup.kols.1"));
}

// An empty server list (the controller's tree is empty text) is a valid one: the root alone, no line.
TEST_F(CatalogueTest, AnEmptyServerListIsTheRootAloneWithoutALogLine)
{
    useController(GroupTree);
    addDevice("kols.1", 1);
    start();
    EXPECT_TRUE(catalogue->contains("layoutGroup.group.7"));
    for (const char* empty : { "", "  \n" }) {
        controller.m_tree = empty;
        controller.m_listNotify.notify(nullptr, 0);
        EXPECT_FALSE(catalogue->contains("layoutGroup.group.7"));
        EXPECT_FALSE(catalogue->contains("layoutGroup.kols.1"));
    }
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.text.contains("does not parse")) << line.text.toStdString();
}

TEST_F(CatalogueTest, ServerIdsOutsideTheGroupNameRuleStayUnstored)
{
    EXPECT_EQ(QDvrGridLayoutManagerPlugin::groupSettingsName("layoutGroup.kols.4"), "layoutGroup_kols_4");
    EXPECT_EQ(QDvrGridLayoutManagerPlugin::groupSettingsName("layoutGroup.kols/../x"), QString());
    addDevice("kols bad", 1);
    start();
    EXPECT_TRUE(catalogue->contains("layout.grid1x1.l1.kols bad"));
    bool warned = false;
    for (const auto& line : log.lines())
        warned = warned || line.text.contains("layouts of 'layoutGroup.kols bad' are not stored");
    EXPECT_TRUE(warned);
}


TEST_F(CatalogueTest, AGroupRepeatedInsideItselfIsWalkedOnce)
{
    // A server tree may name one group inside itself; the timed-layout walk once never ended on it.
    useController("<item object='group.root' text='Root' group='1'>"
                  "<item object='group.7' text='North' group='1'>"
                  "<item object='group.7' text='Again' group='1'><item object='kols.1' text='A'/></item>"
                  "</item></item>");
    addDevice("kols.1", 1);
    start();
    ASSERT_TRUE(catalogue->contains("layoutGroup.group.7"));
    const auto texts = catalogue->groupLayoutTexts("group.root");
    QStringList ids;
    for (const auto& p : texts)
        ids << p.first;
    EXPECT_TRUE(ids.contains("layout.grid1x1.l1.kols.1")) << ids.join(' ').toStdString();
    EXPECT_EQ(ids.count("layout.grid1x1.l1.kols.1"), 1);
    QStringList timed;
    for (const auto& p : catalogue->groupLayouts("layoutGroup.group.7"))
        timed << p.first;
    EXPECT_LE(timed.count("layout.grid1x1.l1.kols.1"), 1);
}
