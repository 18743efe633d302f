#include "video/qvideodisplaygridlayout.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "interfaces/ifvideostream.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/qcurrentitem.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "qgenericactionfactory.h"
#include "video/qvideodisplay.h"
#include "video/layers/qvideolayercamera.h"
#include "dialogs/qviewhostdialog.h"
#include "videotestdisplay.h"
#include "videotestengine.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

class LayoutDisplayHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    AdminManagerInterface* admin() override { return adminManager; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    AdminManagerInterface* adminManager = nullptr;
    std::unique_ptr<QCmdLine> options;
};

// The per-layout settings of a real settings manager drive a display on a real video thread.
class VideoDisplayGridLayoutTest : public ::testing::Test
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
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        hux.coreApp = &app;
    }
    void TearDown() override
    {
        messages.exit();
        manager.reset();
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    LayoutDisplayHux hux;
    QGridTypes types;
    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
};

TEST_F(VideoDisplayGridLayoutTest, ZoomsAndFisheyeViewsReachTheSettings)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    QVideoDisplayGridLayout layout(&settings);
    QSignalSpy zooms(layout.signalSource(), SIGNAL(zoomChanged(int, const QRect&)));
    EXPECT_FALSE(layout.isZoom(2));
    layout.setZoom(2, QRect(9000, 100, 2000, 2000));
    // Kept inside the picture by the settings, which emit the change.
    EXPECT_EQ(settings.zoom(2), QRect(8000, 100, 2000, 2000));
    EXPECT_EQ(layout.zoom(2), settings.zoom(2));
    EXPECT_TRUE(layout.isZoom(2));
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_EQ(zooms.at(0).at(0).toInt(), 2);
    layout.setZoom(2, QRect());
    EXPECT_FALSE(layout.isZoom(2));

    layout.setFisheyePan(1, 0.25);
    layout.setFisheyeTilt(1, 0.5);
    layout.setFisheyeZoom(1, 0.75);
    EXPECT_DOUBLE_EQ(settings.fisheyePan(1), 0.25);
    EXPECT_DOUBLE_EQ(layout.fisheyePan(1), 0.25);
    EXPECT_DOUBLE_EQ(layout.fisheyeTilt(1), settings.fisheyeTilt(1));
    EXPECT_DOUBLE_EQ(layout.fisheyeZoom(1), settings.fisheyeZoom(1));
    EXPECT_FALSE(layout.isFisheyePanoramaView(1));
    settings.changeFisheyeView(1, true);
    EXPECT_TRUE(layout.isFisheyePanoramaView(1));
}

TEST_F(VideoDisplayGridLayoutTest, StreamActionsAndTheirRebuild)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    settings.setView(1, QStringLiteral("video..live..0..hux..0"));
    IfVideoChannel* found = nullptr;
    ASSERT_TRUE(registry.object(QStringLiteral("video..live..0..hux..0"), &found));
    const auto camera = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
    camera->setStreamCount(4);

    QCoreTaskScheduler thread;
    thread.start();
    QWidget widget;
    QVideoDisplayGridLayout layout(&settings);
    {
        QVideoDisplay display(&hux, &thread, nullptr, nullptr, &widget, QContextData());
        display.setLayout(&layout);
        display.setSize(QSize(201, 101), 1);
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.videoAreas() == QList<int> { 1 }; }, 10000));
        EXPECT_EQ(display.areaCount(), 4);
        EXPECT_EQ(display.areaRect(1), QRect(101, 1, 99, 49));
        EXPECT_TRUE(camera->stream(0)->hasRawConsumers());

        const int stream = settings.stream(1);
        struct Row
        {
            int stream;
            QString text;
        };
        const Row rows[] = { { 0, "Stream 1 - highest quality" }, { 1, "Stream 2 - medium quality" },
                             { 2, "Stream 3 - low bandwidth" }, { 3, "Stream 4" } };
        std::vector<std::unique_ptr<QSetStreamAction>> actions;
        for (const Row& r : rows) {
            actions.push_back(std::make_unique<QSetStreamAction>(&settings, 1, r.stream));
            EXPECT_EQ(actions.back()->text(), r.text);
            EXPECT_TRUE(actions.back()->isCheckable());
            EXPECT_EQ(actions.back()->isChecked(), r.stream == stream);
            EXPECT_EQ(actions.back()->parent(), nullptr);
        }
        // Choosing stream 3 moves the area's subscription there on the next tick.
        actions[3]->trigger();
        EXPECT_EQ(settings.stream(1), 3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return camera->stream(3)->hasRawConsumers(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !camera->stream(0)->hasRawConsumers(); }, 10000));
        // An emptied area leaves the camera.
        settings.setView(1, QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return display.videoAreas().isEmpty(); }, 10000));
        EXPECT_FALSE(camera->stream(3)->hasRawConsumers());
    }
    thread.stop();
}

} // namespace

namespace {

// What the snapshot plugin's factory makes, as far as the menu sees it.
class SnapshotAction : public QAction
{
public:
    SnapshotAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

} // namespace

TEST_F(VideoDisplayGridLayoutTest, TileMenuForOperatorAndAdministrator)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    const QString name = QStringLiteral("video..live..0..hux..0");
    settings.setView(1, name);
    IfVideoChannel* found = nullptr;
    ASSERT_TRUE(registry.object(name, &found));
    const auto camera = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
    camera->setStreamCount(4);
    QActionManager actions;
    ASSERT_TRUE(actions.addFactory(QStringLiteral("Snapshot"), QString(), QStringLiteral("Snapshot"), QString(),
                                   new QGenericActionFactory<SnapshotAction>(&hux)));
    hux.actionManager = &actions;
    QAdminManager admin;
    hux.adminManager = &admin;

    QCoreTaskScheduler thread;
    thread.start();
    QWidget widget;
    QVideoDisplayGridLayout layout(&settings);
    {
        QVideoDisplay display(&hux, &thread, nullptr, nullptr, &widget, QContextData());
        display.setLayout(&layout);
        ASSERT_TRUE(display.addLayer(new QVideoLayerCamera(&hux, &widget, &display)));
        display.setSize(QSize(201, 101), 1);
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.videoAreas() == QList<int> { 1 }; }, 10000));
        auto menu = [&](int area) {
            QList<QAction*> list = display.actions(QPoint(), area);
            for (QAction* a : list)
                EXPECT_EQ(a->parent(), nullptr);
            return list;
        };
        auto texts = [&](int area) {
            QStringList t;
            for (QAction* a : menu(area)) {
                t << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
                delete a;
            }
            return t;
        };
        // An operator: the snapshot on a camera's tile, nothing on an empty one.
        EXPECT_EQ(texts(1), QStringList { QStringLiteral("Snapshot") });
        EXPECT_EQ(texts(0), QStringList());
        // An administrator: removal, the streams, the lens type and the audio configuration.
        ASSERT_TRUE(admin.logIn(QString()));
        const int stream = settings.stream(1);
        QStringList expected = { "Snapshot", "Remove this camera", "-" };
        const char* streams[4] = { "Stream 1 - highest quality", "Stream 2 - medium quality", "Stream 3 - low bandwidth",
                                   "Stream 4" };
        for (int i = 0; i < 4; ++i)
            expected << QLatin1String(streams[i]) + (i == stream ? QStringLiteral(" [x]") : QString());
        expected << "-" << "No fisheye lens [x]" << "Fisheye lens" << "Inverted fisheye lens" << "-"
                 << "Audio playback configuration";
        EXPECT_EQ(texts(1), expected);
        EXPECT_EQ(texts(0), (QStringList { "Remove this view", "-" }));
        EXPECT_EQ(texts(7), QStringList());

        // The lens type goes to the channel and shows checked next time.
        QList<QAction*> list = menu(1);
        list[10]->trigger();
        EXPECT_EQ(camera->fisheyeType(), 2);
        qDeleteAll(list);
        EXPECT_TRUE(texts(1).contains(QStringLiteral("Inverted fisheye lens [x]")));
        // Removal empties the area, but only while it still shows the camera the menu was made for.
        list = menu(1);
        settings.setView(1, QStringLiteral("video..live..0..hux..5"));
        list[1]->trigger();
        EXPECT_EQ(settings.view(1), QStringLiteral("video..live..0..hux..5"));
        qDeleteAll(list);
        settings.setView(1, name);
        list = menu(1);
        list[1]->trigger();
        EXPECT_EQ(settings.view(1), QString());
        qDeleteAll(list);

        // Without the snapshot option its entry goes.
        hux.options = std::make_unique<QCmdLine>(
            folder.path(), QStringList { QStringLiteral("hux"), QStringLiteral("-snapshot.menuAction"), QStringLiteral("false") });
        settings.setView(1, name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return display.videoAreas() == QList<int> { 1 }; }, 10000));
        EXPECT_FALSE(texts(1).contains(QStringLiteral("Snapshot")));
        admin.logOut();
        EXPECT_EQ(texts(1), QStringList());
    }
    thread.stop();
}

// A zoom set in the layout (by the zoom layer, or anyone) moves the camera layer's picture at once,
// over 10 ticks from where it is; before that fix it only reached the picture at the next rebuild.
TEST_F(VideoDisplayGridLayoutTest, TheCameraLayerFollowsZoomChangesAsTheyHappen)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    QVideoDisplayGridLayout layout(&settings);
    settings.setZoom(1, QRect(1000, 1000, 5000, 5000));
    TestDisplay display;
    display.areas.resize(4);
    for (int i = 0; i < 4; ++i)
        display.areas[i].rect = QRect(i % 2 * 200, i / 2 * 150, 200, 150);
    // As the display factory does it: the layer first, the layout later.
    QVideoLayerCamera layer(&hux, nullptr, &display);
    display.layout = &layout;
    const QRectF whole(0, 0, 10000, 10000);

    // Before the areas are built the layer knows no area: a change is left to the rebuild.
    settings.setZoom(0, QRect(0, 0, 5000, 5000));
    EXPECT_EQ(layer.zoomOf(0), QRectF());
    layer.areasChanged();
    EXPECT_EQ(layer.zoomOf(0), QRectF(0, 0, 5000, 5000));
    EXPECT_EQ(layer.zoomOf(1), QRectF(1000, 1000, 5000, 5000));
    EXPECT_EQ(layer.zoomOf(2), whole);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        qint64 ticks; // the display clock advances by this much after the change
        int area;
        QRectF expected;
    };
    const QRectF quarter(2000, 2000, 4000, 4000);
    const Step steps[] = {
        { "a change starts where the picture is", [&] { settings.setZoom(2, quarter.toRect()); }, 0, 2, whole },
        { "and eases out: past half way at half time", [] {}, 5, 2, QRectF() },
        { "it ends on the zoom after 10 ticks", [] {}, 5, 2, quarter },
        { "other areas keep theirs", [] {}, 0, 3, whole },
        { "a reset animates back to the whole picture", [&] { settings.setZoom(2, QRect()); }, 10, 2, whole },
        { "an empty rectangle is the whole picture", [&] { layer.setZoom(1, QRect()); }, 10, 1, whole },
        { "an area out of range is ignored", [&] { layer.setZoom(4, quarter.toRect()); layer.setZoom(-1, quarter.toRect()); }, 10, 3, whole },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        display.ticks += s.ticks;
        if (s.expected.isNull()) {
            const QRectF now = layer.zoomOf(s.area);
            EXPECT_GT(now.left(), 1000);
            EXPECT_LT(now.left(), 2000);
            EXPECT_GT(now.right(), quarter.right());
            EXPECT_LT(now.right(), whole.right());
        } else {
            EXPECT_EQ(layer.zoomOf(s.area), s.expected);
        }
    }

    // A new zoom during an animation starts from the current place, without a jump.
    settings.setZoom(0, QRect(5000, 5000, 5000, 5000));
    display.ticks += 3;
    const QRectF midway = layer.zoomOf(0);
    EXPECT_NE(midway, QRectF(0, 0, 5000, 5000));
    settings.setZoom(0, QRect(0, 0, 2000, 2000));
    EXPECT_EQ(layer.zoomOf(0), midway);
    display.ticks += 10;
    EXPECT_EQ(layer.zoomOf(0), QRectF(0, 0, 2000, 2000));

    // Another layout: the old one's changes no longer reach the layer.
    QGridLayoutSettings other(&hux, QStringLiteral("layout.second"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    QVideoDisplayGridLayout otherLayout(&other);
    display.layout = &otherLayout;
    layer.areasChanged();
    settings.setZoom(1, quarter.toRect());
    display.ticks += 10;
    EXPECT_EQ(layer.zoomOf(1), whole);
    other.setZoom(1, quarter.toRect());
    display.ticks += 10;
    EXPECT_EQ(layer.zoomOf(1), quarter);

    // Once stopped the layer holds no zoom and a change touches nothing.
    layer.stop();
    other.setZoom(2, quarter.toRect());
    EXPECT_EQ(layer.zoomOf(2), QRectF());
}

// A live fisheye camera's menu offers the lens configuration and the panorama view to an
// administrator; the panorama choice reaches the layout only while the display runs and the area
// still shows the camera the menu was made for.
TEST_F(VideoDisplayGridLayoutTest, FisheyeMenuEntriesAndThePanoramaView)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    QVideoDisplayGridLayout layout(&settings);
    QAdminManager admin;
    hux.adminManager = &admin;
    ASSERT_TRUE(admin.logIn(QString()));
    TestDisplay display;
    display.layout = &layout;
    display.areas.resize(4);
    const QString names[4] = { QStringLiteral("video..live..0..hux..0"), QStringLiteral("video..live..0..hux..1"),
                               QStringLiteral("video..live..0..hux..2"), QStringLiteral("video..live..0..hux..3") };
    for (int i = 0; i < 4; ++i) {
        display.areas[i].rect = QRect(i % 2 * 200, i / 2 * 150, 200, 150);
        display.areas[i].name = names[i];
        display.areas[i].video = true;
        settings.setView(i, names[i]);
    }
    display.areas[0].fisheye = 1;
    display.areas[1].fisheye = 2;
    display.areas[2].fisheye = 2;
    display.areas[2].archive = true;
    QVideoLayerCamera layer(&hux, nullptr, &display);
    auto texts = [&](int area) {
        QStringList t;
        for (QAction* a : layer.actions(QPoint(), area)) {
            t << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
            delete a;
        }
        return t;
    };
    const QStringList tail = { "-", "Audio playback configuration" };
    struct Case
    {
        const char* name;
        int area;
        QStringList expected;
    };
    const Case cases[] = {
        { "fisheye lens", 0,
          QStringList { "Remove this camera", "-", "-", "Fisheye lens configuration", "Panorama view", "-", "No fisheye lens",
                        "Fisheye lens [x]", "Inverted fisheye lens" } + tail },
        { "inverted lens", 1,
          QStringList { "Remove this camera", "-", "-", "Fisheye lens configuration", "Panorama view", "-", "No fisheye lens",
                        "Fisheye lens", "Inverted fisheye lens [x]" } + tail },
        { "archive: no fisheye entries", 2,
          QStringList { "Remove this camera", "-", "-", "No fisheye lens", "Fisheye lens", "Inverted fisheye lens [x]" } + tail },
        { "no lens: no fisheye entries", 3,
          QStringList { "Remove this camera", "-", "-", "No fisheye lens [x]", "Fisheye lens", "Inverted fisheye lens" } + tail },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(c.area), c.expected);
    }

    auto panorama = [&](int area) {
        const QList<QAction*> list = layer.actions(QPoint(), area);
        QAction* found = nullptr;
        for (QAction* a : list)
            if (a->text() == QStringLiteral("Panorama view"))
                found = a;
        return std::make_pair(list, found);
    };
    // Not started: the choice does nothing.
    auto [before, idle] = panorama(0);
    ASSERT_NE(idle, nullptr);
    idle->trigger();
    EXPECT_FALSE(settings.isFisheyePanoramaView(0));
    qDeleteAll(before);

    layer.start(nullptr);
    QSignalSpy views(&settings, SIGNAL(fisheyeViewChanged(int, bool)));
    auto [on, choice] = panorama(0);
    choice->trigger();
    EXPECT_TRUE(settings.isFisheyePanoramaView(0));
    ASSERT_EQ(views.count(), 1);
    EXPECT_EQ(views.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(views.at(0).at(1).toBool());
    qDeleteAll(on);
    EXPECT_TRUE(texts(0).contains(QStringLiteral("Panorama view [x]")));
    auto [off, back] = panorama(0);
    back->trigger();
    EXPECT_FALSE(settings.isFisheyePanoramaView(0));
    qDeleteAll(off);

    // The area shows another camera by now: the old menu's choice is dropped.
    auto [stale, old] = panorama(1);
    display.areas[1].name = QStringLiteral("video..live..0..hux..9");
    old->trigger();
    EXPECT_FALSE(settings.isFisheyePanoramaView(1));
    qDeleteAll(stale);

    // Stopped again: nothing.
    auto [late, after] = panorama(0);
    layer.stop();
    after->trigger();
    EXPECT_FALSE(settings.isFisheyePanoramaView(0));
    qDeleteAll(late);
}

// The configuration entries open their view modally by the camera's name; once it closes the
// camera is made current again through an empty name, so that views re-read it even when it
// already was the current one.
TEST_F(VideoDisplayGridLayoutTest, ConfigurationEntriesOpenTheirViewAndReselectTheCamera)
{
    QGridLayoutSettings settings(&hux, QStringLiteral("layout.first"), types.gridData(QStringLiteral("layout.grid2x2c4")));
    QVideoDisplayGridLayout layout(&settings);
    QAdminManager admin;
    hux.adminManager = &admin;
    ASSERT_TRUE(admin.logIn(QString()));
    QCurrentItem current(nullptr, nullptr);
    hux.currentItem = &current;
    const QString name = QStringLiteral("video..live..0..hux..0");
    TestDisplay display;
    display.layout = &layout;
    display.areas.resize(1);
    display.areas[0].rect = QRect(0, 0, 400, 300);
    display.areas[0].name = name;
    display.areas[0].video = true;
    display.areas[0].fisheye = 1;
    QVideoLayerCamera layer(&hux, nullptr, &display);

    struct Case
    {
        const char* entry;
        QString view;
        QString title;
    };
    const Case cases[] = {
        { "Fisheye lens configuration", "FisheyeConfigView." + name, "Fisheye configuration" },
        { "Audio playback configuration", "AudioPlaybackConfigView." + name, "Audio playback configuration" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        current.setVideoChannel(name);
        QSignalSpy changes(&current, SIGNAL(videoChannelChanged()));
        QStringList opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QViewHostDialog*>(QApplication::activeModalWidget())) {
                opened << dialog->viewName() + "|" + dialog->windowTitle();
                dialog->reject();
            }
        });
        closer.start(0);
        const QList<QAction*> list = layer.actions(QPoint(), 0);
        for (QAction* a : list)
            if (a->text() == QLatin1String(c.entry))
                a->trigger();
        qDeleteAll(list);
        closer.stop();
        EXPECT_EQ(opened, QStringList { c.view + "|" + c.title });
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(current.videoChannel(), name);
    }
    hux.currentItem = nullptr;
}
