// The camera layer's fisheye views: the lens circle a channel keeps, the PTZ view's animations on
// the display clock and the view switches handed to the video thread; under Xvfb, the dewarped
// pictures a synthetic four-sector lens picture gives through the real renderer.
#include "video/layers/qvideolayercamera.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedecoder.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "interfaces/ifframe.h"
#include "kols/qkolsmessages.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "devices/qconfigiteminfo.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/qcurrentitem.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "services/qinputdevicecontext.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "testtime.h"
#include "objects/qobjectfactory.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideofisheyeptztextureyuv.h"
#include "video/renderer/qvideofisheyetextureyuv.h"
#include "video/layers/qvideolayerzoom.h"
#include "video/renderer/qvideorenderergl.h"
#include "dialogs/qviewhostdialog.h"
#include "videotestdisplay.h"
#include "videotestengine.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QMutexLocker>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtGui/QSurfaceFormat>
#include <QtTest/QTest>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

namespace {

const QString kCamera = QStringLiteral("video..live..0..cam..5");

class FisheyeHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    AdminManagerInterface* admin() override { return &adminManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    QAdminManager adminManager;
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
};

// As the real display answers it: the lens type is the channel's.
class LensDisplay : public TestDisplay
{
public:
    int fisheyeType(int area) const override
    {
        IfVideoChannel* c = area >= 0 && area < areas.size() ? areas[area].channel : nullptr;
        return c ? c->fisheyeType() : 0;
    }
};

// A real channel whose device settings keep its lens circles, and a real layout's fisheye views.
class FisheyeRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.options = std::make_unique<QCmdLine>(folder.path(), QStringList { QStringLiteral("hux") });
        types.loadGridTypes(folder.path(), nullptr);
        registerKolsMessages(&messages);
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        deviceSettings = FakeDeviceSettings::create(&messages);
        ASSERT_TRUE(registry.registerObject(QConfigItemInfo("settings", "cam").name(), deviceSettings->proxy()));
        ASSERT_TRUE(camera.connectEx(&registry, kCamera));
        ASSERT_TRUE(registry.object(kCamera, channel.out()));
        hux.coreApp = &app;
        settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.fisheye"),
                                                         types.gridData(QStringLiteral("layout.grid2x2c4")));
        layout = std::make_unique<QVideoDisplayGridLayout>(settings.get());
    }
    void TearDown() override
    {
        layout.reset();
        settings.reset();
        channel = nullptr;
        camera.disconnect();
        messages.exit();
        manager.reset();
    }
    // The circles of the four streams in thousandths, as the fisheye configuration page stores them.
    void storeCircles(const QVector<QKolsFisheyeStreamSettings>& streams)
    {
        IfKolsFisheyeSettings* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        for (int i = 0; i < streams.size(); ++i)
            msg->data().streamSettings[i] = streams[i];
        deviceSettings->setChannelData(QStringLiteral("video"), 5, msg);
        msg->release();
    }
    void setLens(int type)
    {
        IfVideoChannelService* service = nullptr;
        ASSERT_TRUE(channel->queryInterface(IfVideoChannelService::IID, reinterpret_cast<void**>(&service)));
        service->setFisheyeType(type);
        service->release();
    }
    // The display shows the camera in area 0 and, for some tests, nothing in area 1.
    void showCamera(const QRect& rect)
    {
        TestDisplay::Area a;
        a.rect = rect;
        a.name = kCamera;
        a.channel = channel.get();
        display.areas = { a };
        settings->setView(0, kCamera);
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    QGridTypes types;
    QMediaFrameAllocator allocator;
    FakeApp app;
    FakeCodecFactory codecs;
    QIoManager messages;
    QCoreObjectManager registry;
    QIfPtr<FakeDeviceSettings> deviceSettings;
    QFakeManualQueue cameraQueue;
    QVideoChannelObserver1 camera { &cameraQueue, &app, 2, QStringLiteral("cam"), 0 };
    QIfPtr<IfVideoChannel> channel;
    FisheyeHux hux;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> layout;
    LensDisplay display;
    QFakeClockScheduler videoThread;
};

} // namespace

TEST_F(FisheyeRig, TheLensCircleComesFromTheChannelsSettings)
{
    struct Case
    {
        const char* name;
        bool stored;
        int stream;
        QPointF centre;
        double marginX, marginY;
        bool asserted;
    };
    const Case cases[] = {
        { "no settings kept: the centred circle", false, 0, { 0.5, 0.5 }, 0, 0, false },
        { "stream 0", true, 0, { 0.4, 0.6 }, 0.1, 0.05, false },
        { "stream 3", true, 3, { 0.25, 0.75 }, 0.5, 0.999, false },
        { "a stream below 0: the centred circle", true, -1, { 0.5, 0.5 }, 0, 0, true },
        { "a stream past the four: the centred circle", true, 4, { 0.5, 0.5 }, 0, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            storeCircles({ { 400, 600, 100, 50 }, { 500, 500, 0, 0 }, { 500, 500, 0, 0 }, { 250, 750, 500, 999 } });
        QAssertCapture asserts;
        const QVideoFisheyeCircle circle = QVideoLayerCamera::fisheyeCircle(channel.get(), c.stream);
        EXPECT_DOUBLE_EQ(circle.centre.x(), c.centre.x());
        EXPECT_DOUBLE_EQ(circle.centre.y(), c.centre.y());
        EXPECT_DOUBLE_EQ(circle.marginX, c.marginX);
        EXPECT_DOUBLE_EQ(circle.marginY, c.marginY);
        EXPECT_EQ(asserts.contains(QStringLiteral("Q_ASSERTL(0 <= stream && stream < 4)")), c.asserted);
    }
    const QVideoFisheyeCircle none = QVideoLayerCamera::fisheyeCircle(nullptr, 0);
    EXPECT_EQ(none.centre, QPointF(0.5, 0.5));
}

TEST(QVideoLayerCameraFisheye, ThePanTurnsTheShorterWay)
{
    struct Case
    {
        double pan, previous, turn;
    };
    const Case cases[] = {
        { 0.25, 0, 0.25 },   { 0.1, 0.25, -0.15 }, { 0.9, 0.1, -0.2 }, { 0.1, 0.9, 0.2 },
        // Half a turn either way keeps the plain difference.
        { 0.75, 0.25, 0.5 }, { 0.25, 0.75, -0.5 }, { 0.5, 0.5, 0 },    { 0, 0.999, 0.001 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(QVideoLayerCamera::panTurn(c.pan, c.previous), c.turn, 1e-9) << c.pan << " from " << c.previous;
}

// The layer's PTZ view follows the real layout's fisheye values on the display clock: the start
// values at the rebuild, the pan the shorter way (InOutSine), the tilt likewise, the zoom linearly,
// each at 0.01 a tick; a change of the view kind reaches the video thread only while it runs.
TEST_F(FisheyeRig, TheViewAnimatesToTheLayoutsValuesOnTheDisplayClock)
{
    setLens(1);
    showCamera(QRect(0, 0, 320, 240));
    settings->setFisheyePan(0, 0.875);
    settings->setFisheyeTilt(0, 0.5);
    settings->setFisheyeZoom(0, 0.25);
    // Made before the display has its layout, as the display factory does it.
    QVideoLayerCamera layer(&hux, nullptr, &display);
    display.layout = layout.get();
    settings->setFisheyePan(0, 0.5);
    EXPECT_EQ(layer.fisheyeViewOf(0).pan, 0) << "no area before the rebuild";
    settings->setFisheyePan(0, 0.875);
    layer.areasChanged();
    QVideoLayerCamera::FisheyeView view = layer.fisheyeViewOf(0);
    EXPECT_DOUBLE_EQ(view.pan, 0.875);
    EXPECT_DOUBLE_EQ(view.tilt, 0.5);
    EXPECT_DOUBLE_EQ(view.zoom, 0.25);
    EXPECT_FALSE(view.panorama);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        qint64 ticks; // the display clock moves on by this much after the change
        double pan, tilt, zoom;
    };
    const Step steps[] = {
        { "a pan starts where the view is", [&] { settings->setFisheyePan(0, 0.125); }, 0, 0.875, 0.5, 0.25 },
        // 0.875 to 0.125 is a quarter turn forward across 1.0: 25 ticks, half way at 12.5.
        { "half way across the full turn", [] {}, 12, 0.875 + 0.25 * (1 - std::cos(M_PI * 12 / 25)) / 2, 0.5, 0.25 },
        { "the pan ends after 25 ticks", [] {}, 13, 0.125, 0.5, 0.25 },
        { "tilt and zoom start together", [&] { settings->setFisheyeTilt(0, 0.9); settings->setFisheyeZoom(0, 0.45); }, 0, 0.125, 0.5, 0.25 },
        // 40 ticks for the tilt (InOutSine: half at half time), 20 for the zoom (linear).
        { "the zoom is half way at 10 ticks", [] {}, 10, 0.125, 0.5 + 0.4 * (1 - std::cos(M_PI * 10 / 40)) / 2, 0.35 },
        { "the zoom has arrived, the tilt is half way", [] {}, 10, 0.125, 0.7, 0.45 },
        { "the tilt has arrived", [] {}, 20, 0.125, 0.9, 0.45 },
        { "a pan back the short way", [&] { settings->setFisheyePan(0, 0.875); }, 25, 0.875, 0.9, 0.45 },
        { "areas the layer does not know are ignored",
          [&] { layer.fisheyePanChanged(1, 0.5, 0); layer.fisheyeTiltChanged(-1, 0); layer.fisheyeZoomChanged(4, 1); },
          50, 0.875, 0.9, 0.45 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        display.ticks += s.ticks;
        view = layer.fisheyeViewOf(0);
        EXPECT_NEAR(view.pan, std::fmod(s.pan, 1.0), 1e-6);
        EXPECT_NEAR(view.tilt, s.tilt, 1e-6);
        EXPECT_NEAR(view.zoom, s.zoom, 1e-6);
    }

    // The panorama view: the layout's signal is posted to the video thread only while it runs.
    settings->changeFisheyeView(0, true);
    EXPECT_EQ(videoThread.queuedCount(), 0);
    EXPECT_FALSE(layer.fisheyeViewOf(0).panorama);
    layer.start(&videoThread);
    settings->changeFisheyeView(0, false);
    settings->changeFisheyeView(0, true);
    EXPECT_EQ(videoThread.queuedCount(), 2);
    EXPECT_FALSE(layer.fisheyeViewOf(0).panorama) << "not before the video thread takes it";
    EXPECT_EQ(videoThread.runPending(), 2);
    EXPECT_TRUE(layer.fisheyeViewOf(0).panorama);
    // A rebuild reads the flag from the layout again.
    layer.areasChanged();
    EXPECT_TRUE(layer.fisheyeViewOf(0).panorama);

    // Stopped: nothing is posted and nothing moves.
    layer.stop();
    settings->changeFisheyeView(0, false);
    settings->setFisheyeTilt(0, 0.1);
    EXPECT_EQ(videoThread.queuedCount(), 0);
    EXPECT_FALSE(layer.fisheyeViewOf(0).panorama);
    EXPECT_EQ(layer.fisheyeViewOf(0).tilt, 0);
}

namespace {

// A 4:2:0 picture of four coloured quadrants: the test's lens picture. Colours in limited-range
// YUV: 0 top left red, 1 top right green, 2 bottom left blue, 3 bottom right yellow.
const QColor kColours[4] = { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0) };
const int kYuv[4][3] = { { 81, 90, 240 }, { 145, 54, 34 }, { 41, 240, 110 }, { 210, 16, 146 } };

QIfPtr<IfFrame> quadrantPicture(QMediaFrameAllocator& allocator, int w, int h)
{
    IfFrame* frame = nullptr;
    if (!allocator.allocateVideo(&frame, w, h, 0))
        return {};
    frame->meta()->setCodec(IfFrame::RawVideo);
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
        uchar* data = frame->data() + frame->raw()->offset(plane);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                data[y * frame->raw()->stride(plane) + x]
                    = uchar(kYuv[(y >= ph / 2 ? 2 : 0) + (x >= pw / 2 ? 1 : 0)][plane]);
    }
    return QIfPtr<IfFrame>::adopt(frame);
}

// The quadrant whose colour a pixel has, -1 for none.
int quadrantOf(const QColor& c)
{
    for (int q = 0; q < 4; ++q)
        if (std::abs(c.red() - kColours[q].red()) <= 40 && std::abs(c.green() - kColours[q].green()) <= 40
            && std::abs(c.blue() - kColours[q].blue()) <= 40)
            return q;
    return -1;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool isBackground(const QColor& c)
{
    return std::abs(c.red() - 100) <= 2 && std::abs(c.green() - 100) <= 2 && std::abs(c.blue() - 100) <= 2;
}

// The quadrants met along a row between two columns.
std::set<int> quadrantsAlong(const QImage& image, int y, int from, int to)
{
    std::set<int> found;
    for (int x = from; x <= to; x += 4)
        found.insert(quadrantOf(image.pixelColor(x, y)));
    return found;
}

constexpr int W = 320;
constexpr int H = 240;

// Draws through the real renderer on this thread (the layer's video thread) under Xvfb.
class VideoLayerCameraFisheyeChild : public FisheyeRig
{
protected:
    void SetUp() override
    {
        const QByteArray kind = qgetenv("HUX_GL_CHILD");
        ASSERT_FALSE(kind.isEmpty()) << "run by VideoLayerCameraFisheyeGl.OnDesktopAndEsUnderXvfb";
        if (kind == "es") {
            QSurfaceFormat format;
            format.setRenderableType(QSurfaceFormat::OpenGLES);
            format.setVersion(3, 2);
            QSurfaceFormat::setDefaultFormat(format);
        }
        FisheyeRig::SetUp();
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(2 * W, H), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        ASSERT_EQ(renderer->isOpenGLES(), kind == "es");
        display.renderer = renderer.get();
        picture = quadrantPicture(allocator, W, H);
        ASSERT_TRUE(picture);
        setLens(1);
        showCamera(QRect(0, 0, W, H));
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
        picture = nullptr;
        if (renderer)
            renderer->release();
        FisheyeRig::TearDown();
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerCamera>(&hux, &widget, &display);
        display.layout = layout.get();
        layer->start(&videoThread);
        layer->areasChanged();
    }
    void deliver()
    {
        QMutexLocker lock(display.mutex());
        layer->frame(0, picture.get());
    }
    // The area on the left; on the right the overview, drawn as the zoom layer draws it.
    QImage draw()
    {
        QMutexLocker lock(display.mutex());
        renderer->clear(QColor(100, 100, 100));
        layer->render();
        if (VideoRendererTextureYUVInterface* overview = layer->panoramaTexture(0))
            overview->draw(QRect(W, 0, W, H), 1.0);
        return renderer->readBack();
    }
    // The quadrants along the middle row of a picture drawn at left, in four bands.
    static QVector<int> bands(const QImage& image, int left)
    {
        QVector<int> found;
        for (int band = 0; band < 4; ++band)
            found << quadrantOf(image.pixelColor(left + band * W / 4 + W / 8, H / 2));
        return found;
    }
    QVideoFisheyePTZTextureYUV* ptz() { return dynamic_cast<QVideoFisheyePTZTextureYUV*>(layer->yuvTextureOf(0)); }

    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    std::unique_ptr<QVideoLayerCamera> layer;
    QIfPtr<IfFrame> picture;
};

// The panorama strip runs from the top of the circle over the left, the bottom and the right.
const QVector<int> kStrip = { 0, 2, 3, 1 };

} // namespace

// The PTZ view looks 45 degrees off the lens axis (tilt 1 at zoom 0); the pan turns it round the
// quadrants, and the area's overview beside it is the unwrapped strip.
TEST_F(VideoLayerCameraFisheyeChild, DISABLED_ThePtzViewTurnsWithThePanBesideItsOverview)
{
    settings->setFisheyePan(0, 0.125);
    makeLayer();
    EXPECT_TRUE(isBackground(draw().pixelColor(W / 2, H / 2))) << "nothing before a picture";
    deliver();
    ASSERT_TRUE(ptz());
    ASSERT_TRUE(layer->panoramaTexture(0));
    EXPECT_EQ(layer->yuvTextureOf(0)->textureSize(), QSize(W, H)) << "dewarped at the picture's own size";
    QImage image = draw();
    EXPECT_EQ(bands(image, W), kStrip);

    // Where each pan looks: one quadrant after the other, a quarter turn apart.
    struct Look
    {
        double pan;
        int quadrant;
    };
    const Look looks[] = { { 0.125, 1 }, { 0.375, 3 }, { 0.625, 2 }, { 0.875, 0 } };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.pan);
        settings->setFisheyePan(0, l.pan);
        display.ticks += 25;
        image = draw();
        EXPECT_NEAR(ptz()->pan(), l.pan, 1e-9);
        EXPECT_EQ(quadrantOf(image.pixelColor(W / 2, H / 2)), l.quadrant) << qPrintable(describe(image.pixelColor(W / 2, H / 2)));
    }

    // Half way through a quarter turn the view lies between two quadrants' middles: the picture
    // moved, and at the end it shows the next quadrant.
    settings->setFisheyePan(0, 0.125);
    const int before = ptz()->renderCount();
    display.ticks += 12;
    draw();
    EXPECT_GT(ptz()->pan(), 0.875);
    EXPECT_GT(ptz()->renderCount(), before);
    display.ticks += 13;
    image = draw();
    EXPECT_EQ(quadrantOf(image.pixelColor(W / 2, H / 2)), 1);
    // Past the full turn the view stays put: it is not drawn again on every tick.
    const int settled = ptz()->renderCount();
    for (int i = 0; i < 3; ++i) {
        display.ticks += 1;
        draw();
    }
    EXPECT_EQ(ptz()->renderCount(), settled);

    // 90 degrees wide, the middle row reaches the neighbouring quadrants; zoomed in to 45 degrees
    // it shows only the quadrant looked at.
    EXPECT_GT(quadrantsAlong(image, H / 2, 4, W - 4).size(), 1u);
    settings->setFisheyeZoom(0, 0.5);
    display.ticks += 50;
    image = draw();
    EXPECT_NEAR(ptz()->zoom(), 0.5, 1e-9);
    EXPECT_EQ(quadrantsAlong(image, H / 2, 20, W - 20), std::set<int> { 1 });
}

// "Panorama view" shows the unwrapped strip in the area; switching back keeps that strip as the
// overview and makes the PTZ view from the last picture at once.
TEST_F(VideoLayerCameraFisheyeChild, DISABLED_ThePanoramaViewAndBack)
{
    settings->setFisheyePan(0, 0.375);
    makeLayer();
    deliver();
    ASSERT_TRUE(ptz());
    settings->changeFisheyeView(0, true);
    EXPECT_EQ(videoThread.runPending(), 1);
    EXPECT_FALSE(layer->yuvTextureOf(0)) << "the PTZ view is gone";
    EXPECT_FALSE(layer->panoramaTexture(0)) << "no overview in the panorama view";
    deliver();
    auto* strip = dynamic_cast<QVideoFisheyeTextureYUV*>(layer->yuvTextureOf(0));
    ASSERT_TRUE(strip);
    EXPECT_FALSE(ptz());
    QImage image = draw();
    EXPECT_EQ(bands(image, 0), kStrip);
    EXPECT_TRUE(isBackground(image.pixelColor(W + W / 2, H / 2)));

    settings->changeFisheyeView(0, false);
    EXPECT_EQ(videoThread.runPending(), 1);
    EXPECT_EQ(layer->panoramaTexture(0), strip) << "the strip became the overview";
    ASSERT_TRUE(ptz()) << "made from the last picture";
    image = draw();
    EXPECT_EQ(quadrantOf(image.pixelColor(W / 2, H / 2)), 3);
    EXPECT_EQ(bands(image, W), kStrip);
}

// A lens circle stored by the configuration page reaches the area's textures once the dialog
// closes; a lens type chosen in the menu makes them again for the new mounting.
TEST_F(VideoLayerCameraFisheyeChild, DISABLED_TheCircleIsReloadedAndALensChangeRemakesTheTextures)
{
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    makeLayer();
    deliver();
    auto* view = ptz();
    ASSERT_TRUE(view);
    auto* overview = dynamic_cast<QVideoFisheyeTextureYUV*>(layer->panoramaTexture(0));
    ASSERT_TRUE(overview);
    EXPECT_EQ(view->circleRect(), QRectF(0, 0, 1, 1));

    // The left half of the picture as the lens circle: its strip shows only the left quadrants.
    storeCircles({ { 250, 500, 0, 0 }, { 500, 500, 0, 0 }, { 500, 500, 0, 0 }, { 500, 500, 0, 0 } });
    auto trigger = [&](const QString& text) {
        const QList<QAction*> list = layer->actions(QPoint(), 0);
        bool found = false;
        for (QAction* a : list)
            if (a->text() == text) {
                a->trigger();
                found = true;
            }
        qDeleteAll(list);
        return found;
    };
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QViewHostDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(0);
    ASSERT_TRUE(trigger(QStringLiteral("Fisheye lens configuration")));
    closer.stop();
    EXPECT_EQ(view->circleRect(), QRectF(0, 0, 1, 1)) << "on the video thread, not yet";
    EXPECT_EQ(videoThread.runPending(), 1);
    const QRectF left(0, 0, 0.5, 1);
    EXPECT_EQ(view->circleRect(), left);
    EXPECT_EQ(overview->circleRect(), left);
    const QImage image = draw();
    for (int x = W + 4; x < 2 * W - 4; x += 8) {
        const int q = quadrantOf(image.pixelColor(x, H / 2));
        EXPECT_TRUE(q == 0 || q == 2) << x << ": " << q;
    }

    EXPECT_FALSE(view->inverted());
    ASSERT_TRUE(trigger(QStringLiteral("Inverted fisheye lens")));
    EXPECT_EQ(channel->fisheyeType(), 2);
    EXPECT_EQ(videoThread.runPending(), 1);
    ASSERT_TRUE(ptz());
    EXPECT_TRUE(ptz()->inverted());
    EXPECT_EQ(ptz()->circleRect(), left) << "made with the stored circle";
    ASSERT_TRUE(layer->panoramaTexture(0));

    // No lens: the plain picture, scaled into the area, and no overview.
    ASSERT_TRUE(trigger(QStringLiteral("No fisheye lens")));
    EXPECT_EQ(videoThread.runPending(), 1);
    EXPECT_FALSE(dynamic_cast<VideoTextureFisheyeInterface*>(layer->yuvTextureOf(0)));
    EXPECT_FALSE(layer->panoramaTexture(0));
    const QImage plain = draw();
    EXPECT_EQ(quadrantOf(plain.pixelColor(W / 4, H / 4)), 0);
    EXPECT_EQ(quadrantOf(plain.pixelColor(3 * W / 4, 3 * H / 4)), 3);
    hux.adminManager.logOut();
}

namespace {

// Shows what the display's renderer presented, as the grid layout view does.
class PresentedView : public QOpenGLWidget
{
public:
    ~PresentedView() override
    {
        makeCurrent();
        blitter.destroy();
        doneCurrent();
    }
    QVideoRendererGl* renderer = nullptr;
    QOpenGLTextureBlitter blitter;

protected:
    void initializeGL() override { blitter.create(); }
    void paintGL() override
    {
        if (renderer)
            renderer->drawPresented(&blitter);
    }
};

} // namespace

// The whole road on the display's own video thread: the engine channel's picture reaches the
// camera layer, the zoom layer shows its panorama as the overview strip, a click on a band of the
// strip points the PTZ view at that quadrant, and "Panorama view" puts the strip in the tile.
TEST_F(VideoLayerCameraFisheyeChild, DISABLED_TheOverviewStripPointsThePtzViewOnARunningDisplay)
{
    QGridLayoutSettings single(&hux, QStringLiteral("layout.single"), types.gridData(QStringLiteral("layout.grid1x1")));
    single.setView(0, kCamera);
    single.setFisheyePan(0, 0.125);
    QVideoDisplayGridLayout singleLayout(&single);
    QCoreTaskScheduler thread;
    thread.start();
    PresentedView view;
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.context() != nullptr; }, hux_test::scaledMsec(5000)));
    auto* presenting = new QVideoRendererGl(view.context(), &view);
    {
        QVideoDisplay shown(&hux, &thread, presenting, nullptr, &view, QContextData());
        shown.setLayout(&singleLayout);
        ASSERT_TRUE(shown.addLayer(new QVideoLayerCamera(&hux, &view, &shown)));
        ASSERT_TRUE(shown.addLayer(new QVideoLayerZoom(&hux, &view, &shown)));
        shown.setSize(QSize(640, 480), 1);
        view.renderer = presenting;
        ASSERT_TRUE(shown.start());
        auto* provider = static_cast<QVideoChannel*>(channel.get());
        QImage grabbed;
        // Waits until the picture shows what is asked, handing the channel a picture meanwhile, one a
        // tick of the display: the same picture again keeps its time, which the live queue's delay never
        // drops, and one a poll kept hundreds waiting for a busy machine's video thread, seconds ahead
        // of the click whose turn the test waits to see (and of the display's stop at the end).
        int ticksAtSend = -1;
        auto shows = [&](const std::function<bool(const QImage&)>& expected) {
            return QTest::qWaitFor(
                [&] {
                    if (shown.ticks() != ticksAtSend) {
                        ticksAtSend = shown.ticks();
                        provider->sendRawFrame(0, picture.get());
                    }
                    grabbed = view.grabFramebuffer();
                    return expected(grabbed);
                },
                hux_test::scaledMsec(20000));
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.videoRect(0).width() > 0; }, hux_test::scaledMsec(10000)));
        const QRect tile = shown.videoRect(0);
        const QPoint middle = tile.center();
        EXPECT_TRUE(shows([&](const QImage& i) { return quadrantOf(i.pixelColor(middle)) == 1; }))
            << qPrintable(describe(grabbed.pixelColor(middle)));

        // In the zoom context the strip appears under the pointer.
        hux.context.setContext(InputContextZoom);
        const QRect strip = QVideoLayerZoom::overviewRect(tile);
        ASSERT_FALSE(strip.isNull());
        auto stripBand = [&](int band) {
            return QPoint(strip.left() + band * strip.width() / 4 + strip.width() / 8, strip.center().y());
        };
        QMouseEvent hover(QEvent::MouseMove, strip.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        EXPECT_TRUE(shown.handleEvent(&hover));
        EXPECT_TRUE(shows([&](const QImage& i) {
            for (int band = 0; band < 4; ++band)
                if (quadrantOf(i.pixelColor(stripBand(band))) != kStrip[band])
                    return false;
            return true;
        })) << qPrintable(describe(grabbed.pixelColor(stripBand(0))));

        // A click on a band turns the view to that quadrant.
        for (int band : { 2, 1, 3, 0 }) {
            SCOPED_TRACE(band);
            QMouseEvent press(QEvent::MouseButtonPress, stripBand(band), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            shown.handleEvent(&press);
            QMouseEvent release(QEvent::MouseButtonRelease, stripBand(band), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            shown.handleEvent(&release);
            const QPoint above(middle.x(), strip.top() / 2);
            EXPECT_TRUE(shows([&](const QImage& i) { return quadrantOf(i.pixelColor(above)) == kStrip[band]; }))
                << qPrintable(describe(grabbed.pixelColor(above)));
        }

        // The panorama view: the tile itself shows the strip.
        single.changeFisheyeView(0, true);
        EXPECT_TRUE(shows([&](const QImage& i) {
            for (int band = 0; band < 4; ++band)
                if (quadrantOf(i.pixelColor(tile.left() + band * tile.width() / 4 + tile.width() / 8, tile.top() + tile.height() / 3))
                    != kStrip[band])
                    return false;
            return true;
        }));
        view.renderer = nullptr;
    }
    thread.stop();
}

TEST(VideoLayerCameraFisheyeGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    for (const char* kind : { "desktop", "es" }) {
        SCOPED_TRACE(kind);
        QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
        env.insert(QStringLiteral("HUX_GL_CHILD"), QString::fromLatin1(kind));
        const GlChildResult child = runGlChild(env, QStringLiteral("VideoLayerCameraFisheyeChild.*"), 180000);
        EXPECT_TRUE(child.passed(4)) << child.report().constData();
    }
}
