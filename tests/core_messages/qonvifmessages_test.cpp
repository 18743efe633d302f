#include "onvif/qonvifmessages.h"

#include "fakeapp.h"

#include "assertcapture.h"
#include "messagefamilytest.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

#include <functional>

namespace {

struct CommandRow
{
    const char* name;
    const char* iid;
    int kind; // 1 for the commands that add or change a camera configuration
    const char* request; // root element names of the two records
    const char* response;
};

// The catalogue, in registration order.
const CommandRow kCommands[] = {
    { "OnvifAddCameras", "{B039996E-0617-42CE-B972-E6F1973A282D}", 1, "OnvifAddCamerasReq",
        "OnvifAddCamerasRes" },
    { "OnvifGetCameraData", "{45F690E3-1727-4400-A080-A05A12508072}", 0, "OnvifGetCameraDataReq",
        "OnvifGetCameraDataRes" },
    { "OnvifChangeDeviceConfiguration", "{CE8EB518-C3D0-4028-AD44-317EC6956EA3}", 1,
        "OnvifChangeDeviceConfigReq", "OnvifChangeDeviceConfigRes" },
    { "OnvifReloadDeviceConfiguration", "{FE75D59D-851A-477D-9201-D49B16ED3525}", 0,
        "OnvifReloadDeviceConfigReq", "OnvifReloadDeviceConfigRes" },
    { "OnvifGetVideoChannelData", "{21133F4A-C640-4F4E-B2CD-76C07AE5CFEF}", 0, "OnvifGetVideoChannelDataReq",
        "OnvifGetVideoChannelDataRes" },
    { "OnvifGetAudioChannelData", "{30D3494C-8A07-458C-8B1F-3D98DBFC6C0A}", 0, "OnvifGetAudioChannelDataReq",
        "OnvifGetAudioChannelDataRes" },
    { "OnvifSetStreamProfiles", "{951CD6BE-3E51-4E08-BD88-812111C1808E}", 1, "OnvifSetStreamProfilesReq",
        "OnvifSetStreamProfilesRes" },
    { "OnvifSetVideoEncoder", "{D8BB226F-A448-47D7-9014-C13A6F216CDC}", 1, "OnvifSetVideoEncoderReq",
        "OnvifSetVideoEncoderRes" },
    { "OnvifSetAudioEncoder", "{875B3D02-E788-4FE1-A8A4-617550536A86}", 1, "OnvifSetAudioEncoderReq",
        "OnvifSetAudioEncoderRes" },
    { "OnvifSetPictureSettings", "{8E67AA42-1F08-45C2-AE6D-A2DE0A860AE4}", 1, "OnvifSetPictureSettingsReq",
        "OnvifSetPictureSettingsRes" },
    { "OnvifGetInputConfig", "{9CE2F483-0FAB-4A2D-8E6C-DA16018534DF}", 0, "OnvifGetInputConfigReq",
        "OnvifGetInputConfigRes" },
    { "OnvifGetOutputSettings", "{B99B8B60-1213-499A-971A-C65689270FB1}", 0, "OnvifGetOutputSettingsReq",
        "OnvifGetOutputSettingsRes" },
    { "OnvifSetOutputSettings", "{A7AF2CF1-C8FC-4C79-9A65-EDD81055231E}", 1, "OnvifSetOutputSettingsReq",
        "OnvifSetOutputSettingsRes" },
    { "OnvifGetSerialPortConfig", "{5CD3BFDF-E915-4427-84BB-B48CA6AAAA94}", 0, "OnvifGetSerialPortConfigReq",
        "OnvifGetSerialPortConfigRes" },
    { "OnvifSetSerialPortConfig", "{302C5E20-1565-47BD-A391-EC4FC933FF49}", 1, "OnvifSetSerialPortConfigReq",
        "OnvifSetSerialPortConfigRes" },
    { "OnvifGetSystemLog", "{C0F25823-76D1-4B87-A469-57D778AFC73F}", 0, "OnvifGetSystemLogReq",
        "OnvifGetSystemLogRes" },
    { "OnvifSetDebugTrace", "{10442CC3-8995-48E4-9588-98A56B9B65BE}", 1, "OnvifSetDebugTraceReq",
        "OnvifSetDebugTraceRes" },
    { "OnvifGetDebugTrace", "{21406591-FFE6-4920-94DE-CAF9CABAA1C8}", 0, "OnvifGetDebugTraceReq",
        "OnvifGetDebugTraceRes" },
    { "OnvifAddEdgeRecordingCamera", "{316865B2-2AD2-4074-A987-20FA93692056}", 0,
        "OnvifAddEdgeRecordingCameraReq", "OnvifAddEdgeRecordingCameraRes" },
    { "OnvifDelEdgeRecordingCamera", "{759C74B1-5F71-4BE0-82BC-327183B5D563}", 0,
        "OnvifDelEdgeRecordingCameraReq", "OnvifDelEdgeRecordingCameraRes" },
    { "OnvifGetRecordings", "{3FFC610A-1BC6-4A95-BE81-09FBAAB32148}", 0, "OnvifGetRecordingsReq",
        "OnvifGetRecordingsRes" },
    { "OnvifStartPlayback", "{C9EFC9CD-CB71-4C91-9D10-96642729CA76}", 0, "OnvifStartPlaybackReq",
        "OnvifStartPlaybackRes" },
    { "OnvifStopPlayback", "{A9035A6D-8B5C-40EF-B1F0-5EDF712C1A99}", 0, "OnvifStopPlaybackReq",
        "OnvifStopPlaybackRes" },
    { "OnvifGetScheduledPlaybacks", "{4288982F-3C8D-443C-8F7F-1CF545611327}", 0,
        "OnvifGetScheduledPlaybacksReq", "OnvifGetScheduledPlaybacksRes" },
};

// The 19 records without fields.
const QSet<QString> kEmptyRoots = { "OnvifGetVideoChannelDataReq", "OnvifGetAudioChannelDataReq",
    "OnvifGetInputConfigReq", "OnvifGetOutputSettingsReq", "OnvifGetSerialPortConfigReq",
    "OnvifAddCamerasRes", "OnvifChangeDeviceConfigRes", "OnvifReloadDeviceConfigRes",
    "OnvifSetStreamProfilesRes", "OnvifSetVideoEncoderRes", "OnvifSetAudioEncoderRes",
    "OnvifSetPictureSettingsRes", "OnvifSetOutputSettingsRes", "OnvifSetSerialPortConfigRes",
    "OnvifSetDebugTraceRes", "OnvifAddEdgeRecordingCameraRes", "OnvifDelEdgeRecordingCameraRes",
    "OnvifStartPlaybackRes", "OnvifStopPlaybackRes" };

#define ONVIF_COMMANDS(X)                                                                                    \
    X(OnvifAddCameras)                                                                                       \
    X(OnvifGetCameraData)                                                                                    \
    X(OnvifChangeDeviceConfiguration)                                                                        \
    X(OnvifReloadDeviceConfiguration)                                                                        \
    X(OnvifGetVideoChannelData)                                                                              \
    X(OnvifGetAudioChannelData)                                                                              \
    X(OnvifSetStreamProfiles)                                                                                \
    X(OnvifSetVideoEncoder)                                                                                  \
    X(OnvifSetAudioEncoder)                                                                                  \
    X(OnvifSetPictureSettings)                                                                               \
    X(OnvifGetInputConfig)                                                                                   \
    X(OnvifGetOutputSettings)                                                                                \
    X(OnvifSetOutputSettings)                                                                                \
    X(OnvifGetSerialPortConfig)                                                                              \
    X(OnvifSetSerialPortConfig)                                                                              \
    X(OnvifGetSystemLog)                                                                                     \
    X(OnvifSetDebugTrace)                                                                                    \
    X(OnvifGetDebugTrace)                                                                                    \
    X(OnvifAddEdgeRecordingCamera)                                                                           \
    X(OnvifDelEdgeRecordingCamera)                                                                           \
    X(OnvifGetRecordings)                                                                                    \
    X(OnvifStartPlayback)                                                                                    \
    X(OnvifStopPlayback)                                                                                     \
    X(OnvifGetScheduledPlaybacks)

// Every field unlike its default; truth values flipped.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = -7 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 41) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("v%1 <item a=\"\xc3\xa9\"/> & ;").arg(seed++); }
    void set(QStringList& v) { v = QStringList { QString("a%1").arg(seed++), QString() }; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class I> void fillCommand(IfCmd* cmd)
{
    I* typed = static_cast<I*>(cmd);
    typed->req() = filled<typename I::Request>();
    typed->res() = filled<typename I::Response>();
}

struct TypedRow
{
    const char* name;
    void (*fill)(IfCmd*);
};
#define ONVIF_TYPED_ROW(Name) { #Name, &fillCommand<If##Name> },
const TypedRow kTyped[] = { ONVIF_COMMANDS(ONVIF_TYPED_ROW) };
#undef ONVIF_TYPED_ROW

QByteArray xmlText(const std::function<void(QXmlIoWriter&)>& write, bool qualified = false)
{
    return MessageTestKit::xmlOf(write, qualified);
}

template <class T> QByteArray binaryOf(const T& record) { return QBinIoWriter::toBytes(record); }

class OnvifMessages : public MessageFamilyTest<&registerOnvifMessages>
{
};

} // namespace

TEST(OnvifMessagesRegistration, TwentyFourCommandsInCatalogueOrder)
{
    MessageTestKit::RecordingManager manager;
    registerOnvifMessages(&manager);
    ASSERT_EQ(manager.entries.size(), std::size(kCommands));
    ASSERT_EQ(std::size(kTyped), std::size(kCommands));
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const CommandRow& row = kCommands[i];
        SCOPED_TRACE(row.name);
        const auto& entry = manager.entries[i];
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.iid, QGuid(row.iid));
        EXPECT_STREQ(kTyped[i].name, row.name);
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(entry.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), QGuid(row.iid));
        EXPECT_TRUE(object->isCommand());
        EXPECT_TRUE(object->isReady());
        EXPECT_EQ(object->auditFlags(), row.kind);
        EXPECT_EQ(object->user(), nullptr);
        EXPECT_TRUE(object->address().isEmpty());
        void* found = nullptr;
        ASSERT_TRUE(object->queryInterface(IfCmdBase::IID, &found));
        static_cast<IfMsgBase*>(found)->release();
    }
    int marked = 0;
    for (const CommandRow& row : kCommands)
        marked += row.kind;
    EXPECT_EQ(marked, 9);
}

TEST_F(OnvifMessages, ByNameAndByIdentifierAndNothingOneCharacterOff)
{
    registerOnvifMessages(&m_manager); // the second registration changes nothing
    EXPECT_EQ(m_manager.names().size(), 24);
    for (const CommandRow& row : kCommands) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(b->auditFlags(), row.kind);

        // One character off, in the name and in the identifier.
        QByteArray name(row.name);
        name[name.size() - 1] = name.back() == 'a' ? 'b' : 'a';
        IfMsgBase* none = nullptr;
        EXPECT_FALSE(m_manager.create(name.constData(), &none));
        EXPECT_FALSE(m_manager.create(QByteArray(row.name).toLower().constData(), &none));
        QByteArray iid(row.iid);
        iid[1] = iid[1] == '0' ? '1' : '0';
        EXPECT_FALSE(m_manager.create(QGuid(iid.constData()), &none));
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(OnvifMessages, NewCommandsHoldTheirDefaults)
{
    auto data = make<IfOnvifGetCameraData>();
    const QOnvifCameraData& camera = data->res().cameraData;
    EXPECT_EQ(camera.httpPort, 80);
    EXPECT_EQ(camera.httpsPort, 443);
    EXPECT_EQ(camera.rtspPort, 554);
    EXPECT_EQ(camera.onvifVersion.major, 0);
    EXPECT_FALSE(camera.streamingOptions.hasMulticast);

    auto video = make<IfOnvifGetVideoChannelData>();
    EXPECT_EQ(video->res().videoSource.channel, -1);
    EXPECT_EQ(video->res().deviceData.rtspPort, 554);
    video->res().videoSource.channel = 3;
    video->res().deviceData.httpPort = 8080;
    video->res().profiles.append(QOnvifProfile());
    video->res().clear();
    EXPECT_EQ(video->res().videoSource.channel, -1);
    EXPECT_EQ(video->res().deviceData.httpPort, 80);
    EXPECT_TRUE(video->res().profiles.isEmpty());

    for (const QOnvifSerialPortConfig& port : { make<IfOnvifGetSerialPortConfig>()->res().config,
             make<IfOnvifSetSerialPortConfig>()->req().config }) {
        EXPECT_EQ(port.channel, -1);
        EXPECT_EQ(port.baudRate, 0);
        EXPECT_EQ(port.charLength, -1);
        EXPECT_EQ(port.stopBit, -1);
    }

    auto start = make<IfOnvifStartPlayback>();
    EXPECT_TRUE(start->req().options.rateControl);
    EXPECT_FALSE(start->req().options.intraOnly || start->req().options.reversePlayback
        || start->req().options.immediate || start->req().debugTrace);
    EXPECT_EQ(start->req().channelInfo.playbackChannel, 0);
    EXPECT_EQ(start->req().channelInfo.httpPort, 80);
    EXPECT_EQ(start->req().channelInfo.rtspPort, 554);
    auto edge = make<IfOnvifAddEdgeRecordingCamera>();
    EXPECT_EQ(edge->req().channelInfo.httpPort, 80);
    EXPECT_EQ(edge->req().channelInfo.rtspPort, 554);

    // A copied profile shares nothing that a change of the copy could reach.
    QOnvifProfile first;
    first.presets.append(QOnvifTokenName { "t", "n" });
    QOnvifProfile second = first;
    second.presets.append(QOnvifTokenName { "u", "m" });
    EXPECT_EQ(first.presets.size(), 1);
}

TEST_F(OnvifMessages, EveryCommandRoundTripsInEachEncoding)
{
    for (const TypedRow& row : kTyped) {
        SCOPED_TRACE(row.name);
        auto from = create(row.name);
        auto to = create(row.name);
        ASSERT_TRUE(from && to);
        row.fill(from.get());
        for (bool request : { true, false }) {
            SCOPED_TRACE(request ? "request" : "response");
            const QJsonValue expected = request ? from->requestToJson() : from->responseToJson();
            auto readBack = [&] { return request ? to->requestToJson() : to->responseToJson(); };
            // Binary
            QBinIoWriter w(request ? from->requestSize() : from->responseSize());
            ASSERT_TRUE(request ? from->writeRequest(w) : from->writeResponse(w));
            EXPECT_EQ(w.remaining(), 0);
            const QByteArray bytes = w.bytes();
            QBinIoReader r(bytes);
            ASSERT_TRUE(request ? to->readRequest(r) : to->readResponse(r));
            EXPECT_TRUE(r.atEnd());
            EXPECT_EQ(readBack(), expected);
            // XML, both forms
            for (bool qualified : { false, true }) {
                const QByteArray text = xmlText(
                    [&](QXmlIoWriter& xw) {
                        request ? from->writeRequestXml(xw) : from->writeResponseXml(xw);
                    },
                    qualified);
                QXmlStreamReader stream(text);
                QXmlIoReader reader(&stream);
                ASSERT_TRUE(request ? to->readRequestXml(reader) : to->readResponseXml(reader))
                    << text.constData();
                EXPECT_EQ(readBack(), expected);
            }
            // JSON
            ASSERT_TRUE(request ? to->requestFromJson(expected) : to->responseFromJson(expected));
            EXPECT_EQ(readBack(), expected);
        }
    }
}

TEST(OnvifBinary, BytesOfThePartsExamples)
{
    QOnvifGetSystemLogReq log;
    log.logType = "System";
    EXPECT_EQ(binaryOf(log).toHex(' '), QByteArray("06 00 00 00 53 00 79 00 73 00 74 00 65 00 6d 00"));
    QOnvifIntRange range { 1, 100 };
    EXPECT_EQ(binaryOf(range).toHex(' '), QByteArray("01 00 00 00 64 00 00 00"));
    QOnvifSetDebugTraceReq trace;
    trace.trace = true;
    EXPECT_EQ(binaryOf(trace).toHex(' '), QByteArray("00 00 00 00 01"));

    EXPECT_EQ(binSize(QOnvifCameraData()), 55);
    EXPECT_EQ(binSize(QOnvifVideoSource()), 112);
    EXPECT_EQ(binSize(QOnvifStartPlaybackReq()), 45);
    EXPECT_EQ(binSize(QOnvifStopPlaybackRes()), 0);
    EXPECT_EQ(binSize(QOnvifGetVideoChannelDataRes()), 55 + 112 + 12);
    EXPECT_EQ(binSize(QOnvifGetSerialPortConfigRes()), 4 + 28 + 16);
    EXPECT_EQ(binSize(QOnvifPtzNode()), 65);
    EXPECT_EQ(binSize(QOnvifRecording()), 40);
    EXPECT_EQ(binSize(QOnvifScheduledPlayback()), 28);
    QOnvifCameraData camera;
    camera.address = "abc";
    camera.xaddrs = QStringList { "xy" };
    EXPECT_EQ(binSize(camera), 55 + 6 + 4 + 4);
}

TEST_F(OnvifMessages, BinaryBodiesEndingAtAFieldAreAccepted)
{
    // An empty body gives the defaults.
    auto start = make<IfOnvifStartPlayback>();
    QBinIoReader empty { QByteArray() };
    ASSERT_TRUE(start->readRequest(empty));
    EXPECT_TRUE(start->req().options.rateControl);
    EXPECT_EQ(start->req().channelInfo.httpPort, 80);
    EXPECT_EQ(start->req().channelInfo.rtspPort, 554);

    // StopPlayback: 4 bytes end at a field, 6 do not.
    auto stop = make<IfOnvifStopPlayback>();
    const QByteArray four = MessageTestKit::LeBytes().i32(9);
    QBinIoReader r4(four);
    EXPECT_TRUE(stop->readRequest(r4));
    EXPECT_EQ(stop->req().playbackChannel, 9);
    const QByteArray six = MessageTestKit::LeBytes().i32(9).raw("\x01\x02");
    QBinIoReader r6(six);
    EXPECT_FALSE(stop->readRequest(r6));

    // A text count of 5 in a 4-byte body: warned, yet accepted, the text keeps its value; with two
    // more bytes the body is refused.
    auto data = make<IfOnvifGetCameraData>();
    data->req().hardwareId = "kept";
    {
        QAssertCapture capture;
        const QByteArray body = MessageTestKit::LeBytes().i32(5);
        QBinIoReader r(body);
        EXPECT_TRUE(data->readRequest(r));
        EXPECT_TRUE(capture.contains("Q_ASSERTL(false)"));
        EXPECT_EQ(data->req().hardwareId, "kept");
    }
    {
        QAssertCapture capture;
        const QByteArray body = MessageTestKit::LeBytes().i32(5).raw("ab");
        QBinIoReader r(body);
        EXPECT_FALSE(data->readRequest(r));
    }
    {
        // Count 1 with the code unit missing at the very end: accepted, nothing undefined kept.
        const QByteArray body = MessageTestKit::LeBytes().i32(1);
        QBinIoReader r(body);
        EXPECT_TRUE(data->readRequest(r));
        EXPECT_TRUE(data->req().hardwareId == "kept" || data->req().hardwareId.isEmpty());
    }

    // Count -1 gives an empty list and the next field follows at once; a list read replaces.
    QOnvifAudioSource source;
    source.profiles = QStringList { "old" };
    const QByteArray body = MessageTestKit::LeBytes().str("n").str("t").str("c").i32(2).i32(-1).bytes();
    QBinIoReader rs(body);
    ASSERT_TRUE(rs.read(source));
    EXPECT_TRUE(source.profiles.isEmpty());
    EXPECT_EQ(source.channels, 2);

    auto recordings = make<IfOnvifGetRecordings>();
    recordings->res().recordings = { QOnvifRecording(), QOnvifRecording() };
    QOnvifGetRecordingsRes one;
    one.recordings.append(QOnvifRecording());
    one.recordings[0].token = "r";
    const QByteArray oneBytes = binaryOf(one);
    QBinIoReader rr(oneBytes);
    ASSERT_TRUE(recordings->readResponse(rr));
    ASSERT_EQ(recordings->res().recordings.size(), 1);
    EXPECT_EQ(recordings->res().recordings[0].token, "r");

    // A bool byte of 2 reads as true.
    auto debug = make<IfOnvifGetDebugTrace>();
    const QByteArray two("\x02", 1);
    QBinIoReader rb(two);
    ASSERT_TRUE(debug->readResponse(rb));
    EXPECT_TRUE(debug->res().trace);

    // Empty records: nothing written, an empty body reads.
    auto add = make<IfOnvifAddCameras>();
    EXPECT_EQ(add->responseSize(), 0);
    QBinIoReader re { QByteArray() };
    EXPECT_TRUE(add->readResponse(re));
}

TEST(OnvifJson, ReadersFollowTheTypeRules)
{
    QOnvifMulticastSettings m;
    EXPECT_TRUE(fromJson(QJsonObject { { "address", "a" }, { "port", 80.7 }, { "ttl", -1.5 } }, m));
    EXPECT_EQ(m.port, 80);
    EXPECT_EQ(m.ttl, -1);
    // Extra keys are ignored.
    EXPECT_TRUE(
        fromJson(QJsonObject { { "address", "b" }, { "port", 1 }, { "ttl", 2 }, { "extra", true } }, m));
    EXPECT_EQ(m.address, "b");

    QJsonObject camera = toJson(QOnvifCameraData());
    QOnvifCameraData c;
    ASSERT_TRUE(fromJson(camera, c));
    struct Bad
    {
        const char* key;
        QJsonValue value;
    };
    const Bad bad[] = { { "httpPort", "80" }, { "login", QJsonValue::Null }, { "xaddrs", QJsonObject() },
        { "onvifVersion", QJsonValue::Null }, { "hardwareId", 1 } };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.key);
        QJsonObject broken = camera;
        broken.insert(b.key, b.value);
        c.xaddrs = QStringList { "kept" };
        EXPECT_FALSE(fromJson(broken, c));
        if (QByteArray(b.key) == "xaddrs") {
            EXPECT_EQ(c.xaddrs, QStringList { "kept" });
        }
    }
    camera.insert("xaddrs", QJsonArray());
    c.xaddrs = QStringList { "gone" };
    ASSERT_TRUE(fromJson(camera, c));
    EXPECT_TRUE(c.xaddrs.isEmpty());
    EXPECT_FALSE(fromJson(QJsonObject(), c));
    EXPECT_FALSE(fromJson(QJsonValue(3), c));

    QOnvifGetDebugTraceRes trace;
    EXPECT_FALSE(fromJson(QJsonObject { { "trace", 1 } }, trace));
    EXPECT_TRUE(fromJson(QJsonObject { { "trace", true } }, trace));

    // streams of 2 or 4 entries fail, of 3 read.
    QJsonObject source = toJson(QOnvifVideoSource());
    QOnvifVideoSource s;
    const QJsonObject entry = toJson(QOnvifStreamProfile { "p", "RTSP" });
    for (int n : { 2, 4, 3 }) {
        QJsonArray streams;
        for (int i = 0; i < n; ++i)
            streams.append(entry);
        source.insert("streams", streams);
        EXPECT_EQ(fromJson(source, s), n == 3) << n;
    }
    EXPECT_EQ(s.streams[2].transport, "RTSP");

    // cameras [valid, invalid] fails holding the first.
    QJsonObject invalid = toJson(QOnvifCameraData());
    invalid.remove("rtspPort");
    QOnvifAddCamerasReq add;
    EXPECT_FALSE(
        fromJson(QJsonObject { { "cameras", QJsonArray { toJson(QOnvifCameraData()), invalid } } }, add));
    EXPECT_EQ(add.cameras.size(), 1);

    // Records without fields take any value, and are written as an empty object.
    QOnvifAddCamerasRes none;
    for (const QJsonValue& any : { QJsonValue(QJsonObject()), QJsonValue(QJsonObject { { "k", 1 } }),
             QJsonValue(QJsonArray()), QJsonValue(5) })
        EXPECT_TRUE(fromJson(any, none));
    EXPECT_EQ(toJson(none), QJsonObject());
    EXPECT_EQ(toJson(QOnvifCameraData()).value("xaddrs"), QJsonValue(QJsonArray()));

    // 64-bit values travel exactly up to 2^53.
    QOnvifStopPlaybackReq stop;
    stop.startTime = (qint64(1) << 53);
    stop.endTime = -(qint64(1) << 52) - 1;
    QOnvifStopPlaybackReq back;
    ASSERT_TRUE(fromJson(toJson(stop), back));
    EXPECT_EQ(back.startTime, stop.startTime);
    EXPECT_EQ(back.endTime, stop.endTime);
}

TEST_F(OnvifMessages, XmlRootsAndChildrenInOrder)
{
    QSet<QString> roots;
    for (const TypedRow& row : kTyped) {
        auto cmd = create(row.name);
        row.fill(cmd.get());
        const CommandRow* catalogue = nullptr;
        for (const CommandRow& c : kCommands)
            if (QByteArray(c.name) == row.name)
                catalogue = &c;
        ASSERT_NE(catalogue, nullptr);
        for (bool request : { true, false }) {
            const QByteArray text = xmlText(
                [&](QXmlIoWriter& w) { request ? cmd->writeRequestXml(w) : cmd->writeResponseXml(w); });
            const QJsonObject json = (request ? cmd->requestToJson() : cmd->responseToJson()).toObject();
            QXmlStreamReader xml(text);
            ASSERT_TRUE(xml.readNextStartElement());
            const QString root = xml.name().toString();
            EXPECT_EQ(root, request ? catalogue->request : catalogue->response);
            roots.insert(root);
            QStringList children;
            while (xml.readNextStartElement()) {
                children << xml.name().toString();
                xml.skipCurrentElement();
            }
            EXPECT_FALSE(xml.hasError());
            // The element names are the JSON keys, in field order.
            EXPECT_EQ(children.size(), json.size()) << text.constData();
            for (const QString& child : children)
                EXPECT_TRUE(json.contains(child)) << child.toStdString();
            EXPECT_EQ(children.isEmpty(), kEmptyRoots.contains(root)) << root.toStdString();
        }
    }
    EXPECT_EQ(roots.size(), 48);
}

TEST(OnvifXml, QualifiedFormDeclaresThreeNamespacesOnTheRootOnly)
{
    QOnvifGetOutputSettingsRes res;
    const QByteArray text = MessageTestKit::toXml(res, true);
    QXmlStreamReader xml(text);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.qualifiedName(), QString("onvif_messages:OnvifGetOutputSettingsRes"));
    QStringList declared;
    for (const QXmlStreamNamespaceDeclaration& d : xml.namespaceDeclarations())
        declared << d.prefix().toString();
    EXPECT_EQ(declared, (QStringList { "base", "common", "onvif_messages" }));
    EXPECT_TRUE(xml.namespaceDeclarations()[2].namespaceUri().endsWith("/wsdl/onvif_messages"));
    int elements = 1;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            ++elements;
            EXPECT_TRUE(xml.qualifiedName().startsWith("onvif_messages:"))
                << xml.qualifiedName().toString().toStdString();
            EXPECT_TRUE(xml.namespaceDeclarations().isEmpty());
            EXPECT_TRUE(xml.attributes().isEmpty());
        }
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(elements, 1 + 1 + 3 + 1 + 4);
    const QByteArray plain = MessageTestKit::toXml(res, false);
    EXPECT_FALSE(plain.contains(':'));
    EXPECT_FALSE(plain.contains('='));
}

TEST(OnvifXml, ReadersAreStrict)
{
    auto debugReq = [](const char* body, bool expected, const char* hardwareId, bool trace) {
        SCOPED_TRACE(body);
        QOnvifSetDebugTraceReq r;
        r.hardwareId = "before";
        EXPECT_EQ(MessageTestKit::fromXml(body, r), expected);
        EXPECT_EQ(r.hardwareId, hardwareId);
        EXPECT_EQ(r.trace, trace);
    };
    debugReq("<OnvifSetDebugTraceReq><hardwareId>h</hardwareId><trace>true</trace></OnvifSetDebugTraceReq>",
        true, "h", true);
    debugReq(
        "<p:OnvifSetDebugTraceReq xmlns:p=\"urn:any\"><p:hardwareId>h</p:hardwareId><p:trace>true</p:trace>"
        "</p:OnvifSetDebugTraceReq>",
        true, "h", true);
    debugReq("<p:OnvifSetDebugTraceReq><p:hardwareId>h</p:hardwareId><p:trace>true</p:trace>"
             "</p:OnvifSetDebugTraceReq>",
        false, "before", false); // undeclared prefix
    debugReq("<OnvifSetDebugTraceReq a=\"1\"><hardwareId b=\"2\">h</hardwareId><trace>TRUE</trace>"
             "</OnvifSetDebugTraceReq>",
        true, "h", false);
    debugReq("<OnvifSetDebugTraceReq><hardwareId>h</hardwareId><trace>1</trace></OnvifSetDebugTraceReq>",
        true, "h", false);
    debugReq("<OnvifSetDebugTraceReq><hardwareId>h</hardwareId><trace/></OnvifSetDebugTraceReq>", true, "h",
        false);
    debugReq("<OnvifSetDebugTraceReq><hardwareId>h</hardwareId></OnvifSetDebugTraceReq>", false, "h", false);
    debugReq("<OnvifSetDebugTraceReq><trace>true</trace><hardwareId>h</hardwareId></OnvifSetDebugTraceReq>",
        false, "before", false);
    debugReq(
        "<OnvifSetDebugTraceReq><hardwareId>h</hardwareId><trace>true</trace><x/></OnvifSetDebugTraceReq>",
        false, "h", true);
    debugReq(
        "<OnvifSetDebugTraceReq><hardwareId>h<x/></hardwareId><trace>true</trace></OnvifSetDebugTraceReq>",
        false, "h", false); // the text before the element stays, as with any failing field
    debugReq(
        "<OnvifGetDebugTraceReq><hardwareId>h</hardwareId></OnvifGetDebugTraceReq>", false, "before", false);

    // Numbers: letters, nothing or out of range read 0 and the read goes on.
    for (const char* port : { "x1", "", "2147483648", "-2147483649" }) {
        SCOPED_TRACE(port);
        QOnvifMulticastSettings m;
        m.port = 5;
        const QByteArray text = QByteArray("<item><address/><port>") + port + "</port><ttl>7</ttl></item>";
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(reader.readStartElement("item"));
        EXPECT_TRUE(qXmlReadBody(reader, "item", m));
        EXPECT_EQ(m.port, 0);
        EXPECT_EQ(m.ttl, 7);
    }

    // Lists: an entry not named "item" fails; an empty container reads empty; a missing one fails.
    auto profiles = [](const char* list, bool expected, int count) {
        SCOPED_TRACE(list);
        QOnvifAudioSource s;
        s.profiles = QStringList { "old" };
        const QByteArray text
            = QByteArray("<OnvifGetAudioChannelDataRes><camera><address/><manufacturer/><model/>"
                         "</camera><audioSource><name/><token/><configToken/><channels>1</channels>")
            + list + "</audioSource>";
        QOnvifGetAudioChannelDataRes res;
        res.audioSource.profiles = QStringList { "old" };
        EXPECT_EQ(MessageTestKit::fromXml(text, res), false); // the encoder is missing in every case
        EXPECT_EQ(res.audioSource.profiles.size(), count);
        (void)expected;
    };
    profiles("<profiles><item>a</item><entry>b</entry></profiles>", false, 1);
    profiles("<profiles/>", true, 0);
    profiles("", false, 1);

    // Records without fields: a child fails, white space and comments do not.
    QOnvifAddCamerasRes none;
    EXPECT_TRUE(MessageTestKit::fromXml("<OnvifAddCamerasRes> <!-- c --> </OnvifAddCamerasRes>", none));
    EXPECT_FALSE(MessageTestKit::fromXml("<OnvifAddCamerasRes><x/></OnvifAddCamerasRes>", none));

    // streams of 2 or 4 items fail.
    QOnvifVideoSource source;
    QByteArray base = MessageTestKit::toXml(QOnvifGetVideoChannelDataRes());
    const QByteArray three = "<streams><item><profile></profile><transport></transport></item>"
                             "<item><profile></profile><transport></transport></item>"
                             "<item><profile></profile><transport></transport></item></streams>";
    QByteArray plain = base;
    plain.replace("<streams><item><profile/><transport/></item><item><profile/><transport/></item>"
                  "<item><profile/><transport/></item></streams>",
        three);
    ASSERT_TRUE(plain.contains(three)) << base.constData();
    QOnvifGetVideoChannelDataRes res;
    EXPECT_TRUE(MessageTestKit::fromXml(plain, res));
    const QByteArray item = "<item><profile></profile><transport></transport></item>";
    QByteArray two = plain;
    two.replace(three, "<streams>" + item + item + "</streams>");
    EXPECT_FALSE(MessageTestKit::fromXml(two, res));
    QByteArray four = plain;
    four.replace(three, "<streams>" + item + item + item + item + "</streams>");
    EXPECT_FALSE(MessageTestKit::fromXml(four, res));
}

TEST_F(OnvifMessages, WrittenFormsPassXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QList<QByteArray> texts;
    QJsonObject all;
    for (const TypedRow& row : kTyped) {
        auto cmd = create(row.name);
        for (bool fill : { false, true }) {
            if (fill)
                row.fill(cmd.get());
            for (bool qualified : { false, true }) {
                texts << xmlText([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
                texts << xmlText([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
            }
        }
        all.insert(QString(row.name) + "Req", cmd->requestToJson());
        all.insert(QString(row.name) + "Res", cmd->responseToJson());
    }
    ASSERT_EQ(texts.size(), 24 * 8);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(all, "."), QJsonValue(all));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".OnvifGetVideoChannelDataRes.videoSource.streams | length"),
        QJsonValue(3));
    EXPECT_EQ(MessageTestKit::jqValue(all, ".OnvifStartPlaybackReq.options.rateControl"), QJsonValue(false));
}
