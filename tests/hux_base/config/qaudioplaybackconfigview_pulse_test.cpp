// The audio playback page on the real GUI audio player manager and the engine's real local player
// plugin (on a private PulseAudio server): what the page applies is what the player reports back with
// AudioGetPlayedChannels, in automatic mode (the current camera's assignment) and in manual mode.
#include "config/qaudioplaybackconfigview.h"

#include "audioroadkit.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakedevicesettings.h"
#include "fakequeue.h"
#include "general/qaudiomessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "services/qaudioplayermanager.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "qcorepluginaudioplayer.h"
#include "services/qcurrentitem.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"
#include "widgets/qxmltreewidget.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>

#include <memory>

namespace {

const QString kCamA = QStringLiteral("video..live..0..kols.1..0");

QString audioName(const QString& device, int n)
{
    return QStringLiteral("audio..live..0..%1..%2").arg(device).arg(n);
}

class PlaybackRoadHux : public EngineHux
{
public:
    AudioPlayerInterface* audio() override { return player; }
    AudioPlayerInterface* player = nullptr;
};

class RoadHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

void addDevice(IfApp* app, const QString& id, int cameras, int audios)
{
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(app->devices()->device(id, &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    QBitArray video(cameras);
    video.fill(true);
    device->setMask(QStringLiteral("video"), video, 1, -1);
    QBitArray sound(audios);
    sound.fill(true);
    device->setMask(QStringLiteral("audio"), sound, 1, -1);
    device->setOnline(true);
}

} // namespace

TEST(AudioPlaybackConfigOnPulseAudio, WhatIsAppliedIsWhatTheRealPlayerPlays)
{
    QString error;
    if (!QPulseAudioServer::shared(&error))
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    localaudio::LocalAudioEngine engine(true);
    FakeCodecFactory codecs;
    auto* fakeApp = dynamic_cast<FakeApp*>(engine.app());
    ASSERT_NE(fakeApp, nullptr);
    fakeApp->setCodecs(&codecs);
    // kols.1: two cameras and three audio channels; kols.2: one audio channel.
    addDevice(engine.app(), QStringLiteral("kols.1"), 2, 3);
    addDevice(engine.app(), QStringLiteral("kols.2"), 0, 1);
    ASSERT_TRUE(engine.objects().registerObject(
        "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(engine.app())).get()));
    const QIfPtr<FakeDeviceSettings> settings = FakeDeviceSettings::create(&engine.messages());
    ASSERT_TRUE(engine.objects().registerObject(QConfigItemInfo("settings", "kols.1").name(), settings->proxy()));
    QFakeManualQueue cameraQueue;
    QVideoChannelObserver1 camera { &cameraQueue, engine.app(), 1, QStringLiteral("kols.1"), 0 };
    ASSERT_TRUE(camera.connectEx(&engine.objects(), kCamA));

    QCorePluginAudioPlayer plugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(plugin.init(engine.app(), QString()));
    plugin.start();
    {
        PlaybackRoadHux hux;
        hux.coreApp = engine.app();
        QCurrentItem current { &hux, nullptr };
        hux.currentItem = &current;
        QAudioPlayerManager player(&hux);
        hux.player = &player;
        ASSERT_TRUE(player.isLocalPlayerAvailable());
        QStringList boxes;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        closer.start();
        // What the engine's player plays, asked directly.
        const QString playerObject = QChannelInfo(QStringLiteral("localAudio"), QStringLiteral("audioback"), 0, -1).name();
        auto played = [&]() {
            const QIfPtr<IfAudioGetPlayedChannels> get = engine.create<IfAudioGetPlayedChannels>();
            EXPECT_EQ(engine.send(playerObject, get.get()), int(IfCmdBase::Success));
            QStringList ids = get->res().channelIds;
            ids.sort();
            return ids;
        };
        EXPECT_TRUE(played().isEmpty());

        current.setVideoChannel(kCamA);
        RoadHost host;
        {
            QAudioPlaybackConfigView page(&hux, QStringLiteral("AudioPlaybackConfigView"), nullptr, nullptr,
                QContextData(), &host);
            // Automatic: the camera's own channel is checked at first; add the third and apply.
            EXPECT_EQ(page.audioWidget()->checkedObjects(), QStringList { audioName("kols.1", 0) });
            QXmlTreeWidgetItem* third = page.audioWidget()->findItem(audioName("kols.1", 2));
            ASSERT_NE(third, nullptr);
            third->setCheckState(0, Qt::Checked);
            emit host.apply();
            EXPECT_EQ(played(), (QStringList { audioName("kols.1", 0), audioName("kols.1", 2) }));
            EXPECT_TRUE(player.autoPlayback());

            // Manual: exactly the checked channels, also of another device.
            page.autoPlaybackCheckBox()->setChecked(false);
            for (const QString& name : page.audioWidget()->checkedObjects())
                page.audioWidget()->findItem(name)->setCheckState(0, Qt::Unchecked);
            QXmlTreeWidgetItem* other = page.audioWidget()->findItem(audioName("kols.2", 0));
            ASSERT_NE(other, nullptr);
            other->setCheckState(0, Qt::Checked);
            emit host.apply();
            EXPECT_EQ(played(), QStringList { audioName("kols.2", 0) });
            EXPECT_FALSE(player.autoPlayback());
            EXPECT_EQ(player.channels(), QStringList { audioName("kols.2", 0) }) << "the manager follows the player";
        }
        // A second page in manual mode starts from what the player plays.
        QAudioPlaybackConfigView again(&hux, QStringLiteral("AudioPlaybackConfigView"), nullptr, nullptr,
            QContextData(), &host);
        EXPECT_FALSE(again.autoPlaybackCheckBox()->isChecked());
        EXPECT_EQ(again.audioWidget()->checkedObjects(), QStringList { audioName("kols.2", 0) });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        player.play(QString());
        player.setAutoPlayback(true);
    }
    camera.disconnect();
    plugin.stop();
    plugin.exit();
}

#include "qaudioplaybackconfigview_pulse_test.moc"
