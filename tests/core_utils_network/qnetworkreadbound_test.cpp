#include "qnetworkreadbound.h"

#include "blockinghttpserver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qint64 kBody = 32 * 1024 * 1024;
constexpr qint64 kBound = 256 * 1024;
// A reader much slower than the loopback: a little is taken on each turn of the loop, whatever
// arrived, so a network layer without its bound piles the rest up unread.
constexpr qint64 kTaken = 1024;

char patternAt(qint64 offset)
{
    return static_cast<char>('a' + offset % 23);
}

struct Case {
    const char* name;
    bool withBody;
};

class NetworkReadBound : public ::testing::TestWithParam<Case>
{
};

} // namespace

// A long reply read slowly: the network layer never holds more than its bound unread, whether the
// request carries a body (its start is queued) or not, and every byte arrives in order.
TEST_P(NetworkReadBound, AReplyReadSlowlyWaitsInTheKernelNotInTheProcess)
{
    BlockingHttpServer* self = nullptr;
    BlockingHttpServer server([&self](int fd, const std::string&) {
        if (!self->send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + std::to_string(kBody) + "\r\nConnection: close\r\n\r\n"))
            return;
        std::string part(64 * 1024, '\0');
        for (qint64 at = 0; at < kBody; at += static_cast<qint64>(part.size())) {
            for (size_t i = 0; i < part.size(); ++i)
                part[i] = patternAt(at + static_cast<qint64>(i));
            if (!self->send(fd, part))
                return;
        }
    });
    self = &server;
    ASSERT_NE(server.port(), 0);

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    std::unique_ptr<QNetworkReply> reply;
    if (GetParam().withBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        reply.reset(network.post(request, QByteArrayLiteral("ping")));
    } else {
        reply.reset(network.get(request));
    }
    boundReadBuffer(reply.get(), kBound);

    qint64 read = 0;
    qint64 mostUnread = 0;
    qint64 firstWrong = -1;
    const auto take = [&] {
        mostUnread = qMax(mostUnread, reply->bytesAvailable());
        const QByteArray part = reply->read(kTaken);
        for (int i = 0; i < part.size() && firstWrong < 0; ++i)
            if (part[i] != patternAt(read + i))
                firstWrong = read + i;
        read += part.size();
    };
    for (QDeadlineTimer deadline(120000); !reply->isFinished() || reply->bytesAvailable() > 0;) {
        ASSERT_FALSE(deadline.hasExpired()) << read << " of " << kBody << " bytes read";
        QCoreApplication::processEvents();
        take();
    }
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(read, kBody);
    EXPECT_EQ(firstWrong, -1);
    // A chunk past the bound may be on its way when the bound is taken.
    EXPECT_LE(mostUnread, 2 * kBound) << "the network layer held " << mostUnread << " bytes unread";
}

INSTANTIATE_TEST_SUITE_P(Requests, NetworkReadBound,
    ::testing::Values(Case { "Get", false }, Case { "PostWithABody", true }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
