#include "qauthclient.h"
#include "qauthserver.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"

#include <gtest/gtest.h>

namespace {

class AuthTest : public ::testing::Test
{
protected:
    AuthTest() { app.setLog(&log); }
    FakeApp app;
    FakeLog log;
};

} // namespace

TEST_F(AuthTest, PasswordRequests)
{
    struct Case
    {
        const char* name;
        QString login;
        QString password;
        bool made;
    };
    const Case cases[] = {
        { "both given", QStringLiteral("op"), QStringLiteral("secret"), true },
        { "empty password", QStringLiteral("op"), QString(), false },
        { "empty login", QString(), QStringLiteral("secret"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QAuthClient> client = QAuthClient::create(0, &app);
        QNetLoginData data;
        data.clientId = QStringLiteral("stale");
        data.authData = "stale";
        EXPECT_EQ(client->createLoginRequest(c.login, c.password, QStringLiteral("10.0.0.1"), &data), c.made);
        if (c.made) {
            EXPECT_EQ(data.login, c.login);
            EXPECT_EQ(data.password, c.password);
            EXPECT_EQ(data.authType, 0);
            EXPECT_TRUE(data.clientId.isEmpty());
            EXPECT_TRUE(data.authData.isEmpty());
        }
        EXPECT_FALSE(client->createLoginRequest(c.login, c.password, QString(), nullptr));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Password authorization")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    QAssertCapture asserts;
    QNetLoginData data;
    EXPECT_FALSE(QAuthClient::create(0, &app)->processServerReply(QNetAuthData(), &data));
    EXPECT_FALSE(asserts.texts().isEmpty());
}

TEST_F(AuthTest, PasswordServerTakesOnlyCompletePasswordLogins)
{
    struct Case
    {
        const char* name;
        qint32 authType;
        QString login;
        QString password;
        int result;
    };
    const Case cases[] = {
        { "complete", 0, QStringLiteral("op"), QStringLiteral("secret"), QAuthServer::Accepted },
        { "empty password", 0, QStringLiteral("op"), QString(), QAuthServer::Error },
        { "empty login", 0, QString(), QStringLiteral("secret"), QAuthServer::Error },
        { "domain type", 1, QStringLiteral("op"), QStringLiteral("secret"), QAuthServer::Error },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<QAuthServer> server = QAuthServer::create(0, &app);
        QNetLoginData request;
        request.authType = c.authType;
        request.login = c.login;
        request.password = c.password;
        QNetAuthData reply;
        EXPECT_EQ(server->processClientLoginRequest(request, &reply), c.result);
        const QAuthCredentials credentials = server->credentials();
        EXPECT_EQ(credentials.authType, c.result == QAuthServer::Accepted ? 0 : -1);
        EXPECT_EQ(credentials.login, c.result == QAuthServer::Accepted ? c.login : QString());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Password authorization : Invalid parameters !!!")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
}

TEST_F(AuthTest, UnknownTypesFailOnBothSides)
{
    for (int type : { -1, 2, 99 }) {
        SCOPED_TRACE(type);
        QAssertCapture asserts;
        const std::unique_ptr<QAuthClient> client = QAuthClient::create(type, &app);
        QNetLoginData data;
        EXPECT_FALSE(
            client->createLoginRequest(QStringLiteral("op"), QStringLiteral("pw"), QString(), &data));
        EXPECT_FALSE(client->processServerReply(QNetAuthData(), &data));
        const std::shared_ptr<QAuthServer> server = QAuthServer::create(type, &app);
        EXPECT_EQ(server->processClientLoginRequest(QNetLoginData(), nullptr), QAuthServer::Error);
        EXPECT_EQ(server->credentials().authType, -1);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("createLoginRequest: Unknown authorization type !!!")));
    EXPECT_TRUE(log.contains(QStringLiteral("processServerReply: Unknown authorization type !!!")));
    EXPECT_TRUE(log.contains(QStringLiteral("processClientLoginRequest: Unknown authorization type !!!")));
}

TEST_F(AuthTest, DomainServerRefusesOtherTypesInAnyStep)
{
    FakeCmdLine options { { QStringLiteral("domainAuth.authType"), QStringLiteral("Kerberos") } };
    app.setCmdLine(&options);
    const std::shared_ptr<QAuthServer> server = QAuthServer::create(1, &app);
    QNetLoginData request;
    request.authType = 0;
    request.login = QStringLiteral("op");
    request.password = QStringLiteral("pw");
    QNetAuthData reply;
    reply.reserved = 7;
    reply.authData = "old";
    EXPECT_EQ(server->processClientLoginRequest(request, &reply), QAuthServer::Error);
    EXPECT_EQ(reply.reserved, 0);
    EXPECT_TRUE(reply.authData.isEmpty());
    // A token that is no token fails closed.
    request.authType = 1;
    request.authData = "garbage";
    const int result = server->processClientLoginRequest(request, &reply);
    EXPECT_TRUE(result == QAuthServer::Error || result == QAuthServer::Refused) << result;
    EXPECT_EQ(server->credentials().authType, -1);
    app.setCmdLine(nullptr);
}
