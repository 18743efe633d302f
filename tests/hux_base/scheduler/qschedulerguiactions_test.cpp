// The scheduler actions that the GUI runs: a real GUI root for windows and layouts, its GUI task
// queue replaced by a clock the test moves, and the commands made by the engine's message registry.

#include "scheduler/qschedulerguiactions.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "audioroadkit.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "fakeclockscheduler.h"
#include "fakesettings.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "guitestkit.h"
#include "interfaces/ifschedulerevent.h"
#include "interfaces/messagecenterinterface.h"
#include "pulseaudioserver.h"
#include "scheduler/qguischeduleritems.h"
#include "app/qhux.h"
#include "objects/qiomanager.h"
#include "requiretool.h"
#include "schedulersetrefusals.h"
#include "spawnedtool.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <memory>
#include <thread>

namespace {

class RecordingAudio : public AudioPlayerInterface
{
public:
    void setVolume(int) override { }
    int volume() override { return 0; }
    void play(const QString&) override { }
    void setChannels(const QStringList& channels) override { played << channels; }
    QStringList channels() override { return QStringList(); }
    void enableChannel(const QString&, bool) override { }
    bool isPlaying(const QString&) override { return false; }
    bool isArchiveMode() override { return false; }
    int archiveNumber() override { return 0; }
    QStringList devices() override { return QStringList(); }
    bool setDevice(const QString&) override { return false; }
    QString device() override { return QString(); }
    bool isLocalPlayerAvailable() override { return true; }
    bool sendAudio(int, int, const char*, int) override { return false; }
    bool sendAudio(int, int, const QByteArray&) override { return false; }
    bool sendAudio(int, const char*, int) override { return false; }
    bool sendAudio(int, const QByteArray&) override { return false; }
    bool sendAudio(IfFrame*) override { return false; }
    void setMuted(bool) override { }
    bool isMuted() override { return false; }
    void setAutoPlayback(bool) override { }
    bool autoPlayback() override { return false; }

    QList<QStringList> played;
};

class RecordingCenter : public MessageCenterInterface
{
public:
    void show(const QString& message) override { shown << message; }
    void show(const QString& message, const QString& actionName, bool alert) override
    {
        shown << QStringLiteral("%1|%2|%3").arg(message, actionName).arg(alert);
    }
    void show(const QString& message, QAction*, bool) override { shown << message; }
    int messageCount() override { return shown.count(); }

    QStringList shown;
};

// The real root's services, but the GUI queue, the audio player and the message centre of the test.
class TestOwner : public HuxInterface
{
public:
    explicit TestOwner(QHux* real)
        : m_real(real)
    {
    }
    IfApp* core() override { return m_real->core(); }
    IfTaskScheduler* guiThread() override { return &gui; }
    CmdLineInterface* cmdLine() override { return m_real->cmdLine(); }
    AppLogInterface* log() override { return m_real->log(); }
    SettingsManagerInterface* settings() override { return m_real->settings(); }
    ActionManagerInterface* actions() override { return m_real->actions(); }
    ViewManagerInterface* views() override { return m_real->views(); }
    AdminManagerInterface* admin() override { return m_real->admin(); }
    WindowManagerInterface* windows() override { return m_real->windows(); }
    MainMenuInterface* menu() override { return m_real->menu(); }
    IconManagerInterface* icons() override { return m_real->icons(); }
    MessageCenterInterface* message() override { return &center; }
    PluginManagerInterface* plugins() override { return m_real->plugins(); }
    InputDeviceContextInterface* input() override { return m_real->input(); }
    GridLayoutManagerInterface* layouts() override { return m_real->layouts(); }
    ConnectionManagerInterface* connection() override { return m_real->connection(); }
    DealerDataInterface* dealers() override { return m_real->dealers(); }
    CurrentItemInterface* current() override { return m_real->current(); }
    PTZManagerInterface* ptz() override { return m_real->ptz(); }
    AudioPlayerInterface* audio() override { return &audioPlayer; }
    AudioMicrophoneInterface* microphone() override { return m_real->microphone(); }
    VideoDisplayFactoryInterface* video() override { return m_real->video(); }
    ArchiveInterface* archive() override { return m_real->archive(); }
    EmapManagerInterface* emaps() override { return m_real->emaps(); }
    JoystickManagerInterface* joysticks() override { return m_real->joysticks(); }

    QFakeClockScheduler gui;
    RecordingAudio audioPlayer;
    RecordingCenter center;

private:
    QHux* m_real;
};

class NamedEvent : public IfSchedulerEvent
{
public:
    explicit NamedEvent(const QString& text)
        : m_text(text)
    {
    }
    bool queryInterface(const QGuid&, void**) override { return false; }
    void destroy() override { }
    QString id() const override { return QStringLiteral("SchedulerOutputEvent.001"); }
    QString description() const override { return m_text; }
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override { return {}; }
    void processCommand(IfCmdBase*) override { }

private:
    QString m_text;
};

// The sound action's player replaced for a test's span: what it was asked to play.
struct SoundsPlayed
{
    SoundsPlayed()
        : m_old(QSchedulerPlaySoundAction::setPlayer([this](const QString& path) {
            paths << path;
            return true;
        }))
    {
    }
    ~SoundsPlayed() { QSchedulerPlaySoundAction::setPlayer(m_old); }
    SoundsPlayed(const SoundsPlayed&) = delete;
    SoundsPlayed& operator=(const SoundsPlayed&) = delete;
    QStringList paths;

private:
    QSchedulerPlaySoundAction::Player m_old;
};

// A file that passes for a sound ("door.wav") in the folder; empty when it could not be written.
QString writeWav(const QTemporaryDir& dir)
{
    const QString wav = dir.filePath("door.wav");
    QFile file(wav);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4 ? wav : QString();
}

class GuiActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        io.init(&root.app);
        registerSchedulerMessages(&io);
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        owner = std::make_unique<TestOwner>(hux.get());
        settings = QIfPtr<FakeSettings>(new FakeSettings());
    }
    void TearDown() override
    {
        owner.reset();
        hux.reset();
    }
    template <class A> std::unique_ptr<A> make()
    {
        return std::make_unique<A>(
            owner.get(), hux->schedulerGuard(), settings.get(), QStringLiteral("item.001"));
    }
    template <class If> QIfPtr<If> command()
    {
        If* raw = nullptr;
        EXPECT_TRUE(io.create(&raw));
        return QIfPtr<If>::adopt(raw);
    }
    QString view() { return hux->windows()->windowState(QStringLiteral("window.n0"))->view(); }
    void setView(const QString& name)
    {
        hux->windows()->windowState(QStringLiteral("window.n0"))->setView(name);
    }
    // Fires from another thread, as the scheduler does, then lets the GUI queue run.
    void fire(IfSchedulerAction* action, IfSchedulerEvent* event = nullptr, const QEventParameters& p = {})
    {
        std::thread([&] { action->execute(event, p, false); }).join();
        owner->gui.runPending();
    }
    void setLayout(IfSchedulerAction* action, const QString& layout, int seconds)
    {
        const auto set = command<IfSchedulerSetLayoutAction>();
        set->req().taskId = QStringLiteral("task.001");
        set->req().actionId = action->id();
        set->req().monitor = QStringLiteral("window.n0");
        set->req().layout = layout;
        set->req().duration = seconds;
        action->processCommand(set.get());
        EXPECT_TRUE(set->isSuccess());
    }

    GuiTestHome home;
    GuiTestRoot root;
    QIoManager io;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<TestOwner> owner;
    QIfPtr<FakeSettings> settings;
};

} // namespace

TEST_F(GuiActionsTest, ATimedLayoutComesBackToTheViewBeforeTheFirstFiring)
{
    setView("video.start");
    auto action = make<QSchedulerShowLayoutAction>();
    setLayout(action.get(), "layout.L", 10);
    EXPECT_EQ(settings->value("duration").toLongLong(), 10000);

    fire(action.get());
    EXPECT_EQ(view(), "layout.L");
    // Fired again after 5 s: the restore moves on by another 10 s, back to the first view.
    owner->gui.advance(5000);
    fire(action.get());
    owner->gui.advance(9999);
    EXPECT_EQ(view(), "layout.L");
    owner->gui.advance(1);
    EXPECT_EQ(view(), "video.start");
    EXPECT_TRUE(action->previousView().isEmpty());
    // Nothing else comes later.
    setView("video.other");
    owner->gui.advance(60000);
    EXPECT_EQ(view(), "video.other");
}

TEST_F(GuiActionsTest, AViewChosenMeanwhileIsTheOneRestored)
{
    setView("video.start");
    auto action = make<QSchedulerShowLayoutAction>();
    setLayout(action.get(), "layout.L", 10);
    fire(action.get());
    owner->gui.advance(3000);
    setView("video.X");
    fire(action.get());
    EXPECT_EQ(view(), "layout.L");
    owner->gui.advance(10000);
    EXPECT_EQ(view(), "video.X");
}

TEST_F(GuiActionsTest, APermanentOrUnconfiguredFiringCancelsThePendingRestore)
{
    struct Case
    {
        const char* name;
        QString second; // layout of the second configuration
        int seconds;
        QString expected; // the view after the first restore would have been due
    };
    const Case cases[] = {
        { "permanent", "layout.M", 0, "layout.M" },
        { "unconfigured", "", 10, "layout.L" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setView("video.start");
        auto action = make<QSchedulerShowLayoutAction>();
        setLayout(action.get(), "layout.L", 10);
        fire(action.get());
        setLayout(action.get(), c.second, c.seconds);
        fire(action.get());
        owner->gui.advance(20000);
        EXPECT_EQ(view(), c.expected);
    }
}

TEST_F(GuiActionsTest, DurationsTravelInSecondsAndAreKeptInMilliseconds)
{
    struct Case
    {
        qint64 stored;
        int reported;
    };
    const Case cases[] = { { 7000, 7 }, { 7500, 7 }, { 0, 0 }, { 999999999000LL, 999999999 } };
    for (const Case& c : cases) {
        settings->setValue("monitor", "window.n1");
        settings->setValue("camera", "video..live..0..hux..1");
        settings->setValue("duration", c.stored);
        auto action = make<QSchedulerShowCameraAction>();
        const auto get = command<IfSchedulerGetCameraAction>();
        action->processCommand(get.get());
        EXPECT_TRUE(get->isSuccess());
        EXPECT_EQ(get->res().duration, c.reported) << c.stored;
        EXPECT_EQ(get->res().monitor, "window.n1");
        EXPECT_EQ(get->res().camera, "video..live..0..hux..1");
    }
    // A set of 7 s stores 7000 ms and reports 7 again.
    auto layout = make<QSchedulerShowLayoutAction>();
    setLayout(layout.get(), "layout.L", 7);
    EXPECT_EQ(settings->value("duration").toLongLong(), 7000);
    EXPECT_EQ(settings->value("layout").toString(), "layout.L");
    EXPECT_GT(settings->store()->syncs, 0);
    const auto get = command<IfSchedulerGetLayoutAction>();
    layout->processCommand(get.get());
    EXPECT_EQ(get->res().duration, 7);
}

TEST_F(GuiActionsTest, DescriptionsNameTheWindowOrSayNotConfigured)
{
    auto layout = make<QSchedulerShowLayoutAction>();
    auto camera = make<QSchedulerShowCameraAction>();
    auto audio = make<QSchedulerAudioAction>();
    EXPECT_EQ(layout->description(), "Show layout (item not configured)");
    EXPECT_EQ(camera->description(), "Show camera (item not configured)");
    EXPECT_EQ(audio->description(), "Set audio channels (item not configured)");
    // No window is registered under the id: the id stands for its title.
    setLayout(layout.get(), "layout.L", 0);
    EXPECT_EQ(layout->description(), "Show layout: " + hux->layouts()->text("layout.L") + " on window.n0");
}

TEST_F(GuiActionsTest, AudioListsSkipEmptyPartsAndPlayEvenUnknownChannels)
{
    settings->setValue("audio", "audio.a;;audio.b");
    auto action = make<QSchedulerAudioAction>();
    EXPECT_EQ(action->channels(), (QStringList { "audio.a", "audio.b" }));
    // Neither names an audio channel object: not configured, but still played.
    EXPECT_EQ(action->description(), "Set audio channels (item not configured)");
    fire(action.get());
    ASSERT_EQ(owner->audioPlayer.played.count(), 1);
    EXPECT_EQ(owner->audioPlayer.played[0], (QStringList { "audio.a", "audio.b" }));

    const auto set = command<IfSchedulerSetAudioAction>();
    set->req().audio = QStringList { "audio.c", "audio.d" };
    action->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(settings->value("audio").toString(), "audio.c;audio.d");
    const auto get = command<IfSchedulerGetAudioAction>();
    action->processCommand(get.get());
    EXPECT_EQ(get->res().audio, (QStringList { "audio.c", "audio.d" }));
    EXPECT_TRUE(get->res().channels.startsWith("<item text=\"Audio channels\""));

    // An empty list plays nothing.
    set->req().audio = QStringList();
    action->processCommand(set.get());
    fire(action.get());
    EXPECT_EQ(owner->audioPlayer.played.count(), 1);
}

TEST_F(GuiActionsTest, MessagesFillTheEventsParametersInFiringOrder)
{
    auto action = make<QSchedulerShowMessageAction>();
    EXPECT_EQ(action->description(), "Show message (item not configured)");
    // Nothing configured: nothing shown.
    fire(action.get());
    EXPECT_TRUE(owner->center.shown.isEmpty());

    const auto set = command<IfSchedulerSetMessageAction>();
    set->req().message = "%EventName% at %Time%%Missing%";
    set->req().action = "ShowCamera.x";
    action->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(settings->value("message").toString(), "%EventName% at %Time%%Missing%");
    EXPECT_EQ(action->description(), "Show message");

    NamedEvent door("Door <b>open</b>");
    // Two firings before the GUI runs: two messages, in order. The event's own description wins over
    // a passed "EventName"; a value from the source is shown as text, not as markup.
    std::thread([&] {
        action->execute(&door, { { "EventName", "old" }, { "Time", "10:00:01" } }, false);
        action->execute(nullptr, { { "EventName", "Test event" }, { "Time", "10:00:02" } }, true);
    }).join();
    EXPECT_TRUE(owner->center.shown.isEmpty());
    owner->gui.runPending();
    EXPECT_EQ(owner->center.shown,
        (QStringList { "Door &lt;b&gt;open&lt;/b&gt; at 10:00:01|ShowCamera.x|0",
            "Test event at 10:00:02|ShowCamera.x|0" }));

    const auto get = command<IfSchedulerGetMessageAction>();
    action->processCommand(get.get());
    EXPECT_EQ(get->res().message, "%EventName% at %Time%%Missing%");
    EXPECT_EQ(get->res().action, "ShowCamera.x");
}

// After an automatic logout the engine's tasks run on without a session (they record): what they
// would show or play on the screen waits until someone is logged in.
TEST_F(GuiActionsTest, WhileNoOneIsLoggedInTheEnginesTasksShowAndPlayNothing)
{
    const SoundsPlayed sounds;
    QTemporaryDir dir;
    const QString wav = writeWav(dir);
    ASSERT_FALSE(wav.isEmpty());
    setView("video.start");
    auto layout = make<QSchedulerShowLayoutAction>();
    setLayout(layout.get(), "layout.L", 0);
    settings->setValue("audio", "audio.a");
    auto audio = make<QSchedulerAudioAction>();
    auto message = make<QSchedulerShowMessageAction>();
    const auto text = command<IfSchedulerSetMessageAction>();
    text->req().message = "Door";
    message->processCommand(text.get());
    auto sound = make<QSchedulerPlaySoundAction>();
    const auto file = command<IfSchedulerSetPlaySoundAction>();
    file->req().mediaSource = wav;
    sound->processCommand(file.get());
    const auto fireAll = [&] {
        for (IfSchedulerAction* action :
            { static_cast<IfSchedulerAction*>(layout.get()), static_cast<IfSchedulerAction*>(audio.get()),
                static_cast<IfSchedulerAction*>(message.get()), static_cast<IfSchedulerAction*>(sound.get()) })
            fire(action);
    };
    // The engine holds a profile, the GUI none: the state an automatic logout leaves.
    ASSERT_FALSE(owner->connection()->isConnected());
    ASSERT_TRUE(root.engineConnection.connect("local", QString(), QString()));
    fireAll();
    EXPECT_EQ(view(), "video.start");
    EXPECT_TRUE(owner->audioPlayer.played.isEmpty());
    EXPECT_TRUE(owner->center.shown.isEmpty());
    EXPECT_TRUE(sounds.paths.isEmpty());
    // Without the engine's profile the actions are the GUI's own, and act.
    ASSERT_TRUE(root.engineConnection.disconnect());
    fireAll();
    EXPECT_EQ(view(), "layout.L");
    EXPECT_EQ(owner->audioPlayer.played.size(), 1);
    EXPECT_EQ(owner->center.shown.size(), 1);
    EXPECT_EQ(sounds.paths, QStringList { wav });
}

TEST_F(GuiActionsTest, SoundsPlayOnlyRegularFiles)
{
    const SoundsPlayed sounds;
    const QStringList& played = sounds.paths;
    QTemporaryDir dir;
    const QString wav = writeWav(dir);
    ASSERT_FALSE(wav.isEmpty());
    auto action = make<QSchedulerPlaySoundAction>();
    EXPECT_EQ(action->description(), "Play sound (item not configured)");
    for (const QString& path :
        { wav, dir.path(), dir.filePath("missing.wav"), QStringLiteral("/dev/zero") }) {
        const auto set = command<IfSchedulerSetPlaySoundAction>();
        set->req().mediaSource = path;
        action->processCommand(set.get());
        EXPECT_TRUE(set->isSuccess());
        fire(action.get());
    }
    EXPECT_EQ(played, QStringList { wav });
    EXPECT_EQ(action->description(), "Play sound: /dev/zero");
    EXPECT_EQ(settings->value("mediaSource").toString(), "/dev/zero");
}

// The real player: a 1 kHz WAV made by sox, played by the action through Qt Multimedia into a
// private PulseAudio server's null sink, is heard at 1 kHz in parec's recording of its monitor.
TEST_F(GuiActionsTest, TheSoundActionsWavIsHeardOnTheSoundServer)
{
    if (QStandardPaths::findExecutable("sox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sox is needed";
    QString error;
    QPulseAudioServer* server = QPulseAudioServer::shared(&error);
    if (!server)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    QTemporaryDir dir;
    const QString wav = dir.filePath("door.wav");
    ASSERT_TRUE(hux_test::runSpawned("sox", { "-n", "-r", "16000", "-b", "16", "-c", "1", wav, "synth", "3", "sine", "1000" })
                    .succeeded());
    auto action = make<QSchedulerPlaySoundAction>();
    const auto set = command<IfSchedulerSetPlaySoundAction>();
    set->req().mediaSource = wav;
    action->processCommand(set.get());
    ASSERT_TRUE(set->isSuccess());
    fire(action.get());
    // Records 200 ms at a time until the tone is heard over another frequency; the round limit only
    // catches a hang (the sound stack takes a while to start).
    bool heard = false;
    for (int round = 0; round < 50 && !heard; ++round) {
        QByteArray pcm;
        ASSERT_TRUE(server->record(QStringLiteral("hux_null.monitor"), 16000, 200, &pcm, &error))
            << error.toStdString();
        const double p = power(pcm, 16000, 1000);
        heard = p > 0 && p > 100 * power(pcm, 16000, 440);
    }
    EXPECT_TRUE(heard) << "the 1 kHz sound file";
}

TEST_F(GuiActionsTest, NothingIsPostedOnceTheRootIsGone)
{
    auto action = make<QSchedulerShowLayoutAction>();
    setLayout(action.get(), "layout.L", 0);
    hux->schedulerGuard()->clear();
    fire(action.get());
    EXPECT_EQ(owner->gui.queuedCount(), 0);
    EXPECT_NE(view(), "layout.L");
}

TEST_F(GuiActionsTest, ASetRacingFiringsKeepsTheValuesWhole)
{
    auto action = make<QSchedulerShowMessageAction>();
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            const auto set = command<IfSchedulerSetMessageAction>();
            set->req().message = QStringLiteral("message %1").arg(i);
            action->processCommand(set.get());
        }
    });
    std::thread firer([&] {
        for (int i = 0; i < 200; ++i)
            action->execute(nullptr, {}, false);
    });
    for (int i = 0; i < 200; ++i)
        owner->gui.runPending();
    writer.join();
    firer.join();
    owner->gui.runPending();
    for (const QString& shown : owner->center.shown)
        EXPECT_TRUE(shown.startsWith("message ")) << qPrintable(shown);
}

// A Set its task's file cannot take (a full disk) would be otherwise at the next start: each of the
// GUI's actions refuses it with why, as the engine's items do, its settings and what it does as
// they were.
TEST_F(GuiActionsTest, ASetTheFileCannotTakeIsRefusedAndTheActionStaysAsItWas)
{
    std::unique_ptr<IfSchedulerAction> action;
    const auto sent = [&](auto cmd) {
        action->processCommand(cmd.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    const auto layoutSet = [&](const QString& layout, int seconds) {
        auto cmd = command<IfSchedulerSetLayoutAction>();
        cmd->req().monitor = QStringLiteral("window.n0");
        cmd->req().layout = layout;
        cmd->req().duration = seconds;
        return sent(cmd);
    };
    const auto cameraSet = [&](const QString& camera, int seconds) {
        auto cmd = command<IfSchedulerSetCameraAction>();
        cmd->req().monitor = QStringLiteral("window.n0");
        cmd->req().camera = camera;
        cmd->req().duration = seconds;
        return sent(cmd);
    };
    const auto audioSet = [&](const QStringList& audio) {
        auto cmd = command<IfSchedulerSetAudioAction>();
        cmd->req().audio = audio;
        return sent(cmd);
    };
    const auto messageSet = [&](const QString& message, const QString& name) {
        auto cmd = command<IfSchedulerSetMessageAction>();
        cmd->req().message = message;
        cmd->req().action = name;
        return sent(cmd);
    };
    const auto soundSet = [&](const QString& path) {
        auto cmd = command<IfSchedulerSetPlaySoundAction>();
        cmd->req().mediaSource = path;
        return sent(cmd);
    };
    // A fresh action and group, configured while the file takes it.
    const auto first = [&](const std::function<std::unique_ptr<IfSchedulerAction>()>& made,
                           const std::function<QIfPtr<IfCmdBase>()>& set) {
        settings = QIfPtr<FakeSettings>(new FakeSettings());
        action = made();
        ASSERT_TRUE(set()->isSuccess());
    };
    const auto got = [&](auto cmd, const std::function<QStringList(decltype(cmd)&)>& values) {
        action->processCommand(cmd.get());
        return (QStringList { action->description() } + values(cmd)).join(QLatin1Char('|'));
    };
    const std::vector<SchedulerSetRefusal> rows = {
        { "a layout",
            [&] {
                first([&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerShowLayoutAction>()); },
                    [&] { return layoutSet("layout.L", 10); });
            },
            [&] { return layoutSet("layout.M", 0); },
            [&] {
                return got(command<IfSchedulerGetLayoutAction>(), [](auto& g) {
                    return QStringList { g->res().monitor, g->res().layout,
                        QString::number(g->res().duration) };
                });
            } },
        { "a camera",
            [&] {
                first([&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerShowCameraAction>()); },
                    [&] { return cameraSet("video.a", 5); });
            },
            [&] { return cameraSet("video.b", 9); },
            [&] {
                return got(command<IfSchedulerGetCameraAction>(), [](auto& g) {
                    return QStringList { g->res().monitor, g->res().camera,
                        QString::number(g->res().duration) };
                });
            } },
        { "audio channels",
            [&] {
                first([&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerAudioAction>()); },
                    [&] { return audioSet({ "audio.a" }); });
            },
            [&] {
                return audioSet({ "audio.b", "audio.c" });
            },
            [&] {
                return got(command<IfSchedulerGetAudioAction>(), [](auto& g) { return g->res().audio; });
            } },
        { "a message",
            [&] {
                first([&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerShowMessageAction>()); },
                    [&] { return messageSet("Door", "ShowCamera.x"); });
            },
            [&] { return messageSet("Gate", "ShowCamera.y"); },
            [&] {
                return got(command<IfSchedulerGetMessageAction>(), [](auto& g) {
                    return QStringList { g->res().message, g->res().action };
                });
            } },
        { "a sound",
            [&] {
                first([&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerPlaySoundAction>()); },
                    [&] { return soundSet("/tmp/door.wav"); });
            },
            [&] { return soundSet("/tmp/bell.wav"); },
            [&] {
                return got(command<IfSchedulerGetPlaySoundAction>(),
                    [](auto& g) { return QStringList { g->res().mediaSource }; });
            } },
    };
    expectSetsRefused(rows, [&] { return settings.get(); });
}
