#include "qlprscheduleritems.h"
#include "qlprsnapshotsmanager.h"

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
#include "pos/qposmessages.h"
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

template <class T> struct Destroy
{
    void operator()(T* item) const
    {
        if (item)
            item->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy<T>>;

// A device "gate" with two cameras, camera 1 with plate recognition, and providers for its
// plate-recognition, configuration and point-of-sale objects.
class LprItemsTest : public ::testing::Test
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
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(QStringLiteral("gate"), &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(QStringLiteral(
            "<device name='Gate'><types><type id='video' liveMask='11'><item number='0' name='Yard'/>"
            "<item number='1' name='Entry' properties='lpr'/></type></types></device>")));
        device->setName(QStringLiteral("Gate"));
        device->setOnline(true);
        ASSERT_TRUE(m_lpr.bind(&m_objects, QStringLiteral("object.lpr..gate")));
        ASSERT_TRUE(m_config.bind(&m_objects, QStringLiteral("object.lpr.config..gate")));
        ASSERT_TRUE(m_pos.bind(&m_objects, QStringLiteral("object.pos..gate")));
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
    int post(const QLprEvent& event)
    {
        const QIfPtr<IfLprEventNotify> msg = create<IfLprEventNotify>();
        msg->data().event = event;
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("object.lpr..gate"), &proxy));
        const int before = m_task.firedCount();
        QIfPtr<IfObjectProxy>::adopt(proxy)->post(msg.get());
        m_main.runPending();
        return m_task.firedCount() - before;
    }
    void makeAction(const QVariantHash& values)
    {
        m_action.reset(new QLprSchedulerAction(&m_app, &m_task, group(values), &m_main, "LprSchedulerAction.1"));
    }
    void settle()
    {
        ASSERT_TRUE(m_providerQueue.waitIdle());
        m_main.runPending();
        ASSERT_TRUE(m_providerQueue.waitIdle());
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QFakeThreadQueue m_providerQueue;
    FakeIoProvider m_lpr { &m_providerQueue, QStringLiteral("gate") };
    FakeIoProvider m_config { &m_providerQueue, QStringLiteral("gate") };
    FakeIoProvider m_pos { &m_providerQueue, QStringLiteral("gate") };
    FakeSchedulerTask m_task;
    QIfPtr<FakeSettings> m_settings;
    std::unique_ptr<QLprSchedulerEvent> m_event;
    Owned<QLprSchedulerAction> m_action;
};

QLprEvent plate(const QString& licence, int source = 0, qint64 owner = 0, int status = 0, int direction = 1)
{
    QLprEvent e;
    e.licenceNo = licence;
    e.source = source;
    e.owner = owner;
    e.status = status;
    e.direction = direction;
    e.time = 1620000000000;
    return e;
}

TEST_F(LprItemsTest, FiltersOfThePlateEvent)
{
    struct Case
    {
        const char* what;
        QVariantHash settings;
        QLprEvent event;
        bool fires;
    };
    const QList<Case> cases {
        { "fragment at the start", { { "licenceNo", "AB" } }, plate("AB123"), true },
        { "fragment inside", { { "licenceNo", "AB" } }, plate("XAB1"), true },
        { "fragment case", { { "licenceNo", "AB" } }, plate("ab123"), false },
        { "every camera", { { "source", -1 } }, plate("A", 3), true },
        { "camera 0 by default", {}, plate("A", 1), false },
        { "camera 0", {}, plate("A", 0), true },
        { "direction", { { "direction", 2 } }, plate("A"), false },
        { "owner", { { "owner", 7 } }, plate("A", 0, 7), true },
        { "other owner", { { "owner", 7 } }, plate("A", 0, 8), false },
        { "status any", { { "status", -1 } }, plate("A", 0, 5, 2), true },
        { "unknown only, unknown", { { "status", -2 } }, plate("A", 0, 0, 2), true },
        { "unknown only, owner", { { "status", -2 } }, plate("A", 0, 5, 0), false },
        { "status equal", { { "status", 2 } }, plate("A", 0, 5, 2), true },
        { "status differs", { { "status", 1 } }, plate("A", 0, 5, 2), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantHash settings = c.settings;
        settings.insert("deviceId", "gate");
        m_event.reset(new QLprSchedulerEvent(&m_app, &m_task, group(settings), &m_main, "LprSchedulerEvent.1"));
        EXPECT_EQ(post(c.event), c.fires ? 1 : 0);
    }
}

TEST_F(LprItemsTest, FiredParametersNameTheImagesRelatively)
{
    m_event.reset(new QLprSchedulerEvent(
        &m_app, &m_task, group({ { "deviceId", "gate" }, { "source", -1 }, { "licenceNo", "AB" } }), &m_main,
        "LprSchedulerEvent.1"));
    EXPECT_EQ(m_event->description(), QStringLiteral("LPR: 'AB' detected"));
    const QLprEvent e = plate("AB 1", 1);
    ASSERT_EQ(post(e), 1);
    const QEventParameters p = m_task.lastFired();
    EXPECT_EQ(p.value("LicenceNo").toString(), QStringLiteral("AB 1"));
    EXPECT_EQ(p.value("LprPlateImagePath").toString(), QLprSnapshotsManager::fileName(e, -1));
    EXPECT_EQ(p.value("LprSnapshotPath1").toString(), QLprSnapshotsManager::fileName(e, 0));
    EXPECT_EQ(p.value("LprSnapshotPath2").toString(), QLprSnapshotsManager::fileName(e, 1));
    EXPECT_TRUE(p.value("LprSnapshotPath1").toString().startsWith(QLprSnapshotsManager::dateFolder(e.time) + "/"));
    EXPECT_EQ(p.value("SourceName").toString(), QStringLiteral("Entry"));

    const QIfPtr<IfLprGetSchedulerEvent> get = create<IfLprGetSchedulerEvent>();
    m_event->processCommand(get.get());
    ASSERT_TRUE(get->isSuccess());
    ASSERT_EQ(get->res().devicesInfo.size(), 1);
    EXPECT_EQ(get->res().devicesInfo[0].cameras, QList<qint32> { 1 });
    EXPECT_EQ(get->res().devicesInfo[0].cameraNames, QStringList { "Entry" });
    EXPECT_EQ(get->res().devicesInfo[0].name, QStringLiteral("Gate"));

    m_event.reset(new QLprSchedulerEvent(&m_app, &m_task, group({}), &m_main, "LprSchedulerEvent.1"));
    EXPECT_EQ(m_event->description(), QStringLiteral("LPR event (item not configured)"));
    EXPECT_EQ(post(plate("A")), 0);
}

TEST_F(LprItemsTest, DetectionFollowsTheTaskAndAnUnchangedSetSendsNothing)
{
    makeAction({ { "deviceId", "gate" }, { "channel", 1 } });
    EXPECT_EQ(m_action->description(), QStringLiteral("Activate LPR on the camera: Entry"));
    m_action->start();
    m_action->stop();
    settle();
    const QList<QIfPtr<IfLprSetEventDetectionActive>> sent = m_config.receivedOf<IfLprSetEventDetectionActive>();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0]->req().active);
    EXPECT_FALSE(sent[1]->req().active);
    EXPECT_EQ(sent[1]->req().channel, 1);
    m_config.clear();
    const QIfPtr<IfLprSetSchedulerAction> same = create<IfLprSetSchedulerAction>();
    same->req().deviceId = QStringLiteral("gate");
    same->req().channel = 1;
    m_action->processCommand(same.get());
    EXPECT_TRUE(same->isSuccess());
    settle();
    EXPECT_TRUE(m_config.received().isEmpty());
    // Another channel: detection off on the old one, nothing on the new one until the next start.
    const QIfPtr<IfLprSetSchedulerAction> other = create<IfLprSetSchedulerAction>();
    other->req().deviceId = QStringLiteral("gate");
    other->req().channel = 0;
    m_action->processCommand(other.get());
    settle();
    ASSERT_EQ(m_config.receivedOf<IfLprSetEventDetectionActive>().size(), 1);
    EXPECT_EQ(m_config.receivedOf<IfLprSetEventDetectionActive>()[0]->req().channel, 1);
    EXPECT_EQ(m_settings->value("channel").toInt(), 0);
    // Commands of other types are answered 9.
    const QIfPtr<IfLprGetSchedulerEvent> foreign = create<IfLprGetSchedulerEvent>();
    m_action->processCommand(foreign.get());
    EXPECT_EQ(foreign->state(), IfCmdBase::NotSupported);

    makeAction({});
    EXPECT_EQ(m_action->description(), QStringLiteral("Activate LPR (item not configured)"));
}

TEST_F(LprItemsTest, ExecuteAsksForTheLinkedEventAndWritesAPosPlateBack)
{
    makeAction({ { "deviceId", "gate" }, { "channel", 1 } });
    m_lpr.setReply([](IfMsgBase* m) {
        const QIfPtr<IfLprGetLinkedEvent> cmd = schedulerCommandAs<IfLprGetLinkedEvent>(static_cast<IfCmdBase*>(m));
        if (!cmd)
            return;
        cmd->res().event.licenceNo = QStringLiteral("WX 777");
        cmd->setResult(true);
    });
    struct Case
    {
        const char* what;
        QEventParameters parameters;
        QString requestType;
        QString message;
        qint64 time; // -1: now
        int requestChannel;
        bool writesPos;
    };
    const QList<Case> cases {
        { "pos of this device",
            { { "DeviceId", "gate" }, { "SourceType", "pos" }, { "SourceNumber", 2 }, { "PosEventTime", 1234 },
                { "PosText", "Fuel 40l" } },
            "pos", "Fuel 40l", 1234, 2, true },
        { "vca",
            { { "DeviceId", "gate" }, { "SourceType", "video" }, { "SourceNumber", 1 }, { "VcaRule", "Fence" },
                { "VcaEventTime", 99 } },
            "vca", "Fence", 99, 1, false },
        { "pos of another device",
            { { "DeviceId", "shop" }, { "SourceType", "pos" }, { "SourceNumber", 0 }, { "EventName", "Till" } },
            "undefined", "Till", -1, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_lpr.clear();
        m_pos.clear();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        m_action->execute(nullptr, c.parameters, true);
        settle();
        const QList<QIfPtr<IfLprGetLinkedEvent>> asked = m_lpr.receivedOf<IfLprGetLinkedEvent>();
        ASSERT_EQ(asked.size(), 1);
        const QLprGetLinkedEventReq& req = asked[0]->req();
        EXPECT_EQ(req.requestType, c.requestType);
        EXPECT_EQ(req.message, c.message);
        EXPECT_EQ(req.channel, 1);
        EXPECT_EQ(req.requestChannel, c.requestChannel);
        EXPECT_EQ(req.requestId, req.time);
        if (c.time >= 0)
            EXPECT_EQ(req.time, c.time);
        else
            EXPECT_GE(req.time, before);
        const QList<QIfPtr<IfPosSetLinkedEventEvent>> written = m_pos.receivedOf<IfPosSetLinkedEventEvent>();
        ASSERT_EQ(written.size(), c.writesPos ? 1 : 0);
        if (c.writesPos) {
            EXPECT_EQ(written[0]->req().posId, 2);
            EXPECT_EQ(written[0]->req().eventTime, 1234);
            EXPECT_EQ(written[0]->req().licenceNo, QStringLiteral("WX 777"));
        }
    }
    // Channel -1 sends nothing.
    makeAction({ { "deviceId", "gate" } });
    m_lpr.clear();
    m_action->execute(nullptr, { { "EventName", "x" } }, false);
    settle();
    EXPECT_TRUE(m_lpr.received().isEmpty());
}

} // namespace

TEST_F(LprItemsTest, ASetTheFileCannotTakeIsRefusedAndTheItemStaysAsItWas)
{
    expectSetsRefused({
        { "the plate event",
            [&] {
                m_event.reset(new QLprSchedulerEvent(&m_app, &m_task,
                    group({ { "deviceId", "gate" }, { "licenceNo", "AB" } }), &m_main, "LprSchedulerEvent.1"));
            },
            [&] {
                const QIfPtr<IfLprSetSchedulerEvent> set = create<IfLprSetSchedulerEvent>();
                set->req().deviceId = QStringLiteral("gate");
                set->req().licenceNo = QStringLiteral("XY");
                m_event->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] { return m_event->description() + QString::number(post(plate("AB1"))); } },
        { "the detection action",
            [&] {
                makeAction({ { "deviceId", "gate" }, { "channel", 1 } });
                m_config.clear();
            },
            [&] {
                const QIfPtr<IfLprSetSchedulerAction> set = create<IfLprSetSchedulerAction>();
                set->req().deviceId = QStringLiteral("gate");
                set->req().channel = 0;
                m_action->processCommand(set.get());
                return QIfPtr<IfCmdBase>(set);
            },
            [&] {
                // Nothing is switched off on the channel the action keeps.
                settle();
                return m_action->description() + QString::number(m_config.received().size());
            } },
        },
        [&] { return m_settings.get(); });
}
