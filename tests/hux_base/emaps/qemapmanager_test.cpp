// The e-map manager over the real settings manager and the real scenes, fed by a server controller
// whose tree the test writes: the e-map ids and their groups, the scenes that follow the tree, the
// automatic items of a new group e-map, the object operations, and what a save leaves behind.
#include "emaps/qemapmanager.h"

#include "assertcapture.h"
#include "catalogueconnection.h"
#include "fakeapp.h"
#include "fakedvrcontroller.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "services/qapplog.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapscene.h"
#include "emaps/qemapscene.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QAction>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

const char* const kTree = "<item object='group.root' text='DVRs' icon='folder' group='1'>"
                          " <item object='g.5' text='North' icon='building' group='1'>"
                          "  <item object='s.5.7' text='Gate' icon='kols'/>"
                          " </item>"
                          "</item>";

const char* const kTreeWithoutServer = "<item object='group.root' text='DVRs' icon='folder' group='1'>"
                                       " <item object='g.5' text='North' icon='building' group='1'/>"
                                       "</item>";

class EmapHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    ConnectionManagerInterface* connection() override { return connectionManager; }
    IfApp* coreApp = nullptr;
    ConnectionManagerInterface* connectionManager = nullptr;
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The positions of the object items of a scene, by object id.
QHash<QString, QPointF> positions(QEmapScene* scene)
{
    QHash<QString, QPointF> result;
    for (QGraphicsItem* item : scene->items()) {
        if (auto* object = dynamic_cast<QEmapGraphicsItem*>(item))
            result.insert(object->property("object").toString(), object->pos());
    }
    return result;
}

class EmapManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        settings = std::make_unique<QSettingsManager>();
        settings->setLog(&appLog);
        settings->init(home.settingsPath());
        settings->connect("site");
        app.setLog(&log);
        app.setPlugins(&plugins);
        plugins.connectToSource(QStringLiteral("centralServer"));
        plugins.m_tree = QString::fromLatin1(kTree);
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = settings.get();
        hux.connectionManager = &connection;
    }
    void TearDown() override
    {
        if (manager && manager->isLoaded())
            emit connection.saveSettings();
        manager.reset();
        settings.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void makeManager()
    {
        manager = std::make_unique<QEmapManager>(&hux);
        changed = std::make_unique<QSignalSpy>(manager.get(), &QEmapManager::emapTreeChanged);
    }
    void load()
    {
        if (!manager)
            makeManager();
        emit connection.loadSettings();
    }
    // Writes keys into a child group of "emapManager" as another reader would have stored them.
    void store(const QString& child, const QString& key, const QVariant& value)
    {
        std::unique_ptr<GlobalSettingsInterface> root(settings->globalSettings("emapManager"));
        std::unique_ptr<GlobalSettingsInterface> group(root->subgroup(child));
        group->setValid();
        ASSERT_TRUE(group->lockForWrite());
        group->setValue(key, value);
        ASSERT_TRUE(group->commit());
    }
    QVariant stored(const QString& child, const QString& key)
    {
        std::unique_ptr<GlobalSettingsInterface> root(settings->globalSettings("emapManager"));
        if (child.isEmpty())
            return root->value(key);
        std::unique_ptr<GlobalSettingsInterface> group(root->subgroup(child));
        return group->value(key);
    }
    // Runs a scene's pending save now instead of after the group's delay.
    static void saveNow(QEmapScene* scene)
    {
        ASSERT_TRUE(scene);
        scene->settings()->save();
    }

    GuiTestHome home;
    FakeLog log;
    QAppLog appLog;
    FakeApp app;
    FakeDvrControllerPlugins plugins;
    CatalogueConnection connection;
    std::unique_ptr<QSettingsManager> settings;
    EmapHux hux;
    std::unique_ptr<QEmapManager> manager;
    std::unique_ptr<QSignalSpy> changed;
};

} // namespace

TEST_F(EmapManagerTest, EveryNodeOfTheServerTreeGetsAnEmapWithItsOwnGroup)
{
    load();
    ASSERT_TRUE(manager->isLoaded());
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(plugins.m_flags, 1) << "the tree with the local recording server";
    EXPECT_EQ(sorted(manager->sceneIds()), (QStringList { "emap.5", "emap.5.7", "emap.root" }));
    EXPECT_EQ(manager->emapTree().attribute("object"), "emap.root");
    EXPECT_EQ(manager->rootEmapId(), "emap.root");
    EXPECT_EQ(manager->parentId("emap.root"), "");
    EXPECT_EQ(manager->parentId("emap.5.7"), "emap.5");
    EXPECT_EQ(manager->text("emap.5"), "North");
    EXPECT_EQ(manager->text("emap.9"), "");
    EXPECT_EQ(manager->icon("emap.5.7"), "kols");
    for (const char* id : { "emap.root", "emap.5", "emap.5.7" }) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(manager->scene(id));
        EXPECT_EQ(manager->scene(id)->emapId(), id);
    }

    // Each scene stores into the group named after its id: the groups' automatic items, and one
    // object placed on the server's e-map.
    ASSERT_TRUE(manager->addObject("emap.5.7", "video..live..0..kols.7..1"));
    for (const char* id : { "emap.root", "emap.5", "emap.5.7" })
        saveNow(manager->scene(id));
    EXPECT_EQ(stored("emap_root", "objects").toStringList(), QStringList { "emap.5" });
    EXPECT_EQ(stored("emap_5", "objects").toStringList(), QStringList { "emap.5.7" });
    EXPECT_EQ(stored("emap_5_7", "objects").toStringList(), QStringList { "video..live..0..kols.7..1" });

    // The whole tree is appended to another document.
    QDomDocument other;
    QDomElement holder = other.createElement("holder");
    other.appendChild(holder);
    manager->appendEmapTree(holder);
    EXPECT_EQ(holder.firstChildElement().attribute("object"), "emap.root");
    EXPECT_EQ(holder.firstChildElement().firstChildElement().firstChildElement().attribute("object"), "emap.5.7");
}

TEST_F(EmapManagerTest, ATreeThatDropsAServerDeletesOnlyItsScene)
{
    load();
    ASSERT_TRUE(manager->addObject("emap.5", "video..live..0..kols.7..2"));
    QPointer<QEmapScene> root = manager->scene("emap.root");
    QPointer<QEmapScene> group = manager->scene("emap.5");
    QPointer<QEmapScene> server = manager->scene("emap.5.7");

    plugins.m_tree = QString::fromLatin1(kTreeWithoutServer);
    plugins.m_listNotify.notify(nullptr, 0);
    EXPECT_EQ(changed->count(), 2);
    EXPECT_TRUE(server.isNull()) << "the dropped server's scene is deleted";
    EXPECT_EQ(manager->scene("emap.5.7"), nullptr);
    EXPECT_EQ(manager->scene("emap.root"), root.data());
    ASSERT_EQ(manager->scene("emap.5"), group.data());
    EXPECT_EQ(group->objectIds(), (QStringList { "video..live..0..kols.7..2", "emap.5.7" }))
        << "the kept scene keeps its items, the dropped server's item too";
    EXPECT_EQ(manager->emapOfObject("video..live..0..kols.7..2"), "emap.5");

    // The server comes back: a new scene, with its stored state.
    plugins.m_tree = QString::fromLatin1(kTree);
    plugins.m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(manager->scene("emap.5.7"));
    EXPECT_EQ(manager->scene("emap.5"), group.data());
}

TEST_F(EmapManagerTest, ANewGroupEmapPlacesItsChildrenInRowsWithinTheSceneWidth)
{
    // Rows of 40 pixels, wrapped once the next step would leave the width.
    struct Case
    {
        qreal width;
        int count;
        QList<QPointF> positions;
    };
    const Case cases[] = {
        { 100, 5, { { 0, 0 }, { 40, 0 }, { 80, 0 }, { 0, 40 }, { 40, 40 } } },
        { 80, 3, { { 0, 0 }, { 40, 0 }, { 80, 0 } } },
        { 79, 3, { { 0, 0 }, { 40, 0 }, { 0, 40 } } },
        { 10, 2, { { 0, 0 }, { 0, 40 } } },
    };
    for (const Case& c : cases) {
        QList<QPointF> got;
        QPointF at(0, 0);
        for (int i = 0; i < c.count; ++i) {
            got << at;
            at = QEmapManager::nextItemPosition(at, c.width);
        }
        EXPECT_EQ(got, c.positions) << c.width;
    }

    // On a real scene (1024 wide): 26 per row, the 27th opens the second row.
    QString tree = "<item object='group.root' group='1'>";
    for (int i = 0; i < 27; ++i)
        tree += QStringLiteral("<item object='kols.%1'/>").arg(i);
    plugins.m_tree = tree + "</item>";
    load();
    QEmapScene* scene = manager->scene("emap.root");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->width(), 1024);
    const QHash<QString, QPointF> at = positions(scene);
    ASSERT_EQ(at.size(), 27);
    EXPECT_EQ(at.value("emap.0"), QPointF(0, 0));
    EXPECT_EQ(at.value("emap.25"), QPointF(1000, 0));
    EXPECT_EQ(at.value("emap.26"), QPointF(0, 40));
    EXPECT_TRUE(positions(manager->scene("emap.3")).isEmpty()) << "a server's e-map starts empty";
}

TEST_F(EmapManagerTest, AnEmapWhoseGroupHoldsKeysGetsNoAutomaticItems)
{
    store("emap_root", "objects", QStringList { "video..live..0..kols.1..1" });
    load();
    ASSERT_TRUE(manager->scene("emap.root"));
    EXPECT_EQ(manager->scene("emap.root")->objectIds(), QStringList { "video..live..0..kols.1..1" });
    EXPECT_EQ(manager->scene("emap.5")->objectIds(), QStringList { "emap.5.7" }) << "the other group is new";
}

TEST_F(EmapManagerTest, ObjectsAreAddedAndRemovedOnlyOnAnExistingEmap)
{
    load();
    const QString camera = "video..live..0..kols.7..3";
    struct Case
    {
        const char* name;
        const char* emap;
        QString object;
        bool added;
    };
    const Case cases[] = {
        { "empty object", "emap.5", QString(), false },
        { "unknown e-map", "emap.6", camera, false },
        { "e-map of an object", "video..live..0..kols.7..3", camera, false },
        { "placed", "emap.5", camera, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = manager->scene("emap.5")->objectIds();
        EXPECT_EQ(manager->addObject(c.emap, c.object), c.added);
        EXPECT_EQ(manager->scene("emap.5")->objectIds().size(), before.size() + (c.added ? 1 : 0));
    }
    const QHash<QString, QPointF> at = positions(manager->scene("emap.5"));
    EXPECT_EQ(at.value(camera), QPointF(0, 0));
    auto* item = dynamic_cast<QEmapGraphicsItem*>(manager->scene("emap.5")->findItem(camera));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->rotation(), 0);
    EXPECT_EQ(item->angleOfView(), 50);
    EXPECT_EQ(item->radius(), 200);
    EXPECT_TRUE(manager->scene("emap.5")->settings()->hasPendingChanges()) << "the addition is announced";
    EXPECT_EQ(manager->emapOfObject(camera), "emap.5");
    EXPECT_EQ(manager->emapOfObject("video..live..0..kols.7..9"), "");

    EXPECT_FALSE(manager->removeObject("emap.5", QString()));
    EXPECT_FALSE(manager->removeObject("emap.6", camera));
    EXPECT_TRUE(manager->removeObject("emap.5", camera));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(manager->emapOfObject(camera), "");
    EXPECT_EQ(manager->scene("emap.5")->objectIds(), QStringList { "emap.5.7" });
}

TEST_F(EmapManagerTest, ASaveKeepsOnlyTheActionMonitorAndDropsEveryScene)
{
    load();
    EXPECT_TRUE(manager->isActionMonitorEmpty());
    manager->setActionMonitorId("deviceChannelInfoView");
    EXPECT_TRUE(manager->isActionMonitorChannelInfo());
    manager->setActionMonitorId("window.w2");
    EXPECT_FALSE(manager->isActionMonitorChannelInfo());
    EXPECT_EQ(manager->actionMonitorId(), "window.w2");
    QPointer<QEmapScene> scene = manager->scene("emap.5");
    // Placed just before the disconnection, still within the group's delay.
    ASSERT_TRUE(manager->addObject("emap.5.7", "video..live..0..kols.7..4"));

    emit connection.saveSettings();
    EXPECT_FALSE(manager->isLoaded());
    EXPECT_TRUE(scene.isNull());
    for (const char* id : { "emap.root", "emap.5", "emap.5.7" })
        EXPECT_EQ(manager->scene(id), nullptr) << id;
    EXPECT_FALSE(manager->addObject("emap.5", "video..live..0..kols.7..3"));
    EXPECT_EQ(manager->emapOfObject("emap.5.7"), "");
    EXPECT_EQ(stored(QString(), "actionMonitorId").toString(), "window.w2");
    std::unique_ptr<GlobalSettingsInterface> root(settings->globalSettings("emapManager"));
    EXPECT_EQ(root->allKeys(), QStringList { "actionMonitorId" });
    // The last tree stays readable while unloaded; a controller notification changes nothing now.
    EXPECT_EQ(manager->text("emap.5"), "North");
    plugins.m_tree = QString::fromLatin1(kTreeWithoutServer);
    plugins.m_listNotify.notify(nullptr, 0);
    EXPECT_EQ(manager->text("emap.5.7"), "Gate");

    // The next connection reads the monitor back.
    plugins.m_tree = QString::fromLatin1(kTree);
    manager.reset();
    load();
    EXPECT_EQ(manager->actionMonitorId(), "window.w2");
    ASSERT_TRUE(manager->scene("emap.5.7"));
    EXPECT_EQ(manager->scene("emap.5.7")->objectIds(), QStringList { "video..live..0..kols.7..4" })
        << "the last change reached the group before the scene went";
}

TEST_F(EmapManagerTest, TreesThatAreNoTreeOrTooBigLeaveTheScenes)
{
    load();
    QPointer<QEmapScene> server = manager->scene("emap.5.7");
    QString deep;
    for (int i = 0; i < 33; ++i)
        deep += QStringLiteral("<item object='group.%1'>").arg(i);
    for (int i = 0; i < 33; ++i)
        deep += "</item>";
    struct Case
    {
        const char* name;
        QString tree;
        bool treeKept;
        const char* logged;
    };
    const Case cases[] = {
        { "deeper than 32", deep, true, "deeper than 32 levels" },
        { "a document type", "<!DOCTYPE item><item object='group.root'/>", true, "a document type declaration" },
        { "empty", QString(), false, nullptr },
        { "not XML", "<item", false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugins.m_tree = QString::fromLatin1(kTree);
        plugins.m_listNotify.notify(nullptr, 0);
        const int before = changed->count();
        log.clear();
        plugins.m_tree = c.tree;
        plugins.m_listNotify.notify(nullptr, 0);
        EXPECT_EQ(changed->count(), before) << "no tree update is announced";
        EXPECT_EQ(manager->scene("emap.5.7"), server.data()) << "the scenes stay";
        EXPECT_EQ(manager->emapTree().isNull(), !c.treeKept);
        EXPECT_EQ(manager->text("emap.5.7"), c.treeKept ? "Gate" : "");
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.logged;
        }
    }
}

TEST_F(EmapManagerTest, AnIdOutsideTheGroupNameRuleGetsAShownSceneThatIsNotStored)
{
    plugins.m_tree = "<item object='group.root' group='1'><item object='kols.north gate' group='1'>"
                     "<item object='kols.x'/></item></item>";
    QAssertCapture asserts;
    load();
    QEmapScene* scene = manager->scene("emap.north gate");
    ASSERT_TRUE(scene);
    EXPECT_TRUE(log.contains("\"emap_north gate\" is no settings group name")) << "warned";
    EXPECT_EQ(scene->objectIds(), QStringList { "emap.x" }) << "its automatic items are shown";
    EXPECT_TRUE(manager->addObject("emap.north gate", "video..live..0..kols.1..1"));
    scene->settings()->save();
    emit connection.saveSettings();
    load();
    EXPECT_EQ(manager->scene("emap.north gate")->objectIds(), QStringList { "emap.x" }) << "nothing was kept";
}

TEST_F(EmapManagerTest, WithoutTheControllerPluginThereAreNoEmaps)
{
    FakeApp bare;
    hux.coreApp = &bare;
    load();
    EXPECT_EQ(manager->controller(), nullptr);
    EXPECT_FALSE(manager->isLoaded()) << "the connection's settings are never taken";
    EXPECT_TRUE(manager->emapTree().isNull());
    EXPECT_EQ(manager->scene("emap.root"), nullptr);
    EXPECT_EQ(manager->emapOfObject("x"), "");
    EXPECT_EQ(changed->count(), 0);
}
