// Domain-login token loops against a real KDC started for the test, and NTLM through gss-ntlmssp.
#include "requiretool.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/ifcmdline.h"
#include "krb5realm.h"
#include "auth/qdomainauth.h"
#include "auth/qdomainauthclient.h"
#include "auth/qdomainauthserver.h"
#include "sspiclient.h"
#include "sspiexception.h"
#include "sspiserver.h"
#include "wsspi.h"

#include <QtCore/QHash>

#include <gtest/gtest.h>

#include <memory>

using wsspi::SspiClient;
using wsspi::SspiException;
using wsspi::SspiPackage;
using wsspi::SspiServer;

namespace {

const char kPassword[] = "alice-Pa55word";

class MapCmdLine : public IfCmdLine
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfCmdLine, IfUnknownInterface>(this, iid, out);
    }
    QVariant value(const QString& key, const QVariant& defaultValue) const override
    {
        return m_values.value(key, defaultValue);
    }
    QHash<QString, QVariant> m_values;
};

struct Loop
{
    int clientStatus = -1;
    int serverStatus = -1;
    int legs = 0;
};

// Client and server tokens until neither side has anything more to say; at most ten legs.
Loop runLoop(SspiClient& client, SspiServer& server)
{
    Loop loop;
    QByteArray token = client.nextToken();
    while (loop.legs < 10 && !token.isEmpty()) {
        ++loop.legs;
        const QByteArray reply = server.accept(token);
        if (reply.isEmpty() || client.status() != wsspi::StatusContinue)
            break;
        token = client.nextToken(reply);
    }
    loop.clientStatus = client.status();
    loop.serverStatus = server.status();
    return loop;
}

struct Identity
{
    QString name;
    QString sid;
    QStringList groups;
};

Identity readIdentity(SspiServer& server)
{
    server.impersonate();
    Identity id { server.userName(), server.userSid(), server.groupSids() };
    server.revert();
    return id;
}

// The domain-login back ends driven as the command client and server drive them.
int runAuthLoop(QDomainAuthClient& client, QDomainAuthServer& server, int* legs = nullptr)
{
    QByteArray token;
    int c = client.start(&token);
    int s = QDomainAuth::Continue;
    int n = 0;
    while (n < 10 && (c == QDomainAuth::Success || c == QDomainAuth::Continue)) {
        ++n;
        QByteArray reply;
        s = server.process(token, &reply);
        if (s != QDomainAuth::Continue)
            break;
        c = client.process(reply, &token);
    }
    if (legs)
        *legs = n;
    return c == QDomainAuth::Error ? QDomainAuth::Error : s;
}

class SspiKdcTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_skip = QKrb5Realm::missingTools();
        if (!s_skip.isEmpty())
            return;
        s_realm = new QKrb5Realm();
        QString error;
        const bool ok = s_realm->start(&error)
            && s_realm->addPrincipal(QStringLiteral("alice"), kPassword, &error)
            && s_realm->exportKeytab(
                QStringLiteral("alice"), s_realm->path(QStringLiteral("alice.keytab")), &error)
            && s_realm->addServicePrincipal(QStringLiteral("svc"), &error)
            && s_realm->writeNtlmUsers(
                { QStringLiteral("HUX:bob:bob-Secret1"), QStringLiteral("HUX:carol:carol-Secret2") }, &error);
        if (!ok)
            s_error = error + QStringLiteral("\n") + s_realm->kdcLog();
    }
    static void TearDownTestSuite()
    {
        delete s_realm;
        s_realm = nullptr;
    }

    void SetUp() override
    {
        if (!s_skip.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "MIT Kerberos KDC tools missing (" << s_skip.toStdString()
                         << "); install krb5-kdc, krb5-user and gss-ntlmssp";
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        ASSERT_TRUE(s_realm->isRunning());
        s_realm->kdestroy();
    }

    void kinitAlice()
    {
        QString error;
        ASSERT_TRUE(s_realm->kinitKeytab(
            QStringLiteral("alice"), s_realm->path(QStringLiteral("alice.keytab")), &error))
            << error.toStdString();
    }

    static QString target() { return QStringLiteral("svc@") + s_realm->realm(); }

    static QKrb5Realm* s_realm;
    static QString s_skip;
    static QString s_error;
};

QKrb5Realm* SspiKdcTest::s_realm = nullptr;
QString SspiKdcTest::s_skip;
QString SspiKdcTest::s_error;

// The packages that reach the KDC, each with a ticket of the current user from the cache.
TEST_F(SspiKdcTest, KerberosAndNegotiateLoopsAuthenticateTheCacheUser)
{
    kinitAlice();
    for (const char* package : { "Kerberos", "Negotiate" }) {
        SCOPED_TRACE(package);
        SspiClient client(SspiPackage(QLatin1String(package)), target());
        client.acquireCredentials();
        SspiServer server { SspiPackage(QLatin1String(package)) };
        server.acquireCredentials();
        const Loop loop = runLoop(client, server);
        EXPECT_EQ(loop.serverStatus, wsspi::StatusDone);
        EXPECT_GE(loop.legs, 1);
        const Identity id = readIdentity(server);
        EXPECT_EQ(id.name, QStringLiteral("alice"));
        EXPECT_EQ(id.sid, QStringLiteral("krb5:alice@HUX.TEST"));
        // The test KDC issues no logon information, so there are no groups.
        EXPECT_TRUE(id.groups.isEmpty());
        EXPECT_FALSE(server.isImpersonating());
    }
}

TEST_F(SspiKdcTest, KerberosWithExplicitPassword)
{
    SspiClient client(SspiPackage(QStringLiteral("Kerberos")), target());
    client.acquireCredentials(s_realm->realm(), QStringLiteral("alice"), kPassword);
    SspiServer server(SspiPackage(QStringLiteral("Kerberos")));
    const Loop loop = runLoop(client, server);
    EXPECT_EQ(loop.serverStatus, wsspi::StatusDone);
    EXPECT_EQ(readIdentity(server).sid, QStringLiteral("krb5:alice@HUX.TEST"));
}

TEST_F(SspiKdcTest, CredentialFailuresThrowNoCredentials)
{
    struct Case
    {
        const char* what;
        const char* user;
        const char* password;
    };
    const Case cases[]
        = { { "wrong password", "alice", "not-the-password" }, { "unknown principal", "mallory", "x" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SspiClient client(SspiPackage(QStringLiteral("Kerberos")), target());
        try {
            client.acquireCredentials(s_realm->realm(), QLatin1String(c.user), QLatin1String(c.password));
            ADD_FAILURE() << "no exception";
        } catch (const SspiException& e) {
            EXPECT_EQ(e.category(), SspiException::ErrorNoCredentials);
            EXPECT_EQ(e.line(), 163);
            EXPECT_FALSE(e.text().contains(QLatin1String(c.password))) << e.text().toStdString();
        }
    }
    // Without a ticket the current user has no Kerberos credentials.
    SspiClient client(SspiPackage(QStringLiteral("Kerberos")), target());
    try {
        client.acquireCredentials();
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorNoCredentials);
        EXPECT_EQ(e.line(), 106);
    }
}

TEST_F(SspiKdcTest, UnknownTargetFailsTheClientContext)
{
    kinitAlice();
    SspiClient client(SspiPackage(QStringLiteral("Kerberos")), QStringLiteral("ghost@HUX.TEST"));
    try {
        client.nextToken();
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorAuthFailed);
        EXPECT_EQ(e.line(), 255);
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_EQ(client.status(), wsspi::StatusRefused);
}

// Whatever the server is handed instead of a proper token, it ends the login and takes nothing more.
TEST_F(SspiKdcTest, ServerRejectsBadTokensAndStaysFailed)
{
    kinitAlice();
    SspiClient probe(SspiPackage(QStringLiteral("Kerberos")), target());
    const QByteArray good = probe.nextToken();
    ASSERT_FALSE(good.isEmpty());
    QByteArray wrongLength = good;
    wrongLength[0] = char(wrongLength.at(0) + 1);
    struct Case
    {
        const char* what;
        QByteArray token;
        int category;
    };
    const Case cases[] = {
        { "garbage", wsspi::makeTokenBlock("garbage that is no token"), SspiException::ErrorAuthFailed },
        { "truncated length prefix", QByteArray("\x05\x00", 2), SspiException::ErrorInvalidArrayIndex },
        { "length prefix larger than the token", wrongLength, SspiException::ErrorInvalidArrayIndex },
        { "token cut short", good.left(good.size() - 3), SspiException::ErrorInvalidArrayIndex },
        { "oversized token", wsspi::makeTokenBlock(QByteArray(int(wsspi::kMaxTokenSize) + 1, 'x')),
            SspiException::ErrorInvalidArrayIndex },
        { "no token", QByteArray(), SspiException::ErrorNullPointer },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SspiServer server(SspiPackage(QStringLiteral("Kerberos")));
        try {
            server.accept(c.token);
            ADD_FAILURE() << "no exception";
        } catch (const SspiException& e) {
            EXPECT_EQ(e.category(), c.category);
        }
        EXPECT_EQ(server.status(), wsspi::StatusError);
        // Not even a good token is taken afterwards.
        EXPECT_THROW(server.accept(good), SspiException);
        EXPECT_THROW(server.impersonate(), SspiException);
    }
}

TEST_F(SspiKdcTest, ReplayedTokenIsRejected)
{
    kinitAlice();
    SspiClient client(SspiPackage(QStringLiteral("Kerberos")), target());
    const QByteArray token = client.nextToken();
    SspiServer first(SspiPackage(QStringLiteral("Kerberos")));
    first.accept(token);
    ASSERT_EQ(first.status(), wsspi::StatusDone);
    SspiServer second(SspiPackage(QStringLiteral("Kerberos")));
    EXPECT_THROW(second.accept(token), SspiException);
    EXPECT_NE(second.status(), wsspi::StatusDone);
}

TEST_F(SspiKdcTest, FinishedContextsTakeNoFurtherToken)
{
    kinitAlice();
    SspiClient client(SspiPackage(QStringLiteral("Kerberos")), target());
    SspiServer server(SspiPackage(QStringLiteral("Kerberos")));
    const QByteArray token = client.nextToken();
    server.accept(token);
    ASSERT_EQ(server.status(), wsspi::StatusDone);
    EXPECT_THROW(server.accept(token), SspiException);
    EXPECT_EQ(server.status(), wsspi::StatusError);
    EXPECT_THROW(server.impersonate(), SspiException);
}

TEST_F(SspiKdcTest, NtlmLoopWithUserFile)
{
    SspiClient client(SspiPackage(QStringLiteral("NTLM")));
    client.acquireCredentials(QStringLiteral("HUX"), QStringLiteral("bob"), QStringLiteral("bob-Secret1"));
    SspiServer server(SspiPackage(QStringLiteral("NTLM")));
    server.acquireCredentials();
    const Loop loop = runLoop(client, server);
    EXPECT_EQ(loop.legs, 2); // negotiate, then authenticate after the challenge
    EXPECT_EQ(loop.clientStatus, wsspi::StatusDone);
    EXPECT_EQ(loop.serverStatus, wsspi::StatusDone);
    const Identity id = readIdentity(server);
    EXPECT_EQ(id.name, QStringLiteral("bob"));
    EXPECT_EQ(id.sid, QStringLiteral("ntlm:HUX\\bob"));
    EXPECT_TRUE(id.groups.isEmpty());
}

TEST_F(SspiKdcTest, NtlmWrongPasswordIsNoLogin)
{
    SspiClient client(SspiPackage(QStringLiteral("NTLM")));
    client.acquireCredentials(QStringLiteral("HUX"), QStringLiteral("bob"), QStringLiteral("guessed"));
    SspiServer server(SspiPackage(QStringLiteral("NTLM")));
    try {
        runLoop(client, server);
        ADD_FAILURE() << "no exception";
    } catch (const SspiException& e) {
        EXPECT_EQ(e.category(), SspiException::ErrorAuthFailed);
        EXPECT_FALSE(e.text().contains(QLatin1String("guessed")));
    }
    EXPECT_EQ(server.status(), wsspi::StatusError);
    EXPECT_THROW(server.impersonate(), SspiException);
}

TEST_F(SspiKdcTest, DefaultPrincipalComesFromTheCredentialCache)
{
    EXPECT_EQ(QDomainAuth::defaultPrincipal(), QDomainAuth::loginName());
    kinitAlice();
    EXPECT_EQ(QDomainAuth::defaultPrincipal(), QStringLiteral("alice@HUX.TEST"));
}

TEST_F(SspiKdcTest, DomainAuthLoginsFillTheUserRecord)
{
    kinitAlice();
    struct Case
    {
        const char* package; // null: the default
        bool simple;
        QString name;
        QString sid;
    };
    const Case cases[] = {
        { "Kerberos", false, QStringLiteral("alice"), QStringLiteral("krb5:alice@HUX.TEST") },
        { "Negotiate", false, QStringLiteral("alice"), QStringLiteral("krb5:alice@HUX.TEST") },
        { "Kerberos", true, QStringLiteral("alice"), QString() },
        // The current NTLM user is the first of the user file.
        { nullptr, false, QStringLiteral("bob"), QStringLiteral("ntlm:HUX\\bob") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package ? c.package : "default");
        MapCmdLine options;
        if (c.package)
            options.m_values.insert(QStringLiteral("domainAuth.authType"), QLatin1String(c.package));
        options.m_values.insert(QStringLiteral("domainAuth.userPrincipalName"), target());
        if (c.simple)
            options.m_values.insert(
                QStringLiteral("domainAuth.simpleAuthentication"), QStringLiteral("true"));
        FakeLog log;
        FakeApp app;
        app.setCmdLine(&options);
        app.setLog(&log);
        QDomainAuthClient client(&app);
        QDomainAuthServer server(&app);
        ASSERT_TRUE(client.isInitialized());
        ASSERT_TRUE(server.isInitialized());
        EXPECT_EQ(runAuthLoop(client, server), QDomainAuth::Success);
        EXPECT_EQ(server.user().domain, 1);
        EXPECT_EQ(server.user().userName, c.name);
        EXPECT_EQ(server.user().userSid, c.sid);
        EXPECT_TRUE(server.user().groupSids.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Domain authorization success for user `%1`!").arg(c.name)));
    }
}

TEST_F(SspiKdcTest, DomainAuthServerFailsClosedOnGarbage)
{
    kinitAlice();
    MapCmdLine options;
    options.m_values.insert(QStringLiteral("domainAuth.authType"), QStringLiteral("Kerberos"));
    FakeLog log;
    QDomainAuthServer server(&options, &log);
    ASSERT_TRUE(server.isInitialized());
    QByteArray reply("stale");
    EXPECT_EQ(server.process("not a token", &reply), QDomainAuth::Error);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(server.user().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization error !")));

    // A good token after the failure is not taken either.
    options.m_values.insert(QStringLiteral("domainAuth.userPrincipalName"), target());
    QDomainAuthClient good(&options, &log);
    QByteArray token;
    ASSERT_NE(good.start(&token), QDomainAuth::Error);
    EXPECT_EQ(server.process(token, &reply), QDomainAuth::Error);
    EXPECT_TRUE(server.user().isEmpty());
}

} // namespace

// The system's GSSAPI plug-ins and OpenSSL keep process-lifetime allocations that the leak checker
// cannot see through; leaks of this program's own code are still reported.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:gssntlmssp.so\nleak:libcrypto.so\nleak:libgssapi_krb5.so\nleak:libkrb5.so\n";
}
