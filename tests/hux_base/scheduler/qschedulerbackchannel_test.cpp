// The back-channel sound action against real cameras: two fake ONVIF cameras whose profiles have an
// audio output make the ONVIF plugin publish two back channels; the first one's sound store holds
// two clips made by sox, the second one's a third. The action's dialog lists the sounds of the back
// channel chosen, the scheduler's test run plays the chosen clip, and the camera's RTSP back channel
// (GStreamer's server) records it.
#include "audioroadkit.h"
#include "general/qaudiomessages.h"
#include "onvifbackchannelkit.h"
#include "scheduler/qschedulerdeviceactionviews.h"
#include "widgets/qxmlcombobox.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "core_messages/scheduler/qschedulermessages.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

namespace {

// sox's tone of one second, 8 kHz 16-bit mono, as raw PCM.
QByteArray tone(const QString& folder, int hz)
{
    const QString wav = folder + QStringLiteral("/tone%1.wav").arg(hz);
    const QString raw = folder + QStringLiteral("/tone%1.raw").arg(hz);
    const auto made = MessageTestKit::runTool(QStringLiteral("sox"),
        { "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", wav, "synth", "1", "sine",
            QString::number(hz), "vol", "0.5" });
    const auto converted = MessageTestKit::runTool(QStringLiteral("sox"), { wav, "-t", "raw", raw });
    QFile file(raw);
    if (made.exitCode != 0 || converted.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The 1 kHz tone well over 440 Hz in some 200 ms of a mu-law recording.
bool kiloHertzInUlawRecording(const QString& path)
{
    const QByteArray pcm = ulawRecordingAsPcm(path);
    const int window = 2 * 1600;
    for (int at = 0; at + window <= pcm.size(); at += window) {
        const QByteArray part = pcm.mid(at, window);
        const double p = power(part, 8000, 1000);
        if (p > 1e4 && p > 100 * power(part, 8000, 440))
            return true;
    }
    return false;
}

class SchedulerBackChannelRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onviftest::haveTools() || QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, curl or sox is missing";
        ASSERT_TRUE(m_engine.start(2, [](QApp* app) {
            registerTimeItemFactories(app);
            registerIoItemFactories(app);
            return app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux")));
        }));
        m_hux.coreApp = m_engine.app();
    }

    QString recording(int camera) const { return m_engine.recording(camera); }
    template <class If> QIfPtr<If> make() { return m_engine.make<If>(); }
    // A command of this workstation's own, as the GUI sends it.
    int send(const QString& name, IfCmdBase* command) { return m_engine.send(name, command); }
    bool waitFor(const std::function<bool()>& condition, QDeadlineTimer deadline)
    {
        return OnvifBackChannelEngine::waitFor(condition, deadline);
    }

    OnvifBackChannelEngine m_engine;
    EngineHux m_hux;
};

} // namespace

TEST_F(SchedulerBackChannelRoad, TheDialogListsEachChannelsSoundsAndTheTestRunPlaysTheChosenOne)
{
    // One camera after the other, so that each back channel is known to be its camera's.
    QStringList channels;
    for (int i = 0; i < 2; ++i) {
        const QString channel = m_engine.addTalker(i);
        ASSERT_FALSE(channel.isEmpty()) << "camera " << i << " publishes no back channel";
        channels << channel;
    }
    // The first camera's store: a 1 kHz "Bell" and a 440 Hz "Chime"; the second one's a "Siren".
    const struct
    {
        int camera;
        const char* name;
        int hz;
    } clips[] = { { 0, "Bell", 1000 }, { 0, "Chime", 440 }, { 1, "Siren", 1000 } };
    for (const auto& clip : clips) {
        auto add = make<IfAudioBackAddSound>();
        add->req().name = clip.name;
        add->req().data = tone(m_engine.folder(), clip.hz);
        add->req().frequency = 8000;
        ASSERT_EQ(add->req().data.size(), 16000);
        ASSERT_EQ(send(channels[clip.camera], add.get()), IfCmdBase::Success) << clip.name;
    }

    const QString scheduler = QStringLiteral("scheduler..hux");
    auto task = make<IfSchedulerSetTaskItem>();
    task->req().info = { QStringLiteral("task_001"), QStringLiteral("Speak"), false };
    ASSERT_EQ(send(scheduler, task.get()), IfCmdBase::Success);
    auto action = make<IfSchedulerAddAction>();
    action->req().taskId = QStringLiteral("task_001");
    action->req().factoryId = QStringLiteral("SchedulerBackChannelAction");
    ASSERT_EQ(send(scheduler, action.get()), IfCmdBase::Success);
    const QString id = action->res().actionId;

    const auto sounds = [](QSchedulerBackChannelActionConfig& dialog) {
        QStringList listed;
        for (int i = 0; i < dialog.soundBox()->count(); ++i)
            listed << dialog.soundBox()->itemText(i);
        return listed;
    };
    {
        QSchedulerBackChannelActionConfig dialog(
            &m_hux, "SchedulerBackChannelActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId(QStringLiteral("task_001"));
        dialog.setItemId(id);
        dialog.setSchedulerName(scheduler);
        dialog.load();
        // This engine has no description of its own device, so the scheduler's tree is empty: the
        // test offers the two back channels as the device's tree would.
        {
            const QSignalBlocker quiet(dialog.chooser());
            dialog.chooser()->setContent(
                QStringLiteral("<item text='Cameras'><item text='A' object='%1'/><item text='B' object='%2'/></item>")
                    .arg(channels[0], channels[1]),
                true, false);
        }
        // As the operator's choice reports it: each channel's own sounds.
        emit dialog.chooser()->currentItemChanged(channels[1]);
        EXPECT_EQ(sounds(dialog), QStringList { "Siren" });
        dialog.chooser()->setSelectedObject(channels[0]);
        emit dialog.chooser()->currentItemChanged(channels[0]);
        EXPECT_EQ(sounds(dialog), QStringList({ "Bell", "Chime" }));
        dialog.soundBox()->setCurrentIndex(1);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    auto get = make<IfSchedulerGetBackChannelAction>();
    get->req().taskId = QStringLiteral("task_001");
    get->req().actionId = id;
    ASSERT_EQ(send(scheduler, get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().backChannelId, channels[0]);
    EXPECT_EQ(get->res().soundName, "Chime");
    {
        // Loaded again: the stored channel's sounds, the stored one current (the chooser has no
        // tree to select the channel in, see above).
        QSchedulerBackChannelActionConfig dialog(
            &m_hux, "SchedulerBackChannelActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId(QStringLiteral("task_001"));
        dialog.setItemId(id);
        dialog.setSchedulerName(scheduler);
        dialog.load();
        EXPECT_EQ(sounds(dialog), QStringList({ "Bell", "Chime" }));
        EXPECT_EQ(dialog.soundBox()->currentText(), "Chime");
    }

    // The test run plays the chosen clip on the first camera: 440 Hz, not the 1 kHz bell.
    auto test = make<IfSchedulerTestTaskItem>();
    test->req().id = QStringLiteral("task_001");
    test->req().actionId = id;
    test->req().enabled = true;
    ASSERT_EQ(send(scheduler, test.get()), IfCmdBase::Success);
    EXPECT_TRUE(waitFor([&] { return sineInUlawRecording(recording(0)); }, QDeadlineTimer(60000)))
        << "recorded " << QFileInfo(recording(0)).size() << " bytes";
    EXPECT_FALSE(kiloHertzInUlawRecording(recording(0)));
    EXPECT_FALSE(QFileInfo(recording(1)).size() > 0 && kiloHertzInUlawRecording(recording(1)))
        << "the other camera plays nothing";
    auto stop = make<IfSchedulerTestTaskItem>();
    stop->req().id = QStringLiteral("task_001");
    stop->req().actionId = id;
    stop->req().enabled = false;
    EXPECT_EQ(send(scheduler, stop.get()), IfCmdBase::Success);
}
