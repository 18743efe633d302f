#include "httprequesthandlertestfixture.h"

#include "httprequesthandlercmd.h"
#include "qobjectproxy.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

TEST(HttpRequestHandlerCmd, CommandStatusesMapToHttpStatuses)
{
    const struct
    {
        int command;
        int http;
        const char* reason;
    } cases[] = {
        { IfCmdBase::Success, 200, "OK" },
        { IfCmdBase::Failed, 400, "Bad request" },
        { IfCmdBase::PermissionDenied, 403, "Forbidden" },
        { IfCmdBase::InvalidArgument, 400, "Bad request" },
        { IfCmdBase::Timeout, 408, "Request timeout" },
        { IfCmdBase::Unrecognized, 501, "Not implemented" },
        { IfCmdBase::NotSupported, 501, "Not implemented" },
        { IfCmdBase::Ready, 500, "Internal server error" },
        { IfCmdBase::Cancelled, 500, "Internal server error" },
        { IfCmdBase::CommunicationError, 500, "Internal server error" },
        { IfCmdBase::NoObject, 500, "Internal server error" },
        { 77, 500, "Internal server error" },
    };
    for (const auto& c : cases) {
        QByteArray reason;
        EXPECT_EQ(HttpRequestHandlerCmd::httpStatus(c.command, &reason), c.http) << c.command;
        EXPECT_EQ(reason, QByteArray(c.reason)) << c.command;
    }
}

class HttpCommands : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        setAllowAnonymous(true);
        service = addService(QStringLiteral("object.test"));
    }

    HttpReply post(const QString& target, const QByteArray& body, const QByteArray& accept = QByteArray())
    {
        QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body) };
        if (!accept.isEmpty())
            args << QStringLiteral("-H") << QStringLiteral("Accept: ") + QString::fromLatin1(accept);
        return curl(args, target);
    }

    HttpTestService* service = nullptr;
};

const QByteArray pingJson = R"({"value":21,"text":"x"})";
const QByteArray pingXml = "<TestPingReq><value>21</value><text>x</text></TestPingReq>";

TEST_F(HttpCommands, ACommandIsAnsweredWithItsResponseInTheAskedForm)
{
    startServer();
    const struct
    {
        QByteArray body;
        QByteArray accept;
        int status;
        QByteArray answer;
    } cases[] = {
        { pingJson, "application/json", 200, R"({"echoed":42})" },
        { pingJson, "text/html, application/json;q=0.9", 200, R"({"echoed":42})" },
        // JSON mode still takes XML bodies.
        { pingXml, "application/json", 200, R"({"echoed":42})" },
        { pingXml, QByteArray(), 200, "<TestPingRes><echoed>42</echoed></TestPingRes>" },
        // Without "application/json" (compared case-sensitively) a JSON body is not read.
        { pingJson, QByteArray(), 400, QByteArray() },
        { pingJson, "Application/JSON", 400, QByteArray() },
        { "<nonsense/>", "application/json", 400, QByteArray() },
        // Repeated keys never reach Qt's JSON parser.
        { R"({"value":21,"value":22,"text":"x"})", "application/json", 400, QByteArray() },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QStringLiteral("/api/TestPing?object=object.test"), c.body, c.accept);
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status) << c.body.constData() << " / " << c.accept.constData();
        EXPECT_EQ(reply.body, c.answer) << c.body.constData();
        // Callers rely on the XML type, also for JSON bodies.
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("application/xml; charset=utf-8"));
        EXPECT_EQ(
            reply.header("Cache-Control"), QByteArray("no-cache, no-store, max-age=0, must-revalidate"));
        EXPECT_EQ(reply.header("Pragma"), QByteArray("no-cache"));
        EXPECT_EQ(reply.header("Expires"), QByteArray("0"));
    }
}

TEST_F(HttpCommands, UnknownNamesAndObjectsAreRefused)
{
    const QString unbound = QStringLiteral("object.unbound..hux");
    const QIfPtr<IfUnknownObject> plain(static_cast<IfObjectProxy*>(new QObjectProxy(&app, unbound)));
    ASSERT_TRUE(objects.registerObject(unbound, plain.get()));
    startServer();
    const struct
    {
        const char* target;
        int status;
    } cases[] = {
        { "/api/NoSuchCommand?object=object.test", 400 },
        { "/api/TestPing?object=object.missing", 404 },
        { "/api/TestPing", 404 },
        { "/api/TestPing?object=object.unbound", 404 },
        { "/api/TestPing?object=object.test&device=other", 404 },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QString::fromLatin1(c.target), pingJson, "application/json");
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_TRUE(reply.body.isEmpty()) << c.target;
    }
    EXPECT_TRUE(service->senders.isEmpty());
}

TEST_F(HttpCommands, ANotificationIsHandedToTheObjectAndAnsweredAtOnce)
{
    startServer();
    const HttpReply reply = post(
        QStringLiteral("/api/TestNotify?object=object.test"), R"({"code":7,"text":"n"})", "application/json");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());
    EXPECT_TRUE(waitFor([&] { return !service->notified.isEmpty(); }));
    EXPECT_EQ(service->notified, QList<int> { 7 });
}

TEST_F(HttpCommands, ACommandThatNeverCompletesEndsWithTheTimeLimit)
{
    cmdLine.set(QStringLiteral("httpServer.commandTimeout"), 200);
    service->hold = true;
    startServer();
    const HttpReply reply
        = post(QStringLiteral("/api/TestPing?object=object.test"), pingJson, "application/json");
    EXPECT_EQ(reply.status, 408);
    ASSERT_EQ(service->held.size(), 1);
    EXPECT_EQ(service->held[0]->state(), int(IfCmdBase::Timeout));
    // The provider's late answer is refused and changes nothing.
    service->held[0]->setResult(true);
    EXPECT_EQ(service->held[0]->state(), int(IfCmdBase::Timeout));
}

TEST_F(HttpCommands, AClientThatGoesAwayCancelsItsPendingCommand)
{
    service->hold = true;
    startServer();
    auto socket = openStream("POST /api/TestPing?object=object.test HTTP/1.1\r\nHost: x\r\n"
                             "Accept: application/json\r\nContent-Length: "
        + QByteArray::number(pingJson.size()) + "\r\n\r\n" + pingJson);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(waitFor([&] { return service->held.size() == 1; }));
    socket->abort();
    EXPECT_TRUE(waitFor([&] { return service->held[0]->isFinished(); }));
    EXPECT_EQ(service->held[0]->state(), int(IfCmdBase::Cancelled));
}

} // namespace
