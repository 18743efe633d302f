// The back-channel action's sound clips against a real camera: a fake ONVIF camera whose profile has
// an audio output makes the ONVIF plugin publish a back channel, whose clip library holds two clips
// made by sox. The action's menu lists them; a click on one in the menu plays it through the
// channel's mixer and the plugin's RTSP back channel to GStreamer's server, which records it, and sox
// compares what the camera heard with the clip.
#include "actions/qaudiobackaction.h"

#include "interfaces/apploginterface.h"
#include "audioroadkit.h"
#include "fakeuser.h"
#include "general/qaudiomessages.h"
#include "interfaces/ifaudiobackchannel.h"
#include "onvifbackchannelkit.h"
#include "pulseaudioserver.h"
#include "services/qaudiomicrophonemanager.h"
#include "qcorepluginaudiomicrophone.h"
#include "services/qcurrentitem.h"
#include "soundstats.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace {

const QString kMicrophone = QStringLiteral("audio..live..0..localAudio..0");

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString& source) override { lines << source + ": " + text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class ClipHux : public EngineHux
{
public:
    AudioMicrophoneInterface* microphone() override { return mic; }
    AudioMicrophoneInterface* mic = nullptr;
};

struct Clip
{
    const char* name;
    double seconds;
    int hz;
};

class BackChannelClipsOnAnOnvifCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        if (!QPulseAudioServer::shared(&error))
            HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
        if (!onviftest::haveTools() || QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, curl or sox is missing";
        ASSERT_TRUE(m_engine.start(2, {}, addMicrophone));
        m_admin = QIfPtr<FakeUser>(new FakeUser);
        m_admin->allowAccess(QStringLiteral("hux"));
        m_admin->setAdmin(QStringLiteral("hux"));
        m_hux.coreApp = m_engine.app();
        m_hux.appLog = &m_log;
        m_hux.currentItem = &m_current;
    }
    void TearDown() override
    {
        m_hux.mic = nullptr;
        m_microphone.reset();
    }
    static bool addMicrophone(QApp* app)
    {
        return app->pluginManager()->addObject(new QCorePluginAudioMicrophone(QStringLiteral("localAudio"), 0));
    }
    // The clip library of a back channel, filled as its configuration view does: sox's sine at half
    // scale, 8 kHz 16-bit mono.
    void store(const QString& channel, const Clip& clip)
    {
        const QString wav = m_engine.folder() + QStringLiteral("/%1.wav").arg(clip.name);
        ASSERT_TRUE(soundtest::makeTone(wav, clip.seconds, clip.hz, 0.5));
        auto add = m_engine.make<IfAudioBackAddSound>();
        add->req().name = clip.name;
        add->req().data = soundtest::rawSamples(wav, m_engine.folder() + QStringLiteral("/%1.raw").arg(clip.name));
        add->req().frequency = 8000;
        ASSERT_EQ(add->req().data.size(), int(clip.seconds * 8000) * 2);
        ASSERT_EQ(m_engine.send(channel, add.get(), m_admin.get()), IfCmdBase::Success) << clip.name;
    }
    QString played(const Clip& clip) const { return m_engine.folder() + QStringLiteral("/%1.wav").arg(clip.name); }
    static QStringList entries(const QAudioBackAction& action)
    {
        QStringList out;
        if (action.menu()) {
            for (QAction* entry : action.menu()->actions())
                out << entry->text() + (entry->isEnabled() ? "" : " (off)");
        }
        return out;
    }
    // A click on the clip's entry in the action's open menu, as the operator plays it.
    static void click(QAudioBackAction& action, const QString& clip)
    {
        QMenu* menu = action.menu();
        ASSERT_TRUE(menu);
        menu->popup(QPoint(200, 200));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == clip)
                entry = a;
        ASSERT_TRUE(entry) << qPrintable(clip);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        EXPECT_FALSE(menu->isVisible()) << "the menu closes with the click";
    }
    // The channel proxy of an object name.
    QIfPtr<IfAudioBackChannel> channel(const QString& name)
    {
        IfAudioBackChannel* raw = nullptr;
        EXPECT_TRUE(m_engine.app()->objects()->object(name, &raw) && raw) << qPrintable(name);
        return QIfPtr<IfAudioBackChannel>::adopt(raw);
    }
    // The back channel the microphone object serves, asked as the GUI asks it.
    QString microphoneChannel()
    {
        auto get = m_engine.make<IfAudioGetAudioChannel>();
        return m_engine.send(kMicrophone, get.get()) == IfCmdBase::Success ? get->res().channelId
                                                                          : QStringLiteral("<failed>");
    }
    // Waits until the clip's session on the speaker has closed and camera i's recording holds the
    // whole clip, then compares sox's figures of what was heard with the clip's.
    void expectHeard(int camera, IfAudioBackChannel* speaker, const Clip& clip)
    {
        const QString recording = m_engine.recording(camera);
        const QString heard = m_engine.folder() + QStringLiteral("/heard%1.wav").arg(camera);
        const auto complete = [&] {
            if (speaker->hasSession(QStringLiteral("PlayingSoundClip")) || !QFileInfo::exists(recording))
                return false;
            const QByteArray pcm = ulawRecordingAsPcm(recording);
            // The first 100 ms that carry the tone, and the clip's length from there.
            const int window = 2 * 800;
            for (int at = 0; at + window <= pcm.size(); at += window) {
                if (power(pcm.mid(at, window), 8000, clip.hz) > 1e4)
                    return pcm.size() >= at + int(clip.seconds * 8000) * 2 - window;
            }
            return false;
        };
        ASSERT_TRUE(OnvifBackChannelEngine::waitFor(complete, QDeadlineTimer(60000)))
            << "recorded " << QFileInfo(recording).size() << " bytes";
        ASSERT_TRUE(soundtest::ulawToWav(recording, heard));
        const soundtest::SoundStats want = soundtest::soundStats(played(clip), m_engine.folder());
        const soundtest::SoundStats got = soundtest::soundStats(heard, m_engine.folder());
        EXPECT_NEAR(want.seconds, clip.seconds, 0.05);
        EXPECT_NEAR(got.seconds, want.seconds, 0.15) << "the whole clip, once, and nothing else";
        EXPECT_NEAR(got.rms, want.rms, want.rms * 0.1);
        EXPECT_NEAR(got.frequency, want.frequency, want.frequency * 0.05);
    }

    OnvifBackChannelEngine m_engine;
    QIfPtr<FakeUser> m_admin;
    Log m_log;
    ClipHux m_hux;
    QCurrentItem m_current { &m_hux, nullptr };
    std::unique_ptr<QAudioMicrophoneManager> m_microphone;
};

} // namespace

TEST_F(BackChannelClipsOnAnOnvifCamera, TheMenuListsTheStoredClipsAndAClickPlaysOneIntoTheCamerasRecording)
{
    const QString back = m_engine.addTalker(0, m_admin.get());
    ASSERT_FALSE(back.isEmpty()) << "the camera publishes no back channel";
    const Clip bell { "Bell", 1.5, 1000 };
    const Clip chime { "Chime", 1.0, 440 };
    // Stored out of name order: the menu lists them as the library answers, in name order.
    store(back, chime);
    store(back, bell);
    m_microphone.reset(new QAudioMicrophoneManager(&m_hux));
    m_hux.mic = m_microphone.get();

    QAudioBackAction action(&m_hux, back, {}, nullptr);
    ASSERT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return action.isEnabled() && entries(action) == QStringList({ "Bell", "Chime" }); },
        QDeadlineTimer(20000)))
        << qPrintable(entries(action).join(", "));
    const QIfPtr<IfAudioBackChannel> speaker = channel(back);
    ASSERT_TRUE(speaker);

    click(action, QStringLiteral("Bell"));
    EXPECT_TRUE(m_log.lines.contains("AudioBackAction: Playing sound `Bell` on backchannel `" + back + "`"))
        << qPrintable(m_log.lines.join('\n'));
    // The clip's own session, and the microphone object serving it on this channel.
    EXPECT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return speaker->hasSession(QStringLiteral("PlayingSoundClip")); }, QDeadlineTimer(20000)))
        << qPrintable(speaker->sessionData().sessions.join(' '));
    EXPECT_EQ(microphoneChannel(), back);
    EXPECT_TRUE(m_current.backChannel().isEmpty());
    expectHeard(0, speaker.get(), bell);
}

TEST_F(BackChannelClipsOnAnOnvifCamera, AClipPlayedWhileTalkingToAnotherCameraEndsTheTalkAndPlaysHere)
{
    const QString gate = m_engine.addTalker(0, m_admin.get());
    ASSERT_FALSE(gate.isEmpty()) << "the first camera publishes no back channel";
    const QString yard = m_engine.addTalker(1, m_admin.get());
    ASSERT_FALSE(yard.isEmpty()) << "the second camera publishes no back channel";
    const Clip bell { "Bell", 1.5, 1000 };
    store(gate, bell);
    m_microphone.reset(new QAudioMicrophoneManager(&m_hux));
    m_hux.mic = m_microphone.get();
    ASSERT_TRUE(m_microphone->isLocalMicrophoneAvailable());

    QAudioBackAction atGate(&m_hux, gate, {}, nullptr);
    QAudioBackAction atYard(&m_hux, yard, {}, nullptr);
    ASSERT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] {
            return atYard.isEnabled() && entries(atYard) == QStringList { "No predefined sound clips (off)" }
                && atGate.isEnabled() && entries(atGate) == QStringList { "Bell" };
        },
        QDeadlineTimer(20000)))
        << qPrintable(entries(atGate).join(", ") + " / " + entries(atYard).join(", "));
    const QIfPtr<IfAudioBackChannel> yardSpeaker = channel(yard);
    ASSERT_TRUE(yardSpeaker);

    // Talking to the yard: the microphone's sine (440 Hz) reaches its camera.
    atYard.trigger();
    ASSERT_EQ(m_current.backChannel(), yard);
    EXPECT_TRUE(atYard.isTalking());
    ASSERT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return yardSpeaker->hasSession(m_microphone->sessionId()); }, QDeadlineTimer(60000)));
    EXPECT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return sineInUlawRecording(m_engine.recording(1)); }, QDeadlineTimer(60000)));

    // The bell at the gate: the talk to the yard ends, the gate plays the clip.
    click(atGate, QStringLiteral("Bell"));
    EXPECT_TRUE(m_current.backChannel().isEmpty());
    EXPECT_FALSE(atYard.isTalking());
    // Asked while the clip plays: the microphone object serves it once the clip has ended.
    EXPECT_EQ(microphoneChannel(), gate);
    EXPECT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return !yardSpeaker->hasSession(m_microphone->sessionId()); }, QDeadlineTimer(30000)))
        << qPrintable(yardSpeaker->sessionData().sessions.join(' '));
    const QIfPtr<IfAudioBackChannel> gateSpeaker = channel(gate);
    ASSERT_TRUE(gateSpeaker);
    expectHeard(0, gateSpeaker.get(), bell);
}

TEST_F(BackChannelClipsOnAnOnvifCamera, TheStoredClipsAreListedAndPlayedAgainAfterARestart)
{
    const QString back = m_engine.addTalker(0, m_admin.get());
    ASSERT_FALSE(back.isEmpty()) << "the camera publishes no back channel";
    const Clip bell { "Bell", 1.5, 1000 };
    const Clip chime { "Chime", 1.0, 440 };
    store(back, bell);
    store(back, chime);

    // The next engine on the same settings: the camera comes back with its back channel, the
    // library with its clips.
    ASSERT_TRUE(m_engine.restart({}, addMicrophone));
    m_hux.coreApp = m_engine.app();
    ASSERT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return m_engine.backChannels(m_admin.get()).contains(back); }, QDeadlineTimer(30000)))
        << qPrintable(m_engine.backChannels(m_admin.get()).join(' '));
    m_microphone.reset(new QAudioMicrophoneManager(&m_hux));
    m_hux.mic = m_microphone.get();
    // Made at once, as a stored tool area makes it at start-up: the camera is not connected yet,
    // and the clips are asked again once it is.
    QAudioBackAction action(&m_hux, back, {}, nullptr);
    ASSERT_TRUE(OnvifBackChannelEngine::waitFor(
        [&] { return action.isEnabled() && entries(action) == QStringList({ "Bell", "Chime" }); },
        QDeadlineTimer(20000)))
        << qPrintable(entries(action).join(", "));
    const QIfPtr<IfAudioBackChannel> speaker = channel(back);
    ASSERT_TRUE(speaker);
    click(action, QStringLiteral("Chime"));
    expectHeard(0, speaker.get(), chime);
}
