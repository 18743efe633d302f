#include "fakelog.h"
#include "qrtspsession.h"
#include "qrtspsessionlive555.h"
#include "qrtsptaskscheduler.h"
#include "usageenvironment.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Connection
{
    QRtspTaskScheduler scheduler;
    rtsp::UsageEnvironment env { scheduler };
    QHash<QString, int> mimes = QRtspSession::mimeMap(2);
    FakeLog log;
    QRtspSessionLive555 live { 10, &scheduler, &env, nullptr, &mimes, &log };
};

} // namespace

TEST(QRtspSessionLive555Test, BuildsTheRequestUrl)
{
    const struct
    {
        const char* address;
        int port;
        const char* uri;
        const char* url;
    } cases[] = {
        { "10.0.0.5", 8554, "/live/ch0", "rtsp://10.0.0.5:8554/live/ch0" },
        { "cam", 554, "rtsp://other:1/x", "rtsp://other:1/x" },
        { "cam", 554, "http://other/x", "http://other/x" },
        { "cam", 554, "RTSP://other/x", "rtsp://cam:554RTSP://other/x" },
    };
    for (const auto& c : cases) {
        Connection c1;
        QRtspSessionOptions o;
        o.address = QString::fromLatin1(c.address);
        o.port = c.port;
        o.uri = QString::fromLatin1(c.uri);
        c1.live.configure(o);
        EXPECT_EQ(c1.live.url(), QByteArray(c.url));
    }
}

TEST(QRtspSessionLive555Test, ReadsItsSettingsFromTheProperties)
{
    Connection c;
    QRtspSessionOptions o;
    o.properties.insert(QStringLiteral("RTSP.KEEP_ALIVE_INTERVAL"), QStringLiteral("0"));
    o.properties.insert(QStringLiteral("RTSP.KEEP_ALIVE_COMMAND"), QStringLiteral("junk"));
    o.properties.insert(QStringLiteral("SESSION_TIMEOUT"), QStringLiteral("3"));
    o.properties.insert(QStringLiteral("RTSP.RTP.SINK_BUFFER_VIDEO"), QStringLiteral("2000000000"));
    o.properties.insert(QStringLiteral("RTSP.RTP.SINK_BUFFER_AUDIO"), QStringLiteral("-5"));
    o.playbackFrom = 1700000000123;
    o.playbackTo = 1700000060000;
    o.playbackReverse = true;
    c.live.configure(o);
    EXPECT_EQ(c.live.keepAliveInterval(), 0);
    EXPECT_EQ(c.live.keepAliveCommand(), 0) << "a value that is not a number reads as 0";
    EXPECT_EQ(c.live.sessionTimeout(), 3);
    EXPECT_EQ(c.live.videoSinkBuffer(), 16 * 1024 * 1024);
    EXPECT_EQ(c.live.audioSinkBuffer(), 1);
    EXPECT_EQ(c.live.replayStart(), QByteArray("20231114T221320.123Z"));
    EXPECT_EQ(c.live.replayEnd(), QByteArray("20231114T221420.000Z"));
    EXPECT_EQ(c.live.scale(), -1.0);

    Connection d;
    d.live.configure(QRtspSessionOptions());
    EXPECT_EQ(d.live.keepAliveInterval(), -1);
    EXPECT_EQ(d.live.keepAliveCommand(), -1);
    EXPECT_EQ(d.live.sessionTimeout(), 20);
    EXPECT_EQ(d.live.videoSinkBuffer(), 500000);
    EXPECT_EQ(d.live.audioSinkBuffer(), 5000);
    EXPECT_TRUE(d.live.replayStart().isEmpty());
    EXPECT_EQ(d.live.scale(), 1.0);
}

TEST(QRtspSessionLive555Test, ExtraHeaderLinesAreValidatedOneByOne)
{
    const struct
    {
        const char* setting;
        const char* headers;
        int rejected;
    } cases[] = {
        { "", "", 0 },
        { "X-One: 1", "X-One: 1\r\n", 0 },
        { "X-One: 1\r\nX-Two: 2\n", "X-One: 1\r\nX-Two: 2\r\n", 0 },
        { "X-One: 1\rInjected: yes", "", 1 },
        { "no colon here\nX-Ok: y", "X-Ok: y\r\n", 1 },
        { "Bad Name: v", "", 1 },
    };
    for (const auto& c : cases) {
        QStringList rejected;
        EXPECT_EQ(QRtspSessionLive555::validatedExtraHeaders(QString::fromLatin1(c.setting), &rejected),
            QByteArray(c.headers))
            << c.setting;
        EXPECT_EQ(rejected.size(), c.rejected) << c.setting;
    }
    // The whole text, line ends included, stays within 255 characters.
    const QString line = QStringLiteral("X-Long: ") + QString(100, QLatin1Char('v'));
    QStringList rejected;
    const QByteArray text = QRtspSessionLive555::validatedExtraHeaders(
        line + QLatin1Char('\n') + line + QLatin1Char('\n') + line, &rejected);
    EXPECT_EQ(text.count("\r\n"), 2);
    EXPECT_LE(text.size(), 255);
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_TRUE(rtsp::RtspClient::isValidExtraHeaders(text));
    EXPECT_FALSE(rtsp::RtspClient::isValidExtraHeaders("X: 1\nY: 2"));
}

TEST(QRtspSessionLive555Test, ErrorTexts)
{
    EXPECT_EQ(QRtspSessionLive555::errorText(404, QString()), QStringLiteral("RTSP error 404"));
    EXPECT_EQ(QRtspSessionLive555::errorText(404, QStringLiteral("Not Found")), QStringLiteral("Not Found"));
    const QString refused = QRtspSessionLive555::errorText(-ECONNREFUSED, QStringLiteral("connect() failed"));
    EXPECT_TRUE(refused.endsWith(QStringLiteral("\r\nconnect() failed")));
    EXPECT_GT(refused.size(), int(sizeof("\r\nconnect() failed")));
}

TEST(QRtspSessionLive555Test, ConnectionWithNothingChosenGoesInactiveAfterTheTimeout)
{
    Connection c;
    qint64 now = 5000;
    c.live.setClock([&now] { return now; });
    QRtspSessionOptions o;
    o.address = QStringLiteral("127.0.0.1");
    o.port = 1; // nobody listens
    o.properties.insert(QStringLiteral("SESSION_TIMEOUT"), QStringLiteral("2"));
    c.live.configure(o);
    ASSERT_TRUE(c.live.open(11, 12, false, false, -1, -1));
    EXPECT_FALSE(c.live.open(11, 12, false, false, -1, -1)) << "opened once only";
    EXPECT_TRUE(c.live.isActive());
    // The refused connection is seen by the next check once the loop has run.
    for (int i = 0; i < 5; ++i)
        c.scheduler.SingleStep(1000);
    EXPECT_FALSE(c.live.isActive());
}

TEST(QRtspSessionMimeMapTest, MediaOptionSelectsTheRows)
{
    const QHash<QString, int> both = QRtspSession::mimeMap(2);
    EXPECT_EQ(both.value(QStringLiteral("audio/24kadpcm")), -6);
    EXPECT_EQ(both.value(QStringLiteral("audio/G726-24")), -6);
    EXPECT_EQ(both.value(QStringLiteral("audio/32kadpcm")), -5);
    EXPECT_EQ(both.value(QStringLiteral("video/H265")), 8);
    EXPECT_EQ(both.value(QStringLiteral("video/JPEG")), 2);
    EXPECT_EQ(both.value(QStringLiteral("audio/PCMU")), -3);
    EXPECT_EQ(both.value(QStringLiteral("video/jpeg")), 0) << "the lookup is exact";
    EXPECT_EQ(both.size(), 34);
    const QHash<QString, int> video = QRtspSession::mimeMap(0);
    for (auto it = video.cbegin(); it != video.cend(); ++it)
        EXPECT_GT(it.value(), 0) << qPrintable(it.key());
    EXPECT_EQ(QRtspSession::mimeMap(0).size(), 16);
    EXPECT_EQ(QRtspSession::mimeMap(1).size(), 18);
    EXPECT_TRUE(QRtspSession::mimeMap(3).isEmpty());
    EXPECT_TRUE(QRtspSession::mimeMap(-1).isEmpty());
}

TEST(QRtspSessionStatusTest, StatusTextIsPrefixedAndCut)
{
    EXPECT_EQ(QRtspSession::streamStatusText(0, QStringLiteral("Hi")), QStringLiteral("Stream1 : Hi"));
    const QString text(130, QLatin1Char('x'));
    const QString status = QRtspSession::streamStatusText(0, text);
    EXPECT_EQ(status, QStringLiteral("Stream1 : ") + QString(110, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(status.size(), 123);
    // A character of two UTF-16 units across the cut goes whole: no half of it is shown.
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(
        QRtspSession::streamStatusText(0, QString(109, QLatin1Char('x')) + pair + QStringLiteral("tail")),
        QStringLiteral("Stream1 : ") + QString(109, QLatin1Char('x')) + QStringLiteral("..."));
}
