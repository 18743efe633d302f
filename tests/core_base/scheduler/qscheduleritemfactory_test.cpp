#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"
#include "scheduler/qscheduleritemfactory.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakescheduleraction.h"
#include "fakeschedulerevent.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "qcmd.h"
#include "scheduler/qschedulermessages.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>

#include <thread>

namespace {
Q_DEFINE_CMD(SchedulerSetTimeEvent, 1)
Q_DEFINE_CMD(SchedulerGetTimeEvent, 0)
Q_DEFINE_CMD(SchedulerSetStartProgram, 1)
Q_DEFINE_CMD(SchedulerGetStartProgram, 0)
Q_DEFINE_CMD(SchedulerGetTasks, 0)

// An event made the way built-in items are made, remembering what it was made with.
class ItemEvent : public FakeSchedulerEvent
{
public:
    ItemEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& id)
        : FakeSchedulerEvent(id, id)
        , m_app(app)
        , m_task(task)
        , m_settings(settings)
        , m_scheduler(scheduler)
    {
    }
    IfApp* m_app;
    IfSchedulerTask* m_task;
    IfSettings* m_settings;
    IfTaskScheduler* m_scheduler;
};

// A factory that says when it goes away.
template <class Base> class Tracked : public Base
{
public:
    template <class... Args>
    Tracked(bool* destroyed, Args&&... args)
        : Base(std::forward<Args>(args)...)
        , m_destroyed(destroyed)
    {
    }
    ~Tracked() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

using EventFactory = QSchedulerEventFactory<ItemEvent>;
using TimeEventFactory = QSchedulerEventFactory1<ItemEvent, IfSchedulerSetTimeEvent, IfSchedulerGetTimeEvent>;
using ActionFactory = QSchedulerActionFactory<IfApp, FakeSchedulerAction>;
using ProgramFactory = QSchedulerActionFactory1<IfApp, FakeSchedulerAction, IfSchedulerSetStartProgram,
    IfSchedulerGetStartProgram>;

EventFactory* eventFactory(const QString& name, int kinds, IfApp* app = nullptr)
{
    return new EventFactory(app, name + "Title", name + "_icon", name + "Config", kinds);
}

// One "category(type,type)" per listed category, with every attribute the editor reads checked.
QStringList listing(QSchedulerItemFactory& registry, const QString& filter, int kind)
{
    QDomDocument doc;
    QDomElement parent = doc.createElement("items");
    doc.appendChild(parent);
    EXPECT_TRUE(registry.availableItems(parent, filter, kind));
    QStringList result;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        EXPECT_EQ(c.tagName(), "item");
        const QString category = c.attribute("category");
        EXPECT_EQ(c.attribute("text"), category.toUpper());
        QStringList types;
        for (QDomElement i = c.firstChildElement(); !i.isNull(); i = i.nextSiblingElement()) {
            const QString type = i.attribute("object");
            EXPECT_EQ(i.attribute("text"), type + "Title");
            EXPECT_EQ(i.attribute("icon"), type + "_icon");
            EXPECT_EQ(i.attribute("config"), type + "Config");
            types << type;
        }
        result << category + "(" + types.join(',') + ")";
    }
    return result;
}

class SchedulerItemFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.addCategory("time", "TIME"));
        ASSERT_TRUE(registry.addCategory("system", "SYSTEM"));
        ASSERT_TRUE(registry.addCategory("spare", "SPARE"));
        ASSERT_TRUE(registry.addEventFactory("time", "EvOnly", eventFactory("EvOnly", SchedulerItemEvent)));
        ASSERT_TRUE(
            registry.addEventFactory("time", "CondOnly", eventFactory("CondOnly", SchedulerItemCondition)));
        EventFactory* hidden = eventFactory("Hidden", SchedulerItemEvent | SchedulerItemCondition);
        hidden->setAvailable(false);
        ASSERT_TRUE(registry.addEventFactory("time", "Hidden", hidden));
        ASSERT_TRUE(registry.addEventFactory(
            "system", "Both", eventFactory("Both", SchedulerItemEvent | SchedulerItemCondition)));
        ASSERT_TRUE(registry.addActionFactory(
            "system", "Act", new ActionFactory(nullptr, "ActTitle", "Act_icon", "ActConfig")));
        ASSERT_TRUE(registry.addEventFactory("", "Unlisted", eventFactory("Unlisted", SchedulerItemEvent)));
        // An event and an action type under one id: each is listed for its own kind only.
        ASSERT_TRUE(registry.addEventFactory("system", "Twin", eventFactory("Twin", SchedulerItemEvent)));
        ASSERT_TRUE(registry.addActionFactory(
            "system", "Twin", new ActionFactory(nullptr, "TwinTitle", "Twin_icon", "TwinConfig")));
    }

    QSchedulerItemFactory registry { nullptr };
};
} // namespace

TEST_F(SchedulerItemFactoryTest, ListsAvailableTypesPerKindUnderCopiesOfTheirCategories)
{
    const struct
    {
        QString filter;
        int kind;
        QStringList expected;
    } cases[] = {
        { "", SchedulerItemEvent, { "time(EvOnly)", "system(Both,Twin)" } },
        { "", SchedulerItemCondition, { "time(CondOnly)", "system(Both)" } },
        { "", SchedulerItemAction, { "system(Act,Twin)" } },
        { "system", SchedulerItemEvent, { "system(Both,Twin)" } },
        { "time", SchedulerItemAction, {} },
        { "nowhere", SchedulerItemEvent, {} },
        { "", SchedulerItemEvent | SchedulerItemCondition, {} },
        { "", 8, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.filter).arg(c.kind).toStdString());
        EXPECT_EQ(listing(registry, c.filter, c.kind), c.expected);
    }
    // The catalogue itself is not consumed by listing it.
    EXPECT_EQ(
        listing(registry, "", SchedulerItemEvent), QStringList({ "time(EvOnly)", "system(Both,Twin)" }));
}

TEST_F(SchedulerItemFactoryTest, ListingNeedsAParent)
{
    EXPECT_FALSE(registry.availableItems(QDomNode(), "", SchedulerItemEvent));
}

TEST_F(SchedulerItemFactoryTest, RefusedRegistrationsDestroyTheFactoryAndKeepTheFirst)
{
    EXPECT_FALSE(registry.addCategory("time", "again"));

    struct Case
    {
        const char* name;
        QString category;
        QString typeId;
        bool action;
        bool accepted;
    } cases[] = {
        { "duplicate event type", "time", "EvOnly", false, false },
        { "duplicate action type", "system", "Act", true, false },
        { "unknown category", "nowhere", "Fresh", false, false },
        { "empty type id", "time", "", false, false },
        { "action with an event's type id", "", "EvOnly", true, true },
        { "event with an action's type id", "", "Act", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        const bool added = c.action
            ? registry.addActionFactory(c.category, c.typeId,
                new Tracked<ActionFactory>(&destroyed, nullptr, "second", "second_icon", "second"))
            : registry.addEventFactory(c.category, c.typeId,
                new Tracked<EventFactory>(&destroyed, nullptr, "second", "second_icon", "second", 1));
        EXPECT_EQ(added, c.accepted);
        EXPECT_EQ(destroyed, !c.accepted);
    }
    // The first registrations still serve.
    EXPECT_EQ(registry.itemIcon("EvOnly.001", SchedulerItemEvent), "EvOnly_icon");
    EXPECT_EQ(registry.itemIcon("Act.001", SchedulerItemAction), "Act_icon");
    EXPECT_FALSE(registry.addEventFactory("time", "Null", nullptr));
}

TEST(SchedulerItemFactory, DestroysEveryFactoryItHolds)
{
    bool event = false;
    bool action = false;
    {
        QSchedulerItemFactory registry(nullptr);
        ASSERT_TRUE(
            registry.addEventFactory("", "E", new Tracked<EventFactory>(&event, nullptr, "", "", "", 1)));
        ASSERT_TRUE(
            registry.addActionFactory("", "A", new Tracked<ActionFactory>(&action, nullptr, "", "", "")));
        EXPECT_FALSE(event || action);
    }
    EXPECT_TRUE(event && action);
}

TEST_F(SchedulerItemFactoryTest, IconOfAnItemComesFromTheTypeBeforeItsLastDot)
{
    ASSERT_TRUE(registry.addEventFactory("time", "Two.Part", eventFactory("Two.Part", SchedulerItemEvent)));
    const struct
    {
        QString itemId;
        int kind;
        QString icon;
    } cases[] = {
        { "Both.001", SchedulerItemEvent, "Both_icon" },
        { "Both.001", SchedulerItemCondition, "Both_icon" },
        { "Two.Part.007", SchedulerItemEvent, "Two.Part_icon" },
        { "Act.002", SchedulerItemAction, "Act_icon" },
        { "Act.002", SchedulerItemEvent, "Act_icon" }, // events fall back on an action type
        { "EvOnly.001", SchedulerItemAction, "" }, // actions do not fall back on events
        { "Unknown.001", SchedulerItemEvent, "" },
        { "Both", SchedulerItemEvent, "" },
        { "Both.001", 8, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemId.toStdString());
        EXPECT_EQ(registry.itemIcon(c.itemId, c.kind), c.icon);
    }
}

TEST_F(SchedulerItemFactoryTest, CreatesItemsOfRegisteredTypesWithWhatItIsGiven)
{
    FakeApp app;
    QSchedulerItemFactory own(&app);
    ASSERT_TRUE(own.addEventFactory("", "Ev", eventFactory("Ev", SchedulerItemEvent, &app)));
    FakeSchedulerTask task;
    QIfPtr<FakeSettings> settings(new FakeSettings("scheduler.task.Ev.001"));
    QFakeClockScheduler scheduler;

    IfSchedulerEvent* e = own.createEvent("Ev", &task, settings.get(), &scheduler, "Ev.001");
    ASSERT_NE(e, nullptr);
    auto* item = static_cast<ItemEvent*>(e);
    EXPECT_EQ(item->id(), "Ev.001");
    EXPECT_EQ(item->m_app, &app);
    EXPECT_EQ(item->m_task, &task);
    EXPECT_EQ(item->m_settings, settings.get());
    EXPECT_EQ(item->m_scheduler, &scheduler);
    e->destroy();

    // Unavailable types are created all the same; unknown ones and the other name space are not.
    IfSchedulerEvent* hidden
        = registry.createEvent("Hidden", &task, settings.get(), &scheduler, "Hidden.001");
    ASSERT_NE(hidden, nullptr);
    hidden->destroy();
    EXPECT_EQ(registry.createEvent("Act", &task, settings.get(), &scheduler, "Act.001"), nullptr);
    EXPECT_EQ(registry.createEvent("Nope", &task, settings.get(), &scheduler, "Nope.001"), nullptr);
    EXPECT_EQ(registry.createAction("Both", &task, settings.get(), &scheduler, "Both.001"), nullptr);

    IfSchedulerAction* a = registry.createAction("Act", &task, settings.get(), &scheduler, "Act.003");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id(), "Act.003");
    EXPECT_EQ(settings->refCount(), 2); // the action holds its own reference
    a->destroy();
    EXPECT_EQ(settings->refCount(), 1);
}

TEST(SchedulerItemFactory, AnswersItsTwoInterfaces)
{
    QSchedulerItemFactory registry(nullptr);
    void* out = nullptr;
    EXPECT_TRUE(registry.queryInterface(IfSchedulerItemFactory::IID, &out));
    EXPECT_EQ(out, static_cast<IfSchedulerItemFactory*>(&registry));
    out = nullptr;
    EXPECT_TRUE(registry.queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(out, static_cast<IfSchedulerItemFactory*>(&registry));
    out = nullptr;
    EXPECT_TRUE(registry.queryInterface(IfSchedulerItemFactoryEx::IID, &out));
    EXPECT_EQ(out, static_cast<IfSchedulerItemFactoryEx*>(&registry));
    out = &registry;
    EXPECT_FALSE(registry.queryInterface(IfSchedulerEventFactory::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(registry.queryInterface(IfSchedulerItemFactory::IID, nullptr));
}

TEST(SchedulerItemFactories, AnswerTheirOwnInterfacesOnly)
{
    EventFactory events(nullptr, "", "", "", 1);
    ActionFactory actions(nullptr, "", "", "");
    const struct
    {
        IfUnknownInterface* factory;
        QGuid iid;
        bool answered;
    } cases[] = {
        { &events, IfSchedulerEventFactory::IID, true },
        { &events, IfSchedulerCmdDispatch::IID, true },
        { &events, IfUnknownDeleteable::IID, true },
        { &events, IfUnknownInterface::IID, true },
        { &events, IfSchedulerActionFactory::IID, false },
        { &events, IfUnknownObject::IID, false },
        { &actions, IfSchedulerActionFactory::IID, true },
        { &actions, IfSchedulerCmdDispatch::IID, true },
        { &actions, IfUnknownDeleteable::IID, true },
        { &actions, IfSchedulerEventFactory::IID, false },
    };
    for (const auto& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.factory->queryInterface(c.iid, &out), c.answered) << c.iid.toString().toStdString();
        EXPECT_EQ(out != nullptr, c.answered);
    }
}

namespace {
// A registry with the per-item commands of one event type (as event and as condition) and one action
// type routed, and a plain type that routes none.
class SchedulerCommandRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.addEventFactory("", "SchedulerTimeEvent",
            new TimeEventFactory(nullptr, "Time", "input_clock", "SchedulerTimeEventConfig", 1)));
        ASSERT_TRUE(registry.addEventFactory(
            "", "SchedulerTimeCondition", new TimeEventFactory(nullptr, "Time", "input_clock", "", 2)));
        ASSERT_TRUE(registry.addActionFactory(
            "", "SchedulerStartProgram", new ProgramFactory(nullptr, "Run", "run", "RunConfig")));
        ASSERT_TRUE(registry.addEventFactory("", "Plain", eventFactory("Plain", 1)));
    }

    template <class Cmd> static QIfPtr<Cmd> command(const QString& taskId, const QString& itemId)
    {
        QIfPtr<Cmd> cmd(new Cmd(nullptr));
        cmd->req().taskId = taskId;
        if constexpr (
            std::is_same_v<decltype(cmd->req()),
                QSchedulerSetStartProgramReq&> || std::is_same_v<decltype(cmd->req()), QSchedulerGetStartProgramReq&>)
            cmd->req().actionId = itemId;
        else
            cmd->req().eventId = itemId;
        return cmd;
    }

    QSchedulerItemFactory registry { nullptr };
};
} // namespace

TEST_F(SchedulerCommandRoutingTest, RoutesOnlyAfterRegistrationAndToTheRequestsIds)
{
    auto set = command<QSchedulerSetTimeEvent>("task1", "SchedulerTimeEvent.004");
    QString taskId = "unchanged";
    QString itemId = "unchanged";
    EXPECT_FALSE(registry.commandTarget(set.get(), &taskId, &itemId));
    EXPECT_EQ(taskId, "unchanged");

    registry.registerCommands();
    const struct
    {
        const char* name;
        QIfPtr<IfCmdBase> cmd;
        bool routed;
        QString taskId;
        QString itemId;
    } cases[] = {
        { "event set", set, true, "task1", "SchedulerTimeEvent.004" },
        { "event get", command<QSchedulerGetTimeEvent>("task2", "SchedulerTimeCondition.001"), true, "task2",
            "SchedulerTimeCondition.001" },
        { "action set", command<QSchedulerSetStartProgram>("task3", "SchedulerStartProgram.010"), true,
            "task3", "SchedulerStartProgram.010" },
        { "action get", command<QSchedulerGetStartProgram>("task4", "SchedulerStartProgram.011"), true,
            "task4", "SchedulerStartProgram.011" },
        { "scheduler command of no item", QIfPtr<IfCmdBase>(new QSchedulerGetTasks(nullptr)), false, "", "" },
        { "other family", QIfPtr<IfCmdBase>(new QTestPing(nullptr)), false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString task;
        QString item;
        EXPECT_EQ(registry.commandTarget(c.cmd.get(), &task, &item), c.routed);
        EXPECT_EQ(task, c.taskId);
        EXPECT_EQ(item, c.itemId);
    }
    EXPECT_FALSE(registry.commandTarget(nullptr, &taskId, &itemId));

    // The save step leaves the routing in place.
    registry.unregisterCommands();
    EXPECT_TRUE(registry.commandTarget(set.get(), &taskId, &itemId));
}

TEST_F(SchedulerCommandRoutingTest, FirstDispatcherOfAnInterfaceStays)
{
    TimeEventFactory other(nullptr, "", "", "", 1);
    EXPECT_TRUE(registry.registerCommand(IfSchedulerSetTimeEvent::IID, &other));
    EXPECT_FALSE(registry.registerCommand(IfSchedulerSetTimeEvent::IID, &other));
    EXPECT_FALSE(registry.registerCommand(IfTestPing::IID, nullptr));
    // The factories find their set command taken and keep routing their get command.
    registry.registerCommands();
    auto get = command<QSchedulerGetTimeEvent>("t", "SchedulerTimeEvent.001");
    QString taskId;
    QString itemId;
    EXPECT_TRUE(registry.commandTarget(get.get(), &taskId, &itemId));
    EXPECT_EQ(itemId, "SchedulerTimeEvent.001");
}

TEST_F(SchedulerCommandRoutingTest, ActionRouteWithAnEmptyIdStillAnswersAndWarns)
{
    registry.registerCommands();
    const struct
    {
        QString taskId;
        QString itemId;
        QString warning;
    } cases[] = {
        { "", "SchedulerStartProgram.001", "Q_ASSERTL(!taskId.isEmpty())" },
        { "task", "", "Q_ASSERTL(!itemId.isEmpty())" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning.toStdString());
        QAssertCapture capture;
        auto set = command<QSchedulerSetStartProgram>(c.taskId, c.itemId);
        QString taskId = "x";
        QString itemId = "x";
        EXPECT_TRUE(registry.commandTarget(set.get(), &taskId, &itemId));
        EXPECT_EQ(taskId, c.taskId);
        EXPECT_EQ(itemId, c.itemId);
        EXPECT_EQ(capture.count(), 1);
        EXPECT_TRUE(capture.contains(c.warning));
    }
}

TEST(SchedulerItemFactories, TemplatesRouteTheirOwnTwoCommandsOnly)
{
    using SetTime = QSchedulerSetTimeEvent;
    QIfPtr<IfCmdBase> setTime(new SetTime(nullptr));
    static_cast<SetTime*>(setTime.get())->req().taskId = "t";
    static_cast<SetTime*>(setTime.get())->req().eventId = "e";
    QIfPtr<IfCmdBase> setProgram(new QSchedulerSetStartProgram(nullptr));

    EventFactory plain(nullptr, "", "", "", 1);
    TimeEventFactory timed(nullptr, "", "", "", 1);
    ActionFactory plainAction(nullptr, "", "", "");
    ProgramFactory program(nullptr, "", "", "");
    QString taskId;
    QString itemId;
    EXPECT_FALSE(plain.commandTarget(setTime.get(), &taskId, &itemId));
    EXPECT_FALSE(plainAction.commandTarget(setProgram.get(), &taskId, &itemId));
    EXPECT_FALSE(timed.commandTarget(setProgram.get(), &taskId, &itemId));
    EXPECT_FALSE(program.commandTarget(setTime.get(), &taskId, &itemId));
    EXPECT_FALSE(timed.commandTarget(nullptr, &taskId, &itemId));
    // Out pointers are optional.
    EXPECT_TRUE(timed.commandTarget(setTime.get(), nullptr, nullptr));
    EXPECT_TRUE(timed.commandTarget(setTime.get(), &taskId, &itemId));
    EXPECT_EQ(taskId, "t");
    EXPECT_EQ(itemId, "e");
    // The query's reference was given back.
    EXPECT_EQ(setTime->refCount(), 1);
}

TEST(SchedulerItemFactory, RegistrationFromSeveralThreadsKeepsEveryType)
{
    QSchedulerItemFactory registry(nullptr);
    ASSERT_TRUE(registry.addCategory("c", "C"));
    constexpr int perThread = 50;
    auto work = [&registry](int thread) {
        for (int i = 0; i < perThread; ++i) {
            const QString type = QString("T%1x%2").arg(thread).arg(i);
            registry.addEventFactory("c", type, eventFactory(type, SchedulerItemEvent));
            registry.addActionFactory(
                "c", type, new ActionFactory(nullptr, type + "Title", type + "_icon", type + "Config"));
            QDomDocument doc;
            QDomElement parent = doc.createElement("p");
            registry.availableItems(parent, "", SchedulerItemEvent);
            registry.registerCommands();
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    EXPECT_EQ(listing(registry, "", SchedulerItemEvent).join("").count(','), 2 * perThread - 1);
    EXPECT_EQ(listing(registry, "", SchedulerItemAction).join("").count(','), 2 * perThread - 1);
}
