// The scheduler inside a running engine: the program's built-in item types, the scheduler plugin on
// "mainThread", real channel objects, and commands sent through the object proxies as clients send
// them.

#include "fakeapp.h"
#include "fakeioprovider.h"
#include "interfaces/ifschedulerfactory.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifoutputservice.h"
#include "interfaces/ifvideochannelservice.h"
#include "app/qapp.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "objects/qiomanager.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/qschedulermessages.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtXml/QDomDocument>

#include <functional>

namespace {

const QString kTrigger = QStringLiteral("output..live..0..hux..1");
const QString kSiren = QStringLiteral("output..live..0..hux..2");
const QString kCamera = QStringLiteral("video..live..0..hux..1");

// Waits for a condition that another thread makes true; false when the deadline passes first.
bool waitUntil(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

class SchedulerRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerTimeItemFactories(m_app.get());
        registerVideoItemFactories(m_app.get());
        registerIoItemFactories(m_app.get());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    }
    void TearDown() override
    {
        m_siren.reset();
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }

    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    // Sends to the scheduler object as a client does and waits for the answer.
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object(QStringLiteral("scheduler..hux"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (!proxy)
            return -1;
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    void setTask(bool enabled)
    {
        const auto task = make<IfSchedulerSetTaskItem>();
        task->req().info = { QStringLiteral("road"), QStringLiteral("Siren on alarm"), enabled };
        ASSERT_EQ(send(task.get()), 1);
    }
    QString addEvent(const QString& type)
    {
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = QStringLiteral("road");
        add->req().factoryId = type;
        EXPECT_EQ(send(add.get()), 1) << qPrintable(type);
        return add->res().eventId;
    }
    // A task whose action switches the siren on for good.
    void addSirenAction()
    {
        const auto add = make<IfSchedulerAddAction>();
        add->req().taskId = QStringLiteral("road");
        add->req().factoryId = QStringLiteral("SchedulerOutputAction");
        ASSERT_EQ(send(add.get()), 1);
        EXPECT_EQ(add->res().actionId, QStringLiteral("SchedulerOutputAction.001"));
        const auto set = make<IfSchedulerSetOutputAction>();
        set->req().taskId = QStringLiteral("road");
        set->req().actionId = add->res().actionId;
        set->req().output = kSiren;
        set->req().persistent = true;
        set->req().activate = true;
        ASSERT_EQ(send(set.get()), 1);
    }
    // The siren's provider answers every command with success.
    void bindSiren()
    {
        m_siren.reset(new FakeIoProvider(m_app->mainThread(), QStringLiteral("hux")));
        m_siren->setAnswer(1);
        ASSERT_TRUE(m_siren->bind(m_app->objects(), kSiren));
    }
    bool sirenSwitchedOn()
    {
        return waitUntil([this] {
            const QList<QIfPtr<IfSetOutput>> sent = m_siren->receivedOf<IfSetOutput>();
            return !sent.isEmpty() && sent.last()->req().on;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    std::unique_ptr<FakeIoProvider> m_siren;
};

TEST_F(SchedulerRoadTest, AnOutputStateSwitchesAnotherOutputThroughAnEnabledTask)
{
    bindSiren();
    setTask(false);
    const QString eventId = addEvent(QStringLiteral("SchedulerOutputEvent"));
    ASSERT_EQ(eventId, QStringLiteral("SchedulerOutputEvent.001"));
    const auto watch = make<IfSchedulerSetOutputEvent>();
    watch->req().taskId = QStringLiteral("road");
    watch->req().eventId = eventId;
    watch->req().output = kTrigger;
    watch->req().activationTime = 0;
    ASSERT_EQ(send(watch.get()), 1);
    addSirenAction();
    setTask(true);

    IfOutputService* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(kTrigger, IfOutputService::IID, reinterpret_cast<void**>(&raw)));
    const QIfPtr<IfOutputService> trigger = QIfPtr<IfOutputService>::adopt(raw);
    EXPECT_TRUE(m_siren->receivedOf<IfSetOutput>().isEmpty());
    trigger->setOutputState(true);
    EXPECT_TRUE(sirenSwitchedOn());

    // The task and its items are in the settings: a second connection rebuilds them.
    ASSERT_TRUE(m_app->coreConnectionManager()->disconnect());
    ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    const auto get = make<IfSchedulerGetOutputEvent>();
    get->req().taskId = QStringLiteral("road");
    get->req().eventId = eventId;
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().output, kTrigger);
    EXPECT_TRUE(get->res().activated);
}

TEST_F(SchedulerRoadTest, MotionOnARealVideoChannelRunsTheTask)
{
    bindSiren();
    setTask(false);
    const QString eventId = addEvent(QStringLiteral("VideoMotionEvent"));
    const auto watch = make<IfSchedulerSetVideoMotionEvent>();
    watch->req().taskId = QStringLiteral("road");
    watch->req().eventId = eventId;
    watch->req().video = kCamera;
    watch->req().windowMask = 0x4;
    ASSERT_EQ(send(watch.get()), 1);
    addSirenAction();
    setTask(true);

    // The camera's provider reports motion as the channel's status bits.
    FakeIoProvider camera(m_app->mainThread(), QStringLiteral("hux"));
    ASSERT_TRUE(camera.bind(m_app->objects(), kCamera));
    IfVideoChannelService* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(kCamera, IfVideoChannelService::IID, reinterpret_cast<void**>(&raw)));
    const QIfPtr<IfVideoChannelService> service = QIfPtr<IfVideoChannelService>::adopt(raw);
    service->setStatus(0x3); // windows 0 and 1 only: not watched
    service->setStatus(0x4);
    EXPECT_TRUE(sirenSwitchedOn());
    EXPECT_EQ(m_siren->receivedOf<IfSetOutput>().size(), 1);
}

TEST_F(SchedulerRoadTest, TheEditorListsTheBuiltInTypesPerKind)
{
    const auto list = make<IfSchedulerGetFactoryList>();
    ASSERT_EQ(send(list.get()), 1);
    // type ids per category, as the editor receives them
    auto typesOf = [](const QString& xml) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml));
        QStringList out;
        for (QDomElement category = document.documentElement().firstChildElement(); !category.isNull();
             category = category.nextSiblingElement()) {
            QStringList types;
            for (QDomElement item = category.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
                types << item.attribute(QStringLiteral("object")) + "/" + item.attribute(QStringLiteral("config"));
            out << category.attribute(QStringLiteral("category")) + ": " + types.join(QStringLiteral(", "));
        }
        return out;
    };
    EXPECT_EQ(typesOf(list->res().events),
        (QStringList { "time: SchedulerDatesEvent/SchedulerDatesEventConfig, TimeTableEvent/TimeTableEventConfig, "
                       "SchedulerTimeEvent/SchedulerTimeEventConfig",
            "system: NoDeviceEvent/SchedulerNoDeviceConfig",
            "video: VideoMotionEvent/VideoMotionConfig, VideoNoMotionEvent/VideoMotionConfig, "
            "VideoNoSignalEvent/VideoNoSignalConfig",
            "inputs: SchedulerInputEvent/SchedulerInputEventConfig",
            "outputs: SchedulerOutputEvent/SchedulerOutputEventConfig" }));
    EXPECT_EQ(typesOf(list->res().conditions),
        (QStringList { "time: SchedulerDatesCondition/SchedulerDatesEventConfig, "
                       "TimeTableCondition/TimeTableEventConfig",
            "system: NoDeviceCondition/SchedulerNoDeviceConfig",
            "video: VideoMotionCondition/VideoMotionConfig, VideoNoMotionCondition/VideoMotionConfig, "
            "VideoNoSignalCondition/VideoNoSignalConfig",
            "inputs: SchedulerInputCondition/SchedulerInputEventConfig",
            "outputs: SchedulerOutputCondition/SchedulerOutputEventConfig" }));
    EXPECT_EQ(typesOf(list->res().actions),
        (QStringList { "system: SchedulerStartProgram/SchedulerStartProgramActionConfig",
            "audioback: SchedulerBackChannelAction/SchedulerBackChannelActionConfig",
            "ptz: SchedulerPtzPreset/SchedulerPtzPresetActionConfig, "
            "SchedulerPtzPresets/SchedulerPtzPresetsActionConfig",
            "outputs: SchedulerOutputAction/SchedulerOutputActionConfig" }));
}

// The registration functions on a bare registry, without an engine.
class BuiltInItemsTest : public ::testing::Test
{
protected:
    BuiltInItemsTest() { m_app.setSchedulerItems(&m_registry); }
    QString types(int kind)
    {
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("item"));
        m_registry.availableItems(root, QString(), kind);
        QStringList out;
        const QDomNodeList items = root.elementsByTagName(QStringLiteral("item"));
        for (int i = 0; i < items.size(); ++i) {
            const QString object = items.at(i).toElement().attribute(QStringLiteral("object"));
            if (!object.isEmpty())
                out << object;
        }
        return out.join(QLatin1Char(' '));
    }

    FakeApp m_app;
    QSchedulerItemFactory m_registry { &m_app };
};

TEST_F(BuiltInItemsTest, TheVideoGroupBeforeTheTimeGroupLosesTheNoDeviceTypes)
{
    registerVideoItemFactories(&m_app);
    registerTimeItemFactories(&m_app);
    EXPECT_FALSE(types(SchedulerItemEvent).contains(QStringLiteral("NoDeviceEvent")));
    EXPECT_FALSE(types(SchedulerItemCondition).contains(QStringLiteral("NoDeviceCondition")));
    EXPECT_TRUE(types(SchedulerItemEvent).contains(QStringLiteral("VideoMotionEvent")));
}

TEST_F(BuiltInItemsTest, EachCommandPairIsRoutedByTheFactoryOfItsItemType)
{
    registerTimeItemFactories(&m_app);
    registerVideoItemFactories(&m_app);
    registerIoItemFactories(&m_app);
    m_registry.registerCommands();

    QIoManager messages;
    messages.init(&m_app);
    registerSchedulerMessages(&messages);
    auto target = [&](const char* name, QString* taskId, QString* itemId) {
        IfMsgBase* raw = nullptr;
        EXPECT_TRUE(messages.create(name, &raw)) << name;
        const QIfPtr<IfMsgBase> message = QIfPtr<IfMsgBase>::adopt(raw);
        IfCmdBase* command = nullptr;
        if (!message || !message->queryInterface(IfCmdBase::IID, reinterpret_cast<void**>(&command)))
            return false;
        const QIfPtr<IfCmdBase> held = QIfPtr<IfCmdBase>::adopt(command);
        return m_registry.commandTarget(command, taskId, itemId);
    };
    // Every per-item pair of the engine's own items is claimed; the GUI's and the remote ones are not.
    for (const char* name : { "SchedulerSetOutputEvent", "SchedulerGetOutputEvent", "SchedulerSetInputEvent",
             "SchedulerGetVideoMotionEvent", "SchedulerGetVideoNoSignalEvent", "SchedulerSetTaskDates",
             "SchedulerGetTimeTable", "SchedulerSetTimeEvent", "SchedulerGetNoDeviceEvent",
             "SchedulerGetOutputAction", "SchedulerSetPtzPresets", "SchedulerGetPtzPreset",
             "SchedulerGetStartProgram", "SchedulerSetBackChannelAction" })
        EXPECT_TRUE(target(name, nullptr, nullptr)) << name;
    for (const char* name : { "SchedulerGetLayoutAction", "SchedulerSetPlaySoundAction",
             "KolsGetServerManagerNewEvent", "KolsSetKolsServerManagerSendReport", "SchedulerGetTasks" })
        EXPECT_FALSE(target(name, nullptr, nullptr)) << name;
}

} // namespace
