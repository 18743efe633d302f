#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakescheduleraction.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/qschedulertask.h"
#include "smallvolume.h"
#include "testmessages.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// What the test items saw, across items and beyond their lifetime: "<id>:<what>".
QStringList* g_journal = nullptr;

void note(const QString& id, const QString& what)
{
    if (g_journal)
        g_journal->append(id + QLatin1Char(':') + what);
}

// An event (or condition) that serves the Set and Get commands of one type: Set counts in its
// settings, Get answers; it counts its constructions in its settings too, so a test can see an item
// made on the settings of another.
template <class IfSet, class IfGet> class TestEvent : public IfSchedulerEvent
{
public:
    TestEvent(IfApp*, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*, const QString& id)
        : m_id(id)
        , m_settings(settings)
    {
        m_settings->setValue(QStringLiteral("constructions"), m_settings->value("constructions", 0).toInt() + 1);
        m_settings->sync();
        note(m_id, QStringLiteral("created"));
    }
    ~TestEvent() override { note(m_id, QStringLiteral("destroyed")); }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override { return QStringLiteral("Test ") + m_id; }
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override
    {
        return { { QStringLiteral("Zone"), QStringLiteral("Zone of the event") },
            { QStringLiteral("Area"), QStringLiteral("Area of the event") } };
    }
    void processCommand(IfCmdBase* command) override
    {
        const QGuid* iid = command ? command->interfaceId() : nullptr;
        if (!iid)
            return;
        note(m_id, QString::fromLatin1(command->name()));
        if (*iid == IfSet::IID) {
            m_settings->setValue(QStringLiteral("sets"), m_settings->value("sets", 0).toInt() + 1);
            command->setResult(true);
        } else if (*iid == IfGet::IID) {
            command->setResult(true);
        }
    }

private:
    const QString m_id;
    const QIfPtr<IfSettings> m_settings;
};

using TimeEvent = TestEvent<IfSchedulerSetTimeEvent, IfSchedulerGetTimeEvent>;
using DatesEvent = TestEvent<IfSchedulerSetTaskDates, IfSchedulerGetTaskDates>;

// A recording action that answers the start-program Get with its own id.
class ProgramAction : public FakeSchedulerAction
{
public:
    ProgramAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* s, const QString& id)
        : FakeSchedulerAction(app, task, settings, s, id)
    {
        setJournal(g_journal);
    }
    void processCommand(IfCmdBase* command) override
    {
        FakeSchedulerAction::processCommand(command);
        IfSchedulerGetStartProgram* get = nullptr;
        if (command && command->queryInterface(IfSchedulerGetStartProgram::IID, reinterpret_cast<void**>(&get))) {
            const QIfPtr<IfSchedulerGetStartProgram> held = QIfPtr<IfSchedulerGetStartProgram>::adopt(get);
            held->res().programName = id();
            held->setResult(true);
        }
    }
};

// An action that leaves every command alone.
class SilentAction : public FakeSchedulerAction
{
public:
    SilentAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* s, const QString& id)
        : FakeSchedulerAction(app, task, settings, s, id)
    {
        setJournal(g_journal);
    }
};

// An action that ignores the id it is given.
class StubbornAction : public FakeSchedulerAction
{
public:
    StubbornAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* s, const QString&)
        : FakeSchedulerAction(app, task, settings, s, QStringLiteral("Stubborn.042"))
    {
        setJournal(g_journal);
    }
};

enum class Sender { Local, AdminHere, AdminElsewhere, PeerWithoutUser, PeerAdminHere, PeerAdminElsewhere };

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_journal = &m_journal;
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        registerSupportTestMessages(&m_io);
        m_objects.registerObject(QStringLiteral("scheduler"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());

        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setSchedulerItems(&m_items);

        m_items.addCategory(QStringLiteral("time"), QStringLiteral("Time"));
        m_items.addCategory(QStringLiteral("system"), QStringLiteral("System"));
        m_items.addEventFactory(QStringLiteral("time"), QStringLiteral("SchedulerTimeEvent"),
            new QSchedulerEventFactory1<TimeEvent, IfSchedulerSetTimeEvent, IfSchedulerGetTimeEvent>(
                &m_app, "Activation time", "input_clock", "SchedulerTimeEventConfig", SchedulerItemEvent | SchedulerItemCondition));
        // A longer type id that contains the one above.
        m_items.addEventFactory(QStringLiteral("time"), QStringLiteral("SchedulerTimeEventX"),
            new QSchedulerEventFactory<TimeEvent>(&m_app, "Other time", "input_clock", "X", SchedulerItemEvent));
        m_items.addEventFactory(QStringLiteral("time"), QStringLiteral("SchedulerDatesCondition"),
            new QSchedulerEventFactory1<DatesEvent, IfSchedulerSetTaskDates, IfSchedulerGetTaskDates>(
                &m_app, "Date range", "calendar", "SchedulerDatesEventConfig", SchedulerItemCondition));
        m_items.addActionFactory(QStringLiteral("system"), QStringLiteral("SchedulerStartProgram"),
            new QSchedulerActionFactory1<IfApp, ProgramAction, IfSchedulerSetStartProgram,
                IfSchedulerGetStartProgram>(&m_app, "Execute program", "run", "SchedulerStartProgramActionConfig"));
        m_items.addActionFactory(QStringLiteral("system"), QStringLiteral("SchedulerPtzPreset"),
            new QSchedulerActionFactory1<IfApp, SilentAction, IfSchedulerSetPtzPreset, IfSchedulerGetPtzPreset>(
                &m_app, "Recall preset", "preset_save", "SchedulerPtzPresetActionConfig"));
        m_items.addActionFactory(QString(), QStringLiteral("Stubborn"),
            new QSchedulerActionFactory<IfApp, StubbornAction>(&m_app, "Stubborn", "x", "y"));
        m_items.registerCommands();

        m_admin->setAdmin(QStringLiteral("hux"));
        m_otherAdmin->setAdmin(QStringLiteral("elsewhere"));
    }
    void TearDown() override
    {
        if (m_plugin) {
            m_plugin->save();
            m_plugin->exit();
            m_plugin.reset();
        }
        m_main.runPending();
        // Device change announcements still timed would outlive the device manager.
        m_main.clear();
        g_journal = nullptr;
    }

    void startPlugin(const QString& device = QStringLiteral("hux"))
    {
        m_plugin.reset(new QScheduler(device));
        ASSERT_TRUE(m_plugin->init(&m_app, QString()));
        m_plugin->load();
    }
    void reload()
    {
        m_plugin->save();
        m_plugin->load();
    }

    // Writes a task into the scheduler's settings as an earlier session left it.
    void seedTask(const QString& id, bool enabled, const QStringList& events, const QStringList& conditions = {},
        const QStringList& actions = {})
    {
        QIfPtr<IfSettings> group;
        ASSERT_TRUE(m_settings.globalGroupForConnection(QStringLiteral("schedulerhux"), group.out()));
        QStringList tasks = group->value("tasks").toStringList();
        tasks << id;
        group->setValue(QStringLiteral("tasks"), tasks);
        QIfPtr<IfSettings> task;
        ASSERT_TRUE(group->subgroup(id, task.out()));
        task->setValue(QStringLiteral("name"), QStringLiteral("Seeded ") + id);
        task->setValue(QStringLiteral("enabled"), enabled);
        task->setValue(QStringLiteral("events"), events);
        task->setValue(QStringLiteral("conditions"), conditions);
        task->setValue(QStringLiteral("actions"), actions);
        group->sync();
    }

    QString iniPath(const QString& group = QStringLiteral("schedulerhux")) const
    {
        return m_dir.path() + QStringLiteral("/core/global/conn1/") + group + QStringLiteral(".ini");
    }
    QStringList sections() const { return QSettings(iniPath(), QSettings::IniFormat).childGroups(); }
    QVariant ini(const QString& section, const QString& key) const
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        file.beginGroup(section);
        return file.value(key);
    }

    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    void stamp(IfMsgBase* command, Sender sender)
    {
        QPeerUser peer;
        switch (sender) {
        case Sender::Local:
            break;
        case Sender::AdminHere:
            command->setUser(m_admin.get());
            break;
        case Sender::AdminElsewhere:
            command->setUser(m_otherAdmin.get());
            break;
        case Sender::PeerWithoutUser:
            command->setAddress(QStringLiteral("10.0.0.7:5000"));
            break;
        case Sender::PeerAdminHere:
            ASSERT_TRUE(QPeerUser::make(m_admin.get(), &peer));
            ASSERT_TRUE(qStampFromPeer(command, peer, QStringLiteral("10.0.0.7:5000")));
            break;
        case Sender::PeerAdminElsewhere:
            ASSERT_TRUE(QPeerUser::make(m_otherAdmin.get(), &peer));
            ASSERT_TRUE(qStampFromPeer(command, peer, QStringLiteral("10.0.0.7:5000")));
            break;
        }
    }
    // Sends through the object's proxy, as every client does, and lets "mainThread" serve it.
    int send(IfCmdBase* command, const QString& object = QStringLiteral("scheduler..hux"))
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(object, &raw)) << qPrintable(object);
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (proxy)
            proxy->send(command);
        m_main.runPending();
        return command->state();
    }

    int setTask(const QString& id, const QString& name, bool enabled, Sender sender = Sender::Local)
    {
        const auto cmd = make<IfSchedulerSetTaskItem>();
        cmd->req().info.id = id;
        cmd->req().info.name = name;
        cmd->req().info.status = enabled;
        stamp(cmd.get(), sender);
        return send(cmd.get());
    }
    QList<QSchedulerTaskInfo> tasks()
    {
        const auto cmd = make<IfSchedulerGetTasks>();
        EXPECT_EQ(send(cmd.get()), 1);
        return cmd->res().taskList;
    }
    QStringList taskIds()
    {
        QStringList ids;
        for (const QSchedulerTaskInfo& info : tasks())
            ids << info.id;
        return ids;
    }
    // Adds an item of one kind (1, 2, 4); the new id, or empty with the status in *status.
    QString addItem(int kind, const QString& taskId, const QString& factoryId, int* status = nullptr)
    {
        QString id;
        int state = 0;
        if (kind == SchedulerItemEvent) {
            const auto cmd = make<IfSchedulerAddEvent>();
            cmd->req().taskId = taskId;
            cmd->req().factoryId = factoryId;
            state = send(cmd.get());
            id = cmd->res().eventId;
        } else if (kind == SchedulerItemCondition) {
            const auto cmd = make<IfSchedulerAddCondition>();
            cmd->req().taskId = taskId;
            cmd->req().factoryId = factoryId;
            state = send(cmd.get());
            id = cmd->res().conditionId;
        } else {
            const auto cmd = make<IfSchedulerAddAction>();
            cmd->req().taskId = taskId;
            cmd->req().factoryId = factoryId;
            state = send(cmd.get());
            id = cmd->res().actionId;
        }
        if (status)
            *status = state;
        return id;
    }
    int delItem(int kind, const QString& taskId, const QString& itemId)
    {
        if (kind == SchedulerItemEvent) {
            const auto cmd = make<IfSchedulerDelEvent>();
            cmd->req().taskId = taskId;
            cmd->req().eventId = itemId;
            return send(cmd.get());
        }
        if (kind == SchedulerItemCondition) {
            const auto cmd = make<IfSchedulerDelCondition>();
            cmd->req().taskId = taskId;
            cmd->req().conditionId = itemId;
            return send(cmd.get());
        }
        const auto cmd = make<IfSchedulerDelAction>();
        cmd->req().taskId = taskId;
        cmd->req().actionId = itemId;
        return send(cmd.get());
    }
    int testAction(const QString& taskId, const QString& actionId, bool enabled)
    {
        const auto cmd = make<IfSchedulerTestTaskItem>();
        cmd->req().id = taskId;
        cmd->req().actionId = actionId;
        cmd->req().enabled = enabled;
        return send(cmd.get());
    }
    FakeSchedulerAction* action(const QString& taskId, const QString& actionId) const
    {
        QSchedulerTask* t = m_plugin ? m_plugin->task(taskId) : nullptr;
        return t ? dynamic_cast<FakeSchedulerAction*>(t->action(actionId)) : nullptr;
    }

    QStringList m_journal;
    QFakeClockScheduler m_main;
    FakeApp m_app;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QSchedulerItemFactory m_items { &m_app };
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> m_otherAdmin { new FakeUser(QStringLiteral("other")) };
    std::unique_ptr<QScheduler> m_plugin;
};

// --- The plugin ---------------------------------------------------------------------------------

TEST_F(SchedulerTest, DeviceIdNamesThePluginTheSettingsGroupAndTheCommandObject)
{
    struct Case
    {
        QString device;
        QString plugin;
        QString group;
        QString object;
    };
    const Case cases[] = {
        { "hux", "scheduler.hux", "schedulerhux", "scheduler..hux" },
        { "srv.a.b", "scheduler.srv.a.b", "schedulersrvab", "scheduler..srv.a.b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.device));
        QScheduler plugin(c.device);
        EXPECT_EQ(plugin.name(), c.plugin);
        EXPECT_EQ(plugin.settingsGroupName(), c.group);
        ASSERT_TRUE(plugin.init(&m_app, QString()));
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(c.device, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        EXPECT_TRUE(device->hasConfigObject(QStringLiteral("scheduler")));
        EXPECT_TRUE(device->schema().contains(QStringLiteral("SchedulerConfigView")));

        // Not served before load, nor after save.
        const auto early = make<IfSchedulerGetTasks>();
        EXPECT_EQ(send(early.get(), c.object), int(IfCmdBase::NoObject));

        plugin.load();
        const auto create = make<IfSchedulerSetTaskItem>();
        create->req().info.id = QStringLiteral("t1");
        create->req().info.name = QStringLiteral("First");
        EXPECT_EQ(send(create.get(), c.object), 1);
        EXPECT_TRUE(QFile::exists(iniPath(c.group)));
        QSettings file(iniPath(c.group), QSettings::IniFormat);
        EXPECT_EQ(file.value(c.group + QStringLiteral("/tasks")).toStringList(), QStringList { "t1" });
        EXPECT_EQ(file.childGroups(), QStringList({ c.group, c.group + ".t1" }));

        // The access check asks about the whole device id, dots and all.
        const QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("admin")));
        admin->setAdmin(c.device);
        for (FakeUser* user : { admin.get(), m_admin.get() }) {
            const auto get = make<IfSchedulerGetTasks>();
            get->setUser(user);
            EXPECT_EQ(send(get.get(), c.object), user == admin.get() || c.device == "hux" ? 1 : 4);
        }

        plugin.save();
        const auto late = make<IfSchedulerGetTasks>();
        EXPECT_EQ(send(late.get(), c.object), int(IfCmdBase::NoObject));
        EXPECT_TRUE(plugin.taskIds().isEmpty());
        plugin.exit();
    }
}

TEST_F(SchedulerTest, InterfaceLookupAnswersThePluginOnly)
{
    QScheduler plugin(QStringLiteral("hux"));
    void* out = nullptr;
    EXPECT_TRUE(plugin.queryInterface(IfPlugin::IID, &out));
    EXPECT_EQ(out, static_cast<IfPlugin*>(&plugin));
    out = nullptr;
    EXPECT_TRUE(plugin.queryInterface(IfUnknownInterface::IID, &out));
    EXPECT_EQ(out, static_cast<IfUnknownInterface*>(&plugin));
    out = &plugin;
    EXPECT_FALSE(plugin.queryInterface(IfApp::IID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(plugin.queryInterface(IfPlugin::IID, nullptr));
}

TEST_F(SchedulerTest, InitFailsWithoutEngineRootOrDevice)
{
    QAssertCapture capture;
    {
        QScheduler plugin(QStringLiteral("hux"));
        EXPECT_FALSE(plugin.init(nullptr, QString()));
        plugin.load(); // nothing to load: no crash, nothing served
        plugin.save();
        plugin.exit();
    }
    {
        QScheduler plugin { QString() };
        EXPECT_FALSE(plugin.init(&m_app, QString()));
        plugin.load();
        plugin.save();
    }
    {
        FakeApp bare;
        bare.setMainThread(&m_main);
        QScheduler plugin(QStringLiteral("hux"));
        EXPECT_FALSE(plugin.init(&bare, QString())) << "no device manager";
    }
    {
        QScheduler plugin(QStringLiteral("hux"));
        ASSERT_TRUE(plugin.init(&m_app, QString()));
        EXPECT_FALSE(plugin.init(&m_app, QString())) << "a second init would bind everything twice";
        EXPECT_TRUE(capture.texts().filter("registerHandlerForAdmin").isEmpty());
        plugin.exit();
    }
}

TEST_F(SchedulerTest, LoadSkipsEmptyDuplicateAndUnsafeTaskIds)
{
    seedTask(QStringLiteral("a"), false, {});
    seedTask(QStringLiteral("b"), false, {});
    {
        QIfPtr<IfSettings> group;
        ASSERT_TRUE(m_settings.globalGroupForConnection(QStringLiteral("schedulerhux"), group.out()));
        group->setValue(QStringLiteral("tasks"), QStringList({ "a", "", "b", "a", "b.SchedulerTimeEvent.001" }));
        group->sync();
    }
    QAssertCapture capture;
    startPlugin();
    EXPECT_EQ(m_plugin->taskIds(), QStringList({ "a", "b" }));
    EXPECT_EQ(capture.texts().filter("Q_ASSERTL(!taskId.isEmpty())").size(), 1);
    EXPECT_EQ(tasks().first().name, QStringLiteral("Seeded a"));
}

TEST_F(SchedulerTest, SaveThenLoadRebuildsTheSameTasks)
{
    seedTask(QStringLiteral("old"), true, { "SchedulerTimeEvent.001" }, {}, { "SchedulerStartProgram.001" });
    startPlugin();
    ASSERT_EQ(setTask("new", "Made by command", false), 1);
    ASSERT_FALSE(addItem(SchedulerItemCondition, "new", "SchedulerDatesCondition").isEmpty());
    const QList<QSchedulerTaskInfo> before = tasks();

    m_journal.clear();
    reload();
    EXPECT_TRUE(m_journal.contains("SchedulerDatesCondition.001:destroyed"));
    EXPECT_TRUE(m_journal.contains("SchedulerDatesCondition.001:created"));
    const QList<QSchedulerTaskInfo> after = tasks();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].status, before[i].status);
    }
    EXPECT_EQ(m_plugin->task("old")->eventIds(), QStringList { "SchedulerTimeEvent.001" });
    EXPECT_EQ(m_plugin->task("old")->actionIds(), QStringList { "SchedulerStartProgram.001" });
    EXPECT_EQ(m_plugin->task("new")->conditionIds(), QStringList { "SchedulerDatesCondition.001" });
}

// --- Access ---------------------------------------------------------------------------------------

TEST_F(SchedulerTest, OnlyLocalCallersAndAdministratorsOfTheDeviceAreServed)
{
    startPlugin();
    ASSERT_EQ(setTask("t", "Task", false), 1);
    struct Case
    {
        Sender sender;
        int status;
    };
    const Case cases[] = {
        { Sender::Local, 1 },
        { Sender::AdminHere, 1 },
        { Sender::PeerAdminHere, 1 },
        { Sender::AdminElsewhere, 4 },
        { Sender::PeerAdminElsewhere, 4 },
        { Sender::PeerWithoutUser, 4 },
    };
    int served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.sender));
        // A task-store change...
        const auto add = make<IfSchedulerAddAction>();
        add->req().taskId = QStringLiteral("t");
        add->req().factoryId = QStringLiteral("SchedulerStartProgram");
        stamp(add.get(), c.sender);
        EXPECT_EQ(send(add.get()), c.status);
        served += c.status == 1;
        EXPECT_EQ(m_plugin->task("t")->actionIds().size(), served);
        EXPECT_EQ(add->res().actionId.isEmpty(), c.status != 1);

        // ...and a per-item command through the catch-all pass the same check.
        const auto get = make<IfSchedulerGetStartProgram>();
        get->req().taskId = QStringLiteral("t");
        get->req().actionId = QStringLiteral("SchedulerStartProgram.001");
        stamp(get.get(), c.sender);
        EXPECT_EQ(send(get.get()), c.status);

        EXPECT_EQ(setTask(QStringLiteral("x%1").arg(int(c.sender)), "X", false, c.sender), c.status);
    }
    EXPECT_EQ(taskIds().size(), 1 + served);
}

// --- Tasks ----------------------------------------------------------------------------------------

TEST_F(SchedulerTest, TasksAreCreatedRenamedEnabledAndDeletedInTheSettings)
{
    startPlugin();
    EXPECT_TRUE(tasks().isEmpty());

    ASSERT_EQ(setTask("t2", "Second", false), 1);
    ASSERT_EQ(setTask("t1", "First", true), 1);
    EXPECT_EQ(ini("schedulerhux", "tasks").toStringList(), QStringList({ "t1", "t2" }));
    EXPECT_EQ(ini("schedulerhux.t1", "name").toString(), QStringLiteral("First"));
    EXPECT_TRUE(ini("schedulerhux.t1", "enabled").toBool());
    EXPECT_FALSE(ini("schedulerhux.t2", "enabled").toBool());

    const QList<QSchedulerTaskInfo> listed = tasks();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, QStringLiteral("t1"));
    EXPECT_EQ(listed[0].name, QStringLiteral("First"));
    EXPECT_TRUE(listed[0].status);
    EXPECT_EQ(listed[1].id, QStringLiteral("t2"));
    EXPECT_FALSE(listed[1].status);

    // An existing task is renamed and switched, not created again.
    ASSERT_EQ(setTask("t1", "Renamed", false), 1);
    EXPECT_EQ(ini("schedulerhux.t1", "name").toString(), QStringLiteral("Renamed"));
    EXPECT_FALSE(ini("schedulerhux.t1", "enabled").toBool());
    EXPECT_EQ(tasks().size(), 2);

    ASSERT_FALSE(addItem(SchedulerItemEvent, "t1", "SchedulerTimeEvent").isEmpty());
    ASSERT_FALSE(addItem(SchedulerItemAction, "t1", "SchedulerStartProgram").isEmpty());
    EXPECT_TRUE(sections().contains("schedulerhux.t1.SchedulerTimeEvent.001"));

    const auto del = make<IfSchedulerDelTaskItem>();
    del->req().id = QStringLiteral("t1");
    EXPECT_EQ(send(del.get()), 1);
    EXPECT_TRUE(m_journal.contains("SchedulerTimeEvent.001:destroyed"));
    EXPECT_TRUE(m_journal.contains("SchedulerStartProgram.001:destroyed"));
    EXPECT_EQ(sections(), QStringList({ "schedulerhux", "schedulerhux.t2" }));
    EXPECT_EQ(ini("schedulerhux", "tasks").toStringList(), QStringList { "t2" });

    const auto again = make<IfSchedulerDelTaskItem>();
    again->req().id = QStringLiteral("t1");
    EXPECT_EQ(send(again.get()), 2);
}

// A task change that the scheduler's file cannot take (a read-only or full disk) would be otherwise
// at the next start: it is refused with the file and the reason, and undone in memory.
TEST_F(SchedulerTest, ATaskChangeTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    SmallVolume volume(QFileInfo(iniPath()).path(), "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    startPlugin();
    ASSERT_EQ(setTask("t1", "First", false), 1);
    // One item of each kind, for their removals.
    const QStringList events { addItem(SchedulerItemEvent, "t1", "SchedulerTimeEvent") };
    const QStringList conditions { addItem(SchedulerItemCondition, "t1", "SchedulerDatesCondition") };
    const QStringList actions { addItem(SchedulerItemAction, "t1", "SchedulerStartProgram") };
    ASSERT_EQ(actions, QStringList { "SchedulerStartProgram.001" });
    const QStringList before = sections();
    ASSERT_TRUE(volume.makeReadOnly());
    const auto setTaskItem = [this](const char* id, const char* name, bool enabled) {
        const auto cmd = make<IfSchedulerSetTaskItem>();
        cmd->req().info.id = QString::fromLatin1(id);
        cmd->req().info.name = QString::fromLatin1(name);
        cmd->req().info.status = enabled;
        send(cmd.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    const auto added = [this](QIfPtr<IfCmdBase> cmd) {
        send(cmd.get());
        return cmd;
    };
    const auto addEvent = [&] {
        const auto cmd = make<IfSchedulerAddEvent>();
        cmd->req().taskId = QStringLiteral("t1");
        cmd->req().factoryId = QStringLiteral("SchedulerTimeEvent");
        return added(QIfPtr<IfCmdBase>(cmd));
    };
    const auto addCondition = [&] {
        const auto cmd = make<IfSchedulerAddCondition>();
        cmd->req().taskId = QStringLiteral("t1");
        cmd->req().factoryId = QStringLiteral("SchedulerDatesCondition");
        return added(QIfPtr<IfCmdBase>(cmd));
    };
    const auto addAction = [&] {
        const auto cmd = make<IfSchedulerAddAction>();
        cmd->req().taskId = QStringLiteral("t1");
        cmd->req().factoryId = QStringLiteral("SchedulerStartProgram");
        return added(QIfPtr<IfCmdBase>(cmd));
    };
    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
    };
    const Case cases[] = {
        { "a new task", [&] { return setTaskItem("t2", "Second", true); } },
        { "a rename", [&] { return setTaskItem("t1", "Renamed", false); } },
        { "a switch", [&] { return setTaskItem("t1", "First", true); } },
        { "an event", addEvent },
        { "a condition", addCondition },
        { "an action", addAction },
        { "a removal", [&] {
             const auto cmd = make<IfSchedulerDelTaskItem>();
             cmd->req().id = QStringLiteral("t1");
             return added(QIfPtr<IfCmdBase>(cmd));
         } },
        { "an event's removal", [&] {
             const auto cmd = make<IfSchedulerDelEvent>();
             cmd->req().taskId = QStringLiteral("t1");
             cmd->req().eventId = events.value(0);
             return added(QIfPtr<IfCmdBase>(cmd));
         } },
        { "a condition's removal", [&] {
             const auto cmd = make<IfSchedulerDelCondition>();
             cmd->req().taskId = QStringLiteral("t1");
             cmd->req().conditionId = conditions.value(0);
             return added(QIfPtr<IfCmdBase>(cmd));
         } },
        { "an action's removal", [&] {
             const auto cmd = make<IfSchedulerDelAction>();
             cmd->req().taskId = QStringLiteral("t1");
             cmd->req().actionId = actions.value(0);
             return added(QIfPtr<IfCmdBase>(cmd));
         } },
    };
    const QString refusal = "The task cannot be saved: \"" + iniPath() + "\": it is read-only ("
        + QString::fromLocal8Bit(strerror(EROFS)) + ").";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(), refusal);
        const QList<QSchedulerTaskInfo> listed = tasks();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].id, QStringLiteral("t1"));
        EXPECT_EQ(listed[0].name, QStringLiteral("First"));
        EXPECT_FALSE(listed[0].status);
        const QSchedulerTask* task = m_plugin->task(QStringLiteral("t1"));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->eventIds(), events);
        EXPECT_EQ(task->conditionIds(), conditions);
        EXPECT_EQ(task->actionIds(), actions);
    }
    ASSERT_TRUE(volume.makeWritable());
    // With room again the next write takes nothing that was refused.
    ASSERT_EQ(setTask("t3", "Third", false), 1);
    EXPECT_EQ(ini("schedulerhux", "tasks").toStringList(), QStringList({ "t1", "t3" }));
    EXPECT_EQ(ini("schedulerhux.t1", "name").toString(), QStringLiteral("First"));
    EXPECT_FALSE(ini("schedulerhux.t1", "enabled").toBool());
    EXPECT_EQ(ini("schedulerhux.t1", "events").toStringList(), events);
    EXPECT_EQ(ini("schedulerhux.t1", "conditions").toStringList(), conditions);
    EXPECT_EQ(ini("schedulerhux.t1", "actions").toStringList(), actions);
    QStringList after = before;
    after << "schedulerhux.t3";
    EXPECT_EQ(sections(), after);
    // And the next item of each kind is the second.
    EXPECT_EQ(addItem(SchedulerItemEvent, "t1", "SchedulerTimeEvent"), QStringLiteral("SchedulerTimeEvent.002"));
}

TEST_F(SchedulerTest, TaskIdsThatCannotBeOwnSectionsAreRefused)
{
    startPlugin();
    ASSERT_EQ(setTask("t1", "Task", false), 1);
    ASSERT_FALSE(addItem(SchedulerItemEvent, "t1", "SchedulerTimeEvent").isEmpty());
    QAssertCapture capture;
    // "t1.SchedulerTimeEvent.001" would share the section of t1's event, and deleting it would take
    // the event's settings along.
    for (const char* id : { "", "t1.SchedulerTimeEvent.001", "a/b", "a\\b" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(setTask(id, "Bad", false), 2);
    }
    EXPECT_EQ(taskIds(), QStringList { "t1" });
    EXPECT_EQ(ini("schedulerhux", "tasks").toStringList(), QStringList { "t1" });
    EXPECT_EQ(sections(), QStringList({ "schedulerhux", "schedulerhux.t1", "schedulerhux.t1.SchedulerTimeEvent.001" }));
}

TEST_F(SchedulerTest, WithoutSettingsNoTaskCanBeCreated)
{
    m_app.setSettings(nullptr);
    QAssertCapture capture;
    startPlugin();
    EXPECT_EQ(setTask("t1", "Task", false), 2);
    EXPECT_TRUE(tasks().isEmpty());
}

// --- Items ----------------------------------------------------------------------------------------

TEST_F(SchedulerTest, NextItemIdFollowsTheLastIdOfTheType)
{
    struct Case
    {
        QStringList ids;
        QString type;
        QString expected;
    };
    const Case cases[] = {
        { {}, "SchedulerTimeEvent", "SchedulerTimeEvent.001" },
        { { "SchedulerTimeEvent.001", "SchedulerTimeEvent.003" }, "SchedulerTimeEvent", "SchedulerTimeEvent.004" },
        { { "SchedulerTimeEvent.003", "SchedulerTimeEvent.001" }, "SchedulerTimeEvent", "SchedulerTimeEvent.004" },
        { { "SchedulerTimeEvent.999", "SchedulerTimeEvent.1000" }, "SchedulerTimeEvent", "SchedulerTimeEvent.1000" },
        { { "SchedulerTimeEvent.1000" }, "SchedulerTimeEvent", "SchedulerTimeEvent.1001" },
        { { "SchedulerTimeEventX.007", "Other.050" }, "SchedulerTimeEvent", "SchedulerTimeEvent.008" },
        { { "Other.050" }, "SchedulerTimeEvent", "SchedulerTimeEvent.001" },
        { { "SchedulerTimeEvent.abc" }, "SchedulerTimeEvent", "SchedulerTimeEvent.001" },
        { { "SchedulerTimeEvent.2147483647" }, "SchedulerTimeEvent", "SchedulerTimeEvent.2147483648" },
        { {}, "Odd%2Type", "Odd%2Type.001" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.ids.join(',') + " + " + c.type));
        EXPECT_EQ(QScheduler::nextItemId(c.ids, c.type), c.expected);
    }
}

TEST_F(SchedulerTest, AddedItemsGetNumberedIdsPerKind)
{
    seedTask("gap", false, { "SchedulerTimeEvent.001", "SchedulerTimeEvent.003" });
    seedTask("long", false, { "SchedulerTimeEventX.002" });
    seedTask("mixed", false, { "SchedulerTimeEvent.001" }, {}, { "SchedulerStartProgram.005" });
    startPlugin();
    ASSERT_EQ(setTask("empty", "Empty", false), 1);
    struct Case
    {
        const char* task;
        int kind;
        const char* factory;
        const char* expected;
    };
    const Case cases[] = {
        { "empty", SchedulerItemEvent, "SchedulerTimeEvent", "SchedulerTimeEvent.001" },
        { "empty", SchedulerItemEvent, "SchedulerTimeEvent", "SchedulerTimeEvent.002" },
        { "gap", SchedulerItemEvent, "SchedulerTimeEvent", "SchedulerTimeEvent.004" },
        { "long", SchedulerItemEvent, "SchedulerTimeEvent", "SchedulerTimeEvent.003" },
        // Conditions and actions are counted among their own kind.
        { "mixed", SchedulerItemCondition, "SchedulerTimeEvent", "SchedulerTimeEvent.001" },
        { "mixed", SchedulerItemAction, "SchedulerStartProgram", "SchedulerStartProgram.006" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        int status = 0;
        EXPECT_EQ(addItem(c.kind, c.task, c.factory, &status), QString::fromLatin1(c.expected));
        EXPECT_EQ(status, 1);
    }
    QSchedulerTask* mixed = m_plugin->task("mixed");
    EXPECT_EQ(mixed->conditionIds(), QStringList { "SchedulerTimeEvent.001" });
    EXPECT_EQ(mixed->eventIds(), QStringList { "SchedulerTimeEvent.001" });
    EXPECT_EQ(ini("schedulerhux.empty", "events").toStringList(),
        QStringList({ "SchedulerTimeEvent.001", "SchedulerTimeEvent.002" }));
    EXPECT_EQ(ini("schedulerhux.gap.SchedulerTimeEvent.004", "constructions").toInt(), 1);
}

TEST_F(SchedulerTest, AddingFailsWithoutTaskFactoryOrFreeId)
{
    seedTask("full", false, { "SchedulerTimeEvent.999", "SchedulerTimeEvent.1000" });
    seedTask("on", true, {});
    seedTask("off", false, {});
    startPlugin();
    const QStringList before = sections();
    m_journal.clear();
    QAssertCapture capture;
    struct Case
    {
        const char* name;
        const char* task;
        int kind;
        const char* factory;
    };
    const Case cases[] = {
        { "no such task", "ghost", SchedulerItemEvent, "SchedulerTimeEvent" },
        { "no such factory", "off", SchedulerItemEvent, "NoSuchEvent" },
        { "event type as action", "off", SchedulerItemAction, "SchedulerTimeEvent" },
        { "999 sorts after 1000", "full", SchedulerItemEvent, "SchedulerTimeEvent" },
        { "enabled task", "on", SchedulerItemAction, "SchedulerStartProgram" },
        { "enabled task", "on", SchedulerItemCondition, "SchedulerDatesCondition" },
        { "item under another id", "off", SchedulerItemAction, "Stubborn" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        EXPECT_TRUE(addItem(c.kind, c.task, c.factory, &status).isEmpty());
        EXPECT_EQ(status, 2);
    }
    EXPECT_EQ(m_plugin->task("full")->eventIds(), QStringList({ "SchedulerTimeEvent.1000", "SchedulerTimeEvent.999" }));
    EXPECT_TRUE(m_plugin->task("on")->actionIds().isEmpty());
    EXPECT_TRUE(m_plugin->task("on")->conditionIds().isEmpty());
    EXPECT_TRUE(m_plugin->task("off")->actionIds().isEmpty());
    // Items that were made and refused are gone again; none was made on the settings of item 1000.
    EXPECT_EQ(m_journal, QStringList({ "SchedulerStartProgram.001:destroyed", "SchedulerDatesCondition.001:created",
                             "SchedulerDatesCondition.001:destroyed", "Stubborn.042:destroyed" }));
    EXPECT_EQ(ini("schedulerhux.full.SchedulerTimeEvent.1000", "constructions").toInt(), 1);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(action && action->id() == actionId)"));
    // Only the groups that refused items wrote into remain; no task lists them.
    for (const QString& s : sections())
        EXPECT_TRUE(before.contains(s) || s.startsWith("schedulerhux.on.")) << qPrintable(s);
}

TEST_F(SchedulerTest, DeletedItemsLoseTheirSettingsAndTheirNumberIsReused)
{
    startPlugin();
    ASSERT_EQ(setTask("t", "Task", false), 1);
    ASSERT_EQ(addItem(SchedulerItemEvent, "t", "SchedulerTimeEvent"), "SchedulerTimeEvent.001");
    ASSERT_EQ(addItem(SchedulerItemEvent, "t", "SchedulerTimeEvent"), "SchedulerTimeEvent.002");
    ASSERT_EQ(addItem(SchedulerItemCondition, "t", "SchedulerDatesCondition"), "SchedulerDatesCondition.001");
    ASSERT_EQ(addItem(SchedulerItemAction, "t", "SchedulerStartProgram"), "SchedulerStartProgram.001");

    const auto set = make<IfSchedulerSetTimeEvent>();
    set->req().taskId = QStringLiteral("t");
    set->req().eventId = QStringLiteral("SchedulerTimeEvent.002");
    ASSERT_EQ(send(set.get()), 1);
    EXPECT_EQ(ini("schedulerhux.t.SchedulerTimeEvent.002", "sets").toInt(), 1);

    struct Case
    {
        int kind;
        const char* id;
        int status;
    };
    const Case cases[] = {
        { SchedulerItemEvent, "SchedulerTimeEvent.002", 1 },
        { SchedulerItemEvent, "SchedulerTimeEvent.002", 2 },
        { SchedulerItemCondition, "SchedulerTimeEvent.001", 2 }, // an event, not a condition
        { SchedulerItemCondition, "SchedulerDatesCondition.001", 1 },
        { SchedulerItemAction, "SchedulerStartProgram.007", 2 },
        { SchedulerItemAction, "SchedulerStartProgram.001", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(delItem(c.kind, "t", c.id), c.status);
    }
    EXPECT_EQ(delItem(SchedulerItemEvent, "ghost", "SchedulerTimeEvent.001"), 2);
    EXPECT_EQ(sections(), QStringList({ "schedulerhux", "schedulerhux.t", "schedulerhux.t.SchedulerTimeEvent.001" }));

    ASSERT_EQ(addItem(SchedulerItemEvent, "t", "SchedulerTimeEvent"), "SchedulerTimeEvent.002");
    EXPECT_FALSE(ini("schedulerhux.t.SchedulerTimeEvent.002", "sets").isValid()) << "starts without keys";

    // Nothing can be deleted while the task runs.
    ASSERT_EQ(setTask("t", "Task", true), 1);
    EXPECT_EQ(delItem(SchedulerItemEvent, "t", "SchedulerTimeEvent.001"), 2);
    EXPECT_EQ(m_plugin->task("t")->eventIds().size(), 2);
}

TEST_F(SchedulerTest, AvailableItemsAndTaskItemsAreListedAsXml)
{
    startPlugin();
    const auto list = make<IfSchedulerGetFactoryList>();
    ASSERT_EQ(send(list.get()), 1);
    auto objects = [](const QString& text) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(text)) << qPrintable(text);
        QStringList found;
        const QDomNodeList nodes = document.elementsByTagName(QStringLiteral("item"));
        for (int i = 0; i < nodes.size(); ++i) {
            const QString object = nodes.at(i).toElement().attribute(QStringLiteral("object"));
            if (!object.isEmpty() && nodes.at(i).parentNode().parentNode() == document.documentElement())
                found << object;
        }
        EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("item"));
        return found;
    };
    EXPECT_EQ(objects(list->res().events), QStringList({ "SchedulerTimeEvent", "SchedulerTimeEventX" }));
    EXPECT_EQ(objects(list->res().conditions), QStringList({ "SchedulerTimeEvent", "SchedulerDatesCondition" }));
    EXPECT_EQ(objects(list->res().actions), QStringList({ "SchedulerStartProgram", "SchedulerPtzPreset" }));

    ASSERT_EQ(setTask("t", "Task", false), 1);
    ASSERT_FALSE(addItem(SchedulerItemEvent, "t", "SchedulerTimeEvent").isEmpty());
    ASSERT_FALSE(addItem(SchedulerItemEvent, "t", "SchedulerTimeEvent").isEmpty());
    ASSERT_FALSE(addItem(SchedulerItemCondition, "t", "SchedulerDatesCondition").isEmpty());
    const auto get = make<IfSchedulerGetTaskItem>();
    get->req().id = QStringLiteral("t");
    ASSERT_EQ(send(get.get()), 1);
    const QSchedulerGetTaskItemRes& res = get->res();
    QDomDocument events;
    ASSERT_TRUE(events.setContent(res.events));
    const QDomElement root = events.documentElement();
    QStringList listed;
    for (QDomElement e = root.firstChildElement("item"); !e.isNull(); e = e.nextSiblingElement("item")) {
        listed << e.attribute("object");
        EXPECT_EQ(e.attribute("text"), "Test " + e.attribute("object"));
        EXPECT_EQ(e.attribute("icon"), "input_clock");
    }
    EXPECT_EQ(listed, QStringList({ "SchedulerTimeEvent.001", "SchedulerTimeEvent.002" }));
    EXPECT_EQ(res.eventCount, listed.size());
    EXPECT_TRUE(res.conditions.contains("SchedulerDatesCondition.001"));
    EXPECT_EQ(res.actions.trimmed(), QStringLiteral("<item/>"));

    ASSERT_FALSE(res.paramList.isEmpty());
    QStringList names;
    for (const QSchedulerEventParam& p : res.paramList)
        names << p.param;
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    const QSchedulerTaskParameters expected = m_plugin->task("t")->parameters();
    EXPECT_EQ(names.size(), expected.size());
    for (const QSchedulerEventParam& p : res.paramList) {
        SCOPED_TRACE(qPrintable(p.param));
        ASSERT_TRUE(expected.contains(p.param));
        EXPECT_EQ(p.description, expected[p.param].description);
        EXPECT_EQ(p.allEvents, expected[p.param].allEvents);
        EXPECT_EQ(p.info, expected[p.param].info);
    }
    EXPECT_TRUE(names.contains("Area"));
    EXPECT_TRUE(names.contains("EventName"));

    const auto missing = make<IfSchedulerGetTaskItem>();
    missing->req().id = QStringLiteral("ghost");
    EXPECT_EQ(send(missing.get()), 2);
}

TEST_F(SchedulerTest, OneActionIsTestedAtATimeOnADisabledTask)
{
    startPlugin();
    ASSERT_EQ(setTask("t", "Task", false), 1);
    const QString id = addItem(SchedulerItemAction, "t", "SchedulerStartProgram");
    const QString other = addItem(SchedulerItemAction, "t", "SchedulerStartProgram");
    ASSERT_EQ(setTask("on", "Running", false), 1);
    const QString running = addItem(SchedulerItemAction, "on", "SchedulerStartProgram");
    ASSERT_EQ(setTask("on", "Running", true), 1);

    struct Case
    {
        const char* task;
        QString action;
        bool enabled;
        int status;
    };
    const Case cases[] = {
        { "on", running, true, 2 },
        { "ghost", id, true, 2 },
        { "t", "SchedulerStartProgram.404", true, 2 },
        { "t", id, true, 1 },
        { "t", other, true, 2 }, // one test per task at a time
        { "t", other, false, 2 },
        { "t", id, false, 1 },
        { "t", id, false, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 %3").arg(c.task, c.action).arg(c.enabled)));
        EXPECT_EQ(testAction(c.task, c.action, c.enabled), c.status);
    }
    FakeSchedulerAction* tested = action("t", id);
    ASSERT_NE(tested, nullptr);
    EXPECT_EQ(tested->startCount(), 1);
    EXPECT_EQ(tested->stopCount(), 1);
    ASSERT_EQ(tested->executions().size(), 1);
    EXPECT_EQ(tested->executions()[0].parameters.value("EventName").toString(), QStringLiteral("Test event"));
    EXPECT_EQ(action("t", other)->startCount(), 0);
}

// --- Routing of the per-item commands ---------------------------------------------------------------

TEST_F(SchedulerTest, ItemCommandsReachTheItemTheyName)
{
    seedTask("t", false, { "SchedulerTimeEvent.001", "SchedulerTimeEvent.002" },
        { "SchedulerTimeEvent.002", "SchedulerTimeEvent.003", "SchedulerDatesCondition.001" },
        { "SchedulerStartProgram.001", "SchedulerPtzPreset.001" });
    startPlugin();
    const QStringList before = taskIds();

    enum Type { GetTime, GetDates, GetProgram, Kols, OtherFamily };
    struct Case
    {
        const char* name;
        Type type;
        const char* task;
        const char* item;
        int status;
        const char* reached; // journal entry of the item that saw it, or empty
    };
    const Case cases[] = {
        { "event", GetTime, "t", "SchedulerTimeEvent.001", 1, "SchedulerTimeEvent.001:SchedulerGetTimeEvent" },
        { "condition", GetDates, "t", "SchedulerDatesCondition.001", 1,
            "SchedulerDatesCondition.001:SchedulerGetTaskDates" },
        { "condition by a command of its own", GetTime, "t", "SchedulerTimeEvent.003", 1,
            "SchedulerTimeEvent.003:SchedulerGetTimeEvent" },
        { "event before condition", GetTime, "t", "SchedulerTimeEvent.002", 1,
            "SchedulerTimeEvent.002:SchedulerGetTimeEvent" },
        { "action", GetProgram, "t", "SchedulerStartProgram.001", 1, "" },
        { "no such task", GetTime, "ghost", "SchedulerTimeEvent.001", 10, "" },
        { "no such item", GetTime, "t", "SchedulerTimeEvent.009", 9, "" },
        { "item of another type", GetDates, "t", "SchedulerTimeEvent.001", 9,
            "SchedulerTimeEvent.001:SchedulerGetTaskDates" },
        { "action that ignores it", GetProgram, "t", "SchedulerPtzPreset.001", 9, "" },
        { "no factory of this program", Kols, "t", "SchedulerTimeEvent.001", 9, "" },
        { "another family", OtherFamily, "t", "", 9, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        QIfPtr<IfCmdBase> command;
        IfSchedulerGetStartProgram* program = nullptr;
        switch (c.type) {
        case GetTime: {
            auto cmd = make<IfSchedulerGetTimeEvent>();
            cmd->req().taskId = c.task;
            cmd->req().eventId = c.item;
            command = cmd;
            break;
        }
        case GetDates: {
            auto cmd = make<IfSchedulerGetTaskDates>();
            cmd->req().taskId = c.task;
            cmd->req().eventId = c.item;
            command = cmd;
            break;
        }
        case GetProgram: {
            auto cmd = make<IfSchedulerGetStartProgram>();
            cmd->req().taskId = c.task;
            cmd->req().actionId = c.item;
            program = cmd.get();
            command = cmd;
            break;
        }
        case Kols: {
            auto cmd = make<IfKolsSetKolsServerManagerSendReport>();
            cmd->req().taskId = c.task;
            cmd->req().actionId = c.item;
            command = cmd;
            break;
        }
        case OtherFamily:
            command = createTestMessage<QTestPing>(&m_app);
            break;
        }
        FakeSchedulerAction* ptz = action("t", "SchedulerPtzPreset.001");
        const int ptzBefore = ptz ? ptz->commandCount() : 0;
        EXPECT_EQ(send(command.get()), c.status);
        if (*c.reached) {
            EXPECT_EQ(m_journal, QStringList { c.reached });
        } else {
            EXPECT_TRUE(m_journal.filter(":Scheduler").isEmpty()) << qPrintable(m_journal.join(' '));
        }
        if (c.type == GetProgram && c.status == 1) {
            EXPECT_EQ(program->res().programName, QString::fromLatin1(c.item));
        }
        if (QString::fromLatin1(c.item) == "SchedulerPtzPreset.001") {
            ASSERT_NE(ptz, nullptr);
            EXPECT_EQ(ptz->commandCount(), ptzBefore + 1) << "the action saw the command";
        }
    }
    EXPECT_EQ(taskIds(), before);
}

TEST_F(SchedulerTest, CommandsFromAnotherThreadAreServedOnMainThread)
{
    startPlugin();
    ASSERT_EQ(setTask("t", "Task", false), 1);
    IfObjectProxy* raw = nullptr;
    ASSERT_TRUE(m_objects.object(QStringLiteral("scheduler..hux"), &raw));
    const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = QStringLiteral("t");
    add->req().factoryId = QStringLiteral("SchedulerTimeEvent");
    std::thread sender([&] { proxy->send(add.get()); });
    sender.join();
    EXPECT_TRUE(add->isReady()) << "waits for mainThread";
    EXPECT_GE(m_main.runPending(), 1);
    EXPECT_EQ(add->state(), 1);
    EXPECT_EQ(add->res().eventId, QStringLiteral("SchedulerTimeEvent.001"));
}

} // namespace
