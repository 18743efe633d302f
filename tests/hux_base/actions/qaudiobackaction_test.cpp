// The audio back-channel action over the engine's real back channel and microphone objects, whose
// providers are test providers that record the commands reaching them, and the real microphone
// manager and current item.
#include "actions/qaudiobackaction.h"

#include "interfaces/apploginterface.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakenameddevices.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifaudiochannelservice.h"
#include "channels/qaudiobackchannel.h"
#include "channels/qaudiochannel.h"
#include "services/qaudiomicrophonemanager.h"
#include "channels/qchannelinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMenu>

#include <memory>

namespace {

const QString kMicrophone = QStringLiteral("audio..live..0..localAudio..0");
const QString kBack = QStringLiteral("audioback..live..0..cam..1");
const QString kOther = QStringLiteral("audioback..live..0..cam..2");

class Icons : public QObject, public IconManagerInterface
{
    Q_OBJECT
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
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

signals:
    void iconChanged(const QString& object);

public:
    QStringList asked;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString& source) override { lines << source + ": " + text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

// The real microphone manager with the level it measures set by the test.
class Microphone : public QAudioMicrophoneManager
{
public:
    using QAudioMicrophoneManager::QAudioMicrophoneManager;
    int audioLevel() override { return level; }
    int level = 0;
};

class BackHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IconManagerInterface* icons() override { return &iconManager; }
    CurrentItemInterface* current() override { return currentItem; }
    AudioMicrophoneInterface* microphone() override { return mic; }
    IfApp* coreApp = nullptr;
    QFakeClockScheduler gui;
    Icons iconManager;
    CurrentItemInterface* currentItem = nullptr;
    AudioMicrophoneInterface* mic = nullptr;
};

class AudioBackActionTest : public ::testing::Test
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
        ASSERT_TRUE(registry.registerObject(
            "audioback", QIfPtr<IfObjectFactory>(new QObjectFactory<QAudioBackChannel>(&app)).get()));
        devices.nameChannel("cam", "audioback", 1, "Gate speaker");
        hux.coreApp = &app;
        hux.appLog = &log;
        hux.currentItem = &current;
        microphoneProvider = provide(kMicrophone);
        microphone = std::make_unique<Microphone>(&hux);
        hux.mic = microphone.get();
    }
    void TearDown() override
    {
        hux.mic = nullptr;
        microphone.reset();
        messages.exit();
    }
    std::unique_ptr<FakeIoProvider> provide(const QString& name)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(name).device);
        EXPECT_TRUE(provider->bind(&registry, name));
        settle();
        provider->setAnswer(IfCmdBase::Success);
        provider->clear();
        return provider;
    }
    // A back-channel provider whose clip list is `sounds`, answered with `status`.
    std::unique_ptr<FakeIoProvider> provideBack(const QStringList& sounds, int status = IfCmdBase::Success)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QStringLiteral("cam"));
        provider->setReply([sounds, status](IfMsgBase* message) {
            if (auto* get = dynamic_cast<IfAudioBackGetSounds*>(message)) {
                get->res().sounds = sounds;
                get->setError(status);
            }
        });
        provider->setAnswer(IfCmdBase::Success);
        EXPECT_TRUE(provider->bind(&registry, kBack));
        settle();
        return provider;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            mainThread.runPending();
            providerQueue.waitIdle();
            hux.gui.runPending();
        }
    }
    void publish(const QStringList& sessions, const QStringList& users, int state)
    {
        IfAudioBackChannelService* service = nullptr;
        ASSERT_TRUE(registry.object(kBack, &service) && service);
        QAudioBackSessionData data;
        data.sessions = sessions;
        data.users = users;
        data.state = state;
        service->setSessionData(data);
        service->release();
        settle();
    }
    static QStringList entries(const QAudioBackAction& action)
    {
        QStringList out;
        if (!action.menu())
            return { QStringLiteral("<no menu>") };
        for (QAction* entry : action.menu()->actions())
            out << entry->text() + (entry->isEnabled() ? "" : " (off)") + "|" + entry->property("sound").toString();
        return out;
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    FakeNamedDevices devices;
    QFakeThreadQueue providerQueue;
    Log log;
    BackHux hux;
    QCurrentItem current { &hux, nullptr };
    std::unique_ptr<FakeIoProvider> microphoneProvider;
    std::unique_ptr<Microphone> microphone;
};

} // namespace

TEST_F(AudioBackActionTest, TheClipMenuFollowsTheChannelsReply)
{
    struct Case
    {
        const char* what;
        QStringList sounds;
        int status;
        QStringList menu;
    };
    const Case cases[] = {
        { "two clips, in the order given", { "Bell", "Leave now" }, IfCmdBase::Success,
            { "Bell|Bell", "Leave now|Leave now" } },
        { "no clips", {}, IfCmdBase::Success, { "No predefined sound clips (off)|" } },
        { "a failed reply", {}, IfCmdBase::Failed, { "No predefined sound clips (off)|" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeIoProvider> provider = provideBack(c.sounds, c.status);
        hux.iconManager.asked.clear();
        QAudioBackAction action(&hux, kBack, {}, nullptr);
        settle();
        EXPECT_TRUE(action.isEnabled());
        EXPECT_EQ(action.text(), "Gate speaker");
        EXPECT_EQ(provider->received(), QStringList({ "AudioBackGetSounds" }));
        EXPECT_EQ(entries(action), c.menu);
        EXPECT_EQ(hux.iconManager.asked.count("play_music 0 0"), c.sounds.size());
        EXPECT_EQ(hux.iconManager.asked.filter(kBack).last(), kBack + " 0 0") << "connected, nobody talking";
        ASSERT_TRUE(provider->unbind());
        settle();
        EXPECT_FALSE(action.isEnabled());
        EXPECT_TRUE(action.isVisible()) << "a named action hides only when asked to";
        EXPECT_EQ(hux.iconManager.last(), kBack + " 0 1");
    }
}

TEST_F(AudioBackActionTest, TheClipsAreAskedAgainWhenTheChannelComesToBeServed)
{
    // Made before its camera connected: nobody answers for the channel, so no clips yet.
    QAudioBackAction action(&hux, kBack, {}, nullptr);
    settle();
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(entries(action), QStringList({ "No predefined sound clips (off)|" }));

    std::unique_ptr<FakeIoProvider> provider = provideBack({ "Bell" });
    settle();
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(provider->received(), QStringList({ "AudioBackGetSounds" }));
    EXPECT_EQ(entries(action), QStringList({ "Bell|Bell" }));

    // A reconnection asks once more, and the menu shows the library as it is now.
    ASSERT_TRUE(provider->unbind());
    settle();
    EXPECT_FALSE(action.isEnabled());
    std::unique_ptr<FakeIoProvider> again = provideBack({ "Bell", "Chime" });
    settle();
    EXPECT_EQ(again->received(), QStringList({ "AudioBackGetSounds" }));
    EXPECT_EQ(entries(action), QStringList({ "Bell|Bell", "Chime|Chime" }));
    ASSERT_TRUE(again->unbind());
    settle();
}

TEST_F(AudioBackActionTest, AnUnknownOrUnservedChannelIsDisabledAndHiddenOnlyWhenAsked)
{
    QAudioBackAction plain(&hux, kBack, {}, nullptr);
    QAudioBackAction hidden(&hux, kOther, { { "autohide", true } }, nullptr);
    QAudioBackAction unknown(&hux, QStringLiteral("nosuchtype..live..0..cam..1"), {}, nullptr);
    for (QAudioBackAction* action : { &plain, &hidden, &unknown }) {
        EXPECT_FALSE(action->isEnabled());
        ASSERT_TRUE(action->menu());
        EXPECT_TRUE(action->menu()->actions().isEmpty());
    }
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(hux.iconManager.asked.contains(kOther + " 0 1"));
    plain.trigger();
    EXPECT_TRUE(current.backChannel().isEmpty()) << "a disabled action does not talk";
}

TEST_F(AudioBackActionTest, PlayingAClipWhileTalkingElsewhereOpensTheClipSessionHere)
{
    std::unique_ptr<FakeIoProvider> provider = provideBack({ "Bell" });
    QAudioBackAction action(&hux, kBack, {}, nullptr);
    settle();
    current.setBackChannel(kOther);
    settle();
    microphoneProvider->clear();
    provider->clear();
    ASSERT_EQ(entries(action), QStringList({ "Bell|Bell" }));

    action.menu()->actions().first()->trigger();
    settle();
    const QList<QIfPtr<IfAudioBackPlaySound>> played = provider->receivedOf<IfAudioBackPlaySound>();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first()->req().name, "Bell");
    EXPECT_TRUE(log.lines.contains("AudioBackAction: Playing sound `Bell` on backchannel `" + kBack + "`"))
        << log.lines.join("\n").toStdString();
    EXPECT_TRUE(current.backChannel().isEmpty()) << "talking on the other channel stopped";
    const QList<QIfPtr<IfAudioSetAudioChannel>> routes = microphoneProvider->receivedOf<IfAudioSetAudioChannel>();
    ASSERT_FALSE(routes.isEmpty());
    EXPECT_EQ(routes.last()->req().channelId, kBack);
    EXPECT_EQ(routes.last()->req().sessionId, "PlayingSoundClip");
    EXPECT_EQ(routes.last()->req().mode, 1);

    // Talking on this very channel: the clip plays and the talk goes on.
    action.trigger();
    settle();
    ASSERT_EQ(current.backChannel(), kBack);
    microphoneProvider->clear();
    provider->clear();
    action.menu()->actions().first()->trigger();
    settle();
    EXPECT_EQ(provider->received(), QStringList({ "AudioBackPlaySound" }));
    EXPECT_EQ(current.backChannel(), kBack);
    EXPECT_TRUE(microphoneProvider->receivedOf<IfAudioSetAudioChannel>().isEmpty());
}

TEST_F(AudioBackActionTest, TheIconAndTextShowTheSessionsOfTheChannel)
{
    std::unique_ptr<FakeIoProvider> provider = provideBack({});
    QAudioBackAction action(&hux, kBack, {}, nullptr);
    settle();
    const QString mine = microphone->sessionId();
    struct Case
    {
        const char* what;
        bool talking;
        QStringList sessions;
        int state;
        const char* icon; // state and badge
    };
    const Case cases[] = {
        { "not talking, nobody", false, {}, 1, " 0 0" },
        { "not talking, another user", false, { "x" }, 1, " 0 6" },
        { "not talking, a clip plays", false, { "PlayingSoundClip" }, 1, " 0 7" },
        { "not talking, not connected, a session", false, { "x" }, 0, " 0 5" },
        { "not talking, not connected, none", false, {}, 0, " 0 0" },
        { "talking alone", true, { "@mine" }, 1, " 2 0" },
        { "talking with a clip", true, { "@mine", "PlayingSoundClip" }, 1, " 2 7" },
        { "talking with another user", true, { "@mine", "y" }, 1, " 2 6" },
        { "talking, connecting", true, { "@mine" }, 2, " 2 5" },
        { "talking, error", true, { "@mine" }, 3, " 2 4" },
        { "talking, not connected", true, { "@mine" }, 0, " 2 5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList sessions = c.sessions;
        sessions.replaceInStrings("@mine", mine);
        publish(sessions, { "anna", "", "bob" }, c.state);
        current.setBackChannel(c.talking ? kBack : QString());
        settle();
        publish(sessions + QStringList { "flush" }, {}, 9);
        publish(sessions, { "anna", "", "bob" }, c.state);
        ASSERT_EQ(microphone->isBackChannelActive(), c.talking);
        EXPECT_EQ(hux.iconManager.last(), kBack + c.icon);
        const char* states[] = { "Not connected", "Connected", "Connecting ...", "Error !" };
        EXPECT_EQ(action.text(),
                  QString("Gate speaker - anna,bob") + (c.talking ? QString(" - ") + states[c.state] : QString()));
    }
}

TEST_F(AudioBackActionTest, WhileTalkingTheIconBlinksFourTimesSlowerAfterASecondOfSilence)
{
    std::unique_ptr<FakeIoProvider> provider = provideBack({});
    QAudioBackAction action(&hux, kBack, {}, nullptr);
    qint64 now = 5000;
    action.setClock([&now] { return now; });
    settle();
    action.trigger();
    settle();
    ASSERT_EQ(current.backChannel(), kBack);
    EXPECT_TRUE(action.isTalking());
    publish({ microphone->sessionId() }, {}, 1);

    // One tick every 100 ms: voice for 4 ticks, then silence.
    QString states;
    for (int tick = 1; tick <= 24; ++tick) {
        now += 100;
        microphone->level = tick <= 4 ? 11 : 10;
        action.onTimer();
        states += hux.iconManager.last().section(' ', 1, 1);
    }
    // Up to tick 13 the last voice (tick 4) is less than a second old and the phase follows the tick;
    // from tick 14 on it follows tick / 4. Phase odd: state 1, even: state 2.
    EXPECT_EQ(states, "121212121212111222211112");

    action.trigger();
    settle();
    EXPECT_TRUE(current.backChannel().isEmpty());
    EXPECT_FALSE(action.isTalking());
}

TEST_F(AudioBackActionTest, NamedAudiobackItFollowsTheCurrentBackChannelAndHidesWithoutOne)
{
    for (const QString& name : { QStringLiteral("audioback"), QString() }) {
        SCOPED_TRACE(name.toStdString());
        current.setBackChannel(QString());
        settle();
        std::unique_ptr<FakeIoProvider> provider = provideBack({ "Bell" });
        QAudioBackAction action(&hux, name, {}, nullptr);
        EXPECT_TRUE(action.isAutoHide());
        EXPECT_FALSE(action.isVisible());
        EXPECT_FALSE(action.isEnabled());

        current.setBackChannel(kBack);
        settle();
        ASSERT_EQ(microphone->backChannel(), kBack);
        EXPECT_EQ(action.boundName(), kBack);
        EXPECT_TRUE(action.isVisible());
        EXPECT_TRUE(action.isEnabled());
        EXPECT_TRUE(action.isTalking());
        EXPECT_EQ(entries(action), QStringList({ "Bell|Bell" }));

        current.setBackChannel(kOther);
        settle();
        EXPECT_EQ(action.boundName(), kOther);
        EXPECT_FALSE(action.isVisible()) << "the other channel is not served";
        current.setBackChannel(QString());
        settle();
        EXPECT_TRUE(action.boundName().isEmpty());
        EXPECT_FALSE(action.isVisible());
        EXPECT_FALSE(action.isTalking());
        ASSERT_TRUE(provider->unbind());
        settle();
    }
}

#include "qaudiobackaction_test.moc"
