// The bookmark family: registration in table order, creation by name and identifier, the three
// encodings of every type through the messages' own operations, the family's edge cases, and the
// XML and JSON bodies checked by xmllint and jq.

#include "bookmark/qbookmarkmessages.h"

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
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + 7 * seed++; }
    void set(bool& v) { v = true; }
    void set(QString& v) { v = QString::fromUtf8("b%1 \xc3\xa9<&>").arg(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int auditFlags;
};

const TypeRow kTypes[] = {
    { "BookmarkListChangedMsg", "{0755AFC9-A762-4A9F-ABC1-2FA9A8850B1E}", false, 0 },
    { "BookmarkAdd", "{F802664D-6596-4120-A03A-6C9F79F6626C}", true, 1 },
    { "BookmarkUpdate", "{C7ECFDA5-FA88-4D6D-A606-36104C6E454F}", true, 1 },
    { "BookmarkDel", "{EF3E521B-D8CB-4FEA-AF6C-0828F59133C5}", true, 1 },
    { "BookmarkQuery", "{00FD9694-4589-49E0-8C89-2CC5C01EC0A7}", true, 0 },
    { "BookmarkSetSchedulerAction", "{60066259-8F8E-4B68-9C65-49A73750E422}", true, 1 },
    { "BookmarkGetSchedulerAction", "{4B29E527-F8E8-40D4-88BA-6323ED74E9D4}", true, 0 },
};

// One record through binary, both XML forms and JSON text; each must read back the same.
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

template <class I> QIfPtr<I> create(QIoManager& manager, const char* name)
{
    I* out = nullptr;
    EXPECT_TRUE(manager.create(name, &out)) << name;
    return QIfPtr<I>::adopt(out);
}

} // namespace

TEST(BookmarkMessages, SevenTypesRegisteredInTableOrderAndCreatedByNameAndIdentifier)
{
    MessageTestKit::RecordingManager recording;
    registerBookmarkMessages(&recording);
    registerBookmarkMessages(nullptr);
    ASSERT_EQ(recording.entries.size(), std::size(kTypes));
    FakeApp app;
    QIoManager manager;
    manager.init(&app);
    registerBookmarkMessages(&manager);
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeRow& row = kTypes[i];
        SCOPED_TRACE(row.name);
        const auto& e = recording.entries[i];
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.iid, QGuid(row.iid));
        IfMsgBase* a = nullptr;
        IfMsgBase* b = nullptr;
        ASSERT_TRUE(manager.create(row.name, &a));
        ASSERT_TRUE(manager.create(QGuid(row.iid), &b));
        auto first = QIfPtr<IfMsgBase>::adopt(a);
        auto second = QIfPtr<IfMsgBase>::adopt(b);
        EXPECT_STREQ(second->name(), row.name);
        EXPECT_EQ(first->isCommand(), row.command);
        EXPECT_EQ(first->auditFlags(), row.auditFlags);
    }
    manager.exit();
}

TEST(BookmarkMessages, EveryRecordRoundTripsInEachEncoding)
{
    roundTrip(filled<QBookmark>());
    roundTrip(filled<QBookmarkListChangedData>());
    roundTrip(filled<QBookmarkAddReq>());
    roundTrip(filled<QBookmarkAddRes>());
    roundTrip(filled<QBookmarkDelReq>());
    roundTrip(filled<QBookmarkUpdateReq>());
    roundTrip(filled<QBookmarkQueryReq>());
    roundTrip(filled<QBookmarkQueryRes>());
    roundTrip(filled<QBookmarkGetSchedulerActionReq>());
    roundTrip(filled<QBookmarkGetSchedulerActionRes>());
    roundTrip(filled<QBookmarkSetSchedulerActionReq>());
    roundTrip(QBookmarkQueryRes());
}

TEST(BookmarkMessages, BinaryFormSizesFieldOrderAndDefaults)
{
    // An empty query request of a new message keeps every default.
    {
        FakeApp app;
        QIoManager manager;
        manager.init(&app);
        registerBookmarkMessages(&manager);
        QIfPtr<IfBookmarkQuery> cmd = create<IfBookmarkQuery>(manager, "BookmarkQuery");
        ASSERT_TRUE(cmd);
        QBinIoReader empty { QByteArray() };
        EXPECT_TRUE(cmd->readRequest(empty));
        EXPECT_EQ(toJson(cmd->req()), toJson(QBookmarkQueryReq()));
        EXPECT_EQ(cmd->req().maxCount, 500);
        cmd.reset();
        manager.exit();
    }

    // Description "ab", empty user and data: 29 bytes, time first.
    QBookmarkAddReq add;
    add.bookmark.time = 0x0102030405060708;
    add.bookmark.camera = 3;
    add.bookmark.description = QStringLiteral("ab");
    add.privateAccess = true;
    const QByteArray bytes = QBinIoWriter::toBytes(add);
    EXPECT_EQ(bytes, MessageTestKit::LeBytes().i64(0x0102030405060708).i32(3).str(QStringLiteral("ab")).str(QString()).str(QString()).flag(true).b);
    EXPECT_EQ(bytes.size(), 29);

    // The delete request and the notification put the camera and the time in opposite orders.
    QBookmarkDelReq del;
    del.camera = 4;
    del.time = 9;
    EXPECT_EQ(QBinIoWriter::toBytes(del), MessageTestKit::LeBytes().i32(4).i64(9).b);
    QBookmarkListChangedData changed;
    changed.time = 9;
    changed.camera = 4;
    EXPECT_EQ(QBinIoWriter::toBytes(changed), MessageTestKit::LeBytes().i64(9).i32(4).b);

    QBookmarkQueryReq q;
    q.cameras = { 1, 2 };
    q.description = QStringLiteral("x");
    EXPECT_EQ(QBinIoWriter::toBytes(q).size(), 29 + 8 + 2);
    QBookmarkUpdateReq u;
    u.description = QStringLiteral("abc");
    EXPECT_EQ(QBinIoWriter::toBytes(u).size(), 17 + 6);

    // A body that ends inside a number is refused; one that ends between fields keeps defaults.
    QBookmarkDelReq cut;
    EXPECT_FALSE(fromBinary(MessageTestKit::LeBytes().i32(4).b + QByteArray(3, '\0'), cut));
    QBookmarkDelReq half;
    EXPECT_TRUE(fromBinary(MessageTestKit::LeBytes().i32(4).b, half));
    EXPECT_EQ(half.camera, 4);
    EXPECT_EQ(half.time, 0);
}

TEST(BookmarkMessages, JsonAndXmlReadersFollowTheFieldTypesAndOrder)
{
    // A time with milliseconds survives JSON.
    QBookmark b;
    b.time = 1600000000123;
    QBookmark back;
    ASSERT_TRUE(fromJson(QJsonValue(QJsonDocument::fromJson(QJsonDocument(toJson(b)).toJson()).object()), back));
    EXPECT_EQ(back.time, 1600000000123);

    QBookmarkDelReq del;
    EXPECT_FALSE(fromJson(QJsonObject { { "camera", "3" }, { "time", 5 } }, del)) << "camera as a string";
    EXPECT_TRUE(fromJson(QJsonObject { { "camera", 3 }, { "time", 5 }, { "extra", true } }, del));
    QBookmarkSetSchedulerActionReq set;
    EXPECT_FALSE(fromJson(
        QJsonObject { { "taskId", "t" }, { "actionId", "a" }, { "camera", 3 }, { "description", "d" } }, set))
        << "the scheduler action's camera is an object name";

    QBookmarkQueryRes empty;
    empty.bookmarks << QBookmark();
    ASSERT_TRUE(fromJson(QJsonObject { { "bookmarks", QJsonArray() } }, empty));
    EXPECT_TRUE(empty.bookmarks.isEmpty());
    empty.bookmarks << QBookmark();
    ASSERT_TRUE(fromXml("<BookmarkQueryRes><bookmarks/></BookmarkQueryRes>", empty));
    EXPECT_TRUE(empty.bookmarks.isEmpty());

    QBookmarkAddReq add;
    ASSERT_TRUE(fromXml("<BookmarkAddReq><bookmark><time>5</time><camera>2</camera><description>d</description>"
                        "<user/><data/></bookmark><privateAccess>1</privateAccess></BookmarkAddReq>",
        add));
    EXPECT_FALSE(add.privateAccess) << "only the text true is true";
    EXPECT_EQ(add.bookmark.camera, 2);

    QBookmarkUpdateReq update;
    EXPECT_FALSE(fromXml("<BookmarkUpdateReq><time>1</time><camera>2</camera><description/>"
                         "<privateAccess>true</privateAccess></BookmarkUpdateReq>",
        update))
        << "time before camera";
    EXPECT_TRUE(fromXml("<BookmarkUpdateReq><camera>2</camera><time>1</time><description/>"
                        "<privateAccess>true</privateAccess></BookmarkUpdateReq>",
        update));
    EXPECT_TRUE(update.privateAccess);

    const QByteArray qualified = toXml(filled<QBookmarkQueryReq>(), true);
    EXPECT_TRUE(qualified.contains("<bookmark_messages:BookmarkQueryReq")) << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:bookmark_messages=")) << qualified.constData();
}

TEST(BookmarkMessages, XmlllintAndJqReadTheBodies)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")) || !QFile::exists(QStringLiteral("/usr/bin/jq")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq is missing";
    QList<QByteArray> texts;
    for (bool qualified : { false, true }) {
        texts << toXml(filled<QBookmarkAddReq>(), qualified) << toXml(filled<QBookmarkQueryReq>(), qualified)
              << toXml(filled<QBookmarkQueryRes>(), qualified) << toXml(filled<QBookmarkListChangedData>(), qualified)
              << toXml(QBookmarkDelRes(), qualified) << toXml(filled<QBookmarkSetSchedulerActionReq>(), qualified);
    }
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();

    QBookmarkQueryRes res;
    res.bookmarks << filled<QBookmark>() << filled<QBookmark>();
    res.bookmarks[1].time = 1600000000123;
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), QStringLiteral(".bookmarks[1].time")).toDouble(), 1600000000123.0);
    QBookmarkAddReq add = filled<QBookmarkAddReq>();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(add), QStringLiteral(".bookmark | keys")),
        QJsonValue(QJsonArray { "camera", "data", "description", "time", "user" }));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QBookmarkQueryReq()), QStringLiteral(".maxCount")).toInt(), 500);
}
