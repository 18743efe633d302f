#include "httprequesthandlertestfixture.h"

#include "httploginthrottle.h"
#include "httprequest.h"
#include "httprequesthandlerbase.h"
#include "httprequesthandlerfactory.h"

#include <QtCore/QBuffer>

namespace {

using Kind = HttpRequestHandlerFactory::Kind;

struct RouteCase
{
    const char* path;
    const char* method;
    bool api;
    bool www;
    Kind kind;
};

TEST(HttpRequestHandlerFactory, PathTableChoosesTheHandlerByPathMethodAndSwitches)
{
    const RouteCase cases[] = {
        { "/", "GET", true, true, Kind::File },
        { "/index.htm", "POST", false, true, Kind::File },
        { "/index.htm", "GET", true, false, Kind::None },
        { "/api", "GET", true, true, Kind::File }, // no trailing slash: not an API path
        { "/api", "GET", true, false, Kind::None },
        { "/api/schema", "PUT", true, false, Kind::Schema },
        { "/api/deviceList", "POST", true, false, Kind::Schema },
        { "/api/commandList", "GET", true, false, Kind::Schema },
        { "/api/channels", "GET", true, false, Kind::Schema },
        { "/api/monitor", "PUT", true, false, Kind::Msg },
        { "/api/video", "DELETE", true, false, Kind::Video },
        { "/api/mjpeg", "GET", true, false, Kind::VideoMjpeg },
        { "/api/audio", "GET", true, false, Kind::Audio },
        { "/api/TestPing", "POST", true, false, Kind::Cmd },
        { "/api/TestNotify", "GET", true, false, Kind::Msg },
        { "/api/TestPing", "PUT", true, true, Kind::None },
        { "/api/TestPing", "post", true, true, Kind::None },
        { "/api/Schema", "GET", true, true, Kind::Msg }, // case-sensitive: a notification name by GET
        { "/api/monitor", "GET", false, true, Kind::None },
        { "/api/schema", "GET", false, true, Kind::None },
    };
    for (const RouteCase& c : cases) {
        EXPECT_EQ(HttpRequestHandlerFactory::kind(c.path, c.method, c.api, c.www), c.kind)
            << c.method << " " << c.path << " api=" << c.api << " www=" << c.www;
    }
}

TEST(HttpRequestHandlerBase, DuplicateJsonKeysAreFoundAtEveryLevelAndInEveryEscapedForm)
{
    const struct
    {
        const char* json;
        bool duplicate;
    } cases[] = {
        { R"({"a":1,"b":2})", false },
        { R"({"a":1,"a":2})", true },
        { R"({"a":1,"\u0061":2})", true },
        { R"({"x":{"a":1,"a":2}})", true },
        { R"({"x":[{"a":1},{"a":2}]})", false }, // one key in each of two objects
        { R"({"a":"a","b":"a"})", false }, // values are not keys
        { R"({"a":{"b":1},"b":2})", false }, // different levels
        { R"([{"k":1,"k":1}])", true },
        { R"({"s":"x\"y","s":1})", true },
        { R"({"a":[1,2,{"c":3}],"c":4})", false },
        { "{\"\xc3\xa9\":1,\"\\u00e9\":2}", true }, // UTF-8 and its escape
        { "{\"\xf0\x9f\x98\x80\":1,\"\\ud83d\\ude00\":2}", true }, // a surrogate pair
        { "{\"\xc3\xa9\":1,\"\\u00e8\":2}", false },
        { R"({"a\nb":1,"a\u000ab":2})", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpRequestHandlerBase::hasDuplicateJsonKeys(c.json), c.duplicate) << c.json;
}

TEST(HttpLoginThrottle, FailedLoginsBackOffPerAddressAndLoginAndSuccessClears)
{
    qint64 now = 1000;
    HttpLoginThrottle throttle([&] { return now; });
    const QString a = QStringLiteral("10.0.0.1");
    for (int i = 0; i < HttpLoginThrottle::FreeFailures - 1; ++i)
        throttle.failed(a, QStringLiteral("bob"));
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), 0);
    throttle.failed(a, QStringLiteral("bob"));
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), HttpLoginThrottle::BaseDelayMsec);
    // Other logins from the address and the login from other addresses are not held back.
    EXPECT_EQ(throttle.delay(a, QStringLiteral("alice")), 0);
    EXPECT_EQ(throttle.delay(QStringLiteral("10.0.0.2"), QStringLiteral("bob")), 0);

    now += HttpLoginThrottle::BaseDelayMsec;
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), 0);
    throttle.failed(a, QStringLiteral("bob"));
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), 2 * HttpLoginThrottle::BaseDelayMsec);
    for (int i = 0; i < 40; ++i)
        throttle.failed(a, QStringLiteral("bob"));
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), HttpLoginThrottle::MaxDelayMsec);

    throttle.succeeded(a, QStringLiteral("bob"));
    EXPECT_EQ(throttle.delay(a, QStringLiteral("bob")), 0);
}

TEST(HttpLoginThrottle, KeepsAtMostItsBoundOfPairs)
{
    qint64 now = 0;
    HttpLoginThrottle throttle([&] { return now; });
    for (int i = 0; i < HttpLoginThrottle::MaxEntries + 500; ++i) {
        ++now;
        throttle.failed(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), QStringLiteral("x"));
    }
    EXPECT_LE(throttle.count(), HttpLoginThrottle::MaxEntries);
}

TEST(HttpLoginThrottle, ABlockedPairOutlivesAFloodOfOtherFailures)
{
    qint64 now = 0;
    HttpLoginThrottle throttle([&] { return now; });
    const QString a = QStringLiteral("10.0.0.1");
    const QString admin = QStringLiteral("administrator");
    for (int i = 0; i < 9; ++i)
        throttle.failed(a, admin);
    const qint64 blocked = throttle.delay(a, admin);
    EXPECT_GT(blocked, 50000);
    // Other names from the same address, each failed once, then each failed into its own block.
    for (const int rounds : { 1, HttpLoginThrottle::FreeFailures }) {
        for (int i = 0; i <= HttpLoginThrottle::MaxEntries; ++i) {
            for (int r = 0; r < rounds; ++r)
                throttle.failed(a, QStringLiteral("guess%1").arg(i));
        }
        ++now;
        EXPECT_EQ(throttle.delay(a, admin), blocked - now) << rounds;
        EXPECT_LE(throttle.count(), HttpLoginThrottle::MaxEntries) << rounds;
    }
    // The table holds blocked pairs only: a name it has no room for is not checked either.
    EXPECT_GT(throttle.delay(a, QStringLiteral("new-name")), 0);
    // The administrator's count went on: the block after the next failure is the longest.
    now += HttpLoginThrottle::MaxDelayMsec;
    EXPECT_EQ(throttle.delay(a, QStringLiteral("new-name")), 0);
    throttle.failed(a, admin);
    EXPECT_EQ(throttle.delay(a, admin), HttpLoginThrottle::MaxDelayMsec);
}

// A handler that only answers 200, to reach the base's helpers.
class ProbeHandler : public HttpRequestHandlerBase
{
public:
    using HttpRequestHandlerBase::HttpRequestHandlerBase;
    void handleRequest(HttpRequest*, HttpResponse*) override { finish(); }
    void setUser(IfUnknownObject* user) { m_user.reset(user); }
};

std::unique_ptr<HttpRequest> parsedRequest(IfApp* app, const QByteArray& target)
{
    auto request = std::make_unique<HttpRequest>(1, app);
    QBuffer buffer;
    buffer.setData("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    buffer.open(QIODevice::ReadOnly);
    for (int i = 0; i < 10 && request->state() != HttpRequest::complete; ++i)
        request->consume(&buffer);
    EXPECT_EQ(request->state(), HttpRequest::complete) << target.constData();
    return request;
}

class HttpRequestAddressing : public HttpApiTest
{
};

TEST_F(HttpRequestAddressing, ObjectNameFollowsTheNumberAndArchParameters)
{
    ProbeHandler handler(1, QStringLiteral("hux"), nullptr, &app, mainThread.get(), QHttpConfigData());
    const struct
    {
        const char* query;
        const char* name;
    } cases[] = {
        { "object=object.test", "object.test..hux" },
        { "object=video&number=0", "video..live..0..hux..0" },
        { "object=video&number=", "video..hux" },
        // A number that does not read names nothing: neither channel 0 nor the configuration item.
        { "object=video&number=x", "" },
        { "object=video&number=2&arch=1", "video..arch..1..hux..2" },
        { "object=video&number=2&arch=x", "" },
        { "object=o&device=cam", "o..cam" },
        { "object=o&device=", "o..hux" },
        { "", "" },
        { "number=", "" },
        // ".." would let a parameter reach into another device's names.
        { "object=a..b", "" },
        { "object=o&device=x..y", "" },
    };
    for (const auto& c : cases) {
        const auto request = parsedRequest(&app, QByteArray("/api/TestPing?") + c.query);
        EXPECT_EQ(handler.requestObjectName(*request), QString::fromLatin1(c.name)) << c.query;
    }
}

TEST_F(HttpRequestAddressing, ChannelNamesAreCutToTheUsersRightsAndTheMicrophoneToAdministrators)
{
    const QIfPtr<FakeAccountUser> operatorUser(new FakeAccountUser(QStringLiteral("op")));
    operatorUser->allowDevice(QStringLiteral("hux"));
    operatorUser->allowDevice(QStringLiteral("localAudio"));
    operatorUser->grant(QStringLiteral("hux"), QStringLiteral("video"), 1);
    operatorUser->grant(QStringLiteral("localAudio"), QStringLiteral("audio"), 0);
    operatorUser->grant(QStringLiteral("cam"), QStringLiteral("video"), 1);
    const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
    admin->allowDevice(QStringLiteral("localAudio"));
    admin->grant(QStringLiteral("localAudio"), QStringLiteral("audio"), 0);
    admin->setAdmin(QStringLiteral("localAudio"));

    ProbeHandler handler(1, QStringLiteral("hux"), nullptr, &app, mainThread.get(), QHttpConfigData());
    const struct
    {
        const char* target;
        IfUnknownObject* user;
        const char* name;
    } cases[] = {
        { "/api/video?channel=1", nullptr, "video..live..0..hux..1" },
        { "/api/mjpeg?channel=1&arch=2", nullptr, "video..arch..2..hux..1" },
        { "/api/video", nullptr, "video..live..0..hux..0" },
        { "/api/video?channel=1", operatorUser.get(), "video..live..0..hux..1" },
        { "/api/mjpeg?channel=1", operatorUser.get(), "video..live..0..hux..1" },
        { "/api/video?channel=2", operatorUser.get(), "" },
        { "/api/audio?channel=1", operatorUser.get(), "" },
        { "/api/audio?device=localAudio", nullptr, "" },
        { "/api/audio?device=localAudio", operatorUser.get(), "" },
        { "/api/audio?device=localAudio", admin.get(), "audio..live..0..localAudio..0" },
        { "/api/video?device=a..b", nullptr, "" },
        // A channel right on a device the user may not use at all is no right.
        { "/api/video?channel=1&device=cam", operatorUser.get(), "" },
    };
    for (const auto& c : cases) {
        const auto request = parsedRequest(&app, c.target);
        EXPECT_EQ(handler.requestChannelName(*request, c.user), QString::fromLatin1(c.name))
            << c.target << (c.user ? " with user" : "");
    }
}

class HttpAuthentication : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        HttpRequestHandlerBase::resetOnceWarnings();
    }
};

TEST_F(HttpAuthentication, BasicCredentialsAreCheckedByTheUserManager)
{
    addUserManager();
    const QIfPtr<FakeAccountUser> alice(new FakeAccountUser(QStringLiteral("alice")));
    users->addAccount(QStringLiteral("alice"), QStringLiteral("s3cret"), alice);
    startServer();

    const struct
    {
        QByteArray authorization;
        int status;
    } cases[] = {
        { QByteArray(), 401 },
        { "Basic", 401 },
        { "Basic " + QByteArray("alice:s3cret").toBase64() + " extra", 401 },
        { "Basic " + QByteArray("alices3cret").toBase64(), 401 },
        { "Basic " + QByteArray("alice:s3:cret").toBase64(), 401 },
        { "Basic !!not-base64!!", 401 },
        { "Digest " + QByteArray("alice:s3cret").toBase64(), 401 },
        { basicAuth("alice", "wrong"), 401 },
        { basicAuth("alice", "s3cret"), 200 },
        { "BASIC " + QByteArray("alice:s3cret").toBase64(), 200 },
        { "  basic    " + QByteArray("alice:s3cret").toBase64() + "  ", 200 },
    };
    for (const auto& c : cases) {
        QStringList args { QStringLiteral("-H"), QStringLiteral("Accept: */*") };
        if (!c.authorization.isEmpty())
            args << QStringLiteral("-H")
                 << QStringLiteral("Authorization: ") + QString::fromLatin1(c.authorization);
        const HttpReply reply = curl(args, QStringLiteral("/api/commandList"));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status) << c.authorization.constData();
        if (c.status == 401) {
            EXPECT_EQ(reply.header("WWW-Authenticate"), QByteArray("Basic realm=\"Http\""));
            EXPECT_TRUE(reply.body.isEmpty());
        } else {
            EXPECT_TRUE(reply.body.startsWith("[")) << reply.body.constData();
        }
    }
    int warnings = 0;
    for (const FakeLog::Line& line : log.warnings())
        warnings += line.text.contains(QStringLiteral("Basic authentication over plain HTTP")) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(HttpAuthentication, RepeatedFailuresHoldTheLoginBackWithoutAskingTheUserManager)
{
    addUserManager();
    const QIfPtr<FakeAccountUser> bob(new FakeAccountUser(QStringLiteral("bob-throttled")));
    users->addAccount(QStringLiteral("bob-throttled"), QStringLiteral("right"), bob);
    startServer();
    const QStringList accept { QStringLiteral("-H"), QStringLiteral("Accept: */*") };
    for (int i = 0; i < HttpLoginThrottle::FreeFailures; ++i) {
        const HttpReply reply
            = curl(accept + QStringList { QStringLiteral("-u"), QStringLiteral("bob-throttled:wrong") },
                QStringLiteral("/api/commandList"));
        EXPECT_EQ(reply.status, 401);
    }
    const int checks = users->checks();
    const HttpReply held
        = curl(accept + QStringList { QStringLiteral("-u"), QStringLiteral("bob-throttled:right") },
            QStringLiteral("/api/commandList"));
    EXPECT_EQ(held.status, 401);
    EXPECT_EQ(users->checks(), checks);
}

TEST_F(HttpAuthentication, WithoutUserManagerTheApiIsClosedUnlessAnonymousAccessIsAllowed)
{
    startServer();
    const QStringList accept { QStringLiteral("-H"), QStringLiteral("Accept: */*") };
    HttpReply reply = curl(accept, QStringLiteral("/api/commandList"));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.header("WWW-Authenticate"), QByteArray("Basic realm=\"Http\""));
    // Credentials cannot open it either: nobody could check them.
    reply = curl(accept + QStringList { QStringLiteral("-u"), QStringLiteral("admin:admin") },
        QStringLiteral("/api/commandList"));
    EXPECT_EQ(reply.status, 401);
    EXPECT_FALSE(log.contains(QStringLiteral("open to every client")));

    setAllowAnonymous(true);
    reply = curl(accept, QStringLiteral("/api/commandList"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains("\"TestPing\""));
    bool warned = false;
    for (const FakeLog::Line& line : log.warnings())
        warned = warned || line.text.contains(QStringLiteral("open to every client"));
    EXPECT_TRUE(warned);
}

TEST_F(HttpAuthentication, CommandsCarryTheAuthenticatedUser)
{
    addUserManager();
    const QIfPtr<FakeAccountUser> alice(new FakeAccountUser(QStringLiteral("alice")));
    users->addAccount(QStringLiteral("alice"), QStringLiteral("pw"), alice);
    HttpTestService* service = addService(QStringLiteral("object.test"));
    startServer();
    const HttpReply reply = curl({ QStringLiteral("-u"), QStringLiteral("alice:pw"), QStringLiteral("-H"),
                                     QStringLiteral("Accept: application/json"), QStringLiteral("-d"),
                                     QStringLiteral("{\"value\":4,\"text\":\"t\"}") },
        QStringLiteral("/api/TestPing?object=object.test"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(service->senders, QStringList { QStringLiteral("alice") });
}

} // namespace
