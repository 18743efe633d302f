// The replay of an edge recording through the stream manager's replay slot, the real "NetworkRtsp"
// plugin and the fake camera's RTSP replay mount on 127.0.0.1: the ONVIF replay headers reach the
// camera on SETUP and PLAY, and the played frames reach the playback channel object.

#include "onvifengine.h"
#include "qonvifrecordingreplay.h"
#include "qonvifrtspstreammanager.h"
#include "fakeplaybackchannel.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>

using onviftest::Engine;
using onviftest::FakeOnvifCamera;
using onviftest::waitUntil;

namespace {

// The requests of one method the camera's RTSP server saw.
QList<QJsonObject> rtspRequests(const FakeOnvifCamera& camera, const QString& method)
{
    QList<QJsonObject> found;
    for (const QJsonValue& v : camera.control({ { "action", "rtsp" } }).value("rtsp").toArray())
        if (v.toObject().value("method").toString() == method)
            found << v.toObject();
    return found;
}

} // namespace

TEST(OnvifReplayRoad, TheReplayHeadersReachTheCameraAndFramesThePlaybackChannel)
{
    if (!onviftest::haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server or curl is missing";
    FakeOnvifCamera camera;
    ASSERT_TRUE(camera.start(true));
    Engine engine;
    ASSERT_TRUE(engine.start());

    const QString channelName = QStringLiteral("videoPlayback.edge.test0");
    const QIfPtr<FakePlaybackService> channel = FakePlaybackService::create();
    ASSERT_TRUE(engine.app()->objects()->registerObject(channelName, static_cast<IfPlaybackChannel*>(channel.get())));

    QOnvifEdgeRecordingChannel record;
    record.address = QStringLiteral("127.0.0.1");
    record.login = QStringLiteral("admin");
    record.password = QStringLiteral("secret");
    record.playbackChannel = 0;
    record.httpPort = camera.port();
    record.rtspPort = camera.rtspPort();
    std::unique_ptr<QOnvifRtspStreamManager> manager;
    engine.run([&] {
        manager.reset(new QOnvifRtspStreamManager(engine.app(), engine.scheduler(), record));
        manager->setPlaybackChannel(channelName);
        manager->setStreamUri(QOnvifRtspStreamManager::ReplayStream,
            QStringLiteral("rtsp://127.0.0.1:%1/replay").arg(camera.rtspPort()), QStringLiteral("RTSP"));
    });

    const qint64 from = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 to = from + 600000;
    struct Case
    {
        bool rateControl, intraOnly, immediate;
        const char* rateHeader; // nullptr: the header is not sent
        const char* framesHeader;
        const char* immediateHeader;
    };
    const QList<Case> cases {
        { true, false, false, nullptr, nullptr, nullptr },
        { false, true, true, "no", "intra", "yes" },
        { true, true, false, nullptr, "intra", nullptr },
    };
    int plays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(plays);
        QOnvifPlaybackOptions options;
        options.from = from;
        options.to = to;
        options.rateControl = c.rateControl;
        options.intraOnly = c.intraOnly;
        options.immediate = c.immediate;
        ASSERT_TRUE(engine.get<bool>([&] { return manager->startPlayback(options); }));
        ++plays;
        ASSERT_TRUE(waitUntil([&] { return rtspRequests(camera, "PLAY").size() == plays; }));
        const QJsonObject setup = rtspRequests(camera, "SETUP").value(plays - 1);
        EXPECT_EQ(setup.value("path").toString(), "/replay/stream=0");
        EXPECT_EQ(setup.value("require").toString(), "onvif-replay");
        const QJsonObject play = rtspRequests(camera, "PLAY").value(plays - 1);
        EXPECT_EQ(play.value("require").toString(), "onvif-replay");
        const auto header = [&](const char* key, const char* expected) {
            if (expected)
                EXPECT_EQ(play.value(key).toString(), expected) << key;
            else
                EXPECT_TRUE(play.value(key).isNull()) << key;
        };
        header("rate_control", c.rateHeader);
        header("frames", c.framesHeader);
        header("immediate", c.immediateHeader);
        EXPECT_EQ(play.value("range").toString(), "clock=20260101T100000.000Z-20260101T101000.000Z");
        EXPECT_TRUE(engine.get<bool>([&] { return manager->isStreamStarted(QOnvifRtspStreamManager::ReplayStream); }));
        // A second of pictures reaches the playback channel object.
        const int sent = channel->framesSent();
        EXPECT_TRUE(waitUntil([&] { return channel->framesSent() >= sent + 25; })) << channel->framesSent();
        engine.run([&] { manager->stopPlayback(); });
        EXPECT_FALSE(engine.get<bool>([&] { return manager->isStreamStarted(QOnvifRtspStreamManager::ReplayStream); }));
    }
    engine.run([&] { manager.reset(); });
}

TEST(OnvifReplayRoad, RangesArePlayedOneAtATimeAndStopped)
{
    if (!onviftest::haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server or curl is missing";
    FakeOnvifCamera camera;
    ASSERT_TRUE(camera.start(true));
    Engine engine;
    ASSERT_TRUE(engine.start());
    const QString channelName = QStringLiteral("videoPlayback.edge.test1");
    const QIfPtr<FakePlaybackService> channel = FakePlaybackService::create();
    channel->setRange(5, 10);
    ASSERT_TRUE(engine.app()->objects()->registerObject(channelName, static_cast<IfPlaybackChannel*>(channel.get())));

    QOnvifEdgeRecordingChannel record;
    record.address = QStringLiteral("127.0.0.1");
    record.httpPort = camera.port();
    record.rtspPort = camera.rtspPort();
    const qint64 hour = 3600000;
    const qint64 t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    QOnvifRecording recording;
    recording.token = QStringLiteral("rec1");
    recording.earliestRecording = t0;
    recording.latestRecording = t0 + hour;
    recording.replayUri = QStringLiteral("rtsp://127.0.0.1:%1/replay").arg(camera.rtspPort());
    QHash<QString, QOnvifRecording> table { { recording.token, recording } };
    const auto range = [](qint64 from, qint64 to) {
        QOnvifPlaybackOptions o = QOnvifPlaybackQueue::idle();
        o.from = from;
        o.to = to;
        return o;
    };
    const auto playedRange = [&](int n) {
        return rtspRequests(camera, "PLAY").value(n).value("range").toString();
    };

    std::unique_ptr<QOnvifRecordingReplay> replay;
    engine.run([&] { replay.reset(new QOnvifRecordingReplay(engine.app(), engine.scheduler(), record, channelName)); });
    // Made, it resets the channel.
    EXPECT_EQ(channel->currentTime(), 0);
    EXPECT_TRUE(engine.get<bool>([&] { return replay->startNextPlayback(table); })); // nothing waits

    QStringList log;
    engine.run([&] {
        replay->queue().schedule(range(t0 + 60000, t0 + 120000), &log);
        replay->queue().schedule(range(t0 + 600000, t0 + 660000), &log);
        replay->queue().schedule(range(t0 + 900000, t0 + 960000), &log);
        // One past the recording's end is never chosen.
        replay->queue().schedule(range(t0 + hour - 60000, t0 + hour + 60000), &log);
    });
    ASSERT_TRUE(engine.get<bool>([&] { return replay->startNextPlayback(table); }));
    ASSERT_TRUE(waitUntil([&] { return rtspRequests(camera, "PLAY").size() == 1; }));
    EXPECT_EQ(playedRange(0), "clock=20260101T100100.000Z-20260101T100200.000Z");
    EXPECT_EQ(engine.get<qint64>([&] { return replay->queue().current().from; }), t0 + 60000);
    EXPECT_EQ(engine.get<int>([&] { return replay->queue().waiting().size(); }), 3);
    const int sent = channel->framesSent();
    EXPECT_TRUE(waitUntil([&] { return channel->framesSent() >= sent + 10; }));

    // Another range changes nothing; the exact waiting one leaves the queue and the replay goes on.
    EXPECT_FALSE(engine.get<bool>([&] { return replay->stopPlayback(t0 + 600000, t0 + 650000); }));
    EXPECT_FALSE(engine.get<bool>([&] { return replay->stopPlayback(t0 + 600000, t0 + 660000); }));
    EXPECT_EQ(engine.get<int>([&] { return replay->queue().waiting().size(); }), 2);
    EXPECT_TRUE(engine.get<bool>([&] { return replay->isPlaying(); }));

    // The range being played ends the replay and frees the channel; the next range plays.
    EXPECT_TRUE(engine.get<bool>([&] { return replay->stopPlayback(t0 + 60000, t0 + 120000); }));
    EXPECT_FALSE(engine.get<bool>([&] { return replay->isPlaying(); }));
    EXPECT_EQ(engine.get<qint64>([&] { return replay->queue().current().from; }), 0);
    ASSERT_TRUE(engine.get<bool>([&] { return replay->startNextPlayback(table); }));
    ASSERT_TRUE(waitUntil([&] { return rtspRequests(camera, "PLAY").size() == 2; }));
    EXPECT_EQ(playedRange(1), "clock=20260101T101500.000Z-20260101T101600.000Z");

    // The last range reaches past every recording: it stays queued, nothing new is played.
    const QOnvifPlaybackOptions ended = engine.get<QOnvifPlaybackOptions>([&] { return replay->stopCurrentPlayback(); });
    EXPECT_EQ(ended.from, t0 + 900000);
    EXPECT_FALSE(engine.get<bool>([&] { return replay->startNextPlayback(table); }));
    EXPECT_EQ(engine.get<int>([&] { return replay->queue().waiting().size(); }), 1);
    EXPECT_FALSE(engine.get<bool>([&] { return replay->isPlaying(); }));
    // A longer recording found by a later search plays it.
    table[recording.token].latestRecording = t0 + 2 * hour;
    EXPECT_TRUE(engine.get<bool>([&] { return replay->startNextPlayback(table); }));
    ASSERT_TRUE(waitUntil([&] { return rtspRequests(camera, "PLAY").size() == 3; }));
    EXPECT_EQ(playedRange(2), "clock=20260101T105900.000Z-20260101T110100.000Z");
    EXPECT_TRUE(engine.get<bool>([&] { return replay->queue().isEmpty(); }));
    engine.run([&] { replay.reset(); });
    EXPECT_EQ(rtspRequests(camera, "PLAY").size(), 3);
}
