// The camera layer's click (which presses make a tile's camera the current one) and when its
// pictures reach the textures.
#include "video/layers/qvideolayercamera.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "interfaces/ifframe.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "qmediaframe.h"
#include "qmediaframeallocator.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "videolateburst.h"
#include "videotestdisplay.h"
#include "video/renderer/qvideopictureconverter.h"
#include "videotestrenderer.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class EngineHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

// The engine the layer takes its frame allocator from.
struct Engine
{
    explicit Engine(QMediaFrameAllocator* allocator)
    {
        app.setFrameAllocator(allocator);
        hux.coreApp = &app;
    }
    FakeApp app;
    EngineHux hux;
};

TestDisplay::Area videoArea(const QRect& rect)
{
    TestDisplay::Area area;
    area.rect = rect;
    area.video = true;
    return area;
}

// A 100 x 100 picture of the time.
QIfPtr<IfFrame> rawPicture(QMediaFrameAllocator* allocator, qint64 time)
{
    IfFrame* raw = nullptr;
    if (!allocator->allocateVideo(&raw, 100, 100, 0) || !raw)
        return QIfPtr<IfFrame>();
    raw->meta()->setCodec(IfFrame::RawVideo);
    raw->meta()->setTime(time);
    return QIfPtr<IfFrame>::adopt(raw);
}

// A live channel of the object registry, as a tile's camera (null when the registry has none). The
// test ends the messages.
struct LiveChannel
{
    LiveChannel()
    {
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get());
        IfVideoChannel* raw = nullptr;
        if (registry.object(QStringLiteral("video..live..0..hux..0"), &raw))
            channel = QIfPtr<IfVideoChannel>::adopt(raw);
    }
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QIfPtr<IfVideoChannel> channel;
};

class ClickHux : public FakeHux
{
public:
    CurrentItemInterface* current() override { return &currentItem; }
    QCurrentItem currentItem { nullptr, nullptr };
};

} // namespace

TEST(QVideoLayerCameraTest, APressOnAnotherCamerasTileMakesItCurrent)
{
    LiveChannel live;
    ASSERT_TRUE(live.channel);
    IfVideoChannel* const channel = live.channel.get();

    const QString one = QStringLiteral("video..live..0..hux..0"), two = QStringLiteral("video..live..0..hux..1");
    TestDisplay display;
    TestDisplay::Area a;
    a.rect = QRect(0, 0, 100, 100);
    a.name = one;
    a.channel = channel;
    TestDisplay::Area b = a;
    b.rect = QRect(100, 0, 100, 100);
    b.name = two;
    TestDisplay::Area empty;
    empty.rect = QRect(200, 0, 100, 100);
    empty.name = QStringLiteral("emap.floor");
    TestDisplay::Area unnamed = a;
    unnamed.rect = QRect(300, 0, 100, 100);
    unnamed.name.clear();
    display.areas = { a, b, empty, unnamed };

    struct Case
    {
        const char* name;
        QEvent::Type type;
        QPoint pos;
        QString currentBefore;
        bool consumed;
        QString currentAfter;
    };
    const Case cases[] = {
        { "press on another camera", QEvent::MouseButtonPress, { 150, 50 }, one, true, two },
        { "press on the current camera", QEvent::MouseButtonPress, { 50, 50 }, one, false, one },
        { "press with no current camera", QEvent::MouseButtonPress, { 50, 50 }, QString(), true, one },
        { "press on a tile without camera", QEvent::MouseButtonPress, { 250, 50 }, one, false, one },
        { "press on a camera without a name", QEvent::MouseButtonPress, { 350, 50 }, one, false, one },
        { "press outside every tile", QEvent::MouseButtonPress, { 50, 150 }, one, false, one },
        { "release only", QEvent::MouseButtonRelease, { 150, 50 }, one, false, one },
        { "double click", QEvent::MouseButtonDblClick, { 150, 50 }, one, false, one },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickHux hux;
        QVideoLayerCamera layer(&hux, nullptr, &display);
        hux.currentItem.setVideoChannel(c.currentBefore);
        QMouseEvent event(c.type, c.pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(layer.handleEvent(&event), c.consumed);
        EXPECT_EQ(hux.currentItem.videoChannel(), c.currentAfter);
    }
    ClickHux hux;
    QVideoLayerCamera layer(&hux, nullptr, &display);
    EXPECT_FALSE(layer.handleEvent(nullptr));
    live.messages.exit();
}

// Pictures wait for the render, which uploads the newest one of each area into its texture before
// drawing it. A texture written between two renders would be written while the scene drawn from it
// is still pending, and the driver then waits for that scene (with software rendering the length of
// a whole frame, so that the video thread got one picture through per tick for all its tiles).
TEST(QVideoLayerCameraTest, TheNewestPictureOfEveryAreaIsUploadedByTheNextRender)
{
    QMediaFrameAllocator allocator;
    const auto picture = [&](qint64 time) {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(allocator.allocateVideo(&frame, 100, 100, 0));
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setTime(time);
        return QIfPtr<IfFrame>::adopt(frame);
    };
    RecordingRenderer renderer;
    TestDisplay display;
    display.renderer = &renderer;
    constexpr int Areas = 16;
    for (int i = 0; i < Areas; ++i)
        display.areas << videoArea(QRect((i % 4) * 100, (i / 4) * 100, 100, 100));
    Engine engine(&allocator);
    QVideoLayerCamera layer(&engine.hux, nullptr, &display);
    QMutexLocker lock(display.mutex());
    layer.start(nullptr);
    layer.areasChanged();

    // Between two ticks: a picture for every area, two for area 0, and a status text after area 5's.
    for (int i = 0; i < Areas; ++i)
        layer.frame(i, picture(10 + i).get());
    layer.frame(0, picture(100).get());
    QIfPtr<QMediaFrame> text(new QMediaFrame(nullptr, 64));
    text->meta()->setCodec(IfFrame::VideoText);
    layer.frame(5, text.get());
    EXPECT_TRUE(renderer.log.empty()) << "nothing is written outside the render: " << renderer.log.front();

    renderer.present();
    layer.render();
    ASSERT_FALSE(renderer.log.empty());
    EXPECT_EQ(renderer.log.front(), "present");
    std::vector<std::string> expected { "present" };
    int texture = 0;
    for (int i = 0; i < Areas; ++i) {
        if (i == 5)
            continue; // the text replaced its picture
        const std::string id = std::to_string(texture++);
        expected.push_back("update " + id + " " + std::to_string(i == 0 ? 100 : 10 + i));
        expected.push_back("draw " + id);
    }
    EXPECT_EQ(renderer.log, expected);
    EXPECT_FALSE(layer.yuvTextureOf(5));
    EXPECT_EQ(layer.textureSizeOf(3), QSize(100, 100));

    // No new picture: the next tick draws the textures as they are.
    renderer.log.clear();
    layer.render();
    EXPECT_EQ(int(renderer.log.size()), Areas - 1);
    for (const std::string& entry : renderer.log)
        EXPECT_EQ(entry.rfind("draw ", 0), 0u) << entry;
    layer.stop();
}

// The layer asks for a drawn tick while a picture waits for its upload and while a zoom moves (until
// the last picture is cut at the zoom's end); not otherwise.
TEST(QVideoLayerCameraTest, WantsARedrawOnlyForANewPictureOrAMovingZoom)
{
    QMediaFrameAllocator allocator;
    const QIfPtr<IfFrame> picture = rawPicture(&allocator, 0);
    ASSERT_TRUE(picture);
    RecordingRenderer renderer;
    TestDisplay display;
    display.renderer = &renderer;
    display.areas << videoArea(QRect(0, 0, 100, 100)) << videoArea(QRect(0, 0, 100, 100));
    Engine engine(&allocator);
    QVideoLayerCamera layer(&engine.hux, nullptr, &display);
    QMutexLocker lock(display.mutex());
    layer.start(nullptr);
    layer.areasChanged();
    EXPECT_FALSE(layer.wantsRedraw()) << "no picture yet";

    // Asked before the present, the layer scales the waiting picture; the render uploads that.
    picture->meta()->setTime(42);
    layer.frame(1, picture.get());
    EXPECT_TRUE(layer.wantsRedraw());
    EXPECT_TRUE(renderer.log.empty()) << "scaled on the processor only: " << renderer.log.front();
    layer.render();
    EXPECT_EQ(renderer.log, (std::vector<std::string> { "update 0 42", "draw 0" }));
    EXPECT_FALSE(layer.wantsRedraw());

    layer.setZoom(1, QRect(0, 0, 5000, 5000));
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();
    display.ticks += 5;
    EXPECT_TRUE(layer.wantsRedraw()) << "half way";
    layer.render();
    display.ticks += 5;
    EXPECT_TRUE(layer.wantsRedraw()) << "at the end, the picture not cut there yet";
    layer.render();
    EXPECT_FALSE(layer.wantsRedraw());
    EXPECT_EQ(layer.uploadCount(1), 3) << "the picture, then cut half way and at the end";
    layer.stop();
}

// A status text replaces the area's picture for good: neither a zoom that moves (which re-cuts the
// last picture) nor a resize (which hands the last pictures to the areas again) brings it back over
// the status. Revuon showed the last picture before a cut file again over the file's name so.
TEST(QVideoLayerCameraTest, AStatusTextReplacesThePictureAlsoAfterAZoomOrAResize)
{
    QMediaFrameAllocator allocator;
    const QIfPtr<IfFrame> picture = rawPicture(&allocator, 42);
    ASSERT_TRUE(picture);
    QIfPtr<QMediaFrame> text(new QMediaFrame(nullptr, 64));
    text->meta()->setCodec(IfFrame::VideoText);
    const struct {
        const char* name;
        std::function<void(QVideoLayerCamera&)> change;
    } rows[] = {
        { "a zoom that moves", [](QVideoLayerCamera& layer) { layer.setZoom(0, QRect(0, 0, 50, 50)); } },
        { "a resize", [](QVideoLayerCamera& layer) { layer.resized(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingRenderer renderer;
        TestDisplay display;
        display.renderer = &renderer;
        display.areas << videoArea(QRect(0, 0, 100, 100));
        Engine engine(&allocator);
        QVideoLayerCamera layer(&engine.hux, nullptr, &display);
        QMutexLocker lock(display.mutex());
        layer.start(nullptr);
        layer.areasChanged();
        layer.frame(0, picture.get());
        layer.render();
        ASSERT_EQ(renderer.log, (std::vector<std::string> { "update 0 42", "draw 0" }));
        layer.frame(0, text.get());
        row.change(layer);
        renderer.log.clear();
        for (int tick = 0; tick < 12; ++tick) {
            display.ticks += 1;
            layer.wantsRedraw();
            layer.render();
        }
        EXPECT_TRUE(renderer.log.empty()) << "the picture again: " << renderer.log.front();
        EXPECT_FALSE(layer.yuvTextureOf(0));
        layer.stop();
    }
}

namespace {

// The renderer of the plain RGB road (no shaders: every picture converted on the processor).
class RgbRenderer : public RecordingRenderer
{
public:
    bool shadersSupported() const override { return false; }
};

// A grey picture of the luma level (BT.601 limited range, so 16..235).
QIfPtr<IfFrame> greyPicture(QMediaFrameAllocator* allocator, int level, const QSize& size)
{
    IfFrame* frame = nullptr;
    EXPECT_TRUE(allocator->allocateVideo(&frame, size.width(), size.height(), 0));
    frame->meta()->setCodec(IfFrame::RawVideo);
    for (int p = 0; p < 3; ++p) {
        const int w = p ? size.width() / 2 : size.width(), h = p ? size.height() / 2 : size.height();
        for (int y = 0; y < h; ++y)
            std::memset(frame->data() + frame->raw()->offset(p) + y * frame->raw()->stride(p), p ? 128 : level,
                        size_t(w));
    }
    return QIfPtr<IfFrame>::adopt(frame);
}

// The grey level of the texture's last picture at its centre, back in luma (-1 without a picture).
int levelShown(const RgbRenderer& renderer)
{
    if (renderer.rgbMade.empty() || renderer.rgbMade.back()->picture.isNull())
        return -1;
    const QImage& picture = renderer.rgbMade.back()->picture;
    return 16 + qRound(qRed(picture.pixel(picture.width() / 2, picture.height() / 2)) * 219.0 / 255.0);
}

void waitConverted(QVideoLayerCamera& layer)
{
    // The converter's threads take no lock of the display: waited for without a clock.
    while (!layer.converter()->isIdle())
        std::this_thread::yield();
}

} // namespace

// On the plain RGB road the pictures are converted by the converter's threads and the render only
// uploads them: the first of an area at once (nothing to show yet), then each once its conversion
// finished, at the area's size, in the order they came, none twice; pictures that came together are
// shown one a render. A stop joins the threads.
TEST(QVideoLayerCameraTest, PlainPicturesAreConvertedAsideAndUploadedInOrderOnce)
{
    QMediaFrameAllocator allocator;
    RgbRenderer renderer;
    TestDisplay display;
    display.renderer = &renderer;
    display.areas << videoArea(QRect(0, 0, 160, 90));
    Engine engine(&allocator);
    QVideoLayerCamera layer(&engine.hux, nullptr, &display);
    // A clock that stands: a picture of the burst below is not late, however long its conversion.
    layer.setPictureClock([] { return qint64(0); });
    QMutexLocker lock(display.mutex());
    layer.start(nullptr);
    layer.areasChanged();
    ASSERT_TRUE(layer.converter());
    EXPECT_EQ(layer.converter()->runningThreads(), 1);
    const QSize picture(320, 180);
    const auto near = [](int shown, int level) { return std::abs(shown - level) <= 3; };

    layer.frame(0, greyPicture(&allocator, 40, picture).get());
    EXPECT_TRUE(layer.wantsRedraw()) << "the area's first picture";
    layer.render();
    EXPECT_EQ(renderer.count("rgb update"), 1);
    EXPECT_TRUE(near(levelShown(renderer), 40)) << levelShown(renderer);
    EXPECT_EQ(layer.textureSizeOf(0), QSize(160, 90));
    waitConverted(layer);
    layer.render();
    EXPECT_EQ(renderer.count("rgb update"), 1) << "its conversion aside is not uploaded again";

    const int levels[] = { 80, 120 };
    for (int level : levels) {
        layer.frame(0, greyPicture(&allocator, level, picture).get());
        waitConverted(layer);
        EXPECT_TRUE(layer.wantsRedraw());
        layer.render();
        EXPECT_TRUE(near(levelShown(renderer), level)) << level << ": " << levelShown(renderer);
        EXPECT_FALSE(layer.wantsRedraw());
    }
    EXPECT_EQ(renderer.count("rgb update"), 3);

    // Two pictures between two renders (a burst under load): both shown, one a render, in order,
    // and the layer asks for a scene until the second is shown.
    for (int level : { 160, 200 })
        layer.frame(0, greyPicture(&allocator, level, picture).get());
    waitConverted(layer);
    EXPECT_TRUE(layer.wantsRedraw());
    layer.render();
    EXPECT_TRUE(near(levelShown(renderer), 160)) << levelShown(renderer);
    EXPECT_TRUE(layer.wantsRedraw()) << "the second waits for the next scene";
    layer.render();
    EXPECT_TRUE(near(levelShown(renderer), 200)) << levelShown(renderer);
    EXPECT_FALSE(layer.wantsRedraw());
    layer.render();
    EXPECT_EQ(renderer.count("rgb update"), 5);
    EXPECT_EQ(layer.uploadCount(0), 5);
    EXPECT_EQ(renderer.rgbMade.back()->picture.size(), QSize(160, 90));

    layer.stop();
    EXPECT_EQ(layer.converter()->runningThreads(), 0);
}

namespace {

// Fisheye textures that note what is asked of them as the plain ones do.
class LensRenderer : public RecordingRenderer
{
public:
    class Lens : public Texture, public VideoTextureFisheyeInterface
    {
    public:
        using Texture::Texture;
        void setCircle(const QPointF&, double, double) override { }
        void setInverted(bool) override { }
    };
    VideoRendererTextureYUVInterface* createFisheyeTexture(const QSize& size, bool, const QPointF&, double,
                                                           double) override
    {
        return new Lens(this, textures++, size);
    }
    VideoRendererTextureYUVInterface* createFisheyePTZTexture(const QSize& size, bool, const QPointF&, double,
                                                              double) override
    {
        return new Lens(this, textures++, size);
    }
};

} // namespace

// On the roads without the converter (YUV pictures drawn by shaders, a fisheye view dewarped by
// them) a decoder that catches up hands its late pictures over 5 ms apart: the area drops them to
// catch up, as the converter's road does, rather than showing one at each scene (before, 30 and
// more in a second of a 25 a second stream); every picture that came in time after the burst is
// shown, and from 100 ms after the burst each scene's picture is the newest that came.
TEST(QVideoLayerCameraTest, ALateBurstIsDroppedToCatchUpOnEveryRoadWithoutTheConverter)
{
    using namespace videolateburst;
    QMediaFrameAllocator allocator;
    LiveChannel live;
    ASSERT_TRUE(live.channel);
    IfVideoChannel* const channel = live.channel.get();

    const struct {
        const char* name;
        int fisheye;
    } rows[] = {
        { "YUV pictures drawn by shaders", 0 },
        { "a fisheye view", 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LensRenderer renderer;
        TestDisplay display;
        display.renderer = &renderer;
        TestDisplay::Area area = videoArea(QRect(0, 0, 100, 100));
        area.channel = channel;
        area.fisheye = row.fisheye;
        display.areas << area;
        Engine engine(&allocator);
        QVideoLayerCamera layer(&engine.hux, nullptr, &display);
        qint64 now = 0;
        layer.setPictureClock([&now] { return now; });
        QMutexLocker lock(display.mutex());
        layer.start(nullptr);
        layer.areasChanged();
        ASSERT_FALSE(layer.converter());

        // The picture each scene shows: the last written into a texture since the scene before.
        const BurstShown run = play(
            now, Tick, [&](size_t, qint64 time) { layer.frame(0, rawPicture(&allocator, time).get()); },
            [&](qint64* time) {
                layer.wantsRedraw();
                layer.render();
                bool shown = false;
                for (auto it = renderer.log.rbegin(); it != renderer.log.rend() && !shown; ++it) {
                    if (it->rfind("update ", 0) != 0)
                        continue;
                    *time = std::stoll(it->substr(it->rfind(' ') + 1));
                    shown = true;
                }
                renderer.log.clear();
                return shown;
            });
        expectCaughtUp(run);
        layer.stop();
    }
    live.messages.exit();
}
