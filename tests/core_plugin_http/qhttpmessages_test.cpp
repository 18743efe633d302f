#include "http/qhttpmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace {

using MessageTestKit::LeBytes;

QHttpConfigData sampleConfig()
{
    QHttpConfigData c;
    c.interfaceAddr = QString::fromUtf8("10.0.0.\xc3\xa9");
    c.port = -3;
    c.isEnabled = true;
    c.api = false;
    c.www = true;
    c.https = true;
    return c;
}

bool sameConfig(const QHttpConfigData& a, const QHttpConfigData& b)
{
    return a.interfaceAddr == b.interfaceAddr && a.port == b.port && a.isEnabled == b.isEnabled
        && a.api == b.api && a.www == b.www && a.https == b.https;
}

template <class T> QByteArray binaryOf(const T& record)
{
    QBinIoWriter writer(binSize(record));
    writer.write(record);
    return writer.bytes();
}

} // namespace

TEST(HttpMessages, registeredInOrderWithTheirIdentifiers)
{
    MessageTestKit::RecordingManager manager;
    registerHttpMessages(&manager);
    registerHttpMessages(nullptr);
    ASSERT_EQ(manager.entries.size(), 2u);
    EXPECT_EQ(manager.entries[0].name, "HttpGetConfiguration");
    EXPECT_EQ(manager.entries[0].iid, QGuid("{245F440A-F58D-4E50-A896-9A094EE66894}"));
    EXPECT_EQ(manager.entries[1].name, "HttpSetConfiguration");
    EXPECT_EQ(manager.entries[1].iid, QGuid("{2F377B3A-200A-4497-8C3E-92017A2B732C}"));

    FakeApp app;
    QIoManager registry;
    registry.init(&app);
    registerHttpMessages(&registry);
    for (const char* name : { "HttpGetConfiguration", "HttpSetConfiguration" }) {
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(registry.create(name, &byName)) << name;
        auto held = QIfPtr<IfMsgBase>::adopt(byName);
        EXPECT_STREQ(held->name(), name);
        EXPECT_TRUE(held->isCommand());
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(registry.create(*held->interfaceId(), &byId));
        QIfPtr<IfMsgBase>::adopt(byId);
    }
    IfHttpSetConfiguration* set = nullptr;
    ASSERT_TRUE(registry.create(&set));
    auto command = QIfPtr<IfHttpSetConfiguration>::adopt(set);
    // A record made for a command: port 8080, every flag off.
    EXPECT_TRUE(sameConfig(command->req().configuration, QHttpConfigData()));
    EXPECT_EQ(command->req().configuration.port, 8080);
    EXPECT_FALSE(command->req().configuration.www);
    registry.exit();
}

TEST(HttpMessages, binaryLayout)
{
    const QHttpConfigData c = sampleConfig();
    const QByteArray expected
        = LeBytes().str(c.interfaceAddr).i32(-3).flag(true).flag(false).flag(true).flag(true);
    EXPECT_EQ(binSize(c), 12 + 2 * c.interfaceAddr.size());
    EXPECT_EQ(binaryOf(c), expected);

    QHttpGetConfigurationResponse res;
    res.configuration = c;
    res.state1 = "Listening on port 8080";
    res.state2 = "";
    EXPECT_EQ(binaryOf(res), LeBytes(expected).str(res.state1).str(res.state2).bytes());

    QHttpGetConfigurationResponse back;
    ASSERT_TRUE(MessageTestKit::fromBinary(binaryOf(res), back));
    EXPECT_TRUE(sameConfig(back.configuration, c));
    EXPECT_EQ(back.state1, res.state1);

    // Input that ends after a complete field keeps the rest at its defaults.
    QHttpConfigData shortRead;
    ASSERT_TRUE(MessageTestKit::fromBinary(LeBytes().str("a").i32(81).bytes(), shortRead));
    EXPECT_EQ(shortRead.interfaceAddr, "a");
    EXPECT_EQ(shortRead.port, 81);
    EXPECT_FALSE(shortRead.isEnabled);
    EXPECT_EQ(binSize(QHttpGetConfigurationRequest()), 0);
}

TEST(HttpMessages, xmlFormsAndRoundTrip)
{
    QHttpSetConfigurationRequest req;
    req.configuration = sampleConfig();
    QList<QByteArray> texts;
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified);
        const QByteArray xml = MessageTestKit::toXml(req, qualified);
        texts << xml;
        EXPECT_TRUE(xml.contains("HttpSetConfigurationRequest"));
        EXPECT_TRUE(xml.contains("configuration>"));
        for (const char* child : { "interfaceAddr", "port", "isEnabled", "api", "www", "https" })
            EXPECT_TRUE(xml.contains(QByteArray(child) + ">")) << child;
        if (qualified) {
            EXPECT_TRUE(xml.contains("http_messages:HttpSetConfigurationRequest"));
            EXPECT_TRUE(xml.contains("/wsdl/http_messages"));
        }
        QHttpSetConfigurationRequest back;
        ASSERT_TRUE(MessageTestKit::fromXml(xml, back)) << xml.constData();
        EXPECT_TRUE(sameConfig(back.configuration, req.configuration));
    }
    QHttpGetConfigurationResponse res;
    res.configuration = sampleConfig();
    res.state1 = "Listener: Cannot bind on port 80";
    res.state2 = "The address is protected <&>";
    const QByteArray xml = MessageTestKit::toXml(res);
    texts << xml;
    QHttpGetConfigurationResponse back;
    ASSERT_TRUE(MessageTestKit::fromXml(xml, back));
    EXPECT_EQ(back.state2, res.state2);
    texts << MessageTestKit::toXml(QHttpGetConfigurationRequest())
          << MessageTestKit::toXml(QHttpSetConfigurationResponse());

    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        return;
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}

TEST(HttpMessages, jsonForms)
{
    QHttpGetConfigurationResponse res;
    res.configuration = sampleConfig();
    res.state1 = "s1";
    res.state2 = "s2";
    const QJsonObject json = toJson(res);
    const QJsonObject config = json["configuration"].toObject();
    EXPECT_TRUE(config["port"].isDouble());
    EXPECT_EQ(config["port"].toInt(), -3);
    for (const char* flag : { "isEnabled", "api", "www", "https" })
        EXPECT_TRUE(config[flag].isBool()) << flag;
    EXPECT_EQ(config["interfaceAddr"].toString(), sampleConfig().interfaceAddr);
    EXPECT_EQ(json["state1"].toString(), "s1");

    QHttpGetConfigurationResponse back;
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_TRUE(sameConfig(back.configuration, res.configuration));
    EXPECT_EQ(back.state2, "s2");

    if (QStandardPaths::findExecutable("jq").isEmpty())
        return;
    const QJsonValue values
        = MessageTestKit::jqValue(json, "[.configuration.port, .configuration.https, .state2]");
    EXPECT_EQ(values, QJsonValue(QJsonArray { -3, true, "s2" }));
}
