#include "qvideodisplaygridlayout.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "ifvideostream.h"
#include "qapplog.h"
#include "qcmdline.h"
#include "qcoreobjectmanager.h"
#include "qcoretaskscheduler.h"
#include "qgridlayoutsettings.h"
#include "qgridtypes.h"
#include "qiomanager.h"
#include "qobjectfactory.h"
#include "qsettingsglobal.h"
#include "qsettingsmanager.h"
#include "qvideochannel.h"
#include "qvideodisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

namespace {

class LayoutDisplayHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
};

// The per-layout settings of a real settings manager drive a display on a real video thread.
class VideoDisplayGridLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = std::make_unique<QSettingsManager>();
        manager->setLog(&appLog);
        manager->init(home.settingsPath());
        manager->connect("site");
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.options = std::make_unique<QCmdLine>(folder.path(), QStringList { QStringLiteral("hux") });
        types.loadGridTypes(folder.path(), nullptr);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setFrameAllocator(&allocator);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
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
