#include "bolid/qbolidmessages.h"

#include "alarmbolidtestkit.h"
#include "fakeapp.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace AlarmBolidTestKit;

namespace {

struct TypeRow
{
    const char* name;
    const char* iid;
    int auditFlags;
};

const TypeRow BolidTypes[] = {
    { "BolidGetConfiguration", "{0B94A9F4-C51C-4AD8-8C14-C50F9FD35DF8}", 0 },
    { "BolidSetConfiguration", "{8C7DEA12-1EFC-4595-A7D3-8447EB4EAC20}", 1 },
    { "BolidGetMessagesList", "{181102E3-2FEE-4C49-AD7A-2CFCDFD7A57D}", 0 },
    { "BolidGetActionItem", "{9311D562-10D3-47F3-9304-A79B1AD20097}", 0 },
    { "BolidSetActionItem", "{523C97D2-EF6C-4FD5-ADED-FFB7DC9E0501}", 1 },
    { "BolidSetSchedulerEvent", "{C40F58AD-E47D-458A-9DC3-CD955EACCD30}", 1 },
    { "BolidGetSchedulerEvent", "{DE8E7C3F-C78D-4A8C-8E44-A2167B64D7AF}", 0 },
};

class BolidMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerBolidMessages(&m_manager);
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

// A rule with every string distinct, so that a field out of place shows.
QBolidActionItem rule(int n)
{
    QBolidActionItem r;
    r.id = n;
    r.action = 10 + n;
    r.camera = 20 + n;
    r.dvrId = QString("dvr%1").arg(n);
    r.dvrName = "Server";
    r.layout = 30 + n;
    r.messageCode = QString::number(100 + n);
    r.messageText = "Alarm";
    r.addrElement = "1";
    r.addrDevice = "2";
    r.addrPult = "3";
    r.addrPort = "4";
    r.addres = "a";
    r.actionText = "ShowCamera";
    QString* reserved[] = { &r.Reserved1, &r.Reserved2, &r.Reserved3, &r.Reserved4, &r.Reserved5,
        &r.Reserved6, &r.Reserved7, &r.Reserved8, &r.Reserved9 };
    for (int i = 0; i < 9; ++i)
        *reserved[i] = QString("r%1").arg(i + 1);
    r.Reserved10 = 40 + n;
    r.enabled = n % 2 == 1;
    return r;
}

// The same rule by the wire's shape: 3 numbers, 2 strings, 1 number, 17 strings, 1 number, 1 bool.
QByteArray ruleBytes(int n)
{
    QByteArray b = le32(n) + le32(10 + n) + le32(20 + n) + utf16(QString("dvr%1").arg(n)) + utf16("Server")
        + le32(30 + n);
    const QStringList strings = { QString::number(100 + n), "Alarm", "1", "2", "3", "4", "a", "ShowCamera",
        "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9" };
    for (const QString& s : strings)
        b += utf16(s);
    return b + le32(40 + n) + byte(n % 2 == 1);
}

} // namespace

TEST(BolidRegistration, SevenTypesInTableOrder)
{
    RecordingManager manager;
    registerBolidMessages(&manager);
    registerBolidMessages(nullptr);
    ASSERT_EQ(manager.entries.size(), std::size(BolidTypes));
    for (size_t i = 0; i < std::size(BolidTypes); ++i) {
        const TypeRow& row = BolidTypes[i];
        SCOPED_TRACE(row.name);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.iid, QGuid(row.iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_TRUE(object->isCommand());
        EXPECT_EQ(object->auditFlags(), row.auditFlags);
        EXPECT_EQ(object->auditValue(), 0);
    }
}

TEST_F(BolidMessages, EveryTypeIsCreatedByNameAndByIdentifier)
{
    registerBolidMessages(&m_manager);
    EXPECT_EQ(m_manager.names().size(), int(std::size(BolidTypes)));
    for (const TypeRow& row : BolidTypes) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*a->interfaceId(), QGuid(row.iid));
    }
    IfBolidSetConfiguration* set = nullptr;
    ASSERT_TRUE(m_manager.create(&set));
    auto holder = QIfPtr<IfBolidSetConfiguration>::adopt(set);
    EXPECT_STREQ(holder->name(), "BolidSetConfiguration");
}

TEST_F(BolidMessages, EveryTypeRoundTripsInEachEncoding)
{
    withPair<IfBolidGetConfiguration>(
        m_manager, "BolidGetConfiguration", roundTripCommand<IfBolidGetConfiguration>);
    withPair<IfBolidSetConfiguration>(
        m_manager, "BolidSetConfiguration", roundTripCommand<IfBolidSetConfiguration>);
    withPair<IfBolidGetMessagesList>(
        m_manager, "BolidGetMessagesList", roundTripCommand<IfBolidGetMessagesList>);
    withPair<IfBolidGetActionItem>(m_manager, "BolidGetActionItem", roundTripCommand<IfBolidGetActionItem>);
    withPair<IfBolidSetActionItem>(m_manager, "BolidSetActionItem", roundTripCommand<IfBolidSetActionItem>);
    withPair<IfBolidSetSchedulerEvent>(
        m_manager, "BolidSetSchedulerEvent", roundTripCommand<IfBolidSetSchedulerEvent>);
    withPair<IfBolidGetSchedulerEvent>(
        m_manager, "BolidGetSchedulerEvent", roundTripCommand<IfBolidGetSchedulerEvent>);
}

TEST_F(BolidMessages, NewMessagesStartAtTheirDefaults)
{
    auto get = make<IfBolidGetConfiguration>("BolidGetConfiguration");
    auto set = make<IfBolidSetConfiguration>("BolidSetConfiguration");
    for (const QBolidConfiguration* c : { &get->res().configuration, &set->req().configuration }) {
        EXPECT_EQ(c->port, 8090);
        EXPECT_EQ(c->orionPort, 8080);
        EXPECT_FALSE(c->isEnabled);
        EXPECT_TRUE(c->bolidActionsList.isEmpty());
        EXPECT_TRUE(c->orionPassword.isEmpty());
    }
    EXPECT_TRUE(get->res().state1.isEmpty());
    EXPECT_TRUE(get->res().state2.isEmpty());
    EXPECT_EQ(get->requestSize(), 0);
    EXPECT_EQ(set->responseSize(), 0);

    auto setEvent = make<IfBolidSetSchedulerEvent>("BolidSetSchedulerEvent");
    auto getEvent = make<IfBolidGetSchedulerEvent>("BolidGetSchedulerEvent");
    EXPECT_EQ(setEvent->req().type, -1);
    EXPECT_EQ(setEvent->req().severity, -1);
    EXPECT_EQ(setEvent->req().source, -1);
    EXPECT_EQ(getEvent->res().type, -1);
    EXPECT_EQ(getEvent->res().severity, -1);
    EXPECT_EQ(getEvent->res().source, -1);
    EXPECT_TRUE(getEvent->res().dvrList.isEmpty());

    // A reset keeps the non-zero defaults.
    QBolidConfiguration c;
    c.port = 1;
    c.orionPort = 2;
    c.isEnabled = true;
    c.bolidActionsList = { rule(1) };
    c.clear();
    EXPECT_EQ(c.port, 8090);
    EXPECT_EQ(c.orionPort, 8080);
    EXPECT_FALSE(c.isEnabled);
    EXPECT_TRUE(c.bolidActionsList.isEmpty());
}

TEST(BolidRecords, BinaryLayoutsMatchTheFieldTables)
{
    // A reset configuration: 25 bytes of fields plus the empty list's count.
    const QByteArray configuration
        = utf16("") + le32(8090) + byte(false) + utf16("") + le32(8080) + utf16("") + utf16("") + le32(0);
    EXPECT_EQ(QBinIoWriter::toBytes(QBolidConfiguration()).toHex(), configuration.toHex());
    EXPECT_EQ(binSize(QBolidConfiguration()), 25 + 4);

    // An empty rule is 97 bytes: five numbers, nineteen empty strings and the bool last.
    QBolidActionItem empty;
    empty.enabled = true;
    const QByteArray emptyBytes = QBinIoWriter::toBytes(empty);
    ASSERT_EQ(emptyBytes.size(), 97);
    EXPECT_EQ(emptyBytes.at(96), '\1');
    EXPECT_EQ(emptyBytes.count('\0'), 96);

    // Three rules: the count 3, then the three rules.
    QBolidSetActionItemRequest three;
    three.bolidActionsList = { rule(0), rule(1), rule(2) };
    const QByteArray threeBytes = le32(3) + ruleBytes(0) + ruleBytes(1) + ruleBytes(2);
    EXPECT_EQ(QBinIoWriter::toBytes(three).toHex(), threeBytes.toHex());
    EXPECT_EQ(binSize(three), threeBytes.size());
    QBolidGetActionItemResponse read;
    ASSERT_TRUE(fromBinary(threeBytes, read));
    ASSERT_EQ(read.bolidActionsList.size(), 3);
    EXPECT_EQ(toJson(read.bolidActionsList[2]), toJson(rule(2)));

    // A configuration with settings and one rule, and a scheduler event.
    QBolidSetConfigurationRequest set;
    set.configuration.interfaceAddr = "0.0.0.0";
    set.configuration.port = 9000;
    set.configuration.isEnabled = true;
    set.configuration.orionInterfaceAddr = "10.0.0.2";
    set.configuration.orionPort = 8081;
    set.configuration.orionUsername = "admin";
    set.configuration.orionPassword = "p@ss";
    set.configuration.bolidActionsList = { rule(5) };
    EXPECT_EQ(QBinIoWriter::toBytes(set).toHex(),
        (utf16("0.0.0.0") + le32(9000) + byte(true) + utf16("10.0.0.2") + le32(8081) + utf16("admin")
            + utf16("p@ss") + le32(1) + ruleBytes(5))
            .toHex());

    const QBolidGetSchedulerEventRes event { 7, 2, -1, "u", "d", { { "", "All" }, { "d1", "One" } }, "101",
        "t", "e", "dv", "p", "po" };
    EXPECT_EQ(QBinIoWriter::toBytes(event).toHex(),
        (le32(7) + le32(2) + le32(-1) + utf16("u") + utf16("d") + le32(2) + utf16("") + utf16("All")
            + utf16("d1") + utf16("One") + utf16("101") + utf16("t") + utf16("e") + utf16("dv") + utf16("p")
            + utf16("po"))
            .toHex());
    const QBolidGetMessagesListResponse messages { { { "101", "Fire", 3 } } };
    EXPECT_EQ(
        QBinIoWriter::toBytes(messages).toHex(), (le32(1) + utf16("101") + utf16("Fire") + le32(3)).toHex());
}

TEST(BolidRecords, ShortBinaryInputKeepsTheDefaults)
{
    {
        // Bytes that end right after interfaceAddr.
        QBolidSetConfigurationRequest r;
        ASSERT_TRUE(fromBinary(utf16("0.0.0.0"), r));
        EXPECT_EQ(r.configuration.interfaceAddr, "0.0.0.0");
        EXPECT_EQ(r.configuration.port, 8090);
        EXPECT_FALSE(r.configuration.isEnabled);
        EXPECT_EQ(r.configuration.orionPort, 8080);
        EXPECT_TRUE(r.configuration.orionUsername.isEmpty());
        EXPECT_TRUE(r.configuration.orionPassword.isEmpty());
        EXPECT_TRUE(r.configuration.bolidActionsList.isEmpty());
    }
    {
        QBolidGetSchedulerEventRes r;
        ASSERT_TRUE(fromBinary(QByteArray(), r));
        EXPECT_EQ(r.type, -1);
        EXPECT_EQ(r.severity, -1);
        EXPECT_EQ(r.source, -1);
    }
    {
        // A count of three with two whole rules, then a cut inside the third rule.
        QBolidSetActionItemRequest r;
        ASSERT_TRUE(fromBinary(le32(3) + ruleBytes(0) + ruleBytes(1), r));
        EXPECT_EQ(r.bolidActionsList.size(), 2);
        QBolidSetActionItemRequest s;
        EXPECT_FALSE(fromBinary(le32(3) + ruleBytes(0) + ruleBytes(1).left(50), s));
        EXPECT_EQ(s.bolidActionsList.size(), 1);
        // A negative count is an empty list.
        QBolidSetActionItemRequest t;
        t.bolidActionsList = { rule(1) };
        ASSERT_TRUE(fromBinary(le32(-5), t));
        EXPECT_TRUE(t.bolidActionsList.isEmpty());
    }
    {
        // Records without fields read from any bytes and write none.
        QBolidGetConfigurationRequest r;
        EXPECT_TRUE(fromBinary(QByteArray("abc"), r));
        EXPECT_EQ(QBinIoWriter::toBytes(QBolidSetSchedulerEventRes()).size(), 0);
    }
}

TEST(BolidRecords, XmlForms)
{
    for (const QByteArray& bare : { toXml(QBolidGetConfigurationRequest()), toXml(QBolidGetMessagesListRequest()),
             toXml(QBolidGetActionItemRequest()), toXml(QBolidSetConfigurationResponse()),
             toXml(QBolidSetActionItemResponse()), toXml(QBolidSetSchedulerEventRes()) })
        EXPECT_TRUE(bare.endsWith("/>") && !bare.contains("><")) << bare.constData();
    EXPECT_EQ(toXml(QBolidGetConfigurationRequest()), "<BolidGetConfigurationRequest/>");
    EXPECT_TRUE(
        toXml(QBolidSetSchedulerEventRes(), true).startsWith("<bolid_messages:BolidSetSchedulerEventRes "));

    // Both action-item records use the list element "bolidActionsList"; an empty list is bare.
    EXPECT_EQ(toXml(QBolidGetActionItemResponse()),
        "<BolidGetActionItemResponse><bolidActionsList/></BolidGetActionItemResponse>");
    EXPECT_EQ(toXml(QBolidSetActionItemRequest()),
        "<BolidSetActionItemRequest><bolidActionsList/></BolidSetActionItemRequest>");

    QBolidSetActionItemRequest one;
    one.bolidActionsList = { rule(1) };
    const QByteArray text = toXml(one);
    EXPECT_TRUE(text.contains("<addrPort>4</addrPort><addres>a</addres><actionText>ShowCamera</actionText>"
                              "<Reserved1>r1</Reserved1>"));
    EXPECT_TRUE(
        text.contains("<Reserved9>r9</Reserved9><Reserved10>41</Reserved10><enabled>true</enabled></item>"));
    const QByteArray qualified = toXml(one, true);
    EXPECT_TRUE(
        qualified.contains("<bolid_messages:bolidActionsList><bolid_messages:item><bolid_messages:id>1"));
    expectWellFormedXml(qualified);

    // Every child is required, spelled as on the wire.
    const char* const removals[] = { "<addres>a</addres>", "<Reserved10>41</Reserved10>",
        "<enabled>true</enabled>", "<Reserved1>r1</Reserved1>" };
    for (const char* removal : removals) {
        SCOPED_TRACE(removal);
        QByteArray broken = text;
        broken.replace(removal, "");
        QBolidSetActionItemRequest back;
        EXPECT_FALSE(fromXml(broken, back));
    }
    QByteArray misspelt = text;
    misspelt.replace("<addres>a</addres>", "<address>a</address>");
    QBolidSetActionItemRequest back;
    EXPECT_FALSE(fromXml(misspelt, back));

    const QBolidGetMessagesListResponse messages { { { "101", "Fire", 3 } } };
    EXPECT_EQ(toXml(messages),
        "<BolidGetMessagesListResponse><bolidMessagesList><item><id>101</id><messageText>Fire"
        "</messageText><type>3</type></item></bolidMessagesList></BolidGetMessagesListResponse>");
    QBolidGetSchedulerEventRes event;
    event.dvrList = { { "d1", "One" } };
    EXPECT_TRUE(
        toXml(event).contains("<dvrId></dvrId><dvrList><item><id>d1</id><name>One</name></item></dvrList>"
                            "<messageCode>"));
    EXPECT_TRUE(toXml(event).startsWith("<BolidGetSchedulerEventRes><type>-1</type><severity>-1</severity>"
                                      "<source>-1</source>"));
    // A recorder item with an extra child does not read.
    QByteArray extra = toXml(event);
    extra.replace("<name>One</name>", "<name>One</name><kind>x</kind>");
    QBolidGetSchedulerEventRes eventBack;
    EXPECT_FALSE(fromXml(extra, eventBack));
}

TEST(BolidRecords, JsonForms)
{
    // A configuration without its password is refused after the fields before it were set.
    QBolidSetConfigurationRequest set;
    set.configuration.bolidActionsList = { rule(7) };
    QJsonObject configuration = toJson(filled<QBolidConfiguration>());
    configuration.remove("orionPassword");
    EXPECT_FALSE(fromJson(QJsonObject { { "configuration", configuration } }, set));
    EXPECT_EQ(set.configuration.interfaceAddr, filled<QBolidConfiguration>().interfaceAddr);
    EXPECT_EQ(set.configuration.port, filled<QBolidConfiguration>().port);
    EXPECT_TRUE(set.configuration.isEnabled);
    EXPECT_EQ(set.configuration.orionUsername, filled<QBolidConfiguration>().orionUsername);
    EXPECT_TRUE(set.configuration.orionPassword.isEmpty());
    ASSERT_EQ(set.configuration.bolidActionsList.size(), 1);
    EXPECT_EQ(set.configuration.bolidActionsList[0].id, 7);

    // A bad rule refuses the list, which keeps the rules before it.
    for (const char* fault : { "Reserved10 as a string", "no enabled", "address for addres" }) {
        SCOPED_TRACE(fault);
        QJsonObject bad = toJson(rule(2));
        if (QByteArray(fault).startsWith("Reserved10"))
            bad["Reserved10"] = "42";
        else if (QByteArray(fault).startsWith("no"))
            bad.remove("enabled");
        else
            bad["address"] = bad.take("addres");
        QBolidGetActionItemResponse r;
        EXPECT_FALSE(
            fromJson(QJsonObject { { "bolidActionsList", QJsonArray { toJson(rule(1)), bad } } }, r));
        ASSERT_EQ(r.bolidActionsList.size(), 1);
        EXPECT_EQ(r.bolidActionsList[0].id, 1);
    }

    QBolidGetConfigurationResponse response;
    EXPECT_FALSE(fromJson(QJsonObject(), response));
    QBolidGetConfigurationRequest request;
    EXPECT_TRUE(fromJson(QJsonValue(3), request));
    EXPECT_TRUE(fromJson(QJsonValue(QJsonArray()), request));

    QBolidGetSchedulerEventRes event;
    event.dvrList = { { "x", "y" } };
    QJsonObject eventJson = toJson(QBolidGetSchedulerEventRes());
    ASSERT_TRUE(eventJson["dvrList"].isArray());
    ASSERT_TRUE(fromJson(eventJson, event));
    EXPECT_TRUE(event.dvrList.isEmpty());
    EXPECT_EQ(event.type, -1);
}

TEST(BolidRecords, JsonKeysAsJqSeesThem)
{
    QBolidGetConfigurationResponse response;
    response.configuration.bolidActionsList = { rule(1) };
    response.state1 = "Connected";
    const QByteArray text = compact(toJson(response));
    EXPECT_EQ(jq(text, "[.configuration.port, .configuration.orionPort, .configuration.isEnabled, .state1]"),
        R"([8090,8080,false,"Connected"])");
    EXPECT_EQ(jq(text,
                  ".configuration.bolidActionsList[0] | [has(\"addres\"), has(\"address\"), .Reserved10, "
                  ".Reserved9, .enabled, (keys | length)]"),
        R"([true,false,41,"r9",true,25])");
    EXPECT_EQ(jq(text, ".configuration | has(\"orionPassword\")"), "true");

    const QByteArray setEvent = compact(toJson(QBolidSetSchedulerEventReq()));
    EXPECT_EQ(jq(setEvent, "[.type, .severity, .source, .deviceId, (keys | length)]"), R"([-1,-1,-1,"",14])");
    const QByteArray getEvent = compact(toJson(QBolidGetSchedulerEventRes()));
    EXPECT_EQ(jq(getEvent, "[has(\"deviceId\"), .dvrList, (keys | length)]"), "[false,[],12]");
}
