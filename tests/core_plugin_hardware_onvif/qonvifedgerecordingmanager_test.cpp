// The edge-recording manager in a running engine with the ONVIF plugin: its seven commands on
// "object.onvif.edgeRecording..hux" with their access checks, the local device's declarations, the
// settings it keeps across a restart, and a replay from the fake camera on 127.0.0.1 into the
// engine's own playback channel object.

#include "onvifengine.h"

#include "dvrevents/qdvreventsmessages.h"
#include "fakearchivestorage.h"
#include "fakeframe.h"
#include "fakeuser.h"
#include "ifapplog.h"
#include "smallvolume.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifplaybackchannel.h"
#include "interfaces/ifplaybackchannelservice.h"
#include "channels/qchannelinfo.h"
#include "qonvifedgerecordingmanager.h"
#include "qonvifedgerecordingstore.h"
#include "qonvifrecordingcontrol.h"
#include "qonvifrecordingsearch.h"
#include "texts/qtimestamp.h"

#include <QtCore/QBitArray>
#include <QtCore/QSettings>

#include <cerrno>
#include <cstring>

using onviftest::Engine;
using onviftest::FakeOnvifCamera;
using onviftest::waitUntil;

namespace {

const QString kObject = QStringLiteral("object.onvif.edgeRecording..hux");

// The system events of video channels the engine log posts (the engine posts its own too).
class EventCapture : public IfAppLogEventObserver
{
public:
    void receiveEvent(const QDvrEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
    }
    QList<QDvrEvent> events(int type) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QDvrEvent> found;
        for (const QDvrEvent& e : m_events)
            if (e.type == type && e.sourceType == QLatin1String("video"))
                found << e;
        return found;
    }

private:
    mutable std::mutex m_mutex;
    QList<QDvrEvent> m_events;
};

QOnvifEdgeRecordingChannel channel(int playback, int httpPort = 80, int rtspPort = 554)
{
    QOnvifEdgeRecordingChannel c;
    c.address = QStringLiteral("127.0.0.1");
    c.login = QStringLiteral("admin");
    c.password = QStringLiteral("secret");
    c.playbackChannel = playback;
    c.httpPort = httpPort;
    c.rtspPort = rtspPort;
    return c;
}

QOnvifPlaybackOptions range(qint64 from, qint64 to)
{
    QOnvifPlaybackOptions o;
    o.from = from;
    o.to = to;
    return o;
}

class EdgeRecordings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onviftest::haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server or curl is missing";
        ASSERT_TRUE(m_root.isValid());
        startEngine();
        m_admin->allowAccess("hux");
        m_admin->setAdmin("hux");
        m_operator->allowAccess("hux");
        m_operator->grant("hux", "EdgeRecording");
        m_plain->allowAccess("hux");
    }
    void TearDown() override { stopEngine(); }
    void startEngine()
    {
        m_engine.reset(new Engine);
        ASSERT_TRUE(m_engine->start(4, true, m_root.path()));
        m_engine->app()->log()->setEventObserver(&m_events);
        IfDeviceInfo* device = nullptr;
        ASSERT_TRUE(m_engine->app()->devices()->device("hux", &device) && device);
        m_device = QIfPtr<IfDeviceInfo>::adopt(device);
    }
    void stopEngine()
    {
        if (!m_engine)
            return;
        m_engine->app()->log()->setEventObserver(nullptr);
        m_device.reset();
        m_engine->stop();
        m_engine.reset();
    }
    QOnvifEdgeRecordingManager* manager() const { return m_engine->onvif()->edgeRecordingManager(); }
    QOnvifRecordingControl* control(int p) const
    {
        return m_engine->get<QOnvifRecordingControl*>([&] { return manager()->control(p); });
    }
    template <class If, class Fill> int send(IfUnknownObject* user, Fill fill, QIfPtr<If>* out = nullptr)
    {
        QIfPtr<If> cmd = m_engine->make<If>();
        fill(cmd->req());
        const int state = m_engine->send(kObject, cmd.get(), user);
        if (out)
            *out = cmd;
        return state;
    }
    int add(const QOnvifEdgeRecordingChannel& c, IfUnknownObject* user = nullptr)
    {
        return send<IfOnvifAddEdgeRecordingCamera>(
            user, [&](QOnvifAddEdgeRecordingCameraReq& r) { r.channelInfo = c; });
    }
    int start(
        const QOnvifEdgeRecordingChannel& c, const QOnvifPlaybackOptions& o, IfUnknownObject* user = nullptr)
    {
        return send<IfOnvifStartPlayback>(user, [&](QOnvifStartPlaybackReq& r) {
            r.channelInfo = c;
            r.options = o;
        });
    }
    QList<QOnvifScheduledPlayback> scheduled(int p)
    {
        QIfPtr<IfOnvifGetScheduledPlaybacks> cmd;
        EXPECT_EQ(send<IfOnvifGetScheduledPlaybacks>(
                      nullptr, [&](auto& r) { r.playbackChannel = p; }, &cmd),
            IfCmdBase::Success);
        return cmd ? cmd->res().playbacks : QList<QOnvifScheduledPlayback>();
    }
    QString settingsFile() const
    {
        return m_engine->app()->settings()->corePath() + "/local/"
            + m_engine->app()->connectionManager()->id() + "/OnvifEdgeRecordingManager.ini";
    }

    QTemporaryDir m_root;
    std::unique_ptr<Engine> m_engine;
    QIfPtr<IfDeviceInfo> m_device;
    EventCapture m_events;
    QIfPtr<FakeUser> m_admin { new FakeUser("admin") };
    QIfPtr<FakeUser> m_operator { new FakeUser("operator") };
    QIfPtr<FakeUser> m_plain { new FakeUser("guest") };
};

} // namespace

TEST_F(EdgeRecordings, CommandsCheckTheirRecordsAndTheirCallers)
{
    // Records: every field checked, the ports to their limits.
    struct Record
    {
        const char* name;
        std::function<void(QOnvifEdgeRecordingChannel&)> change;
        int state;
    };
    const Record records[] = {
        { "empty password", [](QOnvifEdgeRecordingChannel& c) { c.password.clear(); },
            IfCmdBase::InvalidArgument },
        { "empty address", [](QOnvifEdgeRecordingChannel& c) { c.address.clear(); },
            IfCmdBase::InvalidArgument },
        { "negative channel", [](QOnvifEdgeRecordingChannel& c) { c.playbackChannel = -1; },
            IfCmdBase::InvalidArgument },
        { "http port 0", [](QOnvifEdgeRecordingChannel& c) { c.httpPort = 0; }, IfCmdBase::InvalidArgument },
        { "rtsp port 65536", [](QOnvifEdgeRecordingChannel& c) { c.rtspPort = 65536; },
            IfCmdBase::InvalidArgument },
        { "rtsp port 65535", [](QOnvifEdgeRecordingChannel& c) { c.rtspPort = 65535; }, IfCmdBase::Success },
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.name);
        QOnvifEdgeRecordingChannel c = channel(3);
        r.change(c);
        EXPECT_EQ(add(c), r.state);
        EXPECT_EQ(start(c, range(1000, 2000)), r.state);
    }
    ASSERT_NE(control(3), nullptr);
    EXPECT_EQ(m_engine->get<int>([&] { return manager()->control(3)->channelInfo().rtspPort; }), 65535);

    // Callers: administrators configure, the right "EdgeRecording" fetches, anyone else gets 4.
    const QOnvifEdgeRecordingChannel served = channel(3, 80, 65535);
    struct Call
    {
        const char* name;
        IfUnknownObject* user;
        std::function<int(IfUnknownObject*)> send;
        int state;
    };
    const auto getRecordings = [&](IfUnknownObject* u) {
        return send<IfOnvifGetRecordings>(u, [](auto& r) { r.playbackChannel = 3; });
    };
    const auto stopPlayback = [&](IfUnknownObject* u) {
        return send<IfOnvifStopPlayback>(u, [](auto& r) { r.playbackChannel = 3; });
    };
    const auto delCamera = [&](IfUnknownObject* u) {
        return send<IfOnvifDelEdgeRecordingCamera>(u, [](auto& r) { r.playbackChannel = 7; });
    };
    const Call calls[] = {
        { "plain user, recordings", m_plain.get(), getRecordings, IfCmdBase::PermissionDenied },
        { "plain user, start", m_plain.get(),
            [&](IfUnknownObject* u) { return start(served, range(1000, 2000), u); },
            IfCmdBase::PermissionDenied },
        { "operator, recordings", m_operator.get(), getRecordings, IfCmdBase::Success },
        { "operator, stop", m_operator.get(), stopPlayback, IfCmdBase::Success },
        { "operator, add", m_operator.get(), [&](IfUnknownObject* u) { return add(channel(5), u); },
            IfCmdBase::PermissionDenied },
        { "operator, delete", m_operator.get(), delCamera, IfCmdBase::PermissionDenied },
        // The right alone queues ranges on the camera as configured, but adds or replaces none.
        { "operator, start on the served camera", m_operator.get(),
            [&](IfUnknownObject* u) { return start(served, range(5000, 6000), u); }, IfCmdBase::Success },
        { "operator, start replacing the camera", m_operator.get(),
            [&](IfUnknownObject* u) { return start(channel(3, 8080, 65535), range(5000, 6000), u); },
            IfCmdBase::PermissionDenied },
        { "operator, start adding a camera", m_operator.get(),
            [&](IfUnknownObject* u) { return start(channel(6), range(5000, 6000), u); },
            IfCmdBase::PermissionDenied },
        { "administrator, add", m_admin.get(), [&](IfUnknownObject* u) { return add(channel(5), u); },
            IfCmdBase::Success },
        { "administrator, delete", m_admin.get(), delCamera, IfCmdBase::Success },
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(c.user), c.state);
    }
    EXPECT_EQ(m_engine->get<QList<int>>([&] {
        QList<int> p = manager()->playbackChannels();
        std::sort(p.begin(), p.end());
        return p;
    }),
        (QList<int> { 3, 5 }));
    EXPECT_EQ(m_engine->get<int>([&] { return manager()->control(3)->channelInfo().httpPort; }), 80);

    // Channels without a camera: stop is refused, the rest succeed with nothing done.
    EXPECT_EQ(send<IfOnvifStopPlayback>(nullptr, [](auto& r) { r.playbackChannel = 9; }),
        IfCmdBase::InvalidArgument);
    EXPECT_EQ(send<IfOnvifDelEdgeRecordingCamera>(nullptr, [](auto& r) { r.playbackChannel = 9; }),
        IfCmdBase::Success);
    QIfPtr<IfOnvifGetRecordings> recordings;
    EXPECT_EQ(send<IfOnvifGetRecordings>(
                  nullptr, [](auto& r) { r.playbackChannel = 9; }, &recordings),
        IfCmdBase::Success);
    EXPECT_TRUE(recordings->res().recordings.isEmpty());
    EXPECT_TRUE(scheduled(9).isEmpty());

    // The debug trace names the camera by its playback channel; "abc" reads as channel 0.
    ASSERT_EQ(add(channel(0)), IfCmdBase::Success);
    for (const char* id : { "abc", "5" })
        EXPECT_EQ(send<IfOnvifSetDebugTrace>(nullptr,
                      [&](auto& r) {
                          r.hardwareId = id;
                          r.trace = true;
                      }),
            IfCmdBase::Success);
    EXPECT_TRUE(m_engine->get<bool>([&] { return manager()->control(0)->debugTrace(); }));
    EXPECT_TRUE(m_engine->get<bool>([&] { return manager()->control(5)->debugTrace(); }));
    EXPECT_FALSE(m_engine->get<bool>([&] { return manager()->control(3)->debugTrace(); }));
}

TEST_F(EdgeRecordings, TheDeviceDeclaresTheServedChannelsUntilTheirCameraIsRemoved)
{
    EXPECT_TRUE(m_device->rights().contains("EdgeRecording"));
    EXPECT_EQ(m_device->right("EdgeRecording"), "Edge Recording");
    EXPECT_TRUE(m_device->hasConfigObject("object.onvif.edgeRecording"));
    ASSERT_EQ(add(channel(2)), IfCmdBase::Success);
    EXPECT_TRUE(m_device->inMask("videoPlayback", 2, 1, -1));
    EXPECT_TRUE(m_device->inMask("videoPlayback", 2, 2, -1));
    EXPECT_EQ(m_device->itemName("videoPlayback", 2), "C3 Edge recording");
    EXPECT_TRUE(m_device->hasItemProperty("video", 2, "edge"));

    // Disconnected, every playback channel is off; the property stays until the camera is removed.
    m_engine->run([&] { manager()->disconnect(); });
    EXPECT_FALSE(m_device->inMask("videoPlayback", 2, 1, -1));
    EXPECT_TRUE(m_device->hasItemProperty("video", 2, "edge"));
    m_engine->run([&] { manager()->connect(); });
    ASSERT_NE(control(2), nullptr);
    EXPECT_TRUE(m_device->inMask("videoPlayback", 2, 1, -1));

    ASSERT_EQ(send<IfOnvifDelEdgeRecordingCamera>(nullptr, [](auto& r) { r.playbackChannel = 2; }),
        IfCmdBase::Success);
    EXPECT_EQ(control(2), nullptr);
    EXPECT_FALSE(m_device->inMask("videoPlayback", 2, 1, -1));
    EXPECT_FALSE(m_device->hasItemProperty("video", 2, "edge"));
    EXPECT_EQ(m_device->itemName("videoPlayback", 2), "C3 Edge recording");
    // The workstation gives no archive: no archive thread.
    EXPECT_FALSE(m_engine->get<bool>([&] { return manager()->hasArchiveThread(); }));
}

TEST_F(EdgeRecordings, CamerasAndWaitingRangesSurviveARestart)
{
    FakeOnvifCamera camera; // answers the capabilities, so the ranges wait for a search
    ASSERT_TRUE(camera.start(false));
    const qint64 future = QTimestamp::now() + 30LL * 24 * 3600000;
    const QOnvifEdgeRecordingChannel c = channel(1, camera.port(), 8554);
    ASSERT_EQ(start(c, range(future, future + 60000)), IfCmdBase::Success);
    ASSERT_EQ(start(c, range(future + 600000, future + 660000)), IfCmdBase::Success);
    // Refused (inside a waiting range): still 1, nothing added.
    EXPECT_EQ(start(c, range(future + 1000, future + 2000)), IfCmdBase::Success);
    ASSERT_EQ(send<IfOnvifSetDebugTrace>(nullptr,
                  [](auto& r) {
                      r.hardwareId = "1";
                      r.trace = true;
                  }),
        IfCmdBase::Success);
    const QList<QOnvifScheduledPlayback> before = scheduled(1);
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before.value(0).state, "Waiting...");
    const QString file = settingsFile();
    stopEngine();

    // Owner-only, the password scrambled, the ranges in their binary form.
    const QFileDevice::Permissions others
        = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(file) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(file) & QFileDevice::ReadOwner);
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_FALSE(raw.readAll().contains("secret"));
    }
    startEngine();
    ASSERT_NE(control(1), nullptr);
    const QOnvifEdgeRecordingChannel back
        = m_engine->get<QOnvifEdgeRecordingChannel>([&] { return manager()->control(1)->channelInfo(); });
    EXPECT_EQ(back.password, "secret");
    EXPECT_EQ(back.httpPort, camera.port());
    EXPECT_EQ(back.rtspPort, 8554);
    EXPECT_TRUE(m_engine->get<bool>([&] { return manager()->control(1)->debugTrace(); }));
    const QList<QOnvifScheduledPlayback> after = scheduled(1);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(0).options.from, future);
    EXPECT_EQ(after.value(1).options.to, future + 660000);

    // Removed by command, the camera and its ranges are gone from the file.
    ASSERT_EQ(send<IfOnvifDelEdgeRecordingCamera>(nullptr, [](auto& r) { r.playbackChannel = 1; }),
        IfCmdBase::Success);
    stopEngine();
    startEngine();
    EXPECT_EQ(control(1), nullptr);
}

// A change the settings file cannot take (a read-only disk) would be otherwise at the next start:
// each command that changes the cameras is refused with the file and why before it changes them,
// the cameras served and the file as they were.
TEST_F(EdgeRecordings, AChangeTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    stopEngine();
    SmallVolume volume(m_root.path() + "/settings", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    startEngine();
    const qint64 future = QTimestamp::now() + 30LL * 24 * 3600000;
    ASSERT_EQ(start(channel(1), range(future, future + 60000)), IfCmdBase::Success);
    ASSERT_EQ(add(channel(2)), IfCmdBase::Success);
    const auto served = [&] {
        return m_engine->get<QStringList>([&] {
            QStringList out;
            QList<int> channels = manager()->playbackChannels();
            std::sort(channels.begin(), channels.end());
            for (int p : channels) {
                const QOnvifRecordingControl* c = manager()->control(p);
                out << QStringLiteral("%1 %2 %3").arg(p).arg(c->channelInfo().httpPort).arg(c->debugTrace());
            }
            return out;
        });
    };
    const QStringList before = served();
    ASSERT_EQ(before, (QStringList { "1 80 0", "2 80 0" }));
    const QString file = settingsFile();
    const auto stored = [&] {
        QFile ini(file);
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };
    const QByteArray bytes = stored();
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(volume.makeReadOnly());

    struct Case
    {
        const char* what;
        std::function<int(QString*)> run;
    };
    const auto answered = [](auto cmd, QString* text) {
        *text = cmd->errorText();
        return cmd->state();
    };
    const Case cases[] = {
        { "a trace switch", [&](QString* text) {
             QIfPtr<IfOnvifSetDebugTrace> cmd;
             send<IfOnvifSetDebugTrace>(nullptr, [](auto& r) { r.hardwareId = "2"; r.trace = true; }, &cmd);
             return answered(cmd, text);
         } },
        { "an add", [&](QString* text) {
             QIfPtr<IfOnvifAddEdgeRecordingCamera> cmd;
             send<IfOnvifAddEdgeRecordingCamera>(nullptr, [](auto& r) { r.channelInfo = channel(3); }, &cmd);
             return answered(cmd, text);
         } },
        { "a replacement", [&](QString* text) {
             QIfPtr<IfOnvifAddEdgeRecordingCamera> cmd;
             send<IfOnvifAddEdgeRecordingCamera>(
                 nullptr, [](auto& r) { r.channelInfo = channel(1, 8080); }, &cmd);
             return answered(cmd, text);
         } },
        { "a removal", [&](QString* text) {
             QIfPtr<IfOnvifDelEdgeRecordingCamera> cmd;
             send<IfOnvifDelEdgeRecordingCamera>(nullptr, [](auto& r) { r.playbackChannel = 1; }, &cmd);
             return answered(cmd, text);
         } },
        { "a replay on a new camera", [&](QString* text) {
             QIfPtr<IfOnvifStartPlayback> cmd;
             send<IfOnvifStartPlayback>(nullptr,
                 [&](auto& r) {
                     r.channelInfo = channel(2, 8080);
                     r.options = range(future, future + 60000);
                 },
                 &cmd);
             return answered(cmd, text);
         } },
    };
    const QString refusal = "The edge recording camera cannot be saved: \"" + file + "\": it is read-only ("
        + QString::fromLocal8Bit(strerror(EROFS)) + ").";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(c.run(&text), IfCmdBase::Failed);
        EXPECT_EQ(text, refusal);
        EXPECT_EQ(served(), before);
        EXPECT_EQ(stored(), bytes);
    }
    // With room again the next write keeps none of the refused changes.
    ASSERT_TRUE(volume.makeWritable());
    ASSERT_EQ(add(channel(4)), IfCmdBase::Success);
    stopEngine();
    startEngine();
    EXPECT_EQ(served(), (QStringList { "1 80 0", "2 80 0", "4 80 0" }));
    stopEngine();
}

// Two playback channels of one camera each keep their own ranges across a restart. A file written
// when the ranges were kept under the camera address gives them to the first stored channel of it.
TEST_F(EdgeRecordings, TwoChannelsOfOneCameraKeepTheirOwnRanges)
{
    FakeOnvifCamera camera;
    ASSERT_TRUE(camera.start(false));
    const qint64 future = QTimestamp::now() + 30LL * 24 * 3600000;
    ASSERT_EQ(start(channel(1, camera.port()), range(future, future + 60000)), IfCmdBase::Success);
    ASSERT_EQ(start(channel(4, camera.port()), range(future + 600000, future + 660000)), IfCmdBase::Success);
    ASSERT_EQ(start(channel(4, camera.port()), range(future + 900000, future + 960000)), IfCmdBase::Success);
    const QString file = settingsFile();
    stopEngine();
    startEngine();
    const QList<QOnvifScheduledPlayback> one = scheduled(1);
    const QList<QOnvifScheduledPlayback> four = scheduled(4);
    ASSERT_EQ(one.size(), 1);
    ASSERT_EQ(four.size(), 2);
    EXPECT_EQ(one.value(0).options.from, future);
    EXPECT_EQ(four.value(0).options.from, future + 600000);
    EXPECT_EQ(four.value(1).options.from, future + 900000);
    stopEngine();

    // The earlier form: one list under the address.
    {
        QSettings ini(file, QSettings::IniFormat);
        QString key;
        for (const QString& k : ini.allKeys())
            if (k.endsWith("scheduledPlaybacks"))
                key = k;
        ASSERT_FALSE(key.isEmpty()) << ini.allKeys().join(' ').toStdString();
        QVariantMap stored = ini.value(key).toMap();
        ASSERT_EQ(stored.size(), 2) << stored.keys().join(' ').toStdString();
        const QVariant four = stored.value(stored.lastKey());
        ini.setValue(key, QVariantMap { { "127.0.0.1", four } });
    }
    startEngine();
    // Which channel saved that list last is not known: one takes it, the other none.
    const QList<QOnvifScheduledPlayback> first = scheduled(1).isEmpty() ? scheduled(4) : scheduled(1);
    EXPECT_EQ(scheduled(1).size() + scheduled(4).size(), 2);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.value(0).options.from, future + 600000);
    EXPECT_EQ(first.value(1).options.from, future + 900000);
}

TEST_F(EdgeRecordings, ARangeIsReplayedFromTheCameraIntoThePlaybackChannel)
{
    FakeOnvifCamera camera;
    ASSERT_TRUE(camera.start(true));
    const qint64 now = QTimestamp::now();
    const QString from = QDateTime::fromMSecsSinceEpoch(now - 3600000, Qt::UTC).toString(Qt::ISODate);
    const QString to = QDateTime::fromMSecsSinceEpoch(now + 3600000, Qt::UTC).toString(Qt::ISODate);
    camera.control({ { "action", "device" },
        { "capabilities",
            QJsonObject { { "device", "http://127.0.0.1:{http}/onvif/device_service" },
                { "recording", "http://127.0.0.1:{http}/onvif/recording" },
                { "search", "http://127.0.0.1:{http}/onvif/search" },
                { "replay", "http://127.0.0.1:{http}/onvif/replay" } } },
        { "recordings",
            QJsonArray { QJsonObject { { "token", "r1" }, { "source_id", "s1" }, { "name", "Door" },
                { "description", "d" }, { "status", "Recording" }, { "from", from }, { "to", to } } } } });
    const QOnvifEdgeRecordingChannel c = channel(0, camera.port(), camera.rtspPort());
    // The pictures carry the camera's clock of now: a range around it takes them.
    const QOnvifPlaybackOptions wanted = range(now - 60000, now + 600000);
    ASSERT_EQ(start(c, wanted), IfCmdBase::Success);
    QOnvifRecordingControl* ctl = control(0);
    ASSERT_NE(ctl, nullptr);
    // The checks of the minute timer, run at once: the first finds the services known and searches,
    // the next plays.
    ASSERT_TRUE(waitUntil([&] { return m_engine->get<bool>([&] { return ctl->search()->hasServices(); }); }));
    m_engine->run([&] { ctl->checkPlaybackState(); });
    ASSERT_TRUE(waitUntil([&] {
        return m_engine->get<bool>([&] {
            return !ctl->search()->isSearching() && !ctl->search()->table().value("r1").replayUri.isEmpty();
        });
    }));
    m_engine->run([&] { ctl->checkPlaybackState(); });

    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue& v : camera.control({ { "action", "rtsp" } }).value("rtsp").toArray())
            if (v.toObject().value("method").toString() == "PLAY")
                return true;
        return false;
    }));
    const QString playbackName = m_device->channelObject("videoPlayback", 0, -1);
    IfPlaybackChannel* raw = nullptr;
    ASSERT_TRUE(m_engine->app()->objects()->object(playbackName, &raw) && raw);
    const QIfPtr<IfPlaybackChannel> playback = QIfPtr<IfPlaybackChannel>::adopt(raw);
    EXPECT_TRUE(waitUntil([&] { return playback->isRunning() && playback->currentTime() > wanted.from; }))
        << playback->currentTime() - wanted.from;

    ASSERT_EQ(m_events.events(3).size(), 1);
    const QDvrEvent started = m_events.events(3).value(0);
    EXPECT_EQ(started.source, 0);
    EXPECT_EQ(started.sourceType, "video");
    EXPECT_EQ(started.time2, 0);
    EXPECT_TRUE(started.message.startsWith("Downloading egde recordings for the time range: "));

    const QList<QOnvifScheduledPlayback> playing = scheduled(0);
    ASSERT_EQ(playing.size(), 1);
    EXPECT_EQ(playing.value(0).options.from, wanted.from);
    EXPECT_EQ(playing.value(0).state, "Downloading...");
    EXPECT_GT(playing.value(0).progress, 0);

    QIfPtr<IfOnvifGetRecordings> recordings;
    EXPECT_EQ(send<IfOnvifGetRecordings>(
                  m_operator.get(), [](auto& r) { r.playbackChannel = 0; }, &recordings),
        IfCmdBase::Success);
    ASSERT_EQ(recordings->res().recordings.size(), 1);
    EXPECT_EQ(recordings->res().recordings.value(0).sourceName, "Door");

    ASSERT_EQ(send<IfOnvifStopPlayback>(m_operator.get(),
                  [&](auto& r) {
                      r.playbackChannel = 0;
                      r.startTime = wanted.from;
                      r.endTime = wanted.to;
                  }),
        IfCmdBase::Success);
    ASSERT_EQ(m_events.events(3).size(), 2);
    EXPECT_EQ(m_events.events(3).value(1).time1, 0);
    EXPECT_TRUE(waitUntil([&] { return !playback->isRunning(); }));
    EXPECT_TRUE(scheduled(0).isEmpty());
}

// Given an archive (the workstation gives none), every frame of a served playback channel is
// copied on the archive thread into the local archive's channel 1024 + p; removing the camera by
// command ends the copy, replacing it does not.
TEST(EdgeRecordingArchive, FramesOfAServedChannelReachTheArchiveOnItsOwnThread)
{
    if (!onviftest::haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server or curl is missing";
    Engine engine;
    ASSERT_TRUE(engine.start());
    FakeArchiveStorage archive;
    std::unique_ptr<QOnvifEdgeRecordingManager> manager;
    engine.run([&] {
        manager.reset(new QOnvifEdgeRecordingManager(engine.app(), "hux", &archive));
        manager->init(engine.scheduler(), nullptr, nullptr);
        manager->connect();
    });
    EXPECT_TRUE(engine.get<bool>([&] { return manager->hasArchiveThread(); }));
    const auto add = [&](const QOnvifEdgeRecordingChannel& c) {
        QIfPtr<IfOnvifAddEdgeRecordingCamera> cmd = engine.make<IfOnvifAddEdgeRecordingCamera>();
        cmd->req().channelInfo = c;
        return engine.send(kObject, cmd.get());
    };
    ASSERT_EQ(add(channel(2)), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return manager->writerCount() == 1; }));

    IfDeviceInfo* rawDevice = nullptr;
    ASSERT_TRUE(engine.app()->devices()->device("hux", &rawDevice) && rawDevice);
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(rawDevice);
    IfPlaybackChannelService* raw = nullptr;
    ASSERT_TRUE(engine.app()->objects()->object(device->channelObject("videoPlayback", 2, -1), &raw) && raw);
    const QIfPtr<IfPlaybackChannelService> playback = QIfPtr<IfPlaybackChannelService>::adopt(raw);
    playback->setRange(1000000, 2000000);
    for (int i = 0; i < 3; ++i)
        playback->sendFrame(QFakeFrame::create(1000000 + i * 40, i == 0).get());
    const QString target = QChannelInfo("hux.localarchive", "video", 1026, 0).name();
    ASSERT_TRUE(archive.waitWritten(target, 3));
    EXPECT_EQ(archive.number(target), 1026);
    EXPECT_EQ(archive.description(target), "Camera 3 edge recording channel");

    // Replaced, the channel keeps its writer; removed, it loses it.
    ASSERT_EQ(add(channel(2, 8080)), IfCmdBase::Success);
    playback->setRange(1000000, 2000000); // the new control reset the channel
    playback->sendFrame(QFakeFrame::create(1000200).get());
    ASSERT_TRUE(archive.waitWritten(target, 4));
    QIfPtr<IfOnvifDelEdgeRecordingCamera> del = engine.make<IfOnvifDelEdgeRecordingCamera>();
    del->req().playbackChannel = 2;
    ASSERT_EQ(engine.send(kObject, del.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return manager->writerCount() == 0; }));

    engine.run([&] {
        manager->disconnect();
        manager->exit();
        manager.reset();
    });
}
