// The alarm types the alarm choosers use: registration in table order, creation by name and
// identifier, the binary, JSON and XML forms with their defaults and readers' edge cases, and the
// XML bodies checked by xmllint.

#include "dvralarms/qdvralarmmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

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
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int changeKind;
};

const TypeRow kTypes[] = {
    { "DvrAlarmListChanged", "{DAAB7807-8D58-4D5F-9B88-225A49DD5370}", false, 0 },
    { "DvrAlarmGetConfigList", "{006CDE51-ED47-486F-AC7C-7BE8C9FB0DA2}", true, 0 },
    { "DvrAlarmGetAction", "{6E79F203-AC5E-4AB6-9EBF-B504AE5E6218}", true, 0 },
    { "DvrAlarmSetAction", "{416DC4C1-DE9F-4548-870B-E12921CC1C48}", true, 1 },
};

template <class R> void roundTrip(const R& in)
{
    const QJsonObject expected = toJson(in);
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

} // namespace

TEST_F(DvrAlarmMessagesTest, FourTypesRegisteredInTableOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerDvrAlarmMessages(&recording);
    registerDvrAlarmMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    const QByteArrayList before = manager.names();
    registerDvrAlarmMessages(&manager);
    EXPECT_EQ(manager.names(), before) << "a second registration changes nothing";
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
        EXPECT_STREQ(second->name(), row.name);
        EXPECT_EQ(first->isCommand(), row.command);
        EXPECT_EQ(first->auditFlags(), row.changeKind);
        EXPECT_EQ(first->auditValue(), 0);
        // The interface lookup answers the type's own identifier and no other alarm type's.
        for (const TypeRow& other : kTypes) {
            void* out = nullptr;
            const bool found = first->queryInterface(QGuid(other.iid), &out);
            EXPECT_EQ(found, &other == &row) << other.name;
            // The type's own interface is the message itself, one reference added.
            if (found)
                first->release();
        }
    }
}

TEST_F(DvrAlarmMessagesTest, EveryRecordRoundTripsInEachEncoding)
{
    roundTrip(filled<QDvrAlarmCause>());
    roundTrip(filled<QDvrAlarmAction>());
    roundTrip(filled<QDvrAlarmData>());
    roundTrip(filled<QDvrAlarmConfiguration>());
    roundTrip(filled<QDvrAlarmGetConfigListRes>());
    roundTrip(filled<QDvrAlarmGetActionReq>());
    roundTrip(filled<QDvrAlarmGetActionRes>());
    roundTrip(filled<QDvrAlarmSetActionReq>());
    roundTrip(QDvrAlarmGetConfigListRes());
    roundTrip(QDvrAlarmConfiguration());
}

TEST_F(DvrAlarmMessagesTest, DefaultsAndBinaryLayout)
{
    // A default configuration: three empty texts, severity 3 (Critical), no users, a flag, the
    // handling time, the expiry as the plain value 180, then the data's 11 bytes: 48 bytes, as the
    // field sizes add up (40 plus the counts of the two empty lists).
    const QByteArray config = QBinIoWriter::toBytes(QDvrAlarmConfiguration());
    EXPECT_EQ(config.size(), 48);
    EXPECT_EQ(config.mid(12, 4), QByteArray::fromHex("03000000"));
    EXPECT_EQ(config.mid(29, 8), QByteArray::fromHex("b400000000000000"));
    EXPECT_EQ(config, configurationBytes(QString(), QString()).b.replace(12, 4, QByteArray::fromHex("03000000")));

    // Fresh commands hold a cause of event type 0 and source -1.
    auto get = make<IfDvrAlarmGetAction>();
    auto set = make<IfDvrAlarmSetAction>();
    ASSERT_TRUE(get && set);
    EXPECT_EQ(get->req().cause.eventType, 0);
    EXPECT_EQ(get->req().cause.sourceNumber, -1);
    EXPECT_EQ(set->req().action.cause.sourceNumber, -1);
    EXPECT_TRUE(set->req().action.alarmId.isEmpty());
    EXPECT_EQ(QBinIoWriter::toBytes(get->req()), LeBytes().i32(0).str({}).str({}).i32(-1).b);

    QDvrAlarmSetActionReq bind;
    bind.action.cause = { 40, QStringLiteral("s1"), QStringLiteral("input"), 3 };
    bind.action.alarmId = QStringLiteral("a");
    const QByteArray bytes = QBinIoWriter::toBytes(bind);
    EXPECT_EQ(bytes, LeBytes().i32(40).str(QStringLiteral("s1")).str(QStringLiteral("input")).i32(3).str(QStringLiteral("a")).b);
    EXPECT_EQ(bytes.size(), 20 + 2 * (2 + 5 + 1));

    // The field-less records are zero bytes and read from any input.
    EXPECT_EQ(binSize(QDvrAlarmGetConfigListReq()), 0);
    EXPECT_EQ(binSize(QDvrAlarmSetActionRes()), 0);
    EXPECT_EQ(binSize(QDvrAlarmListChangedData()), 0);
    QDvrAlarmGetConfigListReq empty;
    EXPECT_TRUE(fromBinary(QByteArray(), empty));
    QBinIoReader none { QByteArray() };
    EXPECT_TRUE(get->readRequest(none));
    EXPECT_EQ(get->req().cause.sourceNumber, -1);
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
    const QJsonObject config = toJson(QDvrAlarmConfiguration());
    EXPECT_EQ(config.value("severity"), QJsonValue(3));
    EXPECT_EQ(config.value("expiresAfter"), QJsonValue(180));
    EXPECT_EQ(config.value("handleTime"), QJsonValue(0));
    EXPECT_EQ(config.value("users"), QJsonValue(QJsonArray()));
    const QJsonObject data = config.value("data").toObject();
    EXPECT_EQ(data.keys(),
        (QStringList { "actions", "attachPhoto", "showMesssageDialog", "sound", "videoWall" }));
    EXPECT_EQ(data.value("showMesssageDialog"), QJsonValue(false));

    // Without "data" the read fails after every other field was set.
    QJsonObject noData = toJson(filled<QDvrAlarmConfiguration>());
    noData.remove("data");
    QDvrAlarmConfiguration read;
    EXPECT_FALSE(fromJson(noData, read));
    EXPECT_EQ(read.name, filled<QDvrAlarmConfiguration>().name);
    EXPECT_EQ(read.expiresAfter, filled<QDvrAlarmConfiguration>().expiresAfter);

    // Numbers are truncated, texts must be strings, flags booleans.
    QDvrAlarmCause cause;
    EXPECT_TRUE(fromJson(QJsonObject { { "eventType", 40.9 }, { "dvrId", "s" }, { "sourceType", "input" },
                             { "sourceNumber", -2.5 } },
        cause));
    EXPECT_EQ(cause.eventType, 40);
    EXPECT_EQ(cause.sourceNumber, -2);
    EXPECT_FALSE(fromJson(QJsonObject { { "eventType", 1 }, { "dvrId", 5 }, { "sourceType", "" }, { "sourceNumber", 1 } },
        cause));
    QDvrAlarmData flags;
    QJsonObject numberFlag = toJson(QDvrAlarmData());
    numberFlag["videoWall"] = 1;
    EXPECT_FALSE(fromJson(numberFlag, flags));

    // A nested cause that is not an object reads as an empty one and fails.
    QDvrAlarmGetActionReq req;
    EXPECT_FALSE(fromJson(QJsonObject { { "cause", 5 } }, req));

    // The field-less records accept any value.
    QDvrAlarmListChangedData changed;
    QDvrAlarmSetActionRes res;
    for (const QJsonValue& any : { QJsonValue(3), QJsonValue("x"), QJsonValue(QJsonArray { 1 }) }) {
        EXPECT_TRUE(fromJson(any, changed));
        EXPECT_TRUE(fromJson(any, res));
    }
    EXPECT_TRUE(toJson(QDvrAlarmGetConfigListReq()).isEmpty());
}

TEST_F(DvrAlarmMessagesTest, XmlElementsOrderAndQualifiedForm)
{
    QDvrAlarmSetActionReq bind;
    bind.action.cause.eventType = 40;
    bind.action.alarmId = QStringLiteral("a1");
    const QByteArray plain = toXml(bind);
    EXPECT_TRUE(plain.contains("<DvrAlarmSetActionReq><action><cause><eventType>40</eventType><dvrId></dvrId>"
                               "<sourceType></sourceType><sourceNumber>-1</sourceNumber></cause>"
                               "<alarmId>a1</alarmId></action></DvrAlarmSetActionReq>")
        || plain.contains("<DvrAlarmSetActionReq><action><cause><eventType>40</eventType><dvrId/>"
                          "<sourceType/><sourceNumber>-1</sourceNumber></cause><alarmId>a1</alarmId></action>"
                          "</DvrAlarmSetActionReq>"))
        << plain.constData();
    const QByteArray qualified = toXml(bind, true);
    EXPECT_TRUE(qualified.contains("<dvr_alarms_messages:DvrAlarmSetActionReq")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:dvr_alarms_messages=")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("<dvr_alarms_messages:eventType>40<")) << qualified.constData();

    QDvrAlarmGetConfigListRes list;
    list.configurations << filled<QDvrAlarmConfiguration>();
    const QByteArray listXml = toXml(list);
    EXPECT_TRUE(listXml.contains("<configurations><item><id>")) << listXml.constData();
    EXPECT_TRUE(listXml.contains("<showMesssageDialog>true</showMesssageDialog>")) << listXml.constData();

    // An extra child after "data" fails; so does an element out of order; "TRUE" is false.
    QByteArray extra = listXml;
    extra.replace("</data>", "</data><more>1</more>");
    QDvrAlarmGetConfigListRes back;
    EXPECT_FALSE(fromXml(extra, back));
    QDvrAlarmGetActionRes id;
    EXPECT_FALSE(fromXml("<DvrAlarmGetActionReq><alarmId>x</alarmId></DvrAlarmGetActionReq>", id)) << "root name";
    EXPECT_TRUE(fromXml("<DvrAlarmGetActionRes><alarmId>x</alarmId></DvrAlarmGetActionRes>", id));
    EXPECT_EQ(id.alarmId, QStringLiteral("x"));
    QDvrAlarmGetActionReq req;
    EXPECT_FALSE(fromXml("<DvrAlarmGetActionReq><cause><dvrId/><eventType>1</eventType><sourceType/>"
                         "<sourceNumber>1</sourceNumber></cause></DvrAlarmGetActionReq>",
        req));
    QDvrAlarmData data;
    ASSERT_TRUE(fromXml("<DvrAlarmData><attachPhoto>TRUE</attachPhoto><actions><item>call</item></actions>"
                        "<videoWall>true</videoWall><sound/><showMesssageDialog>x</showMesssageDialog></DvrAlarmData>",
        data));
    EXPECT_FALSE(data.attachPhoto);
    EXPECT_TRUE(data.videoWall);
    EXPECT_EQ(data.actions, QStringList { QStringLiteral("call") });

    // Field-less roots without children, in either mode.
    QDvrAlarmListChangedData changed;
    EXPECT_TRUE(fromXml("<DvrAlarmListChangedData/>", changed));
    EXPECT_FALSE(fromXml(toXml(QDvrAlarmSetActionRes(), true), changed)) << "another root";
    QDvrAlarmSetActionRes res;
    EXPECT_TRUE(fromXml(toXml(QDvrAlarmSetActionRes(), true), res));
}

TEST_F(DvrAlarmMessagesTest, XmllintReadsTheBodies)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint is missing";
    QList<QByteArray> texts;
    for (bool qualified : { false, true }) {
        texts << toXml(filled<QDvrAlarmGetConfigListRes>(), qualified) << toXml(filled<QDvrAlarmGetActionReq>(), qualified)
              << toXml(filled<QDvrAlarmSetActionReq>(), qualified) << toXml(QDvrAlarmListChangedData(), qualified)
              << toXml(QDvrAlarmGetConfigListReq(), qualified);
    }
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}
