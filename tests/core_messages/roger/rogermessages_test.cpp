// The Roger family: registration order, the defaults and their binary form, payloads cut at and
// inside a field, the JSON reader's key and type checks, the qualified XML root, and xmllint and jq
// over every body.

#include "roger/qrogermessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

namespace {

using MessageTestKit::fromXml;
using MessageTestKit::LeBytes;
using MessageTestKit::toXml;

class RogerMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerRogerMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    FakeApp m_app;
    QIoManager m_manager;
};

QRogerSetIntegrationConfigReq sample()
{
    QRogerSetIntegrationConfigReq r;
    r.info.address = QStringLiteral("racs.example");
    r.info.port = 9001;
    r.info.login = QString::fromUtf8("Op\xc3\xa9rateur <&>");
    r.info.password = QStringLiteral("s3cret\"'");
    r.trace = true;
    return r;
}

} // namespace

TEST_F(RogerMessages, SetThenGetByIdentifierAndNameWithTheirCategories)
{
    MessageTestKit::RecordingManager recording;
    registerRogerMessages(&recording);
    ASSERT_EQ(recording.entries.size(), 2u);
    EXPECT_EQ(recording.entries[0].name, "RogerSetIntegrationConfig");
    EXPECT_EQ(recording.entries[0].iid, QGuid("{85725DA1-BD09-4C7D-B4CC-B9F2456C5359}"));
    EXPECT_EQ(recording.entries[1].name, "RogerGetIntegrationConfig");
    EXPECT_EQ(recording.entries[1].iid, QGuid("{808B2697-28EA-4041-8093-BDFC8BE26985}"));
    // The identifier's bytes as the command protocol carries them.
    const QByteArray wire = QByteArray::fromHex("97268B80EA2841408093BDFC8BE26985");
    EXPECT_EQ(recording.entries[1].iid.toBytes(), wire);

    const struct
    {
        const char* name;
        const char* iid;
        int category;
    } types[] = { { "RogerGetIntegrationConfig", "{808B2697-28EA-4041-8093-BDFC8BE26985}", 0 },
        { "RogerSetIntegrationConfig", "{85725DA1-BD09-4C7D-B4CC-B9F2456C5359}", 1 } };
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(t.iid), &byId));
        EXPECT_STREQ(byId->name(), t.name);
        byId->release();
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(m_manager.create(t.name, &byName));
        auto* cmd = dynamic_cast<IfCmd*>(byName);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->auditFlags(), t.category);
        byName->release();
    }
}

TEST_F(RogerMessages, DefaultsTheirFortyFiveBytesAndCutPayloads)
{
    QIfPtr<IfRogerSetIntegrationConfig> set = make<IfRogerSetIntegrationConfig>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->req().info.address, "127.0.0.1");
    EXPECT_EQ(set->req().info.port, 8892);
    EXPECT_EQ(set->req().info.login, "Admin");
    EXPECT_EQ(set->req().info.password, "");
    EXPECT_FALSE(set->req().trace);
    const QByteArray defaults = QBinIoWriter::toBytes(set->req());
    EXPECT_EQ(defaults.size(), 17 + 2 * (9 + 5 + 0));
    EXPECT_EQ(binSize(set->req()), 45);
    EXPECT_EQ(defaults,
        LeBytes().str("127.0.0.1").i32(8892).str("Admin").str("").flag(false).b);
    EXPECT_EQ(QBinIoWriter::toBytes(QRogerGetIntegrationConfigReq()).size(), 0);
    EXPECT_EQ(QBinIoWriter::toBytes(QRogerSetIntegrationConfigRes()).size(), 0);

    const struct
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        QString address;
        int port;
        QString password;
        bool trace;
    } cases[] = {
        { "nothing: the defaults", QByteArray(), true, "127.0.0.1", 8892, "", false },
        { "ends after the password: trace false", LeBytes().str("h").i32(1).str("u").str("pw").b, true, "h", 1,
            "pw", false },
        { "whole", LeBytes().str("h").i32(65535).str("u").str("pw").flag(true).b, true, "h", 65535, "pw", true },
        { "two bytes into the port", LeBytes().str("h").b + QByteArray(2, '\x01'), false, "", 0, "", false },
        { "inside the login's units", LeBytes().str("h").i32(7).i32(3).b + QByteArray(2, 'a'), false, "", 0, "",
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QIfPtr<IfRogerSetIntegrationConfig> cmd = make<IfRogerSetIntegrationConfig>();
        QBinIoReader reader(c.bytes);
        ASSERT_EQ(cmd->readRequest(reader), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(cmd->req().info.address, c.address);
        EXPECT_EQ(cmd->req().info.port, c.port);
        EXPECT_EQ(cmd->req().info.password, c.password);
        EXPECT_EQ(cmd->req().trace, c.trace);
    }
}

TEST_F(RogerMessages, EncodingsRoundTripAndTheJsonReaderChecksEachField)
{
    const QRogerSetIntegrationConfigReq in = sample();
    QRogerSetIntegrationConfigReq bin;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(in), bin));
    EXPECT_EQ(toJson(bin), toJson(in));
    for (bool qualified : { false, true }) {
        QRogerSetIntegrationConfigReq x;
        ASSERT_TRUE(fromXml(toXml(in, qualified), x)) << toXml(in, qualified).constData();
        EXPECT_EQ(toJson(x), toJson(in));
    }
    QRogerGetIntegrationConfigRes res;
    res.info = in.info;
    res.trace = true;
    QRogerGetIntegrationConfigRes resBack;
    ASSERT_TRUE(fromXml(toXml(res, true), resBack));
    EXPECT_EQ(toJson(resBack), toJson(res));

    const QJsonObject json = toJson(in);
    EXPECT_EQ(json.keys(), QStringList({ "info", "trace" }));
    EXPECT_EQ(json["info"].toObject().keys(), QStringList({ "address", "login", "password", "port" }));
    // Any key order reads: the object is built anew in reverse.
    QJsonObject reversed { { "trace", true },
        { "info",
            QJsonObject { { "password", in.info.password }, { "port", 9001 }, { "login", in.info.login },
                { "address", in.info.address } } } };
    QRogerSetIntegrationConfigReq ordered;
    ASSERT_TRUE(fromJson(reversed, ordered));
    EXPECT_EQ(toJson(ordered), json);

    QJsonObject info = json["info"].toObject();
    info["port"] = "9001";
    QRogerSetIntegrationConfigReq back;
    EXPECT_FALSE(fromJson(QJsonObject { { "info", info }, { "trace", true } }, back)) << "port as a string";
    EXPECT_FALSE(fromJson(QJsonObject { { "info", json["info"] } }, back)) << "no trace";
    EXPECT_FALSE(fromJson(QJsonObject { { "info", json["info"] }, { "trace", 1 } }, back)) << "trace a number";
    info = json["info"].toObject();
    info.remove("login");
    EXPECT_FALSE(fromJson(QJsonObject { { "info", info }, { "trace", false } }, back)) << "no login";
    info = json["info"].toObject();
    info["port"] = 80.9;
    ASSERT_TRUE(fromJson(QJsonObject { { "info", info }, { "trace", false } }, back));
    EXPECT_EQ(back.info.port, 80);
    QRogerGetIntegrationConfigReq empty;
    EXPECT_TRUE(fromJson(QJsonValue(42), empty)) << "an empty record takes any value";
}

TEST_F(RogerMessages, QualifiedXmlRootsAndOrder)
{
    const QByteArray get = toXml(QRogerGetIntegrationConfigReq(), true);
    EXPECT_TRUE(get.contains("<roger_messages:RogerGetIntegrationConfigReq")) << get.constData();
    for (const char* ns : { "xmlns:base=", "xmlns:common=", "xmlns:roger_messages=" })
        EXPECT_TRUE(get.contains(ns)) << ns << " in " << get.constData();
    EXPECT_TRUE(get.contains("/wsdl/roger_messages\"")) << get.constData();

    const QByteArray plain = toXml(sample(), false);
    EXPECT_FALSE(plain.contains("xmlns")) << plain.constData();
    const int info = plain.indexOf("<info>");
    const int trace = plain.indexOf("<trace>true</trace>");
    EXPECT_GT(plain.indexOf("<port>9001</port>"), info);
    EXPECT_GT(trace, plain.indexOf("</info>")) << plain.constData();

    QRogerSetIntegrationConfigReq other;
    EXPECT_FALSE(fromXml("<RogerGetIntegrationConfigRes><info/></RogerGetIntegrationConfigRes>", other))
        << "another root";
    QRogerSetIntegrationConfigReq swapped;
    EXPECT_FALSE(fromXml("<RogerSetIntegrationConfigReq><trace>true</trace><info><address>a</address><port>1</port>"
                         "<login>b</login><password>c</password></info></RogerSetIntegrationConfigReq>",
        swapped))
        << "children out of order";
}

TEST(RogerMessagesTools, XmllintAndJqReadTheBodies)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")) || !QFile::exists(QStringLiteral("/usr/bin/jq")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq is missing";
    QList<QByteArray> texts;
    QRogerGetIntegrationConfigRes res;
    res.info = sample().info;
    for (bool qualified : { false, true })
        texts << toXml(QRogerGetIntegrationConfigReq(), qualified) << toXml(res, qualified)
              << toXml(sample(), qualified) << toXml(QRogerSetIntegrationConfigRes(), qualified);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(sample()), QStringLiteral(".info.port")).toInt(), 9001);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(sample()), QStringLiteral(".trace")).toBool(), true);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QRogerSetIntegrationConfigRes()), QStringLiteral("keys")),
        QJsonValue(QJsonArray()));
}
