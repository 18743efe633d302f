#include "door/qdoormessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

#include <QtCore/QMutex>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kDoorTypes[] = {
    { "DoorEventNotify", "{6AFA1B04-F839-4CA2-8A1A-9E241D6D42F4}", false, 0 },
    { "DoorChangedNotify", "{A58DCB6E-CB43-49E0-B9B2-D3BB2EEFDD92}", false, 0 },
    { "DoorControlSetConfig", "{054715BB-0097-4C41-9DC1-A9B91E856A67}", true, 1 },
    { "DoorControlGetConfig", "{9E93B558-F207-4A92-9D9E-FF782C90BBBD}", true, 0 },
    { "DoorSetMode", "{276FDC72-30E2-47AE-9D26-77CFC745A3C8}", true, 2 },
    { "DoorEventQuery", "{AB5F8785-4522-4178-90F8-CE8183023A03}", true, 0 },
    { "DoorGetAccessControllers", "{19686C5E-75FE-472F-A275-14675768575E}", true, 0 },
    { "DoorSetAccessControllerAddress", "{06A2293B-672E-44B0-A2E0-22C3AEDC511C}", true, 1 },
    { "DoorSetSchedulerEvent", "{9D0FAB8E-4D1C-4E39-AC14-E59D21D92839}", true, 1 },
    { "DoorGetSchedulerEvent", "{6152419C-0FE3-4C68-BE19-49B15282E9A2}", true, 0 },
    { "DoorSetSchedulerAction", "{D4C0AEC7-DB91-4B3B-B1A6-E9D623EF6B4E}", true, 1 },
    { "DoorGetSchedulerAction", "{E79DEDA2-249C-46E9-A462-752026599CEF}", true, 0 },
    { "DoorGetShortInfo", "{08751A7F-29A1-4F29-A382-0D674F3EF0F0}", true, 0 },
};

#define Q_DOOR_TYPES(X)                                                                                      \
    X(DoorEventNotify)                                                                                       \
    X(DoorChangedNotify)                                                                                     \
    X(DoorControlSetConfig)                                                                                  \
    X(DoorControlGetConfig)                                                                                  \
    X(DoorSetMode)                                                                                           \
    X(DoorEventQuery)                                                                                        \
    X(DoorGetAccessControllers)                                                                              \
    X(DoorSetAccessControllerAddress)                                                                        \
    X(DoorSetSchedulerEvent)                                                                                 \
    X(DoorGetSchedulerEvent)                                                                                 \
    X(DoorSetSchedulerAction)                                                                                \
    X(DoorGetSchedulerAction)                                                                                \
    X(DoorGetShortInfo)

template <class I> void collectNewForms(Registry& registry, const char* name, QMap<QString, QByteArray>& out)
{
    auto m = registry.byName<I>(name);
    ASSERT_TRUE(m) << name;
    if constexpr (std::is_base_of_v<IfCmd, I>) {
        out.insert(QString("%1.request").arg(name), bin(m->req()));
        out.insert(QString("%1.response").arg(name), bin(m->res()));
        EXPECT_EQ(m->requestSize(), bin(m->req()).size());
        EXPECT_EQ(m->responseSize(), bin(m->res()).size());
    } else {
        out.insert(QString("%1.data").arg(name), bin(m->data()));
        EXPECT_EQ(m->dataSize(), bin(m->data()).size());
    }
}

template <class T> void expectBytes(const char* label, const T& record, const QByteArray& expected)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(bin(record).toHex(), expected.toHex());
    EXPECT_EQ(binSize(record), expected.size());
    T back;
    ASSERT_TRUE(fromBinary(expected, back));
    EXPECT_EQ(toJson(back), toJson(record));
}

// The event form of the field table: id, doorNumber, doorName, cardNo, personId, time, deivceTime,
// direction, type, state, stateString, data, deviceId.
QByteArray eventBytes(const QDoorEvent& e)
{
    return Bytes()
        .i64(e.id)
        .i32(e.doorNumber)
        .str(e.doorName)
        .str(e.cardNo)
        .i64(e.personId)
        .i64(e.time)
        .i64(e.deivceTime)
        .i32(e.direction)
        .i32(e.type)
        .i32(e.state)
        .str(e.stateString)
        .str(e.data)
        .str(e.deviceId);
}

QDoorEvent sampleEvent()
{
    QDoorEvent e;
    e.id = qint64(1) << 35;
    e.doorNumber = 4;
    e.doorName = "Gate";
    e.cardNo = "00A1";
    e.personId = (qint64(1) << 33) + 1;
    e.time = 1700000000123;
    e.deivceTime = 1700000000456;
    e.direction = 1;
    e.type = 2;
    e.state = 40;
    e.stateString = "Access granted";
    e.data = "x";
    e.deviceId = "dev1";
    return e;
}

// The stored form of a saved search: time1, time2, doorNumbers, userId, cardNo, direction, type, state,
// desc, limit, doorDevices.
QByteArray storedSearch()
{
    return Bytes()
        .i64(1700000000000)
        .i64(1700003600000)
        .i32(2)
        .i32(3)
        .i32(5)
        .i64(77)
        .str("CARD")
        .i32(2)
        .i32(2)
        .i32(43)
        .flag(true)
        .i32(500)
        .i32(2)
        .str("devA")
        .str("devB");
}

// What the browser does with a stored search: reset, then read over it without looking at the result.
QDoorEventQueryReq restore(const QByteArray& stored)
{
    QDoorEventQueryReq query;
    query.limit = 99;
    query.clear();
    QBinIoReader reader(stored);
    (void)reader.read(query);
    return query;
}

class MessageCapture
{
public:
    MessageCapture() { m_previous = qInstallMessageHandler(&MessageCapture::handler); }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    static QStringList texts()
    {
        QMutexLocker lock(&mutex());
        return store();
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        QMutexLocker lock(&mutex());
        store() << text;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(DoorRegistration, ThirteenTypesInTableOrder)
{
    ASSERT_EQ(std::size(kDoorTypes), 13u);
    expectRegistration(registerDoorMessages, kDoorTypes);
}

TEST(DoorMessages, SetModeIsAuditedWithTheNewMode)
{
    Registry registry(registerDoorMessages);
    auto setMode = registry.byId<IfDoorSetMode>();
    ASSERT_TRUE(setMode);
    EXPECT_EQ(setMode->auditFlags(), 2);
    setMode->req().index = 3;
    setMode->req().newMode = 6;
    EXPECT_EQ(setMode->auditValue(), 6);
    setMode->req().newMode = 1;
    EXPECT_EQ(setMode->auditValue(), 1);
    // The other audited types carry no value.
    auto action = registry.byName<IfDoorSetSchedulerAction>("DoorSetSchedulerAction");
    action->req().newState = 5;
    EXPECT_EQ(action->auditFlags(), 1);
    EXPECT_EQ(action->auditValue(), 0);
}

TEST(DoorMessages, EveryTypeRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerDoorMessages);
    Forms forms;
#define Q_ROUND_TRIP(Name) registry.roundTrip<If##Name>(forms, #Name);
    Q_DOOR_TYPES(Q_ROUND_TRIP)
#undef Q_ROUND_TRIP
    EXPECT_EQ(forms.xmlCount(), 2 * (2 + 2 * 11));
    forms.expectWellFormedXml();

    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    const QJsonObject event = forms.json().value("DoorEventNotify.data").toObject().value("event").toObject();
    EXPECT_EQ(forms.jq(R"(.["DoorEventNotify.data"].event.deivceTime)"), event["deivceTime"]);
    EXPECT_GT(forms.jq(R"(.["DoorEventNotify.data"].event.personId)").toDouble(), 4294967296.0);
    EXPECT_EQ(forms.jq(R"(.["DoorEventNotify.data"].event | keys | length)"), QJsonValue(13));
    EXPECT_EQ(forms.jq(R"(.["DoorEventQuery.response"].events[1] | has("deivceTime"))"), QJsonValue(true));
    // "doors": XML text, door objects, door numbers.
    EXPECT_EQ(forms.jq(R"(.["DoorGetSchedulerAction.response"].doors | type)"), QJsonValue("string"));
    EXPECT_EQ(forms.jq(R"(.["DoorGetShortInfo.response"].doors | map(type))"),
        QJsonValue(QJsonArray { "object", "object" }));
    EXPECT_EQ(forms.jq(R"(.["DoorGetSchedulerEvent.response"].doors[0] | keys)"),
        QJsonValue(QJsonArray { "deviceId", "index", "name" }));
    EXPECT_EQ(forms.jq(R"(.["DoorGetAccessControllers.response"].controllers[0].doors | map(type))"),
        QJsonValue(QJsonArray { "number", "number" }));
    EXPECT_EQ(forms.jq(R"(.["DoorControlSetConfig.request"] | keys)"),
        QJsonValue(QJsonArray { "host", "password", "port", "username" }));
}

TEST(DoorMessages, NewMessagesHoldTheirDefaults)
{
    Registry registry(registerDoorMessages);
    QMap<QString, QByteArray> forms;
#define Q_COLLECT(Name) collectNewForms<If##Name>(registry, #Name, forms);
    Q_DOOR_TYPES(Q_COLLECT)
#undef Q_COLLECT
    ASSERT_EQ(forms.size(), 2 + 2 * 11);

    // The records whose new values are not all 0, false or empty, from the field tables.
    const QMap<QString, QByteArray> special {
        // The reset event: 68 bytes, doorNumber -1.
        { "DoorEventNotify.data", eventBytes(QDoorEvent()) },
        // 53 bytes: type and state -1.
        { "DoorEventQuery.request",
            Bytes().i64(0).i64(0).i32(0).i64(0).str("").i32(0).i32(-1).i32(-1).flag(false).i32(0).i32(0) },
        // 40 bytes each: doorNumber 0 in the request, -1 in the response.
        { "DoorSetSchedulerEvent.request",
            Bytes().str("").str("").i32(0).str("").i64(0).i32(-1).i32(-1).i32(0).str("") },
        { "DoorGetSchedulerEvent.response",
            Bytes().i32(0).i32(0).i32(-1).str("").i64(0).i32(-1).i32(-1).i32(0).str("") },
        // 25 and 21 bytes: newState and afterState -1.
        { "DoorSetSchedulerAction.request",
            Bytes().str("").str("").str("").i32(-1).i32(-1).i32(0).flag(false) },
        { "DoorGetSchedulerAction.response", Bytes().str("").str("").i32(-1).i32(-1).i32(0).flag(false) },
    };
    const QMap<QString, int> sizes { { "DoorEventNotify.data", 68 }, { "DoorEventQuery.request", 53 },
        { "DoorSetSchedulerEvent.request", 40 }, { "DoorGetSchedulerEvent.response", 40 },
        { "DoorSetSchedulerAction.request", 25 }, { "DoorGetSchedulerAction.response", 21 },
        { "DoorSetMode.request", 8 }, { "DoorControlGetConfig.response", 16 },
        { "DoorControlSetConfig.request", 16 }, { "DoorGetShortInfo.response", 8 },
        { "DoorSetMode.response", 0 }, { "DoorGetShortInfo.request", 0 } };
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (special.contains(it.key())) {
            EXPECT_EQ(it.value().toHex(), special.value(it.key()).toHex());
        } else {
            EXPECT_EQ(it.value(), QByteArray(it.value().size(), '\0'));
        }
        if (sizes.contains(it.key())) {
            EXPECT_EQ(it.value().size(), sizes.value(it.key()));
        }
    }
    EXPECT_EQ(forms.value("DoorEventNotify.data").mid(8, 4), QByteArray(4, '\xff'));

    auto query = registry.byName<IfDoorEventQuery>("DoorEventQuery");
    EXPECT_EQ(query->req().type, -1);
    EXPECT_EQ(query->req().state, -1);
    EXPECT_TRUE(query->res().events.isEmpty());
    auto set = registry.byName<IfDoorSetSchedulerEvent>("DoorSetSchedulerEvent");
    EXPECT_EQ(set->req().doorNumber, 0);
    EXPECT_EQ(set->req().direction, 0);
    auto get = registry.byName<IfDoorGetSchedulerEvent>("DoorGetSchedulerEvent");
    EXPECT_EQ(get->res().doorNumber, -1);
    EXPECT_EQ(get->res().type, -1);
    EXPECT_EQ(get->res().state, -1);
    auto notify = registry.byName<IfDoorEventNotify>("DoorEventNotify");
    EXPECT_EQ(notify->data().event.doorNumber, -1);
}

TEST(DoorRecords, BinaryLayoutsFromTheFieldTables)
{
    expectBytes("DoorSetModeReq: index then newMode", QDoorSetModeReq { 3, 6 }, Bytes().i32(3).i32(6));
    expectBytes("DoorControlSetConfigReq: port between host and username",
        QDoorControlSetConfigReq { "acs.local", 8080, "admin", "pw" },
        Bytes().str("acs.local").i32(8080).str("admin").str("pw"));
    expectBytes("DoorControlGetConfigRes", QDoorControlGetConfigRes { "h", 1, "", "" },
        Bytes().str("h").i32(1).str("").str(""));
    expectBytes("DoorEventNotifyData: the event alone", QDoorEventNotifyData { sampleEvent() },
        eventBytes(sampleEvent()));
    EXPECT_EQ(binSize(sampleEvent()), 68 + 2 * (4 + 4 + 14 + 1 + 4));
    QDoorGetAccessControllersRes controllers;
    controllers.controllers = { { "AC1", { 1, 2 }, "10.1.1.1", true }, { "AC2", {}, "", false } };
    expectBytes("DoorGetAccessControllersRes", controllers,
        Bytes()
            .i32(2)
            .str("AC1")
            .i32(2)
            .i32(1)
            .i32(2)
            .str("10.1.1.1")
            .flag(true)
            .str("AC2")
            .i32(0)
            .str("")
            .flag(false));
    EXPECT_EQ(binSize(controllers.controllers[0]), 13 + 4 * 2 + 2 * (3 + 8));
    QDoorGetShortInfoRes shortInfo;
    shortInfo.doors = { { 1, "Main", "dev1" } };
    shortInfo.users = { { qint64(1) << 40, "Ann" } };
    expectBytes("DoorGetShortInfoRes", shortInfo,
        Bytes().i32(1).i32(1).str("Main").str("dev1").i32(1).i64(qint64(1) << 40).str("Ann"));
    EXPECT_EQ(binSize(shortInfo.doors[0]), 12 + 2 * 8);
    EXPECT_EQ(binSize(shortInfo.users[0]), 12 + 2 * 3);
    QDoorChangedData changed { "", "L", 11, 2, 40, 21, { 1, 2 } };
    expectBytes("DoorChangedData", changed,
        Bytes().str("").str("L").i32(11).i32(2).i32(40).i32(21).i32(2).i32(1).i32(2));
    expectBytes("DoorSetSchedulerActionReq",
        QDoorSetSchedulerActionReq { "t", "a", "door..d", 2, 1, 5, true },
        Bytes().str("t").str("a").str("door..d").i32(2).i32(1).i32(5).flag(true));
    expectBytes("DoorSetACAddressReq", QDoorSetACAddressReq { "AC1", "10.0.0.9" },
        Bytes().str("AC1").str("10.0.0.9"));
    expectBytes("empty record", QDoorSetSchedulerEventRes(), QByteArray());
}

TEST(DoorRecords, SavedSearchesReadBackFromStoredBytes)
{
    const QByteArray stored = storedSearch();
    const QDoorEventQueryReq query = restore(stored);
    EXPECT_EQ(query.time1, 1700000000000);
    EXPECT_EQ(query.time2, 1700003600000);
    EXPECT_EQ(query.doorNumbers, (QList<qint32> { 3, 5 }));
    EXPECT_EQ(query.userId, 77);
    EXPECT_EQ(query.cardNo, "CARD");
    EXPECT_EQ(query.direction, 2);
    EXPECT_EQ(query.type, 2);
    EXPECT_EQ(query.state, 43);
    EXPECT_TRUE(query.desc);
    EXPECT_EQ(query.limit, 500);
    EXPECT_EQ(query.doorDevices, (QStringList { "devA", "devB" }));
    // Saving it again gives the stored bytes.
    EXPECT_EQ(bin(query).toHex(), stored.toHex());

    // A search saved by a form that ends after doorNumbers: the rest at the defaults.
    const QDoorEventQueryReq older = restore(stored.left(8 + 8 + 12));
    EXPECT_EQ(older.doorNumbers, (QList<qint32> { 3, 5 }));
    EXPECT_EQ(older.userId, 0);
    EXPECT_EQ(older.type, -1);
    EXPECT_EQ(older.state, -1);
    EXPECT_EQ(older.limit, 0);

    // Damaged in the middle of cardNo: what was read stays, the rest is the reset's.
    const QDoorEventQueryReq damaged = restore(stored.left(8 + 8 + 12 + 8 + 4 + 3));
    EXPECT_EQ(damaged.userId, 77);
    EXPECT_TRUE(damaged.cardNo.isEmpty());
    EXPECT_EQ(damaged.type, -1);
    EXPECT_TRUE(damaged.doorDevices.isEmpty());

    // Nothing stored: the reset search.
    const QDoorEventQueryReq none = restore(QByteArray());
    EXPECT_EQ(bin(none), bin(QDoorEventQueryReq()));

    // A hostile door count in a stored search reads nothing beyond the bytes.
    const QDoorEventQueryReq hostile = restore(Bytes().i64(1).i64(2).i32(0x7fffffff).i32(9));
    EXPECT_EQ(hostile.time2, 2);
    EXPECT_EQ(hostile.doorNumbers, QList<qint32> { 9 });
    EXPECT_EQ(hostile.userId, 0);
}

TEST(DoorRecords, ShortBinaryInputKeepsTheDefaults)
{
    Registry registry(registerDoorMessages);
    const QByteArray full = eventBytes(sampleEvent());
    {
        // The notification cut right after deivceTime.
        auto notify = registry.byName<IfDoorEventNotify>("DoorEventNotify");
        const QByteArray part = full.left(8 + 4 + 12 + 12 + 8 + 8 + 8);
        QBinIoReader reader(part);
        ASSERT_TRUE(notify->readData(reader));
        EXPECT_EQ(notify->data().event.deivceTime, sampleEvent().deivceTime);
        EXPECT_EQ(notify->data().event.type, 0);
        EXPECT_TRUE(notify->data().event.deviceId.isEmpty());
        // One byte into direction.
        auto inside = registry.byName<IfDoorEventNotify>("DoorEventNotify");
        const QByteArray into = full.left(part.size() + 1);
        QBinIoReader intoReader(into);
        EXPECT_FALSE(inside->readData(intoReader));
    }
    {
        auto query = registry.byName<IfDoorEventQuery>("DoorEventQuery");
        const QByteArray negative = Bytes().i32(-1);
        QBinIoReader reader(negative);
        ASSERT_TRUE(query->readResponse(reader));
        EXPECT_TRUE(query->res().events.isEmpty());
        // Two announced, one whole event present.
        const QByteArray one = Bytes().i32(2).raw(full);
        QBinIoReader oneReader(one);
        ASSERT_TRUE(query->readResponse(oneReader));
        ASSERT_EQ(query->res().events.size(), 1);
        EXPECT_EQ(query->res().events[0].stateString, "Access granted");
        const QByteArray broken = Bytes().i32(2).raw(full).raw(full.left(10));
        QBinIoReader brokenReader(broken);
        EXPECT_FALSE(query->readResponse(brokenReader));
    }
    {
        auto info = registry.byName<IfDoorGetShortInfo>("DoorGetShortInfo");
        const QByteArray doorsOnly = Bytes().i32(1).i32(2).str("D").str("dev");
        QBinIoReader reader(doorsOnly);
        ASSERT_TRUE(info->readResponse(reader));
        ASSERT_EQ(info->res().doors.size(), 1);
        EXPECT_EQ(info->res().doors[0].index, 2);
        EXPECT_TRUE(info->res().users.isEmpty());
    }
}

TEST(DoorRecords, XmlNamesAndStrictness)
{
    // The notification's single child "event" holds the thirteen fields.
    const QByteArray notify = toXml(QDoorEventNotifyData { sampleEvent() });
    EXPECT_EQ(notify,
        "<DoorEventNotifyData><event><id>34359738368</id><doorNumber>4</doorNumber><doorName>Gate</doorName>"
        "<cardNo>00A1</cardNo><personId>8589934593</personId><time>1700000000123</time>"
        "<deivceTime>1700000000456</deivceTime><direction>1</direction><type>2</type><state>40</state>"
        "<stateString>Access granted</stateString><data>x</data><deviceId>dev1</deviceId></event>"
        "</DoorEventNotifyData>");
    QDoorEventNotifyData back;
    ASSERT_TRUE(fromXml(notify, back));
    EXPECT_EQ(back.event.deivceTime, 1700000000456);
    QByteArray misspelled = notify;
    misspelled.replace("deivceTime", "deviceTime");
    EXPECT_FALSE(fromXml(misspelled, back));

    // In the result list each item holds the fields directly.
    QDoorEventQueryRes result;
    result.events = { QDoorEvent() };
    EXPECT_TRUE(
        toXml(result).startsWith("<DoorEventQueryRes><events><item><id>0</id><doorNumber>-1</doorNumber>"));

    EXPECT_EQ(toXml(QDoorGetShortInfoRes()), "<DoorGetShortInfoRes><doors/><users/></DoorGetShortInfoRes>");
    EXPECT_EQ(toXml(QDoorSetACAddressRes()), "<DoorSetACAddressRes/>");
    EXPECT_TRUE(toXml(QDoorSetACAddressReq { "t", "ip" }).startsWith("<DoorSetACAddressReq><token>t</token>"));
    QDoorGetAccessControllersRes controllers;
    controllers.controllers = { { "AC", {}, "a", false } };
    EXPECT_EQ(toXml(controllers),
        "<DoorGetAccessControllersRes><controllers><item><token>AC</token><doors/><address>a</address>"
        "<isAddressValid>false</isAddressValid></item></controllers></DoorGetAccessControllersRes>");

    const QByteArray qualified = toXml(QDoorSetModeReq { 1, 2 }, true);
    EXPECT_TRUE(qualified.startsWith("<door_messages:DoorSetModeReq xmlns:base=\"")) << qualified.constData();
    EXPECT_TRUE(qualified.contains(
        "xmlns:door_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8() + "/wsdl/door_messages\""));
    EXPECT_TRUE(qualified.contains("<door_messages:newMode>2</door_messages:newMode>"));
    QDoorSetModeReq mode;
    ASSERT_TRUE(fromXml(qualified, mode));
    EXPECT_EQ(mode.newMode, 2);

    // The action's doors are one XML text, carried unchanged.
    QDoorGetSchedulerActionRes action;
    action.doors = "<item><item name=\"Door 1\" object=\"door..1\"/></item>";
    QDoorGetSchedulerActionRes actionBack;
    ASSERT_TRUE(fromXml(toXml(action), actionBack));
    EXPECT_EQ(actionBack.doors, action.doors);

    // Order and presence count.
    QByteArray swapped = toXml(QDoorSetSchedulerActionReq());
    swapped.replace("<newState>-1</newState><afterState>-1</afterState>",
        "<afterState>-1</afterState><newState>-1</newState>");
    QDoorSetSchedulerActionReq actionReq;
    EXPECT_FALSE(fromXml(swapped, actionReq));
    QDoorGetShortInfoReq empty;
    EXPECT_TRUE(fromXml("<DoorGetShortInfoReq> <!-- x --> </DoorGetShortInfoReq>", empty));
    EXPECT_FALSE(fromXml("<DoorGetShortInfoReq><doors/></DoorGetShortInfoReq>", empty));
}

TEST(DoorRecords, JsonKeysAndFailures)
{
    // "doors" in its three forms; each reader refuses the others.
    QDoorGetSchedulerEventRes event;
    QJsonObject eventJson = toJson(QDoorGetSchedulerEventRes());
    eventJson["doors"] = QJsonArray { 1, 2 };
    EXPECT_FALSE(fromJson(eventJson, event));
    QDoorControllerInfo controller;
    EXPECT_FALSE(fromJson(QJsonObject { { "token", "t" }, { "doors", QJsonArray { QJsonObject() } },
                              { "address", "" }, { "isAddressValid", true } },
        controller));
    QDoorGetSchedulerActionRes action;
    QJsonObject actionJson = toJson(QDoorGetSchedulerActionRes());
    actionJson["doors"] = QJsonArray();
    EXPECT_FALSE(fromJson(actionJson, action));

    // The device time under its own spelling: another one fails there, after "time".
    QJsonObject eventObject = toJson(sampleEvent());
    EXPECT_TRUE(eventObject.contains("deivceTime"));
    eventObject["deviceTime"] = eventObject.take("deivceTime");
    QDoorEvent e;
    EXPECT_FALSE(fromJson(eventObject, e));
    EXPECT_EQ(e.id, sampleEvent().id);
    EXPECT_EQ(e.time, sampleEvent().time);
    EXPECT_EQ(e.deivceTime, 0);
    EXPECT_TRUE(e.stateString.isEmpty());
    QDoorEventNotifyData notify;
    EXPECT_FALSE(fromJson(QJsonObject { { "event", eventObject } }, notify));
    EXPECT_TRUE(fromJson(QJsonObject { { "event", toJson(sampleEvent()) } }, notify));
    EXPECT_EQ(notify.event.personId, sampleEvent().personId);

    // 64-bit fields keep values beyond 32 bits; jq reads the same numbers.
    QDoorEventQueryReq query;
    query.time1 = 1700000000000;
    query.userId = (qint64(1) << 40) + 3;
    QDoorEventQueryReq queryBack;
    ASSERT_TRUE(fromJson(toJson(query), queryBack));
    EXPECT_EQ(queryBack.userId, query.userId);
    EXPECT_EQ(Forms::runJq(toJson(query), ".userId"), QJsonValue(double(query.userId)));
    QDoorUserInfo user { qint64(1) << 45, "U" };
    QDoorUserInfo userBack;
    ASSERT_TRUE(fromJson(toJson(user), userBack));
    EXPECT_EQ(userBack.dbId, user.dbId);
    // An int field is 32 bits: a non-integral number is truncated.
    QDoorSetModeReq mode;
    ASSERT_TRUE(fromJson(QJsonObject { { "index", 2.9 }, { "newMode", -2.9 } }, mode));
    EXPECT_EQ(mode.index, 2);
    EXPECT_EQ(mode.newMode, -2);

    // Records without fields read any value; the short lists read as empty arrays.
    QDoorGetShortInfoReq shortReq;
    EXPECT_TRUE(fromJson(QJsonValue("anything"), shortReq));
    EXPECT_TRUE(fromJson(QJsonValue(), shortReq));
    QDoorGetShortInfoRes shortRes;
    shortRes.users = { { 1, "old" } };
    ASSERT_TRUE(fromJson(QJsonObject { { "doors", QJsonArray() }, { "users", QJsonArray() } }, shortRes));
    EXPECT_TRUE(shortRes.doors.isEmpty());
    EXPECT_TRUE(shortRes.users.isEmpty());
    // A failing door leaves the users untouched.
    shortRes.users = { { 1, "old" } };
    EXPECT_FALSE(fromJson(
        QJsonObject { { "doors", QJsonArray { QJsonObject { { "index", 1 } } } }, { "users", QJsonArray() } },
        shortRes));
    ASSERT_EQ(shortRes.users.size(), 1);
    EXPECT_EQ(shortRes.users[0].name, "old");

    // A number among the door devices: every other field already read.
    QJsonObject queryJson = toJson(QDoorEventQueryReq { 1, 2, { 3 }, 4, "c", 1, 2, 40, true, 10, { "d" } });
    queryJson["doorDevices"] = QJsonArray { 5 };
    QDoorEventQueryReq partial;
    EXPECT_FALSE(fromJson(queryJson, partial));
    EXPECT_EQ(partial.limit, 10);
    EXPECT_TRUE(partial.desc);
    EXPECT_EQ(partial.state, 40);
    EXPECT_TRUE(partial.doorDevices.isEmpty());
}

TEST(DoorRecords, PasswordsTravelButAreNeverPrinted)
{
    const QString secret = "s3cr3t-door-pw";
    MessageCapture capture;
    Registry registry(registerDoorMessages);
    auto set = registry.byName<IfDoorControlSetConfig>("DoorControlSetConfig");
    auto get = registry.byName<IfDoorControlSetConfig>("DoorControlSetConfig");
    set->req() = { "acs", 443, "admin", secret };
    QBinIoWriter w(set->requestSize());
    ASSERT_TRUE(set->writeRequest(w));
    const QByteArray bytes = w.bytes();
    QBinIoReader r(bytes);
    ASSERT_TRUE(get->readRequest(r));
    EXPECT_EQ(get->req().password, secret);
    ASSERT_TRUE(get->requestFromJson(set->requestToJson()));
    EXPECT_EQ(get->req().password, secret);
    for (const QString& text : MessageCapture::texts())
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}
