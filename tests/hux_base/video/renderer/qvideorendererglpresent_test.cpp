// The renderer's presenting side in a child of this program under Xvfb (run by
// VideoRendererGlDraw.OnDesktopAndEs and WithoutBlitsOrFences): a video thread's picture reaching the
// widget, the scene handed over as an image or shown opaque pixel for pixel, the newest published
// picture, tiles of cameras, a picture fitted into an odd rectangle copied pixel for pixel, the
// display's renderer report, the background branding and the status banner. The child's cases are disabled in ordinary runs.
#include "video/renderer/qvideorenderergl.h"

#include "videorenderergltestkit.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakehux.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "objects/qiomanager.h"
#include "channels/qvideochannel.h"
#include "video/qvideodisplay.h"
#include "video/layers/qvideolayercamera.h"
#include "video/layers/qvideolayerbackground.h"
#include "app/qdealerdata.h"
#include "videotestengine.h"
#include "videotestlayout.h"
#include "videotestpicture.h"
#include "interfaces/windowmanagerinterface.h"
#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "qmediaframe.h"
#include "qmediaframeallocator.h"
#include "video/renderer/qvideofisheyeptztextureyuv.h"
#include "video/renderer/qvideofisheyetextureyuv.h"
#include "video/renderer/qvideorenderergltexturergb.h"
#include "video/renderer/qvideorenderergltextureyuv.h"
#include "video/renderer/qvideoutils.h"
#include "glchildprocess.h"
#include "testtime.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtGui/QSurfaceFormat>
#include <QtTest/QTest>
#include <QtWidgets/QOpenGLWidget>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace videoglkit;

namespace {

// The widget's side: present() hands the finished picture over, paintGL shows it opaque.
class PresentingWidget : public QOpenGLWidget
{
public:
    QVideoRendererGl* renderer = nullptr;
    int shown = 0;

protected:
    void initializeGL() override { blitter.create(); }
    void paintGL() override
    {
        if (renderer && renderer->drawPresented(&blitter))
            ++shown;
    }

public:
    ~PresentingWidget() override
    {
        makeCurrent();
        blitter.destroy();
        doneCurrent();
    }
    // Shown at `size`, exposed and with its OpenGL context made (which takes a moment after the
    // first expose).
    bool showWithContext(const QSize& size)
    {
        resize(size);
        show();
        return QTest::qWaitForWindowExposed(this) && QTest::qWaitFor([this] { return context() != nullptr; }, 5000);
    }
    QOpenGLTextureBlitter blitter;
};

TEST(VideoRendererGlPresentChild, DISABLED_AVideoThreadPictureReachesTheWidget)
{
    ASSERT_TRUE(useGlChildKind());
    PresentingWidget host;
    ASSERT_TRUE(host.showWithContext(QSize(160, 120)));
    QVideoRendererGl renderer(host.context(), &host);
    QSemaphore drawn, shown;
    int presented = -1;
    std::unique_ptr<QThread> video(QThread::create([&] {
        renderer.resize(QSize(160, 120), 1);
        renderer.initialize();
        renderer.clear(Qt::black);
        renderer.fillRect(QRect(0, 0, 80, 120), QColor(0, 0, 255));
        renderer.fillRect(QRect(80, 0, 80, 120), QColor(255, 255, 0));
        renderer.present();
        // The next picture is being drawn while the widget shows the first.
        renderer.clear(Qt::red);
        presented = renderer.presentedCount();
        drawn.release();
        shown.acquire();
        renderer.release();
    }));
    video->start();
    drawn.acquire();
    host.renderer = &renderer;
    EXPECT_EQ(presented, 1);
    for (int i = 0; i < 200 && host.shown == 0; ++i)
        QTest::qWait(10);
    const QImage grabbed = host.grabFramebuffer();
    shown.release();
    video->wait();
    EXPECT_GE(host.shown, 1);
    ASSERT_EQ(grabbed.size(), QSize(160, 120));
    EXPECT_EQ(grabbed.pixelColor(20, 60), QColor(0, 0, 255, 255)) << qPrintable(describe(grabbed.pixelColor(20, 60)));
    EXPECT_EQ(grabbed.pixelColor(140, 10), QColor(255, 255, 0, 255)) << qPrintable(describe(grabbed.pixelColor(140, 10)));
    host.renderer = nullptr;
}

// A widget that is not an OpenGL one is handed each finished scene as an image, top row first, in
// device pixels; an image the widget still holds is never drawn into again.
TEST(VideoRendererGlPresentChild, DISABLED_APlainWidgetIsHandedTheSceneAsAnImage)
{
    ASSERT_TRUE(useGlChildKind());
    for (const int ratio : { 1, 2 }) {
        SCOPED_TRACE(ratio);
        QWidget host;
        QVideoRendererGl renderer(nullptr, &host);
        ASSERT_TRUE(renderer.publishesImages());
        QSemaphore drawn, next;
        bool shownBefore = true;
        auto scene = [&](const QColor& left) {
            renderer.clear(Qt::black);
            renderer.fillRect(QRect(0, 0, 80, 120), left);
            renderer.fillRect(QRect(80, 0, 80, 60), QColor(255, 255, 0));
            renderer.present();
        };
        std::unique_ptr<QThread> video(QThread::create([&] {
            renderer.resize(QSize(160, 120), ratio);
            renderer.initialize();
            scene(QColor(0, 0, 255));
            shownBefore = renderer.isPublishedShown();
            drawn.release();
            next.acquire();
            scene(QColor(0, 255, 0));
            scene(QColor(255, 0, 255));
            drawn.release();
            next.acquire();
            renderer.release();
        }));
        video->start();
        drawn.acquire();
        EXPECT_FALSE(shownBefore) << "a new picture waits for the widget";
        const QImage held = renderer.presentedImage();
        EXPECT_TRUE(renderer.isPublishedShown());
        ASSERT_EQ(held.size(), QSize(160, 120) * ratio);
        EXPECT_EQ(held.devicePixelRatio(), ratio);
        // As the window takes it on desktop OpenGL; OpenGL ES reads RGBA.
        const bool es = qgetenv("HUX_GL_CHILD").startsWith("es");
        EXPECT_EQ(held.format(), es ? QImage::Format_RGBX8888 : QImage::Format_RGB32);
        auto expectScene = [&](const QImage& image, const QColor& left) {
            const QColor seen = image.pixelColor(20 * ratio, 100 * ratio);
            EXPECT_EQ(seen, left) << qPrintable(describe(seen));
            EXPECT_EQ(image.pixelColor(150 * ratio, 10 * ratio), QColor(255, 255, 0))
                << "the top row comes first";
            EXPECT_EQ(image.pixelColor(150 * ratio, 110 * ratio), QColor(Qt::black));
        };
        expectScene(held, QColor(0, 0, 255));
        next.release();
        drawn.acquire();
        expectScene(held, QColor(0, 0, 255));
        expectScene(renderer.presentedImage(), QColor(255, 0, 255));
        EXPECT_EQ(renderer.presentedCount(), 3);
        next.release();
        video->wait();
    }
}

// What the widget shows is the scene as drawn, pixel for pixel and opaque: a scaled camera picture,
// blended and plain fills over an opaque clear. Two scenes in turn, so that the first goes back to
// the video thread and is drawn again while the widget shows the second. The "es2" child has
// neither framebuffer blits nor fences: the widget then draws with its blitter and finishes reads.
TEST(VideoRendererGlPresentChild, DISABLED_TheWidgetShowsTheSceneOpaquePixelForPixel)
{
    ASSERT_TRUE(useGlChildKind());
    PresentingWidget host;
    ASSERT_TRUE(host.showWithContext(QSize(200, 120)));
    if (qgetenv("HUX_GL_CHILD") == "es2") {
        host.makeCurrent();
        EXPECT_FALSE(QOpenGLFramebufferObject::hasOpenGLFramebufferBlit());
        EXPECT_EQ(host.context()->format().version(), qMakePair(2, 0));
        host.doneCurrent();
    }
    QVideoRendererGl renderer(host.context(), &host);
    QMediaFrameAllocator allocator;
    const QIfPtr<IfFrame> picture = colourGridPicture(
        &allocator, 64, 48, 2, 2, { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0) });
    ASSERT_TRUE(picture);
    QSemaphore drawn, shown;
    QImage scenes[2];
    std::unique_ptr<QThread> video(QThread::create([&] {
        renderer.resize(QSize(200, 120), 1);
        renderer.initialize();
        std::unique_ptr<VideoRendererTextureYUVInterface> texture(renderer.createTextureYUV(64, 48));
        for (int round = 0; round < 2; ++round) {
            renderer.clear(round ? QColor(20, 40, 60) : QColor(90, 60, 30));
            if (texture && texture->update(picture.get()))
                texture->draw(QRect(10 + 40 * round, 10, 101, 77), 1.0);
            renderer.fillRect(QRect(120, 60, 50, 40), QColor(255, 255, 255, 100));
            renderer.fillRect(QRect(150 - 100 * round, 90, 30, 20), QColor(0, 200, 100));
            scenes[round] = renderer.readBack().convertToFormat(QImage::Format_ARGB32);
            renderer.present();
            drawn.release();
            shown.acquire();
        }
        renderer.release();
    }));
    host.renderer = &renderer;
    video->start();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        drawn.acquire();
        // The queued update may not have come yet; a grab paints with the newest picture anyway.
        const QImage grabbed = host.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        shown.release();
        ASSERT_EQ(grabbed.size(), QSize(200, 120));
        ASSERT_EQ(scenes[round].size(), QSize(200, 120));
        int different = 0, translucent = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb g = grabbed.pixel(x, y);
                if (qAlpha(g) != 255 || qAlpha(scenes[round].pixel(x, y)) != 255)
                    ++translucent;
                if (g != scenes[round].pixel(x, y) && different++ == 0)
                    first = QPoint(x, y);
            }
        EXPECT_EQ(translucent, 0);
        EXPECT_EQ(different, 0) << "first at " << first.x() << "," << first.y() << ": "
                                << qPrintable(describe(grabbed.pixelColor(first))) << " vs "
                                << qPrintable(describe(scenes[round].pixelColor(first)));
        // The scene is what it was drawn as: the picture's quadrants, the blend, the fill.
        EXPECT_TRUE(near(scenes[round].pixelColor(25 + 40 * round, 25), QColor(255, 0, 0), 6));
        EXPECT_TRUE(near(scenes[round].pixelColor(95 + 40 * round, 55), QColor(255, 255, 0), 6));
        EXPECT_TRUE(near(scenes[round].pixelColor(190, 30), round ? QColor(20, 40, 60) : QColor(90, 60, 30), 1));
        EXPECT_TRUE(near(scenes[round].pixelColor(165 - 100 * round, 100), QColor(0, 200, 100), 1));
    }
    video->wait();
    host.renderer = nullptr;
    EXPECT_EQ(renderer.presentedCount(), 2);
}

// present() swaps the finished picture with the newest published one and never waits for the
// widget, which takes the newest one when it paints: pictures presented between two paints are
// skipped, and the picture being drawn is never shown.
TEST(VideoRendererGlPresentChild, DISABLED_TheWidgetShowsTheNewestPublishedPicture)
{
    ASSERT_TRUE(useGlChildKind());
    PresentingWidget host;
    ASSERT_TRUE(host.showWithContext(QSize(160, 120)));
    QVideoRendererGl renderer(host.context(), &host);
    QSemaphore step, done;
    std::unique_ptr<QThread> video(QThread::create([&] {
        renderer.resize(QSize(160, 120), 1);
        renderer.initialize();
        renderer.clear(Qt::blue);
        renderer.present();
        done.release();
        step.acquire();
        // Two pictures while the widget shows the first, then one being drawn.
        renderer.clear(Qt::green);
        renderer.present();
        renderer.clear(Qt::yellow);
        renderer.present();
        renderer.clear(Qt::red);
        done.release();
        step.acquire();
        renderer.release();
    }));
    host.renderer = &renderer;
    video->start();
    done.acquire();
    const QImage first = host.grabFramebuffer();
    step.release();
    done.acquire();
    const QImage newest = host.grabFramebuffer();
    const QImage again = host.grabFramebuffer();
    step.release();
    video->wait();
    host.renderer = nullptr;
    EXPECT_EQ(renderer.presentedCount(), 3);
    ASSERT_EQ(first.size(), QSize(160, 120));
    EXPECT_EQ(first.pixelColor(80, 60), QColor(0, 0, 255, 255)) << qPrintable(describe(first.pixelColor(80, 60)));
    EXPECT_EQ(newest.pixelColor(80, 60), QColor(255, 255, 0, 255)) << qPrintable(describe(newest.pixelColor(80, 60)));
    EXPECT_EQ(again.pixelColor(80, 60), QColor(255, 255, 0, 255)) << qPrintable(describe(again.pixelColor(80, 60)));
}

// A video thread that the driver holds while it deletes its pictures (a resize, a frozen X server)
// keeps no widget's paint waiting for it: the OpenGL widget's paint and the plain widget's picture
// are each had while it is still held there, and the scene it draws once it runs on shows.
TEST(VideoRendererGlPresentChild, DISABLED_AVideoThreadHeldWhileItDeletesItsPicturesKeepsNoPaintWaiting)
{
    ASSERT_TRUE(useGlChildKind());
    const int bound = hux_test::scaledMsec(10000);
    for (const bool glWidget : { true, false }) {
        SCOPED_TRACE(glWidget ? "OpenGL widget" : "plain widget");
        // Only the OpenGL widget's case makes one: it is shown with its context.
        std::unique_ptr<PresentingWidget> glHost(glWidget ? new PresentingWidget : nullptr);
        QWidget plainHost;
        if (glHost)
            ASSERT_TRUE(glHost->showWithContext(QSize(160, 120)));
        QVideoRendererGl renderer(glHost ? glHost->context() : nullptr, glHost ? glHost.get() : &plainHost);
        ASSERT_EQ(renderer.publishesImages(), !glWidget);
        QSemaphore drawn, held, letGo, step;
        std::atomic<bool> holding { false };
        std::unique_ptr<QThread> video(QThread::create([&] {
            renderer.resize(QSize(160, 120), 1);
            renderer.initialize();
            renderer.clear(Qt::blue);
            renderer.present();
            // From now on the deletion of the pictures holds this thread, as a driver would.
            QVideoRendererGl::setDeletingPicturesHook([&] {
                holding = true;
                held.release();
                letGo.tryAcquire(1, bound);
                holding = false;
            });
            drawn.release();
            step.tryAcquire(1, bound);
            renderer.resize(QSize(200, 150), 1);
            renderer.clear(Qt::green);
            renderer.present();
            QVideoRendererGl::setDeletingPicturesHook(nullptr);
            drawn.release();
            step.tryAcquire(1, bound);
            renderer.release();
        }));
        video->start();
        ASSERT_TRUE(drawn.tryAcquire(1, bound));
        if (glHost)
            glHost->renderer = &renderer;
        const QImage first = glHost ? glHost->grabFramebuffer() : renderer.presentedImage();
        EXPECT_EQ(first.pixelColor(80, 60), QColor(0, 0, 255, 255))
            << qPrintable(describe(first.pixelColor(80, 60)));
        step.release();
        ASSERT_TRUE(held.tryAcquire(1, bound));
        // The widget paints while the thread is held inside the deletion.
        const QImage during = glHost ? glHost->grabFramebuffer() : renderer.presentedImage();
        EXPECT_TRUE(holding.load()) << "the paint waited for the held thread";
        letGo.release();
        ASSERT_TRUE(drawn.tryAcquire(1, bound));
        const QImage after = glHost ? glHost->grabFramebuffer() : renderer.presentedImage();
        step.release();
        video->wait();
        if (glHost)
            glHost->renderer = nullptr;
        EXPECT_FALSE(during.isNull());
        if (!glWidget)
            ASSERT_EQ(after.size(), QSize(200, 150));
        EXPECT_EQ(after.pixelColor(40, 30), QColor(0, 255, 0, 255))
            << qPrintable(describe(after.pixelColor(40, 30)));
    }
}

// The road of a picture: engine channels feed a display on its own video thread; the camera layer
// uploads and draws, present() hands the picture to the widget, whose framebuffer the test reads.
class RoadHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

struct Yuv
{
    int y, u, v;
};

Yuv limitedYuv(const QColor& c)
{
    const double r = c.redF(), g = c.greenF(), b = c.blueF();
    return { int(16 + 65.481 * r + 128.553 * g + 24.966 * b + 0.5),
             int(128 - 37.797 * r - 74.203 * g + 112.0 * b + 0.5),
             int(128 + 112.0 * r - 93.786 * g - 18.214 * b + 0.5) };
}

// The engine the display's channels come from (videotestengine.h) and its camera channels by name.
struct CameraEngine
{
    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    QMediaFrameAllocator allocator;
    QCoreObjectManager registry;

    ::testing::AssertionResult start() { return startVideoEngine(app, messages, codecs, allocator, registry); }
    // The channel the registry makes for the name, with that many streams; null if none.
    QIfPtr<QVideoChannel> channel(const QString& name, int streams)
    {
        IfVideoChannel* found = nullptr;
        EXPECT_TRUE(registry.object(name, &found));
        auto held = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        if (held)
            held->setStreamCount(streams);
        return held;
    }
};

void tilesShowTheirCameras(bool images)
{
    CameraEngine engine;
    ASSERT_TRUE(engine.start());
    const QIfPtr<QVideoChannel> first = engine.channel(QStringLiteral("video..live..0..hux..0"), 3);
    const QIfPtr<QVideoChannel> second = engine.channel(QStringLiteral("video..live..0..hux..1"), 3);
    auto send = [&](QVideoChannel* c, int stream, const QColor& colour) {
        Picture p(320, 240, 320, 160);
        const Yuv yuv = limitedYuv(colour);
        p.fill(yuv.y, yuv.u, yuv.v);
        c->sendRawFrame(stream, p.frame);
    };

    RoadHux hux;
    hux.coreApp = &engine.app;
    QCoreTaskScheduler thread;
    thread.start();
    PresentingWidget host;
    QWidget plain;
    if (!images) {
        ASSERT_TRUE(host.showWithContext(QSize(200, 100)));
    }
    QWidget* shownIn = images ? &plain : static_cast<QWidget*>(&host);
    TestLayout layout;
    layout.size = QSize(2, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} },
                     { QRect(1, 0, 1, 1), QStringLiteral("video..live..0..hux..1"), 0, {} } };
    auto* renderer = new QVideoRendererGl(images ? nullptr : host.context(), shownIn);
    ASSERT_EQ(renderer->publishesImages(), images);
    auto grab = [&] { return images ? renderer->presentedImage() : host.grabFramebuffer(); };
    {
        QVideoDisplay display(&hux, &thread, renderer, nullptr, shownIn, QContextData());
        display.setLayout(&layout);
        ASSERT_TRUE(display.addLayer(new QVideoLayerCamera(&hux, shownIn, &display)));
        display.setSize(QSize(200, 100), 1);
        host.renderer = renderer;
        ASSERT_TRUE(display.start());

        auto centres = [&](const QColor& left, const QColor& right) {
            QImage grabbed;
            const bool seen = QTest::qWaitFor(
                [&] {
                    grabbed = grab();
                    return near(grabbed.pixelColor(50, 50), left, 8) && near(grabbed.pixelColor(150, 50), right, 8);
                },
                20000);
            EXPECT_TRUE(seen) << qPrintable(describe(grabbed.pixelColor(50, 50))) << " "
                              << qPrintable(describe(grabbed.pixelColor(150, 50)));
        };
        // Stream 0 held back: the tiles show stream 2, half as bright.
        send(first.get(), 2, QColor(128, 0, 0));
        send(second.get(), 2, QColor(0, 0, 128));
        centres(QColor(128, 0, 0), QColor(0, 0, 128));
        EXPECT_TRUE(display.isFallbackStream(0));
        // Then the chosen stream.
        send(first.get(), 0, QColor(255, 0, 0));
        send(second.get(), 0, QColor(0, 0, 255));
        centres(QColor(255, 0, 0), QColor(0, 0, 255));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !display.isFallbackStream(0); }, 5000));
        // The spacing between the tiles keeps the background.
        const QImage grabbed = grab();
        EXPECT_FALSE(near(grabbed.pixelColor(99, 50), QColor(255, 0, 0), 8));
        EXPECT_FALSE(near(grabbed.pixelColor(99, 50), QColor(0, 0, 255), 8));
        EXPECT_GE(display.framesPerArea().value(0), 2);
        EXPECT_GT(display.framesDrawn(), 2);
        host.renderer = nullptr;
    }
    thread.stop();
    engine.messages.exit();
}

// Through an OpenGL widget, and through a plain widget that is handed images (the camera layer then
// converts plain pictures itself and copies them in).
TEST(VideoRendererGlPresentChild, DISABLED_TilesShowTheirCamerasAndTheFallbackFirst)
{
    ASSERT_TRUE(useGlChildKind());
    for (const bool images : { false, true }) {
        SCOPED_TRACE(images ? "a plain widget" : "an OpenGL widget");
        tilesShowTheirCameras(images);
    }
}

// A picture of 1-pixel columns, light and dark in turn from the column `phase` on (luma only, so
// that the half-size chroma does not blur them).
void fillColumns(Picture& p, int phase)
{
    p.fill(16, 128, 128);
    const int cx = p.frame->meta()->cx(), cy = p.frame->meta()->cy();
    for (int r = 0; r < cy; ++r)
        for (int x = phase % 2; x < cx; x += 2)
            p.plane(0)[r * p.frame->raw()->stride(0) + x] = 235;
}

// The pixels of `rect` in the scene that differ from the processor's conversion of the picture at
// the rectangle's size (its bottom row first, as the texture holds it), and the first of them.
int differentPixels(const QImage& scene, const QRect& rect, IfFrame* picture, QPoint* first)
{
    QFrameConverter converter;
    QFramePixels pixels;
    const uchar* top = QVideoUtils::toRgba(picture, QRect(0, 0, 10000, 10000), rect.size(), &converter, &pixels);
    if (!top || !QRect(QPoint(0, 0), scene.size()).contains(rect))
        return -1;
    int different = 0;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const uchar* px = top - qint64(y) * pixels.stride() + qint64(x) * 4;
            const QRgb seen = scene.pixel(rect.x() + x, rect.y() + y);
            if ((qRed(seen) != px[0] || qGreen(seen) != px[1] || qBlue(seen) != px[2]) && different++ == 0)
                *first = QPoint(x, y);
        }
    return different;
}

// With the aspect ratio kept, a 16:9 picture fitted into a tile has odd sides where the scaling
// falls so (203x114 here, 262x147 in the wider window); on the plain RGB road it is converted at
// exactly that size and copied into the scene, pixel for pixel: every pixel of the fitted rectangle
// is the processor's conversion of the picture at that size, a picture that came through the
// converter's threads as well as the first one converted by the render, and the lines around it
// show the clear colour (no stretched row or column). Stretched over a tile smaller than the
// picture (203x159), as by default, the picture is copied at the tile's size.
TEST(VideoRendererGlPresentChild, DISABLED_APictureFittedToAnOddRectangleIsCopiedPixelForPixel)
{
    ASSERT_TRUE(useGlChildKind());
    CameraEngine engine;
    ASSERT_TRUE(engine.start());
    const QIfPtr<QVideoChannel> camera = engine.channel(QStringLiteral("video..live..0..hux..0"), 1);
    ASSERT_TRUE(camera);
    RoadHux hux;
    hux.coreApp = &engine.app;
    QCoreTaskScheduler thread;
    thread.start();
    const struct
    {
        QSize window;
        bool keep;
    } cases[] = { { QSize(410, 206), true }, { QSize(528, 151), true }, { QSize(410, 161), false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << (c.keep ? " kept" : " stretched"));
        QWidget plain;
        TestLayout layout;
        layout.size = QSize(2, 1);
        layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} },
                         { QRect(1, 0, 1, 1), QStringLiteral("emap.floor"), 0, {} } };
        auto* renderer = new QVideoRendererGl(nullptr, &plain);
        ASSERT_TRUE(renderer->publishesImages());
        QVideoDisplay display(&hux, &thread, renderer, nullptr, &plain, QContextData());
        display.setLayout(&layout);
        display.setKeepAspectRatio(c.keep);
        ASSERT_TRUE(display.addLayer(new QVideoLayerCamera(&hux, &plain, &display)));
        display.setSize(c.window, 1);
        ASSERT_TRUE(display.start());
        for (int phase = 0; phase < 3; ++phase) {
            SCOPED_TRACE(phase);
            Picture p(320, 180, 320, 160);
            fillColumns(p, phase);
            p.frame->meta()->setFlags(16);
            p.frame->meta()->setTime(40 * phase);
            QRect area, fitted;
            QImage scene;
            int different = -1;
            QPoint first;
            // The display draws under its lock; without blits ("es2") the picture is drawn, to the
            // same pixels. The copies are counted from before the picture is sent: a busy machine's GUI
            // thread came to the count only after the video thread had copied the picture in.
            int copiesBefore = 0, copies = 0;
            bool blits = false;
            {
                QMutexLocker lock(display.mutex());
                copiesBefore = renderer->opaqueCopyCount();
            }
            camera->sendRawFrame(0, p.frame);
            const bool shown = QTest::qWaitFor(
                [&] {
                    {
                        QMutexLocker lock(display.mutex());
                        area = display.areaRect(0);
                        fitted = display.videoRect(0);
                        copies = renderer->opaqueCopyCount() - copiesBefore;
                        blits = renderer->canCopyOpaque();
                    }
                    scene = renderer->presentedImage().convertToFormat(QImage::Format_RGB32);
                    different = differentPixels(scene, fitted, p.frame, &first);
                    return different == 0 && (copies > 0 || !blits);
                },
                hux_test::scaledMsec(20000));
            EXPECT_TRUE(shown) << different << " pixels of " << fitted.width() << "x" << fitted.height()
                               << " differ, first at " << first.x() << "," << first.y() << "; copies " << copies;
            EXPECT_EQ(blits, qgetenv("HUX_GL_CHILD") != "es2");
            if (!c.keep) {
                EXPECT_EQ(fitted, area);
                continue;
            }
            EXPECT_TRUE((fitted.width() | fitted.height()) & 1) << "a fitted rectangle with an odd side";
            EXPECT_LE(std::abs((fitted.top() - area.top()) - (area.bottom() - fitted.bottom())), 1) << "centred";
            EXPECT_LE(std::abs((fitted.left() - area.left()) - (area.right() - fitted.right())), 1) << "centred";
            // Around the picture, inside its tile: the clear colour only.
            const QRect around = fitted.adjusted(-1, -1, 1, 1) & area;
            const QRgb clear = scene.pixel(area.topLeft());
            int painted = 0;
            for (int x = around.left(); x <= around.right(); ++x)
                for (int y : { around.top(), around.bottom() })
                    painted += !fitted.contains(x, y) && scene.pixel(x, y) != clear;
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x : { around.left(), around.right() })
                    painted += !fitted.contains(x, y) && scene.pixel(x, y) != clear;
            EXPECT_EQ(painted, 0);
        }
    }
    thread.stop();
    engine.messages.exit();
}

// The window manager's record of the OpenGL description of each window's display.
class OpenGlReports : public WindowManagerInterface
{
public:
    struct Report
    {
        int window;
        QString text;
        bool onGuiThread;
        QOpenGLContext* current;
    };
    void setCurrent(const QString&) override { }
    QString current() override { return {}; }
    QStringList windows() override { return {}; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return {}; }
    QString text(const QString&) override { return {}; }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString&) override { return nullptr; }
    void setOpenGlInfo(int window, const QString& text) override
    {
        QMutexLocker lock(&mutex);
        reports.push_back({ window, text, QThread::currentThread() == QCoreApplication::instance()->thread(),
                            QOpenGLContext::currentContext() });
    }
    QMutex mutex;
    std::vector<Report> reports;
};

class ReportingHux : public RoadHux
{
public:
    WindowManagerInterface* windows() override { return &reports; }
    OpenGlReports reports;
};

// The display tells the window manager its renderer's description and window number on its render
// thread, with the renderer's context current. A tick that would draw the same picture draws and
// presents nothing: every scene drawn is presented once, and a change draws and presents again.
TEST(VideoRendererGlPresentChild, DISABLED_TheDisplayReportsItsRendererAndPresentsOnlyChanges)
{
    ASSERT_TRUE(useGlChildKind());
    ReportingHux hux;
    QCoreTaskScheduler thread;
    thread.start();
    PresentingWidget host;
    ASSERT_TRUE(host.showWithContext(QSize(200, 100)));
    TestLayout layout;
    layout.size = QSize(1, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("emap.floor"), 0, {} } };
    auto* renderer = new QVideoRendererGl(host.context(), &host);
    {
        QVideoDisplay display(&hux, &thread, renderer, nullptr, &host, QContextData { { QStringLiteral("winnum"), 2 } });
        display.setLayout(&layout);
        ASSERT_TRUE(display.addLayer(new QVideoLayerBackground(&hux, &host, &display)));
        display.setSize(QSize(200, 100), 1);
        host.renderer = renderer;
        ASSERT_TRUE(display.start());
        {
            QMutexLocker lock(&hux.reports.mutex);
            ASSERT_EQ(hux.reports.reports.size(), 1u);
            const OpenGlReports::Report& r = hux.reports.reports.front();
            EXPECT_EQ(r.window, 2);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^OpenGL platform: \\S.* \\S.*, version: \\S.*, "
                                                          "shading language version: \\S.*$"))
                            .match(r.text)
                            .hasMatch())
                << qPrintable(r.text);
            EXPECT_TRUE(r.text.contains(QLatin1String(qgetenv("HUX_GL_CHILD") == "es" ? "OpenGL ES" : "Mesa")))
                << qPrintable(r.text);
            EXPECT_FALSE(r.onGuiThread);
            EXPECT_EQ(r.current, renderer->context()) << "the renderer's context is current";
        }
        // The area fades in, then the display stays as it is: ten ticks in a row draw nothing.
        const auto settle = [&] {
            for (int tries = 0; tries < 100; ++tries) {
                const int drawn = display.framesDrawn();
                const int ticks = display.ticks();
                if (!QTest::qWaitFor([&] { return display.ticks() >= ticks + 10; }, 20000))
                    break;
                if (display.framesDrawn() == drawn)
                    return drawn;
            }
            ADD_FAILURE() << "the display kept drawing";
            return -1;
        };
        const int drawn = settle();
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(renderer->presentedCount(), drawn) << "every scene drawn is presented once";
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.shown >= 1; }, 5000));
        // A change draws the next tick and once more after it (an animation read then may have
        // ended by the next tick), each scene presented by the tick after it.
        display.update();
        EXPECT_EQ(settle(), drawn + 2);
        EXPECT_EQ(renderer->presentedCount(), drawn + 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->isPublishedShown(); }, 5000));

        // While the widget does not take the presented scene, the next one is drawn but not presented
        // (it would replace the first unseen), and no more are drawn.
        host.renderer = nullptr;
        display.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->presentedCount() == drawn + 3; }, 5000));
        EXPECT_EQ(settle(), drawn + 4);
        display.update();
        EXPECT_EQ(settle(), drawn + 4);
        display.update();
        EXPECT_EQ(settle(), drawn + 4);
        EXPECT_EQ(renderer->presentedCount(), drawn + 3);
        // The widget shows it: the waiting scene is presented, and the last change drawn and
        // presented, with its scene once more.
        host.renderer = renderer;
        host.update();
        EXPECT_EQ(settle(), drawn + 6);
        EXPECT_TRUE(QTest::qWaitFor([&] { return renderer->presentedCount() == drawn + 6; }, 5000))
            << renderer->presentedCount() - drawn;
        host.renderer = nullptr;
    }
    thread.stop();
}

class BrandedHux : public RoadHux
{
public:
    BrandedHux() { dealer.setServer(false); }
    DealerDataInterface* dealers() override { return &dealer; }
    QTemporaryDir program;
    QDealerData dealer { nullptr, program.path() };
};

TEST(VideoRendererGlPresentChild, DISABLED_BackgroundBrandingAndTheStatusBanner)
{
    ASSERT_TRUE(useGlChildKind());
    CameraEngine engine;
    ASSERT_TRUE(engine.start());
    const QIfPtr<QVideoChannel> camera = engine.channel(QStringLiteral("video..live..0..hux..0"), 1);
    ASSERT_TRUE(camera);

    BrandedHux hux;
    hux.coreApp = &engine.app;
    QCoreTaskScheduler thread;
    thread.start();
    PresentingWidget host;
    ASSERT_TRUE(host.showWithContext(QSize(200, 100)));
    TestLayout layout;
    layout.size = QSize(2, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} },
                     { QRect(1, 0, 1, 1), QStringLiteral("emap.floor"), 0, {} } };
    auto* renderer = new QVideoRendererGl(host.context(), &host);
    {
        QVideoDisplay display(&hux, &thread, renderer, nullptr, &host, QContextData());
        display.setLayout(&layout);
        auto* background = new QVideoLayerBackground(&hux, &host, &display);
        ASSERT_TRUE(display.addLayer(background));
        display.setSize(QSize(200, 100), 1);
        host.renderer = renderer;
        ASSERT_TRUE(display.start());
        const QColor brand = background->backgroundColour();
        const QImage small = QVideoLayerBackground::cropBorder(hux.dealer.smallCameraImage());
        ASSERT_FALSE(small.isNull());
        const QRect area1(101, 1, 98, 98);
        QRect target(QPoint(0, 0), small.size().scaled(area1.size(), Qt::KeepAspectRatio));
        target.moveCenter(area1.center());
        // A point of the empty area outside the centred picture shows the branding colour.
        QPoint outside = target.top() > area1.top() + 2 ? QPoint(area1.center().x(), area1.top() + 1)
                                                         : QPoint(area1.left() + 1, area1.center().y());
        QImage grabbed;
        const bool branded = QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return near(grabbed.pixelColor(outside), brand, 3) && near(grabbed.pixelColor(50, 50), Qt::black, 3);
            },
            20000);
        EXPECT_TRUE(branded) << qPrintable(describe(grabbed.pixelColor(outside))) << " vs " << qPrintable(describe(brand))
                             << "; camera area " << qPrintable(describe(grabbed.pixelColor(50, 50)));

        // A status text: a half-white band over the camera's area, which then stands: the display
        // draws no scene for it while the ticks run on, and the same status again draws none either.
        camera->sendText(0, QStringLiteral("Connecting"));
        auto greyInColumn = [&](const QImage& image) {
            for (int y = 1; y < 99; ++y)
                if (near(image.pixelColor(8, y), QColor(128, 128, 128), 12))
                    return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return greyInColumn(grabbed);
            },
            20000));
        const auto stillFor = [&](int ticks) {
            const int drawn = display.framesDrawn();
            const int from = display.ticks();
            EXPECT_TRUE(QTest::qWaitFor([&] { return display.ticks() >= from + ticks; }, 20000));
            return display.framesDrawn() == drawn;
        };
        // The tick that painted the text may be followed by one more drawn tick.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stillFor(5); }, 20000));
        int offset = 0;
        {
            QMutexLocker lock(display.mutex());
            offset = background->bannerOffset(0);
        }
        EXPECT_TRUE(stillFor(20)) << "a standing banner drew scenes";
        camera->sendText(0, QStringLiteral("Connecting"));
        camera->sendText(0, QStringLiteral("Connecting"));
        EXPECT_TRUE(stillFor(20)) << "the same status again drew scenes";
        {
            QMutexLocker lock(display.mutex());
            EXPECT_EQ(background->bannerOffset(0), offset);
        }
        // A picture ends the banner: black again.
        Picture p(64, 48, 64, 32);
        p.fill(81, 90, 240);
        camera->sendRawFrame(0, p.frame);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QMutexLocker lock(display.mutex());
                return !background->hasBanner(0);
            },
            20000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return !greyInColumn(grabbed);
            },
            20000));
        host.renderer = nullptr;
    }
    thread.stop();
    engine.messages.exit();
}

} // namespace
