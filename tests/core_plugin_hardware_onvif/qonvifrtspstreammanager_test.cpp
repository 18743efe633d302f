#include "assertcapture.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "onviftesting.h"
#include "qonvifrtspstreammanager.h"

#include <gtest/gtest.h>

namespace {

QOnvifCameraData camera()
{
    QOnvifCameraData c;
    c.address = QStringLiteral("10.0.0.5");
    c.login = QStringLiteral("admin");
    c.password = QStringLiteral("secret");
    c.httpPort = 8080;
    c.rtspPort = 8554;
    return c;
}

class StreamManagerTest : public ::testing::Test
{
protected:
    StreamManagerTest()
        : m_plugins(&m_rtsp)
    {
        m_app.setPlugins(&m_plugins);
        m_app.setCmdLine(&m_cmdLine);
    }
    RecordingRtsp m_rtsp;
    RtspPluginList m_plugins;
    FakeCmdLine m_cmdLine;
    FakeApp m_app;
};

} // namespace

TEST_F(StreamManagerTest, TheLiveConstructorFillsTheFiveSlots)
{
    QOnvifRtspStreamManager m(&m_app, nullptr, camera());
    for (int n = 0; n < 5; ++n) {
        const QRtspSessionOptions o = m.options(n);
        EXPECT_EQ(o.address, "10.0.0.5") << n;
        EXPECT_EQ(o.login, "admin") << n;
        EXPECT_EQ(o.password, "secret") << n;
        EXPECT_EQ(o.media, n == 4 ? 1 : 0) << n;
        EXPECT_EQ(o.stream, n < 3 ? n : 0) << n;
        EXPECT_EQ(m.sessionId(n), -1) << n;
    }
    QOnvifEdgeRecordingChannel r;
    r.address = QStringLiteral("10.0.0.9");
    r.rtspPort = 10554;
    QOnvifRtspStreamManager replay(&m_app, nullptr, r);
    EXPECT_EQ(replay.options(3).address, "10.0.0.9");
    EXPECT_TRUE(replay.options(0).address.isEmpty());
    replay.setStreamUri(3, QStringLiteral("rtsp://10.0.0.9/replay"), QStringLiteral("RTSP"));
    EXPECT_EQ(replay.options(3).port, 10554);
}

TEST_F(StreamManagerTest, TransportsAndPortsFollowTheUri)
{
    struct Case
    {
        const char* uri;
        const char* transport;
        int wantTransport;
        int wantPort;
    };
    // One manager through the table: explicit ports are remembered per kind (HTTP or not).
    const Case cases[] = {
        { "rtsp://10.0.0.5/s1", "UDP", 0, 8554 },
        { "rtsp://10.0.0.5/s1", "", 0, 8554 },
        { "rtsp://10.0.0.5/s1", "Multicast", 2, 8554 },
        { "rtsp://10.0.0.5/s1", "TCP", 1, 8554 },
        { "rtsp://10.0.0.5/s1", "RTSP", 1, 8554 },
        { "rtsp://10.0.0.5/s1", "tcp", 0, 8554 },
        { "http://10.0.0.5/s1", "RTSP", 3, 8080 },
        { "rtsp://10.0.0.5:9554/s1", "TCP", 1, 9554 },
        { "rtsp://10.0.0.5/s2", "TCP", 1, 9554 },
        { "http://10.0.0.5/s3", "UDP", 3, 8080 },
        { "rtsp://10.0.0.5/s3", "HTTP", 3, 8080 },
        { "http://10.0.0.5:81/s3", "", 3, 81 },
        { "rtsp://10.0.0.5/s3", "HTTP", 3, 81 },
        { "rtsp://10.0.0.5/s1", "UDP", 0, 9554 },
    };
    QOnvifRtspStreamManager m(&m_app, nullptr, camera());
    for (const Case& c : cases) {
        m.setStreamUri(1, QString::fromLatin1(c.uri), QString::fromLatin1(c.transport));
        EXPECT_EQ(m.options(1).uri, c.uri);
        EXPECT_EQ(m.options(1).transport, c.wantTransport) << c.uri << " " << c.transport;
        EXPECT_EQ(m.options(1).port, c.wantPort) << c.uri << " " << c.transport;
    }
}

TEST_F(StreamManagerTest, StartingAgainClosesTheRunningSessionFirst)
{
    QOnvifRtspStreamManager m(&m_app, nullptr, camera());
    EXPECT_FALSE(m.startStream(0)); // no URI yet
    EXPECT_TRUE(m_rtsp.m_calls.isEmpty());
    m.setStreamUri(0, QStringLiteral("rtsp://10.0.0.5/s1"), QStringLiteral("TCP"));
    m.setVideoChannel(0, QStringLiteral("video.hux.2"), 2);
    m.setAudioChannel(0, QStringLiteral("audio.hux.1"), 1);
    ASSERT_TRUE(m.startStream(0));
    ASSERT_TRUE(m.startStream(0));
    ASSERT_EQ(m_rtsp.m_calls.size(), 3);
    EXPECT_TRUE(m_rtsp.m_calls[0].create);
    EXPECT_FALSE(m_rtsp.m_calls[1].create);
    EXPECT_EQ(m_rtsp.m_calls[1].id, m_rtsp.m_calls[0].id);
    EXPECT_TRUE(m_rtsp.m_calls[2].create);
    const QRtspSessionOptions o = m_rtsp.m_calls[2].options;
    EXPECT_EQ(o.dstVideoChannel, "video.hux.2");
    EXPECT_EQ(o.videoDeviceChannel, 2);
    EXPECT_EQ(o.dstAudioChannel, "audio.hux.1");
    EXPECT_EQ(o.audioDeviceChannel, 1);
    EXPECT_EQ(o.media, 2);
    EXPECT_TRUE(o.properties.isEmpty());
    EXPECT_TRUE(m.isStreamStarted(0));

    // An empty URI leaves the running session alone.
    m.setStreamUri(0, QString(), QStringLiteral("TCP"));
    EXPECT_FALSE(m.startStream(0));
    EXPECT_EQ(m_rtsp.m_open.size(), 1);

    m.setAudioChannel(0, QString(), 4);
    EXPECT_EQ(m.options(0).media, 0);
    EXPECT_EQ(m.options(0).audioDeviceChannel, -1);

    m.m_debugTrace = true;
    m.setStreamUri(1, QStringLiteral("rtsp://10.0.0.5/s2"), QStringLiteral("UDP"));
    ASSERT_TRUE(m.startStream(1));
    EXPECT_EQ(m_rtsp.m_calls.last().options.properties.value("DEBUG.TRACE"), "1");
    EXPECT_EQ(m_rtsp.m_calls.last().options.properties.value("RTSP.VERBOSITY_LEVEL"), "2");
    m.m_debugTrace = false;
    ASSERT_TRUE(m.startStream(1));
    EXPECT_TRUE(m_rtsp.m_calls.last().options.properties.isEmpty());

    // A refused session still counts as started by the manager; it has no id to close.
    m_rtsp.m_refuse = true;
    m.setStreamUri(2, QStringLiteral("rtsp://10.0.0.5/s3"), QStringLiteral("UDP"));
    EXPECT_TRUE(m.startStream(2));
    EXPECT_FALSE(m.isStreamStarted(2));
    m_rtsp.m_refuse = false;

    m.stopAll();
    EXPECT_TRUE(m_rtsp.m_open.isEmpty());
    EXPECT_FALSE(m.isStreamStarted(0));
}

TEST_F(StreamManagerTest, TheDestructorClosesEverySession)
{
    {
        QOnvifRtspStreamManager m(&m_app, nullptr, camera());
        for (int n = 0; n < 5; ++n) {
            m.setStreamUri(n, QStringLiteral("rtsp://10.0.0.5/s"), QStringLiteral("TCP"));
            ASSERT_TRUE(m.startStream(n));
        }
        EXPECT_EQ(m_rtsp.m_open.size(), 5);
    }
    EXPECT_TRUE(m_rtsp.m_open.isEmpty());
}

TEST_F(StreamManagerTest, ReplayCarriesTheOnvifHeadersAndCoreOptions)
{
    struct Case
    {
        bool rateControl, intraOnly, immediate;
        const char* play;
    };
    const Case cases[] = {
        { true, false, false, "Require: onvif-replay" },
        { false, true, false, "Require: onvif-replay\r\nRate-control: no\r\nFrames: intra" },
        { false, true, true, "Require: onvif-replay\r\nRate-control: no\r\nFrames: intra\r\nImmediate: yes" },
        { true, false, true, "Require: onvif-replay\r\nImmediate: yes" },
    };
    m_cmdLine.set(QStringLiteral("edgeRecording.sessionTimeout"), QStringLiteral("30"));
    QOnvifRtspStreamManager m(&m_app, nullptr, camera());
    m.setPlaybackChannel(QStringLiteral("playback.hux.0"));
    m.setStreamUri(3, QStringLiteral("rtsp://10.0.0.5/replay"), QStringLiteral("RTSP"));
    for (const Case& c : cases) {
        QOnvifPlaybackOptions p;
        p.from = 1000;
        p.to = 2000;
        p.reversePlayback = true;
        p.rateControl = c.rateControl;
        p.intraOnly = c.intraOnly;
        p.immediate = c.immediate;
        ASSERT_TRUE(m.startPlayback(p));
        const QRtspSessionOptions o = m_rtsp.m_calls.last().options;
        EXPECT_EQ(o.properties.value("RTSP_PLAY.EXTRA_HEADERS"), c.play);
        EXPECT_EQ(o.properties.value("RTSP_SETUP.EXTRA_HEADERS"), "Require: onvif-replay");
        EXPECT_EQ(o.properties.value("RTSP.RTP.USE_TIMESTAMPS"), "1");
        EXPECT_EQ(o.properties.value("OPTIONS.CHECK_VISIBILITY"), "0");
        EXPECT_EQ(o.properties.value("SESSION_TIMEOUT"), "30");
        EXPECT_EQ(o.properties.value("RTSP.KEEP_ALIVE_INTERVAL"), "-1");
        EXPECT_EQ(o.properties.value("RTSP.KEEP_ALIVE_COMMAND"), "-1");
        EXPECT_EQ(o.playbackFrom, 1000);
        EXPECT_EQ(o.playbackTo, 2000);
        EXPECT_TRUE(o.playbackReverse);
        EXPECT_EQ(o.videoPlaybackChannel, "playback.hux.0");
        EXPECT_EQ(m_rtsp.m_open.size(), 1);
    }
    EXPECT_TRUE(m.isStreamStarted(3));
    m.stopPlayback();
    EXPECT_FALSE(m.isStreamStarted(3));
}

TEST_F(StreamManagerTest, BadIndicesAndAMissingPluginAreRefused)
{
    QAssertCapture asserts;
    QOnvifRtspStreamManager m(&m_app, nullptr, camera());
    EXPECT_FALSE(m.startStream(5));
    EXPECT_FALSE(m.startStream(-1));
    m.setStreamUri(7, QStringLiteral("rtsp://x/"), QString());
    EXPECT_FALSE(m.isStreamStarted(9));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(isStreamValid(stream))")));

    FakeApp bare;
    QOnvifRtspStreamManager none(&bare, nullptr, camera());
    EXPECT_FALSE(none.hasRtspManager());
    none.setStreamUri(0, QStringLiteral("rtsp://10.0.0.5/s1"), QStringLiteral("TCP"));
    EXPECT_FALSE(none.startStream(0));
    EXPECT_TRUE(asserts.texts().join('\n').contains("Q_VERIFY(plugins && plugins->object"));
}
