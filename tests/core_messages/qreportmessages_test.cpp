#include "report/qreportmessages.h"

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

namespace {

using Bytes = MessageTestKit::LeBytes;
using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; }
    void set(bool& v) { v = true; }
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

struct TypeRow
{
    const char* name;
    const char* iid;
};

const TypeRow kTypes[] = {
    { "ReportCreate", "{1B25A8E2-D353-481F-8653-0A277BCBF81F}" },
    { "ReportQuery", "{4EB433BB-72B4-4892-B9CD-B36CC08E0619}" },
    { "ReportGetInfo", "{FB8B624F-8298-431A-BDE0-EE6CCC5E1D96}" },
    { "ReportSetInfo", "{22E8FB13-B7CC-4DD2-BDFE-6304EE0FE329}" },
    { "ReportGetStatus", "{83ABF07C-E55A-4C73-AB2E-D2ABFBD1B2CE}" },
    { "ReportGetConfig", "{A6BDBFC0-59B1-4ED8-971B-70EFBF46FC2E}" },
    { "ReportGetDvrNames", "{4CEA59EF-96C9-4406-B9B4-071A1CB1D5DA}" },
    { "ReportUpdateData", "{F46F0340-CDBC-44A5-9E00-5417E07F4CCD}" },
};

class ReportMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerReportMessages(&m_manager);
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

// Every encoding of a filled record reads back to the same record, and the size is the form's length.
template <class T> void roundTrips()
{
    const T in = filled<T>();
    const QJsonObject expected = toJson(in);
    const QByteArray bytes = binaryOf(in);
    EXPECT_EQ(binSize(in), bytes.size());
    T out;
    ASSERT_TRUE(fromBinary(bytes, out));
    EXPECT_EQ(toJson(out), expected);
    for (bool qualified : { false, true }) {
        T x;
        const QByteArray xml = toXml(in, qualified);
        ASSERT_TRUE(fromXml(xml, x)) << xml.constData();
        EXPECT_EQ(toJson(x), expected);
    }
    T j;
    ASSERT_TRUE(fromJson(expected, j));
    EXPECT_EQ(toJson(j), expected);
}

} // namespace

TEST(ReportRegistration, EightCommandsInTableOrder)
{
    MessageTestKit::RecordingManager manager;
    registerReportMessages(&manager);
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
        // Only the change of the report types and the update time is a configuration change.
        EXPECT_EQ(object->auditFlags(), QByteArray(kTypes[i].name) == "ReportSetInfo" ? 1 : 0);
    }
}

TEST_F(ReportMessages, CreatedByIdAndByNameButNotAsReportEmpty)
{
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &byId));
        auto object = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(object->name(), row.name);
        void* iface = nullptr;
        EXPECT_TRUE(object->queryInterface(QGuid(row.iid), &iface));
        if (iface)
            object->release();
        EXPECT_EQ(*create(row.name)->interfaceId(), QGuid(row.iid));
    }
    IfMsgBase* query = nullptr;
    ASSERT_TRUE(m_manager.create(QGuid("{4EB433BB-72B4-4892-B9CD-B36CC08E0619}"), &query));
    auto held = QIfPtr<IfMsgBase>::adopt(query);
    EXPECT_NE(dynamic_cast<IfReportQuery*>(held.get()), nullptr);
    for (const char* stem : { "ReportEmpty", "ReportQueryReq", "ReportCell", "ReportGetInfoRes" }) {
        IfMsgBase* none = nullptr;
        EXPECT_FALSE(m_manager.create(stem, &none)) << stem;
    }
    EXPECT_EQ(m_manager.names().size(), 8);

    // A new ReportCreate holds its request defaults before anything is filled in.
    auto created = make<IfReportCreate>();
    EXPECT_TRUE(created->req().query.isEmpty());
    EXPECT_EQ(created->req().columnsCount, 5);
    EXPECT_EQ(created->requestSize(), 8);
}

TEST_F(ReportMessages, NewQueryRequestIsFiftyTwoBytesAndSizesFollowTheForm)
{
    auto query = make<IfReportQuery>();
    EXPECT_EQ(query->requestSize(), 52);
    const QByteArray zero = Bytes()
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .i32(0)
                                .flag(false)
                                .flag(false)
                                .flag(false)
                                .flag(false)
                                .str("")
                                .str("")
                                .i32(0)
                                .i32(0)
                                .bytes();
    EXPECT_EQ(binaryOf(query->req()), zero);

    QReportQueryReq req;
    req.scale = "hour";
    req.aggregateFunction = "sum";
    req.dvrIds = QStringList { "dvr1", "x" };
    req.nameIds = { 4, 5, 6 };
    EXPECT_EQ(binSize(req), 52 + 8 + 6 + (4 + 8) + (4 + 2) + 12);

    QReportCell cell;
    cell.dvr_id = "ab";
    cell.date = "12";
    QReportQueryRes res;
    res.cells = { cell, cell };
    EXPECT_EQ(binSize(res), 4 + 2 * (28 + 4 + 4));
    QReportRow row;
    row.name = "abc";
    QReportCreateRes created;
    created.rows = { row };
    created.errorMessage = "e";
    EXPECT_EQ(binSize(created), 4 + 80 + 6 + 4 + 2);
    EXPECT_EQ(binSize(QReportGetStatusReq()), 9);
    EXPECT_EQ(binSize(QReportGetConfigReq()), 4);
    QReportGetConfigRes config;
    EXPECT_EQ(binSize(config), 16 + 4 + 4);
    config.names = { QReportName { 1, "n" } };
    config.columns = { QReportColumn { 10, "c", "sum" } };
    EXPECT_EQ(binSize(config), 16 + (4 + 8 + 2) + (4 + 12 + 8));
    QReportGetInfoRes info;
    info.info = { QReportInfo { 1, "ab", true } };
    info.hour = "03:00:00";
    EXPECT_EQ(binSize(info), 4 + 9 + 4 + 4 + 16);
    QReportSetInfoReq set;
    set.active = { QReportActivation { 1, true }, QReportActivation { 2, false } };
    EXPECT_EQ(binSize(set), 4 + 4 + 10);
    QReportGetStatusRes status;
    status.status = { QReportStatus { 1, 2, "d", true, "", "dn", "r" } };
    EXPECT_EQ(binSize(status), 4 + 29 + 2 * 4);
    QReportGetDvrNamesRes dvrs;
    dvrs.dvrs = { QReportDvr { "a", "bc" } };
    EXPECT_EQ(binSize(dvrs), 4 + 8 + 6 + 4);
    for (auto size : { binSize(QReportEmpty()), binSize(QReportGetInfoReq()), binSize(QReportSetInfoRes()),
             binSize(QReportGetDvrNamesReq()) })
        EXPECT_EQ(size, 0);
}

TEST_F(ReportMessages, EveryRecordRoundTripsInAllThreeForms)
{
    roundTrips<QReportCreateReq>();
    roundTrips<QReportCreateRes>();
    roundTrips<QReportQueryReq>();
    roundTrips<QReportQueryRes>();
    roundTrips<QReportGetInfoRes>();
    roundTrips<QReportSetInfoReq>();
    roundTrips<QReportGetStatusReq>();
    roundTrips<QReportGetStatusRes>();
    roundTrips<QReportGetConfigReq>();
    roundTrips<QReportGetConfigRes>();
    roundTrips<QReportGetDvrNamesRes>();
}

TEST_F(ReportMessages, ShortBinaryPayloads)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        qint64 from;
        bool errorsOnly;
    };
    const Case status[] = {
        { "whole", Bytes().i64(77).flag(true).bytes(), true, 77, true },
        { "only from", Bytes().i64(77).bytes(), true, 77, false },
        { "half of from", Bytes().i32(77).bytes(), false, 0, false },
        { "empty", QByteArray(), true, 0, false },
    };
    for (const Case& c : status) {
        SCOPED_TRACE(c.what);
        QReportGetStatusReq read;
        EXPECT_EQ(fromBinary(c.bytes, read), c.ok);
        if (c.ok) {
            EXPECT_EQ(read.from, c.from);
            EXPECT_EQ(read.errorsOnly, c.errorsOnly);
        }
    }
    // An empty payload leaves the defaults of a new request.
    auto created = make<IfReportCreate>();
    QBinIoReader nothing { QByteArray() };
    ASSERT_TRUE(created->readRequest(nothing));
    EXPECT_EQ(created->req().columnsCount, 5);

    // Three cells announced, two present: two cells.
    auto cell = [](const QString& dvr, qint32 source, const QString& date, qint64 value) {
        return Bytes().str(dvr).i32(-1).i32(source).i32(0).str(date).i64(value).bytes();
    };
    const QByteArray two = Bytes().i32(3).bytes() + cell("d1", 0, "3", 10) + cell("d2", 1, "4", 20);
    QReportQueryRes res;
    res.cells = { QReportCell() };
    ASSERT_TRUE(fromBinary(two, res));
    ASSERT_EQ(res.cells.size(), 2);
    EXPECT_EQ(res.cells[1].dvr_id, "d2");
    EXPECT_EQ(res.cells[1].value, 20);
    // ... but a cell cut in the middle fails.
    EXPECT_FALSE(fromBinary(two.left(two.size() - 3), res));
}

TEST_F(ReportMessages, XmlAndJsonReadersAreStrict)
{
    QReportRow row;
    row.values[4] = 9;
    const QByteArray xml = toXml(row);
    EXPECT_TRUE(xml.contains("<values><item>0</item><item>0</item><item>0</item><item>0</item><item>9</item>"
                             "</values>"))
        << xml.constData();
    QReportRow read;
    ASSERT_TRUE(fromXml(xml, read));
    EXPECT_EQ(read.values[4], 9);
    QByteArray four = xml;
    four.replace("<item>9</item>", "");
    EXPECT_FALSE(fromXml(four, read));
    QJsonObject json = toJson(row);
    EXPECT_EQ(json.value("values").toArray().size(), 5);
    json.insert("values", QJsonArray { 1, 2, 3, 4, 5, 6 });
    EXPECT_FALSE(fromJson(json, read));
    json.insert("values", QJsonArray { 1, 2, 3, 4, 5 });
    ASSERT_TRUE(fromJson(json, read));
    EXPECT_EQ(read.values[0], 1);

    // Bools take only "true", numbers fall back to 0 in XML; JSON wants the right type.
    QReportQueryReq req;
    QByteArray text = toXml(req);
    text.replace("<groupByDvr>false</groupByDvr>", "<groupByDvr>1</groupByDvr>");
    text.replace("<column>0</column>", "<column>x</column>");
    text.replace("<groupByTime>false</groupByTime>", "<groupByTime>true</groupByTime>");
    req.column = 7;
    ASSERT_TRUE(fromXml(text, req)) << text.constData();
    EXPECT_FALSE(req.groupByDvr);
    EXPECT_EQ(req.column, 0);
    EXPECT_TRUE(req.groupByTime);
    QJsonObject q = toJson(QReportQueryReq());
    q.insert("groupByDvr", "true");
    EXPECT_FALSE(fromJson(q, req));
    q.insert("groupByDvr", true);
    q.remove("nameIds");
    EXPECT_FALSE(fromJson(q, req));
    // A misplaced or missing child fails the XML read.
    QReportGetConfigReq config;
    EXPECT_TRUE(fromXml(toXml(config), config));
    EXPECT_FALSE(fromXml(QByteArray("<ReportGetConfigReq/>"), config));
    EXPECT_FALSE(fromXml(QByteArray("<ReportGetConfigReq><id>1</id></ReportGetConfigReq>"), config));

    // Identifiers keep their types.
    QReportDvr dvr;
    EXPECT_FALSE(fromJson(QJsonObject { { "id", 3 }, { "name", "n" } }, dvr));
    EXPECT_TRUE(fromJson(QJsonObject { { "id", "3" }, { "name", "n" } }, dvr));
    QReportName name;
    EXPECT_FALSE(fromJson(QJsonObject { { "id", "3" }, { "name", "n" } }, name));
    EXPECT_TRUE(fromJson(QJsonObject { { "id", 3.9 }, { "name", "n" } }, name));
    EXPECT_EQ(name.id, 3);
}

TEST_F(ReportMessages, QualifiedConfigAnswerNamesEveryElement)
{
    QReportGetConfigRes config;
    config.names = { QReportName { 2, "door" } };
    const QByteArray xml = toXml(config, true);
    for (const char* part : { "<report_messages:ReportGetConfigRes", "xmlns:report_messages=", "xmlns:base=",
             "xmlns:common=", "<report_messages:scale", "<report_messages:names>",
             "<report_messages:item><report_messages:id>2</report_messages:id><report_messages:name>door"
             "</report_messages:name></report_messages:item>",
             "<report_messages:groups>", "<report_messages:columns" })
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.constData();
    QReportGetConfigRes read;
    ASSERT_TRUE(fromXml(xml, read));
    ASSERT_EQ(read.names.size(), 1);
    EXPECT_EQ(read.names[0].name, "door");
}

TEST_F(ReportMessages, UpdateDataIsEmptyBothWays)
{
    auto cmd = create("ReportUpdateData");
    EXPECT_NE(dynamic_cast<IfReportUpdateData*>(cmd.get()), nullptr);
    EXPECT_EQ(cmd->requestSize(), 0);
    EXPECT_EQ(cmd->responseSize(), 0);
    EXPECT_EQ(cmd->requestToJson(), QJsonValue(QJsonObject()));
    EXPECT_EQ(cmd->responseToJson(), QJsonValue(QJsonObject()));
    EXPECT_TRUE(cmd->requestFromJson(QJsonValue(3)));
    for (bool request : { true, false }) {
        const QByteArray xml = MessageTestKit::xmlOf(
            [&](QXmlIoWriter& w) { request ? cmd->writeRequestXml(w) : cmd->writeResponseXml(w); }, false);
        EXPECT_EQ(xml, QByteArray("<ReportEmpty/>"));
    }
}

TEST_F(ReportMessages, EveryFormPassesXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QList<QByteArray> xml;
    QJsonObject json;
    for (const TypeRow& row : kTypes) {
        auto cmd = create(row.name);
        for (bool qualified : { false, true }) {
            xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
            xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
        }
        json.insert(QLatin1String(row.name) + "Req", cmd->requestToJson());
        json.insert(QLatin1String(row.name) + "Res", cmd->responseToJson());
    }
    auto add = [&](const char* key, const QJsonObject& o, const QByteArray& x, const QByteArray& qx) {
        json.insert(key, o);
        xml << x << qx;
    };
    const QReportQueryReq q = filled<QReportQueryReq>();
    add("query", toJson(q), toXml(q), toXml(q, true));
    const QReportGetConfigRes c = filled<QReportGetConfigRes>();
    add("config", toJson(c), toXml(c), toXml(c, true));
    const QReportCreateRes r = filled<QReportCreateRes>();
    add("rows", toJson(r), toXml(r), toXml(r, true));
    const QReportGetStatusRes s = filled<QReportGetStatusRes>();
    add("status", toJson(s), toXml(s), toXml(s, true));
    const QReportGetDvrNamesRes d = filled<QReportGetDvrNamesRes>();
    add("dvrs", toJson(d), toXml(d), toXml(d, true));
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(xml);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(json, "."), QJsonValue(json));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".rows.rows[0].values | length"), QJsonValue(5));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".query.nameIds | length"), QJsonValue(2));
    EXPECT_EQ(MessageTestKit::jqValue(json, ".ReportCreateReq.columnsCount"), QJsonValue(5));
}
