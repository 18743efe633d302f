// The integration items inside a running engine: the scheduler plugin on "mainThread", the real
// zone and door objects, tasks configured through the scheduler object as clients do, and providers
// on the device side that see what the actions send.

#include "core_plugin_alarm_system/qalarmsystemevents.h"
#include "core_plugin_lpr/qlprscheduleritems.h"
#include "core_plugin_pos/qposschedulerevent.h"
#include "channels/qchannelobjecthelpers.h"
#include "qdoorscheduleritems.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "fakeioprovider.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifobjectproxy.h"
#include "app/qapp.h"
#include "tasks/qcmdwait.h"
#include "qmessagefamilies.h"
#include "app/qcoreconnectionmanager.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <functional>

namespace {

const QString kZone = QStringLiteral("zone..live..0..panel..4");
const QString kDoor = QStringLiteral("door..live..0..hux..3");

bool waitUntil(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

class IntegrationRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerPosSchedulerEvent(m_app.get());
        registerLprSchedulerAction(m_app.get());
        registerDoorSchedulerEvent(m_app.get());
        registerSchedulerDoorAction(m_app.get());
        registerSchedulerZoneEvent(m_app.get());
        // As hux does: the integration families after the item types.
        registerMessageFamilies(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    }
    void TearDown() override
    {
        m_providers.clear();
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
    QIfPtr<IfObjectProxy> object(const QString& name)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object(name, &raw));
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    int send(IfCmdBase* command)
    {
        const QIfPtr<IfObjectProxy> proxy = object(QStringLiteral("scheduler..hux"));
        if (!proxy)
            return -1;
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    void setTask(const QString& id, bool enabled)
    {
        const auto task = make<IfSchedulerSetTaskItem>();
        task->req().info = { id, id, enabled };
        ASSERT_EQ(send(task.get()), 1);
    }
    QString add(const QString& task, const QString& type, bool action)
    {
        if (action) {
            const auto add = make<IfSchedulerAddAction>();
            add->req().taskId = task;
            add->req().factoryId = type;
            EXPECT_EQ(send(add.get()), 1);
            return add->res().actionId;
        }
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = task;
        add->req().factoryId = type;
        EXPECT_EQ(send(add.get()), 1);
        return add->res().eventId;
    }
    FakeIoProvider* provider(const QString& name, const QString& device)
    {
        m_providers.emplace_back(new FakeIoProvider(m_app->mainThread(), device));
        EXPECT_TRUE(m_providers.back()->bind(m_app->objects(), name));
        return m_providers.back().get();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    std::vector<std::unique_ptr<FakeIoProvider>> m_providers;
};

TEST_F(IntegrationRoadTest, AnArmedZoneRunsADoorActionWhoseModeReachesTheDoor)
{
    FakeIoProvider* door = provider(kDoor, QStringLiteral("hux"));
    door->setAnswer(1);
    setTask(QStringLiteral("zone"), false);
    const QString eventId = add(QStringLiteral("zone"), QStringLiteral("SchedulerZoneEvent"), false);
    const auto watch = make<IfAlarmSystemSetSchedulerZoneEvent>();
    watch->req().taskId = QStringLiteral("zone");
    watch->req().eventId = eventId;
    watch->req().zoneId = kZone;
    watch->req().zoneState = 1;
    watch->req().alarmState = -1;
    ASSERT_EQ(send(watch.get()), 1);
    const QString actionId = add(QStringLiteral("zone"), QStringLiteral("SchedulerDoorAction"), true);
    const auto open = make<IfDoorSetSchedulerAction>();
    open->req().taskId = QStringLiteral("zone");
    open->req().actionId = actionId;
    open->req().doorObject = kDoor;
    open->req().newState = 2;
    open->req().afterState = 1;
    open->req().delayTime = 1;
    ASSERT_EQ(send(open.get()), 1);
    setTask(QStringLiteral("zone"), true);

    IfAlarmSystemZoneService* raw = nullptr;
    ASSERT_TRUE(m_app->objects()->object(kZone, IfAlarmSystemZoneService::IID, reinterpret_cast<void**>(&raw)));
    const QIfPtr<IfAlarmSystemZoneService> zone = QIfPtr<IfAlarmSystemZoneService>::adopt(raw);
    zone->setZoneState(1);
    ASSERT_TRUE(waitUntil([door] { return !door->receivedOf<IfDoorSetMode>().isEmpty(); }));
    EXPECT_EQ(door->receivedOf<IfDoorSetMode>().first()->req().newMode, 2);
    EXPECT_EQ(door->receivedOf<IfDoorSetMode>().first()->req().index, 3);
    // Disarmed: the task's actions stop and the door goes back after its second.
    zone->setZoneState(0);
    ASSERT_TRUE(waitUntil([door] { return door->receivedOf<IfDoorSetMode>().size() == 2; }));
    EXPECT_EQ(door->receivedOf<IfDoorSetMode>().last()->req().newMode, 1);
}

TEST_F(IntegrationRoadTest, AReceiptLineRunsTheLprActionWhichWritesThePlateBack)
{
    FakeIoProvider* lpr = provider(QStringLiteral("object.lpr..shop"), QStringLiteral("shop"));
    lpr->setReply([](IfMsgBase* m) {
        const QIfPtr<IfLprGetLinkedEvent> cmd = schedulerCommandAs<IfLprGetLinkedEvent>(static_cast<IfCmdBase*>(m));
        if (!cmd)
            return;
        cmd->res().event.licenceNo = QStringLiteral("KR 4521");
        cmd->setResult(true);
    });
    FakeIoProvider* pos = provider(QStringLiteral("object.pos..shop"), QStringLiteral("shop"));
    FakeIoProvider* manager = provider(QStringLiteral("object.pos.manager..shop"), QStringLiteral("shop"));
    provider(QStringLiteral("object.lpr.config..shop"), QStringLiteral("shop"));

    setTask(QStringLiteral("till"), false);
    const QString eventId = add(QStringLiteral("till"), QStringLiteral("PosSchedulerEvent"), false);
    const auto filter = make<IfPosSetSchedulerEvent>();
    filter->req().taskId = QStringLiteral("till");
    filter->req().eventId = eventId;
    filter->req().deviceId = QStringLiteral("shop");
    filter->req().posId = -1;
    filter->req().eventType = -1;
    filter->req().name = QStringLiteral("Fuel");
    ASSERT_EQ(send(filter.get()), 1);
    const QString actionId = add(QStringLiteral("till"), QStringLiteral("LprSchedulerAction"), true);
    const auto camera = make<IfLprSetSchedulerAction>();
    camera->req().taskId = QStringLiteral("till");
    camera->req().actionId = actionId;
    camera->req().deviceId = QStringLiteral("shop");
    camera->req().channel = 2;
    ASSERT_EQ(send(camera.get()), 1);
    setTask(QStringLiteral("till"), true);

    // The Get that asks the POS manager for its event types is held, not answered 9, until it answers.
    manager->setReply([](IfMsgBase* m) {
        const QIfPtr<IfPosGetEventTypes> cmd = schedulerCommandAs<IfPosGetEventTypes>(static_cast<IfCmdBase*>(m));
        if (!cmd)
            return;
        cmd->res().eventNames = QStringList { "Sale" };
        cmd->setResult(true);
    });
    const auto get = make<IfPosGetSchedulerEvent>();
    get->req().taskId = QStringLiteral("till");
    get->req().eventId = eventId;
    get->req().infoDevice = QStringLiteral("shop");
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().infoPosEvents, QStringList { "Sale" });

    const auto line = make<IfPosEventNotify>();
    line->data().event.posId = 1;
    line->data().event.name = QStringLiteral("Fuel 95");
    line->data().event.totalPrice = 4000;
    line->data().event.time = 1700000000123;
    line->data().event.textOSD = QStringLiteral("Fuel 95 40l");
    object(QStringLiteral("object.pos.manager..shop"))->post(line.get());

    ASSERT_TRUE(waitUntil([pos] { return !pos->receivedOf<IfPosSetLinkedEventEvent>().isEmpty(); }));
    const QList<QIfPtr<IfLprGetLinkedEvent>> asked = lpr->receivedOf<IfLprGetLinkedEvent>();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0]->req().requestType, QStringLiteral("pos"));
    EXPECT_EQ(asked[0]->req().channel, 2);
    EXPECT_EQ(asked[0]->req().message, QStringLiteral("Fuel 95 40l"));
    const QIfPtr<IfPosSetLinkedEventEvent> written = pos->receivedOf<IfPosSetLinkedEventEvent>().first();
    EXPECT_EQ(written->req().posId, 1);
    EXPECT_EQ(written->req().eventTime, 1700000000123);
    EXPECT_EQ(written->req().licenceNo, QStringLiteral("KR 4521"));
}

} // namespace
