// The test family: registration with the shared schema identifier, the three forms of the records
// (QTestAllItem has binary and JSON only), and the family's edge cases: the 54,333-byte message,
// the 1,025 item objects, the fixed array's length, map keys in order in all forms, duplicate keys,
// and the two schema versions reading each other.

#include "test/qtestmessages.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using MessageTestKit::LeBytes;
using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

const char kSchemaIid[] = "{A3D93F60-CFFE-44DB-899D-DD222FF5296D}";

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
};

const TypeRow kTypes[] = {
    { "TestNetSchemaMsg", kSchemaIid, false },
    { "TestNetSchemaMsgOld", kSchemaIid, false },
    { "TestMapMsg", "{6541A5D3-DE67-4B19-A830-EFCE6C2952FF}", false },
    { "TestMsg", "{807730D6-A72A-432F-B303-42AFFC2472FA}", false },
    { "TestAllMsg", "{04D7C825-DFD8-4282-929B-4859D85B5CF0}", false },
    { "TestCmd", "{E5C374C2-7C47-46B6-9624-FC35ADB1AE1F}", true },
};

QJsonObject defaultItemJson()
{
    return QJsonObject { { "boolean", true }, { "integer", -1 }, { "integer64", -1 }, { "string", "test" },
        { "schema", "test" }, { "buffer", "" }, { "time", 0 }, { "list", QJsonArray() } };
}

QTestAllItem item(qint32 n)
{
    QTestAllItem i;
    i.boolean = n % 2 == 0;
    i.integer = n;
    i.integer64 = (qint64(1) << 40) + n;
    i.string = QStringLiteral("s%1").arg(n);
    i.schema = QStringLiteral("<x/>");
    i.buffer = QByteArray("\x00\x01", 2);
    i.time = 1600000000000 + n;
    i.list = { n, -n };
    return i;
}

QTestAllData allWithMap()
{
    QTestAllData d;
    for (qint32 key : { 5, -1, 3 })
        d.map.insert(key, item(key));
    return d;
}

QIfPtr<IfMsgBase> create(QIoManager& manager, const char* name)
{
    IfMsgBase* out = nullptr;
    if (!manager.create(name, &out))
        return QIfPtr<IfMsgBase>();
    return QIfPtr<IfMsgBase>::adopt(out);
}

} // namespace

TEST(TestMessages, SixRegistrationsInOrderTheOldSchemaRefusedByTheSharedIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerTestMessages(&recording);
    registerTestMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
    }

    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerTestMessages(&manager);
    const QByteArrayList names = manager.names();
    EXPECT_EQ(names.size(), 5);
    EXPECT_FALSE(names.contains("TestNetSchemaMsgOld"));
    EXPECT_FALSE(create(manager, "TestNetSchemaMsgOld"));
    IfMsgBase* byIid = nullptr;
    ASSERT_TRUE(manager.create(QGuid(kSchemaIid), &byIid));
    const auto schema = QIfPtr<IfMsgBase>::adopt(byIid);
    EXPECT_STREQ(schema->name(), "TestNetSchemaMsg");
    EXPECT_TRUE(schema.query<IfTestNetSchemaMsg>());
    for (const TypeRow& row : kTypes) {
        if (QByteArray(row.name) == "TestNetSchemaMsgOld")
            continue;
        const auto message = create(manager, row.name);
        ASSERT_TRUE(message) << row.name;
        EXPECT_STREQ(message->name(), row.name);
        EXPECT_EQ(message->isCommand(), row.command);
        EXPECT_EQ(*message->interfaceId(), QGuid(row.iid));
    }
    registerTestMessages(&manager);
    EXPECT_EQ(manager.names().size(), 5);
    manager.exit();
}

TEST(TestMessages, TheAllKindsMessageAsCreated)
{
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerTestMessages(&manager);
    {
        const auto created = create(manager, "TestAllMsg");
        const QIfPtr<IfTestAllMsg> message = created.query<IfTestAllMsg>();
        ASSERT_TRUE(message);
        // 53 for the item, 4 each for the empty list and map, 53 for each of the 1,024 entries.
        EXPECT_EQ(message->dataSize(), 54333);
        EXPECT_EQ(binSize(QTestAllItem()), 53);
        const QJsonObject json = message->dataToJson().toObject();
        EXPECT_EQ(json.value("item").toObject(), defaultItemJson());
        EXPECT_EQ(json.value("list").toArray(), QJsonArray());
        EXPECT_EQ(json.value("map").toArray(), QJsonArray());
        const QJsonArray arrray = json.value("arrray").toArray();
        ASSERT_EQ(arrray.size(), 1024);
        for (const QJsonValue& entry : arrray)
            ASSERT_EQ(entry.toObject(), defaultItemJson());
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        EXPECT_EQ(text.count("\"integer64\":-1"), 1025);
    }
    manager.exit();
}

TEST(TestMessages, BinaryAndJsonFormsOfTheAllKindsRecordRoundTrip)
{
    QTestAllData d = allWithMap();
    d.item = item(7);
    d.list = { item(1), item(2) };
    d.arrray[1023] = item(9);
    const QByteArray bytes = QBinIoWriter::toBytes(d);
    EXPECT_EQ(bytes.size(), binSize(d));
    QTestAllData back;
    ASSERT_TRUE(fromBinary(bytes, back));
    EXPECT_EQ(toJson(back), toJson(d));
    QTestAllData fromText;
    ASSERT_TRUE(fromJson(QJsonValue(QJsonDocument::fromJson(QJsonDocument(toJson(d)).toJson()).object()), fromText));
    EXPECT_EQ(toJson(fromText), toJson(d));
    // The item's field order on the wire.
    EXPECT_EQ(QBinIoWriter::toBytes(item(2)),
        LeBytes().flag(true).i32(2).i64((qint64(1) << 40) + 2).str("s2").str("<x/>").data(QByteArray("\x00\x01", 2))
            .i64(1600000000002).i32(2).i32(2).i32(-2).b);
}

TEST(TestMessages, MapKeysInAscendingOrderInAllForms)
{
    const QTestAllData d = allWithMap();
    // Binary: the map follows the item and the empty list.
    const QByteArray bytes = QBinIoWriter::toBytes(d);
    const int mapAt = 53 + 4;
    QBinIoReader reader(bytes.constData() + mapAt, bytes.constData() + bytes.size());
    qint32 count = 0;
    ASSERT_TRUE(reader.read(count));
    EXPECT_EQ(count, 3);
    QList<qint32> keys;
    for (int i = 0; i < count; ++i) {
        qint32 key = 0;
        QTestAllItem value;
        ASSERT_TRUE(reader.read(key));
        ASSERT_TRUE(qBinReadField(reader, value));
        keys << key;
    }
    EXPECT_EQ(keys, QList<qint32>({ -1, 3, 5 }));

    const QJsonArray map = toJson(d).value("map").toArray();
    ASSERT_EQ(map.size(), 3);
    EXPECT_EQ(map[0].toArray()[0].toInt(), -1);
    EXPECT_EQ(map[1].toArray()[0].toInt(), 3);
    EXPECT_EQ(map[2].toArray()[0].toInt(), 5);

    QAssertCapture asserts;
    const QByteArray xml = toXml(d);
    QRegularExpressionMatchIterator it = QRegularExpression("<key>(-?\\d+)</key>").globalMatch(QString::fromUtf8(xml));
    QStringList xmlKeys;
    while (it.hasNext())
        xmlKeys << it.next().captured(1);
    EXPECT_EQ(xmlKeys, QStringList({ "-1", "3", "5" }));
}

TEST(TestMessages, JsonReadersOfTheAllKindsRecordRefuseWrongShapes)
{
    const QJsonObject good = toJson(allWithMap());
    struct Case
    {
        const char* label;
        QJsonObject json;
        bool ok;
    };
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        o.insert(QLatin1String(key), value);
        return o;
    };
    QJsonArray shorter = good.value("arrray").toArray();
    shorter.removeLast();
    QJsonArray longer = good.value("arrray").toArray();
    longer.append(defaultItemJson());
    const Case cases[] = {
        { "as written", good, true },
        { "1,023 entries", with("arrray", shorter), false },
        { "1,025 entries", with("arrray", longer), false },
        { "a three-member map entry", with("map", QJsonArray { QJsonArray { 1, defaultItemJson(), 3 } }), false },
        { "a string key", with("map", QJsonArray { QJsonArray { "1", defaultItemJson() } }), false },
        { "a numeric boolean", with("item", [] { QJsonObject o = defaultItemJson(); o.insert("boolean", 1); return o; }()),
            false },
        { "a missing key", [&] { QJsonObject o = good; o.remove("list"); return o; }(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTestAllData d;
        EXPECT_EQ(fromJson(QJsonValue(c.json), d), c.ok);
    }
    // Integers are truncated from the double.
    QTestAllItem truncated;
    QJsonObject o = defaultItemJson();
    o.insert("integer", 12.9);
    ASSERT_TRUE(fromJson(QJsonValue(o), truncated));
    EXPECT_EQ(truncated.integer, 12);
}

TEST(TestMessages, TheTextKeyedMapInItsThreeForms)
{
    QTestMapData d;
    d.map.insert(QStringLiteral("b"), { QStringLiteral("id-b"), QStringLiteral("s-b") });
    d.map.insert(QStringLiteral("a"), { QStringLiteral("id-a"), QString() });
    d.map.insert(QString(QChar(0xe9)), { QString(), QStringLiteral("s") });
    const QByteArray bytes = QBinIoWriter::toBytes(d);
    EXPECT_EQ(bytes.size(), binSize(d));
    EXPECT_EQ(binSize(d), 4 + (12 + 2 * (1 + 4 + 0)) + (12 + 2 * (1 + 4 + 3)) + (12 + 2 * (1 + 0 + 1)));
    EXPECT_TRUE(bytes.startsWith(LeBytes().i32(3).str("a").str("id-a").str("").b));
    QTestMapData back;
    ASSERT_TRUE(fromBinary(bytes, back));
    EXPECT_EQ(toJson(back), toJson(d));
    for (bool qualified : { false, true }) {
        QTestMapData x;
        const QByteArray xml = toXml(d, qualified);
        ASSERT_TRUE(fromXml(xml, x)) << xml.constData();
        EXPECT_EQ(toJson(x), toJson(d));
        if (qualified) {
            EXPECT_TRUE(xml.contains("<key>a</key><value><test_messages:id>")) << xml.constData();
            EXPECT_TRUE(xml.contains("/wsdl/test_messages\"")) << xml.constData();
        }
    }

    // The later of two entries with the same key wins, in JSON and XML.
    QTestMapData dup;
    ASSERT_TRUE(fromJson(QJsonObject { { "map",
                             QJsonArray { QJsonArray { "k", QJsonObject { { "id", "1" }, { "schema", "" } } },
                                 QJsonArray { "k", QJsonObject { { "id", "2" }, { "schema", "" } } } } } },
        dup));
    ASSERT_EQ(dup.map.size(), 1);
    EXPECT_EQ(dup.map.value("k").id, "2");
    QTestMapData dupXml;
    ASSERT_TRUE(fromXml("<TestMapData><map><item><key>k</key><value><id>1</id><schema/></value></item>"
                        "<item><key>k</key><value><id>3</id><schema/></value></item></map></TestMapData>",
        dupXml));
    EXPECT_EQ(dupXml.map.value("k").id, "3");
    QTestMapData bad;
    EXPECT_FALSE(fromJson(QJsonObject { { "map", QJsonArray { QJsonArray { 1, QJsonObject { { "id", "" }, { "schema", "" } } } } } }, bad));
    EXPECT_FALSE(fromXml("<TestMapData><map><item><value><id>1</id><schema/></value><key>k</key></item></map></TestMapData>", bad));
    EXPECT_FALSE(fromXml("<TestMapData><map><entry/></map></TestMapData>", bad));
}

TEST(TestMessages, TheAllKindsXmlFormLeavesOutTheItemsWithOneWarningEach)
{
    QTestAllData d = allWithMap();
    d.list = { item(1), item(2) };
    QAssertCapture asserts;
    const QByteArray plain = toXml(d);
    int warnings = 0;
    for (const QString& text : asserts.texts())
        warnings += text.startsWith(QLatin1String("Q_ASSERTL(0) failed at ")) ? 1 : 0;
    EXPECT_EQ(warnings, 1 + 2 + 3 + 1024);
    EXPECT_EQ(plain,
        "<TestAllData><list/><map><item><key>-1</key></item><item><key>3</key></item><item><key>5</key></item>"
        "</map><arrray/></TestAllData>");
    const QByteArray qualified = toXml(QTestAllData(), true);
    EXPECT_TRUE(qualified.startsWith("<test_messages:TestAllData")) << qualified.left(200).constData();
    EXPECT_TRUE(qualified.contains("<test_messages:list/>")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("<test_messages:arrray/>")) << qualified.constData();

    // The reader matches the root, then fails with the warning; another root fails without one.
    const int before = asserts.texts().size();
    QTestAllData back;
    EXPECT_FALSE(fromXml(plain, back));
    EXPECT_EQ(asserts.texts().size(), before + 1);
    EXPECT_FALSE(fromXml("<TestMapData/>", back));
    EXPECT_EQ(asserts.texts().size(), before + 1);
}

TEST(TestMessages, TheTwoSchemaVersionsReadEachOther)
{
    QTestNetSchemaDataOld old;
    old.schema = QStringLiteral("<old/>");
    QTestNetSchemaData fresh;
    fresh.childSchemas = { { QStringLiteral("kept?"), QString() } };
    ASSERT_TRUE(fromBinary(QBinIoWriter::toBytes(old), fresh));
    EXPECT_EQ(fresh.schema, "<old/>");
    EXPECT_EQ(fresh.childSchemas.size(), 1) << "untouched: a new message's list is empty";

    QTestNetSchemaData full;
    full.schema = QStringLiteral("<new/>");
    full.childSchemas = { { QStringLiteral("c1"), QStringLiteral("s1") }, { QStringLiteral("c2"), QString() } };
    QTestNetSchemaDataOld older;
    const QByteArray bytes = QBinIoWriter::toBytes(full);
    QBinIoReader reader(bytes);
    ASSERT_TRUE(reader.read(older));
    EXPECT_EQ(older.schema, "<new/>");
    EXPECT_FALSE(reader.atEnd()) << "the rest of the payload stays unread";
    EXPECT_EQ(binSize(full), 4 + 12 + 4 + (8 + 8) + (8 + 4));

    QTestNetSchemaData x;
    ASSERT_TRUE(fromXml(toXml(full, true), x));
    EXPECT_EQ(toJson(x), toJson(full));
    EXPECT_EQ(toJson(full).value("childSchemas").toArray().size(), 2);
}

TEST(TestMessages, TheTextRecordsAreOneTextEach)
{
    QTestCmdReq req { QStringLiteral("ab") };
    QTestCmdRes res { QStringLiteral("xyz") };
    EXPECT_EQ(QBinIoWriter::toBytes(req), LeBytes().str("ab").b);
    EXPECT_EQ(binSize(res), 4 + 6);
    EXPECT_EQ(toJson(req), QJsonObject({ { "data", "ab" } }));
    EXPECT_EQ(toXml(req), "<TestCmdReq><data>ab</data></TestCmdReq>");
    EXPECT_EQ(toXml(res), "<TestCmdRes><data>xyz</data></TestCmdRes>");
    EXPECT_EQ(toXml(QTestMsgData { QStringLiteral("m") }), "<TestMsgData><data>m</data></TestMsgData>");
    QTestMsgData back;
    EXPECT_FALSE(fromJson(QJsonObject { { "data", 1 } }, back));
}

TEST(TestMessages, BodiesAreReadByXmllintAndJq)
{
    QTestMapData d;
    d.map.insert(QStringLiteral("<&>"), { QStringLiteral("i"), QStringLiteral("s") });
    QAssertCapture asserts;
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(
        { toXml(d), toXml(d, true), toXml(allWithMap()), toXml(allWithMap(), true), toXml(QTestCmdRes(), true) });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QTestAllData()), ".arrray | length"), QJsonValue(1024));
}
