// The door-control plugin's registrations in the GUI's real view and action managers.
#include "qhuxplugindoorcontrol.h"

#include "doorkit.h"
#include "events/eventkit.h"
#include "events/qaccesscontrolliveview.h"
#include "events/qdooreventbrowser.h"
#include "events/qdooreventliveview.h"
#include "interfaces/scheduleritemconfiginterface.h"
#include "qdooraction.h"
#include "qdoorconfigview.h"
#include "qdoorcontrolview.h"
#include "qdoorlistview.h"
#include "qgenericviewfactory.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

using namespace doorkit;

namespace {

// Keeps the layer factories handed to it with their priorities.
class LayerFactories : public VideoDisplayFactoryInterface
{
public:
    ~LayerFactories() override { qDeleteAll(factories); }
    void setKeepAspectRatio(bool) override { }
    bool keepAspectRatio() const override { return false; }
    void setDisableOverlays(bool) override { }
    bool disableOverlays() const override { return false; }
    void setRendererFactory(VideoRendererFactoryInterface* factory) override { delete factory; }
    void registerLayerFactory(int priority, VideoLayerFactoryInterface* factory) override
    {
        priorities << priority;
        factories << factory;
    }
    VideoDisplayInterfaceEx* createDisplay(HuxInterface*, GridLayoutSettingsInterfaceEx*, QWidget*,
        const QContextData&) override
    {
        return nullptr;
    }
    QList<int> priorities;
    QList<VideoLayerFactoryInterface*> factories;
};

class PluginHux : public DoorHux
{
public:
    VideoDisplayFactoryInterface* video() override { return &layers; }
    LayerFactories layers;
};

// "object icon" of each entry of a category.
QStringList entries(ViewManagerInterface* views, const QString& category)
{
    QDomDocument document;
    QDomElement root = document.createElement("r");
    document.appendChild(root);
    views->listViews(root, category, 0);
    QStringList out;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        out << "[" + c.attribute("text") + "]";
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out << e.attribute("object") + " " + e.attribute("icon") + " " + e.attribute("text");
    }
    return out;
}

} // namespace

TEST(DoorControlPluginTest, RegistersItsViewsActionAndLayer)
{
    DoorBench bench;
    PluginHux hux;
    hux.coreApp = &bench.app;
    QHuxPluginDoorControl plugin;
    EXPECT_EQ(plugin.objectName(), "DoorControl");
    EXPECT_NE(plugin.qt_metacast("HuxPluginInterface"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    plugin.exit(); // before initialize: harmless
    ASSERT_TRUE(plugin.initialize(QStringLiteral("/nowhere"), &hux));

    EXPECT_EQ(entries(&hux.viewManager, "Door"), QStringList({ "[Access Control]", "DoorLiveView door Live Door Control Events",
        "AccessControlLiveView key Live Access Control Events", "DoorBrowserView door Browse Door Control Events",
        "DoorListView door Door list" }));
    EXPECT_TRUE(hux.viewManager.hasFlags("DoorListView", 2));
    EXPECT_FALSE(hux.viewManager.hasFlags("DoorConfigView", 1));
    EXPECT_EQ(hux.viewManager.viewText("DoorConfigView"), "Door configuration");

    // Hidden views are made by name.
    std::unique_ptr<QWidget> config(
        hux.viewManager.createView(nullptr, "DoorConfigView." + doorName(0), nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QDoorConfigView*>(config.get()));
    std::unique_ptr<QWidget> control(
        hux.viewManager.createView(nullptr, "OnvifDoorControlView.gadget..acs", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QDoorControlView*>(control.get()));
    EXPECT_FALSE(hux.viewManager.hasFlags("OnvifDoorControlView", 1));
    std::unique_ptr<QWidget> list(hux.viewManager.createView(nullptr, "DoorListView", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QDoorListView*>(list.get()));
    for (const char* name : { "DoorSchedulerEventConfig", "SchedulerDoorActionConfig" }) {
        std::unique_ptr<QWidget> dialog(hux.viewManager.createView(nullptr, name, nullptr, nullptr, {}));
        EXPECT_TRUE(dynamic_cast<SchedulerItemConfigInterface*>(dialog.get())) << name;
        EXPECT_FALSE(hux.viewManager.hasFlags(name, 1)) << name;
    }
    std::unique_ptr<QWidget> live(hux.viewManager.createView(nullptr, "DoorLiveView", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QDoorEventLiveView*>(live.get()));
    std::unique_ptr<QWidget> access(hux.viewManager.createView(nullptr, "AccessControlLiveView", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QAccessControlLiveView*>(access.get()));
    std::unique_ptr<QWidget> browser(hux.viewManager.createView(nullptr, "DoorBrowserView", nullptr, nullptr, {}));
    EXPECT_TRUE(qobject_cast<QDoorEventBrowser*>(browser.get()));

    // A door object name makes a door action.
    std::unique_ptr<QAction> action(hux.actionManager.createAction(nullptr, doorName(1), {}));
    ASSERT_TRUE(qobject_cast<QDoorAction*>(action.get()));
    EXPECT_EQ(qobject_cast<QDoorAction*>(action.get())->doorIndex(), 1);

    // A second registration of a name keeps the first factory.
    auto* second = new QGenericViewFactory<QDoorConfigView>(&hux, 3);
    EXPECT_FALSE(hux.viewManager.addFactory("DoorListView", "Door", "Again", "key", second, QString()));
    delete second;
    EXPECT_EQ(entries(&hux.viewManager, "Door"), QStringList({ "[Access Control]", "DoorLiveView door Live Door Control Events",
        "AccessControlLiveView key Live Access Control Events", "DoorBrowserView door Browse Door Control Events",
        "DoorListView door Door list" }));

    // The layer factory under priority 99; a display without a widget gets no layer.
    ASSERT_EQ(hux.layers.priorities, QList<int>({ 99 }));
    EXPECT_EQ(hux.layers.factories[0]->create(&hux, nullptr, nullptr), nullptr);
    plugin.exit();
    plugin.exit();
}

// The view manager hands every new view its two settings groups, which these views delete at once:
// the groups' interfaces are not their objects' first bases, so a delete that does not see the
// interfaces' virtual destructor frees the wrong address (found by the sanitizer in the real program).
TEST(DoorControlPluginTest, TheEventViewsDeleteTheSettingsGroupsTheyAreGiven)
{
    eventkit::EventBench bench;
    eventkit::MemoryGroup::Store store;
    for (const char* name : { "DoorLiveView", "AccessControlLiveView", "DoorBrowserView" }) {
        std::unique_ptr<QWidget> view;
        if (QString(name) == "DoorLiveView")
            view.reset(new QDoorEventLiveView(&bench.hux, name, new eventkit::LocalGroup, new eventkit::MemoryGroup(&store), {}, nullptr));
        else if (QString(name) == "AccessControlLiveView")
            view.reset(new QAccessControlLiveView(&bench.hux, name, new eventkit::LocalGroup, new eventkit::MemoryGroup(&store), {}, nullptr));
        else
            view.reset(new QDoorEventBrowser(&bench.hux, name, new eventkit::LocalGroup, new eventkit::MemoryGroup(&store), {}, nullptr));
        EXPECT_TRUE(view) << name;
    }
}
