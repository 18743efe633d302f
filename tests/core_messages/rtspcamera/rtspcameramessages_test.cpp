#include "rtspcamera/qrtspcameramessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

namespace {

using MessageTestKit::LeBytes;

QRtspCameraConfig sampleConfig()
{
    QRtspCameraConfig c;
    c.address = QStringLiteral("cam");
    c.login = QStringLiteral("admin");
    c.password = QStringLiteral("p\u00e4ss");
    c.stream1 = { QStringLiteral("/live"), 554, 1 };
    c.stream2 = { QStringLiteral("rtsp://cam/sub"), -1, 3 };
    c.stream3 = { QString(), 0, 2 };
    c.enabled = true;
    c.checkVisibility = false;
    c.debugTrace = true;
    c.keepAlive = 2;
    c.keepAliveCmd = -1;
    c.videoDumpFile = QStringLiteral("dump.h264");
    return c;
}

LeBytes configBytes(const QRtspCameraConfig& c)
{
    LeBytes b;
    b.str(c.address).str(c.login).str(c.password);
    for (const QRtspStreamConfig* s : { &c.stream1, &c.stream2, &c.stream3 })
        b.str(s->uri).i32(s->port).i32(s->transport);
    b.flag(c.enabled).flag(c.checkVisibility).flag(c.debugTrace).i32(c.keepAlive).i32(c.keepAliveCmd).str(c.videoDumpFile);
    return b;
}

} // namespace

TEST(RtspCameraMessagesRegistration, ThreeCommandsInOrderAndOnceOnly)
{
    MessageTestKit::RecordingManager manager;
    registerRtspCameraMessages(&manager);
    const std::pair<const char*, const char*> rows[] = {
        { "RtspAddCamera", "{BEF411C1-21C3-487B-98F0-C7ACACA28436}" },
        { "RtspSetConfig", "{FDCCCBE7-024B-44D7-9F96-DF1AD70ACBB2}" },
        { "RtspGetConfig", "{6F0D1227-1949-471F-A17E-31E5A8EB7364}" },
    };
    ASSERT_EQ(manager.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].first);
        EXPECT_EQ(manager.entries[i].name, rows[i].first);
        EXPECT_EQ(manager.entries[i].iid, QGuid(rows[i].second));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), rows[i].first);
        EXPECT_TRUE(object->isCommand());
    }

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerRtspCameraMessages(&real);
    registerRtspCameraMessages(&real);
    EXPECT_EQ(real.names().size(), 3);
    IfRtspAddCamera* add = nullptr;
    ASSERT_TRUE(real.create(&add));
    EXPECT_FALSE(add->req().config.enabled);
    add->release();
    IfMsgBase* byName = nullptr;
    ASSERT_TRUE(real.create("RtspGetConfig", &byName));
    byName->release();
    real.exit();
}

TEST(RtspCameraMessages, BinarySizesBytesAndCuts)
{
    QRtspCameraConfig cam;
    cam.address = QStringLiteral("cam");
    EXPECT_EQ(binSize(QRtspCameraConfig()), 63);
    EXPECT_EQ(QBinIoWriter::toBytes(QRtspCameraConfig()), QByteArray(63, '\0'));
    EXPECT_EQ(binSize(cam), 69);
    const QRtspCameraConfig sample = sampleConfig();
    EXPECT_EQ(QBinIoWriter::toBytes(sample).toHex(), configBytes(sample).bytes().toHex());
    EXPECT_EQ(binSize(QRtspAddCameraRes { QStringLiteral("rtspcamera.3") }), 4 + 2 * 12);
    EXPECT_EQ(binSize(QRtspGetConfigReq()), 0);
    EXPECT_EQ(binSize(QRtspSetConfigRes()), 0);

    // Each record reads back what it wrote, both values of every flag included.
    for (bool flag : { false, true }) {
        QRtspSetConfigReq set;
        set.config = sample;
        set.config.enabled = set.config.checkVisibility = set.config.debugTrace = flag;
        QRtspSetConfigReq back;
        ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(set), back));
        EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(set));
    }
    // Any non-zero byte is true.
    QByteArray two = QBinIoWriter::toBytes(QRtspCameraConfig());
    two[48] = '\x02'; // enabled, after three counts and three streams
    QRtspCameraConfig twoBack;
    ASSERT_TRUE(MessageTestKit::fromBinary(two, twoBack));
    EXPECT_TRUE(twoBack.enabled);

    // Through the command: an empty body is the default configuration; a body ending inside the
    // login is refused; one ending between fields keeps the rest at defaults.
    FakeApp app;
    QIoManager registry;
    registry.init(&app);
    registerRtspCameraMessages(&registry);
    const auto fresh = [&] {
        IfRtspAddCamera* raw = nullptr;
        EXPECT_TRUE(registry.create(&raw));
        return QIfPtr<IfRtspAddCamera>::adopt(raw);
    };
    const QIfPtr<IfRtspAddCamera> empty = fresh();
    const QByteArray none;
    QBinIoReader emptyReader(none);
    ASSERT_TRUE(empty->readRequest(emptyReader));
    EXPECT_EQ(QBinIoWriter::toBytes(empty->req().config), QByteArray(63, '\0'));
    const QByteArray full = QBinIoWriter::toBytes(sample);
    const QByteArray cutInLogin = full.left(4 + 6 + 4 + 3);
    QBinIoReader insideLogin(cutInLogin);
    EXPECT_FALSE(fresh()->readRequest(insideLogin));
    const QByteArray cutAfterLogin = full.left(4 + 6 + 4 + 10);
    QBinIoReader afterLogin(cutAfterLogin);
    const QIfPtr<IfRtspAddCamera> partial = fresh();
    ASSERT_TRUE(partial->readRequest(afterLogin));
    EXPECT_EQ(partial->req().config.login, QStringLiteral("admin"));
    EXPECT_TRUE(partial->req().config.password.isEmpty());
    registry.exit();
}

TEST(RtspCameraMessages, JsonKeysTypesAndTruncation)
{
    const QJsonObject json = toJson(QRtspGetConfigRes { sampleConfig() });
    const QJsonObject config = json.value("config").toObject();
    EXPECT_EQ(config.keys(),
        (QStringList { "address", "checkVisibility", "debugTrace", "enabled", "keepAlive", "keepAliveCmd", "login",
            "password", "stream1", "stream2", "stream3", "videoDumpFile" }));
    EXPECT_EQ(config.value("stream1").toObject().keys(), (QStringList { "port", "transport", "uri" }));
    EXPECT_TRUE(config.value("enabled").isBool());
    EXPECT_EQ(QJsonDocument(toJson(QRtspGetConfigReq())).toJson(QJsonDocument::Compact), "{}");
    QRtspSetConfigRes anyValue;
    EXPECT_TRUE(fromJson(QJsonValue(7), anyValue));

    QRtspGetConfigRes back;
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(QRtspGetConfigRes { sampleConfig() }));

    QJsonObject numberFlag = config;
    numberFlag.insert("enabled", 1);
    QRtspCameraConfig read;
    EXPECT_FALSE(fromJson(numberFlag, read));

    QJsonObject fraction = config;
    QJsonObject stream = fraction.value("stream1").toObject();
    stream.insert("port", 554.9);
    fraction.insert("stream1", stream);
    ASSERT_TRUE(fromJson(fraction, read));
    EXPECT_EQ(read.stream1.port, 554);

    QJsonObject noDump = config;
    noDump.remove("videoDumpFile");
    QRtspCameraConfig partial;
    EXPECT_FALSE(fromJson(noDump, partial));
    // Everything before the missing key was filled.
    EXPECT_EQ(partial.address, QStringLiteral("cam"));
    EXPECT_EQ(partial.keepAliveCmd, -1);
    EXPECT_EQ(partial.stream2.transport, 3);
}

TEST(RtspCameraMessages, XmlOrderPrefixesAndNumbers)
{
    const QRtspAddCameraReq add { sampleConfig() };
    const QByteArray bare = MessageTestKit::toXml(add);
    const QByteArray qualified = MessageTestKit::toXml(add, true);
    EXPECT_TRUE(bare.startsWith("<RtspAddCameraReq><config><address>cam</address><login>admin</login>"));
    EXPECT_TRUE(bare.contains("<stream1><uri>/live</uri><port>554</port><transport>1</transport></stream1>"));
    EXPECT_TRUE(bare.contains("<enabled>true</enabled><checkVisibility>false</checkVisibility>"));
    EXPECT_TRUE(qualified.contains("<rtsp_messages:config>"));
    const int base = qualified.indexOf("xmlns:base="), common = qualified.indexOf("xmlns:common="),
              own = qualified.indexOf("xmlns:rtsp_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < own);
    EXPECT_EQ(qualified.count("xmlns:"), 3);
    for (const QByteArray& text : { bare, qualified }) {
        QRtspAddCameraReq back;
        ASSERT_TRUE(MessageTestKit::fromXml(text, back));
        EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(add));
    }

    QByteArray swapped = bare;
    const int s1 = swapped.indexOf("<stream1>"), e1 = swapped.indexOf("</stream1>") + 10;
    const QByteArray first = swapped.mid(s1, e1 - s1);
    swapped.remove(s1, e1 - s1);
    const int e2 = swapped.indexOf("</stream2>") + 10;
    swapped.insert(e2, first);
    QRtspAddCameraReq read;
    EXPECT_FALSE(MessageTestKit::fromXml(swapped, read));

    QByteArray notNumber = bare;
    notNumber.replace("<keepAlive>2</keepAlive>", "<keepAlive>x</keepAlive>");
    ASSERT_TRUE(MessageTestKit::fromXml(notNumber, read));
    EXPECT_EQ(read.config.keepAlive, 0);
    QByteArray yes = bare;
    yes.replace("<enabled>true</enabled>", "<enabled>1</enabled>");
    ASSERT_TRUE(MessageTestKit::fromXml(yes, read));
    EXPECT_FALSE(read.config.enabled);
    QByteArray extra = bare;
    extra.replace("</config>", "<more/></config>");
    EXPECT_FALSE(MessageTestKit::fromXml(extra, read));
    EXPECT_EQ(MessageTestKit::toXml(QRtspGetConfigReq()), QByteArray("<RtspGetConfigReq/>"));
}

TEST(RtspCameraMessages, WrittenFormsPassXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QList<QByteArray> xml;
    for (bool qualified : { false, true })
        xml << MessageTestKit::toXml(QRtspAddCameraReq { sampleConfig() }, qualified)
            << MessageTestKit::toXml(QRtspAddCameraRes { QStringLiteral("rtspcamera.1") }, qualified)
            << MessageTestKit::toXml(QRtspGetConfigReq(), qualified)
            << MessageTestKit::toXml(QRtspGetConfigRes(), qualified)
            << MessageTestKit::toXml(QRtspSetConfigRes(), qualified);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(xml);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    const QJsonObject json = toJson(QRtspSetConfigReq { sampleConfig() });
    EXPECT_EQ(MessageTestKit::jqValue(json, "."), QJsonValue(json));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".config.stream2.transport"), QJsonValue(3));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".config.enabled | type"), QJsonValue(QStringLiteral("boolean")));
}
