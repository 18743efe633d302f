#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/qschedulertask.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakescheduleraction.h"
#include "fakeschedulerevent.h"
#include "fakesettings.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

#include <memory>

namespace {
// An event or condition that notes its end in a journal shared with the actions, and can be made by a
// factory like the built-in items.
class JournalEvent : public FakeSchedulerEvent
{
public:
    JournalEvent(const QString& id, QStringList* journal, bool active = false)
        : FakeSchedulerEvent(id + " text", id)
        , m_journal(journal)
    {
        setActive(active);
    }
    JournalEvent(
        IfApp*, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& id)
        : FakeSchedulerEvent(id + " text", id)
        , m_task(task)
        , m_scheduler(scheduler)
        , m_group(settings ? settings->groupName() : QString())
    {
    }
    ~JournalEvent() override
    {
        if (m_journal)
            m_journal->append(id() + ":destroyed");
    }
    QStringList* m_journal = nullptr;
    IfSchedulerTask* m_task = nullptr;
    IfTaskScheduler* m_scheduler = nullptr;
    QString m_group;
};

const QDateTime fixedNow(QDate(2026, 3, 4), QTime(5, 6, 7));

class SchedulerTaskTest : public ::testing::Test
{
protected:
    SchedulerTaskTest()
    {
        app.setName("hux");
        app.setMainThread(&scheduler);
        app.setSchedulerItems(&registry);
        registry.addEventFactory(
            "", "Ev", new QSchedulerEventFactory<JournalEvent>(&app, "", "ev_icon", "", 1));
        registry.addEventFactory(
            "", "Cond", new QSchedulerEventFactory<JournalEvent>(&app, "", "cond_icon", "", 2));
        registry.addActionFactory(
            "", "Act", new QSchedulerActionFactory<IfApp, FakeSchedulerAction>(&app, "", "act_icon", ""));
    }

    // A task on settings of its own: table cases must not load what the previous case saved.
    std::unique_ptr<QSchedulerTask> makeTask()
    {
        settings = QIfPtr<FakeSettings>(new FakeSettings("scheduler.task1"));
        return loadTask();
    }
    std::unique_ptr<QSchedulerTask> loadTask()
    {
        auto task = std::make_unique<QSchedulerTask>(&app, settings.get(), "task1");
        task->setClock([] { return fixedNow; });
        return task;
    }
    JournalEvent* newEvent(const QString& id, bool active = false)
    {
        return new JournalEvent(id, &journal, active);
    }
    FakeSchedulerAction* newAction(const QString& id)
    {
        auto* a = new FakeSchedulerAction(id, id + " text");
        a->setJournal(&journal);
        return a;
    }
    QVariant stored(const QString& key) const
    {
        return store()->sections.value("scheduler.task1").value(key);
    }
    FakeSettings::Store* store() const { return settings->store().get(); }
    void preset(const QString& key, const QVariant& value)
    {
        store()->sections["scheduler.task1"].insert(key, value);
    }

    FakeApp app;
    QFakeClockScheduler scheduler;
    QSchedulerItemFactory registry { &app };
    QIfPtr<FakeSettings> settings { new FakeSettings("scheduler.task1") };
    QStringList journal;
};
} // namespace

TEST_F(SchedulerTaskTest, ActiveWhenEnabledEveryConditionHoldsAndSomeEventIsActive)
{
    const struct
    {
        const char* name;
        bool enabled;
        QVector<bool> events;
        QVector<bool> conditions;
        bool active;
    } cases[] = {
        { "no events", true, {}, {}, false },
        { "one active event", true, { true }, {}, true },
        { "inactive event", true, { false }, {}, false },
        { "one of two events", true, { false, true }, {}, true },
        { "a condition fails", true, { true }, { true, false }, false },
        { "all conditions hold", true, { true }, { true, true }, true },
        { "conditions without events", true, {}, { true }, false },
        { "disabled", false, { true }, { true }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        auto task = makeTask();
        for (int i = 0; i < c.events.size(); ++i)
            ASSERT_TRUE(task->addEvent(newEvent(QString("Ev.00%1").arg(i), c.events[i])));
        for (int i = 0; i < c.conditions.size(); ++i)
            ASSERT_TRUE(task->addCondition(newEvent(QString("Cond.00%1").arg(i), c.conditions[i])));
        ASSERT_TRUE(task->addAction(newAction("Act.002")));
        ASSERT_TRUE(task->addAction(newAction("Act.001")));
        task->setEnabled(c.enabled);
        EXPECT_EQ(task->isActive(), c.active);
        EXPECT_EQ(journal, c.active ? QStringList({ "Act.001:start", "Act.002:start" }) : QStringList());
    }
}

TEST_F(SchedulerTaskTest, StartAndStopAlternateStrictly)
{
    auto task = makeTask();
    auto* e1 = newEvent("Ev.001", true);
    auto* e2 = newEvent("Ev.002");
    auto* cond = newEvent("Cond.001", true);
    ASSERT_TRUE(task->addEvent(e1));
    ASSERT_TRUE(task->addEvent(e2));
    ASSERT_TRUE(task->addCondition(cond));
    ASSERT_TRUE(task->addAction(newAction("Act.001")));
    task->setEnabled(true);
    EXPECT_EQ(journal, QStringList({ "Act.001:start" }));

    const struct
    {
        JournalEvent* item;
        bool active;
        QStringList added;
    } steps[] = {
        { e2, true, {} }, // a second active event starts nothing more
        { e2, true, {} }, // nor does a repeated report
        { cond, false, { "Act.001:stop" } },
        { cond, false, {} },
        { e1, false, {} }, // events change while a condition fails: still stopped
        { e2, false, {} },
        { cond, true, {} }, // the condition holds again, but no event is active
        { e1, true, { "Act.001:start" } },
    };
    QStringList expected = journal;
    for (const auto& s : steps) {
        s.item->setActive(s.active);
        task->eventStateChanged(s.item);
        expected += s.added;
        EXPECT_EQ(journal, expected) << s.item->id().toStdString() << " " << s.active;
    }
    task->setEnabled(false);
    EXPECT_EQ(journal.last(), "Act.001:stop");
    EXPECT_FALSE(task->isActive());
}

TEST_F(SchedulerTaskTest, FiringExecutesTheActionsOfAnEnabledTaskWhoseConditionsHold)
{
    JournalEvent stranger("Ev.001", nullptr); // another task's event under the same id
    const struct
    {
        const char* name;
        bool enabled;
        bool eventActive;
        bool conditionActive;
        int reporter; // 0 the event, 1 the condition, 2 the stranger, 3 nobody
        bool executed;
        bool taskActive;
    } cases[] = {
        { "inactive task", true, false, true, 0, true, false },
        { "active task", true, true, true, 0, true, true },
        { "disabled", false, true, true, 0, false, false },
        { "condition fails", true, true, false, 0, false, false },
        { "a condition fired", true, true, true, 1, false, false },
        { "event of another task", true, true, true, 2, false, false },
        { "no event", true, true, true, 3, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = makeTask();
        auto* event = newEvent("Ev.001", c.eventActive);
        auto* condition = newEvent("Cond.001", c.conditionActive);
        auto* a1 = newAction("Act.001");
        auto* a2 = newAction("Act.002");
        ASSERT_TRUE(task->addEvent(event) && task->addCondition(condition));
        ASSERT_TRUE(task->addAction(a2) && task->addAction(a1));
        task->setEnabled(c.enabled);
        journal.clear();
        IfSchedulerEvent* reporters[] = { event, condition, &stranger, nullptr };
        task->eventFired(reporters[c.reporter], { { "Own", 5 } });
        ASSERT_EQ(a1->executions().size(), c.executed ? 1 : 0);
        ASSERT_EQ(a2->executions().size(), c.executed ? 1 : 0);
        if (!c.executed)
            continue;
        EXPECT_EQ(journal, QStringList({ "Act.001:execute", "Act.002:execute" }));
        EXPECT_EQ(a1->executions()[0].event, event);
        EXPECT_EQ(a1->executions()[0].taskActive, c.taskActive);
        EXPECT_EQ(a1->executions()[0].parameters.value("Own"), 5);
    }
}

TEST_F(SchedulerTaskTest, FiringPassesTheTaskValuesUnderTheEventsOwn)
{
    auto task = makeTask();
    auto* event = newEvent("Ev.001");
    auto* action = newAction("Act.001");
    ASSERT_TRUE(task->addEvent(event) && task->addAction(action));
    task->setEnabled(true);
    task->eventFired(event, { { "Percent", "own" }, { "DeviceName", "cam" } });
    ASSERT_EQ(action->executions().size(), 1);
    const QEventParameters values = action->executions()[0].parameters;
    const QEventParameters expected {
        { "EventName", "Ev.001 text" },
        { "Date", fixedNow.date().toString() },
        { "Time", "05:06:07" },
        { "DateNumeric", "2026-03-04" },
        { "TimeNumeric", "05-06-07" },
        { "Percent", "own" },
        { "DeviceName", "cam" },
    };
    EXPECT_EQ(values, expected);
}

TEST_F(SchedulerTaskTest, ItemsChangeOnlyWhileDisabledAndAreSavedInIdOrder)
{
    auto task = makeTask();
    task->setEnabled(true);
    std::unique_ptr<JournalEvent> refused(newEvent("Ev.002"));
    std::unique_ptr<FakeSchedulerAction> refusedAction(newAction("Act.001"));
    EXPECT_FALSE(task->addEvent(refused.get()));
    EXPECT_FALSE(task->addCondition(refused.get()));
    EXPECT_FALSE(task->addAction(refusedAction.get()));
    EXPECT_TRUE(task->eventIds().isEmpty());

    task->setEnabled(false);
    EXPECT_TRUE(task->addEvent(refused.release()));
    EXPECT_TRUE(task->addEvent(newEvent("Ev.001")));
    EXPECT_TRUE(task->addCondition(newEvent("Cond.001")));
    EXPECT_TRUE(task->addAction(refusedAction.release()));
    EXPECT_EQ(stored("events").toStringList(), QStringList({ "Ev.001", "Ev.002" }));
    EXPECT_EQ(stored("conditions").toStringList(), QStringList({ "Cond.001" }));
    EXPECT_EQ(stored("actions").toStringList(), QStringList({ "Act.001" }));
    EXPECT_EQ(stored("enabled").toBool(), false);

    // Null items, ids already held and ids that could not be stored stay the caller's.
    std::unique_ptr<JournalEvent> twin(newEvent("Ev.001"));
    std::unique_ptr<JournalEvent> nameless(newEvent(""));
    EXPECT_FALSE(task->addEvent(nullptr));
    EXPECT_FALSE(task->addAction(nullptr));
    EXPECT_FALSE(task->addEvent(twin.get()));
    EXPECT_FALSE(task->addEvent(nameless.get()));
    EXPECT_EQ(task->event("Ev.001")->description(), "Ev.001 text");
    EXPECT_EQ(task->event("Ev.003"), nullptr);
    EXPECT_EQ(task->condition("Ev.001"), nullptr);
    journal.clear();

    // Deleting destroys the item and its settings subgroup.
    store()->sections["scheduler.task1.Ev.001"].insert("k", 1);
    store()->sections["scheduler.task1.Ev.002"].insert("k", 2);
    task->setEnabled(true);
    EXPECT_FALSE(task->delEvent("Ev.001"));
    task->setEnabled(false);
    EXPECT_FALSE(task->delEvent("Ev.009"));
    EXPECT_FALSE(task->delCondition("Ev.001"));
    EXPECT_TRUE(task->delEvent("Ev.001"));
    EXPECT_TRUE(task->delCondition("Cond.001"));
    EXPECT_TRUE(task->delAction("Act.001"));
    EXPECT_EQ(journal, QStringList({ "Ev.001:destroyed", "Cond.001:destroyed", "Act.001:destroyed" }));
    EXPECT_FALSE(store()->sections.contains("scheduler.task1.Ev.001"));
    EXPECT_TRUE(store()->sections.contains("scheduler.task1.Ev.002"));
    EXPECT_EQ(stored("events").toStringList(), QStringList({ "Ev.002" }));
    EXPECT_TRUE(stored("conditions").toStringList().isEmpty());
    EXPECT_EQ(task->eventIds(), QStringList({ "Ev.002" }));
}

TEST_F(SchedulerTaskTest, ReEnablingAfterDeletingTheOnlyEventStartsNothing)
{
    auto task = makeTask();
    ASSERT_TRUE(task->addEvent(newEvent("Ev.001", true)));
    ASSERT_TRUE(task->addAction(newAction("Act.001")));
    task->setEnabled(true);
    ASSERT_TRUE(task->isActive());
    // Deleting needs a disabled task, which already stopped the actions; adding back re-evaluates.
    task->setEnabled(false);
    ASSERT_TRUE(task->delEvent("Ev.001"));
    task->setEnabled(true);
    EXPECT_FALSE(task->isActive());
    EXPECT_EQ(journal, QStringList({ "Act.001:start", "Act.001:stop", "Ev.001:destroyed" }));
}

TEST_F(SchedulerTaskTest, LoadsStoredItemsAndDropsUnknownTypesAtTheNextSave)
{
    preset("name", "Night");
    preset("enabled", true);
    preset("events", QStringList({ "Ev.002", "Unknown.001", "Ev.001" }));
    preset("conditions", QStringList({ "Cond.001" }));
    preset("actions", QStringList({ "Act.001", "Gone.004" }));
    store()->sections["scheduler.task1.Unknown.001"].insert("k", 1);

    QAssertCapture capture;
    auto task = loadTask();
    EXPECT_EQ(task->name(), "Night");
    EXPECT_TRUE(task->enabled());
    EXPECT_EQ(task->eventIds(), QStringList({ "Ev.001", "Ev.002" }));
    EXPECT_EQ(task->conditionIds(), QStringList({ "Cond.001" }));
    EXPECT_EQ(task->actionIds(), QStringList({ "Act.001" }));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(e != 0)"));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(action != 0)"));
    EXPECT_EQ(capture.count(), 2);

    // Items are made with this task, their own subgroup and the main thread.
    auto* ev = static_cast<JournalEvent*>(task->event("Ev.002"));
    EXPECT_EQ(ev->m_task, task.get());
    EXPECT_EQ(ev->m_group, "scheduler.task1.Ev.002");
    EXPECT_EQ(ev->m_scheduler, &scheduler);
    auto* action = static_cast<FakeSchedulerAction*>(task->action("Act.001"));
    EXPECT_EQ(action->settings()->groupName(), "scheduler.task1.Act.001");
    EXPECT_EQ(action->settings()->refCount(), 1); // the task gave back its own reference

    // Nothing is written at loading; the next save drops what could not be made.
    EXPECT_EQ(stored("events").toStringList(), QStringList({ "Ev.002", "Unknown.001", "Ev.001" }));
    task->setName("Day");
    EXPECT_EQ(stored("name").toString(), "Day");
    EXPECT_EQ(stored("events").toStringList(), QStringList({ "Ev.001", "Ev.002" }));
    EXPECT_EQ(stored("actions").toStringList(), QStringList({ "Act.001" }));
    EXPECT_TRUE(store()->sections.contains("scheduler.task1.Unknown.001"));

    task.reset();
    EXPECT_EQ(settings->refCount(), 1);
}

TEST_F(SchedulerTaskTest, UnchangedNameOrFlagWritesNothing)
{
    auto task = makeTask();
    const int syncs = store()->syncs;
    task->setName("");
    task->setEnabled(false);
    EXPECT_EQ(store()->syncs, syncs);
    task->setName("x");
    task->setEnabled(true);
    EXPECT_EQ(store()->syncs, syncs + 2);
    EXPECT_TRUE(stored("enabled").toBool());
}

TEST_F(SchedulerTaskTest, TestRunsOneActionAtATimeWhileDisabled)
{
    auto task = makeTask();
    auto* a1 = newAction("Act.001");
    ASSERT_TRUE(task->addAction(a1));
    ASSERT_TRUE(task->addAction(newAction("Act.002")));

    const struct
    {
        QString actionId;
        bool start;
        bool result;
        QStringList added;
    } steps[] = {
        { "Act.001", true, true, { "Act.001:start", "Act.001:execute" } },
        { "Act.001", true, false, {} },
        { "Act.002", true, false, {} },
        { "Act.002", false, false, {} },
        { "Act.009", false, false, {} },
        { "Act.001", false, true, { "Act.001:stop" } },
        { "Act.001", false, false, {} },
        { "Act.009", true, false, {} },
        { "Act.002", true, true, { "Act.002:start", "Act.002:execute" } },
    };
    QStringList expected;
    for (const auto& s : steps) {
        SCOPED_TRACE(QString("%1 %2").arg(s.actionId).arg(s.start).toStdString());
        EXPECT_EQ(task->testAction(s.actionId, s.start), s.result);
        expected += s.added;
        EXPECT_EQ(journal, expected);
    }

    ASSERT_EQ(a1->executions().size(), 1);
    const auto& run = a1->executions()[0];
    EXPECT_EQ(run.event, nullptr);
    EXPECT_TRUE(run.taskActive);
    EXPECT_EQ(run.parameters.value("EventName").toString(), "Test event");
    EXPECT_EQ(run.parameters.value("DeviceId").toString(), "hux");
    EXPECT_EQ(run.parameters.value("SourceType").toString(), "video");
    EXPECT_EQ(run.parameters.value("SourceNumber").toInt(), 0);
    EXPECT_EQ(run.parameters.value("DateNumeric").toString(), "2026-03-04");
    EXPECT_EQ(run.parameters.value("Percent").toString(), "%");
    EXPECT_TRUE(run.parameters.contains("DeviceName"));
    EXPECT_TRUE(run.parameters.contains("SourceName"));
}

TEST_F(SchedulerTaskTest, EnablingEndsATestBeforeTheTaskStarts)
{
    auto task = makeTask();
    ASSERT_TRUE(task->addEvent(newEvent("Ev.001", true)));
    ASSERT_TRUE(task->addAction(newAction("Act.001")));
    ASSERT_TRUE(task->addAction(newAction("Act.002")));
    ASSERT_TRUE(task->testAction("Act.002", true));
    journal.clear();
    task->setEnabled(true);
    EXPECT_EQ(journal, QStringList({ "Act.002:stop", "Act.001:start", "Act.002:start" }));
    EXPECT_TRUE(task->testActionId().isEmpty());
    EXPECT_FALSE(task->testAction("Act.001", true)); // no test while enabled
    EXPECT_FALSE(task->testAction("Act.001", false));
}

TEST_F(SchedulerTaskTest, DeletingTheActionUnderTestEndsTheTest)
{
    auto task = makeTask();
    ASSERT_TRUE(task->addAction(newAction("Act.001")));
    ASSERT_TRUE(task->addAction(newAction("Act.002")));
    ASSERT_TRUE(task->testAction("Act.001", true));
    journal.clear();
    ASSERT_TRUE(task->delAction("Act.001"));
    EXPECT_EQ(journal, QStringList({ "Act.001:stop", "Act.001:destroyed" }));
    EXPECT_TRUE(task->testAction("Act.002", true));
}

TEST_F(SchedulerTaskTest, DestructionStopsThenDestroysEventsConditionsActions)
{
    const struct
    {
        const char* name;
        bool testRun;
        QStringList expected;
    } cases[] = {
        { "active task", false,
            { "Act.001:stop", "Act.002:stop", "Ev.001:destroyed", "Cond.001:destroyed", "Act.001:destroyed",
                "Act.002:destroyed" } },
        { "test run", true,
            { "Act.002:stop", "Ev.001:destroyed", "Cond.001:destroyed", "Act.001:destroyed",
                "Act.002:destroyed" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = makeTask();
        ASSERT_TRUE(task->addCondition(newEvent("Cond.001", true)));
        ASSERT_TRUE(task->addEvent(newEvent("Ev.001", true)));
        ASSERT_TRUE(task->addAction(newAction("Act.002")));
        ASSERT_TRUE(task->addAction(newAction("Act.001")));
        if (c.testRun)
            ASSERT_TRUE(task->testAction("Act.002", true));
        else
            task->setEnabled(true);
        const QVariantHash before = store()->sections.value("scheduler.task1");
        journal.clear();
        task.reset();
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(store()->sections.value("scheduler.task1"), before);
        EXPECT_EQ(settings->refCount(), 1);
    }
}

TEST_F(SchedulerTaskTest, ParameterListMarksWhatNotEveryEventSupplies)
{
    auto task = makeTask();
    auto* output = newEvent("SchedulerOutputEvent.001");
    output->setDescription("Output 1");
    output->setParameters({ { "DeviceName", "device of the output" }, { "State", "state text" } });
    auto* time = newEvent("SchedulerTimeEvent.001");
    time->setDescription("At 08:00");
    auto* condition = newEvent("Cond.001");
    condition->setParameters({ { "OnlyInCondition", "x" } });
    ASSERT_TRUE(task->addEvent(output) && task->addEvent(time) && task->addCondition(condition));

    QAssertCapture capture;
    const QSchedulerTaskParameters list = task->parameters();
    EXPECT_EQ(capture.count(), 0);
    const struct
    {
        QString name;
        QString description;
        bool allEvents;
        QString info;
    } expected[] = {
        { "DeviceName", "Server name", false, "\r\nAt 08:00" },
        { "State", "state text", false, "\r\nAt 08:00" },
        { "EventName", "Name of event which triggered this action.", true, "" },
        { "Date", "Current date in text format.", true, "" },
        { "Time", "Current time in text format.", true, "" },
        { "DateNumeric", "Current date: year-month-day", true, "" },
        { "TimeNumeric", "Current time: hour-minute-second", true, "" },
        { "Percent", "Percent % character.", true, "" },
    };
    EXPECT_EQ(list.size(), int(std::size(expected)));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        ASSERT_TRUE(list.contains(e.name));
        EXPECT_EQ(list[e.name].description, e.description);
        EXPECT_EQ(list[e.name].allEvents, e.allEvents);
        EXPECT_EQ(list[e.name].info, e.info);
    }
}

TEST_F(SchedulerTaskTest, ParameterTextsThatDisagreeKeepTheFirstAndWarn)
{
    auto task = makeTask();
    auto* first = newEvent("Ev.001");
    first->setParameters({ { "State", "first text" } });
    auto* second = newEvent("Ev.002");
    second->setParameters({ { "State", "second text" } });
    ASSERT_TRUE(task->addEvent(first) && task->addEvent(second));
    QAssertCapture capture;
    const QSchedulerTaskParameters list = task->parameters();
    EXPECT_TRUE(capture.contains("Q_ASSERTL(paramList[param].description == params[param])"));
    EXPECT_EQ(list["State"].description, "first text");
    EXPECT_TRUE(list["State"].allEvents);
}

TEST_F(SchedulerTaskTest, ItemsXmlListsOneKindWithTextIdAndIcon)
{
    auto task = makeTask();
    ASSERT_TRUE(task->addEvent(newEvent("Ev.002")) && task->addEvent(newEvent("Ev.001")));
    ASSERT_TRUE(task->addCondition(newEvent("Cond.001")));
    ASSERT_TRUE(task->addAction(newAction("Act.001")));
    const struct
    {
        int kind;
        QStringList expected;
    } cases[] = {
        { 1, { "Ev.001 text|Ev.001|ev_icon", "Ev.002 text|Ev.002|ev_icon" } },
        { 2, { "Cond.001 text|Cond.001|cond_icon" } },
        { 4, { "Act.001 text|Act.001|act_icon" } },
        { 3, {} },
        { 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QDomDocument doc;
        QDomElement root = doc.createElement("items");
        doc.appendChild(root);
        task->itemsXml(c.kind, root);
        QStringList items;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            EXPECT_EQ(e.tagName(), "item");
            items << e.attribute("text") + "|" + e.attribute("object") + "|" + e.attribute("icon");
        }
        EXPECT_EQ(items, c.expected);
    }
    task->itemsXml(1, QDomNode()); // nothing to append to, nothing happens
}

TEST(SchedulerTask, WithoutSettingsOrEngineRootStaysEmptyAndSafe)
{
    QSchedulerTask task(nullptr, nullptr, "bare");
    EXPECT_EQ(task.id(), "bare");
    EXPECT_EQ(task.settings(), nullptr);
    auto* event = new FakeSchedulerEvent("e", "Ev.001");
    event->setActive(true);
    auto* action = new FakeSchedulerAction("Act.001");
    EXPECT_TRUE(task.addEvent(event));
    EXPECT_TRUE(task.addAction(action));
    task.setEnabled(true);
    EXPECT_EQ(action->startCount(), 1);
    task.eventFired(event, {});
    EXPECT_EQ(action->executions().size(), 1);
    QDomDocument doc;
    QDomElement root = doc.createElement("r");
    task.itemsXml(1, root);
    EXPECT_EQ(root.firstChildElement().attribute("icon"), "");
}

namespace {
// Settings whose subgroup of one name cannot be opened.
class RefusingSettings : public FakeSettings
{
public:
    RefusingSettings(const QString& path, const QString& refused)
        : FakeSettings(path)
        , m_refused(refused)
    {
    }
    bool subgroup(const QString& name, IfSettings** out) override
    {
        return name == m_refused ? false : FakeSettings::subgroup(name, out);
    }

private:
    const QString m_refused;
};
} // namespace

TEST_F(SchedulerTaskTest, ItemWhoseSubgroupCannotBeOpenedIsSkipped)
{
    const struct
    {
        QString key;
        QString refused;
        QString warning;
    } cases[] = {
        { "events", "Ev.002", "Q_VERIFY(m_settings->subgroup(ev, &settings))" },
        { "conditions", "Cond.002", "Q_VERIFY(m_settings->subgroup(cond, &settings))" },
        { "actions", "Act.002", "Q_VERIFY(m_settings->subgroup(ac, &settings))" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QIfPtr<FakeSettings> refusing(new RefusingSettings("scheduler.task1", c.refused));
        const QString type = c.refused.section('.', 0, 0);
        refusing->store()->sections["scheduler.task1"].insert(c.key, QStringList({ type + ".001", c.refused }));
        QAssertCapture capture;
        QSchedulerTask task(&app, refusing.get(), "task1");
        EXPECT_EQ(capture.count(), 1);
        EXPECT_TRUE(capture.contains(c.warning));
        const QStringList ids = c.key == "events" ? task.eventIds()
            : c.key == "conditions"               ? task.conditionIds()
                                                  : task.actionIds();
        EXPECT_EQ(ids, QStringList({ type + ".001" }));
    }
}
