#include "scheduler/items/qschedulerbackchannelaction.h"
#include "scheduler/items/qscheduleroutputaction.h"
#include "scheduler/items/qschedulerptzpresetaction.h"
#include "scheduler/items/qschedulerptzpresetsaction.h"
#include "scheduler/items/qschedulerstartprogramaction.h"

#include "scheduler/qscheduleractionfactory.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeaudiobackchannel.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakecommandrecorder.h"
#include "fakedevicemanager.h"
#include "fakelog.h"
#include "fakeoutputchannel.h"
#include "fakesettings.h"
#include "fakevideochannel.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "general/qaudiomessages.h"
#include "general/qgeneralmessages.h"
#include "general/qiomessages.h"
#include "general/qptzmessages.h"
#include "interfaces/ifschedulerevent.h"
#include "channels/qchannelinfo.h"
#include "objects/qiomanager.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

const QString Device = QStringLiteral("hux");

QString channel(const QString& type, int number) { return QChannelInfo(Device, type, number, -1).name(); }

// Writes the asked item type into the tree, so a test sees which choices an item asked for.
class TreeDeviceManager : public FakeDeviceManager
{
public:
    bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options) override
    {
        QDomElement child = element.ownerDocument().createElement(QStringLiteral("type"));
        child.setAttribute(QStringLiteral("name"), type);
        child.setAttribute(QStringLiteral("device"), deviceId);
        child.setAttribute(QStringLiteral("options"), options);
        element.appendChild(child);
        return true;
    }
};

// The item type, device and options asked of the device manager for a choices text; empty when the
// text is not one element "item" holding what TreeDeviceManager writes.
QString askedFor(const QString& choices)
{
    QDomDocument document;
    if (!document.setContent(choices) || document.documentElement().tagName() != "item")
        return QString();
    const QDomElement type = document.documentElement().firstChildElement("type");
    return QStringList { type.attribute("name"), type.attribute("device"), type.attribute("options") }.join(
        '|');
}
QString choicesOf(const QString& type) { return type + "||3"; }

// The engine around the actions: a message registry, named channels that record what they receive,
// the device names behind the titles, a settings group per item and a clock the test moves.
class SchedulerActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_io.init(&m_app);
        registerGeneralMessages(&m_io);
        registerSchedulerMessages(&m_io);
        m_app.setName(Device);
        m_app.setIoManager(&m_io);
        m_app.setObjects(&m_objects);
        m_app.setDevices(&m_devices);
        m_app.setMainThread(&m_scheduler);
        m_app.setLog(&m_log);
        QIfPtr<IfDeviceInfo> device;
        ASSERT_TRUE(m_devices.device(Device, device.out()));
        m_devices.find(Device)->setChannelName(QStringLiteral("output"), 1, QStringLiteral("Gate"));
        m_devices.find(Device)->setChannelName(QStringLiteral("output"), 2, QStringLiteral("Siren"));
        m_devices.find(Device)->setChannelName(QStringLiteral("video"), 3, QStringLiteral("Dome"));
        m_devices.find(Device)->setChannelName(QStringLiteral("audioback"), 4, QStringLiteral("Speaker"));

        m_output = addOutput(channel(QStringLiteral("output"), 1), &m_outputRecorder);
        m_video = FakeVideoChannel::create();
        m_objects.add(channel(QStringLiteral("video"), 3), m_video->proxy());
        ASSERT_TRUE(m_videoRecorder.connect(m_video->service()));
        m_back = FakeAudioBackChannel::create();
        m_objects.add(channel(QStringLiteral("audioback"), 4), m_back->proxy());
        ASSERT_TRUE(m_backRecorder.connect(m_back->service()));
    }

    QIfPtr<FakeOutputChannel> addOutput(const QString& name, FakeCommandRecorder* recorder)
    {
        QIfPtr<FakeOutputChannel> output = FakeOutputChannel::create(name);
        m_objects.add(name, output->proxy());
        EXPECT_TRUE(recorder->connect(output->service()));
        return output;
    }

    // The item's settings group, prefilled with the values.
    QIfPtr<FakeSettings> settings(const QVariantHash& values)
    {
        QIfPtr<FakeSettings> group(new FakeSettings(QStringLiteral("scheduler.task1.item"), m_store));
        group->setValues(values);
        return group;
    }

    template <class Action>
    std::unique_ptr<Action> make(const QVariantHash& values, const QString& id = "x.001")
    {
        const QIfPtr<FakeSettings> group = settings(values);
        return std::unique_ptr<Action>(new Action(&m_app, nullptr, group.get(), &m_scheduler, id));
    }

    template <class I> QIfPtr<I> command()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(m_io.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }

    // The values of one group, as the item stored them.
    QVariantHash stored() const
    {
        std::lock_guard<std::mutex> lock(m_store->mutex);
        return m_store->sections.value(QStringLiteral("scheduler.task1.item"));
    }
    int syncs() const
    {
        std::lock_guard<std::mutex> lock(m_store->mutex);
        return m_store->syncs;
    }

    // What the channels received, in order: "on"/"off" for outputs, "p<n>" for preset recalls,
    // "sound:<name>" for the back channel.
    static QStringList outputStates(const FakeCommandRecorder& recorder)
    {
        QStringList states;
        for (const QIfPtr<IfSetOutput>& cmd : recorder.received<IfSetOutput>())
            states << (cmd->req().on ? QStringLiteral("on") : QStringLiteral("off"));
        return states;
    }
    static QStringList presets(const FakeCommandRecorder& recorder)
    {
        QStringList recalled;
        for (const QIfPtr<IfPtzPresetRecallCmd>& cmd : recorder.received<IfPtzPresetRecallCmd>())
            recalled << QStringLiteral("p%1").arg(cmd->req().position);
        return recalled;
    }
    static QStringList sounds(const FakeCommandRecorder& recorder)
    {
        QStringList played;
        for (const QIfPtr<IfAudioBackPlaySound>& cmd : recorder.received<IfAudioBackPlaySound>())
            played << cmd->req().name;
        return played;
    }

    QIoManager m_io;
    FakeApp m_app;
    FakeChannelRegistry m_objects;
    TreeDeviceManager m_devices;
    QFakeClockScheduler m_scheduler;
    FakeLog m_log;
    std::shared_ptr<FakeSettings::Store> m_store = std::make_shared<FakeSettings::Store>();
    FakeCommandRecorder m_outputRecorder;
    FakeCommandRecorder m_videoRecorder;
    FakeCommandRecorder m_backRecorder;
    QIfPtr<FakeOutputChannel> m_output;
    QIfPtr<FakeVideoChannel> m_video;
    QIfPtr<FakeAudioBackChannel> m_back;
};

// ---- What start, stop and execute send over time, for the three actions with a timer ----

enum class Kind { Output, Preset, Presets };

struct Step
{
    // "start", "stop", "fire" (execute, task not active), "fireActive" (execute, task active),
    // "+N" (move the clock N ms; "+0" is the queue's next turn).
    const char* op;
    // Everything the channel received so far.
    const char* sent;
};

struct TimelineCase
{
    const char* name;
    Kind kind;
    QVariantHash settings;
    std::vector<Step> steps;
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class SchedulerActionTimeline : public SchedulerActionsTest,
                                public ::testing::WithParamInterface<TimelineCase>
{
};

QVariantHash outputSettings(int delay, bool persistent, bool activate = true)
{
    return { { "outputId", channel("output", 1) }, { "delayTime", delay }, { "persistent", persistent },
        { "activate", activate } };
}
QVariantHash presetSettings(int preset, int wait)
{
    return { { "videoId", channel("video", 3) }, { "preset", preset }, { "waitTime", wait } };
}
QVariantHash presetsSettings(int first, int second, int wait)
{
    return { { "videoId", channel("video", 3) }, { "preset1", first }, { "preset2", second },
        { "waitTime", wait } };
}

TEST_P(SchedulerActionTimeline, SendsWhatTheTaskStateAsks)
{
    const TimelineCase& c = GetParam();
    std::unique_ptr<IfSchedulerAction> action;
    switch (c.kind) {
    case Kind::Output:
        action = make<QSchedulerOutputAction>(c.settings);
        break;
    case Kind::Preset:
        action = make<QSchedulerPtzPresetAction>(c.settings);
        break;
    case Kind::Presets:
        action = make<QSchedulerPtzPresetsAction>(c.settings);
        break;
    }
    const FakeCommandRecorder& recorder = c.kind == Kind::Output ? m_outputRecorder : m_videoRecorder;
    for (const Step& step : c.steps) {
        const QString op = QString::fromLatin1(step.op);
        if (op == "start")
            action->start();
        else if (op == "stop")
            action->stop();
        else if (op == "fire")
            action->execute(nullptr, QEventParameters(), false);
        else if (op == "fireActive")
            action->execute(nullptr, QEventParameters(), true);
        else if (op.startsWith('+'))
            m_scheduler.advance(op.mid(1).toLongLong());
        else
            FAIL() << "unknown step " << step.op;
        const QStringList sent = c.kind == Kind::Output ? outputStates(recorder) : presets(recorder);
        EXPECT_EQ(sent.join(' ').toStdString(), step.sent)
            << "after " << step.op << " at " << m_scheduler.now();
    }
    // Nothing is left to happen later.
    const QStringList before = c.kind == Kind::Output ? outputStates(recorder) : presets(recorder);
    m_scheduler.advance(24 * 3600 * 1000);
    EXPECT_EQ(before, c.kind == Kind::Output ? outputStates(recorder) : presets(recorder));
}

INSTANTIATE_TEST_SUITE_P(Actions, SchedulerActionTimeline,
    ::testing::Values(
        TimelineCase { "OutputNoDelayFollowsTheTask", Kind::Output, outputSettings(0, false),
            { { "fire", "" }, { "+1000", "" }, { "start", "on" }, { "stop", "on" }, { "+0", "on off" } } },
        TimelineCase { "OutputDelaySwitchesBackAfterIt", Kind::Output, outputSettings(5, false),
            { { "start", "on" }, { "stop", "on" }, { "+4999", "on" }, { "+1", "on off" } } },
        TimelineCase { "OutputDelayPulsesOnAFiring", Kind::Output, outputSettings(5, false),
            { { "fire", "on" }, { "+4999", "on" }, { "+1", "on off" } } },
        TimelineCase { "OutputPersistentFiringSetsAndLeaves", Kind::Output, outputSettings(0, true),
            { { "fire", "on" }, { "+100000", "on" } } },
        TimelineCase { "OutputPersistentStopChangesNothing", Kind::Output, outputSettings(5, true),
            { { "start", "on" }, { "stop", "on" }, { "+100000", "on" } } },
        TimelineCase { "OutputFiringWhileActiveChangesNothing", Kind::Output, outputSettings(5, false),
            { { "fireActive", "" }, { "+100000", "" } } },
        TimelineCase { "OutputSecondStopRestartsTheDelay", Kind::Output, outputSettings(5, false),
            { { "start", "on" }, { "stop", "on" }, { "+3000", "on" }, { "stop", "on" }, { "+4999", "on" },
                { "+1", "on off" } } },
        TimelineCase { "OutputStartCancelsAPendingSwitchBack", Kind::Output, outputSettings(5, false),
            { { "start", "on" }, { "stop", "on" }, { "+2000", "on" }, { "start", "on on" },
                { "+100000", "on on" } } },
        TimelineCase { "OutputDeactivatingActionSwitchesOnAgain", Kind::Output,
            outputSettings(2, false, false),
            { { "start", "off" }, { "stop", "off" }, { "+2000", "off on" } } },
        TimelineCase { "OutputTestRunSwitchesBackAfterTheEnd", Kind::Output, outputSettings(3, false),
            { { "start", "on" }, { "fireActive", "on" }, { "+10000", "on" }, { "stop", "on" },
                { "+3000", "on off" } } },
        TimelineCase { "PresetIsRecalledAfterTheWait", Kind::Preset, presetSettings(7, 4),
            { { "start", "" }, { "+3999", "" }, { "+1", "p7" }, { "stop", "p7" } } },
        TimelineCase { "PresetShortActivityRecallsNothing", Kind::Preset, presetSettings(7, 4),
            { { "start", "" }, { "+3000", "" }, { "stop", "" } } },
        TimelineCase { "PresetFiringRecallsAfterTheWait", Kind::Preset, presetSettings(7, 4),
            { { "fire", "" }, { "+3999", "" }, { "+1", "p7" } } },
        TimelineCase { "PresetWithoutWaitOnTheNextTurn", Kind::Preset, presetSettings(2, 0),
            { { "start", "" }, { "+0", "p2" } } },
        TimelineCase { "PresetFiringWhileActiveRecallsNothing", Kind::Preset, presetSettings(7, 4),
            { { "fireActive", "" } } },
        TimelineCase { "PresetsGoAndReturn", Kind::Presets, presetsSettings(1, 9, 5),
            { { "start", "p1" }, { "+60000", "p1" }, { "stop", "p1" }, { "+4999", "p1" },
                { "+1", "p1 p9" } } },
        TimelineCase { "PresetsStartDuringTheReturnWaitCancelsIt", Kind::Presets, presetsSettings(1, 9, 5),
            { { "start", "p1" }, { "stop", "p1" }, { "+2000", "p1" }, { "start", "p1 p1" },
                { "+10000", "p1 p1" }, { "stop", "p1 p1" }, { "+5000", "p1 p1 p9" } } },
        TimelineCase { "PresetsWithoutWaitStillReturn", Kind::Presets, presetsSettings(1, 9, 0),
            { { "start", "p1" }, { "stop", "p1" }, { "+0", "p1 p9" } } },
        TimelineCase {
            "PresetsWithoutWaitIgnoreAFiring", Kind::Presets, presetsSettings(1, 9, 0), { { "fire", "" } } },
        TimelineCase { "PresetsFiringGoesAndReturns", Kind::Presets, presetsSettings(1, 9, 5),
            { { "fire", "p1" }, { "+4999", "p1" }, { "+1", "p1 p9" } } },
        TimelineCase { "PresetsTestRun", Kind::Presets, presetsSettings(3, 4, 2),
            { { "start", "p3" }, { "fireActive", "p3" }, { "+30000", "p3" }, { "stop", "p3" },
                { "+2000", "p3 p4" } } }),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

// ---- Descriptions ----

TEST_F(SchedulerActionsTest, DescriptionsNameTheChannelAndTheConfiguration)
{
    const QString speaker = channel("audioback", 4);
    struct Case
    {
        std::function<std::unique_ptr<IfSchedulerAction>()> make;
        QString text;
    };
    const std::vector<Case> cases {
        { [&] { return make<QSchedulerOutputAction>(outputSettings(5, false)); },
            "Activate Gate for at least 5 sec." },
        { [&] { return make<QSchedulerOutputAction>(outputSettings(5, false, false)); },
            "Deactivate Gate for at least 5 sec." },
        { [&] { return make<QSchedulerOutputAction>(outputSettings(5, true)); }, "Activate Gate" },
        { [&] { return make<QSchedulerOutputAction>(outputSettings(0, false)); }, "Activate Gate" },
        { [&] { return make<QSchedulerOutputAction>({}); }, "Output (item not configured)" },
        { [&] { return make<QSchedulerPtzPresetAction>(presetSettings(7, 4)); },
            "Recall preset 7 on Dome after 4 sec." },
        { [&] { return make<QSchedulerPtzPresetAction>({}); }, "Recall preset (item not configured)" },
        { [&] { return make<QSchedulerPtzPresetsAction>(presetsSettings(1, 9, 5)); },
            "Recall preset 1 on Dome. In the end recall preset 9 after 5 sec." },
        { [&] { return make<QSchedulerPtzPresetsAction>({}); }, "Recall preset (item not configured)" },
        { [&] {
             return make<QSchedulerBackChannelAction>(
                 { { "backChannelId", speaker }, { "soundName", "Bell" } });
         },
            "Speaker - play sound: \"Bell\"" },
        { [&] {
             return make<QSchedulerBackChannelAction>({ { "backChannelId", speaker } });
         },
            "Play sound on the camera (item not configured)" },
        { [&] {
             return make<QSchedulerBackChannelAction>({ { "soundName", "Bell" } });
         },
            "Play sound on the camera (item not configured)" },
        { [&] {
             return make<QSchedulerStartProgramAction>(
                 { { "programName", "/usr/bin/logger" }, { "programArgs", QStringList { "x" } } });
         },
            "Start program: /usr/bin/logger" },
        { [&] {
             return make<QSchedulerStartProgramAction>({ { "programArgs", QStringList { "x" } } });
         },
            "Start program (item not configured)" },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].make()->description(), cases[i].text) << "case " << i;
}

TEST_F(SchedulerActionsTest, DescriptionTakesTheTitleAsItIs)
{
    // A title that looks like a placeholder of the text must not pull in the next value.
    m_devices.find(Device)->setChannelName(QStringLiteral("audioback"), 4, QStringLiteral("Cam %2"));
    const auto action = make<QSchedulerBackChannelAction>(
        { { "backChannelId", channel("audioback", 4) }, { "soundName", "Bell" } });
    EXPECT_EQ(action->description(), "Cam %2 - play sound: \"Bell\"");
}

// ---- Binding at construction ----

TEST_F(SchedulerActionsTest, AMissingObjectLeavesTheItemUnboundAndIsReported)
{
    const QString missing = channel("output", 9);
    struct Case
    {
        std::function<std::unique_ptr<IfSchedulerAction>()> make;
        QString assertion;
        QString text;
    };
    const std::vector<Case> cases {
        { [&] {
             return make<QSchedulerOutputAction>({ { "outputId", missing }, { "delayTime", 1 } });
         },
            "Q_VERIFY(m_app->objects()->object(m_outputId, &m_output))", "Output (item not configured)" },
        { [&] {
             return make<QSchedulerPtzPresetAction>({ { "videoId", missing } });
         },
            "Q_VERIFY(m_app->objects()->object(m_videoId, &m_video))",
            "Recall preset (item not configured)" },
        { [&] {
             return make<QSchedulerPtzPresetsAction>({ { "videoId", missing }, { "waitTime", 1 } });
         },
            "Q_VERIFY(m_app->objects()->object(m_videoId, &m_video))",
            "Recall preset (item not configured)" },
        { [&] {
             return make<QSchedulerBackChannelAction>({ { "backChannelId", missing }, { "soundName", "a" } });
         },
            "Q_VERIFY(m_app->objects()->object(m_backChannelId, &m_backChannel))",
            "Play sound on the camera (item not configured)" },
        // An object of another kind is not what the action needs.
        { [&] {
             return make<QSchedulerOutputAction>({ { "outputId", channel("video", 3) } });
         },
            "Q_VERIFY(m_app->objects()->object(m_outputId, &m_output))", "Output (item not configured)" },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        QAssertCapture capture;
        const std::unique_ptr<IfSchedulerAction> action = cases[i].make();
        EXPECT_TRUE(capture.contains(cases[i].assertion))
            << "case " << i << ": " << capture.texts().join('\n').toStdString();
        EXPECT_EQ(action->description(), cases[i].text) << "case " << i;
        action->start();
        action->execute(nullptr, QEventParameters(), false);
        action->stop();
        m_scheduler.advance(10000);
    }
    EXPECT_EQ(m_outputRecorder.count() + m_videoRecorder.count() + m_backRecorder.count(), 0);
}

TEST_F(SchedulerActionsTest, AnEmptyObjectNameIsSilentlyUnconfigured)
{
    QAssertCapture capture;
    make<QSchedulerOutputAction>({});
    make<QSchedulerPtzPresetAction>({});
    make<QSchedulerPtzPresetsAction>({});
    make<QSchedulerBackChannelAction>({ { "soundName", "a" } });
    EXPECT_EQ(capture.count(), 0) << capture.texts().join('\n').toStdString();
}

TEST_F(SchedulerActionsTest, ActionsWithoutEngineOrSettingsStayUnconfigured)
{
    const std::vector<std::function<IfSchedulerAction*()>> makers {
        [] { return new QSchedulerOutputAction(nullptr, nullptr, nullptr, nullptr, "o.001"); },
        [] { return new QSchedulerPtzPresetAction(nullptr, nullptr, nullptr, nullptr, "p.001"); },
        [] { return new QSchedulerPtzPresetsAction(nullptr, nullptr, nullptr, nullptr, "q.001"); },
        [] { return new QSchedulerBackChannelAction(nullptr, nullptr, nullptr, nullptr, "b.001"); },
        [] { return new QSchedulerStartProgramAction(nullptr, nullptr, nullptr, nullptr, "s.001"); },
    };
    const auto set = command<IfSchedulerSetPtzPresets>();
    set->req().videoId = channel("video", 3);
    for (const auto& maker : makers) {
        QAssertCapture capture;
        std::unique_ptr<IfSchedulerAction> action(maker());
        EXPECT_TRUE(action->description().endsWith("(item not configured)")) << action->id().toStdString();
        action->start();
        action->execute(nullptr, QEventParameters(), false);
        action->stop();
        action->processCommand(set.get());
    }
    // Without an engine there is no channel to find.
    EXPECT_EQ(set->state(), IfCmdBase::Failed);
}

TEST_F(SchedulerActionsTest, ActionsAnswerTheirThreeInterfacesOnly)
{
    const auto action = make<QSchedulerOutputAction>(outputSettings(1, false));
    void* out = nullptr;
    EXPECT_TRUE(action->queryInterface(IfSchedulerAction::IID, &out));
    EXPECT_EQ(out, static_cast<IfSchedulerAction*>(action.get()));
    out = nullptr;
    EXPECT_TRUE(action->queryInterface(IfUnknownDeleteable::IID, &out));
    out = nullptr;
    EXPECT_FALSE(action->queryInterface(IfSchedulerEvent::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(action->id(), "x.001");
}

TEST_F(SchedulerActionsTest, FactoriesMakeTheActions)
{
    struct Case
    {
        std::unique_ptr<IfSchedulerActionFactory> factory;
        QIfPtr<IfCmdBase> get;
    };
    const auto factory = [&](auto* made) { return std::unique_ptr<IfSchedulerActionFactory>(made); };
    std::vector<Case> cases;
    cases.push_back({ factory(new QSchedulerActionFactory1<IfApp, QSchedulerOutputAction,
                          IfSchedulerSetOutputAction, IfSchedulerGetOutputAction>(&m_app, "t", "i", "c")),
        command<IfSchedulerGetOutputAction>() });
    cases.push_back({ factory(new QSchedulerActionFactory1<IfApp, QSchedulerPtzPresetAction,
                          IfSchedulerSetPtzPreset, IfSchedulerGetPtzPreset>(&m_app, "t", "i", "c")),
        command<IfSchedulerGetPtzPreset>() });
    cases.push_back({ factory(new QSchedulerActionFactory1<IfApp, QSchedulerPtzPresetsAction,
                          IfSchedulerSetPtzPresets, IfSchedulerGetPtzPresets>(&m_app, "t", "i", "c")),
        command<IfSchedulerGetPtzPresets>() });
    cases.push_back({ factory(new QSchedulerActionFactory1<IfApp, QSchedulerStartProgramAction,
                          IfSchedulerSetStartProgram, IfSchedulerGetStartProgram>(&m_app, "t", "i", "c")),
        command<IfSchedulerGetStartProgram>() });
    cases.push_back(
        { factory(new QSchedulerActionFactory1<IfApp, QSchedulerBackChannelAction,
              IfSchedulerSetBackChannelAction, IfSchedulerGetBackChannelAction>(&m_app, "t", "i", "c")),
            command<IfSchedulerGetBackChannelAction>() });
    for (size_t i = 0; i < cases.size(); ++i) {
        const QIfPtr<FakeSettings> group = settings({});
        std::unique_ptr<IfSchedulerAction> action(
            cases[i].factory->createAction(nullptr, group.get(), &m_scheduler, "Item.007"));
        ASSERT_TRUE(action) << "case " << i;
        EXPECT_EQ(action->id(), "Item.007");
        // The Get of every type answers, also while the item is unconfigured.
        action->processCommand(cases[i].get.get());
        EXPECT_EQ(cases[i].get->state(), IfCmdBase::Success) << "case " << i;
    }
}

// ---- Sending ----

TEST_F(SchedulerActionsTest, ACommandThatCannotBeMadeIsReportedAndNothingIsSent)
{
    // A registry that knows only the scheduler family cannot make the general commands.
    QIoManager schedulerOnly;
    schedulerOnly.init(&m_app);
    registerSchedulerMessages(&schedulerOnly);
    m_app.setIoManager(&schedulerOnly);
    QAssertCapture capture;
    const auto output = make<QSchedulerOutputAction>(outputSettings(1, false));
    const auto preset = make<QSchedulerPtzPresetAction>(presetSettings(3, 1));
    const auto goAndReturn = make<QSchedulerPtzPresetsAction>(presetsSettings(1, 2, 1));
    output->start();
    output->stop();
    preset->start();
    goAndReturn->start();
    goAndReturn->stop();
    m_scheduler.advance(1000);
    EXPECT_EQ(capture.texts().filter("Q_VERIFY(m_app->ioManager()->create(&cmd))").size(), 5)
        << capture.texts().join('\n').toStdString();
    EXPECT_EQ(m_outputRecorder.count() + m_videoRecorder.count(), 0);
    m_app.setIoManager(&m_io);
}

TEST_F(SchedulerActionsTest, AnOutputWithoutProviderDoesNotStopTheAction)
{
    // The object answers 10 while no provider is bound; the action does not look and carries on.
    m_outputRecorder.disconnect();
    const auto action = make<QSchedulerOutputAction>(outputSettings(1, false));
    action->start();
    ASSERT_TRUE(m_outputRecorder.connect(m_output->service()));
    action->stop();
    m_scheduler.advance(1000);
    EXPECT_EQ(outputStates(m_outputRecorder), QStringList { "off" });
}

TEST_F(SchedulerActionsTest, DestroyingAnActionCancelsWhatIsPending)
{
    auto output = make<QSchedulerOutputAction>(outputSettings(2, false));
    auto preset = make<QSchedulerPtzPresetAction>(presetSettings(4, 2));
    auto goAndReturn = make<QSchedulerPtzPresetsAction>(presetsSettings(1, 2, 2));
    output->start();
    output->stop();
    preset->start();
    goAndReturn->start();
    goAndReturn->stop();
    output.reset();
    preset.reset();
    goAndReturn.reset();
    m_scheduler.advance(10000);
    EXPECT_EQ(outputStates(m_outputRecorder), QStringList { "on" });
    EXPECT_EQ(presets(m_videoRecorder), QStringList { "p1" });
}

TEST_F(SchedulerActionsTest, HugeDelaysDoNotWrapIntoPastTimes)
{
    const int max = std::numeric_limits<int>::max();
    const auto output = make<QSchedulerOutputAction>(outputSettings(max, false));
    const auto goAndReturn = make<QSchedulerPtzPresetsAction>(presetsSettings(1, 2, max));
    EXPECT_EQ(output->description(), QStringLiteral("Activate Gate for at least %1 sec.").arg(max));
    output->start();
    output->stop();
    goAndReturn->start();
    goAndReturn->stop();
    m_scheduler.advance(qint64(max) * 1000 - 1);
    EXPECT_EQ(outputStates(m_outputRecorder), QStringList { "on" });
    EXPECT_EQ(presets(m_videoRecorder), QStringList { "p1" });
    m_scheduler.advance(1);
    EXPECT_EQ(outputStates(m_outputRecorder), (QStringList { "on", "off" }));
    EXPECT_EQ(presets(m_videoRecorder), (QStringList { "p1", "p2" }));
}

TEST_F(SchedulerActionsTest, NegativeDelaysCountAsNone)
{
    const auto output = make<QSchedulerOutputAction>(outputSettings(-5, false));
    EXPECT_EQ(output->description(), "Activate Gate");
    output->execute(nullptr, QEventParameters(), false);
    m_scheduler.advance(0);
    EXPECT_EQ(m_outputRecorder.count(), 0);
    output->start();
    output->stop();
    m_scheduler.advance(0);
    EXPECT_EQ(outputStates(m_outputRecorder), (QStringList { "on", "off" }));
}

// ---- Set and Get of the output action ----

TEST_F(SchedulerActionsTest, OutputSetBindsStoresAndAnswers)
{
    FakeCommandRecorder sirenRecorder;
    const QString siren = channel("output", 2);
    const QIfPtr<FakeOutputChannel> second = addOutput(siren, &sirenRecorder);
    const auto action = make<QSchedulerOutputAction>({});
    const int syncsBefore = syncs();

    const auto set = command<IfSchedulerSetOutputAction>();
    set->req().output = siren;
    set->req().delayTime = 7;
    set->req().persistent = false;
    set->req().activate = false;
    action->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    const QVariantHash values = stored();
    EXPECT_EQ(values.value("outputId").toString(), siren);
    EXPECT_EQ(values.value("delayTime").toInt(), 7);
    EXPECT_EQ(values.value("persistent").toBool(), false);
    EXPECT_EQ(values.value("activate").toBool(), false);
    EXPECT_GT(syncs(), syncsBefore);
    EXPECT_EQ(action->description(), "Deactivate Siren for at least 7 sec.");

    const auto get = command<IfSchedulerGetOutputAction>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(askedFor(get->res().outputs), choicesOf("output"));
    EXPECT_EQ(get->res().output, siren);
    EXPECT_EQ(get->res().delayTime, 7);
    EXPECT_FALSE(get->res().persistent);
    EXPECT_FALSE(get->res().activate);

    action->start();
    EXPECT_EQ(outputStates(sirenRecorder), QStringList { "off" });
    EXPECT_EQ(m_outputRecorder.count(), 0);
}

TEST_F(SchedulerActionsTest, OutputSetNamingAMissingObjectFailsAndUnbinds)
{
    const auto action = make<QSchedulerOutputAction>(outputSettings(3, false));
    const QVariantHash before = stored();
    action->start();
    action->stop();

    const auto set = command<IfSchedulerSetOutputAction>();
    set->req().output = channel("output", 9);
    set->req().delayTime = 60;
    action->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Failed);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(action->description(), "Output (item not configured)");

    // The pending switch-back finds no output and sends nothing; an unbound action does nothing.
    m_scheduler.advance(3000);
    action->start();
    action->execute(nullptr, QEventParameters(), false);
    EXPECT_EQ(outputStates(m_outputRecorder), QStringList { "on" });

    // Get still answers, with the values the item kept.
    const auto get = command<IfSchedulerGetOutputAction>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().output, channel("output", 1));
    EXPECT_EQ(get->res().delayTime, 3);
}

TEST_F(SchedulerActionsTest, PendingSwitchBackFollowsTheNewConfiguration)
{
    FakeCommandRecorder sirenRecorder;
    const QIfPtr<FakeOutputChannel> second = addOutput(channel("output", 2), &sirenRecorder);
    const auto action = make<QSchedulerOutputAction>(outputSettings(5, false));
    action->start();
    action->stop();
    const auto set = command<IfSchedulerSetOutputAction>();
    set->req().output = channel("output", 2);
    set->req().delayTime = 1;
    set->req().activate = false;
    action->processCommand(set.get());
    ASSERT_EQ(set->state(), IfCmdBase::Success);
    m_scheduler.advance(5000);
    EXPECT_EQ(outputStates(m_outputRecorder), QStringList { "on" });
    EXPECT_EQ(outputStates(sirenRecorder), QStringList { "on" });
}

TEST_F(SchedulerActionsTest, ActionsLeaveOtherCommandsAlone)
{
    const auto output = make<QSchedulerOutputAction>(outputSettings(1, false));
    const auto preset = make<QSchedulerPtzPresetAction>(presetSettings(1, 1));
    const auto presets = make<QSchedulerPtzPresetsAction>(presetsSettings(1, 1, 1));
    const auto back = make<QSchedulerBackChannelAction>({});
    const auto program = make<QSchedulerStartProgramAction>({});
    const auto other = command<IfSchedulerGetTimeEvent>();
    for (IfSchedulerAction* action : std::initializer_list<IfSchedulerAction*> {
             output.get(), preset.get(), presets.get(), back.get(), program.get() }) {
        action->processCommand(other.get());
        action->processCommand(nullptr);
        // Another action's command is not theirs either.
    }
    const auto foreign = command<IfSchedulerGetPtzPresets>();
    output->processCommand(foreign.get());
    preset->processCommand(foreign.get());
    EXPECT_EQ(other->state(), IfCmdBase::Ready);
    EXPECT_EQ(foreign->state(), IfCmdBase::Ready);
}

// ---- Set and Get of the PTZ actions ----

TEST_F(SchedulerActionsTest, PresetSetAndGet)
{
    const auto action = make<QSchedulerPtzPresetAction>({});
    const auto set = command<IfSchedulerSetPtzPreset>();
    set->req().videoId = channel("video", 3);
    set->req().preset = 12;
    set->req().waitTime = 3;
    action->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(
        stored(), (QVariantHash { { "videoId", channel("video", 3) }, { "preset", 12 }, { "waitTime", 3 } }));
    EXPECT_EQ(action->description(), "Recall preset 12 on Dome after 3 sec.");

    const auto get = command<IfSchedulerGetPtzPreset>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(askedFor(get->res().channels), choicesOf("video"));
    EXPECT_EQ(get->res().videoId, channel("video", 3));
    EXPECT_EQ(get->res().preset, 12);
    EXPECT_EQ(get->res().waitTime, 3);

    action->start();
    m_scheduler.advance(3000);
    EXPECT_EQ(presets(m_videoRecorder), QStringList { "p12" });

    const auto missing = command<IfSchedulerSetPtzPreset>();
    missing->req().videoId = channel("video", 8);
    missing->req().preset = 5;
    action->processCommand(missing.get());
    EXPECT_EQ(missing->state(), IfCmdBase::Failed);
    EXPECT_EQ(stored().value("preset").toInt(), 12);
    EXPECT_EQ(action->description(), "Recall preset (item not configured)");
}

TEST_F(SchedulerActionsTest, PresetsSetAndGet)
{
    const auto action = make<QSchedulerPtzPresetsAction>({});
    const auto set = command<IfSchedulerSetPtzPresets>();
    set->req().videoId = channel("video", 3);
    set->req().preset1 = 4;
    set->req().preset2 = 5;
    set->req().waitTime = 6;
    action->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(stored(),
        (QVariantHash {
            { "videoId", channel("video", 3) }, { "preset1", 4 }, { "preset2", 5 }, { "waitTime", 6 } }));

    const auto get = command<IfSchedulerGetPtzPresets>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(askedFor(get->res().channels), choicesOf("video"));
    EXPECT_EQ(get->res().videoId, channel("video", 3));
    EXPECT_EQ(get->res().preset1, 4);
    EXPECT_EQ(get->res().preset2, 5);
    EXPECT_EQ(get->res().waitTime, 6);

    // A pending return survives a failing Set and then finds no channel.
    action->start();
    action->stop();
    const auto missing = command<IfSchedulerSetPtzPresets>();
    missing->req().videoId = QString();
    action->processCommand(missing.get());
    EXPECT_EQ(missing->state(), IfCmdBase::Failed);
    m_scheduler.advance(6000);
    EXPECT_EQ(presets(m_videoRecorder), QStringList { "p4" });
}

// ---- Back-channel sound ----

TEST_F(SchedulerActionsTest, BackChannelPlaysTheSoundOnEveryFiring)
{
    const auto action = make<QSchedulerBackChannelAction>(
        { { "backChannelId", channel("audioback", 4) }, { "soundName", "Bell" } });
    action->start();
    action->stop();
    EXPECT_EQ(m_backRecorder.count(), 0);
    action->execute(nullptr, QEventParameters(), true);
    action->execute(nullptr, { { "SourceName", "ignored" } }, false);
    EXPECT_EQ(sounds(m_backRecorder), (QStringList { "Bell", "Bell" }));

    // A disconnected channel skips the firing; a later one plays again.
    m_backRecorder.disconnect();
    action->execute(nullptr, QEventParameters(), false);
    FakeCommandRecorder again;
    ASSERT_TRUE(again.connect(m_back->service()));
    action->execute(nullptr, QEventParameters(), false);
    EXPECT_EQ(sounds(m_backRecorder), (QStringList { "Bell", "Bell" }));
    EXPECT_EQ(sounds(again), QStringList { "Bell" });
}

TEST_F(SchedulerActionsTest, BackChannelWithoutSoundOrRegistryPlaysNothing)
{
    const auto silent = make<QSchedulerBackChannelAction>({ { "backChannelId", channel("audioback", 4) } });
    silent->execute(nullptr, QEventParameters(), false);
    const auto action = make<QSchedulerBackChannelAction>(
        { { "backChannelId", channel("audioback", 4) }, { "soundName", "Bell" } });
    QIoManager schedulerOnly;
    schedulerOnly.init(&m_app);
    registerSchedulerMessages(&schedulerOnly);
    m_app.setIoManager(&schedulerOnly);
    QAssertCapture capture;
    action->execute(nullptr, QEventParameters(), false);
    m_app.setIoManager(&m_io);
    EXPECT_EQ(m_backRecorder.count(), 0);
    // The registry reports the failure; the action adds nothing of its own.
    EXPECT_TRUE(capture.texts().filter("qschedulerbackchannelaction").isEmpty());
}

TEST_F(SchedulerActionsTest, BackChannelSetStoresEvenAMissingChannel)
{
    const auto action = make<QSchedulerBackChannelAction>({});
    const QString missing = channel("audioback", 9);
    {
        QAssertCapture capture;
        const auto set = command<IfSchedulerSetBackChannelAction>();
        set->req().backChannelId = missing;
        set->req().soundName = "Alarm";
        action->processCommand(set.get());
        EXPECT_EQ(set->state(), IfCmdBase::Success);
        EXPECT_TRUE(capture.contains("Q_VERIFY(m_app->objects()->object(m_backChannelId, &m_backChannel))"));
    }
    EXPECT_EQ(stored(), (QVariantHash { { "backChannelId", missing }, { "soundName", "Alarm" } }));
    EXPECT_EQ(action->description(), "Play sound on the camera (item not configured)");
    action->execute(nullptr, QEventParameters(), false);
    EXPECT_EQ(m_backRecorder.count(), 0);

    // The channel appears; a later Set finds it.
    const QIfPtr<FakeAudioBackChannel> late = FakeAudioBackChannel::create();
    m_objects.add(missing, late->proxy());
    FakeCommandRecorder lateRecorder;
    ASSERT_TRUE(lateRecorder.connect(late->service()));
    const auto set = command<IfSchedulerSetBackChannelAction>();
    set->req().backChannelId = missing;
    set->req().soundName = "Alarm";
    action->processCommand(set.get());
    action->execute(nullptr, QEventParameters(), false);
    EXPECT_EQ(sounds(lateRecorder), QStringList { "Alarm" });

    const auto get = command<IfSchedulerGetBackChannelAction>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(askedFor(get->res().backChannels), choicesOf("audioback"));
    EXPECT_EQ(get->res().backChannelId, missing);
    EXPECT_EQ(get->res().soundName, "Alarm");
}

// A Set its file cannot take (a full disk) would be otherwise at the next start: each action refuses
// it with why, its settings and what it does as they were.
TEST_F(SchedulerActionsTest, ASetTheFileCannotTakeIsRefusedAndTheActionStaysAsItWas)
{
    FakeCommandRecorder sirenRecorder;
    const QIfPtr<FakeOutputChannel> siren = addOutput(channel("output", 2), &sirenRecorder);
    const auto sent = [](IfSchedulerAction* action, auto cmd) {
        action->processCommand(cmd.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<IfSchedulerAction>()> make;
        // The first configuration, or the changed one.
        std::function<QIfPtr<IfCmdBase>(IfSchedulerAction*, bool changed)> set;
    };
    const Case cases[] = {
        { "an output", [&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerOutputAction>({})); },
            [&](IfSchedulerAction* a, bool changed) {
                auto cmd = command<IfSchedulerSetOutputAction>();
                cmd->req().output = channel("output", changed ? 2 : 1);
                cmd->req().delayTime = changed ? 9 : 5;
                cmd->req().activate = !changed;
                return sent(a, cmd);
            } },
        { "a preset", [&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerPtzPresetAction>({})); },
            [&](IfSchedulerAction* a, bool changed) {
                auto cmd = command<IfSchedulerSetPtzPreset>();
                cmd->req().videoId = channel("video", 3);
                cmd->req().preset = changed ? 5 : 12;
                cmd->req().waitTime = changed ? 9 : 3;
                return sent(a, cmd);
            } },
        { "two presets", [&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerPtzPresetsAction>({})); },
            [&](IfSchedulerAction* a, bool changed) {
                auto cmd = command<IfSchedulerSetPtzPresets>();
                cmd->req().videoId = channel("video", 3);
                cmd->req().preset1 = changed ? 7 : 4;
                cmd->req().preset2 = changed ? 8 : 5;
                cmd->req().waitTime = 2;
                return sent(a, cmd);
            } },
        { "a sound", [&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerBackChannelAction>({})); },
            [&](IfSchedulerAction* a, bool changed) {
                auto cmd = command<IfSchedulerSetBackChannelAction>();
                cmd->req().backChannelId = channel("audioback", 4);
                cmd->req().soundName = changed ? "Bell" : "Alarm";
                return sent(a, cmd);
            } },
        { "a program", [&] { return std::unique_ptr<IfSchedulerAction>(make<QSchedulerStartProgramAction>({})); },
            [&](IfSchedulerAction* a, bool changed) {
                auto cmd = command<IfSchedulerSetStartProgram>();
                cmd->req().programName = changed ? "/bin/false" : "/bin/true";
                cmd->req().programArgs = QStringList { changed ? "-b" : "-a" };
                return sent(a, cmd);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_store->unwritable = false;
        const std::unique_ptr<IfSchedulerAction> action = c.make();
        ASSERT_EQ(c.set(action.get(), false)->state(), IfCmdBase::Success);
        const QVariantHash before = stored();
        const QString described = action->description();
        m_store->unwritable = true;
        const QIfPtr<IfCmdBase> cmd = c.set(action.get(), true);
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(action->description(), described);
    }
    m_store->unwritable = false;
}

// ---- Start program ----

struct CommandLineCase
{
    const char* name;
    QString program;
    QStringList args;
    QStringList expected;
};

TEST(SchedulerStartProgramCommandLine, EachConfiguredPartStaysOnePart)
{
    const QEventParameters values { { "DeviceName", "Cam01" }, { "SourceName", "Front door" },
        { "Hostile", "x\" ; rm -rf / #" }, { "Option", "-o /etc/passwd" }, { "Percent", "%" },
        { "Empty", "" } };
    const std::vector<CommandLineCase> cases {
        { "plain", "prog", { "%DeviceName%", "x" }, { "prog", "Cam01", "x" } },
        { "missing placeholder removed", "prog", { "%Nobody%", "x", "a%Nobody%b" }, { "prog", "x", "ab" } },
        { "empty value leaves no argument", "prog", { "%Empty%" }, { "prog" } },
        { "blank in a value does not split", "prog", { "%SourceName%" }, { "prog", "Front door" } },
        { "old quoting still works", "prog", { "\"%SourceName%\"" }, { "prog", "Front door" } },
        { "configured blanks stay in the argument", "prog", { "a b" }, { "prog", "a b" } },
        { "quotes and separators in a value are text", "prog", { "--name=%Hostile%" },
            { "prog", "--name=x\" ; rm -rf / #" } },
        { "a value cannot add options", "prog", { "%Option%" }, { "prog", "-o /etc/passwd" } },
        { "name with options", "prog -v", { "%DeviceName%" }, { "prog", "-v", "Cam01" } },
        { "quoted name with blanks", "\"/opt/my tools/run\"", {}, { "/opt/my tools/run" } },
        { "placeholder in the name is one program", "/opt/%SourceName%.sh", { "1" },
            { "/opt/Front door.sh", "1" } },
        { "percent", "prog", { "100%Percent%" }, { "prog", "100%" } },
        { "empty name", "", { "x" }, { "", "x" } },
    };
    for (const CommandLineCase& c : cases)
        EXPECT_EQ(QSchedulerStartProgramAction::commandLine(c.program, c.args, values), c.expected) << c.name;
}

class SchedulerStartProgramTest : public SchedulerActionsTest
{
protected:
    void SetUp() override
    {
        SchedulerActionsTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Writes each argument after the first on a line of the file named by the first, whole.
        m_script = m_dir.filePath("record.sh");
        QFile script(m_script);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("out=\"$1\"; shift\n"
                     "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" "
                     "\"$out\"\n");
    }

    // The file's text once the program wrote it; empty when it did not within the deadline.
    QString waitForFile(const QString& path)
    {
        QFileSystemWatcher watcher { QStringList { m_dir.path() } };
        QEventLoop loop;
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
        QTimer deadlineTimer;
        QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QDeadlineTimer deadline(10000);
        deadlineTimer.start(10000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            loop.exec();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QString m_script;
};

TEST_F(SchedulerStartProgramTest, StartsTheProgramWithEachArgumentWhole)
{
    const QString out = m_dir.filePath("args.txt");
    const QString pwned = m_dir.filePath("pwned");
    const auto action = make<QSchedulerStartProgramAction>({ { "programName", "/bin/sh" },
        { "programArgs", QStringList { m_script, out, "%DeviceName%", "x", "%SourceName%", "%Missing%" } } });
    action->start();
    action->stop();
    EXPECT_TRUE(m_log.lines().isEmpty());

    const QString hostile = QStringLiteral("Cam 01\"; touch %1; echo $(touch %1) `touch %1`").arg(pwned);
    action->execute(nullptr, { { "DeviceName", hostile }, { "SourceName", "Front door" } }, false);
    EXPECT_EQ(waitForFile(out), QStringLiteral("[%1]\n[x]\n[Front door]\n").arg(hostile));
    EXPECT_FALSE(QFile::exists(pwned));
    ASSERT_EQ(m_log.lines().size(), 1);
    const FakeLog::Line line = m_log.lines().first();
    EXPECT_FALSE(line.warning);
    EXPECT_EQ(line.text,
        QStringLiteral("Program started: `/bin/sh %1 %2 %3 x Front door`").arg(m_script, out, hostile));
    EXPECT_EQ(line.source, "Scheduler");
    EXPECT_EQ(line.category, "Core");

    // Every firing starts it again, also while the task is active.
    QFile::remove(out);
    action->execute(nullptr, { { "DeviceName", "second" } }, true);
    EXPECT_EQ(waitForFile(out), QStringLiteral("[second]\n[x]\n"));
    EXPECT_EQ(m_log.lines().size(), 2);
}

TEST_F(SchedulerStartProgramTest, AProgramThatCannotStartIsLogged)
{
    const QString missing = m_dir.filePath("no such program");
    struct Case
    {
        QString name;
        QString logged;
    };
    const std::vector<Case> cases {
        { "\"" + missing + "\"", "Can't run program: `" + missing + " a`" },
        { "%Nobody%", "Can't run program: ` a`" },
    };
    for (const Case& c : cases) {
        m_log.clear();
        const auto action = make<QSchedulerStartProgramAction>(
            { { "programName", c.name }, { "programArgs", QStringList { "a" } } });
        action->execute(nullptr, QEventParameters(), false);
        ASSERT_EQ(m_log.warnings().size(), 1) << c.name.toStdString();
        EXPECT_EQ(m_log.warnings().first().text, c.logged);
        EXPECT_EQ(m_log.warnings().first().source, "Scheduler");
    }
    // Unconfigured: nothing is tried.
    m_log.clear();
    make<QSchedulerStartProgramAction>({ { "programArgs", QStringList { "a" } } })
        ->execute(nullptr, QEventParameters(), false);
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(SchedulerStartProgramTest, SetAndGetAcceptEveryValue)
{
    const auto action = make<QSchedulerStartProgramAction>({ { "programName", "old" } });
    const auto set = command<IfSchedulerSetStartProgram>();
    set->req().programName = "/usr/bin/env";
    set->req().programArgs = QStringList { "a", "%DeviceName%" };
    action->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(stored().value("programName").toString(), "/usr/bin/env");
    EXPECT_EQ(stored().value("programArgs").toStringList(), (QStringList { "a", "%DeviceName%" }));
    EXPECT_EQ(action->description(), "Start program: /usr/bin/env");

    const auto get = command<IfSchedulerGetStartProgram>();
    action->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().programName, "/usr/bin/env");
    EXPECT_EQ(get->res().programArgs, (QStringList { "a", "%DeviceName%" }));

    const auto empty = command<IfSchedulerSetStartProgram>();
    action->processCommand(empty.get());
    EXPECT_EQ(empty->state(), IfCmdBase::Success);
    EXPECT_EQ(action->description(), "Start program (item not configured)");
}

} // namespace
