// The zoom layer: its geometry as tables, the mouse turned into layout zooms and fisheye views
// against the real input context and current item, and its drawing read back under Xvfb.
#include "video/layers/qvideolayerzoom.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "services/qcurrentitem.h"
#include "layouts/qgridlayoutsettings.h"
#include "services/qinputdevicecontext.h"
#include "qmediaframeallocator.h"
#include "video/layers/qvideolayercamera.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestrenderer.h"
#include "videotestpicture.h"
#include "videolateburst.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <map>
#include <memory>

namespace {

const QRect Whole(0, 0, 10000, 10000);

// The zooms and fisheye views of a layout, kept as the grid layout settings keep them.
class ZoomLayout : public QObject, public VideoDisplayLayoutInterface
{
    Q_OBJECT

public:
    void gridData(QSize& gridSize, QList<QRect>&) const override { gridSize = QSize(2, 2); }
    QString view(int) const override { return {}; }
    int stream(int) const override { return 0; }
    QHash<QString, QVariant> context(int) const override { return {}; }
    QRect zoom(int area) const override { return zooms.count(area) ? zooms.at(area) : Whole; }
    void setZoom(int area, const QRect& zoom) override
    {
        const QRect adjusted = QGridLayoutSettings::adjustZoom(zoom);
        if (this->zoom(area) == adjusted)
            return;
        zooms[area] = adjusted;
        ++zoomSettings;
        emit zoomChanged(area, adjusted);
    }
    bool isZoom(int area) const override { return zoom(area) != Whole; }
    double fisheyePan(int area) const override { return pan[area]; }
    double fisheyeTilt(int area) const override { return tilt[area]; }
    double fisheyeZoom(int area) const override { return fzoom[area]; }
    void setFisheyePan(int area, double v) override { pan[area] = v; }
    void setFisheyeTilt(int area, double v) override { tilt[area] = v; }
    void setFisheyeZoom(int area, double v) override { fzoom[area] = v; }
    bool isFisheyePanoramaView(int area) const override { return panorama.count(area) != 0; }
    QObject* signalSource() override { return this; }
    void setPanorama(int area)
    {
        panorama[area] = true;
        emit fisheyeViewChanged(area, true);
    }

    std::map<int, QRect> zooms;
    mutable std::map<int, double> pan, tilt, fzoom;
    std::map<int, bool> panorama;
    int zoomSettings = 0;

signals:
    void zoomChanged(int area, const QRect& zoom);
    void fisheyeViewChanged(int area, bool panorama);
};

class ZoomHux : public FakeHux
{
public:
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
};

TestDisplay::Area area(const QRect& rect, const QString& name, bool video = true, int fisheye = 0)
{
    TestDisplay::Area a;
    a.rect = rect;
    a.name = name;
    a.video = video;
    a.fisheye = fisheye;
    return a;
}

const QString CamA = QStringLiteral("video..live..0..hux..0");
const QString CamB = QStringLiteral("video..live..0..hux..1");

// The layer over a display and a layout, in the zoom context unless the case says otherwise.
struct Rig
{
    explicit Rig(const QVector<TestDisplay::Area>& areas, InputContext context = InputContextZoom)
    {
        display.areas = areas;
        display.layout = &layout;
        hux.context.setContext(context);
        layer = std::make_unique<QVideoLayerZoom>(&hux, nullptr, &display);
        layer->start(nullptr);
        layer->areasChanged();
    }
    ~Rig() { layer->stop(); }
    bool mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(type, pos, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        return layer->handleEvent(&e);
    }
    bool press(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        return mouse(QEvent::MouseButtonPress, pos, button);
    }
    bool move(const QPoint& pos) { return mouse(QEvent::MouseMove, pos); }
    bool release(const QPoint& pos) { return mouse(QEvent::MouseButtonRelease, pos); }
    bool wheel(const QPoint& pos, int delta)
    {
        const QPointF at(pos);
        QWheelEvent e(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return layer->handleEvent(&e);
    }

    ZoomHux hux;
    TestDisplay display;
    ZoomLayout layout;
    std::unique_ptr<QVideoLayerZoom> layer;
};

} // namespace

TEST(QVideoLayerZoomTest, NormaliseAndMap)
{
    const QRect r(0, 0, 401, 301); // right 400, bottom 300
    struct Case
    {
        QPoint p;
        QRect rect;
        QPoint expected;
    };
    const Case points[] = {
        { { 0, 0 }, r, { 0, 0 } },
        { { 200, 150 }, r, { 5000, 5000 } },
        { { 400, 300 }, r, { 10000, 10000 } },
        { { 110, 60 }, QRect(10, 10, 101, 51), { 10000, 10000 } },
        // Degenerate rectangles give 0 instead of a division by zero.
        { { 7, 9 }, QRect(5, 5, 1, 1), { 0, 0 } },
        { { 7, 9 }, QRect(5, 5, 1, 20), { 0, 2105 } },
    };
    for (const Case& c : points)
        EXPECT_EQ(QVideoLayerZoom::normalise(c.p, c.rect), c.expected) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(QVideoLayerZoom::normalise(QRect(QPoint(100, 75), QPoint(300, 225)), r),
              QRect(QPoint(2500, 2500), QPoint(7500, 7500)));
    EXPECT_EQ(QVideoLayerZoom::map(QRect(QPoint(2500, 2500), QPoint(7500, 7500)), r),
              QRect(QPoint(100, 75), QPoint(300, 225)));
    // The whole picture's right edge is 9999.
    EXPECT_EQ(QVideoLayerZoom::map(Whole, QRect(50, 20, 101, 101)), QRect(QPoint(50, 20), QPoint(149, 119)));
    EXPECT_EQ(QVideoLayerZoom::map(Whole, QRect(5, 6, 1, 1)), QRect(QPoint(5, 6), QPoint(5, 6)));
}

TEST(QVideoLayerZoomTest, MinimapAndOverviewPlaces)
{
    struct Case
    {
        const char* name;
        QRect video;
        QRect minimap;
        QRect overview;
    };
    const Case cases[] = {
        { "large: the full minimap at the bottom right", QRect(0, 0, 1000, 750), QRect(738, 552, 256, 192),
          QRect(10, 589, 600, 150) },
        { "30% of the picture at most", QRect(0, 0, 200, 150), QRect(134, 99, 60, 45), QRect() },
        { "35 wide", QRect(0, 0, 120, 100), QRect(79, 64, 35, 30), QRect() },
        { "32 wide gives none", QRect(0, 0, 110, 100), QRect(), QRect() },
        { "under 25 high gives none", QRect(0, 0, 400, 80), QRect(), QRect() },
        { "full HD: the overview strip at 4:1", QRect(0, 0, 1920, 1080), QRect(1658, 930, 256, 144),
          QRect(10, 853, 864, 216) },
        { "an offset picture", QRect(100, 50, 800, 600), QRect(654, 464, 240, 180), QRect(110, 519, 480, 120) },
        { "too low for the strip", QRect(0, 0, 800, 330), QRect(554, 226, 240, 98), QRect() },
        { "too narrow for the strip", QRect(0, 0, 460, 600), QRect(317, 414, 137, 180), QRect() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVideoLayerZoom::minimapRect(c.video), c.minimap);
        EXPECT_EQ(QVideoLayerZoom::overviewRect(c.video), c.overview);
    }
}

TEST(QVideoLayerZoomTest, WheelStepsAndRubberBand)
{
    struct Step
    {
        QRect zoom;
        int delta;
        QRect expected;
        bool apply;
    };
    const Step steps[] = {
        { Whole, 120, QRect(600, 600, 8800, 8800), true },
        { Whole, -120, QRect(-600, -600, 11200, 11200), true },
        // Both steps follow the width.
        { QRect(0, 0, 5000, 2000), 120, QRect(300, 300, 4400, 1400), true },
        // A step of 0 moves each edge by 1 in the wheel's direction.
        { QRect(100, 100, 57, 57), -8, QRect(99, 99, 59, 59), true },
        { QRect(100, 100, 57, 57), 8, QRect(101, 101, 55, 55), false },
        // Never 1000 or less wide or high.
        { QRect(4000, 4000, 1100, 1100), 120, QRect(4066, 4066, 968, 968), false },
        { QRect(4000, 4000, 1200, 1200), 30, QRect(4018, 4018, 1164, 1164), true },
        { QRect(0, 0, 10000, 1010), 1, QRect(5, 5, 9990, 1000), false },
    };
    for (const Step& s : steps) {
        bool apply = !s.apply;
        EXPECT_EQ(QVideoLayerZoom::zoomStep(s.zoom, s.delta, &apply), s.expected) << s.delta;
        EXPECT_EQ(apply, s.apply) << s.delta;
    }

    const QRect r(0, 0, 400, 300);
    struct Band
    {
        const char* name;
        QPoint from, to;
        QRectF expected;
    };
    const Band bands[] = {
        { "keeps the area's shape", { 10, 10 }, { 50, 20 }, QRectF(10, 10, 40, 30) },
        { "the longer side leads", { 10, 10 }, { 20, 100 }, QRectF(10, 10, 120, 90) },
        { "stays inside the area", { 380, 10 }, { 500, 100 }, QRectF(380, 10, 19, 14) },
        { "stays inside at the bottom", { 10, 280 }, { 100, 400 }, QRectF(10, 280, 25, 19) },
        { "a press gives an empty band", { 10, 10 }, { 10, 10 }, QRectF(10, 10, 0, 0) },
    };
    for (const Band& b : bands)
        EXPECT_EQ(QVideoLayerZoom::bandRect(b.from, b.to, r), b.expected) << b.name;
}

TEST(QVideoLayerZoomTest, LinkColours)
{
    const Qt::GlobalColor expected[] = { Qt::darkBlue, Qt::blue, Qt::green, Qt::yellow, Qt::darkYellow, Qt::red,
                                         Qt::magenta, Qt::darkBlue };
    for (int i = 0; i < 8; ++i) {
        QColor c(expected[i]);
        c.setAlpha(80);
        EXPECT_EQ(QVideoLayerZoom::linkColour(i), c) << i;
    }
}

TEST(QVideoLayerZoomTest, MouseTurnsIntoZooms)
{
    const QRect left(0, 0, 401, 301), right(401, 0, 401, 301);
    enum Kind { Press, Right, Middle, Move, Release, Wheel, Ticks };
    struct Event
    {
        Kind kind;
        QPoint pos;
        int delta;
        bool consumed;
    };
    struct Case
    {
        const char* name;
        InputContext context;
        QRect before; // area 0's zoom
        QList<Event> events;
        QRect after;
        QString current;
    };
    const QList<Case> cases = {
        { "outside the zoom context nothing is taken", InputContextDefault, Whole,
          { { Press, { 10, 10 }, 0, false }, { Move, { 200, 150 }, 0, false }, { Release, { 200, 150 }, 0, false },
            { Wheel, { 10, 10 }, 120, false }, { Right, { 10, 10 }, 0, false } },
          Whole, QString() },
        { "a rubber band zooms into its rectangle", InputContextZoom, Whole,
          { { Press, { 100, 75 }, 0, true }, { Move, { 160, 100 }, 0, true }, { Release, { 300, 225 }, 0, true } },
          QRect(QPoint(2500, 2500), QPoint(7475, 7466)), CamA },
        { "a band of 10 pixels or less changes nothing", InputContextZoom, Whole,
          { { Press, { 100, 75 }, 0, true }, { Release, { 110, 83 }, 0, true } }, Whole, CamA },
        { "a right click resets the zoom", InputContextZoom, QRect(1000, 1000, 2000, 2000),
          { { Right, { 10, 10 }, 0, true } }, Whole, QString() },
        { "other buttons are left alone", InputContextZoom, QRect(1000, 1000, 2000, 2000),
          { { Middle, { 10, 10 }, 0, false } }, QRect(1000, 1000, 2000, 2000), QString() },
        { "outside every area nothing is taken", InputContextZoom, Whole,
          { { Press, { 900, 10 }, 0, false }, { Wheel, { 900, 10 }, 120, false } }, Whole, QString() },
        { "the wheel zooms in and out", InputContextZoom, Whole,
          { { Wheel, { 10, 10 }, 120, true }, { Wheel, { 10, 10 }, 120, true } }, QRect(1128, 1128, 7744, 7744),
          CamA },
        { "zooming out stays inside the picture", InputContextZoom, QRect(0, 0, 5000, 5000),
          { { Wheel, { 10, 10 }, -120, true } }, QRect(0, 0, 5600, 5600), CamA },
        { "the wheel stops before a tenth of the picture", InputContextZoom, QRect(4000, 4000, 1100, 1100),
          { { Wheel, { 10, 10 }, 120, true } }, QRect(4000, 4000, 1100, 1100), CamA },
        { "a zoomed picture follows the pointer", InputContextZoom, QRect(2000, 2000, 5000, 5000),
          { { Press, { 200, 150 }, 0, true }, { Move, { 100, 150 }, 0, true }, { Release, { 100, 75 }, 0, true },
            { Move, { 300, 150 }, 0, false } },
          QRect(3250, 3250, 5000, 5000), CamA },
        { "no wheel during a drag", InputContextZoom, QRect(2000, 2000, 5000, 5000),
          { { Press, { 200, 150 }, 0, true }, { Wheel, { 200, 150 }, 120, false }, { Release, { 200, 150 }, 0, true } },
          QRect(2000, 2000, 5000, 5000), CamA },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({ area(left, CamA), area(right, CamB) }, c.context);
        rig.layout.setZoom(0, c.before);
        for (const Event& e : c.events) {
            bool consumed = false;
            switch (e.kind) {
            case Press:
                consumed = rig.press(e.pos);
                break;
            case Right:
                consumed = rig.press(e.pos, Qt::RightButton);
                break;
            case Middle:
                consumed = rig.press(e.pos, Qt::MiddleButton);
                break;
            case Move:
                consumed = rig.move(e.pos);
                break;
            case Release:
                consumed = rig.release(e.pos);
                break;
            case Wheel:
                consumed = rig.wheel(e.pos, e.delta);
                break;
            case Ticks:
                rig.display.ticks += e.delta;
                consumed = e.consumed;
                break;
            }
            EXPECT_EQ(consumed, e.consumed) << "event " << int(e.kind) << " at " << e.pos.x() << "," << e.pos.y();
        }
        EXPECT_EQ(rig.layout.zoom(0), c.after);
        EXPECT_EQ(rig.layout.zoom(1), Whole);
        EXPECT_EQ(rig.hux.currentItem.videoChannel(), c.current);
        EXPECT_FALSE(rig.layer->isBandActive());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(QVideoLayerZoomTest, LinkedRectanglesAndTheMinimap)
{
    const QRect left(0, 0, 401, 301), right(401, 0, 401, 301), third(0, 301, 401, 301);
    Rig rig({ area(left, CamA), area(right, CamA), area(third, CamB) });
    // An unzoomed area marks where the others of its camera are zoomed.
    rig.layout.setZoom(1, QRect(0, 0, 4000, 4000));
    rig.layout.setZoom(2, QRect(0, 0, 4000, 4000));
    ASSERT_EQ(rig.layer->linkedZoomRects(0).size(), 1);
    EXPECT_EQ(rig.layer->linkedZoomRects(0).at(0), qMakePair(1, QRect(0, 0, 4000, 4000)));
    EXPECT_TRUE(rig.layer->linkedZoomRects(1).isEmpty());
    EXPECT_TRUE(rig.layer->linkedZoomRects(2).isEmpty());

    // A press on it is not taken, but dragging moves the other area's zoom.
    EXPECT_FALSE(rig.press({ 40, 30 }));
    EXPECT_TRUE(rig.move({ 200, 150 }));
    EXPECT_TRUE(rig.release({ 200, 150 }));
    EXPECT_EQ(rig.layout.zoom(1), QRect(3001, 3001, 4000, 4000));
    EXPECT_EQ(rig.layout.zoom(0), Whole);
    EXPECT_EQ(rig.layer->linkedZoomRects(0).at(0).second, QRect(3001, 3001, 4000, 4000));
    // The wheel over it zooms the other area.
    EXPECT_TRUE(rig.wheel({ 200, 150 }, 120));
    EXPECT_EQ(rig.layout.zoom(1), QRect(3241, 3241, 3520, 3520));
    EXPECT_EQ(rig.layout.zoom(0), Whole);

    // Hovering a zoomed area's minimap place shows it; it fades in over 50 ticks.
    const QRect minimap = QVideoLayerZoom::minimapRect(right);
    EXPECT_FALSE(rig.move(right.center()));
    EXPECT_FALSE(rig.layer->isMinimapShown());
    EXPECT_TRUE(rig.move(minimap.center()));
    EXPECT_TRUE(rig.layer->isMinimapShown());
    EXPECT_EQ(rig.layer->minimapArea(), 1);
    // Not fully shown yet: a press there drags the picture instead.
    rig.display.ticks += 25;
    EXPECT_LT(rig.layer->minimapOpacity(), 1.0);
    rig.display.ticks += 25;
    EXPECT_EQ(rig.layer->minimapOpacity(), 1.0);
    // Pressed and dragged, the minimap points the zoom at the place in the whole picture.
    EXPECT_TRUE(rig.press(minimap.center()));
    EXPECT_TRUE(rig.move(minimap.topLeft()));
    EXPECT_EQ(rig.layout.zoom(1), QRect(0, 0, 3520, 3520));
    EXPECT_TRUE(rig.release(QPoint(minimap.right(), minimap.bottom())));
    EXPECT_EQ(rig.layout.zoom(1), QRect(6480, 6480, 3520, 3520));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Leaving it hides it; so does a change of the input context.
    EXPECT_FALSE(rig.move(right.topLeft() + QPoint(5, 5)));
    EXPECT_FALSE(rig.layer->isMinimapShown());
    EXPECT_TRUE(rig.move(minimap.center()));
    rig.hux.context.setContext(InputContextPtz);
    EXPECT_FALSE(rig.layer->isMinimapShown());
    EXPECT_TRUE(rig.layer->linkedZoomRects(0).isEmpty());
    // An unzoomed area never shows a minimap.
    rig.hux.context.setContext(InputContextZoom);
    EXPECT_FALSE(rig.move(QVideoLayerZoom::minimapRect(left).center()));
    EXPECT_FALSE(rig.layer->isMinimapShown());
}

// The display factory makes its layers before the display has its layout: the layer takes the
// layout when the areas are built, follows its signals, and leaves an old layout's behind.
TEST(QVideoLayerZoomTest, TheLayoutIsTakenWhenTheAreasAreBuilt)
{
    ZoomHux hux;
    hux.context.setContext(InputContextZoom);
    TestDisplay display;
    display.areas = { area(QRect(0, 0, 400, 300), CamA), area(QRect(400, 0, 400, 300), CamA) };
    QVideoLayerZoom layer(&hux, nullptr, &display);
    layer.start(nullptr);
    auto wheel = [&layer] {
        const QPointF at(200, 150);
        QWheelEvent e(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return layer.handleEvent(&e);
    };
    EXPECT_FALSE(wheel());

    ZoomLayout first, second;
    for (ZoomLayout* layout : { &first, &second }) {
        SCOPED_TRACE(layout == &first ? "first layout" : "second layout");
        display.layout = layout;
        layer.areasChanged();
        EXPECT_TRUE(wheel());
        EXPECT_TRUE(layout->isZoom(0));
        // The layout's signal reached the layer: the camera's other tile marks the zoom.
        ASSERT_EQ(layer.linkedZoomRects(1).size(), 1);
        EXPECT_EQ(layer.linkedZoomRects(1).at(0).first, 0);
    }
    EXPECT_EQ(first.zoomSettings, 1);
    second.setZoom(0, Whole);
    EXPECT_TRUE(layer.linkedZoomRects(1).isEmpty());
    // The first layout's changes no longer reach the layer.
    first.setZoom(1, QRect(0, 0, 4000, 4000));
    EXPECT_TRUE(layer.linkedZoomRects(0).isEmpty());
    layer.stop();
}

TEST(QVideoLayerZoomTest, FisheyeAreasPanTiltAndZoom)
{
    const QRect big(0, 0, 800, 600), other(800, 0, 800, 600);
    Rig rig({ area(big, CamA, true, 1), area(other, CamB, true, 1) });
    // The wheel zooms by 1/24 a notch, within 0..1; a delta of 0 is not taken.
    struct Wheel
    {
        int delta;
        bool consumed;
        double zoom;
    };
    const Wheel wheels[] = { { 120, true, 1 / 24.0 }, { 0, false, 1 / 24.0 }, { -240, true, 0 },
                             { 2880 * 2, true, 1 }, { 120, true, 1 } };
    for (const Wheel& w : wheels) {
        EXPECT_EQ(rig.wheel({ 100, 100 }, w.delta), w.consumed) << w.delta;
        EXPECT_DOUBLE_EQ(rig.layout.fisheyeZoom(0), w.zoom) << w.delta;
    }
    EXPECT_EQ(rig.hux.currentItem.videoChannel(), CamA);
    EXPECT_EQ(rig.layout.zoom(0), Whole);

    // Dragging pans (wrapping round) and tilts (clamped); steps of 1% or less wait.
    rig.layout.setFisheyePan(0, 0.95);
    rig.layout.setFisheyeTilt(0, 0.5);
    EXPECT_TRUE(rig.press({ 400, 200 }));
    EXPECT_TRUE(rig.move({ 404, 203 }));
    EXPECT_DOUBLE_EQ(rig.layout.fisheyePan(0), 0.95);
    EXPECT_DOUBLE_EQ(rig.layout.fisheyeTilt(0), 0.5);
    EXPECT_TRUE(rig.move({ 480, 140 }));
    EXPECT_NEAR(rig.layout.fisheyePan(0), 0.05, 1e-9);
    EXPECT_NEAR(rig.layout.fisheyeTilt(0), 0.6, 1e-9);
    rig.layout.setFisheyeTilt(0, 0.95);
    EXPECT_TRUE(rig.move({ 480, 0 }));
    EXPECT_DOUBLE_EQ(rig.layout.fisheyeTilt(0), 1.0);
    EXPECT_TRUE(rig.release({ 480, 140 }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Hovering the overview strip shows it, and a click there points the view.
    const QRect strip = QVideoLayerZoom::overviewRect(big);
    ASSERT_EQ(strip, QRect(10, 469, 480, 120));
    EXPECT_FALSE(rig.move({ 400, 100 }));
    EXPECT_TRUE(rig.move({ 130, 500 }));
    EXPECT_EQ(rig.layer->overview(), strip);
    EXPECT_TRUE(rig.press({ 130, 499 }));
    EXPECT_DOUBLE_EQ(rig.layout.fisheyePan(0), 0.75);
    EXPECT_DOUBLE_EQ(rig.layout.fisheyeTilt(0), 0.25);
    // No drag runs, so the release is not taken.
    EXPECT_FALSE(rig.release({ 130, 499 }));
    // Leaving for a plain area restores the cursor.
    rig.display.areas[1].fisheye = 0;
    EXPECT_FALSE(rig.move({ 900, 100 }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QVideoLayerZoomTest, PanoramaViewSteersTheSameCamerasPtzViews)
{
    const QRect a(0, 0, 800, 600), b(800, 0, 800, 600), c(0, 600, 800, 600), d(800, 600, 800, 600);
    Rig rig({ area(a, CamA, true, 1), area(b, CamA, true, 1), area(c, CamA, true, 1), area(d, CamB, true, 1) });
    rig.layout.setPanorama(0);
    EXPECT_EQ(rig.layer->panoramaLinkedAreas(0), QList<int>({ 1, 2 }));
    EXPECT_TRUE(rig.layer->panoramaLinkedAreas(3).isEmpty());
    // A click in the panorama points both of them.
    EXPECT_TRUE(rig.press({ 200, 450 }));
    EXPECT_FALSE(rig.release({ 200, 450 }));
    for (int i : { 1, 2 }) {
        EXPECT_DOUBLE_EQ(rig.layout.fisheyePan(i), 0.75) << i;
        EXPECT_DOUBLE_EQ(rig.layout.fisheyeTilt(i), 0.75) << i;
    }
    EXPECT_DOUBLE_EQ(rig.layout.fisheyePan(3), 0);
    // The panorama ignores the wheel; the linked PTZ views never show the overview strip.
    EXPECT_FALSE(rig.wheel({ 200, 450 }, 120));
    EXPECT_FALSE(rig.move({ 200, 450 }));
    EXPECT_FALSE(rig.move(QVideoLayerZoom::overviewRect(b).center()));
    EXPECT_TRUE(rig.layer->overview().isNull());
    EXPECT_TRUE(rig.move(QVideoLayerZoom::overviewRect(d).center()));
    EXPECT_EQ(rig.layer->overview(), QVideoLayerZoom::overviewRect(d));
    QGuiApplication::restoreOverrideCursor();
}

namespace {

// With the engine's frame allocator, which the camera layer crops the zoomed part with.
class CameraZoomHux : public ZoomHux
{
public:
    CameraZoomHux() { app.setFrameAllocator(&allocator); }
    IfApp* core() override { return &app; }
    QMediaFrameAllocator allocator;
    FakeApp app;
};

class VideoLayerZoomChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerZoomGl.OnDesktopAndEsUnderXvfb";
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(600, 400), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        display.renderer = renderer.get();
        display.layout = &layout;
        hux.context.setContext(InputContextZoom);
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
        if (renderer)
            renderer->release();
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerZoom>(&hux, &widget, &display);
        layer->start(nullptr);
        layer->areasChanged();
    }
    QImage draw()
    {
        renderer->clear(QColor(100, 100, 100));
        layer->render();
        return renderer->readBack();
    }
    bool mouse(QEvent::Type type, const QPoint& pos)
    {
        QMouseEvent e(type, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        return layer->handleEvent(&e);
    }

    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    ZoomLayout layout;
    CameraZoomHux hux;
    std::unique_ptr<QVideoLayerZoom> layer;
};

} // namespace

TEST_F(VideoLayerZoomChild, DISABLED_BarsLinkedRectanglesAndMinimap)
{
    display.areas = { area(QRect(0, 0, 300, 400), CamA), area(QRect(300, 0, 300, 400), CamA) };
    layout.setZoom(1, QRect(0, 0, 5000, 5000));
    makeLayer();
    const QImage image = draw();
    // Position bars along the zoomed area's bottom (rows 392..397) and right (columns 592..597),
    // as long as the zoomed part: black at half opacity over grey 100.
    struct Pixel
    {
        QPoint at;
        int red, blue;
    };
    const Pixel pixels[] = {
        { { 375, 395 }, 50, 50 }, { { 500, 395 }, 100, 100 }, { { 375, 388 }, 100, 100 },
        { { 595, 100 }, 50, 50 }, { { 595, 300 }, 100, 100 }, { { 588, 100 }, 100, 100 },
        // The other area marks the zoomed part in the second colour (blue, alpha 80).
        { { 75, 100 }, 69, 147 }, { { 225, 100 }, 100, 100 }, { { 75, 300 }, 100, 100 },
    };
    for (const Pixel& p : pixels) {
        const QColor c = image.pixelColor(p.at);
        EXPECT_NEAR(c.red(), p.red, 3) << p.at.x() << "," << p.at.y();
        EXPECT_NEAR(c.blue(), p.blue, 3) << p.at.x() << "," << p.at.y();
    }

    // The minimap: a shadow, then the red zoomed part once fully shown.
    const QRect minimap = QVideoLayerZoom::minimapRect(display.videoRect(1));
    ASSERT_EQ(minimap, QRect(504, 274, 90, 120));
    EXPECT_TRUE(mouse(QEvent::MouseMove, minimap.center()));
    display.ticks += 25;
    QImage half = draw();
    EXPECT_LT(half.pixelColor(minimap.topLeft() + QPoint(10, 10)).red(), 100);
    EXPECT_EQ(half.pixelColor(minimap.topLeft() + QPoint(10, 10)).red(),
              half.pixelColor(minimap.topLeft() + QPoint(10, 10)).green());
    display.ticks += 50;
    const QImage full = draw();
    const QColor inside = full.pixelColor(minimap.topLeft() + QPoint(10, 10));
    const QColor outside = full.pixelColor(minimap.bottomRight() - QPoint(10, 10));
    EXPECT_GT(inside.red(), inside.green() + 60);
    EXPECT_NEAR(outside.red(), outside.green(), 2);
    EXPECT_LT(outside.green(), 100);
}

TEST_F(VideoLayerZoomChild, DISABLED_RubberBandDarkensAroundIt)
{
    display.areas = { area(QRect(0, 0, 600, 400), CamA) };
    makeLayer();
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, { 100, 100 }));
    EXPECT_TRUE(mouse(QEvent::MouseMove, { 250, 150 }));
    display.ticks += 30;
    const QImage image = draw();
    // The band 150 x 100 from (100, 100); outside it black at half opacity, the outline light.
    EXPECT_NEAR(image.pixelColor(175, 150).red(), 100, 2);
    EXPECT_NEAR(image.pixelColor(50, 150).red(), 50, 3);
    EXPECT_NEAR(image.pixelColor(400, 150).red(), 50, 3);
    EXPECT_NEAR(image.pixelColor(175, 50).red(), 50, 3);
    EXPECT_NEAR(image.pixelColor(175, 300).red(), 50, 3);
    // The light outline runs along the band's edge.
    int outline = 0;
    for (int x = 98; x <= 102; ++x)
        outline = std::max(outline, image.pixelColor(x, 150).red());
    EXPECT_GT(outline, 140);
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, { 250, 150 }));
    EXPECT_EQ(layout.zoom(0), QRect(QPoint(1669, 2506), QPoint(4156, 4987)));
    EXPECT_NEAR(draw().pixelColor(50, 150).red(), 100, 1);
}

// The live digital zoom end to end: the zoom layer's rubber band and right click turn into layout
// zooms, and the camera layer shows the chosen part of a 4 x 4 colour grid over the whole tile.
TEST_F(VideoLayerZoomChild, DISABLED_TheZoomedPictureShowsTheChosenCells)
{
    const QVector<QColor> cells = {
        QColor(255, 0, 0),     QColor(0, 255, 0),   QColor(0, 0, 255),     QColor(255, 255, 0),
        QColor(0, 255, 255),   QColor(255, 0, 255), QColor(255, 255, 255), QColor(40, 40, 40),
        QColor(255, 128, 0),   QColor(128, 0, 255), QColor(0, 128, 255),   QColor(255, 0, 128),
        QColor(128, 255, 0),   QColor(0, 255, 128), QColor(128, 128, 128), QColor(128, 64, 0),
    };
    const QIfPtr<IfFrame> picture = colourGridPicture(&hux.allocator, 600, 400, 4, 4, cells);
    ASSERT_TRUE(picture);
    display.areas = { area(QRect(0, 0, 600, 400), CamA) };
    QVideoLayerCamera camera(&hux, &widget, &display);
    camera.start(nullptr);
    camera.areasChanged();
    makeLayer();
    auto shown = [&]() {
        renderer->clear(QColor(100, 100, 100));
        {
            QMutexLocker lock(display.mutex());
            camera.render();
        }
        layer->render();
        return renderer->readBack();
    };
    // The colour at the centre of each cell of a cols x cols division of the tile.
    auto expectCells = [&](const QImage& image, int cols, const QVector<int>& which) {
        for (int i = 0; i < which.size(); ++i) {
            const QPoint at(600 * (2 * (i % cols) + 1) / (2 * cols), 400 * (2 * (i / cols) + 1) / (2 * cols));
            const QColor c = image.pixelColor(at);
            EXPECT_TRUE(nearColour(c, cells[which[i]], 10))
                << "cell " << which[i] << " at " << at.x() << "," << at.y() << ": " << qPrintable(describeColour(c));
        }
    };
    {
        QMutexLocker lock(display.mutex());
        camera.frame(0, picture.get());
    }
    QVector<int> all;
    for (int i = 0; i < 16; ++i)
        all << i;
    expectCells(shown(), 4, all);

    // A band over the middle four cells, in the tile's aspect ratio: they fill the tile.
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, { 150, 100 }));
    EXPECT_TRUE(mouse(QEvent::MouseMove, { 450, 300 }));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, { 450, 300 }));
    const QRect zoom = layout.zoom(0);
    EXPECT_NEAR(zoom.left(), 2500, 60);
    EXPECT_NEAR(zoom.right(), 7500, 60);
    EXPECT_NEAR(zoom.top(), 2500, 60);
    EXPECT_NEAR(zoom.bottom(), 7500, 60);
    // The camera layer eases into the zoom over 10 ticks, re-cropping the last picture.
    display.ticks += 10;
    const QImage zoomed = shown();
    expectCells(zoomed, 2, { 5, 6, 9, 10 });
    // The position bars of the zoomed tile along its bottom and right edges.
    EXPECT_LT(zoomed.pixelColor(375, 395).blue(), 200) << qPrintable(describeColour(zoomed.pixelColor(375, 395)));

    // A right click shows the whole picture again.
    QMouseEvent right(QEvent::MouseButtonPress, QPoint(300, 200), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(layer->handleEvent(&right));
    EXPECT_EQ(layout.zoom(0), Whole);
    display.ticks += 10;
    expectCells(shown(), 4, all);
    camera.stop();
}

// The minimap's picture is converted by the render, from the newest frame of its area that came
// while it shows: a texture written between two ticks may still be read by the scene drawn before,
// and the driver then waits for it. The layer wants drawn ticks only while its aids change.
TEST(QVideoLayerZoomTest, TheMinimapsNewestPictureIsConvertedByTheNextRender)
{
    RecordingRenderer renderer;
    CameraZoomHux hux;
    hux.context.setContext(InputContextZoom);
    TestDisplay display;
    ZoomLayout layout;
    display.areas = { area(QRect(0, 0, 400, 300), CamA), area(QRect(400, 0, 400, 300), CamB) };
    display.layout = &layout;
    display.renderer = &renderer;
    layout.setZoom(0, QRect(0, 0, 5000, 5000));
    QVideoLayerZoom layer(&hux, nullptr, &display);
    QMutexLocker lock(display.mutex());
    layer.start(nullptr);
    layer.areasChanged();
    ASSERT_EQ(renderer.rgbMade.size(), 1u);
    const RecordingRenderer::TextureRGB* minimap = renderer.rgbMade.front();
    EXPECT_TRUE(layer.wantsRedraw()) << "nothing drawn yet";
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());

    const auto picture = [&](const QColor& colour) {
        return colourGridPicture(&hux.allocator, 320, 240, 1, 1, { colour });
    };
    // Not shown: its area's pictures are not kept.
    layer.frame(0, picture(Qt::green).get());
    EXPECT_FALSE(layer.wantsRedraw());

    // Hovered, it fades in over 50 ticks.
    QMouseEvent hover(QEvent::MouseMove, QVideoLayerZoom::minimapRect(QRect(0, 0, 400, 300)).center(), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(layer.handleEvent(&hover));
    EXPECT_TRUE(layer.wantsRedraw());
    display.ticks += 50;
    EXPECT_FALSE(layer.wantsRedraw());

    // Two pictures of its area and one of another before the tick: the render converts the newest.
    renderer.log.clear();
    layer.frame(0, picture(Qt::red).get());
    layer.frame(0, picture(Qt::blue).get());
    layer.frame(1, picture(Qt::yellow).get());
    EXPECT_EQ(renderer.count("rgb update"), 0) << "nothing is written outside the render";
    EXPECT_EQ(layer.minimapUploads(), 0);
    EXPECT_TRUE(layer.wantsRedraw());
    renderer.present();
    layer.render();
    EXPECT_EQ(renderer.log.front(), "present");
    EXPECT_EQ(renderer.count("rgb update"), 1);
    EXPECT_EQ(layer.minimapUploads(), 1);
    const QColor shown = minimap->picture.pixelColor(minimap->picture.rect().center());
    EXPECT_TRUE(nearColour(shown, Qt::blue, 10)) << qPrintable(describeColour(shown));
    EXPECT_FALSE(layer.wantsRedraw());
    layer.render();
    EXPECT_EQ(layer.minimapUploads(), 1) << "no new picture, no conversion";

    // A zoom set in the layout moves the minimap's red part and the position bars.
    layout.setZoom(0, QRect(5000, 5000, 5000, 5000));
    EXPECT_TRUE(layer.wantsRedraw());
    EXPECT_FALSE(layer.wantsRedraw());

    // A picture that waits while the minimap goes is dropped.
    layer.frame(0, picture(Qt::red).get());
    hux.context.setContext(InputContextPtz);
    display.ticks += 50;
    layer.render();
    EXPECT_EQ(layer.minimapUploads(), 1);
    layer.stop();
}

// The minimap draws its area's pictures at their stream's pace as the camera layer does: a late
// burst that a decoder catching up hands over 5 ms apart is dropped to catch up, not shown one a
// scene (before, 30 in a second of a 25 a second stream).
TEST(QVideoLayerZoomTest, TheMinimapDropsALateBurstToCatchUp)
{
    using namespace videolateburst;
    RecordingRenderer renderer;
    CameraZoomHux hux;
    hux.context.setContext(InputContextZoom);
    TestDisplay display;
    ZoomLayout layout;
    display.areas = { area(QRect(0, 0, 400, 300), CamA) };
    display.layout = &layout;
    display.renderer = &renderer;
    layout.setZoom(0, QRect(0, 0, 5000, 5000));
    QVideoLayerZoom layer(&hux, nullptr, &display);
    qint64 now = 0;
    layer.setPictureClock([&now] { return now; });
    QMutexLocker lock(display.mutex());
    layer.start(nullptr);
    layer.areasChanged();
    ASSERT_EQ(renderer.rgbMade.size(), 1u);
    const RecordingRenderer::TextureRGB* minimap = renderer.rgbMade.front();
    QMouseEvent hover(QEvent::MouseMove, QVideoLayerZoom::minimapRect(QRect(0, 0, 400, 300)).center(), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    ASSERT_TRUE(layer.handleEvent(&hover));
    display.ticks += 50;
    layer.render();

    int uploads = layer.minimapUploads();
    const BurstShown run = playColours(
        now, Tick, &hux.allocator, [&](IfFrame* picture) { layer.frame(0, picture); },
        [&](qint64* time) {
            layer.wantsRedraw();
            layer.render();
            if (layer.minimapUploads() == uploads)
                return false;
            uploads = layer.minimapUploads();
            *time = timeOf(minimap->picture.pixelColor(minimap->picture.rect().center()));
            return true;
        });
    expectCaughtUp(run);
    layer.stop();
}

TEST(VideoLayerZoomGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerZoomChild.*"), 3, 180000);
}

#include "qvideolayerzoom_test.moc"
