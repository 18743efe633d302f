#include "qvcaschedulerevent.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeioprovider.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "schedulersetrefusals.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "scheduler/items/qschedulerclock.h"
#include "scheduler/items/qscheduleractionsupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>

namespace {

const QString kVca = QStringLiteral("object.vca..cam");
const QString kCounters = QStringLiteral("object.vca.counters..cam");
constexpr qint64 kEpoch = 1700000000000;

template <class T> struct Destroy
{
    void operator()(T* item) const
    {
        if (item)
            item->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy<T>>;

// A camera "cam" with both analytics objects, a second one "gate" with counters only, providers for
// the counters objects, and the scheduler clock on the test's fake clock.
class VcaItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        addDevice(QStringLiteral("cam"),
            QStringLiteral("<device name='Cam'><config><item object='object.vca'/><item "
                           "object='object.vca.counters'/></config></device>"));
        addDevice(QStringLiteral("gate"),
            QStringLiteral("<device name='Gate'><config><item object='object.vca.counters'/></config></device>"));
        addDevice(QStringLiteral("plain"), QStringLiteral("<device name='Plain'/>"));
        ASSERT_TRUE(m_counters.bind(&m_objects, kCounters));
        ASSERT_TRUE(m_gateCounters.bind(&m_objects, QStringLiteral("object.vca.counters..gate")));
        ASSERT_TRUE(m_vcaProvider.bind(&m_objects, kVca));
        m_previousClock = QSchedulerClock::setSource(
            [this]() { return QDateTime::fromMSecsSinceEpoch(kEpoch + m_main.now(), Qt::UTC); });
    }
    void TearDown() override
    {
        m_event.reset();
        m_counterEvent.reset();
        m_action.reset();
        m_main.runPending();
        QSchedulerClock::setSource(m_previousClock);
    }
    void addDevice(const QString& id, const QString& schema)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setOnline(true);
    }
    IfSettings* group(const QVariantHash& values)
    {
        m_settings = QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("item")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        return m_settings.get();
    }
    template <class I> QIfPtr<I> create()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    void post(const QVcaEvent& event)
    {
        const QIfPtr<IfVcaEventNotify> msg = create<IfVcaEventNotify>();
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        ASSERT_TRUE(m_objects.object(kVca, &proxy));
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
    }
    static QVcaEvent vca(const QString& type, int source, qint64 time1, qint64 time2,
        const QString& rule = QStringLiteral("Fence"))
    {
        QVcaEvent e;
        e.type = type;
        e.source = source;
        e.time1 = time1;
        e.time2 = time2;
        e.ruleName = rule;
        e.zoneName = QStringLiteral("North");
        e.className = QStringLiteral("person");
        return e;
    }
    static QVcaEvent counter(const QString& name, int value)
    {
        QVcaEvent e;
        e.type = QStringLiteral("counter-reset");
        e.ruleName = name;
        e.speed = value;
        e.source = 1;
        return e;
    }
    QString reports() const
    {
        QString text;
        for (const FakeSchedulerTask::Report& r : m_task.reports())
            text += r.kind == FakeSchedulerTask::Fired ? QLatin1Char('F') : QLatin1Char('S');
        return text;
    }
    void makeEvent(const QVariantHash& values)
    {
        m_event.reset(new QVcaSchedulerEvent(&m_app, &m_task, group(values), &m_main, "VcaSchedulerEvent.1"));
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QFakeThreadQueue m_providerQueue;
    FakeIoProvider m_counters { &m_providerQueue, QStringLiteral("cam") };
    FakeIoProvider m_gateCounters { &m_providerQueue, QStringLiteral("gate") };
    FakeIoProvider m_vcaProvider { &m_providerQueue, QStringLiteral("cam") };
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    QSchedulerClock::Source m_previousClock;
    std::unique_ptr<QVcaSchedulerEvent> m_event;
    Owned<QVcaCounterSchedulerEvent> m_counterEvent;
    Owned<QVcaCounterSchedulerAction> m_action;
};

// ---- analytics event

TEST_F(VcaItemsTest, StartsFireAndKeepTheEventActiveUntilItsEnd)
{
    makeEvent({ { "deviceId", "cam" } });
    EXPECT_EQ(m_event->description(), QStringLiteral("New VCA event received"));
    post(vca("intrusion", 2, 100, 0));
    EXPECT_EQ(reports(), QStringLiteral("FS"));
    EXPECT_TRUE(m_event->isActive());
    EXPECT_EQ(m_event->activeEvents().keys(), QStringList { "intrusion@2" });
    const QEventParameters p = m_task.lastFired();
    EXPECT_EQ(p.value("VcaRule").toString(), QStringLiteral("Fence"));
    EXPECT_EQ(p.value("VcaZone").toString(), QStringLiteral("North"));
    EXPECT_EQ(p.value("VcaClass").toString(), QStringLiteral("person"));
    EXPECT_EQ(p.value("VcaType").toString(), QStringLiteral("intrusion"));
    EXPECT_EQ(p.value("VcaEventTime").toLongLong(), 100);
    EXPECT_EQ(p.value("SourceType").toString(), QStringLiteral("video"));
    EXPECT_EQ(p.value("SourceNumber").toInt(), 2);
    EXPECT_FALSE(p.contains("VcaEventId"));
    EXPECT_TRUE(m_event->parameters().contains("VcaEventId"));
    EXPECT_FALSE(m_event->parameters().contains("VcaEventTime"));
    // Another start of the same key fires again and moves the deadline, without a state change.
    m_main.advance(500);
    post(vca("intrusion", 2, 600, 0));
    EXPECT_EQ(reports(), QStringLiteral("FSF"));
    EXPECT_EQ(m_event->activeEvents().value("intrusion@2"), kEpoch + 500 + 60000);
    // A start with its end already known fires and leaves the set as it is.
    post(vca("loitering", 2, 700, 800));
    EXPECT_EQ(reports(), QStringLiteral("FSFF"));
    EXPECT_EQ(m_event->activeEvents().size(), 1);
    // An end without a start removes the key: the item turns inactive.
    post(vca("intrusion", 2, 0, 900));
    EXPECT_EQ(reports(), QStringLiteral("FSFFS"));
    EXPECT_FALSE(m_event->isActive());
    // Neither start nor end: nothing.
    post(vca("intrusion", 2, 0, 0));
    EXPECT_EQ(reports(), QStringLiteral("FSFFS"));
}

TEST_F(VcaItemsTest, AnEventWithoutEndExpiresAtItsDeadlinePlusOneSecond)
{
    makeEvent({ { "deviceId", "cam" }, { "maxDuration", 5000 } });
    post(vca("intrusion", 0, 1, 0));
    m_main.advance(1); // the first check, 1 ms after becoming active, finds nothing run out
    EXPECT_TRUE(m_event->isActive());
    m_main.advance(5000 + 1000 - 2);
    EXPECT_TRUE(m_event->isActive());
    m_main.advance(1);
    EXPECT_FALSE(m_event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("FSS"));

    // maxDuration 0: dropped at the first check.
    m_task.clear();
    makeEvent({ { "deviceId", "cam" }, { "maxDuration", 0 } });
    post(vca("intrusion", 0, 1, 0));
    EXPECT_TRUE(m_event->isActive());
    m_main.advance(1);
    EXPECT_FALSE(m_event->isActive());

    // A maxDuration near the top of the range means for ever: no wrap into the past.
    makeEvent({ { "deviceId", "cam" }, { "maxDuration", std::numeric_limits<qint64>::max() - 10 } });
    post(vca("intrusion", 0, 1, 0));
    m_main.advance(100000);
    EXPECT_TRUE(m_event->isActive());
    EXPECT_EQ(m_event->activeEvents().value("intrusion@0"), std::numeric_limits<qint64>::max());
}

TEST_F(VcaItemsTest, FiltersAreExactAndCaseSensitive)
{
    struct Case
    {
        const char* what;
        QVariantHash settings;
        QVcaEvent event;
        bool fires;
    };
    const QList<Case> cases {
        { "all", {}, vca("a", 5, 1, 1), true },
        { "source 0 on 0", { { "source", 0 } }, vca("a", 0, 1, 1), true },
        { "source 0 on 1", { { "source", 0 } }, vca("a", 1, 1, 1), false },
        { "type", { { "type", "a" } }, vca("b", 1, 1, 1), false },
        { "rule", { { "rule", "Fence" } }, vca("a", 1, 1, 1), true },
        { "rule case", { { "rule", "fence" } }, vca("a", 1, 1, 1), false },
        { "zone", { { "zone", "South" } }, vca("a", 1, 1, 1), false },
        { "class", { { "class", "person" } }, vca("a", 1, 1, 1), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantHash settings = c.settings;
        settings.insert("deviceId", "cam");
        makeEvent(settings);
        m_task.clear();
        post(c.event);
        EXPECT_EQ(m_task.firedCount(), c.fires ? 1 : 0);
    }
}

TEST_F(VcaItemsTest, SetClearsTheActiveSetAndGetDescribesADevice)
{
    makeEvent({ { "deviceId", "cam" } });
    post(vca("intrusion", 2, 100, 0));
    ASSERT_TRUE(m_event->isActive());
    const QIfPtr<IfVcaSetSchedulerEvent> set = create<IfVcaSetSchedulerEvent>();
    set->req().deviceId = QStringLiteral("cam");
    set->req().source = -1;
    set->req().maxDuration = 60000;
    m_event->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_FALSE(m_event->isActive());
    EXPECT_EQ(reports(), QStringLiteral("FSS"));
    EXPECT_EQ(m_settings->value("maxDuration").toLongLong(), 60000);
    EXPECT_EQ(m_settings->value("source").toLongLong(), -1);

    m_vcaProvider.setReply([](IfMsgBase* m) {
        const QIfPtr<IfVcaGetInfo> info = schedulerCommandAs<IfVcaGetInfo>(static_cast<IfCmdBase*>(m));
        ASSERT_TRUE(info);
        QVcaIdName type;
        type.id = QStringLiteral("intrusion");
        type.name = QStringLiteral("Intrusion");
        info->res().types << type;
        info->setResult(true);
    });
    const QIfPtr<IfVcaGetSchedulerEvent> get = create<IfVcaGetSchedulerEvent>();
    get->req().deviceToDescribe = QStringLiteral("cam");
    m_event->processCommand(get.get());
    ASSERT_TRUE(m_providerQueue.waitIdle());
    m_main.runPending();
    ASSERT_TRUE(get->isSuccess());
    ASSERT_EQ(get->res().types.size(), 1);
    EXPECT_EQ(get->res().types[0].name, QStringLiteral("Intrusion"));
    ASSERT_EQ(get->res().devices.size(), 1);
    EXPECT_EQ(get->res().devices[0].id, QStringLiteral("cam"));

    const QIfPtr<IfVcaGetSchedulerEvent> plain = create<IfVcaGetSchedulerEvent>();
    m_event->processCommand(plain.get());
    EXPECT_TRUE(plain->isSuccess());
    EXPECT_TRUE(plain->res().types.isEmpty());

    makeEvent({});
    EXPECT_EQ(m_event->description(), QStringLiteral("VCA (item not configured)"));
}

TEST_F(VcaItemsTest, ASetTheFileCannotTakeIsRefusedAndTheEventStaysAsItWas)
{
    expectSetsRefused({
        { "the analytics event",
            [&] {
                m_task.clear();
                makeEvent({ { "deviceId", "cam" } });
                post(vca("intrusion", 2, 100, 0));
            },
            [&] {
                const QIfPtr<IfVcaSetSchedulerEvent> set = create<IfVcaSetSchedulerEvent>();
                set->req().deviceId = QStringLiteral("cam");
                set->req().type = QStringLiteral("loitering");
                set->req().source = 3;
                m_event->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            // The active event stays: the Set did not clear it.
            [&] { return m_event->description() + QString::number(m_event->isActive()) + reports(); } },
        { "the counter event",
            [&] {
                m_task.clear();
                m_counterEvent.reset(new QVcaCounterSchedulerEvent(&m_app, &m_task,
                    group({ { "deviceId", "cam" }, { "counterName", "Entries" }, { "triggerValue", 10 },
                        { "triggerOp", 1 } }),
                    &m_main, "VcaCounterSchedulerEvent.1"));
            },
            [&] {
                const QIfPtr<IfVcaSetSchedulerCounter> set = create<IfVcaSetSchedulerCounter>();
                set->req().deviceId = QStringLiteral("cam");
                set->req().counterName = QStringLiteral("Exits");
                set->req().triggerValue = 20;
                set->req().triggerOp = 2;
                m_counterEvent->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] {
                m_task.clear();
                post(counter(QStringLiteral("Entries"), 11));
                return m_counterEvent->description() + reports();
            } },
        { "the counter action",
            [&] {
                m_action.reset(new QVcaCounterSchedulerAction(&m_app, &m_task,
                    group({ { "deviceId", "cam" }, { "counterName", "Entries" }, { "action", 1 } }), &m_main,
                    "VcaCounterSchedulerAction.1"));
            },
            [&] {
                const QIfPtr<IfVcaSetSchedulerCounterAction> set = create<IfVcaSetSchedulerCounterAction>();
                set->req().deviceId = QStringLiteral("gate");
                set->req().counterName = QStringLiteral("Exits");
                set->req().action = -1;
                m_action->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] {
                // Still sent to the device it had.
                m_counters.clear();
                m_gateCounters.clear();
                m_action->execute(nullptr, {}, false);
                EXPECT_TRUE(m_providerQueue.waitIdle());
                return m_action->description() + QString::number(m_counters.received().size())
                    + QString::number(m_gateCounters.received().size());
            } },
        },
        [&] { return m_settings.get(); });
}

// ---- counters

TEST_F(VcaItemsTest, CounterEventTestsTheValueAgainstTheTrigger)
{
    struct Case
    {
        int op;
        int value;
        bool fires;
        QString description;
    };
    const QList<Case> cases {
        { 1, 11, true, "Counter: \"Entries\" value exceeds 10" },
        { 1, 10, false, "Counter: \"Entries\" value exceeds 10" },
        { 2, 9, true, "Counter: \"Entries\" value is below 10" },
        { 2, 10, false, "Counter: \"Entries\" value is below 10" },
        { 3, 10, true, "Counter: \"Entries\" value equals 10" },
        { 3, 11, false, "Counter: \"Entries\" value equals 10" },
        { 0, 10, false, "VCA counter (item not configured)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("op %1 value %2").arg(c.op).arg(c.value).toStdString());
        m_counterEvent.reset(new QVcaCounterSchedulerEvent(&m_app, &m_task,
            group({ { "deviceId", "cam" }, { "counterName", "Entries" }, { "triggerValue", 10 },
                { "triggerOp", c.op } }),
            &m_main, "VcaCounterSchedulerEvent.1"));
        EXPECT_EQ(m_counterEvent->description(), c.description);
        m_task.clear();
        post(counter(QStringLiteral("Entries"), c.value));
        EXPECT_EQ(m_task.firedCount(), c.fires ? 1 : 0);
    }
    m_counterEvent.reset(new QVcaCounterSchedulerEvent(&m_app, &m_task,
        group({ { "deviceId", "cam" }, { "counterName", "Entries" }, { "triggerValue", 0 }, { "triggerOp", 1 } }),
        &m_main, "VcaCounterSchedulerEvent.1"));
    m_task.clear();
    for (int i = 0; i < 3; ++i)
        post(counter(QStringLiteral("Entries"), 5));
    post(counter(QStringLiteral("entries"), 5));
    QVcaEvent other = counter(QStringLiteral("Entries"), 5);
    other.type = QStringLiteral("intrusion");
    post(other);
    EXPECT_EQ(m_task.firedCount(), 3);
    EXPECT_EQ(m_task.lastFired().value("VcaCounterValue").toInt(), 5);
    EXPECT_EQ(m_task.lastFired().value("VcaCounterName").toString(), QStringLiteral("Entries"));
    EXPECT_FALSE(m_counterEvent->isActive());
}

TEST_F(VcaItemsTest, CounterActionSendsItsChangeAndNothingWhenUnconfigured)
{
    struct Case
    {
        QVariantHash settings;
        bool sends;
        QString description;
    };
    const QList<Case> cases {
        { { { "action", 1 } }, true, "Increment counter: \"Entries\"" },
        { { { "action", -1 } }, true, "Decrement counter: \"Entries\"" },
        { { { "action", 2147483647 } }, true, "Reset counter: \"Entries\"" },
        { { { "action", 2 } }, true, "Change VCA counter (item not configured)" },
        { { { "action", 0 } }, false, "Change VCA counter (item not configured)" },
        { { { "action", 1 }, { "counterName", "" } }, false, "Change VCA counter (item not configured)" },
    };
    for (const Case& c : cases) {
        QVariantHash settings { { "deviceId", "cam" }, { "counterName", "Entries" } };
        for (auto it = c.settings.cbegin(); it != c.settings.cend(); ++it)
            settings.insert(it.key(), it.value());
        m_action.reset(
            new QVcaCounterSchedulerAction(&m_app, &m_task, group(settings), &m_main, "VcaCounterSchedulerAction.1"));
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(m_action->description(), c.description);
        m_counters.clear();
        m_action->execute(nullptr, {}, false);
        ASSERT_TRUE(m_providerQueue.waitIdle());
        const QList<QIfPtr<IfVcaChangeCounter>> sent = m_counters.receivedOf<IfVcaChangeCounter>();
        ASSERT_EQ(sent.size(), c.sends ? 1 : 0);
        if (c.sends) {
            EXPECT_EQ(sent[0]->req().name, settings.value("counterName").toString());
            EXPECT_EQ(sent[0]->req().action, settings.value("action").toInt());
        }
    }
}

TEST_F(VcaItemsTest, CounterGetListsTheCountersOfTheDescribedDevice)
{
    const auto answer = [](const QStringList& names) {
        return [names](IfMsgBase* m) {
            const QIfPtr<IfVcaGetCounterConfig> cfg
                = schedulerCommandAs<IfVcaGetCounterConfig>(static_cast<IfCmdBase*>(m));
            ASSERT_TRUE(cfg);
            for (const QString& name : names) {
                QVcaCounterConfig config;
                config.name = name;
                cfg->res().config << config;
            }
            cfg->setResult(true);
        };
    };
    m_counters.setReply(answer({ "Entries", "Exits" }));
    m_gateCounters.setReply(answer({ "Cars" }));
    m_counterEvent.reset(new QVcaCounterSchedulerEvent(&m_app, &m_task,
        group({ { "deviceId", "cam" }, { "counterName", "Entries" }, { "triggerValue", 4 }, { "triggerOp", 3 } }),
        &m_main, "VcaCounterSchedulerEvent.1"));
    for (const auto& c : QList<QPair<QString, QStringList>> { { "", { "Entries", "Exits" } }, { "gate", { "Cars" } } }) {
        const QIfPtr<IfVcaGetSchedulerCounter> get = create<IfVcaGetSchedulerCounter>();
        get->req().deviceToDescribe = c.first;
        m_counterEvent->processCommand(get.get());
        ASSERT_TRUE(m_providerQueue.waitIdle());
        m_main.runPending();
        ASSERT_TRUE(get->isSuccess());
        EXPECT_EQ(get->res().counters, c.second);
        EXPECT_EQ(get->res().deviceId, QStringLiteral("cam"));
        EXPECT_EQ(get->res().counterName, QStringLiteral("Entries"));
        EXPECT_EQ(get->res().triggerValue, 4);
        EXPECT_EQ(get->res().triggerOp, 3);
        QStringList devices;
        for (const QVcaIdName& d : get->res().devices)
            devices << d.id;
        devices.sort();
        EXPECT_EQ(devices, (QStringList { "cam", "gate" }));
    }
    m_action.reset(new QVcaCounterSchedulerAction(&m_app, &m_task,
        group({ { "deviceId", "gate" }, { "counterName", "Cars" }, { "action", 1 } }), &m_main,
        "VcaCounterSchedulerAction.1"));
    const QIfPtr<IfVcaGetSchedulerCounterAction> get = create<IfVcaGetSchedulerCounterAction>();
    m_action->processCommand(get.get());
    ASSERT_TRUE(m_providerQueue.waitIdle());
    m_main.runPending();
    ASSERT_TRUE(get->isSuccess());
    EXPECT_EQ(get->res().counters, QStringList { "Cars" });
    EXPECT_EQ(get->res().action, 1);
}

} // namespace

namespace {

// Without the device's counters object the action reports its failed look-up and sends nothing.
TEST(VcaCounterActionAlone, MissingCountersObjectIsReported)
{
    FakeApp app;
    QCoreObjectManager objects; // no factory: no object resolves
    QIoManager io;
    registerMessageFamilies(&io);
    io.init(&app);
    app.setObjects(&objects);
    app.setIoManager(&io);
    QFakeClockScheduler main;
    FakeSchedulerTask task;
    const QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("item")));
    settings->setValue("deviceId", "cam");
    settings->setValue("counterName", "Entries");
    settings->setValue("action", 1);
    QAssertCapture asserts;
    QVcaCounterSchedulerAction* action
        = new QVcaCounterSchedulerAction(&app, &task, settings.get(), &main, "VcaCounterSchedulerAction.1");
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_app->objects()->object(info.name(), &m_proxy))")));
    action->execute(nullptr, {}, false); // nothing to send to, and no crash
    EXPECT_EQ(action->description(), QStringLiteral("Increment counter: \"Entries\""));
    action->destroy();
}

} // namespace
