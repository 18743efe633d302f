#include "services/qaudioplayermanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "guitestkit.h"
#include "channels/qaudiobackchannel.h"
#include "devices/qconfigiteminfo.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "callbacks/qobjectproxyobserver.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <mutex>

namespace {

const QString kPlayer = QStringLiteral("audioback..live..0..localAudio..0");
const QString kCamera = QStringLiteral("video..live..0..cam..5");
const QString kCameraArch = QStringLiteral("video..arch..1..cam..5");

class PlayerHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CurrentItemInterface* current() override { return currentItem; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    QCoreTaskScheduler2 gui;
};

// The engine's local player reduced to its provider, on a thread of its own: it keeps the played
// channels and the mute flag as the real one does and records the commands it gets.
class Player
{
public:
    explicit Player(IfApp* app) : observer(&queue, QStringLiteral("localAudio")), m_app(app)
    {
        observer.registerHandler<IfMsgBase>(this, &Player::onMessage);
    }
    ~Player() { observer.disconnect(); }
    bool bind() { return observer.connectEx(m_app->objects(), kPlayer); }
    void onMessage(int, IfMsgBase* msg)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto* set = dynamic_cast<IfAudioSetPlayedChannels*>(msg)) {
            m_played = set->req().channelIds;
            m_log << QStringLiteral("set ") + m_played.join(QLatin1Char(','));
        } else if (auto* enable = dynamic_cast<IfAudioEnablePlayedChannels*>(msg)) {
            for (const QString& c : enable->req().channelIds) {
                m_played.removeAll(c);
                if (enable->req().enabled)
                    m_played << c;
            }
            m_log << QStringLiteral("enable ") + enable->req().channelIds.join(QLatin1Char(','));
        } else if (auto* get = dynamic_cast<IfAudioGetPlayedChannels*>(msg)) {
            get->res().channelIds = m_played;
            get->res().muted = m_muted;
        } else if (auto* mute = dynamic_cast<IfAudioSetMuted*>(msg)) {
            m_muted = mute->req().muted;
            m_log << QStringLiteral("mute %1").arg(m_muted);
        } else if (auto* data = dynamic_cast<IfAudioBackDataMsg*>(msg)) {
            m_log << QStringLiteral("data %1 %2 %3 %4 %5")
                         .arg(data->data().codec)
                         .arg(data->data().frequency)
                         .arg(data->data().sessionId)
                         .arg(data->data().maxBufferSize)
                         .arg(data->data().data.size());
        } else if (dynamic_cast<IfAudioBackPlayBeep*>(msg)) {
            m_log << QStringLiteral("beep");
        }
        msg->setResult(true);
    }
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList out = m_log;
        m_log.clear();
        return out;
    }
    QStringList played()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_played;
    }
    QFakeThreadQueue queue;
    QObjectProxyObserver observer;

private:
    IfApp* m_app;
    std::mutex m_mutex;
    QStringList m_played;
    bool m_muted = false;
    QStringList m_log;
};

class AudioPlayerManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "audioback", QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioBackChannel>(&app)).get()));
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        settings = FakeDeviceSettings::create(&messages);
        ASSERT_TRUE(registry.registerObject(QConfigItemInfo("settings", "cam").name(), settings->proxy()));
        ASSERT_TRUE(camera.connectEx(&registry, kCamera));
        ASSERT_TRUE(player.bind());
        guiSettings.init(home.settingsPath());
        hux.coreApp = &app;
        hux.currentItem = &current;
        hux.settingsManager = &guiSettings;
    }
    void TearDown() override
    {
        camera.disconnect();
        player.observer.disconnect();
        messages.exit();
    }
    void playbackSettings(QList<qint32> channels, bool enabled)
    {
        IfAudioPlaybackSettings* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        msg->data().audioChannels = channels;
        msg->data().enabled = enabled;
        settings->setChannelData(QStringLiteral("video"), 5, msg);
        msg->release();
    }

    GuiTestHome home;
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QIfPtr<FakeDeviceSettings> settings;
    QFakeManualQueue cameraQueue;
    QVideoChannelObserver1 camera { &cameraQueue, &app, 1, QStringLiteral("cam"), 0 };
    Player player { &app };
    QSettingsManager guiSettings;
    PlayerHux hux;
    QCurrentItem current { &hux, nullptr };
};

} // namespace

TEST_F(AudioPlayerManagerTest, AutomaticPlaybackFollowsTheSelectedTile)
{
    QAudioPlayerManager audio(&hux);
    audio.onConnectionStateChanged(true);
    ASSERT_TRUE(audio.isLocalPlayerAvailable());
    player.take();
    QSignalSpy changed(&audio, &QAudioPlayerManager::audioChannelsChanged);

    playbackSettings({ 2, 3 }, false);
    current.setVideoChannel(kCamera);
    EXPECT_EQ(player.take(), QStringList({ "set audio..live..0..cam..2,audio..live..0..cam..3" }));
    EXPECT_EQ(audio.channels(), QStringList({ "audio..live..0..cam..2", "audio..live..0..cam..3" }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(audio.isPlaying(QStringLiteral("audio..live..0..cam..3")));

    playbackSettings({}, true);
    current.setVideoChannel(QString());
    current.setVideoChannel(kCamera);
    EXPECT_EQ(player.take(), QStringList({ "set ", "set audio..live..0..cam..5" }))
        << "an empty tile stops playback; enabled without numbers plays the camera's own number";

    current.setVideoChannel(QString());
    EXPECT_TRUE(audio.channels().isEmpty());
}

TEST_F(AudioPlayerManagerTest, ArchiveSwitchResendsTheSameChannelsWhenNotAutomatic)
{
    QAudioPlayerManager audio(&hux);
    audio.onConnectionStateChanged(true);
    audio.setAutoPlayback(false);
    EXPECT_FALSE(QSettingsLocal(QStringLiteral("AudioPlayerManager")).value(QStringLiteral("autoPlayback")).toBool());
    audio.play(QStringLiteral("audio..live..0..cam..2"));
    player.take();
    QSignalSpy archive(&audio, &QAudioPlayerManager::archiveModeChanged);
    current.setVideoChannel(kCameraArch);
    ASSERT_EQ(archive.count(), 1);
    EXPECT_TRUE(audio.isArchiveMode());
    EXPECT_EQ(audio.archiveNumber(), 1);
    EXPECT_EQ(player.take(), QStringList({ "set audio..arch..1..cam..2" }));
    EXPECT_EQ(audio.channels(), QStringList({ "audio..live..0..cam..2" })) << "kept as live names";

    audio.enableChannel(QStringLiteral("audio..live..0..cam..4"), true);
    EXPECT_EQ(player.take(), QStringList({ "enable audio..arch..1..cam..4" }));
    EXPECT_EQ(audio.channels().size(), 2);

    QAssertCapture asserts;
    audio.setChannels({ QStringLiteral("video..live..0..cam..1"), QStringLiteral("nonsense") });
    EXPECT_EQ(player.take(), QStringList({ "set " }));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(info->type == QLatin1String(\"audio\"))")));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(info->isValid())")));
}

TEST_F(AudioPlayerManagerTest, MuteAudioBuffersBeepAndADroppedConnection)
{
    QAudioPlayerManager audio(&hux);
    audio.onConnectionStateChanged(true);
    player.take();
    audio.setMuted(true);
    EXPECT_EQ(player.take(), QStringList({ "mute 1" }));
    EXPECT_TRUE(audio.isMuted());
    audio.setMuted(true);
    EXPECT_TRUE(player.take().isEmpty()) << "already muted";

    EXPECT_TRUE(audio.sendAudio(16000, QByteArray(640, '\0')));
    audio.playBeep();
    for (int i = 0; i < 200 && player.take().isEmpty(); ++i)
        QCoreApplication::processEvents();

    audio.play(QStringLiteral("audio..live..0..cam..2"));
    audio.setAutoPlayback(false);
    QSignalSpy changed(&audio, &QAudioPlayerManager::audioChannelsChanged);
    audio.onConnectionStateChanged(false);
    EXPECT_TRUE(audio.channels().isEmpty());
    EXPECT_TRUE(audio.autoPlayback());
    EXPECT_FALSE(audio.isMuted());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AudioPlayerManagerTest, AudioBuffersCarryTheirFormat)
{
    QAudioPlayerManager audio(&hux);
    player.take();
    EXPECT_TRUE(audio.sendAudio(-3, 8000, QByteArray(160, 'x')));
    EXPECT_TRUE(audio.sendAudio(16000, "abcd", 4));
    // The player handles them on its own thread: wait for both (the deadline only catches a hang).
    QStringList log;
    const QDeadlineTimer deadline(10000);
    while (log.size() < 2 && !deadline.hasExpired()) {
        log += player.take();
        QThread::yieldCurrentThread();
    }
    EXPECT_EQ(log, QStringList({ "data -3 8000 local 320 160", "data -60 16000 local 8 4" }));

    player.observer.disconnect();
    EXPECT_FALSE(audio.isLocalPlayerAvailable());
    EXPECT_FALSE(audio.sendAudio(16000, QByteArray(4, '\0')));
    EXPECT_EQ(audio.volume(), 0);
}
