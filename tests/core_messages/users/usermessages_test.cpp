// The user family: its 21 types in catalogue order with their names, identifiers, categories and
// fresh records; every record in its binary, JSON and XML forms at its byte count; the body rules
// of the binary form and the strict JSON and XML readers.

#include "users/qusermessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace {

struct UserFill : MessageTestKit::FillBase<UserFill>
{
    using FillBase<UserFill>::set;
    void set(QString& s) { s = QStringLiteral("u%1\u0105").arg(seed++); }
    void set(qint32& v) { v = -5 * seed++; }
    void set(qint64& v) { v = (qint64(seed++) << 40) + 1; }
    void set(bool& b) { b = true; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, UserFill>(); }

struct Forms
{
    QByteArray binary;
    QJsonObject json;
    QByteArray xml;
    QByteArray qualified;
};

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

qint64 t(const QString& s) { return 2 * s.size(); }

struct CatalogueRow
{
    const char* name;
    const char* iid;
    bool command;
    int category;
};

const CatalogueRow catalogue[] = {
    { "UserImpersonate", "{7E26D3F6-313D-4879-8609-2D063BF60CDE}", false, 0 },
    { "UserGetDomainUser", "{E2F49330-D72E-47CE-A3DB-34CA7DED4181}", true, 0 },
    { "UserGetDomainGroup", "{4F68D7AB-4385-417C-9854-8C90A033A2AF}", true, 0 },
    { "UserGetDomainUserList", "{2922AE7F-1D32-42B2-B935-9EF98DF6FDD0}", true, 0 },
    { "UserGetDomainGroupList", "{4C7A331B-6C54-4D66-87F1-549263AAB268}", true, 0 },
    { "UserGetUserList", "{9955C4BA-0312-4FC1-853D-58CBA29F6169}", true, 0 },
    { "UserGetUser", "{33F1223A-D57B-492E-B33E-F9F55CBD20A8}", true, 0 },
    { "UserSetUser", "{3AF1CE49-97D0-483C-A3F2-324CB390F35B}", true, 1 },
    { "UserDelUser", "{7D9064EC-8C09-4041-9453-31061418723E}", true, 1 },
    { "UserGetGroupList", "{33EABC41-3449-4807-A660-FEA1858A9125}", true, 0 },
    { "UserGetGroup", "{34944628-B326-4D82-9C6E-45338B942475}", true, 0 },
    { "UserSetGroup", "{1DA8238A-C2A1-4910-9D9D-373FE5146C6A}", true, 1 },
    { "UserDelGroup", "{6EC181C3-1882-4900-97DE-E1F8CAA0F834}", true, 1 },
    { "UserGetDeviceList", "{23B0AC7F-8B06-4690-836C-2ED818012C44}", true, 0 },
    { "UserGetDeviceSchema", "{BEAC828C-E82D-480D-906A-AB83D9167178}", true, 0 },
    { "UserGetDefaultRights", "{B3B69727-F53A-4336-8FD3-DCBD7A1D6991}", true, 0 },
    { "UserSetRescuePassword", "{3288AF5C-FD30-4591-B927-48D6A1228537}", true, 1 },
    { "UserAddTemporaryAccount", "{DDB2ACA9-5A2F-4C46-92D9-579928731331}", true, 0 },
    { "UserGetDvrCredentials", "{031A47DC-6BBB-47ED-8611-A64431AAC8B8}", true, 0 },
    { "UserGetDvrAccountData", "{C8489F21-499F-4BE8-A7AE-5F8D494D257B}", true, 0 },
    { "UserGetUsersWithRight", "{13D92D05-A692-45B6-B151-069237C21C5E}", true, 0 },
};

} // namespace

TEST(UserMessagesRegistration, CatalogueOrderNamesIdentifiersAndCategories)
{
    MessageTestKit::RecordingManager recording;
    registerUserMessages(&recording);
    ASSERT_EQ(recording.entries.size(), std::size(catalogue));
    for (size_t i = 0; i < std::size(catalogue); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        EXPECT_EQ(recording.entries[i].name, catalogue[i].name);
        EXPECT_EQ(recording.entries[i].iid, QGuid(catalogue[i].iid));
        // An allocator without a place for the result makes nothing (the sanitizer sees a leak).
        EXPECT_FALSE(recording.entries[i].allocator->create(nullptr, nullptr));
    }

    FakeApp app;
    QIoManager real;
    real.init(&app);
    registerUserMessages(&real);
    registerUserMessages(&real);
    EXPECT_EQ(real.names().size(), 21);
    for (const CatalogueRow& row : catalogue) {
        SCOPED_TRACE(row.name);
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(real.create(row.name, &byName));
        ASSERT_TRUE(real.create(QGuid(row.iid), &byId));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*a->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(a->isCommand(), row.command);
        EXPECT_EQ(a->auditFlags(), row.category);
        EXPECT_EQ(a->auditValue(), 0);
        // The lookup answers its own identifier and refuses every other type's.
        for (const CatalogueRow& other : catalogue) {
            void* self = nullptr;
            const bool found = a->queryInterface(QGuid(other.iid), &self);
            EXPECT_EQ(found, &other == &row) << other.name;
            if (found)
                static_cast<IfMsgBase*>(self)->release();
        }
    }

    // Fresh commands hold their defaults; item starts at -1.
    IfUserGetUsersWithRight* withRight = nullptr;
    ASSERT_TRUE(real.create(&withRight));
    EXPECT_EQ(withRight->req().item, -1);
    EXPECT_TRUE(withRight->req().deviceId.isEmpty());
    withRight->release();
    IfUserGetUser* getUser = nullptr;
    ASSERT_TRUE(real.create(&getUser));
    EXPECT_TRUE(getUser->req().login.isEmpty());
    EXPECT_EQ(QBinIoWriter::toBytes(getUser->res().user), QBinIoWriter::toBytes(QUserData()));
    getUser->release();
    real.exit();
}

TEST(UserMessages, EveryRecordRoundTripsAtItsSize)
{
    struct SizeRow
    {
        const char* record;
        Forms forms;
        qint64 expected;
    };
    const auto aux = filled<QUserAuxItem>();
    const auto user = filled<QUserData>();
    const auto rights = filled<QUserTypeRights>();
    const auto device = filled<QUserDeviceData>();
    const auto group = filled<QUserGroupData>();
    const auto listItem = filled<QUserListItem>();
    const auto groupItem = filled<QUserGroupListItem>();
    const auto domainUser = filled<QDomainUserData>();
    const auto domainGroup = filled<QDomainGroupData>();
    const auto account = filled<QUserAccountData>();
    const auto impersonate = filled<QUserImpersonateMsg>();
    const auto temporary = filled<QUserAddTemporaryAccountReq>();
    const auto credentials = filled<QUserGetDvrCredentialsRes>();
    const auto accountReq = filled<QUserGetDvrAccountDataReq>();
    const auto accountRes = filled<QUserGetDvrAccountDataRes>();
    const auto withRight = filled<QUserGetUsersWithRightReq>();
    const auto domainList = filled<QUserGetDomainUserListRes>();
    const auto groupList = filled<QUserGetDomainGroupListRes>();
    const auto userList = filled<QUserGetUserListRes>();
    const auto groups = filled<QUserGetGroupListRes>();
    const auto devices = filled<QUserGetDeviceListRes>();
    const auto defaults = filled<QUserGetDefaultRightsRes>();
    auto auxSum = [](const QList<QUserAuxItem>& l) {
        qint64 s = 4;
        for (const QUserAuxItem& a : l)
            s += 8 + 2 * (a.id.size() + a.value.size());
        return s;
    };
    auto strings = [](const QStringList& l) {
        qint64 s = 4;
        for (const QString& x : l)
            s += 4 + 2 * x.size();
        return s;
    };
    const qint64 userBytes = 40 + t(user.login) + t(user.passwordMd5) + t(user.description) + t(user.domain)
        + t(user.sid) + 4 * user.ipList.size() + user.timeAccess.size() + auxSum(user.data);
    const qint64 rightsBytes = 8 + t(rights.type) + rights.mask.size();
    const qint64 accountBytes = binSize(account.user) + binSize(account.group);
    const SizeRow rows[] = {
        { "QUserAuxItem", roundTrip(aux), 8 + t(aux.id) + t(aux.value) },
        { "QUserData", roundTrip(user), userBytes },
        { "QUserData (default)", roundTrip(QUserData()), 44 },
        { "QUserTypeRights", roundTrip(rights), rightsBytes },
        { "QUserDeviceData", roundTrip(device),
            6 + t(device.device) + 4 + binSize(device.types[0]) + binSize(device.types[1]) + auxSum(device.data) },
        { "QUserGroupData (default)", roundTrip(QUserGroupData()), 41 },
        { "QUserGroupData", roundTrip(group),
            29 + t(group.name) + t(group.description) + t(group.domain) + t(group.domainGroupSid)
                + strings(group.defaultRights) + 4 + binSize(group.devices[0]) + binSize(group.devices[1])
                + auxSum(group.data) },
        { "QUserListItem", roundTrip(listItem), 24 + t(listItem.login) + t(listItem.description) + t(listItem.domain) },
        { "QUserGroupListItem", roundTrip(groupItem),
            25 + t(groupItem.name) + t(groupItem.description) + t(groupItem.domain) + t(groupItem.sid) },
        { "QDomainUserData", roundTrip(domainUser),
            24 + t(domainUser.login) + t(domainUser.domain) + t(domainUser.sid) + t(domainUser.fullName)
                + t(domainUser.description) + t(domainUser.auxData) },
        { "QDomainGroupData", roundTrip(domainGroup),
            20 + t(domainGroup.name) + t(domainGroup.domain) + t(domainGroup.sid) + t(domainGroup.description)
                + t(domainGroup.auxData) },
        { "QUserAccountData", roundTrip(account), accountBytes },
        { "QUserImpersonateMsg", roundTrip(impersonate),
            binSize(impersonate.userData) + 4 + auxSum(impersonate.auxData) },
        { "QUserAddTemporaryAccountReq", roundTrip(temporary),
            binSize(temporary.userData) + 20 + auxSum(temporary.auxData) },
        { "QUserGetDvrCredentialsRes", roundTrip(credentials),
            16 + t(credentials.login) + t(credentials.password) + auxSum(credentials.auxData) },
        { "QUserGetDvrAccountDataReq", roundTrip(accountReq),
            12 + t(accountReq.dvrId) + t(accountReq.login) + t(accountReq.password) + auxSum(accountReq.auxData) },
        { "QUserGetDvrAccountDataRes", roundTrip(accountRes),
            binSize(accountRes.userData) + auxSum(accountRes.auxData) },
        { "QUserGetUsersWithRightReq", roundTrip(withRight), 12 + t(withRight.deviceId) + t(withRight.right) },
        { "QUserGetUsersWithRightReq (default)", roundTrip(QUserGetUsersWithRightReq()), 12 },
        { "QUserGetUsersWithRightRes", roundTrip(filled<QUserGetUsersWithRightRes>()),
            strings(filled<QUserGetUsersWithRightRes>().users) },
        { "QUserGetDomainUserListRes", roundTrip(domainList),
            4 + binSize(domainList.userList[0]) + binSize(domainList.userList[1]) + 4 + t(domainList.resultMessage) },
        { "QUserGetDomainGroupListRes", roundTrip(groupList),
            4 + binSize(groupList.groupList[0]) + binSize(groupList.groupList[1]) + 4 + t(groupList.resultMessage) },
        { "QUserGetDomainUserReq", roundTrip(filled<QUserGetDomainUserReq>()), 4 + t(filled<QUserGetDomainUserReq>().name) },
        { "QUserGetDomainUserRes", roundTrip(filled<QUserGetDomainUserRes>()), binSize(filled<QUserGetDomainUserRes>().user) },
        { "QUserGetDomainGroupReq", roundTrip(filled<QUserGetDomainGroupReq>()), 4 + t(filled<QUserGetDomainGroupReq>().name) },
        { "QUserGetDomainGroupRes", roundTrip(filled<QUserGetDomainGroupRes>()),
            binSize(filled<QUserGetDomainGroupRes>().group) },
        { "QUserGetDomainUserListReq", roundTrip(filled<QUserGetDomainUserListReq>()), 1 },
        { "QUserGetDomainGroupListReq", roundTrip(filled<QUserGetDomainGroupListReq>()), 1 },
        { "QUserGetUserListReq", roundTrip(QUserGetUserListReq()), 0 },
        { "QUserGetUserListRes", roundTrip(userList), 4 + binSize(userList.users[0]) + binSize(userList.users[1]) },
        { "QUserGetUserReq", roundTrip(filled<QUserGetUserReq>()), 4 + t(filled<QUserGetUserReq>().login) },
        { "QUserGetUserRes", roundTrip(filled<QUserGetUserRes>()), binSize(filled<QUserGetUserRes>().user) },
        { "QUserSetUserReq", roundTrip(filled<QUserSetUserReq>()), binSize(filled<QUserSetUserReq>().user) },
        { "QUserSetUserRes", roundTrip(QUserSetUserRes()), 0 },
        { "QUserDelUserReq", roundTrip(filled<QUserDelUserReq>()), 4 + t(filled<QUserDelUserReq>().login) },
        { "QUserDelUserRes", roundTrip(QUserDelUserRes()), 0 },
        { "QUserGetGroupListReq", roundTrip(QUserGetGroupListReq()), 0 },
        { "QUserGetGroupListRes", roundTrip(groups), 4 + binSize(groups.groups[0]) + binSize(groups.groups[1]) },
        { "QUserGetGroupReq", roundTrip(filled<QUserGetGroupReq>()), 8 },
        { "QUserGetGroupRes", roundTrip(filled<QUserGetGroupRes>()), binSize(filled<QUserGetGroupRes>().group) },
        { "QUserSetGroupReq", roundTrip(filled<QUserSetGroupReq>()), binSize(filled<QUserSetGroupReq>().group) },
        { "QUserSetGroupRes", roundTrip(QUserSetGroupRes()), 0 },
        { "QUserDelGroupReq", roundTrip(filled<QUserDelGroupReq>()), 8 },
        { "QUserDelGroupRes", roundTrip(QUserDelGroupRes()), 0 },
        { "QUserGetDeviceListReq", roundTrip(QUserGetDeviceListReq()), 0 },
        { "QUserGetDeviceListRes", roundTrip(devices), strings(devices.ids) + strings(devices.names) },
        { "QUserGetDeviceSchemaReq", roundTrip(filled<QUserGetDeviceSchemaReq>()),
            4 + t(filled<QUserGetDeviceSchemaReq>().deviceId) },
        { "QUserGetDeviceSchemaRes", roundTrip(filled<QUserGetDeviceSchemaRes>()),
            4 + t(filled<QUserGetDeviceSchemaRes>().schema) },
        { "QUserGetDefaultRightsReq", roundTrip(QUserGetDefaultRightsReq()), 0 },
        { "QUserGetDefaultRightsRes", roundTrip(defaults), strings(defaults.defaultRights) + strings(defaults.descriptions) },
        { "QUserSetRescuePasswordReq", roundTrip(filled<QUserSetRescuePasswordReq>()),
            4 + t(filled<QUserSetRescuePasswordReq>().password) },
        { "QUserSetRescuePasswordRes", roundTrip(QUserSetRescuePasswordRes()), 0 },
        { "QUserAddTemporaryAccountRes", roundTrip(QUserAddTemporaryAccountRes()), 0 },
        { "QUserGetDvrCredentialsReq", roundTrip(QUserGetDvrCredentialsReq()), 0 },
    };
    ASSERT_EQ(device.types.size(), 2);
    ASSERT_EQ(userList.users.size(), 2);
    QList<QByteArray> bodies;
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(row.forms.binary.size(), row.expected);
        QByteArray root = QByteArray(row.record).mid(1);
        root = root.left(root.indexOf(' ') < 0 ? root.size() : root.indexOf(' '));
        EXPECT_TRUE(row.forms.xml.startsWith("<" + root + ">") || row.forms.xml == "<" + root + "/>")
            << row.forms.xml.constData();
        EXPECT_TRUE(row.forms.qualified.startsWith("<user_messages:" + root + " xmlns:base=\"http"))
            << row.forms.qualified.constData();
        bodies << row.forms.xml << row.forms.qualified;
    }
    EXPECT_EQ(binSize(rights), rightsBytes);

    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(bodies);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    for (const SizeRow& row : rows)
        EXPECT_EQ(MessageTestKit::jqValue(row.forms.json, "."), QJsonValue(row.forms.json)) << row.record;
}

TEST(UserMessages, BinaryBodiesEndAtFieldsNotInsideThem)
{
    // A user response that stops right after the login is accepted; one cut in the login is not.
    QUserGetUserRes atField;
    ASSERT_TRUE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().str("anna"), atField));
    EXPECT_EQ(atField.user.login, "anna");
    EXPECT_TRUE(atField.user.passwordMd5.isEmpty());
    EXPECT_EQ(atField.user.groupId, 0);
    QUserGetUserRes inside;
    EXPECT_FALSE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().i32(4).raw("an"), inside));
    QUserGetGroupReq halfId;
    EXPECT_FALSE(MessageTestKit::fromBinary(QByteArray(5, '\1'), halfId));

    QUserGetUsersWithRightReq empty;
    ASSERT_TRUE(MessageTestKit::fromBinary(QByteArray(), empty));
    EXPECT_EQ(empty.item, -1);
    QUserGetUsersWithRightReq upToRight;
    ASSERT_TRUE(MessageTestKit::fromBinary(MessageTestKit::LeBytes().str("centralServer").str("AlarmHandling"), upToRight));
    EXPECT_EQ(upToRight.right, "AlarmHandling");
    EXPECT_EQ(upToRight.item, -1);

    // A field-less request ignores whatever bytes follow.
    for (const QByteArray& junk : { QByteArray("\xff\xff\xff\xff"), QByteArray(3, 'x') }) {
        QUserGetUserListReq listReq;
        QBinIoReader reader(junk);
        EXPECT_TRUE(reader.read(listReq));
    }
    QUserDelUserRes none;
    EXPECT_EQ(QBinIoWriter::toBytes(none).size(), 0);
}

TEST(UserMessages, JsonReadersAreStrict)
{
    QUserData user;
    user.login = "anna";
    user.groupId = 3;
    user.ipList = { qint32(0xC0A8010Au) };
    user.timeAccess = { true, false };
    user.sid = "S-1";
    const QJsonObject json = toJson(user);
    EXPECT_EQ(json.value("ipList").toArray().at(0).toDouble(), -1062731510.0);

    // Missing key: what came before it is kept.
    QJsonObject noSid = json;
    noSid.remove("sid");
    QUserData partial;
    EXPECT_FALSE(fromJson(noSid, partial));
    EXPECT_EQ(partial.login, "anna");
    EXPECT_EQ(partial.groupId, 3);

    struct WrongType
    {
        const char* key;
        QJsonValue value;
    };
    const WrongType wrong[] = {
        { "authType", QJsonValue("1") },
        { "login", QJsonValue(1) },
        { "timeAccess", QJsonValue(QJsonArray { true, 1, false }) },
        { "data", QJsonValue(QJsonObject()) },
        { "ipList", QJsonValue("1") },
    };
    for (const WrongType& w : wrong) {
        SCOPED_TRACE(w.key);
        QJsonObject bad = json;
        bad.insert(w.key, w.value);
        QUserData read;
        EXPECT_FALSE(fromJson(bad, read));
    }
    QUserGetDomainUserListReq reload;
    EXPECT_FALSE(fromJson(QJsonObject { { "forceReload", 1 } }, reload));
    QJsonObject fraction = json;
    fraction.insert("groupId", 3.9);
    QUserData truncated;
    ASSERT_TRUE(fromJson(fraction, truncated));
    EXPECT_EQ(truncated.groupId, 3);

    // -1 comes back exactly; beyond 2^53 the JSON number rounds, as the form says.
    QUserGetGroupReq id;
    id.id = -1;
    QUserGetGroupReq back;
    ASSERT_TRUE(fromJson(toJson(id), back));
    EXPECT_EQ(back.id, -1);

    // A list given as an object fails and stays as it was; the third item failing keeps two.
    QUserGetUserListRes list;
    list.users = { QUserListItem { "x", "", 0, "", 1 } };
    EXPECT_FALSE(fromJson(QJsonObject { { "users", QJsonObject() } }, list));
    ASSERT_EQ(list.users.size(), 1);
    const QJsonObject item = toJson(QUserListItem { "a", "d", 0, "", 2 });
    QJsonObject badItem = item;
    badItem.insert("groupId", "2");
    EXPECT_FALSE(fromJson(QJsonObject { { "users", QJsonArray { item, item, badItem, item } } }, list));
    EXPECT_EQ(list.users.size(), 2);

    // Field-less records read from anything; auxData is a text in the domain records only.
    QUserGetUserListReq fieldless;
    EXPECT_TRUE(fromJson(QJsonObject(), fieldless));
    EXPECT_TRUE(fromJson(QJsonValue("text"), fieldless));
    EXPECT_EQ(toJson(fieldless), QJsonObject());
    QDomainUserData domainUser;
    QJsonObject du = toJson(domainUser);
    du.insert("auxData", QJsonArray());
    EXPECT_FALSE(fromJson(du, domainUser));
    QUserGetDvrCredentialsRes credentials;
    QJsonObject cr = toJson(credentials);
    cr.insert("auxData", "x");
    EXPECT_FALSE(fromJson(cr, credentials));
}

TEST(UserMessages, XmlReadersKeepOrderAndValues)
{
    QUserGetUserRes res;
    res.user.login = "a&b<c";
    res.user.groupId = -1;
    res.user.timeAccess = { true, false, true };
    res.user.ipList = { -1062731510 };
    const QByteArray plain = MessageTestKit::toXml(res);
    EXPECT_TRUE(plain.startsWith("<UserGetUserRes><user><login>a&amp;b&lt;c</login>")) << plain.constData();
    EXPECT_TRUE(plain.contains("<groupId>-1</groupId>"));
    EXPECT_TRUE(plain.contains("<timeAccess><item>true</item><item>false</item><item>true</item></timeAccess>"));
    QUserGetUserRes back;
    ASSERT_TRUE(MessageTestKit::fromXml(plain, back));
    EXPECT_EQ(back.user.login, "a&b<c");
    EXPECT_EQ(back.user.groupId, -1);
    QUserGetUserRes fromQualified;
    ASSERT_TRUE(MessageTestKit::fromXml(MessageTestKit::toXml(res, true), fromQualified));
    EXPECT_EQ(QBinIoWriter::toBytes(fromQualified), QBinIoWriter::toBytes(back));

    // 2^53 + 1 passes exactly in XML.
    QUserGetDvrCredentialsRes credentials;
    credentials.validUntil = (qint64(1) << 53) + 1;
    QUserGetDvrCredentialsRes credentialsBack;
    ASSERT_TRUE(MessageTestKit::fromXml(MessageTestKit::toXml(credentials), credentialsBack));
    EXPECT_EQ(credentialsBack.validUntil, (qint64(1) << 53) + 1);
    // The default item -1 is written as "-1".
    EXPECT_TRUE(MessageTestKit::toXml(QUserGetUsersWithRightReq()).contains("<item>-1</item>"));

    // "TRUE" and "1" read as false; a stray element, a wrong order or an item-less container fail.
    struct Edit
    {
        const char* what;
        QByteArray from;
        QByteArray to;
        bool ok;
    };
    const Edit edits[] = {
        { "capitals", "<item>true</item><item>false</item><item>true</item>",
            "<item>TRUE</item><item>1</item><item>true</item>", true },
        { "stray", "</sid></user>", "</sid><x/></user>", false },
        { "order", "<domain></domain><sid></sid>", "<sid></sid><domain></domain>", false },
        { "not item", "<ipList><item>", "<ipList><value>", false },
        { "comment", "<login>", "<!-- c --><login>", true },
    };
    QByteArray normal = plain;
    normal.replace("<domain/>", "<domain></domain>").replace("<sid/>", "<sid></sid>");
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        QByteArray text = normal;
        ASSERT_TRUE(text.contains(e.from)) << text.constData();
        text.replace(e.from, e.to);
        QUserGetUserRes read;
        EXPECT_EQ(MessageTestKit::fromXml(text, read), e.ok) << text.constData();
        if (e.ok && QByteArray(e.what) == "capitals") {
            EXPECT_EQ(read.user.timeAccess, (QList<bool> { false, false, true }));
        }
    }

    // Empty responses: the empty element and whitespace-only content both read.
    QUserDelUserRes none;
    EXPECT_TRUE(MessageTestKit::fromXml("<UserDelUserRes/>", none));
    EXPECT_TRUE(MessageTestKit::fromXml("<UserDelUserRes>  </UserDelUserRes>", none));
    EXPECT_FALSE(MessageTestKit::fromXml("<UserDelGroupRes/>", none));

    // A domain user's auxData holding elements fails.
    QUserGetDomainUserRes domain;
    QByteArray withChild = MessageTestKit::toXml(domain);
    withChild.replace("<auxData></auxData>", "<auxData><x/></auxData>");
    EXPECT_FALSE(MessageTestKit::fromXml(withChild, domain)) << withChild.constData();

    // The third item failing leaves two.
    QUserGetUserListRes list;
    list.users = { QUserListItem { "a", "", 0, "", 1 }, QUserListItem { "b", "", 0, "", 2 },
        QUserListItem { "c", "", 0, "", 3 } };
    QByteArray three = MessageTestKit::toXml(list);
    three.replace("<login>c</login>", "<name>c</name>");
    QUserGetUserListRes read;
    EXPECT_FALSE(MessageTestKit::fromXml(three, read));
    EXPECT_EQ(read.users.size(), 2);
}
