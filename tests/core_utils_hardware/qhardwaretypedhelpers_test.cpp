#include "helpertestkit.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifoutput.h"
#include "qhardwareaudiobackchannelhelper.h"
#include "qhardwareiochannelhelpers.h"
#include "qhardwarevideochannelhelper.h"

namespace {

// The output plugin's side: applies every "SetOutput" it gets and reports the contact state back.
struct OutputPlugin
{
    void setOutput(int, IfSetOutput* cmd)
    {
        const bool on = cmd->req().on;
        received << on;
        internal << (cmd->address() == qInternalAddress());
        helper->setOutputState(on);
        cmd->setResult(true);
    }
    QHardwareOutputChannelHelper* helper = nullptr;
    QList<bool> received;
    QList<bool> internal;
};

class TypedHelperTest : public HelperTestBase
{
protected:
    void SetUp() override
    {
        HelperTestBase::SetUp();
        m_device = addDevice();
    }
    // An output helper with its plugin's "SetOutput" handler, started.
    std::unique_ptr<QHardwareOutputChannelHelper> output(OutputPlugin* plugin, bool normalStateAvailable = false)
    {
        auto helper = std::make_unique<QHardwareOutputChannelHelper>(
            m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
        plugin->helper = helper.get();
        helper->setNormalStateAvailable(normalStateAvailable);
        EXPECT_TRUE(helper->proxy()->registerHandlerForChannel(plugin, &OutputPlugin::setOutput));
        EXPECT_TRUE(helper->start());
        return helper;
    }
    int outputConfig(QHardwareChannelHelper* helper, bool normallyClosed, int switchOffAfterSec)
    {
        auto cmd = make<IfOutputConfigSet>();
        cmd->req().normallyClosed = normallyClosed;
        cmd->req().switchOffAfterSec = switchOffAfterSec;
        return send(helper->channelObject(), cmd.get(), m_admin.get());
    }
    int userSetOutput(QHardwareChannelHelper* helper, bool on)
    {
        auto cmd = make<IfSetOutput>();
        cmd->req().on = on;
        return send(helper->channelObject(), cmd.get());
    }
    QList<QDvrEvent> events(int type) const
    {
        QList<QDvrEvent> out;
        for (const QDvrEvent& e : m_log.events())
            if (e.type == type)
                out << e;
        return out;
    }

    QHardwareDeviceData m_device;
};

} // namespace

TEST_F(TypedHelperTest, VideoStreamCountIsClampedAndReappliedWhileStarted)
{
    QHardwareVideoChannelHelper helper(m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
    helper.setStreamCount(2); // before start: given to the channel object at start
    ASSERT_TRUE(helper.start());
    auto channel = object<IfVideoChannel>(helper.channelObject());
    EXPECT_EQ(channel->streamCount(), 2);
    EXPECT_EQ(helper.channelName(), "C1 Maker IO-4 10.0.0.9");

    struct Case
    {
        int count;
        int stored;
        bool reconnects;
    };
    const Case cases[] = {
        { 7, 4, true },
        { 4, 4, false }, // equal to what is stored
        { 7, 4, true }, // 7 differs from the stored 4: applied again
        { -1, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        int reconnects = 0;
        QIfPtr<IfObjectProxy> proxy = object<IfObjectProxy>(helper.channelObject());
        // Every unbind and bind fires the channel object's connection notifier.
        struct Counter : QRefCounted<IfCallback>
        {
            int* count;
            bool queryInterface(const QGuid& iid, void** out) override
            {
                if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
                    return false;
                addRef();
                return true;
            }
            bool call(void*, IfUnknownObject*, int) override
            {
                ++*count;
                return true;
            }
        };
        QIfPtr<Counter> counter(new Counter);
        counter->count = &reconnects;
        ASSERT_TRUE(proxy->connectionNotify()->connect(counter.get(), nullptr));
        helper.setStreamCount(c.count);
        proxy->connectionNotify()->disconnect(counter.get(), nullptr);
        EXPECT_EQ(helper.streamCount(), c.stored);
        EXPECT_EQ(channel->streamCount(), c.stored);
        EXPECT_EQ(reconnects > 0, c.reconnects);
        EXPECT_TRUE(proxy->isConnected());
    }
    helper.stop();
}

TEST_F(TypedHelperTest, OutputActivationPulsesAndSwitchesOffOnTheClock)
{
    OutputPlugin plugin;
    auto helper = output(&plugin);
    auto activate = make<IfOutputActivate>();
    activate->req().pulse = true;
    activate->req().switchOffAfterSec = 5;
    EXPECT_EQ(send(helper->channelObject(), activate.get()), IfCmdBase::Success);
    EXPECT_EQ(plugin.received, QList<bool>({ true }));
    for (int s = 1; s <= 5; ++s)
        m_main.advance(1000);
    // on at once, then off, on, off, on at 1 s intervals; at 5 s the switch-off ends it with off (the
    // pulse step due at the same moment may send one more off).
    QList<bool> expected { true, false, true, false, true, false };
    ASSERT_GE(plugin.received.size(), expected.size());
    EXPECT_EQ(plugin.received.mid(0, expected.size()), expected);
    EXPECT_FALSE(plugin.received.last());
    EXPECT_FALSE(plugin.internal.contains(false)) << "the helper's own commands are internal";
    const int sent = plugin.received.size();
    m_main.advance(10000);
    EXPECT_EQ(plugin.received.size(), sent) << "nothing runs after the switch-off";
    EXPECT_FALSE(object<IfOutput>(helper->channelObject())->outputState());

    // Without pulse and switch-off the output stays on until a "SetOutput" off.
    auto hold = make<IfOutputActivate>();
    EXPECT_EQ(send(helper->channelObject(), hold.get()), IfCmdBase::Success);
    m_main.advance(100000);
    EXPECT_TRUE(object<IfOutput>(helper->channelObject())->outputState());
    EXPECT_EQ(userSetOutput(helper.get(), false), IfCmdBase::Success);
    EXPECT_FALSE(object<IfOutput>(helper->channelObject())->outputState());

    // A user's "SetOutput" ends a running pulse.
    auto pulse = make<IfOutputActivate>();
    pulse->req().pulse = true;
    EXPECT_EQ(send(helper->channelObject(), pulse.get()), IfCmdBase::Success);
    m_main.advance(1000);
    EXPECT_EQ(userSetOutput(helper.get(), true), IfCmdBase::Success);
    const int afterUser = plugin.received.size();
    m_main.advance(5000);
    EXPECT_EQ(plugin.received.size(), afterUser);

    // Delays beyond 100 hours are refused; they would overflow the scheduler's range.
    auto huge = make<IfOutputActivate>();
    huge->req().switchOffAfterSec = QHardwareOutputChannelHelper::MaxSwitchOffAfterSec + 1;
    EXPECT_EQ(send(helper->channelObject(), huge.get()), IfCmdBase::InvalidArgument);
    EXPECT_EQ(outputConfig(helper.get(), false, QHardwareOutputChannelHelper::MaxSwitchOffAfterSec + 1),
        IfCmdBase::InvalidArgument);
    EXPECT_EQ(outputConfig(helper.get(), false, QHardwareOutputChannelHelper::MaxSwitchOffAfterSec),
        IfCmdBase::Success);

    // A pending switch-off never fires after stop.
    auto late = make<IfOutputActivate>();
    late->req().switchOffAfterSec = 3;
    EXPECT_EQ(send(helper->channelObject(), late.get()), IfCmdBase::Success);
    const int beforeStop = plugin.received.size();
    helper->stop();
    m_main.advance(5000);
    EXPECT_EQ(plugin.received.size(), beforeStop);
}

TEST_F(TypedHelperTest, UsersSetOutputArmsTheConfiguredSwitchOff)
{
    OutputPlugin plugin;
    auto helper = output(&plugin);
    EXPECT_EQ(outputConfig(helper.get(), false, 10), IfCmdBase::Success);
    EXPECT_EQ(stored("output", helper->deviceChannel(), "switchOffAfterSec").toInt(), 10);
    auto get = make<IfOutputConfigGet>();
    EXPECT_EQ(send(helper->channelObject(), get.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().switchOffAfterSec, 10);
    EXPECT_FALSE(get->res().normalStateAvailable);
    auto denied = make<IfOutputConfigGet>();
    EXPECT_EQ(send(helper->channelObject(), denied.get(), m_operator.get()), IfCmdBase::PermissionDenied);

    // A user with the channel's right switches it on; the helper switches it off after 10 s.
    m_operator->grant("hux", "output", helper->deviceChannel());
    auto on = make<IfSetOutput>();
    on->req().on = true;
    EXPECT_EQ(send(helper->channelObject(), on.get(), m_operator.get()), IfCmdBase::Success);
    m_main.advance(9999);
    EXPECT_EQ(plugin.received, QList<bool>({ true }));
    m_main.advance(1);
    EXPECT_EQ(plugin.received, QList<bool>({ true, false }));
    EXPECT_EQ(plugin.internal, QList<bool>({ false, true }));

    // An internal "SetOutput" on never arms it.
    auto internal = make<IfSetOutput>();
    internal->setAddress(qInternalAddress());
    internal->req().on = true;
    EXPECT_EQ(send(helper->channelObject(), internal.get()), IfCmdBase::Success);
    m_main.advance(20000);
    EXPECT_EQ(plugin.received, QList<bool>({ true, false, true }));
    // A peer without the right gets 4; the address of a peer is never the internal one.
    QIfPtr<FakeUser> stranger(new FakeUser("stranger"));
    auto refused = make<IfSetOutput>();
    EXPECT_EQ(send(helper->channelObject(), refused.get(), stranger.get()), IfCmdBase::PermissionDenied);
    helper->stop();

    // The setting is read back at the next start.
    OutputPlugin second;
    auto again = output(&second);
    EXPECT_EQ(again->switchOffAfterSec(), 10);
    again->stop();
}

TEST_F(TypedHelperTest, NormallyClosedInvertsOnlyWhenThePluginAllowsIt)
{
    for (const bool available : { false, true }) {
        SCOPED_TRACE(available);
        m_log.clear();
        OutputPlugin plugin;
        auto helper = output(&plugin, available);
        QIfPtr<IfOutput> out = object<IfOutput>(helper->channelObject());
        // The raw state off is shown as on once "normallyClosed" may invert it.
        EXPECT_EQ(outputConfig(helper.get(), true, 0), IfCmdBase::Success);
        EXPECT_EQ(out->outputState(), available);
        EXPECT_EQ(events(50).size(), available ? 1 : 0);
        m_log.clear();
        EXPECT_EQ(userSetOutput(helper.get(), true), IfCmdBase::Success);
        // The handler gets the contact state; the raw state reported back is shown inverted again.
        EXPECT_EQ(plugin.received, QList<bool>({ !available }));
        EXPECT_TRUE(out->outputState());
        EXPECT_EQ(events(50).size(), available ? 0 : 1);

        // The same raw state with "normallyClosed" changed: flipped at once, one event.
        m_log.clear();
        EXPECT_EQ(outputConfig(helper.get(), false, 0), IfCmdBase::Success);
        EXPECT_EQ(out->outputState(), !available);
        EXPECT_EQ(events(50).size(), available ? 1 : 0);
        // The channel object outlives the helper: leave it off for the next round.
        EXPECT_EQ(userSetOutput(helper.get(), false), IfCmdBase::Success);
        EXPECT_FALSE(out->outputState());

        // Normally closed with a switch-off: the user's logical "on" arms it, whatever the device gets.
        EXPECT_EQ(outputConfig(helper.get(), true, 2), IfCmdBase::Success);
        plugin.received.clear();
        EXPECT_EQ(userSetOutput(helper.get(), true), IfCmdBase::Success);
        EXPECT_TRUE(out->outputState());
        m_main.advance(2000);
        EXPECT_EQ(plugin.received, QList<bool>({ !available, available }));
        EXPECT_FALSE(out->outputState());
        EXPECT_EQ(outputConfig(helper.get(), false, 0), IfCmdBase::Success);
        EXPECT_EQ(userSetOutput(helper.get(), false), IfCmdBase::Success);
        helper->stop();
    }
}

TEST_F(TypedHelperTest, StateEventsOnePerChange)
{
    QHardwareInputChannelHelper input(m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
    input.setNormalStateAvailable(true);
    ASSERT_TRUE(input.start());
    EXPECT_EQ(device()->itemConfigViews("input", 0).value(0), "HardwareInputConfigView");
    EXPECT_FALSE(device()->itemConfigViews("input", 0).contains("LogView"));
    input.setInputState(true);
    input.setInputState(true);
    ASSERT_EQ(events(40).size(), 1);
    const QDvrEvent begin = events(40).first();
    EXPECT_EQ(begin.severity, 2);
    EXPECT_EQ(begin.sourceType, "input");
    EXPECT_EQ(begin.source, 0);
    EXPECT_EQ(begin.dvrId, "hux");
    EXPECT_NE(begin.time1, 0);
    EXPECT_EQ(begin.time2, 0) << "on starts the event now";
    EXPECT_TRUE(object<IfInput>(input.channelObject())->inputState());

    // Normally closed: the same contact state now shows off, and ends the event.
    auto config = make<IfInputConfigSet>();
    config->req().normallyClosed = true;
    EXPECT_EQ(send(input.channelObject(), config.get(), m_admin.get()), IfCmdBase::Success);
    ASSERT_EQ(events(40).size(), 2);
    EXPECT_EQ(events(40).last().time1, 0) << "off ends the event now";
    EXPECT_FALSE(object<IfInput>(input.channelObject())->inputState());
    auto get = make<IfInputConfigGet>();
    EXPECT_EQ(send(input.channelObject(), get.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_TRUE(get->res().normallyClosed);
    EXPECT_TRUE(get->res().normalStateAvailable);
    EXPECT_TRUE(stored("input", 0, "normallyClosed").toBool());
    input.stop();

    // Without a settings group the configuration cannot be written: 2.
    OutputPlugin plugin;
    auto out = output(&plugin);
    out->stop();
    QHardwareOutputChannelHelper never(m_device.hardwareId, 1, &m_app, &m_main, m_manager.get());
    auto cmd = make<IfOutputConfigSet>();
    QAssertCapture capture;
    never.outputConfigSet(0, cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_settings)"));
}

TEST_F(TypedHelperTest, AudioBackSoundStore)
{
    auto helper = std::make_unique<QHardwareAudioBackChannelHelper>(
        m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
    ASSERT_TRUE(helper->start());
    EXPECT_TRUE(helper->defaultChannelName().startsWith("C1 "));
    const QString obj = helper->channelObject();
    auto add = [&](const QString& name, const QByteArray& data, int frequency) {
        auto cmd = make<IfAudioBackAddSound>();
        cmd->req().name = name;
        cmd->req().data = data;
        cmd->req().frequency = frequency;
        return send(obj, cmd.get(), m_admin.get());
    };
    EXPECT_EQ(add("beep", "b1", 8000), IfCmdBase::Success);
    EXPECT_EQ(add("alarm", "a1", 8000), IfCmdBase::Success);
    EXPECT_EQ(add("Alarm", "A1", 16000), IfCmdBase::Success);
    EXPECT_EQ(add("beep", "b2", 8000), IfCmdBase::InvalidArgument) << "existing name";
    EXPECT_EQ(add("empty", QByteArray(), 8000), IfCmdBase::InvalidArgument);
    EXPECT_EQ(add("zero", "z", 0), IfCmdBase::InvalidArgument) << "would vanish at the next load";
    EXPECT_EQ(add("fast", "f", 96001), IfCmdBase::InvalidArgument) << "the mixer takes 4 to 96 kHz";
    auto operatorAdd = make<IfAudioBackAddSound>();
    EXPECT_EQ(send(obj, operatorAdd.get(), m_operator.get()), IfCmdBase::PermissionDenied);

    auto list = make<IfAudioBackGetSounds>();
    EXPECT_EQ(send(obj, list.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(list->res().sounds, QStringList({ "Alarm", "alarm", "beep" }));
    auto get = make<IfAudioBackGetSound>();
    get->req().name = "Alarm";
    EXPECT_EQ(send(obj, get.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().data, "A1");
    EXPECT_EQ(get->res().frequency, 16000);
    auto missing = make<IfAudioBackGetSound>();
    missing->req().name = "none";
    EXPECT_EQ(send(obj, missing.get(), m_admin.get()), IfCmdBase::InvalidArgument);
    auto remove = make<IfAudioBackRemoveSound>();
    remove->req().name = "beep";
    EXPECT_EQ(send(obj, remove.get(), m_admin.get()), IfCmdBase::Success);
    auto removeAgain = make<IfAudioBackRemoveSound>();
    removeAgain->req().name = "beep";
    EXPECT_EQ(send(obj, removeAgain.get(), m_admin.get()), IfCmdBase::InvalidArgument);
    EXPECT_EQ(add("beep", "b3", 8000), IfCmdBase::Success) << "removed, the name is free again";
    helper->stop();
    helper.reset();

    // Stored entries that cannot play are skipped at load; the others come back.
    {
        QSettings file(m_dir.path() + "/core/local/conn1/hardwareManager.ini", QSettings::IniFormat);
        const QString key = "hardwareManager.audioback.channel0/predefinedSounds";
        QVariantMap sounds = file.value(key).toMap();
        ASSERT_EQ(sounds.size(), 3);
        sounds.insert("single", QVariantList { QByteArray("s") });
        sounds.insert("nofreq", QVariantList { QByteArray("n"), 0 });
        file.setValue(key, sounds);
    }
    QHardwareAudioBackChannelHelper again(m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.soundNames(), QStringList({ "Alarm", "alarm", "beep" }));
    again.stop();
}

TEST_F(TypedHelperTest, PlayReachesTheBackChannelWithoutBlockingTheQueue)
{
    for (const bool mixing : { true, false }) {
        SCOPED_TRACE(mixing);
        m_mixers.setFailing(!mixing);
        auto helper = std::make_unique<QHardwareAudioBackChannelHelper>(
            m_device.hardwareId, 0, &m_app, &m_main, m_manager.get());
        QAssertCapture capture; // a failing mixer factory is reported by the channel
        ASSERT_TRUE(helper->start());
        const QString obj = helper->channelObject();
        auto add = make<IfAudioBackAddSound>();
        const QString name = mixing ? "bell" : "gong";
        add->req().name = name;
        add->req().data = QByteArray(320, '\x55');
        add->req().frequency = 8000;
        ASSERT_EQ(send(obj, add.get()), IfCmdBase::Success);

        int activity = 0;
        struct Counter : QRefCounted<IfCallback>
        {
            int* count;
            bool queryInterface(const QGuid& iid, void** out) override
            {
                if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
                    return false;
                addRef();
                return true;
            }
            bool call(void*, IfUnknownObject*, int) override
            {
                ++*count;
                return true;
            }
        };
        QIfPtr<Counter> counter(new Counter);
        counter->count = &activity;
        ASSERT_TRUE(helper->stateNotifier()->connect(counter.get(), nullptr));

        // Without a mixer the data command comes back to the helper's observer; a plugin handler holds it.
        QList<QIfPtr<IfAudioBackDataCmd>> held;
        struct Holder
        {
            void hold(int, IfAudioBackDataCmd* cmd) { list->append(QIfPtr<IfAudioBackDataCmd>(cmd)); }
            QList<QIfPtr<IfAudioBackDataCmd>>* list;
        } holder { &held };
        if (!mixing) {
            ASSERT_TRUE(helper->proxy()->registerHandler(&holder, &Holder::hold));
        }
        m_operator->grant("hux", "audioback", helper->deviceChannel());
        auto play = make<IfAudioBackPlaySound>();
        play->req().name = name;
        send(obj, play.get(), m_operator.get());
        if (mixing) {
            EXPECT_EQ(play->state(), IfCmdBase::Success);
            auto channel = object<IfAudioBackChannel>(obj);
            EXPECT_TRUE(channel->hasSession("PlayingSoundClip"));
            EXPECT_TRUE(helper->isActive());
            EXPECT_EQ(activity, 1);
        } else {
            ASSERT_EQ(held.size(), 1);
            EXPECT_EQ(held.first()->user(), m_operator.get()) << "the player's rights are checked";
            EXPECT_EQ(held.first()->req().sessionId, "PlayingSoundClip");
            EXPECT_EQ(held.first()->req().maxBufferSize, 320);
            // The queue is free meanwhile.
            EXPECT_EQ(play->state(), IfCmdBase::Ready);
            auto list = make<IfAudioBackGetSounds>();
            EXPECT_EQ(send(obj, list.get()), IfCmdBase::Success);
            m_main.advance(QHardwareAudioBackChannelHelper::PlayTimeoutMsec - 1);
            EXPECT_EQ(play->state(), IfCmdBase::Ready);
            m_main.advance(1);
            EXPECT_EQ(play->state(), IfCmdBase::Timeout);
            EXPECT_EQ(held.first()->state(), IfCmdBase::Timeout);
            EXPECT_FALSE(helper->isActive());
            EXPECT_TRUE(m_log.contains("QCmdWait: Invoking 'AudioBackDataCmd' ..."));
        }
        auto unknown = make<IfAudioBackPlaySound>();
        unknown->req().name = "none";
        EXPECT_EQ(send(obj, unknown.get()), IfCmdBase::InvalidArgument);
        helper->stateNotifier()->disconnect(counter.get(), nullptr);
        helper->stop();
    }
}
