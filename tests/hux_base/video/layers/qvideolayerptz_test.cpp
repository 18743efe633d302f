// The PTZ layer: the mouse and the wheel turned into PTZ manager commands for the current camera,
// against the real input context and current item, with the button cluster and the click timers.
#include "video/layers/qvideolayerptz.h"

#include "fakehux.h"
#include "glchildprocess.h"
#include "interfaces/ptzmanagerinterface.h"
#include "services/qcurrentitem.h"
#include "services/qinputdevicecontext.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

// Outside any namespace: the macro declares the library's resource initialiser.
static void initPictures() { Q_INIT_RESOURCE(hux_base); }

namespace {

const QRect Whole(0, 0, 10000, 10000);

// Records every command as text, in order.
class RecordingPtz : public PTZManagerInterface
{
public:
    bool isPTZ() override { return ptz; }
    void setSpeed(int s) override { speedValue = s; }
    int speed() override { return speedValue; }
    void moveTilt(int t) override { log("moveTilt", t); }
    void movePan(int p) override { log("movePan", p); }
    void move(int p, int t) override { log("move", p, t); }
    void setDomePos(int p, int t) override { log("setDomePos", p, t); }
    void setViewPos(int p, int t) override { log("setViewPos", p, t); }
    void setDomeZoom(int z) override { log("setDomeZoom", z); }
    void moveIris(int s) override { log("moveIris", s); }
    void changeFocus(int s) override { log("changeFocus", s); }
    void zoom(int s) override { log("zoom", s); }
    void recallPreset(int p) override { log("recallPreset", p); }
    void savePreset(int p) override { log("savePreset", p); }
    void gotoHomePos() override { calls.push_back("gotoHomePos"); }
    void startPresetTour(int t) override { log("startPresetTour", t); }
    void stopPresetTour(int t, bool) override { log("stopPresetTour", t); }

    void log(const char* name, int a) { calls.push_back(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(a)); }
    void log(const char* name, int a, int b)
    {
        calls.push_back(QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(a).arg(b));
    }
    QStringList take()
    {
        QStringList c = calls;
        calls.clear();
        return c;
    }

    bool ptz = true;
    int speedValue = 400;
    QStringList calls;
};

class PtzLayout : public VideoDisplayLayoutInterface
{
public:
    void gridData(QSize& gridSize, QList<QRect>&) const override { gridSize = QSize(2, 1); }
    QString view(int) const override { return {}; }
    int stream(int) const override { return 0; }
    QHash<QString, QVariant> context(int) const override { return {}; }
    QRect zoom(int area) const override { return zooms.count(area) ? zooms.at(area) : Whole; }
    void setZoom(int area, const QRect& zoom) override { zooms[area] = zoom; }
    QObject* signalSource() override { return nullptr; }
    std::map<int, QRect> zooms;
};

class PtzHux : public FakeHux
{
public:
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    PTZManagerInterface* ptz() override { return &manager; }
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
    RecordingPtz manager;
};

const QString Cont = QStringLiteral("video..live..0..hux..0"); // continuous speeds
const QString Abs = QStringLiteral("video..live..0..hux..1");  // absolute positions
const QString None = QStringLiteral("video..live..0..hux..2"); // no PTZ

TestDisplay::Area area(const QRect& rect, const QString& name, int ptz)
{
    TestDisplay::Area a;
    a.rect = rect;
    a.name = name;
    a.video = true;
    a.ptz = ptz;
    return a;
}

// Three tiles side by side (continuous, absolute, none), 400×300 each; PTZ context unless told.
struct Rig
{
    explicit Rig(const QString& current = Cont, InputContext context = InputContextPtz,
                 VideoRendererGlInterface* renderer = nullptr)
    {
        display.renderer = renderer;
        display.areas = { area(QRect(0, 0, 400, 300), Cont, 1), area(QRect(400, 0, 400, 300), Abs, 2),
                          area(QRect(800, 0, 400, 300), None, 0) };
        display.layout = &layout;
        hux.context.setContext(context);
        hux.currentItem.setVideoChannel(current);
        layer = std::make_unique<QVideoLayerPtz>(&hux, nullptr, &display);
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
    bool wheel(const QPoint& pos, int delta)
    {
        const QPointF at(pos);
        QWheelEvent e(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return layer->handleEvent(&e);
    }

    PtzHux hux;
    TestDisplay display;
    PtzLayout layout;
    std::unique_ptr<QVideoLayerPtz> layer;
};

} // namespace

TEST(QVideoLayerPtzTest, PointerSpeedsAndButtonBox)
{
    struct Case
    {
        QPoint p;
        QRect r;
        QPoint speeds;
    };
    const Case cases[] = {
        { { 200, 150 }, QRect(0, 0, 400, 300), { 0, 0 } },
        { { 0, 0 }, QRect(0, 0, 400, 300), { -1000, 1000 } },
        { { 399, 299 }, QRect(0, 0, 400, 300), { 995, -993 } },
        { { 300, 75 }, QRect(0, 0, 400, 300), { 500, 500 } },
        // An offset picture: speeds are relative to its own centre.
        { { 500, 150 }, QRect(400, 0, 400, 300), { -500, 0 } },
        // Outside the picture the speeds stay within -1000..1000.
        { { -400, 900 }, QRect(0, 0, 400, 300), { -1000, -1000 } },
        // Odd sizes: the halves are integer divisions, the quotient truncated toward zero.
        { { 2, 1 }, QRect(0, 0, 5, 3), { 0, 0 } },
        { { 0, 0 }, QRect(0, 0, 5, 3), { -800, 666 } },
        // No width or height: no division by zero.
        { { 10, 10 }, QRect(0, 0, 0, 0), { 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVideoLayerPtz::speeds(c.p, c.r), c.speeds) << c.p.x() << "," << c.p.y();

    struct Box
    {
        QRect r;
        QRect box;
    };
    const Box boxes[] = {
        { QRect(0, 0, 400, 300), QRect(304, 174, 95, 125) },
        { QRect(100, 50, 800, 600), QRect(804, 524, 95, 125) },
        // Narrower than 288 or lower than 252: never a cluster.
        { QRect(0, 0, 288, 300), QRect(304 - 112, 174, 95, 125) },
        { QRect(0, 0, 287, 300), QRect() },
        { QRect(0, 0, 400, 252), QRect(304, 126, 95, 125) },
        { QRect(0, 0, 400, 251), QRect() },
    };
    for (const Box& b : boxes)
        EXPECT_EQ(QVideoLayerPtz::buttonBox(b.r), b.box) << b.r.width() << "x" << b.r.height();
}

TEST(QVideoLayerPtzTest, PressesMovesAndReleases)
{
    struct Step
    {
        QEvent::Type type;
        QPoint pos;
        bool consumed;
        QStringList calls;
        Qt::MouseButton button = Qt::LeftButton;
    };
    struct Case
    {
        const char* name;
        QString current;
        InputContext context;
        QVector<Step> steps;
    };
    using E = QEvent;
    const Case cases[] = {
        { "a continuous move follows the pointer until the release",
          Cont,
          InputContextPtz,
          { { E::MouseButtonPress, { 0, 0 }, true, { "move(-1000,1000)" } },
            { E::MouseMove, { 200, 150 }, true, { "move(0,0)" } },
            { E::MouseMove, { 300, 225 }, true, { "move(500,-500)" } },
            // Over the next tile the speeds come from that tile's picture.
            { E::MouseMove, { 500, 150 }, true, { "move(-500,0)" } },
            { E::MouseButtonRelease, { 500, 150 }, true, { "move(0,0)", "zoom(0)" } },
            // Once released, moves and releases are not the layer's.
            { E::MouseMove, { 100, 100 }, false, {} },
            { E::MouseButtonRelease, { 100, 100 }, false, {} } } },
        { "over no tile a move keeps its last speeds",
          Cont,
          InputContextPtz,
          { { E::MouseButtonPress, { 300, 75 }, true, { "move(500,500)" } },
            { E::MouseMove, { 1500, 75 }, true, {} },
            { E::MouseButtonRelease, { 1500, 75 }, true, { "move(0,0)", "zoom(0)" } } } },
        { "outside the PTZ context nothing is consumed",
          Cont,
          InputContextZoom,
          { { E::MouseButtonPress, { 0, 0 }, false, {} },
            { E::MouseMove, { 10, 10 }, false, {} },
            { E::MouseButtonRelease, { 10, 10 }, false, {} } } },
        { "a tile that does not show the current camera",
          Abs,
          InputContextPtz,
          { { E::MouseButtonPress, { 0, 0 }, false, {} }, { E::MouseButtonRelease, { 0, 0 }, false, {} } } },
        { "the current camera without PTZ",
          None,
          InputContextPtz,
          { { E::MouseButtonPress, { 900, 100 }, false, {} } } },
        { "only the left button",
          Cont,
          InputContextPtz,
          { { E::MouseButtonPress, { 0, 0 }, false, {}, Qt::RightButton },
            { E::MouseButtonPress, { 0, 0 }, false, {}, Qt::MiddleButton } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.current, c.context);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.pos.x());
            EXPECT_EQ(rig.mouse(s.type, s.pos, s.button), s.consumed);
            EXPECT_EQ(rig.hux.manager.take(), s.calls);
        }
        EXPECT_FALSE(rig.layer->isMoving());
        EXPECT_EQ(rig.layer->moveArea(), -1);
    }
}

TEST(QVideoLayerPtzTest, AbsoluteCamerasCentreAfterTheClickTimer)
{
    Rig rig(Abs);
    // The click waits for the timer, so a double click can cancel it.
    EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, { 700, 75 }));
    EXPECT_TRUE(rig.layer->isClickPending());
    EXPECT_TRUE(rig.hux.manager.take().isEmpty());
    EXPECT_FALSE(rig.mouse(QEvent::MouseButtonRelease, { 700, 75 }));
    rig.layer->onMouseButtonTimer();
    // Positive tilt is downwards for a view position.
    EXPECT_EQ(rig.hux.manager.take(), QStringList { "setViewPos(500,-500)" });
    EXPECT_EQ(rig.layer->clickMarker(), QRectF(668, 43, 64, 64));
    EXPECT_FALSE(rig.layer->isMoving());

    // A double click stops the pending click.
    EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, { 600, 150 }));
    EXPECT_FALSE(rig.mouse(QEvent::MouseButtonDblClick, { 600, 150 }));
    EXPECT_FALSE(rig.layer->isClickPending());
    EXPECT_TRUE(rig.hux.manager.take().isEmpty());

    // By the time the timer runs, the camera may no longer be current.
    EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, { 600, 150 }));
    rig.hux.currentItem.setVideoChannel(Cont);
    rig.layer->onMouseButtonTimer();
    EXPECT_TRUE(rig.hux.manager.take().isEmpty());
}

TEST(QVideoLayerPtzTest, AClickOnAZoomedTileOnlyResetsTheZoom)
{
    for (int kind : { 1, 2 }) {
        SCOPED_TRACE(kind);
        Rig rig(kind == 1 ? Cont : Abs);
        const int a = kind - 1;
        const QPoint p = rig.display.areas[a].rect.topLeft() + QPoint(10, 10);
        rig.layout.zooms[a] = QRect(1000, 1000, 5000, 5000);
        // A continuous camera acts at the press, an absolute one when the click timer runs.
        auto click = [&] {
            EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, p));
            EXPECT_EQ(rig.layer->isClickPending(), kind == 2);
            if (kind == 2)
                rig.layer->onMouseButtonTimer();
        };
        click();
        EXPECT_EQ(rig.layout.zoom(a), Whole);
        EXPECT_TRUE(rig.hux.manager.take().isEmpty());
        EXPECT_FALSE(rig.layer->isMoving());
        // The next click moves the camera.
        click();
        EXPECT_EQ(rig.hux.manager.take().size(), 1);
        rig.mouse(QEvent::MouseButtonRelease, p);
    }
}

TEST(QVideoLayerPtzTest, AWheelBurstZoomsOnceUntilTheTimeout)
{
    struct Case
    {
        const char* name;
        QVector<int> deltas;
        QStringList calls;
    };
    const Case cases[] = {
        { "inward", { 120, 120, 120 }, { "zoom(400)" } },
        { "outward", { -120, 120 }, { "zoom(-400)" } },
        { "no vertical delta zooms out", { 0 }, { "zoom(-400)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Over any tile, even one that is not the current camera's.
        Rig rig(Cont);
        EXPECT_EQ(rig.layer->wheelTimeout(), 300);
        for (int i = 0; i < c.deltas.size(); ++i) {
            // Only the burst's first step is consumed.
            EXPECT_EQ(rig.wheel({ 900, 100 }, c.deltas[i]), i == 0) << i;
            EXPECT_TRUE(rig.layer->isWheelRunning());
        }
        EXPECT_EQ(rig.hux.manager.take(), c.calls);
        EXPECT_EQ(rig.layer->wheelDirection(), c.deltas[0] > 0 ? 1 : -1);
        rig.layer->stopZoom();
        EXPECT_EQ(rig.hux.manager.take(), QStringList { "zoom(0)" });
        EXPECT_TRUE(rig.layer->isZoomIdle());
        // A new burst zooms again.
        EXPECT_TRUE(rig.wheel({ 900, 100 }, 120));
        EXPECT_EQ(rig.hux.manager.take(), QStringList { "zoom(400)" });
    }
    // Without a PTZ current camera, or outside the context, the wheel is not the layer's.
    Rig noPtz(Cont);
    noPtz.hux.manager.ptz = false;
    EXPECT_FALSE(noPtz.wheel({ 100, 100 }, 120));
    Rig zoomContext(Cont, InputContextZoom);
    EXPECT_FALSE(zoomContext.wheel({ 100, 100 }, 120));
    EXPECT_TRUE(noPtz.hux.manager.calls.isEmpty());
    EXPECT_TRUE(zoomContext.hux.manager.calls.isEmpty());
}

TEST(QVideoLayerPtzTest, TheButtonClusterMovesAndZooms)
{
    Rig rig(Cont);
    // Hovering the current camera's tile outside the box shows nothing.
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 100, 100 }));
    EXPECT_FALSE(rig.layer->areButtonsShown());
    // Inside the box the cluster appears at its origin (box + 4).
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 350, 250 }));
    ASSERT_TRUE(rig.layer->areButtonsShown());
    const QPoint origin(308, 178);
    for (int k = 0; k < QVideoLayerPtz::ButtonCount; ++k) {
        ASSERT_TRUE(rig.layer->button(k));
        EXPECT_TRUE(rig.layer->button(k)->isVisible()) << k;
        EXPECT_EQ(rig.layer->button(k)->rect(), QRect(origin + QVideoLayerPtz::buttonOffset(k), QSize(24, 24))) << k;
    }
    struct Case
    {
        int kind;
        QString call;
    };
    const Case cases[] = {
        { 0, "moveTilt(400)" },  { 1, "moveTilt(-400)" }, { 2, "movePan(-400)" },   { 3, "movePan(400)" },
        { 4, "move(-400,400)" }, { 5, "move(400,400)" },  { 6, "move(-400,-400)" }, { 7, "move(400,-400)" },
        { 8, "zoom(400)" },      { 9, "zoom(-400)" },
    };
    rig.hux.manager.speedValue = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QPoint at = rig.layer->button(c.kind)->rect().center();
        EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, at));
        EXPECT_EQ(rig.hux.manager.take(), QStringList { c.call });
        EXPECT_TRUE(rig.mouse(QEvent::MouseButtonRelease, at));
        EXPECT_EQ(rig.hux.manager.take(), (QStringList { "move(0,0)", "zoom(0)" }));
        // A press on a button never starts a pointer move.
        EXPECT_FALSE(rig.layer->isMoving());
    }
    // Leaving the box hides the cluster; so does leaving the current camera's tile.
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 100, 100 }));
    EXPECT_FALSE(rig.layer->areButtonsShown());
    rig.mouse(QEvent::MouseMove, { 350, 250 });
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 450, 250 }));
    EXPECT_FALSE(rig.layer->areButtonsShown());

    // Hiding a pressed button stops the camera: leaving the PTZ context and a rebuild hide them.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        rig.mouse(QEvent::MouseMove, { 350, 250 });
        ASSERT_TRUE(rig.layer->areButtonsShown());
        EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, rig.layer->button(3)->rect().center()));
        EXPECT_EQ(rig.hux.manager.take(), QStringList { "movePan(400)" });
        if (how == 0) {
            rig.hux.context.setContext(InputContextZoom);
        } else {
            rig.layer->areasChanged();
        }
        EXPECT_FALSE(rig.layer->areButtonsShown());
        EXPECT_EQ(rig.hux.manager.take(), (QStringList { "move(0,0)", "zoom(0)" }));
        rig.hux.context.setContext(InputContextPtz);
    }
    // Outside the context, visible buttons would still take their events; hidden ones take none.
    rig.hux.context.setContext(InputContextZoom);
    EXPECT_FALSE(rig.mouse(QEvent::MouseButtonPress, rig.layer->button(3)->rect().center()));
    EXPECT_TRUE(rig.hux.manager.calls.isEmpty());
}

TEST(QVideoLayerPtzTest, AClusterNeedsALargeEnoughPicture)
{
    Rig rig(Cont);
    rig.display.areas[0].rect = QRect(0, 0, 287, 300);
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 280, 290 }));
    EXPECT_FALSE(rig.layer->areButtonsShown());
    rig.display.areas[0].rect = QRect(0, 0, 288, 300);
    EXPECT_FALSE(rig.mouse(QEvent::MouseMove, { 280, 290 }));
    EXPECT_TRUE(rig.layer->areButtonsShown());
}

namespace {

// The layer drawn through the real renderer (run by VideoLayerPtzGl.OnDesktopAndEsUnderXvfb).
class VideoLayerPtzChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerPtzGl.OnDesktopAndEsUnderXvfb";
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(1200, 300), 1);
        renderer->initialize();
    }
    void TearDown() override
    {
        if (renderer)
            renderer->release();
    }
    QImage draw(Rig& rig)
    {
        renderer->clear(QColor(0, 0, 0));
        rig.layer->render();
        return renderer->readBack();
    }
    static bool isBlack(const QColor& c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0; }
    static bool isYellow(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }

    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
};

} // namespace

TEST_F(VideoLayerPtzChild, DISABLED_CrosshairsAndButtons)
{
    {
        Rig rig(Cont, InputContextPtz, renderer.get());
        ASSERT_NE(rig.layer->button(0), nullptr);
        ASSERT_NE(rig.layer->button(0)->texture(), nullptr);
        QImage image = draw(rig);
        // The crosshair of the continuous-speed tile, none on the absolute and the plain tile.
        const QPoint c = rig.display.areas[0].rect.center();
        EXPECT_TRUE(isYellow(image.pixelColor(c.x(), c.y() + 3)));
        EXPECT_TRUE(isYellow(image.pixelColor(c.x() - 3, c.y())));
        EXPECT_TRUE(isBlack(image.pixelColor(c.x() + 8, c.y() + 8)));
        for (int a : { 1, 2 }) {
            const QPoint o = rig.display.areas[a].rect.center();
            EXPECT_TRUE(isBlack(image.pixelColor(o.x(), o.y() + 3))) << a;
        }
        // Hidden buttons draw nothing; shown ones their grey frame, faint, around a black face.
        const QRect b = QRect(QPoint(308, 178) + QVideoLayerPtz::buttonOffset(4), QSize(24, 24));
        EXPECT_TRUE(isBlack(image.pixelColor(b.center().x(), b.top() + 1)));
        rig.mouse(QEvent::MouseMove, { 350, 250 });
        rig.display.ticks += 50;
        image = draw(rig);
        const int frame = image.pixelColor(b.center().x(), b.top() + 1).red();
        EXPECT_NEAR(frame, 96 * 0.4, 6);
        EXPECT_EQ(image.pixelColor(b.center()).red(), 0);
    }
    {
        // Outside the PTZ context: no crosshair.
        Rig rig(Cont, InputContextZoom, renderer.get());
        const QPoint c = rig.display.areas[0].rect.center();
        EXPECT_TRUE(isBlack(draw(rig).pixelColor(c.x(), c.y() + 3)));
    }
}

TEST_F(VideoLayerPtzChild, DISABLED_PtzIcons)
{
    Rig rig(Cont, InputContextZoom, renderer.get());
    // Outside the context: a faint white icon on both PTZ tiles, none on the plain one.
    QImage image = draw(rig);
    for (int a : { 0, 1 }) {
        const QPoint tl = rig.display.areas[a].rect.topLeft();
        EXPECT_NEAR(image.pixelColor(tl + QPoint(8, 8)).red(), 255 * 0.4, 6) << a;
        EXPECT_TRUE(isBlack(image.pixelColor(tl + QPoint(24, 24)))) << a;
    }
    EXPECT_TRUE(isBlack(image.pixelColor(rig.display.areas[2].rect.topLeft() + QPoint(8, 8))));
    // Choosing the context: brighter, at twice the size, shrinking back within 15 ticks.
    rig.hux.context.setContext(InputContextPtz);
    EXPECT_EQ(rig.layer->ptzIcon(), QRectF(0, 0, 32, 32));
    image = draw(rig);
    EXPECT_NEAR(image.pixelColor(8, 8).red(), 255 * 0.8, 6);
    EXPECT_NEAR(image.pixelColor(24, 24).red(), 255 * 0.8, 6);
    rig.display.ticks += 15;
    image = draw(rig);
    EXPECT_EQ(rig.layer->ptzIcon(), QRectF(0, 0, 16, 16));
    EXPECT_NEAR(image.pixelColor(8, 8).red(), 255 * 0.8, 6);
    EXPECT_TRUE(isBlack(image.pixelColor(24, 24)));
    // Chosen again: it grows and shrinks again.
    rig.hux.context.setContext(InputContextPtz);
    EXPECT_EQ(rig.layer->ptzIcon(), QRectF(0, 0, 32, 32));

    // With the built-in pictures on the search path as the application object sets it, the
    // white frame holds the PTZ picture's own pixels.
    initPictures();
    const QStringList oldPaths = QDir::searchPaths(QStringLiteral("icons"));
    QDir::setSearchPaths(QStringLiteral("icons"), { QStringLiteral(":/icons") });
    {
        Rig pictured(Cont, InputContextZoom, renderer.get());
        pictured.hux.context.setContext(InputContextPtz);
        const QImage shown = draw(pictured);
        QImage face(32, 32, QImage::Format_ARGB32);
        face.fill(Qt::white);
        {
            QPainter painter(&face);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(3, 3, 26, 26), QImage(QStringLiteral("icons:ptz.png")));
        }
        int inked = 0;
        int matching = 0;
        for (int y = 3; y < 29; ++y) {
            for (int x = 3; x < 29; ++x) {
                const QColor want = face.pixelColor(x, y);
                if (want.red() > 235 && want.green() > 235 && want.blue() > 235)
                    continue;
                ++inked;
                const QColor got = shown.pixelColor(x, y);
                if (std::abs(got.red() - want.red() * 0.8) <= 12 && std::abs(got.green() - want.green() * 0.8) <= 12
                    && std::abs(got.blue() - want.blue() * 0.8) <= 12)
                    ++matching;
            }
        }
        EXPECT_GT(inked, 150) << "the picture covers a good part of the frame";
        EXPECT_GE(matching, inked * 9 / 10) << matching << " of " << inked;
    }
    QDir::setSearchPaths(QStringLiteral("icons"), oldPaths);
}

TEST_F(VideoLayerPtzChild, DISABLED_ClickWheelAndMoveMarkers)
{
    // The markers' pictures from the icon search path: red click, green zoom in, blue zoom out,
    // and an arrow whose upper half is white (pointing up).
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    auto icon = [&](const char* name, const QColor& colour, bool upperHalf) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < (upperHalf ? 20 : 40); ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixelColor(x, y, colour);
        ASSERT_TRUE(image.save(icons.path() + QLatin1Char('/') + QLatin1String(name)));
    };
    icon("ptz_click.png", Qt::red, false);
    icon("ptz_zoom_in.png", Qt::green, false);
    icon("ptz_zoom_out.png", Qt::blue, false);
    icon("ptz_arrow.png", Qt::white, true);
    const QStringList oldPaths = QDir::searchPaths(QStringLiteral("icons"));
    QDir::setSearchPaths(QStringLiteral("icons"), { icons.path() });
    {
        // A click on the absolute camera's tile: the marker grows from the point over 15 ticks.
        Rig rig(Abs, InputContextPtz, renderer.get());
        EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, { 600, 150 }));
        rig.layer->onMouseButtonTimer();
        QImage image = draw(rig);
        EXPECT_TRUE(isBlack(image.pixelColor(600, 150)));
        rig.display.ticks += 15;
        image = draw(rig);
        const QColor click = image.pixelColor(600, 150);
        EXPECT_GT(click.red(), 120);
        EXPECT_LT(click.green(), 40);
        EXPECT_TRUE(isBlack(image.pixelColor(640, 150)));
        // Faded out after 30 ticks (1.5 at 0.05 a tick).
        rig.display.ticks += 15;
        EXPECT_TRUE(isBlack(draw(rig).pixelColor(600, 150)));

        // A wheel step inward: the zoom-in marker, growing; outward: the zoom-out marker.
        EXPECT_TRUE(rig.wheel({ 900, 100 }, 120));
        rig.display.ticks += 10;
        QColor wheel = draw(rig).pixelColor(900, 100);
        EXPECT_GT(wheel.green(), 120);
        EXPECT_LT(wheel.red(), 40);
        rig.layer->stopZoom();
        EXPECT_TRUE(rig.wheel({ 900, 100 }, -120));
        rig.display.ticks += 10;
        wheel = draw(rig).pixelColor(900, 100);
        EXPECT_GT(wheel.blue(), 80);
        EXPECT_LT(wheel.green(), 40);
        rig.layer->stopZoom();
    }
    {
        // A continuous move: the arrow under the pointer points towards the picture's centre
        // (here to the left), while the camera moves.
        Rig rig(Cont, InputContextPtz, renderer.get());
        EXPECT_TRUE(rig.mouse(QEvent::MouseButtonPress, { 300, 150 }));
        ASSERT_TRUE(rig.layer->isMoving());
        rig.display.ticks += 20;
        QImage image = draw(rig);
        EXPECT_GT(image.pixelColor(285, 150).red(), 120);
        EXPECT_TRUE(isBlack(image.pixelColor(315, 150)));
        // Above the pointer after moving below the centre: it points up.
        rig.mouse(QEvent::MouseMove, { 200, 250 });
        image = draw(rig);
        EXPECT_GT(image.pixelColor(200, 240).red(), 120);
        EXPECT_TRUE(isBlack(image.pixelColor(200, 262)));
        rig.mouse(QEvent::MouseButtonRelease, { 200, 250 });
        rig.display.ticks += 20;
        EXPECT_TRUE(isBlack(draw(rig).pixelColor(200, 240)));
    }
    QDir::setSearchPaths(QStringLiteral("icons"), oldPaths);
}

TEST(VideoLayerPtzGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerPtzChild.*"), 3, 180000);
}

// The layer asks for drawn ticks only while what it draws changes: each change below is drawn for
// as many ticks as its animation runs (one for a change that does not move), then it stands still.
TEST(QVideoLayerPtzTest, WantsARedrawOnlyWhileSomethingItDrawsChanges)
{
    RecordingRenderer renderer;
    Rig rig(Cont, InputContextPtz, &renderer);
    QVideoLayerPtz& layer = *rig.layer;
    EXPECT_TRUE(layer.wantsRedraw()) << "nothing drawn yet";
    EXPECT_EQ(rendersUntilStill(layer, rig.display), 1);
    const QPoint centre(200, 150);
    const QByteArray panorama(QVideoLayerPtz::PanoramaWidth * QVideoLayerPtz::PanoramaHeight * 4, '\x40');

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int renders;
    };
    const Step steps[] = {
        { "nothing", [] {}, 0 },
        { "the context left: the faint icons", [&] { rig.hux.context.setContext(InputContextZoom); }, 1 },
        { "outside the context a panorama picture waits", [&] { layer.updatePanoramaImage(panorama, true); }, 0 },
        // The icons shrink from twice their size over 15 ticks; the waiting picture goes up with them.
        { "the context chosen again", [&] { rig.hux.context.setContext(InputContextPtz); }, 15 },
        { "a panorama picture", [&] { layer.updatePanoramaImage(panorama, false); }, 1 },
        { "a refused panorama picture", [&] { layer.updatePanoramaImage(QByteArray(16, 0), true); }, 0 },
        { "a panorama's creation started: the strip is shown", [&] { layer.panoramaCreationStarted(); }, 1 },
        // The arrow fades in to 0.8 at 0.05 a tick.
        { "a press on the continuous camera", [&] { rig.mouse(QEvent::MouseButtonPress, centre); }, 16 },
        { "the pointer moves the arrow", [&] { rig.mouse(QEvent::MouseMove, centre + QPoint(40, 0)); }, 1 },
        { "the release fades the arrow out", [&] { rig.mouse(QEvent::MouseButtonRelease, centre); }, 16 },
        // The marker grows for 30 ticks and fades from 1.5 at 0.05 a tick.
        { "a wheel step", [&] { rig.wheel(centre, 120); }, 30 },
        { "the wheel's timeout", [&] { layer.stopZoom(); }, 0 },
        // The buttons fade in to 0.4 at 0.02 a tick.
        { "the pointer over the cluster", [&] { rig.mouse(QEvent::MouseMove, QPoint(345, 215)); }, 20 },
        { "the pointer still there, between the buttons", [&] { rig.mouse(QEvent::MouseMove, QPoint(346, 216)); }, 0 },
        // A hovered button brightens to 0.8; the others fade out with it from there when hidden.
        { "the pointer over a button", [&] { rig.mouse(QEvent::MouseMove, QPoint(350, 250)); }, 20 },
        { "the pointer leaves the cluster", [&] { rig.mouse(QEvent::MouseMove, centre); }, 40 },
        { "a camera found to have PTZ", [&] { rig.display.areas[2].ptz = 1; }, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(layer.wantsRedraw(), s.renders > 0);
        EXPECT_EQ(rendersUntilStill(layer, rig.display), s.renders);
    }

    // The absolute camera's click marker, shown when the click timer runs.
    rig.hux.currentItem.setVideoChannel(Abs);
    rig.mouse(QEvent::MouseButtonPress, QPoint(600, 150));
    EXPECT_FALSE(layer.wantsRedraw()) << "the click waits for its timer";
    layer.onMouseButtonTimer();
    EXPECT_EQ(rendersUntilStill(layer, rig.display), 30);
}
