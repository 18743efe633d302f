// Every record of the local-archive family in its binary, JSON and XML forms: sizes, shapes,
// qualified names, readers that stop at the first bad field, and the outside checkers.

#include "archive/qarchivemessages.h"

#include "messagetestkit.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Values unlike the defaults, with a Polish letter in every text.
struct ArchiveFill : MessageTestKit::FillBase<ArchiveFill>
{
    using FillBase<ArchiveFill>::set;
    void set(QString& s) { s = QStringLiteral("t%1\u017c").arg(seed++); }
    void set(qint32& v) { v = -3 * seed++; }
    void set(qint64& v) { v = (qint64(seed++) << 40) + 7; }
    void set(bool& b) { b = true; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, ArchiveFill>(); }

struct Forms
{
    QByteArray binary;
    QJsonObject json;
    QByteArray xml;
    QByteArray qualified;
};

// Writes the record in every form, reads each back and compares; the forms for the outside checks.
template <class T> Forms roundTrip(const T& record)
{
    Forms f;
    f.binary = QBinIoWriter::toBytes(record);
    EXPECT_EQ(f.binary.size(), binSize(record));
    f.json = toJson(record);
    f.xml = MessageTestKit::toXml(record);
    f.qualified = MessageTestKit::toXml(record, true);
    T fromBinary, fromJsonValue, fromXml, fromQualified;
    EXPECT_TRUE(MessageTestKit::fromBinary(f.binary, fromBinary));
    EXPECT_TRUE(fromJson(f.json, fromJsonValue));
    EXPECT_TRUE(MessageTestKit::fromXml(f.xml, fromXml)) << f.xml.constData();
    EXPECT_TRUE(MessageTestKit::fromXml(f.qualified, fromQualified)) << f.qualified.constData();
    for (const T* back : { &fromBinary, &fromJsonValue, &fromXml, &fromQualified })
        EXPECT_EQ(QBinIoWriter::toBytes(*back), f.binary);
    return f;
}

struct SizeRow
{
    const char* record;
    Forms forms;
    qint64 expected;
};

qint64 t(const QString& s) { return 2 * s.size(); }

TEST(ArchiveFamily, EveryRecordRoundTripsAtItsSize)
{
    const auto info = filled<QArchiveChannelInfo>();
    const auto recordInfo = filled<QArchiveRecordInfo>();
    const auto data = filled<QArchiveRecordData>();
    const auto addReq = filled<QArchiveAddChannelReq>();
    const auto delReq = filled<QArchiveDelChannelReq>();
    const auto getReq = filled<QArchiveGetChannelReq>();
    const auto getRes = filled<QArchiveGetChannelRes>();
    const auto listRes = filled<QArchiveGetChannelListRes>();
    const auto status = filled<QArchiveGetStatusRes>();
    const auto config = filled<QArchiveGetConfigRes>();
    const auto open = filled<QArchiveOpenReq>();
    const auto addPath = filled<QArchiveAddPathReq>();
    const auto delPath = filled<QArchiveDelPathReq>();
    const auto setSize = filled<QArchiveSetPathSizeReq>();
    const auto checkReq = filled<QArchiveCheckReq>();
    const auto checkRes = filled<QArchiveCheckRes>();
    const auto setAction = filled<QSetSchedulerArchiveRecordActionReq>();
    const auto getAction = filled<QGetSchedulerArchiveRecordActionReq>();
    const auto getActionRes = filled<QGetSchedulerArchiveRecordActionRes>();
    const auto start = filled<QArchiveRecordStartReq>();
    ASSERT_EQ(config.locationPaths.size(), 2);
    ASSERT_EQ(config.pathSizesMb.size(), 2);
    const SizeRow rows[] = {
        { "QArchiveChannelInfo", roundTrip(info), 30 + t(info.id) + t(info.name) },
        { "QArchiveRecordInfo", roundTrip(recordInfo), 17 + t(recordInfo.id) },
        { "QArchiveChannelListChanged", roundTrip(QArchiveChannelListChanged()), 0 },
        { "QArchiveRecordData", roundTrip(data), 17 + t(data.record.id) },
        { "QArchiveAddChannelReq", roundTrip(addReq), 30 + t(addReq.info.id) + t(addReq.info.name) },
        { "QArchiveAddChannelRes", roundTrip(QArchiveAddChannelRes()), 0 },
        { "QArchiveDelChannelReq", roundTrip(delReq), 4 + t(delReq.id) },
        { "QArchiveDelChannelRes", roundTrip(QArchiveDelChannelRes()), 0 },
        { "QArchiveGetChannelReq", roundTrip(getReq), 4 + t(getReq.id) },
        { "QArchiveGetChannelRes", roundTrip(getRes), 30 + t(getRes.info.id) + t(getRes.info.name) },
        { "QArchiveGetChannelListReq", roundTrip(QArchiveGetChannelListReq()), 0 },
        { "QArchiveGetChannelListRes", roundTrip(listRes), 4 + t(listRes.channels) },
        { "QArchiveGetStatusReq", roundTrip(QArchiveGetStatusReq()), 0 },
        { "QArchiveGetStatusRes", roundTrip(status), 48 + t(status.status) + t(status.path) },
        { "QArchiveGetConfigReq", roundTrip(QArchiveGetConfigReq()), 0 },
        { "QArchiveGetConfigRes", roundTrip(config),
            12 + t(config.masterPath) + 4 + t(config.locationPaths[0]) + 4 + t(config.locationPaths[1]) + 8 * 2 },
        { "QArchiveOpenReq", roundTrip(open), 4 + t(open.masterPath) },
        { "QArchiveOpenRes", roundTrip(QArchiveOpenRes()), 0 },
        { "QArchiveCancelOperationReq", roundTrip(QArchiveCancelOperationReq()), 0 },
        { "QArchiveCancelOperationRes", roundTrip(QArchiveCancelOperationRes()), 0 },
        { "QArchiveAddPathReq", roundTrip(addPath), 4 + t(addPath.path) },
        { "QArchiveAddPathRes", roundTrip(QArchiveAddPathRes()), 0 },
        { "QArchiveDelPathReq", roundTrip(delPath), 4 + t(delPath.path) },
        { "QArchiveDelPathRes", roundTrip(QArchiveDelPathRes()), 0 },
        { "QArchiveSetPathSizeReq", roundTrip(setSize), 12 + t(setSize.path) },
        { "QArchiveSetPathSizeRes", roundTrip(QArchiveSetPathSizeRes()), 0 },
        { "QArchiveCheckReq", roundTrip(checkReq), 4 + t(checkReq.path) },
        { "QArchiveCheckRes", roundTrip(checkRes), 1 },
        { "QSetSchedulerArchiveRecordActionReq", roundTrip(setAction),
            25 + t(setAction.taskId) + t(setAction.actionId) + t(setAction.channelId) },
        { "QSetSchedulerArchiveRecordActionRes", roundTrip(QSetSchedulerArchiveRecordActionRes()), 0 },
        { "QGetSchedulerArchiveRecordActionReq", roundTrip(getAction), 8 + t(getAction.taskId) + t(getAction.actionId) },
        { "QGetSchedulerArchiveRecordActionRes", roundTrip(getActionRes), 17 + t(getActionRes.channelId) },
        { "QArchiveRecordStartReq", roundTrip(start), 17 + t(start.record.id) },
        { "QArchiveRecordStartRes", roundTrip(QArchiveRecordStartRes()), 0 },
    };
    QList<QByteArray> bodies;
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(row.forms.binary.size(), row.expected);
        const QByteArray root = QByteArray(row.record).mid(1);
        const bool nested = root == "ArchiveChannelInfo" || root == "ArchiveRecordInfo";
        if (!nested) {
            EXPECT_TRUE(row.forms.xml.startsWith("<" + root + ">") || row.forms.xml == "<" + root + "/>")
                << row.forms.xml.constData();
            EXPECT_TRUE(row.forms.qualified.startsWith("<archive_messages:" + root + " xmlns:base=\"http"))
                << row.forms.qualified.constData();
        }
        bodies << row.forms.xml << row.forms.qualified;
    }

    // The outside checkers: every XML body is well-formed and jq reads every JSON body back.
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(bodies);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    for (const SizeRow& row : rows)
        EXPECT_EQ(MessageTestKit::jqValue(row.forms.json, "."), QJsonValue(row.forms.json)) << row.record;
    EXPECT_EQ(MessageTestKit::jqValue(toJson(config), ".pathSizesMb[1]"), QJsonValue(double(config.pathSizesMb[1])));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(getRes), ".info.bufferIFrames"), QJsonValue(true));
}

TEST(ArchiveFamily, CheckAndStatusForms)
{
    QArchiveCheckRes check;
    check.exists = true;
    EXPECT_EQ(QBinIoWriter::toBytes(check), QByteArray(1, '\1'));
    EXPECT_EQ(toJson(check), (QJsonObject { { "exists", true } }));
    EXPECT_EQ(MessageTestKit::toXml(check), QByteArray("<ArchiveCheckRes><exists>true</exists></ArchiveCheckRes>"));
    // XML bools are true only for "true".
    for (const char* text : { "TRUE", "1", "yes" }) {
        QArchiveCheckRes back;
        back.exists = true;
        ASSERT_TRUE(MessageTestKit::fromXml(
            QByteArray("<ArchiveCheckRes><exists>") + text + "</exists></ArchiveCheckRes>", back));
        EXPECT_FALSE(back.exists) << text;
    }

    QArchiveGetStatusRes status;
    EXPECT_EQ(binSize(status), 48);
    status.status = QStringLiteral("abc");
    EXPECT_EQ(QBinIoWriter::toBytes(status).size(), 54);
    status.path = QStringLiteral("/r");
    status.isOpen = true;
    status.time1 = 1750000000000;
    status.freePercent = 42;
    const QByteArray bytes = QBinIoWriter::toBytes(status);
    EXPECT_EQ(bytes,
        MessageTestKit::LeBytes()
            .str(QStringLiteral("abc"))
            .str(QStringLiteral("/r"))
            .flag(false)
            .flag(true)
            .flag(false)
            .flag(false)
            .i64(1750000000000)
            .i64(0)
            .i64(0)
            .i64(0)
            .i32(42)
            .bytes());
    // A body that ends where a field begins keeps the fields before it; one that ends inside a
    // field is refused.
    QArchiveGetStatusRes cut;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes.left(10 + 8), cut));
    EXPECT_EQ(cut.status, QStringLiteral("abc"));
    EXPECT_EQ(cut.path, QStringLiteral("/r"));
    EXPECT_FALSE(cut.isOpen);
    QArchiveGetStatusRes inside;
    EXPECT_FALSE(MessageTestKit::fromBinary(bytes.left(10 + 8 + 4 + 3), inside));
    QArchiveGetStatusRes full;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes, full));
    EXPECT_EQ(full.freePercent, 42);
    EXPECT_TRUE(full.isOpen);

    // An empty binary body is the default record.
    QArchiveAddChannelReq add;
    add.info.id = QStringLiteral("kept?");
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), add));
}

TEST(ArchiveFamily, JsonShapesAndStrictReaders)
{
    QArchiveRecordStartReq start;
    start.record.id = QStringLiteral("item.1");
    const QJsonObject json = toJson(start);
    EXPECT_EQ(json.keys(), QStringList { "record" });
    EXPECT_EQ(json.value("record").toObject().keys(), (QStringList { "id", "ignoreLimits", "mode", "time" }));
    QArchiveRecordData data;
    data.record = start.record;
    EXPECT_EQ(toJson(data), json);
    EXPECT_TRUE(MessageTestKit::toXml(data).startsWith("<ArchiveRecordData><record><id>item.1</id>"));

    // A value that is no object reads only into the records without fields.
    EXPECT_TRUE(fromJson(QJsonValue(5), *std::make_unique<QArchiveGetStatusReq>()));
    EXPECT_TRUE(fromJson(QJsonValue(QStringLiteral("x")), *std::make_unique<QArchiveCancelOperationRes>()));
    QArchiveCheckReq check;
    EXPECT_FALSE(fromJson(QJsonValue(5), check));
    EXPECT_FALSE(fromJson(QJsonArray { 1 }, check));

    // Every key is required, in record order; a missing one stops the reading there.
    QArchiveChannelInfo info;
    QJsonObject partial { { "id", "video..arch..0..kols.localarchive..1" }, { "streamNumber", 1 }, { "recMode", 2.9 } };
    EXPECT_FALSE(fromJson(partial, info));
    EXPECT_EQ(info.recMode, 2);
    EXPECT_TRUE(info.name.isEmpty());
    QArchiveGetConfigRes config;
    EXPECT_FALSE(fromJson(QJsonObject { { "masterPath", "/m" }, { "locationPaths", QJsonArray { "/a", 3 } },
                              { "pathSizesMb", QJsonArray { 1 } } },
        config));
    EXPECT_EQ(config.masterPath, QStringLiteral("/m"));
    ASSERT_TRUE(fromJson(QJsonObject { { "masterPath", "/m" }, { "locationPaths", QJsonArray { "/a", "/b" } },
                             { "pathSizesMb", QJsonArray { 1000, 2.5 } } },
        config));
    EXPECT_EQ(config.pathSizesMb, (QList<qint64> { 1000, 2 }));
    config.clear();
    EXPECT_TRUE(config.masterPath.isEmpty() && config.locationPaths.isEmpty() && config.pathSizesMb.isEmpty());
}

TEST(ArchiveFamily, XmlQualifiedListsAndStrictOrder)
{
    QArchiveGetConfigRes config;
    config.masterPath = QStringLiteral("/m");
    config.locationPaths = QStringList { QStringLiteral("/a"), QStringLiteral("/b") };
    config.pathSizesMb = { 100, 200 };
    const QByteArray qualified = MessageTestKit::toXml(config, true);
    EXPECT_TRUE(qualified.startsWith("<archive_messages:ArchiveGetConfigRes xmlns:base=\"http"));
    const int base = qualified.indexOf("xmlns:base="), common = qualified.indexOf("xmlns:common="),
              family = qualified.indexOf("xmlns:archive_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < family) << qualified.constData();
    EXPECT_TRUE(qualified.contains("/wsdl/base\""));
    EXPECT_TRUE(qualified.contains("/wsdl/common\""));
    EXPECT_TRUE(qualified.contains("/wsdl/archive_messages\""));
    EXPECT_TRUE(qualified.contains("<archive_messages:locationPaths><archive_messages:item>/a</archive_messages:item>"
                                   "<archive_messages:item>/b</archive_messages:item></archive_messages:locationPaths>"))
        << qualified.constData();
    EXPECT_EQ(qualified.count("xmlns:"), 3);

    QArchiveSetPathSizeReq size;
    EXPECT_TRUE(MessageTestKit::fromXml(
        "<ArchiveSetPathSizeReq><path>/p</path><sizeMb>12x</sizeMb></ArchiveSetPathSizeReq>", size));
    EXPECT_EQ(size.path, QStringLiteral("/p"));
    EXPECT_EQ(size.sizeMb, 0);
    EXPECT_FALSE(MessageTestKit::fromXml(
        "<ArchiveSetPathSizeReq><sizeMb>1</sizeMb><path>/q</path></ArchiveSetPathSizeReq>", size));
    EXPECT_EQ(size.path, QStringLiteral("/p")); // failed at the first field out of place
    EXPECT_FALSE(MessageTestKit::fromXml(
        "<ArchiveSetPathSizeReq><path>/p</path><sizeMb>1</sizeMb><extra/></ArchiveSetPathSizeReq>", size));
    EXPECT_FALSE(MessageTestKit::fromXml("<ArchiveCheckReq><path>/p</path></ArchiveCheckReq>", size));

    QArchiveAddChannelReq add;
    add.info.id = QStringLiteral("video..arch..0..camdev..1");
    add.info.bufferSize = 60;
    const QByteArray nested = MessageTestKit::toXml(add);
    EXPECT_TRUE(nested.startsWith("<ArchiveAddChannelReq><info><id>video..arch..0..camdev..1</id>")) << nested.constData();
    QArchiveAddChannelReq back;
    ASSERT_TRUE(MessageTestKit::fromXml(nested, back));
    EXPECT_EQ(back.info.bufferSize, 60);
}

} // namespace
