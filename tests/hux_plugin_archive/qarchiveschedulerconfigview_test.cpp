#include "archiveguikit.h"
#include "fakeioprovider.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "qarchiveschedulerconfigview.h"
#include "qhuxpluginarchive.h"
#include "scheduler/qschedulerconfigview.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

using namespace archivegui;

namespace {

const QString Scheduler = QStringLiteral("scheduler..test");

class ActionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QCmdDialog::setDelays(1000, 1); }
    void TearDown() override
    {
        dialog.reset();
        scheduler.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // The real engine's storage with two recorded cameras, and a scheduler object that records
    // what it is sent and answers Get with the stored action.
    Engine& start()
    {
        engineHolder.reset(new Engine(true));
        Engine& engine = *engineHolder;
        engine.createArchive();
        for (const char* id : { "video..live..0..hux..1", "video..live..0..hux..2" }) {
            auto add = engine.make<IfArchiveAddChannel>();
            add->req().info.id = QString::fromLatin1(id);
            EXPECT_EQ(engine.send(Storage, add.get()), IfCmdBase::Success);
        }
        scheduler.reset(new FakeIoProvider(engine.app->mainThread()));
        scheduler->setReply([this](IfMsgBase* message) {
            IfGetSchedulerArchiveRecordAction* get = nullptr;
            if (message->queryInterface(
                    IfGetSchedulerArchiveRecordAction::IID, reinterpret_cast<void**>(&get))
                && get) {
                get->res().channelId = storedChannel;
                get->res().time = storedTime;
                get->release();
            }
        });
        scheduler->setAnswer(IfCmdBase::Success);
        EXPECT_TRUE(scheduler->bind(engine.app->objects(), Scheduler));
        return engine;
    }
    void open()
    {
        dialog.reset(new QArchiveSchedulerConfigView(
            &engineHolder->hux, QStringLiteral("ArchiveSchedulerConfig"), nullptr, nullptr, QContextData()));
        dialog->setTaskId(QStringLiteral("task1"));
        dialog->setItemId(QStringLiteral("action1"));
        dialog->setSchedulerName(Scheduler);
        dialog->load();
        dialog->show();
    }
    QList<QIfPtr<IfSetSchedulerArchiveRecordAction>> stores() const
    {
        return scheduler->receivedOf<IfSetSchedulerArchiveRecordAction>();
    }
    void pressOk() { dialog->buttonBox()->button(QDialogButtonBox::Ok)->click(); }

    BoxCloser closer;
    std::unique_ptr<Engine> engineHolder;
    std::unique_ptr<FakeIoProvider> scheduler;
    std::unique_ptr<QArchiveSchedulerConfigView> dialog;
    QString storedChannel;
    qint64 storedTime = 0;
};

TEST_F(ActionDialogTest, LoadsTheActionOverTheRecordedCamerasAndStoresWhatTheOperatorChose)
{
    start();
    const QString second = QStringLiteral("video..arch..1..hux..2");
    storedChannel = second;
    storedTime = 45;
    open();
    ASSERT_NE(dialog->proxy(), nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configure action"));
    EXPECT_EQ(scheduler->received().value(0), QStringLiteral("GetSchedulerArchiveRecordAction"));
    const auto gets = scheduler->receivedOf<IfGetSchedulerArchiveRecordAction>();
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(gets.first()->req().taskId, QStringLiteral("task1"));
    EXPECT_EQ(gets.first()->req().actionId, QStringLiteral("action1"));
    EXPECT_EQ(dialog->timeLineEdit()->text(), QStringLiteral("45"));
    // Exactly the locally recorded cameras, grouped by device.
    QStringList objects;
    QXmlTreeWidget* tree = dialog->comboBox()->tree();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!static_cast<QXmlTreeWidgetItem*>(*it)->object().isEmpty())
            objects << static_cast<QXmlTreeWidgetItem*>(*it)->object();
    EXPECT_EQ(objects,
        QStringList({ QStringLiteral("video..arch..1..hux..1"), QStringLiteral("video..arch..1..hux..2") }));
    EXPECT_EQ(dialog->comboBox()->selectedObject(), second);

    // "30" and OK: time 30, mode 0, the chosen camera; the dialog closes.
    dialog->comboBox()->setSelectedObject(QStringLiteral("video..arch..1..hux..1"));
    dialog->timeLineEdit()->setText(QStringLiteral("30"));
    pressOk();
    ASSERT_EQ(stores().size(), 1);
    const QSetSchedulerArchiveRecordActionReq& req = stores().first()->req();
    EXPECT_EQ(req.taskId, QStringLiteral("task1"));
    EXPECT_EQ(req.actionId, QStringLiteral("action1"));
    EXPECT_EQ(req.channelId, QStringLiteral("video..arch..1..hux..1"));
    EXPECT_EQ(req.time, 30);
    EXPECT_EQ(req.mode, 0);
    EXPECT_FALSE(req.ignoreLimits);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(ActionDialogTest, AnEmptyTimeIsRefusedOtherTextSendsZeroAndCancelOrAFailedStoreEndTheDialog)
{
    start();
    open();
    scheduler->clear();
    dialog->timeLineEdit()->clear();
    pressOk();
    EXPECT_EQ(closer.boxes, QStringList({ QStringLiteral("Record action: Time field can't be empty !") }));
    EXPECT_TRUE(stores().isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    struct Case
    {
        const char* text;
        qint64 time;
    } const cases[] = { { "abc", 0 }, { "-5", 0 }, { "4294967296", 0 }, { "4294967295", 4294967295LL } };
    for (const Case& c : cases) {
        scheduler->clear();
        open();
        scheduler->clear();
        dialog->timeLineEdit()->setText(QString::fromLatin1(c.text));
        pressOk();
        ASSERT_EQ(stores().size(), 1) << c.text;
        EXPECT_EQ(stores().first()->req().time, c.time) << c.text;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.text;
    }

    // Cancel sends nothing.
    open();
    scheduler->clear();
    dialog->timeLineEdit()->setText(QStringLiteral("10"));
    dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(scheduler->received().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // A failed store is shown and the dialog still closes.
    open();
    closer.boxes.clear();
    scheduler->setAnswer(IfCmdBase::Failed);
    dialog->timeLineEdit()->setText(QStringLiteral("10"));
    pressOk();
    EXPECT_EQ(stores().size(), 1);
    EXPECT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.value(0).startsWith(QStringLiteral("SetSchedulerArchiveRecordAction")))
        << qPrintable(closer.boxes.value(0));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

// The whole dialog as the operator meets it: the real task editor ("SchedulerConfigView") over the
// engine's scheduler adds a "Local recording" action, makes the dialog by the name the engine's
// catalogue gives, loads and runs it; what was chosen is what the engine's scheduler keeps.
TEST(ArchiveActionInTheTaskEditor, TheEditorRunsTheDialogForANewActionAndTheEngineKeepsTheChoice)
{
    QCmdDialog::setDelays(1000, 1);
    BoxCloser closer;
    {
        Engine engine(true, true);
        engine.createArchive();
        for (const char* id : { "video..live..0..hux..1", "video..live..0..hux..2" }) {
            auto add = engine.make<IfArchiveAddChannel>();
            add->req().info.id = QString::fromLatin1(id);
            ASSERT_EQ(engine.send(Storage, add.get()), IfCmdBase::Success);
        }
        QHuxPluginArchive plugin;
        ASSERT_TRUE(plugin.initialize(QString(), &engine.hux));
        const QString scheduler = QStringLiteral("scheduler..hux");
        auto task = engine.make<IfSchedulerSetTaskItem>();
        task->req().info = { QStringLiteral("task_001"), QStringLiteral("Gate"), false };
        ASSERT_EQ(engine.send(scheduler, task.get()), IfCmdBase::Success);

        QSchedulerConfigView editor(&engine.hux, QStringLiteral("SchedulerConfigView.") + scheduler, nullptr,
            nullptr, QContextData(), nullptr);
        ASSERT_EQ(editor.taskTable()->rowCount(), 1);
        editor.taskTable()->setCurrentCell(0, 0);
        editor.rowSelected(0);

        QStringList ran;
        QString actionId;
        QStringList offered;
        const QSchedulerConfigView::Run old = QSchedulerConfigView::setRun([&](QDialog* dialog) {
            ran << QString::fromLatin1(dialog->metaObject()->className());
            auto* action = qobject_cast<QArchiveSchedulerConfigView*>(dialog);
            if (!action)
                return false;
            actionId = action->itemId();
            for (QTreeWidgetItemIterator it(action->comboBox()->tree()); *it; ++it)
                if (!static_cast<QXmlTreeWidgetItem*>(*it)->object().isEmpty())
                    offered << static_cast<QXmlTreeWidgetItem*>(*it)->object();
            action->comboBox()->setSelectedObject(QStringLiteral("video..arch..1..hux..2"));
            action->timeLineEdit()->setText(QStringLiteral("25"));
            action->buttonBox()->button(QDialogButtonBox::Ok)->click();
            return action->result() == QDialog::Accepted;
        });
        editor.addAction(QStringLiteral("QArchiveScheduler"));
        QSchedulerConfigView::setRun(old);

        EXPECT_EQ(ran, QStringList({ QStringLiteral("QArchiveSchedulerConfigView") }));
        EXPECT_EQ(offered,
            QStringList({ QStringLiteral("video..arch..1..hux..1"), QStringLiteral("video..arch..1..hux..2") }));
        ASSERT_TRUE(actionId.startsWith(QStringLiteral("QArchiveScheduler."))) << qPrintable(actionId);
        auto get = engine.make<IfGetSchedulerArchiveRecordAction>();
        get->req().taskId = QStringLiteral("task_001");
        get->req().actionId = actionId;
        ASSERT_EQ(engine.send(scheduler, get.get()), IfCmdBase::Success);
        EXPECT_EQ(get->res().channelId, QStringLiteral("video..arch..1..hux..2"));
        EXPECT_EQ(get->res().time, 25);
        // The editor lists the new action under the task.
        editor.tabs()->setCurrentIndex(2);
        EXPECT_NE(editor.tree(QSchedulerConfigView::Actions)->findItem(actionId), nullptr);
        EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
    }
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}

} // namespace
