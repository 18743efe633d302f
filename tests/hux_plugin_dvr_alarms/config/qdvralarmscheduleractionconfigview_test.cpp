// The scheduler's alarm action dialog driven as the task editor drives it (ids, scheduler name,
// load, then OK or Cancel), on a scheduler object that keeps the item's alarm and message and
// answers the task query with its event parameters.

#include "config/qdvralarmscheduleractionconfigview.h"

#include "configkit.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "messageboxcloser.h"
#include "scheduler/qschedulermessages.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QPointer>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <mutex>

using namespace ConfigKit;

namespace {

const QString SchedulerName = QStringLiteral("object.scheduler..centralServer");

// The scheduler object of the task: the items' alarm actions by task and item, and the event
// parameters of every task. A failure set for a command's name makes it fail with that status.
class SchedulerObject
{
public:
    explicit SchedulerObject(IfTaskQueue* queue)
        : observer(queue, QStringLiteral("centralServer"))
    {
        observer.registerHandler<IfDvrAlarmGetSchedulerAction>(this, &SchedulerObject::onGet);
        observer.registerHandler<IfDvrAlarmSetSchedulerAction>(this, &SchedulerObject::onSet);
        observer.registerHandler<IfSchedulerGetTaskItem>(this, &SchedulerObject::onTask);
    }
    void onGet(int, IfDvrAlarmGetSchedulerAction* cmd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fail(cmd))
            return;
        const QDvrAlarmSetSchedulerActionReq a = actions.value(cmd->req().taskId + "|" + cmd->req().actionId);
        cmd->res().alarmId = a.alarmId;
        cmd->res().message = a.message;
        cmd->setResult(true);
    }
    void onSet(int, IfDvrAlarmSetSchedulerAction* cmd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fail(cmd))
            return;
        actions.insert(cmd->req().taskId + "|" + cmd->req().actionId, cmd->req());
        cmd->setResult(true);
    }
    void onTask(int, IfSchedulerGetTaskItem* cmd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fail(cmd))
            return;
        QSchedulerEventParam time;
        time.param = QStringLiteral("Time");
        time.allEvents = true;
        QSchedulerEventParam door;
        door.param = QStringLiteral("Door");
        cmd->res().paramList = { door, time };
        cmd->setResult(true);
    }
    bool fail(IfCmd* cmd)
    {
        const QString name = QString::fromLatin1(cmd->name());
        ++calls[name];
        if (!failures.value(name))
            return false;
        cmd->setError(failures.value(name));
        return true;
    }
    std::mutex mutex;
    QMap<QString, QDvrAlarmSetSchedulerActionReq> actions;
    QMap<QString, int> failures;
    QMap<QString, int> calls;
    QObjectProxyObserver observer;
};

class SchedulerActionTest : public ConfigFixture
{
protected:
    void beforeInit() override
    {
        ConfigFixture::beforeInit();
        registerSchedulerMessages(app->ioManager());
    }
    void SetUp() override
    {
        ConfigFixture::SetUp();
        scheduler.reset(new SchedulerObject(app->mainThread()));
        ASSERT_TRUE(scheduler->observer.connectEx(app->objects(), SchedulerName));
        QDvrAlarmSetSchedulerActionReq stored;
        stored.taskId = "t1";
        stored.actionId = "i1";
        stored.alarmId = "a2";
        stored.message = "Door %Door% open";
        scheduler->actions.insert("t1|i1", stored);
    }
    void TearDown() override
    {
        scheduler->observer.disconnect();
        scheduler.reset();
        ConfigFixture::TearDown();
    }
    // As the editor does: the ids, the scheduler, load.
    std::unique_ptr<QDvrAlarmSchedulerActionConfigView> open(const QString& task, const QString& item)
    {
        std::unique_ptr<QDvrAlarmSchedulerActionConfigView> dialog(new QDvrAlarmSchedulerActionConfigView(
            manager.get(), &hux, "DvrAlarmSchedulerActionConfig", nullptr, nullptr, {}));
        SchedulerItemConfigInterface* editor = qobject_cast<SchedulerItemConfigInterface*>(dialog.get());
        EXPECT_TRUE(editor);
        editor->setTaskId(task);
        editor->setItemId(item);
        editor->setSchedulerName(SchedulerName);
        editor->load();
        return dialog;
    }
    QDvrAlarmSetSchedulerActionReq stored(const QString& key)
    {
        std::lock_guard<std::mutex> lock(scheduler->mutex);
        return scheduler->actions.value(key);
    }
    std::unique_ptr<SchedulerObject> scheduler;
};

} // namespace

TEST_F(SchedulerActionTest, LoadShowsTheItemAndOkStoresTheChoice)
{
    auto dialog = open("t1", "i1");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Alarm configuration"));
    EXPECT_EQ(dialog->alarmComboBox()->currentText(), QStringLiteral("Quiet"));
    EXPECT_EQ(dialog->messageTextEdit()->toPlainText(), QStringLiteral("Door %Door% open"));
    EXPECT_TRUE(engine->setActions().isEmpty()) << "the combo box binds no cause";

    QDvrAlarmComboBox* combo = dialog->alarmComboBox();
    combo->setCurrentIndex(combo->findData(QStringLiteral("a1")));
    EXPECT_TRUE(engine->setActions().isEmpty());
    dialog->messageTextEdit()->clear();
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    const QDvrAlarmSetSchedulerActionReq s = stored("t1|i1");
    EXPECT_EQ(s.alarmId, QStringLiteral("a1"));
    EXPECT_EQ(s.message, QString()) << "an empty message is sent empty";
}

TEST_F(SchedulerActionTest, AVanishedAlarmSelectsNoAlarmAndCancelSendsNothing)
{
    QDvrAlarmSetSchedulerActionReq gone;
    gone.taskId = "t2";
    gone.actionId = "i2";
    gone.alarmId = "deleted";
    gone.message = "m";
    scheduler->actions.insert("t2|i2", gone);
    auto dialog = open("t2", "i2");
    EXPECT_EQ(dialog->alarmComboBox()->currentText(), QStringLiteral("No alarm"));
    EXPECT_EQ(dialog->alarmComboBox()->currentAlarmId(), QString());
    dialog->reject();
    EXPECT_EQ(scheduler->calls.value("DvrAlarmSetSchedulerAction"), 0);
    dialog->accept();
    EXPECT_EQ(stored("t2|i2").alarmId, QString());
    EXPECT_EQ(stored("t2|i2").message, QStringLiteral("m"));
}

TEST_F(SchedulerActionTest, AParameterReplacesTheSelection)
{
    auto dialog = open("t1", "i1");
    QPlainTextEdit* edit = dialog->messageTextEdit();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(11, QTextCursor::KeepAnchor); // "%Door%"
    edit->setTextCursor(cursor);
    QStringList offered;
    hooks.dialogs = [&](QDialog* d) {
        auto* params = qobject_cast<QSchedulerEventParamDialog*>(d);
        EXPECT_TRUE(params);
        if (!params)
            return int(QDialog::Rejected);
        QTreeWidget* tree = params->treeWidget();
        QTreeWidgetItem* time = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            offered << tree->topLevelItem(i)->text(0);
            if (tree->topLevelItem(i)->text(0) == "Time")
                time = tree->topLevelItem(i);
        }
        if (time)
            emit tree->itemDoubleClicked(time, 0);
        return params->result().isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    dialog->messageParamButton()->click();
    offered.sort();
    EXPECT_EQ(offered, (QStringList { "Door", "Time" }));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Door %Time% open"));

    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    dialog->messageParamButton()->click();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Door %Time% open"));
}

TEST_F(SchedulerActionTest, ADialogClosedWhileItsParameterListRunsIsLeftAlone)
{
    // The scheduler editor's dialog closed by the program under the parameter list.
    auto dialog = open("t1", "i1");
    QDvrAlarmSchedulerActionConfigView* raw = dialog.get();
    bool gone = false;
    hooks.dialogs = [&](QDialog* d) {
        const QPointer<QDialog> params(d);
        dialog.reset();
        gone = params.isNull();
        return int(QDialog::Accepted);
    };
    raw->insertMessageParam();
    EXPECT_TRUE(gone) << "the list was the dialog's";
    EXPECT_FALSE(dialog);
}

TEST_F(SchedulerActionTest, FailuresShowTheBoxAndTheStoreStillCloses)
{
    scheduler->failures.insert("DvrAlarmGetSchedulerAction", 4);
    scheduler->failures.insert("DvrAlarmSetSchedulerAction", 4);
    BoxCloser closer;
    auto dialog = open("t1", "i1");
    EXPECT_EQ(dialog->messageTextEdit()->toPlainText(), QString()) << "the form keeps its empty state";
    EXPECT_EQ(dialog->alarmComboBox()->currentText(), QStringLiteral("No alarm"));
    dialog->accept();
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_EQ(closer.boxes.join("||").toStdString(),
        (QStringList { "DvrAlarmGetSchedulerAction: Unable to get configuration!\r\nPermission denied!",
            "DvrAlarmSetSchedulerAction: Unable to set configuration!\r\nPermission denied!" })
            .join("||")
            .toStdString());
    EXPECT_EQ(stored("t1|i1").alarmId, QStringLiteral("a2")) << "the scheduler keeps its configuration";

    // Without the scheduler nothing is sent and OK still closes.
    QDvrAlarmSchedulerActionConfigView lost(manager.get(), &hux, "DvrAlarmSchedulerActionConfig", nullptr, nullptr, {});
    lost.setSchedulerName(QStringLiteral("object.nothing..nowhere"));
    lost.load();
    lost.accept();
    EXPECT_EQ(lost.result(), int(QDialog::Accepted));
    EXPECT_EQ(scheduler->calls.value("DvrAlarmSetSchedulerAction"), 1);
}
