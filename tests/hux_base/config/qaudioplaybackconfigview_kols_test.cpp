// The audio playback page on a recorder of the fake Kols server, reached through the real
// recording-server connection: the recorder's masks make its two cameras and two audio channels,
// the page lists and assigns exactly those, the assignment is kept in the device settings per
// camera, and (with the engine's local player on the private PulseAudio server) what the page
// applies is what the player reports with AudioGetPlayedChannels and what the connection asks the
// recorder to send.
#include "config/qaudioplaybackconfigview.h"

#include "interfaces/audioplayerinterface.h"
#include "audioroadkit.h"
#include "fakeapp.h"
#include "fakeconnectionmanager.h"
#include "fakedecoder.h"
#include "fakedevicesettings.h"
#include "fakekolsserver.h"
#include "fakesettings.h"
#include "general/qaudiomessages.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifpluginmanager.h"
#include "kols/qkolsmessages.h"
#include "localaudioengine.h"
#include "nettesting.h"
#include "noplugins.h"
#include "pulseaudioserver.h"
#include "services/qaudioplayermanager.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "qcorepluginaudioplayer.h"
#include "services/qcurrentitem.h"
#include "qkolsconnection.h"
#include "qkolsrecorderrecords.h"
#include "qnetworksocketfactory.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "recordingaudioplayer.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

using namespace kols;

namespace {

const QString kDevice = QStringLiteral("kols.1");
QString video(int n) { return QStringLiteral("video..live..0..kols.1..%1").arg(n); }
QString audio(int n) { return QStringLiteral("audio..live..0..kols.1..%1").arg(n); }


class KolsPlaybackHux : public EngineHux
{
public:
    AudioPlayerInterface* audio() override { return player; }
    AudioPlayerInterface* player = nullptr;
};

class KolsHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

class AudioPlaybackThroughKols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] {
            loop.io.run_for(std::chrono::milliseconds(2));
            QCoreApplication::processEvents();
        });
        registerCmdServerMessages(&engine.messages());
        registerKolsMessages(&engine.messages());
        auto* app = dynamic_cast<FakeApp*>(engine.app());
        ASSERT_NE(app, nullptr);
        app->setCodecs(&codecs);
        app->setPlugins(&plugins);
        app->setConnectionManager(&connections);
        // The cameras are the engine's real channels, made on the connection's lookup; their
        // settings are kept by the recorder's device settings.
        ASSERT_TRUE(engine.objects().registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(engine.app())).get()));
        deviceSettings = FakeDeviceSettings::create(&engine.messages());
        ASSERT_TRUE(engine.objects().registerObject(QConfigItemInfo("settings", kDevice).name(), deviceSettings->proxy()));
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(engine.app()->devices()->device(kDevice, &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        server = fake.address();
        hux.coreApp = engine.app();
        hux.currentItem = &current;
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
    }
    // Connects to a recorder with those masks and waits until the device shows them.
    void connectWith(int cameraMask, int audioMask, int cameras, int audios)
    {
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", cameraMask },
                { "audioMask", audioMask }, { "archiveMask", 0 }, { "serverName", "North DVR" } });
        connection = std::make_unique<QKolsConnection>(device.get(), engine.app(), server, &loop.scheduler,
            &factory, kolsSettings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] {
            return connection->statusText() == QLatin1String("Connected")
                && device->mask(QStringLiteral("video")).count(true) == cameras
                && device->mask(QStringLiteral("audio")).count(true) == audios && device->isOnline();
        }));
    }
    std::unique_ptr<QAudioPlaybackConfigView> open()
    {
        return std::make_unique<QAudioPlaybackConfigView>(
            &hux, QStringLiteral("AudioPlaybackConfigView"), nullptr, nullptr, QContextData(), &host);
    }
    // What the device settings hold for the camera: numbers and flag, or "none".
    QString stored(int camera) const
    {
        QIfPtr<IfMsg> entry = deviceSettings->entry(QStringLiteral("video"), camera);
        auto* msg = dynamic_cast<IfAudioPlaybackSettings*>(entry.get());
        if (!msg)
            return QStringLiteral("none");
        QStringList parts;
        for (qint32 n : msg->data().audioChannels)
            parts << QString::number(n);
        return QStringLiteral("[%1] %2").arg(parts.join(','), msg->data().enabled ? "on" : "off");
    }
    static QStringList checked(const QAudioPlaybackConfigView& page)
    {
        QStringList out = page.audioWidget()->checkedObjects();
        out.sort();
        return out;
    }
    static QStringList listed(const QAudioPlaybackConfigView& page)
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(item); xml && !xml->object().isEmpty())
                out << xml->object();
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < page.audioWidget()->topLevelItemCount(); ++i)
            walk(page.audioWidget()->topLevelItem(i));
        out.sort();
        return out;
    }
    static void setChecked(QAudioPlaybackConfigView& page, const QString& object, bool on)
    {
        QXmlTreeWidgetItem* item = page.audioWidget()->findItem(object);
        ASSERT_NE(item, nullptr) << object.toStdString();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The last audio mask the connection sent the recorder (-1: none yet).
    qint64 askedMask() const
    {
        const QVector<FakeKolsServer::Frame> sent = fake.frames(AudioMaskKind);
        if (sent.isEmpty() || sent.last().data.size() < 4)
            return -1;
        return qFromLittleEndian<quint32>(sent.last().data.constData());
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    localaudio::LocalAudioEngine engine { true };
    FakeCodecFactory codecs;
    NoPlugins plugins;
    FakeConnectionManager connections;
    QIfPtr<FakeDeviceSettings> deviceSettings;
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> kolsSettings { new FakeSettings(kDevice) };
    QNetworkSocketFactory factory { &engine.log(), &engine.messages(), &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    KolsPlaybackHux hux;
    QCurrentItem current { &hux, nullptr };
    RecordingAudioPlayer recording;
    KolsHost host;
};

} // namespace

TEST_F(AudioPlaybackThroughKols, TheRecordersChannelsAreAssignedPerCameraAndKept)
{
    connectWith(3, 3, 2, 2);
    hux.player = &recording;
    current.setVideoChannel(video(1));
    {
        auto page = open();
        EXPECT_EQ(page->videoBox()->selectedObject(), video(1));
        EXPECT_TRUE(page->disconnectedLabel()->isHidden());
        EXPECT_EQ(listed(*page), QStringList({ audio(0), audio(1) })) << "the recorder's two channels";
        EXPECT_EQ(checked(*page), QStringList { audio(1) }) << "nothing stored: the camera's own number";

        // Camera 1 gets both; moving to camera 0 stores it at once.
        setChecked(*page, audio(0), true);
        page->videoBox()->setSelectedObject(video(0));
        EXPECT_EQ(stored(1), "[0,1] on");
        EXPECT_EQ(checked(*page), QStringList { audio(0) });
        // Camera 0 gets none; Apply stores it, and plays nothing: it is not the current camera.
        setChecked(*page, audio(0), false);
        emit host.apply();
        EXPECT_EQ(stored(0), "[] off");
        EXPECT_EQ(recording.sets, 0);
    }
    // The channels hand out what was stored; Apply for the current camera plays its assignment.
    auto again = open();
    EXPECT_EQ(checked(*again), QStringList({ audio(0), audio(1) }));
    again->videoBox()->setSelectedObject(video(0));
    EXPECT_TRUE(checked(*again).isEmpty());
    again->videoBox()->setSelectedObject(video(1));
    emit host.apply();
    EXPECT_EQ(recording.played, QStringList({ audio(0), audio(1) }));
    EXPECT_TRUE(recording.automatic);
}

TEST_F(AudioPlaybackThroughKols, ARecorderWithFewerAudioChannelsThanCamerasOffersOnlyThose)
{
    // Two cameras, one audio channel: camera 1's own number names no channel of the recorder.
    connectWith(3, 1, 2, 1);
    hux.player = &recording;
    struct Case
    {
        const char* what;
        int camera;
        QStringList checked;
    };
    const QVector<Case> cases {
        { "camera 0 hears its own channel", 0, { audio(0) } },
        { "camera 1 has no channel of its number", 1, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current.setVideoChannel(video(c.camera));
        auto page = open();
        EXPECT_EQ(listed(*page), QStringList { audio(0) });
        EXPECT_EQ(checked(*page), c.checked);
        host.disconnect(page.get());
    }
    // Manual mode lists the same single channel; what is applied is what plays.
    current.setVideoChannel(video(1));
    auto page = open();
    page->autoPlaybackCheckBox()->setChecked(false);
    EXPECT_EQ(listed(*page), QStringList { audio(0) });
    setChecked(*page, audio(0), true);
    emit host.apply();
    EXPECT_FALSE(recording.automatic);
    EXPECT_EQ(recording.played, QStringList { audio(0) });
    EXPECT_EQ(stored(1), "none") << "manual mode stores no camera's assignment";
}

TEST_F(AudioPlaybackThroughKols, WhatIsAppliedIsPlayedAndAskedOfTheRecorder)
{
    QString error;
    if (!QPulseAudioServer::shared(&error))
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    connectWith(3, 3, 2, 2);
    QCorePluginAudioPlayer plugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(plugin.init(engine.app(), QString()));
    plugin.start();
    {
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
        const QString playerObject
            = QChannelInfo(QStringLiteral("localAudio"), QStringLiteral("audioback"), 0, -1).name();
        auto played = [&]() {
            const QIfPtr<IfAudioGetPlayedChannels> get = engine.create<IfAudioGetPlayedChannels>();
            EXPECT_EQ(engine.send(playerObject, get.get()), int(IfCmdBase::Success));
            QStringList ids = get->res().channelIds;
            ids.sort();
            return ids;
        };
        EXPECT_TRUE(played().isEmpty());

        // Automatic: camera 0 with both of the recorder's channels.
        current.setVideoChannel(video(0));
        auto page = open();
        EXPECT_EQ(checked(*page), QStringList { audio(0) });
        setChecked(*page, audio(1), true);
        emit host.apply();
        EXPECT_EQ(played(), QStringList({ audio(0), audio(1) }));
        EXPECT_EQ(stored(0), "[0,1] on");
        EXPECT_TRUE(fake.waitFor([&] { return askedMask() == 3; })) << "last mask " << askedMask();

        // Manual: only channel 1; the recorder is asked for that one alone.
        page->autoPlaybackCheckBox()->setChecked(false);
        EXPECT_EQ(checked(*page), QStringList({ audio(0), audio(1) })) << "what plays now";
        setChecked(*page, audio(0), false);
        emit host.apply();
        EXPECT_EQ(played(), QStringList { audio(1) });
        EXPECT_FALSE(player.autoPlayback());
        EXPECT_TRUE(fake.waitFor([&] { return askedMask() == 2; })) << "last mask " << askedMask();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        page.reset();
        player.play(QString());
        player.setAutoPlayback(true);
        hux.player = nullptr;
    }
    plugin.stop();
    plugin.exit();
}

#include "qaudioplaybackconfigview_kols_test.moc"
