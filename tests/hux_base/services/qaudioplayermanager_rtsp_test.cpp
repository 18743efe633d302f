// The audio player manager in a running engine with RTSP cameras: GStreamer's RTSP server on
// 127.0.0.1 sends its tone as PCMU, the engine's player plugin plays the channels the manager chooses
// on a private PulseAudio server, and what is played is recorded from the null sink's monitor. The
// microphone manager talks back: the PulseAudio sine source goes into the server's back channel, which
// records what it hears.
#include "libavappmakers.h"
#include "services/qaudiomicrophonemanager.h"
#include "services/qaudioplayermanager.h"
#include "actions/qaudioactions.h"
#include "actions/qaudiochannelactions.h"

#include "audioroadkit.h"
#include "fakehux.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "ifnetworkrtsp.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "general/qaudiomessages.h"
#include "hardware/qhardwaremessages.h"
#include "pulseaudioserver.h"
#include "app/qapp.h"
#include "channels/qaudiobackchannelobserver.h"
#include "qaudiobackmixerfactory.h"
#include "app/qappmakers.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginaudiomicrophone.h"
#include "qcorepluginaudioplayer.h"
#include "qcoreplugindevicesettings.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "tasks/qcoretaskscheduler2.h"
#include "channels/qchannelinfo.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qrtspsessionoptions.h"
#include "requiretool.h"
#include "rtspcamera/qrtspcameramessages.h"

#include "rtsptestserverprocess.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");

QAppMakers makers()
{
    QAppMakers m = hux_test::libavAppMakers();
    m.audioBackMixers = [](IfApp* app) -> IfAudioBackMixerFactory* { return new QAudioBackMixerFactory(app); };
    return m;
}

class AudioPlayerOnRtspCameras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        m_pulse = QPulseAudioServer::shared(&error);
        if (!m_pulse)
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        if (!RtspTestServer::available())
            HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.start(m_serverOptions));
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, makers()));
        auto* plugins = m_app->pluginManager();
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginAudioPlayer(QStringLiteral("localAudio"), 0)));
        if (m_withMicrophone) {
            ASSERT_TRUE(plugins->addObject(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0)));
        }
        ASSERT_TRUE(plugins->addObject(new QCorePluginDeviceSettings(QStringLiteral("hux"), m_app.get())));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        m_hux.coreApp = m_app.get();
        m_hux.currentItem = &m_current;
    }
    void TearDown() override
    {
        if (m_app) {
            if (m_app->coreConnectionManager()->isConnected())
                m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }

    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }
    // An RTSP camera on the server's /h264 mount (video and a PCMU tone); its hardware id.
    QString addCamera()
    {
        auto cmd = make<IfRtspAddCamera>();
        cmd->req().config.address = QStringLiteral("127.0.0.1");
        cmd->req().config.stream1.uri = QStringLiteral("/h264");
        cmd->req().config.stream1.port = m_server.port();
        cmd->req().config.stream1.transport = 1;
        cmd->req().config.enabled = true;
        EXPECT_EQ(send(kHardware, cmd.get()), IfCmdBase::Success);
        return cmd->res().hardwareId;
    }
    QString channelObject(const QString& type, const QString& hardwareId)
    {
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return {};
        int number = -1;
        for (const QHardwareChannelConnection& c : list->res().channelList)
            if (c.channelType == type && c.hardwareId == hardwareId)
                number = c.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (number < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return {};
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device->channelObject(type, number, -1);
    }
    // Stores the camera's "AudioPlaybackSettings" through its video channel (the device's settings).
    void playbackSettings(const QString& video, QList<qint32> channels, bool enabled)
    {
        IfVideoChannel* raw = nullptr;
        ASSERT_TRUE(m_app->objects()->object(video, &raw) && raw) << qPrintable(video);
        const QIfPtr<IfVideoChannel> channel = QIfPtr<IfVideoChannel>::adopt(raw);
        auto msg = make<IfAudioPlaybackSettings>();
        msg->data().audioChannels = channels;
        msg->data().enabled = enabled;
        channel->setData(msg.get());
        // The settings object stores it and then tells the channel's cache, which answers defaults
        // until then: the manager must not read before the change has arrived. The deadline only
        // catches a change that never comes.
        QDeadlineTimer deadline(20000);
        for (;;) {
            IfAudioPlaybackSettings* back = nullptr;
            ASSERT_TRUE(channel->data(&back) && back);
            const QIfPtr<IfAudioPlaybackSettings> held = QIfPtr<IfAudioPlaybackSettings>::adopt(back);
            if (back->data().audioChannels == channels && back->data().enabled == enabled)
                break;
            ASSERT_FALSE(deadline.hasExpired()) << "the device's settings keep it";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    // What the engine's player says it plays ("AudioGetPlayedChannels").
    QStringList played()
    {
        auto cmd = make<IfAudioGetPlayedChannels>();
        EXPECT_EQ(send(QStringLiteral("audioback..live..0..localAudio..0"), cmd.get()), IfCmdBase::Success);
        return cmd->res().channelIds;
    }
    // Records 200 ms at a time until the tone is over the other frequency (true) or until a minute has
    // passed; the deadline only catches a tone that never comes, so that such a run fails in a minute
    // rather than running into the test's time-out.
    bool hear(double hz, double other)
    {
        QString error;
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
            QByteArray pcm;
            if (!m_pulse->record(QStringLiteral("hux_null.monitor"), 8000, 200, &pcm, &error))
                return false;
            const double p = power(pcm, 8000, hz);
            if (p > 1e4 && p > 100 * power(pcm, 8000, other))
                return true;
            QCoreApplication::processEvents();
        }
        return false;
    }
    // The loudest level over a second of recording.
    int peak()
    {
        QString error;
        QByteArray pcm;
        EXPECT_TRUE(m_pulse->record(QStringLiteral("hux_null.monitor"), 8000, 1000, &pcm, &error))
            << error.toStdString();
        int top = 0;
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        for (int i = 0; i < pcm.size() / 2; ++i)
            top = qMax(top, std::abs(int(s[i])));
        return top;
    }

    QPulseAudioServer* m_pulse = nullptr;
    // What the server and the engine get besides the cameras.
    QStringList m_serverOptions;
    bool m_withMicrophone = false;
    QTemporaryDir m_dir;
    RtspTestServer m_server;
    std::unique_ptr<QApp> m_app;
    EngineHux m_hux;
    QCurrentItem m_current { &m_hux, nullptr };
};

} // namespace

TEST_F(AudioPlayerOnRtspCameras, SelectingACameraPlaysItsToneAndAnEmptyTileIsSilent)
{
    const QString id = addCamera();
    ASSERT_FALSE(id.isEmpty());
    const QString video = channelObject(QStringLiteral("video"), id);
    const QString audioChannel = channelObject(QStringLiteral("audio"), id);
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(audioChannel.isEmpty());
    playbackSettings(video, {}, true);

    QAudioPlayerManager audio(&m_hux);
    ASSERT_TRUE(audio.isLocalPlayerAvailable());
    ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
    audio.onConnectionStateChanged(true);
    ASSERT_TRUE(audio.autoPlayback());

    m_current.setVideoChannel(video);
    EXPECT_EQ(audio.channels(), QStringList({ audioChannel }));
    // audiotestsrc's default: a 440 Hz sine.
    EXPECT_TRUE(hear(440, 1000)) << "the server's tone through " << qPrintable(audioChannel);

    m_current.setVideoChannel(QString());
    EXPECT_TRUE(audio.channels().isEmpty());
    // The sink drains what was queued; then it is silent.
    bool silent = false;
    for (int round = 0; round < 20 && !silent; ++round)
        silent = peak() < 64;
    EXPECT_TRUE(silent) << "an empty tile plays nothing";
}

TEST_F(AudioPlayerOnRtspCameras, ACamerasSettingsChooseChannelsTwoAndThreeAndTheArchiveSwitchResendsThem)
{
    // Four cameras: audio channels 0 to 3 of the device, in the order they were added.
    QStringList videos;
    QMap<int, QString> audioByNumber;
    for (int i = 0; i < 4; ++i) {
        const QString id = addCamera();
        ASSERT_FALSE(id.isEmpty());
        videos << channelObject(QStringLiteral("video"), id);
        const QString a = channelObject(QStringLiteral("audio"), id);
        audioByNumber.insert(QChannelInfo(a).number, a);
    }
    ASSERT_TRUE(audioByNumber.contains(2) && audioByNumber.contains(3)) << qPrintable(audioByNumber.values().join(' '));
    const QStringList twoAndThree { audioByNumber[2], audioByNumber[3] };
    playbackSettings(videos[0], { 2, 3 }, false);

    QAudioPlayerManager audio(&m_hux);
    ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
    audio.onConnectionStateChanged(true);
    m_current.setVideoChannel(videos[0]);
    EXPECT_EQ(played(), twoAndThree) << "exactly audio channels 2 and 3 of the device";
    EXPECT_EQ(audio.channels(), twoAndThree);
    EXPECT_TRUE(hear(440, 1000)) << "the tone of cameras 3 and 4";

    // With automatic playback off, archive index 1 of the same camera re-sends the same channels.
    audio.setAutoPlayback(false);
    QSignalSpy archive(&audio, &QAudioPlayerManager::archiveModeChanged);
    QChannelInfo arch(videos[0]);
    arch.archive = true;
    arch.archiveIndex = 1;
    m_current.setVideoChannel(arch.name());
    EXPECT_EQ(archive.count(), 1);
    EXPECT_TRUE(audio.isArchiveMode());
    EXPECT_EQ(audio.archiveNumber(), 1);
    QStringList archNames;
    for (const QString& live : twoAndThree) {
        QChannelInfo info(live);
        info.archive = true;
        info.archiveIndex = 1;
        archNames << info.name();
    }
    EXPECT_EQ(played(), archNames);
    EXPECT_EQ(audio.channels(), twoAndThree) << "the manager keeps them by their live names";

    // Back to live: the live channels again, and the cameras are heard again.
    m_current.setVideoChannel(videos[0]);
    EXPECT_EQ(archive.count(), 2);
    EXPECT_EQ(played(), twoAndThree);
    EXPECT_TRUE(hear(440, 1000));
}

TEST_F(AudioPlayerOnRtspCameras, ADroppedConnectionEmptiesTheListWithoutASignal)
{
    const QString id = addCamera();
    const QString video = channelObject(QStringLiteral("video"), id);
    ASSERT_FALSE(video.isEmpty());
    playbackSettings(video, {}, true);
    QAudioPlayerManager audio(&m_hux);
    ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
    audio.onConnectionStateChanged(true);
    m_current.setVideoChannel(video);
    ASSERT_EQ(audio.channels().size(), 1);
    audio.setAutoPlayback(false);
    audio.setMuted(true);
    // The player's notifications of these changes reach the GUI thread first: a command after them
    // has been answered once the player has posted them.
    EXPECT_EQ(played().size(), 1);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(audio.isMuted());
    ASSERT_EQ(audio.channels().size(), 1);

    // The engine loses its connection (the cameras go with it); the GUI's connection manager then
    // reports the drop.
    QSignalSpy changed(&audio, &QAudioPlayerManager::audioChannelsChanged);
    m_app->coreConnectionManager()->disconnect();
    audio.onConnectionStateChanged(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(audio.channels().isEmpty());
    EXPECT_TRUE(audio.autoPlayback());
    EXPECT_FALSE(audio.isMuted());
    EXPECT_FALSE(audio.isArchiveMode());
    EXPECT_EQ(changed.count(), 0);
}

namespace {

// The server as an ONVIF camera whose back channel (/backchannel) records the PCMU it receives, and
// the engine with its microphone plugin (PulseAudio's default source: the 440 Hz sine).
class TalkBackToTheServer : public AudioPlayerOnRtspCameras
{
protected:
    TalkBackToTheServer()
    {
        m_serverOptions = QStringList { QStringLiteral("--record=") + recording() };
        m_withMicrophone = true;
    }
    QString recording() const { return m_record.filePath(QStringLiteral("heard.ul")); }
    IfNetworkRtsp* rtsp()
    {
        IfNetworkRtsp* r = nullptr;
        m_app->plugins()->object(
            QStringLiteral("NetworkRtsp"), IfNetworkRtsp::IID, reinterpret_cast<void**>(&r));
        return r;
    }
    bool sineInRecording() const { return sineInUlawRecording(recording()); }

    QTemporaryDir m_record;
};

} // namespace

TEST_F(TalkBackToTheServer, TheMicrophonesSineIsRecordedInTheCamerasBackChannel)
{
    const QString back = QStringLiteral("audioback..live..0..hux..0");
    // The loudspeaker's provider, bound as a camera plugin with a back channel binds it; it turns the
    // mixer on, and an RTSP session plays the mix into the camera's back channel. (A back channel
    // nobody provides answers a talker's sound 10, no object, and keeps none of it.)
    QAudioBackChannelObserver speaker(m_app->mainThread(), QStringLiteral("hux"));
    ASSERT_TRUE(speaker.connectEx(m_app->objects(), back));
    IfAudioBackChannelService* service = speaker.audioBackChannelService();
    IfAudioBackChannel* channel = speaker.audioBackChannel();
    ASSERT_TRUE(service && channel);
    service->setMixing(true);
    service->setReturnData(false);
    QRtspSessionOptions o;
    o.address = QStringLiteral("127.0.0.1");
    o.port = m_server.port();
    o.uri = QStringLiteral("/backchannel");
    o.transport = 1;
    o.audioBackChannel = back;
    ASSERT_NE(rtsp(), nullptr);
    const int session = rtsp()->createSession(o);
    ASSERT_GE(session, 0);

    QAudioMicrophoneManager microphone(&m_hux);
    ASSERT_TRUE(microphone.isLocalMicrophoneAvailable());
    ASSERT_TRUE(microphone.sessionId().startsWith(QLatin1String("mic_")))
        << qPrintable(microphone.sessionId());
    m_current.setBackChannel(back);
    EXPECT_EQ(microphone.backChannel(), back);
    // The deadline only catches a hang: the microphone's session opens with its first block (the
    // manager then calls talk-back active), and the server records silence until the sine arrives.
    QDeadlineTimer deadline(20000);
    while (!microphone.isBackChannelActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(channel->hasSession(microphone.sessionId()))
        << qPrintable(channel->sessionData().sessions.join(QLatin1Char(' ')));
    bool found = false;
    while (!(found = sineInRecording()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(found) << "recorded " << QFileInfo(recording()).size() << " bytes";

    m_current.setBackChannel(QString());
    EXPECT_TRUE(microphone.backChannel().isEmpty());
    EXPECT_FALSE(microphone.isBackChannelActive());
    EXPECT_TRUE(rtsp()->closeSession(session));
}

namespace {

// Keeps the last "name state overlay" asked for per name.
class LastIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString& object) override { return object; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        last[name] = QString("%1 %2").arg(state).arg(overlay);
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QMap<QString, QString> last;
};

// The GUI root the actions see: the engine, the real audio player manager and the icons.
class ActionsHux : public EngineHux
{
public:
    AudioPlayerInterface* audio() override { return player; }
    IconManagerInterface* icons() override { return &iconManager; }
    AudioPlayerInterface* player = nullptr;
    LastIcons iconManager;
};

} // namespace

// The camera's audio action switches its channel on the engine's player; the audio main action's mute
// switch and volume slider reach the same player, and the null sink hears each change.
TEST_F(AudioPlayerOnRtspCameras, TheAudioActionsPlayMuteAndSetTheVolumeOfTheEnginesPlayer)
{
    const QString id = addCamera();
    const QString audioChannel = channelObject(QStringLiteral("audio"), id);
    ASSERT_FALSE(audioChannel.isEmpty());
    QAudioPlayerManager audio(&m_hux);
    ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
    audio.onConnectionStateChanged(true);
    audio.setAutoPlayback(false);
    ActionsHux gui;
    gui.coreApp = m_app.get();
    gui.player = &audio;
    QMap<QString, QString>& icons = gui.iconManager.last;
    // The deadline only catches a change that never comes.
    auto until = [](const std::function<bool()>& done) {
        for (QDeadlineTimer deadline(20000); !done();) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    };
    // The loudest level of the next second, after what the sink had queued has drained.
    auto settled = [&](const std::function<bool(int)>& wanted) {
        int level = -1;
        for (int round = 0; round < 20; ++round)
            if (wanted(level = peak()))
                break;
        return level;
    };

    QAudioAction channel(&gui, audioChannel, {}, nullptr);
    ASSERT_TRUE(until([&] { return channel.isEnabled(); })) << "the camera's audio channel connects";
    EXPECT_EQ(icons.value(audioChannel), "2 0") << "connected, not played";
    channel.trigger();
    EXPECT_EQ(played(), QStringList { audioChannel });
    EXPECT_TRUE(until([&] { return icons.value(audioChannel) == "1 0"; })) << qPrintable(icons.value(audioChannel));
    EXPECT_TRUE(hear(440, 1000)) << "the server's tone through " << qPrintable(audioChannel);

    QAudioMainToolbarAction main(&gui, QStringLiteral("AudioMain"), {}, nullptr);
    main.volumeSlider()->setValue(100);
    const int loud = settled([](int level) { return level > 2000; });
    EXPECT_GT(loud, 2000) << "full volume";

    main.muteButton()->click();
    EXPECT_TRUE(audio.isMuted());
    EXPECT_TRUE(main.muteButton()->isChecked());
    EXPECT_EQ(icons.value("audio"), "0 1");
    EXPECT_TRUE(until([&] { return icons.value(audioChannel) == "1 1"; })) << "played while muted";
    EXPECT_LT(settled([](int level) { return level < 64; }), 64) << "muted";
    EXPECT_EQ(played(), QStringList { audioChannel }) << "muting keeps the channel chosen";

    main.muteButton()->click();
    EXPECT_FALSE(audio.isMuted());
    EXPECT_TRUE(until([&] { return icons.value(audioChannel) == "1 0"; }));
    EXPECT_TRUE(hear(440, 1000)) << "unmuted";

    main.volumeSlider()->setValue(20);
    EXPECT_EQ(audio.volume(), 20) << "the player answers the volume it was given";
    const int quiet = settled([&](int level) { return level > 0 && level < loud / 3; });
    EXPECT_LT(quiet, loud / 3) << "a fifth of the volume; full was " << loud;
    EXPECT_GT(quiet, 64) << "still heard";
    main.volumeSlider()->setValue(0);
    EXPECT_LT(settled([](int level) { return level < 64; }), 64) << "volume 0";
    main.volumeSlider()->setValue(100);

    channel.trigger();
    EXPECT_TRUE(played().isEmpty());
    EXPECT_TRUE(until([&] { return icons.value(audioChannel) == "2 0"; })) << qPrintable(icons.value(audioChannel));
}
