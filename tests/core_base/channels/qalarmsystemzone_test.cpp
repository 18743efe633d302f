#include "channels/qalarmsystemzone.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "general/qchannelstatemessages.h"
#include "iochanneltesting.h"
#include "channels/qinputserviceobserver.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace {

const QString kZone = QStringLiteral("zone..live..0..panel..4");

// A zone notification as "a<alarm> z<arming> f<flags>", with its filter when it is not the zone's own.
QString describeZone(IfUnknownObject* sender, int)
{
    IfAlarmSystemZoneNotify* notify = nullptr;
    if (!sender || !sender->queryInterface(IfAlarmSystemZoneNotify::IID, reinterpret_cast<void**>(&notify)))
        return describeMessage(sender);
    const QIfPtr<IfAlarmSystemZoneNotify> held = QIfPtr<IfAlarmSystemZoneNotify>::adopt(notify);
    const QAlarmSystemZoneNotifyData& d = notify->data();
    QString text = QStringLiteral("a%1 z%2 f%3").arg(d.alarmState).arg(d.zoneState).arg(d.flags);
    const QString filter = filterOf(notify);
    if (filter != QStringLiteral("panel/zone/4"))
        text += QStringLiteral(" filter=") + filter;
    return text;
}

class AlarmSystemZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.registerType<QAlarmSystemZone>("zone");
        zone = bench.object<QAlarmSystemZone, IfAlarmSystemZone>(kZone);
        ASSERT_TRUE(zone);
    }
    static void watch(EventSequence& events, QAlarmSystemZone* target)
    {
        events.watch(target->messageNotify(), QString(), describeZone);
        events.watch(target->inputStateNotify(), QStringLiteral("state"));
        events.watch(target->committedNotify(), QStringLiteral("committed"));
    }

    Bench bench;
    QIfPtr<QAlarmSystemZone> zone;
};

using Step = std::function<void(QAlarmSystemZone&, Bench&, EventSequence&)>;

Step alarm(int value)
{
    return [value](QAlarmSystemZone& z, Bench&, EventSequence&) { z.setAlarmState(value); };
}
Step arming(int value)
{
    return [value](QAlarmSystemZone& z, Bench&, EventSequence&) { z.setZoneState(value); };
}
Step flags(int value)
{
    return [value](QAlarmSystemZone& z, Bench&, EventSequence&) { z.setFlags(value); };
}
// The input face's report; its answer is noted in the sequence.
Step input(bool on)
{
    return [on](QAlarmSystemZone& z, Bench&, EventSequence& events) {
        events.note(z.setInputState(on) ? QStringLiteral("input changed") : QStringLiteral("input same"));
    };
}
Step post(int alarmState, int zoneState, int flagBits)
{
    return [=](QAlarmSystemZone& z, Bench& bench, EventSequence&) {
        const QIfPtr<IfAlarmSystemZoneNotify> notify = bench.make<IfAlarmSystemZoneNotify>();
        notify->data().alarmState = alarmState;
        notify->data().zoneState = zoneState;
        notify->data().flags = flagBits;
        EXPECT_FALSE(z.post(notify.get()));
    };
}

TEST_F(AlarmSystemZoneTest, PanelReportsGiveNotificationsThenStateThenCommitted)
{
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QStringList events;
        bool active;
        bool committed;
    };
    const QList<Case> cases {
        { "alarm", { alarm(3) }, { "a3 z0 f0", "state", "committed" }, true, false },
        { "alarm, then its memory stays uncommitted", { alarm(3), alarm(5) },
            { "a3 z0 f0", "state", "committed", "a5 z0 f0", "state" }, false, false },
        { "memory, then no alarm commits by itself", { alarm(3), alarm(5), alarm(0) },
            { "a3 z0 f0", "state", "committed", "a5 z0 f0", "state", "a0 z0 f0", "state", "committed" },
            false, true },
        { "fire alarm into its memory", { alarm(4), alarm(6) },
            { "a4 z0 f0", "state", "committed", "a6 z0 f0", "state" }, false, false },
        { "sensors violated is no alarm", { alarm(2) }, { "a2 z0 f0", "state" }, false, true },
        { "the input face raises the alarm once", { alarm(2), input(true), input(true) },
            { "a2 z0 f0", "state", "a3 z0 f0", "state", "committed", "input changed", "input same" }, true,
            false },
        { "the input face clears it", { alarm(3), input(false) },
            { "a3 z0 f0", "state", "committed", "a0 z0 f0", "state", "committed", "input changed" }, false,
            true },
        { "arming", { arming(1) }, { "a0 z1 f0", "state" }, false, true },
        { "flags fire no notifier", { flags(8) }, { "a0 z0 f8" }, false, true },
        { "the same values again", { arming(0), alarm(0), flags(0) }, {}, false, true },
        // One field at a time: arming, alarm, flags.
        { "a panel report of arming and flags", { post(0, 1, 2) }, { "a0 z1 f0", "state", "a0 z1 f2" }, false,
            true },
        { "a panel report of everything", { post(3, 2, 5) },
            { "a0 z2 f0", "state", "a3 z2 f0", "state", "committed", "a3 z2 f5" }, true, false },
        { "a panel report repeating the state", { post(0, 0, 0) }, {}, false, true },
    };
    for (const Road road : { Road::SameThread, Road::ProviderThread }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(roadName(road), c.name).toStdString());
            const QIfPtr<QAlarmSystemZone> fresh(new QAlarmSystemZone(&bench.app, kZone));
            EventSequence events;
            watch(events, fresh.get());
            for (const Step& step : c.steps)
                bench.report(road, [&] { step(*fresh, bench, events); });
            EXPECT_EQ(events.events(), c.events);
            EXPECT_EQ(fresh->inputState(), c.active);
            EXPECT_EQ(fresh->isCommitted(), c.committed);
        }
    }
}

TEST_F(AlarmSystemZoneTest, ANewZoneIsDisarmedQuietAndOffersNoCommand)
{
    EXPECT_EQ(zone->zoneState(), 0);
    EXPECT_EQ(zone->alarmState(), 0);
    EXPECT_EQ(zone->zoneStateText(), QStringLiteral("Zone disarmed"));
    EXPECT_EQ(zone->alarmStateText(), QStringLiteral("No alarm"));
    EXPECT_FALSE(zone->inputState());
    EXPECT_TRUE(zone->isCommitted());
    EXPECT_FALSE(zone->arm(true, false));
    EXPECT_FALSE(zone->block(true));
    EXPECT_FALSE(zone->clearAlarm());
    EXPECT_FALSE(zone->commit());

    zone->setZoneState(3);
    zone->setAlarmState(6);
    EXPECT_EQ(zone->zoneStateText(), QStringLiteral("Time to exit zone"));
    EXPECT_EQ(zone->alarmStateText(), QStringLiteral("Fire alarm memory"));
    zone->setAlarmState(9);
    EXPECT_EQ(zone->alarmStateText(), QString());
    EXPECT_TRUE(zone->isCommitted());
}

// Each command goes out only when its flag is set, with the request as asked.
TEST_F(AlarmSystemZoneTest, CommandsFollowThePanelsFlags)
{
    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("panel"));
    ASSERT_TRUE(provider.bind(&bench.registry, kZone));
    struct Case
    {
        int flags;
        QStringList sent;
    };
    const QList<Case> cases {
        { 1, { "AlarmSystemBlockZone" } },
        { 2, { "AlarmSystemArmZone" } },
        { 4, { "AlarmSystemConfirmAlarm" } },
        { 8, { "AlarmSystemClearAlarm" } },
        { 15,
            { "AlarmSystemArmZone", "AlarmSystemBlockZone", "AlarmSystemClearAlarm",
                "AlarmSystemConfirmAlarm" } },
        { 16, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        zone->setFlags(c.flags);
        provider.clear();
        const int offered = int(bool(zone->arm(true, false))) + int(bool(zone->block(true)))
            + int(bool(zone->clearAlarm())) + int(bool(zone->commit()));
        ASSERT_TRUE(bench.providerQueue.waitIdle());
        EXPECT_EQ(provider.received(), c.sent);
        EXPECT_EQ(offered, c.sent.size());
    }
    zone->setFlags(3);
    provider.clear();
    ASSERT_TRUE(zone->arm(true, false));
    ASSERT_TRUE(zone->block(false));
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    const QList<QIfPtr<IfAlarmSystemArmZone>> arms = provider.receivedOf<IfAlarmSystemArmZone>();
    ASSERT_EQ(arms.size(), 1);
    EXPECT_TRUE(arms.first()->req().on);
    EXPECT_FALSE(arms.first()->req().force);
    const QList<QIfPtr<IfAlarmSystemBlockZone>> blocks = provider.receivedOf<IfAlarmSystemBlockZone>();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_FALSE(blocks.first()->req().block);
    // The stored state waits for the panel's report.
    EXPECT_EQ(zone->zoneState(), 0);
}

TEST_F(AlarmSystemZoneTest, WithoutAProviderCommandsFinishWithStatus10)
{
    zone->setFlags(15);
    for (const QIfPtr<IfCmd>& command :
        { zone->arm(false, true), zone->block(true), zone->clearAlarm(), zone->commit() }) {
        ASSERT_TRUE(command);
        EXPECT_EQ(command->state(), int(IfCmdBase::NoObject));
    }
}

TEST_F(AlarmSystemZoneTest, TheZoneAnswersAStateRequestItself)
{
    EventSequence events;
    watch(events, zone.get());
    zone->initState(); // nobody bound: nothing happens
    const QIfPtr<IfInitObjectStateMsg> early = createInitObjectStateMsg(0);
    zone->send(early.get());
    EXPECT_TRUE(events.events().isEmpty());

    FakeIoProvider provider(&bench.providerQueue, QStringLiteral("panel"));
    ASSERT_TRUE(provider.bind(&bench.registry, kZone));
    zone->setAlarmState(5);
    events.clear();
    const QIfPtr<IfInitObjectStateMsg> request = createInitObjectStateMsg(0);
    zone->send(request.get());
    EXPECT_EQ(events.events(), QStringList { "a5 z0 f0" });
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_TRUE(provider.received().isEmpty());

    // The template's own state request goes to the provider.
    zone->initState();
    ASSERT_TRUE(bench.providerQueue.waitIdle());
    EXPECT_EQ(provider.received(), QStringList { "InitObjectStateMsg" });
}

// Any provider or consumer of inputs finds a zone's input faces.
TEST_F(AlarmSystemZoneTest, InputProvidersAndConsumersHandleZones)
{
    IfInput* asInput = nullptr;
    ASSERT_TRUE(bench.registry.object(kZone, &asInput));
    const QIfPtr<IfInput> input = QIfPtr<IfInput>::adopt(asInput);
    EXPECT_EQ(static_cast<IfAlarmSystemZone*>(asInput), static_cast<IfAlarmSystemZone*>(zone.get()));

    QInputServiceObserver provider(&bench.providerQueue, QStringLiteral("panel"));
    ASSERT_TRUE(provider.connectEx(&bench.registry, kZone));
    provider.setState(true);
    EXPECT_EQ(zone->alarmState(), 3);
    EXPECT_TRUE(input->inputState());
    EXPECT_FALSE(input->isCommitted());
    provider.setState(false);
    EXPECT_EQ(zone->alarmState(), 0);
    EXPECT_TRUE(provider.disconnect());
}

} // namespace
