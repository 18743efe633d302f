// The recording control of one playback channel: its checks on an injected clock, the search it
// starts against the fake camera on 127.0.0.1, the ranges it plays one at a time through a recording
// RTSP stand-in into the engine's playback channel object, its reports and its system events.

#include "qonvifrecordingcontrol.h"

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakedevicemanager.h"
#include "fakelog.h"
#include "onvifengine.h"
#include "onviftesting.h"
#include "qonvifrecordingreplay.h"
#include "qonvifrecordingsearch.h"
#include "texts/qtimestamp.h"
#include "channels/qvideoplaybackchannel.h"
#include "threadcall.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QThread>

using onviftest::FakeOnvifCamera;

namespace {

// Answers one named object, as the engine's registry answers the playback channel's name.
class OneObject : public IfObjectManager
{
public:
    OneObject(const QString& name, IfUnknownObject* object)
        : m_name(name)
        , m_object(object)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        return name == m_name && m_object && m_object->queryInterface(iid, out);
    }

private:
    QString m_name;
    IfUnknownObject* m_object;
};

const qint64 kHour = 3600000;
const qint64 kT0 = QTimestamp::fromIsoString(QStringLiteral("2026-12-01T10:00:00Z"));

QOnvifPlaybackOptions range(qint64 from, qint64 to)
{
    QOnvifPlaybackOptions o;
    o.from = from;
    o.to = to;
    return o;
}

QJsonObject recording(const char* token, const char* from, const char* to)
{
    return { { "token", token }, { "source_id", "s" }, { "name", "n" }, { "description", "d" },
        { "status", "Recording" }, { "from", from }, { "to", to } };
}

class RecordingControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "curl not installed";
        ASSERT_TRUE(m_camera.start(false));
        m_camera.control({ { "action", "device" },
            { "capabilities",
                QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                    { "recording", "http://127.0.0.1:{http}/onvif/recording" },
                    { "search", "http://127.0.0.1:{http}/onvif/search" },
                    { "replay", "http://127.0.0.1:{http}/onvif/replay" } } },
            { "recordings", QJsonArray { recording("r1", "2026-12-01T10:00:00Z", "2026-12-01T11:00:00Z") } },
            { "replay_uris", QJsonObject { { "r1", "rtsp://127.0.0.1/replay/r1" } } } });
        ASSERT_TRUE(m_devices.createDetachedDevice("hux", &m_device));
        m_channelName = m_device->channelObject("videoPlayback", 2, -1);
        m_channel = QIfPtr<QVideoPlaybackChannel>(new QVideoPlaybackChannel(&m_app, m_channelName));
        m_objects.reset(new OneObject(m_channelName, static_cast<IfPlaybackChannel*>(m_channel.get())));
        m_app.setLog(&m_log);
        m_app.setCmdLine(&m_cmdLine);
        m_app.setPlugins(&m_plugins);
        m_app.setObjects(m_objects.get());
        m_channel->setRange(5, 10);
        m_channel->setRunning(true);

        m_context = new QThreadCallTarget;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QOnvifEdgeRecordingChannel record;
        record.address = "127.0.0.1";
        record.login = "admin";
        record.password = "secret";
        record.playbackChannel = 2;
        record.httpPort = m_camera.port();
        run([&] {
            m_control = new QOnvifRecordingControl(&m_app, &m_clock, m_device, record);
            m_control->setClock([this] { return m_now; });
            QObject::connect(m_control->search(), &QOnvifService::replyHandled, m_control, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_replies;
                m_changed.notify_all();
            });
        });
    }
    void TearDown() override
    {
        if (m_context) {
            run([&] {
                delete m_control;
                delete m_context;
            });
            m_thread.quit();
            m_thread.wait();
        }
        if (m_device)
            m_device->release();
    }
    template <class F> void run(F f)
    {
        m_context->call(f);
    }
    template <class T, class F> T get(F f)
    {
        T value {};
        run([&] { value = f(); });
        return value;
    }
    // Moves the control's clock on by msec (its checks run on its own thread).
    void advance(qint64 msec)
    {
        run([&] { m_clock.advance(msec); });
    }
    // Runs what the channel's notifications queued.
    void pending()
    {
        run([&] { m_clock.runPending(); });
    }
    // Waits until cond holds on the control's thread, checked after every reply.
    template <class C> bool waitUntil(C cond)
    {
        for (int round = 0; round < 200; ++round) {
            if (get<bool>(cond))
                return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            const int seen = m_replies;
            m_changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return m_replies != seen; });
        }
        return false;
    }
    int count(const char* operation) const { return m_camera.bodies(operation).size(); }
    // Capabilities known and one search done, its replay URI back.
    void searched()
    {
        advance(QOnvifRecordingControl::CheckIntervalMsec);
        ASSERT_TRUE(waitUntil([&] { return m_control->search()->hasServices(); }));
        advance(QOnvifRecordingControl::CheckIntervalMsec);
        ASSERT_TRUE(waitUntil([&] {
            return !m_control->search()->isSearching()
                && !m_control->search()->table().value("r1").replayUri.isEmpty();
        }));
    }
    QList<QDvrEvent> events(int type) const
    {
        QList<QDvrEvent> found;
        for (const QDvrEvent& e : m_log.events())
            if (e.type == type)
                found << e;
        return found;
    }

    FakeOnvifCamera m_camera;
    FakeLog m_log;
    FakeCmdLine m_cmdLine;
    RecordingRtsp m_rtsp;
    RtspPluginList m_plugins { &m_rtsp };
    FakeDeviceManager m_devices;
    IfDeviceInfo* m_device = nullptr;
    QString m_channelName;
    QIfPtr<QVideoPlaybackChannel> m_channel;
    std::unique_ptr<OneObject> m_objects;
    FakeApp m_app;
    QFakeClockScheduler m_clock;
    qint64 m_now = kT0 + 24 * kHour;
    QThread m_thread;
    QThreadCallTarget* m_context = nullptr;
    QOnvifRecordingControl* m_control = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_replies = 0;
};

} // namespace

TEST_F(RecordingControl, ChecksRunEveryMinuteAndAnIdleChannelSearchesAtTheFirstAndEverySixtiethCheck)
{
    // Made, the control reset the channel and checks nothing yet.
    EXPECT_FALSE(m_channel->isRunning());
    EXPECT_EQ(m_channel->startTime(), 0);
    advance(QOnvifRecordingControl::CheckIntervalMsec - 1);
    EXPECT_EQ(count("GetCapabilities"), 0);
    // Without the services every check asks for them and does not count.
    advance(1);
    ASSERT_TRUE(waitUntil([&] { return m_control->search()->hasServices(); }));
    EXPECT_EQ(count("GetCapabilities"), 1);
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), 0);

    advance(QOnvifRecordingControl::CheckIntervalMsec);
    ASSERT_TRUE(
        waitUntil([&] { return !m_control->search()->isSearching() && !m_control->recordings().isEmpty(); }));
    EXPECT_EQ(count("FindRecordings"), 1);
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), 1);
    EXPECT_EQ(get<QString>([&] { return m_control->recordings().value(0).token; }), "r1");

    // The next 59 checks search nothing; the 61st (count 60) does.
    advance(59 * QOnvifRecordingControl::CheckIntervalMsec);
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), 60);
    EXPECT_EQ(count("FindRecordings"), 1);
    advance(QOnvifRecordingControl::CheckIntervalMsec);
    ASSERT_TRUE(waitUntil([&] { return !m_control->search()->isSearching(); }));
    EXPECT_EQ(count("FindRecordings"), 2);

    // A requested search runs at the next check.
    run([&] { m_control->requestSearch(); });
    advance(QOnvifRecordingControl::CheckIntervalMsec);
    ASSERT_TRUE(waitUntil([&] { return !m_control->search()->isSearching(); }));
    EXPECT_EQ(count("FindRecordings"), 3);

    // A busy channel stops the check before it counts; the end of its running runs one at once.
    m_channel->setRange(kT0, kT0 + 60000);
    m_channel->setRunning(true);
    pending();
    const int checks = get<int>([&] { return m_control->checkCount(); });
    advance(QOnvifRecordingControl::CheckIntervalMsec);
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), checks);
    m_channel->setRange(0, 0);
    m_channel->setRunning(false);
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), checks);
    pending();
    EXPECT_EQ(get<int>([&] { return m_control->checkCount(); }), checks + 1);
}

TEST_F(RecordingControl, RangesPlayOneAtATimeWithTheirDownloadEventsAndReports)
{
    searched();
    const QOnvifPlaybackOptions a = range(kT0 + 60000, kT0 + 120000);
    const QOnvifPlaybackOptions b = range(kT0 + 600000, kT0 + 660000);
    run([&] {
        m_control->schedulePlayback(a);
        m_control->schedulePlayback(b);
    });
    // The first range plays at once from the recording's replay URI; its start is posted.
    ASSERT_EQ(m_rtsp.m_open.size(), 1);
    EXPECT_EQ(m_rtsp.m_calls.last().options.uri, "rtsp://127.0.0.1/replay/r1");
    EXPECT_EQ(m_rtsp.m_calls.last().options.videoPlaybackChannel, m_channelName);
    EXPECT_EQ(m_rtsp.m_calls.last().options.playbackFrom, a.from);
    ASSERT_EQ(events(3).size(), 1);
    const QDvrEvent start = events(3).value(0);
    EXPECT_EQ(start.severity, 1);
    EXPECT_EQ(start.source, 2);
    EXPECT_EQ(start.sourceType, "video");
    EXPECT_EQ(start.dvrId, "hux");
    EXPECT_EQ(start.message,
        "Downloading egde recordings for the time range: " + QOnvifPlaybackQueue::rangeText(a.from, a.to));
    EXPECT_NE(start.time1, 0);
    EXPECT_EQ(start.time2, 0);
    EXPECT_TRUE(m_log.contains("Playback for the time range: " + QOnvifPlaybackQueue::rangeText(b.from, b.to)
        + " has been scheduled"));

    // The channel holds the range at once, so that the next check leaves the replay alone.
    EXPECT_EQ(m_channel->startTime(), a.from);
    EXPECT_EQ(m_channel->endTime(), a.to);
    EXPECT_EQ(m_rtsp.m_open.size(), 1);
    EXPECT_EQ(events(3).size(), 1);

    // The session plays.
    m_channel->setRunning(true);
    m_channel->setSource("Downloading...");
    pending();
    EXPECT_EQ(m_rtsp.m_open.size(), 1);
    const auto scheduled
        = get<QList<QOnvifScheduledPlayback>>([&] { return m_control->scheduledPlaybacks(); });
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled.value(0).options.from, a.from);
    EXPECT_EQ(scheduled.value(0).options.to, a.to);
    EXPECT_EQ(scheduled.value(0).state, "Downloading...");
    EXPECT_EQ(scheduled.value(0).progress, m_channel->progress());
    EXPECT_EQ(scheduled.value(1).options.from, b.from);
    EXPECT_EQ(scheduled.value(1).state, "Waiting...");
    EXPECT_EQ(scheduled.value(1).progress, 0);
    const auto requested = get<QList<QOnvifPlaybackOptions>>([&] { return m_control->requestedPlaybacks(); });
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested.value(0).from, a.from);
    EXPECT_EQ(requested.value(0).to, a.to);
    EXPECT_EQ(requested.value(1).from, b.from);

    // The replay ends near the range's end: the next check ends it and starts the next range.
    m_channel->setRange(a.to - 1000, a.to);
    m_channel->setRunning(false);
    pending();
    ASSERT_EQ(events(3).size(), 3);
    const QDvrEvent end = events(3).value(1);
    EXPECT_EQ(end.message, start.message);
    EXPECT_EQ(end.time1, 0);
    EXPECT_NE(end.time2, 0);
    EXPECT_EQ(m_rtsp.m_open.size(), 1);
    EXPECT_EQ(m_rtsp.m_calls.last().options.playbackFrom, b.from);
    EXPECT_EQ(get<qint64>([&] { return m_control->replay()->queue().current().from; }), b.from);

    // Stopping another range changes nothing; the range being played ends, with its end event.
    run([&] { m_control->stopPlayback(b.from, b.to - 1); });
    EXPECT_EQ(m_rtsp.m_open.size(), 1);
    run([&] { m_control->stopPlayback(b.from, b.to); });
    EXPECT_TRUE(m_rtsp.m_open.isEmpty());
    ASSERT_EQ(events(3).size(), 4);
    EXPECT_EQ(events(3).value(3).time1, 0);
    EXPECT_TRUE(get<bool>([&] { return m_control->scheduledPlaybacks().isEmpty(); }));
    // A control destroyed idle posts nothing more.
    run([&] {
        delete m_control;
        m_control = nullptr;
    });
    EXPECT_EQ(events(3).size(), 4);
}

TEST_F(RecordingControl, RangesOlderThanTheRecordingsAreRejectedAndOnesPastThemSearchAgain)
{
    struct Case
    {
        const char* name;
        bool searchedFirst; // the table holds r1 (10:00 to 11:00) when the range is checked
        qint64 from, to;
        bool rejected;
    };
    const Case cases[] = {
        { "before the earliest recording", true, kT0 - 2 * kHour, kT0 - kHour, true },
        { "ending at the earliest recording", true, kT0 - kHour, kT0, true },
        { "no table, already over", false, m_now - 2 * kHour, m_now - kHour, true },
        { "no table, not over yet", false, m_now - kHour, m_now + kHour, false },
    };
    bool searchedOnce = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.searchedFirst && !searchedOnce) {
            searched();
            searchedOnce = true;
        }
        if (!c.searchedFirst) {
            // A fresh control on an empty table, its services known.
            run([&] {
                const QOnvifEdgeRecordingChannel record = m_control->channelInfo();
                delete m_control;
                m_control = new QOnvifRecordingControl(&m_app, &m_clock, m_device, record);
                m_control->setClock([this] { return m_now; });
                m_control->requestCapabilities();
            });
            ASSERT_TRUE(waitUntil([&] { return m_control->search()->hasServices(); }));
        }
        const int rejections = events(2).size();
        const int finds = count("FindRecordings");
        run([&] { m_control->schedulePlayback(range(c.from, c.to)); });
        const QString text
            = "Requested video recordings for time range: " + QOnvifPlaybackQueue::rangeText(c.from, c.to)
            + " is eariler than recordings available on camera. Playback request was rejected.";
        if (c.rejected) {
            ASSERT_EQ(events(2).size(), rejections + 1);
            const QDvrEvent e = events(2).last();
            EXPECT_EQ(e.message, text);
            EXPECT_EQ(e.severity, 1);
            EXPECT_EQ(e.source, 2);
            EXPECT_EQ(e.sourceType, "video");
            EXPECT_TRUE(m_log.contains(text));
            EXPECT_TRUE(get<bool>([&] { return m_control->replay()->queue().isEmpty(); }));
        } else {
            // No recording reaches its end: it stays queued and a search starts.
            EXPECT_EQ(events(2).size(), rejections);
            EXPECT_FALSE(get<bool>([&] { return m_control->replay()->queue().isEmpty(); }));
            EXPECT_TRUE(onviftest::waitUntil([&] { return count("FindRecordings") == finds + 1; }));
        }
        EXPECT_TRUE(m_rtsp.m_open.isEmpty());
    }
}
