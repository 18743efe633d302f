#include "qdoorscheduleritems.h"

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
#include "scheduler/items/qscheduleractionsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kController = QStringLiteral("subdevice.acs.site");
const QString kDoor = QStringLiteral("door..live..0..site..3");

template <class T> struct Destroy
{
    void operator()(T* item) const
    {
        if (item)
            item->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy<T>>;

// A device "site" that carries the door controller, a second device "annex", their door-event and
// door-manager objects, and a provider for door 3 of "site".
class DoorItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_objects.registerObject(
            QStringLiteral("door"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        for (const char* id : { "site", "annex" }) {
            IfDeviceInfo* raw = nullptr;
            ASSERT_TRUE(m_devices.device(QString::fromLatin1(id), &raw));
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            ASSERT_TRUE(device->loadSchema(QStringLiteral(
                "<device name='Site'><types><type id='door' liveMask='1111'><item number='3' name='Front door'/>"
                "</type></types></device>")));
            device->setOnline(true);
        }
        ASSERT_TRUE(m_door.bind(&m_objects, kDoor));
        ASSERT_TRUE(m_siteManager.bind(&m_objects, QStringLiteral("object.doors.manager..site")));
        ASSERT_TRUE(m_annexManager.bind(&m_objects, QStringLiteral("object.doors.manager..annex")));
    }
    void TearDown() override
    {
        m_event.reset();
        m_action.reset();
        m_main.runPending();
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
    int post(const QString& device, const QDoorEvent& event)
    {
        const QIfPtr<IfDoorEventNotify> msg = create<IfDoorEventNotify>();
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.doors.events..") + device, &proxy));
        const int before = m_task.firedCount();
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
        return m_task.firedCount() - before;
    }
    void makeEvent(const QVariantHash& values)
    {
        m_event.reset(new QDoorSchedulerEvent(&m_app, &m_task, group(values), &m_main, "DoorSchedulerEvent.1"));
    }
    void makeAction(const QVariantHash& values)
    {
        m_action.reset(new QSchedulerDoorAction(&m_app, &m_task, group(values), &m_main, "SchedulerDoorAction.1"));
    }
    // The modes the door was asked for since the last call.
    QList<int> modes()
    {
        EXPECT_TRUE(m_providerQueue.waitIdle());
        QList<int> out;
        for (const QIfPtr<IfDoorSetMode>& cmd : m_door.receivedOf<IfDoorSetMode>()) {
            EXPECT_EQ(cmd->req().index, 3);
            out << cmd->req().newMode;
        }
        m_door.clear();
        return out;
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QFakeThreadQueue m_providerQueue;
    FakeIoProvider m_door { &m_providerQueue, QStringLiteral("site") };
    FakeIoProvider m_siteManager { &m_providerQueue, QStringLiteral("site") };
    FakeIoProvider m_annexManager { &m_providerQueue, QStringLiteral("annex") };
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    std::unique_ptr<QDoorSchedulerEvent> m_event;
    Owned<QSchedulerDoorAction> m_action;
};

QDoorEvent doorEvent(const QString& card, qint64 person = 5, int door = 3, int type = 2, int state = 40)
{
    QDoorEvent e;
    e.deviceId = kController;
    e.cardNo = card;
    e.personId = person;
    e.doorNumber = door;
    e.type = type;
    e.state = state;
    e.direction = 1;
    return e;
}

TEST_F(DoorItemsTest, EventFilters)
{
    struct Case
    {
        const char* what;
        QVariantHash settings;
        QDoorEvent event;
        bool fires;
    };
    const QList<Case> cases {
        { "card fragment inside", { { "cardNo", "12" } }, doorEvent("A12B"), true },
        { "card fragment at the start", { { "cardNo", "12" } }, doorEvent("12"), true },
        { "card case", { { "cardNo", "ab" } }, doorEvent("AB1"), false },
        { "person", { { "userId", 5 } }, doorEvent("x", 5), true },
        { "other person", { { "userId", 6 } }, doorEvent("x", 5), false },
        { "type", { { "type", 3 } }, doorEvent("x"), false },
        { "state", { { "state", 40 } }, doorEvent("x"), true },
        { "direction", { { "direction", 2 } }, doorEvent("x"), false },
        { "device and door", { { "deviceId", kController }, { "doorNumber", 3 } }, doorEvent("x"), true },
        { "other door", { { "deviceId", kController }, { "doorNumber", 4 } }, doorEvent("x"), false },
        // A door number without a device is dropped: any door.
        { "door without device", { { "doorNumber", 4 }, { "type", 2 } }, doorEvent("x"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeEvent(c.settings);
        EXPECT_EQ(m_event->description(), QStringLiteral("New access control event received"));
        EXPECT_EQ(post("site", c.event), c.fires ? 1 : 0);
    }
    makeEvent({ { "deviceId", kController } });
    ASSERT_EQ(post("site", doorEvent("77", 9)), 1);
    EXPECT_EQ(m_task.lastFired().value("CardNo").toString(), QStringLiteral("77"));
    EXPECT_EQ(m_task.lastFired().value("UserId").toLongLong(), 9);
    EXPECT_EQ(m_task.lastFired().value("SourceType").toString(), QStringLiteral("door"));
    EXPECT_EQ(m_task.lastFired().value("SourceNumber").toInt(), 3);
    EXPECT_EQ(m_task.lastFired().value("DeviceId").toString(), kController);
    // Only the carrying device is watched; without a device every plain device is.
    EXPECT_EQ(m_event->watchedDevices(), QStringList { "site" });
    makeEvent({ { "cardNo", "1" } });
    QStringList watched = m_event->watchedDevices();
    watched.sort();
    EXPECT_EQ(watched, (QStringList { "annex", "site" }));
    // A device id that is no sub-device: the object with an empty device part.
    makeEvent({ { "deviceId", "site" } });
    EXPECT_EQ(m_event->watchedDevices(), QStringList { "" });
}

TEST_F(DoorItemsTest, EventNotConfiguredAndSet)
{
    makeEvent({});
    EXPECT_EQ(m_event->description(), QStringLiteral("Access control (item not configured)"));
    EXPECT_TRUE(m_event->watchedDevices().isEmpty());
    const QIfPtr<IfDoorSetSchedulerEvent> set = create<IfDoorSetSchedulerEvent>();
    set->req().doorNumber = 3;
    set->req().cardNo = QStringLiteral("9");
    m_event->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(m_settings->value("doorNumber").toInt(), -1);
    EXPECT_EQ(m_settings->value("cardNo").toString(), QStringLiteral("9"));
    EXPECT_EQ(post("annex", doorEvent("19")), 1);
}

TEST_F(DoorItemsTest, GetAsksEachDoorManagerInTurn)
{
    const auto answer = [](const QString& door, qint64 user) {
        return [door, user](IfMsgBase* m) {
            const QIfPtr<IfDoorGetShortInfo> cmd = schedulerCommandAs<IfDoorGetShortInfo>(static_cast<IfCmdBase*>(m));
            ASSERT_TRUE(cmd);
            QDoorShortInfo info;
            info.name = door;
            cmd->res().doors << info;
            QDoorUserInfo person;
            person.dbId = user;
            cmd->res().users << person;
            cmd->setResult(true);
        };
    };
    m_siteManager.setReply(answer("Front", 1));
    m_annexManager.setReply([](IfMsgBase*) {}); // never answers
    makeEvent({ { "cardNo", "1" } });
    m_event->setCommandTimeout(1000);
    const QIfPtr<IfDoorGetSchedulerEvent> get = create<IfDoorGetSchedulerEvent>();
    m_event->processCommand(get.get());
    for (int i = 0; i < 4 && get->isReady(); ++i) {
        ASSERT_TRUE(m_providerQueue.waitIdle());
        m_main.runPending();
        m_main.advance(1000);
        m_main.runPending();
    }
    ASSERT_TRUE(get->isSuccess());
    ASSERT_EQ(get->res().doors.size(), 1);
    EXPECT_EQ(get->res().doors[0].name, QStringLiteral("Front"));
    EXPECT_EQ(get->res().users.size(), 1);
    EXPECT_EQ(get->res().cardNo, QStringLiteral("1"));
}

TEST_F(DoorItemsTest, MomentaryRunSetsTheStateThenTheAfterStateAndRestarts)
{
    makeAction({ { "doorObject", kDoor }, { "doorState", 2 }, { "doorStateAfter", 1 }, { "delayTime", 5000 } });
    EXPECT_EQ(m_action->description(), QStringLiteral("Change Front door state for at least 5 sec."));
    m_action->execute(nullptr, {}, false);
    EXPECT_EQ(modes(), QList<int> { 2 });
    m_main.advance(3000);
    EXPECT_TRUE(modes().isEmpty());
    // A second run within the delay restarts it.
    m_action->execute(nullptr, {}, false);
    EXPECT_EQ(modes(), QList<int> { 2 });
    m_main.advance(4999);
    EXPECT_TRUE(modes().isEmpty());
    m_main.advance(1);
    EXPECT_EQ(modes(), QList<int> { 1 });
    // While the task is active a momentary event does nothing.
    m_action->execute(nullptr, {}, true);
    m_main.advance(10000);
    EXPECT_TRUE(modes().isEmpty());
}

TEST_F(DoorItemsTest, PersistAfterStateZeroAndGetInWholeSeconds)
{
    makeAction({ { "doorObject", kDoor }, { "doorState", 2 }, { "doorStateAfter", 1 }, { "persist", true } });
    EXPECT_EQ(m_action->description(), QStringLiteral("Change Front door state"));
    m_action->start();
    m_action->stop();
    m_main.advance(100000);
    EXPECT_EQ(modes(), QList<int> { 2 });

    makeAction({ { "doorObject", kDoor }, { "doorState", 2 }, { "doorStateAfter", 0 } });
    EXPECT_EQ(m_action->description(), QStringLiteral("(item not configured)"));
    m_action->start();
    m_action->stop();
    m_main.advance(1000);
    EXPECT_TRUE(modes().isEmpty());

    const QIfPtr<IfDoorSetSchedulerAction> set = create<IfDoorSetSchedulerAction>();
    set->req().doorObject = kDoor;
    set->req().newState = 6;
    set->req().afterState = 1;
    set->req().delayTime = 3000000; // past 2147483 s, so 64 bits are needed
    m_action->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(m_settings->value("delayTime").toLongLong(), 3000000000LL);
    const QIfPtr<IfDoorGetSchedulerAction> get = create<IfDoorGetSchedulerAction>();
    m_action->processCommand(get.get());
    EXPECT_EQ(get->res().delayTime, 3000000);
    makeAction({ { "doorObject", kDoor }, { "doorStateAfter", 1 }, { "delayTime", 2500 } });
    const QIfPtr<IfDoorGetSchedulerAction> get2 = create<IfDoorGetSchedulerAction>();
    m_action->processCommand(get2.get());
    EXPECT_EQ(get2->res().delayTime, 2);
    EXPECT_TRUE(get2->res().doors.startsWith(QStringLiteral("<item")));
}

TEST_F(DoorItemsTest, ASetTheFileCannotTakeIsRefusedAndTheItemStaysAsItWas)
{
    expectSetsRefused({
        { "the door event", [&] { makeEvent({ { "cardNo", "9" } }); },
            [&] {
                const QIfPtr<IfDoorSetSchedulerEvent> set = create<IfDoorSetSchedulerEvent>();
                set->req().cardNo = QStringLiteral("7");
                m_event->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] { return m_event->description() + QString::number(post("annex", doorEvent("19"))); } },
        { "the door action",
            [&] { makeAction({ { "doorObject", kDoor }, { "doorState", 2 }, { "doorStateAfter", 1 }, { "persist", true } }); },
            [&] {
                const QIfPtr<IfDoorSetSchedulerAction> set = create<IfDoorSetSchedulerAction>();
                set->req().doorObject = kDoor;
                set->req().newState = 6;
                set->req().afterState = 0;
                m_action->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] {
                m_action->start();
                m_action->stop();
                m_main.advance(100000);
                QString sent;
                for (int mode : modes())
                    sent += QString::number(mode);
                return m_action->description() + sent;
            } },
        },
        [&] { return m_settings.get(); });
}

} // namespace
