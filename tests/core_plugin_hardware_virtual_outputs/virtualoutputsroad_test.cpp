// Virtual outputs inside a running engine: the hardware manager, the virtual outputs and the task
// scheduler as hux adds them, on the real "mainThread". Switching one virtual output by hand runs a
// scheduler task whose action switches another.

#include "dvrevents/qdvreventsmessages.h"
#include "general/qgeneralmessages.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifoutput.h"
#include "app/qapp.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarevirtualoutputs.h"
#include "objects/qiomanager.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/qschedulermessages.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <functional>
#include <mutex>

namespace {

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

class Events : public IfAppLogEventObserver
{
public:
    void receiveEvent(const QDvrEvent& event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
    }
    bool has(int type, const QString& sourceType, int source) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const QDvrEvent& e : m_events)
            if (e.type == type && e.sourceType == sourceType && e.source == source && e.time2 == 0)
                return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    QList<QDvrEvent> m_events;
};

class VirtualOutputsRoadTest : public ::testing::Test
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
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginHardwareVirtualOutputs(QStringLiteral("hux"))));
        m_app->init();
        m_app->log()->setEventObserver(&m_events);
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    }
    void TearDown() override
    {
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->log()->setEventObserver(nullptr);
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
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object(name, &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (!proxy)
            return -1;
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    QString outputObject(int deviceChannel)
    {
        IfDeviceInfo* device = nullptr;
        EXPECT_TRUE(m_app->devices()->device(QStringLiteral("hux"), &device));
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device ? device->channelObject(QStringLiteral("output"), deviceChannel, -1) : QString();
    }
    bool outputState(const QString& name)
    {
        IfOutput* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return false;
        const QIfPtr<IfOutput> output = QIfPtr<IfOutput>::adopt(raw);
        return output->outputState();
    }

    QTemporaryDir m_dir;
    Events m_events;
    std::unique_ptr<QApp> m_app;
};

} // namespace

TEST_F(VirtualOutputsRoadTest, OneSwitchRunsATaskThatSwitchesAnother)
{
    auto count = make<IfHardwareSetVirtualOutputCount>();
    count->req().count = 3;
    ASSERT_EQ(send(QStringLiteral("object.hardware..hux"), count.get()), IfCmdBase::Success);
    auto channels = make<IfHardwareChannelList>();
    ASSERT_EQ(send(QStringLiteral("object.hardware..hux"), channels.get()), IfCmdBase::Success);
    QList<int> outputs;
    for (const QHardwareChannelConnection& c : channels->res().channelList)
        if (c.channelType == QLatin1String("output"))
            outputs << c.deviceChannel;
    ASSERT_EQ(outputs, QList<int>({ 0, 1, 2 }));
    const QString first = outputObject(0);
    const QString second = outputObject(1);

    // Task: when output 1 goes on, output 2 goes on for good.
    const QString scheduler = QStringLiteral("scheduler..hux");
    auto task = make<IfSchedulerSetTaskItem>();
    task->req().info = { QStringLiteral("road"), QStringLiteral("Switch follows switch"), false };
    ASSERT_EQ(send(scheduler, task.get()), IfCmdBase::Success);
    auto addEvent = make<IfSchedulerAddEvent>();
    addEvent->req().taskId = QStringLiteral("road");
    addEvent->req().factoryId = QStringLiteral("SchedulerOutputEvent");
    ASSERT_EQ(send(scheduler, addEvent.get()), IfCmdBase::Success);
    auto watch = make<IfSchedulerSetOutputEvent>();
    watch->req().taskId = QStringLiteral("road");
    watch->req().eventId = addEvent->res().eventId;
    watch->req().output = first;
    watch->req().activationTime = 0;
    ASSERT_EQ(send(scheduler, watch.get()), IfCmdBase::Success);
    auto addAction = make<IfSchedulerAddAction>();
    addAction->req().taskId = QStringLiteral("road");
    addAction->req().factoryId = QStringLiteral("SchedulerOutputAction");
    ASSERT_EQ(send(scheduler, addAction.get()), IfCmdBase::Success);
    auto action = make<IfSchedulerSetOutputAction>();
    action->req().taskId = QStringLiteral("road");
    action->req().actionId = addAction->res().actionId;
    action->req().output = second;
    action->req().persistent = true;
    action->req().activate = true;
    ASSERT_EQ(send(scheduler, action.get()), IfCmdBase::Success);
    auto enable = make<IfSchedulerSetTaskItem>();
    enable->req().info = { QStringLiteral("road"), QStringLiteral("Switch follows switch"), true };
    ASSERT_EQ(send(scheduler, enable.get()), IfCmdBase::Success);

    EXPECT_FALSE(outputState(second));
    auto on = make<IfSetOutput>();
    on->req().on = true;
    ASSERT_EQ(send(first, on.get()), IfCmdBase::Success);
    EXPECT_TRUE(outputState(first));
    EXPECT_TRUE(waitUntil([&] { return outputState(second); }));
    EXPECT_TRUE(waitUntil([&] { return m_events.has(50, QStringLiteral("output"), 1); }))
        << "\"Output on\" for the second switch";
    EXPECT_FALSE(outputState(outputObject(2)));
}
