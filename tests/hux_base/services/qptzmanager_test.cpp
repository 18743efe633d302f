#include "services/qptzmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

namespace {

const QString kCamera1 = QStringLiteral("video..live..0..cam..0");
const QString kCamera2 = QStringLiteral("video..live..0..cam..1");

class PtzHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
};

// A camera's provider: every command that reaches the channel, as "name {request}".
class Camera
{
public:
    Camera(IfApp* app, IfObjectManager* registry, const QString& name, int ptzType, quint32 capabilities)
        : observer(&queue, app, 1, QStringLiteral("cam"))
    {
        observer.registerHandler<IfCmdBase>(this, &Camera::onCommand);
        connected = observer.connectEx(registry, name);
        observer.setMode(ptzType);
        observer.setCapabilities(capabilities);
    }
    ~Camera() { observer.disconnect(); }
    void onCommand(int, IfCmdBase* cmd)
    {
        auto* full = dynamic_cast<IfCmd*>(cmd);
        const QJsonValue request = full ? full->requestToJson() : QJsonValue();
        QString text = QString::fromLatin1(cmd->name());
        if (request.isObject() && !request.toObject().isEmpty())
            text += QLatin1Char(' ')
                + QString::fromUtf8(QJsonDocument(request.toObject()).toJson(QJsonDocument::Compact));
        commands << text;
        cmd->setResult(true);
    }
    QStringList take()
    {
        queue.runAll();
        QStringList out = commands;
        commands.clear();
        return out;
    }
    QFakeManualQueue queue;
    QVideoChannelObserver1 observer;
    QStringList commands;
    bool connected = false;
};

class PtzManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        hux.coreApp = &app;
        hux.currentItem = &current;
    }
    void TearDown() override { messages.exit(); }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    PtzHux hux;
    QCurrentItem current { &hux, nullptr };
};

} // namespace

TEST_F(PtzManagerTest, MovesCombineWithZoomOnlyWithTheCapability)
{
    struct Case
    {
        const char* name;
        quint32 capabilities;
        QStringList expected;
    };
    const Case cases[] = {
        { "with bit 1", 1,
          { R"(PtzMoveZoomCmd {"panSpeed":10,"tiltSpeed":0,"zoomSpeed":0})",
            R"(PtzMoveZoomCmd {"panSpeed":10,"tiltSpeed":0,"zoomSpeed":5})",
            R"(PtzMoveZoomCmd {"panSpeed":10,"tiltSpeed":-3,"zoomSpeed":5})" } },
        { "without", 0,
          { R"(PtzMoveCmd {"panSpeed":10,"tiltSpeed":0})", R"(PtzZoomCmd {"zoomSpeed":5})",
            R"(PtzMoveCmd {"panSpeed":10,"tiltSpeed":-3})" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera(&app, &registry, kCamera1, 1, c.capabilities);
        ASSERT_TRUE(camera.connected);
        current.setVideoChannel(kCamera1);
        QPtzManager ptz(&hux);
        ASSERT_TRUE(ptz.channel());
        ptz.move(10, 0);
        ptz.zoom(5);
        ptz.moveTilt(-3);
        EXPECT_EQ(camera.take(), c.expected);
        current.setVideoChannel(QString());
        camera.take();
    }
}

TEST_F(PtzManagerTest, EveryCommandCarriesItsFields)
{
    Camera camera(&app, &registry, kCamera1, 2, 0);
    current.setVideoChannel(kCamera1);
    QPtzManager ptz(&hux);
    EXPECT_TRUE(ptz.isPTZ());
    EXPECT_TRUE(ptz.isAbsolutePosPTZ());
    ptz.setDomePos(100, 200);
    ptz.setViewPos(5, 6);
    ptz.setDomeZoom(7);
    ptz.moveIris(2);
    ptz.changeFocus(-1);
    ptz.recallPreset(3);
    ptz.savePreset(4);
    ptz.gotoHomePos();
    ptz.startPresetTour(1);
    ptz.stopPresetTour(2);
    ptz.stopPresetTour(3, true);
    EXPECT_EQ(camera.take(),
              QStringList({ R"(PtzAbsoluteMoveCmd {"panPos":100,"tiltPos":200})",
                            R"(PtzCenterOnPosCmd {"panPos":5,"tiltPos":6})", R"(PtzAbsoluteZoomCmd {"zoomPos":7})",
                            R"(PtzIrisCmd {"speed":2})", R"(PtzFocusCmd {"speed":-1})",
                            R"(PtzPresetRecallCmd {"position":3})", R"(PtzPresetSaveCmd {"position":4})",
                            QStringLiteral("PtzGotoHomePositionCmd"), R"(PtzStartPresetTourCmd {"tour":1})",
                            R"(PtzStopPresetTourCmd {"pause":false,"tour":2})",
                            R"(PtzStopPresetTourCmd {"pause":true,"tour":3})" }));
}

TEST_F(PtzManagerTest, SelectionChangeStopsEveryMotionOnTheOldCameraFirst)
{
    Camera one(&app, &registry, kCamera1, 1, 0);
    Camera two(&app, &registry, kCamera2, 1, 1);
    current.setVideoChannel(kCamera1);
    QPtzManager ptz(&hux);
    ptz.movePan(10);
    ptz.zoom(4);
    ptz.moveIris(1);
    ptz.changeFocus(2);
    one.take();
    current.setVideoChannel(kCamera2);
    EXPECT_EQ(one.take(),
              QStringList({ R"(PtzMoveCmd {"panSpeed":0,"tiltSpeed":0})", R"(PtzZoomCmd {"zoomSpeed":0})",
                            R"(PtzIrisCmd {"speed":0})", R"(PtzFocusCmd {"speed":0})" }));
    EXPECT_TRUE(two.take().isEmpty()) << "the stops go to the camera that is left";
    ptz.zoom(1);
    EXPECT_EQ(two.take(), QStringList({ R"(PtzMoveZoomCmd {"panSpeed":0,"tiltSpeed":0,"zoomSpeed":1})" }))
        << "the speeds start again from 0";
    // Nothing was moving on camera 1 the second time.
    current.setVideoChannel(kCamera1);
    EXPECT_EQ(two.take(), QStringList({ R"(PtzMoveZoomCmd {"panSpeed":0,"tiltSpeed":0,"zoomSpeed":0})" }));
    current.setVideoChannel(kCamera2);
    EXPECT_TRUE(one.take().isEmpty());
}

// The registry as the manager sees it, noting what the first camera had received when the second
// one was looked up.
class WatchingRegistry : public IfObjectManager
{
public:
    WatchingRegistry(IfObjectManager* inner, QFakeManualQueue* firstCamera) : m_inner(inner), m_first(firstCamera) { }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (name == kCamera2)
            pendingAtLookup = m_first->pending();
        return m_inner->object(name, iid, out);
    }
    int pendingAtLookup = -1;

private:
    IfObjectManager* m_inner;
    QFakeManualQueue* m_first;
};

TEST_F(PtzManagerTest, TheStopReachesTheOldCameraBeforeTheNewOneIsLookedUp)
{
    Camera one(&app, &registry, kCamera1, 1, 0);
    Camera two(&app, &registry, kCamera2, 1, 0);
    WatchingRegistry watching(&registry, &one.queue);
    app.setObjects(&watching);
    current.setVideoChannel(kCamera1);
    QPtzManager ptz(&hux);
    ptz.movePan(10);
    one.take();
    current.setVideoChannel(kCamera2);
    EXPECT_EQ(watching.pendingAtLookup, 1) << "the stop was already with camera 1";
    EXPECT_EQ(one.take(), QStringList({ R"(PtzMoveCmd {"panSpeed":0,"tiltSpeed":0})" }));
    app.setObjects(&registry);
}

TEST_F(PtzManagerTest, NothingSelectedSendsNothingAndSpeedIsNotified)
{
    Camera camera(&app, &registry, kCamera1, 0, 0);
    QPtzManager ptz(&hux);
    EXPECT_FALSE(ptz.channel());
    ptz.recallPreset(1);
    ptz.move(5, 5);
    EXPECT_FALSE(ptz.isPTZ());
    EXPECT_FALSE(ptz.isAbsolutePosPTZ());
    current.setVideoChannel(QStringLiteral("nosuch..live..0..cam..0"));
    EXPECT_FALSE(ptz.channel()) << "an unknown name";
    current.setVideoChannel(kCamera1);
    EXPECT_FALSE(ptz.isPTZ()) << "a camera without PTZ";
    ptz.recallPreset(1);
    EXPECT_EQ(camera.take(), QStringList({ R"(PtzPresetRecallCmd {"position":1})" }))
        << "a camera without PTZ still gets the commands";

    QSignalSpy spy(&ptz, &QPtzManager::speedChanged);
    ptz.setSpeed(400);
    EXPECT_EQ(spy.count(), 0);
    ptz.setSpeed(300);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 300);
    EXPECT_EQ(ptz.property("speed").toInt(), 300);
}
