// The PTZ layer's preset button: a menu of the current camera's presets, from the last preset list
// its channel keeps, or a fixed count of numbered presets.
#include "video/layers/qvideolayerptz.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "glchildprocess.h"
#include "kols/qkolsmessages.h"
#include "interfaces/ptzmanagerinterface.h"
#include "app/qadminmanager.h"
#include "channels/qvideochannelobserver.h"
#include "general/qgeneralmessages.h"
#include "general/qptzmessages.h"
#include "services/qactionmanager.h"
#include "app/qcmdline.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qcurrentitem.h"
#include "qgenericactionfactory.h"
#include "services/qinputdevicecontext.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestpicture.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtGui/QSurfaceFormat>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

namespace {

class PresetAction : public QAction
{
public:
    PresetAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

class PresetHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
};

const QString Camera = QStringLiteral("video..live..0..hux..0");

} // namespace

TEST(QVideoLayerPtzPresetsTest, ThePresetButtonListsTheCamerasPresets)
{
    struct Case
    {
        const char* what;
        QStringList args;
        QMap<qint32, QString> presets; // the channel's last list; empty: none published
        QString current;
        const char* menu;
    };
    const QMap<qint32, QString> two { { 7, QStringLiteral("Gate") }, { 2, QStringLiteral("Door") } };
    const Case cases[] = {
        { "the published presets in ascending order", {}, two, Camera, "PtzPreset.recall.2 PtzPreset.recall.7" },
        { "none published: ten by default", {}, {}, Camera,
          "PtzPreset.recall.0 PtzPreset.recall.1 PtzPreset.recall.2 PtzPreset.recall.3 PtzPreset.recall.4 "
          "PtzPreset.recall.5 PtzPreset.recall.6 PtzPreset.recall.7 PtzPreset.recall.8 PtzPreset.recall.9" },
        { "none published: the option's count", { QStringLiteral("-presets"), QStringLiteral("3") }, {}, Camera,
          "PtzPreset.recall.0 PtzPreset.recall.1 PtzPreset.recall.2" },
        { "no current camera", {}, two, QString(), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        FakeApp app;
        QIoManager messages;
        FakeCodecFactory codecs;
        FakeFrameAllocator allocator;
        QCoreObjectManager registry;
        messages.init(&app);
        registerGeneralMessages(&messages);
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setFrameAllocator(&allocator);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        IfVideoChannel* found = nullptr;
        ASSERT_TRUE(registry.object(Camera, &found));
        const auto channel = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        if (!c.presets.isEmpty()) {
            IfPtzPresetListState* msg = nullptr;
            ASSERT_TRUE(messages.create(&msg));
            msg->data().presets = c.presets;
            channel->setState(msg, QStringLiteral("ptz"));
            msg->release();
        }
        PresetHux hux;
        hux.coreApp = &app;
        hux.options = std::make_unique<QCmdLine>(folder.path(), QStringList { QStringLiteral("hux") } + c.args);
        QActionManager actions;
        ASSERT_TRUE(actions.addFactory(QStringLiteral("PtzPreset"), QString(), QStringLiteral("PTZ"), QString(),
                                       new QGenericActionFactory<PresetAction>(&hux)));
        hux.actionManager = &actions;
        hux.currentItem.setVideoChannel(c.current);
        hux.context.setContext(InputContextPtz);

        TestDisplay display;
        TestDisplay::Area a;
        a.rect = QRect(0, 0, 400, 300);
        a.name = Camera;
        a.video = true;
        a.ptz = 2;
        display.areas = { a };
        {
            QVideoLayerPtz layer(&hux, nullptr, &display);
            layer.start(nullptr);
            layer.areasChanged();
            QVideoButton* preset = layer.button(QVideoLayerPtz::PresetButton);
            ASSERT_NE(preset, nullptr);
            layer.buttonPressed(preset);
            ASSERT_NE(layer.presetMenu(), nullptr);
            QStringList texts;
            for (QAction* action : layer.presetMenu()->actions())
                texts << action->text();
            EXPECT_EQ(texts.join(QLatin1Char(' ')), QString::fromLatin1(c.menu));
            // A second press builds the menu afresh.
            layer.buttonPressed(preset);
            EXPECT_EQ(layer.presetMenu()->actions().size(), texts.size());
            layer.presetMenu()->hide();
            layer.stop();
        }
        messages.exit();
    }
}

namespace {

// An absolute-position camera's provider: the messages that reach its channel, by name.
class PanoramaCamera
{
public:
    PanoramaCamera(IfApp* app, IfObjectManager* registry, const QString& name)
        : observer(&queue, app, 1, QStringLiteral("cam"))
    {
        observer.registerHandler<IfMsgBase>(this, &PanoramaCamera::onMessage);
        connected = observer.connectEx(registry, name);
        observer.setMode(2);
    }
    ~PanoramaCamera() { observer.disconnect(); }
    void onMessage(int, IfMsgBase* msg)
    {
        received << QString::fromLatin1(msg->name());
        if (auto* cmd = dynamic_cast<IfKolsGetPtzPanoramaCmd*>(msg)) {
            received.last() += QStringLiteral(" %1x%2").arg(cmd->req().cx).arg(cmd->req().cy);
            if (!answer)
                return;
            cmd->res() = response;
            cmd->setResult(succeed);
        }
    }
    QStringList take()
    {
        queue.runAll();
        QStringList out = received;
        received.clear();
        return out;
    }

    QFakeManualQueue queue;
    QVideoChannelObserver1 observer;
    QStringList received;
    bool connected = false;
    bool answer = false;
    bool succeed = true;
    QGetPtzPanoramaResponse response;
};

class PanoramaPtz : public PTZManagerInterface
{
public:
    bool isPTZ() override { return true; }
    void setSpeed(int) override {}
    int speed() override { return 400; }
    void moveTilt(int) override {}
    void movePan(int) override {}
    void move(int, int) override {}
    void setDomePos(int p, int t) override { calls << QStringLiteral("setDomePos(%1,%2)").arg(p).arg(t); }
    void setViewPos(int, int) override {}
    void setDomeZoom(int z) override { calls << QStringLiteral("setDomeZoom(%1)").arg(z); }
    void moveIris(int) override {}
    void changeFocus(int) override {}
    void zoom(int) override {}
    void recallPreset(int) override {}
    void savePreset(int) override {}
    void gotoHomePos() override {}
    void startPresetTour(int) override {}
    void stopPresetTour(int, bool) override {}
    QStringList calls;
};

class PanoramaHux : public PresetHux
{
public:
    IfTaskScheduler* guiThread() override { return &gui; }
    QCoreTaskScheduler2 gui;
    AdminManagerInterface* admin() override { return &adminManager; }
    PTZManagerInterface* ptz() override { return &manager; }
    QAdminManager adminManager;
    PanoramaPtz manager;
};

} // namespace

TEST(QVideoLayerPtzPresetsTest, PanoramaEntriesForTheAdministratorOnAbsoluteCameras)
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    registerKolsMessages(&messages);
    messages.init(&app);
    app.setIoManager(&messages);
    app.setObjects(&registry);
    ASSERT_TRUE(registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
    const QString absolute = QStringLiteral("video..live..0..hux..1");
    PanoramaCamera camera(&app, &registry, absolute);
    ASSERT_TRUE(camera.connected);

    PanoramaHux hux;
    hux.coreApp = &app;
    TestDisplay display;
    TestDisplay::Area a;
    a.rect = QRect(0, 0, 400, 300);
    a.video = true;
    a.name = Camera;
    a.ptz = 1;
    TestDisplay::Area b = a;
    b.rect = QRect(400, 0, 400, 300);
    b.name = absolute;
    b.ptz = 2;
    display.areas = { a, b };
    QVideoLayerPtz layer(&hux, nullptr, &display);
    layer.start(nullptr);

    auto texts = [&](int area) {
        QStringList t;
        for (QAction* action : layer.actions(QPoint(), area)) {
            t << action->text();
            delete action;
        }
        return t.join(QLatin1Char('|'));
    };
    struct Case
    {
        const char* what;
        bool administrator;
        InputContext context;
        int area;
        const char* menu;
    };
    const Case cases[] = {
        { "an operator", false, InputContextPtz, 1, "" },
        { "outside the PTZ context", true, InputContextDefault, 1, "" },
        { "a continuous-speed camera", true, InputContextPtz, 0, "" },
        { "an area out of range", true, InputContextPtz, 5, "" },
        { "an absolute camera", true, InputContextPtz, 1, "Create PTZ panorama|Stop creating PTZ panorama" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hux.adminManager.logOut();
        if (c.administrator) {
            ASSERT_TRUE(hux.adminManager.logIn(QString()));
        }
        hux.context.setContext(c.context);
        EXPECT_EQ(texts(c.area), QString::fromLatin1(c.menu));
    }

    // Creating zooms the camera fully out, tells its server and marks the strip in use.
    const QList<QAction*> entries = layer.actions(QPoint(), 1);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(layer.isPanoramaActive());
    entries[0]->trigger();
    EXPECT_EQ(hux.manager.calls, QStringList { QStringLiteral("setDomeZoom(-1000)") });
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsCreatePtzPanoramaMsg") });
    EXPECT_TRUE(layer.isPanoramaActive());
    EXPECT_FALSE(layer.isPanoramaFinished());
    entries[1]->trigger();
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsStopCreatingPtzPanoramaMsg") });
    qDeleteAll(entries);

    // Without a connected channel neither entry does anything.
    camera.observer.disconnect();
    hux.manager.calls.clear();
    const QList<QAction*> stale = layer.actions(QPoint(), 1);
    ASSERT_EQ(stale.size(), 2);
    for (QAction* action : stale)
        action->trigger();
    EXPECT_TRUE(hux.manager.calls.isEmpty());
    EXPECT_TRUE(camera.take().isEmpty());
    qDeleteAll(stale);
    layer.stop();
    messages.exit();
}

TEST(QVideoLayerPtzPresetsTest, PanoramaStripPlacesAndPositions)
{
    struct Strip
    {
        QRect picture;
        QRect strip;
    };
    const Strip strips[] = {
        { QRect(0, 0, 800, 600), QRect(10, 469, 480, 120) },
        { QRect(100, 50, 591, 242), QRect(110, 161, 480, 120) },
        { QRect(0, 0, 590, 600), QRect() },
        { QRect(0, 0, 800, 241), QRect() },
        { QRect(), QRect() },
    };
    for (const Strip& s : strips)
        EXPECT_EQ(QVideoLayerPtz::panoramaStrip(s.picture), s.strip) << s.picture.width() << "x" << s.picture.height();

    struct Position
    {
        QPoint p;
        double h, v;
        QPoint out;
    };
    const QRect strip(10, 469, 480, 120);
    const Position positions[] = {
        // The left edge with a quarter's offset wraps to three quarters of the range.
        { { 10, 469 }, 0.25, 0, { 750, 1000 } },
        { { 250, 529 }, 0, 0, { 500, 500 } },
        { { 490, 589 }, 0, 0, { 1000, 0 } },
        { { 250, 469 }, 0.5, 0.25, { 0, 1250 } },
    };
    QVideoLayerPtz::PanoramaPlace place;
    place.xMin = 0;
    place.xMax = 1000;
    place.yMin = 0;
    place.yMax = 1000;
    for (const Position& c : positions) {
        place.horizontalOffset = c.h;
        place.verticalOffset = c.v;
        EXPECT_EQ(QVideoLayerPtz::panoramaPosition(c.p, strip, place), c.out) << c.p.x() << "," << c.p.y();
    }
}

TEST(QVideoLayerPtzPresetsTest, APanoramaIsRequestedShownAndClicked)
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    registerKolsMessages(&messages);
    messages.init(&app);
    app.setIoManager(&messages);
    app.setObjects(&registry);
    ASSERT_TRUE(registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
    const QString absolute = QStringLiteral("video..live..0..hux..1");
    PanoramaCamera camera(&app, &registry, absolute);
    ASSERT_TRUE(camera.connected);
    IfVideoChannel* found = nullptr;
    ASSERT_TRUE(registry.object(absolute, &found));
    const auto channel = QIfPtr<IfVideoChannel>::adopt(found);

    // A canned panorama: left half red, right half blue, not finished yet.
    QImage canned(480, 120, QImage::Format_ARGB32);
    canned.fill(QColor(0, 0, 255));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x)
            canned.setPixel(x, y, qRgb(255, 0, 0));
    camera.response.data = QByteArray(reinterpret_cast<const char*>(canned.constBits()), 480 * 120 * 4);
    camera.response.isFinished = false;
    camera.response.verticalCorrection = 250; // the horizontal offset, in thousandths
    camera.response.xMin = -1000;
    camera.response.xMax = 1000;
    camera.response.yMin = 0;
    camera.response.yMax = 500;

    PanoramaHux hux;
    hux.coreApp = &app;
    hux.currentItem.setVideoChannel(absolute);
    hux.context.setContext(InputContextPtz);
    TestDisplay display;
    TestDisplay::Area a;
    a.rect = QRect(0, 0, 800, 600);
    a.name = absolute;
    a.channel = channel.get();
    a.ptz = 2;
    display.areas = { a };
    QVideoLayerPtz layer(&hux, nullptr, &display);
    layer.start(nullptr);
    layer.areasChanged();
    auto mouse = [&](QEvent::Type type, const QPoint& p) {
        QMouseEvent e(type, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        return layer.handleEvent(&e);
    };
    const QRect strip(10, 469, 480, 120);

    camera.answer = true;
    auto pixel = [&](int x, int y) {
        QMutexLocker lock(display.mutex());
        return layer.panoramaImage().pixelColor(x, y);
    };

    // Elsewhere on the picture nothing is requested.
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPoint(400, 100)));
    EXPECT_FALSE(layer.isPanoramaShown());
    EXPECT_TRUE(camera.take().isEmpty());

    // Over the strip: shown with the loading picture, and one request to the camera's server.
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPoint(100, 500)));
    EXPECT_TRUE(layer.isPanoramaShown());
    EXPECT_TRUE(layer.isPanoramaActive());
    EXPECT_EQ(layer.panoramaRect(), strip);
    EXPECT_EQ(layer.panoramaChannel(), absolute);
    EXPECT_EQ(pixel(2, 2), QColor(Qt::black));
    EXPECT_TRUE(layer.isPanoramaPending());
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsGetPtzPanoramaCmd 480x120") });
    // The answer reaches the layer on the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer.isPanoramaPending(); }, 5000));
    EXPECT_EQ(pixel(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(pixel(470, 110), QColor(0, 0, 255));
    // The soft shadow at the right and bottom stays.
    EXPECT_EQ(pixel(480, 60).alpha(), 96);
    EXPECT_EQ(pixel(483, 123).alpha(), 16);
    EXPECT_FALSE(layer.isPanoramaFinished());

    // A click at the strip's left edge: a quarter's offset wraps it to three quarters of the pan.
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, QPoint(10, 500)));
    layer.onMouseButtonTimer();
    EXPECT_EQ(hux.manager.calls, QStringList { QStringLiteral("setDomePos(500,370)") });
    hux.manager.calls.clear();
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, QPoint(10, 500)));

    // A panorama of the wrong size changes nothing.
    {
        QMutexLocker lock(display.mutex());
        EXPECT_FALSE(layer.updatePanoramaImage(QByteArray(480 * 120 * 4 - 1, char(0)), true));
    }
    EXPECT_EQ(pixel(5, 5), QColor(255, 0, 0));

    // Shown again while unfinished: asked again; this time the request fails, and a click in the
    // strip centres the camera on the point instead.
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPoint(400, 100)));
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPoint(100, 500)));
    camera.succeed = false;
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsGetPtzPanoramaCmd 480x120") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer.isPanoramaPending(); }, 5000));
    EXPECT_FALSE(layer.isPanoramaActive());
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, QPoint(10, 500)));
    layer.onMouseButtonTimer();
    ASSERT_EQ(hux.manager.calls.size(), 0);

    // Leaving the PTZ context hides the strip.
    layer.inputContextChanged(InputContextDefault);
    EXPECT_FALSE(layer.isPanoramaShown());
    layer.stop();
    messages.exit();
}

// The canned 480 x 120 panorama drawn on the tile through the real renderer (run by
// VideoLayerPtzPanoramaGl.OnDesktopAndEsUnderXvfb): fading in, with its soft shadow, the
// creation notice over it until the server reports it finished.
TEST(VideoLayerPtzPanoramaChild, DISABLED_TheCannedStripIsDrawnInTheCorner)
{
    ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerPtzPanoramaGl.OnDesktopAndEsUnderXvfb";
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    registerKolsMessages(&messages);
    messages.init(&app);
    app.setIoManager(&messages);
    app.setObjects(&registry);
    ASSERT_TRUE(registry.registerObject("video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
    const QString absolute = QStringLiteral("video..live..0..hux..1");
    PanoramaCamera camera(&app, &registry, absolute);
    ASSERT_TRUE(camera.connected);
    IfVideoChannel* found = nullptr;
    ASSERT_TRUE(registry.object(absolute, &found));
    const auto channel = QIfPtr<IfVideoChannel>::adopt(found);
    QImage canned(480, 120, QImage::Format_ARGB32);
    canned.fill(QColor(0, 0, 255));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x)
            canned.setPixel(x, y, qRgb(255, 0, 0));
    camera.response.data = QByteArray(reinterpret_cast<const char*>(canned.constBits()), 480 * 120 * 4);
    camera.response.isFinished = false;
    camera.answer = true;

    QOpenGLContext share;
    share.setFormat(QSurfaceFormat::defaultFormat());
    ASSERT_TRUE(share.create());
    QWidget widget;
    QVideoRendererGl renderer(&share, &widget);
    renderer.resize(QSize(800, 600), 1);
    renderer.initialize();
    ASSERT_TRUE(renderer.shadersSupported());

    PanoramaHux hux;
    hux.coreApp = &app;
    hux.currentItem.setVideoChannel(absolute);
    hux.context.setContext(InputContextPtz);
    TestDisplay display;
    TestDisplay::Area a;
    a.rect = QRect(0, 0, 800, 600);
    a.name = absolute;
    a.channel = channel.get();
    a.ptz = 2;
    display.areas = { a };
    display.renderer = &renderer;
    QVideoLayerPtz layer(&hux, &widget, &display);
    layer.start(nullptr);
    layer.areasChanged();
    auto draw = [&] {
        QMutexLocker lock(display.mutex());
        renderer.clear(QColor(100, 100, 100));
        layer.render();
        return renderer.readBack();
    };
    auto hover = [&](const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        layer.handleEvent(&e);
    };
    // The strip's place on an 800 x 600 tile: 10 pixels from the left and the bottom.
    const QRect strip(10, 469, 480, 120);
    auto yellowIn = [](const QImage& image, const QRect& r) {
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 150 && c.green() > 150 && c.blue() < 100;
            }
        return count;
    };

    EXPECT_EQ(draw().pixelColor(strip.center()).rgb(), qRgb(100, 100, 100)) << "nothing before the pointer comes";
    hover(strip.center());
    ASSERT_TRUE(layer.isPanoramaShown());
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsGetPtzPanoramaCmd 480x120") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer.isPanoramaPending(); }, 5000));

    // Half faded in after 10 ticks of 0.05.
    display.ticks += 10;
    QImage image = draw();
    const QPoint left(strip.left() + 60, strip.top() + 20), right(strip.right() - 60, strip.top() + 20);
    EXPECT_TRUE(nearColour(image.pixelColor(left), QColor(178, 50, 50), 8)) << qPrintable(describeColour(image.pixelColor(left)));
    display.ticks += 10;
    image = draw();
    EXPECT_TRUE(nearColour(image.pixelColor(left), Qt::red, 4)) << qPrintable(describeColour(image.pixelColor(left)));
    EXPECT_TRUE(nearColour(image.pixelColor(right), Qt::blue, 4)) << qPrintable(describeColour(image.pixelColor(right)));
    // The halves meet in the middle of the strip.
    EXPECT_GT(image.pixelColor(strip.left() + 238, strip.top() + 5).red(), 200);
    EXPECT_GT(image.pixelColor(strip.left() + 242, strip.top() + 5).blue(), 200);
    // Outside the strip the tile is untouched, beside it the first shadow line (alpha 96).
    EXPECT_EQ(image.pixelColor(strip.left() - 2, strip.center().y()).rgb(), qRgb(100, 100, 100));
    EXPECT_NEAR(image.pixelColor(strip.right() + 1, strip.center().y()).red(), 100 * (255 - 96) / 255, 3);
    EXPECT_NEAR(image.pixelColor(strip.right() + 4, strip.center().y()).red(), 100 * (255 - 16) / 255, 3);
    EXPECT_EQ(image.pixelColor(strip.right() + 6, strip.center().y()).rgb(), qRgb(100, 100, 100));
    // Not finished yet: the yellow notice in the middle.
    const QRect notice(strip.center() - QPoint(120, 10), QSize(240, 20));
    EXPECT_GT(yellowIn(image, notice), 50);

    // Finished: the next request shows the plain picture.
    hover(QPoint(400, 100));
    EXPECT_FALSE(layer.isPanoramaShown());
    camera.response.isFinished = true;
    hover(strip.center());
    EXPECT_EQ(camera.take(), QStringList { QStringLiteral("KolsGetPtzPanoramaCmd 480x120") });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer.isPanoramaPending(); }, 5000));
    display.ticks += 20;
    image = draw();
    EXPECT_EQ(yellowIn(image, notice), 0);
    EXPECT_TRUE(nearColour(image.pixelColor(strip.center() - QPoint(5, 0)), Qt::red, 4));
    EXPECT_TRUE(nearColour(image.pixelColor(strip.center() + QPoint(5, 0)), Qt::blue, 4));

    // Leaving the PTZ context fades it out.
    hux.context.setContext(InputContextDefault);
    display.ticks += 20;
    EXPECT_FALSE(nearColour(draw().pixelColor(left), Qt::red, 60));
    layer.stop();
    renderer.release();
    messages.exit();
}

TEST(VideoLayerPtzPanoramaGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerPtzPanoramaChild.*"), 1, 180000);
}
