#include "httpbytequeue.h"
#include "httprequest.h"

#include "fakeapp.h"
#include "fakelog.h"

#include <QtCore/QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds the fixture in pieces of chunk bytes (0: all at once) and drives the parser the way the
// connection does: consume while bytes wait and the request is still open.
struct Parsed
{
    std::unique_ptr<HttpRequest> request;
    QByteArray left; // what the parser left in the queue
};

Parsed parse(const QByteArray& fixture, int chunk, IfApp* app = nullptr)
{
    Parsed out;
    out.request.reset(new HttpRequest(7, app));
    HttpByteQueue queue;
    int offset = 0;
    auto open = [&] {
        return out.request->state() != HttpRequest::complete && out.request->state() != HttpRequest::aborted;
    };
    while (open()) {
        if (offset < fixture.size()) {
            const int n = chunk > 0 ? qMin(chunk, fixture.size() - offset) : fixture.size() - offset;
            queue.append(fixture.mid(offset, n));
            offset += n;
        }
        while (queue.bytesAvailable() > 0 && open())
            out.request->consume(&queue);
        if (offset >= fixture.size())
            break;
    }
    out.left = queue.readAll() + fixture.mid(offset);
    return out;
}

const int Chunks[] = { 1, 3, 0 };

QByteArray multipartBody(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields,
    const QByteArray& fileField = QByteArray(), const QByteArray& fileName = QByteArray(),
    const QByteArray& fileData = QByteArray())
{
    QByteArray body;
    for (const auto& field : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n";
        body += field.second + "\r\n";
    }
    if (!fileField.isEmpty()) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + fileName
            + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += fileData + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray multipartRequest(const QByteArray& body, const QByteArray& boundary = "XyZ")
{
    return "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

struct DecodeCase
{
    const char* name;
    QByteArray fixture;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> parameters; // checked with getParameter
    QByteArray body;
};

class HttpRequestDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(HttpRequestDecode, parsesInEveryChunking)
{
    const DecodeCase& c = GetParam();
    for (int chunk : Chunks) {
        SCOPED_TRACE(chunk);
        const Parsed p = parse(c.fixture, chunk);
        ASSERT_EQ(p.request->state(), HttpRequest::complete);
        EXPECT_EQ(p.request->getPath(), c.path);
        for (const auto& param : c.parameters) {
            EXPECT_TRUE(p.request->hasParameter(param.first)) << param.first.constData();
            EXPECT_EQ(p.request->getParameter(param.first), param.second) << param.first.constData();
        }
        EXPECT_EQ(p.request->getBody(), c.body);
        EXPECT_TRUE(p.left.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRequestDecode,
    ::testing::Values(
        DecodeCase { "plainGet", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "/index.html", {}, "" },
        DecodeCase { "lastValueWins", "GET /api/x?a=1&a=2 HTTP/1.1\r\n\r\n", "/api/x", { { "a", "2" } }, "" },
        DecodeCase {
            "flagAlone", "GET /p?flag&&b= HTTP/1.1\r\n\r\n", "/p", { { "flag", "" }, { "b", "" } }, "" },
        DecodeCase { "percentAndPlus", "GET /p?t=x%41+y&%2B=%zz%4 HTTP/1.1\r\n\r\n", "/p",
            { { "t", "xA y" }, { "+", "%zz%4" } }, "" },
        DecodeCase { "decodedPath", "GET /a%20b/c+d HTTP/1.1\r\n\r\n", "/a b/c d", {}, "" },
        DecodeCase { "formBody",
            "POST /f?q=1 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            "16\r\n\r\n"
            " name = v%41l &z",
            "/f", { { "q", "1" }, { "name", "vAl" }, { "z", "" } }, " name = v%41l &z" },
        DecodeCase { "bodyWithoutType", "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1", "/f",
            { { "a", "1" } }, "a=1" },
        DecodeCase { "contentLengthZero", "POST /f HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "/f", {}, "" },
        DecodeCase { "leadingEmptyLines", "\r\n\r\nGET / HTTP/1.0\r\n\r\n", "/", {}, "" }),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(HttpRequest, otherContentTypeKeepsBodyOutOfParameters)
{
    const Parsed p
        = parse("POST /api/Cmd HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n"
                "{\"a\":1}",
            1);
    ASSERT_EQ(p.request->state(), HttpRequest::complete);
    EXPECT_EQ(p.request->getBody(), "{\"a\":1}");
    EXPECT_TRUE(p.request->getParameterMap().isEmpty());
    EXPECT_EQ(p.request->getMethod(), "POST");
    EXPECT_EQ(p.request->getVersion(), "HTTP/1.1");
}

TEST(HttpRequest, headersCaseInsensitiveAndContinued)
{
    const Parsed p = parse("GET / HTTP/1.1\r\ncontent-type: text/plain\r\nX-Long: one\r\n   two  \r\n"
                           "X-Twice: 1\r\nx-twice: 2\r\n\r\n",
        1);
    ASSERT_EQ(p.request->state(), HttpRequest::complete);
    EXPECT_EQ(p.request->getHeader("Content-Type"), "text/plain");
    EXPECT_EQ(p.request->getHeader("X-Long"), "one two");
    EXPECT_EQ(p.request->getHeader("X-TWICE"), "2");
    EXPECT_EQ(p.request->getHeaders("x-twice"), (QList<QByteArray> { "1", "2" }));
    EXPECT_EQ(p.request->getHeader("Missing"), QByteArray());
    // Names stay as received.
    EXPECT_TRUE(p.request->getHeaderMap().contains("content-type"));
}

TEST(HttpRequest, stopsAtTheEndOfItsRequest)
{
    const QByteArray second = "GET /two HTTP/1.1\r\n\r\n";
    for (int chunk : Chunks) {
        SCOPED_TRACE(chunk);
        HttpByteQueue queue;
        queue.append("POST /one HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody" + second);
        HttpRequest first(1, nullptr);
        while (queue.bytesAvailable() > 0 && first.state() != HttpRequest::complete)
            first.consume(&queue);
        ASSERT_EQ(first.state(), HttpRequest::complete);
        EXPECT_EQ(first.getBody(), "body");
        EXPECT_EQ(queue.bytesAvailable(), second.size());
        HttpRequest next(2, nullptr);
        while (queue.bytesAvailable() > 0 && next.state() != HttpRequest::complete)
            next.consume(&queue);
        EXPECT_EQ(next.state(), HttpRequest::complete);
        EXPECT_EQ(next.getPath(), "/two");
    }
}

struct AbortCase
{
    const char* name;
    QByteArray fixture;
    int status;
    const char* logLine;
};

class HttpRequestAbort : public ::testing::TestWithParam<AbortCase>
{
};

TEST_P(HttpRequestAbort, refusesWithStatus)
{
    const AbortCase& c = GetParam();
    for (int chunk : Chunks) {
        SCOPED_TRACE(chunk);
        FakeLog log;
        FakeApp app;
        app.setLog(&log);
        const Parsed p = parse(c.fixture, chunk, &app);
        EXPECT_EQ(p.request->state(), HttpRequest::aborted);
        EXPECT_EQ(p.request->errorStatus(), c.status);
        EXPECT_FALSE(p.request->errorReason().isEmpty());
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        EXPECT_EQ(log.lines().last().source, "Http7 req");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRequestAbort,
    ::testing::Values(AbortCase { "twoWords", "GET /\r\n\r\n", 400,
                          "HttpRequest: received broken HTTP request, invalid first line" },
        AbortCase { "fourWords", "GET / x HTTP/1.1\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, invalid first line" },
        AbortCase { "noHttp", "GET / FTP/1.0\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, invalid first line" },
        AbortCase { "versionWithoutMinor", "GET / HTTP/1\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, invalid first line" },
        AbortCase { "httpInsideAWord", "GET / xHTTP/1.1\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, invalid first line" },
        // A bare CR or a NUL would let a proxy in front read another request than this server.
        AbortCase { "bareCrInTheFirstLine", "GET /a\rFORGEDCR HTTP/1.1\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, CR or NUL in the first line" },
        AbortCase { "nulInTheFirstLine", "GET /a" + QByteArray(1, '\0') + "b HTTP/1.1\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, CR or NUL in the first line" },
        AbortCase { "bareCrInAHeader", "GET / HTTP/1.1\r\nX-A: a\rb\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, CR or NUL in a header line" },
        AbortCase { "nulInAHeader", "GET / HTTP/1.1\r\nX-A: a" + QByteArray(1, '\0') + "b\r\n\r\n", 400,
            "HttpRequest: received broken HTTP request, CR or NUL in a header line" },
        AbortCase { "versionNine", "GET / HTTP/9.9\r\n\r\n", 505, "HttpRequest: unsupported HTTP version" },
        AbortCase { "versionTwo", "GET / HTTP/2.0\r\n\r\n", 505, "HttpRequest: unsupported HTTP version" },
        AbortCase { "negativeLength", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nabc", 400,
            "HttpRequest: invalid Content-Length" },
        AbortCase { "garbageLength", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\nabc", 400,
            "HttpRequest: invalid Content-Length" },
        AbortCase { "conflictingLengths",
            "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400,
            "HttpRequest: conflicting Content-Length" },
        AbortCase { "hugeLength", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413,
            "HttpRequest: invalid Content-Length" },
        AbortCase { "chunkedBody",
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 411,
            "HttpRequest: chunked request body is not supported" },
        AbortCase { "otherEncoding",
            "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", 501,
            "HttpRequest: unsupported transfer encoding" },
        AbortCase { "bodyTooLarge", "POST / HTTP/1.1\r\nContent-Length: 15990\r\n\r\n", 413,
            "HttpRequest: expected body is too large" },
        AbortCase { "multipartTooLarge",
            "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
            "1000001\r\n\r\n",
            413, "HttpRequest: expected multipart body is too large" }),
    [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

// The request line reaches the log whole, what follows a NUL too (the log writes it escaped).
TEST(HttpRequest, theRequestLineIsLoggedWholeANulIncluded)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    const QByteArray line = "GET /a" + QByteArray(1, '\0') + "b?x=1 HTTP/1.1";
    const Parsed p = parse(line + "\r\n\r\n", 0, &app);
    EXPECT_EQ(p.request->errorStatus(), 400);
    EXPECT_TRUE(log.contains(QString::fromLatin1(line.constData(), line.size())));
}

TEST(HttpRequest, plainBodyRefusedBeforeAnyBodyByte)
{
    const QByteArray head = "POST /x HTTP/1.1\r\nContent-Length: 15980\r\n\r\n";
    const QByteArray fixture = head + QByteArray(100, 'a');
    const Parsed p = parse(fixture, 1);
    EXPECT_EQ(p.request->state(), HttpRequest::aborted);
    EXPECT_EQ(p.left, QByteArray(100, 'a'));
}

TEST(HttpRequest, bodyThatJustFitsIsAccepted)
{
    const QByteArray line = "POST /x HTTP/1.1"; // counted trimmed: 16 bytes
    const QByteArray header = "Content-Length: 15962"; // 21 bytes
    const QByteArray fixture = line + "\r\n" + header + "\r\n\r\n" + QByteArray(15962, 'b');
    ASSERT_EQ(line.size() + header.size() + 15962, HttpRequest::SizeLimit - 1);
    const Parsed fits = parse(fixture, 0);
    EXPECT_EQ(fits.request->state(), HttpRequest::complete);
    EXPECT_EQ(fits.request->getBody().size(), 15962);

    const QByteArray over = line + "\r\nContent-Length: 15964\r\n\r\n" + QByteArray(15964, 'b');
    EXPECT_EQ(parse(over, 0).request->state(), HttpRequest::aborted);
}

TEST(HttpRequest, oversizedHeaderIsRefusedAndNotReadAsNextRequest)
{
    // The tail past the budget is a complete request of its own; it must never be served.
    const QByteArray smuggled = "\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n";
    const QByteArray fixture
        = "GET / HTTP/1.1\r\nX-Big: " + QByteArray(HttpRequest::SizeLimit, 'x') + smuggled;
    for (int chunk : { 1, 1000, 0 }) {
        SCOPED_TRACE(chunk);
        const Parsed p = parse(fixture, chunk);
        EXPECT_EQ(p.request->state(), HttpRequest::aborted);
        EXPECT_EQ(p.request->errorStatus(), 431);
        EXPECT_TRUE(p.left.endsWith(smuggled));
    }
}

TEST(HttpRequest, manyHeadersPastTheBudgetAreRefused)
{
    QByteArray fixture = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 2000; ++i)
        fixture += "X-H" + QByteArray::number(i) + ": v\r\n";
    fixture += "\r\n";
    const Parsed p = parse(fixture, 0);
    EXPECT_EQ(p.request->state(), HttpRequest::aborted);
    EXPECT_EQ(p.request->errorStatus(), 431);
}

TEST(HttpRequest, multipartFieldsAndFiles)
{
    const QByteArray fileData = QByteArray("line one\r\nline two\n") + QByteArray(70000, 'z') + "\r\nend";
    const QByteArray body = multipartBody(
        "XyZ", { { "name", "value\r\nwith break" }, { "empty", "" } }, "upload", "a.bin", fileData);
    for (int chunk : { 1, 4096, 0 }) {
        SCOPED_TRACE(chunk);
        const Parsed p = parse(multipartRequest(body), chunk);
        ASSERT_EQ(p.request->state(), HttpRequest::complete);
        EXPECT_EQ(p.request->getParameter("name"), "value\r\nwith break");
        EXPECT_TRUE(p.request->hasParameter("empty"));
        EXPECT_EQ(p.request->getParameter("empty"), "");
        EXPECT_EQ(p.request->getParameter("upload"), "a.bin");
        EXPECT_TRUE(p.request->getBody().isEmpty());
        QTemporaryFile* file = p.request->getUploadedFile("upload");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->readAll(), fileData);
        EXPECT_EQ(p.request->getUploadedFile("name"), nullptr);
    }
}

TEST(HttpRequest, multipartEmptyFileAndQuotedBoundary)
{
    const QByteArray body = multipartBody("q-1", {}, "f", "empty.txt", "");
    const Parsed p = parse(multipartRequest(body, "\"q-1\""), 5);
    ASSERT_EQ(p.request->state(), HttpRequest::complete);
    EXPECT_EQ(p.request->getParameter("f"), "empty.txt");
    ASSERT_NE(p.request->getUploadedFile("f"), nullptr);
    EXPECT_EQ(p.request->getUploadedFile("f")->size(), 0);

    // A boundary right after the part header: nothing for the file field.
    const QByteArray direct
        = "--b\r\nContent-Disposition: form-data; name=\"g\"; filename=\"x\"\r\n\r\n--b--\r\n";
    const Parsed q = parse(multipartRequest(direct, "b"), 0);
    ASSERT_EQ(q.request->state(), HttpRequest::complete);
    EXPECT_FALSE(q.request->hasParameter("g"));
    EXPECT_EQ(q.request->getUploadedFile("g"), nullptr);
}

TEST(HttpRequest, multipartSizeLimits)
{
    // Exactly the limit is taken, in 64 KiB reads.
    const QByteArray prefix = "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big\"\r\n\r\n";
    const QByteArray suffix = "\r\n--B--\r\n";
    const int fill = HttpRequest::MultipartLimit - prefix.size() - suffix.size();
    const QByteArray body = prefix + QByteArray(fill, 'm') + suffix;
    ASSERT_EQ(body.size(), HttpRequest::MultipartLimit);
    const Parsed p = parse(multipartRequest(body, "B"), 0);
    ASSERT_EQ(p.request->state(), HttpRequest::complete);
    ASSERT_NE(p.request->getUploadedFile("f"), nullptr);
    EXPECT_EQ(p.request->getUploadedFile("f")->size(), fill);

    // Form values count against the request budget once the body has arrived.
    const QByteArray values
        = multipartBody("B", { { "a", QByteArray(9000, 'a') }, { "b", QByteArray(9000, 'b') } });
    const Parsed v = parse(multipartRequest(values, "B"), 0);
    EXPECT_EQ(v.request->state(), HttpRequest::aborted);
    EXPECT_EQ(v.request->errorStatus(), 413);
}

TEST(HttpRequest, fileFieldsAreBoundedInNumber)
{
    // Each file field holds an open file; a body of many tiny files must not exhaust them.
    auto bodyWith = [](int files) {
        QByteArray body;
        for (int i = 0; i < files; ++i) {
            body += "--B\r\nContent-Disposition: form-data; name=\"f" + QByteArray::number(i)
                + "\"; filename=\"x\"\r\n\r\nd\r\n";
        }
        return body + "--B--\r\n";
    };
    const Parsed fits = parse(multipartRequest(bodyWith(HttpRequest::MaxUploadedFiles), "B"), 0);
    ASSERT_EQ(fits.request->state(), HttpRequest::complete);
    EXPECT_EQ(fits.request->uploadedFieldNames().size(), HttpRequest::MaxUploadedFiles);
    const Parsed over = parse(multipartRequest(bodyWith(HttpRequest::MaxUploadedFiles + 1), "B"), 0);
    EXPECT_EQ(over.request->state(), HttpRequest::aborted);
    EXPECT_EQ(over.request->errorStatus(), 413);
    EXPECT_TRUE(over.request->uploadedFieldNames().isEmpty());
}

TEST(HttpRequest, peerAndTlsFlag)
{
    HttpRequest request(1, nullptr);
    request.setPeer(QHostAddress("127.0.0.1"), 4242);
    request.setSecure(true);
    EXPECT_EQ(request.peerAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(request.peerPort(), 4242);
    EXPECT_TRUE(request.isSecure());
}
