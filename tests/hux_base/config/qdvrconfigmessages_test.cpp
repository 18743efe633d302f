#include "config/qdvrconfigmessages.h"

#include "messagefamilytest.h"
#include "messagetestkit.h"
#include "qguid.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

using namespace MessageTestKit;

namespace {

struct TypeRow
{
    const char* name;
    const char* iid;
};

const TypeRow kTypes[] = {
    { "DvrConfigGetUpdateHour", "{BECAF9F4-307C-43C4-92D5-CEBC12F215A5}" },
    { "DvrConfigSetUpdateHour", "{72CF0018-320D-4A06-8CD5-B72F611B5FA9}" },
    { "DvrConfigGetUpdateStatus", "{51DEEA88-1762-4AC5-B913-263A171539AE}" },
    { "DvrConfigUpdateDvrs", "{8C603D77-18D9-405C-A876-11ECA76FA3C1}" },
};

QDvrConfigStatus status(const QString& id, const QString& name, int code, qint64 lastTry, qint64 lastSuccess,
                        const QString& message, qint64 version)
{
    QDvrConfigStatus s;
    s.dvrId = id;
    s.dvrName = name;
    s.status = code;
    s.lastTry = lastTry;
    s.lastSuccess = lastSuccess;
    s.message = message;
    s.version = version;
    return s;
}

QDvrConfigGetUpdateStatusRes twoServers()
{
    QDvrConfigGetUpdateStatusRes res;
    res.status << status("kols.a", QString::fromUtf8("Süd"), 2, 1700000000123LL, -5, "", 7)
               << status("kols.b", "B", 1, 0, 1600000000000LL, "timeout <&>", -1);
    return res;
}

// The status list as the wire spells it, independently of the codec.
QByteArray statusBytes(const QDvrConfigGetUpdateStatusRes& res)
{
    LeBytes b;
    b.i32(res.status.size());
    for (const QDvrConfigStatus& s : res.status)
        b.str(s.dvrId).str(s.dvrName).i32(s.status).i64(s.lastTry).i64(s.lastSuccess).str(s.message).i64(s.version);
    return b;
}

template <class T> QByteArray bin(const T& r) { return QBinIoWriter::toBytes(r); }

class DvrConfigMessages : public MessageFamilyTest<&registerDvrConfigMessages>
{
};

} // namespace

TEST(DvrConfigRegistration, FourCommandsInOrderWithTheirIdentifiers)
{
    RecordingManager manager;
    registerDvrConfigMessages(&manager);
    ASSERT_EQ(manager.entries.size(), std::size(kTypes));
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, QByteArray(kTypes[i].name));
        EXPECT_EQ(e.iid, QGuid(kTypes[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), kTypes[i].name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_TRUE(object->isCommand());
    }
}

TEST_F(DvrConfigMessages, CreatedByNameAndTypeWithDefaultData)
{
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        QIfPtr<IfCmd> cmd = create(row.name);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(*cmd->interfaceId(), QGuid(row.iid));
    }
    auto hour = make<IfDvrConfigGetUpdateHour>();
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->res().hour, 0);
    EXPECT_EQ(hour->res().minute, 0);
    auto update = make<IfDvrConfigUpdateDvrs>();
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->req().dvrList.isEmpty());
    EXPECT_FALSE(update->req().fullUpdate);
    auto list = make<IfDvrConfigGetUpdateStatus>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->res().status.isEmpty());
    EXPECT_EQ(list->requestSize(), 0);
    EXPECT_EQ(list->responseSize(), 4);
}

TEST(DvrConfigBinary, HourReadsWhatEndsAtAFieldAndRefusesTheRest)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        bool ok;
        qint32 hour;
        qint32 minute;
    };
    const Case cases[] = {
        { "whole", LeBytes().i32(23).i32(45), true, 23, 45 },
        { "off", LeBytes().i32(-1).i32(-1), true, -1, -1 },
        { "hour only", LeBytes().i32(7), true, 7, 0 },
        { "empty", QByteArray(), true, 0, 0 },
        { "six bytes", LeBytes().i32(7).raw(QByteArray(2, '\1')), false, 0, 0 },
        { "three bytes", QByteArray(3, '\1'), false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new command's response: what the payload does not reach keeps its default.
        QDvrConfigGetUpdateHourRes res;
        if (!c.ok) {
            EXPECT_FALSE(fromBinary(c.bytes, res));
            continue;
        }
        ASSERT_TRUE(fromBinary(c.bytes, res));
        EXPECT_EQ(res.hour, c.hour);
        EXPECT_EQ(res.minute, c.minute);
        QDvrConfigSetUpdateHourReq req;
        ASSERT_TRUE(fromBinary(c.bytes, req));
        EXPECT_EQ(req.hour, c.hour);
        EXPECT_EQ(req.minute, c.minute);
    }
    QDvrConfigSetUpdateHourReq off;
    off.hour = -1;
    off.minute = -1;
    EXPECT_EQ(bin(off), LeBytes().i32(-1).i32(-1).bytes());
    EXPECT_EQ(binSize(off), 8);
}

TEST(DvrConfigBinary, StatusListBytesSizeAndCutRecords)
{
    const QDvrConfigGetUpdateStatusRes res = twoServers();
    const QByteArray bytes = statusBytes(res);
    EXPECT_EQ(bin(res).toHex(), bytes.toHex());
    // 4, then per record 40 and two bytes per code unit of the three strings.
    EXPECT_EQ(binSize(res), 4 + (40 + 2 * (6 + 3 + 0)) + (40 + 2 * (6 + 1 + 11)));
    QDvrConfigGetUpdateStatusRes back;
    ASSERT_TRUE(fromBinary(bytes, back));
    EXPECT_EQ(toJson(back), toJson(res));

    // The second record cut off after its status: the first one stays, the cut one is dropped.
    const qint64 firstEnd = 4 + binSize(res.status[0]);
    const QByteArray atField = bytes.left(int(firstEnd) + 4 + 12 + 4 + 2 + 4);
    back = QDvrConfigGetUpdateStatusRes();
    ASSERT_TRUE(fromBinary(atField, back));
    ASSERT_EQ(back.status.size(), 1);
    EXPECT_EQ(back.status[0].dvrId, "kols.a");
    // Cut inside a field: refused.
    EXPECT_FALSE(fromBinary(bytes.left(int(firstEnd) + 6), back));
    // A count larger than the input holds costs nothing: cut at a field, the records read whole
    // stay (none here); cut inside a field, the read fails.
    ASSERT_TRUE(fromBinary(LeBytes().i32(0x7fffffff).str("x"), back));
    EXPECT_TRUE(back.status.isEmpty());
    EXPECT_FALSE(fromBinary(LeBytes().i32(0x7fffffff).i32(5).raw("ab"), back));
    // A list already read is replaced, not extended.
    back = res;
    ASSERT_TRUE(fromBinary(LeBytes().i32(0), back));
    EXPECT_TRUE(back.status.isEmpty());
}

TEST(DvrConfigBinary, UpdateRequestAndEmptyRecords)
{
    QDvrConfigUpdateDvrsReq req;
    req.dvrList = QStringList { "kols.a", "kols.b" };
    req.fullUpdate = true;
    const QByteArray list = LeBytes().i32(2).str("kols.a").str("kols.b");
    EXPECT_EQ(bin(req).toHex(), (list + QByteArray(1, '\1')).toHex());
    EXPECT_EQ(binSize(req), list.size() + 1);

    QDvrConfigUpdateDvrsReq back;
    ASSERT_TRUE(fromBinary(list, back)) << "ends right after the list";
    EXPECT_EQ(back.dvrList, req.dvrList);
    EXPECT_FALSE(back.fullUpdate);

    EXPECT_EQ(binSize(QDvrConfigGetUpdateHourReq()), 0);
    EXPECT_EQ(bin(QDvrConfigUpdateDvrsRes()), QByteArray());
    QDvrConfigSetUpdateHourRes empty;
    EXPECT_TRUE(fromBinary(QByteArray(), empty));
}

TEST(DvrConfigJson, KeysTypesAndMissingFields)
{
    const QDvrConfigGetUpdateStatusRes res = twoServers();
    const QJsonObject json = toJson(res);
    const QJsonObject first = json.value("status").toArray().at(0).toObject();
    EXPECT_EQ(first.keys().size(), 7);
    EXPECT_EQ(first.value("lastTry"), QJsonValue(double(1700000000123LL)));
    EXPECT_EQ(first.value("dvrName"), QJsonValue(QString::fromUtf8("Süd")));
    QDvrConfigGetUpdateStatusRes back;
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_EQ(toJson(back), json);

    struct Case
    {
        const char* label;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        { "no version",
          R"({"status":[{"dvrId":"a","dvrName":"A","status":0,"lastTry":0,"lastSuccess":0,"message":""}]})", false },
        { "status as text",
          R"({"status":[{"dvrId":"a","dvrName":"A","status":"0","lastTry":0,"lastSuccess":0,"message":"","version":1}]})",
          false },
        { "an element not an object", R"({"status":[3]})", false },
        { "no status", R"({})", false },
        { "empty list", R"({"status":[]})", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        back = res;
        EXPECT_EQ(fromJson(QJsonDocument::fromJson(c.text).object(), back), c.ok);
    }

    QDvrConfigUpdateDvrsReq req;
    EXPECT_FALSE(fromJson(QJsonDocument::fromJson(R"({"dvrList":["a",2],"fullUpdate":true})").object(), req));
    EXPECT_FALSE(fromJson(QJsonDocument::fromJson(R"({"dvrList":["a"]})").object(), req));
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(R"({"dvrList":["a","b"],"fullUpdate":true})").object(), req));
    EXPECT_EQ(req.dvrList, QStringList({ "a", "b" }));
    EXPECT_TRUE(req.fullUpdate);

    QDvrConfigGetUpdateHourRes hour;
    EXPECT_FALSE(fromJson(QJsonDocument::fromJson(R"({"hour":3})").object(), hour)) << "a JSON reader needs every key";
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(R"({"hour":-1,"minute":-1})").object(), hour));
    EXPECT_EQ(hour.hour, -1);
    EXPECT_EQ(hour.minute, -1);
    EXPECT_EQ(toJson(hour), QJsonDocument::fromJson(R"({"hour":-1,"minute":-1})").object());

    // Empty records: an empty object out, anything accepted in.
    EXPECT_TRUE(toJson(QDvrConfigSetUpdateHourRes()).isEmpty());
    QDvrConfigGetUpdateStatusReq none;
    EXPECT_TRUE(fromJson(QJsonValue(42), none));
}

TEST(DvrConfigXml, QualifiedAndPlainFormsReadAlike)
{
    const QDvrConfigGetUpdateStatusRes res = twoServers();
    const QByteArray plain = toXml(res, false);
    const QByteArray qualified = toXml(res, true);
    EXPECT_TRUE(plain.startsWith("<DvrConfigGetUpdateStatusRes><status><item><dvrId>kols.a</dvrId>")) << plain.constData();
    EXPECT_TRUE(qualified.contains("<dvr_config_messages:DvrConfigGetUpdateStatusRes"));
    EXPECT_TRUE(qualified.contains("<dvr_config_messages:item>"));
    EXPECT_TRUE(qualified.contains("xmlns:base="));
    EXPECT_TRUE(qualified.contains("xmlns:common="));
    EXPECT_TRUE(qualified.contains("xmlns:dvr_config_messages="));
    EXPECT_FALSE(plain.contains("xmlns"));
    QDvrConfigGetUpdateStatusRes a, b;
    ASSERT_TRUE(fromXml(plain, a));
    ASSERT_TRUE(fromXml(qualified, b));
    EXPECT_EQ(toJson(a), toJson(b));
    EXPECT_EQ(toJson(a), toJson(res));

    QDvrConfigSetUpdateHourReq off;
    off.hour = -1;
    off.minute = -1;
    EXPECT_EQ(toXml(off), "<DvrConfigSetUpdateHourReq><hour>-1</hour><minute>-1</minute></DvrConfigSetUpdateHourReq>");
    QDvrConfigSetUpdateHourReq offBack;
    ASSERT_TRUE(fromXml(toXml(off, true), offBack));
    EXPECT_EQ(offBack.hour, -1);
    EXPECT_EQ(offBack.minute, -1);
}

TEST(DvrConfigXml, ListsOrderAndBooleans)
{
    struct Case
    {
        const char* label;
        const char* text;
        bool ok;
        int count;
    };
    const Case cases[] = {
        { "no items", "<DvrConfigGetUpdateStatusRes><status/></DvrConfigGetUpdateStatusRes>", true, 0 },
        { "item without message",
          "<DvrConfigGetUpdateStatusRes><status><item><dvrId>a</dvrId><dvrName>A</dvrName><status>0</status>"
          "<lastTry>0</lastTry><lastSuccess>0</lastSuccess><version>1</version></item></status>"
          "</DvrConfigGetUpdateStatusRes>",
          false, 0 },
        { "fields out of order",
          "<DvrConfigGetUpdateStatusRes><status><item><dvrName>A</dvrName><dvrId>a</dvrId><status>0</status>"
          "<lastTry>0</lastTry><lastSuccess>0</lastSuccess><message/><version>1</version></item></status>"
          "</DvrConfigGetUpdateStatusRes>",
          false, 0 },
        { "unexpected element", "<DvrConfigGetUpdateStatusRes><status/><extra/></DvrConfigGetUpdateStatusRes>", false, 0 },
        { "another root", "<DvrConfigGetUpdateHourRes><status/></DvrConfigGetUpdateHourRes>", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDvrConfigGetUpdateStatusRes res = twoServers();
        EXPECT_EQ(fromXml(QByteArray(c.text), res), c.ok);
        if (c.ok) {
            EXPECT_EQ(res.status.size(), c.count);
        }
    }

    struct Flag
    {
        const char* text;
        bool value;
    };
    for (const Flag& f : { Flag { "true", true }, Flag { "false", false }, Flag { "1", false }, Flag { "TRUE", false } }) {
        SCOPED_TRACE(f.text);
        QDvrConfigUpdateDvrsReq req;
        const QByteArray text = QByteArray("<DvrConfigUpdateDvrsReq><dvrList><item>kols.a</item></dvrList><fullUpdate>")
            + f.text + "</fullUpdate></DvrConfigUpdateDvrsReq>";
        ASSERT_TRUE(fromXml(text, req));
        EXPECT_EQ(req.fullUpdate, f.value);
        EXPECT_EQ(req.dvrList, QStringList { "kols.a" });
    }

    QDvrConfigUpdateDvrsRes empty;
    EXPECT_EQ(toXml(empty), "<DvrConfigUpdateDvrsRes/>");
    EXPECT_TRUE(fromXml(QByteArray("<DvrConfigUpdateDvrsRes></DvrConfigUpdateDvrsRes>"), empty));
}

TEST(DvrConfigTools, XmllintAndJqReadOurForms)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QDvrConfigUpdateDvrsReq req;
    req.dvrList = QStringList { "kols.a", "kols.<b>" };
    req.fullUpdate = true;
    QDvrConfigGetUpdateHourRes off;
    off.hour = -1;
    off.minute = -1;
    const QList<QByteArray> texts = { toXml(twoServers(), true), toXml(twoServers(), false), toXml(req, true),
        toXml(off, true), toXml(QDvrConfigGetUpdateStatusReq(), true) };
    const ToolResult lint = runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();

    const QJsonObject json = toJson(twoServers());
    EXPECT_EQ(jqValue(json, ".status | length"), QJsonValue(2));
    EXPECT_EQ(jqValue(json, ".status[0] | keys"),
        QJsonValue(QJsonArray({ "dvrId", "dvrName", "lastSuccess", "lastTry", "message", "status", "version" })));
    EXPECT_EQ(jqValue(json, ".status[0].lastTry"), QJsonValue(double(1700000000123LL)));
    EXPECT_EQ(jqValue(json, ".status[1].message"), QJsonValue("timeout <&>"));
    EXPECT_EQ(jqValue(toJson(off), "[.hour, .minute]"), QJsonValue(QJsonArray({ -1, -1 })));
    EXPECT_EQ(jqValue(toJson(req), ".fullUpdate"), QJsonValue(true));
}

TEST(DvrConfigStatusTexts, CodesAndUnknownOnes)
{
    const struct
    {
        int code;
        const char* text;
        const char* icon;
    } rows[] = {
        { 0, "Updated", "ok" }, { 1, "Error", "error" }, { 2, "Running...", "sync" }, { 3, "(not apply)", "empty" },
        { 4, "New", "add" }, { 5, "Waiting in queue ...", "scheduler" }, { 6, "", "" }, { 7, "", "" }, { -1, "", "" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(dvrConfigStatusText(r.code), QString(r.text));
        EXPECT_EQ(dvrConfigStatusIcon(r.code), QString(r.icon));
    }
}
