// The task editor against the engine's own scheduler plugin inside a running engine: every view
// loads by Get and writes by Set, and the order of the commands is read from the GUI log's
// "Command '…', result code is …" lines.

#include "schedulereditorfixture.h"
#include "interfaces/iconmanagerinterface.h"

TEST_F(SchedulerEditorTest, TheListShowsDisabledTasksInItalicsAndTheCatalogue)
{
    // The test home has no icon files: the task icon is given here (it has no overlay images either,
    // so the disabled row's icon cannot differ from the enabled one here).
    IconManagerInterface* icons = hux->icons();
    ASSERT_TRUE(icons);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    icons->addImage("task", red);
    addTask("task_001", "Door", true);
    addTask("task_002", "Gate", false);
    open();
    EXPECT_EQ(view->schedulerName(), "scheduler..hux");
    QTableWidget* table = view->taskTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "Door");
    EXPECT_FALSE(table->item(0, 0)->font().italic());
    EXPECT_EQ(table->item(1, 0)->text(), " Gate (disabled)");
    EXPECT_TRUE(table->item(1, 0)->font().italic());
    EXPECT_FALSE(table->item(1, 0)->flags() & Qt::ItemIsEditable);
    // The task icon, with the icon manager's overlay 1 on a disabled task.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_FALSE(image(table->item(0, 0)->icon()).isNull());
    EXPECT_EQ(image(table->item(0, 0)->icon()), image(icons->icon("task")));
    EXPECT_EQ(image(table->item(1, 0)->icon()), image(icons->icon("task", 1)));
    // Row 0 shown, on the actions tab: the catalogue lists the engine's action types.
    EXPECT_EQ(view->nameField()->text(), "Door");
    EXPECT_EQ(view->tabs()->currentIndex(), 3);
    EXPECT_EQ(view->catalogueTitle()->text(), "Available actions :");
    EXPECT_TRUE(view->catalogueTree()->findItem("SchedulerOutputAction"));
    // No actions yet: the one disabled italic hint.
    QTreeWidget* actions = view->tree(QSchedulerConfigView::Actions);
    ASSERT_EQ(actions->topLevelItemCount(), 1);
    EXPECT_EQ(actions->topLevelItem(0)->text(0), "Drag elements from the list on the right here...");
    EXPECT_FALSE(actions->topLevelItem(0)->flags() & Qt::ItemIsEnabled);

    selectRow(1);
    EXPECT_EQ(view->nameField()->text(), " Gate (disabled)");
    view->tabs()->setCurrentIndex(0);
    EXPECT_EQ(view->catalogueTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(view->catalogueTitle()->text().isEmpty());
    view->tabs()->setCurrentIndex(1);
    EXPECT_EQ(view->catalogueTitle()->text(), "Available events :");
}

TEST_F(SchedulerEditorTest, ANewTaskIsOneAboveTheHighestNumberListed)
{
    struct Case
    {
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        { {}, "task_001" },
        { { "task_001", "task_007" }, "task_008" },
        // Listed as text: task_1000 before task_101; the last one is not the highest.
        { { "task_101", "task_1000" }, "task_1001" },
        { { "task_003", "task_abc" }, "task_004" },
        { { "task_abc" }, "task_001" },
        // Numbers past 32 bits, from a scheduler that may be remote.
        { { "task_2147483647" }, "task_2147483648" },
        { { "task_001", "task_9999999999" }, "task_10000000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(",").toStdString());
        for (const QString& id : taskIds())
            deleteTask(id.section(QRegularExpression("[+-]"), 0, 0));
        for (const QString& id : c.existing)
            addTask(id, "existing " + id, true);
        open();
        dialogName = "Added";
        view->addNewTask();
        EXPECT_EQ(owner->commandLog.take(), (QStringList { "SchedulerSetTaskItem", "SchedulerGetTaskItem" }));
        EXPECT_TRUE(taskIds().contains(c.expected + "+Added")) << qPrintable(taskIds().join(" "));
        // Nothing existing was renamed.
        EXPECT_EQ(taskIds().count(), c.existing.count() + 1);
        EXPECT_EQ(view->nameField()->text(), "Added");
    }
    // A rejected dialog sends nothing.
    accept = false;
    view->addNewTask();
    EXPECT_TRUE(owner->commandLog.take().isEmpty());

    // A listed task at the top of the range leaves no number: refused with a message, no dialog,
    // nothing sent, nothing renamed.
    accept = true;
    addTask("task_9223372036854775807", "last", true);
    open();
    const int before = taskIds().count();
    ranDialogs.clear();
    owner->commandLog.take();
    const size_t askedBefore = asked.size();
    view->addNewTask();
    EXPECT_TRUE(owner->commandLog.take().isEmpty());
    EXPECT_TRUE(ranDialogs.isEmpty());
    ASSERT_EQ(asked.size(), askedBefore + 1);
    EXPECT_EQ(asked.back().title, "Add task");
    EXPECT_EQ(taskIds().count(), before);
}

TEST_F(SchedulerEditorTest, ModifyTaskPresetsTheStoredName)
{
    addTask("task_001", "Gate", false);
    open();
    dialogName = QString();
    dialogEnabled = true;
    view->editTask();
    EXPECT_EQ(presetName, "Gate");
    EXPECT_FALSE(presetEnabled);
    EXPECT_EQ(taskIds(), QStringList { "task_001+Gate" });
    EXPECT_EQ(view->taskTable()->item(0, 0)->text(), "Gate");
}

TEST_F(SchedulerEditorTest, ItemChangesAreBracketedByDisablingAnEnabledTask)
{
    struct Case
    {
        const char* name;
        bool enabled;
        QStringList orders;
    };
    const Case cases[] = {
        { "enabled", true,
            { "SchedulerSetTaskItem", "SchedulerAddEvent", "SchedulerSetTaskItem", "SchedulerGetTaskItem" } },
        { "disabled", false, { "SchedulerAddEvent", "SchedulerGetTaskItem" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addTask("task_001", "Door", c.enabled);
        open();
        view->addEvent("SchedulerTimeEvent");
        EXPECT_EQ(owner->commandLog.take(), c.orders);
        EXPECT_EQ(taskIds(), QStringList { QString("task_001") + (c.enabled ? "+" : "-") + "Door" });
        view->tabs()->setCurrentIndex(1);
        auto* events = view->tree(QSchedulerConfigView::Events);
        ASSERT_EQ(events->topLevelItemCount(), 1);
        EXPECT_TRUE(view->tree(QSchedulerConfigView::Events)->findItem("SchedulerTimeEvent.001"));

        // Modify with nothing selected sends nothing.
        events->setCurrentItem(nullptr);
        view->modifyEvent();
        EXPECT_TRUE(owner->commandLog.take().isEmpty());

        // Remove answered No still brackets on an enabled task; Yes removes.
        events->setCurrentItem(view->tree(QSchedulerConfigView::Events)->findItem("SchedulerTimeEvent.001"));
        answer = QMessageBox::No;
        view->removeEvent();
        EXPECT_EQ(owner->commandLog.take(),
            c.enabled ? (QStringList { "SchedulerSetTaskItem", "SchedulerSetTaskItem" }) : QStringList());
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().text, "Are you sure you want to remove selected event?");
        answer = QMessageBox::Yes;
        view->removeEvent();
        QStringList removed = owner->commandLog.take();
        EXPECT_TRUE(removed.contains("SchedulerDelEvent"));
        view->tabs()->setCurrentIndex(1);
        EXPECT_FALSE(view->tree(QSchedulerConfigView::Events)->findItem("SchedulerTimeEvent.001"));
        deleteTask("task_001");
        view.reset();
    }
}

TEST_F(SchedulerEditorTest, ADropWithoutATaskWarnsAndSendsNothing)
{
    open();
    view->addAction("SchedulerOutputAction");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "No item selected!");
    EXPECT_EQ(asked[0].text, "Action cannot be assigned if no task item was selected!");
    view->editTask();
    EXPECT_EQ(asked.back().text, "Select task item which you want to edit!");
    EXPECT_TRUE(owner->commandLog.take().isEmpty());
    EXPECT_FALSE(view->taskPart()->isVisibleTo(view.get()));
}

TEST_F(SchedulerEditorTest, TestingNeedsADisabledTaskAndIsAlwaysStopped)
{
    addTask("task_001", "Door", true);
    open();
    view->addAction("SchedulerOutputAction");
    owner->commandLog.take();
    auto* actions = view->tree(QSchedulerConfigView::Actions);
    actions->setCurrentItem(actions->findItem("SchedulerOutputAction.001"));
    view->testTaskStart();
    EXPECT_EQ(asked.back().text, "Task has to be disabled to test actions!");
    EXPECT_TRUE(owner->commandLog.take().isEmpty());

    dialogEnabled = false;
    dialogName = "Door";
    view->editTask();
    owner->commandLog.take();
    view->tabs()->setCurrentIndex(3);
    actions->setCurrentItem(actions->findItem("SchedulerOutputAction.001"));
    view->testButton()->setDown(true);
    view->testTaskStart();
    EXPECT_EQ(owner->commandLog.take(), QStringList { "SchedulerTestTaskItem" });
    EXPECT_EQ(view->testButton()->text(), "Testing...");
    view->testButton()->setDown(false);
    view->testTaskStop();
    EXPECT_EQ(view->testButton()->text(), "Test");
    // The stop is not waited for, so it is not logged.
    EXPECT_TRUE(owner->commandLog.take().isEmpty());
}

TEST_F(SchedulerEditorTest, RemovingTheOnlyTaskLeavesAnEmptyHiddenEditor)
{
    addTask("task_001", "Door", true);
    open();
    answer = QMessageBox::No;
    view->removeTask();
    EXPECT_EQ(taskIds().count(), 1);
    answer = QMessageBox::Yes;
    view->removeTask();
    EXPECT_EQ(asked.back().text, "Are you sure you want to remove task: Door?");
    EXPECT_TRUE(taskIds().isEmpty());
    EXPECT_EQ(view->taskTable()->rowCount(), 0);
    EXPECT_FALSE(view->taskPart()->isVisibleTo(view.get()));
}

TEST_F(SchedulerEditorTest, AViewWithoutASchedulerOffersNothing)
{
    // No "." in the name: no object at all, so the controls are off and nothing can be sent.
    open("SchedulerConfigView");
    EXPECT_TRUE(view->schedulerName().isEmpty());
    EXPECT_EQ(view->taskTable()->rowCount(), 0);
    EXPECT_FALSE(view->taskTable()->isEnabledTo(view.get()));
    view->addNewTask();
    EXPECT_TRUE(owner->commandLog.take().isEmpty());
    // An object without a provider: nothing is loaded, and a command fails with the proxy's status.
    open("SchedulerConfigView.scheduler.none");
    EXPECT_EQ(view->taskTable()->rowCount(), 0);
    EXPECT_FALSE(view->taskPart()->isVisibleTo(view.get()));
    view->addNewTask();
    EXPECT_EQ(failures, QStringList { "SchedulerSetTaskItem: Destination object does not exist!" });
    failures.clear();
}

TEST_F(SchedulerEditorTest, ATestedLayoutActionSwitchesTheWindowThroughTheGuiQueue)
{
    addTask("task_001", "Door", false);
    open();
    EXPECT_TRUE(view->catalogueTree()->findItem("SchedulerLayoutAction"));
    // The drop opens the item's dialog (made by the GUI root's own view catalogue).
    view->addAction("SchedulerLayoutAction");
    EXPECT_EQ(owner->commandLog.take(), (QStringList { "SchedulerAddAction", "SchedulerGetTaskItem" }));
    EXPECT_EQ(ranDialogs, QStringList { "QSchedulerLayoutActionConfigView" });
    // What the item's dialog sends.
    const auto set = make<IfSchedulerSetLayoutAction>();
    set->req().taskId = "task_001";
    set->req().actionId = "SchedulerLayoutAction.001";
    set->req().monitor = "window.n0";
    set->req().layout = "layout.L";
    set->req().duration = 0;
    ASSERT_EQ(send(set.get()), 1);
    const auto get = make<IfSchedulerGetLayoutAction>();
    get->req().taskId = "task_001";
    get->req().actionId = "SchedulerLayoutAction.001";
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().layout, "layout.L");

    selectRow(0);
    auto* actions = view->tree(QSchedulerConfigView::Actions);
    QTreeWidgetItem* item = actions->findItem("SchedulerLayoutAction.001");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(0), "Show layout: " + hux->layouts()->text("layout.L") + " on window.n0");
    actions->setCurrentItem(item);
    WindowStateInterface* window = hux->windows()->windowState("window.n0");
    view->testButton()->setDown(true);
    view->testTaskStart();
    QDeadlineTimer deadline(10000);
    while (window->view() != "layout.L" && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(window->view(), "layout.L");
    view->testButton()->setDown(false);
    view->testTaskStop();
}

TEST_F(SchedulerEditorTest, AnOutputEventPutsItsMessagesIntoTheMessageCentreInOrder)
{
    const QString trigger = "output..live..0..hux..1";
    addTask("task_001", "Door", false);
    const auto event = make<IfSchedulerAddEvent>();
    event->req().taskId = "task_001";
    event->req().factoryId = "SchedulerOutputEvent";
    ASSERT_EQ(send(event.get()), 1);
    const auto watch = make<IfSchedulerSetOutputEvent>();
    watch->req().taskId = "task_001";
    watch->req().eventId = event->res().eventId;
    watch->req().output = trigger;
    watch->req().activationTime = 0;
    watch->req().activated = true;
    ASSERT_EQ(send(watch.get()), 1);
    const auto action = make<IfSchedulerAddAction>();
    action->req().taskId = "task_001";
    action->req().factoryId = "SchedulerMessageAction";
    ASSERT_EQ(send(action.get()), 1);
    const auto set = make<IfSchedulerSetMessageAction>();
    set->req().taskId = "task_001";
    set->req().actionId = action->res().actionId;
    set->req().message = "%EventName% at %Time%%Missing%";
    ASSERT_EQ(send(set.get()), 1);
    addTask("task_001", "Door", true);

    IfOutputService* raw = nullptr;
    ASSERT_TRUE(engine->objects()->object(trigger, IfOutputService::IID, reinterpret_cast<void**>(&raw)));
    const QIfPtr<IfOutputService> output = QIfPtr<IfOutputService>::adopt(raw);
    QMessageCenter* center = hux->messageCenter();
    ASSERT_TRUE(center);
    const int before = center->messageCount();
    const auto waitFor = [&](int count) {
        QDeadlineTimer deadline(10000);
        while (center->messageCount() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return center->messageCount();
    };
    output->setOutputState(true);
    ASSERT_EQ(waitFor(before + 1), before + 1);
    // Switched off and on again: a second firing, a second message behind the first.
    output->setOutputState(false);
    output->setOutputState(true);
    ASSERT_EQ(waitFor(before + 2), before + 2);
    // The event's description and the time in place; the unknown parameter is gone.
    const QString first = center->currentMessage();
    EXPECT_FALSE(first.contains('%')) << qPrintable(first);
    EXPECT_TRUE(QRegularExpression(" at \\d\\d:\\d\\d:\\d\\d$").match(first).hasMatch()) << qPrintable(first);
    EXPECT_FALSE(first.startsWith(" at ")) << qPrintable(first);
}

TEST(SetTaskItemDialogTest, NameAndEnabledAsSetAndAnEmptyNameIsAccepted)
{
    QSetTaskItemDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Task info");
    dialog.setTaskEnabled(true);
    dialog.setTaskName(QString());
    QMetaObject::invokeMethod(
        &dialog, [&] { emit dialog.okButton()->released(); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(dialog.taskName().isEmpty());
    EXPECT_TRUE(dialog.taskEnabled());
    dialog.enabledBox()->setChecked(false);
    EXPECT_FALSE(dialog.taskEnabled());
    dialog.setTaskName("Door");
    EXPECT_EQ(dialog.nameEdit()->text(), "Door");
    QMetaObject::invokeMethod(
        &dialog, [&] { emit dialog.cancelButton()->released(); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}
