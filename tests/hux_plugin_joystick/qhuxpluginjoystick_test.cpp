// PC joysticks over SDL2's virtual joysticks: the plug check adds and removes them, the poll scales
// through the real joystick manager and emits only changes, in axis order and then X/Y, then buttons.
#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/messagecenterinterface.h"
#include "qhuxpluginjoystick.h"
#include "qjoystickconfigview.h"
#include "qjoystickpc.h"
#include "services/qactionmanager.h"
#include "services/qjoystickmanager.h"
#include "services/qviewmanager.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <SDL.h>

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

class PadHux : public FakeHux
{
public:
    MessageCenterInterface* message() override { return &messages; }
    Messages messages;
};

// The local device "hux", keeping the configuration items registered on it.
class RecordingDevice : public FakeDevice
{
public:
    using FakeDevice::FakeDevice;
    void addConfigItem(const QString& view, const QString& object, const QString& title, const QString& icon,
        const QString& group) override
    {
        items << QStringList { view, object, title, icon, group };
    }
    QList<QStringList> items;
};

class LocalDevice : public FakeDeviceManager
{
public:
    LocalDevice() { hux.reset(new RecordingDevice(this, QStringLiteral("hux"))); }
    bool device(const QString& deviceId, IfDeviceInfo** out) override
    {
        if (deviceId != QLatin1String("hux") || !out)
            return false;
        *out = hux.get();
        (*out)->addRef();
        return true;
    }
    QIfPtr<RecordingDevice> hux;
};

// One virtual controller of SDL's: axes, buttons; the test holds it open to move it.
class VirtualPad
{
public:
    VirtualPad(int axes, int buttons)
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, 0);
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~VirtualPad() { unplug(); }
    void move(int axis, int value) { SDL_JoystickSetVirtualAxis(joystick, axis, Sint16(value)); }
    void press(int button, bool down) { SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0); }
    void unplug()
    {
        if (!joystick)
            return;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickUpdate();
    }
    QString productName() const { return QString::fromUtf8(SDL_JoystickName(joystick)).left(31); }
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

class PcJoystickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    }

    QTemporaryDir home;
    QSettingsManager settings;
    QActionManager actions;
    Options options;
    Log log;
    PadHux hux;
    QJoystickManager manager;
    QHuxPluginJoystick plugin;
};

TEST_F(PcJoystickTest, WithoutControllersNothingIsAddedAndThreeNumbersAreProbed)
{
    ASSERT_EQ(SDL_NumJoysticks(), 0);
    EXPECT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(plugin.objectName(), "Joystick");
    EXPECT_EQ(plugin.maxCount(), 3);
    EXPECT_EQ(plugin.checkTimer()->interval(), 2000);
    EXPECT_TRUE(plugin.checkTimer()->isActive());
    plugin.checkJoysticks();
    EXPECT_TRUE(manager.joystickIds().isEmpty());
    EXPECT_TRUE(hux.messages.shown.isEmpty());
}

TEST_F(PcJoystickTest, TheConfigurationViewIsRegisteredAndListedUnderTheLocalDevice)
{
    QViewManager views;
    FakeApp app;
    LocalDevice devices;
    app.setDevices(&devices);
    hux.viewManager = &views;
    hux.coreApp = &app;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_TRUE(views.hasFactory("JoystickConfigView"));
    EXPECT_EQ(views.viewText("JoystickConfigView"), "Joysticks & controllers");
    EXPECT_EQ(views.viewIcon("JoystickConfigView"), "controller");
    ASSERT_EQ(devices.hux->items.size(), 1);
    EXPECT_EQ(devices.hux->items[0],
        QStringList({ "JoystickConfigView", QString(), "Joysticks & controllers", "controller", QString() }));
    // The factory makes the view, which takes the settings objects it is handed and keeps neither
    // (a kept one would show as a leak).
    std::unique_ptr<QWidget> view(views.createView(nullptr, "JoystickConfigView", settings.localSettings("joy"),
        settings.globalSettings("joy"), QContextData()));
    EXPECT_NE(qobject_cast<QJoystickConfigView*>(view.get()), nullptr);
}

TEST_F(PcJoystickTest, APluggedControllerIsAddedAndAPulledOneRemoved)
{
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    VirtualPad pad(3, 4);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    const QString product = pad.productName();
    plugin.checkJoysticks();
    ASSERT_EQ(manager.joystickIds(), QStringList({ "PCJOY0" }));
    auto* device = dynamic_cast<QJoystickPc*>(manager.joystick("PCJOY0"));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isOpened());
    EXPECT_EQ(device->name(), "Joystick1 " + product);
    EXPECT_EQ(hux.messages.shown, QStringList({ "'Joystick1 " + product + "' plugged in." }));
    EXPECT_TRUE(log.lines.contains("`Joystick1 " + product + "`: Joystick plugged in."));
    EXPECT_EQ(device->pollTimer()->interval(), 200);
    // Z without R, U, V.
    EXPECT_TRUE(device->hasAxis(0));
    EXPECT_TRUE(device->hasAxis(2));
    EXPECT_FALSE(device->hasAxis(3));
    EXPECT_FALSE(device->hasAxis(5));
    EXPECT_TRUE(device->hasAxis(6));
    EXPECT_EQ(device->axisPosition(6), 0);
    EXPECT_EQ(device->buttonCount(), 4);
    EXPECT_EQ(device->buttonName(0), "Button 1");
    EXPECT_EQ(device->defaultButtonAction(0), "PtzPreset.recall.0");
    EXPECT_EQ(device->defaultAxisAction(2), "JoyPtzZoom");
    EXPECT_EQ(device->defaultAxisAction(1), QString());
    EXPECT_EQ(device->axisName(3), "R axis");
    EXPECT_EQ(device->axisName(9), "Unknown axis");

    pad.unplug();
    // A read fails silently until the next check.
    EXPECT_FALSE(device->updateState());
    plugin.checkJoysticks();
    EXPECT_TRUE(manager.joystickIds().isEmpty());
    EXPECT_TRUE(log.lines.contains("`Joystick1 " + product + "`: Joystick unplugged."));
    EXPECT_EQ(hux.messages.shown.last(), "'Joystick1 " + product + "' removed.");
}

TEST_F(PcJoystickTest, ControllersPresentAtStartAreAddedSilentlyAndZeroDisables)
{
    VirtualPad pad(2, 2);
    ASSERT_GE(pad.index, 0);
    {
        options.values["joystick.maxCount"] = 0;
        QHuxPluginJoystick disabled;
        ASSERT_TRUE(disabled.initialize(QString(), &hux));
        disabled.checkJoysticks();
        EXPECT_TRUE(manager.joystickIds().isEmpty());
        disabled.exit();
    }
    options.values["joystick.maxCount"] = 3;
    options.values["joystick.checkFrequency"] = 500;
    options.values["joystick.pollingFrequency"] = 50;
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    EXPECT_EQ(plugin.checkTimer()->interval(), 500);
    ASSERT_EQ(manager.joystickIds(), QStringList({ "PCJOY0" }));
    EXPECT_TRUE(hux.messages.shown.isEmpty());
    EXPECT_EQ(dynamic_cast<QJoystickPc*>(manager.joystick("PCJOY0"))->pollTimer()->interval(), 50);
}

TEST_F(PcJoystickTest, OnlyChangesAreEmittedAxesFirstThenTheStickThenButtons)
{
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    VirtualPad pad(3, 2);
    ASSERT_GE(pad.index, 0);
    plugin.checkJoysticks();
    auto* device = dynamic_cast<QJoystickPc*>(manager.joystick("PCJOY0"));
    ASSERT_NE(device, nullptr);
    QStringList order;
    QObject::connect(device, &QJoystickPc::axisPositionChanged,
        [&](const QString&, int axis, int position) { order << QStringLiteral("axis %1 %2").arg(axis).arg(position); });
    QObject::connect(device, &QJoystickPc::xyPositionChanged,
        [&](const QString&, int x, int y) { order << QStringLiteral("xy %1 %2").arg(x).arg(y); });
    QObject::connect(device, &QJoystickPc::buttonStateChanged,
        [&](const QString&, int button, bool down) { order << QStringLiteral("button %1 %2").arg(button).arg(down); });

    // A still stick emits nothing.
    EXPECT_TRUE(device->updateState());
    EXPECT_TRUE(order.isEmpty());
    // Z alone: one axis signal, no stick signal.
    pad.move(2, 32767);
    EXPECT_TRUE(device->updateState());
    EXPECT_EQ(order, QStringList({ "axis 2 1000" }));
    order.clear();
    // X: its axis signal, then the stick with both values; then the buttons.
    pad.move(0, -32768);
    pad.press(1, true);
    EXPECT_TRUE(device->updateState());
    EXPECT_EQ(order, QStringList({ "axis 0 -1000", "xy -1000 0", "button 1 1" }));
    order.clear();
    EXPECT_TRUE(device->updateState());
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(device->axisPosition(0), -1000);
    EXPECT_TRUE(device->buttonState(1));
    // Within the dead zone: back to 0.
    pad.move(0, 1000);
    pad.press(1, false);
    EXPECT_TRUE(device->updateState());
    EXPECT_EQ(order, QStringList({ "axis 0 0", "xy 0 0", "button 1 0" }));

    // The manager passes what the device emits on.
    QSignalSpy passed(&manager, SIGNAL(joystickAxisPositionChanged(QString, int, int)));
    pad.move(2, -32768);
    EXPECT_TRUE(device->updateState());
    ASSERT_EQ(passed.count(), 1);
    EXPECT_EQ(passed[0][1].toInt(), 2);
    EXPECT_EQ(passed[0][2].toInt(), -1000);

    // A stop clears what was read and emits nothing.
    order.clear();
    device->stop();
    EXPECT_EQ(device->axisPosition(2), 0);
    EXPECT_FALSE(device->isOpened());
    EXPECT_TRUE(order.isEmpty());
}

} // namespace
