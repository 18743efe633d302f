// Options, log lines and failure paths of the domain login that need no KDC.
#include "fakeapp.h"
#include "fakelog.h"
#include "interfaces/ifcmdline.h"
#include "auth/qdomainauth.h"
#include "auth/qdomainauthclient.h"
#include "auth/qdomainauthserver.h"
#include "wsspi.h"

#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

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
    void set(const char* key, const QVariant& value) { m_values.insert(QLatin1String(key), value); }
    QHash<QString, QVariant> m_values;
};

// Points the Kerberos and NTLM environment at an empty directory, so that no credentials of the
// machine running the tests take part.
class QDomainAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : kNames)
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv("KRB5_CONFIG", m_dir.filePath(QStringLiteral("krb5.conf")).toLocal8Bit());
        qputenv("KRB5CCNAME", QByteArray("FILE:") + m_dir.filePath(QStringLiteral("ccache")).toLocal8Bit());
        qputenv("KRB5_KTNAME", QByteArray("FILE:") + m_dir.filePath(QStringLiteral("keytab")).toLocal8Bit());
        qputenv("KRB5_CLIENT_KTNAME",
            QByteArray("FILE:") + m_dir.filePath(QStringLiteral("ckeytab")).toLocal8Bit());
        qputenv("NTLM_USER_FILE", m_dir.filePath(QStringLiteral("ntlm_users")).toLocal8Bit());
    }
    void TearDown() override
    {
        for (const char* name : kNames) {
            if (m_saved.value(name).isNull())
                qunsetenv(name);
            else
                qputenv(name, m_saved.value(name));
        }
    }

    static constexpr const char* kNames[]
        = { "KRB5_CONFIG", "KRB5CCNAME", "KRB5_KTNAME", "KRB5_CLIENT_KTNAME", "NTLM_USER_FILE" };
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
};

TEST_F(QDomainAuthTest, OptionDefaultsAndValues)
{
    EXPECT_EQ(QDomainAuth::authType(nullptr), QStringLiteral("NTLM"));
    EXPECT_FALSE(QDomainAuth::simpleAuthentication(nullptr));
    // No credential cache here: the default principal is the login name.
    EXPECT_EQ(QDomainAuth::defaultPrincipal(), QDomainAuth::loginName());
    EXPECT_FALSE(QDomainAuth::loginName().isEmpty());
    EXPECT_EQ(QDomainAuth::userPrincipalName(nullptr), QDomainAuth::loginName());

    MapCmdLine options;
    EXPECT_EQ(QDomainAuth::authType(&options), QStringLiteral("NTLM"));
    options.set("domainAuth.authType", QString());
    EXPECT_EQ(QDomainAuth::authType(&options), QStringLiteral("NTLM"));
    options.set("domainAuth.authType", QStringLiteral("Kerberos"));
    EXPECT_EQ(QDomainAuth::authType(&options), QStringLiteral("Kerberos"));
    options.set("domainAuth.userPrincipalName", QStringLiteral("svc@HUX.TEST"));
    EXPECT_EQ(QDomainAuth::userPrincipalName(&options), QStringLiteral("svc@HUX.TEST"));
    options.set("domainAuth.userPrincipalName", QString());
    EXPECT_EQ(QDomainAuth::userPrincipalName(&options), QDomainAuth::loginName());
}

TEST_F(QDomainAuthTest, SimpleAuthenticationValues)
{
    struct Case
    {
        QVariant value;
        bool simple;
    };
    const Case cases[] = {
        { QVariant(), false },
        { QVariant(true), true },
        { QVariant(false), false },
        { QVariant(QStringLiteral("true")), true },
        { QVariant(QStringLiteral("TRUE")), true },
        { QVariant(QStringLiteral(" 1 ")), true },
        { QVariant(QStringLiteral("yes")), true },
        { QVariant(QStringLiteral("on")), true },
        { QVariant(QStringLiteral("false")), false },
        { QVariant(QStringLiteral("0")), false },
        { QVariant(QStringLiteral("no")), false },
        { QVariant(QStringLiteral("off")), false },
        { QVariant(QStringLiteral("")), false },
        { QVariant(QStringLiteral("whatever")), false },
        { QVariant(1), true },
        { QVariant(0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        MapCmdLine options;
        options.set("domainAuth.simpleAuthentication", c.value);
        EXPECT_EQ(QDomainAuth::simpleAuthentication(&options), c.simple);
        FakeLog log;
        QDomainAuthServer server(&options, &log);
        EXPECT_EQ(server.simpleAuthentication(), c.simple);
    }
}

TEST_F(QDomainAuthTest, ClientTargetsOnlyForKerberosAndNegotiate)
{
    struct Case
    {
        const char* authType; // null: unset
        QString package;
        bool target;
    };
    const Case cases[] = {
        { nullptr, QStringLiteral("NTLM"), false },
        { "NTLM", QStringLiteral("NTLM"), false },
        { "Kerberos", QStringLiteral("Kerberos"), true },
        { "Negotiate", QStringLiteral("Negotiate"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.toStdString());
        for (bool configured : { false, true }) {
            MapCmdLine options;
            if (c.authType)
                options.set("domainAuth.authType", QLatin1String(c.authType));
            if (configured)
                options.set("domainAuth.userPrincipalName", QStringLiteral("svc@HUX.TEST"));
            const QString principal = configured ? QStringLiteral("svc@HUX.TEST") : QDomainAuth::loginName();
            FakeLog log;
            QDomainAuthClient client(&options, &log);
            EXPECT_EQ(client.package(), c.package);
            EXPECT_EQ(client.principal(), principal);
            EXPECT_EQ(client.targetName(), c.target ? principal : QString());
            EXPECT_TRUE(log.contains(
                QStringLiteral("sspi client authorization created for principal `%1`.").arg(principal)));
            for (const FakeLog::Line& line : log.lines()) {
                EXPECT_FALSE(line.warning);
                EXPECT_EQ(line.source, QStringLiteral("sspi"));
                if (line.text != QLatin1String("sspi initialization.")) {
                    EXPECT_EQ(line.category, c.package);
                }
            }
        }
    }
}

// Without credentials (no ticket, no NTLM user) or with an unknown package no context exists: every
// step gives 3 and says so.
TEST_F(QDomainAuthTest, WithoutContextEveryStepIsAnError)
{
    for (const char* package : { "NTLM", "Kerberos", "Negotiate", "NoSuchPackage" }) {
        SCOPED_TRACE(package);
        MapCmdLine options;
        options.set("domainAuth.authType", QLatin1String(package));
        FakeLog log;
        FakeApp app;
        app.setCmdLine(&options);
        app.setLog(&log);
        {
            QDomainAuthClient client(&app);
            EXPECT_FALSE(client.isInitialized());
            QByteArray token("stale");
            EXPECT_EQ(client.start(&token), QDomainAuth::Error);
            EXPECT_TRUE(token.isEmpty());
            EXPECT_EQ(client.process(QByteArray("x"), &token), QDomainAuth::Error);
            EXPECT_TRUE(log.contains(QStringLiteral("Authorization failure (not initialized) !")));
        }
        EXPECT_TRUE(log.contains(QStringLiteral("sspi client authorization deleted.")));
    }
    // The server has no keytab to accept Kerberos tokens with.
    MapCmdLine options;
    options.set("domainAuth.authType", QStringLiteral("NoSuchPackage"));
    FakeLog log;
    {
        QDomainAuthServer server(&options, &log);
        EXPECT_FALSE(server.isInitialized());
        QByteArray reply("stale");
        EXPECT_EQ(server.process(QByteArray("token"), &reply), QDomainAuth::Error);
        EXPECT_TRUE(reply.isEmpty());
        EXPECT_TRUE(server.user().isEmpty());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("sspi server authorization created.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization failure (not initialized) !")));
    EXPECT_TRUE(log.contains(QStringLiteral("sspi server authorization deleted.")));
}

TEST_F(QDomainAuthTest, ServerRejectsMissingAndMalformedTokens)
{
    MapCmdLine options;
    options.set("domainAuth.authType", QStringLiteral("NTLM"));
    FakeLog log;
    QDomainAuthServer server(&options, &log);
    ASSERT_TRUE(server.isInitialized());
    QByteArray reply("stale");
    EXPECT_EQ(server.process(QByteArray(), &reply), QDomainAuth::Error);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Processing client data ...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization error !")));
    // A login that failed takes no further token.
    EXPECT_EQ(server.process(QByteArray("NTLMSSP"), &reply), QDomainAuth::Error);
    EXPECT_TRUE(server.user().isEmpty());

    QDomainAuthServer other(&options, &log);
    EXPECT_EQ(other.process(QByteArray("NTLMSSP"), nullptr), QDomainAuth::Error);
    EXPECT_EQ(other.process(QByteArray(int(64 * 1024) + 1, 'x'), &reply), QDomainAuth::Error);
}

TEST_F(QDomainAuthTest, InitializationIsLoggedOncePerProcess)
{
    FakeLog first;
    QDomainAuthClient a(nullptr, &first);
    FakeLog second;
    QDomainAuthClient b(nullptr, &second);
    QDomainAuthServer c(nullptr, &second);
    EXPECT_FALSE(second.contains(QStringLiteral("sspi initialization.")));
}

// Connections build their logins on their own threads; the provider is still set up only once.
TEST_F(QDomainAuthTest, ConcurrentConstructionInitialisesOnce)
{
    const int kThreads = 8;
    FakeLog logs[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&logs, i] {
            QDomainAuthClient client(nullptr, &logs[i]);
            QDomainAuthServer server(nullptr, &logs[i]);
            QByteArray token;
            client.start(&token);
        });
    for (std::thread& t : threads)
        t.join();
    int initialisations = 0;
    for (const FakeLog& log : logs)
        initialisations += log.contains(QStringLiteral("sspi initialization.")) ? 1 : 0;
    EXPECT_LE(initialisations, 1);
    EXPECT_EQ(wsspi::providerLoadCount(), 1);
}

TEST_F(QDomainAuthTest, NullLogAndNullAppAreFine)
{
    QDomainAuthClient client(static_cast<IfApp*>(nullptr));
    EXPECT_EQ(client.package(), QStringLiteral("NTLM"));
    QByteArray token;
    EXPECT_EQ(client.start(&token), QDomainAuth::Error);
    EXPECT_EQ(client.process(QByteArray(), nullptr), QDomainAuth::Error);
    QDomainAuthServer server(static_cast<IfApp*>(nullptr));
    EXPECT_EQ(server.process(QByteArray("x"), &token), QDomainAuth::Error);
}

} // namespace

// The system's GSSAPI plug-ins and OpenSSL keep process-lifetime allocations that the leak checker
// cannot see through; leaks of this program's own code are still reported.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:gssntlmssp.so\nleak:libcrypto.so\nleak:libgssapi_krb5.so\nleak:libkrb5.so\n";
}
