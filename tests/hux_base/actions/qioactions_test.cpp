// Input, output, zone and sensor actions over the engine's own runtime objects, which a test provider
// feeds as an I/O board or an alarm panel would and which records the commands that reach it.
#include "actions/qalarmsystemactions.h"
#include "actions/qioactions.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "interfaces/apploginterface.h"
#include "assertcapture.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakenameddevices.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "channels/qalarmsystemsensor.h"
#include "channels/qalarmsystemzone.h"
#include "channels/qchannelinfo.h"
#include "qcmdutils.h"
#include "objects/qcoreobjectmanager.h"
#include "channels/qinput.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "channels/qoutput.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kInput = QStringLiteral("input..live..0..board..1");
const QString kOutput = QStringLiteral("output..live..0..board..2");
const QString kZone = QStringLiteral("zone..live..0..panel..4");
const QString kSensor = QStringLiteral("sensor..live..0..panel..7");

// Records "name state badge" of every icon asked for.
class Icons : public QObject, public IconManagerInterface
{
    Q_OBJECT
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString& object, const QString&) override { emit iconChanged(object); }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString& object) override { return object; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        asked << QString("%1 %2 %3").arg(name).arg(state).arg(overlay);
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QString last() const { return asked.isEmpty() ? QString() : asked.last(); }
    QStringList take()
    {
        QStringList out = asked;
        asked.clear();
        return out;
    }

signals:
    void iconChanged(const QString& object);

public:
    QStringList asked;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class IoHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IconManagerInterface* icons() override { return &iconManager; }
    IfApp* coreApp = nullptr;
    Icons iconManager;
};

class IoActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
        registerType<QInput>("input");
        registerType<QOutput>("output");
        registerType<QAlarmSystemZone>("zone");
        registerType<QAlarmSystemSensor>("sensor");
        devices.nameChannel("board", "input", 1, "Door contact");
        devices.nameChannel("board", "output", 2, "Siren");
        devices.nameChannel("panel", "zone", 4, "Hall <east>");
        devices.nameChannel("panel", "sensor", 7, "Room");
        hux.coreApp = &app;
        hux.appLog = &log;
    }
    void TearDown() override { messages.exit(); }
    template <class T> void registerType(const char* type)
    {
        ASSERT_TRUE(registry.registerObject(type, QIfPtr<IfObjectFactory>(new QObjectFactory<T>(&app)).get()));
    }
    template <class T, class I> QIfPtr<T> object(const QString& name)
    {
        I* found = nullptr;
        if (!registry.object(name, &found) || !found)
            return {};
        return QIfPtr<T>::adopt(static_cast<T*>(found));
    }
    // A provider on the test's thread, answering every command with the status given.
    std::unique_ptr<FakeIoProvider> provide(const QString& name, int answer = IfCmdBase::Success)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(name).device);
        EXPECT_TRUE(provider->bind(&registry, name));
        mainThread.runPending();
        providerQueue.waitIdle();
        provider->setAnswer(answer);
        provider->clear();
        return provider;
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    FakeNamedDevices devices;
    QFakeThreadQueue providerQueue;
    Log log;
    IoHux hux;
};

} // namespace

TEST_F(IoActionsTest, AnInputBlinksWhileActiveAndIsCommittedOnlyOnceInactive)
{
    const QIfPtr<QInput> input = object<QInput, IfInput>(kInput);
    ASSERT_TRUE(input);
    QInputAction action(&hux, kInput, {}, nullptr);
    EXPECT_FALSE(action.isEnabled()) << "no provider: not connected";
    EXPECT_EQ(hux.iconManager.last(), kInput + " 0 1");
    EXPECT_EQ(action.text(), "Door contact");

    std::unique_ptr<FakeIoProvider> provider = provide(kInput);
    EXPECT_TRUE(action.isEnabled());
    hux.iconManager.take();
    struct Step
    {
        const char* what;
        std::function<void()> run;
        const char* icon; // the last icon asked, "" for none
        bool blinking;
    };
    const Step steps[] = {
        { "active", [&] { input->setInputState(true); }, " 1 0", true },
        { "blink to off", [&] { action.onTimer(); }, " 2 0", true },
        { "blink to on", [&] { action.onTimer(); }, " 1 0", true },
        { "a trigger while active does nothing", [&] { action.trigger(); }, "", true },
        { "inactive, not committed", [&] { input->setInputState(false); }, " 0 1", true },
        { "the timer notices and stops", [&] { action.onTimer(); }, "", false },
        { "committed by the trigger", [&] { action.trigger(); }, " 2 0", false },
        { "a second trigger does nothing", [&] { action.trigger(); }, "", false },
        { "the icon manager's change of this icon", [&] { hux.iconManager.setIconAlias(kInput, "bell"); }, " 2 0",
            false },
        { "another icon's change", [&] { hux.iconManager.setIconAlias("input..live..0..board..9", "bell"); }, "",
            false },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        const QStringList asked = hux.iconManager.take();
        if (*s.icon)
            EXPECT_EQ(asked.isEmpty() ? QString() : asked.last(), kInput + s.icon) << asked.join(", ").toStdString();
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
        EXPECT_EQ(action.isBlinking(), s.blinking);
    }
    EXPECT_TRUE(input->isCommitted());

    // The board goes away: disabled with the badge; back again: the state icon.
    ASSERT_TRUE(provider->unbind());
    mainThread.runPending();
    providerQueue.waitIdle();
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(hux.iconManager.last(), kInput + " 0 1");
    provider = provide(kInput);
    EXPECT_TRUE(action.isEnabled());
}

TEST_F(IoActionsTest, AnOutputIsSwitchedByCommandAndItsIconFollowsOnlyTheReport)
{
    const QIfPtr<QOutput> output = object<QOutput, IfOutput>(kOutput);
    ASSERT_TRUE(output);
    std::unique_ptr<FakeIoProvider> provider = provide(kOutput);
    QOutputAction action(&hux, kOutput, {}, nullptr);
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(action.text(), "Siren");
    EXPECT_EQ(hux.iconManager.last(), kOutput + " 2 0");
    hux.iconManager.take();

    action.trigger();
    providerQueue.waitIdle();
    QList<QIfPtr<IfSetOutput>> sent = provider->receivedOf<IfSetOutput>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first()->req().on);
    EXPECT_TRUE(hux.iconManager.take().isEmpty()) << "nothing until the output reports";
    // The wait's one log line names the result by its status text, not by its number.
    EXPECT_EQ(log.lines.filter("Command 'SetOutput', result code is "),
              QStringList { "Command 'SetOutput', result code is " + QCmdUtils::statusText(IfCmdBase::Success) + " " })
        << log.lines.join('\n').toStdString();
    output->setOutputState(true);
    EXPECT_EQ(hux.iconManager.last(), kOutput + " 1 0");

    provider->clear();
    action.trigger();
    providerQueue.waitIdle();
    sent = provider->receivedOf<IfSetOutput>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent.first()->req().on) << "an output that is on is switched off";

    // Unknown objects: disabled, and a trigger sends nothing.
    QOutputAction unknown(&hux, "nosuch..live..0..board..2", {}, nullptr);
    EXPECT_FALSE(unknown.isEnabled());
}

TEST_F(IoActionsTest, ZoneIconsFollowArmingAndAlarmAndBlinkOnTheGenericIcon)
{
    const QIfPtr<QAlarmSystemZone> zone = object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
    ASSERT_TRUE(zone);
    std::unique_ptr<FakeIoProvider> provider = provide(kZone);
    QAlarmSystemZoneAction action(&hux, kZone, {}, nullptr);
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(action.text(), "Hall <east>");
    struct Case
    {
        int arm;
        int alarm;
        const char* icon;
        bool blinking;
    };
    const Case cases[] = {
        { 0, 0, " 0 0", false }, { 1, 0, " 1 0", false }, { 2, 0, " 1 0", false }, { 3, 0, " 0 0", false },
        { 0, 1, " 0 1", false }, { 0, 2, " 0 3", false }, { 1, 3, " 1 4", true }, { 0, 4, " 0 4", true },
        { 0, 5, " 0 1", false }, { 0, 6, " 0 1", false }, { 0, 7, " 0 0", false }, { 1, 9, " 1 0", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("arm %1 alarm %2").arg(c.arm).arg(c.alarm).toStdString());
        zone->setZoneState(c.arm);
        zone->setAlarmState(c.alarm);
        EXPECT_EQ(hux.iconManager.last(), kZone + c.icon);
        EXPECT_EQ(action.isBlinking(), c.blinking);
    }
    zone->setAlarmState(3);
    hux.iconManager.take();
    action.changeIcon();
    action.changeIcon();
    action.changeIcon();
    EXPECT_EQ(hux.iconManager.take(), QStringList({ "zone 1 4", "zone 0 4", "zone 1 4" })) << "state 1 first";
    // The tip is rich text: the panel's and the configuration's texts are escaped in it.
    EXPECT_EQ(action.toolTip(),
        "<p style='white-space:pre' align=center>Hall &lt;east&gt;<br><b>" + zone->alarmStateText().toHtmlEscaped()
            + "</b><br><i>" + zone->zoneStateText().toHtmlEscaped() + "</i></p>");
    EXPECT_TRUE(qobject_cast<ActionWithMenuInterface*>(&action));
    EXPECT_NE(action.qt_metacast("ActionWithMenuInterface"), nullptr);
}

TEST_F(IoActionsTest, ZoneMenuEntriesFollowCapabilitiesAndStateAndSendTheirCommands)
{
    const QIfPtr<QAlarmSystemZone> zone = object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
    std::unique_ptr<FakeIoProvider> provider = provide(kZone);
    QAlarmSystemZoneAction action(&hux, kZone, {}, nullptr);
    QStringList ran;
    action.setCommandRunner([&](IfCmd* cmd) {
        ran << (cmd ? QString::fromLatin1(cmd->name()) : QString("null"));
        return cmd != nullptr;
    });
    auto visible = [&] {
        QStringList names;
        for (QAction* entry : action.menuActions())
            if (entry->isVisible())
                names << entry->text() + (entry->isChecked() ? "*" : "");
        return names;
    };
    struct Case
    {
        int flags;
        int arm;
        int alarm;
        QStringList entries;
    };
    const Case cases[] = {
        { 15, 0, 0, { "Arm zone", "Force arm zone", "Block alarms" } },
        { 15, 3, 0, { "Disarm zone", "Block alarms" } }, // exit delay: disarmed icon, armed menu
        { 15, 1, 3, { "Disarm zone", "Commit alarm", "Clear alarm", "Block alarms" } },
        { 15, 0, 4, { "Arm zone", "Force arm zone", "Commit alarm", "Clear alarm", "Block alarms" } },
        { 15, 0, 5, { "Arm zone", "Force arm zone", "Clear alarm", "Block alarms" } },
        { 15, 0, 6, { "Arm zone", "Force arm zone", "Clear alarm", "Block alarms" } },
        { 15, 0, 1, { "Arm zone", "Force arm zone", "Block alarms*" } },
        { 11, 0, 3, { "Arm zone", "Force arm zone", "Clear alarm", "Block alarms" } }, // no commit bit
        { 0, 1, 3, {} },
        { 1, 0, 2, { "Block alarms" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("flags %1 arm %2 alarm %3").arg(c.flags).arg(c.arm).arg(c.alarm).toStdString());
        zone->setFlags(c.flags);
        zone->setZoneState(c.arm);
        zone->setAlarmState(c.alarm);
        EXPECT_EQ(visible(), c.entries);
    }

    zone->setFlags(15);
    zone->setZoneState(0);
    zone->setAlarmState(3);
    action.menuActions();
    using E = QAlarmSystemZoneAction;
    action.onMenuTriggered(action.entry(E::Arm));
    action.onMenuTriggered(action.entry(E::ForceArm));
    action.onMenuTriggered(action.entry(E::Disarm));
    action.onMenuTriggered(action.entry(E::CommitAlarm));
    action.onMenuTriggered(action.entry(E::ClearAlarm));
    action.entry(E::BlockAlarms)->setChecked(true); // the click's new check state
    action.onMenuTriggered(action.entry(E::BlockAlarms));
    action.onMenuTriggered(nullptr);
    providerQueue.waitIdle();
    EXPECT_EQ(ran.size(), 6);
    const QList<QIfPtr<IfAlarmSystemArmZone>> arms = provider->receivedOf<IfAlarmSystemArmZone>();
    ASSERT_EQ(arms.size(), 3);
    EXPECT_TRUE(arms[0]->req().on && !arms[0]->req().force);
    EXPECT_TRUE(arms[1]->req().on && arms[1]->req().force);
    EXPECT_FALSE(arms[2]->req().on || arms[2]->req().force);
    const QList<QIfPtr<IfAlarmSystemBlockZone>> blocks = provider->receivedOf<IfAlarmSystemBlockZone>();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks[0]->req().block);
    EXPECT_EQ(provider->receivedOf<IfAlarmSystemClearAlarm>().size(), 1);

    // Without the bit nothing is made.
    zone->setFlags(0);
    ran.clear();
    action.onMenuTriggered(action.entry(E::Arm));
    EXPECT_TRUE(ran.isEmpty());

    QAlarmSystemZoneAction unknown(&hux, "nosuch..live..0..panel..9", {}, nullptr);
    EXPECT_TRUE(unknown.menuActions().isEmpty());
}

// A zone action going away reports no change: its parent, a device tree being destroyed, would take
// the report on a half-destroyed object.
TEST_F(IoActionsTest, ZoneAndSensorActionsReportNoChangeWhileTheyGo)
{
    const QIfPtr<QAlarmSystemZone> zone = object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
    std::unique_ptr<FakeIoProvider> provider = provide(kZone);
    auto* action = new QAlarmSystemZoneAction(&hux, kZone, {}, nullptr);
    int changes = 0;
    QObject::connect(action, &QAction::changed, [&changes] { ++changes; });
    action->setText(QStringLiteral("renamed"));
    EXPECT_EQ(changes, 1) << "a change while it lives is reported";
    delete action;
    EXPECT_EQ(changes, 1);

    const QIfPtr<QAlarmSystemSensor> sensor = object<QAlarmSystemSensor, IfAlarmSystemSensor>(kSensor);
    std::unique_ptr<FakeIoProvider> sensorProvider = provide(kSensor);
    auto* sensorAction = new QAlarmSystemSensorAction(&hux, kSensor, {}, nullptr);
    int sensorChanges = 0;
    QObject::connect(sensorAction, &QAction::changed, [&sensorChanges] { ++sensorChanges; });
    delete sensorAction;
    EXPECT_EQ(sensorChanges, 0) << "the sensor action going away reports no change either";
}

TEST_F(IoActionsTest, SensorIconsBlinkingAndTemperatureText)
{
    const QIfPtr<QAlarmSystemSensor> sensor = object<QAlarmSystemSensor, IfAlarmSystemSensor>(kSensor);
    ASSERT_TRUE(sensor);
    std::unique_ptr<FakeIoProvider> provider = provide(kSensor);
    QAlarmSystemSensorAction action(&hux, kSensor, {}, nullptr);
    EXPECT_TRUE(action.isEnabled());
    struct Case
    {
        int state;
        const char* icon;
        bool blinking;
    };
    const Case cases[] = {
        { 1, "S 0 1", false }, { 2, "S 0 1", false }, { 3, "S 0 3", false }, { 4, "S 0 3", false },
        { 5, "S 1 0", true }, { 6, "S 1 0", true }, { 7, "S 1 1", false }, { 8, "S 1 1", false },
        { 9, "S 1 0", true }, { 10, "S 0 3", false }, { 11, "input_fire 1 0", true }, { 12, "S 0 3", false },
        { 13, "S 0 0", false }, { 0, "S 0 0", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        sensor->setSensorState(c.state);
        EXPECT_EQ(hux.iconManager.last(), QString(c.icon).replace("S ", kSensor + " "));
        EXPECT_EQ(action.isBlinking(), c.blinking);
    }
    sensor->setSensorState(11);
    hux.iconManager.take();
    action.changeIcon();
    action.changeIcon();
    EXPECT_EQ(hux.iconManager.take(), QStringList({ "input_fire 2 0", "input_fire 1 0" }))
        << "the state's own icon is state 1, the blink goes on from there";

    sensor->setProperty("temperature", 21.5);
    EXPECT_EQ(action.text(), QString::fromUtf8("Room: 21.5°C"));
    EXPECT_TRUE(action.toolTip().startsWith("<p style='white-space:pre' align=center>Room<br><b>"));
    EXPECT_TRUE(action.toolTip().contains("<p style='white-space:pre' align=center>"
        + sensor->propertyText("temperature").toHtmlEscaped() + "</p>"));
}

TEST_F(IoActionsTest, SensorMenuFollowsItsZoneStateAndCapabilities)
{
    const QIfPtr<QAlarmSystemSensor> sensor = object<QAlarmSystemSensor, IfAlarmSystemSensor>(kSensor);
    const QIfPtr<QAlarmSystemZone> zone = object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
    std::unique_ptr<FakeIoProvider> provider = provide(kSensor);
    sensor->setZone(kZone);
    QAlarmSystemSensorAction action(&hux, kSensor, {}, nullptr);
    EXPECT_EQ(action.menu(), nullptr) << "capabilities 0: no menu";
    EXPECT_TRUE(action.menuActions().isEmpty());
    sensor->setFlags(2);
    EXPECT_NE(action.menu(), nullptr) << "set when the capabilities change";
    QStringList ran;
    action.setCommandRunner([&](IfCmd* cmd) {
        ran << (cmd ? QString::fromLatin1(cmd->name()) : QString("null"));
        return cmd != nullptr;
    });
    auto visible = [&] {
        QStringList names;
        for (QAction* entry : action.menuActions())
            if (entry->isVisible())
                names << entry->text() + (entry->isEnabled() ? "" : " (disabled)");
        return names;
    };
    const QString info = "Sensor blocking/unblocking is available only in disarmed zones (disabled)";
    struct Case
    {
        int flags;
        int zoneArm;
        int state;
        QStringList entries;
    };
    const Case cases[] = {
        { 6, 1, 0, { info } },
        { 6, 2, 0, { info } },
        { 6, 3, 0, { info } }, // any arm state but disarmed
        { 6, 0, 0, { "Temporarily block alarms", "Permanently block alarms" } },
        { 6, 0, 2, { "Temporarily block alarms", "Disable alarm blockade" } },
        { 6, 0, 1, { "Disable alarm blockade", "Permanently block alarms" } },
        { 2, 0, 0, { "Temporarily block alarms" } },
        { 4, 0, 1, { "Disable alarm blockade", "Permanently block alarms" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("flags %1 zone %2 state %3").arg(c.flags).arg(c.zoneArm).arg(c.state).toStdString());
        sensor->setFlags(c.flags);
        zone->setZoneState(c.zoneArm);
        sensor->setSensorState(c.state);
        EXPECT_EQ(visible(), c.entries);
    }

    using E = QAlarmSystemSensorAction;
    sensor->setFlags(6);
    zone->setZoneState(0);
    sensor->setSensorState(2);
    action.onMenuTriggered(action.entry(E::DisableBlockade));
    sensor->setSensorState(1);
    action.onMenuTriggered(action.entry(E::DisableBlockade));
    action.onMenuTriggered(action.entry(E::TemporaryBlock));
    action.onMenuTriggered(action.entry(E::PermanentBlock));
    action.onMenuTriggered(action.entry(E::Information));
    providerQueue.waitIdle();
    EXPECT_EQ(ran.size(), 4);
    const QList<QIfPtr<IfAlarmSystemIsolateSensor>> isolations = provider->receivedOf<IfAlarmSystemIsolateSensor>();
    ASSERT_EQ(isolations.size(), 2);
    EXPECT_FALSE(isolations[0]->req().isolate);
    EXPECT_TRUE(isolations[1]->req().isolate);
    const QList<QIfPtr<IfAlarmSystemBlockSensor>> blocks = provider->receivedOf<IfAlarmSystemBlockSensor>();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_FALSE(blocks[0]->req().block);
    EXPECT_TRUE(blocks[1]->req().block);

    sensor->setFlags(0);
    EXPECT_EQ(action.menu(), nullptr);
}

#include "qioactions_test.moc"
