// The alarm family: the 22 types registered in catalogue order and created by name and identifier,
// every record in the binary, JSON and XML forms with the layouts' byte examples, the readers' edge
// cases, and every written form read by xmllint and jq.

#include "dvralarms/qdvralarmmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qjsontextwriter.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::LeBytes;
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = 3 * seed++ - 7; }
    void set(qint64& v) { v = (qint64(1) << 40) + 7 * seed++; }
    void set(bool& v) { v = true; }
    void set(QString& v) { v = QString::fromUtf8("a%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray::fromHex("00ff01ab7f").append(char(seed++)); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int changeKind;
};

// The catalogue in registration order.
const TypeRow kTypes[] = {
    { "DvrAlarmUnhandledListChanged", "{6417FA04-6680-4E91-8939-CCF6FDCBA343}", false, 0 },
    { "DvrAlarmListChanged", "{DAAB7807-8D58-4D5F-9B88-225A49DD5370}", false, 0 },
    { "DvrAlarmBrowse", "{83CE901E-A390-4999-A93D-BBC1292A6C86}", true, 0 },
    { "DvrAlarmModifiedBrowse", "{45DDA324-4765-4A7C-8E81-9B0595522A97}", true, 0 },
    { "DvrAlarmsGetUnhandledList", "{6A2BF49C-3E07-4533-BC86-849A00950468}", true, 0 },
    { "DvrAlarmSet", "{6CA7A8BA-7782-444D-8574-D4AD55EEF3B0}", true, 1 },
    { "DvrAlarmRemove", "{A10F2649-A7F4-413E-B418-77BE31033DF5}", true, 1 },
    { "DvrAlarmGetConfigList", "{006CDE51-ED47-486F-AC7C-7BE8C9FB0DA2}", true, 0 },
    { "DvrAlarmComment", "{F77D457A-6EB9-4062-A909-A9EEF35A268C}", true, 0 },
    { "DvrAlarmActionCheck", "{391C713E-1A2B-4FC3-866B-067155060364}", true, 0 },
    { "DvrAlarmStartHandle", "{128B981A-81B8-41BE-AE33-C4B819427C41}", true, 0 },
    { "DvrAlarmHandle", "{4493DE93-6D00-4561-9C58-4BC1E7F7B25C}", true, 0 },
    { "DvrAlarmInvoke", "{F1206085-D26F-428C-B922-29B9CDCBAB94}", true, 0 },
    { "DvrAlarmGetSchedulerAction", "{EB1CAA78-B8EF-4E1B-B876-1B04053E2587}", true, 0 },
    { "DvrAlarmSetSchedulerAction", "{EFF9FF07-23DB-4CB0-AE04-4251E64DCA6A}", true, 1 },
    { "DvrAlarmGetStatusNames", "{10B05B10-F865-409C-91A4-B61517783C79}", true, 0 },
    { "DvrAlarmSetStatusNames", "{E94A5CB1-0FF3-432F-B55E-6AF1D84BC45F}", true, 1 },
    { "DvrAlarmGetSnapshotPath", "{CE89D04E-44AF-41A3-818F-EF645FD85FA0}", true, 0 },
    { "DvrAlarmSetSnapshotPath", "{67A5FA1D-0609-4F8E-B962-FD66A6A801C1}", true, 1 },
    { "DvrAlarmGetSound", "{13515FD3-DDDD-42A4-B2DF-86DEFE6C6665}", true, 0 },
    { "DvrAlarmGetAction", "{6E79F203-AC5E-4AB6-9EBF-B504AE5E6218}", true, 0 },
    { "DvrAlarmSetAction", "{416DC4C1-DE9F-4548-870B-E12921CC1C48}", true, 1 },
};

// The types whose request, response or both have no fields, with which of them is empty.
struct EmptyRow
{
    const char* name;
    bool request;
    bool response;
};

const EmptyRow kEmpty[] = {
    { "DvrAlarmGetConfigList", true, false },
    { "DvrAlarmGetStatusNames", true, false },
    { "DvrAlarmGetSnapshotPath", true, false },
    { "DvrAlarmActionCheck", false, true },
    { "DvrAlarmComment", false, true },
    { "DvrAlarmHandle", false, true },
    { "DvrAlarmInvoke", false, true },
    { "DvrAlarmRemove", false, true },
    { "DvrAlarmSet", false, true },
    { "DvrAlarmSetAction", false, true },
    { "DvrAlarmSetSchedulerAction", false, true },
    { "DvrAlarmSetSnapshotPath", false, true },
    { "DvrAlarmSetStatusNames", false, true },
    { "DvrAlarmStartHandle", false, true },
};

template <class R> void roundTrip(const R& in)
{
    const QJsonObject expected = toJson(in);
    // The text written straight from the fields is Qt's text of the object.
    EXPECT_EQ(toJsonText(in), QJsonDocument(expected).toJson(QJsonDocument::Compact));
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
    const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(expected).toJson());
    ASSERT_TRUE(fromJson(QJsonValue(parsed.object()), j));
    EXPECT_EQ(toJson(j), expected);
}

template <class R> void roundTripBoth()
{
    SCOPED_TRACE(typeid(R).name());
    roundTrip(filled<R>());
    roundTrip(R());
}

class DvrAlarmMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.init(&app);
        registerDvrAlarmMessages(&manager);
    }
    void TearDown() override { manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    QIfPtr<IfCmd> command(const char* name)
    {
        IfMsgBase* made = nullptr;
        EXPECT_TRUE(manager.create(name, &made));
        auto message = QIfPtr<IfMsgBase>::adopt(made);
        IfCmd* cmd = nullptr;
        if (message)
            message->queryInterface(IfCmd::IID, reinterpret_cast<void**>(&cmd));
        return QIfPtr<IfCmd>::adopt(cmd);
    }
    FakeApp app;
    QIoManager manager;
};

// A configuration spelled out field by field.
LeBytes configurationBytes(const QString& id, const QString& name)
{
    LeBytes b;
    b.str(id).str(name).str(QString()).i32(1).i32(0).flag(false).i64(0).i64(180);
    b.flag(false).i32(0).flag(false).str(QString()).flag(false);
    return b;
}

QDvrEvent occurrence()
{
    QDvrEvent e;
    e.id = 42;
    e.time1 = 1700000000000;
    e.dvrId = QStringLiteral("s1");
    e.sourceType = QStringLiteral("video");
    e.source = 2;
    e.type = 100;
    e.severity = 3;
    e.message = QStringLiteral("Fire <1>");
    e.flags = 1700000900000;
    e.data = QStringLiteral("a1");
    return e;
}

} // namespace

TEST_F(DvrAlarmMessagesTest, TwentyTwoTypesRegisteredInCatalogueOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerDvrAlarmMessages(&recording);
    registerDvrAlarmMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    const QByteArrayList before = manager.names();
    registerDvrAlarmMessages(&manager);
    EXPECT_EQ(manager.names(), before) << "a second registration changes nothing";
    int changing = 0;
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeRow& row = kTypes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recording.entries[i].name, row.name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(row.iid));
        IfMsgBase* a = nullptr;
        IfMsgBase* b = nullptr;
        ASSERT_TRUE(manager.create(row.name, &a));
        ASSERT_TRUE(manager.create(QGuid(row.iid), &b));
        auto first = QIfPtr<IfMsgBase>::adopt(a);
        auto second = QIfPtr<IfMsgBase>::adopt(b);
        EXPECT_STREQ(first->name(), row.name);
        EXPECT_STREQ(second->name(), row.name);
        EXPECT_EQ(*second->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(first->isCommand(), row.command);
        EXPECT_EQ(first->auditFlags(), row.changeKind);
        EXPECT_EQ(first->auditValue(), 0);
        changing += first->auditFlags() == 1;
        // The interface lookup answers the type's own identifier and no other alarm type's.
        for (const TypeRow& other : kTypes) {
            void* out = nullptr;
            const bool found = first->queryInterface(QGuid(other.iid), &out);
            EXPECT_EQ(found, &other == &row) << other.name;
            if (found)
                first->release();
        }
    }
    EXPECT_EQ(changing, 6);
    // A fresh unhandled-list command asks for 500.
    EXPECT_EQ(make<IfDvrAlarmsGetUnhandledList>()->req().limit, 500);
}

TEST_F(DvrAlarmMessagesTest, EmptyRecordsAreZeroBytesAndReadFromNothing)
{
    for (const EmptyRow& row : kEmpty) {
        SCOPED_TRACE(row.name);
        auto cmd = command(row.name);
        ASSERT_TRUE(cmd);
        QBinIoReader none { QByteArray() };
        if (row.request) {
            EXPECT_EQ(cmd->requestSize(), 0);
            EXPECT_TRUE(cmd->readRequest(none));
            EXPECT_TRUE(cmd->requestFromJson(QJsonValue(7)));
            EXPECT_TRUE(cmd->requestToJson().toObject().isEmpty());
        }
        if (row.response) {
            EXPECT_EQ(cmd->responseSize(), 0);
            EXPECT_TRUE(cmd->readResponse(none));
            EXPECT_TRUE(cmd->responseFromJson(QJsonValue(QJsonArray { 1 })));
        }
    }
    for (const char* name : { "DvrAlarmListChanged", "DvrAlarmUnhandledListChanged" }) {
        IfMsgBase* made = nullptr;
        ASSERT_TRUE(manager.create(name, &made));
        auto message = QIfPtr<IfMsgBase>::adopt(made);
        IfMsg* msg = nullptr;
        ASSERT_TRUE(message->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&msg)));
        auto held = QIfPtr<IfMsg>::adopt(msg);
        EXPECT_EQ(held->dataSize(), 0) << name;
    }
    // Any request decodes from zero bytes to its defaults.
    auto unhandled = make<IfDvrAlarmsGetUnhandledList>();
    unhandled->req().limit = 7;
    QBinIoReader none { QByteArray() };
    EXPECT_TRUE(unhandled->readRequest(none));
    EXPECT_EQ(unhandled->req().limit, 7) << "nothing read, nothing changed";
    auto fresh = make<IfDvrAlarmBrowse>();
    QBinIoReader none2 { QByteArray() };
    EXPECT_TRUE(fresh->readRequest(none2));
    EXPECT_EQ(fresh->req().status, -1);
    EXPECT_EQ(fresh->req().limit, 500);
}

TEST_F(DvrAlarmMessagesTest, EveryRecordRoundTripsInEachEncoding)
{
    roundTripBoth<QDvrAlarmCause>();
    roundTripBoth<QDvrAlarmAction>();
    roundTripBoth<QDvrAlarmData>();
    roundTripBoth<QDvrAlarmConfiguration>();
    roundTripBoth<QDvrAlarmStatusName>();
    roundTripBoth<QDvrAlarmActionCheckReq>();
    roundTripBoth<QDvrAlarmActionCheckRes>();
    roundTripBoth<QDvrAlarmBrowseReq>();
    roundTripBoth<QDvrAlarmBrowseRes>();
    roundTripBoth<QDvrAlarmCommentReq>();
    roundTripBoth<QDvrAlarmCommentRes>();
    roundTripBoth<QDvrAlarmGetActionReq>();
    roundTripBoth<QDvrAlarmGetActionRes>();
    roundTripBoth<QDvrAlarmGetConfigListReq>();
    roundTripBoth<QDvrAlarmGetConfigListRes>();
    roundTripBoth<QDvrAlarmGetSchedulerActionReq>();
    roundTripBoth<QDvrAlarmGetSchedulerActionRes>();
    roundTripBoth<QDvrAlarmGetSnapshotPathReq>();
    roundTripBoth<QDvrAlarmGetSnapshotPathRes>();
    roundTripBoth<QDvrAlarmGetSoundReq>();
    roundTripBoth<QDvrAlarmGetSoundRes>();
    roundTripBoth<QDvrAlarmGetStatusNamesReq>();
    roundTripBoth<QDvrAlarmGetStatusNamesRes>();
    roundTripBoth<QDvrAlarmHandleReq>();
    roundTripBoth<QDvrAlarmHandleRes>();
    roundTripBoth<QDvrAlarmInvokeReq>();
    roundTripBoth<QDvrAlarmInvokeRes>();
    roundTripBoth<QDvrAlarmModifiedBrowseReq>();
    roundTripBoth<QDvrAlarmModifiedBrowseRes>();
    roundTripBoth<QDvrAlarmRemoveReq>();
    roundTripBoth<QDvrAlarmRemoveRes>();
    roundTripBoth<QDvrAlarmSetActionReq>();
    roundTripBoth<QDvrAlarmSetActionRes>();
    roundTripBoth<QDvrAlarmSetReq>();
    roundTripBoth<QDvrAlarmSetRes>();
    roundTripBoth<QDvrAlarmSetSchedulerActionReq>();
    roundTripBoth<QDvrAlarmSetSchedulerActionRes>();
    roundTripBoth<QDvrAlarmSetSnapshotPathReq>();
    roundTripBoth<QDvrAlarmSetSnapshotPathRes>();
    roundTripBoth<QDvrAlarmSetStatusNamesReq>();
    roundTripBoth<QDvrAlarmSetStatusNamesRes>();
    roundTripBoth<QDvrAlarmStartHandleReq>();
    roundTripBoth<QDvrAlarmStartHandleRes>();
    roundTripBoth<QDvrAlarmsGetUnhandledListReq>();
    roundTripBoth<QDvrAlarmsGetUnhandledListRes>();
    roundTripBoth<QDvrAlarmListChangedData>();
    roundTripBoth<QDvrAlarmUnhandledListChangedData>();
}

TEST_F(DvrAlarmMessagesTest, BinaryLayoutsOfThePartsExamples)
{
    QDvrAlarmCommentReq comment;
    comment.eventId = 5;
    comment.comment = QStringLiteral("ab");
    QDvrAlarmStatusName open { 1, QStringLiteral("Open") };
    QDvrAlarmGetStatusNamesRes statuses;
    statuses.status << open;
    QDvrAlarmHandleReq handle;
    handle.eventId = 9;
    handle.alarmStatus = 4;
    handle.comment = QStringLiteral("ok");

    struct Row
    {
        const char* what;
        QByteArray written;
        QByteArray expected;
        qint64 size;
    };
    const Row rows[] = {
        { "comment request", QBinIoWriter::toBytes(comment),
            QByteArray::fromHex("0500000000000000"
                                "02000000"
                                "61006200"),
            binSize(comment) },
        // 16 + 4 + 4 + 8 + 4 + 4 + 4: two times, the empty severities, the status -1, the expiry time,
        // the empty servers, the empty user and the limit 500.
        { "default browse request", QBinIoWriter::toBytes(QDvrAlarmBrowseReq()),
            QByteArray(16, 0)
                + QByteArray::fromHex("00000000"
                                      "ffffffff")
                + QByteArray(8, 0)
                + QByteArray::fromHex("00000000"
                                      "00000000"
                                      "f4010000"),
            binSize(QDvrAlarmBrowseReq()) },
        { "default configuration", QBinIoWriter::toBytes(QDvrAlarmConfiguration()),
            configurationBytes(QString(), QString()).b.replace(12, 4, QByteArray::fromHex("03000000")),
            binSize(QDvrAlarmConfiguration()) },
        { "status list", QBinIoWriter::toBytes(statuses),
            QByteArray::fromHex("01000000"
                                "01000000"
                                "04000000")
                + QByteArray("O\0p\0e\0n\0", 8),
            binSize(statuses) },
        { "unhandled request", QBinIoWriter::toBytes(QDvrAlarmsGetUnhandledListReq()),
            QByteArray::fromHex("f4010000"), 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.written.toHex(), row.expected.toHex());
        EXPECT_EQ(row.written.size(), row.size);
    }
    EXPECT_EQ(rows[1].written.size(), 44);
    EXPECT_EQ(rows[2].written.size(), 48);
    EXPECT_EQ(rows[2].written.mid(12, 4), QByteArray::fromHex("03000000"));
    EXPECT_EQ(rows[2].written.mid(29, 8), QByteArray::fromHex("b400000000000000"));
    EXPECT_EQ(rows[3].written.size(), 20);

    // A handle request cut after its status decodes with an empty comment; cut inside it fails.
    const QByteArray whole = QBinIoWriter::toBytes(handle);
    auto twelve = make<IfDvrAlarmHandle>();
    const QByteArray first12 = whole.left(12);
    QBinIoReader atBoundary(first12);
    EXPECT_TRUE(twelve->readRequest(atBoundary));
    EXPECT_EQ(twelve->req().eventId, 9);
    EXPECT_EQ(twelve->req().alarmStatus, 4);
    EXPECT_TRUE(twelve->req().comment.isEmpty());
    auto ten = make<IfDvrAlarmHandle>();
    const QByteArray first10 = whole.left(10);
    QBinIoReader inside(first10);
    EXPECT_FALSE(ten->readRequest(inside));

    // A byte other than 0 reads as true.
    QDvrAlarmActionCheckReq check;
    ASSERT_TRUE(fromBinary(LeBytes().i64(1).str(QStringLiteral("x")).raw(QByteArray(1, char(7))).b, check));
    EXPECT_TRUE(check.value);
    // A sound's bytes are a count and the bytes.
    QDvrAlarmGetSoundRes sound;
    sound.soundFileData = QByteArray::fromHex("01ab");
    EXPECT_EQ(QBinIoWriter::toBytes(sound), LeBytes().data(QByteArray::fromHex("01ab")).b);
}

TEST_F(DvrAlarmMessagesTest, ConfigurationListCutInsideTheSecondKeepsTheFirstOnly)
{
    const QByteArray first = configurationBytes(QStringLiteral("a1"), QStringLiteral("Fire"));
    const QByteArray second = configurationBytes(QStringLiteral("a2"), QStringLiteral("Door"));
    const QByteArray whole = LeBytes().i32(2).raw(first).raw(second).b;
    QDvrAlarmGetConfigListRes all;
    ASSERT_TRUE(fromBinary(whole, all));
    ASSERT_EQ(all.configurations.size(), 2);
    EXPECT_EQ(all.configurations[1].name, QStringLiteral("Door"));
    EXPECT_EQ(all.configurations[0].severity, 1);

    // Inside the second's name: the record read fails and so does the response's decoding.
    const int insideName = 4 + first.size() + 4 + 4 + 2 + 3;
    QDvrAlarmGetConfigListRes cut;
    EXPECT_FALSE(fromBinary(whole.left(insideName), cut));
    EXPECT_EQ(cut.configurations.size(), 1);
    auto list = make<IfDvrAlarmGetConfigList>();
    const QByteArray insideBytes = whole.left(insideName);
    QBinIoReader inside(insideBytes);
    EXPECT_FALSE(list->readResponse(inside));

    // Right after the second's id: the response still decodes, with the first only.
    const int afterId = 4 + first.size() + 4 + 4;
    auto again = make<IfDvrAlarmGetConfigList>();
    const QByteArray boundaryBytes = whole.left(afterId);
    QBinIoReader boundary(boundaryBytes);
    EXPECT_TRUE(again->readResponse(boundary));
    ASSERT_EQ(again->res().configurations.size(), 1);
    EXPECT_EQ(again->res().configurations[0].id, QStringLiteral("a1"));
}

TEST_F(DvrAlarmMessagesTest, JsonKeysTypesAndReaders)
{
    QDvrAlarmCommentReq comment;
    comment.eventId = 5;
    comment.comment = QStringLiteral("ab");
    EXPECT_EQ(toJson(comment), (QJsonObject { { "eventId", 5 }, { "comment", "ab" } }));

    const QJsonObject config = toJson(QDvrAlarmConfiguration());
    EXPECT_EQ(config.value("severity"), QJsonValue(3));
    EXPECT_EQ(config.value("expiresAfter"), QJsonValue(180));
    EXPECT_EQ(config.value("handleTime"), QJsonValue(0));
    EXPECT_EQ(config.value("users"), QJsonValue(QJsonArray()));
    const QJsonObject data = config.value("data").toObject();
    EXPECT_EQ(
        data.keys(), (QStringList { "actions", "attachPhoto", "showMesssageDialog", "sound", "videoWall" }));
    EXPECT_EQ(data.value("showMesssageDialog"), QJsonValue(false));

    // Without "data" the read fails after every other field was set.
    QJsonObject noData = toJson(filled<QDvrAlarmConfiguration>());
    noData.remove("data");
    QDvrAlarmConfiguration read;
    EXPECT_FALSE(fromJson(noData, read));
    EXPECT_EQ(read.name, filled<QDvrAlarmConfiguration>().name);
    EXPECT_EQ(read.expiresAfter, filled<QDvrAlarmConfiguration>().expiresAfter);

    // A flag must be a boolean; ids numbers, truncated.
    QDvrAlarmActionCheckReq check;
    EXPECT_FALSE(fromJson(QJsonObject { { "eventId", 1 }, { "action", "a" }, { "value", 1 } }, check));
    QDvrAlarmStatusName status;
    EXPECT_TRUE(fromJson(QJsonObject { { "id", 3.9 }, { "name", "Closed" } }, status));
    EXPECT_EQ(status.id, 3);
    EXPECT_FALSE(fromJson(QJsonObject { { "id", "3" }, { "name", "Closed" } }, status));

    // A list stops at its first wrong element, keeping the ones before.
    QJsonObject browse = toJson(QDvrAlarmBrowseReq());
    browse["severities"] = QJsonArray { 1, "x" };
    QDvrAlarmBrowseReq query;
    EXPECT_FALSE(fromJson(browse, query));
    EXPECT_EQ(query.severities, (QList<qint32> { 1 }));

    // A missing "limit" fails, also the command's decoding: there is no fall-back to 500.
    QDvrAlarmsGetUnhandledListReq unhandled;
    unhandled.limit = 9;
    EXPECT_FALSE(fromJson(QJsonObject(), unhandled));
    EXPECT_EQ(unhandled.limit, 9);
    EXPECT_FALSE(make<IfDvrAlarmsGetUnhandledList>()->requestFromJson(QJsonObject { { "limt", 4 } }));

    // Bytes travel as Base64.
    QDvrAlarmGetSoundRes sound;
    sound.soundFileData = QByteArray::fromHex("01ab");
    EXPECT_EQ(toJson(sound).value("soundFileData"), QJsonValue("Aas="));

    // The field-less records accept any value.
    QDvrAlarmUnhandledListChangedData changed;
    QDvrAlarmHandleRes res;
    for (const QJsonValue& any : { QJsonValue(3), QJsonValue("x"), QJsonValue(QJsonArray { 1 }) }) {
        EXPECT_TRUE(fromJson(any, changed));
        EXPECT_TRUE(fromJson(any, res));
    }
}

TEST_F(DvrAlarmMessagesTest, XmlElementsNamespacesAndReaders)
{
    QDvrAlarmCommentReq comment;
    comment.eventId = 5;
    comment.comment = QStringLiteral("ab");
    EXPECT_TRUE(toXml(comment).contains(
        "<DvrAlarmCommentReq><eventId>5</eventId><comment>ab</comment></DvrAlarmCommentReq>"))
        << toXml(comment).constData();
    const QByteArray qualified = toXml(comment, true);
    const QString root = QXmlIoWriter::namespaceRoot();
    const QByteArray declarations
        = QStringLiteral(" xmlns:base=\"%1/wsdl/base\" xmlns:common=\"%1/wsdl/common\""
                         " xmlns:dvr_alarms_messages=\"%1/wsdl/dvr_alarms_messages\"")
              .arg(root)
              .toUtf8();
    EXPECT_TRUE(qualified.contains("<dvr_alarms_messages:DvrAlarmCommentReq" + declarations
        + "><dvr_alarms_messages:"
          "eventId>5<"))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains("<dvr_alarms_messages:comment>ab</dvr_alarms_messages:comment>"));

    // The three records with occurrences declare the events family fourth; its children carry it.
    QDvrAlarmBrowseRes found;
    found.events << occurrence();
    found.overflow = true;
    const QByteArray withEvents = toXml(found, true);
    EXPECT_TRUE(withEvents.contains(
        declarations + " xmlns:dvr_events_messages=\"" + root.toUtf8() + "/wsdl/dvr_events_messages\">"))
        << withEvents.constData();
    EXPECT_TRUE(withEvents.contains(
        "<dvr_alarms_messages:events><dvr_alarms_messages:item><dvr_events_messages:id>42<"))
        << withEvents.constData();
    EXPECT_TRUE(withEvents.contains("<dvr_alarms_messages:overflow>true<")) << withEvents.constData();
    QDvrAlarmBrowseRes back;
    ASSERT_TRUE(fromXml(withEvents, back));
    ASSERT_EQ(back.events.size(), 1);
    EXPECT_EQ(toJson(back.events[0]), toJson(occurrence()));
    EXPECT_TRUE(back.overflow);
    QDvrAlarmsGetUnhandledListRes unhandled;
    EXPECT_TRUE(toXml(unhandled, true).contains("xmlns:dvr_events_messages="));
    EXPECT_FALSE(toXml(unhandled, false).contains("xmlns"));
    EXPECT_FALSE(toXml(QDvrAlarmGetConfigListRes(), true).contains("dvr_events_messages"));
    // An undeclared prefix fails.
    QByteArray undeclared = withEvents;
    undeclared.replace(" xmlns:dvr_events_messages=", " xmlns:other=");
    EXPECT_FALSE(fromXml(undeclared, back));

    // The default query's status and limit, and its empty containers.
    const QByteArray query = toXml(QDvrAlarmBrowseReq());
    EXPECT_TRUE(query.contains("<status>-1</status>")) << query.constData();
    EXPECT_TRUE(query.contains("<limit>500</limit>"));
    EXPECT_TRUE(query.contains("<severities></severities>") || query.contains("<severities/>"));
    EXPECT_TRUE(query.contains("<dvrIds></dvrIds>") || query.contains("<dvrIds/>"));

    // Bytes are lower-case hex and read in either case.
    QDvrAlarmGetSoundRes sound;
    sound.soundFileData = QByteArray::fromHex("01ab");
    EXPECT_TRUE(toXml(sound).contains("<soundFileData>01ab</soundFileData>"));
    QDvrAlarmGetSoundRes readSound;
    ASSERT_TRUE(
        fromXml("<DvrAlarmGetSoundRes><soundFileData>01AB</soundFileData></DvrAlarmGetSoundRes>", readSound));
    EXPECT_EQ(readSound.soundFileData, QByteArray::fromHex("01ab"));

    struct Row
    {
        const char* what;
        QByteArray text;
        bool ok;
    };
    const Row handles[] = {
        { "in order",
            "<DvrAlarmHandleReq><eventId>1</eventId><alarmStatus>3</alarmStatus><comment>c</comment>"
            "</DvrAlarmHandleReq>",
            true },
        { "comment before status",
            "<DvrAlarmHandleReq><eventId>1</eventId><comment>c</comment><alarmStatus>3"
            "</alarmStatus></DvrAlarmHandleReq>",
            false },
        { "no comment",
            "<DvrAlarmHandleReq><eventId>1</eventId><alarmStatus>3</alarmStatus></DvrAlarmHandleReq>",
            false },
        { "comments between",
            "<DvrAlarmHandleReq> <!-- x --><eventId>1</eventId>\n<alarmStatus>3</alarmStatus>"
            "<comment/></DvrAlarmHandleReq>",
            true },
    };
    for (const Row& row : handles) {
        QDvrAlarmHandleReq req;
        EXPECT_EQ(fromXml(row.text, req), row.ok) << row.what;
    }
    QByteArray extra = toXml(filled<QDvrAlarmSetReq>());
    extra.replace("</data>", "</data><more>1</more>");
    QDvrAlarmSetReq set;
    EXPECT_FALSE(fromXml(extra, set));

    QDvrAlarmActionCheckReq check;
    ASSERT_TRUE(fromXml("<DvrAlarmActionCheckReq><eventId>x</eventId><action>a</action><value>TRUE</value>"
                        "</DvrAlarmActionCheckReq>",
        check));
    EXPECT_FALSE(check.value);
    EXPECT_EQ(check.eventId, 0) << "text that is no number reads as 0";

    QDvrAlarmGetStatusNamesRes statuses;
    EXPECT_FALSE(fromXml("<DvrAlarmGetStatusNamesRes><status><entry><id>1</id><name>a</name></entry></status>"
                         "</DvrAlarmGetStatusNamesRes>",
        statuses));
    statuses.status << QDvrAlarmStatusName { 1, QStringLiteral("x") };
    ASSERT_TRUE(fromXml("<DvrAlarmGetStatusNamesRes><status/></DvrAlarmGetStatusNamesRes>", statuses));
    EXPECT_TRUE(statuses.status.isEmpty());

    EXPECT_TRUE(toXml(filled<QDvrAlarmData>()).contains("<showMesssageDialog>true</showMesssageDialog>"));
    QDvrAlarmUnhandledListChangedData changed;
    EXPECT_TRUE(fromXml(toXml(changed, true), changed));
    EXPECT_TRUE(fromXml("<DvrAlarmUnhandledListChangedData/>", changed));
}

TEST_F(DvrAlarmMessagesTest, XmllintAndJqReadEveryWrittenForm)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QList<QByteArray> texts;
    QList<QJsonObject> jsons;
    auto add = [&](auto record) {
        texts << toXml(record, false) << toXml(record, true);
        jsons << toJson(record);
    };
    add(filled<QDvrAlarmCause>());
    add(filled<QDvrAlarmAction>());
    add(filled<QDvrAlarmData>());
    add(filled<QDvrAlarmConfiguration>());
    add(filled<QDvrAlarmStatusName>());
    add(filled<QDvrAlarmActionCheckReq>());
    add(filled<QDvrAlarmActionCheckRes>());
    add(filled<QDvrAlarmBrowseReq>());
    add(filled<QDvrAlarmBrowseRes>());
    add(filled<QDvrAlarmCommentReq>());
    add(filled<QDvrAlarmCommentRes>());
    add(filled<QDvrAlarmGetActionReq>());
    add(filled<QDvrAlarmGetActionRes>());
    add(filled<QDvrAlarmGetConfigListReq>());
    add(filled<QDvrAlarmGetConfigListRes>());
    add(filled<QDvrAlarmGetSchedulerActionReq>());
    add(filled<QDvrAlarmGetSchedulerActionRes>());
    add(filled<QDvrAlarmGetSnapshotPathReq>());
    add(filled<QDvrAlarmGetSnapshotPathRes>());
    add(filled<QDvrAlarmGetSoundReq>());
    add(filled<QDvrAlarmGetSoundRes>());
    add(filled<QDvrAlarmGetStatusNamesReq>());
    add(filled<QDvrAlarmGetStatusNamesRes>());
    add(filled<QDvrAlarmHandleReq>());
    add(filled<QDvrAlarmHandleRes>());
    add(filled<QDvrAlarmInvokeReq>());
    add(filled<QDvrAlarmInvokeRes>());
    add(filled<QDvrAlarmModifiedBrowseReq>());
    add(filled<QDvrAlarmModifiedBrowseRes>());
    add(filled<QDvrAlarmRemoveReq>());
    add(filled<QDvrAlarmRemoveRes>());
    add(filled<QDvrAlarmSetActionReq>());
    add(filled<QDvrAlarmSetActionRes>());
    add(filled<QDvrAlarmSetReq>());
    add(filled<QDvrAlarmSetRes>());
    add(filled<QDvrAlarmSetSchedulerActionReq>());
    add(filled<QDvrAlarmSetSchedulerActionRes>());
    add(filled<QDvrAlarmSetSnapshotPathReq>());
    add(filled<QDvrAlarmSetSnapshotPathRes>());
    add(filled<QDvrAlarmSetStatusNamesReq>());
    add(filled<QDvrAlarmSetStatusNamesRes>());
    add(filled<QDvrAlarmStartHandleReq>());
    add(filled<QDvrAlarmStartHandleRes>());
    add(filled<QDvrAlarmsGetUnhandledListReq>());
    add(filled<QDvrAlarmsGetUnhandledListRes>());
    add(filled<QDvrAlarmListChangedData>());
    add(filled<QDvrAlarmUnhandledListChangedData>());
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    for (const QJsonObject& json : jsons)
        EXPECT_EQ(MessageTestKit::jqValue(json, "."), QJsonValue(json))
            << QJsonDocument(json).toJson().constData();
    // The three s survive jq.
    EXPECT_EQ(
        MessageTestKit::jqValue(toJson(filled<QDvrAlarmData>()), ".showMesssageDialog"), QJsonValue(true));
}
