#include "qalarmsystemactions.h"
#include "qalarmsystemevents.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "assertcapture.h"
#include "fakeschedulertask.h"
#include "interfaces/ifschedulerfactory.h"
#include "fakesettings.h"
#include "iochanneltesting.h"
#include "channels/qalarmsystemsensor.h"
#include "channels/qalarmsystemzone.h"
#include "scheduler/qscheduleritemfactory.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace {

const QString kZone = QStringLiteral("zone..live..0..panel..4");
const QString kSensor = QStringLiteral("sensor..live..0..panel..7");

template <class T> struct Destroy
{
    void operator()(T* item) const
    {
        if (item)
            item->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy<T>>;

// A panel with one zone and one sensor, their provider, a recording task and the item's settings.
class AlarmItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QAlarmSystemZone>("zone");
        bench.registerType<QAlarmSystemSensor>("sensor");
        bench.devices.nameChannel(QStringLiteral("panel"), QStringLiteral("zone"), 4, QStringLiteral("Hall"));
        bench.devices.nameChannel(QStringLiteral("panel"), QStringLiteral("sensor"), 7, QStringLiteral("Boiler"));
        zone = bench.object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
        sensor = bench.object<QAlarmSystemSensor, IfAlarmSystemSensor>(kSensor);
        ASSERT_TRUE(zone && sensor);
        zone->setFlags(15);
        sensor->setFlags(6);
        ASSERT_TRUE(zoneProvider.bind(&bench.registry, kZone));
        ASSERT_TRUE(sensorProvider.bind(&bench.registry, kSensor));
    }

    QIfPtr<FakeSettings> group(const QVariantHash& values)
    {
        settings = QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("scheduler.task.item")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings->setValue(it.key(), it.value());
        return settings;
    }
    template <class T> Owned<T> make(const QVariantHash& values, const QString& id = QStringLiteral("item.1"))
    {
        group(values);
        return Owned<T>(new T(&bench.app, &task, settings.get(), &bench.mainThread, id));
    }
    // The commands the panel received since the last call.
    QStringList sent(FakeIoProvider& provider)
    {
        EXPECT_TRUE(bench.providerQueue.waitIdle());
        const QStringList names = provider.received();
        provider.clear();
        return names;
    }
    QString reports() const
    {
        QString text;
        for (const FakeSchedulerTask::Report& r : task.reports())
            text += r.kind == FakeSchedulerTask::Fired ? QLatin1Char('F') : QLatin1Char('S');
        return text;
    }
    void run(qint64 msec = 0) { bench.mainThread.advance(msec); }

    Bench bench;
    QIfPtr<QAlarmSystemZone> zone;
    QIfPtr<QAlarmSystemSensor> sensor;
    FakeIoProvider zoneProvider { &bench.providerQueue, QStringLiteral("panel") };
    FakeIoProvider sensorProvider { &bench.providerQueue, QStringLiteral("panel") };
    FakeSchedulerTask task;
    QIfPtr<FakeSettings> settings;
};

// ---- actions

TEST_F(AlarmItemsTest, ZoneActionSendsTheCommandOfItsTypeAndUndoesItUnlessPersistent)
{
    struct Case
    {
        int type;
        bool persistent;
        QString started; // "name on force"
        QString stopped;
    };
    const QList<Case> cases {
        { 0, false, "AlarmSystemArmZone 1 0", "AlarmSystemArmZone 0 0" },
        { 1, false, "AlarmSystemArmZone 0 0", "AlarmSystemArmZone 1 0" },
        { 1, true, "AlarmSystemArmZone 0 0", "" },
        { 2, false, "AlarmSystemConfirmAlarm", "" },
        { 3, false, "AlarmSystemArmZone 1 1", "AlarmSystemArmZone 0 1" },
        { 4, false, "AlarmSystemArmZone 0 1", "AlarmSystemArmZone 1 1" },
        { 4, true, "AlarmSystemArmZone 0 1", "" },
        { 7, false, "", "" },
    };
    const auto describe = [this]() {
        EXPECT_TRUE(bench.providerQueue.waitIdle());
        QStringList out;
        for (const QIfPtr<IfMsgBase>& m : zoneProvider.messages()) {
            QString text = QString::fromLatin1(m->name());
            IfAlarmSystemArmZone* arm = nullptr;
            if (m->queryInterface(IfAlarmSystemArmZone::IID, reinterpret_cast<void**>(&arm)) && arm) {
                text += QStringLiteral(" %1 %2").arg(int(arm->req().on)).arg(int(arm->req().force));
                arm->release();
            }
            out << text;
        }
        zoneProvider.clear();
        return out.join(QLatin1Char(';'));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 persistent %2").arg(c.type).arg(c.persistent).toStdString());
        Owned<QSchedulerZoneAction> action = make<QSchedulerZoneAction>(
            { { "zoneId", kZone }, { "actionType", c.type }, { "persistent", c.persistent } });
        action->start();
        EXPECT_EQ(describe(), c.started);
        action->stop();
        EXPECT_EQ(describe(), c.stopped);
        // An event that fires while the actions run sends nothing; one that fires outside them starts.
        action->execute(nullptr, {}, true);
        EXPECT_EQ(describe(), QString());
        action->execute(nullptr, {}, false);
        EXPECT_EQ(describe(), c.started);
    }
}

// A panel whose flags do not offer the operation gets nothing, and the action reports nothing.
TEST_F(AlarmItemsTest, ClearedPanelFlagsSendNothing)
{
    zone->setFlags(0);
    sensor->setFlags(0);
    for (int type : { 0, 2, 3 }) {
        Owned<QSchedulerZoneAction> action
            = make<QSchedulerZoneAction>({ { "zoneId", kZone }, { "actionType", type } });
        action->start();
        action->stop();
        action->execute(nullptr, {}, false);
    }
    Owned<QSchedulerSensorAction> action = make<QSchedulerSensorAction>({ { "sensorId", kSensor } });
    action->start();
    EXPECT_TRUE(sent(zoneProvider).isEmpty());
    EXPECT_TRUE(sent(sensorProvider).isEmpty());
}

TEST_F(AlarmItemsTest, SensorActionBlocksOrIsolatesAndNeverUndoes)
{
    for (const auto& c : QList<QPair<int, QString>> { { 0, "AlarmSystemBlockSensor" },
             { 1, "AlarmSystemIsolateSensor" }, { 2, "" } }) {
        Owned<QSchedulerSensorAction> action
            = make<QSchedulerSensorAction>({ { "sensorId", kSensor }, { "actionType", c.first } });
        action->start();
        action->stop();
        EXPECT_EQ(sent(sensorProvider).join(';'), c.second);
        action->execute(nullptr, {}, false);
        EXPECT_EQ(sent(sensorProvider).join(';'), c.second);
    }
    Owned<QSchedulerSensorAction> action
        = make<QSchedulerSensorAction>({ { "sensorId", kSensor }, { "actionType", 1 } });
    action->start();
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    ASSERT_EQ(sensorProvider.receivedOf<IfAlarmSystemIsolateSensor>().size(), 1);
    EXPECT_TRUE(sensorProvider.receivedOf<IfAlarmSystemIsolateSensor>().first()->req().isolate);
}

TEST_F(AlarmItemsTest, ActionsWithoutActionTypeArmAndBlock)
{
    Owned<QSchedulerZoneAction> zoneAction = make<QSchedulerZoneAction>({ { "zoneId", kZone } });
    zoneAction->start();
    EXPECT_EQ(sent(zoneProvider), QStringList { "AlarmSystemArmZone" });
    EXPECT_EQ(zoneAction->description(), QStringLiteral("Hall: Arm zone"));
    Owned<QSchedulerSensorAction> sensorAction = make<QSchedulerSensorAction>({ { "sensorId", kSensor } });
    sensorAction->start();
    EXPECT_EQ(sent(sensorProvider), QStringList { "AlarmSystemBlockSensor" });
    EXPECT_EQ(sensorAction->description(), QStringLiteral("Boiler: Block sensor"));
}

TEST_F(AlarmItemsTest, ZoneActionSetStoresAnUnknownTypeAndGetListsTheNames)
{
    Owned<QSchedulerZoneAction> action = make<QSchedulerZoneAction>({ { "zoneId", kZone }, { "actionType", 3 } });
    EXPECT_EQ(action->description(), QStringLiteral("Hall: Force arm zone"));
    const QIfPtr<IfAlarmSystemSchedulerSetZoneAction> set = bench.make<IfAlarmSystemSchedulerSetZoneAction>();
    set->req().zoneId = kZone;
    set->req().actionType = 7;
    set->req().persistent = true;
    action->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(settings->value("actionType").toInt(), 7);
    EXPECT_TRUE(settings->value("persistent").toBool());
    EXPECT_EQ(settings->value("zoneId").toString(), kZone);
    EXPECT_EQ(action->description(), QStringLiteral("Zone action (item not configured)"));
    action->start();
    EXPECT_TRUE(sent(zoneProvider).isEmpty());

    const QIfPtr<IfAlarmSystemSchedulerGetZoneAction> get = bench.make<IfAlarmSystemSchedulerGetZoneAction>();
    action->processCommand(get.get());
    EXPECT_TRUE(get->isSuccess());
    QStringList names;
    for (const QAlarmSystemActionItem& item : get->res().actions)
        names << QStringLiteral("%1 %2").arg(item.type).arg(item.name);
    EXPECT_EQ(names, (QStringList { "0 Arm zone", "1 Disarm zone", "2 Cear alarm", "3 Force arm zone",
                         "4 Force disarm zone" }));
    EXPECT_EQ(get->res().actionType, 7);
    EXPECT_TRUE(get->res().persistent);
    EXPECT_EQ(get->res().zoneId, kZone);
    EXPECT_TRUE(get->res().zones.startsWith(QStringLiteral("<item")));

    Owned<QSchedulerSensorAction> sensorAction = make<QSchedulerSensorAction>({ { "sensorId", kSensor } });
    const QIfPtr<IfAlarmSystemSchedulerGetSensorAction> getSensor
        = bench.make<IfAlarmSystemSchedulerGetSensorAction>();
    sensorAction->processCommand(getSensor.get());
    ASSERT_EQ(getSensor->res().actions.size(), 2);
    EXPECT_EQ(getSensor->res().actions[1].name, QStringLiteral("Block sensor permanently"));
}

// The sensor's set goes through the same store and look-up as the zone's, with its own key and no
// persistence.
TEST_F(AlarmItemsTest, SensorActionSetStoresItsSensorAndTypeAndFindsTheSensor)
{
    Owned<QSchedulerSensorAction> action = make<QSchedulerSensorAction>({});
    EXPECT_EQ(action->description(), QStringLiteral("Sensor action (item not configured)"));
    const QIfPtr<IfAlarmSystemSchedulerSetSensorAction> set = bench.make<IfAlarmSystemSchedulerSetSensorAction>();
    set->req().sensorId = kSensor;
    set->req().actionType = 1;
    action->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(settings->values(), (QVariantHash { { "sensorId", kSensor }, { "actionType", 1 } }));
    EXPECT_EQ(settings->store()->syncs, 1);
    EXPECT_EQ(action->description(), QStringLiteral("Boiler: Block sensor permanently"));
    action->start();
    EXPECT_EQ(sent(sensorProvider).size(), 1);

    const QIfPtr<IfAlarmSystemSchedulerGetSensorAction> get = bench.make<IfAlarmSystemSchedulerGetSensorAction>();
    action->processCommand(get.get());
    EXPECT_TRUE(get->isSuccess());
    EXPECT_EQ(get->res().sensorId, kSensor);
    EXPECT_EQ(get->res().actionType, 1);
    EXPECT_TRUE(get->res().sensors.startsWith(QStringLiteral("<item")));
}

// Every item's Set: one the file cannot take is refused with why, the item and its file as they were.
TEST_F(AlarmItemsTest, ASetTheFileCannotTakeIsRefusedAndTheItemStaysAsItWas)
{
    const auto refused = [&](const char* what, auto* item, IfCmdBase* set) {
        SCOPED_TRACE(what);
        const QString described = item->description();
        const QVariantHash stored = settings->values();
        settings->store()->unwritable = true;
        item->processCommand(set);
        EXPECT_EQ(set->state(), IfCmdBase::Failed);
        EXPECT_TRUE(set->errorText().startsWith("The task cannot be saved: \"")) << set->errorText().toStdString();
        EXPECT_EQ(settings->values(), stored);
        EXPECT_EQ(item->description(), described);
    };
    {
        Owned<QSchedulerZoneAction> item = make<QSchedulerZoneAction>({ { "zoneId", kZone }, { "actionType", 3 } });
        const auto set = bench.make<IfAlarmSystemSchedulerSetZoneAction>();
        set->req().zoneId = kZone;
        set->req().actionType = 1;
        set->req().persistent = true;
        refused("a zone action", item.get(), set.get());
        const auto get = bench.make<IfAlarmSystemSchedulerGetZoneAction>();
        item->processCommand(get.get());
        EXPECT_FALSE(get->res().persistent);
    }
    {
        Owned<QSchedulerSensorAction> item = make<QSchedulerSensorAction>({ { "sensorId", kSensor } });
        const auto set = bench.make<IfAlarmSystemSchedulerSetSensorAction>();
        set->req().sensorId = kSensor;
        set->req().actionType = 1;
        refused("a sensor action", item.get(), set.get());
    }
    {
        Owned<QSchedulerZoneEvent> item
            = make<QSchedulerZoneEvent>({ { "zoneId", kZone }, { "alarmState", 3 }, { "zoneState", -1 } });
        const auto set = bench.make<IfAlarmSystemSetSchedulerZoneEvent>();
        set->req().zoneId = kZone;
        set->req().alarmState = -1;
        set->req().zoneState = 1;
        set->req().activationTime = 5;
        refused("a zone event", item.get(), set.get());
    }
    {
        Owned<QSchedulerSensorEvent> item = make<QSchedulerSensorEvent>({ { "sensorId", kSensor } });
        const auto set = bench.make<IfAlarmSystemSetSchedulerSensorEvent>();
        set->req().sensorId = kSensor;
        set->req().sensorState = 3;
        set->req().activationTime = 5;
        refused("a sensor event", item.get(), set.get());
    }
    {
        Owned<QSchedulerSensorTemperatureEvent> item
            = make<QSchedulerSensorTemperatureEvent>({ { "sensorId", kSensor }, { "lowerBound", 200000 } });
        const auto set = bench.make<IfAlarmSystemSetSchedulerSensorTemperatureEvent>();
        set->req().sensorId = kSensor;
        set->req().lowerBound = 100000;
        set->req().upperBound = 300000;
        refused("a temperature event", item.get(), set.get());
    }
}

TEST_F(AlarmItemsTest, UnknownObjectsAreReportedAtLookupAndSendNothing)
{
    QAssertCapture asserts;
    Owned<QSchedulerZoneAction> zoneAction
        = make<QSchedulerZoneAction>({ { "zoneId", "nothing" } });
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_app->objects()->object(m_zoneId, &m_zone))")));
    zoneAction->start();
    zoneAction->stop();
    EXPECT_TRUE(sent(zoneProvider).isEmpty());
    EXPECT_EQ(zoneAction->description(), QStringLiteral("Zone action (item not configured)"));
    Owned<QSchedulerSensorAction> sensorAction = make<QSchedulerSensorAction>({ { "sensorId", "nothing" } });
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_app->objects()->object(m_sensorId, &m_sensor))")));
    EXPECT_EQ(sensorAction->description(), QStringLiteral("Sensor action (item not configured)"));
}

// ---- events

TEST_F(AlarmItemsTest, ZoneEventWaitsForTheActivationTimeAndRestartsOnEachMatch)
{
    Owned<QSchedulerZoneEvent> event = make<QSchedulerZoneEvent>(
        { { "zoneId", kZone }, { "zoneState", 1 }, { "alarmState", -1 }, { "activationTime", 2 } });
    EXPECT_EQ(event->description(), QStringLiteral("Hall: Zone armed for at least 2 sec."));
    zone->setZoneState(1);
    run(1500);
    zone->setAlarmState(3); // still matching: the delay starts again
    run(1500);
    EXPECT_EQ(reports(), QString());
    run(500);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    EXPECT_TRUE(event->isActive());
    EXPECT_EQ(task.lastFired().value("AlarmSystemZoneArmState").toInt(), 1);
    EXPECT_EQ(task.lastFired().value("AlarmSystemZoneAlarmState").toInt(), 3);
    EXPECT_EQ(task.lastFired().value("SourceName").toString(), QStringLiteral("Hall"));
    // A matching change while active does not fire again.
    zone->setAlarmState(0);
    run(5000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    zone->setZoneState(0);
    run();
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
    EXPECT_FALSE(event->isActive());
    // A non-matching change before the delay has passed cancels the activation.
    zone->setZoneState(1);
    run(1000);
    zone->setZoneState(2);
    run(5000);
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
}

TEST_F(AlarmItemsTest, ZoneEventStatesAndZeroDelay)
{
    Owned<QSchedulerZoneEvent> event
        = make<QSchedulerZoneEvent>({ { "zoneId", kZone }, { "alarmState", 3 }, { "zoneState", -1 } });
    EXPECT_EQ(event->description(), QStringLiteral("Hall: Alarm!"));
    zone->setZoneState(1);
    run();
    EXPECT_EQ(reports(), QString());
    zone->setAlarmState(3);
    // Activation 0 runs as a task after the notification, not inside it.
    EXPECT_EQ(reports(), QString());
    bench.mainThread.runPending();
    run();
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    zone->setZoneState(0); // arm state is not watched
    run();
    EXPECT_TRUE(event->isActive());

    Owned<QSchedulerZoneEvent> both = make<QSchedulerZoneEvent>({ { "zoneId", kZone } }, "item.2");
    EXPECT_EQ(both->description(), QStringLiteral("Zone (item not configured)"));
    zone->setAlarmState(0);
    zone->setAlarmState(3);
    run(1000);
    EXPECT_FALSE(both->isActive());
}

TEST_F(AlarmItemsTest, ActiveZoneEventCancelsAPendingActivationOnAMismatch)
{
    Owned<QSchedulerZoneEvent> event = make<QSchedulerZoneEvent>(
        { { "zoneId", kZone }, { "alarmState", 3 }, { "activationTime", 1 } });
    zone->setAlarmState(3);
    run(1000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    // Set keeps the active state; the next change decides.
    const QIfPtr<IfAlarmSystemSetSchedulerZoneEvent> set = bench.make<IfAlarmSystemSetSchedulerZoneEvent>();
    set->req().zoneId = kZone;
    set->req().alarmState = 3;
    set->req().zoneState = -1;
    set->req().activationTime = 5;
    event->processCommand(set.get());
    EXPECT_TRUE(event->isActive());
    EXPECT_EQ(settings->value("activationTime").toInt(), 5);
    // Reloaded from the settings, the time is 5000 ms.
    Owned<QSchedulerZoneEvent> reloaded = make<QSchedulerZoneEvent>(
        { { "zoneId", kZone }, { "alarmState", 3 }, { "activationTime", 5 } }, "item.3");
    EXPECT_EQ(reloaded->description(), QStringLiteral("Hall: Alarm! for at least 5 sec."));
    zone->setAlarmState(4);
    run();
    EXPECT_FALSE(event->isActive());
    task.clear();
    zone->setAlarmState(3);
    run(4999);
    EXPECT_EQ(reports(), QString());
    run(1);
    EXPECT_EQ(reports(), QStringLiteral("SFSF")); // both items
}

TEST_F(AlarmItemsTest, SensorEventWatchesOneState)
{
    Owned<QSchedulerSensorEvent> event = make<QSchedulerSensorEvent>({ { "sensorId", kSensor } });
    EXPECT_EQ(event->description(), QStringLiteral("Boiler: \"Sensor alarm!\""));
    sensor->setSensorState(3);
    run();
    EXPECT_EQ(reports(), QString());
    sensor->setSensorState(5);
    run();
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    EXPECT_EQ(task.lastFired().value("AlarmSystemSensorState").toString(), QStringLiteral("Sensor alarm!"));
    sensor->setSensorState(0);
    run();
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
    Owned<QSchedulerSensorEvent> missing = make<QSchedulerSensorEvent>({ { "sensorId", "none" } }, "item.2");
    EXPECT_EQ(missing->description(), QStringLiteral("Sensor (item not configured)"));
}

TEST_F(AlarmItemsTest, TemperatureEventUsesStrictBoundsAndEvaluatesAtOnce)
{
    sensor->setProperty("temperature", 25);
    Owned<QSchedulerSensorTemperatureEvent> event
        = make<QSchedulerSensorTemperatureEvent>({ { "sensorId", kSensor }, { "lowerBound", 200000 } });
    EXPECT_EQ(event->description(), QStringLiteral("Boiler: the temperature is above 20 degrees "));
    run();
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    EXPECT_EQ(task.lastFired().value("AlarmSystemSensorTemperature").toString(),
        sensor->propertyText(QStringLiteral("temperature")));
    sensor->setProperty("temperature", 20); // on the bound: out of range
    run();
    EXPECT_EQ(reports(), QStringLiteral("SFS"));

    task.clear();
    Owned<QSchedulerSensorTemperatureEvent> window = make<QSchedulerSensorTemperatureEvent>(
        { { "sensorId", kSensor }, { "lowerBound", 100000 }, { "upperBound", 300000 }, { "activationTime", 3 } },
        "item.2");
    EXPECT_EQ(window->description(),
        QStringLiteral("Boiler: the temperature is between 10 and 30 degrees for at least 3 sec."));
    run(1000);
    // Leaving the range while the activation waits: it finds the temperature out of range.
    sensor->setProperty("temperature", 35);
    run(2000);
    EXPECT_FALSE(window->isActive());
    sensor->setProperty("temperature", 15);
    run(3000);
    EXPECT_TRUE(window->isActive());
}

TEST_F(AlarmItemsTest, TemperatureEventIgnoresSensorsWithoutATemperature)
{
    Owned<QSchedulerSensorTemperatureEvent> event
        = make<QSchedulerSensorTemperatureEvent>({ { "sensorId", kSensor }, { "upperBound", 0 } });
    EXPECT_EQ(event->description(), QStringLiteral("Boiler: the temperature is below 0 degrees "));
    sensor->setProperty("humidity", 40);
    run();
    EXPECT_EQ(reports(), QString());
    const QIfPtr<IfAlarmSystemGetSchedulerSensorTemperatureEvent> get
        = bench.make<IfAlarmSystemGetSchedulerSensorTemperatureEvent>();
    event->processCommand(get.get());
    EXPECT_EQ(get->res().upperBound, 0);
    EXPECT_EQ(get->res().lowerBound, QAlarmSystemNoLowerBound);
}

// The types of one kind listed under "AlarmSystem".
QStringList listed(QSchedulerItemFactory& items, int kind)
{
    QDomDocument doc;
    QDomElement parent = doc.createElement(QStringLiteral("items"));
    doc.appendChild(parent);
    items.availableItems(parent, QStringLiteral("AlarmSystem"), kind);
    QStringList types;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        for (QDomElement i = c.firstChildElement(); !i.isNull(); i = i.nextSiblingElement())
            types << i.attribute(QStringLiteral("object")) + QLatin1Char(' ') + i.attribute(QStringLiteral("text"));
    return types;
}

TEST_F(AlarmItemsTest, RegistrationFillsOneCategory)
{
    QSchedulerItemFactory items(&bench.app);
    bench.app.setSchedulerItems(&items);
    EXPECT_TRUE(registerSchedulerZoneAction(&bench.app));
    EXPECT_TRUE(registerSchedulerSensorAction(&bench.app));
    EXPECT_TRUE(registerSchedulerZoneEvent(&bench.app));
    EXPECT_TRUE(registerSchedulerSensorEvent(&bench.app));
    EXPECT_TRUE(registerSchedulerSensorTemperatureEvent(&bench.app));
    EXPECT_FALSE(registerSchedulerSensorTemperatureEvent(&bench.app));
    EXPECT_EQ(listed(items, SchedulerItemAction),
        (QStringList { "SchedulerZoneAction Change zone state", "SchedulerSensorAction Block sensor" }));
    EXPECT_EQ(listed(items, SchedulerItemEvent),
        (QStringList { "SchedulerZoneEvent Zone state changed", "SchedulerSensorEvent Sensor state changed",
            "SchedulerSensorTemperatureEvent Temperature has changed" }));
    EXPECT_EQ(listed(items, SchedulerItemCondition),
        (QStringList { "SchedulerZoneCondition Zone state changed",
            "SchedulerSensorCondition Sensor state changed",
            "SchedulerSensorTemperatureCondition Temperature is in the range" }));
    bench.app.setSchedulerItems(nullptr);
}

} // namespace
