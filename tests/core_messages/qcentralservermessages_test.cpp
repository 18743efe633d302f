#include "centralserver/qcentralservermessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

namespace {

using Bytes = MessageTestKit::LeBytes;

struct TypeRow
{
    const char* name;
    const char* iid;
};

const TypeRow kTypes[] = {
    { "CesConsoleGetLastEntries", "{8A6FC4CF-8C98-4EFB-B8C6-7C38BC8DD544}" },
    { "CesGetLogs", "{EFCF4EFE-3C5D-4345-B81E-E64C0C75B49C}" },
    { "CesGetConfiguration", "{37C67D85-0E04-4C2D-96E0-456751E12A12}" },
    { "CesSetConfiguration", "{A784C4D6-542D-47E3-AFE5-C784DC160090}" },
};

class CentralServerMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerCentralServerMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    QIfPtr<IfCmd> create(const char* name)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfCmd>::adopt(static_cast<IfCmd*>(out));
    }
    FakeApp m_app;
    QIoManager m_manager;
};

template <class T> QByteArray binaryOf(const T& record) { return QBinIoWriter::toBytes(record); }

} // namespace

TEST(CentralServerRegistration, FourCommandsInTableOrder)
{
    MessageTestKit::RecordingManager manager;
    registerCentralServerMessages(&manager);
    ASSERT_EQ(manager.entries.size(), std::size(kTypes));
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(manager.entries[i].name, kTypes[i].name);
        EXPECT_EQ(manager.entries[i].iid, QGuid(kTypes[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), kTypes[i].name);
        EXPECT_EQ(*object->interfaceId(), QGuid(kTypes[i].iid));
        EXPECT_TRUE(object->isCommand());
    }
}

TEST_F(CentralServerMessages, CreatedByNameAndIdButNotUnderTheRecordStems)
{
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto object = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*create(row.name)->interfaceId(), QGuid(row.iid));
    }
    // The query's class behind its registry name.
    IfMsgBase* query = nullptr;
    ASSERT_TRUE(m_manager.create("CesConsoleGetLastEntries", &query));
    auto held = QIfPtr<IfMsgBase>::adopt(query);
    EXPECT_NE(dynamic_cast<IfCesConsoleGetLastEntries*>(held.get()), nullptr);
    for (const char* stem : { "CesLastEntries", "CesLastEntriesReq", "CesLastEntriesRes", "CesGetLogsRes",
             "CesGetConfigurationReq", "CesConsoleGetLastEntriesReq" }) {
        IfMsgBase* none = nullptr;
        EXPECT_FALSE(m_manager.create(stem, &none)) << stem;
    }
    // A second registration keeps the four.
    registerCentralServerMessages(&m_manager);
    EXPECT_EQ(m_manager.names().size(), 4);
}

TEST_F(CentralServerMessages, LastEntriesBinaryFormAndItsShortPayloads)
{
    // A new query, as the command frame reads one.
    auto query = make<IfCesConsoleGetLastEntries>();
    {
        QBinIoReader empty { QByteArray() };
        ASSERT_TRUE(query->readRequest(empty));
        EXPECT_EQ(query->req().startLine, 0);
    }
    QCesLastEntriesRes none;
    none.currentLine = 7;
    EXPECT_EQ(binSize(none), 8);
    EXPECT_EQ(binaryOf(none), Bytes().i32(0).i32(7).bytes());

    QCesLastEntriesRes two;
    two.entries = QStringList { QStringLiteral("a\n"), QString::fromUtf8("\xc3\xa9t\xc3\xa9\r\n") };
    two.currentLine = 42;
    const QByteArray written
        = Bytes().i32(2).str("a\n").str(QString::fromUtf8("\xc3\xa9t\xc3\xa9\r\n")).i32(42);
    EXPECT_EQ(binSize(two), 4 + (4 + 2 * 2) + (4 + 2 * 5) + 4);
    EXPECT_EQ(binaryOf(two), written);

    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        int entries;
        int currentLine;
    };
    const QByteArray list = Bytes().i32(1).str("x\n").bytes();
    const Case cases[] = {
        { "whole", written, true, 2, 42 },
        { "ends after the list", list, true, 1, 0 },
        { "one byte of the counter", list + QByteArray(1, '\x01'), false, -1, -1 },
        { "three bytes of the counter", list + QByteArray(3, '\x01'), false, -1, -1 },
        { "cut inside an entry", written.left(10), false, -1, -1 },
        { "empty", QByteArray(), true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCesLastEntriesRes read;
        read.currentLine = 99;
        read.entries << QStringLiteral("old");
        read.clear();
        EXPECT_EQ(read.currentLine, 0);
        EXPECT_TRUE(read.entries.isEmpty());
        EXPECT_EQ(MessageTestKit::fromBinary(c.bytes, read), c.ok);
        if (c.ok) {
            EXPECT_EQ(read.entries.size(), c.entries);
            EXPECT_EQ(read.currentLine, c.currentLine);
        }
    }
}

TEST_F(CentralServerMessages, LogsTravelAsHexInXmlAndBase64InJson)
{
    QCesGetLogsRes logs;
    logs.logs = { QByteArray("\x00\x00\x00\x02x\x9c", 6), QByteArray("\xff\x10", 2) };
    EXPECT_EQ(binSize(logs), 4 + (4 + 6) + (4 + 2));
    EXPECT_EQ(binaryOf(logs), Bytes().i32(2).data(logs.logs[0]).data(logs.logs[1]).bytes());

    const QByteArray xml = MessageTestKit::toXml(logs);
    EXPECT_EQ(xml,
        QByteArray("<CesGetLogsRes><logs><item>00000002789c</item><item>ff10</item></logs></CesGetLogsRes>"));
    QCesGetLogsRes fromXml;
    ASSERT_TRUE(MessageTestKit::fromXml(xml, fromXml));
    EXPECT_EQ(fromXml.logs, logs.logs);

    const QJsonObject json = toJson(logs);
    EXPECT_EQ(json.value("logs").toArray(), (QJsonArray { "AAAAAnic", "/xA=" }));
    QCesGetLogsRes fromJsonForm;
    ASSERT_TRUE(fromJson(json, fromJsonForm));
    EXPECT_EQ(fromJsonForm.logs, logs.logs);
    // An element of the wrong type fails the read.
    EXPECT_FALSE(fromJson(QJsonObject { { "logs", QJsonArray { "AA==", 3 } } }, fromJsonForm));

    const QByteArray qualified = MessageTestKit::toXml(logs, true);
    EXPECT_TRUE(qualified.startsWith("<central_server_messages:CesGetLogsRes")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:central_server_messages=")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:base=") && qualified.contains("xmlns:common="));
    EXPECT_TRUE(qualified.contains("<central_server_messages:item>ff10</central_server_messages:item>"));
    QCesGetLogsRes fromQualified;
    ASSERT_TRUE(MessageTestKit::fromXml(qualified, fromQualified));
    EXPECT_EQ(fromQualified.logs, logs.logs);
}

TEST_F(CentralServerMessages, ReportErrorsTakesOnlyTrueInXmlAndOnlyABooleanInJson)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    for (const Case& c : { Case { "true", true }, Case { "TRUE", false }, Case { "1", false },
             Case { "false", false }, Case { "", false } }) {
        SCOPED_TRACE(c.text);
        QCesSetConfigurationReq set;
        set.reportErrors = !c.value;
        const QByteArray xml = QByteArray("<CesSetConfigurationReq><reportErrors>") + c.text
            + "</reportErrors></CesSetConfigurationReq>";
        ASSERT_TRUE(MessageTestKit::fromXml(xml, set));
        EXPECT_EQ(set.reportErrors, c.value);
        QCesGetConfigurationRes get;
        ASSERT_TRUE(MessageTestKit::fromXml(
            QByteArray(xml).replace("CesSetConfigurationReq", "CesGetConfigurationRes"), get));
        EXPECT_EQ(get.reportErrors, c.value);
    }
    QCesGetConfigurationRes get;
    EXPECT_TRUE(fromJson(QJsonObject { { "reportErrors", true } }, get));
    EXPECT_TRUE(get.reportErrors);
    for (const QJsonValue& bad : { QJsonValue("true"), QJsonValue(1), QJsonValue() }) {
        QCesSetConfigurationReq set;
        EXPECT_FALSE(fromJson(QJsonObject { { "reportErrors", bad } }, set));
        EXPECT_FALSE(fromJson(QJsonObject { { "reportErrors", bad } }, get));
    }
    EXPECT_EQ(binSize(get), 1);
    EXPECT_EQ(binaryOf(get), QByteArray(1, '\x01'));
    // A missing or misplaced child fails the XML read.
    QCesLastEntriesRes res;
    EXPECT_FALSE(MessageTestKit::fromXml(
        QByteArray("<CesLastEntriesRes><currentLine>3</currentLine></CesLastEntriesRes>"), res));
    EXPECT_FALSE(MessageTestKit::fromXml(
        QByteArray("<CesLastEntriesRes><currentLine>3</currentLine><entries/></CesLastEntriesRes>"), res));
    EXPECT_FALSE(MessageTestKit::fromXml(
        QByteArray("<CesLastEntriesReq><startLine>3</startLine></CesLastEntriesReq>"), res));
    ASSERT_TRUE(
        MessageTestKit::fromXml(QByteArray("<CesLastEntriesRes><entries><item>a&#10;</item></"
                                           "entries><currentLine>3</currentLine></CesLastEntriesRes>"),
            res));
    EXPECT_EQ(res.entries, QStringList { "a\n" });
    EXPECT_EQ(res.currentLine, 3);
    // JSON numbers are truncated; a missing key fails.
    QCesLastEntriesReq req;
    EXPECT_TRUE(fromJson(QJsonObject { { "startLine", 12.9 } }, req));
    EXPECT_EQ(req.startLine, 12);
    EXPECT_FALSE(fromJson(QJsonObject { { "entries", QJsonArray {} } }, res));
    EXPECT_FALSE(fromJson(QJsonObject { { "entries", QJsonArray { "a", 1 } }, { "currentLine", 1 } }, res));
}

TEST_F(CentralServerMessages, EmptyRecordsWriteNothingAndReadFromAnything)
{
    for (const char* name : { "CesGetLogs", "CesGetConfiguration", "CesSetConfiguration" }) {
        SCOPED_TRACE(name);
        auto cmd = create(name);
        const bool emptyRequest = QByteArray(name) != "CesSetConfiguration";
        const qint64 size = emptyRequest ? cmd->requestSize() : cmd->responseSize();
        EXPECT_EQ(size, 0);
        const QJsonValue empty = emptyRequest ? cmd->requestToJson() : cmd->responseToJson();
        EXPECT_EQ(empty, QJsonValue(QJsonObject()));
        for (const QJsonValue& any : { QJsonValue(3), QJsonValue("x"), QJsonValue(QJsonArray { 1 }) })
            EXPECT_TRUE(emptyRequest ? cmd->requestFromJson(any) : cmd->responseFromJson(any));
        QBinIoReader nothing { QByteArray() };
        EXPECT_TRUE(emptyRequest ? cmd->readRequest(nothing) : cmd->readResponse(nothing));
        const QByteArray xml = MessageTestKit::xmlOf(
            [&](QXmlIoWriter& w) { emptyRequest ? cmd->writeRequestXml(w) : cmd->writeResponseXml(w); },
            false);
        EXPECT_TRUE(xml.endsWith("/>")) << xml.constData();
    }
}

TEST_F(CentralServerMessages, EveryFormPassesXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QList<QByteArray> xml;
    QJsonObject json;
    auto query = make<IfCesConsoleGetLastEntries>();
    query->req().startLine = 3;
    query->res().entries = QStringList { "<b>&amp;\n", "two\r\n" };
    query->res().currentLine = 5;
    auto logs = make<IfCesGetLogs>();
    logs->res().logs = { QByteArray("\0\x01", 2), QByteArray() };
    auto set = make<IfCesSetConfiguration>();
    set->req().reportErrors = true;
    auto get = make<IfCesGetConfiguration>();
    for (IfCmd* cmd : { static_cast<IfCmd*>(query.get()), static_cast<IfCmd*>(logs.get()),
             static_cast<IfCmd*>(get.get()), static_cast<IfCmd*>(set.get()) }) {
        for (bool qualified : { false, true }) {
            xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
            xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
        }
        json.insert(QLatin1String(cmd->name()) + "Req", cmd->requestToJson());
        json.insert(QLatin1String(cmd->name()) + "Res", cmd->responseToJson());
    }
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(xml);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(json, "."), QJsonValue(json));
    EXPECT_EQ(
        MessageTestKit::jqValue(json, ".CesConsoleGetLastEntriesRes.entries[0]"), QJsonValue("<b>&amp;\n"));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".CesGetLogsRes.logs"), QJsonValue(QJsonArray { "AAE=", "" }));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".CesSetConfigurationReq.reportErrors"), QJsonValue(true));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".CesGetLogsReq | length"), QJsonValue(0));
}
