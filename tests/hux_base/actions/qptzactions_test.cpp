// The PTZ actions: hold-to-move through the PTZ manager, and the preset, command, auto-pan, menu,
// speed and preset-number actions against real video channel objects whose providers publish their
// preset and command lists and their auto-pan state.
#include "actions/qptzactions.h"

#include "interfaces/admininterface.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "general/qptzmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ptzmanagerinterface.h"
#include "services/qactionmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "qgenericactionfactory.h"
#include "objects/qiomanager.h"
#include "widgets/qitemcontextmenu.h"
#include "objects/qobjectfactory.h"
#include "services/qptzmanager.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <memory>

namespace {

const QString kCamera1 = QStringLiteral("video..live..0..cam..0");
const QString kCamera2 = QStringLiteral("video..live..0..cam..1");

// Every call as "name args"; speed as a PTZ manager keeps it.
class RecordingPtz : public QObject, public PTZManagerInterface
{
    Q_OBJECT
public:
    bool isPTZ() override { return true; }
    void setSpeed(int speed) override
    {
        if (speed == m_speed)
            return;
        m_speed = speed;
        emit speedChanged(speed);
    }
    int speed() override { return m_speed; }
    void moveTilt(int tilt) override { calls << QString("moveTilt %1").arg(tilt); }
    void movePan(int pan) override { calls << QString("movePan %1").arg(pan); }
    void move(int pan, int tilt) override { calls << QString("move %1 %2").arg(pan).arg(tilt); }
    void setDomePos(int, int) override { }
    void setViewPos(int, int) override { }
    void setDomeZoom(int) override { }
    void moveIris(int speed) override { calls << QString("moveIris %1").arg(speed); }
    void changeFocus(int speed) override { calls << QString("changeFocus %1").arg(speed); }
    void zoom(int speed) override { calls << QString("zoom %1").arg(speed); }
    void recallPreset(int) override { }
    void savePreset(int) override { }
    void gotoHomePos() override { calls << "home"; }
    void startPresetTour(int) override { }
    void stopPresetTour(int, bool) override { }
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }

signals:
    void speedChanged(int speed);

public:
    QStringList calls;

private:
    int m_speed = 400;
};

// A flat grey 64 x 64 icon for every name; records "name state overlay" and answers aliases.
class Icons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString& object, const QString& icon) override { aliases.insert(object, icon); }
    void removeIconAlias(const QString& object) override { aliases.remove(object); }
    QString iconAlias(const QString& object) override { return aliases.value(object, object); }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        requests << QString("%1 %2 %3").arg(name).arg(state).arg(overlay);
        return QIcon(pixmap(name, state, overlay));
    }
    QPixmap pixmap(const QString&, int, int) override
    {
        QPixmap p(64, 64);
        p.fill(QColor(20, 120, 200));
        return p;
    }
    QHash<QString, QString> aliases;
    QStringList requests;
};

class Admin : public AdminManagerInterface
{
public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override { return loggedIn = true; }
    void logOut() override { loggedIn = false; }
    bool isLoggedIn() const override { return loggedIn; }
    bool checkAccess(QWidget*) override { return loggedIn; }
    bool loggedIn = false;
};

class PtzActionHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    PTZManagerInterface* ptz() override { return ptzManager; }
    IconManagerInterface* icons() override { return &iconManager; }
    AdminManagerInterface* admin() override { return &adminManager; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    PTZManagerInterface* ptzManager = nullptr;
    Icons iconManager;
    Admin adminManager;
};

// A camera's provider: every command that reaches the channel as "name {request}"; it publishes the
// channel's lasting states as a recording server does.
class Camera
{
public:
    Camera(IfApp* app, IfObjectManager* registry, const QString& name, int ptzType = 1)
        : observer(&queue, app, 1, QStringLiteral("cam"))
        , m_app(app)
    {
        observer.registerHandler<IfCmdBase>(this, &Camera::onCommand);
        connected = observer.connectEx(registry, name);
        observer.setMode(ptzType);
        IfVideoChannel* found = nullptr;
        if (registry->object(name, &found)) {
            channel = dynamic_cast<QVideoChannel*>(found);
            held = QIfPtr<IfVideoChannel>::adopt(found);
        }
    }
    ~Camera() { observer.disconnect(); }
    void onCommand(int, IfCmdBase* cmd)
    {
        auto* full = dynamic_cast<IfCmd*>(cmd);
        const QJsonValue request = full ? full->requestToJson() : QJsonValue();
        QString text = QString::fromLatin1(cmd->name());
        if (request.isObject() && !request.toObject().isEmpty())
            text += QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(request.toObject()).toJson(QJsonDocument::Compact));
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
    void presets(const QMap<qint32, QString>& names)
    {
        IfPtzPresetListState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        msg->data().presets = names;
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }
    void commandList(const QMap<qint32, QString>& names)
    {
        IfPtzCmdListState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            QPtzCmdListItem item;
            item.name = it.value();
            msg->data().commands.insert(it.key(), item);
        }
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }
    void autopan(bool active)
    {
        IfPtzAutopanState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        msg->data().supported = true;
        msg->data().active = active;
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }

    QFakeManualQueue queue;
    QVideoChannelObserver1 observer;
    QStringList commands;
    bool connected = false;
    QVideoChannel* channel = nullptr;

private:
    IfApp* m_app;
    QIfPtr<IfVideoChannel> held;
};

class PtzActionsTest : public ::testing::Test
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
        hux.ptzManager = &ptz;
        actions.init();
        hux.actionManager = &actions;
        actions.addFactory("PtzPreset", QString(), QString(), QString(), new PresetFactory(&hux));
        actions.addFactory("PtzCmd", QString(), QString(), QString(), new QGenericActionFactory<QPtzCmdAction>(&hux));
        actions.addFactory("PtzPresetNumber", QString(), QString(), QString(),
            new QGenericActionFactory<QPtzPresetNumberAction>(&hux));
    }
    void TearDown() override { messages.exit(); }

    // The built-in preset factory hands over the id without its family.
    class PresetFactory : public QGenericActionFactory<QPtzPresetAction>
    {
    public:
        using QGenericActionFactory::QGenericActionFactory;
        QAction* create(QObject* parent, const QString& name, const QContextData& context) override
        {
            return QGenericActionFactory::create(parent, name.section('.', 1), context);
        }
    };

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    RecordingPtz ptz;
    PtzActionHux hux;
    QActionManager actions;
    QCurrentItem current { &hux, nullptr };
};

} // namespace

TEST(PtzActionIdTest, SectionsOfPresetCommandAndChannelIds)
{
    struct Case
    {
        const char* kind;
        const char* id;
        int number;
        bool recall;
        const char* channel;
    };
    const Case cases[] = {
        { "preset", "recall.3", 3, true, "" },
        { "preset", "save.12.video..live..0..dev1..3", 12, false, "video..live..0..dev1..3" },
        { "preset", "recall.x.video..live..0..a..1", 0, true, "video..live..0..a..1" },
        { "preset", "saverecall.4", 4, true, "" }, // the choice follows "recall" anywhere
        { "preset", "recall.-2", -2, true, "" },
        { "preset", "recall.99999999999", 0, true, "" }, // out of range is not a number
        { "preset", "", 0, false, "" },
        { "command", "PtzCmd.7", 7, false, "" },
        { "command", "PtzCmd.5.video..live..0..b..2", 5, false, "video..live..0..b..2" },
        { "command", "PtzCmd", 0, false, "" },
        { "channel", "PtzAutopan", 0, false, "" },
        { "channel", "PtzPresetNumber.video..live..0..c..0", 0, false, "video..live..0..c..0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const QPtzActionId parsed = QLatin1String(c.kind) == QLatin1String("preset") ? QPtzActionId::preset(id)
            : QLatin1String(c.kind) == QLatin1String("command")                     ? QPtzActionId::command(id)
                                                                                     : QPtzActionId::channelOnly(id);
        EXPECT_EQ(parsed.number, c.number);
        EXPECT_EQ(parsed.recall, c.recall);
        EXPECT_EQ(parsed.channel, QString::fromLatin1(c.channel));
    }
}

TEST_F(PtzActionsTest, HoldingAndReleasingSendsTheScaledSpeedThenTheStop)
{
    struct Case
    {
        const char* family;
        const char* name;
        int speed;
        QStringList press;
        QStringList release;
        const char* text;
    };
    const Case cases[] = {
        { "move", "up_right", 400, { "move 282 282" }, { "move 0 0" }, "Up Right" },
        { "move", "down_left", 400, { "move -282 -282" }, { "move 0 0" }, "Down Left" },
        { "move", "up_left", 750, { "move -530 530" }, { "move 0 0" }, "Up Left" },
        { "move", "left", 150, { "movePan -150" }, { "movePan 0" }, "Left" },
        { "move", "right", 400, { "movePan 400" }, { "movePan 0" }, "Right" },
        { "move", "down", 400, { "moveTilt -400" }, { "moveTilt 0" }, "Down" },
        { "move", "up", 1, { "moveTilt 1" }, { "moveTilt 0" }, "Up" },
        // The joystick binding has no direction: a button moves nothing.
        { "move", "JoyPtzMove", 400, { "moveTilt 0" }, { "moveTilt 0" }, "" },
        { "zoom", "zoom_in", 400, { "zoom 400" }, { "zoom 0" }, "Zoom in" },
        { "zoom", "zoom_out", 150, { "zoom -150" }, { "zoom 0" }, "Zoom out" },
        { "iris", "iris_open", 400, { "moveIris 400" }, { "moveIris 0" }, "Open iris" },
        { "iris", "iris_close", 400, { "moveIris -400" }, { "moveIris 0" }, "Close iris" },
        { "focus", "focus_near", 750, { "changeFocus 750" }, { "changeFocus 0" }, "Focus near" },
        { "focus", "focus_far", 400, { "changeFocus -400" }, { "changeFocus 0" }, "Focus far" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.name);
        ptz.setSpeed(c.speed);
        std::unique_ptr<QAction> action;
        const QString family = QString::fromLatin1(c.family);
        const QString name = QString::fromLatin1(c.name);
        if (family == "move")
            action.reset(new QPtzMoveAction(&hux, name, {}, nullptr));
        else if (family == "zoom")
            action.reset(new QPtzZoomAction(&hux, name, {}, nullptr));
        else if (family == "iris")
            action.reset(new QPtzIrisAction(&hux, name, {}, nullptr));
        else
            action.reset(new QPtzFocusAction(&hux, name, {}, nullptr));
        EXPECT_TRUE(action->isCheckable());
        EXPECT_TRUE(action->property("uncheckAfterRelease").toBool());
        EXPECT_EQ(action->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(hux.iconManager.requests.contains(name + " 0 0"));
        action->setChecked(true);
        EXPECT_EQ(ptz.take(), c.press);
        action->setChecked(false);
        EXPECT_EQ(ptz.take(), c.release);
    }
}

TEST_F(PtzActionsTest, ASpeedChangeReachesOnlyTheNextPress)
{
    QPtzZoomAction zoom(&hux, "zoom_in", {}, nullptr);
    zoom.setChecked(true);
    ptz.setSpeed(150);
    EXPECT_EQ(zoom.speed(), 150);
    EXPECT_EQ(ptz.take(), QStringList({ "zoom 400" })) << "the running zoom keeps its speed";
    zoom.setChecked(false);
    zoom.setChecked(true);
    EXPECT_EQ(ptz.take(), QStringList({ "zoom 0", "zoom 150" }));
}

TEST_F(PtzActionsTest, JoystickPositionsPassUnchangedAndEachClassHasItsOwnInterface)
{
    QPtzMoveAction move(&hux, "JoyPtzMove", {}, nullptr);
    QPtzZoomAction zoom(&hux, "JoyPtzZoom", {}, nullptr);
    QPtzIrisAction iris(&hux, "JoyPtzIris", {}, nullptr);
    QPtzFocusAction focus(&hux, "JoyPtzFocus", {}, nullptr);
    auto* xy = qobject_cast<JoystickXyActionInterface*>(&move);
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(qobject_cast<JoystickActionInterface*>(&move), nullptr);
    EXPECT_EQ(qobject_cast<JoystickXyActionInterface*>(&zoom), nullptr);
    xy->setPosition(-1000, 250);
    for (QAction* axis : std::initializer_list<QAction*> { &zoom, &iris, &focus }) {
        auto* single = qobject_cast<JoystickActionInterface*>(axis);
        ASSERT_NE(single, nullptr);
        single->setPosition(-37);
    }
    EXPECT_EQ(ptz.take(), QStringList({ "move -1000 250", "zoom -37", "moveIris -37", "changeFocus -37" }));
    // By the identifier string too, as the joystick manager asks.
    EXPECT_NE(move.qt_metacast(JoystickXyActionInterface_iid), nullptr);
    EXPECT_NE(zoom.qt_metacast(JoystickActionInterface_iid), nullptr);
    EXPECT_EQ(move.qt_metacast(JoystickActionInterface_iid), nullptr);
    EXPECT_NE(move.qt_metacast("QPtzAction"), nullptr);
}

TEST_F(PtzActionsTest, SpeedAndHomeActThroughTheManager)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* icon;
        int speed; // what the manager holds after the trigger, from 400
    };
    const Case cases[] = {
        { "slow", "Slow", "speed_slow", 150 },
        { "normal", "Normal", "speed_normal", 400 },
        { "fast", "Fast", "speed_fast", 750 },
        { "turbo", "", "turbo", 400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ptz.setSpeed(400);
        hux.iconManager.requests.clear();
        QPtzSpeedAction speed(&hux, c.name, {}, nullptr);
        EXPECT_EQ(speed.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(hux.iconManager.requests.last(), QString("%1 0 0").arg(c.icon));
        speed.trigger();
        EXPECT_EQ(ptz.speed(), c.speed);
    }
    QPtzHomeAction home(&hux, QString(), {}, nullptr);
    EXPECT_EQ(home.text(), "Home");
    home.trigger();
    EXPECT_EQ(ptz.take(), QStringList({ "home" }));
}

TEST_F(PtzActionsTest, TheToolButtonsHoldMovesTheRealCameraAtTheChosenSpeed)
{
    Camera camera(&app, &registry, kCamera1);
    ASSERT_TRUE(camera.connected);
    current.setVideoChannel(kCamera1);
    QPtzManager manager(&hux);
    hux.ptzManager = &manager;
    QPtzMoveAction upRight(&hux, "up_right", {}, nullptr);
    QPtzSpeedAction fast(&hux, "fast", {}, nullptr);
    QActionToolButton button;
    button.setDefaultAction(&upRight);
    button.resize(36, 36);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(upRight.isChecked()) << "checked while held";
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_FALSE(upRight.isChecked());
    fast.trigger();
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(camera.take(),
        QStringList({ R"(PtzMoveCmd {"panSpeed":282,"tiltSpeed":282})", R"(PtzMoveCmd {"panSpeed":0,"tiltSpeed":0})",
            R"(PtzMoveCmd {"panSpeed":530,"tiltSpeed":530})", R"(PtzMoveCmd {"panSpeed":0,"tiltSpeed":0})" }));
    hux.ptzManager = &ptz;
}

TEST_F(PtzActionsTest, PresetTextsFollowThePublishedNamesAndCommandsGoToTheBoundChannel)
{
    Camera one(&app, &registry, kCamera1);
    Camera two(&app, &registry, kCamera2);
    one.presets({ { 3, "Gate" } });
    current.setVideoChannel(kCamera1);

    QPtzPresetAction recall(&hux, "recall.3", {}, nullptr);
    QPtzPresetAction save(&hux, "save.3", {}, nullptr);
    QPtzPresetAction other(&hux, "recall.4", {}, nullptr);
    EXPECT_TRUE(recall.isRecall());
    EXPECT_FALSE(save.isRecall());
    EXPECT_EQ(recall.text(), "Gate");
    EXPECT_EQ(save.text(), "Save preset `Gate`");
    EXPECT_EQ(other.text(), "Recall preset 4");

    // Follows the selection and the names as they are published.
    current.setVideoChannel(kCamera2);
    EXPECT_EQ(recall.channel(), kCamera2);
    EXPECT_EQ(recall.text(), "Recall preset 3");
    EXPECT_EQ(save.text(), "Save preset 3");
    two.presets({ { 3, "Dock" }, { 4, "Yard" } });
    EXPECT_EQ(recall.text(), "Dock");
    EXPECT_EQ(other.text(), "Yard");
    two.autopan(true); // another kind of state changes nothing
    EXPECT_EQ(recall.text(), "Dock");

    recall.trigger();
    save.trigger();
    EXPECT_EQ(two.take(),
        QStringList({ R"(PtzPresetRecallCmd {"position":3})", R"(PtzPresetSaveCmd {"position":3})" }));

    // A channel in the id wins over the selection.
    QPtzPresetAction fixed(&hux, "save.12." + kCamera1, {}, nullptr);
    EXPECT_EQ(fixed.channel(), kCamera1);
    current.setVideoChannel(kCamera2);
    fixed.trigger();
    EXPECT_EQ(one.take(), QStringList({ R"(PtzPresetSaveCmd {"position":12})" }));
    EXPECT_TRUE(two.take().isEmpty());

    // An unknown channel (no object of that type exists) keeps the last text and sends nothing.
    current.setVideoChannel("nosuch..live..0..cam..0");
    EXPECT_EQ(recall.text(), "Dock");
    recall.trigger();
    QPtzPresetAction unknown(&hux, "recall.1.nosuch..live..0..cam..1", {}, nullptr);
    EXPECT_EQ(unknown.text(), QString());
    unknown.trigger();
    EXPECT_TRUE(one.take().isEmpty());
    EXPECT_TRUE(two.take().isEmpty());
}

TEST_F(PtzActionsTest, APresetIconWithoutAliasHasItsNumberCutOut)
{
    struct Case
    {
        const char* name;
        bool alias;
    };
    for (const Case& c : { Case { "recall.8", false }, Case { "save.8", false }, Case { "recall.8", true } }) {
        SCOPED_TRACE(std::string(c.name) + (c.alias ? " alias" : ""));
        hux.iconManager.aliases.clear();
        if (c.alias)
            hux.iconManager.setIconAlias(QString("preset_") + c.name, "star");
        QPtzPresetAction action(&hux, c.name, {}, nullptr);
        EXPECT_EQ(action.isRecall(), QString(c.name).startsWith("recall")) << "the name alone decides";
        const QImage image = action.icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(64, 64));
        int cut = 0;
        int opaque = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                cut += alpha <= 2 ? 1 : 0;
                opaque += alpha == 255 ? 1 : 0;
            }
        }
        if (c.alias) {
            EXPECT_EQ(cut, 0);
            EXPECT_EQ(opaque, 64 * 64) << "the aliased icon is used unchanged";
            continue;
        }
        EXPECT_GT(opaque, 64 * 64 / 2) << "only the digit is cut";
        EXPECT_GT(cut, 20) << "the digit is drawn";
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
        EXPECT_EQ(qAlpha(image.pixel(63, 0)), 255);
        // The recall number sits in the middle, the save number lower down.
        int lowest = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (qAlpha(image.pixel(x, y)) <= 2)
                    lowest = y;
        if (action.isRecall())
            EXPECT_LT(lowest, 56);
        else
            EXPECT_GE(lowest, 50);
    }
}

TEST_F(PtzActionsTest, CommandActionsFollowTheCommandList)
{
    Camera camera(&app, &registry, kCamera1);
    camera.commandList({ { 2, "Wiper" }, { 5, "Washer" } });
    current.setVideoChannel(kCamera1);

    QPtzCmdAction five(&hux, "PtzCmd.5", {}, nullptr);
    EXPECT_TRUE(hux.iconManager.requests.contains("ptz_cmd.5 0 0"));
    EXPECT_FALSE(five.isEnabled()) << "waits for the next change of the selection";
    EXPECT_EQ(five.text(), "Not available");
    five.trigger();
    EXPECT_TRUE(camera.take().isEmpty());
    current.setVideoChannel(QString());
    current.setVideoChannel(kCamera1);
    EXPECT_TRUE(five.isEnabled());
    EXPECT_EQ(five.text(), "Washer");
    five.trigger();
    EXPECT_EQ(camera.take(), QStringList({ R"(PtzCmd {"param0":0,"param1":0,"param2":0,"param3":0,"param4":0,"param5":0,"type":5})" }));

    camera.commandList({ { 2, "Wiper" } });
    EXPECT_FALSE(five.isEnabled());
    EXPECT_EQ(five.text(), "Washer") << "the name stays";

    QPtzCmdAction fixed(&hux, "PtzCmd.2." + kCamera1, {}, nullptr);
    EXPECT_TRUE(fixed.isEnabled());
    EXPECT_EQ(fixed.text(), "Wiper");
}

TEST_F(PtzActionsTest, AutoPanFlipsAtOnceAndShowsTheReportedState)
{
    Camera camera(&app, &registry, kCamera1);
    QPtzAutopanAction autopan(&hux, "PtzAutopan." + kCamera1, {}, nullptr);
    EXPECT_EQ(autopan.text(), "Auto pan");
    EXPECT_FALSE(autopan.isEnabled()) << "no state yet";
    camera.autopan(false);
    EXPECT_TRUE(autopan.isEnabled());
    hux.iconManager.requests.clear();
    autopan.trigger();
    autopan.trigger();
    EXPECT_EQ(camera.take(), QStringList({ R"(PtzAutopanCmd {"active":true})", R"(PtzAutopanCmd {"active":false})" }));
    EXPECT_TRUE(hux.iconManager.requests.isEmpty()) << "the icon waits for the camera";
    camera.autopan(true);
    EXPECT_TRUE(autopan.isActive());
    EXPECT_EQ(hux.iconManager.requests, QStringList({ "autopan 1 0" }));
    autopan.trigger();
    EXPECT_EQ(camera.take(), QStringList({ R"(PtzAutopanCmd {"active":false})" }));

    // Following the selection: stateless until the selection changes.
    QPtzAutopanAction following(&hux, "PtzAutopan", {}, nullptr);
    current.setVideoChannel(kCamera1);
    EXPECT_EQ(following.channel(), kCamera1);
    EXPECT_TRUE(following.isEnabled());
    current.setVideoChannel(kCamera2);
    EXPECT_FALSE(following.isEnabled());
    EXPECT_FALSE(following.isActive());
}

TEST_F(PtzActionsTest, TheMenuListsPresetsNumberEntryAndCommandsOfTheSelectedCamera)
{
    Camera camera(&app, &registry, kCamera1);
    camera.presets({ { 4, "Yard" }, { 1, "Gate" } });
    camera.commandList({ { 7, "Wiper" } });
    QPtzMenuAction menuAction(&hux, QString(), {}, nullptr);
    EXPECT_EQ(menuAction.text(), "PTZ menu");
    {
        QMenu menu;
        EXPECT_FALSE(menuAction.fillMenu(&menu)) << "nothing selected";
        EXPECT_TRUE(menu.isEmpty());
    }
    current.setVideoChannel(kCamera1);
    for (bool admin : { false, true }) {
        SCOPED_TRACE(admin ? "administrator" : "operator");
        hux.adminManager.loggedIn = admin;
        QMenu menu;
        ASSERT_TRUE(menuAction.fillMenu(&menu));
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << (a->isSeparator() ? QString("-") : a->text());
        // No preset list editor is built in, so the edit entry stays away for the administrator too.
        EXPECT_EQ(texts, QStringList({ "Gate", "Yard", "-", "Recall preset...", "-", "Wiper" }));
        auto* first = qobject_cast<QPtzPresetAction*>(menu.actions().at(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->channel(), kCamera1);
        EXPECT_EQ(first->preset(), 1);
        auto* number = qobject_cast<QPtzPresetNumberAction*>(menu.actions().at(3));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->channel(), kCamera1);
        auto* command = qobject_cast<QPtzCmdAction*>(menu.actions().at(5));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->channel(), kCamera1);
        EXPECT_TRUE(command->isEnabled());
    }
    // Running it: the runner sees the filled menu, and its actions go with it.
    int runs = 0;
    QPointer<QAction> made;
    menuAction.setMenuRunner([&](QMenu* menu) {
        ++runs;
        made = menu->actions().first();
    });
    menuAction.trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(made.isNull());
}

TEST_F(PtzActionsTest, ThePresetNumberIsAskedThenRecalledAndWaitedFor)
{
    Camera one(&app, &registry, kCamera1);
    Camera two(&app, &registry, kCamera2);
    current.setVideoChannel(kCamera1);
    struct Case
    {
        const char* id;
        bool answered;
        int number;
        const char* camera; // where the recall goes; null: nowhere
    };
    const Case cases[] = {
        { "PtzPresetNumber", true, 12, "one" },
        { "PtzPresetNumber", true, 999, "one" },
        { "PtzPresetNumber", false, 5, nullptr }, // cancelled
        { "PtzPresetNumber", true, 1000, nullptr }, // outside the dialog's range
        { "PtzPresetNumber", true, -1, nullptr },
        { "PtzPresetNumber.video..live..0..cam..1", true, 0, "two" },
        { "PtzPresetNumber.nosuch..live..0..cam..1", true, 3, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.number));
        QPtzPresetNumberAction action(&hux, c.id, {}, nullptr);
        EXPECT_EQ(action.text(), "Recall preset...");
        int asked = 0;
        int waited = 0;
        action.setAsker([&](int* number) {
            ++asked;
            *number = c.number;
            return c.answered;
        });
        action.setWaiter([&](IfCmdBase* cmd) {
            ++waited;
            return cmd != nullptr;
        });
        action.trigger();
        const QStringList expected = c.camera
            ? QStringList({ QString(R"(PtzPresetRecallCmd {"position":%1})").arg(c.number) })
            : QStringList();
        EXPECT_EQ(one.take(), QLatin1String(c.camera ? c.camera : "") == QLatin1String("one") ? expected : QStringList());
        EXPECT_EQ(two.take(), QLatin1String(c.camera ? c.camera : "") == QLatin1String("two") ? expected : QStringList());
        EXPECT_EQ(waited, c.camera ? 1 : 0);
        EXPECT_EQ(asked, QString(c.id).contains("nosuch") ? 0 : 1) << "a missing camera is not asked about";
    }
}

#include "qptzactions_test.moc"
