#include "qposschedulerevent.h"

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeioprovider.h"
#include "fakelog.h"
#include "fakequeue.h"
#include "fakeschedulertask.h"
#include "fakesettings.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "scheduler/items/qschedulerheldcommands.h"

#include <gtest/gtest.h>

namespace {

const QString kManager = QStringLiteral("object.pos.manager..shop");

// A device "shop" with three terminal positions (0 and 2 present) and its POS manager object, served
// by a provider on a thread of its own.
class PosEventTest : public ::testing::Test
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
        addDevice(QStringLiteral("shop"),
            QStringLiteral("<device name='Shop'><types><type id='pos' liveMask='101'>"
                           "<item number='0' name='Till A'/><item number='2' name='Till C'/></type></types></device>"));
        addDevice(QStringLiteral("cams"), QStringLiteral("<device name='Cams'/>"));
        ASSERT_TRUE(m_provider.bind(&m_objects, kManager));
    }
    void TearDown() override
    {
        m_event.reset();
        m_main.runPending();
    }
    void addDevice(const QString& id, const QString& schema)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setName(device->id() == QLatin1String("shop") ? QStringLiteral("Shop") : QStringLiteral("Cams"));
        device->setOnline(true);
    }
    void make(const QVariantHash& values)
    {
        m_settings = QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("item")));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_settings->setValue(it.key(), it.value());
        m_event.reset(new QPosSchedulerEvent(
            &m_app, &m_task, m_settings.get(), &m_main, QStringLiteral("PosSchedulerEvent.1")));
    }
    template <class I> QIfPtr<I> create()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    // Posts a receipt line on the shop's POS manager; the number of firings it caused.
    int post(qint32 posId, const QString& name, qint64 price, qint32 type = 0)
    {
        const QIfPtr<IfPosEventNotify> msg = create<IfPosEventNotify>();
        msg->data().event.posId = posId;
        msg->data().event.name = name;
        msg->data().event.totalPrice = price;
        msg->data().event.type = type;
        msg->data().event.textOSD = QStringLiteral("1 x ") + name;
        msg->data().event.cashierName = QStringLiteral("Ann");
        msg->data().event.time = 1700000000000;
        msg->data().lprCamera = 3;
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(kManager, &proxy));
        const int before = m_task.firedCount();
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
        return m_task.firedCount() - before;
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QFakeThreadQueue m_providerQueue;
    FakeIoProvider m_provider { &m_providerQueue, QStringLiteral("shop") };
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    std::unique_ptr<QPosSchedulerEvent> m_event;
};

TEST_F(PosEventTest, FiltersDecideWhichReceiptLinesFire)
{
    struct Case
    {
        const char* what;
        QVariantHash settings;
        qint32 posId;
        QString name;
        qint64 price;
        qint32 type;
        bool fires;
    };
    const QList<Case> cases {
        { "any terminal", { { "posId", -1 } }, 5, "Bread", 10, 0, true },
        { "terminal 2", { { "posId", 2 } }, 2, "Bread", 10, 0, true },
        { "other terminal", { { "posId", 2 } }, 1, "Bread", 10, 0, false },
        { "name contained", { { "name", "milk" } }, 0, "Fresh milk 1l", 10, 0, true },
        { "name case counts", { { "name", "milk" } }, 0, "Fresh MILK 1l", 10, 0, false },
        { "name absent", { { "name", "milk" } }, 0, "Butter", 10, 0, false },
        { "any type", { { "eventType", -1 } }, 0, "x", 10, 7, true },
        { "that type", { { "eventType", 3 } }, 0, "x", 10, 3, true },
        { "other type", { { "eventType", 3 } }, 0, "x", 10, 4, false },
        { "min 100 at 100", { { "minPrice", 100 } }, 0, "x", 100, 0, true },
        { "min 100 above", { { "minPrice", 100 } }, 0, "x", 1000, 0, true },
        { "min 100 at 0", { { "minPrice", 100 } }, 0, "x", 0, 0, false },
        { "0/0 at 0", {}, 0, "x", 0, 0, true },
        { "0/0 positive", {}, 0, "x", 99999, 0, true },
        { "0/0 negative", {}, 0, "x", -5, 0, false },
        { "0/500 at 1", { { "maxPrice", 500 } }, 0, "x", 1, 0, true },
        { "0/500 at 500", { { "maxPrice", 500 } }, 0, "x", 500, 0, true },
        { "0/500 at 0", { { "maxPrice", 500 } }, 0, "x", 0, 0, false },
        { "0/500 at 501", { { "maxPrice", 500 } }, 0, "x", 501, 0, false },
        { "0/500 negative", { { "maxPrice", 500 } }, 0, "x", -1, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantHash settings = c.settings;
        settings.insert("deviceId", "shop");
        make(settings);
        EXPECT_EQ(post(c.posId, c.name, c.price, c.type), c.fires ? 1 : 0);
    }
}

TEST_F(PosEventTest, FiringCarriesTheReceiptAndTheTerminal)
{
    make({ { "deviceId", "shop" } });
    EXPECT_EQ(m_event->description(), QStringLiteral("POS event received"));
    ASSERT_EQ(post(2, QStringLiteral("Bread"), 250), 1);
    const QEventParameters p = m_task.lastFired();
    EXPECT_EQ(p.value("PosText").toString(), QStringLiteral("1 x Bread"));
    EXPECT_EQ(p.value("PosCashier").toString(), QStringLiteral("Ann"));
    EXPECT_EQ(p.value("PosLprCam").toInt(), 3);
    EXPECT_EQ(p.value("PosEventTime").toLongLong(), 1700000000000);
    EXPECT_EQ(p.value("SourceType").toString(), QStringLiteral("pos"));
    EXPECT_EQ(p.value("SourceNumber").toInt(), 2);
    EXPECT_EQ(p.value("SourceName").toString(), QStringLiteral("Till C"));
    EXPECT_EQ(p.value("DeviceId").toString(), QStringLiteral("shop"));
    EXPECT_EQ(m_task.stateChangedCount(), 0);
    EXPECT_FALSE(m_event->isActive());
    // Other notifications of the object are ignored.
    const QIfPtr<IfPosMetaMsg> other = create<IfPosMetaMsg>();
    IfObjectProxy* proxy = nullptr;
    ASSERT_TRUE(m_objects.object(kManager, &proxy));
    QIfPtr<IfObjectProxy>::adopt(proxy)->post(other.get());
    m_main.runPending();
    EXPECT_EQ(m_task.firedCount(), 1);
    EXPECT_TRUE(m_event->parameters().contains("PosLprCam"));
    EXPECT_FALSE(m_event->parameters().contains("PosEventTime"));
}

TEST_F(PosEventTest, UnconfiguredAndSetStoresTheFilters)
{
    make({});
    EXPECT_EQ(m_event->description(), QStringLiteral("POS (item not configured)"));
    EXPECT_EQ(post(0, "x", 10), 0);
    const QIfPtr<IfPosSetSchedulerEvent> set = create<IfPosSetSchedulerEvent>();
    set->req().deviceId = QStringLiteral("shop");
    set->req().posId = 2;
    set->req().eventType = 1;
    set->req().minPrice = 5;
    set->req().maxPrice = 50;
    set->req().name = QStringLiteral("milk");
    m_event->processCommand(set.get());
    EXPECT_TRUE(set->isSuccess());
    EXPECT_EQ(m_settings->value("deviceId").toString(), QStringLiteral("shop"));
    EXPECT_EQ(m_settings->value("posId").toLongLong(), 2);
    EXPECT_EQ(m_settings->value("eventType").toInt(), 1);
    EXPECT_EQ(m_settings->value("minPrice").toInt(), 5);
    EXPECT_EQ(m_settings->value("maxPrice").toInt(), 50);
    EXPECT_EQ(m_settings->value("name").toString(), QStringLiteral("milk"));
    EXPECT_EQ(post(2, "milk", 10, 1), 1);
}

TEST_F(PosEventTest, ASetTheFileCannotTakeIsRefusedAndTheEventStaysAsItWas)
{
    make({ { "deviceId", "shop" }, { "posId", 2 }, { "eventType", -1 }, { "name", "milk" } });
    ASSERT_EQ(post(2, "milk", 10), 1);
    const QVariantHash stored = m_settings->values();
    const QString described = m_event->description();
    m_settings->store()->unwritable = true;
    const QIfPtr<IfPosSetSchedulerEvent> set = create<IfPosSetSchedulerEvent>();
    set->req().deviceId = QStringLiteral("shop");
    set->req().posId = 3;
    set->req().eventType = -1;
    set->req().name = QStringLiteral("bread");
    m_event->processCommand(set.get());
    EXPECT_EQ(set->state(), IfCmdBase::Failed);
    EXPECT_TRUE(set->errorText().startsWith("The task cannot be saved: \"")) << set->errorText().toStdString();
    EXPECT_EQ(m_settings->values(), stored);
    EXPECT_EQ(m_event->description(), described);
    EXPECT_EQ(post(2, "milk", 10), 1);
    EXPECT_EQ(post(3, "bread", 10), 0);
}

// The Get lists the devices with terminals and, for infoDevice, its terminals and the event types its
// POS manager names: answered, refused, or never answered (time-out).
TEST_F(PosEventTest, GetListsTerminalsAndAsksTheManagerForEventTypes)
{
    make({ { "deviceId", "shop" }, { "posId", 2 } });
    m_event->setCommandTimeout(2000);
    struct Case
    {
        const char* what;
        std::function<void(IfMsgBase*)> reply;
        QStringList events;
        qint64 wait;
    };
    const QList<Case> cases {
        { "answered",
            [](IfMsgBase* m) {
                IfPosGetEventTypes* cmd = nullptr;
                ASSERT_TRUE(m->queryInterface(IfPosGetEventTypes::IID, reinterpret_cast<void**>(&cmd)));
                cmd->res().eventNames = QStringList { "Sale", "Void" };
                cmd->setResult(true);
                cmd->release();
            },
            { "Sale", "Void" }, 0 },
        { "refused", [](IfMsgBase* m) { m->setError(IfCmdBase::PermissionDenied); }, {}, 0 },
        { "unanswered", [](IfMsgBase*) {}, {}, 2000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_provider.setReply(c.reply);
        const QIfPtr<IfPosGetSchedulerEvent> get = create<IfPosGetSchedulerEvent>();
        get->req().infoDevice = QStringLiteral("shop");
        m_event->processCommand(get.get());
        // Held, not answered 9, while the manager is asked.
        EXPECT_TRUE(get->isReady());
        EXPECT_TRUE(schedulerHoldsCommand(get.get()));
        ASSERT_TRUE(m_providerQueue.waitIdle());
        m_main.runPending();
        if (c.wait > 0) {
            m_main.advance(c.wait - 1);
            EXPECT_TRUE(get->isReady());
            m_main.advance(1);
            m_main.runPending();
        }
        ASSERT_TRUE(get->isSuccess());
        EXPECT_FALSE(schedulerHoldsCommand(get.get()));
        EXPECT_EQ(get->res().infoPosEvents, c.events);
        EXPECT_EQ(get->res().infoPosList, (QStringList { "POS1: Till A", "", "POS3: Till C" }));
        EXPECT_EQ(get->res().deviceIds, QStringList { "shop" });
        EXPECT_EQ(get->res().deviceNames, QStringList { "Shop" });
        EXPECT_EQ(get->res().posId, 2);
        EXPECT_EQ(get->res().deviceId, QStringLiteral("shop"));
    }
    // Without infoDevice nothing is asked and the answer is at once.
    m_provider.clear();
    const QIfPtr<IfPosGetSchedulerEvent> plain = create<IfPosGetSchedulerEvent>();
    m_event->processCommand(plain.get());
    EXPECT_TRUE(plain->isSuccess());
    EXPECT_TRUE(plain->res().infoPosList.isEmpty());
    ASSERT_TRUE(m_providerQueue.waitIdle());
    EXPECT_TRUE(m_provider.received().isEmpty());
}

TEST_F(PosEventTest, AnItemDestroyedWhileWaitingCancelsTheHeldGet)
{
    make({ { "deviceId", "shop" } });
    m_provider.setReply([](IfMsgBase*) {});
    const QIfPtr<IfPosGetSchedulerEvent> get = create<IfPosGetSchedulerEvent>();
    get->req().infoDevice = QStringLiteral("shop");
    m_event->processCommand(get.get());
    ASSERT_TRUE(m_providerQueue.waitIdle());
    m_event.reset();
    EXPECT_EQ(get->state(), IfCmdBase::Cancelled);
    EXPECT_FALSE(schedulerHoldsCommand(get.get()));
}

} // namespace
