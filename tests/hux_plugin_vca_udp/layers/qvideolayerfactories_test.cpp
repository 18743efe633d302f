// The plugin's two layer factories through the real video display factory: which displays get the
// zone and calibration layers, and what a display made after the plugin's exit gets.

#include "layerkit.h"
#include "layers/qvideolayervcacalibration.h"
#include "layers/qvideolayervcaudp.h"
#include "qhuxpluginvcaudp.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplayfactory.h"

namespace {

class PlainRenderer : public VideoRendererInterface
{
public:
    bool supportsOwnThread() const override { return true; }
};

class PlainRendererFactory : public VideoRendererFactoryInterface
{
public:
    QString name() const override { return QStringLiteral("Plain"); }
    VideoRendererInterface* createRenderer(QWidget*) override { return new PlainRenderer; }
};

class LayerFactoriesTest : public LayerTest
{
public:
    void SetUp() override
    {
        LayerTest::SetUp();
        hux.videoFactory = &factory;
        factory.init(&hux);
        factory.setRendererFactory(new PlainRendererFactory);
    }
    void TearDown() override
    {
        factory.stop();
        LayerTest::TearDown();
    }
    std::unique_ptr<QVideoDisplay> make(const QVariantList& enable, int maxPriority = 30)
    {
        QContextData context;
        if (maxPriority)
            context.insert(QStringLiteral("videoLayerMaxPriority"), maxPriority);
        if (!enable.isEmpty())
            context.insert(QStringLiteral("videoLayerEnable"), enable);
        return std::unique_ptr<QVideoDisplay>(
            dynamic_cast<QVideoDisplay*>(factory.createDisplay(&hux, nullptr, &widget, context)));
    }
    template <class Layer> static QList<Layer*> layersOf(const std::unique_ptr<QVideoDisplay>& display)
    {
        QList<Layer*> out;
        for (VideoLayerInterface* layer : display->layers())
            if (auto* l = dynamic_cast<Layer*>(layer))
                out << l;
        return out;
    }

    QWidget widget;
    QVideoDisplayFactory factory;
};

} // namespace

TEST_F(LayerFactoriesTest, OnlyDisplaysThatEnableThePrioritiesGetTheLayers)
{
    QHuxPluginVcaUdp plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    struct Case
    {
        const char* what;
        QVariantList enable;
        int maxPriority;
        int zones;
        int calibration;
    };
    const QList<Case> cases {
        { "default parameters", {}, 0, 0, 0 },
        { "the dialog's zones view", { 10000, 35 }, 30, 1, 0 },
        { "the dialog's calibration view", { 10001, 35 }, 30, 0, 1 },
        { "10001 alone", { 10001 }, 0, 0, 1 },
        { "both", { 10000, 10001 }, 30, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto display = make(c.enable, c.maxPriority);
        ASSERT_TRUE(display);
        const auto zones = layersOf<QVideoLayerVcaUdp>(display);
        const auto calibration = layersOf<QVideoLayerVcaCalibration>(display);
        EXPECT_EQ(zones.size(), c.zones);
        EXPECT_EQ(calibration.size(), c.calibration);
        for (auto* l : zones)
            EXPECT_TRUE(l->hasController());
        for (auto* l : calibration)
            EXPECT_TRUE(l->hasController());
    }
    // No widget, no layer.
    QVideoLayerVcaUdpFactory zoneFactory(plugin.controller());
    QVideoLayerVcaCalibrationFactory calibrationFactory(plugin.controller());
    EXPECT_EQ(zoneFactory.create(&hux, nullptr, &display), nullptr);
    EXPECT_EQ(calibrationFactory.create(&hux, nullptr, &display), nullptr);
    plugin.exit();
}

TEST_F(LayerFactoriesTest, AfterExitTheFactoriesMakeLayersWithoutAController)
{
    QHuxPluginVcaUdp plugin;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    auto before = make({ 10000, 10001 });
    ASSERT_EQ(layersOf<QVideoLayerVcaUdp>(before).size(), 1);
    plugin.exit();
    EXPECT_FALSE(layersOf<QVideoLayerVcaUdp>(before)[0]->hasController())
        << "the deleted controller is not kept";
    auto after = make({ 10000, 10001 });
    ASSERT_EQ(layersOf<QVideoLayerVcaUdp>(after).size(), 1);
    ASSERT_EQ(layersOf<QVideoLayerVcaCalibration>(after).size(), 1);
    EXPECT_FALSE(layersOf<QVideoLayerVcaUdp>(after)[0]->hasController());
    EXPECT_FALSE(layersOf<QVideoLayerVcaCalibration>(after)[0]->hasController());
    // Saving through a controller-less layer sends nothing.
    layersOf<QVideoLayerVcaUdp>(after)[0]->saveConfiguration();
    EXPECT_TRUE(manager().updates().isEmpty());
}
