// The scheduler's "Change counter value" dialog against the real scheduler of the workstation
// engine and its real item, which lists the counters of the chosen device by asking that device's
// "object.vca.counters" (served here by a fake provider): what the dialog stores is what the item
// keeps and hands back.

#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "messageboxcloser.h"
#include "qvcaschedulercounterconfigview.h"
#include "qvcaschedulerevent.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"
#include "vca/qvcamessages.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

namespace {

class VcaSchedulerPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(0, 1);
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" }, "hux",
            false, false, QAppMakers()));
        registerVcaMessages(m_app->ioManager());
        registerTimeItemFactories(m_app.get());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerVcaCounterSchedulerAction(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_app->devices()->device("kols.a", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema("<device name='Shop'><types><type id='video' liveMask='1'>"
                                       "<item number='0' name='Door'/></type></types></device>"));
        device->setName("Shop");
        device->setOnline(true);
        device->addConfigItem(QString(), "object.vca.counters", QString(), QString(), QString());
        counters = std::make_unique<FakeIoProvider>(&queue, "kols.a");
        ASSERT_TRUE(counters->bind(m_app->objects(), "object.vca.counters..kols.a"));
        counters->setReply([](IfMsgBase* message) {
            IfVcaGetCounterConfig* get = nullptr;
            if (message->queryInterface(IfVcaGetCounterConfig::IID, reinterpret_cast<void**>(&get)) && get) {
                QVcaCounterConfig in, out;
                in.name = "In";
                out.name = "Out";
                get->res().config = { in, out };
                get->setResult(true);
                get->release();
            }
        });
        hux.coreApp = m_app.get();
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { "t1", "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto action = make<IfSchedulerAddAction>();
        action->req().taskId = "t1";
        action->req().factoryId = "VcaCounterSchedulerAction";
        ASSERT_EQ(send(action.get()), IfCmdBase::Success);
        item = action->res().actionId;
        ASSERT_FALSE(item.isEmpty());
    }
    void TearDown() override
    {
        counters.reset();
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
        m_app.reset();
    }
    template <class If> QIfPtr<If> make()
    {
        If* typed = nullptr;
        EXPECT_TRUE(m_app->ioManager()->create(&typed));
        return QIfPtr<If>::adopt(typed);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object("scheduler..hux", &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    std::unique_ptr<QVcaSchedulerCounterActionConfigView> open()
    {
        auto view = std::make_unique<QVcaSchedulerCounterActionConfigView>(
            &hux, "VcaSchedulerCounterActionConfig", nullptr, nullptr, QContextData());
        view->setTaskId("t1");
        view->setItemId(item);
        view->setSchedulerName("scheduler..hux");
        view->load();
        return view;
    }

    QTemporaryDir m_dir;
    BoxCloser boxes;
    QFakeThreadQueue queue;
    std::unique_ptr<QApp> m_app;
    std::unique_ptr<FakeIoProvider> counters;
    FakeHux hux;
    QString item;
};

} // namespace

TEST_F(VcaSchedulerPeerTest, TheCounterActionIsStoredByTheItemAndReadBack)
{
    auto view = open();
    const int shop = view->deviceBox()->findData("kols.a");
    ASSERT_GE(shop, 0) << "the item lists the devices with a counters object";
    EXPECT_EQ(view->deviceBox()->currentIndex(), -1) << "a new item has no device";
    view->deviceBox()->setCurrentIndex(shop);
    ASSERT_EQ(view->counterBox()->count(), 2) << "the device's counters, asked of its counters object";
    view->counterBox()->setCurrentIndex(view->counterBox()->findText("Out"));
    view->actionBox()->setCurrentIndex(view->actionBox()->findText("Decrement"));
    view->accept();

    auto get = make<IfVcaGetSchedulerCounterAction>();
    get->req().taskId = "t1";
    get->req().actionId = item;
    ASSERT_EQ(send(get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().deviceId, "kols.a");
    EXPECT_EQ(get->res().counterName, "Out");
    EXPECT_EQ(get->res().action, -1);

    auto again = open();
    EXPECT_EQ(again->deviceBox()->currentData().toString(), "kols.a");
    EXPECT_EQ(again->counterBox()->currentText(), "Out");
    EXPECT_EQ(again->actionBox()->currentText(), "Decrement");
}
