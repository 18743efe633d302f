// The display with every built-in layer, registered as the program registers them and made by the
// display factory as the grid layout view makes it, over a real layout's settings and real video
// channels on the display's own video thread, with the tick clock injected: once still pictures
// are drawn the ticks draw nothing, and a hover, an edit, a context change or a new picture draws
// again until the display stands still once more. While another thread holds the display's mutex
// (as a tick held by a frozen X server does), every act of the GUI thread on the display and its
// layers is answered, and what the layers follow is taken in once the mutex is let go.
#include "video/qvideodisplay.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "video/layers/qbuiltinvideolayers.h"
#include "video/layers/qvideolayercamera.h"
#include "app/qcmdline.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "services/qinputdevicecontext.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "objects/qobjectfactory.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "video/qvideodisplayfactory.h"
#include "video/qvideodisplaygridlayout.h"
#include "videotestengine.h"
#include "videotestpicture.h"
#include "videotestrenderer.h"
#include "videothreadgate.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class StackHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    AdminManagerInterface* admin() override { return &adminManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    VideoDisplayFactoryInterface* video() override { return factory; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    QAdminManager adminManager;
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
    VideoDisplayFactoryInterface* factory = nullptr;
};

// The renderer of the display: it records what the layers ask (on the video thread only).
class RecordingRendererFactory : public VideoRendererFactoryInterface
{
public:
    QString name() const override { return QStringLiteral("recording"); }
    VideoRendererInterface* createRenderer(QWidget*) override { return new RecordingRenderer; }
};

const QString Cameras[3] = { QStringLiteral("video..live..0..hux..0"), QStringLiteral("video..live..0..hux..1"),
                             QStringLiteral("video..live..0..hux..2") };

class VideoDisplayStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.actionManager = &actions;
        hux.options = std::make_unique<QCmdLine>(folder.path(), QStringList { QStringLiteral("hux") });
        types.loadGridTypes(folder.path(), nullptr);
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        hux.coreApp = &app;
        for (int i = 0; i < 3; ++i) {
            IfVideoChannel* found = nullptr;
            ASSERT_TRUE(registry.object(Cameras[i], &found));
            cameras[i] = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
            cameras[i]->setStreamCount(1);
        }
        // The first camera steers by speeds.
        cameras[0]->setMode(1);
        factory.init(&hux);
        factory.setRendererFactory(new RecordingRendererFactory);
        QBuiltInVideoLayers::registerLayers(&factory);
        hux.factory = &factory;
        widget.resize(800, 600);
        settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.first"),
                                                         types.gridData(QStringLiteral("layout.grid2x2c4")));
        for (int i = 0; i < 4; ++i)
            settings->setView(i, i < 3 ? Cameras[i] : QString());
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
    }
    void TearDown() override
    {
        display.reset();
        factory.stop();
        adapter.reset();
        settings.reset();
        for (auto& c : cameras)
            c.reset();
        messages.exit();
        manager.reset();
    }
    // As the grid layout view does it: made by the factory, then the layout, the size, the start.
    void show()
    {
        display.reset(dynamic_cast<QVideoDisplay*>(factory.createDisplay(&hux, nullptr, &widget, QContextData())));
        ASSERT_TRUE(display);
        ASSERT_EQ(display->layerCount(), 9);
        display->setClock([this] { return clock += 17; });
        display->setLayout(adapter.get());
        display->setSize(widget.size(), 1);
        ASSERT_TRUE(display->start());
    }
    void picture(int camera, const QColor& colour)
    {
        const QIfPtr<IfFrame> frame = colourGridPicture(&allocator, 320, 240, 1, 1, { colour });
        ASSERT_TRUE(frame);
        cameras[camera]->sendRawFrame(0, frame.get());
    }
    // Waits for ten ticks in a row that drew nothing: the frames drawn by then, -1 if it kept drawing.
    int settle()
    {
        for (int tries = 0; tries < 100; ++tries) {
            const int drawn = display->framesDrawn();
            const int ticks = display->ticks();
            if (!QTest::qWaitFor([&] { return display->ticks() >= ticks + 10; }, 10000))
                return -1;
            if (display->framesDrawn() == drawn)
                return drawn;
        }
        return -1;
    }
    void mouse(QEvent::Type type, const QPoint& pos)
    {
        QMouseEvent e(type, pos, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        display->handleEvent(&e);
    }
    QRect areaRect(int area)
    {
        QMutexLocker lock(display->mutex());
        return display->areaRect(area);
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    QActionManager actions;
    StackHux hux;
    QGridTypes types;
    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    QMediaFrameAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> cameras[3];
    QVideoDisplayFactory factory;
    QWidget widget;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    std::atomic<qint64> clock { 1000 };
    std::unique_ptr<QVideoDisplay> display;
};

} // namespace

TEST_F(VideoDisplayStackTest, StillPicturesDrawNothingMoreUntilSomethingChanges)
{
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    show();
    for (int i = 0; i < 3; ++i)
        picture(i, QColor(40 * (i + 1), 200, 90));
    const int still = settle();
    ASSERT_GT(still, 0) << "the display kept drawing the still pictures";
    // Ticks on: nothing drawn.
    const int ticks = display->ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->ticks() >= ticks + 100; }, 10000));
    EXPECT_EQ(display->framesDrawn(), still);
    // Nor do the widget's own events: every presented scene makes it paint, and a paint that asked
    // for the next scene kept the display drawing while nothing changed.
    {
        QPaintEvent paint(QRect(QPoint(), widget.size()));
        QEvent update(QEvent::UpdateRequest);
        QTimerEvent timer(1);
        QEvent activate(QEvent::WindowActivate);
        for (QEvent* e : std::initializer_list<QEvent*> { &paint, &update, &timer, &activate }) {
            SCOPED_TRACE(int(e->type()));
            const int from = display->ticks();
            display->handleEvent(e);
            ASSERT_TRUE(QTest::qWaitFor([&] { return display->ticks() >= from + 10; }, 10000));
            EXPECT_EQ(display->framesDrawn(), still);
        }
    }

    QMimeData camera;
    camera.setText(Cameras[2]);
    const auto drag = [&](QEvent::Type type, const QPoint& p) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(p, Qt::CopyAction, &camera, Qt::LeftButton, Qt::NoModifier);
            display->handleEvent(&e);
        } else {
            QDragLeaveEvent e;
            display->handleEvent(&e);
        }
    };
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        { "a new picture", [&] { picture(1, Qt::blue); } },
        { "the current camera: its red frame", [&] { hux.currentItem.setVideoChannel(Cameras[1]); } },
        // The banner fades, the icons shrink, the PTZ camera becomes the current one.
        { "the PTZ context", [&] { hux.context.setContext(InputContextPtz); } },
        { "the pointer over the PTZ buttons: they fade in",
          [&] { mouse(QEvent::MouseMove, areaRect(0).bottomRight() - QPoint(50, 30)); } },
        { "the pointer away: they fade out", [&] { mouse(QEvent::MouseMove, areaRect(0).center()); } },
        { "the default context", [&] { hux.context.setContext(InputContextDefault); } },
        { "an edge dragged: the highlight grows", [&] {
             const QPoint edge = areaRect(0).topRight() + QPoint(0, 20);
             mouse(QEvent::MouseButtonPress, edge);
             mouse(QEvent::MouseMove, edge + QPoint(150, 0));
         } },
        { "the edit left", [&] {
             QEvent leave(QEvent::Leave);
             display->handleEvent(&leave);
         } },
        { "a camera dragged over the empty tile: dimmed, previewed", [&] { drag(QEvent::DragEnter, areaRect(3).center()); } },
        { "a picture of the hovering camera", [&] { picture(2, Qt::red); } },
        { "the drag gone", [&] { drag(QEvent::DragLeave, QPoint()); } },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = settle();
        ASSERT_GE(before, still);
        c.make();
        EXPECT_TRUE(QTest::qWaitFor([&] { return display->framesDrawn() > before; }, 10000)) << "drawn again";
        EXPECT_GT(settle(), before) << "and still again";
    }

    // A status text is drawn once it has stood for a moment; its banner then stands until a picture
    // ends it.
    const int before = settle();
    cameras[1]->sendText(0, QStringLiteral("Connecting"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->framesDrawn() > before; }, 10000)) << "the status drawn";
    const int drawn = settle();
    EXPECT_LE(drawn - before, 2) << "the banner moves";
    picture(1, Qt::green);
    EXPECT_GT(settle(), drawn);
    EXPECT_EQ(hux.currentItem.videoChannel(), Cameras[0]);
    display.reset(); // before the clock it reads goes
}

// The view hands the display every event it gets, its paints included, and the video thread holds
// the display's mutex through each tick's draw: under load a paint that waited for it came a tick
// late, and the display then waited for the paint. Only the events a layer acts on take the mutex.
TEST_F(VideoDisplayStackTest, TheViewsOwnEventsDoNotWaitForATick)
{
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    show();
    picture(0, Qt::red);
    ASSERT_GT(settle(), 0);

    // Another thread holds the mutex as a tick does; it lets go once the events are through.
    MutexHolder tick(display->mutex());
    QPaintEvent paint(QRect(0, 0, 800, 600));
    QEvent update(QEvent::UpdateRequest);
    QResizeEvent resize(QSize(800, 600), QSize(640, 480));
    QTimerEvent timer(1);
    QShowEvent shown;
    QEvent polish(QEvent::Polish);
    QEvent* const events[] = { &paint, &update, &resize, &timer, &shown, &polish };
    for (QEvent* e : events)
        EXPECT_FALSE(display->handleEvent(e)) << e->type();
    EXPECT_FALSE(tick.release()) << "an event of the view waited for the display's mutex";

    // The events the layers act on still take it and work: a press on the first area selects it.
    mouse(QEvent::MouseButtonPress, areaRect(0).center());
    mouse(QEvent::MouseButtonRelease, areaRect(0).center());
    EXPECT_EQ(hux.currentItem.videoChannel(), Cameras[0]);
}

// Every GUI-thread act on the display and its layers while another thread holds the display's mutex
// (a tick that a frozen X server holds in its present): none waits for the holder to let go. The
// reads answer from the copy the video thread published; a late display's layers take no input; what
// they follow (a size, the context, the current camera, the layout's zoom and fisheye view) is kept
// and taken in, in order, once the mutex is let go.
TEST_F(VideoDisplayStackTest, NoGuiActWaitsForTheMutexAHeldTickHolds)
{
    QVideoDisplay::setGuiLockWaitMsec(100);
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    show();
    for (int i = 0; i < 3; ++i)
        picture(i, QColor(40 * (i + 1), 200, 90));
    ASSERT_GT(settle(), 0);
    QVideoLayerCamera* camera = nullptr;
    for (int i = 0; i < display->layerCount() && !camera; ++i)
        camera = dynamic_cast<QVideoLayerCamera*>(display->layer(i));
    ASSERT_TRUE(camera);
    const QList<QRect> before = display->areaRects();
    ASSERT_EQ(before.size(), 4);
    const QPoint first = before[0].center();
    const QPoint ptzButtons = before[0].bottomRight() - QPoint(50, 30);

    MutexHolder tick(display->mutex());
    QMimeData cameraDrag;
    cameraDrag.setText(Cameras[2]);
    const auto send = [&](QEvent&& e) { display->handleEvent(&e); };
    const auto press = [&](QEvent::Type type, const QPoint& p) {
        send(QMouseEvent(type, p, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
            Qt::NoModifier));
    };
    struct Act
    {
        const char* what;
        std::function<void()> run;
    };
    const Act acts[] = {
        { "the areas read", [&] { EXPECT_EQ(display->areaRects(), before) << "from the published copy"; } },
        { "an area's facts read", [&] {
             EXPECT_EQ(display->areaCount(), 4);
             EXPECT_EQ(display->areaAt(first), 0);
             EXPECT_EQ(display->areaRect(0), before[0]);
             EXPECT_EQ(display->areaName(0), Cameras[0]);
             EXPECT_TRUE(display->hasVideoChannel(0));
             IfVideoChannel* channel = nullptr;
             EXPECT_TRUE(display->videoChannel(0, &channel));
             if (channel)
                 channel->release();
             EXPECT_EQ(display->ptzType(0), 1);
             EXPECT_EQ(display->streamCount(0), 1);
             EXPECT_EQ(display->gridSize(), QSize(2, 2));
             EXPECT_EQ(display->videoAreas(), (QList<int> { 0, 1, 2 }));
             EXPECT_EQ(display->mapFromGrid(display->areaGridRect(0)), before[0]);
             EXPECT_FALSE(display->videoRect(0).isNull());
             EXPECT_EQ(display->areaOpacity(0), 1.0);
         } },
        { "the frames counted (given up)", [&] { EXPECT_TRUE(display->framesPerArea().isEmpty()); } },
        { "a resize", [&] {
             display->setSize(QSize(400, 300), 1);
             EXPECT_EQ(display->size(), QSize(400, 300)) << "as last set";
         } },
        { "the aspect ratio", [&] { factory.setKeepAspectRatio(!factory.keepAspectRatio()); } },
        { "the input context", [&] { hux.context.setContext(InputContextPtz); } },
        { "the current camera", [&] { hux.currentItem.setVideoChannel(Cameras[0]); } },
        { "the layout's zoom", [&] { settings->setZoom(1, QRect(2500, 2500, 5000, 5000)); } },
        { "the layout's fisheye view", [&] {
             settings->setFisheyeTilt(0, 0.5);
             settings->changeFisheyeView(0, true);
             settings->changeFisheyeView(0, false);
         } },
        { "a hover over the PTZ buttons", [&] { send(QMouseEvent(QEvent::MouseMove, ptzButtons, Qt::NoButton, Qt::NoButton, Qt::NoModifier)); } },
        { "a click", [&] {
             press(QEvent::MouseButtonPress, first);
             press(QEvent::MouseButtonRelease, first);
             press(QEvent::MouseButtonDblClick, first);
         } },
        { "a tile's edge dragged", [&] {
             const QPoint edge = before[0].topRight() + QPoint(0, 20);
             press(QEvent::MouseButtonPress, edge);
             send(QMouseEvent(QEvent::MouseMove, edge + QPoint(150, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
             press(QEvent::MouseButtonRelease, edge + QPoint(150, 0));
         } },
        { "the wheel", [&] {
             send(QWheelEvent(QPointF(first), QPointF(first), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false));
         } },
        { "a key", [&] { send(QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier)); } },
        { "a camera dragged over a tile and dropped", [&] {
             const QPoint empty = before[3].center();
             send(QDragEnterEvent(empty, Qt::CopyAction, &cameraDrag, Qt::LeftButton, Qt::NoModifier));
             send(QDragMoveEvent(empty, Qt::CopyAction, &cameraDrag, Qt::LeftButton, Qt::NoModifier));
             send(QDragLeaveEvent());
         } },
        { "the pointer gone", [&] { send(QEvent(QEvent::Leave)); } },
        { "a tile's menu", [&] {
             const QList<QAction*> actions = display->actions(first, 0);
             qDeleteAll(actions);
         } },
    };
    for (const Act& act : acts) {
        SCOPED_TRACE(act.what);
        act.run();
    }
    EXPECT_FALSE(tick.release()) << "an act of the GUI thread waited for the display's mutex";

    // What was kept reaches the layers once the display's thread has the mutex again, and the size
    // is applied by its next tick.
    const QRect zoomed = QRect(2500, 2500, 5000, 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->zoomOf(1) == QRectF(zoomed); }, 10000)) << "the layout's zoom";
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->areaRects().value(1).right() < 400; }, 10000)) << "the resize";
    QVideoDisplay::setGuiLockWaitMsec(0);
    display.reset(); // before the clock it reads goes
}
