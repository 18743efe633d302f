// The Bolid event dialog against the real scheduler and the engine's Bolid event item, with the
// panel messages of the fake Bolid object: the form's values both ways, the recorder by connection,
// a type no longer offered, refilling without doubling, Cancel, and the failures.

#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "bolidkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "qbolidschedulerevent.h"
#include "qbolidschedulereventconfigview.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"
#include "texts/qeventtexts.h"
#include "userstestkit.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace {

class BolidEventViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" }, "hux",
            false, false, QAppMakers()));
        registerBolidMessages(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerBolidSchedulerEvent(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        for (const char* id : { "centralServer", "rec1", "rec2" }) {
            IfDeviceInfo* raw = nullptr;
            ASSERT_TRUE(m_app->devices()->device(id, &raw));
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            device->setName(QString(id) == "rec1" ? "North" : QString(id) == "rec2" ? "South" : "Hux VUR");
            device->setOnline(true);
            device->addConfigItem(QString(), "object.events", QString(), QString(), QString());
        }
        bolid.reset(new FakeBolidObject(m_app->mainThread()));
        bolid->setMessages({ bolidMessage("m1", "Door"), bolidMessage("m2", "Fire"), bolidMessage("m3", "Fire") });
        ASSERT_TRUE(bolid->bind(m_app->objects()));
        hux.coreApp = m_app.get();
        task = "t1";
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { task, "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto event = make<IfSchedulerAddEvent>();
        event->req().taskId = task;
        event->req().factoryId = "BolidSchedulerEvent";
        ASSERT_EQ(send(event.get()), IfCmdBase::Success);
        item = event->res().eventId;
    }
    void TearDown() override
    {
        bolid.reset();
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
    QBolidGetSchedulerEventRes stored()
    {
        auto get = make<IfBolidGetSchedulerEvent>();
        get->req().taskId = task;
        get->req().eventId = item;
        EXPECT_EQ(send(get.get()), IfCmdBase::Success);
        return get->res();
    }
    std::unique_ptr<QBolidSchedulerEventConfigView> open(bool withScheduler = true)
    {
        auto view = std::make_unique<QBolidSchedulerEventConfigView>(
            &hux, "BolidSchedulerEventConfig", nullptr, nullptr, QContextData());
        view->setTaskId(task);
        view->setItemId(item);
        if (withScheduler)
            view->setSchedulerName("scheduler..hux");
        view->load();
        return view;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    std::unique_ptr<FakeBolidObject> bolid;
    BolidHux hux;
    QString task;
    QString item;
};

} // namespace

TEST_F(BolidEventViewTest, TheFormsValuesGoToTheItemAndComeBack)
{
    ModalScript script;
    auto view = open();
    EXPECT_EQ(view->windowTitle(), "Bolid event");
    EXPECT_EQ(view->eventTypeBox()->itemData(0).toInt(), 0);
    EXPECT_EQ(view->eventTypeBox()->findData(100), -1) << "alarms are not offered";
    ASSERT_EQ(view->messageBox()->count(), 3);
    ASSERT_GE(view->dvrBox()->findData("rec2"), 0);
    view->dvrBox()->setCurrentIndex(view->dvrBox()->findData("rec2"));
    const int type = dvrEventTypes().value(1);
    view->eventTypeBox()->setCurrentIndex(view->eventTypeBox()->findData(type));
    view->severityBox()->setCurrentIndex(4);
    view->sourceBox()->setValue(5);
    view->userEdit()->setText("guard");
    view->messageBox()->setCurrentIndex(2); // "Fire": m2 is the first with that text
    view->addressEdit(0)->setText("dev");
    view->addressEdit(1)->setText("el");
    view->addressEdit(2)->setText("pult");
    view->addressEdit(3)->setText("port");

    // Not connected to a central server: the recorder is the device, no dvrId.
    QBolidSetSchedulerEventReq req = view->fillRequest();
    EXPECT_EQ(req.deviceId, "rec2");
    EXPECT_EQ(req.dvrId, "");
    EXPECT_EQ(req.severity, 3);
    EXPECT_EQ(req.source, 4);
    EXPECT_EQ(req.messageCode, "m2");
    EXPECT_EQ(req.messageText, "Fire");
    hux.connectionManager.serverManager = true;
    req = view->fillRequest();
    EXPECT_EQ(req.deviceId, "centralServer");
    EXPECT_EQ(req.dvrId, "rec2");
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    QBolidGetSchedulerEventRes res = stored();
    EXPECT_EQ(res.type, type);
    EXPECT_EQ(res.severity, 3);
    EXPECT_EQ(res.source, 4);
    EXPECT_EQ(res.user, "guard");
    EXPECT_EQ(res.messageCode, "m2");
    EXPECT_EQ(res.addrPult, "pult");

    // Read back: stored severity 3 selects "Critical", source 4 shows 5; "All" goes as -1.
    auto again = open();
    EXPECT_EQ(again->severityBox()->currentText(), "Critical");
    EXPECT_EQ(again->sourceBox()->value(), 5);
    EXPECT_EQ(again->messageBox()->currentIndex(), 1);
    EXPECT_EQ(again->addressEdit(3)->text(), "port");
    again->severityBox()->setCurrentIndex(0);
    again->sourceBox()->setValue(0);
    EXPECT_EQ(again->sourceBox()->text(), "All");
    EXPECT_EQ(again->fillRequest().severity, -1);
    EXPECT_EQ(again->fillRequest().source, -1);

    // Loading again refills every list once; Cancel writes nothing.
    const int types = again->eventTypeBox()->count();
    const int recorders = again->dvrBox()->count();
    again->load();
    EXPECT_EQ(again->eventTypeBox()->count(), types);
    EXPECT_EQ(again->dvrBox()->count(), recorders);
    EXPECT_EQ(again->messageBox()->count(), 3);
    again->reject();
    EXPECT_EQ(stored().severity, 3);
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.join('|').toStdString();
}

TEST_F(BolidEventViewTest, MissingObjectsAndFailures)
{
    ModalScript script;
    // No Bolid messages: an empty list, and an empty code on OK.
    bolid->unbind();
    bolid->failCommand("BolidGetMessagesList", 4);
    ASSERT_TRUE(bolid->bind(m_app->objects()));
    auto view = open();
    ASSERT_EQ(script.boxes.size(), 1);
    EXPECT_TRUE(script.boxes[0].startsWith("BolidGetMessagesList: Can't get BOLID messages list !"));
    EXPECT_EQ(view->messageBox()->count(), 0);
    EXPECT_EQ(view->fillRequest().messageCode, "");

    // Without the scheduler object: nothing read or written, OK still closes.
    script.boxes.clear();
    auto lonely = open(false);
    EXPECT_EQ(lonely->dvrBox()->count(), 0);
    lonely->userEdit()->setText("nobody");
    lonely->accept();
    EXPECT_EQ(lonely->result(), QDialog::Accepted);
    EXPECT_EQ(stored().user, "");

    // A write the scheduler refuses is shown, and the dialog still closes.
    script.boxes.clear();
    auto refused = open();
    refused->userEdit()->setText("x");
    refused->setSchedulerName("scheduler..nowhere");
    refused->accept();
    EXPECT_EQ(refused->result(), QDialog::Accepted);
    ASSERT_EQ(script.boxes.size(), 2) << "the messages list still fails, then the write";
    EXPECT_TRUE(script.boxes[1].startsWith("BolidSetSchedulerEvent: Unable to set configuration!"))
        << script.boxes[1].toStdString();
}

TEST_F(BolidEventViewTest, AStoredTypeNoLongerOfferedLeavesAll)
{
    auto set = make<IfBolidSetSchedulerEvent>();
    set->req().taskId = task;
    set->req().eventId = item;
    set->req().type = 100;
    set->req().severity = 9;
    ASSERT_EQ(send(set.get()), IfCmdBase::Success);
    ModalScript script;
    auto view = open();
    EXPECT_EQ(view->eventTypeBox()->currentIndex(), 0);
    EXPECT_EQ(view->eventTypeBox()->currentText(), "All");
    EXPECT_EQ(view->severityBox()->currentIndex(), 0) << "a severity the box lacks leaves it";
}
