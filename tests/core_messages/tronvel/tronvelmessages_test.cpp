#include "tronvel/qtronvelmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

namespace {

using MessageTestKit::LeBytes;

QTronvelEvent sampleEvent()
{
    QTronvelEvent e;
    e.id = -7;
    e.time = (qint64(1) << 53) + 1; // beyond the JSON double's exact range
    e.cameras = QStringLiteral("cam1");
    e.operations = QStringLiteral("Pick");
    for (int i = 0; i < 10; ++i)
        e.values[i] = QString(QChar('a' + i)).repeated(i % 3);
    for (int i = 0; i < 5; ++i)
        e.decimals[i] = qint64(i) * 15000 - 20000;
    return e;
}

QTronvelBrowseDatabaseReq sampleBrowse()
{
    QTronvelBrowseDatabaseReq r;
    r.time1 = 1700000000000;
    r.time2 = 1700000360000;
    r.values = { { QStringLiteral("pml_P1v"), QStringLiteral("50%") } };
    r.decimals = { { QStringLiteral("pml_P11d"), QStringLiteral(">"), 12345 } };
    r.operations = QStringList { QStringLiteral("Pick"), QStringLiteral("put") };
    return r;
}

QByteArray eventBytes(const QTronvelEvent& e)
{
    LeBytes b;
    b.i32(e.id).i64(e.time).str(e.cameras).str(e.operations);
    for (const QString& v : e.values)
        b.str(v);
    for (qint64 d : e.decimals)
        b.i64(d);
    return b;
}

} // namespace

TEST(TronvelMessagesRegistration, FourTypesInOrderAndOnceOnly)
{
    MessageTestKit::RecordingManager manager;
    registerTronvelMessages(&manager);
    struct Row
    {
        const char* name;
        const char* iid;
        int auditFlags;
    };
    const Row rows[] = {
        { "TronvelGetDatabase", "{DD971BF9-520B-479B-9BA8-095F8A7D6B4E}", 0 },
        { "TronvelSetDatabase", "{C20E7BEA-CAB5-471A-9812-E8C9764364D2}", 1 },
        { "TronvelGetOperations", "{BF23F5C9-6F5D-4A36-A8E6-84C6240C9D90}", 0 },
        { "TronvelBrowseDatabase", "{D5FACDB5-07D8-4821-8675-D21745F150C2}", 0 },
    };
    ASSERT_EQ(manager.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(manager.entries[i].name, rows[i].name);
        EXPECT_EQ(manager.entries[i].iid, QGuid(rows[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), rows[i].name);
        ASSERT_TRUE(object->isCommand());
        IfCmd* cmd = nullptr;
        ASSERT_TRUE(object->queryInterface(IfCmd::IID, reinterpret_cast<void**>(&cmd)));
        EXPECT_EQ(cmd->auditFlags(), rows[i].auditFlags);
        cmd->release();
    }
    // The Windows layout of the identifier: first three groups little-endian.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&IfTronvelGetDatabase::IID), 16).toHex(),
        "f91b97dd0b529b479ba8095f8a7d6b4e");

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerTronvelMessages(&real);
    registerTronvelMessages(&real);
    EXPECT_EQ(real.names().size(), 4);
    IfTronvelBrowseDatabase* browse = nullptr;
    ASSERT_TRUE(real.create(&browse));
    EXPECT_EQ(browse->req().time1, 0);
    EXPECT_TRUE(browse->res().events.isEmpty());
    browse->release();
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(real.create("TronvelSetDatabase", &byName));
    byName->release();
    real.exit();
}

TEST(TronvelMessages, BinarySizesAndBytes)
{
    const QTronvelEvent event = sampleEvent();
    QTronvelBrowseDatabaseRes oneEvent;
    oneEvent.events = { event };
    QTronvelGetDatabaseRes database;
    database.databaseName = QStringLiteral("DSN1");
    database.columnNames = { { QStringLiteral("pml_P1v"), QStringLiteral("Order") } };
    QTronvelGetOperationsRes ops;
    ops.operations = QStringList { QStringLiteral("A"), QString() };
    QTronvelGetOperationsReq refresh;
    refresh.refresh = true;
    const QTronvelBrowseDatabaseReq browse = sampleBrowse();

    int eventStrings = 0;
    eventStrings += event.cameras.size() + event.operations.size();
    for (const QString& v : event.values)
        eventStrings += v.size();
    struct Case
    {
        const char* what;
        QByteArray written;
        qint64 size;
        qint64 expectedSize;
        QByteArray expected;
    };
    const Case cases[] = {
        { "empty get request", QBinIoWriter::toBytes(QTronvelGetDatabaseReq()), binSize(QTronvelGetDatabaseReq()), 0,
            QByteArray() },
        { "empty set response", QBinIoWriter::toBytes(QTronvelSetDatabaseRes()), binSize(QTronvelSetDatabaseRes()),
            0, QByteArray() },
        { "empty event", QBinIoWriter::toBytes(QTronvelEvent()), binSize(QTronvelEvent()), 100,
            QByteArray(100, '\0') },
        { "empty browse response", QBinIoWriter::toBytes(QTronvelBrowseDatabaseRes()),
            binSize(QTronvelBrowseDatabaseRes()), 4, QByteArray(4, '\0') },
        { "event", QBinIoWriter::toBytes(event), binSize(event), 100 + 2 * eventStrings, eventBytes(event) },
        { "browse response", QBinIoWriter::toBytes(oneEvent), binSize(oneEvent), 4 + 100 + 2 * eventStrings,
            LeBytes().i32(1).raw(eventBytes(event)) },
        { "database", QBinIoWriter::toBytes(database), binSize(database), 4 + 2 * 4 + 4 + 8 + 2 * (7 + 5),
            LeBytes().str("DSN1").i32(1).str("pml_P1v").str("Order") },
        { "set request", QBinIoWriter::toBytes(QTronvelSetDatabaseReq { "x" }), 6, 6, LeBytes().str("x") },
        { "refresh", QBinIoWriter::toBytes(refresh), binSize(refresh), 1, QByteArray(1, '\1') },
        { "operations", QBinIoWriter::toBytes(ops), binSize(ops), 4 + 4 + 2 + 4,
            LeBytes().i32(2).str("A").str(QString()) },
        { "browse request", QBinIoWriter::toBytes(browse), binSize(browse),
            16 + (4 + 8 + 14 + 6) + (4 + 16 + 16 + 2) + (4 + 4 + 8 + 4 + 6),
            LeBytes()
                .i64(browse.time1)
                .i64(browse.time2)
                .i32(1)
                .str("pml_P1v")
                .str("50%")
                .i32(1)
                .str("pml_P11d")
                .str(">")
                .i64(12345)
                .i32(2)
                .str("Pick")
                .str("put") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.size, c.expectedSize);
        EXPECT_EQ(c.written.toHex(), c.expected.toHex());
    }

    // Every record reads back what it wrote.
    QTronvelBrowseDatabaseRes backEvents;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(oneEvent), backEvents));
    EXPECT_EQ(toJson(backEvents), toJson(oneEvent));
    EXPECT_EQ(backEvents.events.at(0).time, event.time); // exact, unlike JSON
    QTronvelBrowseDatabaseReq backBrowse;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(browse), backBrowse));
    EXPECT_EQ(toJson(backBrowse), toJson(browse));

    // Empty payloads: the empty request, and a refresh request that keeps false.
    QTronvelGetDatabaseReq empty;
    EXPECT_TRUE(MessageTestKit::fromBinary(QByteArray(), empty));
    QTronvelGetOperationsReq noRefresh;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), noRefresh));
    EXPECT_FALSE(noRefresh.refresh);

    // A payload ending at a field boundary is accepted, one ending inside a field or inside an item is not.
    const QByteArray full = QBinIoWriter::toBytes(browse);
    QTronvelBrowseDatabaseReq cut;
    ASSERT_TRUE(MessageTestKit::fromBinary(full.left(16), cut));
    EXPECT_EQ(cut.time2, browse.time2);
    EXPECT_TRUE(cut.values.isEmpty());
    EXPECT_FALSE(MessageTestKit::fromBinary(full.left(12), cut));
    EXPECT_FALSE(MessageTestKit::fromBinary(full.left(16 + 4 + 10), cut));
    const QByteArray events = QBinIoWriter::toBytes(oneEvent);
    QTronvelBrowseDatabaseRes cutEvents;
    EXPECT_FALSE(MessageTestKit::fromBinary(events.left(events.size() - 3), cutEvents));
}

TEST(TronvelMessages, JsonKeysTypesAndFixedArrays)
{
    const QTronvelEvent event = sampleEvent();
    const QJsonObject json = toJson(event);
    EXPECT_EQ(json.keys(), (QStringList { "cameras", "decimals", "id", "operations", "time", "values" }));
    EXPECT_EQ(json.value("values").toArray().size(), 10);
    EXPECT_EQ(json.value("decimals").toArray().size(), 5);
    EXPECT_EQ(toJson(QTronvelGetDatabaseReq()), QJsonObject());
    EXPECT_EQ(QJsonDocument(toJson(QTronvelSetDatabaseRes())).toJson(QJsonDocument::Compact), "{}");

    // The empty records read from any value.
    QTronvelGetDatabaseReq empty;
    for (const QJsonValue& any : { QJsonValue(QJsonObject { { "x", 1 } }), QJsonValue(3), QJsonValue() })
        EXPECT_TRUE(fromJson(any, empty));

    auto eventWith = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = json;
        o.insert(QLatin1String(key), value);
        return o;
    };
    QJsonArray nine = json.value("values").toArray();
    nine.removeLast();
    QJsonArray eleven = json.value("values").toArray();
    eleven.append("k");
    QJsonArray decimalsWithText = json.value("decimals").toArray();
    decimalsWithText[2] = "1";
    QJsonObject noCameras = json;
    noCameras.remove("cameras");
    struct Case
    {
        const char* what;
        QJsonObject input;
        bool reads;
    };
    const Case cases[] = {
        { "as written", json, true },
        { "9 values", eventWith("values", nine), false },
        { "11 values", eventWith("values", eleven), false },
        { "a string among the decimals", eventWith("decimals", decimalsWithText), false },
        { "id as a string", eventWith("id", "1"), false },
        { "cameras as a number", eventWith("cameras", 1), false },
        { "cameras missing", noCameras, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTronvelEvent read;
        EXPECT_EQ(fromJson(c.input, read), c.reads);
    }

    QTronvelBrowseDatabaseReq browse;
    QJsonObject request = toJson(sampleBrowse());
    request.insert("time1", 1.9);
    ASSERT_TRUE(fromJson(request, browse));
    EXPECT_EQ(browse.time1, 1);
    request.insert("operations", QJsonArray { "a", 2 });
    EXPECT_FALSE(fromJson(request, browse));
    QTronvelGetOperationsReq refresh;
    EXPECT_FALSE(fromJson(QJsonObject { { "refresh", 1 } }, refresh));
    EXPECT_TRUE(fromJson(QJsonObject { { "refresh", true } }, refresh));
    EXPECT_TRUE(refresh.refresh);

    // JSON carries 64-bit values through its double.
    QTronvelEvent back;
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_NE(back.time, event.time);
    EXPECT_EQ(back.time, qint64(1) << 53);

    if (QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    QTronvelBrowseDatabaseRes res;
    res.events = { event, QTronvelEvent() };
    const QJsonObject bodies[] = { toJson(res), toJson(sampleBrowse()), toJson(QTronvelGetDatabaseRes()),
        toJson(QTronvelGetDatabaseReq()), toJson(QTronvelSetDatabaseReq { "DSN" }), toJson(QTronvelSetDatabaseRes()),
        toJson(QTronvelGetOperationsReq()), toJson(QTronvelGetOperationsRes { { "a" } }) };
    for (const QJsonObject& body : bodies)
        EXPECT_EQ(MessageTestKit::jqValue(body, "."), QJsonValue(body));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), ".events[0].values | length"), QJsonValue(10));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), ".events[1].decimals"), QJsonValue(QJsonArray { 0, 0, 0, 0, 0 }));
}

TEST(TronvelMessages, XmlElementsOrderAndQualifiedForm)
{
    EXPECT_EQ(MessageTestKit::toXml(QTronvelGetDatabaseReq()), "<TronvelGetDatabaseReq/>");
    QTronvelGetDatabaseReq empty;
    EXPECT_TRUE(MessageTestKit::fromXml("<TronvelGetDatabaseReq></TronvelGetDatabaseReq>", empty));

    QTronvelGetOperationsRes ops;
    ops.operations = QStringList { "A", "b" };
    EXPECT_EQ(MessageTestKit::toXml(ops),
        "<TronvelGetOperationsRes><operations><item>A</item><item>b</item></operations></TronvelGetOperationsRes>");
    const QByteArray qualified = MessageTestKit::toXml(ops, true);
    QXmlStreamReader reader(qualified);
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.qualifiedName(), QStringLiteral("tronvel_messages:TronvelGetOperationsRes"));
    const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
    ASSERT_EQ(declarations.size(), 3);
    EXPECT_EQ(declarations[0].prefix(), QStringLiteral("base"));
    EXPECT_EQ(declarations[1].prefix(), QStringLiteral("common"));
    EXPECT_EQ(declarations[2].prefix(), QStringLiteral("tronvel_messages"));
    EXPECT_TRUE(declarations[0].namespaceUri().endsWith(QStringLiteral("/wsdl/base")));
    EXPECT_TRUE(declarations[1].namespaceUri().endsWith(QStringLiteral("/wsdl/common")));
    EXPECT_TRUE(declarations[2].namespaceUri().endsWith(QStringLiteral("/wsdl/tronvel_messages")));
    EXPECT_TRUE(qualified.contains("<tronvel_messages:operations><tronvel_messages:item>A</tronvel_messages:item>"
                                   "<tronvel_messages:item>b</tronvel_messages:item></tronvel_messages:operations>"))
        << qualified.constData();
    QTronvelGetOperationsRes backOps;
    ASSERT_TRUE(MessageTestKit::fromXml(qualified, backOps));
    EXPECT_EQ(backOps.operations, ops.operations);

    const QTronvelEvent event = sampleEvent();
    QTronvelBrowseDatabaseRes res;
    res.events = { event };
    const QByteArray eventXml = MessageTestKit::toXml(res);
    EXPECT_TRUE(eventXml.startsWith("<TronvelBrowseDatabaseRes><events><item><id>-7</id><time>9007199254740993</time>"
                                    "<cameras>cam1</cameras><operations>Pick</operations><values><item></item><item>b</item>"))
        << eventXml.constData();
    EXPECT_TRUE(eventXml.contains("<decimals><item>-20000</item><item>-5000</item>"));
    QTronvelBrowseDatabaseRes backRes;
    ASSERT_TRUE(MessageTestKit::fromXml(eventXml, backRes));
    EXPECT_EQ(backRes.events.at(0).time, event.time); // exact, unlike JSON
    EXPECT_EQ(toJson(backRes), toJson(res));

    // Refresh is true only for the exact lower-case text; numbers that do not parse give 0.
    struct RefreshCase
    {
        const char* text;
        bool value;
    };
    for (const RefreshCase& c : { RefreshCase { "true", true }, RefreshCase { "1", false },
             RefreshCase { "TRUE", false }, RefreshCase { "True", false }, RefreshCase { "", false } }) {
        SCOPED_TRACE(c.text);
        QTronvelGetOperationsReq req;
        req.refresh = !c.value;
        ASSERT_TRUE(MessageTestKit::fromXml(
            QByteArray("<TronvelGetOperationsReq><refresh>") + c.text + "</refresh></TronvelGetOperationsReq>", req));
        EXPECT_EQ(req.refresh, c.value);
    }
    QByteArray badTime = MessageTestKit::toXml(sampleBrowse());
    badTime.replace("<time1>1700000000000</time1>", "<time1>soon</time1>");
    QTronvelBrowseDatabaseReq browse;
    ASSERT_TRUE(MessageTestKit::fromXml(badTime, browse));
    EXPECT_EQ(browse.time1, 0);

    // Order and fixed sizes are strict.
    QByteArray nineValues = eventXml;
    nineValues.replace("<values><item></item>", "<values>");
    QByteArray swapped = MessageTestKit::toXml(sampleBrowse());
    swapped.replace("<time1>", "<timeX>").replace("</time1>", "</timeX>");
    QByteArray extra = MessageTestKit::toXml(sampleBrowse());
    extra.replace("</operations>", "</operations><more/>");
    for (const QByteArray& text : { nineValues, swapped, extra }) {
        SCOPED_TRACE(text.constData());
        QTronvelBrowseDatabaseRes r1;
        QTronvelBrowseDatabaseReq r2;
        EXPECT_FALSE(MessageTestKit::fromXml(text, r1) || MessageTestKit::fromXml(text, r2));
    }

    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QList<QByteArray> texts;
    for (bool q : { false, true }) {
        texts << MessageTestKit::toXml(QTronvelGetDatabaseReq(), q)
              << MessageTestKit::toXml(QTronvelGetDatabaseRes { "DSN", { { "pml_P1v", "Order" } } }, q)
              << MessageTestKit::toXml(QTronvelSetDatabaseReq { "DSN" }, q)
              << MessageTestKit::toXml(QTronvelSetDatabaseRes(), q) << MessageTestKit::toXml(QTronvelGetOperationsReq(), q)
              << MessageTestKit::toXml(ops, q) << MessageTestKit::toXml(sampleBrowse(), q)
              << MessageTestKit::toXml(res, q);
    }
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}
