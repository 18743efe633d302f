#include "config/qaudioplaybackconfigview.h"

#include "interfaces/audioplayerinterface.h"
#include "fakeapp.h"
#include "fakedevicesettings.h"
#include "fakedecoder.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "general/qaudiomessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifvideochannelservice.h"
#include "devices/qconfigiteminfo.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "devices/qdevicemanager.h"
#include "fakeclockscheduler.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"
#include "recordingaudioplayer.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

#include <memory>

namespace {

const QString kCamA = QStringLiteral("video..live..0..kols.1..0");
const QString kCamB = QStringLiteral("video..live..0..kols.1..1");

QString audio(const QString& device, int n) { return QStringLiteral("audio..live..0..%1..%2").arg(device).arg(n); }


class PlaybackHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CurrentItemInterface* current() override { return currentItem; }
    AudioPlayerInterface* audio() override { return &player; }
    IfApp* coreApp = nullptr;
    CurrentItemInterface* currentItem = nullptr;
    RecordingAudioPlayer player;
};

class Host : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

class AudioPlaybackConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setCodecs(&codecs);
        app.setDevices(&devices);
        hux.coreApp = &app;
        hux.currentItem = &current;
        // kols.1: two cameras and three audio channels; kols.2: one audio channel.
        addDevice(QStringLiteral("kols.1"), 2, 3);
        addDevice(QStringLiteral("kols.2"), 0, 1);
        ASSERT_TRUE(registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get()));
        settings = FakeDeviceSettings::create(&messages);
        ASSERT_TRUE(
            registry.registerObject(QConfigItemInfo("settings", "kols.1").name(), settings->proxy()));
        ASSERT_TRUE(camA.connectEx(&registry, kCamA));
        ASSERT_TRUE(camB.connectEx(&registry, kCamB));
    }
    void TearDown() override
    {
        QAudioPlaybackConfigView::setMenuRunner({});
        camA.disconnect();
        camB.disconnect();
        messages.exit();
    }
    void addDevice(const QString& id, int cameras, int audios)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        QBitArray video(cameras);
        video.fill(true);
        device->setMask(QStringLiteral("video"), video, 1, -1);
        QBitArray sound(audios);
        sound.fill(true);
        device->setMask(QStringLiteral("audio"), sound, 1, -1);
        device->setOnline(true);
    }
    void store(int camera, const QList<qint32>& numbers, bool enabled)
    {
        IfAudioPlaybackSettings* msg = nullptr;
        ASSERT_TRUE(messages.create(&msg));
        msg->data().audioChannels = numbers;
        msg->data().enabled = enabled;
        settings->setChannelData(QStringLiteral("video"), camera, msg);
        msg->release();
    }
    // What the device settings hold for the camera: numbers and flag, or "none".
    QString stored(int camera) const
    {
        QIfPtr<IfMsg> entry = settings->entry(QStringLiteral("video"), camera);
        auto* msg = dynamic_cast<IfAudioPlaybackSettings*>(entry.get());
        if (!msg)
            return QStringLiteral("none");
        QStringList parts;
        for (qint32 n : msg->data().audioChannels)
            parts << QString::number(n);
        return QStringLiteral("[%1] %2").arg(parts.join(','), msg->data().enabled ? "on" : "off");
    }
    std::unique_ptr<QAudioPlaybackConfigView> open(const QString& name = QStringLiteral("AudioPlaybackConfigView"))
    {
        return std::make_unique<QAudioPlaybackConfigView>(&hux, name, nullptr, nullptr, QContextData(), &host);
    }
    static QStringList checked(const QAudioPlaybackConfigView& page)
    {
        return page.audioWidget()->checkedObjects();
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

    FakeApp app;
    FakeCodecFactory codecs;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler clock;
    QDeviceManager devices { &clock, nullptr, nullptr };
    PlaybackHux hux;
    QCurrentItem current { &hux, nullptr };
    QIfPtr<FakeDeviceSettings> settings;
    QFakeManualQueue cameraQueue;
    QVideoChannelObserver1 camA { &cameraQueue, &app, 1, QStringLiteral("kols.1"), 0 };
    QVideoChannelObserver1 camB { &cameraQueue, &app, 1, QStringLiteral("kols.1"), 1 };
    Host host;
};

} // namespace

TEST_F(AudioPlaybackConfigViewTest, TheCamerasSettingsDecideWhatIsCheckedAmongItsDevicesChannelsOnly)
{
    struct Case
    {
        const char* what;
        bool store;
        QList<qint32> numbers;
        bool enabled;
        QStringList checked;
    };
    const QVector<Case> cases {
        { "nothing stored: the default, the camera's own number", false, {}, true, { audio("kols.1", 1) } },
        { "enabled with an empty list: the own number", true, {}, true, { audio("kols.1", 1) } },
        { "empty list, not enabled: nothing", true, {}, false, {} },
        { "an explicit list", true, { 0, 2 }, true, { audio("kols.1", 0), audio("kols.1", 2) } },
    };
    current.setVideoChannel(kCamB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.store)
            store(1, c.numbers, c.enabled);
        auto page = open();
        EXPECT_EQ(page->videoBox()->selectedObject(), kCamB);
        EXPECT_FALSE(page->audioWidget()->isHidden());
        EXPECT_TRUE(page->disconnectedLabel()->isHidden());
        EXPECT_TRUE(page->manualLabel()->isHidden());
        EXPECT_EQ(listed(*page), QStringList({ audio("kols.1", 0), audio("kols.1", 1), audio("kols.1", 2) }))
            << "only the camera's own device";
        QStringList got = checked(*page);
        got.sort();
        EXPECT_EQ(got, c.checked);
    }
    EXPECT_TRUE(host.property("applyButton").toBool());
}

TEST_F(AudioPlaybackConfigViewTest, UncheckingAllAndApplyingStoresAnEmptyDisabledListAndNothingPlays)
{
    current.setVideoChannel(kCamA);
    hux.player.played = QStringList { audio("kols.1", 0) };
    auto page = open();
    ASSERT_EQ(checked(*page), QStringList({ audio("kols.1", 0) }));
    setChecked(*page, audio("kols.1", 0), false);
    emit host.apply();
    EXPECT_EQ(stored(0), "[] off");
    EXPECT_TRUE(hux.player.automatic);
    EXPECT_EQ(hux.player.sets, 1);
    EXPECT_TRUE(hux.player.played.isEmpty()) << "the current camera's new assignment plays at once";

    // The channel hands out what was stored: a second page shows nothing checked.
    auto again = open();
    EXPECT_TRUE(checked(*again).isEmpty());
}

TEST_F(AudioPlaybackConfigViewTest, MovingToAnotherCameraStoresTheFirstAtOnceAndApplyPlaysOnlyForTheCurrent)
{
    current.setVideoChannel(kCamA);
    auto page = open();
    setChecked(*page, audio("kols.1", 2), true);
    page->videoBox()->setSelectedObject(kCamB);
    EXPECT_EQ(stored(0), "[0,2] on") << "stored before any Apply; a cancel keeps it";
    EXPECT_EQ(stored(1), "none");
    EXPECT_EQ(checked(*page), QStringList({ audio("kols.1", 1) }));

    // Camera B is not the current one: Apply stores it but plays nothing new.
    setChecked(*page, audio("kols.1", 1), false);
    setChecked(*page, audio("kols.1", 0), true);
    emit host.apply();
    EXPECT_EQ(stored(1), "[0] on");
    EXPECT_EQ(hux.player.sets, 0);
}

TEST_F(AudioPlaybackConfigViewTest, StartsWithTheCurrentCameraAndShowsWhenThereIsNone)
{
    struct Case
    {
        const char* what;
        QString current;
        QString opened;
        bool disconnected;
    };
    const QVector<Case> cases {
        { "opened for B while A is current", kCamA, QStringLiteral("AudioPlaybackConfigView.") + kCamB, false },
        { "an archive name of A is made live", QStringLiteral("video..arch..2..kols.1..0"), QString(), false },
        { "no current camera", QString(), QString(), true },
        { "a camera that does not exist", QStringLiteral("video..live..0..kols.1..7"), QString(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current.setVideoChannel(c.current);
        auto page = c.opened.isEmpty() ? open() : open(c.opened);
        EXPECT_EQ(page->disconnectedLabel()->isHidden(), !c.disconnected);
        EXPECT_EQ(page->audioWidget()->isHidden(), c.disconnected);
        if (!c.disconnected) {
            EXPECT_EQ(checked(*page), QStringList({ audio("kols.1", 0) }));
        }
        emit host.apply();
        host.disconnect(page.get());
    }
    EXPECT_EQ(stored(7), "none") << "nothing is stored for an unknown camera";
}

TEST_F(AudioPlaybackConfigViewTest, ManualModeListsEveryDeviceAndSelectAllLeavesTheRootAlone)
{
    current.setVideoChannel(kCamA);
    hux.player.played = QStringList { audio("kols.2", 0) };
    auto page = open();
    setChecked(*page, audio("kols.1", 2), true);
    page->autoPlaybackCheckBox()->setChecked(false);
    EXPECT_EQ(stored(0), "none") << "switching to manual drops the shown camera's edits";
    EXPECT_TRUE(page->videoBox()->isHidden());
    EXPECT_TRUE(page->disconnectedLabel()->isHidden());
    EXPECT_FALSE(page->manualLabel()->isHidden());
    EXPECT_EQ(listed(*page),
        QStringList({ audio("kols.1", 0), audio("kols.1", 1), audio("kols.1", 2), audio("kols.2", 0) }));
    EXPECT_EQ(checked(*page), QStringList({ audio("kols.2", 0) })) << "what plays now";
    EXPECT_TRUE(hux.player.automatic) << "the mode changes only on Apply";

    QTreeWidgetItem* root = page->audioWidget()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Audio channels");
    QAudioPlaybackConfigView::setMenuRunner(
        [](QWidget*, const QPoint&) { return QAudioPlaybackConfigView::MenuChoice::SelectAll; });
    page->showAudioContextMenu(QPoint(1, 1));
    QStringList all = checked(*page);
    all.sort();
    EXPECT_EQ(all, listed(*page));

    emit host.apply();
    EXPECT_FALSE(hux.player.automatic);
    QStringList played = hux.player.played;
    played.sort();
    EXPECT_EQ(played, listed(*page)) << "the root names no channel and is not played";
    EXPECT_EQ(stored(0), "none");

    QAudioPlaybackConfigView::setMenuRunner(
        [](QWidget*, const QPoint&) { return QAudioPlaybackConfigView::MenuChoice::ClearSelection; });
    page->showAudioContextMenu(QPoint(1, 1));
    EXPECT_TRUE(checked(*page).isEmpty());
}

TEST_F(AudioPlaybackConfigViewTest, APlayerInManualModeOpensThePageInManualMode)
{
    current.setVideoChannel(kCamA);
    hux.player.automatic = false;
    auto page = open();
    EXPECT_FALSE(page->autoPlaybackCheckBox()->isChecked());
    EXPECT_TRUE(page->videoBox()->isHidden());
    EXPECT_EQ(listed(*page).count(), 4);
    // Back to automatic: the selected camera is shown again.
    page->autoPlaybackCheckBox()->setChecked(true);
    EXPECT_FALSE(page->videoBox()->isHidden());
    EXPECT_EQ(listed(*page).count(), 3);
    EXPECT_EQ(checked(*page), QStringList({ audio("kols.1", 0) }));
}

#include "qaudioplaybackconfigview_test.moc"
