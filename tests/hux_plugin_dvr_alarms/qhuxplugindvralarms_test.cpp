// The alarms plugin in the real view and action managers: registration of the family, the
// manager's object name, the catalogue under "Alarm", the factory's flags, the interface casts, and
// nothing left to create after exit.

#include "qhuxplugindvralarms.h"

#include "alarmstestkit.h"
#include "objects/qiomanager.h"
#include "qdvralarmmanager.h"
#include "qunhandledalarmslistview.h"
#include "browser/qdvralarmsbrowser.h"
#include "current/qdvrcurrentalarmhistoryview.h"
#include "current/qdvrcurrentalarmmanagerview.h"
#include "config/qdvralarmmanagerview.h"
#include "config/qdvralarmscheduleractionconfigview.h"
#include "config/qdvralarmsconfigview.h"
#include "config/qdvralarmstatusnamesview.h"
#include "handle/qdvralarmhandleaction.h"
#include "services/qactionmanager.h"
#include "services/qviewmanager.h"

#include <QtXml/QDomDocument>

using namespace AlarmsTestKit;

namespace {

class PluginTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        hux.viewManager = &views;
        hux.actionManager = &actions;
    }
    QViewManager views;
    QActionManager actions;
};

QDomElement listed(ViewManagerInterface& views, const QString& category, unsigned mask = 0)
{
    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    doc.appendChild(root);
    views.listViews(root, category, mask);
    return root;
}

} // namespace

TEST_F(PluginTest, InitializeRegistersTheFamilyTheManagerAndTheView)
{
    QHuxPluginDvrAlarms plugin(QStringLiteral("centralServer"));
    EXPECT_EQ(plugin.objectName(), QStringLiteral("HuxPluginDvrAlarms"));
    const QByteArrayList before = app->ioManager()->names();
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(app->ioManager()->names(), before) << "the fixture registered the family already: nothing new";
    ASSERT_TRUE(plugin.manager());
    EXPECT_EQ(plugin.manager()->objectName(), QStringLiteral("object.alarms..centralServer"));
    EXPECT_EQ(plugin.manager()->state(), 9) << "no engine bound yet";
    EXPECT_EQ(plugin.manager()->parent(), &plugin);

    // The catalogue: the category "Alarm" with the plugin's views in the table's order.
    const QDomElement root = listed(views, "Alarm");
    const QDomElement category = root.firstChildElement();
    EXPECT_EQ(category.attribute("category"), QStringLiteral("Alarm"));
    EXPECT_EQ(category.attribute("text"), QStringLiteral("Alarms"));
    EXPECT_EQ(category.attribute("icon"), QStringLiteral("alarm"));
    const QStringList rows { "DvrAlarmsBrowser|Browse DVR alarms|alarm", "UnhandledAlarmsListView|Alarms|alarm", "DvrAlarmCurrenAlarmHistoryView|Alarm history|alarm",
        "DvrAlarmCurrenAlarmManagerView|Current alarm|alarm" };
    QStringList entries;
    for (QDomElement e = category.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        entries << e.attribute("object") + "|" + e.attribute("text") + "|" + e.attribute("icon");
    EXPECT_EQ(entries, rows);
    // The configuration views are registered too, outside every category and without flags.
    const QStringList unlisted { "DvrAlarmManagerView", "DvrAlarmStatusNamesView", "DvrAlarmsConfigView",
        "DvrAlarmSchedulerActionConfig" };
    EXPECT_EQ(QHuxPluginDvrAlarms::viewNames(),
        (QStringList { "DvrAlarmManagerView", "DvrAlarmStatusNamesView", "DvrAlarmsConfigView", "DvrAlarmsBrowser",
            "UnhandledAlarmsListView", "DvrAlarmCurrenAlarmHistoryView", "DvrAlarmCurrenAlarmManagerView",
            "DvrAlarmSchedulerActionConfig" }));
    for (const QString& view : QHuxPluginDvrAlarms::viewNames()) {
        const unsigned flags = unlisted.contains(view) ? 0u : 11u;
        ASSERT_TRUE(views.hasFactory(view)) << view.toStdString();
        for (unsigned mask = 0; mask < 32; ++mask)
            EXPECT_EQ(views.hasFlags(view, mask), (mask & ~flags) == 0) << view.toStdString() << " " << mask;
    }
    for (const QString& view : unlisted) {
        EXPECT_EQ(views.viewText(view), QString()) << view.toStdString();
        EXPECT_EQ(views.viewIcon(view), QString()) << view.toStdString();
    }

    // The handle action: listed under "Alarm" for no mask at all, made by name with its event id.
    ASSERT_TRUE(actions.hasFactory("DvrAlarmHandle"));
    EXPECT_EQ(actions.actionText("DvrAlarmHandle"), QStringLiteral("Handle DVR alarm"));
    EXPECT_EQ(actions.actionIcon("DvrAlarmHandle"), QStringLiteral("confirm"));
    for (const unsigned mask : { 0u, 1u, 11u }) {
        QDomDocument listing;
        QDomElement listRoot = listing.createElement("a");
        actions.listActions(listRoot, "Alarm", mask);
        EXPECT_FALSE(listing.toString().contains("DvrAlarmHandle")) << mask;
    }
    QObject owner;
    auto* handle = qobject_cast<QDvrAlarmHandleAction*>(actions.createAction(&owner, "DvrAlarmHandle.42", {}));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->eventId(), 42);
    EXPECT_EQ(handle->parent(), &owner);

    QDomDocument doc;
    QDomElement cats = doc.createElement("c");
    actions.listCategories(cats);
    bool actionCategory = false;
    for (QDomElement c = cats.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        actionCategory = actionCategory || (c.attribute("category") == QStringLiteral("Alarm") && c.attribute("text") == QStringLiteral("Alarms") && c.attribute("icon") == QStringLiteral("alarm"));
    EXPECT_TRUE(actionCategory) << doc.toString().toStdString();

    QWidget* made = views.createView(nullptr, "UnhandledAlarmsListView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QUnhandledAlarmsListView*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmsBrowser", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrAlarmsBrowser*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmCurrenAlarmHistoryView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrCurrentAlarmHistoryView*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmCurrenAlarmManagerView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrCurrentAlarmManagerView*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmManagerView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrAlarmManagerView*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmStatusNamesView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrAlarmStatusNamesView*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmSchedulerActionConfig", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrAlarmSchedulerActionConfigView*>(made));
    EXPECT_TRUE(qobject_cast<SchedulerItemConfigInterface*>(made));
    delete made;
    made = views.createView(nullptr, "DvrAlarmsConfigView", nullptr, nullptr, {});
    EXPECT_TRUE(qobject_cast<QDvrAlarmsConfigView*>(made));
    delete made;

    // The casts of the plugin and of the manager.
    EXPECT_EQ(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("HuxPluginInterface"),
        static_cast<void*>(static_cast<HuxPluginInterface*>(&plugin)));
    EXPECT_EQ(plugin.qt_metacast("QHuxPluginDvrAlarms"), static_cast<void*>(&plugin));
    EXPECT_EQ(plugin.qt_metacast(nullptr), nullptr);
    QObject* manager = plugin.manager();
    EXPECT_EQ(qobject_cast<AlarmsConfigurationManager*>(manager),
        static_cast<AlarmsConfigurationManager*>(plugin.manager()));

    // After exit nothing of the plugin can be created.
    plugin.exit();
    EXPECT_FALSE(plugin.manager());
    EXPECT_FALSE(views.hasFactory("UnhandledAlarmsListView"));
    for (const QString& view : QHuxPluginDvrAlarms::viewNames())
        EXPECT_FALSE(views.hasFactory(view)) << view.toStdString();
    EXPECT_FALSE(actions.hasFactory("DvrAlarmHandle"));
    EXPECT_EQ(views.createView(nullptr, "UnhandledAlarmsListView", nullptr, nullptr, {}), nullptr);
}

TEST_F(PluginTest, WithoutTheDeviceTheManagerStillNamesTheItemAndWaits)
{
    QHuxPluginDvrAlarms plugin(QStringLiteral("noSuchDevice"));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(plugin.manager()->objectName(), QStringLiteral("object.alarms..noSuchDevice"));
    EXPECT_EQ(plugin.manager()->state(), 9);
    plugin.manager()->reload();
    EXPECT_EQ(plugin.manager()->state(), 9) << "nothing sent through an unbound object";
    plugin.exit();
}
