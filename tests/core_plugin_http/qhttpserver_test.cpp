#include "httphandler.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "qhttpserver.h"
#include "qhttpserverstate.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "requiretool.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSemaphore>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers with a JSON description of the request; a few paths exercise the other ways a handler
// can end.
class EchoHandler : public HttpHandler
{
public:
    using HttpHandler::HttpHandler;

    void serve(HttpRequest* request, HttpResponse* response) override
    {
        const QByteArray path = request->getPath();
        if (path == "/throw")
            throw std::runtime_error("handler failure");
        if (path == "/late") {
            // Answered from the event loop after serve has returned, as engine completions are.
            QTimer::singleShot(0, this, [this, response] {
                response->write("late", true);
                emit requestFinished();
            });
            return;
        }
        if (path == "/stream") {
            startStream(response, request->getParameter("parts").toInt());
            return;
        }
        QJsonObject echo;
        echo["method"] = QString::fromLatin1(request->getMethod());
        echo["path"] = QString::fromUtf8(path);
        echo["body"] = QString::fromUtf8(request->getBody());
        echo["contentType"] = QString::fromLatin1(request->getHeader("content-type"));
        echo["secure"] = request->isSecure();
        echo["peer"] = request->peerAddress().toString();
        QJsonObject params;
        const auto map = request->getParameterMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            params[QString::fromUtf8(it.key())] = QString::fromUtf8(request->getParameter(it.key()));
        echo["params"] = params;
        QJsonObject files;
        for (const QByteArray& field : request->uploadedFieldNames()) {
            QTemporaryFile* file = request->getUploadedFile(field);
            files[QString::fromUtf8(field)] = QString::fromLatin1(
                QCryptographicHash::hash(file->readAll(), QCryptographicHash::Sha1).toHex());
        }
        echo["files"] = files;
        response->setHeader("Content-Type", "application/json");
        response->write(QJsonDocument(echo).toJson(QJsonDocument::Compact), true);
        emit requestFinished();
    }

private:
    // Parts of 64 KiB, written only while less than 256 KiB wait in the socket and resumed when it
    // drains: a slow reader holds the writer back instead of growing the buffer.
    void startStream(HttpResponse* response, int parts)
    {
        m_response = response;
        m_left = parts;
        response->setStreamMode(true);
        response->setHeader("Content-Type", "application/octet-stream");
        response->setDrainHandler([this] { pump(); });
        pump();
    }
    void pump()
    {
        while (m_left > 0 && m_response->bytesToWrite() < 256 * 1024) {
            m_response->write(QByteArray(65536, char('a' + m_left % 26)), false);
            --m_left;
            maxPending = qMax(maxPending.load(), m_response->bytesToWrite());
            if (m_response->bytesToWrite() >= 256 * 1024 && !m_backedUp) {
                m_backedUp = true;
                backedUp.release();
            }
        }
        if (m_left == 0) {
            m_left = -1;
            m_response->write(QByteArray(), true);
            emit requestFinished();
        }
    }

    HttpResponse* m_response = nullptr;
    int m_left = 0;
    bool m_backedUp = false;

public:
    static std::atomic<qint64> maxPending;
    static QSemaphore backedUp;
};

std::atomic<qint64> EchoHandler::maxPending { 0 };
QSemaphore EchoHandler::backedUp;

HttpHandler* echoFactory(const HttpHandlerContext& context, const HttpRequest& request)
{
    if (request.getPath() == "/forbidden")
        return nullptr;
    return new EchoHandler(context.parent);
}

struct CurlResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CurlResult run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    CurlResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Everything the server sent until it closed the connection (or the deadline passed).
QByteArray readUntilClosed(QTcpSocket& socket, int msec = 10000)
{
    QByteArray data;
    QDeadlineTimer deadline(msec);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        data += socket.readAll();
    }
    data += socket.readAll();
    return data;
}

} // namespace

class HttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_cmdLine);
        m_config.interfaceAddr = "127.0.0.1";
        m_config.port = 0;
        m_config.isEnabled = true;
        m_config.api = true;
        m_config.www = true;
    }
    void TearDown() override { stop(); }

    bool start(int maxConnections = 1000)
    {
        m_server.reset(new QHttpServer(&m_app, m_config, "hux", m_state, echoFactory));
        m_server->setMaxConnections(maxConnections);
        m_server->start();
        const bool ok = m_server->waitUntilListening();
        m_port = m_server->boundPort();
        return ok;
    }
    void stop() { m_server.reset(); }

    QString url(const QString& path, const char* scheme = "http") const
    {
        return QString("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
    }
    QJsonObject curlJson(QStringList args, const QString& path)
    {
        args << "-s" << url(path);
        const CurlResult r = run("curl", args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
    // The server's thread writes the state: polled until it reads so.
    bool waitForState(const QString& state2)
    {
        const QDeadlineTimer deadline(10000);
        while (m_state.state2() != state2 && !deadline.hasExpired())
            QThread::msleep(1);
        return m_state.state2() == state2;
    }
    void connect(QTcpSocket& socket)
    {
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        ASSERT_TRUE(socket.waitForConnected(10000));
    }

    FakeApp m_app;
    FakeLog m_log;
    FakeCmdLine m_cmdLine;
    QHttpConfigData m_config;
    QHttpServerState m_state;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

TEST_F(HttpServerTest, curlRequests)
{
    if (!haveTool("curl"))
        HUX_SKIP_WITHOUT_TOOL() << "curl";
    ASSERT_TRUE(start());
    EXPECT_EQ(m_server->objectName(), "httpServer");
    EXPECT_TRUE(m_state.state1().startsWith("Listening on port "));

    QJsonObject get = curlJson({}, "/api/thing?device=hux&x=a%20b");
    EXPECT_EQ(get["method"].toString(), "GET");
    EXPECT_EQ(get["path"].toString(), "/api/thing");
    EXPECT_EQ(get["params"].toObject()["x"].toString(), "a b");
    EXPECT_EQ(get["secure"].toBool(), false);
    EXPECT_EQ(get["peer"].toString(), "127.0.0.1");

    const QString json = "{\"value\":21,\"name\":\"x\"}";
    QJsonObject postJson
        = curlJson({ "-H", "Content-Type: application/json", "--data-binary", json }, "/api/TestPing");
    EXPECT_EQ(postJson["method"].toString(), "POST");
    EXPECT_EQ(postJson["body"].toString(), json);
    EXPECT_TRUE(postJson["params"].toObject().isEmpty());

    const QString xml = "<?xml version=\"1.0\"?><TestPingRequest><value>3</value></TestPingRequest>";
    QJsonObject postXml
        = curlJson({ "-H", "Content-Type: application/xml", "--data-binary", xml }, "/api/TestPing");
    EXPECT_EQ(postXml["body"].toString(), xml);
    EXPECT_EQ(postXml["contentType"].toString(), "application/xml");

    QJsonObject form = curlJson({ "--data", "a=1&b=two+words" }, "/form");
    EXPECT_EQ(form["params"].toObject()["b"].toString(), "two words");

    QJsonObject old = curlJson({ "--http1.0" }, "/old?v=1");
    EXPECT_EQ(old["params"].toObject()["v"].toString(), "1");
}

TEST_F(HttpServerTest, curlMultipartUpload)
{
    if (!haveTool("curl"))
        HUX_SKIP_WITHOUT_TOOL() << "curl";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i) + (i % 7 ? "\n" : "\r\n");
    QFile file(dir.filePath("upload.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ASSERT_TRUE(start());

    QJsonObject r = curlJson({ "-F", "note=hello world", "-F", "doc=@" + file.fileName() }, "/upload");
    EXPECT_EQ(r["params"].toObject()["note"].toString(), "hello world");
    EXPECT_EQ(r["params"].toObject()["doc"].toString(), "upload.bin");
    EXPECT_EQ(r["files"].toObject()["doc"].toString(),
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()));
}

TEST_F(HttpServerTest, keepAliveReusesTheConnection)
{
    if (!haveTool("curl"))
        HUX_SKIP_WITHOUT_TOOL() << "curl";
    ASSERT_TRUE(start());
    const CurlResult r = run("curl", { "-s", "-v", url("/one"), url("/late"), url("/two") });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("\"/one\""));
    EXPECT_TRUE(r.out.contains("late"));
    EXPECT_TRUE(r.out.contains("\"/two\""));
    EXPECT_EQ(r.err.count("Connected to"), 1) << r.err.constData();
}

TEST_F(HttpServerTest, pipelinedRequestsAnsweredInOrderAndCloseHonoured)
{
    ASSERT_TRUE(start());
    QTcpSocket socket;
    connect(socket);
    socket.write(
        "GET /late HTTP/1.1\r\n\r\nGET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nConnection: ClOsE\r\n\r\n"
        "GET /never HTTP/1.1\r\n\r\n");
    const QByteArray all = readUntilClosed(socket);
    const int late = all.indexOf("late");
    const int a = all.indexOf("\"/a\"");
    const int b = all.indexOf("\"/b\"");
    EXPECT_GE(late, 0);
    EXPECT_GT(a, late);
    EXPECT_GT(b, a);
    EXPECT_FALSE(all.contains("never"));
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}

struct RawCase
{
    const char* name;
    QByteArray request;
    QByteArray reply; // the whole answer up to the close
};

class HttpServerRaw : public HttpServerTest, public ::testing::WithParamInterface<RawCase>
{
};

TEST_P(HttpServerRaw, answersAndCloses)
{
    const RawCase& c = GetParam();
    ASSERT_TRUE(start());
    QTcpSocket socket;
    connect(socket);
    socket.write(c.request);
    EXPECT_EQ(readUntilClosed(socket), c.reply);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpServerRaw,
    ::testing::Values(RawCase { "forbidden", "GET /forbidden HTTP/1.1\r\n\r\n",
                          "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n" },
        RawCase { "brokenFirstLine", "GET /\r\n\r\n",
            "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\nBad request\r\n" },
        RawCase { "bareCrInTheFirstLine", "GET /a\rFORGEDCR HTTP/1.1\r\n\r\n",
            "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\nBad request\r\n" },
        RawCase { "nulInTheFirstLine", "GET /a" + QByteArray(1, '\0') + "b HTTP/1.1\r\n\r\n",
            "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\nBad request\r\n" },
        RawCase { "unknownVersion", "GET / HTTP/9.9\r\n\r\n",
            "HTTP/1.1 505 HTTP version not supported\r\nConnection: close\r\n\r\n"
            "HTTP version not supported\r\n" },
        RawCase { "bodyTooLarge", "POST / HTTP/1.1\r\nContent-Length: 20000\r\n\r\n",
            "HTTP/1.1 413 entity too large\r\nConnection: close\r\n\r\n413 Entity too large\r\n" },
        RawCase { "garbageLength", "POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
            "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\nBad request\r\n" },
        RawCase { "chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
            "HTTP/1.1 411 length required\r\nConnection: close\r\n\r\nLength required\r\n" },
        RawCase { "oversizedHeaderThenSmuggled",
            "GET / HTTP/1.1\r\nX: " + QByteArray(17000, 'x') + "\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
            "HTTP/1.1 431 request header fields too large\r\nConnection: close\r\n\r\n"
            "Request header fields too large\r\n" },
        RawCase { "handlerException", "GET /throw HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\n\r\n",
            "HTTP/1.1 500 Internal server error\r\nConnection: close\r\nContent-Length: 0\r\n\r\n" }),
    [](const ::testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

TEST_F(HttpServerTest, readAndKeepAliveTimeouts)
{
    const QByteArray timeoutReply
        = "HTTP/1.1 408 request timeout\r\nConnection: close\r\n\r\nRequest timeout\r\n";
    // The timer that is not under test is long, so that a busy machine cannot trip it.
    struct Case
    {
        const char* name;
        int readTimeout;
        int keepAlive;
        int headTimeout;
        QByteArray request;
        QByteArray answerBefore; // the start of what comes before the 408 text or the close
        bool timedOut; // a request had started: 408; otherwise closed without a word
    };
    const Case cases[] = {
        { "silentClient", 150, 60000, 60000, "", "", false },
        { "halfARequestLine", 150, 60000, 60000, "GET /partial HT", "", true },
        { "halfTheHeaders", 150, 60000, 60000, "GET /x HTTP/1.1\r\nHost: a\r\n", "", true },
        // An idle kept-alive connection: a 408 would race the client's next request.
        { "idleAfterAnAnswer", 60000, 150, 60000, "GET /x HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n", false },
        // Idle clients lose their place at the head time, well before the read time.
        { "silentClientAtTheHeadTime", 60000, 60000, 150, "", "", false },
        { "halfTheHeadersAtTheHeadTime", 60000, 60000, 150, "GET /x HTTP/1.1\r\nHost: a\r\n", "", true },
        { "halfANextRequestAtTheHeadTime", 60000, 60000, 150, "GET /x HTTP/1.1\r\n\r\nGET /y HT",
            "HTTP/1.1 200 OK\r\n", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_cmdLine.set("httpServer.readRequestTimeout", c.readTimeout);
        m_cmdLine.set("httpServer.keepAliveTimeout", c.keepAlive);
        m_cmdLine.set("httpServer.requestHeadTimeout", c.headTimeout);
        ASSERT_TRUE(start());
        QTcpSocket socket;
        connect(socket);
        if (!c.request.isEmpty())
            socket.write(c.request);
        const QByteArray all = readUntilClosed(socket);
        EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState) << "closed by the server";
        EXPECT_TRUE(all.startsWith(c.answerBefore)) << all.constData();
        EXPECT_EQ(all.contains("408"), c.timedOut) << all.constData();
        if (c.timedOut) {
            EXPECT_TRUE(all.endsWith(timeoutReply)) << all.constData();
            EXPECT_EQ(all.size(), all.indexOf(timeoutReply) + timeoutReply.size());
        }
        if (c.answerBefore.isEmpty()) {
            EXPECT_EQ(all, c.timedOut ? timeoutReply : QByteArray());
        }
        stop();
    }
    EXPECT_TRUE(m_log.contains("Socket timeout"));
    EXPECT_TRUE(m_log.contains("Idle connection closed"));
}

// curl keeps its connection between requests, paced so that each waits past the keep-alive time:
// every request is answered 200, none by a 408 the idle connection was sent meanwhile.
TEST_F(HttpServerTest, curlPacedPastTheKeepAliveTimeGetsEveryAnswer)
{
    ASSERT_TRUE(haveTool("curl")) << "curl is one of scripts/deps.txt";
    m_cmdLine.set("httpServer.keepAliveTimeout", 100);
    ASSERT_TRUE(start());
    const CurlResult r = run("curl",
        { "-s", "--rate", "4/s", "-w", "=%{http_code}\\n", url("/a"), url("/b"), url("/c") });
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.count("=200\n"), 3) << r.out.constData();
    EXPECT_FALSE(r.out.contains("408")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\"/c\"")) << r.out.constData();
    EXPECT_TRUE(m_log.contains("Idle connection closed"));
}

// A client that hangs up after its answer is a normal end, not an error: only the end is logged.
TEST_F(HttpServerTest, aClientThatHangsUpLogsNoSocketError)
{
    ASSERT_TRUE(start());
    QTcpSocket socket;
    connect(socket);
    socket.write("GET /x HTTP/1.1\r\n\r\n");
    QByteArray answer;
    const QDeadlineTimer answered(10000);
    while (!answer.contains("\"/x\"") && !answered.hasExpired() && socket.waitForReadyRead(100))
        answer += socket.readAll();
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    socket.disconnectFromHost();
    const QDeadlineTimer ended(10000);
    while (!m_log.contains("Socket disconnected") && !ended.hasExpired())
        QThread::msleep(1);
    ASSERT_TRUE(m_log.contains("Socket disconnected"));
    EXPECT_FALSE(m_log.contains("Socket error")) << "a hang-up was logged as a socket error";
}

TEST_F(HttpServerTest, connectionLimit)
{
    ASSERT_TRUE(start(2));
    QTcpSocket first, second, third;
    connect(first);
    connect(second);
    // Both hold a request being answered (an idle place would be given up), and are accepted
    // before the third arrives.
    for (QTcpSocket* s : { &first, &second }) {
        s->write("GET /stream?parts=1000000 HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(s->waitForReadyRead(10000));
    }
    connect(third);
    EXPECT_EQ(readUntilClosed(third),
        "HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\nToo many connections\r\n");
    EXPECT_EQ(m_state.state2(), "2 connected clients.");

    // A freed place is taken again, once the server has seen the first client go.
    first.disconnectFromHost();
    bool served = false;
    QDeadlineTimer deadline(10000);
    while (!served && !deadline.hasExpired()) {
        QTcpSocket again;
        connect(again);
        again.write("GET /again HTTP/1.1\r\nConnection: close\r\n\r\n");
        served = readUntilClosed(again).contains("\"/again\"");
    }
    EXPECT_TRUE(served);
}

// One client address cannot take every place: another one is still served.
TEST_F(HttpServerTest, anAddressHoldsABoundedShareOfThePlaces)
{
    m_cmdLine.set("httpServer.maxConnectionsPerPeer", 2);
    ASSERT_TRUE(start(10));
    QTcpSocket first, second, third;
    connect(first);
    connect(second);
    for (QTcpSocket* s : { &first, &second }) {
        s->write("GET /stream?parts=1000000 HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(s->waitForReadyRead(10000));
    }
    connect(third);
    EXPECT_EQ(readUntilClosed(third),
        "HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\nToo many connections\r\n");
    EXPECT_TRUE(m_log.contains("Too many incoming connections from 127.0.0.1"));

    QTcpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress("127.0.0.2"), 0));
    connect(other);
    other.write("GET /other HTTP/1.1\r\nConnection: close\r\n\r\n");
    const QByteArray answer = readUntilClosed(other);
    EXPECT_TRUE(answer.contains("\"/other\"")) << answer.constData();
    EXPECT_TRUE(answer.contains("\"peer\":\"127.0.0.2\""));

    // The first address gets a place back once one of its connections is gone.
    first.disconnectFromHost();
    bool served = false;
    QDeadlineTimer deadline(10000);
    while (!served && !deadline.hasExpired()) {
        QTcpSocket again;
        connect(again);
        again.write("GET /again HTTP/1.1\r\nConnection: close\r\n\r\n");
        served = readUntilClosed(again).contains("\"/again\"");
    }
    EXPECT_TRUE(served);
}

// Places held by connections without a request head (never sent one, idle between requests, or
// a head still on its way) go to new clients, the oldest first, across the server and per address.
TEST_F(HttpServerTest, connectionsWithoutARequestGiveTheirPlacesToNewClients)
{
    struct Case
    {
        const char* name;
        int places;
        int perPeer;
    };
    for (const Case& c : { Case { "all places", 3, 100 }, Case { "one address's share", 10, 3 } }) {
        SCOPED_TRACE(c.name);
        m_cmdLine.set("httpServer.maxConnectionsPerPeer", c.perPeer);
        m_log.clear();
        ASSERT_TRUE(start(c.places));
        QTcpSocket never, kept, halfHead;
        connect(never);
        ASSERT_TRUE(waitForState("1 connected clients."));
        connect(kept);
        kept.write("GET /x HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(kept.waitForReadyRead(10000));
        kept.readAll();
        connect(halfHead);
        halfHead.write("GET /y HTTP/1.1\r\nHost: a\r\n");
        ASSERT_TRUE(waitForState("3 connected clients."));
        for (const char* path : { "/n1", "/n2", "/n3" }) {
            QTcpSocket next;
            connect(next);
            next.write(QByteArray("GET ") + path + " HTTP/1.1\r\nConnection: close\r\n\r\n");
            const QByteArray answer = readUntilClosed(next);
            EXPECT_TRUE(answer.contains(QByteArray("\"") + path + "\"")) << path << answer.constData();
        }
        // Each was closed without a word: no 503, no 408.
        for (QTcpSocket* s : { &never, &kept, &halfHead })
            EXPECT_EQ(readUntilClosed(*s), QByteArray());
        EXPECT_TRUE(m_log.contains("Too many incoming connections: one without a request from 127.0.0.1 closed"));
        stop();
    }
}

TEST_F(HttpServerTest, slowReaderHoldsTheStreamBack)
{
    ASSERT_TRUE(start());
    EchoHandler::maxPending = 0;
    while (EchoHandler::backedUp.tryAcquire()) { }
    QTcpSocket socket;
    // A small receive window, so that the kernel buffers do not swallow the whole stream.
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
    connect(socket);
    socket.write("GET /stream?parts=400 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(socket.waitForBytesWritten(10000));
    // Not reading until the server side has backed up.
    EXPECT_TRUE(EchoHandler::backedUp.tryAcquire(1, 10000)) << EchoHandler::maxPending.load();
    qint64 received = 0;
    QDeadlineTimer deadline(30000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(1000))
            received += socket.readAll().size();
    }
    received += socket.readAll().size();
    // 400 parts of 64 KiB behind the headers, and never more than one part over the limit waiting.
    EXPECT_GT(received, 400 * 65536);
    EXPECT_LT(received, 400 * 65536 + 1000);
    EXPECT_LE(EchoHandler::maxPending.load(), 256 * 1024 + 65536);
}

TEST_F(HttpServerTest, bindFailureShowsInTheState)
{
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    m_config.port = blocker.serverPort();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_state.state1(), QString("Listener: Cannot bind on port %1").arg(blocker.serverPort()));
    EXPECT_FALSE(m_state.state2().isEmpty());
    stop();
    EXPECT_EQ(m_state.state1(), "HTTP server turned off");
    EXPECT_TRUE(m_state.state2().isEmpty());
}

class HttpsServerTest : public HttpServerTest
{
protected:
    // A key encrypted with passPhrase and its self-signed certificate, made by openssl.
    bool makeIdentity(const QString& passPhrase)
    {
        if (!m_dir.isValid())
            return false;
        m_key = m_dir.filePath("server.key");
        m_cert = m_dir.filePath("server.crt");
        const CurlResult r = run("openssl",
            { "req", "-x509", "-newkey", "rsa:2048", "-keyout", m_key, "-out", m_cert, "-days", "2", "-subj",
                "/CN=127.0.0.1", "-passout", "pass:" + passPhrase, "-traditional" });
        if (r.exitCode != 0) {
            // Older openssl has no -traditional; the PKCS#8 form loads as well.
            const CurlResult again = run("openssl",
                { "req", "-x509", "-newkey", "rsa:2048", "-keyout", m_key, "-out", m_cert, "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-passout", "pass:" + passPhrase });
            if (again.exitCode != 0)
                return false;
        }
        QFile::setPermissions(m_key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_cmdLine.set("httpServer.keyFile", m_key);
        m_cmdLine.set("httpServer.certificateFile", m_cert);
        m_config.https = true;
        return true;
    }

    QTemporaryDir m_dir;
    QString m_key;
    QString m_cert;
};

TEST_F(HttpsServerTest, opensslClientGetsAnAnswer)
{
    if (!haveTool("openssl"))
        HUX_SKIP_WITHOUT_TOOL() << "openssl";
    ASSERT_TRUE(makeIdentity("GreenMeadowKey"));
    ASSERT_TRUE(start());
    const CurlResult r
        = run("openssl", { "s_client", "-connect", QString("127.0.0.1:%1").arg(m_port), "-quiet" },
            "GET /tls?q=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(r.out.contains("HTTP/1.1 200 OK")) << r.out.constData() << r.err.constData();
    EXPECT_TRUE(r.out.contains("\"secure\":true"));
    EXPECT_FALSE(m_log.contains("is readable by other users"));
}

TEST_F(HttpsServerTest, passPhraseFromTheSettings)
{
    if (!haveTool("openssl") || !haveTool("curl"))
        HUX_SKIP_WITHOUT_TOOL() << "openssl, curl";
    ASSERT_TRUE(makeIdentity("another secret"));
    m_cmdLine.set("httpServer.keyPassPhrase", "another secret");
    QFile::setPermissions(m_key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_TRUE(start());
    EXPECT_TRUE(m_log.contains("Private key file " + m_key + " is readable by other users"));
    const CurlResult r = run("curl", { "-s", "-k", url("/x", "https") });
    EXPECT_TRUE(r.out.contains("\"secure\":true")) << r.err.constData();
}

// Clients that open the HTTPS port and never start a handshake are dropped at the read time-out,
// so that they cannot lock the others out.
TEST_F(HttpsServerTest, silentClientsAreDroppedAtTheReadTimeout)
{
    if (!haveTool("openssl") || !haveTool("curl"))
        HUX_SKIP_WITHOUT_TOOL() << "openssl, curl";
    ASSERT_TRUE(makeIdentity("silent clients"));
    m_cmdLine.set("httpServer.keyPassPhrase", "silent clients");
    m_cmdLine.set("httpServer.readRequestTimeout", 200);
    constexpr int clients = 1000;
    // All from one address here.
    m_cmdLine.set("httpServer.maxConnectionsPerPeer", clients);
    ASSERT_TRUE(start(clients));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> fds;
    for (int k = 0; k < clients; ++k) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << k;
        fds.push_back({ fd, POLLIN, 0 });
    }
    // Every connection ends from the server's side: end of stream or reset, never data.
    int closed = 0;
    int answered = 0;
    QDeadlineTimer deadline(120000);
    while (closed < clients && !deadline.hasExpired()) {
        if (::poll(fds.data(), nfds_t(fds.size()), 1000) <= 0)
            continue;
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0)
                continue;
            char buffer[256];
            const ssize_t got = ::recv(p.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                ++answered;
                continue;
            }
            ::close(p.fd);
            p.fd = -1;
            ++closed;
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    EXPECT_EQ(closed, clients);
    EXPECT_EQ(answered, 0);
    const CurlResult r = run("curl", { "-s", "-k", url("/after", "https") });
    EXPECT_TRUE(r.out.contains("\"/after\"")) << r.err.constData();
}

TEST_F(HttpsServerTest, keyThatFailsToLoadLeavesThePortClosed)
{
    if (!haveTool("openssl"))
        HUX_SKIP_WITHOUT_TOOL() << "openssl";
    ASSERT_TRUE(makeIdentity("right phrase"));
    // The default phrase does not open this key.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    m_config.port = probe.serverPort();
    probe.close();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_state.state1(), "Listener: Cannot load private key " + m_key);
    EXPECT_FALSE(m_state.state2().isEmpty());
    EXPECT_TRUE(m_log.contains("Listener: Cannot load private key " + m_key));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_config.port));
    EXPECT_FALSE(socket.waitForConnected(2000));

    m_cmdLine.set("httpServer.certificateFile", m_dir.filePath("missing.crt"));
    m_cmdLine.set("httpServer.keyPassPhrase", "right phrase");
    stop();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_state.state1(), "Listener: Cannot load certificate " + m_dir.filePath("missing.crt"));
}
