// The PTZ layer's preset button: a menu of the current camera's presets, from the last preset list
// its channel keeps, or a fixed count of numbered presets.
#include "qvideolayerptz.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "kols/qkolsmessages.h"
#include "ptzmanagerinterface.h"
#include "qadminmanager.h"
#include "qvideochannelobserver.h"
#include "general/qgeneralmessages.h"
#include "general/qptzmessages.h"
#include "qactionmanager.h"
#include "qcmdline.h"
#include "qcoreobjectmanager.h"
#include "qcurrentitem.h"
#include "qgenericactionfactory.h"
#include "qinputdevicecontext.h"
#include "qiomanager.h"
#include "qobjectfactory.h"
#include "qvideochannel.h"
#include "videotestdisplay.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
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
    void onMessage(int, IfMsgBase* msg) { received << QString::fromLatin1(msg->name()); }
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
        if (c.administrator)
            ASSERT_TRUE(hux.adminManager.logIn(QString()));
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
