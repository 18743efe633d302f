// The remote recording action's view against the real engine: the scheduler with the landed record
// action, read back through its Get command; and the plugin's two factories.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "archive/qarchivemessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "kolsusers/qkolsusersmessages.h"
#include "messageboxcloser.h"
#include "qhuxpluginkolsusers.h"
#include "qkolsrecordschedulerconfigview.h"
#include "qkolsusersview.h"
#include "qschedulerkolsrecordaction.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class RecordActionViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" },
            "hux", false, false, QAppMakers()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerKolsRecordAction(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        // Two recording servers and a device whose id does not start with "kols".
        for (const char* id : { "kols.a", "kols.b", "onvif.c" }) {
            IfDeviceInfo* raw = nullptr;
            ASSERT_TRUE(m_app->devices()->device(id, &raw));
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            ASSERT_TRUE(device->loadSchema(QStringLiteral(
                "<device name=\"%1\"><types><type id=\"video\" name=\"Video\" liveMask=\"11\">"
                "<item number=\"0\" name=\"Gate\"/><item number=\"1\" name=\"Yard\"/></type>"
                "<type id=\"input\" name=\"Inputs\" liveMask=\"1\"><item number=\"0\" name=\"Door\"/></type>"
                "</types></device>")
                                               .arg(id)));
            device->setOnline(true);
        }
        hux.coreApp = m_app.get();
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { task, "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto action = make<IfSchedulerAddAction>();
        action->req().taskId = task;
        action->req().factoryId = "KolsRecordSchedulerAction";
        ASSERT_EQ(send(action.get()), IfCmdBase::Success);
        item = action->res().actionId;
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
    QGetSchedulerArchiveRecordActionRes stored()
    {
        auto get = make<IfGetSchedulerArchiveRecordAction>();
        get->req().taskId = task;
        get->req().actionId = item;
        EXPECT_EQ(send(get.get()), IfCmdBase::Success);
        return get->res();
    }
    std::unique_ptr<QKolsRecordSchedulerConfigView> open(const QString& scheduler = "scheduler..hux")
    {
        auto view = std::make_unique<QKolsRecordSchedulerConfigView>(
            &hux, "KolsRecordSchedulerConfig", nullptr, nullptr, QContextData());
        view->setTaskId(task);
        view->setItemId(item);
        view->setSchedulerName(scheduler);
        view->load();
        return view;
    }

    QTemporaryDir m_dir;
    ScriptedHooks hooks;
    BoxCloser boxes;
    std::unique_ptr<QApp> m_app;
    DvrGuiHux hux;
    QString task = "t1";
    QString item;
};

} // namespace

TEST_F(RecordActionViewTest, OffersTheRecordersCamerasAndStoresWhatWasChosen)
{
    auto view = open();
    EXPECT_EQ(view->windowTitle(), "Configure action");
    EXPECT_EQ(view->timeSpinBox()->value(), 0) << "a new action stores time 0, and the box shows it";
    EXPECT_EQ(view->timeSpinBox()->maximum(), 999999);
    // Only the video items of "kols" devices, under "Cameras".
    QXmlTreeWidget* tree = view->cameraBox()->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Cameras");
    QStringList objects;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (auto* x = dynamic_cast<QXmlTreeWidgetItem*>(*it))
            if (!x->object().isEmpty())
                objects << x->object();
    const QString gateB = QStringLiteral("video..live..0..kols.b..0");
    EXPECT_TRUE(objects.contains(gateB)) << objects.join(",").toStdString();
    EXPECT_TRUE(objects.contains("video..live..0..kols.a..1"));
    for (const QString& o : objects) {
        EXPECT_FALSE(o.contains("onvif")) << o.toStdString();
        EXPECT_FALSE(o.startsWith("input")) << o.toStdString();
    }

    // Time 0 is refused before anything is sent; 1 is taken, with mode 0 always.
    view->cameraBox()->setSelectedObject(gateB);
    view->timeSpinBox()->setValue(0);
    view->configureEvent();
    EXPECT_EQ(hooks.boxes, QStringList { "Record action|Time field can't be empty !" });
    EXPECT_EQ(view->result(), 0);
    EXPECT_TRUE(stored().channelId.isEmpty());
    view->timeSpinBox()->setValue(1);
    view->ignoreCheckBox()->setChecked(true);
    view->buttonBox()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view->result(), int(QDialog::Accepted));
    QGetSchedulerArchiveRecordActionRes res = stored();
    EXPECT_EQ(res.channelId, gateB);
    EXPECT_EQ(res.time, 1);
    EXPECT_EQ(res.mode, 0);
    EXPECT_TRUE(res.ignoreLimits);

    // Opened again it shows what is stored; no camera stores an empty channel.
    auto again = open();
    EXPECT_EQ(again->cameraBox()->selectedObject(), gateB);
    EXPECT_EQ(again->timeSpinBox()->value(), 1);
    EXPECT_TRUE(again->ignoreCheckBox()->isChecked());
    again->cameraBox()->setSelectedObject(QString());
    QDomDocument empty;
    QDomElement none = empty.createElement("item");
    empty.appendChild(none);
    again->cameraBox()->setContent(none, true, false);
    again->timeSpinBox()->setValue(60);
    again->configureEvent();
    res = stored();
    EXPECT_TRUE(res.channelId.isEmpty());
    EXPECT_EQ(res.time, 60);
    EXPECT_EQ(res.mode, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join("; ").toStdString();
}

TEST_F(RecordActionViewTest, WithoutTheSchedulerItKeepsItsDefaultsAndSendsNothing)
{
    auto view = open("");
    EXPECT_EQ(view->timeSpinBox()->value(), 5);
    EXPECT_FALSE(view->ignoreCheckBox()->isChecked());
    view->timeSpinBox()->setValue(30);
    view->configureEvent();
    EXPECT_EQ(view->result(), int(QDialog::Accepted)) << "OK closes";
    EXPECT_EQ(stored().time, 0) << "nothing was stored";
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // An item the scheduler does not know: its failed Get leaves the defaults; the failed Set is
    // shown and the dialog still closes.
    item = "KolsRecordSchedulerAction.999";
    auto unknown = open();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith("GetSchedulerArchiveRecordAction: "))
        << boxes.boxes[0].toStdString();
    EXPECT_EQ(unknown->timeSpinBox()->value(), 5);
    unknown->configureEvent();
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].startsWith("SetSchedulerArchiveRecordAction: "))
        << boxes.boxes[1].toStdString();
    EXPECT_EQ(unknown->result(), int(QDialog::Accepted));
}

TEST(KolsUsersPlugin, RegistersTheFamilyAndTwoFactories)
{
    ClientEngine client;
    DvrGuiHux hux;
    ScriptedHooks hooks;
    BoxCloser boxes;
    hux.coreApp = &client.app;
    client.start();
    QHuxPluginKolsUsers plugin;
    EXPECT_EQ(plugin.objectName(), "HuxPluginKolsUsers");
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&plugin));
    ASSERT_TRUE(plugin.initialize(QString(), &hux));
    // The family by name and by id.
    for (const char* name : { "KolsGetUsers", "KolsSetUsers" }) {
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(client.io.create(name, &msg)) << name;
        EXPECT_STREQ(msg->name(), name);
        msg->release();
    }
    IfKolsSetUsers* set = nullptr;
    ASSERT_TRUE(client.io.create(&set));
    set->release();

    // "User accounts settings" under "Server" with the icon "user"; the action's view by name only.
    const auto listed = [&](const QString& category) {
        QDomDocument doc;
        QDomElement root = doc.createElement("item");
        doc.appendChild(root);
        hux.viewManager.listViews(root, category, 0);
        QStringList out;
        const QDomNodeList items = root.elementsByTagName("item");
        for (int i = 0; i < items.size(); ++i) {
            const QDomElement e = items.at(i).toElement();
            if (e.attribute("object").startsWith("Kols"))
                out << e.attribute("object") + "|" + e.attribute("text") + "|" + e.attribute("icon");
        }
        return out;
    };
    EXPECT_EQ(listed("Server"), QStringList { "KolsUsersView|User accounts settings|user" });
    EXPECT_EQ(listed(QString()), QStringList { "KolsUsersView|User accounts settings|user" });
    std::unique_ptr<QWidget> users(hux.viewManager.createView(
        nullptr, "KolsUsersView.object.users..kols.001", nullptr, nullptr, QContextData()));
    EXPECT_TRUE(qobject_cast<QKolsUsersView*>(users.get()));
    std::unique_ptr<QWidget> record(
        hux.viewManager.createView(nullptr, "KolsRecordSchedulerConfig", nullptr, nullptr, QContextData()));
    EXPECT_TRUE(qobject_cast<QKolsRecordSchedulerConfigView*>(record.get()));
    plugin.exit();
}
