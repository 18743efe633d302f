#include "services/qjoystickmanager.h"

#include "assertcapture.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "interfaces/messagecenterinterface.h"
#include "services/qactionmanager.h"
#include "services/qapplog.h"
#include "qgenericactionfactory.h"
#include "services/qmessagecenter.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>

namespace {

// A device whose signals the test fires; counts starts and stops.
class FakeJoystick : public QObject, public JoystickInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickInterface)

public:
    explicit FakeJoystick(const QString& id, int* alive = nullptr) : m_id(id), m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~FakeJoystick() override
    {
        if (m_alive)
            --*m_alive;
    }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    QString id() const override { return m_id; }
    QString name() const override { return QStringLiteral("Pad ") + m_id; }
    int axisCount() const override { return 6; }
    bool hasAxis(int) const override { return true; }
    QString axisName(int axis) const override { return QStringLiteral("Axis %1").arg(axis); }
    int axisPosition(int) const override { return 0; }
    int buttonCount() const override { return 32; }
    QString buttonName(int button) const override { return QStringLiteral("Button %1").arg(button + 1); }
    bool buttonState(int) const override { return false; }
    QString defaultXyAction() const override { return QStringLiteral("JoyPtzMove"); }
    QString defaultAxisAction(int axis) const override { return axis < 2 ? QString() : QStringLiteral("JoyPtzZoom"); }
    QString defaultButtonAction(int button) const override { return QStringLiteral("Press.%1").arg(button); }
    int starts = 0;
    int stops = 0;

signals:
    void xyPositionChanged(const QString& id, int x, int y);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);

private:
    QString m_id;
    int* m_alive;
};

QStringList g_calls;

class ZoomAction : public QAction, public JoystickActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickActionInterface)

public:
    ZoomAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent) : QAction(name, parent) { }
    void setPosition(int position) override { g_calls << QStringLiteral("%1 %2").arg(text()).arg(position); }
};

class MoveAction : public QAction, public JoystickXyActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickXyActionInterface)

public:
    MoveAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent) : QAction(name, parent) { }
    void setPosition(int x, int y) override { g_calls << QStringLiteral("%1 %2 %3").arg(text()).arg(x).arg(y); }
};

class PlainAction : public QAction
{
public:
    PlainAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent) : QAction(name, parent)
    {
        connect(this, &QAction::triggered, this, [this] { g_calls << QStringLiteral("triggered ") + text(); });
    }
};

class CheckAction : public PlainAction
{
public:
    CheckAction(HuxInterface* app, const QString& name, const QContextData& c, QObject* parent)
        : PlainAction(app, name, c, parent)
    {
        setCheckable(true);
        if (name.endsWith(QLatin1String(".hold")))
            setProperty("uncheckAfterRelease", true);
    }
};

class RecordingCenter : public MessageCenterInterface
{
public:
    void show(const QString& message) override { messages << message; }
    void show(const QString& message, const QString&, bool) override { messages << message; }
    void show(const QString& message, QAction*, bool) override { messages << message; }
    int messageCount() override { return messages.size(); }
    QStringList messages;
};

class JoyHux : public FakeHux
{
public:
    MessageCenterInterface* message() override { return center; }
    MessageCenterInterface* center = nullptr;
};

class JoystickManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        settings.init(home.settingsPath());
        actions.init();
        hux.settingsManager = &settings;
        hux.actionManager = &actions;
        hux.center = &center;
        actions.addFactory("JoyPtzMove", QString(), "Move", "", new QGenericActionFactory<MoveAction>(&hux));
        actions.addFactory("JoyPtzZoom", QString(), "Zoom", "", new QGenericActionFactory<ZoomAction>(&hux));
        actions.addFactory("Press", QString(), "Press", "", new QGenericActionFactory<PlainAction>(&hux));
        actions.addFactory("Check", QString(), "Check", "", new QGenericActionFactory<CheckAction>(&hux));
        manager.init(&hux);
    }
    FakeJoystick* add(const QString& id)
    {
        auto* pad = new FakeJoystick(id, &alive);
        EXPECT_TRUE(manager.addJoystick(pad, true));
        return pad;
    }
    QVariant stored(const QString& id, const QString& key)
    {
        QSettingsLocal local(QStringLiteral("joystickManager.") + id);
        return local.value(key);
    }

    GuiTestHome home;
    QSettingsManager settings;
    QActionManager actions;
    RecordingCenter center;
    JoyHux hux;
    int alive = 0;
    QJoystickManager manager;
};

} // namespace

TEST_F(JoystickManagerTest, AxisValueTable)
{
    const QString id = QStringLiteral("pad");
    add(id);
    struct Case
    {
        const char* name;
        int deadZone, scale, resolution;
        bool invert;
        int value, min, max, expected;
    };
    const Case cases[] = {
        { "centre", 5, 10, 10, false, 32767, 0, 65535, 0 },
        { "top", 5, 10, 10, false, 65535, 0, 65535, 1000 },
        { "bottom", 5, 10, 10, false, 0, 0, 65535, -1000 },
        { "inside dead zone 10", 10, 10, 10, false, 32767 + 6553, 0, 65535, 0 },
        { "inside dead zone 10 low", 10, 10, 10, false, 32767 - 6553, 0, 65535, 0 },
        { "beyond dead zone 10", 10, 10, 10, false, 65535, 0, 65535, 1000 },
        // 74 % of the upper half after the dead band is 740; resolution 4 steps by 250.
        { "resolution 4", 0, 10, 4, false, 32767 + 24248, 0, 65535, 500 },
        { "resolution 1", 0, 10, 1, false, 32767 + 24248, 0, 65535, 0 },
        { "resolution 1 full", 0, 10, 1, false, 65535, 0, 65535, 1000 },
        { "scale 20 clamps", 0, 20, 100, false, 32767 + 19661, 0, 65535, 1000 },
        { "scale 20 doubles", 0, 20, 100, false, 32767 + 9830, 0, 65535, 590 },
        { "inverted", 5, 10, 10, true, 65535, 0, 65535, -1000 },
        { "max not above min", 5, 10, 10, false, 5, 10, 10, 0 },
        // Wide evdev ranges: range * dz * 10 and (value - hi) * 1000 would overflow int.
        { "wide range top", 5, 10, 10, false, 2147483647, -2147483647, 2147483647, 1000 },
        { "wide range low", 5, 10, 10, false, -2147483647, -2147483647, 2147483647, -1000 },
        { "wide range just below half", 0, 10, 10, false, 1073741823, -2147483647, 2147483647, 400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setDeadZone(id, 2, c.deadZone);
        manager.setScale(id, 2, c.scale);
        manager.setResolution(id, 2, c.resolution);
        manager.setInvert(id, 2, c.invert);
        EXPECT_EQ(manager.axisValue(id, 2, c.value, c.min, c.max), c.expected);
    }
    EXPECT_EQ(manager.axisValue(QStringLiteral("unknown"), 2, 65535, 0, 65535), 0);
}

TEST_F(JoystickManagerTest, SettingsAreClampedSavedAndLoadedBack)
{
    const QString id = QStringLiteral("pad");
    add(id);
    EXPECT_EQ(manager.xyAction(id), QStringLiteral("JoyPtzMove")) << "the device's defaults";
    EXPECT_EQ(manager.axisAction(id, 0), QString());
    EXPECT_EQ(manager.axisAction(id, 3), QStringLiteral("JoyPtzZoom"));
    EXPECT_EQ(manager.buttonAction(id, 7), QStringLiteral("Press.7"));

    ASSERT_TRUE(manager.setDeadZone(id, 3, 150));
    EXPECT_EQ(manager.deadZone(id, 3), 100);
    ASSERT_TRUE(manager.setDeadZone(id, 4, 0));
    EXPECT_EQ(manager.deadZone(id, 4), 0);
    ASSERT_TRUE(manager.setScale(id, 3, 0));
    EXPECT_EQ(manager.scale(id, 3), 1);
    ASSERT_TRUE(manager.setResolution(id, 3, 500));
    EXPECT_EQ(manager.resolution(id, 3), 100);
    ASSERT_TRUE(manager.setInvert(id, 5, true));
    EXPECT_EQ(stored(id, "axis3.deadZone").toInt(), 100);
    EXPECT_EQ(stored(id, "axis3.scale").toInt(), 1);
    EXPECT_EQ(stored(id, "axis5.invert").toBool(), true);
    EXPECT_EQ(stored(id, "axis0.resolution").toInt(), 10);
    EXPECT_EQ(stored(id, "button31").toString(), QStringLiteral("Press.31"));

    EXPECT_FALSE(manager.setDeadZone(id, 6, 5));
    EXPECT_FALSE(manager.setButtonAction(id, 32, "Press.1"));
    EXPECT_FALSE(manager.setScale(QStringLiteral("nobody"), 2, 5));
    EXPECT_EQ(manager.deadZone(QStringLiteral("nobody"), 2), 5);
    EXPECT_FALSE(manager.setAxisAction(id, 2, QStringLiteral("Press.1"))) << "not an axis action";
    EXPECT_FALSE(manager.setXyAction(id, QStringLiteral("JoyPtzZoom"))) << "not an XY action";
    EXPECT_FALSE(manager.setButtonAction(id, 2, QStringLiteral("NoSuchAction")));
    EXPECT_EQ(manager.buttonAction(id, 2), QStringLiteral("Press.2")) << "a failed binding keeps the old one";
    ASSERT_TRUE(manager.setButtonAction(id, 2, QString()));
    EXPECT_EQ(stored(id, "button2").toString(), QString());

    // A second manager reads the same settings back.
    QJoystickManager again;
    again.init(&hux);
    ASSERT_TRUE(again.addJoystick(new FakeJoystick(id), false));
    EXPECT_EQ(again.deadZone(id, 3), 100);
    EXPECT_EQ(again.scale(id, 3), 1);
    EXPECT_TRUE(again.invert(id, 5));
    EXPECT_EQ(again.buttonAction(id, 2), QString());
    EXPECT_EQ(again.buttonAction(id, 3), QStringLiteral("Press.3"));
}

TEST_F(JoystickManagerTest, PositionsReachTheActionsOnlyWhileRunning)
{
    const QString id = QStringLiteral("pad");
    FakeJoystick* pad = add(id);
    ASSERT_TRUE(manager.setButtonAction(id, 0, QStringLiteral("Check.toggle")));
    ASSERT_TRUE(manager.setButtonAction(id, 1, QStringLiteral("Check.hold")));
    QSignalSpy axes(&manager, &QJoystickManager::joystickAxisPositionChanged);
    QSignalSpy buttons(&manager, &QJoystickManager::joystickButtonStateChanged);

    emit pad->xyPositionChanged(id, 100, 200);
    emit pad->buttonStateChanged(id, 2, true);
    EXPECT_TRUE(g_calls.isEmpty()) << "ignored while disconnected";
    EXPECT_EQ(buttons.count(), 0);

    manager.startAll();
    EXPECT_EQ(pad->starts, 1);
    emit pad->xyPositionChanged(id, 100, -200);
    emit pad->axisPositionChanged(id, 1, 300);
    emit pad->axisPositionChanged(id, 3, 400);
    emit pad->buttonStateChanged(id, 2, true);
    emit pad->buttonStateChanged(id, 2, false);
    emit pad->buttonStateChanged(id, 40, true);
    emit pad->axisPositionChanged(QStringLiteral("other"), 3, 1);
    EXPECT_EQ(g_calls, QStringList({ "JoyPtzMove 100 -200", "JoyPtzZoom 400", "triggered Press.2" }));
    ASSERT_EQ(axes.count(), 1) << "axis 1 belongs to the stick";
    EXPECT_EQ(axes.at(0), QVariantList({ id, 3, 400 }));
    EXPECT_EQ(buttons.count(), 2);

    // The three button modes: toggle on press, held, trigger (above).
    QList<QAction*> bound;
    for (QAction* a : manager.findChildren<QAction*>())
        if (a->text() == QLatin1String("Check.toggle") || a->text() == QLatin1String("Check.hold"))
            bound << a;
    ASSERT_EQ(bound.size(), 2);
    QAction* toggling = bound[0]->text() == QLatin1String("Check.toggle") ? bound[0] : bound[1];
    QAction* holding = toggling == bound[0] ? bound[1] : bound[0];
    emit pad->buttonStateChanged(id, 0, true);
    EXPECT_TRUE(toggling->isChecked());
    emit pad->buttonStateChanged(id, 0, false);
    EXPECT_TRUE(toggling->isChecked());
    emit pad->buttonStateChanged(id, 0, true);
    EXPECT_FALSE(toggling->isChecked());
    emit pad->buttonStateChanged(id, 1, true);
    EXPECT_TRUE(holding->isChecked());
    emit pad->buttonStateChanged(id, 1, false);
    EXPECT_FALSE(holding->isChecked());

    manager.stopAll();
    EXPECT_EQ(pad->stops, 1);
    g_calls.clear();
    emit pad->axisPositionChanged(id, 3, 1);
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST_F(JoystickManagerTest, DevicesAreAnnouncedWhileRunningAndRemovedAtStop)
{
    QSignalSpy added(&manager, &QJoystickManager::joystickAdded);
    QSignalSpy deleted(&manager, &QJoystickManager::joystickDelete);
    FakeJoystick* quiet = add(QStringLiteral("b"));
    EXPECT_TRUE(center.messages.isEmpty()) << "no message while disconnected";
    EXPECT_EQ(quiet->starts, 0);
    manager.startAll();
    FakeJoystick* loud = add(QStringLiteral("a"));
    EXPECT_EQ(loud->starts, 1);
    EXPECT_EQ(center.messages, QStringList({ "'Pad a' plugged in." }));
    EXPECT_EQ(manager.joystickIds(), QStringList({ "a", "b" }));
    EXPECT_EQ(added.count(), 2);

    auto* twin = new FakeJoystick(QStringLiteral("a"));
    EXPECT_FALSE(manager.addJoystick(twin, true));
    delete twin;
    EXPECT_EQ(manager.joystick(QStringLiteral("a")), loud);
    EXPECT_FALSE(manager.addJoystick(nullptr, true));

    QPointer<QAction> move = manager.findChild<MoveAction*>();
    ASSERT_TRUE(move);
    EXPECT_TRUE(manager.removeJoystick(QStringLiteral("b"), false));
    EXPECT_FALSE(manager.removeJoystick(QStringLiteral("b"), false));
    EXPECT_EQ(center.messages.size(), 1);
    manager.stop();
    EXPECT_EQ(center.messages.last(), QStringLiteral("'Pad a' removed."));
    EXPECT_EQ(deleted.count(), 2);
    EXPECT_EQ(alive, 0) << "the devices are deleted";
    EXPECT_FALSE(move) << "and their actions";
}

TEST(JoystickManagerRoad, MessageCentreShowsThePluggedInDevice)
{
    GuiTestHome home;
    QSettingsManager settings;
    settings.init(home.settingsPath());
    JoyHux hux;
    hux.settingsManager = &settings;
    QMessageCenter center(&hux);
    hux.center = &center;
    QJoystickManager manager;
    manager.init(&hux);
    manager.startAll();
    ASSERT_TRUE(manager.addJoystick(new FakeJoystick(QStringLiteral("usb-1")), true));
    EXPECT_EQ(center.messageCount(), 1);
    EXPECT_TRUE(center.currentMessage().endsWith(QStringLiteral("'Pad usb-1' plugged in.")))
        << qPrintable(center.currentMessage());
    manager.stop();
}

#include "qjoystickmanager_test.moc"
