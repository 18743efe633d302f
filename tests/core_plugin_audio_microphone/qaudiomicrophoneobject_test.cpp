#include "qaudiomicrophoneobject.h"

#include "assertcapture.h"
#include "general/qchannelstatemessages.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qcorepluginaudiomicrophone.h"
#include "qcorepluginaudioplayer.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <cmath>

using localaudio::LocalAudioEngine;
using localaudio::RecordingProvider;
using localaudio::waitUntil;

namespace {

QString channel(const char* device, const char* type)
{
    return QChannelInfo(QLatin1String(device), QLatin1String(type), 0, -1).name();
}

const QString kMicrophone = channel("localAudio", "audio");
const QString kLocalPlayer = channel("localAudio", "audioback");
const QString kCamera = channel("cam1", "audioback");

// What the microphone's listeners receive.
class FrameCounter
{
public:
    void onFrame(IfFrame* frame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_lastChannel = frame->meta()->deviceChannel();
        m_lastRate = frame->meta()->sampleRate();
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    int lastChannel() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastChannel;
    }
    int lastRate() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRate;
    }

private:
    mutable std::mutex m_mutex;
    int m_count = 0;
    int m_lastChannel = -1;
    int m_lastRate = 0;
};

int countSession(const QList<QAudioBackData>& data, const QString& session)
{
    int n = 0;
    for (const QAudioBackData& d : data)
        n += d.sessionId == session ? 1 : 0;
    return n;
}

// The plugin on a private sound server (its default input is the 440 Hz "hux_sine"); the parameter
// says whether "audioThread" is a thread of its own (true) or the test's thread.
class AudioMicrophoneObjectTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        QString error;
        if (!QPulseAudioServer::shared(&error))
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        m_engine.reset(new LocalAudioEngine(GetParam()));
        m_engine->cmdLine().set(QStringLiteral("microphone.buffSizeMs"), 100);
        m_plugin.reset(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0));
        // Stand-ins for the local player and a camera's loudspeaker: they record what reaches them.
        m_localPlayerService = m_engine->object<IfObjectProxyService>(kLocalPlayer);
        m_cameraService = m_engine->object<IfObjectProxyService>(kCamera);
        ASSERT_TRUE(m_localPlayerService && m_localPlayerService->connect(&m_localPlayer));
        ASSERT_TRUE(m_cameraService && m_cameraService->connect(&m_camera));
    }
    void TearDown() override
    {
        m_callbacks.disconnectAll();
        if (m_started) {
            m_plugin->stop();
            m_plugin->exit();
        }
        m_plugin.reset();
        if (m_localPlayerService)
            m_localPlayerService->disconnect();
        if (m_cameraService)
            m_cameraService->disconnect();
        m_engine.reset();
    }

    // Starts on a stored device ("hux_null.monitor"), volume (30) and local play (off).
    void startWithAStoredChoice()
    {
        FakeSettingsManager& settings = m_engine->settings();
        const QString core = QStringLiteral("core");
        settings.set(core, QStringLiteral("microphone.device.localAudio"), QStringLiteral("hux_null.monitor"));
        settings.set(core, QStringLiteral("microphone.volume.localAudio"), 30);
        settings.set(core, QStringLiteral("microphone.localPlay"), false);
        start();
    }
    void start()
    {
        ASSERT_TRUE(m_plugin->init(m_engine->app(), QString()));
        m_plugin->start();
        m_started = true;
        m_plugin->load();
        m_channel = m_engine->object<IfAudioChannel>(kMicrophone);
        ASSERT_TRUE(m_channel && m_channel->isConnected());
        m_callbacks.connect(m_channel->rawNotify(), &m_frames, &FrameCounter::onFrame);
    }

    bool capturing()
    {
        bool on = false;
        m_engine->onAudioThread(
            [&] { on = m_plugin->object()->microphone() && m_plugin->object()->microphone()->isActive(); });
        return on;
    }
    // Lets everything already queued on both threads run.
    void flush()
    {
        QCoreApplication::processEvents();
        m_engine->onAudioThread([] {});
        QCoreApplication::processEvents();
    }

    template <class I> QIfPtr<I> command() { return m_engine->create<I>(); }

    int setAudioChannel(const QString& id, const QString& session, int mode, IfUnknownObject* user = nullptr)
    {
        auto cmd = command<IfAudioSetAudioChannel>();
        cmd->req().channelId = id;
        cmd->req().sessionId = session;
        cmd->req().mode = mode;
        return m_engine->send(kMicrophone, cmd.get(), user);
    }
    QString audioChannel()
    {
        auto cmd = command<IfAudioGetAudioChannel>();
        EXPECT_EQ(m_engine->send(kMicrophone, cmd.get()), IfCmdBase::Success);
        return cmd->res().channelId;
    }

    std::unique_ptr<LocalAudioEngine> m_engine;
    std::unique_ptr<QCorePluginAudioMicrophone> m_plugin;
    bool m_started = false;
    RecordingProvider m_localPlayer;
    RecordingProvider m_camera;
    QIfPtr<IfObjectProxyService> m_localPlayerService;
    QIfPtr<IfObjectProxyService> m_cameraService;
    QIfPtr<IfAudioChannel> m_channel;
    FrameCounter m_frames;
    QCoreCallback m_callbacks;
};

TEST_P(AudioMicrophoneObjectTest, ListenersSwitchTheCaptureOnAndOff)
{
    start();
    flush();
    EXPECT_FALSE(capturing());
    EXPECT_FALSE(m_engine->log().contains(QStringLiteral("Microphone activated")));

    m_channel->rawActivate();
    ASSERT_TRUE(waitUntil([&] { return m_frames.count() >= 2; })) << "no frames reached the listener";
    EXPECT_TRUE(m_engine->log().contains(QStringLiteral("Microphone activated")));
    EXPECT_TRUE(m_engine->log().contains(
        QStringLiteral("Microphone switched on for the listeners of ") + kMicrophone));
    EXPECT_EQ(m_frames.lastChannel(), 0);
    EXPECT_EQ(m_frames.lastRate(), 44100);

    // Without a back channel every block also goes to the local player, in its own session.
    ASSERT_TRUE(waitUntil(
        [&] { return countSession(m_localPlayer.backData(), QStringLiteral("localMicrophone")) >= 2; }));
    for (const QAudioBackData& data : m_localPlayer.backData()) {
        EXPECT_EQ(data.codec, IfFrame::RawAudio);
        EXPECT_EQ(data.frequency, 44100);
        EXPECT_GE(data.data.size(), 8820);
        EXPECT_EQ(data.maxBufferSize, 2 * data.data.size());
    }

    m_channel->rawRelease();
    ASSERT_TRUE(waitUntil([&] { return !capturing(); })) << "the last listener left, the capture stayed";
    EXPECT_TRUE(m_engine->log().contains(QStringLiteral("Microphone deactivated")));
    flush();
    const int frames = m_frames.count();
    const int local = m_localPlayer.count();
    flush();
    EXPECT_EQ(m_frames.count(), frames) << "frames after the capture stopped";
    EXPECT_EQ(m_localPlayer.count(), local);

    // Stop ends the provider: the channel has nobody behind it.
    m_plugin->stop();
    m_plugin->exit();
    m_started = false;
    EXPECT_FALSE(m_channel->isConnected());
}

TEST_P(AudioMicrophoneObjectTest, TalkingIsForAdministratorsAndSendsEveryBlock)
{
    start();
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("root")));
    admin->setAdmin(QStringLiteral("localAudio"));
    const QIfPtr<FakeUser> talker(new FakeUser(QStringLiteral("guard")));
    talker->grant(QStringLiteral("localAudio"), QStringLiteral("audio"), 0);
    talker->grant(QStringLiteral("cam1"), QStringLiteral("audioback"), 0);
    talker->setAdmin(QStringLiteral("cam1"));
    struct Case
    {
        const char* name;
        IfUnknownObject* user;
        bool addressOnly;
        int status;
    } refused[] = {
        { "user with the channel rights", talker.get(), false, IfCmdBase::PermissionDenied },
        { "peer without a user", nullptr, true, IfCmdBase::PermissionDenied },
    };
    for (const Case& c : refused) {
        auto cmd = command<IfAudioSetAudioChannel>();
        cmd->req().channelId = kCamera;
        cmd->req().sessionId = QStringLiteral("talk-1");
        if (c.addressOnly)
            cmd->setAddress(QStringLiteral("10.0.0.9:4000"));
        EXPECT_EQ(m_engine->send(kMicrophone, cmd.get(), c.user), c.status) << c.name;
        flush();
        EXPECT_FALSE(capturing()) << c.name;
        EXPECT_TRUE(audioChannel().isEmpty()) << c.name;
    }

    ASSERT_EQ(setAudioChannel(kCamera, QStringLiteral("talk-1"), 0, admin.get()), IfCmdBase::Success);
    EXPECT_EQ(audioChannel(), kCamera);
    EXPECT_TRUE(m_engine->log().contains(
        QStringLiteral("Microphone switched on for the back channel %1 by root").arg(kCamera)));
    // Talking captures without listeners, and every block goes to the chosen channel instead of the
    // local player.
    ASSERT_TRUE(waitUntil([&] { return countSession(m_camera.backData(), QStringLiteral("talk-1")) >= 2; }))
        << "no block reached the back channel";
    for (const QAudioBackData& data : m_camera.backData()) {
        EXPECT_EQ(data.sessionId, QStringLiteral("talk-1"));
        EXPECT_EQ(data.codec, IfFrame::RawAudio);
        EXPECT_EQ(data.maxBufferSize, 2 * data.data.size());
        EXPECT_GT(data.data.size(), 0);
    }
    EXPECT_EQ(countSession(m_localPlayer.backData(), QStringLiteral("localMicrophone")), 0);
    EXPECT_GE(m_frames.count(), 2);

    struct Bad
    {
        const char* name;
        QString id;
        int mode;
    } bad[] = {
        { "a name no object answers", QStringLiteral("nothing..here"), 0 },
        { "an unknown mode", kCamera, 2 },
    };
    for (const Bad& b : bad) {
        ASSERT_EQ(setAudioChannel(kCamera, QStringLiteral("talk-1"), 0), IfCmdBase::Success);
        EXPECT_EQ(setAudioChannel(b.id, QStringLiteral("talk-2"), b.mode), IfCmdBase::InvalidArgument)
            << b.name;
        // The previous channel was dropped first.
        EXPECT_TRUE(audioChannel().isEmpty()) << b.name;
    }
    ASSERT_TRUE(waitUntil([&] { return !capturing(); })) << "the capture outlived the back channel";

    ASSERT_EQ(setAudioChannel(kCamera, QStringLiteral("talk-3"), 0), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return capturing(); }));
    EXPECT_EQ(setAudioChannel(QString(), QString(), 0), IfCmdBase::Success);
    EXPECT_TRUE(audioChannel().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !capturing(); }));
}

TEST_P(AudioMicrophoneObjectTest, FollowingABackChannelPlaysItLocallyUntilItsSessionsEnd)
{
    start();
    ASSERT_EQ(setAudioChannel(kCamera, QStringLiteral("s1"), 1), IfCmdBase::Success);
    flush();
    EXPECT_FALSE(capturing()) << "following does not talk";

    const QIfPtr<IfObjectProxy> camera = m_engine->object<IfObjectProxy>(kCamera);
    auto data = command<IfAudioBackDataMsg>();
    data->data().sessionId = QStringLiteral("returndata");
    data->data().frequency = 44100;
    data->data().codec = IfFrame::RawAudio;
    data->data().data = QByteArray(882, '\x01');
    camera->post(data.get());
    ASSERT_TRUE(
        waitUntil([&] { return countSession(m_localPlayer.backData(), QStringLiteral("returndata")) == 1; }));
    const QAudioBackData played = m_localPlayer.backData().last();
    EXPECT_EQ(played.maxBufferSize, 88200);
    EXPECT_EQ(played.data, data->data().data);
    // The original, which other subscribers share, is left as it was.
    EXPECT_EQ(data->data().maxBufferSize, 0);

    auto sessions = [&](const QStringList& ids) {
        auto notify = command<IfAudioBackSessionStateNotify>();
        notify->data().sessions = ids;
        for (int i = 0; i < ids.size(); ++i)
            notify->data().users << QString();
        camera->post(notify.get());
    };
    sessions({ QStringLiteral("s1") });
    flush();
    EXPECT_EQ(audioChannel(), kCamera);
    sessions({});
    EXPECT_TRUE(waitUntil([&] { return audioChannel().isEmpty(); })) << "the back channel was kept";

    // Following the local player's own channel must not feed it what it carries already.
    ASSERT_EQ(setAudioChannel(kLocalPlayer, QStringLiteral("s2"), 1), IfCmdBase::Success);
    const int before = m_localPlayer.count();
    auto own = command<IfAudioBackDataMsg>();
    own->data().sessionId = QStringLiteral("returndata");
    own->data().frequency = 44100;
    own->data().data = QByteArray(882, '\x02');
    m_engine->object<IfObjectProxy>(kLocalPlayer)->post(own.get());
    flush();
    EXPECT_EQ(m_localPlayer.count(), before);

    // Local play off: nothing followed is played.
    auto off = command<IfAudioMicrophoneSetLocalPlayEnabled>();
    off->req().enabled = false;
    ASSERT_EQ(m_engine->send(kMicrophone, off.get()), IfCmdBase::Success);
    ASSERT_EQ(setAudioChannel(kCamera, QStringLiteral("s3"), 1), IfCmdBase::Success);
    camera->post(data.get());
    flush();
    EXPECT_EQ(m_localPlayer.count(), before);
}

TEST_P(AudioMicrophoneObjectTest, DeviceVolumeAndLocalPlayAreRestoredAndSaved)
{
    FakeSettingsManager& settings = m_engine->settings();
    const QString core = QStringLiteral("core");
    startWithAStoredChoice();

    auto device = command<IfAudioGetDevice>();
    EXPECT_EQ(m_engine->send(kMicrophone, device.get()), IfCmdBase::Success);
    EXPECT_EQ(device->res().device, QStringLiteral("hux_null.monitor"));
    auto volume = command<IfAudioGetVolume>();
    EXPECT_EQ(m_engine->send(kMicrophone, volume.get()), IfCmdBase::Success);
    EXPECT_EQ(volume->res().volume, 30);
    auto localPlay = command<IfAudioMicrophoneGetLocalPlayConfig>();
    EXPECT_EQ(m_engine->send(kMicrophone, localPlay.get()), IfCmdBase::Success);
    EXPECT_FALSE(localPlay->res().enabled);
    auto devices = command<IfAudioGetDevices>();
    EXPECT_EQ(m_engine->send(kMicrophone, devices.get()), IfCmdBase::Success);
    EXPECT_TRUE(devices->res().devices.contains(QStringLiteral("hux_sine")));

    auto unknown = command<IfAudioSetDevice>();
    unknown->req().device = QStringLiteral("no such microphone");
    EXPECT_EQ(m_engine->send(kMicrophone, unknown.get()), IfCmdBase::InvalidArgument);
    auto known = command<IfAudioSetDevice>();
    known->req().device = QStringLiteral("hux_sine");
    EXPECT_EQ(m_engine->send(kMicrophone, known.get()), IfCmdBase::Success);
    auto loud = command<IfAudioSetVolume>();
    loud->req().volume = 150;
    EXPECT_EQ(m_engine->send(kMicrophone, loud.get()), IfCmdBase::Success);
    auto on = command<IfAudioMicrophoneSetLocalPlayEnabled>();
    on->req().enabled = true;
    EXPECT_EQ(m_engine->send(kMicrophone, on.get()), IfCmdBase::Success);

    QIfPtr<IfSettings> group;
    ASSERT_TRUE(settings.group(core, group.out()));
    EXPECT_EQ(
        group->value(QStringLiteral("microphone.device.localAudio")).toString(), QStringLiteral("hux_sine"));
    EXPECT_EQ(group->value(QStringLiteral("microphone.volume.localAudio")).toInt(), 100);
    EXPECT_TRUE(group->value(QStringLiteral("microphone.localPlay")).toBool());
    // Saved to the file at once.
    EXPECT_GE(static_cast<FakeSettings*>(settings.coreSettings())->store()->syncs, 3);
}

TEST_P(AudioMicrophoneObjectTest, ASettingTheFileCannotTakeIsRefusedAndUndone)
{
    FakeSettingsManager& settings = m_engine->settings();
    const QString core = QStringLiteral("core");
    startWithAStoredChoice();
    static_cast<FakeSettings*>(settings.coreSettings())->store()->unwritable = true;
    const auto state = [&] {
        auto device = command<IfAudioGetDevice>();
        m_engine->send(kMicrophone, device.get());
        auto volume = command<IfAudioGetVolume>();
        m_engine->send(kMicrophone, volume.get());
        auto localPlay = command<IfAudioMicrophoneGetLocalPlayConfig>();
        m_engine->send(kMicrophone, localPlay.get());
        QIfPtr<IfSettings> group;
        EXPECT_TRUE(settings.group(core, group.out()));
        return QStringList { device->res().device, QString::number(volume->res().volume),
            QString::number(localPlay->res().enabled), group->value("microphone.device.localAudio").toString(),
            group->value("microphone.volume.localAudio").toString(), group->value("microphone.localPlay").toString() };
    };
    const QStringList before = state();
    auto known = command<IfAudioSetDevice>();
    known->req().device = QStringLiteral("hux_sine");
    auto loud = command<IfAudioSetVolume>();
    loud->req().volume = 80;
    auto on = command<IfAudioMicrophoneSetLocalPlayEnabled>();
    on->req().enabled = true;
    for (IfCmdBase* cmd : std::initializer_list<IfCmdBase*> { known.get(), loud.get(), on.get() }) {
        EXPECT_EQ(m_engine->send(kMicrophone, cmd), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The microphone settings cannot be saved: \""))
            << cmd->errorText().toStdString();
        EXPECT_EQ(state(), before);
    }
    static_cast<FakeSettings*>(settings.coreSettings())->store()->unwritable = false;
}

TEST_P(AudioMicrophoneObjectTest, AStoredDeviceThatIsGoneKeepsTheDefault)
{
    m_engine->settings().set(
        QStringLiteral("core"), QStringLiteral("microphone.device.localAudio"), QStringLiteral("unplugged"));
    QAssertCapture capture;
    start();
    EXPECT_TRUE(capture.texts().filter(QStringLiteral("setAudioDevice")).size() == 1)
        << capture.texts().join('\n').toStdString();
    auto device = command<IfAudioGetDevice>();
    EXPECT_EQ(m_engine->send(kMicrophone, device.get()), IfCmdBase::Success);
    EXPECT_EQ(device->res().device, QStringLiteral("hux_sine"));
}

TEST_P(AudioMicrophoneObjectTest, APublishingMicrophoneShowsItsChannelOnTheDevice)
{
    m_plugin.reset(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0, true));
    start();
    QIfPtr<IfDeviceInfo> device;
    ASSERT_TRUE(m_engine->app()->devices()->device(QStringLiteral("localAudio"), device.out()));
    const QString type = QStringLiteral("audio");
    auto inMask = [&](int kinds) {
        const QBitArray bits = device->mask(type, kinds);
        return bits.size() > 0 && bits.testBit(0);
    };
    EXPECT_TRUE(inMask(1));
    EXPECT_TRUE(inMask(2));
    EXPECT_TRUE(device->hasItemProperty(type, 0, QStringLiteral("mic")));
    EXPECT_EQ(device->itemName(type, 0), QStringLiteral("hux_sine"));
    auto setDevice = command<IfAudioSetDevice>();
    setDevice->req().device = QStringLiteral("hux_null.monitor");
    ASSERT_EQ(m_engine->send(kMicrophone, setDevice.get()), IfCmdBase::Success);
    EXPECT_EQ(device->itemName(type, 0), QStringLiteral("hux_null.monitor"));

    m_plugin->stop();
    m_plugin->exit();
    m_started = false;
    EXPECT_FALSE(inMask(1));
    EXPECT_FALSE(device->hasItemProperty(type, 0, QStringLiteral("mic")));
    EXPECT_TRUE(device->itemName(type, 0).isEmpty());
}

TEST_P(AudioMicrophoneObjectTest, WithoutItsChannelNothingIsCaptured)
{
    QCorePluginAudioMicrophone nameless(QString(), 0);
    EXPECT_FALSE(nameless.init(m_engine->app(), QString()));
    nameless.start();
    nameless.stop();
    nameless.exit();

    // Somebody else provides the channel: the binding fails, listeners do not reach this microphone.
    RecordingProvider other;
    const QIfPtr<IfObjectProxyService> service = m_engine->object<IfObjectProxyService>(kMicrophone);
    ASSERT_TRUE(service && service->connect(&other));
    ASSERT_TRUE(m_plugin->init(m_engine->app(), QString()));
    {
        QAssertCapture capture;
        m_plugin->start();
        m_started = true;
        EXPECT_FALSE(capture.texts().isEmpty());
    }
    const QIfPtr<IfAudioChannel> audio = m_engine->object<IfAudioChannel>(kMicrophone);
    audio->rawActivate();
    flush();
    EXPECT_FALSE(capturing());
    audio->rawRelease();
    service->disconnect();
}

TEST_P(AudioMicrophoneObjectTest, LocalPlayReachesTheLoudspeakerThroughTheLocalPlayer)
{
    // The real player takes the stand-in's place behind the local loudspeaker.
    m_localPlayerService->disconnect();
    QCorePluginAudioPlayer player(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(player.init(m_engine->app(), QString()));
    player.start();
    player.load();
    auto setDevice = command<IfAudioSetDevice>();
    setDevice->req().device = QStringLiteral("hux_null");
    ASSERT_EQ(m_engine->send(kLocalPlayer, setDevice.get()), IfCmdBase::Success);
    start();

    m_channel->rawActivate();
    const QIfPtr<IfAudioBackChannel> loudspeaker = m_engine->object<IfAudioBackChannel>(kLocalPlayer);
    ASSERT_TRUE(waitUntil([&] { return loudspeaker->hasSession(QStringLiteral("localMicrophone")); }))
        << "the microphone never reached the local player";
    // The source hands its sound over in bursts, so a second of the sink may fall between two of them:
    // it is recorded again until it carries sound, within a deadline.
    QByteArray pcm;
    QString error;
    int n = 0;
    const qint16* samples = nullptr;
    auto power = [&](double hz) {
        double re = 0;
        double im = 0;
        for (int i = 0; i < n; ++i) {
            re += samples[i] * std::cos(2 * M_PI * hz * i / 48000);
            im += samples[i] * std::sin(2 * M_PI * hz * i / 48000);
        }
        return n ? (re * re + im * im) / n : 0;
    };
    QDeadlineTimer deadline(20000);
    do {
        ASSERT_TRUE(QPulseAudioServer::shared(nullptr)->record(
            QStringLiteral("hux_null.monitor"), 48000, 1000, &pcm, &error))
            << error.toStdString();
        n = pcm.size() / 2;
        samples = reinterpret_cast<const qint16*>(pcm.constData());
    } while (power(440) <= 1000.0 && !deadline.hasExpired());
    // The sine source's 440 Hz, captured, mixed and played.
    EXPECT_GT(power(440), 10 * power(1000));
    EXPECT_GT(power(440), 1000.0);
    m_channel->rawRelease();

    m_plugin->stop();
    m_plugin->exit();
    m_started = false;
    player.stop();
    player.exit();
}

INSTANTIATE_TEST_SUITE_P(Threads, AudioMicrophoneObjectTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OwnThread" : "SameThread"; });

} // namespace
