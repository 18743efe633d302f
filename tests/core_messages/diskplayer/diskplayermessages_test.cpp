// The disk-player family: registration order and creation, the three forms of every record, and
// the family's edge cases per encoding (empty lists, a short binary list, JSON kinds, XML order,
// field-less requests, the AVI and JPEG variants side by side).

#include "diskplayer/qdiskplayermessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using MessageTestKit::LeBytes;
using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct TypeRow
{
    const char* name;
    const char* iid;
};

const TypeRow kTypes[] = {
    { "GetJpegDiskDevicesList", "{575BC989-98CD-41A2-BAE7-DF3B0808A0C0}" },
    { "SetJpegDiskDevicesList", "{5A75C66F-FF3D-482A-98C0-39429AAC7FF4}" },
    { "GetAviDiskDevicesList", "{42699E71-8DA8-4791-86C6-179EE50758B1}" },
    { "SetAviDiskDevicesList", "{0F80D6A1-5C2D-40CA-A830-FECA6E5598C7}" },
};

QList<QDiskDevice> devices(int count)
{
    QList<QDiskDevice> list;
    for (int i = 0; i < count; ++i)
        list.append({ QStringLiteral("/media/d%1 <&>").arg(i), QString::fromUtf8("n\xc3\xa9%1").arg(i) });
    return list;
}

QByteArray listBytes(const QList<QDiskDevice>& list, int announced)
{
    LeBytes b;
    b.i32(announced);
    for (const QDiskDevice& d : list)
        b.str(d.path).str(d.name);
    return b;
}

template <class R> void roundTrip(const R& in)
{
    const QJsonObject expected = toJson(in);
    const QByteArray bytes = QBinIoWriter::toBytes(in);
    EXPECT_EQ(bytes.size(), binSize(in));
    R out;
    ASSERT_TRUE(fromBinary(bytes, out));
    EXPECT_EQ(toJson(out), expected);
    for (bool qualified : { false, true }) {
        R x;
        ASSERT_TRUE(fromXml(toXml(in, qualified), x)) << toXml(in, qualified).constData();
        EXPECT_EQ(toJson(x), expected);
    }
    R j;
    ASSERT_TRUE(fromJson(QJsonValue(QJsonDocument::fromJson(QJsonDocument(expected).toJson()).object()), j));
    EXPECT_EQ(toJson(j), expected);
}

} // namespace

TEST(DiskPlayerMessages, FourCommandsRegisteredInTableOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerDiskPlayerMessages(&recording);
    registerDiskPlayerMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerDiskPlayerMessages(&manager);
    registerDiskPlayerMessages(&manager);
    EXPECT_EQ(manager.names().size(), int(std::size(kTypes)));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(recording.entries[i].name, kTypes[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* a = nullptr;
        IfMsgBase* b = nullptr;
        ASSERT_TRUE(manager.create(kTypes[i].name, &a));
        ASSERT_TRUE(manager.create(QGuid(kTypes[i].iid), &b));
        auto first = QIfPtr<IfMsgBase>::adopt(a);
        auto second = QIfPtr<IfMsgBase>::adopt(b);
        EXPECT_STREQ(second->name(), kTypes[i].name);
        EXPECT_TRUE(first->isCommand());
        EXPECT_EQ(*first->interfaceId(), QGuid(kTypes[i].iid));
    }
    manager.exit();
}

TEST(DiskPlayerMessages, EveryRecordRoundTripsInEachEncoding)
{
    QGetAviDiskDevicesListResponse avi;
    avi.diskDevicesList.diskDevices = devices(3);
    roundTrip(avi);
    QSetJpegDiskDevicesListRequest jpeg;
    jpeg.diskDevicesList.diskDevices = devices(2);
    roundTrip(jpeg);
    roundTrip(QSetAviDiskDevicesListRequest());
    roundTrip(QGetJpegDiskDevicesListResponse());
    roundTrip(QGetAviDiskDevicesListRequest());
    roundTrip(QSetJpegDiskDevicesListResponse());
    EXPECT_EQ(QBinIoWriter::toBytes(QGetAviDiskDevicesListRequest()).size(), 0);
    // 4 + per entry 8 + 2 x (path + name units).
    EXPECT_EQ(binSize(avi), 4 + 3 * (8 + 2 * (devices(1)[0].path.size() + devices(1)[0].name.size())));
}

TEST(DiskPlayerMessages, BinaryEdgeCases)
{
    // An empty list is four zero bytes.
    EXPECT_EQ(QBinIoWriter::toBytes(QGetAviDiskDevicesListResponse()), QByteArray(4, '\0'));
    // Five announced, three present: the decode of the whole payload succeeds with three.
    QGetAviDiskDevicesListResponse shortList;
    EXPECT_TRUE(fromBinary(listBytes(devices(3), 5), shortList));
    EXPECT_EQ(shortList.diskDevicesList.diskDevices.size(), 3);
    // A count that cannot be read at all leaves an empty, successful record; a cut entry fails.
    QGetAviDiskDevicesListResponse cut;
    EXPECT_FALSE(fromBinary(listBytes(devices(2), 2).left(listBytes(devices(2), 2).size() - 1), cut));
    EXPECT_EQ(cut.diskDevicesList.diskDevices.size(), 1);
    // A hostile count ends with the input.
    QSetJpegDiskDevicesListRequest hostile;
    EXPECT_TRUE(fromBinary(LeBytes().i32(0x7fffffff), hostile));
    EXPECT_TRUE(hostile.diskDevicesList.diskDevices.isEmpty());
}

TEST(DiskPlayerMessages, JsonEdgeCases)
{
    EXPECT_EQ(toJson(QGetAviDiskDevicesListResponse()),
        QJsonObject({ { "diskDevicesList", QJsonObject({ { "diskDevices", QJsonArray() } }) } }));
    EXPECT_EQ(toJson(QGetAviDiskDevicesListRequest()), QJsonObject());

    const QJsonArray entries { QJsonObject { { "path", "/a" }, { "name", "a" } },
        QJsonObject { { "path", "/b" }, { "name", 7 } }, QJsonObject { { "path", "/c" }, { "name", "c" } } };
    QSetAviDiskDevicesListRequest request;
    EXPECT_FALSE(fromJson(
        QJsonObject { { "diskDevicesList", QJsonObject { { "diskDevices", entries } } } }, request));
    ASSERT_EQ(request.diskDevicesList.diskDevices.size(), 1) << "the entry before the failing one stays";
    EXPECT_EQ(request.diskDevicesList.diskDevices[0].path, "/a");
    EXPECT_FALSE(fromJson(QJsonObject { { "diskDevicesList", QJsonObject { { "diskDevices", "x" } } } }, request));
    EXPECT_FALSE(fromJson(QJsonObject {}, request));

    // Field-less requests read from any JSON value.
    for (const QJsonValue& any : { QJsonValue(QJsonArray { 1, 2 }), QJsonValue("text"), QJsonValue(3),
             QJsonValue(QJsonObject { { "x", 1 } }), QJsonValue() }) {
        QGetAviDiskDevicesListRequest avi;
        QGetJpegDiskDevicesListRequest jpeg;
        EXPECT_TRUE(fromJson(any, avi));
        EXPECT_TRUE(fromJson(any, jpeg));
    }
}

TEST(DiskPlayerMessages, XmlEdgeCases)
{
    const QByteArray empty = toXml(QGetAviDiskDevicesListResponse());
    EXPECT_EQ(empty,
        "<GetAviDiskDevicesListResponse><diskDevicesList><diskDevices/></diskDevicesList>"
        "</GetAviDiskDevicesListResponse>");
    const QByteArray qualified = toXml(QSetJpegDiskDevicesListResponse(), true);
    EXPECT_TRUE(qualified.startsWith("<disk_player_messages:SetJpegDiskDevicesListResponse")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:base=")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:common=")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("/wsdl/disk_player_messages\"")) << qualified.constData();
    QSetAviDiskDevicesListRequest one;
    one.diskDevicesList.diskDevices = devices(1);
    EXPECT_TRUE(toXml(one, true).contains("<disk_player_messages:item><disk_player_messages:path>"));

    struct Case
    {
        const char* label;
        QByteArray xml;
        bool ok;
        int kept;
    };
    const QByteArray head = "<SetAviDiskDevicesListRequest><diskDevicesList><diskDevices>";
    const QByteArray tail = "</diskDevices></diskDevicesList></SetAviDiskDevicesListRequest>";
    const QByteArray good = "<item><path>/a</path><name>a</name></item>";
    const Case cases[] = {
        { "in order", head + good + good + tail, true, 2 },
        { "name before path", head + good + "<item><name>a</name><path>/a</path></item>" + tail, false, 1 },
        { "a third child", head + "<item><path>/a</path><name>a</name><x/></item>" + tail, false, 0 },
        { "a child other than item", head + good + "<entry/>" + tail, false, 1 },
        { "another root", "<GetAviDiskDevicesListResponse><diskDevicesList><diskDevices/></diskDevicesList>"
                          "</GetAviDiskDevicesListResponse>", false, 0 },
        { "not XML", head + "<item>", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSetAviDiskDevicesListRequest r;
        EXPECT_EQ(fromXml(c.xml, r), c.ok);
        EXPECT_EQ(r.diskDevicesList.diskDevices.size(), c.kept);
    }
}

TEST(DiskPlayerMessages, AviAndJpegVariantsDifferOnlyInRootsAndIdentifiers)
{
    QSetAviDiskDevicesListRequest avi;
    QSetJpegDiskDevicesListRequest jpeg;
    avi.diskDevicesList.diskDevices = devices(4);
    jpeg.diskDevicesList.diskDevices = devices(4);
    EXPECT_EQ(QBinIoWriter::toBytes(avi), QBinIoWriter::toBytes(jpeg));
    EXPECT_EQ(toJson(avi), toJson(jpeg));
    QByteArray aviXml = toXml(avi);
    aviXml.replace("SetAviDiskDevicesListRequest", "SetJpegDiskDevicesListRequest");
    EXPECT_EQ(aviXml, toXml(jpeg));
    EXPECT_NE(IfSetAviDiskDevicesList::IID, IfSetJpegDiskDevicesList::IID);
}

TEST(DiskPlayerMessages, BodiesAreReadByXmllintAndJq)
{
    QGetJpegDiskDevicesListResponse response;
    response.diskDevicesList.diskDevices = devices(2);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint({ toXml(response), toXml(response, true) });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(response), ".diskDevicesList.diskDevices[1].path"),
        QJsonValue(devices(2)[1].path));
}
