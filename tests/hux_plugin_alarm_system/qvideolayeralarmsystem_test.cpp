// The sensor texts' layer, driven by hand on the test thread as its video thread, over the engine's
// real sensor objects and device manager, with the recording renderer of the GUI frame's tests and
// an injected render clock.
#include "alarmkit.h"

#include "../hux_base/videotestdisplay.h"
#include "../hux_base/videotestrenderer.h"
#include "video/qvideolayeralarmsystem.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace alarmkit;

namespace {

const QString kTemperature = QString::fromUtf8("Temperature: 21.5\u00b0C");

class DisplayFactory : public VideoDisplayFactoryInterface
{
public:
    ~DisplayFactory() override
    {
        for (auto& f : factories)
            delete f.second;
    }
    void setKeepAspectRatio(bool) override { }
    bool keepAspectRatio() const override { return false; }
    void setDisableOverlays(bool disable) override { disabled = disable; }
    bool disableOverlays() const override { return disabled; }
    void setRendererFactory(VideoRendererFactoryInterface* factory) override { delete factory; }
    void registerLayerFactory(int priority, VideoLayerFactoryInterface* factory) override
    {
        if (factory)
            factories.push_back({ priority, factory });
    }
    VideoDisplayInterfaceEx* createDisplay(HuxInterface*, GridLayoutSettingsInterfaceEx*, QWidget*, const QContextData&) override
    {
        return nullptr;
    }
    bool disabled = false;
    std::vector<std::pair<int, VideoLayerFactoryInterface*>> factories;
};

// The test display, whose cells count as showing a camera when they name one.
class Display : public TestDisplay
{
public:
    QList<int> videoAreas() const override
    {
        QList<int> list;
        for (int i = 0; i < areas.size(); ++i)
            if (areas[i].video)
                list << i;
        return list;
    }
    void setCells(const QList<QPair<QRect, QString>>& cells)
    {
        areas.clear();
        for (const auto& cell : cells) {
            Area a;
            a.rect = cell.first;
            a.name = cell.second;
            a.video = !cell.second.isEmpty();
            a.archive = cell.second.contains(QLatin1String("..arch.."));
            areas << a;
        }
    }
};

class AlarmLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.videoFactory = &factory;
        display.renderer = &renderer;
        for (int n : { 0, 1, 2 })
            providers[n] = bench.provide(sensorName(n));
        layer.reset(new QVideoLayerAlarmSystem(&bench.hux, &widget, &display));
        layer->setClock([this] { return now; });
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
    }
    void startWith(const QList<QPair<QRect, QString>>& cells)
    {
        display.setCells(cells);
        layer->start(&bench.hux.gui);
        layer->areasChanged();
    }
    // Runs the queued notifications on the "video thread".
    void deliver()
    {
        bench.settle();
        bench.hux.gui.runPending();
    }
    int draws() const { return renderer.count("rgb draw"); }

    Bench bench;
    DisplayFactory factory;
    RecordingRenderer renderer;
    Display display;
    QWidget widget;
    std::map<int, FakeIoProvider*> providers;
    std::unique_ptr<QVideoLayerAlarmSystem> layer;
    qint64 now = 0;
};

const QRect k640(0, 0, 640, 480);

} // namespace

TEST_F(AlarmLayerTest, TheBandSitsCentredOneAndAHalfBandsAboveTheCellsLastRow)
{
    struct Case
    {
        QRect cell;
        QSize band;
        QPoint at;
    };
    const Case cases[] = {
        { QRect(0, 0, 640, 480), QSize(360, 20), QPoint(140, 449) },
        { QRect(0, 0, 320, 240), QSize(240, 12), QPoint(40, 221) },
        { QRect(640, 480, 640, 480), QSize(360, 20), QPoint(780, 929) },
        { QRect(0, 0, 100, 19), QSize(75, 0), QPoint(12, 18) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.width());
        EXPECT_EQ(QVideoLayerAlarmSystem::bandSize(c.cell), c.band);
        EXPECT_EQ(QVideoLayerAlarmSystem::bandPosition(c.cell, c.band), c.at);
    }
    bench.link(0, cameraName(0));
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    startWith({ { QRect(0, 0, 640, 480), cameraName(0) }, { QRect(640, 0, 320, 240), cameraName(1) },
        { QRect(0, 480, 100, 19), cameraName(0, "other") } });
    EXPECT_EQ(layer->textureSize(0), QSize(360, 20));
    EXPECT_EQ(layer->bandPosition(0), QPoint(140, 449));
    EXPECT_EQ(layer->textureSize(1), QSize(240, 12));
    EXPECT_EQ(layer->bandPosition(1), QPoint(680, 221));
    // A cell under 20 px high asks the renderer for no texture of no size.
    EXPECT_EQ(layer->textureSize(2), QSize());
    for (const auto* t : renderer.rgbMade)
        EXPECT_FALSE(t->size().isEmpty());
    // A resize re-creates a texture only when its band changes.
    const int made = renderer.rgbTextures;
    layer->resized();
    EXPECT_EQ(renderer.rgbTextures, made);
    display.areas[0].rect = QRect(0, 0, 320, 240);
    layer->resized();
    EXPECT_EQ(renderer.rgbTextures, made + 1);
    EXPECT_EQ(layer->textureSize(0), QSize(240, 12));
}

TEST_F(AlarmLayerTest, TwoSensorsOfACellRotateTheirTextsInNameOrderEveryFiveSeconds)
{
    bench.link(0, cameraName(0));
    bench.link(1, cameraName(0));
    bench.sensor(sensorName(1))->setProperty("humidity", 40);
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    startWith({ { k640, cameraName(0) } });
    EXPECT_EQ(layer->cellTexts(0), QStringList({ kTemperature, "humidity: 40" }));
    EXPECT_EQ(layer->attachedSensors(), QStringList({ sensorName(0), sensorName(1) }));
    struct Step
    {
        qint64 at;
        int shown;
    };
    const Step steps[] = { { 0, 0 }, { 5000, 0 }, { 5001, 1 }, { 10001, 1 }, { 10002, 0 }, { 15003, 1 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        now = s.at;
        const int before = draws();
        layer->render();
        EXPECT_EQ(layer->currentText(0), s.shown);
        EXPECT_EQ(draws(), before + 1) << "the band is drawn every tick";
    }
    // The texture holds the text shown: it is repainted only when the rotation moves.
    ASSERT_FALSE(renderer.rgbMade.empty());
    EXPECT_FALSE(renderer.rgbMade.back()->picture.isNull());
}

// The display draws a tick only when a layer asks: the band asks when its text, its place, the
// rotation or the overlays switch would show something new, and not on the ticks in between.
TEST_F(AlarmLayerTest, ATickIsAskedForOnlyWhenTheBandWouldChange)
{
    bench.link(0, cameraName(0));
    bench.link(1, cameraName(0));
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    bench.sensor(sensorName(1))->setProperty("humidity", 40);
    startWith({ { k640, cameraName(0) }, { QRect(640, 0, 640, 480), cameraName(1) } });
    EXPECT_TRUE(layer->wantsRedraw()) << "the first texts";
    layer->render();
    struct Step
    {
        const char* what;
        std::function<void()> make;
        bool asks;
    };
    const Step steps[] = {
        { "nothing new", [] {}, false },
        { "five seconds on", [&] { now = 5000; }, false },
        { "past the rotation", [&] { now = 5001; }, true },
        { "a property changed", [&] {
             bench.sensor(sensorName(0))->setProperty("temperature", 22);
             deliver();
         }, true },
        { "the same size again", [&] { layer->resized(); }, false },
        { "a smaller cell", [&] {
             display.areas[0].rect = QRect(0, 0, 320, 240);
             layer->resized();
         }, true },
        { "overlays off", [&] { factory.disabled = true; }, true },
        { "off, the rotation due", [&] { now = 20000; }, false },
        { "overlays on", [&] { factory.disabled = false; }, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        EXPECT_EQ(layer->wantsRedraw(), step.asks);
        layer->render();
        EXPECT_FALSE(layer->wantsRedraw()) << "drawn";
    }
}

TEST_F(AlarmLayerTest, APropertyChangeKeepsTheRotationUnlessItsIndexPassesTheNewList)
{
    bench.link(0, cameraName(0));
    bench.link(1, cameraName(0));
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    bench.sensor(sensorName(1))->setProperty("humidity", 40);
    startWith({ { k640, cameraName(0) } });
    layer->render();
    now = 5001;
    layer->render();
    ASSERT_EQ(layer->currentText(0), 1);
    bench.sensor(sensorName(0))->setProperty("temperature", 22);
    EXPECT_EQ(layer->cellTexts(0).value(0), kTemperature) << "queued to the video thread";
    deliver();
    EXPECT_EQ(layer->cellTexts(0).value(0), QString::fromUtf8("Temperature: 22\u00b0C"));
    EXPECT_EQ(layer->currentText(0), 1);
    // The panel goes away for B: its properties are forgotten, and index 1 is past the list.
    providers[1]->unbind();
    deliver();
    EXPECT_EQ(layer->cellTexts(0), QStringList({ QString::fromUtf8("Temperature: 22\u00b0C") }));
    EXPECT_EQ(layer->currentText(0), 0);
}

TEST_F(AlarmLayerTest, SensorsWithoutPropertiesOrCamerasElsewhereAddNothing)
{
    // Sensor 0 links camera 0 but has no properties; sensor 1 links camera 1, not on the display;
    // sensor 2 links camera 0 and is shown in two cells: only the later gets its text.
    bench.link(0, cameraName(0));
    bench.link(1, cameraName(1));
    bench.link(2, cameraName(0));
    bench.sensor(sensorName(1))->setProperty("temperature", 21.5);
    bench.sensor(sensorName(2))->setProperty("temperature", 21.5);
    startWith({ { k640, cameraName(0) }, { QRect(640, 0, 640, 480), cameraName(0) },
        { QRect(0, 480, 640, 480), QStringLiteral("video..arch..0..panel..1") },
        { QRect(640, 480, 640, 480), QString() } });
    EXPECT_EQ(layer->cellTexts(0), QStringList());
    EXPECT_EQ(layer->cellTexts(1), QStringList({ kTemperature }));
    EXPECT_EQ(layer->cellTexts(2), QStringList()) << "an archive cell";
    EXPECT_EQ(layer->cellTexts(3), QStringList()) << "a cell without a camera";
    EXPECT_EQ(layer->attachedSensors(), QStringList({ sensorName(0), sensorName(2) }));
    const int before = draws();
    layer->render();
    EXPECT_EQ(draws(), before + 1) << "only the one band with a text";
}

TEST_F(AlarmLayerTest, OverlaysOffDrawNothingButTheTextsAreKept)
{
    bench.link(0, cameraName(0));
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    startWith({ { k640, cameraName(0) } });
    factory.disabled = true;
    const int before = draws();
    layer->render();
    EXPECT_EQ(draws(), before);
    bench.sensor(sensorName(0))->setProperty("temperature", 22);
    deliver();
    EXPECT_EQ(layer->cellTexts(0), QStringList({ QString::fromUtf8("Temperature: 22\u00b0C") }));
    factory.disabled = false;
    layer->render();
    EXPECT_EQ(draws(), before + 1);
}

TEST_F(AlarmLayerTest, ASensorAddedToTheDeviceAppearsAfterTheDescriptionChange)
{
    bench.loadSchema(QStringLiteral("panel"), Bench::schema(QStringLiteral("1"), QStringLiteral("11")));
    bench.link(2, cameraName(0));
    startWith({ { k640, cameraName(0) } });
    EXPECT_EQ(layer->attachedSensors(), QStringList());
    bench.loadSchema(QStringLiteral("panel"), Bench::schema(QStringLiteral("1"), QStringLiteral("111")));
    providers[2] = bench.provide(sensorName(2));
    bench.sensor(sensorName(2))->setProperty("temperature", 21.5);
    deliver();
    EXPECT_EQ(layer->attachedSensors(), QStringList({ sensorName(2) }));
    EXPECT_EQ(layer->cellTexts(0), QStringList({ kTemperature }));
}

TEST_F(AlarmLayerTest, StopEndsTheSubscriptionsAndARebuildForgetsTheOldCells)
{
    bench.link(0, cameraName(0));
    bench.sensor(sensorName(0))->setProperty("temperature", 21.5);
    startWith({ { k640, cameraName(0) } });
    bench.sensor(sensorName(0))->setProperty("temperature", 30);
    // The layout changes before the queued notification runs: camera 0 is gone.
    display.setCells({ { k640, cameraName(1) } });
    layer->areasChanged();
    deliver();
    EXPECT_EQ(layer->cellTexts(0), QStringList());
    layer->stop();
    bench.sensor(sensorName(0))->setProperty("temperature", 31);
    deliver();
    EXPECT_EQ(layer->textureSize(0), QSize());
    layer->render();
}

TEST(AlarmLayerFactory, GivesNoLayerWithoutAWidget)
{
    QVideoLayerAlarmSystemFactory factory;
    TestDisplay display;
    EXPECT_EQ(factory.create(nullptr, nullptr, &display), nullptr);
    QWidget widget;
    std::unique_ptr<VideoLayerInterface> layer(factory.create(nullptr, &widget, &display));
    EXPECT_NE(dynamic_cast<QVideoLayerAlarmSystem*>(layer.get()), nullptr);
}
