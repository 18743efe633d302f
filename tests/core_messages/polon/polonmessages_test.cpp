// The Polon family: all seven commands by identifier and name with their categories and empty
// defaults in every form, the maps' key order and repeated keys in all three forms, cut payloads,
// the XML and JSON readers' checks, the qualified names, and xmllint and jq over every body.

#include "polon/qpolonmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

using MessageTestKit::fromXml;
using MessageTestKit::LeBytes;
using MessageTestKit::toXml;

class PolonMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerPolonMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    QIfPtr<IfCmd> byName(const char* name)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfCmd>::adopt(dynamic_cast<IfCmd*>(out));
    }
    FakeApp m_app;
    QIoManager m_manager;
};

QPolonGetModulesRes modules()
{
    QPolonGetModulesRes r;
    r.modules4000.insert(QStringLiteral("k2"), QPolonModule4000 { QStringLiteral("Hall"), 2 });
    r.modules4000.insert(QStringLiteral("k1"), QPolonModule4000 { QString(), 0 });
    r.modules6000.insert(QStringLiteral("k9"), QPolonModule6000 { QStringLiteral("Plant <&>"), "10.1.1.9", 502 });
    return r;
}

QByteArray binOf(IfCmd* cmd, bool request)
{
    QByteArray bytes(int(request ? cmd->requestSize() : cmd->responseSize()), Qt::Uninitialized);
    QBinIoWriter w(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(request ? cmd->writeRequest(w) : cmd->writeResponse(w));
    return bytes;
}

QByteArray xmlOf(IfCmd* cmd, bool request, bool qualified)
{
    return MessageTestKit::xmlOf(
        [cmd, request](QXmlIoWriter& w) { request ? cmd->writeRequestXml(w) : cmd->writeResponseXml(w); },
        qualified);
}

} // namespace

TEST_F(PolonMessages, EveryCommandByIdentifierAndNameWithItsCategoryAndDefaults)
{
    MessageTestKit::RecordingManager recording;
    registerPolonMessages(&recording);
    const struct
    {
        const char* name;
        const char* iid;
        const char* wire;
        int category;
        qint64 requestSize;
        qint64 responseSize;
    } commands[] = {
        { "PolonSetModules", "{CB7A93F1-F9AF-48CA-8345-5CEC28E12137}", "F1937ACBAFF9CA4883455CEC28E12137", 1, 8, 0 },
        { "PolonGetModules", "{FC1301D4-0BAA-4336-BA5B-92FF79055C80}", "D40113FCAA0B3643BA5B92FF79055C80", 0, 0, 8 },
        { "PolonSetConfiguration", "{D5D8C864-789B-4D31-A840-5CB8D6E45254}", "64C8D8D59B78314DA8405CB8D6E45254", 1, 8,
            0 },
        { "PolonGetConfiguration", "{EA82EF11-2B30-4B9C-9D94-185EE2F2CE32}", "11EF82EA302B9C4B9D94185EE2F2CE32", 0, 0,
            8 },
        { "PolonGetConnectionStates", "{248653A6-8588-444D-9CE1-937E22CD27C9}", "A653862488854D449CE1937E22CD27C9", 0,
            0, 8 },
        { "PolonGetConnectionState", "{624FC597-A2DE-4FBC-90EB-FB2AAF571C8A}", "97C54F62DEA2BC4F90EBFB2AAF571C8A", 0,
            0, 1 },
        { "PolonSetControlPanelState", "{9A551837-6549-43CB-8377-EDDE0A592853}", "3718559A4965CB438377EDDE0A592853",
            0, 2, 0 },
    };
    ASSERT_EQ(recording.entries.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const auto& c = commands[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recording.entries[i].name, c.name) << "registration order";
        EXPECT_EQ(recording.entries[i].iid.toBytes(), QByteArray::fromHex(c.wire));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(c.iid), &byId));
        EXPECT_STREQ(byId->name(), c.name);
        byId->release();
        QIfPtr<IfCmd> cmd = byName(c.name);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->auditFlags(), c.category);
        EXPECT_EQ(cmd->requestSize(), c.requestSize);
        EXPECT_EQ(cmd->responseSize(), c.responseSize);
        QIfPtr<IfCmd> back = byName(c.name);
        for (bool request : { true, false }) {
            const QByteArray bytes = binOf(cmd.get(), request);
            QBinIoReader reader(bytes);
            EXPECT_TRUE(request ? back->readRequest(reader) : back->readResponse(reader));
            const QByteArray nothing;
            QBinIoReader empty(nothing);
            EXPECT_TRUE(request ? back->readRequest(empty) : back->readResponse(empty));
            const QJsonValue json = request ? cmd->requestToJson() : cmd->responseToJson();
            EXPECT_TRUE(request ? back->requestFromJson(json) : back->responseFromJson(json));
            for (bool qualified : { false, true }) {
                const QByteArray xml = xmlOf(cmd.get(), request, qualified);
                QXmlStreamReader s(xml);
                QXmlIoReader r(&s);
                EXPECT_TRUE(request ? back->readRequestXml(r) : back->readResponseXml(r)) << xml.constData();
                EXPECT_TRUE(xml.contains(QByteArray(c.name) + (request ? "Req" : "Res"))) << xml.constData();
            }
        }
    }
    // Empty records: zero bytes, {}, a root without children; any JSON value reads.
    EXPECT_EQ(binSize(QPolonGetModulesReq()), 0);
    EXPECT_EQ(toJson(QPolonSetModulesRes()), QJsonObject());
    EXPECT_EQ(toXml(QPolonGetConfigurationReq()), "<PolonGetConfigurationReq/>");
    QPolonGetConnectionStateReq any;
    EXPECT_TRUE(fromJson(QJsonValue("text"), any));
    QPolonSetControlPanelStateRes emptyRes;
    EXPECT_TRUE(fromXml("<PolonSetControlPanelStateRes><x>1</x></PolonSetControlPanelStateRes>", emptyRes));
    // A second registration changes nothing.
    registerPolonMessages(&m_manager);
    EXPECT_EQ(m_manager.names().count("PolonGetModules"), 1);
    EXPECT_TRUE(byName("PolonSetModules"));
}

TEST_F(PolonMessages, MapsComeInKeyOrderAndRepeatedKeysKeepTheLaterValue)
{
    EXPECT_EQ(QBinIoWriter::toBytes(QPolonGetModulesRes()), LeBytes().i32(0).i32(0).b) << "eight bytes";
    QPolonGetConnectionStatesRes states;
    states.states4000.insert(7, true);
    states.states4000.insert(2, false);
    states.states4000.insert(5, true);
    states.states6000.insert(QStringLiteral("b"), true);
    states.states6000.insert(QStringLiteral("B"), false);
    states.states6000.insert(QStringLiteral("a"), true);
    const QByteArray bin = QBinIoWriter::toBytes(states);
    EXPECT_EQ(bin,
        LeBytes().i32(3).i32(2).flag(false).i32(5).flag(true).i32(7).flag(true).i32(3).str("B").flag(false)
            .str("a").flag(true).str("b").flag(true).b);
    EXPECT_EQ(binSize(states), 8 + 5 * 3 + 3 * (5 + 2));
    const QJsonObject json = toJson(states);
    EXPECT_EQ(json["states4000"].toArray(),
        (QJsonArray { QJsonArray { 2, false }, QJsonArray { 5, true }, QJsonArray { 7, true } }));
    EXPECT_EQ(json["states6000"].toArray().at(0).toArray().at(0).toString(), "B");
    const QByteArray xml = toXml(states);
    EXPECT_LT(xml.indexOf("<key>2</key>"), xml.indexOf("<key>5</key>"));
    EXPECT_LT(xml.indexOf("<key>B</key>"), xml.indexOf("<key>a</key>"));
    EXPECT_LT(xml.indexOf("<key>a</key>"), xml.indexOf("<key>b</key>"));

    // The same key twice: one entry with the later value, in every form.
    QPolonGetConnectionStatesRes twice;
    ASSERT_TRUE(MessageTestKit::fromBinary(
        LeBytes().i32(2).i32(4).flag(true).i32(4).flag(false).i32(2).str("x").flag(false).str("x").flag(true).b,
        twice));
    EXPECT_EQ(twice.states4000, (QMap<qint32, bool> { { 4, false } }));
    EXPECT_EQ(twice.states6000, (QMap<QString, bool> { { "x", true } }));
    twice = QPolonGetConnectionStatesRes();
    ASSERT_TRUE(fromJson(QJsonObject { { "states4000", QJsonArray { QJsonArray { 4, true }, QJsonArray { 4, false } } },
                             { "states6000", QJsonArray { QJsonArray { "x", false }, QJsonArray { "x", true } } } },
        twice));
    EXPECT_EQ(twice.states4000, (QMap<qint32, bool> { { 4, false } }));
    EXPECT_EQ(twice.states6000, (QMap<QString, bool> { { "x", true } }));
    QPolonGetModulesRes m;
    ASSERT_TRUE(fromXml("<PolonGetModulesRes><modules4000><item><key>k</key><value><name>a</name><serialPort>1"
                        "</serialPort></value></item><item><key>k</key><value><name>b</name><serialPort>2</serialPort>"
                        "</value></item></modules4000><modules6000/></PolonGetModulesRes>",
        m));
    ASSERT_EQ(m.modules4000.size(), 1);
    EXPECT_EQ(m.modules4000["k"].name, "b");
    EXPECT_EQ(m.modules4000["k"].serialPort, 2);

    // Round trips of a filled answer, and its size.
    const QPolonGetModulesRes full = modules();
    EXPECT_EQ(binSize(full), 8 + (12 + 2 * (2 + 4)) + (12 + 2 * (2 + 0)) + (16 + 2 * (2 + 9 + 8)));
    QPolonGetModulesRes b, j;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(full), b));
    EXPECT_EQ(toJson(b), toJson(full));
    ASSERT_TRUE(fromJson(toJson(full), j));
    EXPECT_EQ(toJson(j), toJson(full));
    for (bool qualified : { false, true }) {
        QPolonGetModulesRes x;
        ASSERT_TRUE(fromXml(toXml(full, qualified), x)) << toXml(full, qualified).constData();
        EXPECT_EQ(toJson(x), toJson(full));
    }
    QPolonSetModulesReq set;
    set.modules4000 << QPolonModule4000 { "n", 3 };
    set.modules6000 << QPolonModule6000 { "m", "h", 9 };
    EXPECT_EQ(QBinIoWriter::toBytes(set), LeBytes().i32(1).str("n").i32(3).i32(1).str("m").str("h").i32(9).b);
    EXPECT_EQ(binSize(set), 8 + (8 + 2) + (12 + 2 * 2));
}

TEST_F(PolonMessages, CutPayloadsAndTheReadersChecks)
{
    QPolonGetConfigurationRes cfg;
    cfg.name = QStringLiteral("kept");
    ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().str("<setup/>").b, cfg)) << "ends after the configuration";
    EXPECT_EQ(cfg.configuration, "<setup/>");
    EXPECT_EQ(cfg.name, "kept");
    EXPECT_FALSE(MessageTestKit::fromBinary(LeBytes().i32(8).b + QByteArray(5, 'a'), cfg)) << "cut in the string";

    const QJsonObject module { { "name", "p" }, { "serialPort", 3.9 } };
    QPolonSetModulesReq req;
    ASSERT_TRUE(fromJson(QJsonObject { { "modules4000", QJsonArray { module } }, { "modules6000", QJsonArray() } }, req));
    EXPECT_EQ(req.modules4000.value(0).serialPort, 3);
    QJsonObject stringPort = module;
    stringPort["serialPort"] = "3";
    EXPECT_FALSE(fromJson(QJsonObject { { "modules4000", QJsonArray { stringPort } }, { "modules6000", QJsonArray() } },
        req));
    QPolonGetModulesRes res;
    const QJsonObject value { { "name", "p" }, { "serialPort", 1 } };
    EXPECT_FALSE(fromJson(QJsonObject { { "modules4000", QJsonArray { QJsonArray { "k", value, 1 } } },
                              { "modules6000", QJsonArray() } },
        res))
        << "three members";
    EXPECT_FALSE(fromJson(QJsonObject { { "modules4000", QJsonArray { QJsonArray { 5, value } } },
                              { "modules6000", QJsonArray() } },
        res))
        << "a number as module key";
    QPolonGetConnectionStatesRes states;
    EXPECT_FALSE(fromJson(QJsonObject { { "states4000", QJsonArray { QJsonArray { "4", true } } },
                              { "states6000", QJsonArray() } },
        states))
        << "a string as serial port";
    EXPECT_FALSE(fromJson(QJsonObject { { "states4000", QJsonArray() } }, states)) << "no states6000";

    QPolonSetControlPanelStateReq flags;
    for (const char* text : { "TRUE", "1" }) {
        flags.confirmAlarms = true;
        const QByteArray doc = QByteArray("<PolonSetControlPanelStateReq><confirmAlarms>") + text
            + "</confirmAlarms><clearAlarms>true</clearAlarms></PolonSetControlPanelStateReq>";
        ASSERT_TRUE(fromXml(doc, flags));
        EXPECT_FALSE(flags.confirmAlarms) << text;
        EXPECT_TRUE(flags.clearAlarms);
    }
    QPolonSetModulesReq xreq;
    ASSERT_TRUE(fromXml("<PolonSetModulesReq><modules4000><item><name>a</name><serialPort>COM3</serialPort>"
                        "<extra>x</extra><more><deep/></more></item></modules4000><modules6000/></PolonSetModulesReq>",
        xreq));
    ASSERT_EQ(xreq.modules4000.size(), 1);
    EXPECT_EQ(xreq.modules4000[0].serialPort, 0) << "COM3 is no number";
    EXPECT_FALSE(fromXml("<PolonSetModulesReq><modules4000><panel><name>a</name><serialPort>1</serialPort></panel>"
                         "</modules4000><modules6000/></PolonSetModulesReq>",
        xreq))
        << "a foreign element in the container";
    EXPECT_FALSE(fromXml("<PolonSetModulesReq><modules6000/><modules4000/></PolonSetModulesReq>", xreq))
        << "containers out of order";

    // Qualified names: prefixed items and values' fields, bare key and value.
    const QByteArray q = toXml(modules(), true);
    EXPECT_TRUE(q.contains("<polon_messages:PolonGetModulesRes")) << q.constData();
    EXPECT_TRUE(q.contains("<polon_messages:item><key>k1</key><value><polon_messages:name>")) << q.constData();
    const int base = q.indexOf("xmlns:base="), common = q.indexOf("xmlns:common="), own = q.indexOf("xmlns:polon_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < own) << q.constData();
    EXPECT_TRUE(q.contains("/wsdl/polon_messages\"")) << q.constData();
}

TEST(PolonMessagesTools, XmllintAndJqReadTheBodies)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")) || !QFile::exists(QStringLiteral("/usr/bin/jq")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq is missing";
    QPolonGetConnectionStatesRes states;
    states.states4000.insert(1, true);
    states.states6000.insert(QStringLiteral("10.0.0.1"), false);
    QPolonSetModulesReq set;
    set.modules4000 << QPolonModule4000 { "n&", 3 };
    set.modules6000 << QPolonModule6000 { "<m>", "h", 9 };
    QPolonSetConfigurationReq cfg { QStringLiteral("<setup><system/></setup>"), QStringLiteral("Panel") };
    QList<QByteArray> texts;
    for (bool qualified : { false, true })
        texts << toXml(modules(), qualified) << toXml(states, qualified) << toXml(set, qualified)
              << toXml(cfg, qualified) << toXml(QPolonSetControlPanelStateReq { true, false }, qualified)
              << toXml(QPolonGetConnectionStateRes { true }, qualified) << toXml(QPolonGetModulesReq(), qualified);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(modules()), QStringLiteral(".modules6000[0][1].port")).toInt(), 502);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(states), QStringLiteral(".states4000[0][0]")).toInt(), 1);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(cfg), QStringLiteral(".configuration")).toString(), cfg.configuration);
}
