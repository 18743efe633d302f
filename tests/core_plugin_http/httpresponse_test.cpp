#include "httpresponse.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakelog.h"

#include <QtCore/QBuffer>

#include <gtest/gtest.h>

namespace {

struct Writes
{
    QList<QPair<QByteArray, bool>> parts;
};

} // namespace

struct FramingCase
{
    const char* name;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool streamMode;
    QList<QPair<QByteArray, bool>> parts; // data, lastPart
    QByteArray expected;
    bool closes; // the device was closed (no length: the end of the connection ends the body)
};

class HttpResponseFraming : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(HttpResponseFraming, writesExactBytes)
{
    const FramingCase& c = GetParam();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HttpResponse response(3, nullptr, &buffer);
    for (const auto& h : c.headers)
        response.setHeader(h.first, h.second);
    response.setStreamMode(c.streamMode);
    for (const auto& part : c.parts)
        EXPECT_TRUE(response.write(part.first, part.second));
    EXPECT_TRUE(response.hasSentLastPart());
    EXPECT_EQ(buffer.data(), c.expected);
    EXPECT_EQ(!buffer.isOpen(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpResponseFraming,
    ::testing::Values(FramingCase { "singleLastPartGetsLength", {}, false, { { "hello", true } },
                          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false },
        FramingCase { "emptyResponse", {}, false, { { "", true } },
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false },
        FramingCase { "chunked", {}, false,
            { { "abc", false }, { "", false }, { "0123456789abcdefg", false }, { "z", true } },
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
            "chunked\r\n\r\n3\r\nabc\r\n11\r\n0123456789abcdefg\r\n1\r\nz\r\n0\r\n\r\n",
            false },
        FramingCase { "chunkedEmptyLast", {}, false, { { "ab", false }, { "", true } },
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", false },
        FramingCase { "streamModeRaw", { { "Content-Type", "multipart/x-mixed-replace; boundary=b" } }, true,
            { { "\r\n", false }, { "part", false }, { "", true } },
            "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n\r\npart", true },
        FramingCase { "connectionClose", { { "Connection", "close" } }, false,
            { { "x", false }, { "y", true } }, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nxy", true },
        FramingCase { "givenLength", { { "Content-Length", "4" } }, false,
            { { "ab", false }, { "cd", true } }, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", false },
        FramingCase { "sortedHeaders",
            { { "Content-Type", "text/plain" }, { "Content-Length", "1" }, { "A", "1" } }, false,
            { { "x", true } },
            "HTTP/1.1 200 OK\r\nA: 1\r\nContent-Length: 1\r\nContent-Type: text/plain\r\n\r\nx", false }),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(HttpResponse, statusIsLoggedAndReplacedHeaders)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HttpResponse response(12, &app, &buffer);
    response.setStatus(404, "Not found");
    response.setHeader("Content-Type", "a");
    response.setHeader("Content-Type", "b");
    response.write(QByteArray(), true);
    EXPECT_EQ(buffer.data(), "HTTP/1.1 404 Not found\r\nContent-Length: 0\r\nContent-Type: b\r\n\r\n");
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines().first().text, "HTTP/1.1 404 Not found");
    EXPECT_EQ(log.lines().first().source, "Http12 res");
}

TEST(HttpResponse, wrongOrderIsAFailedCheckWithoutEffect)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HttpResponse response(1, nullptr, &buffer);
    response.write("x", true);
    const QByteArray sent = buffer.data();
    QAssertCapture capture;
    response.setHeader("Late", "1");
    EXPECT_FALSE(response.write("more", true));
    EXPECT_FALSE(response.writeHeaders());
    EXPECT_EQ(capture.count(), 3);
    EXPECT_EQ(buffer.data(), sent);
}

TEST(HttpResponse, refusedWriteIsReportedAndLogged)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QBuffer buffer; // never opened: refuses every write
    HttpResponse response(2, &app, &buffer);
    EXPECT_FALSE(response.write("data", true));
    EXPECT_TRUE(response.hasSentLastPart());
    EXPECT_TRUE(log.contains("writeToSocket error !"));

    HttpResponse orphan(3, nullptr, nullptr);
    EXPECT_FALSE(orphan.write("data", false));
    EXPECT_EQ(orphan.bytesToWrite(), 0);
}
