#include "devicesettings/qdevicesettingsmessages.h"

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

const QByteArray kZeroes("\x00\x01\x00\xff\x00", 5);

QDeviceSettingsChannelData sampleChannel()
{
    QDeviceSettingsChannelData d;
    d.description = QStringLiteral("Gate");
    d.camera = QStringLiteral("video..live..0..kols..2");
    d.layout = QStringLiteral("L");
    d.layoutsForMontior = QStringList { QStringLiteral("m1"), QString() };
    d.persons = { -1, qint64(1) << 40 };
    return d;
}

QDeviceSettingsGetRes sampleGet()
{
    QDeviceSettingsGetRes r;
    r.data = { { QStringLiteral("video.1"), { { kZeroes, QByteArray(3, '\0') }, { QByteArray(), QByteArray() } } },
        { QStringLiteral("settings"), {} } };
    return r;
}

template <class T> QString jsonText(const T& r)
{
    return QString::fromUtf8(QJsonDocument(toJson(r)).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(DeviceSettingsMessagesRegistration, FiveTypesInOrderAndKinds)
{
    MessageTestKit::RecordingManager manager;
    registerDeviceSettingsMessages(&manager);
    struct Row
    {
        const char* name;
        const char* iid;
        bool command;
    };
    const Row rows[] = {
        { "DeviceSettingsChangedMsg", "{768F1E86-4EED-4E16-92A3-3E0FBDA2A4CC}", false },
        { "DeviceSettingsForChannel", "{7AD5929C-2474-42F7-BBF2-98B664058657}", false },
        { "DeviceSettingsGeneral", "{D83EE0AF-3988-4BBD-8CD0-E94743841606}", false },
        { "DeviceSettingsSetData", "{158C60E0-74C1-424B-8C5E-512ED3019455}", true },
        { "DeviceSettingsGet", "{B5FFFF15-5181-40C3-83B7-6D6DCCAE7406}", true },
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
        EXPECT_EQ(object->isCommand(), rows[i].command);
        EXPECT_EQ(*object->interfaceId(), QGuid(rows[i].iid));
    }

    // Repeated registration keeps the first.
    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerDeviceSettingsMessages(&real);
    registerDeviceSettingsMessages(&real);
    EXPECT_EQ(real.names().size(), 5);
    IfDeviceSettingsGet* get = nullptr;
    ASSERT_TRUE(real.create(&get));
    EXPECT_TRUE(get->res().data.isEmpty());
    get->release();
    real.exit();
}

TEST(DeviceSettingsMessages, BinarySizesAndBytes)
{
    const QDeviceSettingsChannelData channel = sampleChannel();
    QDeviceSettingsGeneralData general;
    general.description = QStringLiteral("abc");
    general.persons = { 7 };
    QDeviceSettingsSetDataReq set;
    set.id = QStringLiteral("video.1");
    set.msg = { kZeroes, QByteArray(3, '\0') };
    QDeviceSettingsChangedData changed;
    changed.id = QStringLiteral("settings");
    changed.msg = { QByteArray(16, 'u'), QByteArray() };
    const QDeviceSettingsGetRes get = sampleGet();

    struct Case
    {
        const char* what;
        QByteArray written;
        qint64 size;
        qint64 expectedSize;
        QByteArray expected;
    };
    const Case cases[] = {
        { "empty get request", QBinIoWriter::toBytes(QDeviceSettingsGetReq()), binSize(QDeviceSettingsGetReq()), 0,
            QByteArray() },
        { "empty set response", QBinIoWriter::toBytes(QDeviceSettingsSetDataRes()),
            binSize(QDeviceSettingsSetDataRes()), 0, QByteArray() },
        { "empty get response", QBinIoWriter::toBytes(QDeviceSettingsGetRes()), binSize(QDeviceSettingsGetRes()), 4,
            QByteArray(4, '\0') },
        { "empty channel", QBinIoWriter::toBytes(QDeviceSettingsChannelData()),
            binSize(QDeviceSettingsChannelData()), 20, QByteArray(20, '\0') },
        { "empty general", QBinIoWriter::toBytes(QDeviceSettingsGeneralData()),
            binSize(QDeviceSettingsGeneralData()), 8, QByteArray(8, '\0') },
        { "empty change", QBinIoWriter::toBytes(QDeviceSettingsChangedData()),
            binSize(QDeviceSettingsChangedData()), 12, QByteArray(12, '\0') },
        { "channel", QBinIoWriter::toBytes(channel), binSize(channel),
            20 + 2 * (4 + 23 + 1) + (4 + 2 * 2) + (4 + 0) + 8 * 2,
            LeBytes()
                .str(channel.description)
                .str(channel.camera)
                .str("L")
                .i32(2)
                .str("m1")
                .str(QString())
                .i32(2)
                .i64(-1)
                .i64(qint64(1) << 40) },
        { "general", QBinIoWriter::toBytes(general), binSize(general), 8 + 6 + 8,
            LeBytes().str("abc").i32(1).i64(7) },
        { "set request", QBinIoWriter::toBytes(set), binSize(set), 12 + 14 + 5 + 3,
            LeBytes().str("video.1").data(kZeroes).data(QByteArray(3, '\0')) },
        { "change", QBinIoWriter::toBytes(changed), binSize(changed), 12 + 16 + 16,
            LeBytes().str("settings").data(QByteArray(16, 'u')).data(QByteArray()) },
        { "get response", QBinIoWriter::toBytes(get), binSize(get),
            4 + (8 + 14 + (8 + 5 + 3) + (8 + 0 + 0)) + (8 + 16),
            LeBytes()
                .i32(2)
                .str("video.1")
                .i32(2)
                .data(kZeroes)
                .data(QByteArray(3, '\0'))
                .data(QByteArray())
                .data(QByteArray())
                .str("settings")
                .i32(0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.size, c.expectedSize);
        EXPECT_EQ(c.written.toHex(), c.expected.toHex());
    }

    QDeviceSettingsGetRes back;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(get), back));
    EXPECT_EQ(toJson(back), toJson(get));
    EXPECT_EQ(back.data.at(0).data.at(0).uuid, kZeroes);
}

TEST(DeviceSettingsMessages, BinaryReadingEdges)
{
    // Every message of the family reads an empty payload as its defaults.
    FakeApp app;
    QIoManager registry;
    registry.init(&app);
    registerDeviceSettingsMessages(&registry);
    for (const QByteArray& name : registry.names()) {
        SCOPED_TRACE(name.constData());
        IfMsgBase* base = nullptr;
        ASSERT_TRUE(registry.create(name.constData(), &base));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(base);
        QBinIoReader reader(QByteArray {});
        if (base->isCommand()) {
            const QIfPtr<IfCmd> cmd = held.query<IfCmd>();
            QBinIoReader again(QByteArray {});
            EXPECT_TRUE(cmd->readRequest(reader));
            EXPECT_TRUE(cmd->readResponse(again));
        } else {
            EXPECT_TRUE(held.query<IfMsg>()->readData(reader));
        }
    }
    registry.exit();

    // Only the id: uuid and data stay empty.
    QDeviceSettingsSetDataReq onlyId;
    ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().str("video.2"), onlyId));
    EXPECT_EQ(onlyId.id, QStringLiteral("video.2"));
    EXPECT_TRUE(onlyId.msg.uuid.isEmpty());
    EXPECT_TRUE(onlyId.msg.data.isEmpty());
    // Ending inside a field fails.
    EXPECT_FALSE(MessageTestKit::fromBinary(LeBytes().str("video.2").i32(16).raw("abc"), onlyId));

    // A negative count is an empty list, and reading goes on with the next field.
    QDeviceSettingsChannelData channel;
    channel.persons = { 9 };
    ASSERT_TRUE(MessageTestKit::fromBinary(
        LeBytes().str("d").str("c").str("l").i32(-5).i32(1).i64(42), channel));
    EXPECT_TRUE(channel.layoutsForMontior.isEmpty());
    EXPECT_EQ(channel.persons, (QList<qint64> { 42 }));
    QDeviceSettingsGetRes negative;
    ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().i32(-1), negative));
    EXPECT_TRUE(negative.data.isEmpty());
    // An entry list that ends inside an item fails.
    const QByteArray full = QBinIoWriter::toBytes(sampleGet());
    EXPECT_FALSE(MessageTestKit::fromBinary(full.left(full.size() - 2), negative));
}

TEST(DeviceSettingsMessages, XmlNamesPrefixesAndFailures)
{
    const QDeviceSettingsChannelData channel = sampleChannel();
    const QByteArray bare = MessageTestKit::toXml(channel);
    const QByteArray qualified = MessageTestKit::toXml(channel, true);
    EXPECT_TRUE(bare.contains("<DeviceSettingsChannelData><description>Gate</description>"));
    EXPECT_TRUE(bare.contains("<layoutsForMontior><item>m1</item><item></item></layoutsForMontior>"));
    EXPECT_TRUE(bare.contains("<persons><item>-1</item><item>1099511627776</item></persons>"));
    EXPECT_TRUE(qualified.contains("<device_settings_messages:layoutsForMontior>"));
    EXPECT_TRUE(qualified.contains("xmlns:device_settings_messages="));
    const int base = qualified.indexOf("xmlns:base="), common = qualified.indexOf("xmlns:common="),
              own = qualified.indexOf("xmlns:device_settings_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < own);

    QByteArray otherPrefix = bare;
    otherPrefix.replace("<", "<x:").replace("<x:/", "</x:");
    otherPrefix.replace("<x:DeviceSettingsChannelData>", "<x:DeviceSettingsChannelData xmlns:x=\"urn:x\">");
    for (const QByteArray& text : { bare, qualified, otherPrefix }) {
        QDeviceSettingsChannelData back;
        ASSERT_TRUE(MessageTestKit::fromXml(text, back)) << text.constData();
        EXPECT_EQ(toJson(back), toJson(channel));
    }

    // Typed values: zero bytes through lower-case hexadecimal; the empty get response.
    QDeviceSettingsSetDataReq set;
    set.id = QStringLiteral("video");
    set.msg = { kZeroes, QByteArray(2, '\0') };
    const QByteArray setXml = MessageTestKit::toXml(set);
    EXPECT_TRUE(setXml.contains("<msg><uuid>000100ff00</uuid><data>0000</data></msg>")) << setXml.constData();
    QDeviceSettingsSetDataReq setBack;
    ASSERT_TRUE(MessageTestKit::fromXml(setXml, setBack));
    EXPECT_EQ(setBack.msg.uuid, kZeroes);
    EXPECT_EQ(setBack.msg.data, QByteArray(2, '\0'));
    EXPECT_EQ(MessageTestKit::toXml(QDeviceSettingsGetRes()), QByteArray("<DeviceSettingsGetRes><data/></DeviceSettingsGetRes>"));
    QDeviceSettingsGetRes getBack;
    ASSERT_TRUE(MessageTestKit::fromXml(MessageTestKit::toXml(sampleGet()), getBack));
    EXPECT_EQ(toJson(getBack), toJson(sampleGet()));

    struct Case
    {
        const char* what;
        QByteArray text;
        bool reads;
        qint64 person;
    };
    QByteArray notNumber = bare;
    notNumber.replace("<item>-1</item>", "<item>x</item>");
    QByteArray extra = bare;
    extra.replace("</persons>", "</persons><more/>");
    QByteArray swapped = bare;
    swapped.replace("<camera>", "<kamera>").replace("</camera>", "</kamera>");
    QByteArray foreignItem = bare;
    foreignItem.replace("<item>m1</item>", "<entry>m1</entry>");
    const Case cases[] = {
        { "person that is no number", notNumber, true, 0 },
        { "extra element after persons", extra, false, 0 },
        { "wrong field name", swapped, false, 0 },
        { "other element in a container", foreignItem, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDeviceSettingsChannelData back;
        ASSERT_EQ(MessageTestKit::fromXml(c.text, back), c.reads);
        if (c.reads) {
            EXPECT_EQ(back.persons.value(0), c.person);
        }
    }
}

TEST(DeviceSettingsMessages, JsonKeysBase64AndFailures)
{
    const QDeviceSettingsChannelData channel = sampleChannel();
    const QJsonObject json = toJson(channel);
    EXPECT_EQ(json.keys(), (QStringList { "camera", "description", "layout", "layoutsForMontior", "persons" }));
    EXPECT_EQ(jsonText(QDeviceSettingsGetRes()), QStringLiteral("{\"data\":[]}"));
    EXPECT_EQ(jsonText(QDeviceSettingsGetReq()), QStringLiteral("{}"));
    QDeviceSettingsGetReq anyValue;
    EXPECT_TRUE(fromJson(QJsonValue(3), anyValue));

    QDeviceSettingsSetDataReq set;
    set.id = QStringLiteral("video.1");
    set.msg = { kZeroes, QByteArray(1, '\0') };
    const QJsonObject setJson = toJson(set);
    EXPECT_EQ(setJson.value("msg").toObject().value("uuid").toString(), QString::fromLatin1(kZeroes.toBase64()));
    QDeviceSettingsSetDataReq setBack;
    ASSERT_TRUE(fromJson(setJson, setBack));
    EXPECT_EQ(setBack.msg.uuid, kZeroes);
    EXPECT_EQ(setBack.msg.data, QByteArray(1, '\0'));
    QDeviceSettingsGetRes getBack;
    ASSERT_TRUE(fromJson(toJson(sampleGet()), getBack));
    EXPECT_EQ(QBinIoWriter::toBytes(getBack), QBinIoWriter::toBytes(sampleGet()));

    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject o = json;
        o.insert(QLatin1String(key), value);
        return o;
    };
    QJsonObject misspelt = json;
    misspelt.insert("layoutsForMonitor", misspelt.take("layoutsForMontior"));
    struct Case
    {
        const char* what;
        QJsonObject input;
        bool reads;
    };
    const Case cases[] = {
        { "as written", json, true },
        { "layoutsForMonitor spelt right", misspelt, false },
        { "persons as a string", with("persons", "1"), false },
        { "a text among the persons", with("persons", QJsonArray { 1, "2" }), false },
        { "a number among the layouts", with("layoutsForMontior", QJsonArray { 1 }), false },
        { "description as a number", with("description", 1), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDeviceSettingsChannelData read;
        EXPECT_EQ(fromJson(c.input, read), c.reads);
    }
    QDeviceSettingsChannelData truncated;
    ASSERT_TRUE(fromJson(with("persons", QJsonArray { 3.9 }), truncated));
    EXPECT_EQ(truncated.persons, (QList<qint64> { 3 }));
    QDeviceSettingsSetDataReq noMsg;
    EXPECT_FALSE(fromJson(QJsonObject { { "id", "x" }, { "msg", "y" } }, noMsg));
}

TEST(DeviceSettingsMessages, WrittenFormsPassXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QDeviceSettingsChangedData changed;
    changed.id = QStringLiteral("video.3");
    changed.msg = { kZeroes, QByteArray(2, '\0') };
    QDeviceSettingsGeneralData general;
    general.description = QStringLiteral("<&>");
    general.persons = { 5 };
    QList<QByteArray> xml;
    for (bool qualified : { false, true }) {
        xml << MessageTestKit::toXml(sampleChannel(), qualified) << MessageTestKit::toXml(general, qualified)
            << MessageTestKit::toXml(changed, qualified) << MessageTestKit::toXml(sampleGet(), qualified)
            << MessageTestKit::toXml(QDeviceSettingsGetReq(), qualified)
            << MessageTestKit::toXml(QDeviceSettingsSetDataRes(), qualified);
    }
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(xml);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();

    QJsonObject all;
    all.insert("channel", toJson(sampleChannel()));
    all.insert("general", toJson(general));
    all.insert("changed", toJson(changed));
    all.insert("get", toJson(sampleGet()));
    EXPECT_EQ(MessageTestKit::jqValue(all, "."), QJsonValue(all));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".channel.layoutsForMontior | length"), QJsonValue(2));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".get.data[0].data[0].uuid | @base64d | explode | length"), QJsonValue(5));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".changed.msg.data"), QJsonValue(QStringLiteral("AAA=")));
}
