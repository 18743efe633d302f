#include "scheduler/items/qschedulerinputevent.h"
#include "scheduler/items/qschedulernodeviceevent.h"
#include "scheduler/items/qscheduleroutputevent.h"
#include "scheduler/items/qschedulervideomotionevent.h"
#include "scheduler/items/qschedulervideonosignalevent.h"

#include "interfaces/ifscheduleraction.h"

#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakedevicemanager.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "fakewatchedobjects.h"
#include "objects/qiomanager.h"
#include "scheduler/qschedulermessages.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

#include <memory>
#include <thread>

namespace {

const QString OutputName = QStringLiteral("output..live..0..hux..1");
const QString InputName = QStringLiteral("input..live..0..hux..2");
const QString VideoName = QStringLiteral("video..live..0..hux..3");
const QString ServerId = QStringLiteral("kols.7");

// The device register with the two listings the events offer: it answers what it was asked for, so a
// test sees the item type, the access value and the prefix the event used.
class ListingDeviceManager : public FakeDeviceManager
{
public:
    bool objectTree(const QString& deviceId, const QString& type, QDomElement& element, int options) override
    {
        QDomElement item = element.ownerDocument().createElement(QStringLiteral("tree"));
        item.setAttribute(QStringLiteral("device"), deviceId);
        item.setAttribute(QStringLiteral("type"), type);
        item.setAttribute(QStringLiteral("options"), options);
        element.appendChild(item);
        return true;
    }
    bool deviceList(const QString& prefix, QDomElement& element) override
    {
        for (const QString& id : deviceIds()) {
            if (!id.startsWith(prefix))
                continue;
            QDomElement item = element.ownerDocument().createElement(QStringLiteral("device"));
            item.setAttribute(QStringLiteral("object"), id);
            element.appendChild(item);
        }
        return true;
    }
};

struct EventDeleter
{
    void operator()(IfSchedulerEvent* event) const
    {
        if (event)
            event->destroy();
    }
};
template <class E> using EventPtr = std::unique_ptr<E, EventDeleter>;

// One engine around the items: a registry of watched objects, a device register that names the
// workstation "hux" and its channels, the scheduler family, a recording task and a clock the test moves.
class DeviceEventTest : public ::testing::Test
{
public:
    DeviceEventTest()
    {
        registerSchedulerMessages(&m_io);
        m_io.init(&m_app);
        m_app.setName(QStringLiteral("hux"));
        m_app.setObjects(&m_objects);
        m_app.setDevices(&m_devices);
        m_app.setIoManager(&m_io);
        m_app.setMainThread(&m_scheduler);
        IfDeviceInfo* device = nullptr;
        m_devices.device(QStringLiteral("hux"), &device);
        device->release();
        m_devices.find(QStringLiteral("hux"))->setName(QStringLiteral("Workstation"));
        m_devices.find(QStringLiteral("hux"))
            ->setChannelName(QStringLiteral("output"), 1, QStringLiteral("Gate"));
        m_devices.find(QStringLiteral("hux"))
            ->setChannelName(QStringLiteral("input"), 2, QStringLiteral("Door"));
        m_devices.find(QStringLiteral("hux"))
            ->setChannelName(QStringLiteral("video"), 3, QStringLiteral("Yard"));
        m_objects.add(OutputName, m_output.get());
        m_objects.add(InputName, m_input.get());
        m_objects.add(VideoName, m_video.get());
        m_objects.add(ServerId, m_server.get());
    }

    // The item's own settings group, filled with the given keys.
    QIfPtr<FakeSettings> itemSettings(const QVariantHash& values)
    {
        QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("scheduler.task.item")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings->setValue(it.key(), it.value());
        return settings;
    }

    template <class E> EventPtr<E> make(const QString& itemId, const QVariantHash& values)
    {
        m_settings = itemSettings(values);
        return EventPtr<E>(new E(&m_app, &m_task, m_settings.get(), &m_scheduler, itemId));
    }

    template <class I> QIfPtr<I> command()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(m_io.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }

    // The task's reports in order: "S" for a state change, "F" for a firing.
    QString reports() const
    {
        QString text;
        for (const FakeSchedulerTask::Report& r : m_task.reports())
            text += r.kind == FakeSchedulerTask::Fired ? QLatin1Char('F') : QLatin1Char('S');
        return text;
    }

    // A listing of the device register: the root's name, then per child its name and its attributes in
    // name order ("item: tree device= options=3 type=video").
    static QString listing(const QString& xml)
    {
        QDomDocument document;
        if (!document.setContent(xml))
            return QStringLiteral("not XML");
        const QDomElement root = document.documentElement();
        QString text = root.tagName() + QLatin1Char(':');
        for (QDomElement child = root.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            QStringList attributes;
            const QDomNamedNodeMap map = child.attributes();
            for (int i = 0; i < map.count(); ++i)
                attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
            attributes.sort();
            text += QLatin1Char(' ') + child.tagName() + QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
        }
        return text;
    }

    // Runs the queued notifications and lets the clock move.
    void run(qint64 msec = 0) { m_scheduler.advance(msec); }

    FakeApp m_app;
    QIoManager m_io;
    FakeChannelRegistry m_objects;
    ListingDeviceManager m_devices;
    QFakeClockScheduler m_scheduler;
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    QIfPtr<FakeWatchedOutput> m_output = FakeWatchedOutput::create();
    QIfPtr<FakeWatchedInput> m_input = FakeWatchedInput::create();
    QIfPtr<FakeWatchedVideo> m_video = FakeWatchedVideo::create();
    QIfPtr<FakeWatchedDevice> m_server = FakeWatchedDevice::create();
};

// ---- output and input events: one set of cases for both kinds

struct OutputKind
{
    using Event = QSchedulerOutputEvent;
    using Set = IfSchedulerSetOutputEvent;
    using Get = IfSchedulerGetOutputEvent;
    static constexpr bool firesAgainWhileActive = true;
    static const char* itemId() { return "SchedulerOutputEvent.001"; }
    static QString object() { return OutputName; }
    static QString objectKey() { return QStringLiteral("outputId"); }
    static QString conditionKey() { return QStringLiteral("activationCondition"); }
    static QString itemType() { return QStringLiteral("output"); }
    static QString unconfigured() { return QStringLiteral("Output (item not configured)"); }
    static QString title() { return QStringLiteral("Gate"); }
    static int number() { return 1; }
    static void setState(DeviceEventTest* t, bool on) { t->m_output->setState(on); }
    static void presetState(DeviceEventTest* t, bool on) { t->m_output->presetState(on); }
    static void fill(Set::Request& r, const QString& name, int seconds, bool condition)
    {
        r.output = name;
        r.activationTime = seconds;
        r.activated = condition;
    }
    static QString name(const Get::Response& r) { return r.output; }
    static QString choices(const Get::Response& r) { return r.outputs; }
};

struct InputKind
{
    using Event = QSchedulerInputEvent;
    using Set = IfSchedulerSetInputEvent;
    using Get = IfSchedulerGetInputEvent;
    static constexpr bool firesAgainWhileActive = false;
    static const char* itemId() { return "SchedulerInputCondition.004"; }
    static QString object() { return InputName; }
    static QString objectKey() { return QStringLiteral("inputId"); }
    static QString conditionKey() { return QStringLiteral("alarmCondition"); }
    static QString itemType() { return QStringLiteral("input"); }
    static QString unconfigured() { return QStringLiteral("Input (item not configured)"); }
    static QString title() { return QStringLiteral("Door"); }
    static int number() { return 2; }
    static void setState(DeviceEventTest* t, bool on) { t->m_input->setState(on); }
    static void presetState(DeviceEventTest* t, bool on) { t->m_input->presetState(on); }
    static void fill(Set::Request& r, const QString& name, int seconds, bool condition)
    {
        r.input = name;
        r.activationTime = seconds;
        r.activated = condition;
    }
    static QString name(const Get::Response& r) { return r.input; }
    static QString choices(const Get::Response& r) { return r.inputs; }
};

template <class Kind> class SwitchEventTest : public DeviceEventTest
{
public:
    EventPtr<typename Kind::Event> makeSwitch(int seconds, bool condition)
    {
        return make<typename Kind::Event>(QString::fromLatin1(Kind::itemId()),
            { { QStringLiteral("activationTime"), seconds }, { Kind::objectKey(), Kind::object() },
                { Kind::conditionKey(), condition } });
    }
    void setState(bool on) { Kind::setState(this, on); }
    int setCommand(IfSchedulerEvent* event, const QString& name, int seconds, bool condition)
    {
        const auto set = command<typename Kind::Set>();
        Kind::fill(set->req(), name, seconds, condition);
        event->processCommand(set.get());
        return set->state();
    }
};

using SwitchKinds = ::testing::Types<OutputKind, InputKind>;
TYPED_TEST_SUITE(SwitchEventTest, SwitchKinds);

TYPED_TEST(SwitchEventTest, FiresOnceTheStateHasHeldForTheActivationTime)
{
    struct Case
    {
        int seconds;
        bool condition;
    };
    for (const Case c : { Case { 0, true }, Case { 3, true }, Case { 3, false } }) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, condition " << c.condition);
        this->m_task.clear();
        this->setState(!c.condition);
        auto event = this->makeSwitch(c.seconds, c.condition);
        this->setState(c.condition);
        this->m_scheduler.runPending();
        if (c.seconds > 0) {
            this->run(c.seconds * 1000 - 1);
            EXPECT_EQ(this->reports(), QString());
            EXPECT_FALSE(event->isActive());
            this->run(1);
        } else {
            // Delay 0: the next turn of the scheduler.
            this->run(0);
        }
        EXPECT_EQ(this->reports(), QStringLiteral("SF"));
        EXPECT_TRUE(event->isActive());
        const QEventParameters values = this->m_task.lastFired();
        EXPECT_EQ(values.value(QStringLiteral("SourceType")).toString(), TypeParam::itemType());
        EXPECT_EQ(values.value(QStringLiteral("SourceNumber")).toInt(), TypeParam::number());
        EXPECT_EQ(values.value(QStringLiteral("SourceName")).toString(), TypeParam::title());
        EXPECT_EQ(values.value(QStringLiteral("DeviceId")).toString(), QStringLiteral("hux"));
        EXPECT_EQ(values.value(QStringLiteral("DeviceName")).toString(), QStringLiteral("Workstation"));
        EXPECT_EQ(this->m_task.reports().last().event, event.get());
    }
}

TYPED_TEST(SwitchEventTest, LeavingTheStateCancelsOrEndsAtOnce)
{
    auto event = this->makeSwitch(5, true);
    this->setState(true);
    this->run(4000);
    this->setState(false); // flips back before the delay: nothing fires
    this->run(10000);
    EXPECT_EQ(this->reports(), QString());

    this->setState(true);
    this->run(5000);
    ASSERT_EQ(this->reports(), QStringLiteral("SF"));
    this->setState(false); // ending needs no delay
    this->m_scheduler.runPending();
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(this->reports(), QStringLiteral("SFS"));
    this->run(10000);
    EXPECT_EQ(this->reports(), QStringLiteral("SFS"));
}

TYPED_TEST(SwitchEventTest, RepeatedMatchWhileActiveFiresOnlyTheOutputEventAgain)
{
    auto event = this->makeSwitch(2, true);
    this->setState(true);
    this->run(2000);
    ASSERT_EQ(this->reports(), QStringLiteral("SF"));
    this->setState(true);
    this->run(2000);
    EXPECT_EQ(
        this->reports(), TypeParam::firesAgainWhileActive ? QStringLiteral("SFSF") : QStringLiteral("SF"));
    EXPECT_TRUE(event->isActive());
    // After an end both fire again. (The item reads the state when a notification reaches it.)
    this->setState(false);
    this->m_scheduler.runPending();
    this->setState(true);
    this->run(2000);
    EXPECT_TRUE(this->reports().endsWith(QStringLiteral("SSF")));
}

TYPED_TEST(SwitchEventTest, TheStateAtConstructionDoesNotArm)
{
    TypeParam::presetState(this, true);
    auto event = this->makeSwitch(1, true);
    this->run(60000);
    EXPECT_EQ(this->reports(), QString());
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(this->m_scheduler.timedCount(), 0);
}

TYPED_TEST(SwitchEventTest, NotificationsFromAnyThreadRunOnTheItemsScheduler)
{
    for (const bool crossThread : { false, true }) {
        SCOPED_TRACE(crossThread ? "cross thread" : "same thread");
        this->m_task.clear();
        this->setState(false);
        auto event = this->makeSwitch(1, true);
        if (crossThread)
            std::thread([this] { this->setState(true); }).join();
        else
            this->setState(true);
        // Nothing runs in the notifying thread.
        EXPECT_EQ(this->reports(), QString());
        this->run(1000);
        EXPECT_EQ(this->reports(), QStringLiteral("SF"));
    }
}

TYPED_TEST(SwitchEventTest, SetBindsStoresAndGetAnswersFromMemory)
{
    auto event = this->makeSwitch(0, true);
    ASSERT_EQ(this->setCommand(event.get(), TypeParam::object(), 7, false), IfCmdBase::Success);
    EXPECT_EQ(this->m_settings->value(QStringLiteral("activationTime")).toInt(), 7);
    EXPECT_EQ(this->m_settings->value(TypeParam::objectKey()).toString(), TypeParam::object());
    EXPECT_FALSE(this->m_settings->value(TypeParam::conditionKey()).toBool());
    EXPECT_GE(this->m_settings->store()->syncs, 1);
    EXPECT_EQ(event->description(), TypeParam::title() + QStringLiteral(" is inactive for 7 sec."));

    // The new condition is in force: off for 7 s fires.
    this->setState(true);
    this->setState(false);
    this->run(7000);
    EXPECT_EQ(this->reports(), QStringLiteral("SF"));

    const auto get = this->template command<typename TypeParam::Get>();
    event->processCommand(get.get());
    ASSERT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(TypeParam::name(get->res()), TypeParam::object());
    EXPECT_EQ(get->res().activationTime, 7);
    EXPECT_FALSE(get->res().activated);
    EXPECT_EQ(this->listing(TypeParam::choices(get->res())),
        QStringLiteral("item: tree device= options=3 type=") + TypeParam::itemType());
}

TYPED_TEST(SwitchEventTest, SetNamingAMissingObjectFailsAndLeavesTheItemUnbound)
{
    auto event = this->makeSwitch(4, true);
    const int syncs = this->m_settings->store()->syncs;
    EXPECT_EQ(this->setCommand(event.get(), QStringLiteral("output..live..0..hux..99x"), 9, false),
        IfCmdBase::Failed);
    EXPECT_EQ(this->setCommand(event.get(), QString(), 9, false), IfCmdBase::Failed);
    EXPECT_EQ(event->description(), TypeParam::unconfigured());
    EXPECT_EQ(this->m_settings->store()->syncs, syncs);
    EXPECT_EQ(this->m_settings->value(QStringLiteral("activationTime")).toInt(), 4);

    // The old object no longer reaches it.
    this->setState(true);
    this->run(60000);
    EXPECT_EQ(this->reports(), QString());

    // Get still answers with the remembered values.
    const auto get = this->template command<typename TypeParam::Get>();
    event->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(TypeParam::name(get->res()), TypeParam::object());
    EXPECT_EQ(get->res().activationTime, 4);
    EXPECT_TRUE(get->res().activated);
}

TYPED_TEST(SwitchEventTest, AChannelItsDeviceDoesNotNameIsShownByItsObjectName)
{
    const QString stranger = TypeParam::itemType() + QStringLiteral("..live..0..other..5");
    this->m_objects.add(stranger,
        TypeParam::itemType() == QLatin1String("output")
            ? static_cast<IfUnknownObject*>(this->m_output.get())
            : static_cast<IfUnknownObject*>(this->m_input.get()));
    auto event = this->makeSwitch(1, true);
    ASSERT_EQ(this->setCommand(event.get(), stranger, 1, true), IfCmdBase::Success);
    EXPECT_EQ(event->description(), stranger + QStringLiteral(" is active for 1 sec."));
}

TYPED_TEST(SwitchEventTest, AnUnconfiguredItemAnswersGetWithItsDefaults)
{
    auto event = this->template make<typename TypeParam::Event>(QString::fromLatin1(TypeParam::itemId()), {});
    EXPECT_EQ(event->description(), TypeParam::unconfigured());
    EXPECT_FALSE(event->isActive());
    const auto get = this->template command<typename TypeParam::Get>();
    event->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(TypeParam::name(get->res()), QString());
    EXPECT_EQ(get->res().activationTime, 0);
    EXPECT_TRUE(get->res().activated);
}

TYPED_TEST(SwitchEventTest, ASetOnAnActiveItemTellsTheTaskThatItEnded)
{
    auto event = this->makeSwitch(0, true);
    this->setState(true);
    this->run(0);
    ASSERT_TRUE(event->isActive());
    ASSERT_EQ(this->setCommand(event.get(), TypeParam::object(), 0, true), IfCmdBase::Success);
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(this->reports(), QStringLiteral("SFS"));
}

TYPED_TEST(SwitchEventTest, AHugeActivationTimeDoesNotWrapIntoAShortOne)
{
    // 3,000,000 s in milliseconds does not fit 32 bits.
    auto event = this->makeSwitch(3000000, true);
    this->setState(true);
    this->run(24LL * 3600 * 1000);
    EXPECT_EQ(this->reports(), QString());
    this->run(3000000LL * 1000);
    EXPECT_EQ(this->reports(), QStringLiteral("SF"));
    EXPECT_EQ(event->description(), TypeParam::title() + QStringLiteral(" is active for 3000000 sec."));
}

TYPED_TEST(SwitchEventTest, DestroyingAnArmedItemLeavesNothingBehind)
{
    auto event = this->makeSwitch(1, true);
    this->setState(true);
    this->m_scheduler.runPending();
    event.reset();
    this->setState(false);
    this->run(5000);
    EXPECT_EQ(this->reports(), QString());
}

// ---- what every device event shares

template <class E>
IfSchedulerEvent* createEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& id)
{
    return new E(app, task, settings, scheduler, id);
}

TEST_F(DeviceEventTest, EveryEventAnswersItsInterfacesIgnoresOtherCommandsAndNamesItsParameters)
{
    struct Case
    {
        const char* id;
        IfSchedulerEvent* (*make)(IfApp*, IfSchedulerTask*, IfSettings*, IfTaskScheduler*, const QString&);
        bool deviceOnly;
        QGuid get;
    };
    const Case cases[] = {
        { "SchedulerOutputEvent.001", &createEvent<QSchedulerOutputEvent>, false,
            IfSchedulerGetOutputEvent::IID },
        { "SchedulerInputEvent.001", &createEvent<QSchedulerInputEvent>, false,
            IfSchedulerGetInputEvent::IID },
        { "VideoMotionEvent.001", &createEvent<QSchedulerVideoMotionEvent>, false,
            IfSchedulerGetVideoMotionEvent::IID },
        { "VideoNoSignalEvent.001", &createEvent<QSchedulerVideoNoSignalEvent>, false,
            IfSchedulerGetVideoNoSignalEvent::IID },
        { "NoDeviceEvent.001", &createEvent<QSchedulerNoDeviceEvent>, true,
            IfSchedulerGetNoDeviceEvent::IID },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QIfPtr<FakeSettings> settings = itemSettings({});
        EventPtr<IfSchedulerEvent> event(c.make(&m_app, &m_task, settings.get(), &m_scheduler, c.id));
        EXPECT_EQ(event->id(), QString::fromLatin1(c.id));

        void* out = &out;
        EXPECT_TRUE(event->queryInterface(IfSchedulerEvent::IID, &out));
        EXPECT_EQ(out, static_cast<void*>(event.get()));
        EXPECT_TRUE(event->queryInterface(IfUnknownDeleteable::IID, &out));
        EXPECT_FALSE(event->queryInterface(IfSchedulerAction::IID, &out));
        EXPECT_EQ(out, nullptr);

        // A command of another item type is left alone, and no command at all is harmless.
        const auto other = command<IfSchedulerGetTimeEvent>();
        event->processCommand(other.get());
        EXPECT_EQ(other->state(), IfCmdBase::Ready);
        event->processCommand(nullptr);

        EXPECT_EQ(event->parameters(), eventParameterDescriptions(c.deviceOnly));

        // Without an engine, a task, settings or a scheduler the item is merely unconfigured.
        EventPtr<IfSchedulerEvent> bare(c.make(nullptr, nullptr, nullptr, nullptr, c.id));
        EXPECT_TRUE(bare->description().endsWith(QStringLiteral("(item not configured)")));
        EXPECT_FALSE(bare->isActive());
        IfMsgBase* get = nullptr;
        ASSERT_TRUE(m_io.create(c.get, &get));
        bare->processCommand(static_cast<IfCmdBase*>(get));
        EXPECT_EQ(static_cast<IfCmdBase*>(get)->state(), IfCmdBase::Success);
        get->release();
    }
}

// ---- video motion and no motion

EventPtr<QSchedulerVideoMotionEvent> makeMotion(DeviceEventTest* t, const char* id, int seconds, quint32 mask)
{
    return t->make<QSchedulerVideoMotionEvent>(QString::fromLatin1(id),
        { { QStringLiteral("activationTime"), seconds }, { QStringLiteral("videoId"), VideoName },
            { QStringLiteral("windowMask"), mask } });
}

TEST_F(DeviceEventTest, TheItemIdChoosesBetweenMotionAndNoMotion)
{
    struct Case
    {
        const char* id;
        bool noMotion;
    };
    const Case cases[] = {
        { "VideoMotionEvent.001", false }, { "VideoMotionCondition.002", false },
        { "VideoNoMotionEvent.003", true }, { "VideoNoMotionCondition.004", true },
        { "videonomotionevent.005", false }, // the test is case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_task.clear();
        m_video->presetMotion(0);
        auto event = makeMotion(this, c.id, 2, 0);
        EXPECT_EQ(event->description(),
            c.noMotion ? QStringLiteral("No motion for at least 2 sec detected on Yard.")
                       : QStringLiteral("Motion lasting more than 2 sec detected on Yard."));
        m_video->setMotion(c.noMotion ? 0 : 1);
        run(2000);
        EXPECT_EQ(reports(), QStringLiteral("SF"));
        const QEventParameters values = m_task.lastFired();
        EXPECT_EQ(values.value(QStringLiteral("SourceType")).toString(), QStringLiteral("video"));
        EXPECT_EQ(values.value(QStringLiteral("SourceName")).toString(), QStringLiteral("Yard"));
    }
}

TEST_F(DeviceEventTest, TheWindowMaskSelectsTheWatchedWindows)
{
    struct Case
    {
        quint32 mask;
        quint32 motion;
        bool seen;
    };
    const Case cases[] = {
        { 0, 1u << 0, true }, // 0 watches every window
        { 0, 1u << 31, true },
        { 1u << 2, (1u << 0) | (1u << 1), false },
        { 1u << 2, 1u << 2, true },
        { (1u << 2) | (1u << 5), 1u << 5, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask << " motion " << c.motion);
        m_task.clear();
        m_video->presetMotion(0);
        auto motion = makeMotion(this, "VideoMotionEvent.001", 1, c.mask);
        m_video->setMotion(c.motion);
        run(1000);
        EXPECT_EQ(motion->isActive(), c.seen);
        motion.reset();

        // The no-motion event checks the same mask, at subscription and in notifications.
        m_task.clear();
        m_video->presetMotion(c.motion);
        auto noMotion = makeMotion(this, "VideoNoMotionEvent.001", 1, c.mask);
        run(1000);
        EXPECT_EQ(noMotion->isActive(), !c.seen);
        m_video->presetMotion(0);
        auto armed = makeMotion(this, "VideoNoMotionEvent.002", 1, c.mask);
        m_video->setMotion(c.motion); // motion elsewhere does not disturb the pending delay
        run(1000);
        EXPECT_EQ(armed->isActive(), !c.seen);
    }
}

TEST_F(DeviceEventTest, MotionNotificationsDuringTheDelayDoNotRestartIt)
{
    auto event = makeMotion(this, "VideoMotionEvent.001", 5, 0);
    m_video->setMotion(1);
    run(3000);
    m_video->setMotion(3);
    run(2000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    // Nor does an active event arm again.
    m_video->setMotion(1);
    run(60000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    EXPECT_TRUE(event->isActive());
}

TEST_F(DeviceEventTest, MotionEventsEndAtOnceAndCancelWhenTheMatchGoes)
{
    struct Case
    {
        const char* id;
        quint32 matching;
        quint32 ending;
    };
    const Case cases[] = { { "VideoMotionEvent.001", 4, 0 }, { "VideoNoMotionEvent.001", 0, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_task.clear();
        m_video->presetMotion(c.ending);
        auto event = makeMotion(this, c.id, 2, 0);
        m_video->setMotion(c.matching);
        run(1000);
        m_video->setMotion(c.ending); // cancels the pending delay
        run(5000);
        EXPECT_EQ(reports(), QString());

        m_video->setMotion(c.matching);
        run(2000);
        ASSERT_EQ(reports(), QStringLiteral("SF"));
        m_video->setMotion(c.ending);
        m_scheduler.runPending();
        EXPECT_FALSE(event->isActive());
        EXPECT_EQ(reports(), QStringLiteral("SFS"));
    }
}

// A Set its file cannot take (a full disk) would be otherwise at the next start: each device event
// refuses it with why, its settings, what it watches and what it says as they were.
TEST_F(DeviceEventTest, ASetTheFileCannotTakeIsRefusedAndTheEventStaysAsItWas)
{
    const auto sent = [](IfSchedulerEvent* event, auto cmd) {
        event->processCommand(cmd.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    const auto held = [](IfSchedulerEvent* event) { return EventPtr<IfSchedulerEvent>(event); };
    struct Case
    {
        const char* what;
        std::function<EventPtr<IfSchedulerEvent>()> make;
        std::function<QIfPtr<IfCmdBase>(IfSchedulerEvent*)> set;
    };
    const Case cases[] = {
        { "an input",
            [&] {
                return held(make<QSchedulerInputEvent>("InputEvent.001",
                    { { "activationTime", 2 }, { "inputId", InputName }, { "alarmCondition", true } })
                                .release());
            },
            [&](IfSchedulerEvent* e) {
                auto cmd = command<IfSchedulerSetInputEvent>();
                cmd->req().input = InputName;
                cmd->req().activationTime = 7;
                cmd->req().activated = false;
                return sent(e, cmd);
            } },
        { "an output",
            [&] {
                return held(make<QSchedulerOutputEvent>("OutputEvent.001",
                    { { "activationTime", 2 }, { "outputId", OutputName }, { "activationCondition", true } })
                                .release());
            },
            [&](IfSchedulerEvent* e) {
                auto cmd = command<IfSchedulerSetOutputEvent>();
                cmd->req().output = OutputName;
                cmd->req().activationTime = 7;
                cmd->req().activated = false;
                return sent(e, cmd);
            } },
        { "motion",
            [&] {
                return held(make<QSchedulerVideoMotionEvent>("VideoMotionEvent.001",
                    { { "activationTime", 2 }, { "videoId", VideoName }, { "windowMask", 1u } })
                                .release());
            },
            [&](IfSchedulerEvent* e) {
                auto cmd = command<IfSchedulerSetVideoMotionEvent>();
                cmd->req().video = VideoName;
                cmd->req().activationTime = 7;
                cmd->req().windowMask = 4;
                return sent(e, cmd);
            } },
        { "no signal",
            [&] {
                return held(make<QSchedulerVideoNoSignalEvent>(
                    "VideoNoSignalEvent.001", { { "activationTime", 2 }, { "videoId", VideoName } })
                                .release());
            },
            [&](IfSchedulerEvent* e) {
                auto cmd = command<IfSchedulerSetVideoNoSignalEvent>();
                cmd->req().video = VideoName;
                cmd->req().activationTime = 7;
                return sent(e, cmd);
            } },
        { "no connection",
            [&] {
                return held(make<QSchedulerNoDeviceEvent>(
                    "NoDeviceEvent.001", { { "activationTime", 2 }, { "deviceId", ServerId } })
                                .release());
            },
            [&](IfSchedulerEvent* e) {
                auto cmd = command<IfSchedulerSetNoDeviceEvent>();
                cmd->req().device = ServerId;
                cmd->req().activationTime = 7;
                return sent(e, cmd);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EventPtr<IfSchedulerEvent> event = c.make();
        run(0);
        const QVariantHash before = m_settings->values();
        const QString described = event->description();
        const int timers = m_scheduler.timedCount();
        m_settings->store()->unwritable = true;
        const QIfPtr<IfCmdBase> cmd = c.set(event.get());
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
        EXPECT_EQ(m_settings->values(), before);
        EXPECT_EQ(event->description(), described);
        EXPECT_EQ(m_scheduler.timedCount(), timers);
    }
}

TEST_F(DeviceEventTest, MotionSetAndGet)
{
    auto event = makeMotion(this, "VideoNoMotionEvent.001", 1, 0);
    m_video->presetMotion(0);
    const auto set = command<IfSchedulerSetVideoMotionEvent>();
    set->req().video = VideoName;
    set->req().activationTime = 4;
    set->req().windowMask = qint32(0x80000004u);
    event->processCommand(set.get());
    ASSERT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(m_settings->value(QStringLiteral("activationTime")).toInt(), 4);
    EXPECT_EQ(m_settings->value(QStringLiteral("videoId")).toString(), VideoName);
    EXPECT_EQ(m_settings->value(QStringLiteral("windowMask")).toUInt(), 0x80000004u);
    // The subscription ran with the new values: no motion now, armed for 4 s.
    run(3999);
    EXPECT_EQ(reports(), QString());
    run(1);
    EXPECT_EQ(reports(), QStringLiteral("SF"));

    const auto get = command<IfSchedulerGetVideoMotionEvent>();
    event->processCommand(get.get());
    ASSERT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().video, VideoName);
    EXPECT_EQ(get->res().activationTime, 4);
    EXPECT_EQ(quint32(get->res().windowMask), 0x80000004u);
    EXPECT_EQ(listing(get->res().channels), QStringLiteral("item: tree device= options=3 type=video"));

    // A missing channel: status 2, unbound, the task told that the active event ended.
    const auto missing = command<IfSchedulerSetVideoMotionEvent>();
    missing->req().video = QStringLiteral("video..live..0..hux..404x");
    event->processCommand(missing.get());
    EXPECT_EQ(missing->state(), IfCmdBase::Failed);
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
    EXPECT_EQ(event->description(), QStringLiteral("No motion (item not configured)"));
    EXPECT_EQ(m_settings->value(QStringLiteral("windowMask")).toUInt(), 0x80000004u);
    m_video->setMotion(0);
    run(60000);
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
}

// ---- no signal

EventPtr<QSchedulerVideoNoSignalEvent> makeNoSignal(DeviceEventTest* t, int seconds)
{
    return t->make<QSchedulerVideoNoSignalEvent>(QStringLiteral("VideoNoSignalEvent.001"),
        { { QStringLiteral("activationTime"), seconds }, { QStringLiteral("videoId"), VideoName } });
}

TEST_F(DeviceEventTest, NoSignalArmsAtConstructionAndEndsWhenTheSignalReturns)
{
    m_video->presetSignal(false);
    auto event = makeNoSignal(this, 3);
    EXPECT_EQ(event->description(), QStringLiteral("No signal for at least 3 sec on Yard."));
    run(3000);
    ASSERT_EQ(reports(), QStringLiteral("SF"));
    EXPECT_EQ(m_task.lastFired().value(QStringLiteral("SourceNumber")).toInt(), 3);
    m_video->setSignal(false); // while active: nothing
    run(60000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
    m_video->setSignal(true);
    m_scheduler.runPending();
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
}

TEST_F(DeviceEventTest, NoSignalNotificationsRestartTheDelayAndTheSignalCancelsIt)
{
    auto event = makeNoSignal(this, 5);
    run(60000); // a channel with a signal does not arm
    for (int i = 0; i < 10; ++i) {
        m_video->setSignal(false);
        run(4000);
    }
    EXPECT_EQ(reports(), QString());
    m_video->setSignal(true);
    run(60000);
    EXPECT_EQ(reports(), QString());
    m_video->setSignal(false);
    run(5000);
    EXPECT_EQ(reports(), QStringLiteral("SF"));
}

TEST_F(DeviceEventTest, NoSignalSetAndGet)
{
    auto event = makeNoSignal(this, 1);
    m_video->presetSignal(false);
    const auto set = command<IfSchedulerSetVideoNoSignalEvent>();
    set->req().video = VideoName;
    set->req().activationTime = 2;
    event->processCommand(set.get());
    ASSERT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(m_settings->value(QStringLiteral("activationTime")).toInt(), 2);
    run(2000);
    ASSERT_EQ(reports(), QStringLiteral("SF"));

    const auto get = command<IfSchedulerGetVideoNoSignalEvent>();
    event->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().video, VideoName);
    EXPECT_EQ(get->res().activationTime, 2);
    EXPECT_EQ(listing(get->res().channels), QStringLiteral("item: tree device= options=3 type=video"));

    // A failed Set leaves no active event behind that nothing could end any more.
    const auto missing = command<IfSchedulerSetVideoNoSignalEvent>();
    missing->req().video = QStringLiteral("nothing");
    event->processCommand(missing.get());
    EXPECT_EQ(missing->state(), IfCmdBase::Failed);
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
    EXPECT_EQ(event->description(), QStringLiteral("No signal (item not configured)"));
}

// ---- no device

EventPtr<QSchedulerNoDeviceEvent> makeNoDevice(
    DeviceEventTest* t, int seconds, const QString& device = ServerId)
{
    return t->make<QSchedulerNoDeviceEvent>(QStringLiteral("NoDeviceEvent.001"),
        { { QStringLiteral("activationTime"), seconds }, { QStringLiteral("deviceId"), device } });
}

TEST_F(DeviceEventTest, ADeviceAwayAtConstructionArmsAtOnce)
{
    struct Case
    {
        int seconds;
        qint64 connectAfter; // -1: stays away
        QString expected;
    };
    const Case cases[] = {
        { 10, -1, QStringLiteral("SF") }, { 10, 9000, QString() },
        { 0, -1, QStringLiteral("SF") }, // the next turn after construction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, connect after " << c.connectAfter);
        m_task.clear();
        m_server->presetConnected(false);
        auto event = makeNoDevice(this, c.seconds);
        if (c.connectAfter >= 0) {
            run(c.connectAfter);
            m_server->setConnected(true);
        }
        run(c.seconds * 1000);
        EXPECT_EQ(reports(), c.expected);
    }
}

TEST_F(DeviceEventTest, TheDeviceConnectingEndsTheEventAtOnce)
{
    m_server->presetConnected(true);
    auto event = makeNoDevice(this, 2);
    run(60000);
    EXPECT_EQ(reports(), QString());
    // Every notification while it stays away restarts the delay.
    m_server->setConnected(false);
    run(1500);
    m_server->setConnected(false);
    run(1500);
    EXPECT_EQ(reports(), QString());
    run(500);
    ASSERT_EQ(reports(), QStringLiteral("SF"));
    const QEventParameters values = m_task.lastFired();
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(values.value(QStringLiteral("DeviceId")).toString(), ServerId);
    m_server->setConnected(true);
    m_scheduler.runPending();
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
}

TEST_F(DeviceEventTest, NoDeviceSetReevaluatesAtOnceAndAMissingObjectIsInvalid)
{
    m_server->presetConnected(false);
    auto event = makeNoDevice(this, 100);
    const auto set = command<IfSchedulerSetNoDeviceEvent>();
    set->req().device = ServerId;
    set->req().activationTime = 0;
    event->processCommand(set.get());
    ASSERT_EQ(set->state(), IfCmdBase::Success);
    EXPECT_EQ(m_settings->value(QStringLiteral("activationTime")).toInt(), 0);
    EXPECT_EQ(m_settings->value(QStringLiteral("deviceId")).toString(), ServerId);
    run(0);
    EXPECT_EQ(reports(), QStringLiteral("SF"));

    const auto missing = command<IfSchedulerSetNoDeviceEvent>();
    missing->req().device = QStringLiteral("nowhere");
    missing->req().activationTime = 5;
    event->processCommand(missing.get());
    EXPECT_EQ(missing->state(), IfCmdBase::InvalidArgument);
    EXPECT_FALSE(event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("SFS"));
    EXPECT_EQ(event->description(), QStringLiteral("No connection (item not configured)"));
    EXPECT_EQ(m_settings->value(QStringLiteral("deviceId")).toString(), ServerId);

    const auto get = command<IfSchedulerGetNoDeviceEvent>();
    event->processCommand(get.get());
    EXPECT_EQ(get->state(), IfCmdBase::Success);
    EXPECT_EQ(get->res().device, ServerId);
    EXPECT_EQ(get->res().activationTime, 0);
}

TEST_F(DeviceEventTest, NoDeviceOffersOnlyRecordingServersAndNamesTheDeviceWithoutRegisteringIt)
{
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("kols.1"), &device));
    device->release();
    m_devices.find(QStringLiteral("kols.1"))->setName(QStringLiteral("Main server"));
    m_objects.add(QStringLiteral("kols.1"), m_server.get());
    m_server->presetConnected(true);

    auto named = makeNoDevice(this, 30, QStringLiteral("kols.1"));
    EXPECT_EQ(named->description(), QStringLiteral("Main server has not been connected for 30 sec."));
    const auto get = command<IfSchedulerGetNoDeviceEvent>();
    named->processCommand(get.get());
    EXPECT_EQ(listing(get->res().devices), QStringLiteral("item: device object=kols.1"));

    // The object exists (by the registry's fallback) but the device record does not.
    m_objects.add(QStringLiteral("kols"), m_server.get());
    auto unnamed = makeNoDevice(this, 30, QStringLiteral("kols.2"));
    EXPECT_EQ(unnamed->description(), QStringLiteral("kols.2 has not been connected for 30 sec."));
    EXPECT_FALSE(m_devices.contains(QStringLiteral("kols.2")));
}

} // namespace
