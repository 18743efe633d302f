#include "alarmsystem/qalarmsystemmessages.h"

#include "alarmbolidtestkit.h"
#include "assertcapture.h"
#include "fakeapp.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <functional>
#include <limits>

using namespace AlarmBolidTestKit;

namespace {

struct TypeRow
{
    const char* name;
    const char* iid;
    int auditFlags;
};

// The registration table, in order.
const TypeRow AlarmTypes[] = {
    { "AlarmSystemZoneNotify", "{F2E410D2-DFE9-4348-B64E-90619DBA9506}", 0 },
    { "AlarmSystemSensorNotify", "{58BFD003-60E3-4DC0-B875-2039F59FC321}", 0 },
    { "AlarmSystemSensorPropertyNotify", "{C1165A95-8924-41D3-B150-2C2324C5D726}", 0 },
    { "AlarmSystemArmZone", "{7DA28B08-55D4-4AFE-93B2-537429EDFD8D}", 2 },
    { "AlarmSystemBlockZone", "{C990CF52-E5F7-4EB9-8CC2-692AE8E1B091}", 2 },
    { "AlarmSystemClearAlarm", "{BD484395-7E41-453F-8F74-77982F7F2161}", 2 },
    { "AlarmSystemConfirmAlarm", "{863676AF-CEBB-47EC-B039-F8111E173BA6}", 2 },
    { "AlarmSystemBlockSensor", "{27B9E725-9A8F-4B0F-9362-27D52D15F184}", 2 },
    { "AlarmSystemIsolateSensor", "{D5E3FAAB-137C-4629-93B6-4D6E6E526792}", 2 },
    { "AlarmSystemSensorReadTemperature", "{9B65E55A-BE5A-4DDE-99DA-9A695276DDD3}", 0 },
    { "AlarmSystemSetSchedulerSensorEvent", "{90F27441-5ACE-421D-B127-9EAC9672FB81}", 1 },
    { "AlarmSystemGetSchedulerSensorEvent", "{AAF91271-52FC-4185-9DF7-6FF0CD282085}", 0 },
    { "AlarmSystemSetSchedulerSensorTemperatureEvent", "{FD02FEA9-84A1-4FB5-88C3-4B2634281858}", 0 },
    { "AlarmSystemGetSchedulerSensorTemperatureEvent", "{270D2C7D-4CD2-4EF5-BBE6-456D1CD23387}", 0 },
    { "AlarmSystemSetSchedulerZoneEvent", "{4670EBFF-C08B-44C9-B641-7E2FFB29097D}", 1 },
    { "AlarmSystemGetSchedulerZoneEvent", "{D1F603C8-2567-468A-BE67-E207E8FB89A0}", 0 },
    { "AlarmSystemSchedulerSetZoneAction", "{080FB996-9AD0-4077-B884-E4EA1EC07A5D}", 1 },
    { "AlarmSystemSchedulerGetZoneAction", "{73F9E48E-EE52-495F-B107-546FE9B51014}", 0 },
    { "AlarmSystemSchedulerSetSensorAction", "{6F63764E-22C7-4F2D-8700-8B2A9E79C48A}", 1 },
    { "AlarmSystemSchedulerGetSensorAction", "{D002C273-350F-4AFB-8D65-538D2F609943}", 0 },
};

constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();

class AlarmSystemMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerAlarmSystemMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    template <class I> QIfPtr<I> make(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    QIoManager m_manager;
};

} // namespace

TEST(AlarmSystemRegistration, TwentyTypesInTableOrder)
{
    RecordingManager manager;
    registerAlarmSystemMessages(&manager);
    registerAlarmSystemMessages(nullptr); // no registry: nothing happens
    ASSERT_EQ(manager.entries.size(), std::size(AlarmTypes));
    for (size_t i = 0; i < std::size(AlarmTypes); ++i) {
        const TypeRow& row = AlarmTypes[i];
        SCOPED_TRACE(row.name);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.iid, QGuid(row.iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), i >= 3);
        EXPECT_EQ(object->auditFlags(), row.auditFlags);
        EXPECT_EQ(object->auditValue(), 0);
    }
}

TEST_F(AlarmSystemMessages, EveryTypeIsCreatedByNameAndByIdentifier)
{
    // A second registration keeps the first allocators.
    registerAlarmSystemMessages(&m_manager);
    EXPECT_EQ(m_manager.names().size(), int(std::size(AlarmTypes)));
    for (const TypeRow& row : AlarmTypes) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(m_manager.names().contains(row.name));
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_NE(a.get(), b.get());
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*b->interfaceId(), QGuid(row.iid));
    }
    // The typed form finds the type by its interface.
    IfAlarmSystemArmZone* arm = nullptr;
    ASSERT_TRUE(m_manager.create(&arm));
    auto armed = QIfPtr<IfAlarmSystemArmZone>::adopt(arm);
    EXPECT_STREQ(armed->name(), "AlarmSystemArmZone");
}

TEST_F(AlarmSystemMessages, DeviceOperationsAuditWhatWasAsked)
{
    auto arm = make<IfAlarmSystemArmZone>("AlarmSystemArmZone");
    auto blockZone = make<IfAlarmSystemBlockZone>("AlarmSystemBlockZone");
    auto blockSensor = make<IfAlarmSystemBlockSensor>("AlarmSystemBlockSensor");
    auto isolate = make<IfAlarmSystemIsolateSensor>("AlarmSystemIsolateSensor");
    ASSERT_TRUE(arm && blockZone && blockSensor && isolate);
    struct Row
    {
        IfMsgBase* message;
        std::function<void(bool)> set;
    };
    const Row rows[] = {
        { arm.get(), [&](bool v) { arm->req().on = v; } },
        { blockZone.get(), [&](bool v) { blockZone->req().block = v; } },
        { blockSensor.get(), [&](bool v) { blockSensor->req().block = v; } },
        { isolate.get(), [&](bool v) { isolate->req().isolate = v; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message->name());
        EXPECT_EQ(row.message->auditValue(), 0);
        row.set(true);
        EXPECT_EQ(row.message->auditValue(), 1);
        row.set(false);
        EXPECT_EQ(row.message->auditValue(), 0);
    }
    // force is not the first field and does not count.
    arm->req().force = true;
    EXPECT_EQ(arm->auditValue(), 0);

    auto clear = make<IfAlarmSystemClearAlarm>("AlarmSystemClearAlarm");
    auto confirm = make<IfAlarmSystemConfirmAlarm>("AlarmSystemConfirmAlarm");
    EXPECT_EQ(clear->auditValue(), 0);
    EXPECT_EQ(confirm->auditValue(), 0);
}

TEST_F(AlarmSystemMessages, EveryTypeRoundTripsInEachEncoding)
{
    withPair<IfAlarmSystemZoneNotify>(
        m_manager, "AlarmSystemZoneNotify", roundTripNotification<IfAlarmSystemZoneNotify>);
    withPair<IfAlarmSystemSensorNotify>(
        m_manager, "AlarmSystemSensorNotify", roundTripNotification<IfAlarmSystemSensorNotify>);
    withPair<IfAlarmSystemSensorPropertyNotify>(m_manager, "AlarmSystemSensorPropertyNotify",
        roundTripNotification<IfAlarmSystemSensorPropertyNotify>);
    withPair<IfAlarmSystemArmZone>(m_manager, "AlarmSystemArmZone", roundTripCommand<IfAlarmSystemArmZone>);
    withPair<IfAlarmSystemBlockZone>(
        m_manager, "AlarmSystemBlockZone", roundTripCommand<IfAlarmSystemBlockZone>);
    withPair<IfAlarmSystemClearAlarm>(
        m_manager, "AlarmSystemClearAlarm", roundTripCommand<IfAlarmSystemClearAlarm>);
    withPair<IfAlarmSystemConfirmAlarm>(
        m_manager, "AlarmSystemConfirmAlarm", roundTripCommand<IfAlarmSystemConfirmAlarm>);
    withPair<IfAlarmSystemBlockSensor>(
        m_manager, "AlarmSystemBlockSensor", roundTripCommand<IfAlarmSystemBlockSensor>);
    withPair<IfAlarmSystemIsolateSensor>(
        m_manager, "AlarmSystemIsolateSensor", roundTripCommand<IfAlarmSystemIsolateSensor>);
    withPair<IfAlarmSystemSensorReadTemperature>(
        m_manager, "AlarmSystemSensorReadTemperature", roundTripCommand<IfAlarmSystemSensorReadTemperature>);
    withPair<IfAlarmSystemSetSchedulerSensorEvent>(m_manager, "AlarmSystemSetSchedulerSensorEvent",
        roundTripCommand<IfAlarmSystemSetSchedulerSensorEvent>);
    withPair<IfAlarmSystemGetSchedulerSensorEvent>(m_manager, "AlarmSystemGetSchedulerSensorEvent",
        roundTripCommand<IfAlarmSystemGetSchedulerSensorEvent>);
    withPair<IfAlarmSystemSetSchedulerSensorTemperatureEvent>(m_manager,
        "AlarmSystemSetSchedulerSensorTemperatureEvent",
        roundTripCommand<IfAlarmSystemSetSchedulerSensorTemperatureEvent>);
    withPair<IfAlarmSystemGetSchedulerSensorTemperatureEvent>(m_manager,
        "AlarmSystemGetSchedulerSensorTemperatureEvent",
        roundTripCommand<IfAlarmSystemGetSchedulerSensorTemperatureEvent>);
    withPair<IfAlarmSystemSetSchedulerZoneEvent>(
        m_manager, "AlarmSystemSetSchedulerZoneEvent", roundTripCommand<IfAlarmSystemSetSchedulerZoneEvent>);
    withPair<IfAlarmSystemGetSchedulerZoneEvent>(
        m_manager, "AlarmSystemGetSchedulerZoneEvent", roundTripCommand<IfAlarmSystemGetSchedulerZoneEvent>);
    withPair<IfAlarmSystemSchedulerSetZoneAction>(m_manager, "AlarmSystemSchedulerSetZoneAction",
        roundTripCommand<IfAlarmSystemSchedulerSetZoneAction>);
    withPair<IfAlarmSystemSchedulerGetZoneAction>(m_manager, "AlarmSystemSchedulerGetZoneAction",
        roundTripCommand<IfAlarmSystemSchedulerGetZoneAction>);
    withPair<IfAlarmSystemSchedulerSetSensorAction>(m_manager, "AlarmSystemSchedulerSetSensorAction",
        roundTripCommand<IfAlarmSystemSchedulerSetSensorAction>);
    withPair<IfAlarmSystemSchedulerGetSensorAction>(m_manager, "AlarmSystemSchedulerGetSensorAction",
        roundTripCommand<IfAlarmSystemSchedulerGetSensorAction>);
}

TEST_F(AlarmSystemMessages, NewMessagesStartAtTheirDefaults)
{
    auto zone = make<IfAlarmSystemZoneNotify>("AlarmSystemZoneNotify");
    EXPECT_EQ(zone->dataSize(), 12);
    EXPECT_EQ(QBinIoWriter::toBytes(zone->data()), QByteArray(12, '\0'));

    auto sensor = make<IfAlarmSystemSensorNotify>("AlarmSystemSensorNotify");
    EXPECT_EQ(sensor->data().state, 0);
    EXPECT_TRUE(sensor->data().zone.isEmpty());
    EXPECT_EQ(sensor->data().flags, 0);

    auto property = make<IfAlarmSystemSensorPropertyNotify>("AlarmSystemSensorPropertyNotify");
    EXPECT_TRUE(property->data().property.name.isEmpty());
    EXPECT_EQ(property->data().property.value, 0);

    auto arm = make<IfAlarmSystemArmZone>("AlarmSystemArmZone");
    EXPECT_FALSE(arm->req().on);
    EXPECT_FALSE(arm->req().force);
    EXPECT_EQ(arm->requestSize(), 2);
    EXPECT_EQ(arm->responseSize(), 0);

    auto temperature = make<IfAlarmSystemSetSchedulerSensorTemperatureEvent>(
        "AlarmSystemSetSchedulerSensorTemperatureEvent");
    EXPECT_EQ(temperature->req().upperBound, 0);
    EXPECT_EQ(temperature->req().lowerBound, 0);
    EXPECT_EQ(temperature->req().activationTime, 0);

    auto zoneEvent = make<IfAlarmSystemSetSchedulerZoneEvent>("AlarmSystemSetSchedulerZoneEvent");
    EXPECT_EQ(zoneEvent->req().zoneState, 0);
    EXPECT_EQ(zoneEvent->req().alarmState, 0);

    auto zoneAction = make<IfAlarmSystemSchedulerGetZoneAction>("AlarmSystemSchedulerGetZoneAction");
    EXPECT_TRUE(zoneAction->res().actions.isEmpty());
    EXPECT_FALSE(zoneAction->res().persistent);
    EXPECT_EQ(zoneAction->responseSize(), 4 + 4 + 4 + 4 + 1);
}

// Golden forms built from the field tables: little-endian numbers, strings as a count of UTF-16 units.
TEST(AlarmSystemRecords, BinaryLayoutsMatchTheFieldTables)
{
    struct Row
    {
        const char* what;
        QByteArray written;
        QByteArray expected;
    };

    QAlarmSystemArmZoneReq arm;
    arm.on = true;
    QAlarmSystemZoneNotifyData zone { 3, 1, 15 };
    QAlarmSystemSensorNotifyData sensor { 5, "ab", 6 };
    QAlarmSystemSensorPropertyNotifyData property { { "temperature", 21500 } };
    QAlarmSystemGetSensorTemperatureEventRes temperature { "x", "yz", 30, Largest, Smallest };
    QAlarmSystemSchedulerGetZoneActionRes zoneAction;
    zoneAction.actions = { { 0, "a" }, { 3, "bc" } };
    zoneAction.actionType = 4;
    zoneAction.persistent = true;
    QAlarmSystemSetSchedulerZoneEventReq zoneEvent { "t", "e", "z", 60, -1, -1 };
    QAlarmSystemSchedulerGetSensorActionRes sensorAction { "", { { 1, "p" } }, "s", 1 };

    const Row rows[] = {
        { "arm", QBinIoWriter::toBytes(arm), byte(true) + byte(false) },
        { "zone notify", QBinIoWriter::toBytes(zone), le32(3) + le32(1) + le32(15) },
        { "sensor notify", QBinIoWriter::toBytes(sensor), le32(5) + utf16("ab") + le32(6) },
        { "property", QBinIoWriter::toBytes(property), utf16("temperature") + le32(21500) },
        { "temperature", QBinIoWriter::toBytes(temperature),
            utf16("x") + utf16("yz") + le32(30) + le64(Largest) + le64(Smallest) },
        { "zone action", QBinIoWriter::toBytes(zoneAction),
            utf16("") + le32(2) + le32(0) + utf16("a") + le32(3) + utf16("bc") + utf16("") + le32(4)
                + byte(true) },
        { "zone event", QBinIoWriter::toBytes(zoneEvent),
            utf16("t") + utf16("e") + utf16("z") + le32(60) + le32(-1) + le32(-1) },
        { "sensor action", QBinIoWriter::toBytes(sensorAction),
            utf16("") + le32(1) + le32(1) + utf16("p") + utf16("s") + le32(1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.written.toHex(), row.expected.toHex());
    }
    EXPECT_EQ(rows[2].written.size(), 12 + 2 * 2);
    EXPECT_EQ(rows[3].written.size(), 8 + 2 * 11);
    EXPECT_EQ(rows[4].written.size(), 28 + 2 * (1 + 2));
    EXPECT_EQ(rows[5].written.size(), 39);
    EXPECT_EQ(binSize(zoneAction), 39);

    // And they read back to the same records.
    QAlarmSystemGetSensorTemperatureEventRes temperatureBack;
    ASSERT_TRUE(fromBinary(rows[4].expected, temperatureBack));
    EXPECT_EQ(temperatureBack.upperBound, Largest);
    EXPECT_EQ(temperatureBack.lowerBound, Smallest);
    EXPECT_EQ(temperatureBack.sensorId, "yz");
    QAlarmSystemSchedulerGetZoneActionRes zoneActionBack;
    ASSERT_TRUE(fromBinary(rows[5].expected, zoneActionBack));
    EXPECT_EQ(toJson(zoneActionBack), toJson(zoneAction));
    QAlarmSystemSetSchedulerZoneEventReq zoneEventBack;
    ASSERT_TRUE(fromBinary(rows[6].expected, zoneEventBack));
    EXPECT_EQ(zoneEventBack.zoneState, -1);
    EXPECT_EQ(zoneEventBack.alarmState, -1);
    QAlarmSystemArmZoneReq armBack;
    ASSERT_TRUE(fromBinary(QByteArray("\x02\x00", 2), armBack)); // any nonzero byte is true
    EXPECT_TRUE(armBack.on);
    EXPECT_EQ(QBinIoWriter::toBytes(armBack), byte(true) + byte(false));
}

TEST(AlarmSystemRecords, ShortAndHostileBinaryInput)
{
    const QByteArray full = utf16("t") + utf16("e") + utf16("z") + le32(60) + le32(2) + le32(3);
    const int afterActivation = 3 * 6 + 4;
    {
        QAlarmSystemSetSchedulerZoneEventReq r;
        ASSERT_TRUE(fromBinary(full.left(afterActivation), r));
        EXPECT_EQ(r.zoneId, "z");
        EXPECT_EQ(r.activationTime, 60);
        EXPECT_EQ(r.zoneState, 0);
        EXPECT_EQ(r.alarmState, 0);
    }
    {
        // Two bytes into zoneState, or inside a string's data, is refused.
        QAlarmSystemSetSchedulerZoneEventReq r;
        EXPECT_FALSE(fromBinary(full.left(afterActivation + 2), r));
        QAlarmSystemSetSchedulerZoneEventReq s;
        EXPECT_FALSE(fromBinary(full.left(5), s));
    }
    {
        // Nothing at all: every field at its default; extra bytes after the record are ignored.
        QAlarmSystemSetSchedulerZoneEventReq r;
        ASSERT_TRUE(fromBinary(QByteArray(), r));
        EXPECT_TRUE(r.taskId.isEmpty());
        QAlarmSystemSetSchedulerZoneEventReq s;
        ASSERT_TRUE(fromBinary(full + "junk", s));
        EXPECT_EQ(s.alarmState, 3);
    }

    const QByteArray item0 = le32(0) + utf16("a");
    const QByteArray item1 = le32(1) + utf16("bc");
    {
        // A negative count reads as an empty list; the fields after it still read.
        QAlarmSystemSchedulerGetSensorActionRes r;
        r.actions = { { 9, "old" } };
        ASSERT_TRUE(fromBinary(utf16("x") + le32(-1) + utf16("s") + le32(1), r));
        EXPECT_TRUE(r.actions.isEmpty());
        EXPECT_EQ(r.sensorId, "s");
        EXPECT_EQ(r.actionType, 1);
    }
    {
        // A count of three with two items at the end: the two are kept.
        QAlarmSystemSchedulerGetSensorActionRes r;
        ASSERT_TRUE(fromBinary(utf16("x") + le32(3) + item0 + item1, r));
        ASSERT_EQ(r.actions.size(), 2);
        EXPECT_EQ(r.actions[1].name, "bc");
        EXPECT_TRUE(r.sensorId.isEmpty());
    }
    {
        // A huge count costs nothing and ends where the bytes end; a cut inside an item is refused.
        QAlarmSystemSchedulerGetZoneActionRes r;
        ASSERT_TRUE(fromBinary(utf16("") + le32(0x7fffffff) + item0, r));
        EXPECT_EQ(r.actions.size(), 1);
        QAlarmSystemSchedulerGetZoneActionRes s;
        EXPECT_FALSE(fromBinary(utf16("") + le32(2) + item0 + item1.left(6), s));
        EXPECT_EQ(s.actions.size(), 1);
    }
    {
        // A string count beyond the whole input is refused (and reported), leaving the field as it was.
        QAlarmSystemSensorNotifyData r;
        r.zone = "kept";
        QAssertCapture capture;
        EXPECT_FALSE(fromBinary(le32(5) + le32(1000) + QByteArray(8, 'x'), r));
        EXPECT_EQ(r.state, 5);
        EXPECT_EQ(r.zone, "kept");
        EXPECT_GE(capture.count(), 1);
    }
    {
        // A record without fields reads from any bytes.
        QAlarmSystemClearAlarmReq r;
        EXPECT_TRUE(fromBinary(QByteArray("\xff\xff\xff", 3), r));
        EXPECT_TRUE(fromBinary(QByteArray(), r));
        EXPECT_EQ(binSize(r), 0);
    }
}

TEST(AlarmSystemRecords, XmlForms)
{
    QAlarmSystemArmZoneReq arm;
    arm.on = true;
    EXPECT_EQ(toXml(arm), "<AlarmSystemArmZoneReq><on>true</on><force>false</force></AlarmSystemArmZoneReq>");

    // Qualified: the three namespace attributes on the root only, every element prefixed.
    const QByteArray qualified = toXml(arm, true);
    EXPECT_TRUE(qualified.startsWith("<alarm_system_messages:AlarmSystemArmZoneReq xmlns:base=\""))
        << qualified.constData();
    const int base = qualified.indexOf("xmlns:base=");
    const int common = qualified.indexOf("xmlns:common=");
    const int family = qualified.indexOf("xmlns:alarm_system_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < family);
    EXPECT_TRUE(qualified.contains("/wsdl/alarm_system_messages\""));
    EXPECT_TRUE(qualified.contains(
        "<alarm_system_messages:on>true</alarm_system_messages:on><alarm_system_messages:force>false"
        "</alarm_system_messages:force></alarm_system_messages:AlarmSystemArmZoneReq>"));
    expectWellFormedXml(qualified);

    // Records without fields: the bare root; reading also accepts white space and comments.
    EXPECT_EQ(toXml(QAlarmSystemArmZoneRes()), "<AlarmSystemArmZoneRes/>");
    EXPECT_EQ(toXml(QAlarmSystemSetSensorTemperatureEventRes()), "<AlarmSystemSetSensorTemperatureEventRes/>");
    QAlarmSystemClearAlarmReq clear;
    EXPECT_TRUE(fromXml("<AlarmSystemClearAlarmReq> <!-- c --> </AlarmSystemClearAlarmReq>", clear));
    EXPECT_FALSE(fromXml("<AlarmSystemClearAlarmReq><x/></AlarmSystemClearAlarmReq>", clear));
    EXPECT_FALSE(fromXml("<AlarmSystemClearAlarmRes/>", clear));

    // The nested property and the action list.
    QAlarmSystemSensorPropertyNotifyData property { { "temperature", -500 } };
    EXPECT_EQ(toXml(property),
        "<AlarmSystemSensorPropertyNotifyData><property><name>temperature</name><value>-500</value>"
        "</property></AlarmSystemSensorPropertyNotifyData>");
    QAlarmSystemSchedulerGetSensorActionRes sensorAction { "<item/>", { { 0, "Block" }, { 1, "Isolate" } },
        "s1", 1 };
    const QByteArray actions = toXml(sensorAction);
    EXPECT_TRUE(actions.contains("<sensors>&lt;item/&gt;</sensors><actions><item><type>0</type><name>Block"
                                 "</name></item><item><type>1</type><name>Isolate</name></item></actions>"))
        << actions.constData();
    const QByteArray qualifiedActions = toXml(sensorAction, true);
    EXPECT_TRUE(qualifiedActions.contains("<alarm_system_messages:actions><alarm_system_messages:item>"
                                          "<alarm_system_messages:type>0</alarm_system_messages:type>"));
    EXPECT_TRUE(toXml(QAlarmSystemSchedulerGetZoneActionRes()).contains("<actions/>"));

    // An action item without its name fails the read.
    QByteArray noName = actions;
    noName.replace("<name>Isolate</name>", "");
    QAlarmSystemSchedulerGetSensorActionRes back;
    EXPECT_FALSE(fromXml(noName, back));

    // 64-bit bounds are decimal texts.
    QAlarmSystemSetSensorTemperatureEventReq temperature { "t", "e", "s", 10, Largest, Smallest };
    const QByteArray bounds = toXml(temperature);
    EXPECT_TRUE(bounds.contains("<upperBound>9223372036854775807</upperBound>"
                                "<lowerBound>-9223372036854775808</lowerBound>"));
    QAlarmSystemSetSensorTemperatureEventReq boundsBack;
    ASSERT_TRUE(fromXml(bounds, boundsBack));
    EXPECT_EQ(boundsBack.upperBound, Largest);
    EXPECT_EQ(boundsBack.lowerBound, Smallest);

    // Fields out of order or missing fail; a number that does not convert reads 0.
    QAlarmSystemZoneNotifyData zone;
    EXPECT_FALSE(fromXml("<AlarmSystemZoneNotifyData><zoneState>1</zoneState><alarmState>2</alarmState>"
                         "<flags>3</flags></AlarmSystemZoneNotifyData>",
        zone));
    EXPECT_FALSE(fromXml(
        "<AlarmSystemZoneNotifyData><alarmState>2</alarmState><flags>3</flags></AlarmSystemZoneNotifyData>",
        zone));
    ASSERT_TRUE(fromXml("<AlarmSystemZoneNotifyData><alarmState>2a</alarmState><zoneState>1</zoneState>"
                        "<flags>3</flags></AlarmSystemZoneNotifyData>",
        zone));
    EXPECT_EQ(zone.alarmState, 0);
    EXPECT_EQ(zone.flags, 3);
}

TEST(AlarmSystemRecords, JsonForms)
{
    // A missing key fails the read with the fields before it already set.
    QAlarmSystemArmZoneReq arm;
    EXPECT_FALSE(fromJson(QJsonObject { { "on", true } }, arm));
    EXPECT_TRUE(arm.on);
    EXPECT_FALSE(fromJson(QJsonObject { { "on", 1 }, { "force", false } }, arm));

    // Records without fields read from any value and write {}.
    QAlarmSystemSensorReadTemperatureReq read;
    for (const QJsonValue& any :
        { QJsonValue(7), QJsonValue("x"), QJsonValue(QJsonArray { 1 }), QJsonValue() })
        EXPECT_TRUE(fromJson(any, read));
    EXPECT_EQ(toJson(QAlarmSystemSensorReadTemperatureRes()), QJsonObject());

    QAlarmSystemSensorPropertyNotifyData property;
    EXPECT_FALSE(fromJson(QJsonObject { { "property", "temperature" } }, property));
    EXPECT_FALSE(
        fromJson(QJsonObject { { "property", QJsonObject { { "name", "temperature" } } } }, property));
    EXPECT_EQ(property.property.name, "temperature");
    ASSERT_TRUE(fromJson(
        QJsonObject { { "property", QJsonObject { { "name", "temperature" }, { "value", 21500 } } } },
        property));
    EXPECT_EQ(property.property.value, 21500);

    // An action without a name: the list is refused holding no element, later fields untouched.
    QAlarmSystemSchedulerGetZoneActionRes zoneAction;
    zoneAction.zoneId = "kept";
    zoneAction.actionType = 3;
    zoneAction.persistent = true;
    zoneAction.actions = { { 7, "old" } };
    EXPECT_FALSE(
        fromJson(QJsonObject { { "zones", "" }, { "actions", QJsonArray { QJsonObject { { "type", 1 } } } },
                     { "zoneId", "new" }, { "actionType", 0 }, { "persistent", false } },
            zoneAction));
    EXPECT_TRUE(zoneAction.actions.isEmpty());
    EXPECT_EQ(zoneAction.zoneId, "kept");
    EXPECT_EQ(zoneAction.actionType, 3);
    EXPECT_TRUE(zoneAction.persistent);

    // Bounds are truncated toward zero.
    QJsonObject temperatureJson = toJson(QAlarmSystemSetSensorTemperatureEventReq());
    temperatureJson["upperBound"] = 40.7;
    temperatureJson["lowerBound"] = -40.7;
    QAlarmSystemSetSensorTemperatureEventReq temperature;
    ASSERT_TRUE(fromJson(temperatureJson, temperature));
    EXPECT_EQ(temperature.upperBound, 40);
    EXPECT_EQ(temperature.lowerBound, -40);
}

// A bound switched off is the int64 extreme, which a JSON number cannot hold exactly; it comes back
// from the text form as the same extreme.
TEST(AlarmSystemRecords, SwitchedOffBoundsSurviveJsonText)
{
    const QAlarmSystemGetSensorTemperatureEventRes off { "<item/>", "s", 5, QAlarmSystemNoUpperBound,
        QAlarmSystemNoLowerBound };
    const QByteArray text = compact(toJson(off));
    EXPECT_EQ(jq(text, ".upperBound > 9.2e18 and .lowerBound < -9.2e18"), "true");
    EXPECT_EQ(jq(text, "[.sensors, .sensorId, .activationTime]"), R"(["<item/>","s",5])");
    QAlarmSystemGetSensorTemperatureEventRes back;
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(text).object(), back));
    EXPECT_EQ(back.upperBound, Largest);
    EXPECT_EQ(back.lowerBound, Smallest);

    // Bounds that are switched on travel exactly (degrees times 10000).
    const QAlarmSystemGetSensorTemperatureEventRes on { "", "", 0, 405000, -123456 };
    QAlarmSystemGetSensorTemperatureEventRes onBack;
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(compact(toJson(on))).object(), onBack));
    EXPECT_EQ(onBack.upperBound, 405000);
    EXPECT_EQ(onBack.lowerBound, -123456);
}

TEST(AlarmSystemRecords, JsonKeysAsJqSeesThem)
{
    const QByteArray zoneAction = compact(toJson(filled<QAlarmSystemSchedulerGetZoneActionRes>()));
    EXPECT_EQ(jq(zoneAction, "[.actions[] | keys]"), R"([["name","type"],["name","type"]])");
    EXPECT_EQ(jq(zoneAction, ".persistent"), "true");
    EXPECT_EQ(jq(zoneAction, ".actions | length"), "2");
    const QByteArray zone = compact(toJson(QAlarmSystemZoneNotifyData { 4, 1, 9 }));
    EXPECT_EQ(jq(zone, "[.alarmState, .zoneState, .flags]"), "[4,1,9]");
    const QByteArray sensor = compact(toJson(QAlarmSystemSensorNotifyData { 11, "zone..live..0..d..1", 6 }));
    EXPECT_EQ(jq(sensor, ".zone"), R"("zone..live..0..d..1")");
    EXPECT_EQ(jq(compact(toJson(QAlarmSystemClearAlarmRes())), "."), "{}");
}
