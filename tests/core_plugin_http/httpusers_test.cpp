// The user family through the HTTP API with curl: the fake users object bound in the test engine,
// an administrator of the central server and a plain account of the fake user manager; jq reads the
// JSON reply, xmllint accepts the XML one.

#include "httprequesthandlertestfixture.h"

#include "fakequeue.h"
#include "fakeusersobject.h"
#include "messagetestkit.h"
#include "objects/qobjectproxy.h"
#include "requiretool.h"
#include "users/qusermessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

namespace {

class HttpUsers : public HttpApiTest
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "curl not installed";
        HttpApiTest::SetUp();
        registerUserMessages(&io);
        QUserGroupData group;
        group.id = 1;
        group.name = "Operators";
        fake.setGroup(group);
        QUserData anna;
        anna.login = "anna";
        anna.groupId = 1;
        anna.description = "a&b <desk>";
        anna.passwordMd5 = "5ebe2294ecd0e0f08eab7690d2a6ee69";
        fake.setUser(anna);
        const QString name = QStringLiteral("object.users.manager..centralServer");
        const QIfPtr<IfUnknownObject> object(static_cast<IfObjectProxy*>(new QObjectProxy(&app, name)));
        ASSERT_TRUE(objects.registerObject(name, object.get()));
        ASSERT_TRUE(fake.bind(&objects, name));
        addUserManager();
        const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
        admin->allowDevice(QStringLiteral("centralServer"));
        admin->setAdmin(QStringLiteral("centralServer"));
        const QIfPtr<FakeAccountUser> plain(new FakeAccountUser(QStringLiteral("plain")));
        plain->allowDevice(QStringLiteral("centralServer"));
        users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
        users->addAccount(QStringLiteral("plain"), QStringLiteral("pw"), plain);
        startServer();
    }
    void TearDown() override
    {
        fake.unbind();
        queue.waitIdle();
        HttpApiTest::TearDown();
    }
    HttpReply post(const char* login, const QString& command, const QByteArray& body, const QByteArray& accept)
    {
        QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body), QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(basicAuth(login, "pw")) };
        if (!accept.isEmpty())
            args << QStringLiteral("-H") << QStringLiteral("Accept: ") + QString::fromLatin1(accept);
        return curl(args,
            QStringLiteral("/api/") + command + QStringLiteral("?object=object.users.manager&device=centralServer"));
    }

    QFakeThreadQueue queue;
    FakeUsersObject fake { &queue };
};

} // namespace

TEST_F(HttpUsers, TheUserListAsJsonAndAsXml)
{
    const HttpReply json = post("admin", QStringLiteral("UserGetUserList"), "{}", "application/json");
    ASSERT_TRUE(json.ran);
    ASSERT_EQ(json.status, 200) << json.body.constData();
    const QJsonObject reply = QJsonDocument::fromJson(json.body).object();
    if (QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    EXPECT_EQ(MessageTestKit::jqValue(reply, ".users[0].login"), QJsonValue("anna"));
    EXPECT_EQ(MessageTestKit::jqValue(reply, ".users[0].groupId"), QJsonValue(1));
    EXPECT_EQ(MessageTestKit::jqValue(reply, ".users | length"), QJsonValue(1));
    EXPECT_FALSE(json.body.contains("5ebe2294")) << "the list carries no digest";

    const HttpReply xml = post("admin", QStringLiteral("UserGetUserList"), "<UserGetUserListReq/>", QByteArray());
    ASSERT_EQ(xml.status, 200) << xml.body.constData();
    EXPECT_TRUE(xml.body.contains("<UserGetUserListRes><users><item><login>anna</login>")) << xml.body.constData();
    EXPECT_TRUE(xml.body.contains("a&amp;b &lt;desk>") || xml.body.contains("a&amp;b &lt;desk&gt;"))
        << xml.body.constData();
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint({ xml.body });
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();

    // A user who is no administrator of the central server is refused; a malformed body is 400.
    EXPECT_NE(post("plain", QStringLiteral("UserGetUserList"), "{}", "application/json").status, 200);
    EXPECT_EQ(post("admin", QStringLiteral("UserGetUser"), "<UserGetUserReq><name>x</name></UserGetUserReq>",
                  QByteArray())
                  .status,
        400);
}
