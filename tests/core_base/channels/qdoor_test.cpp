#include "channels/qdoor.h"

#include "assertcapture.h"
#include "door/qdoormessages.h"
#include "fakedevicesettings.h"
#include "general/qchannelstatemessages.h"
#include "iochanneltesting.h"
#include "devices/qconfigiteminfo.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace iotest;

namespace {

const QString kDoor = QStringLiteral("door..live..0..hux..3");

// A snapshot as "m<mode> a<alarm> p<physical> l<last access> [<actions, sorted>] '<layout>'" with its
// filter; other messages by name.
QString describeDoor(IfUnknownObject* sender, int)
{
    IfDoorChangedNotify* snapshot = nullptr;
    if (!sender || !sender->queryInterface(IfDoorChangedNotify::IID, reinterpret_cast<void**>(&snapshot)))
        return describeMessage(sender);
    const QIfPtr<IfDoorChangedNotify> held = QIfPtr<IfDoorChangedNotify>::adopt(snapshot);
    const QDoorChangedData& d = snapshot->data();
    QList<qint32> actions = d.supportedActions;
    std::sort(actions.begin(), actions.end());
    QStringList actionTexts;
    for (const qint32 action : actions)
        actionTexts << QString::number(action);
    QString text = QStringLiteral("m%1 a%2 p%3 l%4 [%5] '%6'")
                       .arg(d.mode)
                       .arg(d.alarmState)
                       .arg(d.physicalState)
                       .arg(d.lastAccessState)
                       .arg(actionTexts.join(','), d.layout);
    if (!d.name.isEmpty())
        text += QStringLiteral(" name=") + d.name;
    const QString filter = filterOf(snapshot);
    if (filter != QStringLiteral("hux/door/3"))
        text += QStringLiteral(" filter=") + filter;
    return text;
}

class DoorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QDoor>("door");
        door = bench.object<QDoor, IfDoor>(kDoor);
        ASSERT_TRUE(door);
    }
    void watch(EventSequence& events, QDoor* target)
    {
        events.watch(target->messageNotify(), QString(), describeDoor);
        events.watch(target->modeNotify(), QStringLiteral("mode"));
        events.watch(target->alarmStateNotify(), QStringLiteral("alarm"));
        events.watch(target->physicalStateNotify(), QStringLiteral("physical"));
        events.watch(target->supportedActionsNotify(), QStringLiteral("actions"));
        events.watch(target->lastAccessStateNotify(), QStringLiteral("access"));
    }

    Bench bench;
    QIfPtr<QDoor> door;
};

// One thing the provider, the clock or a consumer does; the clock always moves on the test thread
// ("mainThread"), the rest on the road's thread.
struct Step
{
    enum Kind { Provider, Clock } kind;
    std::function<void(QDoor&, Bench&, EventSequence&)> act;
};

Step provider(std::function<void(QDoor&)> fn)
{
    return { Step::Provider, [fn](QDoor& door, Bench&, EventSequence&) { fn(door); } };
}

Step after(qint64 msec)
{
    return { Step::Clock, [msec](QDoor&, Bench& bench, EventSequence& events) {
                events.note(QStringLiteral("+%1ms").arg(msec));
                bench.mainThread.advance(msec);
            } };
}

// The provider posts a "DoorChangedNotify" made from the stored state changed by edit.
Step post(std::function<void(QDoorChangedData&)> edit)
{
    return { Step::Provider, [edit](QDoor& door, Bench& bench, EventSequence&) {
                const QIfPtr<IfDoorChangedNotify> notify = bench.make<IfDoorChangedNotify>();
                QDoorChangedData& d = notify->data();
                d.name = QStringLiteral("Front door");
                d.layout = door.layout();
                d.alarmState = door.alarmState();
                d.mode = door.mode();
                d.lastAccessState = door.lastAccessState();
                d.physicalState = door.physicalState();
                const QSet<int> actions = door.supportedActions();
                d.supportedActions = QList<qint32>(actions.cbegin(), actions.cend());
                edit(d);
                // Swallowed: the subscribers see the door's own snapshots.
                EXPECT_FALSE(door.post(notify.get()));
            } };
}

TEST_F(DoorTest, EveryChangedFieldPublishesASnapshotThenItsNotifier)
{
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QStringList events;
    };
    const QList<Case> cases {
        { "mode", { provider([](QDoor& d) { d.setMode(2); }) }, { "m2 a10 p20 l47 [] ''", "mode" } },
        { "the same mode again", { provider([](QDoor& d) { d.setMode(0); }) }, {} },
        { "alarm and physical state",
            { provider([](QDoor& d) { d.setAlarmState(11); }),
                provider([](QDoor& d) { d.setPhysicalState(21); }) },
            { "m0 a11 p20 l47 [] ''", "alarm", "m0 a11 p21 l47 [] ''", "physical" } },
        { "actions in another order are no change",
            { provider([](QDoor& d) {
                 d.setSupportedActions({ 1, 2, 5 });
             }),
                provider([](QDoor& d) {
                    d.setSupportedActions({ 5, 2, 1 });
                }) },
            { "m0 a10 p20 l47 [1,2,5] ''", "actions" } },
        { "the layout fires the actions notifier", { provider([](QDoor& d) { d.setLayout("2x2"); }) },
            { "m0 a10 p20 l47 [] '2x2'", "actions" } },
        { "an access event returns to no request after 5 s",
            { provider([](QDoor& d) { d.setLastAccessState(40); }), after(4999), after(1) },
            { "m0 a10 p20 l40 [] ''", "access", "+4999ms", "+1ms", "m0 a10 p20 l47 [] ''", "access" } },
        { "a second access event restarts the wait",
            { provider([](QDoor& d) { d.setLastAccessState(40); }), after(3000),
                provider([](QDoor& d) { d.setLastAccessState(43); }), after(4999), after(1) },
            { "m0 a10 p20 l40 [] ''", "access", "+3000ms", "m0 a10 p20 l43 [] ''", "access", "+4999ms",
                "+1ms", "m0 a10 p20 l47 [] ''", "access" } },
        { "a post that changes only the mode", { post([](QDoorChangedData& d) { d.mode = 6; }) },
            { "m6 a10 p20 l47 [] ''", "mode" } },
        { "a post equal to the stored state", { post([](QDoorChangedData&) {}) }, {} },
        // Field by field, in a fixed order: the last snapshot shows the whole new state.
        { "a post that changes four fields", { post([](QDoorChangedData& d) {
             d.mode = 1;
             d.alarmState = 12;
             d.layout = QStringLiteral("L");
             d.supportedActions = { 1, 2 };
         }) },
            { "m0 a10 p20 l47 [] 'L'", "actions", "m0 a12 p20 l47 [] 'L'", "alarm", "m1 a12 p20 l47 [] 'L'",
                "mode", "m1 a12 p20 l47 [1,2] 'L'", "actions" } },
        { "a posted access event is reset too",
            { post([](QDoorChangedData& d) { d.lastAccessState = 41; }), after(5000) },
            { "m0 a10 p20 l41 [] ''", "access", "+5000ms", "m0 a10 p20 l47 [] ''", "access" } },
    };
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            // A door of its own per case, unregistered, so that its name stays the one of the texts.
            const QIfPtr<QDoor> fresh(new QDoor(&bench.app, kDoor));
            EventSequence events;
            watch(events, fresh.get());
            for (const Step& step : c.steps) {
                if (step.kind == Step::Clock)
                    step.act(*fresh, bench, events);
                else
                    bench.report(road, [&] { step.act(*fresh, bench, events); });
            }
            EXPECT_EQ(events.events(), c.events);
            bench.mainThread.clear();
        }
    }
}

TEST_F(DoorTest, ANewDoorShowsTheDefaults)
{
    EXPECT_EQ(door->mode(), 0);
    EXPECT_EQ(door->alarmState(), 10);
    EXPECT_EQ(door->physicalState(), 20);
    EXPECT_EQ(door->lastAccessState(), 47);
    EXPECT_EQ(door->layout(), QString());
    for (int action = -1; action <= 48; ++action)
        EXPECT_FALSE(door->isActionSupported(action)) << action;
    door->setSupportedActions({ 2, 7 });
    EXPECT_TRUE(door->isActionSupported(7));
    EXPECT_FALSE(door->isActionSupported(3));
    EXPECT_EQ(door->doorNumber(), 3);
}

TEST_F(DoorTest, TheDoorAnswersAStateRequestItself)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    // Unbound, the request has nobody to answer it.
    EventSequence events;
    watch(events, door.get());
    const QIfPtr<IfInitObjectStateMsg> early = createInitObjectStateMsg(0);
    door->send(early.get());
    EXPECT_TRUE(events.events().isEmpty());

    QAssertCapture capture; // no device settings registered
    ASSERT_TRUE(provider.bind(&bench.registry, kDoor));
    door->setMode(5);
    events.clear();
    const QIfPtr<IfInitObjectStateMsg> request = createInitObjectStateMsg(0);
    door->send(request.get());
    EXPECT_EQ(events.events(), QStringList { "m5 a10 p20 l47 [] ''" });

    // Door commands pass through to the provider unchanged.
    const QIfPtr<IfDoorSetMode> setMode = bench.make<IfDoorSetMode>();
    door->send(setMode.get());
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_EQ(provider.received(), QStringList { "DoorSetMode" });
    EXPECT_EQ(events.events().size(), 1);
}

TEST_F(DoorTest, AdditionalSettingsLiveInTheDeviceSettingsWhileBound)
{
    const QIfPtr<IfDeviceSettingsForChannel> settings = bench.make<IfDeviceSettingsForChannel>();
    ASSERT_TRUE(settings);
    settings->data().description = QStringLiteral("Staff entrance");

    // Without a provider there is no settings object.
    door->setData(settings.get());
    IfDeviceSettingsForChannel* none = nullptr;
    EXPECT_FALSE(door->data(&none));

    const QIfPtr<FakeDeviceSettings> store = FakeDeviceSettings::create();
    ASSERT_TRUE(bench.registry.registerObject(QConfigItemInfo("settings", "hux").name(), store->proxy()));
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kDoor));
    door->setData(settings.get());
    EXPECT_EQ(store->entry(QStringLiteral("door"), 3).get(), static_cast<IfMsg*>(settings.get()));
    IfDeviceSettingsForChannel* found = nullptr;
    ASSERT_TRUE(door->data(&found));
    const QIfPtr<IfDeviceSettingsForChannel> held = QIfPtr<IfDeviceSettingsForChannel>::adopt(found);
    EXPECT_EQ(found->data().description, QStringLiteral("Staff entrance"));

    ASSERT_TRUE(provider.unbind());
    IfDeviceSettingsForChannel* after = nullptr;
    EXPECT_FALSE(door->data(&after));
}

TEST_F(DoorTest, AMissingSettingsObjectIsReportedAndTheDoorWorksOn)
{
    QAssertCapture capture;
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("hux"));
    ASSERT_TRUE(provider.bind(&bench.registry, kDoor));
    EXPECT_TRUE(
        capture.contains("Q_VERIFY(m_app->objects()->object(deviceSettingsInfo.name(), &m_deviceSettings))"));
    door->setMode(1);
    EXPECT_EQ(door->mode(), 1);
}

TEST_F(DoorTest, AMessagePosingAsASnapshotIsReportedAndDropped)
{
    EventSequence events;
    watch(events, door.get());
    QAssertCapture capture;
    const QIfPtr<IfMsg> impostor(new ImpostorMsg<IfDoorChangedNotify>);
    EXPECT_FALSE(door->post(impostor.get()));
    EXPECT_TRUE(capture.contains("Q_VERIFY(msg->query(&notify))"));
    EXPECT_TRUE(events.events().isEmpty());
    EXPECT_EQ(door->mode(), 0);
}

TEST_F(DoorTest, WithoutAMessageRegistryTheFieldsStillChange)
{
    FakeApp bare;
    const QIfPtr<QDoor> lone(new QDoor(&bare, kDoor));
    EventSequence events;
    watch(events, lone.get());
    lone->setAlarmState(12);
    EXPECT_EQ(lone->alarmState(), 12);
    EXPECT_EQ(events.events(), QStringList { "alarm" });
}

} // namespace
