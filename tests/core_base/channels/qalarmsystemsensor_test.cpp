#include "channels/qalarmsystemsensor.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "assertcapture.h"
#include "fakedevicesettings.h"
#include "general/qchannelstatemessages.h"
#include "iochanneltesting.h"
#include "channels/qalarmsystemzone.h"
#include "devices/qconfigiteminfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace iotest;

namespace {

const QString kSensor = QStringLiteral("sensor..live..0..panel..7");
const QString kZone2 = QStringLiteral("zone..live..0..panel..2");

// "s<state> z'<zone>' f<flags>" for the sensor notification, "p <name>=<wire value>" for a property;
// a filter other than the sensor's own is shown.
QString describeSensor(IfUnknownObject* sender, int)
{
    QString text;
    IfMsg* message = nullptr;
    if (!sender || !sender->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&message)) || !message)
        return QStringLiteral("(no message)");
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(message);
    if (const QIfPtr<IfAlarmSystemSensorNotify> notify = held.query<IfAlarmSystemSensorNotify>()) {
        const QAlarmSystemSensorNotifyData& d = notify->data();
        text = QStringLiteral("s%1 z'%2' f%3").arg(d.state).arg(d.zone).arg(d.flags);
    } else if (const QIfPtr<IfAlarmSystemSensorPropertyNotify> property
        = held.query<IfAlarmSystemSensorPropertyNotify>()) {
        text = QStringLiteral("p %1=%2")
                   .arg(property->data().property.name)
                   .arg(property->data().property.value);
    } else {
        return describeMessage(sender);
    }
    const QString filter = filterOf(message);
    if (filter != QStringLiteral("panel/sensor/7"))
        text += QStringLiteral(" filter=") + filter;
    return text;
}

class AlarmSystemSensorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QAlarmSystemSensor>("sensor");
        bench.registerType<QAlarmSystemZone>("zone");
        sensor = bench.object<QAlarmSystemSensor, IfAlarmSystemSensor>(kSensor);
        ASSERT_TRUE(sensor);
    }
    static void watch(EventSequence& events, QAlarmSystemSensor* target)
    {
        events.watch(target->messageNotify(), QString(), describeSensor);
        events.watch(target->inputStateNotify(), QStringLiteral("state"));
        events.watch(target->committedNotify(), QStringLiteral("committed"));
        events.watch(target->propertiesNotify(), QStringLiteral("properties"));
        events.watch(target->flagsNotify(), QStringLiteral("flags"));
    }

    Bench bench;
    QIfPtr<QAlarmSystemSensor> sensor;
};

using Step = std::function<void(QAlarmSystemSensor&, Bench&)>;

Step state(int value)
{
    return [value](QAlarmSystemSensor& s, Bench&) { s.setSensorState(value); };
}
Step zone(const QString& name)
{
    return [name](QAlarmSystemSensor& s, Bench&) { s.setZone(name); };
}
Step flags(int value)
{
    return [value](QAlarmSystemSensor& s, Bench&) { s.setFlags(value); };
}
Step property(const QString& name, double value)
{
    return [name, value](QAlarmSystemSensor& s, Bench&) { s.setProperty(name, value); };
}
Step postState(int value, const QString& zoneName, int flagBits)
{
    return [=](QAlarmSystemSensor& s, Bench& bench) {
        const QIfPtr<IfAlarmSystemSensorNotify> notify = bench.make<IfAlarmSystemSensorNotify>();
        notify->data().state = value;
        notify->data().zone = zoneName;
        notify->data().flags = flagBits;
        EXPECT_FALSE(s.post(notify.get()));
    };
}
Step postProperty(const QString& name, int wireValue)
{
    return [=](QAlarmSystemSensor& s, Bench& bench) {
        const QIfPtr<IfAlarmSystemSensorPropertyNotify> notify
            = bench.make<IfAlarmSystemSensorPropertyNotify>();
        notify->data().property.name = name;
        notify->data().property.value = wireValue;
        EXPECT_FALSE(s.post(notify.get()));
    };
}

TEST_F(AlarmSystemSensorTest, PanelReportsGiveNotificationsThenTheirNotifiers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QStringList events;
        bool active;
        bool committed;
    };
    const QList<Case> cases {
        { "a violation is no active input", { state(3) }, { "s3 z'' f0", "state" }, false, true },
        { "alarm, its memory, then ok", { state(5), state(7), state(0) },
            { "s5 z'' f0", "state", "s7 z'' f0", "state", "committed", "s0 z'' f0", "state", "committed" },
            false, true },
        { "tamper memory stays uncommitted", { state(6), state(8) },
            { "s6 z'' f0", "state", "s8 z'' f0", "state", "committed" }, false, false },
        { "trouble and fire alarm are active", { state(9), state(11) },
            { "s9 z'' f0", "state", "s11 z'' f0", "state" }, true, true },
        { "the same state again", { state(0) }, {}, false, true },
        { "a zone fires no notifier", { zone(kZone2), zone(kZone2) }, { "s0 z'" + kZone2 + "' f0" }, false,
            true },
        { "flags", { flags(2), flags(2) }, { "s0 z'' f2", "flags" }, false, true },
        { "a temperature once", { property("temperature", 21.5), property("temperature", 21.5) },
            { "p temperature=21500", "properties" }, false, true },
        { "halfway values round upwards", { property("a", -0.0015), property("b", 0.0025) },
            { "p a=-1", "properties", "p b=3", "properties" }, false, true },
        { "a NaN is always new", { property("x", nan), property("x", nan) },
            { "p x=0", "properties", "p x=0", "properties" }, false, true },
        { "an empty property name is ignored", { property("", 1.0) }, {}, false, true },
        // State, then the zone moved onto the sensor's device, then the flags.
        { "a panel report names a zone on another device", { postState(5, "zone..live..0..other..2", 4) },
            { "s5 z'' f0", "state", "s5 z'" + kZone2 + "' f0", "s5 z'" + kZone2 + "' f4", "flags" }, true,
            true },
        { "a panel report without a zone", { postState(0, QString(), 0) }, { "s0 z'..live..0..panel..0' f0" },
            false, true },
        { "a panel property report", { postProperty("humidity", 40500) },
            { "p humidity=40500", "properties" }, false, true },
    };
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            const QIfPtr<QAlarmSystemSensor> fresh(new QAlarmSystemSensor(&bench.app, kSensor));
            EventSequence events;
            watch(events, fresh.get());
            for (const Step& step : c.steps)
                bench.report(road, [&] { step(*fresh, bench); });
            EXPECT_EQ(events.events(), c.events);
            EXPECT_EQ(fresh->inputState(), c.active);
            EXPECT_EQ(fresh->isCommitted(), c.committed);
            EXPECT_FALSE(fresh->commit());
        }
    }
}

TEST_F(AlarmSystemSensorTest, PropertyValuesAndTexts)
{
    EXPECT_EQ(sensor->propertyText("temperature"), QString());
    EXPECT_EQ(sensor->property("temperature"), 0.0);
    sensor->setProperty("temperature", 21.5);
    sensor->setProperty("humidity", 40);
    sensor->setProperty("level", 0.5);
    EXPECT_EQ(sensor->property("temperature"), 21.5);
    EXPECT_EQ(sensor->propertyText("temperature"), QStringLiteral("Temperature: 21.5\u00B0C"));
    EXPECT_EQ(sensor->propertyText("humidity"), QStringLiteral("humidity: 40"));
    EXPECT_EQ(sensor->propertyText("level"), QStringLiteral("level: 0.5"));
    EXPECT_EQ(sensor->propertyText("Temperature"), QString());
    QStringList names = sensor->propertyNames();
    names.sort();
    EXPECT_EQ(names, (QStringList { "humidity", "level", "temperature" }));

    // Hostile values stay within the wire's range.
    EXPECT_EQ(QAlarmSystemSensor::propertyWireValue(1e300), std::numeric_limits<qint32>::max());
    EXPECT_EQ(QAlarmSystemSensor::propertyWireValue(-1e300), std::numeric_limits<qint32>::min());
    EXPECT_EQ(QAlarmSystemSensor::propertyWireValue(std::numeric_limits<double>::infinity()),
        std::numeric_limits<qint32>::max());
    EXPECT_EQ(QAlarmSystemSensor::propertyWireValue(2.0015), 2002);
    EXPECT_EQ(QAlarmSystemSensor::propertyWireValue(-0.0005), 0);
}

TEST_F(AlarmSystemSensorTest, StateTexts)
{
    EXPECT_EQ(sensor->sensorStateText(), QStringLiteral("Sensor ok"));
    sensor->setSensorState(11);
    EXPECT_EQ(sensor->sensorStateText(), QStringLiteral("Fire alarm!"));
    sensor->setSensorState(13);
    EXPECT_EQ(sensor->sensorStateText(), QString());
    EXPECT_FALSE(sensor->inputState());
}

TEST_F(AlarmSystemSensorTest, BlockAndIsolateFollowThePanelsFlags)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("panel"));
    QAssertCapture capture; // no device settings registered
    ASSERT_TRUE(provider.bind(&bench.registry, kSensor));
    EXPECT_FALSE(sensor->block(true));
    EXPECT_FALSE(sensor->isolate(true));
    sensor->setFlags(2);
    ASSERT_TRUE(sensor->block(true));
    EXPECT_FALSE(sensor->isolate(true));
    sensor->setFlags(4 | 1);
    EXPECT_FALSE(sensor->block(true));
    ASSERT_TRUE(sensor->isolate(false));
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_EQ(provider.received(), (QStringList { "AlarmSystemBlockSensor", "AlarmSystemIsolateSensor" }));
    EXPECT_TRUE(provider.receivedOf<IfAlarmSystemBlockSensor>().first()->req().block);
    EXPECT_FALSE(provider.receivedOf<IfAlarmSystemIsolateSensor>().first()->req().isolate);

    ASSERT_TRUE(provider.unbind());
    const QIfPtr<IfCmd> unbound = sensor->isolate(true);
    ASSERT_TRUE(unbound);
    EXPECT_EQ(unbound->state(), int(IfCmdBase::NoObject));
}

TEST_F(AlarmSystemSensorTest, AStateRequestIsAnsweredWithEverythingAndUnbindingForgetsProperties)
{
    const QIfPtr<FakeDeviceSettings> store = FakeDeviceSettings::create();
    ASSERT_TRUE(bench.registry.registerObject(QConfigItemInfo("settings", "panel").name(), store->proxy()));
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("panel"));
    ASSERT_TRUE(provider.bind(&bench.registry, kSensor));
    sensor->setSensorState(5);
    sensor->setProperty("temperature", 19.25);
    sensor->setProperty("humidity", 55);

    EventSequence events;
    watch(events, sensor.get());
    const QIfPtr<IfInitObjectStateMsg> request = createInitObjectStateMsg(0);
    sensor->send(request.get());
    QStringList published = events.events();
    ASSERT_EQ(published.size(), 3);
    EXPECT_EQ(published.takeFirst(), QStringLiteral("s5 z'' f0"));
    published.sort();
    EXPECT_EQ(published, (QStringList { "p humidity=55000", "p temperature=19250" }));
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_TRUE(provider.received().isEmpty());

    events.clear();
    ASSERT_TRUE(provider.unbind());
    EXPECT_EQ(events.events(), QStringList { "properties" });
    EXPECT_TRUE(sensor->propertyNames().isEmpty());
    EXPECT_EQ(sensor->sensorState(), 5);
    EXPECT_TRUE(sensor->inputState());

    // Unbound, the request finds nobody and nothing is published.
    events.clear();
    const QIfPtr<IfInitObjectStateMsg> late = createInitObjectStateMsg(0);
    sensor->send(late.get());
    EXPECT_TRUE(events.events().isEmpty());
}

TEST_F(AlarmSystemSensorTest, MessagesPosingAsTheSensorsAreReportedAndDropped)
{
    EventSequence events;
    watch(events, sensor.get());
    QAssertCapture capture;
    const QIfPtr<IfMsg> state(new ImpostorMsg<IfAlarmSystemSensorNotify>);
    const QIfPtr<IfMsg> property(new ImpostorMsg<IfAlarmSystemSensorPropertyNotify>);
    EXPECT_FALSE(sensor->post(state.get()));
    EXPECT_FALSE(sensor->post(property.get()));
    EXPECT_EQ(capture.count(), 2);
    EXPECT_TRUE(capture.contains("Q_VERIFY(msg->query(&notify))"));
    EXPECT_TRUE(events.events().isEmpty());
}

TEST_F(AlarmSystemSensorTest, TheZoneObjectIsFoundByName)
{
    IfAlarmSystemZone* found = nullptr;
    EXPECT_FALSE(sensor->zoneObject(&found));
    EXPECT_FALSE(sensor->zoneObject(nullptr));
    sensor->setZone(kZone2);
    ASSERT_TRUE(sensor->zoneObject(&found));
    const QIfPtr<IfAlarmSystemZone> zone = QIfPtr<IfAlarmSystemZone>::adopt(found);
    IfAlarmSystemZone* again = nullptr;
    ASSERT_TRUE(bench.registry.object(kZone2, &again));
    EXPECT_EQ(again, found);
    again->release();

    // A name that gives no zone.
    sensor->setZone(QStringLiteral("nothing..live..0..panel..1"));
    IfAlarmSystemZone* missing = nullptr;
    EXPECT_FALSE(sensor->zoneObject(&missing));
    EXPECT_EQ(missing, nullptr);
}

TEST_F(AlarmSystemSensorTest, AdditionalSettingsAndInputFaces)
{
    const QIfPtr<FakeDeviceSettings> store = FakeDeviceSettings::create();
    ASSERT_TRUE(bench.registry.registerObject(QConfigItemInfo("settings", "panel").name(), store->proxy()));
    const QIfPtr<IfDeviceSettingsForChannel> settings = bench.make<IfDeviceSettingsForChannel>();
    settings->data().description = QStringLiteral("Hall PIR");
    sensor->setData(settings.get());
    EXPECT_EQ(store->setCount(), 0);

    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("panel"));
    ASSERT_TRUE(provider.bind(&bench.registry, kSensor));
    sensor->setData(settings.get());
    EXPECT_EQ(store->entry(QStringLiteral("sensor"), 7).get(), static_cast<IfMsg*>(settings.get()));
    IfDeviceSettingsForChannel* read = nullptr;
    ASSERT_TRUE(sensor->data(&read));
    QIfPtr<IfDeviceSettingsForChannel>::adopt(read);

    IfInputService* service = nullptr;
    ASSERT_TRUE(bench.registry.object(kSensor, &service));
    const QIfPtr<IfInputService> input = QIfPtr<IfInputService>::adopt(service);
    EXPECT_FALSE(input->setInputState(true));
    EXPECT_EQ(sensor->sensorState(), 0);
    EXPECT_TRUE(provider.unbind());
}

} // namespace
