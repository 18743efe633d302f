// The scheduler's POS event dialog against the real scheduler of the workstation engine and its
// real "POS event" item: what the dialog stores is what the item keeps and hands back.

#include "../hux_plugin_pos/posviewskit.h"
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
#include "pos/qposmessages.h"
#include "qposschedulerevent.h"
#include "qposschedulereventconfigview.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

class SchedulerPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(0, 1);
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" },
            "hux", false, false, QAppMakers()));
        registerPosMessages(m_app->ioManager());
        registerTimeItemFactories(m_app.get());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerPosSchedulerEvent(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_app->devices()->device("kols.a", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema("<device name='Shop'><types><type id='pos' liveMask='11'>"
                                       "<item number='0' name='Till A'/><item number='1' name='Till B'/>"
                                       "</type></types></device>"));
        device->setName("Shop");
        device->setOnline(true);
        hux.coreApp = m_app.get();
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { "t1", "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto event = make<IfSchedulerAddEvent>();
        event->req().taskId = "t1";
        event->req().factoryId = "PosSchedulerEvent";
        ASSERT_EQ(send(event.get()), IfCmdBase::Success);
        item = event->res().eventId;
        ASSERT_FALSE(item.isEmpty());
    }
    void TearDown() override
    {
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
    std::unique_ptr<QPosSchedulerEventConfigView> open()
    {
        auto view = std::make_unique<QPosSchedulerEventConfigView>(
            &hux, "PosSchedulerEventConfig", nullptr, nullptr, QContextData());
        view->setTaskId("t1");
        view->setItemId(item);
        view->setSchedulerName("scheduler..hux");
        view->load();
        return view;
    }

    QTemporaryDir m_dir;
    BoxCloser boxes;
    std::unique_ptr<QApp> m_app;
    FakeHux hux;
    QString item;
};

} // namespace

TEST_F(SchedulerPeerTest, TheDialogStoresTheItemAndReadsItBack)
{
    auto view = open();
    ASSERT_GE(view->deviceBox()->findData("kols.a"), 0) << "the item lists the devices with terminals";
    view->deviceBox()->setCurrentIndex(view->deviceBox()->findData("kols.a"));
    ASSERT_EQ(view->posBox()->count(), 3);
    EXPECT_EQ(view->posBox()->itemText(2), "POS2: Till B");
    view->posBox()->setCurrentIndex(2);
    view->minPriceEdit()->setText("19.99");
    view->maxPriceEdit()->clear();
    view->nameEdit()->setText("cola");
    view->accept();

    auto get = make<IfPosGetSchedulerEvent>();
    get->req().taskId = "t1";
    get->req().eventId = item;
    ASSERT_EQ(send(get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().deviceId, "kols.a");
    EXPECT_EQ(get->res().posId, 1);
    EXPECT_EQ(get->res().minPrice, 1999);
    EXPECT_EQ(get->res().maxPrice, 0);
    EXPECT_EQ(get->res().name, "cola");
    EXPECT_EQ(get->res().eventType, -1);

    auto again = open();
    EXPECT_EQ(again->deviceBox()->currentData().toString(), "kols.a");
    EXPECT_EQ(again->posBox()->currentData().toInt(), 1);
    EXPECT_EQ(again->minPriceEdit()->text(), "19.99");
    EXPECT_TRUE(again->maxPriceEdit()->text().isEmpty());
    EXPECT_EQ(again->nameEdit()->text(), "cola");
}

TEST_F(SchedulerPeerTest, AMatchingEventRunsTheTaskAndAnotherDoesNot)
{
    // The device's POS manager, whose notifications the item follows.
    QFakeThreadQueue queue;
    FakeIoProvider manager(&queue, QStringLiteral("kols.a"));
    ASSERT_TRUE(manager.bind(m_app->objects(), QStringLiteral("object.pos.manager..kols.a")));
    const QString runs = m_dir.path() + "/runs";
    auto action = make<IfSchedulerAddAction>();
    action->req().taskId = "t1";
    action->req().factoryId = "SchedulerStartProgram";
    ASSERT_EQ(send(action.get()), IfCmdBase::Success);
    auto program = make<IfSchedulerSetStartProgram>();
    program->req().taskId = "t1";
    program->req().actionId = action->res().actionId;
    program->req().programName = "/bin/sh";
    program->req().programArgs = QStringList { "-c", "echo run >> '" + runs + "'" };
    ASSERT_EQ(send(program.get()), IfCmdBase::Success);

    auto view = open();
    view->deviceBox()->setCurrentIndex(view->deviceBox()->findData("kols.a"));
    view->posBox()->setCurrentIndex(view->posBox()->findData(1));
    view->minPriceEdit()->setText("19.99");
    view->nameEdit()->setText("cola");
    view->accept();
    auto enable = make<IfSchedulerSetTaskItem>();
    enable->req().info = { "t1", "Task", true };
    ASSERT_EQ(send(enable.get()), IfCmdBase::Success);

    const auto post = [&](int terminal, const QString& name, qint64 price) {
        auto message = make<IfPosEventNotify>();
        message->data().event.posId = terminal;
        message->data().event.name = name;
        message->data().event.totalPrice = price;
        message->data().event.textOSD = name;
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(m_app->objects()->object("object.pos.manager..kols.a", &raw));
        QIfPtr<IfObjectProxy>::adopt(raw)->post(message.get());
    };
    const auto lines = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    post(0, "cola", 25000); // another terminal
    post(1, "beer", 25000); // another name
    post(1, "cola", 1000); // below the minimum
    post(1, "cola", 25000);
    ASSERT_TRUE(PosViewsKit::waitUntil([&] { return lines() >= 1; }, 20000));
    // The three that do not match ran nothing (they were posted first, on the same path).
    QElapsedTimer settle;
    settle.start();
    PosViewsKit::waitUntil([&] { return settle.elapsed() > 500; });
    EXPECT_EQ(lines(), 1);
}
