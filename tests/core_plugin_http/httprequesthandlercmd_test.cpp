#include "httprequesthandlertestfixture.h"

#include "httprequest.h"
#include "httprequesthandlercmd.h"
#include "httpresponse.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryFile>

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
    const QByteArray json = "application/json";
    const QByteArray xml = "application/xml; charset=utf-8";
    const QByteArray text = "text/plain; charset=utf-8";
    const QByteArray notReadAsJson
        = "Malformed XML body at line 1, column 1 (offset 1): Start tag expected. (a JSON "
          "body is read only when the Accept header asks for application/json)\r\n";
    const struct
    {
        QByteArray body;
        QByteArray accept;
        int status;
        QByteArray answer;
        QByteArray type;
    } cases[] = {
        { pingJson, "application/json", 200, R"({"echoed":42})", json },
        { pingJson, "text/html, application/json;q=0.9", 200, R"({"echoed":42})", json },
        // JSON mode still takes XML bodies.
        { pingXml, "application/json", 200, R"({"echoed":42})", json },
        { pingXml, QByteArray(), 200, "<TestPingRes><echoed>42</echoed></TestPingRes>", xml },
        // Without "application/json" (compared case-sensitively) a JSON body is not read.
        { pingJson, QByteArray(), 400, notReadAsJson, text },
        { pingJson, "Application/JSON", 400, notReadAsJson, text },
        { "<nonsense/>", "application/json", 400,
            "Unexpected XML element <nonsense> at line 1, column 11 (offset 11)\r\n", text },
        // Repeated keys never reach Qt's JSON parser.
        { R"({"value":21,"value":22,"text":"x"})", "application/json", 400,
            "The JSON body repeats the key \"value\"\r\n", text },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QStringLiteral("/api/TestPing?object=object.test"), c.body, c.accept);
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status) << c.body.constData() << " / " << c.accept.constData();
        EXPECT_EQ(reply.body, c.answer) << c.body.constData();
        // The type names what the body is.
        EXPECT_EQ(reply.header("Content-Type"), c.type) << c.body.constData();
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
    const QByteArray longName(300, 'N');
    const struct
    {
        QByteArray target;
        int status;
        QByteArray body;
    } cases[] = {
        // A name no message is registered under names itself, its control characters escaped and
        // cut at 100 characters.
        { "/api/NoSuchCommand?object=object.test", 400,
            "No command or notification named \"NoSuchCommand\"\r\n" },
        { "/api/No%0ASuch%1B%5B2J?object=object.test", 400,
            "No command or notification named \"No\\nSuch\\x1b[2J\"\r\n" },
        // A NUL does not end the name where the registry would read it as a C string.
        { "/api/TestPing%00x?object=object.test", 400,
            "No command or notification named \"TestPing\\x00x\"\r\n" },
        { "/api/" + longName + "?object=object.test", 400,
            "No command or notification named \"" + longName.left(100) + "\"\r\n" },
        { "/api/TestPing?object=object.missing", 404, QByteArray() },
        { "/api/TestPing", 404, QByteArray() },
        { "/api/TestPing?object=object.unbound", 404, QByteArray() },
        { "/api/TestPing?object=object.test&device=other", 404, QByteArray() },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QString::fromLatin1(c.target), pingJson, "application/json");
        EXPECT_EQ(reply.status, c.status) << c.target.constData();
        EXPECT_EQ(reply.body.toStdString(), c.body.toStdString()) << c.target.constData();
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.body.chopped(2)))) << c.target.constData();
        }
    }
    EXPECT_TRUE(service->senders.isEmpty());
}

// A body that neither reader takes is answered 400 with where and why it fails, as text: the JSON
// parser's offset and reason when JSON was asked for and the body is no XML document, else the XML
// parser's place and reason or the element it did not expect. The line also goes to the log, and
// nothing reaches the object.
TEST_F(HttpCommands, EveryRefusedBodySaysWhereAndWhy)
{
    startServer();
    const QByteArray json = "application/json";
    const struct
    {
        const char* target;
        QByteArray body;
        QByteArray accept;
        QByteArray reason;
    } cases[] = {
        { "TestPing", R"({"value":21,"text":"x")", json,
            "Malformed JSON body at offset 22: unterminated string" },
        { "TestPing", R"({"value":21,"text":"x)", json,
            "Malformed JSON body at offset 22: unterminated string" },
        { "TestPing", "value=21&text=x", json, "Malformed JSON body at offset 1: illegal value" },
        { "TestPing", "{\"value\":21,\"text\":\"\xff\xfe\"}", json,
            "Malformed JSON body at offset 20: invalid UTF8 string" },
        { "TestPing", "[21,\"x\"]", json, "The JSON body is no object" },
        { "TestPing", "42", json, "Malformed JSON body at offset 1: illegal value" },
        { "TestPing", QByteArray(), json,
            "The body is empty: TestPing is sent as a JSON object or an XML document" },
        { "TestPing", "  \r\n", QByteArray(),
            "The body is empty: TestPing is sent as a JSON object or an XML document" },
        { "TestPing", "<TestPingReq><value>21</value>", QByteArray(),
            "Malformed XML body at line 1, column 30 (offset 30): Premature end of document." },
        { "TestPing", "<TestPingReq><value>21</value><text>\xff</text></TestPingReq>", QByteArray(),
            "Malformed XML body at line 1, column 2 (offset 2): Encountered incorrectly encoded content." },
        { "TestPing", "<TestPingReq><value>21</value></TestPingReq>", QByteArray(),
            "Unexpected end of XML element </TestPingReq> at line 1, column 44 (offset 44)" },
        // JSON mode reads an XML document as XML, and says so.
        { "TestPing", "<TestPingReq><value>21</value></TestPingReq>", json,
            "Unexpected end of XML element </TestPingReq> at line 1, column 44 (offset 44)" },
        { "TestPing", "<Ping\x1b[2J/>", QByteArray(),
            "Malformed XML body at line 1, column 7 (offset 7): Invalid XML name." },
        { "TestNotify", R"({"code":7,"text":)", json,
            "Malformed JSON body at offset 17: unterminated object" },
        { "TestNotify", "<nonsense/>", QByteArray(),
            "Unexpected XML element <nonsense> at line 1, column 11 (offset 11)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " / " + c.accept.toStdString());
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(c.body);
        file.flush();
        QStringList args { QStringLiteral("--data-binary"), QLatin1Char('@') + file.fileName() };
        if (!c.accept.isEmpty())
            args << QStringLiteral("-H") << QStringLiteral("Accept: ") + QString::fromLatin1(c.accept);
        const HttpReply reply
            = curl(args, QStringLiteral("/api/%1?object=object.test").arg(QLatin1String(c.target)));
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body.toStdString(), (c.reason + "\r\n").toStdString());
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.reason))) << "logged";
    }
    EXPECT_TRUE(service->senders.isEmpty());
    EXPECT_TRUE(service->notified.isEmpty());
}

TEST_F(HttpCommands, AJsonBodyThatLacksAFieldIsRefusedNamingIt)
{
    startServer();
    const struct
    {
        const char* target;
        QByteArray body;
        QByteArray line;
    } cases[] = {
        { "/api/TestPing?object=object.test", R"({"value":21})", "Missing field \"text\"" },
        { "/api/TestPing?object=object.test", R"({"text":"x"})", "Missing field \"value\"" },
        { "/api/TestPing?object=object.test", R"({"value":"21","text":"x"})",
            "Wrong type of field \"value\"" },
        { "/api/TestNotify?object=object.test", R"({"code":7})", "Missing field \"text\"" },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QString::fromLatin1(c.target), c.body, "application/json");
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, 400) << c.body.constData();
        EXPECT_EQ(reply.body, c.line + "\r\n") << c.body.constData();
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << c.line.constData();
    }
    EXPECT_TRUE(service->senders.isEmpty());
    EXPECT_TRUE(service->notified.isEmpty());
}

TEST_F(HttpCommands, AFailureThatSaysWhyCarriesItsLineAsTheBody)
{
    startServer();
    const QByteArray xml = "application/xml; charset=utf-8";
    const QByteArray text = "text/plain; charset=utf-8";
    const struct
    {
        QString line;
        QByteArray accept;
        QByteArray body;
        QByteArray type;
    } cases[] = {
        { QStringLiteral("Camera address refused: The network address is no host name or IP address."),
            "application/json",
            "Camera address refused: The network address is no host name or IP address.\r\n", text },
        { QStringLiteral("Camera address refused: Adresse refus\u00e9e"), QByteArray(),
            "Camera address refused: Adresse refus\xc3\xa9"
            "e\r\n",
            text },
        // A peer's id in the line comes back with its control characters escaped.
        { QStringLiteral("No device a\\u0000b\\n\\u001b[2J"), "application/json",
            "No device a\\x00b\\n\\x1b[2J\r\n", text },
        // No line: the answer stays as it was, an empty body of the XML type.
        { QString(), "application/json", QByteArray(), xml },
        { QString(), QByteArray(), QByteArray(), xml },
    };
    for (const auto& c : cases) {
        // XML in both modes (JSON mode reads it too); a line XML cannot hold goes as JSON.
        const QByteArray body = c.line.contains(QLatin1Char('\\'))
            ? R"({"value":-1,"text":")" + c.line.toUtf8() + R"("})"
            : "<TestPingReq><value>-1</value><text>" + c.line.toUtf8() + "</text></TestPingReq>";
        const HttpReply reply = post(QStringLiteral("/api/TestPing?object=object.test"), body, c.accept);
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, 400) << c.line.toStdString();
        EXPECT_EQ(reply.body, c.body) << c.line.toStdString();
        EXPECT_EQ(reply.header("Content-Type"), c.type) << c.line.toStdString();
        EXPECT_EQ(
            reply.header("Cache-Control"), QByteArray("no-cache, no-store, max-age=0, must-revalidate"));
    }
}

TEST(HttpRequestHandlerCmd, JsonFieldProblemsNameTheFirstFieldByItsPath)
{
    const auto object = [](const char* text) { return QJsonDocument::fromJson(text).object(); };
    const QJsonObject expected = object(R"({"a":0,"b":"","c":{"d":false,"e":[]}})");
    const struct
    {
        const char* given;
        QString problem;
    } cases[] = {
        { R"({"a":1,"b":"x","c":{"d":true,"e":[1]},"extra":1})", QString() },
        { R"({"b":"x","c":{"d":true,"e":[]}})", QStringLiteral("Missing field \"a\"") },
        { R"({"a":1,"b":"x","c":{"e":[]}})", QStringLiteral("Missing field \"c.d\"") },
        { R"({"a":1,"b":"x","c":{"d":true,"e":{}}})", QStringLiteral("Wrong type of field \"c.e\"") },
        { R"({"a":1,"b":"x","c":[]})", QStringLiteral("Wrong type of field \"c\"") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpRequestHandlerCmd::jsonFieldProblem(expected, object(c.given)), c.problem) << c.given;
}

// Device plugins answer on objects named without a device, as "object.rtsp.camera".
TEST_F(HttpCommands, AnObjectOfThisEngineNamedWithoutADeviceIsFound)
{
    const QString bare = QStringLiteral("object.plain.service");
    const QIfPtr<QObjectProxy> created(new QObjectProxy(&app, bare));
    ASSERT_TRUE(objects.registerObject(bare, static_cast<IfObjectProxy*>(created.get())));
    HttpTestService plain(mainThread.get(), &objects, bare);
    startServer();
    const struct
    {
        const char* target;
        int status;
    } cases[] = {
        { "/api/TestPing?object=object.plain.service", 200 },
        { "/api/TestPing?object=object.plain.service&device=hux", 200 },
        { "/api/TestPing?object=object.plain.service&device=other", 404 },
        { "/api/TestPing?object=object.plain.service&number=0", 404 },
        // Not the configuration item either: a number that does not read is refused.
        { "/api/TestPing?object=object.plain.service&number=first", 400 },
        { "/api/TestPing?object=object.plain.service&number=0&arch=x", 400 },
    };
    for (const auto& c : cases) {
        const HttpReply reply = post(QString::fromLatin1(c.target), pingJson, "application/json");
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, c.status) << c.target;
    }
    EXPECT_EQ(plain.senders.size(), 2);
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

// What an anonymous request may do depends on where it comes from: the peer address is injected
// into a parsed request that goes through the real command handler.
TEST_F(HttpCommands, AnonymousRequestsKeepLocalRightsOnlyFromThisMachine)
{
    const QByteArray body = R"({"taskId":"t1","factoryId":"program"})";
    const struct
    {
        const char* peer;
        QByteArray target;
        int status;
        const char* sender;
    } cases[] = {
        { "192.0.2.7", "/api/SchedulerAddAction?object=object.test", 403, nullptr },
        { "::ffff:192.0.2.7", "/api/SchedulerAddAction?object=object.test", 403, nullptr },
        { "2001:db8::7", "/api/SchedulerAddAction?object=object.test", 403, nullptr },
        { "127.0.0.1", "/api/SchedulerAddAction?object=object.test", 200, nullptr },
        { "127.8.9.10", "/api/SchedulerAddAction?object=object.test", 200, nullptr },
        { "::1", "/api/SchedulerAddAction?object=object.test", 200, nullptr },
        { "::ffff:127.0.0.1", "/api/SchedulerAddAction?object=object.test", 200, nullptr },
        // Commands without an access check still run, as the user without rights.
        { "192.0.2.7", "/api/TestPing?object=object.test", 200, "anonymous" },
        { "127.0.0.1", "/api/TestPing?object=object.test", 200, "<local>" },
    };
    QHttpConfigData config;
    for (const auto& c : cases) {
        const QByteArray ping = R"({"value":1,"text":"t"})";
        const QByteArray& content = c.target.contains("TestPing") ? ping : body;
        HttpRequest request(1, &app);
        QBuffer input;
        input.setData("POST " + c.target + " HTTP/1.1\r\nHost: x\r\nAccept: application/json\r\nContent-Length: "
            + QByteArray::number(content.size()) + "\r\n\r\n" + content);
        input.open(QIODevice::ReadOnly);
        for (int i = 0; i < 10 && request.state() != HttpRequest::complete; ++i)
            request.consume(&input);
        ASSERT_EQ(request.state(), HttpRequest::complete);
        request.setPeer(QHostAddress(QString::fromLatin1(c.peer)), 40000);

        QBuffer output;
        output.open(QIODevice::WriteOnly);
        HttpResponse response(1, &app, &output);
        service->senders.clear();
        HttpRequestHandlerCmd handler(1, QStringLiteral("hux"), nullptr, &app, mainThread.get(), config);
        bool finished = false;
        QObject::connect(&handler, &HttpHandler::requestFinished, [&] { finished = true; });
        handler.serve(&request, &response);
        ASSERT_TRUE(waitFor([&] { return finished; })) << c.peer;
        EXPECT_EQ(response.statusCode(), c.status) << c.peer << " " << c.target.constData();
        if (c.status == 200 && c.target.contains("SchedulerAddAction")) {
            EXPECT_TRUE(output.data().contains(R"({"actionId":"program1"})")) << c.peer;
        }
        if (c.sender) {
            EXPECT_EQ(service->senders, QStringList { QString::fromLatin1(c.sender) }) << c.peer;
        }
    }
}

// The same through the real server: curl from 127.0.0.1 administers the engine.
TEST_F(HttpCommands, AnonymousAdministrationFromThisMachineThroughTheServer)
{
    startServer();
    const HttpReply reply = post(QStringLiteral("/api/SchedulerAddAction?object=object.test"),
        R"({"taskId":"t1","factoryId":"program"})", "application/json");
    ASSERT_TRUE(reply.ran);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray(R"({"actionId":"program1"})"));
}

} // namespace
