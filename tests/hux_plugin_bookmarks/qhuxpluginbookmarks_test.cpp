// The plugin's registrations: the seven bookmark types by identifier and by name, the three action
// factories with their flags (what the toolbox and the shortcut list offer), and the two views.

#include "bookmarkskit.h"
#include "qbookmarkactions.h"
#include "qbookmarkbrowser.h"
#include "qbookmarkscheduleractionconfigview.h"
#include "qhuxpluginbookmarks.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(plugin.initialize(QString(), &kit.hux)); }
    // The "object" attributes of a listing, in document order.
    static QStringList objects(const QDomNode& root)
    {
        QStringList out;
        const QDomNodeList items = root.toElement().elementsByTagName(QStringLiteral("item"));
        for (int i = 0; i < items.size(); ++i)
            out << items.at(i).toElement().attribute(QStringLiteral("object"));
        return out;
    }

    BookmarksKit kit;
    QHuxPluginBookmarks plugin;
};

TEST_F(PluginTest, NameAndInterfaces)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginBookmarks");
    EXPECT_NE(qobject_cast<HuxPluginInterface*>(&plugin), nullptr);
    EXPECT_NE(plugin.qt_metacast("HuxPluginInterface"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
}

TEST_F(PluginTest, EveryBookmarkTypeByIdentifierAndByName)
{
    const struct
    {
        QGuid iid;
        const char* name;
    } types[] = {
        { IfBookmarkListChangedMsg::IID, "BookmarkListChangedMsg" },
        { IfBookmarkAdd::IID, "BookmarkAdd" },
        { IfBookmarkUpdate::IID, "BookmarkUpdate" },
        { IfBookmarkDel::IID, "BookmarkDel" },
        { IfBookmarkQuery::IID, "BookmarkQuery" },
        { IfBookmarkSetSchedulerAction::IID, "BookmarkSetSchedulerAction" },
        { IfBookmarkGetSchedulerAction::IID, "BookmarkGetSchedulerAction" },
    };
    for (const auto& t : types) {
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(kit.client.io.create(t.iid, &byId)) << t.name;
        EXPECT_STREQ(byId->name(), t.name);
        byId->release();
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(kit.client.io.create(t.name, &byName)) << t.name;
        EXPECT_EQ(*byName->interfaceId(), t.iid) << t.name;
        byName->release();
    }
    // A second registration (the engine's recording-server plugin registers the family too) keeps
    // the first and breaks nothing.
    registerBookmarkMessages(&kit.client.io);
    IfBookmarkQuery* query = nullptr;
    ASSERT_TRUE(kit.client.io.create(&query));
    EXPECT_EQ(query->req().maxCount, 500);
    query->release();
}

TEST_F(PluginTest, ActionsByChannelAndBareName)
{
    ActionManagerInterface* actions = kit.hux.actions();
    const QString channel = BookmarksKit::archiveChannel(1);
    const struct
    {
        QString name;
        const char* type;
        QString channel;
    } cases[] = {
        { "BookmarkAdd." + channel, "QBookmarkAddAction", channel },
        { "BookmarkAdd", "QBookmarkAddAction", QString() },
        { "BookmarkEdit." + channel, "QBookmarkEditAction", channel },
        { "BookmarkRemove." + channel, "QBookmarkRemoveAction", channel },
    };
    for (const auto& c : cases) {
        std::unique_ptr<QAction> action(actions->createAction(nullptr, c.name, QContextData()));
        ASSERT_TRUE(action) << qPrintable(c.name);
        EXPECT_STREQ(action->metaObject()->className(), c.type);
        EXPECT_EQ(static_cast<QBookmarkActionBase*>(action.get())->channel(), c.channel);
    }
    EXPECT_EQ(actions->actionText("BookmarkAdd"), "Add bookmark");
    EXPECT_EQ(actions->actionIcon("BookmarkRemove"), "bookmark_delete");
    // The shortcut list takes flag 1, the toolbox flag 2: only "Add bookmark" has either.
    for (unsigned mask : { 1u, 2u }) {
        QDomDocument doc;
        QDomElement root = doc.createElement("root");
        doc.appendChild(root);
        actions->listActions(root, QString(), mask);
        const QStringList listed = objects(root);
        EXPECT_TRUE(listed.contains("BookmarkAdd")) << mask;
        EXPECT_FALSE(listed.contains("BookmarkEdit")) << mask;
        EXPECT_FALSE(listed.contains("BookmarkRemove")) << mask;
    }
}

TEST_F(PluginTest, BrowserUnderOtherAndInTheToolboxButNoMenuEntryForTheSchedulerView)
{
    ViewManagerInterface* views = kit.hux.views();
    EXPECT_TRUE(views->hasFactory("BookmarkBrowser"));
    EXPECT_TRUE(views->hasFactory("BookmarkSchedulerActionConfigView"));
    EXPECT_EQ(views->viewText("BookmarkBrowser"), "Bookmark browser");
    EXPECT_EQ(views->viewIcon("BookmarkBrowser"), "bookmark");
    for (unsigned mask : { 1u, 2u, 8u, 11u })
        EXPECT_TRUE(views->hasFlags("BookmarkBrowser", mask)) << mask;
    EXPECT_FALSE(views->hasFlags("BookmarkBrowser", 4));
    QDomDocument doc;
    QDomElement other = doc.createElement("root");
    doc.appendChild(other);
    views->listViews(other, "Other", 0);
    EXPECT_TRUE(objects(other).contains("BookmarkBrowser"));
    QDomElement toolbox = doc.createElement("toolbox");
    views->listViews(toolbox, QString(), 2);
    EXPECT_TRUE(objects(toolbox).contains("BookmarkBrowser"));
    QDomElement all = doc.createElement("all");
    views->listViews(all);
    EXPECT_FALSE(objects(all).contains("BookmarkSchedulerActionConfigView"));
    // Both are made by name.
    std::unique_ptr<QWidget> browser(views->createView(nullptr, "BookmarkBrowser", nullptr, nullptr, {}));
    EXPECT_NE(qobject_cast<QBookmarkBrowser*>(browser.get()), nullptr);
    std::unique_ptr<QWidget> scheduler(
        views->createView(nullptr, "BookmarkSchedulerActionConfigView", nullptr, nullptr, {}));
    EXPECT_NE(qobject_cast<QBookmarkSchedulerActionConfigView*>(scheduler.get()), nullptr);
}

} // namespace
