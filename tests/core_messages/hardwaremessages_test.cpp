#include "hardware/qhardwaremessages.h"

#include "assertcapture.h"
#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kHardwareTypes[] = {
    { "HardwareListNotify", "{CD82CB0B-01CE-4D60-B683-18008789F577}", false, 0 },
    { "HardwareStateNotify", "{A4D96C37-A2DE-4B32-8AED-109B37F905A6}", false, 0 },
    { "HardwareCategoryList", "{FF2EC184-4A0C-4C82-BE03-026D3FC2B75B}", true, 0 },
    { "HardwareTypeList", "{DB4DC2B4-FD1B-4307-AA58-6D1FFB124BEE}", true, 0 },
    { "HardwareDeviceList", "{88B4D8B7-F494-4100-B712-51D205CF4B13}", true, 0 },
    { "HardwareStateList", "{EA3CC0A5-7BDA-4545-8AFC-5D36D0463C78}", true, 0 },
    { "HardwareRemove", "{C6931611-32CE-446E-A9B4-17B400454DC3}", true, 1 },
    { "HardwareDiscoveryStart", "{75CB4271-080A-4DD4-924E-B1D3687CB406}", true, 0 },
    { "HardwareDiscoveryCancel", "{B95E90BE-6D72-4B61-B71E-8F1E398945BB}", true, 0 },
    { "HardwareDiscoveryData", "{0CE5D164-D901-4201-A4D3-53738B9042F4}", true, 0 },
    { "HardwareChannelList", "{5C145DB0-2853-48BE-BBC4-A83D76B39F00}", true, 0 },
    { "HardwareConnectChannel", "{113A0D96-654D-40BA-814A-1A4713606283}", true, 0 },
    { "HardwareDisconnectChannel", "{B15CF7C8-1935-4B7F-A510-837A97FA03C4}", true, 0 },
    { "HardwareGetConnectedChannel", "{F15B6538-306C-48A3-8207-0BB9D154C6D8}", true, 0 },
    { "HardwareConnect", "{748DBC17-E426-4CD9-B7D6-AF625D24C636}", true, 0 },
    { "HardwareDisconnect", "{B2BE5655-2AAD-4DBF-8CA2-F8800539850E}", true, 0 },
    { "HardwareSetChannelName", "{BA8523FB-0F5B-4EEC-9576-D4DC064F9029}", true, 1 },
    { "HardwareGetChannelName", "{DC7D07BE-370D-4B6B-A5BF-9C52F339690F}", true, 0 },
    { "HardwareGetDevice", "{5BCC9DCD-7E46-4383-B51D-C49FEBC32A12}", true, 0 },
    { "HardwareSetVirtualOutputCount", "{9C531A6B-0482-44C8-8648-5639E3B641E6}", true, 0 },
    { "HardwareGetVirtualOutputCount", "{ED5D3D84-A918-4F6D-A1AE-22FA0748FAC8}", true, 0 },
};

#define Q_HARDWARE_TYPES(X)                                                                                  \
    X(HardwareListNotify)                                                                                    \
    X(HardwareStateNotify)                                                                                   \
    X(HardwareCategoryList)                                                                                  \
    X(HardwareTypeList)                                                                                      \
    X(HardwareDeviceList)                                                                                    \
    X(HardwareStateList)                                                                                     \
    X(HardwareRemove)                                                                                        \
    X(HardwareDiscoveryStart)                                                                                \
    X(HardwareDiscoveryCancel)                                                                               \
    X(HardwareDiscoveryData)                                                                                 \
    X(HardwareChannelList)                                                                                   \
    X(HardwareConnectChannel)                                                                                \
    X(HardwareDisconnectChannel)                                                                             \
    X(HardwareGetConnectedChannel)                                                                           \
    X(HardwareConnect)                                                                                       \
    X(HardwareDisconnect)                                                                                    \
    X(HardwareSetChannelName)                                                                                \
    X(HardwareGetChannelName)                                                                                \
    X(HardwareGetDevice)                                                                                     \
    X(HardwareSetVirtualOutputCount)                                                                         \
    X(HardwareGetVirtualOutputCount)

template <class T> void expectBytes(const char* label, const T& record, const QByteArray& expected)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(bin(record).toHex(), expected.toHex());
    EXPECT_EQ(binSize(record), expected.size());
    T back;
    ASSERT_TRUE(fromBinary(expected, back));
    EXPECT_EQ(toJson(back), toJson(record));
}

template <class T> bool readJson(const char* text, T& r)
{
    return fromJson(QJsonDocument::fromJson(text).object(), r);
}

QHardwareDeviceData sampleDevice()
{
    QHardwareDeviceData d;
    d.hardwareId = "rtsp.1";
    d.manufacturer = "Maker";
    d.model = "IO-4";
    d.icon = "cam";
    d.address = "10.0.0.9";
    d.httpPort = 80;
    d.httpsPort = 443;
    d.login = "admin";
    d.password = "pw";
    d.schema = "<s/>";
    d.parameters = { { "a", "b" }, { "ccc", "" } };
    return d;
}

} // namespace

TEST(HardwareRegistration, TwentyOneTypesInTableOrder)
{
    ASSERT_EQ(std::size(kHardwareTypes), 21u);
    expectRegistration(registerHardwareManagerMessages, kHardwareTypes);
}

TEST(HardwareRegistration, FirstRegistrationOfANameOrIdentifierIsKept)
{
    Registry registry(registerHardwareManagerMessages);
    // A second family claiming a hardware name changes nothing for the hardware types.
    registerHardwareManagerMessages(&registry.manager());
    auto list = registry.byName<IfHardwareStateList>("HardwareStateList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->req().channel, -1);
    IfUnknownInterface* unknown = nullptr;
    EXPECT_FALSE(list->queryInterface(IfUnknownInterface::IID, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(unknown, nullptr);
    IfHardwareRemove* other = nullptr;
    EXPECT_FALSE(list->queryInterface(IfHardwareRemove::IID, reinterpret_cast<void**>(&other)));
    EXPECT_EQ(other, nullptr);
}

TEST(HardwareMessages, EveryTypeRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerHardwareManagerMessages);
    Forms forms;
#define Q_ROUND_TRIP(Name) registry.roundTrip<If##Name>(forms, #Name);
    Q_HARDWARE_TYPES(Q_ROUND_TRIP)
#undef Q_ROUND_TRIP
    EXPECT_EQ(forms.xmlCount(), 2 * (2 + 2 * 19));
    forms.expectWellFormedXml();

    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    // The state notification wraps its channel state in "data"; the list notification is flat.
    EXPECT_EQ(forms.jq(R"(.["HardwareStateNotify.data"] | keys)"), QJsonValue(QJsonArray { "data" }));
    EXPECT_EQ(forms.jq(R"(.["HardwareStateNotify.data"].data | keys)"),
        QJsonValue(QJsonArray { "channel", "state" }));
    EXPECT_EQ(forms.jq(R"(.["HardwareListNotify.data"] | keys)"),
        QJsonValue(QJsonArray { "hardwareId", "operation" }));
    EXPECT_EQ(forms.jq(R"(.["HardwareStateList.request"] | keys)"),
        QJsonValue(QJsonArray { "channel", "channelType", "hardwareId" }));
    EXPECT_EQ(forms.jq(R"(.["HardwareConnectChannel.request"].hardwareChannel | keys)"),
        QJsonValue(QJsonArray { "channel", "channelType", "hardwareId" }));
    EXPECT_EQ(forms.jq(R"(.["HardwareGetDevice.response"].device | keys | length)"), QJsonValue(11));
    EXPECT_EQ(forms.jq(R"(.["HardwareConnect.request"].exit | type)"), QJsonValue("boolean"));
    EXPECT_EQ(forms.jq(R"(.["HardwareDiscoveryCancel.request"])"), QJsonValue(QJsonObject()));
    EXPECT_EQ(forms.jq(R"(.["HardwareChannelList.response"].channelList[0] | keys)"),
        QJsonValue(QJsonArray { "channelType", "deviceChannel", "hardwareChannel", "hardwareId" }));
}

TEST(HardwareMessages, NewMessagesHoldTheirDefaults)
{
    Registry registry(registerHardwareManagerMessages);
    auto list = registry.byId<IfHardwareStateList>();
    // hardwareId, channelType, channel -1.
    EXPECT_EQ(bin(list->req()).toHex(),
        QByteArray("00000000"
                   "00000000"
                   "ffffffff"));
    EXPECT_EQ(list->requestSize(), 12);
    EXPECT_EQ(list->responseSize(), 4);
    auto cancel = registry.byId<IfHardwareDiscoveryCancel>();
    EXPECT_EQ(cancel->requestSize(), 0);
    EXPECT_EQ(cancel->responseSize(), 0);
    EXPECT_EQ(cancel->requestToJson(), QJsonValue(QJsonObject()));
    EXPECT_EQ(cancel->responseToJson(), QJsonValue(QJsonObject()));
    auto notify = registry.byId<IfHardwareStateNotify>();
    EXPECT_EQ(notify->dataSize(), 17);
    auto listNotify = registry.byId<IfHardwareListNotify>();
    EXPECT_EQ(listNotify->dataSize(), 8);
}

TEST(HardwareRecords, BinaryLayoutsFromTheFieldTables)
{
    expectBytes("state abc/true", QHardwareState { "abc", true },
        QByteArray::fromHex("03000000610062006300"
                            "01"));
    expectBytes("device without parameters", QHardwareDeviceData(), QByteArray(44, '\0'));
    const QHardwareDeviceData d = sampleDevice();
    EXPECT_EQ(binSize(d), 44 + 2 * (6 + 5 + 4 + 3 + 8 + 5 + 2 + 4) + (8 + 2 * 2) + (8 + 2 * 3));
    expectBytes("device", d,
        Bytes()
            .str("rtsp.1")
            .str("Maker")
            .str("IO-4")
            .str("cam")
            .str("10.0.0.9")
            .i32(80)
            .i32(443)
            .str("admin")
            .str("pw")
            .str("<s/>")
            .i32(2)
            .str("a")
            .str("b")
            .str("ccc")
            .str(""));
    QHardwareDiscoveryDataRes discovery;
    discovery.running = true;
    expectBytes("discovery data: 9 bytes", discovery,
        QByteArray::fromHex("00000000"
                            "01"
                            "00000000"));
    expectBytes("channel state = notify data",
        QHardwareChannelState { { "video", "x.1", 2 }, { "m", false } },
        Bytes().str("video").str("x.1").i32(2).str("m").flag(false));
    EXPECT_EQ(bin(QHardwareStateNotifyData { { { "video", "x.1", 2 }, { "m", false } } }),
        bin(QHardwareChannelState { { "video", "x.1", 2 }, { "m", false } }));
    expectBytes("connect channel request", QHardwareConnectChannelReq { { "video", "x.1", 2 }, 7 },
        Bytes().str("video").str("x.1").i32(2).i32(7));
    QHardwareChannelListRes channels { 4, "hux", "<schema/>", { { "video", "x.1", 0, 3 } } };
    expectBytes("channel list", channels,
        Bytes().i32(4).str("hux").str("<schema/>").i32(1).str("video").str("x.1").i32(0).i32(3));
    EXPECT_EQ(binSize(channels), 16 + 2 * (3 + 9) + 16 + 2 * (5 + 3));
    QHardwareCategoryListRes categories { { { "cam", "Cameras", "Camera", 3 } } };
    EXPECT_EQ(binSize(categories), 4 + 16 + 2 * (3 + 7 + 6));
    QHardwareTypeListRes types { { { "rtsp", "RTSP", "cam", "add", "cfg" } } };
    EXPECT_EQ(binSize(types), 4 + 20 + 2 * (4 + 4 + 3 + 3 + 3));
    expectBytes("connect request", QHardwareConnectReq { "x.1", true }, Bytes().str("x.1").flag(true));
    expectBytes("empty record", QHardwareRemoveRes(), QByteArray());
}

TEST(HardwareRecords, ConnectAndDisconnectCarryTheSameBodies)
{
    Registry registry(registerHardwareManagerMessages);
    auto connect = registry.byId<IfHardwareConnect>();
    auto disconnect = registry.byId<IfHardwareDisconnect>();
    connect->req() = { "rtsp.4", true };
    disconnect->req() = { "rtsp.4", true };
    QBinIoWriter a(connect->requestSize()), b(disconnect->requestSize());
    ASSERT_TRUE(connect->writeRequest(a));
    ASSERT_TRUE(disconnect->writeRequest(b));
    EXPECT_EQ(a.bytes(), b.bytes());
    EXPECT_EQ(connect->requestToJson(), disconnect->requestToJson());
    for (bool qualified : { false, true }) {
        QByteArray x, y;
        {
            QXmlStreamWriter sx(&x), sy(&y);
            QXmlIoWriter wx(&sx, qualified), wy(&sy, qualified);
            connect->writeRequestXml(wx);
            disconnect->writeRequestXml(wy);
        }
        EXPECT_EQ(x, y);
        EXPECT_TRUE(x.contains("HardwareConnectReq")) << x.constData();
    }
    EXPECT_EQ(toXml(connect->res()), toXml(disconnect->res()));
    EXPECT_TRUE(toXml(disconnect->res()).contains("HardwareConnectRes"));
}

TEST(HardwareRecords, BinaryReadsStopAtFieldBoundariesOnly)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        bool ok;
        qint32 channel;
    };
    const QByteArray twoStrings = Bytes().str("x.1").str("video").b;
    const Case cases[] = {
        { "empty body", QByteArray(), true, -1 },
        { "after the two strings", twoStrings, true, -1 },
        { "one byte of channel", twoStrings + QByteArray(1, '\2'), false, -1 },
        { "three bytes of channel", twoStrings + QByteArray(3, '\2'), false, -1 },
        { "whole", twoStrings + Bytes().i32(5).b, true, 5 },
        { "inside a string", Bytes().str("x.1").b.left(6), false, -1 },
        // A string cut right after its count ends inside that field.
        { "the second string's count only", Bytes().str("x.1").i32(5).b, false, -1 },
        { "an empty second string's count", Bytes().str("x.1").i32(0).b, true, -1 },
    };
    Registry registry(registerHardwareManagerMessages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto list = registry.byId<IfHardwareStateList>();
        QBinIoReader r(c.bytes);
        EXPECT_EQ(list->readRequest(r), c.ok);
        EXPECT_EQ(list->req().channel, c.channel);
    }
    // A notification body cut after a string's count is refused; one cut where a field begins is not.
    const struct
    {
        const char* label;
        QByteArray bytes;
        bool ok;
    } notifications[] = {
        { "operation cut after its count", QByteArray::fromHex("020000006100620001000000"), false },
        { "a count past the end", QByteArray::fromHex("05000000"), false },
        { "the operation left out", QByteArray::fromHex("0200000061006200"), true },
        { "whole", QByteArray::fromHex("0200000061006200010000007800"), true },
    };
    for (const auto& c : notifications) {
        SCOPED_TRACE(c.label);
        QAssertCapture capture;
        auto notify = registry.byId<IfHardwareListNotify>();
        QBinIoReader r(c.bytes);
        EXPECT_EQ(notify->readData(r), c.ok);
    }
    // A list count of -1 reads as an empty list and the next field follows.
    QHardwareDiscoveryDataRes res;
    res.discoveredHardware = { sampleDevice() };
    ASSERT_TRUE(fromBinary(Bytes().str("cam").flag(true).i32(-1).b, res));
    EXPECT_EQ(res.categoryId, "cam");
    EXPECT_TRUE(res.running);
    EXPECT_TRUE(res.discoveredHardware.isEmpty());
    // A string count larger than the body fails with the assertion.
    QAssertCapture asserts;
    QHardwareListData data;
    EXPECT_FALSE(fromBinary(Bytes().i32(1000).i32(0).b, data));
    EXPECT_FALSE(asserts.texts().isEmpty());
}

TEST(HardwareRecords, JsonReadsRequireEveryKeyWithItsType)
{
    QHardwareState state;
    EXPECT_FALSE(readJson(R"({"message":"m","error":1})", state));
    EXPECT_EQ(state.message, "m");
    QHardwareListData list;
    EXPECT_FALSE(readJson(R"({"hardwareId":"a.1"})", list));
    EXPECT_EQ(list.hardwareId, "a.1");
    EXPECT_FALSE(readJson(R"({"data":{"hardwareId":"a.1","operation":"add"}})", list));
    EXPECT_TRUE(readJson(R"({"hardwareId":"a.1","operation":"add","x":1})", list));
    QHardwareCategoryInfo category;
    ASSERT_TRUE(readJson(R"({"id":"c","name":"n","itemName":"i","flags":2.9})", category));
    EXPECT_EQ(category.flags, 2);
    ASSERT_TRUE(readJson(R"({"id":"c","name":"n","itemName":"i","flags":-2.9})", category));
    EXPECT_EQ(category.flags, -2);

    const char* channelState = R"({"channel":{"channelType":"video","hardwareId":"a.1","channel":3},)"
                               R"("state":{"message":"ok","error":true}})";
    QHardwareStateNotifyData notify;
    EXPECT_FALSE(readJson(channelState, notify));
    ASSERT_TRUE(readJson(QString(R"({"data":%1})").arg(channelState).toUtf8().constData(), notify));
    EXPECT_EQ(notify.data.channel.channel, 3);
    EXPECT_TRUE(notify.data.state.error);

    QHardwareChannelListRes channels;
    EXPECT_FALSE(readJson(
        R"({"maxVideoChannelCount":4,"deviceId":"hux","deviceSchema":"s","channelList":{}})", channels));
    EXPECT_EQ(channels.maxVideoChannelCount, 4);
    EXPECT_EQ(channels.deviceId, "hux");
    EXPECT_EQ(channels.deviceSchema, "s");

    QHardwareDiscoveryCancelReq empty;
    EXPECT_TRUE(fromJson(QJsonValue(QJsonObject()), empty));
    EXPECT_TRUE(fromJson(QJsonValue(), empty));
    EXPECT_TRUE(fromJson(QJsonValue(QJsonObject { { "x", 1 } }), empty));
}

TEST(HardwareRecords, XmlReadsBothFormsInTheFixedOrder)
{
    QHardwareGetConnectedChannelReq req { { "video", "rtsp.3", 2 } };
    const QByteArray plain = toXml(req);
    EXPECT_EQ(plain,
        "<HardwareGetConnectedChannelReq><hardwareChannel><channelType>video</channelType>"
        "<hardwareId>rtsp.3</hardwareId><channel>2</channel></hardwareChannel></"
        "HardwareGetConnectedChannelReq>");
    const QByteArray qualified = toXml(req, true);
    EXPECT_TRUE(qualified.contains("hardware_messages:hardwareChannel"));
    EXPECT_TRUE(qualified.contains("/wsdl/hardware_messages"));
    QHardwareGetConnectedChannelReq a, b;
    ASSERT_TRUE(fromXml(plain, a));
    ASSERT_TRUE(fromXml(qualified, b));
    EXPECT_EQ(toJson(a), toJson(req));
    EXPECT_EQ(toJson(b), toJson(req));

    QHardwareState state;
    ASSERT_TRUE(fromXml("<HardwareState><message>m</message><error>TRUE</error></HardwareState>", state));
    EXPECT_FALSE(state.error);
    QHardwareChannel channel;
    ASSERT_TRUE(fromXml("<HardwareChannel><channelType>v</channelType><hardwareId>h</hardwareId>"
                        "<channel>two</channel></HardwareChannel>",
        channel));
    EXPECT_EQ(channel.channel, 0);
    EXPECT_FALSE(fromXml("<HardwareChannel><channelType>v</channelType><x/><hardwareId>h</hardwareId>"
                         "<channel>1</channel></HardwareChannel>",
        channel));
    QHardwareConnectChannelReq swapped;
    EXPECT_FALSE(
        fromXml("<HardwareConnectChannelReq><connectToDeviceChannel>1</connectToDeviceChannel>"
                "<hardwareChannel><channelType>v</channelType><hardwareId>h</hardwareId><channel>1</channel>"
                "</hardwareChannel></HardwareConnectChannelReq>",
            swapped));
    QHardwareStateListRes states;
    states.stateList = { {} };
    ASSERT_TRUE(fromXml("<HardwareStateListRes><stateList/></HardwareStateListRes>", states));
    EXPECT_TRUE(states.stateList.isEmpty());
    QHardwareRemoveRes removed;
    EXPECT_TRUE(fromXml("<HardwareRemoveRes/>", removed));
    EXPECT_FALSE(fromXml("<HardwareRemoveReq/>", removed));
}
