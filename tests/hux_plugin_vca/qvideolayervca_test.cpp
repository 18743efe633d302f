// The analytics overlay driven by hand as a display drives it (areasChanged, resized, frame,
// render, stop) with real frames whose VCA and OBJECTS slots the test fills, and a recording
// renderer that keeps outlines, trails and each label's picture and place.

#include "qvideolayervca.h"
#include "qvideolayervcasettings.h"
#include "vcakit.h"

#include <QtCore/QMutexLocker>

#include <atomic>
#include <thread>

using namespace VcaKit;

namespace {

// Whether some pixel of the picture is nearly opaque and close to the colour.
bool hasColour(const QImage& picture, const QColor& colour)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const QColor c = p.pixelColor(x, y);
            if (c.alpha() > 200 && qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60
                && qAbs(c.blue() - colour.blue()) < 60)
                return true;
        }
    return false;
}

class VcaLayerTest : public Fixture
{
public:
    void SetUp() override
    {
        Fixture::SetUp();
        vcaSettings.reset(new QVideoLayerVcaSettings(&hux));
    }
    void TearDown() override
    {
        vcaSettings.reset();
        Fixture::TearDown();
    }
    MemoryGroup::Store& store() { return settings.stores[QStringLiteral("VideoLayerVcaConfig")]; }
    std::unique_ptr<QVideoLayerVca> layerOn(Tiles& t)
    {
        std::unique_ptr<QVideoLayerVca> layer(new QVideoLayerVca(&hux, &t.widget, &t.display, vcaSettings.get()));
        layer->start(nullptr);
        layer->areasChanged();
        layer->resized();
        return layer;
    }
    // The label textures drawn in the last render, in creation order.
    static std::vector<Renderer::Placed*> drawnLabels(Renderer& r, int sinceDraws = 0)
    {
        std::vector<Renderer::Placed*> out;
        for (auto* t : r.rgbMade)
            if (static_cast<Renderer::Placed*>(t)->draws > sinceDraws)
                out.push_back(static_cast<Renderer::Placed*>(t));
        return out;
    }
    std::unique_ptr<QVideoLayerVcaSettings> vcaSettings;
};

} // namespace

TEST_F(VcaLayerTest, LabelTextsFollowTheSwitches)
{
    QVideoLayerVca::Switches all;
    all.showRule = all.showClass = all.showSpeed = all.showCounterNames = true;
    all.speedSuffix = QStringLiteral("km/h");
    QVideoLayerVca::Switches none;
    none.speedSuffix = QStringLiteral("km/h");
    QVideoLayerVca::Switches classOnly = none;
    classOnly.showClass = true;
    classOnly.showSpeed = true;
    QVcaObjectItem full = object({}, QStringLiteral("Door"));
    full.className = QStringLiteral("person");
    full.speed = 12;
    QVcaObjectItem emptyRule = full;
    emptyRule.ruleName.clear();
    QVcaObjectItem still = full;
    still.speed = 0;
    QVcaObjectItem counter = object({}, QStringLiteral("In"), 1);
    counter.speed = 7;
    QVcaObjectItem unnamed = counter;
    unnamed.ruleName.clear();
    QVcaObjectItem other = full;
    other.metaType = 2;
    const struct
    {
        const char* what;
        QVcaObjectItem item;
        QVideoLayerVca::Switches switches;
        QString text;
    } cases[] = {
        { "object, all parts", full, all, "Door - person - 12km/h" },
        { "an empty rule leaves no separator", emptyRule, all, "person - 12km/h" },
        { "speed 0 is left out", still, all, "Door - person" },
        { "rule switched off", full, classOnly, "person - 12km/h" },
        { "nothing switched on", full, none, "" },
        { "counter with its name", counter, all, "In: 7" },
        { "counter names off: just the number", counter, none, "7" },
        { "unnamed counter", unnamed, all, "7" },
        { "another kind of item", other, all, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QVideoLayerVca::labelText(c.item, c.switches), c.text);
    }
}

TEST_F(VcaLayerTest, AnObjectGetsATwoPixelBoxItsTrailAndALabelAboveIt)
{
    Tiles t({ QRect(0, 0, 400, 300) });
    auto layer = layerOn(t);
    QVcaObjectItem door = object({ 2500, 2500, 5000, 5000 }, QStringLiteral("Door"));
    door.data = trail({ { 2500, 2500 }, { 3000, 2600 }, { 3500, 2700 } });
    QVcaObjectItem counter = object({}, QStringLiteral("In"), 1);
    counter.speed = 7;
    auto m = meta({ door, counter });
    layer->frame(0, frame(m.get()).get());
    layer->render();

    ASSERT_EQ(t.renderer.outlines.size(), 2u);
    EXPECT_EQ(t.renderer.outlines[0].rect, QRectF(100, 75, 100, 75));
    EXPECT_EQ(t.renderer.outlines[1].rect, QRectF(101, 76, 98, 73));
    EXPECT_EQ(t.renderer.outlines[0].colour, QColor(255, 0, 0, 128)) << "the font colour, half transparent";
    ASSERT_EQ(t.renderer.trails.size(), 1u);
    EXPECT_EQ(t.renderer.trails[0].points, (QVector<QPoint> { { 2500, 2500 }, { 3000, 2600 }, { 3500, 2700 } }));
    EXPECT_EQ(t.renderer.trails[0].rect, QRect(0, 0, 400, 300)) << "points are mapped into the tile";

    ASSERT_EQ(layer->labelCount(0), 2);
    EXPECT_EQ(QVideoLayerVca::labelSize(400, 300), QSize(300, 12));
    EXPECT_EQ(layer->labelPosition(0, 0), QPoint(100, 75 - 12 - 1)) << "above the box";
    EXPECT_EQ(layer->labelPosition(0, 1), QPoint(10, 300 - 12 - 10)) << "the first corner place";
    ASSERT_EQ(t.renderer.rgbMade.size(), 2u);
    auto* doorLabel = static_cast<Renderer::Placed*>(t.renderer.rgbMade[0]);
    auto* counterLabel = static_cast<Renderer::Placed*>(t.renderer.rgbMade[1]);
    EXPECT_EQ(doorLabel->at, QPoint(100, 62));
    EXPECT_EQ(doorLabel->size(), QSize(300, 12));
    EXPECT_TRUE(hasColour(doorLabel->picture, Qt::red));
    EXPECT_TRUE(hasColour(counterLabel->picture, Qt::yellow)) << "counters in the counters colour";
    EXPECT_FALSE(hasColour(counterLabel->picture, Qt::red));
}

TEST_F(VcaLayerTest, EdgeCasesOfTheMetadata)
{
    struct Case
    {
        const char* what;
        std::function<void(VcaLayerTest&, Tiles&, QVideoLayerVca&)> run;
    };
    const QVcaRect box { 2500, 2500, 5000, 5000 };
    const Case cases[] = {
        { "a frame without meta clears it; non-alarm boxes stay",
            [box](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                auto objects = f.meta({ object(box) });
                layer.frame(0, f.frame(f.meta({ object(box, "Door") }).get(), objects.get()).get());
                layer.render();
                EXPECT_EQ(t.renderer.outlines.size(), 4u);
                t.renderer.forget();
                layer.frame(0, f.frame(nullptr, objects.get()).get());
                const int draws = static_cast<Renderer::Placed*>(t.renderer.rgbMade[0])->draws;
                layer.render();
                ASSERT_EQ(t.renderer.outlines.size(), 2u) << "only the non-alarm box";
                EXPECT_EQ(t.renderer.outlines[0].colour, QColor(255, 255, 0, 64));
                EXPECT_EQ(static_cast<Renderer::Placed*>(t.renderer.rgbMade[0])->draws, draws) << "no label";
            } },
        { "the same meta object is not rebuilt",
            [box](VcaLayerTest& f, Tiles&, QVideoLayerVca& layer) {
                auto m = f.meta({ object(box, "Door") });
                layer.frame(0, f.frame(m.get()).get());
                layer.render();
                layer.frame(0, f.frame(m.get()).get());
                layer.render();
                EXPECT_EQ(layer.rebuilds(), 1);
                layer.frame(0, f.frame(f.meta({ object(box, "Door") }).get()).get());
                layer.render();
                EXPECT_EQ(layer.rebuilds(), 2);
                EXPECT_EQ(layer.labelPaints(), 1) << "the same text in the same colour is not painted again";
                layer.frame(0, f.frame(f.meta({ object(box, "Gate") }).get()).get());
                layer.render();
                EXPECT_EQ(layer.labelPaints(), 2);
            } },
        { "seven items without a rectangle: the seventh on the first place",
            [](VcaLayerTest& f, Tiles&, QVideoLayerVca& layer) {
                QList<QVcaObjectItem> items;
                for (int i = 0; i < 7; ++i)
                    items << object({}, QStringLiteral("C%1").arg(i), 1);
                layer.frame(0, f.frame(f.meta(items).get()).get());
                layer.render();
                ASSERT_EQ(layer.labelCount(0), 7);
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(layer.labelPosition(0, i), QPoint(10, 300 - (i + 1) * 12 - 10)) << i;
                EXPECT_EQ(layer.labelPosition(0, 6), layer.labelPosition(0, 0));
            } },
        { "x2 <= x1 or y2 <= y1: a label, no box",
            [](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                layer.frame(0,
                    f.frame(f.meta({ object({ 5000, 2500, 5000, 5000 }, "A"), object({ 1000, 5000, 2000, 4000 }, "B") })
                                .get())
                        .get());
                layer.render();
                EXPECT_EQ(layer.labelCount(0), 2);
                EXPECT_TRUE(t.renderer.outlines.empty());
            } },
        { "trails of 3 bytes are not drawn, an odd tail is ignored",
            [box](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                QVcaObjectItem shortTrail = object(box, "A");
                shortTrail.data = QByteArray(3, '\1');
                QVcaObjectItem oddTail = object(box, "B");
                oddTail.data = trail({ { 1, 2 }, { 3, 4 } }) + QByteArray(3, '\7');
                layer.frame(0, f.frame(f.meta({ shortTrail, oddTail }).get()).get());
                layer.render();
                ASSERT_EQ(t.renderer.trails.size(), 1u);
                EXPECT_EQ(t.renderer.trails[0].points, (QVector<QPoint> { { 1, 2 }, { 3, 4 } }));
            } },
        { "the global overlay switch hides everything",
            [box](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                f.factory.disabled = true;
                layer.frame(0, f.frame(f.meta({ object(box, "Door") }).get(), f.meta({ object(box) }).get()).get());
                layer.render();
                EXPECT_TRUE(t.renderer.outlines.empty());
                EXPECT_TRUE(t.renderer.rgbMade.empty());
                f.factory.disabled = false;
                EXPECT_TRUE(layer.wantsRedraw()) << "the switch turned back is drawn";
                layer.render();
                EXPECT_EQ(t.renderer.outlines.size(), 4u);
            } },
        { "a cut-out tile shows only the non-alarm boxes, on the whole tile",
            [box](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                t.layout.zooms.insert(0, QRect(0, 0, 5000, 5000));
                layer.frame(0, f.frame(f.meta({ object(box, "Door") }).get(), f.meta({ object(box) }).get()).get());
                layer.render();
                ASSERT_EQ(t.renderer.outlines.size(), 2u);
                EXPECT_EQ(t.renderer.outlines[0].rect, QRectF(100, 75, 100, 75));
                EXPECT_EQ(t.renderer.outlines[0].colour, QColor(255, 255, 0, 64));
                for (auto* texture : t.renderer.rgbMade)
                    EXPECT_EQ(static_cast<Renderer::Placed*>(texture)->draws, 0);
            } },
        { "an item colour replaces the box colour, without its alpha",
            [box](VcaLayerTest& f, Tiles& t, QVideoLayerVca& layer) {
                QVcaObjectItem green = object(box, "G");
                green.color = int(0x0000ff00);
                layer.frame(0, f.frame(f.meta({ green }).get()).get());
                layer.render();
                ASSERT_FALSE(t.renderer.outlines.empty());
                EXPECT_EQ(t.renderer.outlines[0].colour, QColor(0, 255, 0, 128));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tiles t({ QRect(0, 0, 400, 300) });
        auto layer = layerOn(t);
        c.run(*this, t, *layer);
        layer->stop();
    }
}

TEST_F(VcaLayerTest, ATileUnder25PixelsGetsNoNewLabelsAndTrimsItsList)
{
    Tiles t({ QRect(0, 0, 400, 300) });
    auto layer = layerOn(t);
    QList<QVcaObjectItem> three { object({}, "a", 1), object({}, "b", 1), object({}, "c", 1) };
    layer->frame(0, frame(meta(three).get()).get());
    layer->render();
    ASSERT_EQ(layer->labelCount(0), 3);
    const size_t made = t.renderer.rgbMade.size();
    t.display.areas[0].rect = QRect(0, 0, 400, 24);
    layer->frame(0, frame(meta({ object({}, "a", 1) }).get()).get());
    layer->render();
    EXPECT_EQ(layer->labelCount(0), 1) << "trimmed";
    EXPECT_EQ(t.renderer.rgbMade.size(), made) << "no texture made for a label height of 0";
    EXPECT_EQ(QVideoLayerVca::labelSize(400, 24), QSize(300, 0));
    EXPECT_EQ(QVideoLayerVca::labelSize(1000, 1000), QSize(360, 20)) << "capped";
}

TEST_F(VcaLayerTest, TheSwitchesComeFromTheStoredSettingsOrTheTrackingProperty)
{
    store().values.insert(QStringLiteral("enabled"), false);
    store().values.insert(QStringLiteral("options"), 0);
    Tiles off({ QRect(0, 0, 400, 300) });
    auto layer = layerOn(off);
    EXPECT_FALSE(layer->switches().enabled);
    layer->frame(0, frame(meta({ object({ 2500, 2500, 5000, 5000 }, "Door") }).get()).get());
    layer->render();
    EXPECT_TRUE(off.renderer.outlines.empty());
    EXPECT_TRUE(off.renderer.rgbMade.empty());

    Tiles tracking({ QRect(0, 0, 400, 300) });
    tracking.display.properties.insert(QStringLiteral("showObjectTracking"), true);
    auto forced = layerOn(tracking);
    const auto& s = forced->switches();
    EXPECT_TRUE(s.enabled && s.showBox && s.showRule && s.showClass && s.showTrails && s.showSpeed && s.showNonAlarm);
    EXPECT_FALSE(s.showCounterNames) << "not forced";
    forced->frame(0, frame(meta({ object({ 2500, 2500, 5000, 5000 }, "Door") }).get()).get());
    forced->render();
    EXPECT_EQ(tracking.renderer.outlines.size(), 2u);
}

TEST_F(VcaLayerTest, PeersBadMetadataIsClippedOrCapped)
{
    Tiles t({ QRect(0, 0, 400, 300) });
    auto layer = layerOn(t);
    QList<QVcaObjectItem> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many << object({ i % 10000, 0, 10000, 10000 }, QStringLiteral("r"));
    QVcaObjectItem outside = object({ -5000, -100, 20000, 2147483647 }, QStringLiteral("x"));
    outside.data = QByteArray(1 << 20, '\x7f');
    layer->frame(0, frame(meta({ outside }).get()).get());
    layer->render();
    ASSERT_EQ(t.renderer.outlines.size(), 2u);
    EXPECT_EQ(t.renderer.outlines[0].rect, QRectF(0, 0, 400, 300)) << "clamped to the picture";
    ASSERT_EQ(t.renderer.trails.size(), 1u);
    EXPECT_EQ(t.renderer.trails[0].points.size(), QVideoLayerVca::MaxTrailPoints);
    EXPECT_EQ(layer->labelPosition(0, 0), QPoint(0, -13)) << "the label of a box at the top sits above it";

    t.renderer.forget();
    layer->frame(0, frame(meta(many).get()).get());
    layer->render();
    EXPECT_EQ(layer->labelCount(0), QVideoLayerVca::MaxLabels);
    EXPECT_EQ(t.renderer.outlines.size(), size_t(2 * QVideoLayerVca::MaxBoxes));
    layer->stop();
    EXPECT_EQ(layer->labelCount(0), 0);
}

TEST_F(VcaLayerTest, AConfigurationChangeRebuildsTheLabelsFromAnyThread)
{
    Tiles t({ QRect(0, 0, 400, 300) });
    auto layer = layerOn(t);
    auto m = meta({ object({ 2500, 2500, 5000, 5000 }, "Door") });
    layer->frame(0, frame(m.get()).get());
    layer->render();
    EXPECT_EQ(layer->rebuilds(), 1);
    vcaSettings->setFontColor(Qt::green);
    EXPECT_TRUE(layer->wantsRedraw());
    layer->render();
    EXPECT_EQ(layer->rebuilds(), 2) << "the same meta object, rebuilt after the change";
    EXPECT_TRUE(hasColour(t.renderer.rgbMade[0]->picture, Qt::red)) << "a layer keeps the colours it copied";

    // The video thread draws under the display's mutex while the GUI changes the configuration.
    std::atomic<bool> stop { false };
    std::atomic<int> ticks { 0 };
    t.display.thread = nullptr;
    std::thread video([&] {
        while (!stop) {
            QMutexLocker lock(t.display.mutex());
            auto f = frame(meta({ object({ 2500, 2500, 5000, 5000 }, "Door") }).get());
            layer->frame(0, f.get());
            layer->render();
            ++ticks;
        }
    });
    for (int i = 0; i < 200 || ticks < 50; ++i) {
        vcaSettings->setFontColor(i % 2 ? Qt::green : Qt::blue);
        vcaSettings->setEnabled(i % 2);
        (void)vcaSettings->fontColor();
    }
    stop = true;
    video.join();
    QMutexLocker lock(t.display.mutex());
    EXPECT_EQ(layer->labelCount(0), 1);
    layer->stop();
}
