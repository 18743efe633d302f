#include "serial/qserialmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kSerialTypes[] = {
    { "SerialDataMsg", "{D11309FE-70C1-4C3A-B92C-F4785C39C9B1}", false, 0 },
    { "SerialStatusChangedMsg", "{13E596D2-4C0A-4D36-8AB7-55335EAB3D16}", false, 0 },
    { "SerialGetPortList", "{FC9719FB-5F39-4D7F-A72F-AA3C3054CA19}", true, 0 },
    { "SerialGetTypes", "{8783E99A-5AB5-4081-B881-71CE01F6BD6A}", true, 0 },
    { "SerialDelPort", "{1123D617-28FF-4AE1-B861-0D0FDD2754FC}", true, 1 },
    { "SerialSetConfig", "{A50AE340-EA58-411D-BA99-E570C31124F0}", true, 1 },
    { "SerialGetConfig", "{14A066B0-EDA8-452F-A29C-01D824A6AD57}", true, 0 },
    { "SerialGetStatus", "{0AC69292-B0D7-457A-A1CE-51BCCCE360CD}", true, 0 },
    { "SerialWriteData", "{0E66A961-0AFB-4376-8B59-80182C54077F}", true, 0 },
    { "SerialSetCapture", "{44CB5B71-2631-4659-9F72-8C3BF46EDAE9}", true, 0 },
    { "SerialGetCapture", "{88D6E6B8-DAE6-4D30-B6C0-4BD57A1D39A3}", true, 0 },
    { "SerialGetCaptureBuffer", "{A9F461AD-9F42-4312-B648-108ADF6122CD}", true, 0 },
    { "SerialSetPortWriteAction", "{9B21A29E-92D4-4F64-BE9D-0D282A982671}", true, 1 },
    { "SerialGetPortWriteAction", "{84EA1EB2-C02C-4F0B-B136-5DD16E1512BF}", true, 0 },
    { "SerialSetPortReadEvent", "{ED84FE68-69E2-43BD-BE2B-584567868A7E}", true, 1 },
    { "SerialGetPortReadEvent", "{EC8B3EAF-2E44-43EF-8AEB-29E9B60ACD88}", true, 0 },
    { "SerialTeleSnifferAddPort", "{E38E4532-545F-40B5-A2B6-965B41AE647E}", true, 1 },
    { "SerialTeleSnifferSetConfig", "{1C756C42-CF6F-4928-BED9-9B02806DD25B}", true, 1 },
    { "SerialTeleSnifferGetConfig", "{0FF85D1C-EF63-48FA-80CE-8F2431F48506}", true, 0 },
    { "SerialTeleSnifferGetList", "{CB160DB9-41D0-4F70-86AA-2925EFC3FBE9}", true, 0 },
    { "SerialTeleSnifferReboot", "{A99EA87A-2F66-489A-A2D8-C80D3C20B000}", true, 0 },
    { "SerialVirtualFileAddPort", "{AA639083-6A77-4533-B279-D66725742B0A}", true, 1 },
    { "SerialVirtualFileSetConfig", "{1EF94FD3-0ECA-4B6E-B76E-6771411415B9}", true, 1 },
    { "SerialVirtualFileGetConfig", "{CFD3AC4A-587E-4BE9-9AA6-ADC8C2490B34}", true, 0 },
    { "SerialVirtualDirSetConfig", "{06E1EB27-C652-4922-A75D-51E03FFC1949}", true, 1 },
    { "SerialVirtualDirGetConfig", "{4EDE95ED-BCA0-46CB-9438-E360497D116B}", true, 0 },
    { "SerialTcpAddPort", "{798020C8-AD9A-4285-9788-B6FC238772FD}", true, 1 },
    { "SerialTcpSetConfig", "{3B2B2F26-8E33-4160-95D1-28C9D1E4FD80}", true, 1 },
    { "SerialTcpGetConfig", "{E0E4B2AA-CE3B-49BB-B8DE-7804C31CAB8F}", true, 0 },
    { "SerialAddFuelPosClient", "{748A5C81-410D-40A4-8B5D-ED46CF7DBB16}", true, 1 },
    { "SerialSetFuelPosClientConfig", "{23A83CF0-6E18-4933-AB19-7DD1AD6E3F4F}", true, 1 },
    { "SerialGetFuelPosClientConfig", "{55D9EC08-9A56-4BA6-8F20-1A63DC493D91}", true, 0 },
    { "SerialUdpAddPort", "{276E3D56-A99C-43F1-914A-097EF1158AE4}", true, 1 },
    { "SerialUdpSetConfig", "{AE815178-EE42-4393-9DBC-783AE4793EC6}", true, 1 },
    { "SerialUdpGetConfig", "{3822D00B-B792-41D4-BA42-A1281ED58E59}", true, 0 },
};

// X(Name) for every type of the family, in table order.
#define Q_SERIAL_TYPES(X)                                                                                    \
    X(SerialDataMsg)                                                                                         \
    X(SerialStatusChangedMsg)                                                                                \
    X(SerialGetPortList)                                                                                     \
    X(SerialGetTypes)                                                                                        \
    X(SerialDelPort)                                                                                         \
    X(SerialSetConfig)                                                                                       \
    X(SerialGetConfig)                                                                                       \
    X(SerialGetStatus)                                                                                       \
    X(SerialWriteData)                                                                                       \
    X(SerialSetCapture)                                                                                      \
    X(SerialGetCapture)                                                                                      \
    X(SerialGetCaptureBuffer)                                                                                \
    X(SerialSetPortWriteAction)                                                                              \
    X(SerialGetPortWriteAction)                                                                              \
    X(SerialSetPortReadEvent)                                                                                \
    X(SerialGetPortReadEvent)                                                                                \
    X(SerialTeleSnifferAddPort)                                                                              \
    X(SerialTeleSnifferSetConfig)                                                                            \
    X(SerialTeleSnifferGetConfig)                                                                            \
    X(SerialTeleSnifferGetList)                                                                              \
    X(SerialTeleSnifferReboot)                                                                               \
    X(SerialVirtualFileAddPort)                                                                              \
    X(SerialVirtualFileSetConfig)                                                                            \
    X(SerialVirtualFileGetConfig)                                                                            \
    X(SerialVirtualDirSetConfig)                                                                             \
    X(SerialVirtualDirGetConfig)                                                                             \
    X(SerialTcpAddPort)                                                                                      \
    X(SerialTcpSetConfig)                                                                                    \
    X(SerialTcpGetConfig)                                                                                    \
    X(SerialAddFuelPosClient)                                                                                \
    X(SerialSetFuelPosClientConfig)                                                                          \
    X(SerialGetFuelPosClientConfig)                                                                          \
    X(SerialUdpAddPort)                                                                                      \
    X(SerialUdpSetConfig)                                                                                    \
    X(SerialUdpGetConfig)

// The binary forms of a new message's records, keyed "<name>.request", ".response" or ".data".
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

// Reads bytes into a new message's request (or response) and hands the message to check.
template <class I, class Check>
void readRequest(Registry& registry, const char* name, const QByteArray& bytes, bool accepted, Check check)
{
    SCOPED_TRACE(name);
    auto m = registry.byName<I>(name);
    ASSERT_TRUE(m);
    QBinIoReader reader(bytes);
    ASSERT_EQ(m->readRequest(reader), accepted) << bytes.toHex().constData();
    check(*m);
}

template <class I, class Check>
void readResponse(Registry& registry, const char* name, const QByteArray& bytes, bool accepted, Check check)
{
    SCOPED_TRACE(name);
    auto m = registry.byName<I>(name);
    ASSERT_TRUE(m);
    QBinIoReader reader(bytes);
    ASSERT_EQ(m->readResponse(reader), accepted) << bytes.toHex().constData();
    check(*m);
}

} // namespace

TEST(SerialRegistration, ThirtyFiveTypesInTableOrder)
{
    ASSERT_EQ(std::size(kSerialTypes), 35u);
    expectRegistration(registerSerialMessages, kSerialTypes);
}

TEST(SerialMessages, EveryTypeRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerSerialMessages);
    Forms forms;
#define Q_ROUND_TRIP(Name) registry.roundTrip<If##Name>(forms, #Name);
    Q_SERIAL_TYPES(Q_ROUND_TRIP)
#undef Q_ROUND_TRIP
    EXPECT_EQ(forms.xmlCount(), 2 * (2 + 2 * 33));
    forms.expectWellFormedXml();

    // jq reads back exactly the values written, and finds the fields under their wire names.
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    const QJsonObject& json = forms.json();
    const auto value
        = [&](const char* record, const char* key) { return json.value(record).toObject().value(key); };
    EXPECT_EQ(forms.jq(R"(.["SerialVirtualFileAddPort.request"].interval)"),
        value("SerialVirtualFileAddPort.request", "interval"));
    EXPECT_GT(forms.jq(R"(.["SerialVirtualFileAddPort.request"].interval)").toDouble(), 4294967296.0);
    EXPECT_EQ(forms.jq(R"(.["SerialSetCapture.request"] | keys)"),
        QJsonValue(QJsonArray { "enable", "maxBufferSize", "port" }));
    EXPECT_EQ(forms.jq(R"(.["SerialGetCapture.response"] | keys)"),
        QJsonValue(QJsonArray { "bufferSize", "enabled", "maxBufferSize", "port" }));
    EXPECT_EQ(forms.jq(R"(.["SerialGetPortReadEvent.response"].ports | type)"), QJsonValue("string"));
    EXPECT_EQ(forms.jq(R"(.["SerialGetPortWriteAction.response"].ports | type)"), QJsonValue("string"));
    EXPECT_EQ(
        forms.jq(R"(.["SerialGetPortList.response"].status[1].supportedBitrates | length)"), QJsonValue(2));
    EXPECT_EQ(forms.jq(R"(.["SerialTeleSnifferAddPort.request"] | [.id, .config.id] | map(type))"),
        QJsonValue(QJsonArray { "string", "string" }));
    EXPECT_EQ(forms.jq(R"(.["SerialDataMsg.data"].buffer)"), value("SerialDataMsg.data", "buffer"));
    EXPECT_EQ(forms.jq(R"([.["SerialTeleSnifferReboot.request"], .["SerialTeleSnifferReboot.response"]])"),
        QJsonValue(QJsonArray { QJsonObject(), QJsonObject() }));
}

TEST(SerialMessages, NewMessagesHoldTheirDefaults)
{
    Registry registry(registerSerialMessages);
    QMap<QString, QByteArray> forms;
#define Q_COLLECT(Name) collectNewForms<If##Name>(registry, #Name, forms);
    Q_SERIAL_TYPES(Q_COLLECT)
#undef Q_COLLECT
    ASSERT_EQ(forms.size(), 2 + 2 * 33);

    // The records whose new values are not all 0, false or empty, as field tables.
    const QByteArray fuelPos = Bytes().str("").i32(7500).str("").str("");
    const QByteArray virtualDir = Bytes().str("").flag(true);
    const QMap<QString, QByteArray> special {
        { "SerialTcpAddPort.request", Bytes().flag(true).str("").i32(0) },
        { "SerialAddFuelPosClient.request", fuelPos },
        { "SerialSetFuelPosClientConfig.request", fuelPos },
        { "SerialGetFuelPosClientConfig.response", fuelPos },
        { "SerialVirtualDirSetConfig.request", virtualDir },
        { "SerialVirtualDirGetConfig.response", virtualDir },
        // name, description, isConfigurable, state, clients, status, supportedBitrates
        { "SerialGetStatus.response", Bytes().str("").str("").flag(false).i32(1).i32(0).str("").i32(0) },
    };
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (special.contains(it.key())) {
            EXPECT_EQ(it.value().toHex(), special.value(it.key()).toHex());
        } else {
            EXPECT_EQ(it.value(), QByteArray(it.value().size(), '\0'));
        }
    }

    // The same values as fields.
    auto tcp = registry.byName<IfSerialTcpAddPort>("SerialTcpAddPort");
    EXPECT_TRUE(tcp->req().isServer);
    auto fuel = registry.byName<IfSerialGetFuelPosClientConfig>("SerialGetFuelPosClientConfig");
    EXPECT_EQ(fuel->res().config.port, 7500);
    auto dir = registry.byName<IfSerialVirtualDirSetConfig>("SerialVirtualDirSetConfig");
    EXPECT_TRUE(dir->req().config.eofNotification);
    auto status = registry.byName<IfSerialGetStatus>("SerialGetStatus");
    EXPECT_EQ(status->res().status.state, 1);
    EXPECT_FALSE(status->res().status.isConfigurable);
    EXPECT_EQ(status->requestSize(), 0);
}

TEST(SerialRecords, BinaryLayoutsFromTheFieldTables)
{
    expectBytes("SerialTcpAddPortReq", QSerialTcpAddPortReq { false, "h", 4001 },
        Bytes().flag(false).str("h").i32(4001));
    expectBytes("SerialSetCaptureReq (9 bytes)", QSerialSetCaptureReq { true, 3, 4096 },
        Bytes().flag(true).i32(3).i32(4096));
    expectBytes("SerialGetCaptureRes (13 bytes)", QSerialGetCaptureRes { true, 3, 4096, 100 },
        Bytes().flag(true).i32(3).i32(4096).i32(100));
    expectBytes("SerialSetConfigReq (16 bytes)", QSerialSetConfigReq { { 9600, 1, 3, 8 } },
        Bytes().i32(9600).i32(1).i32(3).i32(8));
    expectBytes("SerialGetConfigRes (16 bytes)", QSerialGetConfigRes { { 115200, 3, 2, 7 } },
        Bytes().i32(115200).i32(3).i32(2).i32(7));
    expectBytes("SerialDelPortReq (4 bytes)", QSerialDelPortReq { 7 }, Bytes().i32(7));
    expectBytes("SerialStatusChanged (4 bytes)", QSerialStatusChanged { -2 }, Bytes().i32(-2));
    expectBytes("SerialGetTypesRes: one byte per flag",
        QSerialGetTypesRes { { "COM", "TCP" }, { false, true } },
        Bytes().i32(2).str("COM").str("TCP").i32(2).flag(false).flag(true));
    expectBytes("SerialVirtualFileAddPortReq: interval is 8 bytes",
        QSerialVirtualFileAddPortReq { "d.txt", (qint64(1) << 32) + 5 },
        Bytes().str("d.txt").i64((qint64(1) << 32) + 5));
    expectBytes("SerialAddFuelPosClientReq",
        QSerialAddFuelPosClientReq { { "10.0.0.1", 7501, "op", "secret" } },
        Bytes().str("10.0.0.1").i32(7501).str("op").str("secret"));
    expectBytes("SerialTeleSnifferAddPortReq",
        QSerialTeleSnifferAddPortReq { "S1", { "S1", "10.0.0.2", "10.0.0.3", "10.0.0.4", 9600, 1 } },
        Bytes().str("S1").str("S1").str("10.0.0.2").str("10.0.0.3").str("10.0.0.4").i32(9600).i32(1));
    expectBytes("SerialGetCaptureBufferRes: capturing off", QSerialGetCaptureBufferRes { -1, 64, "ab" },
        Bytes().i32(-1).i32(64).data("ab"));
    QSerialGetPortsRes ports;
    ports.ports = { 1 };
    ports.types = QStringList { "COM" };
    ports.status = { { "COM1", "d", true, 2, { "c" }, "ok", { 9600, 19200 } } };
    expectBytes("SerialGetPortsRes", ports,
        Bytes()
            .i32(1)
            .i32(1)
            .i32(1)
            .str("COM")
            .i32(1)
            .str("COM1")
            .str("d")
            .flag(true)
            .i32(2)
            .i32(1)
            .str("c")
            .str("ok")
            .i32(2)
            .i32(9600)
            .i32(19200));
    expectBytes("SerialSetPortReadReq", QSerialSetPortReadReq { "t", "e", "p.o", "P", "^A.*", 80 },
        Bytes().str("t").str("e").str("p.o").str("P").str("^A.*").i32(80));
    expectBytes("SerialSetPortWriteReq",
        QSerialSetPortWriteReq { "t", "a", "p.o", "P", QByteArray("\0\r\n", 3) },
        Bytes().str("t").str("a").str("p.o").str("P").data(QByteArray("\0\r\n", 3)));
    expectBytes("SerialVirtualDirSetConfigReq", QSerialVirtualDirSetConfigReq { { "/d", false } },
        Bytes().str("/d").flag(false));
    expectBytes("empty record", QSerialTeleSnifferRebootReq(), QByteArray());
}

TEST(SerialRecords, ShortBinaryInputKeepsTheDefaults)
{
    Registry registry(registerSerialMessages);
    readRequest<IfSerialTcpAddPort>(registry, "SerialTcpAddPort", QByteArray(), true, [](auto& m) {
        EXPECT_TRUE(m.req().isServer);
        EXPECT_TRUE(m.req().address.isEmpty());
    });
    readRequest<IfSerialTcpAddPort>(registry, "SerialTcpAddPort", Bytes().flag(false), true, [](auto& m) {
        EXPECT_FALSE(m.req().isServer);
        EXPECT_TRUE(m.req().address.isEmpty());
        EXPECT_EQ(m.req().port, 0);
    });
    // Two bytes into the address count.
    readRequest<IfSerialTcpAddPort>(
        registry, "SerialTcpAddPort", Bytes().flag(false).raw(QByteArray("\1\0", 2)), false, [](auto&) {});

    readRequest<IfSerialAddFuelPosClient>(
        registry, "SerialAddFuelPosClient", Bytes().str("fuel.local"), true, [](auto& m) {
            EXPECT_EQ(m.req().config.address, "fuel.local");
            EXPECT_EQ(m.req().config.port, 7500);
            EXPECT_TRUE(m.req().config.user.isEmpty());
            EXPECT_TRUE(m.req().config.password.isEmpty());
        });
    readRequest<IfSerialVirtualDirSetConfig>(
        registry, "SerialVirtualDirSetConfig", Bytes().str("/data"), true, [](auto& m) {
            EXPECT_EQ(m.req().config.path, "/data");
            EXPECT_TRUE(m.req().config.eofNotification);
        });
    readResponse<IfSerialGetStatus>(
        registry, "SerialGetStatus", QByteArray(), true, [](auto& m) { EXPECT_EQ(m.res().status.state, 1); });

    // A length whose bytes never come ends the input after a complete count: accepted, empty.
    readRequest<IfSerialWriteData>(registry, "SerialWriteData", Bytes().i32(5), true,
        [](auto& m) { EXPECT_TRUE(m.req().buffer.isEmpty()); });
    // Part of the bytes: the input ends inside the field.
    readRequest<IfSerialWriteData>(registry, "SerialWriteData", Bytes().i32(5).raw("ab"), false,
        [](auto& m) { EXPECT_TRUE(m.req().buffer.isEmpty()); });
    readRequest<IfSerialWriteData>(registry, "SerialWriteData", Bytes().data("hello").raw("trailing"), true,
        [](auto& m) { EXPECT_EQ(m.req().buffer, "hello"); });

    // Lists: a negative count is an empty list; a list cut after a complete item keeps the items read.
    readResponse<IfSerialGetPortList>(
        registry, "SerialGetPortList", Bytes().i32(-1).i32(1).str("UDP").i32(0), true, [](auto& m) {
            EXPECT_TRUE(m.res().ports.isEmpty());
            EXPECT_EQ(m.res().types, QStringList { "UDP" });
            EXPECT_TRUE(m.res().status.isEmpty());
        });
    const QByteArray item = Bytes().str("COM1").str("").flag(true).i32(4).i32(0).str("").i32(1).i32(9600);
    const QByteArray twoOfThree = Bytes().i32(0).i32(0).i32(3).raw(item).raw(item);
    readResponse<IfSerialGetPortList>(registry, "SerialGetPortList", twoOfThree, true, [](auto& m) {
        ASSERT_EQ(m.res().status.size(), 2);
        EXPECT_EQ(m.res().status[1].name, "COM1");
        EXPECT_EQ(m.res().status[1].supportedBitrates, QList<qint32> { 9600 });
    });
    readResponse<IfSerialGetPortList>(
        registry, "SerialGetPortList", twoOfThree.left(twoOfThree.size() - 3), false, [](auto&) {});
    // A hostile count costs nothing: the input ends after it.
    readResponse<IfSerialTeleSnifferGetList>(registry, "SerialTeleSnifferGetList", Bytes().i32(0x7fffffff),
        true, [](auto& m) { EXPECT_TRUE(m.res().sniffers.isEmpty()); });
}

TEST(SerialRecords, XmlNamesAndStrictness)
{
    // Roots follow the record names, not the message names.
    EXPECT_EQ(toXml(QSerialGetPortsReq()), "<SerialGetPortsReq/>");
    EXPECT_EQ(toXml(QSerialData { "\x0a\xff" }), "<SerialData><buffer>0aff</buffer></SerialData>");
    EXPECT_EQ(toXml(QSerialStatusChanged { 2 }), "<SerialStatusChanged><port>2</port></SerialStatusChanged>");
    EXPECT_EQ(toXml(QSerialGetPortReadReq { "t", "e" }),
        "<SerialGetPortReadReq><taskId>t</taskId><eventId>e</eventId></SerialGetPortReadReq>");
    EXPECT_EQ(toXml(QSerialSetPortWriteRes()), "<SerialSetPortWriteRes/>");

    const QByteArray qualified = toXml(QSerialSetCaptureReq { true, 1, 2 }, true);
    EXPECT_TRUE(qualified.startsWith("<serial_messages:SerialSetCaptureReq xmlns:base=\""))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains(
        "xmlns:serial_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8() + "/wsdl/serial_messages\""));
    EXPECT_TRUE(qualified.contains("<serial_messages:enable>true</serial_messages:enable>"));

    // The port status nests a text element "status" inside the element "status".
    QSerialGetStatusRes status;
    status.status = { "COM2", "desc", true, 3, { "a", "b" }, "open", { 1200 } };
    const QByteArray statusXml = toXml(status);
    EXPECT_EQ(statusXml,
        "<SerialGetStatusRes><status><name>COM2</name><description>desc</description>"
        "<isConfigurable>true</isConfigurable><state>3</state><clients><item>a</item><item>b</item></clients>"
        "<status>open</status><supportedBitrates><item>1200</item></supportedBitrates></status>"
        "</SerialGetStatusRes>");
    QSerialGetStatusRes statusBack;
    ASSERT_TRUE(fromXml(statusXml, statusBack));
    EXPECT_EQ(statusBack.status.status, "open");
    EXPECT_EQ(statusBack.status.clients, (QStringList { "a", "b" }));
    QByteArray noInner = statusXml;
    noInner.replace("<status>open</status>", "");
    EXPECT_FALSE(fromXml(noInner, statusBack));

    // "enable" in the request, "enabled" in the response.
    QByteArray capture = toXml(QSerialSetCaptureReq { true, 1, 2 });
    QSerialSetCaptureReq captureBack;
    ASSERT_TRUE(fromXml(capture, captureBack));
    capture.replace("enable>", "enabled>");
    EXPECT_FALSE(fromXml(capture, captureBack));
    EXPECT_TRUE(toXml(QSerialGetCaptureRes()).startsWith("<SerialGetCaptureRes><enabled>false</enabled>"));

    EXPECT_TRUE(toXml(QSerialGetTypesRes { { "COM" }, { true, false } })
                    .contains("<canAddPort><item>true</item><item>false</item></canAddPort>"));

    // A 64-bit interval, and the fields straight under the root.
    const QSerialVirtualFileSetConfigReq file { "f", qint64(3) << 31 };
    EXPECT_EQ(toXml(file),
        "<SerialVirtualFileSetConfigReq><fileName>f</fileName><interval>6442450944</interval>"
        "</SerialVirtualFileSetConfigReq>");
    QSerialVirtualFileSetConfigReq fileBack;
    ASSERT_TRUE(fromXml(toXml(file), fileBack));
    EXPECT_EQ(fileBack.interval, file.interval);

    // The choice list is one XML document carried as text.
    QSerialGetPortWriteRes write;
    write.ports = "<ports><item name=\"COM1\"/></ports>";
    const QByteArray writeXml = toXml(write);
    EXPECT_TRUE(writeXml.startsWith("<SerialGetPortWriteRes><ports>&lt;ports&gt;&lt;item name="))
        << writeXml.constData();
    QSerialGetPortWriteRes writeBack;
    ASSERT_TRUE(fromXml(writeXml, writeBack));
    EXPECT_EQ(writeBack.ports, write.ports);

    // Records without fields: the bare root, also with white space or a comment; a child is refused.
    QSerialTcpGetConfigReq empty;
    EXPECT_TRUE(fromXml("<SerialTcpGetConfigReq/>", empty));
    EXPECT_TRUE(fromXml("<SerialTcpGetConfigReq>\n  <!-- none --> </SerialTcpGetConfigReq>", empty));
    EXPECT_FALSE(fromXml("<SerialTcpGetConfigReq><port>1</port></SerialTcpGetConfigReq>", empty));
    EXPECT_FALSE(fromXml("<SerialUdpGetConfigReq/>", empty));
    EXPECT_TRUE(toXml(QSerialTcpGetConfigReq(), true).startsWith("<serial_messages:SerialTcpGetConfigReq "));

    // Nested records are read by field name and order.
    QByteArray tele = toXml(QSerialTeleSnifferAddPortReq { "S", { "S", "1", "2", "3", 9600, 2 } });
    QSerialTeleSnifferAddPortReq teleBack;
    ASSERT_TRUE(fromXml(tele, teleBack));
    EXPECT_EQ(teleBack.config.parity, 2);
    tele.replace(
        "<serverIp>2</serverIp><gatewayIp>3</gatewayIp>", "<gatewayIp>3</gatewayIp><serverIp>2</serverIp>");
    EXPECT_FALSE(fromXml(tele, teleBack));
}

TEST(SerialRecords, JsonKeysAndFailures)
{
    // "enabled" in place of "enable": refused at the first key, nothing changed.
    QSerialSetCaptureReq capture { false, 9, 10 };
    EXPECT_FALSE(
        fromJson(QJsonObject { { "enabled", true }, { "port", 1 }, { "maxBufferSize", 2 } }, capture));
    EXPECT_FALSE(capture.enable);
    EXPECT_EQ(capture.port, 9);
    QSerialGetCaptureRes captureRes;
    EXPECT_FALSE(fromJson(toJson(QSerialSetCaptureReq { true, 1, 2 }), captureRes));
    EXPECT_TRUE(fromJson(toJson(QSerialGetCaptureRes { true, 1, 2, 3 }), captureRes));
    EXPECT_TRUE(captureRes.enabled);

    // "ports" is a string in the scheduler responses and an array of numbers in the port list.
    QJsonObject read = toJson(QSerialGetPortReadRes { "<p/>", "o", "x", 5 });
    QSerialGetPortReadRes readBack;
    ASSERT_TRUE(fromJson(read, readBack));
    EXPECT_EQ(readBack.ports, "<p/>");
    read["ports"] = QJsonArray { "<p/>" };
    readBack = QSerialGetPortReadRes();
    EXPECT_FALSE(fromJson(read, readBack));
    EXPECT_TRUE(readBack.portObject.isEmpty());
    QSerialGetPortsRes ports;
    EXPECT_FALSE(fromJson(
        QJsonObject { { "ports", "1" }, { "types", QJsonArray() }, { "status", QJsonArray() } }, ports));

    // The interval keeps a value beyond 32 bits; JSON and jq agree on it.
    const QSerialVirtualFileAddPortReq file { "f", (qint64(1) << 33) + 7 };
    QSerialVirtualFileAddPortReq fileBack;
    ASSERT_TRUE(fromJson(toJson(file), fileBack));
    EXPECT_EQ(fileBack.interval, file.interval);
    EXPECT_EQ(Forms::runJq(toJson(file), ".interval"), QJsonValue(double(file.interval)));

    // The sniffer identifier at the top and inside the settings.
    QSerialTeleSnifferAddPortReq tele;
    ASSERT_TRUE(fromJson(QJsonObject { { "id", "top" },
                             { "config",
                                 QJsonObject { { "id", "inner" }, { "ip", "" }, { "serverIp", "" },
                                     { "gatewayIp", "" }, { "baudRate", 9600 }, { "parity", 1 } } } },
        tele));
    EXPECT_EQ(tele.id, "top");
    EXPECT_EQ(tele.config.id, "inner");
    EXPECT_EQ(tele.config.baudRate, 9600);

    // A second status without "supportedBitrates": the first element stays.
    QSerialGetPortsRes full;
    full.ports = { 1, 2 };
    full.types = QStringList { "COM", "TCP" };
    full.status = { QSerialPortStatus(), QSerialPortStatus() };
    full.status[0].name = "first";
    QJsonObject broken = toJson(full);
    QJsonArray statuses = broken["status"].toArray();
    QJsonObject second = statuses[1].toObject();
    second.remove("supportedBitrates");
    statuses[1] = second;
    broken["status"] = statuses;
    ports = QSerialGetPortsRes();
    EXPECT_FALSE(fromJson(broken, ports));
    EXPECT_EQ(ports.ports, (QList<qint32> { 1, 2 }));
    EXPECT_EQ(ports.types, full.types);
    ASSERT_EQ(ports.status.size(), 1);
    EXPECT_EQ(ports.status[0].name, "first");

    // Flags are booleans only.
    QSerialGetTypesRes types;
    EXPECT_FALSE(fromJson(
        QJsonObject { { "types", QJsonArray { "A", "B" } }, { "canAddPort", QJsonArray { 1, 0 } } }, types));
    EXPECT_EQ(types.types, (QStringList { "A", "B" }));
    EXPECT_TRUE(types.canAddPort.isEmpty());

    // Records without fields: {} written, any value read.
    QSerialTeleSnifferRebootReq reboot;
    QSerialTeleSnifferRebootRes rebootRes;
    EXPECT_EQ(toJson(reboot), QJsonObject());
    EXPECT_EQ(toJson(rebootRes), QJsonObject());
    EXPECT_TRUE(fromJson(QJsonValue(3), reboot));
    EXPECT_TRUE(fromJson(QJsonValue(QJsonArray { 1 }), rebootRes));
    // A record with fields given a non-object misses its first key.
    QSerialDelPortReq del { 4 };
    EXPECT_FALSE(fromJson(QJsonValue("x"), del));
    EXPECT_EQ(del.port, 4);

    // Arbitrary bytes, zero bytes included, as Base64.
    const QByteArray raw("\0\x01\xfe\0", 4);
    QSerialSetPortWriteReq write;
    write.data = raw;
    const QJsonObject writeJson = toJson(write);
    EXPECT_EQ(writeJson["data"].toString(), QString::fromLatin1(raw.toBase64()));
    QSerialSetPortWriteReq writeBack;
    ASSERT_TRUE(fromJson(writeJson, writeBack));
    EXPECT_EQ(writeBack.data, raw);
    QSerialWriteDataReq data;
    ASSERT_TRUE(fromJson(QJsonObject { { "buffer", "AAH+\nAA==" } }, data));
    EXPECT_EQ(data.buffer, raw);
    EXPECT_EQ(Forms::runJq(toJson(QSerialWriteDataReq { raw }), ".buffer"), QJsonValue("AAH+AA=="));
}
