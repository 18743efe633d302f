// The door action over the engine's real door objects, which a fake provider connects and answers.
#include "qdooraction.h"

#include "doorkit.h"
#include "messageboxcloser.h"
#include "qcmdutils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimerEvent>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace doorkit;

namespace {

class DoorActionTest : public ::testing::Test
{
protected:
    // An action whose blink timer is the test's: started timers get ids from 100 on.
    std::unique_ptr<QDoorAction> makeAction(const QString& name)
    {
        auto action = std::make_unique<QDoorAction>(&bench.hux, name, QContextData(), nullptr);
        action->setBlinkTimer({ [this](QObject*, int interval) {
                                   timers << QStringLiteral("start %1").arg(interval);
                                   return 100 + timers.size();
                               },
            [this](QObject*, int id) { timers << QStringLiteral("stop %1").arg(id); } });
        return action;
    }
    void tick(QDoorAction& action)
    {
        QTimerEvent event(action.blinkTimerId());
        QCoreApplication::sendEvent(&action, &event);
    }
    QString iconOf(const QDoorAction& action) { return bench.hux.iconManager.nameOf(action.icon()); }
    // The visible entries, the checked one marked "*".
    QStringList visible(QDoorAction& action)
    {
        QStringList names;
        for (QAction* entry : action.menuActions()) {
            if (entry->isSeparator())
                names << QStringLiteral("-");
            else if (entry->isVisible())
                names << entry->text() + (entry->isChecked() ? QStringLiteral("*") : QString());
        }
        return names;
    }
    QAction* entry(QDoorAction& action, const QString& text)
    {
        for (QAction* e : action.modeMenu()->actions())
            if (e->text() == text)
                return e;
        return nullptr;
    }

    DoorBench bench;
    QStringList timers;
};

} // namespace

TEST_F(DoorActionTest, TheMenuOffersTheSupportedModesThatTheCurrentModeAllows)
{
    const QIfPtr<QDoor> door = bench.door(0);
    ASSERT_TRUE(door);
    bench.provide(0);
    auto action = makeAction(doorName(0));
    const QSet<int> all { 1, 2, 3, 4, 5, 6, 7 };
    struct Case
    {
        const char* what;
        QSet<int> supported;
        int mode;
        QStringList entries;
    };
    const QList<Case> cases {
        { "every mode, locked", all, 1,
            { "Locked*", "Double locked", "Blocked", "Locked down", "-", "Accessed", "Unlocked", "Locked open" } },
        { "locked down: only locking", all, 5, { "Locked", "-" } },
        { "locked open: only unlocking", all, 6, { "-", "Unlocked" } },
        { "blocked: all but accessed", all, 4,
            { "Locked", "Double locked", "Blocked*", "Locked down", "-", "Unlocked", "Locked open" } },
        { "no mode supported", {}, 2, { "-" } },
        { "some modes", { 1, 3 }, 2, { "Locked", "-", "Accessed" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door->setSupportedActions(c.supported);
        door->setMode(c.mode);
        EXPECT_EQ(visible(*action), c.entries);
    }
    // "Locked down" itself is hidden while locked down; "Locked" is the one way out.
    door->setSupportedActions(all);
    door->setMode(5);
    EXPECT_FALSE(entry(*action, "Locked down")->isVisible());
    EXPECT_TRUE(entry(*action, "Locked")->isVisible());
}

TEST_F(DoorActionTest, TheIconBlinksWhileInAlarmAndStopsOnTheIconOfTheMode)
{
    const QIfPtr<QDoor> door = bench.door(0);
    bench.provide(0);
    door->setSupportedActions({ 1, 2, 3 });
    auto action = makeAction(doorName(0));
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(action->isBlinking());
    EXPECT_EQ(iconOf(*action), "door/2") << "mode 0: the off icon";
    door->setMode(1);
    EXPECT_TRUE(entry(*action, "Locked")->isChecked());

    struct Step
    {
        const char* what;
        std::function<void()> run;
        const char* icon;
        bool blinking;
        const char* checked;
    };
    const Step steps[] = {
        { "forced open: blinking from the on icon", [&] { door->setAlarmState(11); }, "door/1", true, "Locked" },
        { "a tick", [&] { tick(*action); }, "door/2", true, "Locked" },
        { "another tick", [&] { tick(*action); }, "door/1", true, "Locked" },
        { "a mode change during the alarm keeps blinking and the check", [&] { door->setMode(2); }, "door/1", true,
            "Locked" },
        { "a tick after it", [&] { tick(*action); }, "door/2", true, "Locked" },
        { "open too long: still the same timer", [&] { door->setAlarmState(12); }, "door/2", true, "Locked" },
        { "no alarm: stops on the on icon of an unlocked door", [&] { door->setAlarmState(10); }, "door/1", false,
            "Locked" },
        { "the next mode report checks its entry", [&] { door->setMode(3); }, "door/1", false, "Accessed" },
        { "locked: the off icon", [&] { door->setMode(1); }, "door/2", false, "Locked" },
        { "alarm again, ends while locked: the off icon", [&] {
             door->setAlarmState(11);
             door->setAlarmState(10);
         },
            "door/2", false, "Locked" },
        { "mode 0 keeps the previous check", [&] { door->setMode(0); }, "door/2", false, "Locked" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(iconOf(*action), s.icon);
        EXPECT_EQ(action->isBlinking(), s.blinking);
        EXPECT_TRUE(entry(*action, s.checked)->isChecked());
    }
    EXPECT_EQ(timers, QStringList({ "start 500", "stop 101", "start 500", "stop 103" }));
}

TEST_F(DoorActionTest, TextAndToolTipShowTheNameEscapedWithAlarmAndMode)
{
    const QIfPtr<QDoor> door = bench.door(0);
    bench.provide(0);
    auto action = makeAction(doorName(0));
    door->setMode(6);
    door->setAlarmState(12);
    EXPECT_EQ(action->text(), "Front <door>");
    EXPECT_EQ(action->toolTip(),
        "<p style='white-space:pre' align=center>Front &lt;door&gt;<br><b>Door open too long</b><br><i>Locked "
        "open</i></p>");
    EXPECT_EQ(action->doorIndex(), 0);
    EXPECT_TRUE(qobject_cast<ActionWithMenuInterface*>(action.get()));
    // Codes of another group, as a peer may report them, have no name here.
    door->setMode(23);
    door->setAlarmState(7);
    EXPECT_EQ(action->toolTip(), "<p style='white-space:pre' align=center>Front &lt;door&gt;<br><b></b><br><i></i></p>");
}

TEST_F(DoorActionTest, AMissingDoorIsDisabledWithItsObjectIconAndALostOneUntilItReturns)
{
    // Number 7 is not in the schema, but the registry makes the object; "acs" has no "gate" type.
    const QString missing = QStringLiteral("gate..live..0..acs..0");
    auto none = makeAction(missing);
    EXPECT_FALSE(none->isEnabled());
    EXPECT_EQ(iconOf(*none), missing);
    EXPECT_EQ(none->modeMenu(), nullptr);
    EXPECT_TRUE(none->menuActions().isEmpty());
    none->trigger();

    auto action = makeAction(doorName(1));
    EXPECT_FALSE(action->isEnabled()) << "no provider yet";
    EXPECT_EQ(iconOf(*action), doorName(1));
    bench.provide(1);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(iconOf(*action), "door/2");
    ASSERT_TRUE(bench.providers[1]->unbind());
    bench.settle();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(iconOf(*action), doorName(1));
}

TEST_F(DoorActionTest, ChoosingAModeSendsItAndAFailureKeepsTheReportedModeChecked)
{
    const QIfPtr<QDoor> door = bench.door(1);
    FakeIoProvider* provider = bench.provide(1);
    door->setSupportedActions({ 1, 2, 3, 4, 5, 6, 7 });
    door->setMode(1);
    auto action = makeAction(doorName(1));

    action->onMenuTriggered(entry(*action, "Unlocked"));
    QList<QIfPtr<IfDoorSetMode>> sent = provider->receivedOf<IfDoorSetMode>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->req().index, 1);
    EXPECT_EQ(sent[0]->req().newMode, 2);

    // Refused: the failure box names the command and its status, and the reported mode stays checked.
    provider->clear();
    provider->setAnswer(IfCmdBase::PermissionDenied);
    BoxCloser boxes;
    QAction* locked = entry(*action, "Locked open");
    locked->setChecked(true); // as the menu checks a chosen entry
    action->onMenuTriggered(locked);
    sent = provider->receivedOf<IfDoorSetMode>();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->req().newMode, 6);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], "DoorSetMode: " + QCmdUtils::statusText(IfCmdBase::PermissionDenied));
    EXPECT_TRUE(entry(*action, "Locked")->isChecked());
    EXPECT_FALSE(locked->isChecked());
    EXPECT_EQ(door->mode(), 1);
}
