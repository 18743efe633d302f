// The scheduler backup action's view against the real engine: the scheduler with the landed backup
// action and the server controller, read back through the action's Get command.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "kolsbackup/qkolsbackupmessages.h"
#include "messageboxcloser.h"
#include "qdvrcontroller.h"
#include "qkolsbackupscheduleraction.h"
#include "qkolsbackupscheduleractionconfigview.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace {

using View = QKolsBackupSchedulerActionConfigView;

class BackupActionViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" },
            "hux", false, false, QAppMakers()));
        registerKolsBackupMessages(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QDvrController("hux")));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerKolsBackupAction(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_app->devices()->device("kols.a", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(
            "<device name=\"North\"><types><type id=\"video\" name=\"Video\" liveMask=\"111\">"
            "<item number=\"0\" name=\"Gate\"/><item number=\"1\" name=\"Yard\"/>"
            "<item number=\"2\" name=\"Dock\"/></type></types></device>"));
        device->setOnline(true);
        IfDeviceInfo* bare = nullptr;
        ASSERT_TRUE(m_app->devices()->device("kols.empty", &bare));
        const QIfPtr<IfDeviceInfo> empty = QIfPtr<IfDeviceInfo>::adopt(bare);
        ASSERT_TRUE(empty->loadSchema("<device name=\"Empty\"/>"));
        empty->setOnline(true);
        hux.coreApp = m_app.get();
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { task, "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto action = make<IfSchedulerAddAction>();
        action->req().taskId = task;
        action->req().factoryId = "KolsBackupAction";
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
    QKolsBackupTaskData stored()
    {
        auto get = make<IfKolsBackupGetSchedulerAction>();
        get->req().taskId = task;
        get->req().actionId = item;
        EXPECT_EQ(send(get.get()), IfCmdBase::Success);
        return get->res().config.data;
    }
    void store(const QKolsBackupTaskData& data)
    {
        auto set = make<IfKolsBackupSetSchedulerAction>();
        set->req().taskId = task;
        set->req().actionId = item;
        set->req().config.data = data;
        ASSERT_EQ(send(set.get()), IfCmdBase::Success);
    }
    std::unique_ptr<View> open(const QString& scheduler = "scheduler..hux")
    {
        auto view = std::make_unique<View>(
            &hux, "KolsBackupSchedulerActionConfigView", nullptr, nullptr, QContextData());
        view->setTaskId(task);
        view->setItemId(item);
        view->setSchedulerName(scheduler);
        view->load();
        return view;
    }
    // The server box as the operator picks a server.
    static void pick(View* view, const QString& server)
    {
        view->serverBox()->setContent(QStringLiteral("<item><item object=\"kols.a\" text=\"North\"/><item "
                                                     "object=\"kols.empty\" text=\"Empty\"/></item>"),
            false, false);
        view->serverBox()->setSelectedObject(server);
        if (view->serverBox()->selectedObject() == server)
            view->serverChanged(server);
    }
    static QStringList texts(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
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

TEST(KolsBackupActionTimes, TheChecksOfTheThreeTypes)
{
    struct Row
    {
        const char* what;
        int type;
        QKolsBackupActionTime start;
        QKolsBackupActionTime end;
        int hours;
        int days;
        bool valid;
    };
    const Row rows[] = {
        { "0 hours", 1, {}, {}, 0, 0, false },
        { "1 hour", 1, {}, {}, 1, 0, true },
        { "08:00 to 08:00 same day", 2, { 8, 0, 0, 0 }, { 8, 0, 0, 0 }, 0, 0, false },
        { "08:00 to 08:01 same day", 2, { 8, 0, 0, 0 }, { 8, 1, 0, 0 }, 0, 0, true },
        { "seconds do not count", 2, { 8, 0, 0, 0 }, { 8, 0, 59, 0 }, 0, 0, false },
        { "22:00 a day ago to 01:00 same day", 2, { 22, 0, 0, 1 }, { 1, 0, 0, 0 }, 0, 0, true },
        { "same day to a day ago", 2, { 8, 0, 0, 0 }, { 9, 0, 0, 1 }, 0, 0, false },
        { "an earlier hour", 2, { 9, 30, 0, 0 }, { 8, 45, 0, 0 }, 0, 0, false },
        { "0 days", 3, {}, {}, 0, 0, false },
        { "1 day", 3, {}, {}, 0, 1, true },
    };
    for (const Row& row : rows) {
        QKolsBackupTaskData t;
        t.type = row.type;
        t.pastTime1 = row.start;
        t.pastTime2 = row.end;
        t.pastHours = row.hours;
        t.olderThanDays = row.days;
        EXPECT_EQ(View::timesValid(t), row.valid) << row.what;
    }
}

TEST_F(BackupActionViewTest, ANewActionOpensOnTheFirstTypeAndStoresWhatTheFormSays)
{
    auto view = open();
    EXPECT_EQ(view->windowTitle(), "Schedule backup of video recordings");
    EXPECT_EQ(view->backupTypeBox()->currentIndex(), 0) << "a type 0 configuration opens on the first type";
    EXPECT_TRUE(view->hourSpinBox()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->time1Edit()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->daysSpinBox()->isVisibleTo(view.get()));
    EXPECT_EQ(view->hourSpinBox()->value(), 1) << "the action made pastHours 1";
    EXPECT_FALSE(view->destinationButton()->isHidden());
    // No server chosen: the one disabled item.
    ASSERT_EQ(view->channelsWidget()->count(), 1);
    EXPECT_EQ(view->channelsWidget()->item(0)->text(), "No DVR selected.");
    EXPECT_FALSE(view->channelsWidget()->item(0)->flags() & Qt::ItemIsEnabled);
    view->destinationEdit()->setText("/backups/%date%");
    view->accept();
    EXPECT_EQ(hooks.boxes, QStringList { "Error|Select channels to backup!" });
    EXPECT_EQ(view->result(), 0);

    // The server's channels come from its schema through the action, all checked.
    pick(view.get(), "kols.a");
    ASSERT_EQ(texts(view->channelsWidget()), (QStringList { "Gate", "Yard", "Dock" }));
    view->channelsWidget()->item(1)->setCheckState(Qt::Unchecked);
    view->audioCheckBox()->setChecked(true);
    view->backupTypeBox()->setCurrentIndex(1);
    EXPECT_TRUE(view->time1Edit()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->hourSpinBox()->isVisibleTo(view.get()));
    view->time1Edit()->setTime(QTime(22, 0));
    view->time1DaySpinBox()->setValue(1);
    view->time2Edit()->setTime(QTime(1, 0));
    view->time2DaySpinBox()->setValue(0);
    view->nameEdit()->setText("Night %event%");
    hooks.boxes.clear();
    view->accept();
    EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join("; ").toStdString();
    EXPECT_EQ(view->result(), int(QDialog::Accepted));
    const QKolsBackupTaskData t = stored();
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.serverId, "kols.a");
    EXPECT_EQ(t.channels, (QList<qint32> { 0, 2, 5000 }));
    EXPECT_EQ(t.pastTime1.hour, 22);
    EXPECT_EQ(t.pastTime1.daysAgo, 1);
    EXPECT_EQ(t.pastTime2.hour, 1);
    EXPECT_EQ(t.destinationPath, "/backups/%date%");
    EXPECT_EQ(t.taskName, "Night %event%");
    EXPECT_EQ(t.time1 | t.time2, 0);
    EXPECT_FALSE(t.player);
    EXPECT_TRUE(t.taskId.startsWith("backupTask"));

    // Opened again: the stored form, the audio checked without an item of its own.
    auto again = open();
    EXPECT_EQ(again->backupTypeBox()->currentIndex(), 1);
    EXPECT_TRUE(again->audioCheckBox()->isChecked());
    EXPECT_EQ(again->time1Edit()->time(), QTime(22, 0));
    EXPECT_EQ(again->nameEdit()->text(), "Night %event%");
    // Its server box came from the controller's list; the schema gives the same channels.
    pick(again.get(), "kols.a");
    EXPECT_FALSE(texts(again->channelsWidget()).contains("C5001 Unknown"));
}

TEST_F(BackupActionViewTest, AChannelTheSchemaLostIsKeptGreyAndAServerWithoutChannelsShowsNone)
{
    QKolsBackupTaskData data;
    data.taskId = "backupTaskX";
    data.type = 3;
    data.olderThanDays = 0;
    data.serverId = "kols.a";
    data.channels = { 1, 7, 5000 };
    data.destinationPath = "/b";
    store(data);
    auto view = open();
    EXPECT_EQ(view->backupTypeBox()->currentIndex(), 2);
    EXPECT_TRUE(view->daysSpinBox()->isVisibleTo(view.get()));
    // The list the view read is whatever the controller had; the stored server is then chosen.
    pick(view.get(), "kols.a");
    view->load();
    QListWidget* list = view->channelsWidget();
    const QStringList shown = texts(list);
    EXPECT_TRUE(shown.contains("C8 Unknown")) << shown.join(",").toStdString();
    EXPECT_FALSE(shown.contains("C5001 Unknown"));
    for (int i = 0; i < list->count(); ++i) {
        const int channel = list->item(i)->data(Qt::UserRole).toInt();
        EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, channel == 1 || channel == 7) << channel;
        if (channel == 7) {
            EXPECT_EQ(list->item(i)->foreground().color(), QColor(Qt::gray));
        }
    }
    EXPECT_TRUE(view->audioCheckBox()->isChecked());
    // 0 days is refused; 1 passes and the lost channel is stored again.
    view->accept();
    EXPECT_EQ(hooks.boxes, QStringList { "Error|Invalid time range!" });
    view->daysSpinBox()->setValue(1);
    view->accept();
    EXPECT_EQ(stored().channels, (QList<qint32> { 1, 7, 5000 }));
    EXPECT_EQ(stored().taskId, "backupTaskX");

    // A schema without channels: an empty list.
    pick(view.get(), "kols.empty");
    EXPECT_EQ(view->channelsWidget()->count(), 0);
}

TEST_F(BackupActionViewTest, ARemoteSchedulerHidesTheFolderButtonAndNoProxySendsNothing)
{
    auto remote = open("scheduler..kols.a");
    EXPECT_TRUE(remote->destinationButton()->isHidden());
    EXPECT_FALSE(remote->pathParamButton()->isHidden());

    boxes.boxes.clear();
    auto none = open("");
    none->destinationEdit()->setText("/b");
    none->audioCheckBox()->setChecked(true);
    none->hourSpinBox()->setValue(1);
    none->accept();
    EXPECT_EQ(none->result(), int(QDialog::Accepted)) << "OK closes";
    EXPECT_TRUE(stored().destinationPath.isEmpty()) << "nothing was sent";
}
