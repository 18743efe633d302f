// The record action inside the real task scheduler: its Set and Get reach it through the scheduler's
// command object, with the scheduler's access rule.

#include "qschedulerkolsrecordaction.h"

#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecommandrecorder.h"
#include "fakeuser.h"
#include "fakevideochannel.h"

#include "archive/qarchivemessages.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifsettings.h"
#include "channels/qchannelinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/qschedulermessages.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class KolsRecordActionSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        registerSchedulerMessages(&m_io);
        m_objects.registerObject(QStringLiteral("scheduler"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setSchedulerItems(&m_items);
        ASSERT_TRUE(registerKolsRecordAction(&m_app));
        m_items.registerCommands();
        m_admin->setAdmin(QStringLiteral("hux"));

        // A task of one record action, as an earlier session left it.
        QIfPtr<IfSettings> group;
        ASSERT_TRUE(m_settings.globalGroupForConnection(QStringLiteral("schedulerhux"), group.out()));
        group->setValue(QStringLiteral("tasks"), QStringList { "t" });
        QIfPtr<IfSettings> task;
        ASSERT_TRUE(group->subgroup(QStringLiteral("t"), task.out()));
        task->setValue(QStringLiteral("name"), QStringLiteral("Record"));
        task->setValue(QStringLiteral("enabled"), false);
        task->setValue(QStringLiteral("events"), QStringList());
        task->setValue(QStringLiteral("conditions"), QStringList());
        task->setValue(QStringLiteral("actions"), QStringList { "KolsRecordSchedulerAction.001" });
        group->sync();

        m_plugin.reset(new QScheduler(QStringLiteral("hux")));
        ASSERT_TRUE(m_plugin->init(&m_app, QString()));
        m_plugin->load();
    }
    void TearDown() override
    {
        if (m_plugin) {
            m_plugin->exit();
            m_plugin.reset();
        }
        m_main.runPending();
        m_main.clear();
        m_io.exit();
    }

    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(QStringLiteral("scheduler..hux"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (proxy)
            proxy->send(command);
        m_main.runPending();
        return command->state();
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QSchedulerItemFactory m_items { &m_app };
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> m_guest { new FakeUser(QStringLiteral("guest")) };
    std::unique_ptr<QScheduler> m_plugin;
};

} // namespace

TEST_F(KolsRecordActionSchedulerTest, SetAndGetThroughTheSchedulerObject)
{
    const QString channel = QChannelInfo("hux", "video", 1, -1).name();
    QIfPtr<FakeVideoChannel> video = FakeVideoChannel::create();
    ASSERT_TRUE(m_objects.registerObject(channel, video->proxy()));
    FakeCommandRecorder provider;
    ASSERT_TRUE(provider.connect(video->service()));

    auto set = [&](IfUnknownObject* user, bool fromPeer) {
        auto cmd = make<IfSetSchedulerArchiveRecordAction>();
        cmd->req().taskId = "t";
        cmd->req().actionId = "KolsRecordSchedulerAction.001";
        cmd->req().channelId = channel;
        cmd->req().time = 20;
        cmd->req().mode = 1;
        cmd->req().ignoreLimits = true;
        if (fromPeer) {
            QPeerUser peer;
            EXPECT_TRUE(QPeerUser::make(user, &peer));
            EXPECT_TRUE(qStampFromPeer(cmd.get(), peer, QStringLiteral("10.0.0.7:5000")));
        } else if (user) {
            cmd->setUser(user);
        }
        return send(cmd.get());
    };
    EXPECT_EQ(set(m_guest.get(), true), 4);
    EXPECT_EQ(set(m_admin.get(), false), 1);

    auto get = make<IfGetSchedulerArchiveRecordAction>();
    get->req().taskId = "t";
    get->req().actionId = "KolsRecordSchedulerAction.001";
    EXPECT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().channelId, channel);
    EXPECT_EQ(get->res().time, 20);
    EXPECT_EQ(get->res().mode, 1);
    EXPECT_TRUE(get->res().ignoreLimits);
    // Set while the task is idle asks the channel for nothing.
    EXPECT_TRUE(provider.received<IfArchiveRecordStartMsg>().isEmpty());

    auto guestGet = make<IfGetSchedulerArchiveRecordAction>();
    guestGet->req().taskId = "t";
    guestGet->req().actionId = "KolsRecordSchedulerAction.001";
    QPeerUser peer;
    ASSERT_TRUE(QPeerUser::make(m_guest.get(), &peer));
    ASSERT_TRUE(qStampFromPeer(guestGet.get(), peer, QStringLiteral("10.0.0.7:5000")));
    EXPECT_EQ(send(guestGet.get()), 4);
}
