#include "kols/qkolsmessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <iterator>
#include <typeinfo>

namespace {

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int commandClass;
};

// The registry, in registration order.
const TypeRow kTypes[] = {
    { "KolsCreatePtzPanoramaMsg", "{2789A5BA-D162-4573-8958-64ACB2BB0217}", false, 0 },
    { "KolsStopCreatingPtzPanoramaMsg", "{27E40E4B-36E6-4E5A-9F09-001A6B7A9934}", false, 0 },
    { "KolsExportAviCancel", "{02ABF6E2-B615-4898-A1E5-2E7F617A3879}", false, 0 },
    { "KolsExportAviFinished", "{0CBCE51F-2F53-4747-875B-C131FC22871E}", false, 0 },
    { "KolsFisheyeSettings", "{B6FF2F49-3A58-42CD-917E-1E90171A27DF}", false, 0 },
    { "KolsGetServerList", "{8364C766-97BB-4FF2-B127-5B1C8E8B19AE}", true, 0 },
    { "KolsSetServer", "{E11C23BE-B9D8-420A-9047-C8D33605393C}", true, 1 },
    { "KolsDelServer", "{0F9F05E0-0A92-4A60-8A54-2BBD86FA8525}", true, 1 },
    { "KolsGetServerStates", "{A47EF9D3-6630-4D0F-ACC8-551E39127E28}", true, 0 },
    { "KolsGetServerStates2", "{A030F2FE-0581-42D9-9CBF-E7E2B40DAA7D}", true, 0 },
    { "KolsGetServerState", "{78F8C78A-9E4B-460C-9ADB-15D9225AFC95}", true, 0 },
    { "KolsConnectServer", "{0F8A9C99-746D-4EB9-AC89-7A57B26F76FD}", true, 0 },
    { "KolsCloseServer", "{C49CD6BC-1462-450B-A628-BEFB40A7E330}", true, 0 },
    { "KolsConnectServers", "{B42DEE10-5D33-44ED-994D-AD5FC20923EC}", true, 0 },
    { "KolsGetCameraInfo", "{57F993F7-631E-47D6-9120-567D7C908B95}", true, 0 },
    { "KolsSetCameraInfo", "{0475F611-4EED-4B9F-BE98-2923EBCEA632}", true, 1 },
    { "KolsGetPtzPanoramaCmd", "{DB62B005-2335-447E-A750-9954542BAB9E}", true, 0 },
    { "KolsGetVideoChannelInfo", "{976F3299-3418-4AF9-98F2-7DFF5079F707}", true, 0 },
    { "KolsGetVideoChannelSettings", "{A365B8DA-1C49-49EC-8E60-CB398CF42E21}", true, 0 },
    { "KolsSetVideoChannelSettings", "{6526D860-2EC9-4BF1-A4D7-D5B94CB164FA}", true, 1 },
    { "KolsSetServerManager", "{A77BF2F5-A295-42A7-9455-B55FF5CA40C8}", true, 1 },
    { "KolsGetServerManager", "{F332FC37-1BB9-42FB-9D9A-AF242B566CE4}", true, 0 },
    { "KolsGetServerManagerSystem", "{E253E9E1-F1D2-4565-9B09-D7DFF438D402}", true, 0 },
    { "KolsServerManagerSendReport", "{C17D85BC-25CE-4ADC-8FA6-CC6BA441F5F6}", true, 0 },
    { "KolsExportAviStart", "{4BAED822-7916-4CFF-B270-84D43D6FCCE4}", true, 0 },
    { "KolsExportAviProgress", "{E8EF8260-F896-4FF7-99A1-2C630C63EC64}", true, 0 },
    { "KolsSetFisheyeConfigurationCmd", "{22D8D2AC-7876-4107-AFE5-8D431B661E89}", true, 0 },
    { "KolsSetEdgeRecording", "{E413A502-8AA1-4EF5-9969-92599AC59B42}", true, 0 },
    { "KolsGetEdgeRecording", "{CA0A37D1-ED0C-4989-AAAC-A2DE62A01306}", true, 0 },
};

#define KOLS_COMMANDS(X)                                                                                     \
    X(KolsGetServerList)                                                                                     \
    X(KolsSetServer)                                                                                         \
    X(KolsDelServer)                                                                                         \
    X(KolsGetServerStates)                                                                                   \
    X(KolsGetServerStates2)                                                                                  \
    X(KolsGetServerState)                                                                                    \
    X(KolsConnectServer)                                                                                     \
    X(KolsCloseServer)                                                                                       \
    X(KolsConnectServers)                                                                                    \
    X(KolsGetCameraInfo)                                                                                     \
    X(KolsSetCameraInfo)                                                                                     \
    X(KolsGetPtzPanoramaCmd)                                                                                 \
    X(KolsGetVideoChannelInfo)                                                                               \
    X(KolsGetVideoChannelSettings)                                                                           \
    X(KolsSetVideoChannelSettings)                                                                           \
    X(KolsSetServerManager)                                                                                  \
    X(KolsGetServerManager)                                                                                  \
    X(KolsGetServerManagerSystem)                                                                            \
    X(KolsServerManagerSendReport)                                                                           \
    X(KolsExportAviStart)                                                                                    \
    X(KolsExportAviProgress)                                                                                 \
    X(KolsSetFisheyeConfigurationCmd)                                                                        \
    X(KolsSetEdgeRecording)                                                                                  \
    X(KolsGetEdgeRecording)

#define KOLS_NOTIFICATIONS(X)                                                                                \
    X(KolsCreatePtzPanoramaMsg)                                                                              \
    X(KolsStopCreatingPtzPanoramaMsg)                                                                        \
    X(KolsExportAviCancel)                                                                                   \
    X(KolsExportAviFinished)                                                                                 \
    X(KolsFisheyeSettings)

// Every field unlike its default; texts carry markup and an accented letter.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = -9 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 42) + seed++; }
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("k%1 <item x=\"\xc3\xa9\"/> & ;").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\x00\x01\xfe\xff pixels", 11) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class T> QByteArray bin(const T& r) { return QBinIoWriter::toBytes(r); }

QByteArray xmlOf(const std::function<void(QXmlIoWriter&)>& write, bool qualified)
{
    return MessageTestKit::xmlOf(write, qualified);
}

// The encodings of one message record, through the message object's own operations.
struct Record
{
    QString root;
    std::function<qint64()> size;
    std::function<QByteArray()> toBin;
    std::function<bool(const QByteArray&)> fromBin;
    std::function<QByteArray(bool)> toXml;
    std::function<bool(const QByteArray&)> fromXml;
    std::function<QJsonValue()> toJson;
    std::function<bool(const QJsonValue&)> fromJson;
};

class KolsMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerKolsMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    QIfPtr<IfMsgBase> create(const char* name)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfMsgBase>::adopt(out);
    }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }

    // The request and response of a command, or the data of a notification.
    std::vector<Record> records(IfMsgBase* m)
    {
        std::vector<Record> out;
        if (m->isCommand()) {
            IfCmd* c = static_cast<IfCmd*>(m);
            out.push_back({ {}, [=] { return c->requestSize(); },
                [=] {
                    QBinIoWriter w(c->requestSize());
                    EXPECT_TRUE(c->writeRequest(w));
                    return w.bytes();
                },
                [=](const QByteArray& b) {
                    QBinIoReader r(b);
                    return c->readRequest(r);
                },
                [=](bool q) { return xmlOf([&](QXmlIoWriter& w) { c->writeRequestXml(w); }, q); },
                [=](const QByteArray& t) {
                    QXmlStreamReader s(t);
                    QXmlIoReader r(&s);
                    return c->readRequestXml(r);
                },
                [=] { return c->requestToJson(); }, [=](const QJsonValue& v) { return c->requestFromJson(v); } });
            out.push_back({ {}, [=] { return c->responseSize(); },
                [=] {
                    QBinIoWriter w(c->responseSize());
                    EXPECT_TRUE(c->writeResponse(w));
                    return w.bytes();
                },
                [=](const QByteArray& b) {
                    QBinIoReader r(b);
                    return c->readResponse(r);
                },
                [=](bool q) { return xmlOf([&](QXmlIoWriter& w) { c->writeResponseXml(w); }, q); },
                [=](const QByteArray& t) {
                    QXmlStreamReader s(t);
                    QXmlIoReader r(&s);
                    return c->readResponseXml(r);
                },
                [=] { return c->responseToJson(); },
                [=](const QJsonValue& v) { return c->responseFromJson(v); } });
        } else {
            IfMsg* n = static_cast<IfMsg*>(m);
            out.push_back({ {}, [=] { return n->dataSize(); },
                [=] {
                    QBinIoWriter w(n->dataSize());
                    EXPECT_TRUE(n->writeData(w));
                    return w.bytes();
                },
                [=](const QByteArray& b) {
                    QBinIoReader r(b);
                    return n->readData(r);
                },
                [=](bool q) { return xmlOf([&](QXmlIoWriter& w) { n->writeDataXml(w); }, q); },
                [=](const QByteArray& t) {
                    QXmlStreamReader s(t);
                    QXmlIoReader r(&s);
                    return n->readDataXml(r);
                },
                [=] { return n->dataToJson(); }, [=](const QJsonValue& v) { return n->dataFromJson(v); } });
        }
        for (Record& r : out) {
            QXmlStreamReader s(r.toXml(false));
            if (s.readNextStartElement())
                r.root = s.name().toString();
        }
        return out;
    }

    // Fills every record of the named type with values unlike its defaults.
    void fill(IfMsgBase* m);

    FakeApp m_app;
    QIoManager m_manager;
};

template <class I> void fillCommand(IfMsgBase* m)
{
    I* typed = static_cast<I*>(static_cast<IfCmd*>(m));
    typed->req() = filled<typename I::Request>();
    typed->res() = filled<typename I::Response>();
}
template <class I> void fillData(IfMsgBase* m)
{
    I* typed = static_cast<I*>(static_cast<IfMsg*>(m));
    typed->data() = filled<typename I::DataType>();
}

struct Filler
{
    const char* name;
    void (*fill)(IfMsgBase*);
};
#define KOLS_CMD_FILLER(Name) { #Name, &fillCommand<If##Name> },
#define KOLS_MSG_FILLER(Name) { #Name, &fillData<If##Name> },
const Filler kFillers[] = { KOLS_NOTIFICATIONS(KOLS_MSG_FILLER) KOLS_COMMANDS(KOLS_CMD_FILLER) };

void KolsMessages::fill(IfMsgBase* m)
{
    for (const Filler& f : kFillers)
        if (qstrcmp(f.name, m->name()) == 0)
            return f.fill(m);
    ADD_FAILURE() << "no filler for " << m->name();
}

} // namespace

// ---- Registry ----

TEST(KolsMessagesRegistration, TwentyNineTypesInTableOrder)
{
    MessageTestKit::RecordingManager manager;
    registerKolsMessages(&manager);
    registerKolsMessages(nullptr);
    ASSERT_EQ(manager.entries.size(), std::size(kTypes));
    int commands = 0;
    int classOne = 0;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeRow& row = kTypes[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(kFillers[i].name, row.name);
        const auto& entry = manager.entries[i];
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.iid, QGuid(row.iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(entry.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(object->isCommand(), row.command);
        EXPECT_EQ(object->auditFlags(), row.commandClass);
        EXPECT_EQ(object->auditValue(), 0);
        void* found = nullptr;
        EXPECT_EQ(object->queryInterface(IfCmd::IID, &found), row.command);
        if (found)
            static_cast<IfMsgBase*>(found)->release();
        found = nullptr;
        EXPECT_EQ(object->queryInterface(IfMsg::IID, &found), !row.command);
        if (found)
            static_cast<IfMsgBase*>(found)->release();
        commands += row.command;
        classOne += row.commandClass;
    }
    EXPECT_EQ(commands, 24);
    EXPECT_EQ(classOne, 5);
}

TEST_F(KolsMessages, CreatedByIdentifierAndByName)
{
    registerKolsMessages(&m_manager); // a second registration changes nothing
    EXPECT_EQ(m_manager.names().size(), 29);
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto a = QIfPtr<IfMsgBase>::adopt(byId);
        auto b = create(row.name);
        ASSERT_TRUE(b);
        const IfMsgBase& first = *a;
        const IfMsgBase& second = *b;
        EXPECT_EQ(typeid(first), typeid(second));
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_EQ(*b->interfaceId(), QGuid(row.iid));
    }
}

TEST_F(KolsMessages, EightEmptyRequestsReadFromAnEmptyBody)
{
    const char* empty[] = { "KolsGetServerList", "KolsGetServerStates", "KolsGetServerStates2",
        "KolsGetCameraInfo", "KolsGetVideoChannelInfo", "KolsGetVideoChannelSettings", "KolsExportAviProgress",
        "KolsGetEdgeRecording" };
    int emptyRequests = 0;
    for (const TypeRow& row : kTypes) {
        if (!row.command)
            continue;
        SCOPED_TRACE(row.name);
        auto m = create(row.name);
        ASSERT_TRUE(m);
        const Record request = records(m.get())[0];
        const bool isEmpty = std::find_if(std::begin(empty), std::end(empty),
                                 [&](const char* n) { return qstrcmp(n, row.name) == 0; })
            != std::end(empty);
        EXPECT_EQ(request.size() == 0, isEmpty);
        emptyRequests += request.size() == 0;
        EXPECT_TRUE(request.fromBin(QByteArray()));
        if (isEmpty) {
            EXPECT_TRUE(request.toJson().toObject().isEmpty());
            EXPECT_TRUE(request.fromJson(QJsonValue(QJsonArray { 1 })));
            EXPECT_TRUE(request.fromJson(QJsonValue(3)));
        }
    }
    EXPECT_EQ(emptyRequests, 8);
}

// ---- Binary form ----

// Golden bytes from tests/core_messages/kols/golden.py (Python struct, independent of the codec).
TEST(KolsBinary, DefaultsAndFilledRecordsMatchTheHandBuiltBytes)
{
    QKolsSetVideoChannelSettingsRequest named;
    named.settings.name = "abc";
    named.settings.extendedProperties = { true, false, true };
    QGetPtzPanoramaResponse panorama;
    panorama.data = QByteArray::fromHex("00010203040506070809");
    panorama.isFinished = true;
    QKolsSetServerRequest server;
    server.id = "s1";
    server.server.address = "10.0.0.1";
    server.server.port = 9001;
    server.server.login = "admin";
    server.server.password = "pw";
    // Every field of the three server records its own value, so that the bytes pin the field order.
    QKolsGetVideoChannelInfoResponse info;
    info.info.schema = "sch";
    info.info.primaryResolutions = QStringList { "p1", "p22" };
    info.info.secondaryResolutions = QStringList { "s1" };
    info.info.codecs = QStringList { "c1", "c2", "c3" };
    {
        QKolsVideoChannelInfo& i = info.info;
        bool* flags[] = { &i.isKeyQuality, &i.isDeltaQuality, &i.isBrightness, &i.isContrast, &i.isSaturation,
            &i.isHue, &i.isSharpness, &i.isPrimaryFrameRate, &i.isSecondaryFrameRate, &i.isPrimaryResolution,
            &i.isSecondaryResolution, &i.isCodec, &i.isVbr, &i.isCbr, &i.isPrimarySwDeinterlace,
            &i.isSecondarySwDeinterlace, &i.isPrimaryDynamicFps, &i.isSecondaryDynamicFps };
        const bool pattern[] = { true, false, true, true, false, true, false, false, true, true, true, false, false,
            true, false, true, true, false };
        static_assert(std::size(flags) == std::size(pattern));
        for (size_t k = 0; k < std::size(flags); ++k)
            *flags[k] = pattern[k];
    }
    info.info.deviceName = "dev";
    info.info.maxBitrate = 8000;
    info.info.minBitrate = 64;
    info.info.bitrates = QStringList { "64", "128" };
    info.info.primaryMaxFps = 30;
    info.info.secondaryMaxFps = 15;
    info.info.isMuxEnable = true;
    info.info.isWatermark = false;
    info.info.isAnalogMonitor = true;
    info.info.extendedProperties = QStringList { "ep" };
    info.info.extendedFeatures = QStringList { "f1", "f2" };
    QKolsServerManagerConfig config;
    config.enabled = true;
    config.object = "obj";
    config.address = "10.0.0.9";
    config.port = 7001;
    config.reportInterval = 61;
    config.area = 2;
    config.brand = 3;
    config.city = 4;
    config.territory = 5;
    config.station = 6;
    config.name = "st";
    config.description = "desc";
    config.login = "lg";
    config.password = "pwd";
    QKolsGetServerManagerResponse manager;
    manager.info = config;
    QKolsGetServerManagerSystemResponse system;
    system.settings = config;
    {
        QKolsServerManagerSystemInfo& i = system.info;
        QString* texts[] = { &i.id, &i.password_admin, &i.password_power, &i.password_user1, &i.password_user2,
            &i.password_user3, &i.password_user4, &i.password_user5, &i.password_guest, &i.schema_admin,
            &i.schema_power, &i.schema_user1, &i.schema_user2, &i.schema_user3, &i.schema_user4, &i.schema_user5,
            &i.schema_guest };
        const char* names[] = { "id", "pa", "pp", "p1", "p2", "p3", "p4", "p5", "pg", "sa", "sp", "s1", "s2", "s3",
            "s4", "s5", "sg" };
        static_assert(std::size(texts) == std::size(names));
        for (size_t k = 0; k < std::size(texts); ++k)
            *texts[k] = QStringLiteral("%1.%2").arg(QLatin1String(names[k])).arg(k);
    }
    struct Case
    {
        const char* what;
        QByteArray written;
        qint64 size;
        int expectedSize;
        const char* hex;
    };
    const Case cases[] = {
        { "camera info", bin(QKolsGetCameraInfoResponse()), binSize(QKolsGetCameraInfoResponse()), 32,
            "0100000000000000000000000000000064000000640000006400000064000000" },
        { "AVI start", bin(QKolsExportAviStartRequest()), binSize(QKolsExportAviStartRequest()), 76,
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000ff00ff05000000"
            "41007200690061006c000100000000000000000000000000000000" },
        { "settings", bin(QKolsGetVideoChannelSettingsResponse()), binSize(QKolsGetVideoChannelSettingsResponse()),
            79,
            "0000000000881300008813000088130000881300006400000001000000006400000064000000a00f00000000190000001900"
            "0000000019000000190000000019000000190000000000000000000000" },
        { "named settings", bin(named), binSize(named), 88,
            "0003000000610062006300881300008813000088130000881300006400000001000000006400000064000000a00f00000000"
            "1900000019000000000019000000190000000019000000190000000000000003000000010001" },
        { "channel info", bin(QKolsGetVideoChannelInfoResponse()), binSize(QKolsGetVideoChannelInfoResponse()), 69,
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000" },
        { "manager config", bin(QKolsGetServerManagerResponse()), binSize(QKolsGetServerManagerResponse()), 53,
            "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000" },
        { "system response", bin(QKolsGetServerManagerSystemResponse()),
            binSize(QKolsGetServerManagerSystemResponse()), 121, nullptr },
        { "filled channel info", bin(info), binSize(info), 173,
            "0300000073006300680002000000020000007000310003000000700032003200010000000200000073003100030000000200"
            "0000630031000200000063003200020000006300330001000101000100000101010000010001010003000000640065007600"
            "401f000040000000020000000200000036003400030000003100320038001e0000000f000000010001010000000200000065"
            "0070000200000002000000660031000200000066003200" },
        { "filled manager config", bin(manager), binSize(manager), 97,
            "01030000006f0062006a0008000000310030002e0030002e0030002e003900591b00003d0000000200000003000000040000"
            "0005000000060000000200000073007400040000006400650073006300020000006c00670003000000700077006400" },
        { "filled system response", bin(system), binSize(system), 315,
            "01030000006f0062006a0008000000310030002e0030002e0030002e003900591b00003d0000000200000003000000040000"
            "0005000000060000000200000073007400040000006400650073006300020000006c00670003000000700077006400040000"
            "00690064002e00300004000000700061002e00310004000000700070002e00320004000000700031002e0033000400000070"
            "0032002e00340004000000700033002e00350004000000700034002e00360004000000700035002e00370004000000700067"
            "002e00380004000000730061002e00390005000000730070002e003100300005000000730031002e00310031000500000073"
            "0032002e003100320005000000730033002e003100330005000000730034002e003100340005000000730035002e00310035"
            "0005000000730067002e0031003600" },
        { "fisheye", bin(QKolsFisheyeSettingsData()), binSize(QKolsFisheyeSettingsData()), 64,
            "f4010000f40100000000000000000000f4010000f40100000000000000000000f4010000f40100000000000000000000f401"
            "0000f40100000000000000000000" },
        { "panorama", bin(panorama), binSize(panorama), 39,
            "0a0000000001020304050607080901000000000000000000000000000000000000000000000000" },
        { "set server", bin(server), binSize(server), 54,
            "020000007300310008000000310030002e0030002e0030002e0031002923000005000000610064006d0069006e0002000000"
            "70007700" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.size, c.expectedSize);
        ASSERT_EQ(c.written.size(), c.expectedSize);
        const QByteArray golden = c.hex ? QByteArray::fromHex(c.hex) : QByteArray(c.expectedSize, '\0');
        EXPECT_EQ(c.written.toHex(), golden.toHex());
    }
    // Read back, the hand-built forms give the same records.
    QKolsSetServerRequest serverBack;
    ASSERT_TRUE(MessageTestKit::fromBinary(bin(server), serverBack));
    EXPECT_EQ(toJson(serverBack), toJson(server));
    QKolsSetVideoChannelSettingsRequest namedBack;
    ASSERT_TRUE(MessageTestKit::fromBinary(bin(named), namedBack));
    EXPECT_EQ(toJson(namedBack), toJson(named));
    QKolsGetVideoChannelInfoResponse infoBack;
    ASSERT_TRUE(MessageTestKit::fromBinary(bin(info), infoBack));
    EXPECT_EQ(toJson(infoBack), toJson(info));
    QKolsGetServerManagerSystemResponse systemBack;
    ASSERT_TRUE(MessageTestKit::fromBinary(bin(system), systemBack));
    EXPECT_EQ(toJson(systemBack), toJson(system));
    // A new camera record has its qualities and corrections at 100.
    const QKolsCameraInfo camera;
    EXPECT_EQ(camera.keyQuality, 100);
    EXPECT_EQ(camera.tiltCorrection, 100);
}

TEST(KolsBinary, FisheyeArrayTakesExactlySixtyFourBytes)
{
    QKolsFisheyeSettingsData data = filled<QKolsFisheyeSettingsData>();
    const QByteArray bytes = bin(data);
    ASSERT_EQ(bytes.size(), 64);
    QKolsFisheyeSettingsData back;
    EXPECT_FALSE(MessageTestKit::fromBinary(bytes.left(63), back));
    QKolsFisheyeSettingsData fresh;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), fresh));
    for (const QKolsFisheyeStreamSettings& s : fresh.streamSettings) {
        EXPECT_EQ(s.centerX, 500);
        EXPECT_EQ(s.centerY, 500);
        EXPECT_EQ(s.marginX, 0);
        EXPECT_EQ(s.marginY, 0);
    }
}

// How short, long and odd bodies read.
TEST(KolsBinary, TruncatedAndOddBodies)
{
    using MessageTestKit::LeBytes;
    QKolsSetServerRequest server;
    server.id = "s1";
    server.server.address = "h";
    const QByteArray full = bin(server);
    {
        SCOPED_TRACE("empty body");
        QKolsSetServerRequest r;
        ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), r));
        EXPECT_EQ(r.server.port, 9000);
    }
    {
        SCOPED_TRACE("only the id");
        QKolsSetServerRequest r;
        ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().str("s1"), r));
        EXPECT_EQ(r.id, "s1");
        EXPECT_EQ(r.server.port, 9000);
        EXPECT_TRUE(r.server.address.isEmpty());
    }
    {
        SCOPED_TRACE("ends inside the port");
        QKolsSetServerRequest r;
        EXPECT_FALSE(MessageTestKit::fromBinary(LeBytes().str("s1").str("h").i32(9001).bytes().chopped(2), r));
        EXPECT_EQ(r.id, "s1"); // fields before the failure keep their values
    }
    {
        SCOPED_TRACE("list count -1");
        QKolsGetServerListResponse r;
        r.serverIds = QStringList { "old" };
        ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().i32(-1).i32(1).str("a").i32(7).str("").str(""), r));
        EXPECT_TRUE(r.serverIds.isEmpty());
        ASSERT_EQ(r.serverList.servers.size(), 1);
        EXPECT_EQ(r.serverList.servers[0].address, "a");
        EXPECT_EQ(r.serverList.servers[0].port, 7);
    }
    {
        SCOPED_TRACE("string count -1 inside a body");
        QKolsGetServerStateResponse r;
        EXPECT_FALSE(MessageTestKit::fromBinary(LeBytes().i32(-1).str("x"), r));
        QKolsGetServerStateResponse last;
        EXPECT_TRUE(MessageTestKit::fromBinary(LeBytes().str("x").i32(-1), last));
        EXPECT_EQ(last.id, "x");
    }
    {
        SCOPED_TRACE("trailing bytes");
        QKolsGetEdgeRecordingRes r;
        ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().flag(true).flag(true).i32(77), r));
        EXPECT_TRUE(r.available);
        EXPECT_TRUE(r.enabled);
        QKolsSetServerRequest again;
        ASSERT_TRUE(MessageTestKit::fromBinary(full + "tail", again));
        EXPECT_EQ(toJson(again), toJson(server));
    }
    const QByteArray settings = bin(filled<QKolsVideoChannelSettings>());
    const int toSecondaryResolution = 71 + 2 * filled<QKolsVideoChannelSettings>().name.size();
    {
        SCOPED_TRACE("settings ending after secondaryResolution");
        QKolsSetVideoChannelSettingsRequest r;
        r.settings.watermark = true;
        ASSERT_TRUE(MessageTestKit::fromBinary(settings.left(toSecondaryResolution), r));
        const QKolsVideoChannelSettings expected = filled<QKolsVideoChannelSettings>();
        EXPECT_EQ(r.settings.secondaryResolution, expected.secondaryResolution);
        EXPECT_EQ(r.settings.name, expected.name);
        QKolsSetVideoChannelSettingsRequest fresh;
        ASSERT_TRUE(MessageTestKit::fromBinary(settings.left(toSecondaryResolution), fresh));
        EXPECT_FALSE(fresh.settings.sendMotionEvents);
        EXPECT_FALSE(fresh.settings.showOnAnalogMonitor);
        EXPECT_FALSE(fresh.settings.showOsdOnAnalogMonitor);
        EXPECT_FALSE(fresh.settings.watermark);
        EXPECT_TRUE(fresh.settings.extendedProperties.isEmpty());
    }
    {
        SCOPED_TRACE("extendedProperties count 3 then two bytes");
        QKolsSetVideoChannelSettingsRequest r;
        const QByteArray body = settings.left(toSecondaryResolution + 4) + LeBytes().i32(3).flag(true).flag(false).bytes();
        ASSERT_TRUE(MessageTestKit::fromBinary(body, r));
        EXPECT_EQ(r.settings.extendedProperties, (QList<bool> { true, false }));
    }
}

// ---- JSON form ----

TEST(KolsJson, ShapesColoursNumbersAndBools)
{
    // serverList is an object with "servers"; ConnectServers has "servers" directly.
    QKolsGetServerListResponse list;
    list.serverIds = QStringList { "a" };
    list.serverList.servers = { QKolsServerAddress() };
    const QJsonObject listJson = toJson(list);
    ASSERT_TRUE(listJson.value("serverList").isObject());
    EXPECT_EQ(listJson.value("serverList").toObject().keys(), QStringList { "servers" });
    QKolsConnectServersRequest connect;
    connect.servers = { QKolsServerAddress() };
    EXPECT_TRUE(toJson(connect).value("servers").isArray());
    EXPECT_EQ(toJson(QKolsServerAddress()).value("port"), QJsonValue(9000));

    // Exactly four fisheye objects.
    const QJsonObject fisheye = toJson(QKolsFisheyeSettingsData());
    QJsonArray four = fisheye.value("streamSettings").toArray();
    ASSERT_EQ(four.size(), 4);
    QKolsFisheyeSettingsData data;
    EXPECT_TRUE(fromJson(fisheye, data));
    QJsonArray three = four;
    three.removeLast();
    QJsonArray five = four;
    five.append(four.at(0));
    EXPECT_FALSE(fromJson(QJsonObject { { "streamSettings", three } }, data));
    EXPECT_FALSE(fromJson(QJsonObject { { "streamSettings", five } }, data));

    // Base64 data.
    QGetPtzPanoramaResponse panorama;
    panorama.data = QByteArray("\x00\xff\x10pic", 6);
    const QJsonObject pj = toJson(panorama);
    EXPECT_EQ(pj.value("data").toString(), QString::fromLatin1(panorama.data.toBase64()));
    QGetPtzPanoramaResponse pback;
    ASSERT_TRUE(fromJson(pj, pback));
    EXPECT_EQ(pback.data, panorama.data);
    EXPECT_EQ(toJson(QGetPtzPanoramaResponse()).value("data").toString(), QString(""));

    // The default text colour as a signed number.
    EXPECT_EQ(toJson(QKolsAviTextOptions()).value("color"), QJsonValue(-16711936));
    EXPECT_EQ(toJson(QKolsExportAviStartRequest()).value("textOptions").toObject().value("color").toDouble(),
        -16711936.0);

    // Numbers truncate, strings and numbers are no number and no bool.
    QKolsGetServerManagerRequest number;
    EXPECT_TRUE(fromJson(QJsonObject { { "number", 2.9 } }, number));
    EXPECT_EQ(number.number, 2);
    EXPECT_TRUE(fromJson(QJsonObject { { "number", -2.9 } }, number));
    EXPECT_EQ(number.number, -2);
    EXPECT_FALSE(fromJson(QJsonObject { { "number", "2" } }, number));
    QKolsSetEdgeRecordingReq edge;
    EXPECT_FALSE(fromJson(QJsonObject { { "enabled", 1 } }, edge));
    EXPECT_FALSE(fromJson(QJsonObject { { "enabled", "true" } }, edge));
    EXPECT_TRUE(fromJson(QJsonObject { { "enabled", true } }, edge));
    EXPECT_TRUE(edge.enabled);

    // Fields before a failure keep their new values.
    QKolsSetServerRequest server;
    EXPECT_FALSE(fromJson(QJsonObject { { "id", "only" } }, server));
    EXPECT_EQ(server.id, "only");
    QKolsConnectServersRequest ids;
    EXPECT_FALSE(fromJson(QJsonObject { { "ids", QJsonArray { "x", 5 } }, { "servers", QJsonArray() } }, ids));
    EXPECT_EQ(ids.ids, QStringList { "x" });
}

// ---- XML form ----

TEST(KolsXml, QualifiedAndPlainRoots)
{
    const QByteArray plain = MessageTestKit::toXml(QKolsGetServerListRequest());
    EXPECT_EQ(plain, "<KolsGetServerListRequest/>");
    const QByteArray qualified = MessageTestKit::toXml(QKolsGetServerListRequest(), true);
    QXmlStreamReader s(qualified);
    ASSERT_TRUE(s.readNextStartElement());
    EXPECT_EQ(s.qualifiedName().toString(), "kols_messages:KolsGetServerListRequest");
    const QXmlStreamNamespaceDeclarations ns = s.namespaceDeclarations();
    ASSERT_EQ(ns.size(), 3);
    const QString root = QXmlIoWriter::namespaceRoot();
    EXPECT_EQ(ns[0].prefix().toString(), "base");
    EXPECT_EQ(ns[0].namespaceUri().toString(), root + "/wsdl/base");
    EXPECT_EQ(ns[1].prefix().toString(), "common");
    EXPECT_EQ(ns[1].namespaceUri().toString(), root + "/wsdl/common");
    EXPECT_EQ(ns[2].prefix().toString(), "kols_messages");
    EXPECT_EQ(ns[2].namespaceUri().toString(), root + "/wsdl/kols_messages");
    // The attributes come in this order in the text, too.
    const int base = qualified.indexOf("xmlns:base");
    const int common = qualified.indexOf("xmlns:common");
    const int kols = qualified.indexOf("xmlns:kols_messages");
    EXPECT_TRUE(base > 0 && base < common && common < kols) << qualified.constData();

    // Every element of a qualified record carries the prefix, items and nested records included.
    QKolsConnectServersRequest servers = filled<QKolsConnectServersRequest>();
    const QByteArray text = MessageTestKit::toXml(servers, true);
    QXmlStreamReader all(text);
    int elements = 0;
    while (!all.atEnd()) {
        if (all.readNext() == QXmlStreamReader::StartElement) {
            ++elements;
            EXPECT_EQ(all.prefix().toString(), "kols_messages") << all.name().toString().toStdString();
        }
    }
    EXPECT_FALSE(all.hasError());
    EXPECT_GT(elements, 10);
    QKolsConnectServersRequest back;
    ASSERT_TRUE(MessageTestKit::fromXml(text, back));
    EXPECT_EQ(toJson(back), toJson(servers));
    // The plain form has no prefix and no namespace.
    EXPECT_FALSE(MessageTestKit::toXml(servers).contains("kols_messages"));
}

TEST(KolsXml, ReaderEdgeCases)
{
    struct Case
    {
        const char* what;
        std::function<bool()> read;
        bool accepted;
    };
    QKolsSetServerRequest server;
    QKolsConnectServersRequest servers;
    QKolsFisheyeSettingsData fisheye;
    QGetPtzPanoramaResponse panorama;
    QKolsAviTextOptions text;
    auto fisheyeItems = [](int n) {
        QByteArray items;
        for (int i = 0; i < n; ++i)
            items += "<item><centerX>" + QByteArray::number(i) + "</centerX><centerY>2</centerY>"
                     "<marginX>3</marginX><marginY>4</marginY></item>";
        return "<KolsFisheyeSettingsData><streamSettings>" + items + "</streamSettings></KolsFisheyeSettingsData>";
    };
    const Case cases[] = {
        { "server without port",
            [&] {
                return MessageTestKit::fromXml("<KolsSetServerRequest><id>a</id><server><address>h</address>"
                                               "<login>l</login><password>p</password></server>"
                                               "</KolsSetServerRequest>",
                    server);
            },
            false },
        { "port x",
            [&] {
                server.server.port = 5;
                return MessageTestKit::fromXml("<KolsSetServerRequest><id>a</id><server><address>h</address>"
                                               "<port>x</port><login>l</login><password>p</password></server>"
                                               "</KolsSetServerRequest>",
                           server)
                    && server.server.port == 0;
            },
            true },
        { "empty lists",
            [&] {
                QKolsGetServerListResponse r;
                r.serverIds = QStringList { "old" };
                return MessageTestKit::fromXml("<KolsGetServerListResponse><serverIds/><serverList><servers/>"
                                               "</serverList></KolsGetServerListResponse>",
                           r)
                    && r.serverIds.isEmpty() && r.serverList.servers.isEmpty();
            },
            true },
        { "a foreign item in servers",
            [&] {
                return MessageTestKit::fromXml("<KolsConnectServersRequest><ids/><servers><server/></servers>"
                                               "</KolsConnectServersRequest>",
                    servers);
            },
            false },
        { "three fisheye items", [&] { return MessageTestKit::fromXml(fisheyeItems(3), fisheye); }, false },
        { "five fisheye items", [&] { return MessageTestKit::fromXml(fisheyeItems(5), fisheye); }, false },
        { "four fisheye items",
            [&] { return MessageTestKit::fromXml(fisheyeItems(4), fisheye) && fisheye.streamSettings[3].centerX == 3; },
            true },
        { "True and 1 are false",
            [&] {
                panorama.isFinished = true;
                const bool a = MessageTestKit::fromXml(
                    "<GetPtzPanoramaResponse><data/><isFinished>True</isFinished><verticalCorrection/>"
                    "<horizontalCorrection/><xMin/><xMax/><yMin/><yMax/></GetPtzPanoramaResponse>",
                    panorama);
                const bool first = panorama.isFinished;
                panorama.isFinished = true;
                const bool b = MessageTestKit::fromXml(
                    "<GetPtzPanoramaResponse><data/><isFinished>1</isFinished><verticalCorrection/>"
                    "<horizontalCorrection/><xMin/><xMax/><yMin/><yMax/></GetPtzPanoramaResponse>",
                    panorama);
                return a && b && !first && !panorama.isFinished;
            },
            true },
        { "4278255360 reads as 0",
            [&] {
                text.color = 5;
                return MessageTestKit::fromXml("<KolsAviTextOptions><color>4278255360</color><fontFamily/>"
                                               "<drawPOS>true</drawPOS><textLeft/><textRight/><textTop/>"
                                               "<textBottom/></KolsAviTextOptions>",
                           text)
                    && text.color == 0;
            },
            true },
        { "upper-case hex",
            [&] {
                return MessageTestKit::fromXml(
                           "<GetPtzPanoramaResponse><data>00FFAb</data><isFinished>true</isFinished>"
                           "<verticalCorrection>1</verticalCorrection><horizontalCorrection>2</horizontalCorrection>"
                           "<xMin>-1000</xMin><xMax>1000</xMax><yMin>-500</yMin><yMax>0</yMax>"
                           "</GetPtzPanoramaResponse>",
                           panorama)
                    && panorama.data == QByteArray("\x00\xff\xab", 3) && panorama.isFinished && panorama.xMin == -1000;
            },
            true },
        { "a trailing element",
            [&] {
                QKolsGetEdgeRecordingRes r;
                return MessageTestKit::fromXml("<KolsGetEdgeRecordingRes><available>true</available>"
                                               "<enabled>false</enabled><newer>1</newer></KolsGetEdgeRecordingRes>",
                    r);
            },
            false },
        { "fields out of order",
            [&] {
                QKolsGetEdgeRecordingRes r;
                return MessageTestKit::fromXml("<KolsGetEdgeRecordingRes><enabled>false</enabled>"
                                               "<available>true</available></KolsGetEdgeRecordingRes>",
                    r);
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(), c.accepted);
    }
    // The colour is written as the signed text of its 32 bits and reads back.
    const QByteArray colour = MessageTestKit::toXml(QKolsAviTextOptions());
    EXPECT_TRUE(colour.contains("<color>-16711936</color>")) << colour.constData();
    QKolsAviTextOptions back;
    back.color = 0;
    ASSERT_TRUE(MessageTestKit::fromXml(colour, back));
    EXPECT_EQ(quint32(back.color), 0xff00ff00u);
    // Lower-case hex is written.
    QGetPtzPanoramaResponse bytes;
    bytes.data = QByteArray("\xab\xcd", 2);
    EXPECT_TRUE(MessageTestKit::toXml(bytes).contains("<data>abcd</data>"));
    // The two extendedProperties lists: names in the capabilities, truth values in the settings.
    QKolsVideoChannelSettings settings;
    settings.extendedProperties = { true, false };
    EXPECT_TRUE(MessageTestKit::toXml(QKolsGetVideoChannelSettingsResponse { settings })
                    .contains("<extendedProperties><item>true</item><item>false</item></extendedProperties>"));
}

// ---- Every record in every form ----

TEST_F(KolsMessages, EveryRecordRoundTripsInEachEncoding)
{
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        auto from = create(row.name);
        auto to = create(row.name);
        ASSERT_TRUE(from && to);
        fill(from.get());
        const std::vector<Record> a = records(from.get());
        const std::vector<Record> b = records(to.get());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].root.toStdString());
            const QJsonValue expected = a[i].toJson();
            const QByteArray bytes = a[i].toBin();
            EXPECT_EQ(bytes.size(), a[i].size());
            ASSERT_TRUE(b[i].fromBin(bytes));
            EXPECT_EQ(b[i].toJson(), expected);
            for (bool qualified : { false, true }) {
                const QByteArray text = a[i].toXml(qualified);
                ASSERT_TRUE(b[i].fromXml(text)) << text.constData();
                EXPECT_EQ(b[i].toJson(), expected);
            }
            ASSERT_TRUE(b[i].fromJson(expected));
            EXPECT_EQ(b[i].toJson(), expected);
        }
    }
}

TEST_F(KolsMessages, XmlOfEveryRecordPassesXmllint)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QList<QByteArray> texts;
    for (const TypeRow& row : kTypes) {
        auto m = create(row.name);
        ASSERT_TRUE(m);
        for (bool filledIn : { false, true }) {
            if (filledIn)
                fill(m.get());
            for (const Record& r : records(m.get()))
                for (bool qualified : { false, true })
                    texts << r.toXml(qualified);
        }
    }
    ASSERT_EQ(texts.size(), (24 * 2 + 5) * 4);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}

TEST_F(KolsMessages, JsonOfEveryRecordReadsTheSameInJq)
{
    if (QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    QJsonObject all;
    for (const TypeRow& row : kTypes) {
        auto m = create(row.name);
        ASSERT_TRUE(m);
        fill(m.get());
        for (const Record& r : records(m.get()))
            all.insert(r.root, r.toJson());
    }
    EXPECT_EQ(all.size(), 24 * 2 + 5);
    EXPECT_EQ(MessageTestKit::jqValue(all, "."), QJsonValue(all));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".KolsFisheyeSettingsData.streamSettings | length"), QJsonValue(4));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".KolsGetServerListResponse.serverList | keys"),
        QJsonValue(QJsonArray { "servers" }));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".GetPtzPanoramaResponse.data | type"), QJsonValue("string"));
}
