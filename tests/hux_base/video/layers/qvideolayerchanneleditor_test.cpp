#include "video/layers/qvideolayerchanneleditor.h"

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "fakelog.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "interfaces/ifvideostream.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderlibav.h"
#include "objects/qobjectfactory.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "video/qvideochannelhelper.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestengine.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"
#include "videotestpicture.h"
#include "videolateburst.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

TEST(QVideoLayerChannelEditorTest, DragDataIsReadStrictly)
{
    struct Case
    {
        const char* text; // null: no text at all
        const char* area; // null: no area
        const char* name;
        int source;
    };
    const Case cases[] = {
        { "video..live..0..hux..1", "0", "video..live..0..hux..1", 0 },
        { "video..arch..2..hux..1", "3", "video..arch..2..hux..1", 3 },
        { "video..live..0..hux..1", "4", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", "-1", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", "+1", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", " 1", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", "1x", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", "99999999999", "video..live..0..hux..1", -1 },
        { "video..live..0..hux..1", "", "video..live..0..hux..1", -1 },
        // Only one line naming a video channel counts.
        { "video..live..0..hux..1\nvideo..live..0..hux..2", "0", "", 0 },
        { "video..live..0..hux..1\n", "0", "", 0 },
        { "video.snapshot", "0", "", 0 },
        { "video..live", "0", "", 0 },
        { "audio..live..0..hux..1", "0", "", 0 },
        { "Video..live..0..hux..1", "0", "", 0 },
        { "", "0", "", 0 },
        { nullptr, "2", "", 2 },
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (c.text)
            data.setText(QString::fromLatin1(c.text));
        if (c.area)
            data.setData(QStringLiteral("application/x-area"), QByteArray(c.area));
        EXPECT_EQ(QVideoLayerChannelEditor::cameraName(&data), QString::fromLatin1(c.name)) << (c.text ? c.text : "-");
        EXPECT_EQ(QVideoLayerChannelEditor::sourceArea(&data, 4), c.source) << (c.area ? c.area : "-");
    }
    EXPECT_EQ(QVideoLayerChannelEditor::cameraName(nullptr), QString());
    EXPECT_EQ(QVideoLayerChannelEditor::sourceArea(nullptr, 4), -1);
}

namespace {

class EditorHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AdminManagerInterface* admin() override { return adminManager; }
    IfApp* coreApp = nullptr;
    AdminManagerInterface* adminManager = nullptr;
};

const QString Camera0 = QStringLiteral("video..live..0..hux..0");
const QString Camera1 = QStringLiteral("video..live..0..hux..1");
const QString Camera2 = QStringLiteral("video..live..0..hux..2");

// A real 2 x 2 display on a video thread over a real layout's settings, 400 x 400 pixels, with
// real video channels: camera 0 (three streams) in area 0, camera 1 (one stream) in area 1.
class ChannelEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.adminManager = &admin;
        types.loadGridTypes(folder.path(), nullptr);
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        hux.coreApp = &app;
        cameras[0] = channel(Camera0, 3);
        cameras[1] = channel(Camera1, 1);
        cameras[2] = channel(Camera2, 4);
        thread.start();
        widget.resize(400, 400);
    }
    void TearDown() override
    {
        if (editor)
            editor->stop();
        editor.reset();
        display.reset();
        adapter.reset();
        settings.reset();
        thread.stop();
        for (auto& c : cameras)
            c.reset();
        messages.exit();
        manager.reset();
    }
    QIfPtr<QVideoChannel> channel(const QString& name, int streams)
    {
        IfVideoChannel* found = nullptr;
        EXPECT_TRUE(registry.object(name, &found));
        auto c = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        c->setStreamCount(streams);
        return c;
    }
    void show(const QString& id)
    {
        settings = std::make_unique<QGridLayoutSettings>(&hux, id, types.gridData(QStringLiteral("layout.grid2x2c4")));
        // The same layout id again: every area is set, whatever an earlier case left.
        const QString shown[4] = { Camera0, Camera1, QString(), QString() };
        for (int i = 0; i < 4; ++i) {
            settings->setView(i, shown[i]);
            settings->setStream(i, 0);
        }
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
        display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget, QContextData());
        display->setLayout(adapter.get());
        display->setSize(QSize(400, 400), 1);
        ASSERT_TRUE(display->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return display->videoAreas() == QList<int>({ 0, 1 }); }, 10000));
        editor = std::make_unique<QVideoLayerChannelEditor>(&hux, &widget, display.get());
        editor->start(&thread);
    }
    QPoint centre(int area) const { return display->areaRect(area).center(); }
    bool mouse(QEvent::Type type, const QPoint& pos)
    {
        QMouseEvent e(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        return editor->handleEvent(&e);
    }
    bool dragEvent(QEvent::Type type, const QMimeData* data, const QPoint& pos)
    {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            return editor->handleEvent(&e);
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            return editor->handleEvent(&e);
        }
        QDropEvent e(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        return editor->handleEvent(&e);
    }
    QString views() const
    {
        QStringList list;
        for (int i = 0; i < 4; ++i)
            list << (settings->view(i).isEmpty() ? QStringLiteral("-")
                                                 : settings->view(i).section(QStringLiteral(".."), 4) +
                                                       QStringLiteral("/") + QString::number(settings->stream(i)));
        return list.join(QLatin1Char(' '));
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    EditorHux hux;
    QAdminManager admin;
    QGridTypes types;
    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> cameras[3];
    QCoreTaskScheduler thread;
    QWidget widget;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    std::unique_ptr<QVideoDisplay> display;
    std::unique_ptr<QVideoLayerChannelEditor> editor;
};

} // namespace

TEST_F(ChannelEditorTest, DropsSwapAreasOfTheSameLayoutOrPlaceTheCamera)
{
    struct Case
    {
        const char* what;
        bool administrator;
        const char* id;     // the layout shown
        const char* text;   // the drag's camera
        const char* from;   // its layout
        const char* area;   // and area
        int onto;
        bool taken;
        const char* views;  // camera number / stream of each area afterwards
    };
    const char* before = "0/0 1/0 - -";
    const Case cases[] = {
        { "an area of the same layout", true, "layout.first", "video..live..0..hux..0", "layout.first", "0", 3, true,
          "- 1/0 - 0/0" },
        { "two cameras swap", true, "layout.first", "video..live..0..hux..1", "layout.first", "1", 0, true,
          "1/0 0/0 - -" },
        { "from another layout: its last stream", true, "layout.first", "video..live..0..hux..0", "layout.other", "0",
          3, true, "0/0 1/0 - 0/2" },
        { "a camera with one stream", true, "layout.first", "video..live..0..hux..1", "", nullptr, 2, true,
          "0/0 1/0 1/0 -" },
        { "four streams", true, "layout.first", "video..live..0..hux..2", "", nullptr, 0, true, "2/3 1/0 - -" },
        { "the same layout, an area out of range", true, "layout.first", "video..live..0..hux..2", "layout.first",
          "9", 3, true, "0/0 1/0 - 2/3" },
        { "not a camera", true, "layout.first", "Snapshot.x", "", nullptr, 3, false, before },
        { "two lines", true, "layout.first", "video..live..0..hux..1\nvideo..live..0..hux..0", "", nullptr, 3, false,
          before },
        { "an operator", false, "layout.first", "video..live..0..hux..1", "", nullptr, 3, false, before },
        { "an all-cameras layout", true, "layout.allCameras.1", "video..live..0..hux..1", "", nullptr, 3, false,
          before },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin.logOut();
        if (c.administrator) {
            ASSERT_TRUE(admin.logIn(QString()));
        }
        show(QString::fromLatin1(c.id));
        QMimeData data;
        data.setText(QString::fromLatin1(c.text));
        data.setData(QStringLiteral("application/x-layout"), QByteArray(c.from));
        if (c.area)
            data.setData(QStringLiteral("application/x-area"), QByteArray(c.area));
        EXPECT_EQ(dragEvent(QEvent::DragEnter, &data, centre(c.onto)), c.taken);
        EXPECT_EQ(editor->dropName(), c.taken ? QString::fromLatin1(c.text) : QString());
        EXPECT_EQ(dragEvent(QEvent::Drop, &data, centre(c.onto)), c.taken);
        EXPECT_EQ(views(), QString::fromLatin1(c.views));
        EXPECT_TRUE(editor->dropName().isEmpty());
        EXPECT_TRUE(editor->highlight().isNull());
        editor->stop();
        editor.reset();
        display.reset();
    }
}

TEST_F(ChannelEditorTest, DraggingACameraOutOfItsArea)
{
    ASSERT_TRUE(admin.logIn(QString()));
    show(QStringLiteral("layout.first"));
    QStringList drags;
    editor->setDragRunner([&](QDrag* drag) {
        const QMimeData* d = drag->mimeData();
        drags << d->text() + QLatin1Char(' ') + QString::fromLatin1(d->data(QStringLiteral("application/x-area"))) +
                     QLatin1Char(' ') + QString::fromLatin1(d->data(QStringLiteral("application/x-layout")));
        return Qt::MoveAction;
    });
    const int distance = QApplication::startDragDistance();
    const QPoint p = centre(1);

    // A press is left to the layers below; a move within the drag distance starts nothing.
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, p));
    EXPECT_TRUE(editor->isPressed());
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeAllCursor);
    EXPECT_FALSE(mouse(QEvent::MouseMove, p + QPoint(distance, 0)));
    EXPECT_TRUE(drags.isEmpty());
    // Beyond it the drag carries the camera, its area and its layout.
    EXPECT_FALSE(mouse(QEvent::MouseMove, p + QPoint(distance, 1)));
    EXPECT_EQ(drags, QStringList { Camera1 + QStringLiteral(" 1 layout.first") });
    EXPECT_FALSE(editor->isPressed());
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, p));
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);

    // A press and release without moving: the release is taken, nothing is dragged.
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, p));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, p));
    EXPECT_EQ(drags.size(), 1);
    // An empty area has nothing to drag.
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, centre(3)));
    EXPECT_FALSE(editor->isPressed());
    EXPECT_FALSE(mouse(QEvent::MouseMove, centre(3) + QPoint(50, 50)));
    EXPECT_EQ(drags.size(), 1);
}

TEST_F(ChannelEditorTest, AHoveringCameraIsPreviewedOnlyWhileItHovers)
{
    ASSERT_TRUE(admin.logIn(QString()));
    show(QStringLiteral("layout.first"));
    struct Case
    {
        const char* what;
        QString name;
        int camera;
        int stream; // previewed: stream 2 with two or more streams, else 0
    };
    // Cameras 0 and 1 are also shown by the display (its stream 2 is camera 0's fallback), so
    // only camera 2 tells the subscription apart; all three tell the stream chosen.
    const Case cases[] = {
        { "three streams", Camera0, 0, 2 },
        { "one stream", Camera1, 1, 0 },
        { "four streams", Camera2, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IfVideoStream* stream = cameras[c.camera]->stream(c.stream);
        ASSERT_NE(stream, nullptr);
        const bool before = stream->hasRawConsumers();
        QMimeData data;
        data.setText(c.name);
        EXPECT_TRUE(dragEvent(QEvent::DragEnter, &data, centre(2)));
        EXPECT_EQ(editor->highlight(), QRectF(display->areaRect(2)));
        // The subscription follows on the next rendered tick.
        EXPECT_TRUE(editor->previewName().isEmpty());
        editor->render();
        EXPECT_EQ(editor->previewName(), c.name);
        EXPECT_EQ(editor->previewStream(), c.stream);
        EXPECT_TRUE(stream->hasRawConsumers());
        // Moving on to another area moves the highlight there, the preview stays.
        EXPECT_TRUE(dragEvent(QEvent::DragMove, &data, centre(3)));
        editor->render();
        EXPECT_EQ(editor->previewName(), c.name);
        QDragLeaveEvent leave;
        EXPECT_FALSE(editor->handleEvent(&leave));
        EXPECT_TRUE(editor->highlight().isNull());
        editor->render();
        EXPECT_TRUE(editor->previewName().isEmpty());
        EXPECT_EQ(stream->hasRawConsumers(), before);
    }
    // A rebuild of the areas ends a running preview, which the next tick takes up again.
    QMimeData data;
    data.setText(Camera2);
    EXPECT_TRUE(dragEvent(QEvent::DragEnter, &data, centre(2)));
    editor->render();
    EXPECT_TRUE(cameras[2]->stream(2)->hasRawConsumers());
    editor->areasChanged();
    EXPECT_TRUE(editor->previewName().isEmpty());
    editor->render();
    EXPECT_EQ(editor->previewName(), Camera2);
    editor->stop();
    EXPECT_FALSE(cameras[2]->stream(2)->hasRawConsumers());
    editor.reset();
}

namespace {

// A table display of two 300 x 400 areas over a real layout's settings, and a real video channel
// of three streams whose third the preview shows; the renderer only records.
class ChannelEditorTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.adminManager = &admin;
        types.loadGridTypes(folder.path(), nullptr);
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        hux.coreApp = &app;
        IfVideoChannel* found = nullptr;
        ASSERT_TRUE(registry.object(Camera1, &found));
        camera = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        camera->setStreamCount(3);
        settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.first"),
                                                         types.gridData(QStringLiteral("layout.grid2x2c4")));
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
        TestDisplay::Area left, right;
        left.rect = QRect(0, 0, 300, 400);
        right.rect = QRect(300, 0, 300, 400);
        display.areas = { left, right };
        display.layout = adapter.get();
        display.renderer = &recording;
        display.admin = true;
    }
    void TearDown() override
    {
        settings.reset();
        camera.reset();
        messages.exit();
        manager.reset();
    }
    // A picture of the camera's third stream, as its decoder hands it over.
    void sendPicture(const QVector<QColor>& quadrants)
    {
        const QIfPtr<IfFrame> picture = colourGridPicture(&allocator, 320, 240, 2, 2, quadrants);
        ASSERT_TRUE(picture);
        camera->sendRawFrame(2, picture.get());
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    EditorHux hux;
    QAdminManager admin;
    QGridTypes types;
    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    QMediaFrameAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> camera;
    QFakeClockScheduler videoThread;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    QWidget widget;
    RecordingRenderer recording;
    TestDisplay display;
};

// The dimming, the highlight and the preview drawn through the real renderer (run by
// VideoLayerChannelEditorGl.OnDesktopAndEsUnderXvfb).
class VideoLayerChannelEditorChild : public ChannelEditorTableTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerChannelEditorGl.OnDesktopAndEsUnderXvfb";
        ChannelEditorTableTest::SetUp();
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(600, 400), 1);
        renderer->initialize();
        display.renderer = renderer.get();
    }
    void TearDown() override
    {
        if (renderer)
            renderer->release();
        ChannelEditorTableTest::TearDown();
    }
    QImage draw(QVideoLayerChannelEditor& editor)
    {
        renderer->clear(QColor(200, 200, 200));
        editor.render();
        return renderer->readBack();
    }

    QOpenGLContext share;
    std::unique_ptr<QVideoRendererGl> renderer;
};

} // namespace

// The editor asks for drawn ticks while the dimming or the highlight moves, when a hovering
// camera's preview starts or ends and when a preview picture came; else it stands still.
TEST_F(ChannelEditorTableTest, WantsARedrawOnlyWhileTheDragShowsChange)
{
    sendPicture({ Qt::red, Qt::green, Qt::blue, Qt::yellow });
    QVideoLayerChannelEditor editor(&hux, &widget, &display);
    editor.start(&videoThread);
    QMimeData data;
    data.setText(Camera1);
    const auto drag = [&](QEvent::Type type, const QPoint& p) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            editor.handleEvent(&e);
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent e(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            editor.handleEvent(&e);
        } else {
            QDragLeaveEvent e;
            editor.handleEvent(&e);
        }
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int renders;
        int uploads; // of the preview, by those renders
    };
    const Step steps[] = {
        { "nothing", [] {}, 0, 0 },
        // The dimming reaches 0.3 at 0.03 a tick; the first render starts the preview from the
        // camera's last picture.
        { "a camera dragged in", [&] { drag(QEvent::DragEnter, QPoint(450, 200)); }, 10, 1 },
        { "a new picture, not yet through the video thread", [&] { sendPicture({ Qt::cyan, Qt::cyan, Qt::cyan, Qt::cyan }); }, 0, 0 },
        { "the picture through the video thread", [&] { videoThread.runPending(); }, 1, 1 },
        { "the drag on to the other area: the highlight moves there in 3 ticks", [&] { drag(QEvent::DragMove, QPoint(150, 200)); }, 3, 0 },
        { "the drag on within that area", [&] { drag(QEvent::DragMove, QPoint(160, 210)); }, 0, 0 },
        { "the drag leaves: the preview ends, the dimming fades", [&] { drag(QEvent::DragLeave, QPoint()); }, 10, 0 },
        { "a picture of a preview that ended", [&] {
             sendPicture({ Qt::white, Qt::white, Qt::white, Qt::white });
             videoThread.runPending();
         }, 0, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(editor.wantsRedraw(), s.renders > 0);
        recording.log.clear();
        EXPECT_EQ(rendersUntilStill(editor, display), s.renders);
        EXPECT_EQ(recording.count("rgb update"), s.uploads);
    }
    editor.stop();
}

// A video thread that is late keeps the preview's pictures waiting. Those of a 3840x2160 camera are
// four times the bytes of 1080p ones: fewer of them wait, within the bytes 1080p's wait in, while at
// 1080p the count is the delay's (500 ms of pictures at 25 a second); the newest is what is shown.
TEST_F(ChannelEditorTableTest, PreviewPicturesWaitingForALateVideoThreadAreBoundedByBytes)
{
    struct Case
    {
        QSize size;
        int pictures;
        int waiting;
        QColor newest;
    };
    qint64 bytesAt1080p = 0;
    const int fixture = allocator.usedFrames(); // what the engine holds of its own
    for (const Case& c : { Case { { 1920, 1080 }, 13, 13, Qt::red }, Case { { 1920, 1080 }, 14, 1, Qt::green },
                           Case { { 3840, 2160 }, 13, 3, Qt::blue }, Case { { 3840, 2160 }, 100, 3, Qt::yellow } }) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures of " << c.size.width() << "x" << c.size.height());
        QVideoLayerChannelEditor editor(&hux, &widget, &display);
        editor.start(&videoThread);
        RecordingRenderer::TextureRGB* preview = recording.rgbMade.back();
        QMimeData data;
        data.setText(Camera1);
        QDragEnterEvent enter(QPoint(450, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        ASSERT_TRUE(editor.handleEvent(&enter));
        editor.render();
        ASSERT_EQ(editor.previewStream(), 2);
        // The video thread is held: nothing runs until every picture has come, 40 ms apart, each in
        // the frame allocator's block as the decoder's pictures are (its border).
        int capacity = 0;
        for (int i = 0; i < c.pictures; ++i) {
            QIfPtr<IfFrame> frame;
            if (i + 1 < c.pictures) {
                IfFrame* made = nullptr;
                ASSERT_TRUE(allocator.allocateVideo(&made, c.size.width(), c.size.height(), QVideoDecoderLibAV::Border));
                frame = QIfPtr<IfFrame>::adopt(made);
            } else {
                frame = colourGridPicture(&allocator, c.size.width(), c.size.height(), 1, 1, { c.newest });
                ASSERT_TRUE(frame);
            }
            frame->meta()->setTime(i * 40);
            capacity = std::max(capacity, frame->capacity());
            camera->sendRawFrame(2, frame.get());
        }
        // What waits is all the frame allocator has out beside the engine's own: the camera's last
        // picture is the newest.
        const int waiting = allocator.usedFrames() - fixture;
        EXPECT_EQ(waiting, c.waiting);
        const qint64 bytes = qint64(capacity) * waiting;
        EXPECT_LE(bytes, QVideoChannelHelper::MaxWaitingBytes);
        if (c.size.width() == 1920)
            bytesAt1080p = std::max(bytesAt1080p, bytes);
        else
            EXPECT_LE(bytes, bytesAt1080p) << "no more bytes wait at 4K than at 1080p";
        videoThread.runPending();
        ASSERT_TRUE(editor.isPreviewPending());
        editor.render();
        const QColor shown = preview->picture.pixelColor(150, 150);
        EXPECT_TRUE(nearColour(shown, c.newest, 8)) << qPrintable(describeColour(shown));
        EXPECT_EQ(allocator.usedFrames() - fixture, 1) << "only the camera's last picture is kept";
        editor.stop();
    }
}

// Preview pictures are written into the texture by the next render, never when they arrive: of
// several arriving between two ticks only the newest is uploaded.
TEST_F(ChannelEditorTableTest, PreviewPicturesArePaintedByTheNextRender)
{
    QVideoLayerChannelEditor editor(&hux, &widget, &display);
    editor.start(&videoThread);
    ASSERT_EQ(recording.rgbMade.size(), 1u);
    RecordingRenderer::TextureRGB* preview = recording.rgbMade[0];
    QMimeData data;
    data.setText(Camera1);
    QDragEnterEvent enter(QPoint(450, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(editor.handleEvent(&enter));
    editor.render();
    EXPECT_EQ(recording.count("rgb update"), 0) << "the camera had no picture yet";
    const QColor colours[] = { Qt::red, Qt::blue };
    for (const QColor& c : colours)
        sendPicture({ c, c, c, c });
    EXPECT_EQ(videoThread.runPending(), 2);
    EXPECT_EQ(recording.count("rgb update"), 0) << "nothing is written outside the render";
    EXPECT_TRUE(editor.isPreviewPending());
    editor.render();
    EXPECT_EQ(recording.count("rgb update"), 1);
    EXPECT_FALSE(editor.isPreviewPending());
    const QColor shown = preview->picture.pixelColor(150, 150);
    EXPECT_TRUE(nearColour(shown, Qt::blue, 8)) << qPrintable(describeColour(shown));
    // No new picture: the next render only draws.
    editor.render();
    EXPECT_EQ(recording.count("rgb update"), 1);
    editor.stop();
}

// The preview draws the dragged camera's pictures at their stream's pace as the camera layer does:
// a late burst that a decoder catching up hands over 5 ms apart is dropped to catch up, not shown
// one a scene (before, 30 in a second of a 25 a second stream).
TEST_F(ChannelEditorTableTest, ALateBurstOfThePreviewIsDroppedToCatchUp)
{
    using namespace videolateburst;
    QVideoLayerChannelEditor editor(&hux, &widget, &display);
    qint64 now = 0;
    editor.setPictureClock([&now] { return now; });
    editor.start(&videoThread);
    ASSERT_EQ(recording.rgbMade.size(), 1u);
    const RecordingRenderer::TextureRGB* preview = recording.rgbMade[0];
    QMimeData data;
    data.setText(Camera1);
    QDragEnterEvent enter(QPoint(450, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(editor.handleEvent(&enter));
    editor.render();
    int uploads = recording.count("rgb update");
    const BurstShown run = playColours(
        now, Tick, &allocator,
        [&](IfFrame* picture) {
            camera->sendRawFrame(2, picture);
            videoThread.runPending();
        },
        [&](qint64* time) {
            editor.wantsRedraw();
            editor.render();
            if (recording.count("rgb update") == uploads)
                return false;
            uploads = recording.count("rgb update");
            *time = timeOf(preview->picture.pixelColor(preview->picture.rect().center()));
            return true;
        });
    expectCaughtUp(run);
    editor.stop();
}

TEST_F(VideoLayerChannelEditorChild, DISABLED_ADraggedCameraDimsTheDisplay)
{
    QVideoLayerChannelEditor editor(&hux, &widget, &display);
    editor.start(nullptr);
    EXPECT_EQ(draw(editor).pixelColor(100, 100).green(), 200);
    QMimeData data;
    data.setText(Camera1);
    QDragEnterEvent enter(QPoint(450, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(editor.handleEvent(&enter));
    // 0.3 after 10 ticks: the whole display darkened to 70 %.
    display.ticks += 10;
    const QImage image = draw(editor);
    EXPECT_NEAR(image.pixelColor(100, 100).green(), 200 * (255 - 76) / 255, 3);
    EXPECT_NEAR(image.pixelColor(590, 390).green(), 200 * (255 - 76) / 255, 3);
    QDragLeaveEvent leave;
    editor.handleEvent(&leave);
    display.ticks += 10;
    EXPECT_EQ(draw(editor).pixelColor(100, 100).green(), 200);
    editor.stop();
}

// The hovered area shows the dragged camera's whole picture, undimmed, from its last picture at
// once and from every new one as it arrives; the rest of the display is dimmed.
TEST_F(VideoLayerChannelEditorChild, DISABLED_TheTargetAreaPreviewsTheDraggedCamera)
{
    const QVector<QColor> first = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    sendPicture(first);
    QVideoLayerChannelEditor editor(&hux, &widget, &display);
    editor.start(&videoThread);
    QMimeData data;
    data.setText(Camera1);
    QDragEnterEvent enter(QPoint(450, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(editor.handleEvent(&enter));
    display.ticks += 10;
    // The quadrants of the picture at the quadrants of the right area.
    auto quadrantsShown = [&](const QImage& image, const QVector<QColor>& colours) {
        const QPoint centres[4] = { { 375, 100 }, { 525, 100 }, { 375, 300 }, { 525, 300 } };
        bool all = true;
        for (int q = 0; q < 4; ++q) {
            const QColor c = image.pixelColor(centres[q]);
            EXPECT_TRUE(nearColour(c, colours[q], 8)) << q << " " << qPrintable(describeColour(c));
            all = all && nearColour(c, colours[q], 8);
        }
        return all;
    };
    QImage image = draw(editor);
    EXPECT_EQ(editor.previewStream(), 2);
    EXPECT_TRUE(quadrantsShown(image, first));
    EXPECT_NEAR(image.pixelColor(100, 100).green(), 200 * (255 - 76) / 255, 3);
    // The whole picture fits the area: its edges are the picture's, not the grey underneath.
    EXPECT_TRUE(nearColour(image.pixelColor(302, 2), Qt::red, 8)) << qPrintable(describeColour(image.pixelColor(302, 2)));
    EXPECT_TRUE(nearColour(image.pixelColor(597, 397), Qt::yellow, 8))
        << qPrintable(describeColour(image.pixelColor(597, 397)));

    // A new picture reaches the preview through the video thread.
    const QVector<QColor> next = { Qt::cyan, Qt::magenta, Qt::white, Qt::red };
    sendPicture(next);
    EXPECT_TRUE(quadrantsShown(draw(editor), first)) << "not before the video thread runs";
    EXPECT_GE(videoThread.runPending(), 1);
    EXPECT_TRUE(quadrantsShown(draw(editor), next));

    // Once the drag leaves, no preview and no dimming.
    QDragLeaveEvent leave;
    editor.handleEvent(&leave);
    display.ticks += 10;
    image = draw(editor);
    EXPECT_EQ(image.pixelColor(375, 100).rgb(), qRgb(200, 200, 200));
    EXPECT_EQ(image.pixelColor(100, 100).rgb(), qRgb(200, 200, 200));
    editor.stop();
}

TEST(VideoLayerChannelEditorGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerChannelEditorChild.*"), 2, 180000);
}
