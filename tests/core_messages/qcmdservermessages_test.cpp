#include "general/qcmdservermessages.h"

#include "generaltestkit.h"

#include <gtest/gtest.h>

using namespace GeneralTestKit;

namespace {

class CmdServerFamily : public FamilyFixture
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerCmdServerMessages(&m_manager);
    }
};

} // namespace

TEST_F(CmdServerFamily, RegistersTheTableInOrderAndCreatesBothWays)
{
    struct Row
    {
        const char* name;
        const char* iid;
        int classNumber;
    } rows[] = {
        { "NetUserBlockedMsg", "{6CA4C18F-B1C9-4829-9FD5-B8F0760BC3F8}", 0 },
        { "NetSchemaMsg", "{F224BA46-2E21-46C5-8F42-34DE022F0707}", 0 },
        { "NetLoginMsg", "{02FAD184-C50B-424A-A281-614D6FD7AC71}", 0 },
        { "NetLoginStatusMsg", "{9DB54047-16C1-4FDC-BFD1-BEC5D6EBF1F5}", 0 },
        { "NetAuthDataMsg", "{2BBB98F1-12F6-4DA2-9C65-83BA2949C801}", 0 },
        { "NetSetCmdServerInfo", "{903A1660-A028-4DC8-973C-282E3A838FBC}", 1 },
        { "NetGetCmdServerInfo", "{CAE144FD-D6AA-4B38-ADCB-12B01577B143}", 0 },
        { "NetSetCmdClientInfo", "{D3912E13-0F7B-476E-8DD3-D58605B16FFF}", 0 },
        { "NetGetCmdClientInfo", "{B8A5FC90-D405-4960-8D2D-9C40316EF66D}", 0 },
        { "NetGetLoggedUsers", "{5CEBC242-DB71-4118-A5AE-11C8027FDEE7}", 0 },
        { "NetGetBlockedUsers", "{3489F7CA-4A40-4610-A5C2-BD35A753855C}", 0 },
        { "NetBlockUser", "{B162520A-36A0-4E88-8F7A-3EEE06BFD20B}", 0 },
    };
    ASSERT_EQ(m_manager.order.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QGuid iid(rows[i].iid);
        EXPECT_EQ(m_manager.order[i].first, rows[i].name);
        EXPECT_EQ(m_manager.order[i].second, iid);
        IfMsgBase* byName = nullptr;
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(rows[i].name, &byName));
        ASSERT_TRUE(m_manager.create(iid, &byId));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        for (IfMsgBase* m : { a.get(), b.get() }) {
            EXPECT_STREQ(m->name(), rows[i].name);
            EXPECT_EQ(*m->interfaceId(), iid);
            EXPECT_EQ(m->isCommand(), i >= 5);
            EXPECT_EQ(m->auditFlags(), rows[i].classNumber);
            EXPECT_EQ(m->auditValue(), 0);
        }
    }
}

TEST_F(CmdServerFamily, EveryTypeRoundTripsInEachEncodingAndPassesXmllintAndJq)
{
    Forms forms;
#define Q_MSG(Name) roundTripNotification(forms, #Name, make<If##Name>(#Name), make<If##Name>(#Name));
#define Q_CMD(Name) roundTripCommand(forms, #Name, make<If##Name>(#Name), make<If##Name>(#Name));
    Q_MSG(NetUserBlockedMsg)
    Q_MSG(NetSchemaMsg) Q_MSG(NetLoginMsg) Q_MSG(NetLoginStatusMsg) Q_MSG(NetAuthDataMsg)
        Q_CMD(NetSetCmdServerInfo) Q_CMD(NetGetCmdServerInfo) Q_CMD(NetSetCmdClientInfo)
            Q_CMD(NetGetCmdClientInfo) Q_CMD(NetGetLoggedUsers) Q_CMD(NetGetBlockedUsers) Q_CMD(NetBlockUser)
#undef Q_MSG
#undef Q_CMD
                EXPECT_EQ(forms.xmlCount(), 2 * (5 + 2 * 7));
    forms.expectWellFormedXml();
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(".[\"NetLoginStatusMsg.data\"].data | keys"),
        QJsonValue(QJsonArray { "data", "dvrLogin", "dvrPassword", "message", "timeout", "userData" }));
    EXPECT_EQ(forms.jq(".[\"NetGetLoggedUsers.res\"].users | length"), QJsonValue(2));
    EXPECT_EQ(
        forms.jq(".[\"NetBlockUser.req\"].user.blockEndTime"), QJsonValue(double((qint64(1) << 40) + 3)));
}

TEST(CmdServerRecords, SizesAndGoldenBytes)
{
    EXPECT_EQ(QBinIoWriter::toBytes(QNetBlockUserReq()), QByteArray(17, '\0'));
    EXPECT_EQ(toJson(QNetBlockUserReq()),
        (QJsonObject { { "user", QJsonObject { { "login", "" }, { "address", "" }, { "blockEndTime", 0 } } },
            { "removeBlockade", false } }));
    EXPECT_EQ(binSize(QNetGetLoggedUsersReq()), 0);
    EXPECT_EQ(toXml(QNetGetLoggedUsersReq()), "<NetGetLoggedUsersReq/>");
    QNetGetLoggedUsersReq empty;
    EXPECT_TRUE(fromJson(QJsonValue(5), empty));

    QNetGetLoggedUsersRes logged;
    logged.users = { { "ab", "c", 1, 2 }, { "", "defg", 3, 4 } };
    EXPECT_EQ(binSize(logged), 4 + 2 * 20 + 2 * (2 + 1 + 0 + 4));
    EXPECT_EQ(QBinIoWriter::toBytes(logged).left(4 + 4 + 4), hex("02000000 02000000 6100 6200"));
    const QByteArray x = toXml(logged);
    EXPECT_EQ(x.count("<item>"), 2);
    EXPECT_TRUE(x.startsWith("<NetGetLoggedUsersRes><users><item><login>ab</login><address>c</address><port>1"
                             "</port><loginTime>2</loginTime></item>"))
        << x.constData();

    EXPECT_EQ(binSize(QNetLoginData()), 20);
    EXPECT_EQ(binSize(QNetAuthData()), 8);
    EXPECT_EQ(binSize(QNetLoginStatus()), 13 + 28);
    EXPECT_EQ(binSize(QNetServerInfo()), 9);
    EXPECT_EQ(binSize(QNetClientInfo()), 21);
    QNetGetBlockedUsersRes blocked;
    blocked.users = { QNetBlockedUser() };
    EXPECT_EQ(binSize(blocked), 4 + 16);

    QNetLoginStatus status;
    ASSERT_TRUE(fromBinary(hex("01"), status));
    EXPECT_TRUE(status.status);
    EXPECT_EQ(status.reason, 0);
    EXPECT_FALSE(fromBinary(hex("01 0000"), status));
    status.data.data = hex("ab01");
    const QByteArray statusXml = toXml(status);
    EXPECT_TRUE(statusXml.contains("<message></message><data>ab01</data></data></NetLoginStatus>"))
        << statusXml.constData();
    EXPECT_EQ(toJson(status).value("data").toObject().value("data"), QJsonValue("qwE="));
}

TEST(CmdServerRecords, ReadersFailWhereTheRulesSay)
{
    QNetGetBlockedUsersRes blocked;
    const QJsonObject good { { "login", "a" }, { "address", "" }, { "blockEndTime", 5 } };
    EXPECT_FALSE(fromJson(
        QJsonObject { { "users", QJsonArray { good, QJsonObject { { "login", "b" }, { "address", "" } } } } },
        blocked));
    ASSERT_EQ(blocked.users.size(), 1);
    EXPECT_EQ(blocked.users[0].login, "a");
    QNetBlockUserReq block;
    EXPECT_FALSE(fromJson(QJsonObject { { "user", 3 }, { "removeBlockade", true } }, block));

    QNetGetLoggedUsersRes logged;
    ASSERT_TRUE(
        fromXml(QByteArray("<NetGetLoggedUsersRes><users><item><login>a</login><address>b</address>"
                           "<port>x</port><loginTime>9</loginTime></item></users></NetGetLoggedUsersRes>"),
            logged));
    ASSERT_EQ(logged.users.size(), 1);
    EXPECT_EQ(logged.users[0].port, 0);
    EXPECT_EQ(logged.users[0].loginTime, 9);
    EXPECT_FALSE(
        fromXml(QByteArray("<NetGetLoggedUsersRes><users><user/></users></NetGetLoggedUsersRes>"), logged));

    QNetSetServerInfoReq info;
    ASSERT_TRUE(
        fromXml(QByteArray("<cmd_server_messages:NetSetServerInfoReq xmlns:cmd_server_messages='u'>"
                           "<cmd_server_messages:info><cmd_server_messages:port>7</cmd_server_messages:port>"
                           "<cmd_server_messages:networkInterface>i</cmd_server_messages:networkInterface>"
                           "<cmd_server_messages:enabled>true</cmd_server_messages:enabled>"
                           "</cmd_server_messages:info></cmd_server_messages:NetSetServerInfoReq>"),
            info));
    EXPECT_EQ(info.info.port, 7);
    EXPECT_TRUE(info.info.enabled);
    EXPECT_TRUE(toXml(info, true).startsWith("<cmd_server_messages:NetSetServerInfoReq xmlns:base="));
    EXPECT_TRUE(toXml(info, true).contains("/wsdl/cmd_server_messages"));

    // A list cut between entries keeps the complete ones.
    QNetGetBlockedUsersRes two;
    two.users = { { "a", "", 1 }, { "b", "", 2 } };
    QByteArray bytes = QBinIoWriter::toBytes(two);
    QNetGetBlockedUsersRes back;
    ASSERT_TRUE(fromBinary(bytes.left(4 + 16 + 2), back));
    ASSERT_EQ(back.users.size(), 1);
    EXPECT_FALSE(fromBinary(bytes.left(4 + 16 + 2 + 2), back));
}
