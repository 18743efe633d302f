// The AXIS boards plugin through a stand-in component: the handlers' boards handed to the real
// joystick manager, which starts them; their events become the joystick signals, scaled by the
// manager, only on changes; each kind's axes, buttons and default actions.
#include "fakeaxisboards.h"
#include "fakehux.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/messagecenterinterface.h"
#include "qassert.h"
#include "qaxisboarddevices.h"
#include "qaxisjoystickmanager.h"
#include "qhuxpluginjoystickaxis.h"
#include "services/qactionmanager.h"
#include "services/qjoystickmanager.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using axisboards::Kind;
using Board = std::shared_ptr<FakeAxisComponent::BoardState>;

namespace {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class Messages : public MessageCenterInterface
{
public:
    void show(const QString& message) override { shown << message; }
    void show(const QString& message, const QString&, bool) override { shown << message; }
    void show(const QString& message, QAction*, bool) override { shown << message; }
    int messageCount() override { return shown.size(); }
    QStringList shown;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override { lines << category + ": " + text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& category) override { write(text, category); }
    QStringList lines;
};

class BoardHux : public FakeHux
{
public:
    MessageCenterInterface* message() override { return &messages; }
    Messages messages;
};

QStringList failedAssertions;
void keepAssertion(const char* text, const char*, int) { failedAssertions << QString::fromUtf8(text); }

class AxisBoardsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        failedAssertions.clear();
        previousSink = qSetAssertSink(keepAssertion);
        settings.init(home.path());
        actions.init();
        hux.settingsManager = &settings;
        hux.actionManager = &actions;
        hux.cmdLineService = &options;
        hux.appLog = &log;
        hux.joystickManager = &manager;
        manager.init(&hux);
        manager.startAll();
    }
    void TearDown() override
    {
        plugin.exit();
        manager.stop();
        qSetAssertSink(previousSink);
    }
    template <typename Device>
    Device* device(const QString& id)
    {
        return dynamic_cast<Device*>(manager.joystick(id));
    }

    QAssertSink previousSink = nullptr;
    QTemporaryDir home;
    QSettingsManager settings;
    QActionManager actions;
    Options options;
    Log log;
    BoardHux hux;
    QJoystickManager manager;
    FakeAxisComponent component;
    QHuxPluginJoystickAxis plugin { nullptr, component.factory() };
};

using Signals = QList<QList<QVariant>>;

} // namespace

TEST_F(AxisBoardsTest, WithoutTheComponentThreeErrorsAndInitializedAreLoggedAndNoBoardIsListed)
{
    QHuxPluginJoystickAxis installed;
    EXPECT_EQ(installed.objectName(), "AxisJoystick");
    options.values.insert("joystick.axis.enable", true);
    log.lines.clear();
    EXPECT_TRUE(installed.initialize(QString(), &hux));
    EXPECT_EQ(log.lines,
        QStringList({ "AxisJoystickManager: Error: Can't create AxisJogDialHandler instance !",
            "AxisJoystickManager: Error: Can't create AxisKeyPadHandler !",
            "AxisJoystickManager: Error: Can't create AxisJoystickHandler !", "AxisJoystickManager: Initialized." }));
    EXPECT_TRUE(manager.joystickIds().isEmpty());
    installed.exit();
    EXPECT_EQ(log.lines.last(), "AxisJoystickManager: Closed.");
}

TEST_F(AxisBoardsTest, JogDialsAndKeyPadsAreListedAndJoysticksOnlyWhenEnabled)
{
    const Board dial = component.addBoard(Kind::JogDial);
    component.addBoard(Kind::KeyPad, false);
    const Board pad = component.addBoard(Kind::KeyPad);
    const Board stick = component.addBoard(Kind::Joystick);
    for (bool enabled : { false, true }) {
        SCOPED_TRACE(enabled);
        QJoystickManager fresh;
        fresh.init(&hux);
        fresh.startAll();
        hux.joystickManager = &fresh;
        options.values.insert("joystick.axis.enable", enabled);
        hux.messages.shown.clear();
        log.lines.clear();
        QHuxPluginJoystickAxis axis(nullptr, component.factory());
        ASSERT_TRUE(axis.initialize(QString(), &hux));
        // The null key pad at 0 is skipped; the next keeps its own index.
        QStringList expected { "AXISDIAL0", "AXISKEY1" };
        if (enabled)
            expected << "AXISJOY0";
        QStringList ids = fresh.joystickIds();
        ids.sort();
        expected.sort();
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(log.lines.first(), "AxisJoystickManager: Initialized.");
        EXPECT_TRUE(hux.messages.shown.contains("'AXIS jog dial 1' plugged in.")) << hux.messages.shown.join('|').toStdString();
        EXPECT_TRUE(hux.messages.shown.contains("'AXIS key pad 2' plugged in."));
        EXPECT_EQ(hux.messages.shown.contains("'AXIS joystick 1' plugged in."), enabled);
        EXPECT_TRUE(log.lines.contains("`AXIS jog dial 1`: Joystick plugged in."));
        EXPECT_TRUE(log.lines.contains("`AXIS key pad 2`: Key pad plugged in."));
        axis.exit();
        fresh.stop();
        hux.joystickManager = &manager;
    }
    EXPECT_EQ(dial->sinks.size(), 0) << "stopped by the manager";
    EXPECT_EQ(dial->starts, 2);
    EXPECT_EQ(dial->stops, 2);
    EXPECT_EQ(pad->starts, 2);
    EXPECT_EQ(stick->starts, 1);
    EXPECT_EQ(dial->closes, 2) << "each device closes its board before it goes";
    EXPECT_TRUE(dial->released);
}

TEST_F(AxisBoardsTest, EachKindHasItsAxesButtonsAndDefaultActions)
{
    options.values.insert("joystick.axis.enable", true);
    component.addBoard(Kind::JogDial);
    component.addBoard(Kind::KeyPad);
    component.addBoard(Kind::Joystick);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    struct Row
    {
        const char* id;
        const char* name;
        int axes;
        QVector<int> withAxes; // of -1..6
        QStringList axisNames; // axes 0..6
        int buttons;
        QString xyAction;
        QStringList axisActions; // axes 0..3
    };
    const QStringList stickNames { "X axis", "Y axis", "Z axis", "R axis", "U axis", "V axis", "Unknown axis" };
    QStringList none;
    for (int axis = 0; axis <= 6; ++axis)
        none << "Unknown axis";
    const QStringList dialNames { "Unknown axis", "Unknown axis", "Unknown axis", "Jog", "Shuttle", "Unknown axis",
        "Unknown axis" };
    const Row rows[] = {
        { "AXISJOY0", "AXIS joystick 1", 6, { -1, 0, 1, 2, 6 }, stickNames, 6, "JoyPtzMove",
            { "", "", "JoyPtzZoom", "JoyPtzZoom" } },
        { "AXISDIAL0", "AXIS jog dial 1", 6, { -1, 3, 4, 6 }, dialNames, 6, "JoyPtzMove",
            { "", "", "JoyPtzZoom", "JoyPtzZoom" } },
        { "AXISKEY0", "AXIS key pad 1", 0, {}, none, 22, "", { "", "", "", "" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        JoystickInterface* device = manager.joystick(row.id);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->name(), row.name);
        EXPECT_EQ(device->axisCount(), row.axes);
        for (int axis = -1; axis <= 6; ++axis)
            EXPECT_EQ(device->hasAxis(axis), row.withAxes.contains(axis)) << "axis " << axis;
        for (int axis = 0; axis <= 6; ++axis)
            EXPECT_EQ(device->axisName(axis), row.axisNames[axis]) << "axis " << axis;
        EXPECT_EQ(device->buttonCount(), row.buttons);
        EXPECT_EQ(device->defaultXyAction(), row.xyAction);
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(device->defaultAxisAction(axis), row.axisActions[axis]) << "axis " << axis;
    }
    JoystickInterface* stick = manager.joystick("AXISJOY0");
    EXPECT_EQ(stick->buttonName(0), "Button 1");
    EXPECT_EQ(stick->defaultButtonAction(4), "PtzPreset.recall.4");
    EXPECT_EQ(manager.joystick("AXISDIAL0")->defaultButtonAction(2), "PtzPreset.recall.2");
    // The key pad's own keys.
    struct Key
    {
        int button;
        const char* name;
        const char* action;
    };
    const Key keys[] = { { 0, "0", "VirtualKey.0" }, { 7, "7", "VirtualKey.7" }, { 10, "TAB", "VirtualKey.Esc" },
        { 11, "ALT", "VirtualKey.Enter" }, { 12, "A", "QuickAccessAction.quickcurrent" },
        { 16, "E", "QuickAccessAction.quickcurrentdevice" }, { 17, "F1", "ShowGrid.layout.grid1x1" },
        { 19, "F3", "ShowGrid.layout.grid4x4c16" }, { 20, "F4", "PrevLayout" }, { 21, "F5", "NextLayout" },
        { 22, "", "" }, { -1, "", "" } };
    JoystickInterface* pad = manager.joystick("AXISKEY0");
    for (const Key& key : keys) {
        SCOPED_TRACE(key.button);
        EXPECT_EQ(pad->buttonName(key.button), key.name);
        EXPECT_EQ(pad->defaultButtonAction(key.button), key.action);
    }
}

TEST_F(AxisBoardsTest, ButtonsEmitOnlyChangesAndIndexesOutsideTheRangeAreOnlyTraced)
{
    const Board board = component.addBoard(Kind::KeyPad);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    auto* pad = device<QJoystickAxisKeyPad>("AXISKEY0");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(board->sinks.keys(), QList<int>({ 1, 2, 5 }));
    QSignalSpy buttons(pad, SIGNAL(buttonStateChanged(QString, int, bool)));
    const auto down = [&](int button) {
        return FakeAxisComponent::deliver(board, axisboards::ButtonDown, [&](auto* s) { s->buttonDown(7, button); });
    };
    const auto up = [&](int button) {
        return FakeAxisComponent::deliver(board, axisboards::ButtonUp, [&](auto* s) { s->buttonUp(7, button); });
    };
    ASSERT_TRUE(up(3));
    ASSERT_TRUE(down(3));
    ASSERT_TRUE(down(3));
    ASSERT_TRUE(down(32));
    ASSERT_TRUE(down(-1));
    ASSERT_TRUE(up(3));
    ASSERT_TRUE(up(3));
    EXPECT_EQ(Signals(buttons), Signals({ { "AXISKEY0", 3, true }, { "AXISKEY0", 3, false } }));
    EXPECT_FALSE(pad->buttonState(3));
    EXPECT_FALSE(pad->buttonState(32));
    ASSERT_TRUE(FakeAxisComponent::deliver(board, axisboards::Error, [](auto* s) { s->error(7, 12, "cable"); }));
    const QStringList expected { "`AXIS key pad 1`: 7: Button 3 up", "`AXIS key pad 1`: 7: Button 3 down",
        "`AXIS key pad 1`: 7: Button 3 down", "`AXIS key pad 1`: 7: Button 32 down",
        "`AXIS key pad 1`: 7: Button -1 down", "`AXIS key pad 1`: 7: Button 3 up", "`AXIS key pad 1`: 7: Button 3 up",
        "`AXIS key pad 1`: Error 7: Code 12 cable" };
    EXPECT_EQ(log.lines.mid(log.lines.size() - expected.size()), expected);
}

TEST_F(AxisBoardsTest, JoystickMovesAreScaledAndEmitOnlyTheAxesThatChanged)
{
    options.values.insert("joystick.axis.enable", true);
    const Board board = component.addBoard(Kind::Joystick);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    auto* stick = device<QJoystickAxis>("AXISJOY0");
    ASSERT_NE(stick, nullptr);
    QSignalSpy axes(stick, SIGNAL(axisPositionChanged(QString, int, int)));
    QSignalSpy xy(stick, SIGNAL(xyPositionChanged(QString, int, int)));
    struct Move
    {
        int x, y, z;
        Signals axes;
        Signals xy;
    };
    const Move moves[] = {
        // Within the dead zone: nothing.
        { 100, -100, 50, {}, {} },
        // Z alone: its axis only.
        { 0, 0, 1000, { { "AXISJOY0", 2, 1000 } }, {} },
        // Y alone: axis 1, then the stick.
        { 0, -1000, 1000, { { "AXISJOY0", 1, -1000 } }, { { "AXISJOY0", 0, -1000 } } },
        { 1000, 1000, 0, { { "AXISJOY0", 0, 1000 }, { "AXISJOY0", 1, 1000 }, { "AXISJOY0", 2, 0 } },
            { { "AXISJOY0", 1000, 1000 } } },
        // The same again: nothing.
        { 1000, 1000, 0, {}, {} },
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << move.x << "," << move.y << "," << move.z);
        axes.clear();
        xy.clear();
        ASSERT_TRUE(FakeAxisComponent::deliver(
            board, axisboards::Move, [&](auto* s) { s->joystickMove(2, move.x, move.y, move.z); }));
        EXPECT_EQ(Signals(axes), move.axes);
        EXPECT_EQ(Signals(xy), move.xy);
    }
    EXPECT_EQ(stick->axisPosition(0), 1000);
    EXPECT_EQ(stick->axisPosition(2), 0);
    ASSERT_TRUE(FakeAxisComponent::deliver(board, axisboards::Status, [](auto* s) { s->statusChange(2, 0, 1); }));
    EXPECT_TRUE(log.lines.contains("`AXIS joystick 1`: Move 2: MOVE 1000,1000,0"));
    EXPECT_EQ(log.lines.last(), "`AXIS joystick 1`: 2status 0 -> 1");
}

TEST_F(AxisBoardsTest, TheJogDialScalesJogAndShuttleAndAStopAndStartDeliversEachEventOnce)
{
    const Board board = component.addBoard(Kind::JogDial);
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    auto* dial = device<QJoystickAxisJogDial>("AXISDIAL0");
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(board->sinks.keys(), QList<int>({ 1, 2, 3, 4, 5 }));
    QSignalSpy axes(dial, SIGNAL(axisPositionChanged(QString, int, int)));
    const auto shuttle = [&](int state) {
        return FakeAxisComponent::deliver(board, axisboards::Shuttle, [&](auto* s) { s->shuttleMove(0, state); });
    };
    const auto jog = [&](int state) {
        return FakeAxisComponent::deliver(board, axisboards::Jog, [&](auto* s) { s->jogMove(0, state); });
    };
    ASSERT_TRUE(shuttle(3));
    ASSERT_TRUE(shuttle(3));
    ASSERT_TRUE(shuttle(8));
    ASSERT_TRUE(shuttle(-3));
    ASSERT_TRUE(jog(-1));
    ASSERT_TRUE(jog(0));
    EXPECT_EQ(Signals(axes),
        Signals({ { "AXISDIAL0", 4, 300 }, { "AXISDIAL0", 4, 1000 }, { "AXISDIAL0", 4, -300 }, { "AXISDIAL0", 3, -1000 },
            { "AXISDIAL0", 3, 0 } }));
    EXPECT_TRUE(log.lines.contains("`AXIS jog dial 1`: Shuttle 0: MOVE 3"));
    EXPECT_TRUE(log.lines.contains("`AXIS jog dial 1`: Jog 0: MOVE -1"));

    // Stopped: every event dropped, the board stopped, the positions kept and nothing emitted.
    axes.clear();
    dial->stop();
    EXPECT_FALSE(dial->isStarted());
    EXPECT_TRUE(board->sinks.isEmpty());
    EXPECT_EQ(board->stops, 1);
    EXPECT_EQ(log.lines.last(), "`AXIS jog dial 1`: Joystick unplugged.");
    EXPECT_FALSE(shuttle(1));
    EXPECT_EQ(dial->axisPosition(4), -300);
    dial->stop();
    EXPECT_EQ(board->stops, 1) << "a stopped board is not stopped again";
    // Started again: each of the five events subscribed once more, each delivered once.
    dial->start();
    dial->start();
    EXPECT_EQ(board->starts, 2);
    EXPECT_EQ(board->subscribeCalls, 10);
    QSignalSpy buttons(dial, SIGNAL(buttonStateChanged(QString, int, bool)));
    ASSERT_TRUE(shuttle(1));
    ASSERT_TRUE(FakeAxisComponent::deliver(board, axisboards::ButtonDown, [](auto* s) { s->buttonDown(0, 1); }));
    EXPECT_EQ(Signals(axes), Signals({ { "AXISDIAL0", 4, 100 } }));
    EXPECT_EQ(Signals(buttons), Signals({ { "AXISDIAL0", 1, true } }));
    EXPECT_TRUE(failedAssertions.isEmpty()) << failedAssertions.join('\n').toStdString();
}

TEST_F(AxisBoardsTest, ARefusedSubscriptionIsReportedAndTheBoardCountsAsStarted)
{
    const Board board = component.addBoard(Kind::KeyPad);
    board->refuseSubscriptions = true;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    auto* pad = device<QJoystickAxisKeyPad>("AXISKEY0");
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isStarted());
    EXPECT_EQ(failedAssertions.size(), 3);
    EXPECT_TRUE(failedAssertions.value(0).contains("result == 0")) << failedAssertions.join('\n').toStdString();
    // Nothing was subscribed, so the stop has nothing to drop and reports nothing.
    pad->stop();
    EXPECT_EQ(failedAssertions.size(), 3);
    EXPECT_EQ(board->stops, 1);
}
