#include "qschedulerkolsrecordaction.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakecommandrecorder.h"
#include "fakedevicemanager.h"
#include "fakesettings.h"
#include "fakevideochannel.h"

#include "archive/qarchivemessages.h"
#include "kols/qkolsmessages.h"
#include "channels/qchannelinfo.h"
#include "objects/qiomanager.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/qschedulermessages.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Device = QStringLiteral("hux");

QString videoChannel(int number) { return QChannelInfo(Device, QStringLiteral("video"), number, -1).name(); }

// One recording request as the channel's provider received it.
struct Request
{
    QString id;
    qint64 time;
    qint32 mode;
    bool ignoreLimits;
    bool operator==(const Request& o) const
    {
        return id == o.id && time == o.time && mode == o.mode && ignoreLimits == o.ignoreLimits;
    }
};
std::ostream& operator<<(std::ostream& out, const Request& r)
{
    return out << "{" << r.id.toStdString() << ", time " << r.time << ", mode " << r.mode << ", "
               << (r.ignoreLimits ? "ignore limits" : "limits") << "}";
}

// A video channel object whose provider keeps every recording request it receives.
struct Channel
{
    QIfPtr<FakeVideoChannel> video = FakeVideoChannel::create();
    FakeCommandRecorder provider;

    bool bind() { return provider.connect(video->service()); }
    bool unbind() { return provider.disconnect(); }
    QList<Request> requests() const
    {
        QList<Request> out;
        for (const QIfPtr<IfArchiveRecordStartMsg>& m : provider.received<IfArchiveRecordStartMsg>()) {
            const QArchiveRecordInfo& r = m->data().record;
            out << Request { r.id, r.time, r.mode, r.ignoreLimits };
        }
        return out;
    }
};

class KolsRecordActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_io.init(&m_app);
        registerArchiveMessages(&m_io);
        registerSchedulerMessages(&m_io);
        m_app.setName(Device);
        m_app.setIoManager(&m_io);
        m_app.setObjects(&m_objects);
        m_app.setDevices(&m_devices);
        m_app.setMainThread(&m_scheduler);
        QIfPtr<IfDeviceInfo> device;
        ASSERT_TRUE(m_devices.device(Device, device.out()));
        m_devices.find(Device)->setName(QStringLiteral("Workstation"));
        m_devices.find(Device)->setChannelName(QStringLiteral("video"), 1, QStringLiteral("Gate"));
        m_devices.find(Device)->setChannelName(QStringLiteral("video"), 2, QStringLiteral("Yard"));
        m_objects.add(videoChannel(1), m_one.video->proxy());
        m_objects.add(videoChannel(2), m_two.video->proxy());
        ASSERT_TRUE(m_one.bind());
        ASSERT_TRUE(m_two.bind());
    }
    void TearDown() override
    {
        m_scheduler.runPending();
        m_io.exit();
    }

    QIfPtr<FakeSettings> group(const QVariantHash& values)
    {
        QIfPtr<FakeSettings> g(new FakeSettings(QStringLiteral("scheduler.task1.item"), m_store));
        g->setValues(values);
        return g;
    }
    std::unique_ptr<QSchedulerKolsRecordAction> make(const QVariantHash& values, const QString& id = "KolsRecordSchedulerAction.001")
    {
        const QIfPtr<FakeSettings> g = group(values);
        return std::make_unique<QSchedulerKolsRecordAction>(&m_app, nullptr, g.get(), &m_scheduler, id);
    }
    QVariantHash configured(int channel, qint64 time, int mode, bool ignoreLimits) const
    {
        return { { "channelId", videoChannel(channel) }, { "time", time }, { "mode", mode },
            { "ignoreLimits", ignoreLimits } };
    }
    // The same settings group as the action sees it, without changing it.
    QIfPtr<FakeSettings> reopened()
    {
        return QIfPtr<FakeSettings>(new FakeSettings(QStringLiteral("scheduler.task1.item"), m_store));
    }
    template <class I> QIfPtr<I> command()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(m_io.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }
    int set(QSchedulerKolsRecordAction* action, const QString& channel, qint64 time, int mode, bool ignoreLimits)
    {
        auto cmd = command<IfSetSchedulerArchiveRecordAction>();
        cmd->req().taskId = "task1";
        cmd->req().actionId = action->id();
        cmd->req().channelId = channel;
        cmd->req().time = time;
        cmd->req().mode = mode;
        cmd->req().ignoreLimits = ignoreLimits;
        action->processCommand(cmd.get());
        return cmd->state();
    }

    QIoManager m_io;
    FakeApp m_app;
    FakeChannelRegistry m_objects;
    FakeDeviceManager m_devices;
    QFakeClockScheduler m_scheduler;
    std::shared_ptr<FakeSettings::Store> m_store = std::make_shared<FakeSettings::Store>();
    Channel m_one;
    Channel m_two;
};

} // namespace

TEST_F(KolsRecordActionTest, TaskEventsSendTheirRequests)
{
    const QString id = "KolsRecordSchedulerAction.004";
    struct Step
    {
        const char* what;
        std::function<void(QSchedulerKolsRecordAction&)> call;
        QList<Request> sent;
    };
    const Request started { id, 0, 1, true };
    const Request timed { id, 45, 1, true };
    const Step steps[] = {
        { "execute while idle", [](auto& a) { a.execute(nullptr, {}, false); }, { timed } },
        { "start", [](auto& a) { a.start(); }, { started } },
        { "execute while active", [](auto& a) { a.execute(nullptr, {}, true); }, {} },
        { "provider unbinds", [&](auto&) { m_one.unbind(); m_scheduler.runPending(); }, {} },
        { "execute without provider", [](auto& a) { a.execute(nullptr, {}, false); }, {} },
        { "provider binds while running", [&](auto&) { m_one.bind(); m_scheduler.runPending(); }, { started } },
        { "stop", [](auto& a) { a.stop(); }, { timed } },
        { "provider binds again while idle",
            [&](auto&) {
                m_one.unbind();
                m_one.bind();
                m_scheduler.runPending();
            },
            {} },
        { "execute after stop", [](auto& a) { a.execute(nullptr, {}, false); }, { timed } },
    };
    auto action = make(configured(1, 45, 1, true), id);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_one.provider.clear();
        step.call(*action);
        EXPECT_EQ(m_one.requests(), step.sent);
    }
    EXPECT_TRUE(m_two.requests().isEmpty());
}

TEST_F(KolsRecordActionTest, StartWithoutProviderWaitsForTheBind)
{
    m_one.unbind();
    auto action = make(configured(1, 0, 0, false));
    action->start();
    EXPECT_TRUE(m_one.requests().isEmpty());
    ASSERT_TRUE(m_one.bind());
    EXPECT_TRUE(m_one.requests().isEmpty()) << "the change is queued to the task queue";
    m_scheduler.runPending();
    EXPECT_EQ(m_one.requests(), (QList<Request> { { action->id(), 0, 0, false } }));
    // stop with the default time 0 asks for a recording without an end.
    m_one.provider.clear();
    action->stop();
    EXPECT_EQ(m_one.requests(), (QList<Request> { { action->id(), 0, 0, false } }));
}

TEST_F(KolsRecordActionTest, SetMovesARunningRecordingAndSendsNothingWhileIdle)
{
    const QString id = "KolsRecordSchedulerAction.002";
    auto action = make(configured(1, 30, 1, true), id);
    // Idle: nothing is sent.
    EXPECT_EQ(set(action.get(), videoChannel(2), 30, 1, true), 1);
    EXPECT_TRUE(m_one.requests().isEmpty());
    EXPECT_TRUE(m_two.requests().isEmpty());

    action->start();
    m_two.provider.clear();
    // Running, to another channel: the old one ends, the new one starts.
    EXPECT_EQ(set(action.get(), videoChannel(1), 60, 0, false), 1);
    EXPECT_EQ(m_two.requests(), (QList<Request> { { id, 0, 2, false } }));
    EXPECT_EQ(m_one.requests(), (QList<Request> { { id, 0, 0, false } }));
    // Running, the same channel: ended, then started again.
    m_one.provider.clear();
    EXPECT_EQ(set(action.get(), videoChannel(1), 10, 1, true), 1);
    EXPECT_EQ(m_one.requests(), (QList<Request> { { id, 0, 2, false }, { id, 0, 1, true } }));
    // Only the new channel's connection changes count now.
    m_one.provider.clear();
    m_two.provider.clear();
    m_two.unbind();
    m_two.bind();
    m_scheduler.runPending();
    EXPECT_TRUE(m_two.requests().isEmpty());
    // Two actions on one channel are told apart by their item ids.
    auto other = make(configured(1, 5, 0, false), "KolsRecordSchedulerAction.003");
    other->start();
    action->stop();
    EXPECT_EQ(m_one.requests(),
        (QList<Request> { { "KolsRecordSchedulerAction.003", 0, 0, false }, { id, 10, 1, true } }));
}

TEST_F(KolsRecordActionTest, ASetTheFileCannotTakeIsRefusedAndTheRecordingStaysOnItsChannel)
{
    const QString id = "KolsRecordSchedulerAction.002";
    auto action = make(configured(1, 30, 1, true), id);
    action->start();
    m_one.provider.clear();
    const QVariantHash stored = reopened()->values();
    const QString described = action->description();
    m_store->unwritable = true;
    auto cmd = command<IfSetSchedulerArchiveRecordAction>();
    cmd->req().taskId = "task1";
    cmd->req().actionId = id;
    cmd->req().channelId = videoChannel(2);
    cmd->req().time = 60;
    action->processCommand(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
    EXPECT_EQ(reopened()->values(), stored);
    EXPECT_EQ(action->description(), described);
    EXPECT_TRUE(m_one.requests().isEmpty());
    EXPECT_TRUE(m_two.requests().isEmpty());
    action->stop();
    EXPECT_EQ(m_one.requests(), (QList<Request> { { id, 30, 1, true } }));
}

TEST_F(KolsRecordActionTest, GetAnswersTheSetValuesAndTheStoredOnesAfterARestart)
{
    auto action = make({});
    auto get = [&](QSchedulerKolsRecordAction* a) {
        auto cmd = command<IfGetSchedulerArchiveRecordAction>();
        cmd->req().taskId = "task1";
        cmd->req().actionId = a->id();
        a->processCommand(cmd.get());
        EXPECT_EQ(cmd->state(), 1);
        return cmd->res();
    };
    const QGetSchedulerArchiveRecordActionRes fresh = get(action.get());
    EXPECT_TRUE(fresh.channelId.isEmpty());
    EXPECT_EQ(fresh.time, 0);
    EXPECT_EQ(fresh.mode, 0);
    EXPECT_FALSE(fresh.ignoreLimits);

    const qint64 beyond32 = (qint64(1) << 32) + 77;
    ASSERT_EQ(set(action.get(), videoChannel(2), beyond32, 1, true), 1);
    const QGetSchedulerArchiveRecordActionRes afterSet = get(action.get());
    EXPECT_EQ(afterSet.channelId, videoChannel(2));
    EXPECT_EQ(afterSet.time, beyond32);
    EXPECT_EQ(afterSet.mode, 1);
    EXPECT_TRUE(afterSet.ignoreLimits);
    // Written in this order as 64 bits, then synced.
    const QVariantHash stored = reopened()->values();
    EXPECT_EQ(stored.value("channelId").toString(), videoChannel(2));
    EXPECT_EQ(stored.value("time").toLongLong(), beyond32);
    EXPECT_GE(m_store->syncs, 1);

    // A new action on the same settings reads time back as an int.
    action.reset();
    auto restarted = std::make_unique<QSchedulerKolsRecordAction>(
        &m_app, nullptr, reopened().get(), &m_scheduler, "KolsRecordSchedulerAction.001");
    const QGetSchedulerArchiveRecordActionRes back = get(restarted.get());
    EXPECT_EQ(back.channelId, videoChannel(2));
    EXPECT_EQ(back.time, 77);
    EXPECT_EQ(back.mode, 1);
    EXPECT_TRUE(back.ignoreLimits);
    ASSERT_EQ(set(restarted.get(), videoChannel(2), -3, 2, false), 1);
    auto again = std::make_unique<QSchedulerKolsRecordAction>(
        &m_app, nullptr, reopened().get(), &m_scheduler, "KolsRecordSchedulerAction.001");
    EXPECT_EQ(get(again.get()).time, -3);
}

TEST_F(KolsRecordActionTest, DescriptionsAndUnconfiguredActions)
{
    auto none = make({});
    EXPECT_EQ(none->description(), "DVR record (item not configured)");
    none->start();
    none->execute(nullptr, {}, false);
    none->stop();
    EXPECT_TRUE(m_one.requests().isEmpty());
    EXPECT_EQ(make(configured(2, 0, 0, false))->description(), "DVR record channel Yard");

    // A channel of an unknown device is titled by its name; a channel that is no object gets no proxy.
    QAssertCapture asserts;
    const QString foreign = QChannelInfo("elsewhere", "video", 1, -1).name();
    auto lost = make({ { "channelId", foreign } });
    EXPECT_EQ(lost->description(), QString("DVR record channel %1").arg(foreign));
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->objects()->object(m_action.channelId, &m_proxy))"));
    lost->start();
    EXPECT_TRUE(m_one.requests().isEmpty());
}

TEST_F(KolsRecordActionTest, CommandsOfOtherKindsAndMissingSettings)
{
    QAssertCapture asserts;
    auto action = make(configured(1, 5, 0, false));
    auto other = command<IfSchedulerGetStartProgram>();
    action->processCommand(other.get());
    EXPECT_EQ(other->state(), 3);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(0)"));

    // Without a settings group the defaults stay and a Set is refused.
    asserts.clear();
    QSchedulerKolsRecordAction bare(&m_app, nullptr, nullptr, &m_scheduler, "KolsRecordSchedulerAction.009");
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_settings)"));
    EXPECT_EQ(set(&bare, videoChannel(1), 5, 1, true), 2);
    EXPECT_TRUE(bare.config().channelId.isEmpty());
    bare.start();
    EXPECT_TRUE(m_one.requests().isEmpty());
}

TEST_F(KolsRecordActionTest, RegistrationFilesTheFactoryUnderArchive)
{
    QIoManager io;
    FakeApp app;
    io.init(&app);
    QSchedulerItemFactory items(&app);
    app.setIoManager(&io);
    app.setSchedulerItems(&items);
    EXPECT_FALSE(registerKolsRecordAction(nullptr));
    ASSERT_TRUE(registerKolsRecordAction(&app));
    // Set and Get exist wherever the action does.
    IfSetSchedulerArchiveRecordAction* setCmd = nullptr;
    ASSERT_TRUE(io.create(&setCmd));
    setCmd->release();
    // A second registration is refused; its factory is destroyed (ASan would see a leak otherwise).
    EXPECT_FALSE(registerKolsRecordAction(&app));

    QDomDocument document;
    QDomElement root = document.createElement("items");
    document.appendChild(root);
    ASSERT_TRUE(items.availableItems(root, QString(), 4));
    const QDomNodeList found = document.elementsByTagName("item");
    QDomElement item;
    for (int i = 0; i < found.size(); ++i)
        if (found.at(i).toElement().attribute("object") == "KolsRecordSchedulerAction")
            item = found.at(i).toElement();
    ASSERT_FALSE(item.isNull()) << document.toString().toStdString();
    EXPECT_EQ(item.attribute("config"), "KolsRecordSchedulerConfig");
    EXPECT_EQ(item.attribute("text"), "DVR recording");
    EXPECT_EQ(item.attribute("icon"), "record_media");
    EXPECT_EQ(item.parentNode().toElement().attribute("text"), "Archive") << document.toString().toStdString();
    EXPECT_EQ(items.itemIcon("KolsRecordSchedulerAction.001", 4), "record_media");

    // The factory names the task and action of its Set and Get, and of nothing else.
    auto get = QIfPtr<IfGetSchedulerArchiveRecordAction>();
    {
        IfGetSchedulerArchiveRecordAction* raw = nullptr;
        ASSERT_TRUE(io.create(&raw));
        get = QIfPtr<IfGetSchedulerArchiveRecordAction>::adopt(raw);
    }
    get->req().taskId = "t";
    get->req().actionId = "KolsRecordSchedulerAction.002";
    items.registerCommands();
    QString task, itemId;
    EXPECT_TRUE(items.commandTarget(get.get(), &task, &itemId));
    EXPECT_EQ(task, "t");
    EXPECT_EQ(itemId, "KolsRecordSchedulerAction.002");
    io.exit();
}
