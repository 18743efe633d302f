#include "qaudioplayerobject.h"

#include "assertcapture.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "qaudioplayer.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qcorepluginaudioplayer.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using localaudio::LocalAudioEngine;
using localaudio::RecordingProvider;
using localaudio::waitUntil;

namespace {

const QString kBackChannel
    = QChannelInfo(QStringLiteral("localAudio"), QStringLiteral("audioback"), 0, -1).name();

QString camera(const char* name)
{
    return QChannelInfo(QLatin1String(name), QStringLiteral("audio"), 0, -1).name();
}

// Power of one frequency in 16-bit mono PCM.
double power(const QByteArray& pcm, int rate, double hz)
{
    const int n = pcm.size() / 2;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    double re = 0;
    double im = 0;
    for (int i = 0; i < n; ++i) {
        re += s[i] * std::cos(2 * M_PI * hz * i / rate);
        im += s[i] * std::sin(2 * M_PI * hz * i / rate);
    }
    return n ? (re * re + im * im) / n : 0;
}

TEST(AudioPlayerBeep, OneSecondOfA400HzSineAtFullScale)
{
    QMediaFrameAllocator allocator;
    QIfPtr<IfFrame> beep;
    ASSERT_TRUE(QAudioPlayerObject::makeBeep(&allocator, beep.out()));
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->size(), 88200);
    EXPECT_EQ(beep->meta()->codec(), IfFrame::RawAudio);
    EXPECT_EQ(beep->meta()->sampleRate(), 44100);
    const auto* s = reinterpret_cast<const qint16*>(beep->data());
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 1866);
    EXPECT_EQ(s[2], 3726);
    EXPECT_EQ(s[3], 5574);
    qint16 highest = 0;
    qint16 lowest = 0;
    int rising = 0;
    for (int i = 0; i < 44100; ++i) {
        highest = std::max(highest, s[i]);
        lowest = std::min(lowest, s[i]);
        if (i > 0 && s[i - 1] < 0 && s[i] >= 0)
            ++rising;
    }
    EXPECT_GE(highest, 32760);
    EXPECT_LE(lowest, -32760);
    // 400 periods in the second; the first starts at sample 0.
    EXPECT_EQ(rising, 399);

    // No allocator, no out pointer, or an out pointer already in use: nothing.
    IfFrame* raw = nullptr;
    EXPECT_FALSE(QAudioPlayerObject::makeBeep(nullptr, &raw));
    EXPECT_FALSE(QAudioPlayerObject::makeBeep(&allocator, nullptr));
    raw = beep.get();
    EXPECT_FALSE(QAudioPlayerObject::makeBeep(&allocator, &raw));
    EXPECT_EQ(raw, beep.get());
}

// Records the played-channel notifications published on the back channel.
class PlayedRecorder
{
public:
    void onMessage(IfAudioPlayedChannelsNotify* message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data << message->data();
    }
    QList<QAudioPlayedChannelsData> data() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }

private:
    mutable std::mutex m_mutex;
    QList<QAudioPlayedChannelsData> m_data;
};

// The plugin on a private sound server; the parameter says whether "audioThread" is a thread of its
// own (true) or the test's thread.
class AudioPlayerObjectTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        QString error;
        if (!QPulseAudioServer::shared(&error))
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        m_engine.reset(new LocalAudioEngine(GetParam()));
        m_plugin.reset(new QCorePluginAudioPlayer(QStringLiteral("localAudio"), 0));
    }
    void TearDown() override
    {
        m_callbacks.disconnectAll();
        if (m_started) {
            m_plugin->stop();
            m_plugin->exit();
        }
        m_plugin.reset();
        m_engine.reset();
    }

    void start(bool load = true)
    {
        ASSERT_TRUE(m_plugin->init(m_engine->app(), QString()));
        m_plugin->start();
        m_started = true;
        const QIfPtr<IfAudioBackChannel> channel = m_engine->object<IfAudioBackChannel>(kBackChannel);
        ASSERT_TRUE(channel && channel->isConnected());
        m_callbacks.connect(channel->messageNotify(), &m_played, &PlayedRecorder::onMessage);
        if (load)
            m_plugin->load();
    }

    template <class I> QIfPtr<I> command() { return m_engine->create<I>(); }

    int setPlayed(const QStringList& names)
    {
        auto cmd = command<IfAudioSetPlayedChannels>();
        cmd->req().channelIds = names;
        return m_engine->send(kBackChannel, cmd.get());
    }
    int enable(const QStringList& names, bool enabled)
    {
        auto cmd = command<IfAudioEnablePlayedChannels>();
        cmd->req().channelIds = names;
        cmd->req().enabled = enabled;
        return m_engine->send(kBackChannel, cmd.get());
    }
    int setMuted(bool muted)
    {
        auto cmd = command<IfAudioSetMuted>();
        cmd->req().muted = muted;
        return m_engine->send(kBackChannel, cmd.get());
    }
    QAudioGetPlayedChannelsRes played()
    {
        auto cmd = command<IfAudioGetPlayedChannels>();
        EXPECT_EQ(m_engine->send(kBackChannel, cmd.get()), IfCmdBase::Success);
        return cmd->res();
    }
    // The audio channels the player receives, by their raw listeners.
    QStringList receiving(const QStringList& candidates)
    {
        QStringList out;
        for (const QString& name : candidates) {
            const QIfPtr<IfAudioChannelService> service = m_engine->object<IfAudioChannelService>(name);
            if (service && service->isRawActive())
                out << name;
        }
        return out;
    }
    bool playerRunning()
    {
        bool running = false;
        m_engine->onAudioThread(
            [&] { running = m_plugin->object()->player() && m_plugin->object()->player()->isRunning(); });
        return running;
    }

    std::unique_ptr<LocalAudioEngine> m_engine;
    std::unique_ptr<QCorePluginAudioPlayer> m_plugin;
    bool m_started = false;
    PlayedRecorder m_played;
    QCoreCallback m_callbacks;
};

TEST_P(AudioPlayerObjectTest, PlayedChannelsAreSortedReceivedAndAnnounced)
{
    start();
    const QString a = camera("camA");
    const QString b = camera("camB");
    const QString c = camera("camC");
    const QString d = camera("camD");
    const QStringList all { a, b, c, d };
    const int announced = m_played.data().size();

    EXPECT_EQ(setPlayed({ b, a }), IfCmdBase::Success);
    EXPECT_EQ(played().channelIds, (QStringList { a, b }));
    EXPECT_EQ(receiving(all), (QStringList { a, b }));
    ASSERT_GE(m_played.data().size(), announced + 1);
    EXPECT_EQ(m_played.data().last().channelIds, (QStringList { a, b }));

    struct Step
    {
        const char* name;
        std::function<int()> command;
        QStringList played;
        bool announces;
    } steps[] = {
        { "the same set in another order changes nothing",
            [&] {
                return setPlayed({ b, a });
            },
            { a, b }, false },
        { "a third channel is received too",
            [&] {
                return setPlayed({ a, b, c });
            },
            { a, b, c }, true },
        { "enabling a played one changes nothing", [&] { return enable({ a }, true); }, { a, b, c }, false },
        { "a duplicate is kept once",
            [&] {
                return enable({ d, d }, true);
            },
            { a, b, c, d }, true },
        { "disabling stops receiving it",
            [&] {
                return enable({ b, c }, false);
            },
            { a, d }, true },
        { "disabling what is not played changes nothing", [&] { return enable({ b }, false); }, { a, d },
            false },
    };
    for (const Step& step : steps) {
        const int before = m_played.data().size();
        EXPECT_EQ(step.command(), IfCmdBase::Success) << step.name;
        EXPECT_EQ(played().channelIds, step.played) << step.name;
        EXPECT_EQ(receiving(all), step.played) << step.name;
        // Output state changes announce too; on the test's own thread none can come in between.
        if (!GetParam()) {
            EXPECT_EQ(m_played.data().size(), before + (step.announces ? 1 : 0)) << step.name;
        }
        if (step.announces) {
            EXPECT_EQ(m_played.data().last().channelIds, step.played) << step.name;
        }
    }
    // What was chosen is kept in the settings.
    QIfPtr<IfSettings> core;
    ASSERT_TRUE(m_engine->settings().group(QStringLiteral("core"), core.out()));
    EXPECT_EQ(
        core->value(QStringLiteral("player.channels.localAudio")).toStringList(), (QStringList { a, d }));

    // Stop lets every channel go.
    m_plugin->stop();
    m_plugin->exit();
    m_started = false;
    EXPECT_TRUE(receiving(all).isEmpty());
    EXPECT_FALSE(m_engine->object<IfAudioBackChannel>(kBackChannel)->isConnected());
}

TEST_P(AudioPlayerObjectTest, MuteKeepsTheListButReceivesNothing)
{
    start();
    const QString a = camera("camA");
    const QString b = camera("camB");
    // A name that no object answers is skipped but stays chosen.
    const QString missing = QStringLiteral("nothing..here");
    ASSERT_EQ(setPlayed({ a, missing, b }), IfCmdBase::Success);
    const QStringList chosen { a, b, missing };
    EXPECT_EQ(played().channelIds, chosen);
    EXPECT_EQ(receiving({ a, b }), (QStringList { a, b }));

    EXPECT_EQ(setMuted(true), IfCmdBase::Success);
    EXPECT_TRUE(receiving({ a, b }).isEmpty());
    QAudioGetPlayedChannelsRes res = played();
    EXPECT_EQ(res.channelIds, chosen);
    EXPECT_TRUE(res.muted);
    EXPECT_TRUE(m_played.data().last().muted);

    // The same value again: success, nothing announced.
    const int announced = m_played.data().size();
    EXPECT_EQ(setMuted(true), IfCmdBase::Success);
    if (!GetParam()) {
        EXPECT_EQ(m_played.data().size(), announced);
    }
    // Choosing while muted changes the list only.
    const QString c = camera("camC");
    EXPECT_EQ(enable({ c }, true), IfCmdBase::Success);
    EXPECT_TRUE(receiving({ a, b, c }).isEmpty());

    EXPECT_EQ(setMuted(false), IfCmdBase::Success);
    EXPECT_EQ(receiving({ a, b, c }), (QStringList { a, b, c }));
    EXPECT_FALSE(played().muted);
    auto getMuted = command<IfAudioGetMuted>();
    EXPECT_EQ(m_engine->send(kBackChannel, getMuted.get()), IfCmdBase::Success);
    EXPECT_FALSE(getMuted->res().muted);
}

TEST_P(AudioPlayerObjectTest, LoadRestoresTheStoredChoiceAndSaveWritesIt)
{
    const QString a = camera("camA");
    FakeSettingsManager& settings = m_engine->settings();
    settings.set(
        QStringLiteral("core"), QStringLiteral("player.device.localAudio"), QStringLiteral("hux_null"));
    settings.set(QStringLiteral("core"), QStringLiteral("player.volume.localAudio"), 35);
    settings.set(QStringLiteral("core"), QStringLiteral("player.channels.localAudio"), QStringList { a });
    settings.set(QStringLiteral("core"), QStringLiteral("player.muted.localAudio"), true);
    start();

    // Muted: nothing is received until mute goes off.
    EXPECT_TRUE(receiving({ a }).isEmpty());
    QAudioGetPlayedChannelsRes res = played();
    EXPECT_EQ(res.channelIds, QStringList { a });
    EXPECT_TRUE(res.muted);
    auto volume = command<IfAudioGetVolume>();
    EXPECT_EQ(m_engine->send(kBackChannel, volume.get()), IfCmdBase::Success);
    EXPECT_EQ(volume->res().volume, 35);
    auto device = command<IfAudioGetDevice>();
    EXPECT_EQ(m_engine->send(kBackChannel, device.get()), IfCmdBase::Success);
    EXPECT_EQ(device->res().device, QStringLiteral("hux_null"));
    EXPECT_EQ(setMuted(false), IfCmdBase::Success);
    EXPECT_EQ(receiving({ a }), QStringList { a });

    auto setVolume = command<IfAudioSetVolume>();
    setVolume->req().volume = 150;
    EXPECT_EQ(m_engine->send(kBackChannel, setVolume.get()), IfCmdBase::Success);
    QIfPtr<IfSettings> core;
    ASSERT_TRUE(settings.group(QStringLiteral("core"), core.out()));
    EXPECT_EQ(core->value(QStringLiteral("player.volume.localAudio")).toInt(), 100);
    EXPECT_FALSE(core->value(QStringLiteral("player.muted.localAudio")).toBool());

    auto devices = command<IfAudioGetDevices>();
    EXPECT_EQ(m_engine->send(kBackChannel, devices.get()), IfCmdBase::Success);
    ASSERT_FALSE(devices->res().devices.isEmpty());
    EXPECT_EQ(devices->res().devices.first(), QStringLiteral("Default"));
    EXPECT_TRUE(devices->res().devices.contains(QStringLiteral("hux_null")));
}

TEST_P(AudioPlayerObjectTest, AChoiceTheFileCannotTakeIsRefusedAndUndone)
{
    const QString a = camera("camA");
    const QString b = camera("camB");
    FakeSettingsManager& settings = m_engine->settings();
    settings.set(QStringLiteral("core"), QStringLiteral("player.device.localAudio"), QStringLiteral("hux_null"));
    settings.set(QStringLiteral("core"), QStringLiteral("player.volume.localAudio"), 35);
    settings.set(QStringLiteral("core"), QStringLiteral("player.channels.localAudio"), QStringList { a });
    start();
    ASSERT_EQ(receiving({ a, b }), QStringList { a });
    static_cast<FakeSettings*>(settings.coreSettings())->store()->unwritable = true;
    const auto state = [&] {
        auto device = command<IfAudioGetDevice>();
        m_engine->send(kBackChannel, device.get());
        auto volume = command<IfAudioGetVolume>();
        m_engine->send(kBackChannel, volume.get());
        const QAudioGetPlayedChannelsRes res = played();
        QIfPtr<IfSettings> core;
        EXPECT_TRUE(settings.group(QStringLiteral("core"), core.out()));
        return QStringList { device->res().device, QString::number(volume->res().volume), res.channelIds.join(','),
            QString::number(res.muted), core->value("player.device.localAudio").toString(),
            core->value("player.volume.localAudio").toString(),
            core->value("player.channels.localAudio").toStringList().join(','),
            core->value("player.muted.localAudio").toString() };
    };
    const QStringList before = state();
    auto device = command<IfAudioSetDevice>();
    device->req().device = QStringLiteral("Default");
    auto volume = command<IfAudioSetVolume>();
    volume->req().volume = 80;
    auto muted = command<IfAudioSetMuted>();
    muted->req().muted = true;
    auto channels = command<IfAudioSetPlayedChannels>();
    channels->req().channelIds = QStringList { b };
    for (IfCmdBase* cmd : std::initializer_list<IfCmdBase*> { device.get(), volume.get(), muted.get(), channels.get() }) {
        EXPECT_EQ(m_engine->send(kBackChannel, cmd), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The audio player settings cannot be saved: \""))
            << cmd->errorText().toStdString();
        EXPECT_EQ(state(), before);
    }
    // Still received as the kept choice says.
    EXPECT_EQ(receiving({ a, b }), QStringList { a });
    static_cast<FakeSettings*>(settings.coreSettings())->store()->unwritable = false;
}

TEST_P(AudioPlayerObjectTest, OnlyAdministratorsOfTheDeviceMayCommand)
{
    start();
    const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("root")));
    admin->setAdmin(QStringLiteral("localAudio"));
    const QIfPtr<FakeUser> otherAdmin(new FakeUser(QStringLiteral("camadmin")));
    otherAdmin->setAdmin(QStringLiteral("cam1"));
    const QIfPtr<FakeUser> listener(new FakeUser(QStringLiteral("guard")));
    listener->grant(QStringLiteral("localAudio"), QStringLiteral("audioback"), 0);
    struct Case
    {
        const char* name;
        IfUnknownObject* user;
        bool addressOnly;
        int status;
    } cases[] = {
        { "in-process", nullptr, false, IfCmdBase::Success },
        { "administrator of the workstation", admin.get(), false, IfCmdBase::Success },
        { "administrator of another device", otherAdmin.get(), false, IfCmdBase::PermissionDenied },
        { "user with the channel right", listener.get(), false, IfCmdBase::PermissionDenied },
        { "peer without a user", nullptr, true, IfCmdBase::PermissionDenied },
    };
    for (const Case& c : cases) {
        auto cmd = command<IfAudioSetMuted>();
        cmd->req().muted = true;
        if (c.addressOnly)
            cmd->setAddress(QStringLiteral("10.0.0.9:4000"));
        EXPECT_EQ(m_engine->send(kBackChannel, cmd.get(), c.user), c.status) << c.name;
        auto muted = command<IfAudioGetMuted>();
        EXPECT_EQ(m_engine->send(kBackChannel, muted.get()), IfCmdBase::Success);
        EXPECT_EQ(muted->res().muted, c.status == IfCmdBase::Success) << c.name;
        EXPECT_EQ(setMuted(false), IfCmdBase::Success);
    }
}

TEST_P(AudioPlayerObjectTest, TheBeepAndCameraSoundReachTheSinkAndTheOutputStopsAfterwards)
{
    start();
    QPulseAudioServer* server = QPulseAudioServer::shared(nullptr);
    ASSERT_TRUE(server);
    auto setDevice = command<IfAudioSetDevice>();
    setDevice->req().device = QStringLiteral("hux_null");
    ASSERT_EQ(m_engine->send(kBackChannel, setDevice.get()), IfCmdBase::Success);
    EXPECT_FALSE(playerRunning());

    auto beep = command<IfAudioBackPlayBeep>();
    ASSERT_EQ(m_engine->send(kBackChannel, beep.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return playerRunning(); })) << "the beep never started the output";
    QByteArray pcm;
    QString error;
    ASSERT_TRUE(server->record(QStringLiteral("hux_null.monitor"), 44100, 300, &pcm, &error))
        << error.toStdString();
    EXPECT_GT(power(pcm, 44100, 400), 100 * power(pcm, 44100, 1000));

    // Once the sound has played out and its session has gone idle, the output closes.
    EXPECT_TRUE(waitUntil([&] { return !playerRunning(); })) << "the output kept running";

    // A camera's raw audio, once chosen, plays too.
    const QString cam = camera("cam1");
    RecordingProvider provider;
    const QIfPtr<IfAudioChannelService> service = m_engine->object<IfAudioChannelService>(cam);
    ASSERT_TRUE(service && service->connect(&provider));
    ASSERT_EQ(setPlayed({ cam }), IfCmdBase::Success);
    ASSERT_TRUE(service->isRawActive());
    EXPECT_TRUE(waitUntil([&] { return playerRunning(); })) << "a received channel keeps the output on";
    QIfPtr<IfFrame> tone;
    ASSERT_TRUE(m_engine->app()->frameAllocator()->allocateAudio(tone.out(), 16000, 16000));
    auto* s = reinterpret_cast<qint16*>(tone->data());
    for (int i = 0; i < 16000; ++i)
        s[i] = qint16(16000 * std::sin(2 * M_PI * 1000.0 * i / 16000));
    // From a thread of its own, as a camera's frames come.
    std::thread([&] { service->sendRawFrame(tone.get()); }).join();
    ASSERT_TRUE(server->record(QStringLiteral("hux_null.monitor"), 44100, 300, &pcm, &error))
        << error.toStdString();
    EXPECT_GT(power(pcm, 44100, 1000), 100 * power(pcm, 44100, 400));
    ASSERT_EQ(setPlayed({}), IfCmdBase::Success);
    EXPECT_FALSE(service->isRawActive());
    service->disconnect();
}

TEST_P(AudioPlayerObjectTest, APublishingPlayerShowsItsChannelOnTheDeviceWhileRunning)
{
    m_plugin.reset(new QCorePluginAudioPlayer(QStringLiteral("localAudio"), 0, true));
    start();
    QIfPtr<IfDeviceInfo> device;
    ASSERT_TRUE(m_engine->app()->devices()->device(QStringLiteral("localAudio"), device.out()));
    const QString type = QStringLiteral("audioback");
    auto inMask = [&](int kinds) {
        const QBitArray bits = device->mask(type, kinds);
        return bits.size() > 0 && bits.testBit(0);
    };
    EXPECT_TRUE(inMask(1));
    EXPECT_TRUE(inMask(2));
    EXPECT_TRUE(device->hasItemProperty(type, 0, QStringLiteral("player")));
    EXPECT_TRUE(device->isOnline());
    EXPECT_EQ(device->itemName(type, 0), QStringLiteral("Default"));
    auto setDevice = command<IfAudioSetDevice>();
    setDevice->req().device = QStringLiteral("hux_null");
    ASSERT_EQ(m_engine->send(kBackChannel, setDevice.get()), IfCmdBase::Success);
    EXPECT_EQ(device->itemName(type, 0), QStringLiteral("hux_null"));

    m_plugin->stop();
    m_plugin->exit();
    m_started = false;
    EXPECT_FALSE(inMask(1));
    EXPECT_FALSE(inMask(2));
    EXPECT_FALSE(device->hasItemProperty(type, 0, QStringLiteral("player")));
    EXPECT_TRUE(device->itemName(type, 0).isEmpty());
}

TEST_P(AudioPlayerObjectTest, WithoutItsChannelThePlayerStaysDownSafely)
{
    // An empty device identifier names no device.
    QCorePluginAudioPlayer nameless(QString(), 0);
    EXPECT_FALSE(nameless.init(m_engine->app(), QString()));
    nameless.start();
    nameless.stop();
    nameless.exit();

    // Somebody else provides the channel already: start gives up and commands do not reach the player.
    RecordingProvider other;
    const QIfPtr<IfObjectProxyService> service = m_engine->object<IfObjectProxyService>(kBackChannel);
    ASSERT_TRUE(service && service->connect(&other));
    ASSERT_TRUE(m_plugin->init(m_engine->app(), QString()));
    {
        QAssertCapture capture;
        m_plugin->start();
        m_started = true;
        EXPECT_FALSE(capture.texts().isEmpty());
    }
    bool hasPlayer = true;
    m_engine->onAudioThread([&] { hasPlayer = m_plugin->object()->player() != nullptr; });
    EXPECT_FALSE(hasPlayer);
    m_plugin->load();
    m_plugin->save();
    auto beep = command<IfAudioBackPlayBeep>();
    m_engine->object<IfObjectProxy>(kBackChannel)->send(beep.get());
    EXPECT_EQ(other.count(), 1);
    EXPECT_FALSE(beep->isFinished());
    service->disconnect();
}

INSTANTIATE_TEST_SUITE_P(Threads, AudioPlayerObjectTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OwnThread" : "SameThread"; });

} // namespace
