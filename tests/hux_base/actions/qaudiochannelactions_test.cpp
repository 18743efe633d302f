// The audio channel action and the audio channel combo box over the engine's real audio channel
// objects and device manager, with a player that keeps its played channels and mute as the real
// one does.
#include "actions/qaudiochannelactions.h"

#include "interfaces/audioplayerinterface.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "channels/qaudiochannel.h"
#include "channels/qchannelinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "widgets/qxmlcombobox.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace {

// Played channels and mute as the player keeps them; every change is announced.
class Player : public QObject, public AudioPlayerInterface
{
    Q_OBJECT
public:
    void setVolume(int) override { }
    int volume() override { return 0; }
    void play(const QString&) override { }
    void setChannels(const QStringList&) override { }
    QStringList channels() override { return played.values(); }
    void enableChannel(const QString& channel, bool enable) override
    {
        calls << QStringLiteral("%1 %2").arg(channel).arg(enable);
        if (enable)
            played.insert(channel);
        else
            played.remove(channel);
        emit audioChannelsChanged();
    }
    bool isPlaying(const QString& channel) override { return played.contains(channel); }
    bool isArchiveMode() override { return false; }
    int archiveNumber() override { return 0; }
    QStringList devices() override { return {}; }
    bool setDevice(const QString&) override { return false; }
    QString device() override { return {}; }
    bool isLocalPlayerAvailable() override { return true; }
    bool sendAudio(int, int, const char*, int) override { return false; }
    bool sendAudio(int, int, const QByteArray&) override { return false; }
    bool sendAudio(int, const char*, int) override { return false; }
    bool sendAudio(int, const QByteArray&) override { return false; }
    bool sendAudio(IfFrame*) override { return false; }
    void setMuted(bool on) override
    {
        muted = on;
        emit audioChannelsChanged();
    }
    bool isMuted() override { return muted; }
    void setAutoPlayback(bool) override { }
    bool autoPlayback() override { return true; }

    QSet<QString> played;
    bool muted = false;
    QStringList calls;

signals:
    void audioChannelsChanged();
};

// Records "name state overlay" of every icon asked for.
class Icons : public QObject, public IconManagerInterface
{
    Q_OBJECT
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString& object, const QString&) override { emit iconChanged(object); }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString& object) override { return object; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        asked << QString("%1 %2 %3").arg(name).arg(state).arg(overlay);
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QString last() const { return asked.isEmpty() ? QString() : asked.last(); }
    QStringList take()
    {
        QStringList out = asked;
        asked.clear();
        return out;
    }

signals:
    void iconChanged(const QString& object);

public:
    QStringList asked;
};

class AudioHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AudioPlayerInterface* audio() override { return &player; }
    IconManagerInterface* icons() override { return &iconManager; }
    IfApp* coreApp = nullptr;
    Player player;
    Icons iconManager;
};

class AudioChannelActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerGeneralMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
        ASSERT_TRUE(registry.registerObject(
            "audio", QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioChannel>(&app)).get()));
        hux.coreApp = &app;
    }
    void TearDown() override { messages.exit(); }
    void addDevice(const QString& id, const QList<int>& audio)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setOnline(true);
        device->setName(id);
        QBitArray mask(4);
        for (int bit : audio) {
            mask.setBit(bit);
            device->setItemName("audio", bit, QStringLiteral("Mic %1").arg(bit));
        }
        device->setMask("audio", mask, 1, -1);
    }
    std::unique_ptr<FakeIoProvider> provide(const QString& name)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(name).device);
        EXPECT_TRUE(provider->bind(&registry, name));
        settle();
        provider->setAnswer(IfCmdBase::Success);
        return provider;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            mainThread.runPending();
            providerQueue.waitIdle();
            QCoreApplication::sendPostedEvents();
        }
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    QDeviceManager devices { &mainThread, nullptr, nullptr };
    QFakeThreadQueue providerQueue;
    AudioHux hux;
};

} // namespace

TEST(AudioActionName, AnArchiveChannelActsOnTheLiveChannelOfTheSameDeviceAndNumber)
{
    const struct {
        const char* id;
        const char* channel;
    } cases[] = {
        { "audio..arch..1..cam.7..2", "audio..live..0..cam.7..2" },
        { "audio..arch..0..cam..0", "audio..live..0..cam..0" },
        { "audio..live..0..cam..3", "audio..live..0..cam..3" },
        { "audio..arch..1..cam", "audio..arch..1..cam" },
        { "not a channel", "not a channel" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QAudioAction::liveChannelName(QString::fromLatin1(c.id)), QString::fromLatin1(c.channel)) << c.id;
}

TEST_F(AudioChannelActionsTest, TheIconFollowsConnectionPlaybackAndMuteAndATriggerTogglesPlayback)
{
    const QString live = QStringLiteral("audio..live..0..cam..1");
    addDevice("cam", { 1 });
    // Built from the archive name of the channel: it acts on the live one.
    QAudioAction action(&hux, QStringLiteral("audio..arch..1..cam..1"), {}, nullptr);
    EXPECT_EQ(action.channelName(), live);
    EXPECT_EQ(action.text(), "Mic 1");
    EXPECT_FALSE(action.isEnabled()) << "no provider: not connected";
    EXPECT_EQ(hux.iconManager.last(), live + " 0 1");

    std::unique_ptr<FakeIoProvider> provider = provide(live);
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(hux.iconManager.last(), live + " 2 0") << "connected, not played";
    hux.iconManager.take();

    struct Step {
        const char* what;
        std::function<void()> run;
        const char* icon; // the last icon asked, "" for none
    };
    const Step steps[] = {
        { "a trigger plays it", [&] { action.trigger(); }, " 1 0" },
        { "muted elsewhere", [&] { hux.player.setMuted(true); }, " 1 1" },
        { "unmuted", [&] { hux.player.setMuted(false); }, " 1 0" },
        { "the icon manager's change of this icon", [&] { hux.iconManager.setIconAlias(live, "x"); }, " 1 0" },
        { "another icon's change", [&] { hux.iconManager.setIconAlias("audio..live..0..cam..2", "x"); }, "" },
        { "a second trigger stops it", [&] { action.trigger(); }, " 2 0" },
        { "stopped, muted: no overlay", [&] { hux.player.setMuted(true); }, " 2 0" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        const QStringList asked = hux.iconManager.take();
        if (*s.icon)
            EXPECT_EQ(asked.isEmpty() ? QString() : asked.last(), live + s.icon) << asked.join(", ").toStdString();
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
    }
    EXPECT_EQ(hux.player.calls, QStringList({ live + " 1", live + " 0" }));

    // The provider goes: disabled with the unconnected face.
    ASSERT_TRUE(provider->unbind());
    settle();
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(hux.iconManager.last(), live + " 0 1");

    // An unknown object: disabled, unconnected, and a trigger asks the player nothing.
    QAudioAction unknown(&hux, QStringLiteral("nosuch..live..0..cam..1"), {}, nullptr);
    EXPECT_FALSE(unknown.isEnabled());
    EXPECT_EQ(hux.iconManager.last(), "nosuch..live..0..cam..1 0 1");
    hux.player.calls.clear();
    unknown.trigger();
    EXPECT_TRUE(hux.player.calls.isEmpty());
}

TEST_F(AudioChannelActionsTest, TheComboBoxListsEveryAudioChannelAndIsRefilledWhenDevicesChange)
{
    addDevice("north", { 0, 2 });
    QAudioGroupAction action(&hux, QStringLiteral("audioGroup"), {}, nullptr);
    QWidget host;
    auto* combo = qobject_cast<QXmlComboBox*>(action.requestWidget(&host));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->parentWidget(), &host);
    EXPECT_EQ(action.comboBoxes(), QList<QXmlComboBox*> { combo });
    auto objects = [&] {
        QStringList out;
        // Every item of the pop-up's tree, depth first.
        for (int i = 0; i < 64; ++i)
            if (!combo->objectAt(i).isEmpty())
                out << combo->objectAt(i);
        return out;
    };
    EXPECT_EQ(combo->selectedObject(), "audioGroup");
    QStringList listed = objects();
    EXPECT_TRUE(listed.contains("audioGroup"));
    EXPECT_TRUE(listed.contains("audio..live..0..north..0")) << listed.join(", ").toStdString();
    EXPECT_TRUE(listed.contains("audio..live..0..north..2"));
    EXPECT_FALSE(listed.contains("audio..live..0..south..1"));

    addDevice("south", { 1 });
    settle();
    listed = objects();
    EXPECT_TRUE(listed.contains("audio..live..0..south..1")) << listed.join(", ").toStdString();
    EXPECT_EQ(combo->selectedObject(), "audioGroup");
}

#include "qaudiochannelactions_test.moc"
