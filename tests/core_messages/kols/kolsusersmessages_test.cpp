// The recorder user-account family: its two commands by name and id, the account list's binary
// form spelled out byte by byte, the XML and JSON shapes with their strict readers, and lists
// whose counts lie.

#include "kolsusers/qkolsusersmessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <limits>

namespace {

// An account unlike the defaults in every field.
QKolsUser sampleUser()
{
    QKolsUser u;
    u.login = QStringLiteral("operat\u00f3r");
    u.password = "pa ss";
    u.admin = false;
    u.autoLog = true;
    u.liveCamMask = 0x5;
    u.archCamMask = -1;
    u.liveSoundMask = 1;
    u.archSoundMask = 2;
    u.outputMask = 3;
    u.inputMask = 4;
    u.domeMask = int(0x80000000u);
    u.specialRightsMask = 0x3ffffff;
    for (int w = 0; w < QKolsUser::TimeWords; ++w)
        u.timeAccess[size_t(w)] = w * 7 - 3;
    u.connectionLimit = 120;
    u.archiveLimit = 30;
    u.ipCheck = true;
    u.ipAddressList = QStringList { "10.0.0.1", "host" };
    u.checkPresence = { 60, 5, 15, true };
    return u;
}

// The user's bytes written from the field table, independently of the codec.
QByteArray userBytes(const QKolsUser& u)
{
    MessageTestKit::LeBytes b;
    b.str(u.login).str(u.password).flag(u.admin).flag(u.autoLog);
    for (qint32 m : { u.liveCamMask, u.archCamMask, u.liveSoundMask, u.archSoundMask, u.outputMask,
             u.inputMask, u.domeMask, u.specialRightsMask })
        b.i32(m);
    for (qint32 w : u.timeAccess)
        b.i32(w);
    b.i32(u.connectionLimit).i32(u.archiveLimit).flag(u.ipCheck).i32(u.ipAddressList.size());
    for (const QString& a : u.ipAddressList)
        b.str(a);
    b.i32(u.checkPresence.alert)
        .i32(u.checkPresence.plus)
        .i32(u.checkPresence.timeBetween)
        .flag(u.checkPresence.logout);
    return b;
}

qint64 listSize(const QList<QKolsUser>& users)
{
    qint64 size = 4;
    for (const QKolsUser& u : users) {
        size += 148 + 2 * u.login.size() + 2 * u.password.size() + 4;
        for (const QString& a : u.ipAddressList)
            size += 4 + 2 * a.size();
    }
    return size;
}

} // namespace

TEST(KolsUsersMessagesRegistration, BothCommandsByNameAndByIdAndOnce)
{
    MessageTestKit::RecordingManager manager;
    registerKolsUsersMessages(&manager);
    registerKolsUsersMessages(nullptr);
    ASSERT_EQ(manager.entries.size(), 2u);
    EXPECT_EQ(manager.entries[0].name, "KolsGetUsers");
    EXPECT_EQ(manager.entries[0].iid, QGuid("{D998C226-EA5F-42F6-9E16-286A9696BE80}"));
    EXPECT_EQ(manager.entries[1].name, "KolsSetUsers");
    EXPECT_EQ(manager.entries[1].iid, QGuid("{FE3B1FF5-119B-4C8C-8692-5D1D6584AD8C}"));

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerKolsUsersMessages(&real);
    registerKolsUsersMessages(&real);
    EXPECT_EQ(real.names().size(), 2);
    struct Row
    {
        const char* name;
        const char* iid;
        bool changes;
    };
    for (const Row& row : { Row { "KolsGetUsers", "{D998C226-EA5F-42F6-9E16-286A9696BE80}", false },
             Row { "KolsSetUsers", "{FE3B1FF5-119B-4C8C-8692-5D1D6584AD8C}", true } }) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(real.create(row.name, &byName));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(real.create(QGuid(row.iid), &byId));
        EXPECT_STREQ(byName->name(), row.name);
        EXPECT_STREQ(byId->name(), row.name);
        EXPECT_TRUE(byName->isCommand());
        EXPECT_EQ(byName->auditFlags() != 0, row.changes);
        void* self = nullptr;
        EXPECT_TRUE(byId->queryInterface(QGuid(row.iid), &self));
        if (self)
            byId->release();
        void* cmd = nullptr;
        EXPECT_TRUE(byId->queryInterface(IfCmd::IID, &cmd));
        if (cmd)
            byId->release();
        byName->release();
        byId->release();
    }
    // A new command starts with an empty list.
    IfKolsGetUsers* get = nullptr;
    ASSERT_TRUE(real.create(&get));
    EXPECT_TRUE(get->res().users.isEmpty());
    get->release();
    IfKolsSetUsers* set = nullptr;
    ASSERT_TRUE(real.create(&set));
    EXPECT_TRUE(set->req().users.isEmpty());
    set->release();
    real.exit();
}

TEST(KolsUsersMessages, BinaryFormFromTheFieldTable)
{
    // The empty list is four zero bytes, and an empty body is an empty list.
    QKolsGetUsersRes empty;
    EXPECT_EQ(QBinIoWriter::toBytes(empty).toHex(), "00000000");
    QKolsGetUsersRes fromNothing;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), fromNothing));
    EXPECT_TRUE(fromNothing.users.isEmpty());

    // A cleared record: zero-length strings, zero masks, 84 zero bytes of time access.
    QKolsUser cleared = sampleUser();
    cleared.clear();
    const QByteArray clearedBytes = QBinIoWriter::toBytes(cleared);
    EXPECT_EQ(clearedBytes, QByteArray(148 + 4, '\0'));
    EXPECT_EQ(binSize(cleared), 152);

    QKolsSetUsersReq req;
    QKolsUser admin;
    admin.login = "admin";
    admin.admin = true;
    admin.liveCamMask = admin.archCamMask = admin.liveSoundMask = admin.archSoundMask = -1;
    admin.outputMask = admin.inputMask = admin.domeMask = admin.specialRightsMask = -1;
    admin.timeAccess.fill(-1);
    req.users = { sampleUser(), admin, cleared };
    const QByteArray bytes = QBinIoWriter::toBytes(req);
    const QByteArray expected = MessageTestKit::LeBytes()
                                    .i32(3)
                                    .raw(userBytes(req.users[0]))
                                    .raw(userBytes(admin))
                                    .raw(userBytes(cleared));
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    EXPECT_EQ(bytes.size(), listSize(req.users));
    EXPECT_EQ(binSize(req), listSize(req.users));
    QKolsSetUsersReq back;
    ASSERT_TRUE(MessageTestKit::fromBinary(bytes, back));
    ASSERT_EQ(back.users.size(), 3);
    EXPECT_EQ(back.users[0].password, "pa ss");
    EXPECT_EQ(back.users[0].ipAddressList, (QStringList { "10.0.0.1", "host" }));
    EXPECT_EQ(back.users[1].specialRightsMask, -1);
    EXPECT_EQ(back.users[0].domeMask, int(0x80000000u));
    EXPECT_EQ(QBinIoWriter::toBytes(back), bytes);
}

TEST(KolsUsersMessages, CutAndLyingBinaryListsFail)
{
    QKolsGetUsersRes res;
    res.users = { sampleUser() };
    const QByteArray bytes = QBinIoWriter::toBytes(res);
    // The time access starts after the count, two strings, two flags and eight masks.
    const int timeStart
        = 4 + 4 + 2 * sampleUser().login.size() + 4 + 2 * sampleUser().password.size() + 2 + 32;
    QByteArray lyingCount = bytes;
    lyingCount[0] = 2; // two users announced, one there
    const QByteArray hugeCount = MessageTestKit::LeBytes().i32(0x7fffffff);
    QByteArray hugeAddresses = bytes;
    // The address count of the one user claims far more addresses than there are bytes.
    const int addressCount = timeStart + 84 + 8 + 1;
    hugeAddresses.replace(addressCount, 4, MessageTestKit::LeBytes().i32(0x10000000));
    struct Row
    {
        const char* what;
        QByteArray body;
        bool reads;
        int users;
    };
    const Row rows[] = {
        { "cut two bytes into the time access", bytes.left(timeStart + 2), false, 0 },
        { "cut in the middle of the time access", bytes.left(timeStart + 42), false, 0 },
        { "a count of two over one user", lyingCount, false, 0 },
        { "a count that cannot fit, and nothing after it", hugeCount, false, 0 },
        { "an address count that cannot fit", hugeAddresses, false, 0 },
        // Input that ends where a whole field ends is taken, as every record's, but the account
        // that did not read whole is not appended.
        { "the last flag missing", bytes.left(bytes.size() - 1), true, 0 },
        { "a negative count", MessageTestKit::LeBytes().i32(-5), true, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QKolsGetUsersRes read;
        EXPECT_EQ(MessageTestKit::fromBinary(row.body, read), row.reads);
        if (row.reads) {
            EXPECT_EQ(read.users.size(), row.users);
        }
    }
    // Two whole accounts and a third cut short keep the two.
    QKolsGetUsersRes three;
    three.users = { sampleUser(), QKolsUser(), sampleUser() };
    const QByteArray threeBytes = QBinIoWriter::toBytes(three);
    QKolsGetUsersRes twoKept;
    ASSERT_TRUE(MessageTestKit::fromBinary(threeBytes.left(threeBytes.size() - 1), twoKept));
    ASSERT_EQ(twoKept.users.size(), 2);
    EXPECT_EQ(twoKept.users[0].login, sampleUser().login);
    // And say that they are not the whole list, which a whole reply does not.
    EXPECT_TRUE(twoKept.cut);
    QKolsGetUsersRes allThree;
    ASSERT_TRUE(MessageTestKit::fromBinary(threeBytes, allThree));
    EXPECT_FALSE(allThree.cut);
    QKolsGetUsersRes none;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(QKolsGetUsersRes()), none));
    EXPECT_FALSE(none.cut) << "an empty list is a whole list";
    // An empty body reads (as records read), but as no whole list; two bytes of a count do not
    // read at all.
    QKolsGetUsersRes half;
    EXPECT_FALSE(MessageTestKit::fromBinary(QByteArray(2, '\0'), half));
    QKolsGetUsersRes empty;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), empty));
    EXPECT_TRUE(empty.cut);
    // A count of 0 or less is a whole, empty list.
    for (const qint32 count : { 0, -1, -5, std::numeric_limits<qint32>::min() }) {
        const QByteArray body = MessageTestKit::LeBytes().i32(count);
        QKolsGetUsersRes read;
        read.users = { sampleUser() };
        ASSERT_TRUE(MessageTestKit::fromBinary(body, read)) << count;
        EXPECT_TRUE(read.users.isEmpty()) << count;
        EXPECT_FALSE(read.cut) << count;
    }
    // The set command's list is read the same way.
    QKolsSetUsersReq setReq;
    EXPECT_FALSE(MessageTestKit::fromBinary(lyingCount, setReq));
}

TEST(KolsUsersMessages, XmlShapesAndStrictReaders)
{
    QKolsGetUsersRes empty;
    const QByteArray emptyXml = MessageTestKit::toXml(empty);
    EXPECT_TRUE(emptyXml == "<KolsGetUsersRes><users/></KolsGetUsersRes>"
        || emptyXml == "<KolsGetUsersRes><users></users></KolsGetUsersRes>")
        << emptyXml.constData();
    QKolsGetUsersRes emptyBack;
    emptyBack.users = { sampleUser() };
    ASSERT_TRUE(MessageTestKit::fromXml(emptyXml, emptyBack));
    EXPECT_TRUE(emptyBack.users.isEmpty());
    EXPECT_EQ(MessageTestKit::toXml(QKolsGetUsersReq()), "<KolsGetUsersReq/>");

    QKolsSetUsersReq req;
    QKolsUser all = sampleUser();
    all.liveCamMask = all.archCamMask = all.liveSoundMask = all.archSoundMask = -1;
    all.outputMask = all.inputMask = all.domeMask = all.specialRightsMask = -1;
    req.users = { all };
    const QByteArray plain = MessageTestKit::toXml(req);
    EXPECT_TRUE(plain.startsWith(
        "<KolsSetUsersReq><users><item><login>operat\xc3\xb3r</login><password>pa ss</password>"
        "<admin>false</admin><autoLog>true</autoLog><liveCamMask>-1</liveCamMask>"))
        << plain.constData();
    EXPECT_TRUE(
        plain.contains("<specialRightsMask>-1</specialRightsMask><timeAccess><item>-3</item><item>4</item>"));
    EXPECT_TRUE(plain.contains("<ipAddressList><item>10.0.0.1</item><item>host</item></ipAddressList>"));
    EXPECT_TRUE(plain.contains("<checkPresence><alert>60</alert><plus>5</plus><timeBetween>15</timeBetween>"
                               "<logout>true</logout></checkPresence></item></users></KolsSetUsersReq>"));
    EXPECT_EQ(plain.count("<item>"), 1 + 21 + 2);
    QKolsSetUsersReq back;
    ASSERT_TRUE(MessageTestKit::fromXml(plain, back));
    EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(req));

    const QByteArray qualified = MessageTestKit::toXml(req, true);
    EXPECT_TRUE(qualified.startsWith("<kols_users_messages:KolsSetUsersReq xmlns:base=\"http"))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains("xmlns:common=\"http"));
    EXPECT_TRUE(qualified.contains("xmlns:kols_users_messages=\"http"));
    EXPECT_TRUE(qualified.contains("/wsdl/kols_users_messages\""));
    EXPECT_TRUE(qualified.contains("<kols_users_messages:liveCamMask>-1</kols_users_messages:liveCamMask>"));
    QKolsSetUsersReq qualifiedBack;
    ASSERT_TRUE(MessageTestKit::fromXml(qualified, qualifiedBack));
    EXPECT_EQ(QBinIoWriter::toBytes(qualifiedBack), QBinIoWriter::toBytes(req));

    // "timeAccess" holds exactly 21 items; fields come in order; a non-number reads as 0.
    const QByteArray time = "<timeAccess><item>-3</item>";
    struct Row
    {
        const char* what;
        QByteArray from;
        QByteArray to;
        bool reads;
    };
    const Row rows[] = {
        { "20 time words", time, "<timeAccess>", false },
        { "22 time words", time, "<timeAccess><item>1</item><item>-3</item>", false },
        { "login after password", "<login>operat\xc3\xb3r</login><password>pa ss</password>",
            "<password>pa ss</password><login>operat\xc3\xb3r</login>", false },
        { "a user item of another name", "<users><item>", "<users><user>", false },
        { "an unknown element in users", "</item></users>", "</item><other/></users>", false },
        { "a mask that is no number", "<inputMask>-1</inputMask>", "<inputMask>x</inputMask>", true },
        { "an admin flag of 1", "<admin>false</admin>", "<admin>1</admin>", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QByteArray text = plain;
        if (QByteArray(row.what) == QByteArray("a user item of another name"))
            text.replace("</item></users>", "</user></users>");
        ASSERT_TRUE(text.contains(row.from));
        text.replace(text.indexOf(row.from), row.from.size(), row.to);
        QKolsSetUsersReq read;
        EXPECT_EQ(MessageTestKit::fromXml(text, read), row.reads) << text.constData();
        if (row.reads) {
            ASSERT_EQ(read.users.size(), 1);
            EXPECT_FALSE(read.users[0].admin);
            EXPECT_EQ(read.users[0].inputMask, QByteArray(row.what).contains("mask") ? 0 : -1);
        }
    }
}

TEST(KolsUsersMessages, JsonShapesAndStrictReaders)
{
    EXPECT_EQ(toJson(QKolsGetUsersRes()), (QJsonObject { { "users", QJsonArray() } }));
    EXPECT_EQ(toJson(QKolsGetUsersReq()), QJsonObject());
    EXPECT_EQ(toJson(QKolsSetUsersRes()), QJsonObject());

    QKolsSetUsersReq req;
    QKolsUser all = sampleUser();
    all.liveCamMask = all.specialRightsMask = -1;
    req.users = { all };
    const QJsonObject json = toJson(req);
    const QJsonObject user = json.value("users").toArray().at(0).toObject();
    EXPECT_EQ(user.keys(),
        (QStringList { "admin", "archCamMask", "archSoundMask", "archiveLimit", "autoLog", "checkPresence",
            "connectionLimit", "domeMask", "inputMask", "ipAddressList", "ipCheck", "liveCamMask",
            "liveSoundMask", "login", "outputMask", "password", "specialRightsMask", "timeAccess" }));
    EXPECT_EQ(user.value("liveCamMask"), QJsonValue(-1));
    EXPECT_EQ(user.value("domeMask"), QJsonValue(double(qint32(0x80000000u))));
    EXPECT_EQ(user.value("admin"), QJsonValue(false));
    EXPECT_EQ(user.value("timeAccess").toArray().size(), 21);
    EXPECT_EQ(user.value("ipAddressList"), QJsonValue(QJsonArray { "10.0.0.1", "host" }));
    EXPECT_EQ(user.value("checkPresence").toObject(),
        (QJsonObject { { "alert", 60 }, { "plus", 5 }, { "timeBetween", 15 }, { "logout", true } }));
    QKolsSetUsersReq back;
    ASSERT_TRUE(fromJson(json, back));
    EXPECT_EQ(QBinIoWriter::toBytes(back), QBinIoWriter::toBytes(req));
    QKolsGetUsersRes fromEmpty;
    fromEmpty.users = { all };
    ASSERT_TRUE(fromJson(QJsonObject { { "users", QJsonArray() } }, fromEmpty));
    EXPECT_TRUE(fromEmpty.users.isEmpty());

    auto withUser = [&](const char* key, const QJsonValue& value) {
        QJsonObject changed = user;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return QJsonObject { { "users", QJsonArray { user, changed } } };
    };
    QJsonArray twenty = user.value("timeAccess").toArray();
    twenty.removeLast();
    QJsonArray twentyTwo = user.value("timeAccess").toArray();
    twentyTwo.append(0);
    struct Row
    {
        const char* what;
        QJsonObject body;
    };
    const Row rows[] = {
        { "admin as the number 1", withUser("admin", 1) },
        { "20 time words", withUser("timeAccess", twenty) },
        { "22 time words", withUser("timeAccess", twentyTwo) },
        { "a text mask", withUser("outputMask", "1") },
        { "no password", withUser("password", QJsonValue::Undefined) },
        { "an address that is a number", withUser("ipAddressList", QJsonArray { 1 }) },
        { "presence as an array", withUser("checkPresence", QJsonArray()) },
        { "users as an object", QJsonObject { { "users", user } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QKolsSetUsersReq read;
        EXPECT_FALSE(fromJson(row.body, read));
    }
    // Numbers are truncated to int32.
    QKolsSetUsersReq truncated;
    ASSERT_TRUE(fromJson(withUser("archiveLimit", 7.9), truncated));
    ASSERT_EQ(truncated.users.size(), 2);
    EXPECT_EQ(truncated.users[1].archiveLimit, 7);
}

TEST(KolsUsersMessages, OutsideToolsReadTheForms)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    QKolsGetUsersRes res;
    res.users = { sampleUser(), QKolsUser() };
    QKolsGetUsersRes none;
    const MessageTestKit::ToolResult lint
        = MessageTestKit::runXmllint({ MessageTestKit::toXml(res), MessageTestKit::toXml(res, true),
            MessageTestKit::toXml(none, true), MessageTestKit::toXml(QKolsSetUsersRes(), true) });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), "."), QJsonValue(toJson(res)));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), ".users | length"), QJsonValue(2));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), ".users[0].timeAccess[20]"), QJsonValue(137));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(res), ".users[0].checkPresence.logout"), QJsonValue(true));
    EXPECT_EQ(MessageTestKit::jqValue(toJson(none), ".users"), QJsonValue(QJsonArray()));
}
