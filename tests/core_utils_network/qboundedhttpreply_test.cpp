// The bounded HTTP client against the table of hostile servers: its memory stays bounded, each end
// is said (or is the reader's Cancel, or the request's total time), and the next request on the same
// manager is answered. Then the reader's bounds and a slow reader's back pressure on their own.

#include "qboundedhttpreply.h"
#include "qhttpanswerreader.h"

#include "hostilehttpservers.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkRequest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What the reader takes of an endless body before its Cancel.
constexpr qint64 kReadBeforeCancel = 32 * kMiB;
constexpr int kTimeoutMsec = 1500;

bool waitUntil(const std::function<bool()>& done, int msec = 60000)
{
    for (QDeadlineTimer deadline = hux_test::scaledDeadline(msec); !done();) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

enum class Ending
{
    Itself, // the answer, or its refusal
    Cancel, // the reader's abort
    TimeOut // the request's total time
};

struct Expected
{
    hostilehttp::Answer answer;
    Ending ending;
    QNetworkReply::NetworkError error;
    const char* text;
};

const Expected kExpected[] = {
    { hostilehttp::Answer::EndlessBody, Ending::Cancel, QNetworkReply::OperationCanceledError, "Operation canceled" },
    { hostilehttp::Answer::EndlessHeaders, Ending::Itself, QNetworkReply::ProtocolFailure,
        "The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::EndlessHeaderLine, Ending::Itself, QNetworkReply::ProtocolFailure,
        "The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::GzipBomb, Ending::Itself, QNetworkReply::NoError, "" },
    { hostilehttp::Answer::SlowDrip, Ending::TimeOut, QNetworkReply::OperationCanceledError, "Operation canceled" },
    { hostilehttp::Answer::SlowBody, Ending::TimeOut, QNetworkReply::OperationCanceledError, "Operation canceled" },
    { hostilehttp::Answer::CutAnswer, Ending::Itself, QNetworkReply::RemoteHostClosedError,
        "The connection ended before the answer did" },
};

class BoundedHttpHostile : public ::testing::TestWithParam<hostilehttp::Case>
{
};

} // namespace

TEST_P(BoundedHttpHostile, BoundedSaidEndedAndTheNextRequestAnswered)
{
    const Expected* row = hostilehttp::rowOf(kExpected, GetParam().answer);
    ASSERT_TRUE(row);
    const Expected& expected = *row;
    hostilehttp::Server server(
        GetParam().answer, [](const std::string& request) { return request.find("/hostile") != std::string::npos; },
        [](const std::string&) { return hostilehttp::Server::ok("application/xml", "<ok/>"); });
    ASSERT_NE(server.port(), 0);
    QBoundedNetworkAccess network;
    if (expected.ending == Ending::TimeOut)
        network.setTransferTimeout(kTimeoutMsec);
    const auto url = [&](const char* path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(path)));
    };

    hostilehttp::HeapGrowth growth;
    QElapsedTimer took;
    took.start();
    QNetworkReply* reply = network.get(QNetworkRequest(url("/hostile")));
    qint64 read = 0;
    QByteArray body;
    QObject::connect(reply, &QIODevice::readyRead, [&] {
        const QByteArray part = reply->readAll();
        read += part.size();
        if (expected.answer == hostilehttp::Answer::GzipBomb)
            body += part;
        if (expected.ending == Ending::Cancel && read >= kReadBeforeCancel)
            reply->abort();
    });
    // A heap past its bound ends the wait too.
    const auto overgrown = [&] { return growth.bytes() > 64 * kMiB; };
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished() || overgrown(); })) << "the reply never ended";
    ASSERT_FALSE(overgrown()) << "the heap grew by " << growth.bytes() / kMiB << " MiB";
    growth.stop();
    EXPECT_LT(growth.bytes(), 16 * kMiB) << "the heap grew by " << growth.bytes() / kMiB << " MiB";
    EXPECT_EQ(reply->error(), expected.error) << reply->errorString().toStdString();
    EXPECT_EQ(reply->errorString().toStdString().substr(0, std::strlen(expected.text)), expected.text)
        << reply->errorString().toStdString();
    switch (expected.ending) {
    case Ending::Cancel:
        EXPECT_GE(read, kReadBeforeCancel);
        break;
    case Ending::TimeOut:
        // The whole request's time, though a byte comes every 20 ms.
        EXPECT_GE(took.elapsed(), kTimeoutMsec * 9 / 10);
        EXPECT_LT(took.elapsed(), hux_test::scaledMsec(30000));
        break;
    case Ending::Itself:
        break;
    }
    if (expected.answer == hostilehttp::Answer::GzipBomb) {
        // Asked for unpacked and kept as it came: the packed bytes, never their 256 MiB.
        EXPECT_EQ(body.size(), static_cast<int>(hostilehttp::gzipBomb().size()));
        EXPECT_EQ(reply->rawHeader("Content-Encoding"), "gzip");
        ASSERT_FALSE(server.requests().empty());
        EXPECT_NE(server.requests().front().find("\r\nAccept-Encoding: identity\r\n"), std::string::npos);
    }
    delete reply;

    QNetworkReply* next = network.get(QNetworkRequest(url("/next")));
    ASSERT_TRUE(waitUntil([&] { return next->isFinished(); }));
    EXPECT_EQ(next->error(), QNetworkReply::NoError) << next->errorString().toStdString();
    EXPECT_EQ(next->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(next->readAll(), "<ok/>");
    delete next;
}

INSTANTIATE_TEST_SUITE_P(Servers, BoundedHttpHostile, ::testing::ValuesIn(hostilehttp::cases()),
    [](const ::testing::TestParamInfo<hostilehttp::Case>& info) { return std::string(info.param.name); });

namespace {

struct ReaderCase
{
    const char* name;
    QByteArray answer;
    QHttpAnswerReader::State state;
    int status;
    QByteArray body;
    const char* error;
};

} // namespace

// The reader alone, fed a byte at a time with a room of 3: interim answers skipped, chunks, a body
// to the connection's end, and the refusals with their reasons.
TEST(HttpAnswerReader, AnswersAByteAtATimeAndTheirRefusals)
{
    const QByteArray longLine = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(70000, '1');
    const ReaderCase cases[] = {
        { "Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", QHttpAnswerReader::State::Done, 200, "hello", "" },
        { "Chunked", "HTTP/1.1 201 Made\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
            QHttpAnswerReader::State::Done, 201, "abcde", "" },
        { "InterimSkipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx",
            QHttpAnswerReader::State::Done, 404, "x", "" },
        { "ToTheEnd", "HTTP/1.1 200 OK\r\n\r\nto the end", QHttpAnswerReader::State::Done, 200, "to the end", "" },
        { "NotHttp", "SSH-2.0-x\r\n\r\n", QHttpAnswerReader::State::Failed, 0, "", "The answer is not HTTP (" },
        { "Cut", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", QHttpAnswerReader::State::Failed, 200, "abc",
            "The connection ended before the answer did" },
        { "HeadCut", "HTTP/1.1 200 OK\r\nX: y", QHttpAnswerReader::State::Failed, 0, "",
            "The connection ended before the answer's headers did" },
        { "Nothing", "", QHttpAnswerReader::State::Failed, 0, "", "The connection ended before the answer's headers did" },
        { "EndlessChunkLine", longLine, QHttpAnswerReader::State::Failed, 200, "",
            "A line of the answer is longer than 65536 bytes" },
    };
    for (const ReaderCase& c : cases) {
        QHttpAnswerReader reader;
        QByteArray body;
        QHttpAnswerReader::State state = QHttpAnswerReader::State::NeedBytes;
        int offset = 0;
        while (state == QHttpAnswerReader::State::NeedBytes || state == QHttpAnswerReader::State::NeedRoom) {
            if (state == QHttpAnswerReader::State::NeedBytes) {
                if (offset == c.answer.size()) {
                    state = reader.end();
                    break;
                }
                reader.add(c.answer.constData() + offset++, 1);
            }
            QByteArray part;
            state = reader.read(&part, 3);
            EXPECT_LE(part.size(), 3) << c.name;
            body += part;
        }
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(reader.status(), c.status) << c.name;
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(reader.error().left(int(std::strlen(c.error))).toStdString(), c.error) << c.name;
    }
}

// A reader that takes nothing: the reply holds its read buffer's worth and the socket's, and the
// server waits in its socket, not in this process.
TEST(BoundedHttpReply, AReaderThatTakesNothingHoldsTheServerBack)
{
    BlockingHttpServer* self = nullptr;
    std::atomic<bool> gaveUp { false };
    BlockingHttpServer server([&](int fd, const std::string&) {
        const std::string chunk = "10000\r\n" + std::string(64 * 1024, 'x') + "\r\n";
        if (self->send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
            while (self->send(fd, chunk)) {
            }
        // Its send waited a second for room in vain.
        gaveUp = true;
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    QBoundedNetworkAccess network;
    QNetworkReply* reply
        = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()))));
    reply->setReadBufferSize(256 * 1024);
    ASSERT_TRUE(waitUntil([&] { return gaveUp.load(); }));
    // What the kernel's buffers take on both sides is all the server got rid of.
    EXPECT_EQ(reply->bytesAvailable(), 256 * 1024);
    EXPECT_LT(server.sent, 16 * kMiB);
    EXPECT_FALSE(reply->isFinished());
    reply->abort();
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}
