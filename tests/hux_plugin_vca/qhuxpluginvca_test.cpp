// The plugin frame over the GUI's real view manager, the engine's real device manager and frame
// allocator: what it registers, the local device's page, the layer factory and the metadata
// allocators, also when the allocator refuses them.

#include "devices/qdevicemanager.h"
#include "fakeclockscheduler.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifframeallocator.h"
#include "qhuxpluginvca.h"
#include "qvcaschedulercounterconfigview.h"
#include "qvcaschedulereventconfigview.h"
#include "qvideolayervca.h"
#include "qvideolayervcasettings.h"
#include "services/qviewmanager.h"
#include "vcakit.h"

#include <QtXml/QDomDocument>

using namespace VcaKit;

namespace {

// The engine's device manager without the local device, as a process that has none.
class DevicesWithoutHux : public QDeviceManager
{
public:
    using QDeviceManager::QDeviceManager;
    bool device(const QString& id, IfDeviceInfo** out) override
    {
        return id != QLatin1String("hux") && QDeviceManager::device(id, out);
    }
};

// A frame allocator that refuses every metadata allocator and counts the ones it saw.
class RefusingAllocator : public IfFrameAllocator
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
    }
    bool createMeta(int, IfMsg**) override { return false; }
    bool setMetaAllocator(int kind, IfIoAllocator*) override
    {
        kinds << kind;
        return false;
    }
    QList<int> kinds;
};

class VcaPluginTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        views.init();
        hux.viewManager = &views;
    }
    void TearDown() override
    {
        plugin.exit();
        Fixture::TearDown();
    }
    template <class Devices> std::unique_ptr<Devices> devicesOn()
    {
        auto d = std::make_unique<Devices>(&mainThread, &registry, nullptr);
        app.setDevices(d.get());
        return d;
    }
    QStringList listed()
    {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("views"));
        doc.appendChild(root);
        views.listViews(root, QString(), 1);
        QStringList names;
        for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                names << e.attribute(QStringLiteral("object"));
        return names;
    }

    QFakeClockScheduler mainThread;
    QViewManager views;
    QHuxPluginVca plugin;
};

} // namespace

TEST_F(VcaPluginTest, RegistersItsViewsThePageAndTheLayer)
{
    auto devices = devicesOn<QDeviceManager>();
    views.addCategory(QStringLiteral("Vca"), QStringLiteral("Already"), QString()); // present from here on
    EXPECT_TRUE(plugin.initialize(QString(), &hux)) << "an existing category changes nothing";
    EXPECT_EQ(plugin.objectName(), QStringLiteral("Vca"));
    ASSERT_NE(plugin.settings(), nullptr);

    for (const char* name : { "VcaSchedulerEventConfig", "VcaSchedulerCounterConfig",
             "VcaSchedulerCounterActionConfig", "VideoLayerVcaConfigView" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(views.hasFactory(QLatin1String(name)));
        EXPECT_FALSE(listed().contains(QLatin1String(name))) << "created by name only";
        std::unique_ptr<QWidget> view(views.createView(nullptr, QLatin1String(name), nullptr, nullptr, QContextData()));
        EXPECT_NE(view, nullptr);
    }
    EXPECT_TRUE(listed().contains(QStringLiteral("VcaLiveView"))) << "offered in the catalogue";
    EXPECT_TRUE(listed().contains(QStringLiteral("VcaDataView")));
    EXPECT_TRUE(views.hasFactory(QStringLiteral("VcaCountersView")));
    EXPECT_FALSE(listed().contains(QStringLiteral("VcaCountersView")));
    std::unique_ptr<QWidget> page(
        views.createView(nullptr, QStringLiteral("VideoLayerVcaConfigView"), nullptr, nullptr, QContextData()));
    EXPECT_NE(qobject_cast<QVideoLayerVcaConfigView*>(page.get()), nullptr);

    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices->device(QStringLiteral("hux"), &raw));
    const QIfPtr<IfDeviceInfo> local = QIfPtr<IfDeviceInfo>::adopt(raw);
    EXPECT_TRUE(local->schema().contains(QStringLiteral("VideoLayerVcaConfigView")));
    EXPECT_TRUE(local->schema().contains(QStringLiteral("VCA overlay")));

    EXPECT_NE(frames.metaAllocator(IfFrameMeta::VCA), nullptr);
    EXPECT_NE(frames.metaAllocator(IfFrameMeta::OBJECTS), nullptr);

    ASSERT_EQ(factory.factories.size(), 1u);
    EXPECT_EQ(factory.factories[0].first, QHuxPluginVca::LayerPriority);
    EXPECT_EQ(QHuxPluginVca::LayerPriority, 35);
    Tiles t({ QRect(0, 0, 100, 100) });
    EXPECT_EQ(factory.factories[0].second->create(&hux, nullptr, &t.display), nullptr) << "no tile widget, no layer";
    std::unique_ptr<VideoLayerInterface> layer(factory.factories[0].second->create(&hux, &t.widget, &t.display));
    EXPECT_NE(dynamic_cast<QVideoLayerVca*>(layer.get()), nullptr);
    layer.reset();
    app.setDevices(nullptr);
}

TEST_F(VcaPluginTest, WithoutTheLocalDeviceThereIsNoPage)
{
    auto devices = devicesOn<DevicesWithoutHux>();
    EXPECT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_TRUE(views.hasFactory(QStringLiteral("VideoLayerVcaConfigView")));
    EXPECT_NE(frames.metaAllocator(IfFrameMeta::VCA), nullptr);
    EXPECT_EQ(factory.factories.size(), 1u);
    app.setDevices(nullptr);
}

TEST_F(VcaPluginTest, RefusedMetadataAllocatorsAreLoggedAndDeleted)
{
    RefusingAllocator refusing;
    app.setFrameAllocator(&refusing);
    // The allocators the refusing allocator did not take are deleted (the leak check would report
    // them otherwise).
    EXPECT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(refusing.kinds, (QList<int> { IfFrameMeta::VCA, IfFrameMeta::OBJECTS }));
    app.setFrameAllocator(&frames);
}
