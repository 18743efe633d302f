// The GUI remote-control family: one table over its 17 commands and the notification, driven through
// the messages' own codec operations in the three encodings, then the family's edge cases on the
// records, and the bodies checked by xmllint and jq.

#include "gui/qguimessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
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
using MessageTestKit::toXml;

struct LeBytes : MessageTestKit::LeBytesBase<LeBytes>
{
    using LeBytesBase::LeBytesBase;
};

QJsonObject object(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// requestSample and responseSample: a non-default value of every field; defaults: what a new
// message holds. XML roots name the record, not the message.
struct TypeRow
{
    const char* name;
    const char* iid;
    const char* requestRoot;
    const char* responseRoot;
    const char* defaults;
    const char* requestSample;
    const char* responseSample;
};

const TypeRow kTypes[] = {
    { "GuiGetLayoutList", "{8BC84E87-6F96-4953-AF58-618E2D8FB80C}", "GuiGetLayoutListReq", "GuiGetLayoutListRes",
        R"({"groupId":""})", R"({"groupId":"layoutGroup.g1"})",
        R"({"layouts":[{"id":"layout.a","name":"A é"},{"id":"layout.b","name":""}]})" },
    { "GuiSetLayout", "{D9E9A42F-A250-4FA5-BD0B-0086CBFAAB3E}", "GuiSetLayoutReq", "GuiSetLayoutRes",
        R"({"layoutId":"","monitor":0})", R"({"layoutId":"layout.x","monitor":2})", "{}" },
    { "GuiSetLayoutByName", "{F202BE09-D1C7-4349-87C6-5E0017A52DB3}", "GuiSetLayoutByNameReq", "GuiSetLayoutRes",
        R"({"layoutName":"","monitor":0})", R"({"layoutName":"Hall <&>","monitor":-1})", "{}" },
    { "GuiSetLayoutEx", "{D55CE92F-7ED8-4513-8890-AE9F5F9A0A16}", "GuiSetLayoutExReq", "GuiSetLayoutRes",
        R"({"monitor":0,"layout":{"id":"","views":[],"gridRects":[]}})",
        R"({"monitor":1,"layout":{"id":"l1","views":["cam.a","cam.b"],"gridRects":[{"x":0,"y":0,"w":1,"h":1},{"x":1,"y":0,"w":1,"h":1}]}})",
        "{}" },
    { "GuiGetTabList", "{5856B0DD-C19D-49A0-BB6F-14590A46D9EB}", "GuiGetTabListReq", "GuiGetTabListRes",
        R"({"monitor":0})", R"({"monitor":3})", R"({"tabs":["Live","Archive",""]})" },
    { "GuiSetCurrentTab", "{755ABC08-56FB-4243-A10E-D2FD49B2EBFD}", "GuiSetCurrentTabReq", "GuiSetCurrentTabRes",
        R"({"monitor":0,"tabNumber":0})", R"({"monitor":1,"tabNumber":2})", "{}" },
    { "GuiGetCurrentTab", "{853243BE-1A04-4D8A-A81D-574BD256DDDD}", "GuiGetCurrentTabReq", "GuiGetCurrentTabRes",
        R"({"monitor":0})", R"({"monitor":4})", R"({"tabNumber":-1})" },
    { "GuiSetWindowState", "{6382D6B7-1D4C-4603-ADEE-F62EDAA7EA82}", "GuiSetWindowStateReq", "GuiSetWindowStateRes",
        R"({"monitor":0,"minimized":false,"maximized":false,"fullScreen":false})",
        R"({"monitor":1,"minimized":true,"maximized":false,"fullScreen":true})", "{}" },
    { "GuiGetWindowState", "{2D34C171-BDB9-4424-B0B0-72433C593C3E}", "GuiGetWindowStateReq", "GuiGetWindowStateRes",
        R"({"monitor":0})", R"({"monitor":7})", R"({"minimized":false,"maximized":true,"fullScreen":true})" },
    { "GuiResizeWindow", "{698BF242-361F-4E43-A3F5-ED08D7C94427}", "GuiResizeWindowReq", "GuiResizeWindowRes",
        R"({"monitor":0,"width":0,"height":0})", R"({"monitor":1,"width":800,"height":600})", "{}" },
    { "GuiActivateWindow", "{92BFC4C7-44AE-409C-AC05-3E655474A41A}", "GuiActivateWindowReq", "GuiActivateWindowRes",
        R"({"monitor":0})", R"({"monitor":5})", "{}" },
    { "GuiSetAutoShowPanels", "{1C2FFF98-D258-4B04-949A-23F8957C4198}", "GuiSetAutoShowPanelsReq",
        "GuiSetAutoShowPanelsRes", R"({"monitor":0,"enable":true})", R"({"monitor":2,"enable":false})", "{}" },
    { "GuiGetCameraList", "{62A69D77-AA06-48A6-9382-2B967EF150BE}", "GuiGetCameraListReq", "GuiGetCameraListRes",
        "{}", "{}", R"({"cameraList":[{"id":"object.camera.1..hux","name":"Door"}]})" },
    { "GuiArchiveSeek", "{AFE214B2-4671-4D22-BAA6-1438C62CEB6A}", "GuiArchiveSeekReq", "GuiArchiveSeekRes",
        R"({"archivePlayer":0,"time":0})", R"({"archivePlayer":1,"time":1600000000123})", "{}" },
    { "GuiArchiveSeekDate", "{4B4E0614-1057-4748-8BC7-A911C23090EB}", "GuiArchiveSeekDateReq",
        "GuiArchiveSeekDateRes",
        R"({"archivePlayer":0,"year":0,"month":0,"day":0,"hour":0,"min":0,"sec":0})",
        R"({"archivePlayer":1,"year":2026,"month":12,"day":29,"hour":14,"min":30,"sec":5})", "{}" },
    { "GuiArchivePlay", "{CC5E5D24-B056-4CDC-8188-4930FF45899E}", "GuiArchivePlayReq", "GuiArchivePlayRes",
        R"({"archivePlayer":0,"speed":4,"playFast":false,"playBack":false})",
        R"({"archivePlayer":2,"speed":-3,"playFast":true,"playBack":true})", "{}" },
    { "GuiArchiveStop", "{BB092000-BFCA-479E-A764-29D356D3B257}", "GuiArchiveStopReq", "GuiArchiveStopRes",
        R"({"archivePlayer":0})", R"({"archivePlayer":9})", "{}" },
    { "GuiLayoutListChangedMsg", "{3A9ACB89-5026-496B-B766-C815247EE2AA}", "GuiLayoutListChanged", nullptr, "{}",
        "{}", nullptr },
};

// The three encodings of one side of a message, through its own operations.
struct Side
{
    std::function<qint64()> size;
    std::function<QJsonValue()> toJson;
    std::function<bool(const QJsonValue&)> fromJson;
    std::function<bool(QBinIoWriter&)> writeBin;
    std::function<bool(QBinIoReader&)> readBin;
    std::function<void(QXmlIoWriter&)> writeXml;
    std::function<bool(QXmlIoReader&)> readXml;
};

Side requestSide(IfMsgBase* m)
{
    if (!m->isCommand()) {
        auto* n = static_cast<IfMsg*>(m);
        return { [n] { return n->dataSize(); }, [n] { return n->dataToJson(); },
            [n](const QJsonValue& v) { return n->dataFromJson(v); }, [n](QBinIoWriter& w) { return n->writeData(w); },
            [n](QBinIoReader& r) { return n->readData(r); }, [n](QXmlIoWriter& w) { n->writeDataXml(w); },
            [n](QXmlIoReader& r) { return n->readDataXml(r); } };
    }
    auto* c = static_cast<IfCmd*>(m);
    return { [c] { return c->requestSize(); }, [c] { return c->requestToJson(); },
        [c](const QJsonValue& v) { return c->requestFromJson(v); }, [c](QBinIoWriter& w) { return c->writeRequest(w); },
        [c](QBinIoReader& r) { return c->readRequest(r); }, [c](QXmlIoWriter& w) { c->writeRequestXml(w); },
        [c](QXmlIoReader& r) { return c->readRequestXml(r); } };
}

Side responseSide(IfMsgBase* m)
{
    auto* c = static_cast<IfCmd*>(m);
    return { [c] { return c->responseSize(); }, [c] { return c->responseToJson(); },
        [c](const QJsonValue& v) { return c->responseFromJson(v); },
        [c](QBinIoWriter& w) { return c->writeResponse(w); }, [c](QBinIoReader& r) { return c->readResponse(r); },
        [c](QXmlIoWriter& w) { c->writeResponseXml(w); }, [c](QXmlIoReader& r) { return c->readResponseXml(r); } };
}

class GuiMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.init(&app);
        registerRemoteGuiMessages(&manager);
    }
    void TearDown() override { manager.exit(); }

    QIfPtr<IfMsgBase> create(const TypeRow& row)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(manager.create(row.name, &out)) << row.name;
        return QIfPtr<IfMsgBase>::adopt(out);
    }

    // sample into a new message by JSON; then binary, both XML forms and JSON text into fresh ones.
    void checkSide(const TypeRow& row, bool request, const char* root, const char* sample)
    {
        SCOPED_TRACE(request ? "request" : "response");
        const QJsonObject expected = object(sample);
        QIfPtr<IfMsgBase> source = create(row);
        ASSERT_TRUE(source);
        Side s = request ? requestSide(source.get()) : responseSide(source.get());
        ASSERT_TRUE(s.fromJson(expected));
        EXPECT_EQ(s.toJson(), QJsonValue(expected));

        QBinIoWriter writer(s.size());
        ASSERT_TRUE(s.writeBin(writer));
        EXPECT_EQ(writer.remaining(), 0) << "the size is exact";
        const QByteArray bytes = writer.bytes();
        QIfPtr<IfMsgBase> bin = create(row);
        Side b = request ? requestSide(bin.get()) : responseSide(bin.get());
        QBinIoReader reader(bytes);
        ASSERT_TRUE(b.readBin(reader));
        EXPECT_EQ(b.toJson(), QJsonValue(expected));

        for (bool qualified : { false, true }) {
            const QByteArray xml = MessageTestKit::xmlOf([&](QXmlIoWriter& w) { s.writeXml(w); }, qualified);
            xmlTexts << xml;
            const QByteArray rootTag = (qualified ? QByteArray("<gui_messages:") : QByteArray("<")) + root;
            EXPECT_TRUE(xml.contains(rootTag)) << xml.constData();
            QIfPtr<IfMsgBase> x = create(row);
            Side xs = request ? requestSide(x.get()) : responseSide(x.get());
            QXmlStreamReader stream(xml);
            QXmlIoReader xmlReader(&stream);
            ASSERT_TRUE(xs.readXml(xmlReader)) << xml.constData();
            EXPECT_EQ(xs.toJson(), QJsonValue(expected));
        }

        QIfPtr<IfMsgBase> j = create(row);
        Side js = request ? requestSide(j.get()) : responseSide(j.get());
        const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(s.toJson().toObject()).toJson());
        ASSERT_TRUE(js.fromJson(parsed.object()));
        EXPECT_EQ(js.toJson(), QJsonValue(expected));
    }

    FakeApp app;
    QIoManager manager;
    QList<QByteArray> xmlTexts;
};

} // namespace

TEST_F(GuiMessagesTest, EighteenTypesInTableOrderWithDefaultsAndEveryEncoding)
{
    MessageTestKit::RecordingManager recording;
    registerRemoteGuiMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeRow& row = kTypes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recording.entries[i].name, row.name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(row.iid));

        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(manager.create(QGuid(row.iid), &byId));
        auto fresh = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(fresh->name(), row.name);
        EXPECT_EQ(*fresh->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(fresh->isCommand(), row.responseRoot != nullptr);
        EXPECT_EQ(requestSide(fresh.get()).toJson(), QJsonValue(object(row.defaults)));

        // An empty payload reads for every record and leaves the defaults.
        QIfPtr<IfMsgBase> empty = create(row);
        QBinIoReader none { QByteArray() };
        EXPECT_TRUE(requestSide(empty.get()).readBin(none));
        EXPECT_EQ(requestSide(empty.get()).toJson(), QJsonValue(object(row.defaults)));

        checkSide(row, true, row.requestRoot, row.requestSample);
        if (row.responseRoot)
            checkSide(row, false, row.responseRoot, row.responseSample);
    }

    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint is missing";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(xmlTexts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
}

TEST_F(GuiMessagesTest, CreatingBeforeRegistrationFails)
{
    FakeApp other;
    QIoManager bare;
    bare.init(&other);
    IfMsgBase* out = nullptr;
    EXPECT_FALSE(bare.create("GuiSetLayout", &out));
    EXPECT_FALSE(bare.create(QGuid("{D9E9A42F-A250-4FA5-BD0B-0086CBFAAB3E}"), &out));
    EXPECT_EQ(out, nullptr);
    bare.exit();
}

TEST(GuiMessages, BinaryPayloadsShortCutAndSized)
{
    // The window state: 4 bytes set the monitor and leave the flags; 2 bytes end inside it.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        qint32 monitor;
        bool maximized;
    };
    const Case cases[] = {
        { "empty", QByteArray(), true, 0, false },
        { "monitor only", LeBytes().i32(3).b, true, 3, false },
        { "inside the monitor", QByteArray(2, '\1'), false, 0, false },
        { "whole", LeBytes().i32(2).flag(false).flag(true).flag(false).b, true, 2, true },
        { "two flags", LeBytes().i32(2).flag(false).flag(true).b, true, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiSetWindowStateReq r;
        EXPECT_EQ(fromBinary(c.bytes, r), c.ok);
        EXPECT_EQ(r.monitor, c.monitor);
        EXPECT_EQ(r.maximized, c.maximized);
        EXPECT_FALSE(r.minimized);
        EXPECT_FALSE(r.fullScreen);
    }
    QGuiSetWindowStateReq anyByte;
    ASSERT_TRUE(fromBinary(LeBytes().i32(0).b + QByteArray("\x02\x00\xff", 3), anyByte));
    EXPECT_TRUE(anyByte.minimized && !anyByte.maximized && anyByte.fullScreen) << "any byte but 0 is true";

    QGuiSetLayoutReq layout;
    EXPECT_TRUE(fromBinary(QByteArray(), layout));
    EXPECT_TRUE(layout.layoutId.isEmpty());
    EXPECT_EQ(layout.monitor, 0);

    // The int64 time sits right behind the player number.
    QGuiArchiveSeekReq seek;
    seek.archivePlayer = 1;
    seek.time = 0x0102030405060708;
    const QByteArray seekBytes = QBinIoWriter::toBytes(seek);
    ASSERT_EQ(seekBytes.size(), 12);
    EXPECT_EQ(seekBytes.mid(4), LeBytes().i64(0x0102030405060708).b);

    QGuiArchivePlayReq play;
    play.speed = -2;
    play.playBack = true;
    EXPECT_EQ(QBinIoWriter::toBytes(play), LeBytes().i32(0).i32(-2).flag(false).flag(true).b);

    // Three items announced, one there: the one is kept.
    QGuiGetLayoutListRes list;
    ASSERT_TRUE(fromBinary(LeBytes().i32(3).str(QStringLiteral("layout.a")).str(QStringLiteral("A")).b, list));
    ASSERT_EQ(list.layouts.size(), 1);
    EXPECT_EQ(list.layouts[0].id, QStringLiteral("layout.a"));
    EXPECT_EQ(list.layouts[0].name, QStringLiteral("A"));

    // The extended layout: monitor first, then id, views, rectangles.
    QGuiSetLayoutExReq ex;
    ex.monitor = 1;
    ex.layout.id = QStringLiteral("layout.8");
    ex.layout.views = QStringList { QStringLiteral("a"), QStringLiteral("bc") };
    ex.layout.gridRects << QGuiGridRect { 1, 2, 3, 4 };
    EXPECT_EQ(binSize(ex), 62);
    EXPECT_EQ(QBinIoWriter::toBytes(ex),
        LeBytes()
            .i32(1)
            .str(QStringLiteral("layout.8"))
            .i32(2)
            .str(QStringLiteral("a"))
            .str(QStringLiteral("bc"))
            .i32(1)
            .i32(1)
            .i32(2)
            .i32(3)
            .i32(4)
            .b);
    QGuiSetLayoutByNameReq byName;
    byName.layoutName = QStringLiteral("ab");
    byName.monitor = 5;
    EXPECT_EQ(QBinIoWriter::toBytes(byName), LeBytes().str(QStringLiteral("ab")).i32(5).b) << "text before monitor";

    // A new extended request starts cleared; clear empties it again.
    EXPECT_TRUE(QGuiSetLayoutExReq().layout.views.isEmpty());
    ex.layout.clear();
    EXPECT_TRUE(ex.layout.id.isEmpty() && ex.layout.views.isEmpty() && ex.layout.gridRects.isEmpty());
}

TEST(GuiMessages, XmlReadsFieldsInOrderByLocalNameOnly)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        { "plain", "<GuiSetLayoutByNameReq><layoutName>x</layoutName><monitor>2</monitor></GuiSetLayoutByNameReq>",
            true },
        { "prefixed",
            "<g:GuiSetLayoutByNameReq xmlns:g='urn:x'><g:layoutName>x</g:layoutName><g:monitor>2</g:monitor>"
            "</g:GuiSetLayoutByNameReq>",
            true },
        { "monitor first", "<GuiSetLayoutByNameReq><monitor>2</monitor><layoutName>x</layoutName></GuiSetLayoutByNameReq>",
            false },
        { "extra child",
            "<GuiSetLayoutByNameReq><layoutName>x</layoutName><monitor>2</monitor><more/></GuiSetLayoutByNameReq>",
            false },
        { "wrong root", "<GuiSetLayoutReq><layoutName>x</layoutName><monitor>2</monitor></GuiSetLayoutReq>", false },
        { "missing monitor", "<GuiSetLayoutByNameReq><layoutName>x</layoutName></GuiSetLayoutByNameReq>", false },
        { "not xml", "<GuiSetLayoutByNameReq><layoutName>x", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiSetLayoutByNameReq r;
        EXPECT_EQ(fromXml(c.text, r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.layoutName, QStringLiteral("x"));
            EXPECT_EQ(r.monitor, 2);
        }
    }

    // Only the text "true" is true; a monitor that is no number is 0 and reads.
    QGuiSetWindowStateReq state;
    ASSERT_TRUE(fromXml("<GuiSetWindowStateReq><monitor>one</monitor><minimized>True</minimized>"
                        "<maximized>1</maximized><fullScreen>true</fullScreen></GuiSetWindowStateReq>",
        state));
    EXPECT_EQ(state.monitor, 0);
    EXPECT_FALSE(state.minimized);
    EXPECT_FALSE(state.maximized);
    EXPECT_TRUE(state.fullScreen);

    // The set-layout commands share their response element; the notification is named by its data.
    EXPECT_EQ(toXml(QGuiSetLayoutRes()), QByteArray("<GuiSetLayoutRes/>"));
    EXPECT_EQ(toXml(QGuiLayoutListChanged()), QByteArray("<GuiLayoutListChanged/>"));
    const QByteArray qualified = toXml(QGuiSetLayoutRes(), true);
    const int base = qualified.indexOf("xmlns:base=");
    const int common = qualified.indexOf("xmlns:common=");
    const int family = qualified.indexOf("xmlns:gui_messages=");
    EXPECT_TRUE(base > 0 && base < common && common < family) << qualified.constData();
    EXPECT_TRUE(qualified.contains("/wsdl/gui_messages\"")) << qualified.constData();

    // An empty list is an empty container and reads back empty.
    const QByteArray emptyList = toXml(QGuiGetLayoutListRes());
    EXPECT_EQ(emptyList, QByteArray("<GuiGetLayoutListRes><layouts/></GuiGetLayoutListRes>"));
    QGuiGetLayoutListRes back;
    back.layouts << QGuiLayoutListItem();
    ASSERT_TRUE(fromXml(emptyList, back));
    EXPECT_TRUE(back.layouts.isEmpty());

    // An item of a record list holds exactly its fields.
    QGuiGetCameraListRes cams;
    EXPECT_FALSE(fromXml("<GuiGetCameraListRes><cameraList><item><id>a</id></item></cameraList></GuiGetCameraListRes>",
        cams));
    EXPECT_FALSE(fromXml("<GuiGetCameraListRes><cameraList><item><name>n</name><id>a</id></item></cameraList>"
                         "</GuiGetCameraListRes>",
        cams));
}

TEST(GuiMessages, JsonReadsTypedKeysAndStopsAtTheFirstBadOne)
{
    QGuiSetLayoutReq layout;
    EXPECT_FALSE(fromJson(QJsonObject { { "layoutId", "l" }, { "monitor", "1" } }, layout)) << "monitor as a string";
    EXPECT_EQ(layout.layoutId, QStringLiteral("l")) << "the fields before the bad one keep their new values";
    ASSERT_TRUE(fromJson(QJsonObject { { "layoutId", "l" }, { "monitor", 1.9 }, { "other", true } }, layout));
    EXPECT_EQ(layout.monitor, 1);

    QGuiArchivePlayReq play;
    EXPECT_FALSE(fromJson(QJsonObject { { "archivePlayer", 2 }, { "speed", 1 }, { "playFast", true } }, play));
    EXPECT_EQ(play.archivePlayer, 2);
    EXPECT_EQ(play.speed, 1);
    EXPECT_TRUE(play.playFast);

    QGuiSetLayoutExReq ex;
    EXPECT_FALSE(fromJson(QJsonObject { { "monitor", 0 }, { "layout", QJsonArray() } }, ex)) << "layout as an array";
    EXPECT_FALSE(fromJson(object(R"({"monitor":0,"layout":{"id":"a","views":["x",3],"gridRects":[]}})"), ex));
    EXPECT_EQ(ex.layout.views, QStringList { QStringLiteral("x") }) << "items before the bad one stay";
    EXPECT_FALSE(fromJson(object(R"({"monitor":0,"layout":{"id":"a","views":[],"gridRects":[{"x":1,"y":2,"w":3}]}})"), ex));
    EXPECT_FALSE(fromJson(object(R"({"monitor":0,"layout":{"id":"a","views":"x","gridRects":[]}})"), ex));

    QGuiSetWindowStateReq state;
    EXPECT_FALSE(fromJson(object(R"({"monitor":0,"minimized":0,"maximized":false,"fullScreen":false})"), state))
        << "a number is no boolean";

    // Records without fields write the empty object and read anything.
    EXPECT_EQ(toJson(QGuiSetLayoutRes()), QJsonObject());
    QGuiGetCameraListReq none;
    EXPECT_TRUE(fromJson(QJsonValue(3), none));
    EXPECT_TRUE(fromJson(QJsonValue(QJsonArray { 1 }), none));
    QGuiLayoutListChanged changed;
    EXPECT_TRUE(fromJson(QJsonValue(QStringLiteral("x")), changed));
}

TEST(GuiMessages, JqReadsTheJsonForms)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/jq")))
        HUX_SKIP_WITHOUT_TOOL() << "jq is missing";
    QGuiSetLayoutExReq ex;
    ex.monitor = 1;
    ex.layout.id = QStringLiteral("remoteWindow");
    ex.layout.views = QStringList { QStringLiteral("a"), QStringLiteral("b") };
    ex.layout.gridRects << QGuiGridRect { 0, 0, 1, 1 } << QGuiGridRect { 1, 0, 1, 1 };
    EXPECT_EQ(MessageTestKit::jqValue(toJson(ex), QStringLiteral(".layout.gridRects[1].x")).toInt(), 1);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(ex), QStringLiteral(".layout | keys")),
        QJsonValue(QJsonArray { "gridRects", "id", "views" }));
    QGuiGetCameraListRes cams;
    cams.cameraList << QGuiCameraListItem { QStringLiteral("object.c..hux"), QStringLiteral("Door") };
    EXPECT_EQ(MessageTestKit::jqValue(toJson(cams), QStringLiteral(".cameraList[0].name")).toString(),
        QStringLiteral("Door"));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QGuiArchivePlayReq()), QStringLiteral(".speed")).toInt(), 4);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QGuiSetAutoShowPanelsReq()), QStringLiteral(".enable")).toBool(), true);
}

// The extended layout comes from controllers nobody logged in: counts the bytes cannot hold, or a
// body cut inside a field, make it unreadable (the command is then malformed and nothing runs),
// while a body that ends where a field begins still reads with the rest default.
TEST(GuiMessages, AnExtendedLayoutWithCountsTheBytesCannotHoldIsUnreadable)
{
    const QByteArray head = LeBytes().i32(1).str(QStringLiteral("l")).b;
    const QByteArray rect = LeBytes().i32(1).i32(2).i32(3).i32(4).b;
    const struct
    {
        const char* why;
        QByteArray bytes;
        bool ok;
        int views;
    } cases[] = {
        { "whole", head + LeBytes().i32(1).str(QStringLiteral("a")).i32(1).b + rect, true, 1 },
        { "ends where the views begin", head, true, 0 },
        { "ends where the rectangles begin", head + LeBytes().i32(1).str(QStringLiteral("a")).b, true, 1 },
        { "0x7fffffff views, one there", head + LeBytes().i32(0x7fffffff).str(QStringLiteral("a")).b, false, 0 },
        { "-1 views", head + LeBytes().i32(-1).str(QStringLiteral("a")).i32(0).b, false, 0 },
        { "two views, one there", head + LeBytes().i32(2).str(QStringLiteral("a")).b, false, 0 },
        { "two rectangles, one there", head + LeBytes().i32(0).i32(2).b + rect, false, 0 },
        { "a view cut inside", head + LeBytes().i32(1).i32(3).b + QByteArray("a\0", 2), false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QGuiSetLayoutExReq r;
        EXPECT_EQ(fromBinary(c.bytes, r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.monitor, 1);
            EXPECT_EQ(r.layout.id, QStringLiteral("l"));
            EXPECT_EQ(r.layout.views.size(), c.views);
        }
    }
}
