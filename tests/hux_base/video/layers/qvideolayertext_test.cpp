// The text layer: size classes, options and the wait bar as tables; names, times, dates, markers
// and the current camera's frame drawn through the real renderer under Xvfb and read back.
#include "video/layers/qvideolayertext.h"

#include "assertcapture.h"
#include "interfaces/cmdlineinterface.h"
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "qmediaframe.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "video/qvideodisplayfactory.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestrenderer.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtWidgets/QWidget>

#include <memory>

namespace {

class TableCmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class TextHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return &options; }
    CurrentItemInterface* current() override { return &currentItem; }
    VideoDisplayFactoryInterface* video() override { return &factory; }
    IfApp* coreApp = nullptr;
    TableCmdLine options;
    QCurrentItem currentItem { nullptr, nullptr };
    QVideoDisplayFactory factory;
};

} // namespace

TEST(QVideoLayerTextTest, SizeClassesFollowTheTileHeight)
{
    const int cases[][2] = { { 0, 0 }, { 300, 0 }, { 301, 1 }, { 600, 1 }, { 601, 2 }, { 900, 2 }, { 901, 3 }, { 5000, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(QVideoLayerText::sizeClass(c[0]), c[1]) << c[0];
}

TEST(QVideoLayerTextTest, OptionsGiveFontsColourAndNameCut)
{
    struct Case
    {
        const char* name;
        QHash<QString, QVariant> options;
        int classSize[4];
        int pixelSize[4];
        QString family1;
        QColor colour;
        int cut;
        bool assertion;
    };
    const QList<Case> cases = {
        { "defaults", {}, { 16, 22, 28, 36 }, { 12, 18, 24, 32 }, QStringLiteral("Arial"), QColor(0, 176, 0), 0, false },
        { "every option set",
          { { "camera.font.size.1", 20 }, { "camera.font.size.2", 24 }, { "camera.font.size.3", 30 },
            { "camera.font.size.4", 40 }, { "camera.font.name.1", "Liberation Serif" },
            { "camera.font.color.red", 10 }, { "camera.font.color.green", 20 }, { "camera.font.color.blue", 30 },
            { "camera.name.removeFirstCharacters", 3 } },
          { 20, 24, 30, 40 }, { 16, 20, 26, 36 }, QStringLiteral("Liberation Serif"), QColor(10, 20, 30), 3, false },
        { "a negative cut is reported", { { "camera.name.removeFirstCharacters", -2 } }, { 16, 22, 28, 36 },
          { 12, 18, 24, 32 }, QStringLiteral("Arial"), QColor(0, 176, 0), -2, true },
        { "a size of 4 or less keeps a one-pixel font", { { "camera.font.size.1", 3 } }, { 3, 22, 28, 36 },
          { 1, 18, 24, 32 }, QStringLiteral("Arial"), QColor(0, 176, 0), 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextHux hux;
        hux.options.values = c.options;
        TestDisplay display;
        QAssertCapture asserts;
        QVideoLayerText layer(&hux, nullptr, &display);
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(m_cameraNamePos >= 0)")), c.assertion);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(layer.classSize(k), c.classSize[k]) << k;
            EXPECT_EQ(layer.classFont(k).pixelSize(), c.pixelSize[k]) << k;
        }
        EXPECT_EQ(layer.classFont(0).family(), c.family1);
        EXPECT_EQ(layer.classFont(1).family(), QStringLiteral("Arial"));
        EXPECT_EQ(layer.textColour(), c.colour);
        EXPECT_EQ(layer.textColour().alpha(), 255);
        EXPECT_EQ(layer.cameraNamePos(), c.cut);
    }
}

TEST(QVideoLayerTextTest, WaitBarBlocksAndTheirBrightestMovingRight)
{
    // Small tiles: 5x3 blocks 6 apart, on the bottom edge's centre moved up by a block.
    auto small = QVideoLayerText::waitBlocks(QRect(0, 0, 200, 100), 0);
    ASSERT_EQ(small.size(), 7);
    EXPECT_EQ(small[3].first, QRect(97, 95, 5, 3));
    EXPECT_EQ(small[0].first, QRect(79, 95, 5, 3));
    EXPECT_EQ(small[6].first, QRect(115, 95, 5, 3));
    const int grey[7] = { 64, 78, 92, 106, 121, 135, 149 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(small[i].second, QColor(grey[i], grey[i], grey[i], 128)) << i;
    // Tall tiles: 10x6 blocks 12 apart.
    auto tall = QVideoLayerText::waitBlocks(QRect(100, 50, 400, 301), 0);
    EXPECT_EQ(tall[3].first.size(), QSize(10, 6));
    EXPECT_EQ(tall[4].first.left() - tall[3].first.left(), 12);
    EXPECT_EQ(tall[3].first.center().y(), 350 - 6);
    // The brightest block: the last at tick 0..4, the first (wrapped) at 5, the second at 10.
    auto brightest = [](int tick) {
        const auto blocks = QVideoLayerText::waitBlocks(QRect(0, 0, 200, 100), tick);
        int best = 0;
        for (int i = 1; i < 7; ++i)
            if (blocks[i].second.red() > blocks[best].second.red())
                best = i;
        return best;
    };
    const int ticks[][2] = { { 0, 6 }, { 4, 6 }, { 5, 0 }, { 10, 1 }, { 35, 6 }, { 99, 4 } };
    for (const auto& t : ticks)
        EXPECT_EQ(brightest(t[0]), t[1]) << "tick " << t[0];
}

namespace {

// Channel titles by object name, as the engine's device manager gives them.
class TitledDevices : public FakeDeviceManager
{
public:
    using FakeDeviceManager::channelName;
    QString channelName(const QString& name) const override { return titles.value(name); }
    QHash<QString, QString> titles;
};

// The layer on the test thread with a real renderer current there, over channels of a real engine
// object register.
class VideoLayerTextChild : public ::testing::Test
{
protected:
    static constexpr int W = 400;
    static constexpr int H = 300;

    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerTextGl.OnDesktopAndEsUnderXvfb";
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setDevices(&devices);
        ASSERT_TRUE(
            registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(W, H), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        display.renderer = renderer.get();
        hux.coreApp = &app;
        // White text: it stands out from every picture and from the black tiles.
        hux.options.values = { { "camera.font.color.red", 255 }, { "camera.font.color.green", 255 },
                               { "camera.font.color.blue", 255 } };
    }
    void TearDown() override
    {
        layer.reset();
        for (IfVideoChannel* c : held)
            c->release();
        if (renderer)
            renderer->release();
        messages.exit();
    }
    IfVideoChannel* channel(int n, const QString& title)
    {
        const QString name = QStringLiteral("video..live..0..hux..%1").arg(n);
        IfVideoChannel* found = nullptr;
        EXPECT_TRUE(registry.object(name, &found));
        devices.titles.insert(name, title);
        held << found;
        return found;
    }
    void addArea(const QRect& rect, const QString& title, bool archive = false)
    {
        TestDisplay::Area a;
        a.rect = rect;
        a.channel = channel(display.areas.size(), title);
        a.name = QStringLiteral("video..live..0..hux..%1").arg(display.areas.size());
        a.archive = archive;
        display.areas << a;
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerText>(&hux, &widget, &display);
        layer->setClock([this] { return clock; });
        layer->start(nullptr);
        layer->areasChanged();
    }
    void frame(int area, qint64 time, bool record = false)
    {
        auto* f = new QMediaFrame(nullptr, 64);
        f->meta()->setCodec(IfFrame::RawVideo);
        f->meta()->setTime(time);
        f->meta()->setRecord(record);
        layer->frame(area, f);
        f->release();
    }
    QImage draw()
    {
        renderer->clear(Qt::black);
        layer->render();
        return renderer->readBack();
    }
    static int whiteIn(const QImage& image, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.rect().contains(x, y)) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
                }
        return n;
    }
    // Red over the black tile, at the marker's half opacity and the edges' antialiasing.
    static bool reddish(const QColor& c) { return c.red() > 40 && c.green() < 30 && c.blue() < 30; }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    TitledDevices devices;
    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    TextHux hux;
    std::unique_ptr<QVideoLayerText> layer;
    QList<IfVideoChannel*> held;
    qint64 clock = 1000000;
};

// An afternoon in December 2026, on a whole second.
constexpr qint64 kNoon = 1797681600000;

} // namespace

TEST_F(VideoLayerTextChild, DISABLED_NamesTimesAndDatesOnlyOnLargeTilesWithOverlays)
{
    struct Case
    {
        const char* name;
        QSize tile;
        bool overlaysOff;
        bool texts;
    };
    const Case cases[] = {
        { "large tile", QSize(400, 300), false, true },
        { "just over 192 x 128", QSize(193, 129), false, true },
        { "192 wide", QSize(192, 300), false, false },
        { "128 high", QSize(400, 128), false, false },
        { "overlays off", QSize(400, 300), true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.areas.clear();
        addArea(QRect(QPoint(0, 0), c.tile), QStringLiteral("Gate"));
        hux.factory.setDisableOverlays(c.overlaysOff);
        makeLayer();
        frame(0, kNoon + 1234);
        const QImage image = draw();
        const QRect nameBox(15, 5, 60, 21);
        const QRect timeBox(c.tile.width() - 5 - 96, 5, 96, 16);
        const QRect dateBox(c.tile.width() - 5 - 96, 21, 96, 16);
        EXPECT_EQ(whiteIn(image, nameBox) > 5, c.texts) << whiteIn(image, nameBox);
        EXPECT_EQ(whiteIn(image, timeBox) > 5, c.texts) << whiteIn(image, timeBox);
        EXPECT_EQ(whiteIn(image, dateBox) > 5, c.texts) << whiteIn(image, dateBox);
        // Nothing written anywhere else.
        EXPECT_EQ(whiteIn(image, QRect(0, 60, c.tile.width(), c.tile.height() - 60)), 0);
        layer->stop();
    }
}

TEST_F(VideoLayerTextChild, DISABLED_NameCutAndCheckedEveryTwoSeconds)
{
    hux.options.values.insert(QStringLiteral("camera.name.removeFirstCharacters"), 3);
    addArea(QRect(0, 0, 400, 300), QStringLiteral("CamNorth gate"));
    makeLayer();
    EXPECT_EQ(layer->paintedName(0), QStringLiteral("North gate"));
    const int painted = layer->paintCount();
    // The check runs at most every two seconds and repaints only a changed name.
    draw();
    clock += 2500;
    draw();
    EXPECT_EQ(layer->paintCount(), painted);
    devices.titles.insert(display.areas[0].name, QStringLiteral("CamSouth gate"));
    clock += 1000;
    draw();
    EXPECT_EQ(layer->paintedName(0), QStringLiteral("North gate"));
    clock += 1000;
    draw();
    EXPECT_EQ(layer->paintedName(0), QStringLiteral("South gate"));
    EXPECT_EQ(layer->paintCount(), painted + 1);
    // A resize repaints the name even unchanged.
    layer->resized();
    EXPECT_EQ(layer->paintCount(), painted + 2);
}

TEST_F(VideoLayerTextChild, DISABLED_SixteenTilesOfOneSecondPaintItsTimeOnce)
{
    for (int i = 0; i < 16; ++i)
        addArea(QRect((i % 4) * 100, (i / 4) * 75, 99, 74), QStringLiteral("Camera %1").arg(i));
    makeLayer();
    const int painted = layer->paintCount();
    for (int i = 0; i < 16; ++i)
        frame(i, kNoon + 100 + i);
    draw();
    // One time text and one date text for all sixteen.
    EXPECT_EQ(layer->paintCount(), painted + 2);
    // The same second again: nothing; the next second: one time text, the date is shared.
    for (int i = 0; i < 16; ++i)
        frame(i, kNoon + 900);
    draw();
    EXPECT_EQ(layer->paintCount(), painted + 2);
    for (int i = 0; i < 16; ++i)
        frame(i, kNoon + 1000);
    draw();
    EXPECT_EQ(layer->paintCount(), painted + 3);
    // Times of 0 or less paint nothing.
    const int before = layer->paintCount();
    frame(0, 0);
    frame(1, -5000);
    draw();
    EXPECT_EQ(layer->paintCount(), before);
}

TEST_F(VideoLayerTextChild, DISABLED_ArchivePlayTurnsToPauseAndRecordingShowsItsDot)
{
    addArea(QRect(0, 0, 200, 150), QStringLiteral("Archive"), true);
    addArea(QRect(200, 0, 200, 150), QStringLiteral("Live"));
    makeLayer();
    // Markers: 16 x 16 at the bottom right corner moved in by 21; play is a filled dot, pause a ring.
    const QPoint marker(199 - 21, 149 - 21);
    auto centre = [&](const QImage& image) { return image.pixelColor(marker + QPoint(8, 8)); };
    auto ring = [&](const QImage& image) { return image.pixelColor(marker + QPoint(4, 8)); };
    frame(0, kNoon);
    QImage image;
    // 60 display ticks after the last frame the tile turns to pause.
    display.ticks += 59;
    image = draw();
    EXPECT_TRUE(reddish(centre(image))) << qPrintable(centre(image).name());
    display.ticks += 1;
    image = draw();
    EXPECT_FALSE(reddish(centre(image))) << qPrintable(centre(image).name());
    EXPECT_TRUE(reddish(ring(image))) << qPrintable(ring(image).name());
    frame(0, kNoon + 40);
    image = draw();
    EXPECT_TRUE(reddish(centre(image)));
    // The live tile has no marker until it records; its dot fades in over ten ticks.
    const QPoint liveMarker(399 - 21, 149 - 21);
    EXPECT_FALSE(reddish(image.pixelColor(liveMarker + QPoint(8, 8))));
    frame(1, kNoon, true);
    display.ticks += 10;
    image = draw();
    EXPECT_DOUBLE_EQ(layer->recordingOf(1), 1.0);
    EXPECT_TRUE(reddish(image.pixelColor(liveMarker + QPoint(8, 8))));
    frame(1, kNoon + 40, false);
    display.ticks += 10;
    image = draw();
    EXPECT_FALSE(reddish(image.pixelColor(liveMarker + QPoint(8, 8))));
}

TEST_F(VideoLayerTextChild, DISABLED_CurrentCameraFramePopsInWithOvershootTheOldGoesAtOnce)
{
    addArea(QRect(0, 0, 200, 150), QStringLiteral("One"));
    addArea(QRect(200, 0, 200, 150), QStringLiteral("Two"));
    makeLayer();
    auto framed = [&](const QImage& image, const QRect& r) {
        // Some red on the tile's bottom edge, half way along (no tile lies below).
        for (int y = r.bottom() - 1; y <= r.bottom() + 2; ++y)
            if (y < image.height() && reddish(image.pixelColor(r.center().x(), y)))
                return true;
        return false;
    };
    const QRect one = display.areas[0].rect, two = display.areas[1].rect;
    EXPECT_FALSE(framed(draw(), two));
    hux.currentItem.setVideoChannel(display.areas[1].name);
    QImage image = draw();
    double highest = 0;
    for (int t = 0; t <= 100; t += 5) {
        display.ticks += 5;
        highest = qMax(highest, layer->selectionOf(1));
    }
    EXPECT_GT(highest, 1.0);
    EXPECT_DOUBLE_EQ(layer->selectionOf(1), 1.0);
    image = draw();
    EXPECT_TRUE(framed(image, two));
    EXPECT_FALSE(framed(image, one));
    // Another camera: the old frame goes at once, the new one starts.
    hux.currentItem.setVideoChannel(display.areas[0].name);
    image = draw();
    EXPECT_DOUBLE_EQ(layer->selectionOf(1), 0.0);
    EXPECT_FALSE(framed(image, two));
    display.ticks += 100;
    EXPECT_TRUE(framed(draw(), one));
    // No current camera: no frame.
    hux.currentItem.setVideoChannel(QString());
    image = draw();
    EXPECT_DOUBLE_EQ(layer->selectionOf(0), 0.0);
    EXPECT_FALSE(framed(image, one));
}

TEST_F(VideoLayerTextChild, DISABLED_FallbackTilesShowTheWaitBar)
{
    addArea(QRect(0, 0, 200, 150), QStringLiteral("Waiting"));
    display.areas[0].fallback = true;
    makeLayer();
    const auto blocks = QVideoLayerText::waitBlocks(display.areas[0].rect, 0);
    const QImage image = draw();
    for (int i = 0; i < 7; ++i) {
        const QColor c = image.pixelColor(blocks[i].first.center());
        const int g = blocks[i].second.red() / 2;
        EXPECT_NEAR(c.red(), g, 3) << i;
        EXPECT_EQ(c.red(), c.blue()) << i;
    }
    display.areas[0].fallback = false;
    const QColor after = draw().pixelColor(blocks[3].first.center());
    EXPECT_EQ(after.red() + after.green() + after.blue(), 0);
}

namespace {

// The layer over channels of a real engine object register, with a renderer that only notes what
// is asked of it.
struct TextRig
{
    TextRig()
    {
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setDevices(&devices);
        EXPECT_TRUE(
            registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        display.renderer = &renderer;
        hux.coreApp = &app;
    }
    ~TextRig()
    {
        if (layer)
            layer->stop();
        layer.reset();
        for (IfVideoChannel* c : held)
            c->release();
        messages.exit();
    }
    void addArea(const QRect& rect, const QString& title, bool archive = false)
    {
        const QString name = QStringLiteral("video..live..0..hux..%1").arg(display.areas.size());
        IfVideoChannel* found = nullptr;
        EXPECT_TRUE(registry.object(name, &found));
        held << found;
        devices.titles.insert(name, title);
        TestDisplay::Area a;
        a.rect = rect;
        a.channel = found;
        a.name = name;
        a.archive = archive;
        display.areas << a;
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerText>(&hux, nullptr, &display);
        layer->setClock([this] { return clock; });
        layer->start(nullptr);
        layer->areasChanged();
    }
    void frame(int area, qint64 time, bool record = false)
    {
        QIfPtr<QMediaFrame> f(new QMediaFrame(nullptr, 64));
        f->meta()->setCodec(IfFrame::RawVideo);
        f->meta()->setTime(time);
        f->meta()->setRecord(record);
        layer->frame(area, f.get());
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    TitledDevices devices;
    RecordingRenderer renderer;
    TestDisplay display;
    TextHux hux;
    std::unique_ptr<QVideoLayerText> layer;
    QList<IfVideoChannel*> held;
    qint64 clock = 1000000;
};

} // namespace

// Times and dates are painted and uploaded by the render, for the newest frame of each area: a
// texture written between two ticks may still be read by the scene drawn before, and the driver
// then waits for that scene to finish.
TEST(QVideoLayerTextTest, TimesOfNewFramesArePaintedByTheNextRender)
{
    TextRig rig;
    for (int i = 0; i < 16; ++i)
        rig.addArea(QRect((i % 4) * 100, (i / 4) * 75, 99, 74), QStringLiteral("Camera %1").arg(i));
    QMutexLocker lock(rig.display.mutex());
    rig.makeLayer();
    rig.renderer.log.clear();
    const int painted = rig.layer->paintCount();
    for (int i = 0; i < 16; ++i)
        rig.frame(i, kNoon + 100 + i);
    rig.frame(0, kNoon + 2000); // a newer picture of area 0 before the tick
    EXPECT_EQ(rig.renderer.count("rgb update"), 0) << "nothing is written outside the render";
    EXPECT_EQ(rig.layer->paintCount(), painted);

    rig.renderer.present();
    rig.layer->render();
    ASSERT_FALSE(rig.renderer.log.empty());
    EXPECT_EQ(rig.renderer.log.front(), "present");
    // Area 0 paints its newer second and the date, area 1 the other second; the rest copy them.
    EXPECT_EQ(rig.layer->paintCount(), painted + 3);
    EXPECT_EQ(rig.renderer.count("rgb update"), 32) << "a time and a date texture for each area";

    // No new frame: the next render only draws.
    rig.renderer.log.clear();
    rig.layer->render();
    EXPECT_EQ(rig.renderer.count("rgb update"), 0);
    EXPECT_EQ(rig.layer->paintCount(), painted + 3);
}

// The layer asks for a drawn tick only while what it shows changes: a new time, a fading marker or
// frame, a running wait bar, an archive tile turning to its pause marker, a renamed camera,
// overlays turned on or off.
TEST(QVideoLayerTextTest, WantsARedrawOnlyWhileItsPictureChanges)
{
    TextRig rig;
    rig.addArea(QRect(0, 0, 200, 150), QStringLiteral("Live"));
    rig.addArea(QRect(200, 0, 200, 150), QStringLiteral("Archive"), true);
    QMutexLocker lock(rig.display.mutex());
    rig.makeLayer();
    QVideoLayerText& layer = *rig.layer;
    EXPECT_TRUE(layer.wantsRedraw()) << "nothing drawn yet";
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());

    // An archive tile's frame: its time, drawn once; 60 ticks later the pause marker, drawn once.
    // Ticks in between draw nothing for the tile.
    rig.frame(1, kNoon);
    int renders = 0;
    while (layer.wantsRedraw() && renders < 100) {
        layer.render();
        ++renders;
    }
    EXPECT_EQ(renders, 1);
    rig.display.ticks += 59;
    EXPECT_FALSE(layer.wantsRedraw());
    rig.display.ticks += 1;
    EXPECT_TRUE(layer.wantsRedraw()) << "the pause marker";
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());
    rig.frame(1, kNoon + 1000);
    EXPECT_TRUE(layer.wantsRedraw()) << "a frame: the play marker again";
    layer.render();
    rig.display.ticks += 60;
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();

    // The wait bar runs while the tile shows the fallback stream.
    rig.display.areas[0].fallback = true;
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();
    EXPECT_TRUE(layer.wantsRedraw());
    rig.display.areas[0].fallback = false;
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());

    // The recording dot fades in over ten ticks (a live tile: no countdown).
    rig.frame(0, kNoon, true);
    layer.render();
    EXPECT_TRUE(layer.wantsRedraw());
    rig.display.ticks += 10;
    EXPECT_FALSE(layer.wantsRedraw());

    // A new current camera: its frame pops in over 100 ticks.
    rig.hux.currentItem.setVideoChannel(rig.display.areas[0].name);
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();
    EXPECT_TRUE(layer.wantsRedraw());
    rig.display.ticks += 100;
    EXPECT_FALSE(layer.wantsRedraw());

    // A rename is seen by the two-second check and painted by the next render.
    rig.devices.titles.insert(rig.display.areas[0].name, QStringLiteral("Gate"));
    EXPECT_FALSE(layer.wantsRedraw()) << "checked less than two seconds ago";
    rig.clock += 2500;
    EXPECT_TRUE(layer.wantsRedraw());
    EXPECT_EQ(layer.paintedName(0), QStringLiteral("Live"));
    layer.render();
    EXPECT_EQ(layer.paintedName(0), QStringLiteral("Gate"));
    EXPECT_FALSE(layer.wantsRedraw());

    // Overlays turned off take the names, times and dates away.
    rig.hux.factory.setDisableOverlays(true);
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());
}

TEST(VideoLayerTextGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerTextChild.*"), 6, 180000);
}
