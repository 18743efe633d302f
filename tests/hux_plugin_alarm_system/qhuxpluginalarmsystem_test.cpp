// The alarm-system plugin's registrations in the GUI's real view manager, and the message family it
// registers a second time.
#include "qhuxpluginalarmsystem.h"

#include "alarmkit.h"
#include "config/qalarmsystemitemconfigview.h"
#include "lists/qalarmsystemitemsview.h"
#include "scheduler/qschedulersensoractionconfigview.h"
#include "scheduler/qschedulersensoreventconfigview.h"
#include "scheduler/qschedulersensortemperatureeventconfigview.h"
#include "scheduler/qschedulerzoneactionconfigview.h"
#include "scheduler/qschedulerzoneeventconfigview.h"
#include "video/qvideolayeralarmsystem.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

using namespace alarmkit;

namespace {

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

// "[category]" then "object icon text" of every catalogue entry.
QStringList catalogue(ViewManagerInterface* views)
{
    QDomDocument document;
    QDomElement root = document.createElement("r");
    document.appendChild(root);
    views->listViews(root);
    QStringList out;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out << "[" + c.attribute("text") + "] " + e.attribute("object") + " " + e.attribute("icon") + " "
                    + e.attribute("text");
    }
    return out;
}

// The 20 types of the family, by name.
const char* const kTypes[] = { "AlarmSystemZoneNotify", "AlarmSystemSensorNotify", "AlarmSystemSensorPropertyNotify",
    "AlarmSystemArmZone", "AlarmSystemBlockZone", "AlarmSystemClearAlarm", "AlarmSystemConfirmAlarm",
    "AlarmSystemBlockSensor", "AlarmSystemIsolateSensor", "AlarmSystemSensorReadTemperature",
    "AlarmSystemSetSchedulerSensorEvent", "AlarmSystemGetSchedulerSensorEvent",
    "AlarmSystemSetSchedulerSensorTemperatureEvent", "AlarmSystemGetSchedulerSensorTemperatureEvent",
    "AlarmSystemSetSchedulerZoneEvent", "AlarmSystemGetSchedulerZoneEvent", "AlarmSystemSchedulerSetZoneAction",
    "AlarmSystemSchedulerGetZoneAction", "AlarmSystemSchedulerSetSensorAction", "AlarmSystemSchedulerGetSensorAction" };

} // namespace

TEST(AlarmSystemPluginTest, RegistersOneCatalogueEntryTheHiddenViewsAndTheLayer)
{
    Bench bench;
    LayerFactories layers;
    bench.hux.videoFactory = &layers;
    const QStringList before = catalogue(&bench.hux.viewManager);
    QHuxPluginAlarmSystem plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginAlarmSystem");
    EXPECT_NE(plugin.qt_metacast("HuxPluginInterface"), nullptr);
    EXPECT_NE(plugin.qt_metacast("com.vesko.Hux.HuxPluginInterface/1.0"), nullptr);
    ASSERT_TRUE(plugin.initialize(QStringLiteral("/nowhere"), &bench.hux));

    QStringList added = catalogue(&bench.hux.viewManager);
    for (const QString& entry : before)
        added.removeOne(entry);
    EXPECT_EQ(added, QStringList({ "[Other views] AlarmSystemItemsView zone Alarm system state" }));
    EXPECT_TRUE(bench.hux.viewManager.hasFlags("AlarmSystemItemsView", 3));

    struct Case
    {
        QString name;
        std::function<bool(QWidget*)> is;
    };
    const Case cases[] = {
        { "AlarmSystemZoneConfigView." + zoneName(0), [](QWidget* w) { return qobject_cast<QAlarmSystemZoneConfigView*>(w); } },
        { "AlarmSystemSensorConfigView." + sensorName(1), [](QWidget* w) { return qobject_cast<QAlarmSystemSensorConfigView*>(w); } },
        { "SchedulerSensorEventConfigView", [](QWidget* w) { return qobject_cast<QSchedulerSensorEventConfigView*>(w); } },
        { "SchedulerSensorTemperatureEventConfigView",
            [](QWidget* w) { return qobject_cast<QSchedulerSensorTemperatureEventConfigView*>(w); } },
        { "SchedulerZoneEventConfigView", [](QWidget* w) { return qobject_cast<QSchedulerZoneEventConfigView*>(w); } },
        { "SchedulerZoneActionConfigView", [](QWidget* w) { return qobject_cast<QSchedulerZoneActionConfigView*>(w); } },
        { "SchedulerSensorActionConfigView", [](QWidget* w) { return qobject_cast<QSchedulerSensorActionConfigView*>(w); } },
        { "AlarmSystemItemsView", [](QWidget* w) { return qobject_cast<QAlarmSystemItemsView*>(w); } },
        { "AlarmSystemItemsView.anything", [](QWidget* w) { return qobject_cast<QAlarmSystemItemsView*>(w); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::unique_ptr<QWidget> view(bench.hux.viewManager.createView(nullptr, c.name, nullptr, nullptr, {}));
        ASSERT_TRUE(view);
        EXPECT_TRUE(c.is(view.get()));
    }
    EXPECT_EQ(bench.hux.viewManager.viewText("AlarmSystemZoneConfigView"), "Zone configuration");
    EXPECT_EQ(bench.hux.viewManager.viewText("AlarmSystemSensorConfigView"), "Sensor configuration");

    ASSERT_EQ(layers.priorities, QList<int>({ 31 }));
    EXPECT_EQ(layers.factories[0]->create(&bench.hux, nullptr, nullptr), nullptr);
    plugin.exit();
}

TEST(AlarmSystemPluginTest, EitherRegistrationOrderLeavesTheTwentyTypesCreatable)
{
    for (bool startUpFirst : { true, false }) {
        SCOPED_TRACE(startUpFirst);
        FakeApp app;
        QIoManager messages;
        if (startUpFirst)
            registerAlarmSystemMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        FakeHux hux;
        hux.coreApp = &app;
        QHuxPluginAlarmSystem plugin;
        ASSERT_TRUE(plugin.initialize(QString(), &hux));
        if (!startUpFirst)
            registerAlarmSystemMessages(&messages);
        for (const char* type : kTypes) {
            SCOPED_TRACE(type);
            IfMsgBase* made = nullptr;
            ASSERT_TRUE(messages.create(type, &made)) << type;
            ASSERT_TRUE(made);
            made->release();
        }
        IfAlarmSystemSchedulerGetZoneAction* typed = nullptr;
        ASSERT_TRUE(messages.create(&typed));
        typed->release();
        messages.exit();
    }
}
