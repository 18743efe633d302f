// The task editor against the engine's own scheduler plugin inside a running engine: every view
// loads by Get and writes by Set, and the order of the commands is read from the GUI log's
// "Command '…', result code is …" lines.

#include "qschedulerconfigview.h"
#include "qschedulerdeviceactionviews.h"
#include "qschedulerdeviceeventviews.h"
#include "qschedulerguiactionviews.h"
#include "qschedulerprogramline.h"
#include "qschedulertimeeventviews.h"

#include "apploginterface.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "fakevideochannel.h"
#include "general/qaudiomessages.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "gridlayoutmanagerinterface.h"
#include "guitestkit.h"
#include "ifobjectmanager.h"
#include "ifobjectproxy.h"
#include "ifoutputservice.h"
#include "qapp.h"
#include "qcmddialog.h"
#include "qcmdwait.h"
#include "qcoreconnectionmanager.h"
#include "qguischeduleritems.h"
#include "qhux.h"
#include "qmessagecenter.h"
#include "qsettaskitemdialog.h"
#include "qxmlcombobox.h"
#include "qtimetablewidget.h"
#include "qxmltreewidget.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/items/qschedulerstartprogramaction.h"
#include "windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <memory>

#include <time.h>

namespace {

class CommandLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { write(text); }
    void write(const QString& text) override
    {
        // "Command 'SchedulerSetTaskItem', result code is 1 "
        if (text.startsWith("Command '"))
            commands << text.section('\'', 1, 1);
    }
    void error(const QString& text, const QString&) override { write(text); }
    QStringList take()
    {
        QStringList out = commands;
        commands.clear();
        return out;
    }
    QStringList commands;
};

// The real GUI root's icons and views, the engine of the test as its core, the log above.
class EditorOwner : public HuxInterface
{
public:
    EditorOwner(QHux* real, IfApp* engine)
        : m_real(real)
        , m_engine(engine)
    {
    }
    IfApp* core() override { return m_engine; }
    IfTaskScheduler* guiThread() override { return m_real->guiThread(); }
    CmdLineInterface* cmdLine() override { return m_real->cmdLine(); }
    AppLogInterface* log() override { return &commandLog; }
    SettingsManagerInterface* settings() override { return m_real->settings(); }
    ActionManagerInterface* actions() override { return m_real->actions(); }
    ViewManagerInterface* views() override { return m_real->views(); }
    AdminManagerInterface* admin() override { return m_real->admin(); }
    WindowManagerInterface* windows() override { return m_real->windows(); }
    MainMenuInterface* menu() override { return m_real->menu(); }
    IconManagerInterface* icons() override { return m_real->icons(); }
    MessageCenterInterface* message() override { return m_real->message(); }
    PluginManagerInterface* plugins() override { return m_real->plugins(); }
    InputDeviceContextInterface* input() override { return m_real->input(); }
    GridLayoutManagerInterface* layouts() override { return m_real->layouts(); }
    ConnectionManagerInterface* connection() override { return m_real->connection(); }
    DealerDataInterface* dealers() override { return m_real->dealers(); }
    CurrentItemInterface* current() override { return m_real->current(); }
    PTZManagerInterface* ptz() override { return m_real->ptz(); }
    AudioPlayerInterface* audio() override { return m_real->audio(); }
    AudioMicrophoneInterface* microphone() override { return m_real->microphone(); }
    VideoDisplayFactoryInterface* video() override { return m_real->video(); }
    ArchiveInterface* archive() override { return m_real->archive(); }
    EmapManagerInterface* emaps() override { return m_real->emaps(); }
    JoystickManagerInterface* joysticks() override { return m_real->joysticks(); }

    CommandLog commandLog;

private:
    QHux* m_real;
    IfApp* m_engine;
};

struct Asked
{
    QString title;
    QString text;
};

class SchedulerEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        engine.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerTimeItemFactories(engine.get());
        registerIoItemFactories(engine.get());
        registerVideoItemFactories(engine.get());
        ASSERT_TRUE(engine->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        engine->init();
        // The GUI's own actions join the engine's item registry before the connection, as in the
        // program: their commands are routed from the connection's load on.
        root.app.setSchedulerItems(engine->schedulerItems());
        hux = std::make_unique<QHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        QGuiSchedulerItems::addStartupGuiSchedulerItems(hux.get());
        ASSERT_TRUE(
            engine->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        owner = std::make_unique<EditorOwner>(hux.get(), engine.get());
        QCmdDialog::setDelays(1000, 1);
        // A failed command's box would wait for a click: closed and recorded, so that a fault fails.
        boxCloser.setInterval(20);
        QObject::connect(&boxCloser, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    failures << box->windowTitle() + ": " + box->text();
                    box->done(QMessageBox::Ok);
                }
            }
        });
        boxCloser.start();
        oldAsk = QSchedulerConfigView::setAsk([this](QWidget*, QMessageBox::Icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons) {
            asked.push_back({ title, text });
            return answer;
        });
        oldRun = QSchedulerConfigView::setRun([this](QDialog* dialog) {
            ranDialogs << dialog->metaObject()->className();
            if (auto* task = qobject_cast<QSetTaskItemDialog*>(dialog)) {
                presetName = task->taskName();
                presetEnabled = task->taskEnabled();
                if (!dialogName.isNull())
                    task->setTaskName(dialogName);
                task->setTaskEnabled(dialogEnabled);
            }
            return accept;
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join("\n"));
        boxCloser.stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        view.reset();
        QSchedulerConfigView::setAsk(oldAsk);
        QSchedulerConfigView::setRun(oldRun);
        owner.reset();
        hux.reset();
        if (engine) {
            engine->coreConnectionManager()->disconnect();
            engine->exit();
        }
        engine.reset();
    }

    template <class If> QIfPtr<If> make()
    {
        If* raw = nullptr;
        EXPECT_TRUE(engine->ioManager()->create(&raw));
        return QIfPtr<If>::adopt(raw);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(engine->objects()->object(QStringLiteral("scheduler..hux"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (!proxy)
            return -1;
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    void addTask(const QString& id, const QString& name, bool enabled)
    {
        const auto set = make<IfSchedulerSetTaskItem>();
        set->req().info = { id, name, enabled };
        ASSERT_EQ(send(set.get()), 1) << qPrintable(id);
    }
    void deleteTask(const QString& id)
    {
        const auto del = make<IfSchedulerDelTaskItem>();
        del->req().id = id;
        EXPECT_EQ(send(del.get()), 1) << qPrintable(id);
    }
    QStringList taskIds()
    {
        const auto get = make<IfSchedulerGetTasks>();
        EXPECT_EQ(send(get.get()), 1);
        QStringList ids;
        for (const QSchedulerTaskInfo& info : get->res().taskList)
            ids << info.id + (info.status ? "+" : "-") + info.name;
        return ids;
    }
    void open(const QString& name = QStringLiteral("SchedulerConfigView.scheduler..hux"))
    {
        view = std::make_unique<QSchedulerConfigView>(
            owner.get(), name, nullptr, nullptr, QContextData(), nullptr);
        owner->commandLog.take();
    }
    void selectRow(int row)
    {
        view->taskTable()->setCurrentCell(row, 0);
        view->rowSelected(row);
        owner->commandLog.take();
    }

    QTemporaryDir m_dir;
    QSchedulerConfigView::Ask oldAsk;
    QSchedulerConfigView::Run oldRun;
    std::unique_ptr<QApp> engine;
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<EditorOwner> owner;
    std::unique_ptr<QSchedulerConfigView> view;
    std::vector<Asked> asked;
    QTimer boxCloser;
    QStringList ranDialogs;
    QStringList failures;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    bool accept = true;
    QString dialogName;
    bool dialogEnabled = true;
    QString presetName;
    bool presetEnabled = false;
};

} // namespace

TEST_F(SchedulerEditorTest, TheListShowsDisabledTasksInItalicsAndTheCatalogue)
{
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

TEST_F(SchedulerEditorTest, TheMessageAndSoundDialogsReadByGetAndWriteBySet)
{
    addTask("task_001", "Door", false);
    for (const char* type : { "SchedulerMessageAction", "SchedulerPlaySoundAction" }) {
        const auto add = make<IfSchedulerAddAction>();
        add->req().taskId = "task_001";
        add->req().factoryId = type;
        ASSERT_EQ(send(add.get()), 1) << type;
    }
    const auto getMessage = [&] {
        const auto get = make<IfSchedulerGetMessageAction>();
        get->req().taskId = "task_001";
        get->req().actionId = "SchedulerMessageAction.001";
        EXPECT_EQ(send(get.get()), 1);
        return get->res().message + "|" + get->res().action;
    };
    {
        QSchedulerMessageActionConfigView dialog(
            owner.get(), "SchedulerMessageActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId("task_001");
        dialog.setItemId("SchedulerMessageAction.001");
        dialog.setSchedulerName("scheduler..hux");
        dialog.load();
        EXPECT_TRUE(dialog.messageEdit()->toPlainText().isEmpty());
        dialog.messageEdit()->setPlainText("Door open\nat %Time%");
        // Cancel sends nothing.
        dialog.reject();
        EXPECT_EQ(getMessage(), "|");
        dialog.configureAction();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(getMessage(), "Door open\nat %Time%|");
    {
        QSchedulerMessageActionConfigView dialog(
            owner.get(), "SchedulerMessageActionConfig", nullptr, nullptr, QContextData(), nullptr);
        dialog.setTaskId("task_001");
        dialog.setItemId("SchedulerMessageAction.001");
        dialog.setSchedulerName("scheduler..hux");
        dialog.load();
        EXPECT_EQ(dialog.messageEdit()->toPlainText(), "Door open\nat %Time%");
    }

    QSchedulerPlaySoundActionConfigView sound(
        owner.get(), "SchedulerPlaySoundActionConfig", nullptr, nullptr, QContextData(), nullptr);
    sound.setTaskId("task_001");
    sound.setItemId("SchedulerPlaySoundAction.001");
    sound.setSchedulerName("scheduler..hux");
    sound.load();
    sound.mediaSourceEdit()->setText("/tmp/door bell.wav");
    sound.configureAction();
    const auto get = make<IfSchedulerGetPlaySoundAction>();
    get->req().taskId = "task_001";
    get->req().actionId = "SchedulerPlaySoundAction.001";
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_EQ(get->res().mediaSource, "/tmp/door bell.wav");

    // The editor's item list describes them from what was stored.
    open();
    auto* actions = view->tree(QSchedulerConfigView::Actions);
    ASSERT_TRUE(actions->findItem("SchedulerPlaySoundAction.001"));
    EXPECT_EQ(actions->findItem("SchedulerPlaySoundAction.001")->text(0), "Play sound: /tmp/door bell.wav");
    EXPECT_EQ(actions->findItem("SchedulerMessageAction.001")->text(0), "Show message");
}

TEST_F(SchedulerEditorTest, TheLayoutDialogShowsPermanentlyAtZeroAndSendsWhatIsChosen)
{
    addTask("task_001", "Door", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerLayoutAction";
    ASSERT_EQ(send(add.get()), 1);
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetLayoutAction>();
        get->req().taskId = "task_001";
        get->req().actionId = "SchedulerLayoutAction.001";
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3").arg(get->res().monitor, get->res().layout).arg(get->res().duration);
    };
    QSchedulerLayoutActionConfigView dialog(
        owner.get(), "SchedulerLayoutActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.setTaskId("task_001");
    dialog.setItemId("SchedulerLayoutAction.001");
    dialog.setSchedulerName("scheduler..hux");
    dialog.load();
    EXPECT_EQ(dialog.durationBox()->text(), "Permanently");
    EXPECT_EQ(dialog.durationBox()->maximum(), 999999999);
    // The root "Monitors" names no window.
    EXPECT_TRUE(dialog.monitorBox()->selectedObject().isEmpty());
    dialog.durationBox()->setValue(999999999);
    dialog.reject();
    EXPECT_EQ(stored(), "||0");
    dialog.configureAction();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), "||999999999");
    dialog.durationBox()->setValue(0);
    dialog.configureAction();
    EXPECT_EQ(stored(), "||0");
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

TEST_F(SchedulerEditorTest, TheAudioDialogDropsChannelsThatNoLongerExist)
{
    addTask("task_001", "Door", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerAudioAction";
    ASSERT_EQ(send(add.get()), 1);
    const auto set = make<IfSchedulerSetAudioAction>();
    set->req().taskId = "task_001";
    set->req().actionId = "SchedulerAudioAction.001";
    set->req().audio = QStringList { "audio.gone" };
    ASSERT_EQ(send(set.get()), 1);

    QSchedulerAudioActionConfigView dialog(
        owner.get(), "SchedulerAudioActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.setTaskId("task_001");
    dialog.setItemId("SchedulerAudioAction.001");
    dialog.setSchedulerName("scheduler..hux");
    dialog.load();
    ASSERT_EQ(dialog.audioWidget()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.audioWidget()->topLevelItem(0)->text(0), "Audio channels");
    EXPECT_TRUE(dialog.checkedChannels().isEmpty());
    dialog.setAllChannels(true);
    EXPECT_TRUE(dialog.checkedChannels().isEmpty());
    dialog.configureAction();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto get = make<IfSchedulerGetAudioAction>();
    get->req().taskId = "task_001";
    get->req().actionId = "SchedulerAudioAction.001";
    ASSERT_EQ(send(get.get()), 1);
    EXPECT_TRUE(get->res().audio.isEmpty());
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

namespace {

// Runs a test under another local time zone and puts the old one back.
class LocalZone
{
public:
    explicit LocalZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

template <class View> void bind(View& view, const QString& task, const QString& item)
{
    view.setTaskId(task);
    view.setItemId(item);
    view.setSchedulerName("scheduler..hux");
}

} // namespace

TEST(SchedulerTimeItemReaders, AWeekTableReadsOnlyTheBytesThereAre)
{
    bool week[QSchedulerWeekSlots + 8] = {};
    week[0] = week[5] = week[671] = week[675] = true;
    struct Case
    {
        int count;
        QList<int> set;
    };
    const Case cases[] = {
        { QSchedulerWeekSlots, { 0, 5, 671 } },
        // A short reply reads the missing quarter-hours as clear.
        { 6, { 0, 5 } },
        { 5, { 0 } },
        { 0, {} },
        { -3, {} },
        // Bytes past the week are ignored.
        { QSchedulerWeekSlots + 8, { 0, 5, 671 } },
    };
    for (const Case& c : cases) {
        const QBitArray table = schedulerWeekTable(week, c.count);
        ASSERT_EQ(table.size(), QSchedulerWeekSlots) << c.count;
        QList<int> set;
        for (int i = 0; i < table.size(); ++i)
            if (table.testBit(i))
                set << i;
        EXPECT_EQ(set, c.set) << c.count;
    }
    EXPECT_EQ(schedulerWeekTable(nullptr, 10).count(true), 0);
}

TEST(SchedulerTimeItemReaders, WeekdaysOutsideMondayToSundayAreSkipped)
{
    struct Case
    {
        QList<qint32> days;
        QVector<bool> checks;
        int skipped;
    };
    const Case cases[] = {
        { { 1, 5 }, { true, false, false, false, true, false, false }, 0 },
        { { 7, 7 }, { false, false, false, false, false, false, true }, 0 },
        { { 0, 8, -1, 2147483647 }, QVector<bool>(7, false), 4 },
        { { 8, 3 }, { false, false, true, false, false, false, false }, 1 },
        { {}, QVector<bool>(7, false), 0 },
    };
    for (const Case& c : cases) {
        int skipped = -1;
        EXPECT_EQ(schedulerWeekdayChecks(c.days, &skipped), c.checks);
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST_F(SchedulerEditorTest, TheActivationTimeDialogSendsTheTimeAndTheCheckedDays)
{
    addTask("task_001", "Opening", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerTimeEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTimeEvent>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        QStringList days;
        for (qint32 d : get->res().weekdays)
            days << QString::number(d);
        return QStringLiteral("%1:%2:%3 [%4]")
            .arg(get->res().hour)
            .arg(get->res().minute)
            .arg(get->res().second)
            .arg(days.join(','));
    };
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        ASSERT_EQ(dialog.dayOfWeekWidget()->count(), 7);
        EXPECT_EQ(dialog.dayOfWeekWidget()->item(0)->text(), QLocale().dayName(1));
        EXPECT_EQ(dialog.dayOfWeekWidget()->item(6)->text(), QLocale().dayName(7));
        dialog.load();
        dialog.timeEdit()->setTime(QTime(7, 30, 0));
        dialog.dayOfWeekWidget()->item(0)->setCheckState(Qt::Checked);
        dialog.dayOfWeekWidget()->item(4)->setCheckState(Qt::Checked);
        // Cancel sends nothing.
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The engine keeps an unconfigured time as -1.
        EXPECT_EQ(stored().toStdString(), "-1:-1:-1 []");
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,5]");
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.timeEdit()->time(), QTime(7, 30, 0));
        QList<int> checked;
        for (int i = 0; i < 7; ++i)
            if (dialog.dayOfWeekWidget()->item(i)->checkState() == Qt::Checked)
                checked << i;
        EXPECT_EQ(checked, (QList<int> { 0, 4 }));
        dialog.setAllDays(true);
        dialog.configureEvent();
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,2,3,4,5,6,7]");
    {
        QSchedulerTimeEventConfigView dialog(owner.get(), "SchedulerTimeEventConfig", nullptr, nullptr,
            QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        dialog.setAllDays(false);
        dialog.timeEdit()->setTime(QTime(23, 59, 58));
        // No day is sent as an empty list, which the engine refuses: the dialog stays open.
        dialog.configureEvent();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(failures, QStringList { "SchedulerSetTimeEvent: Invalid argument provided!" });
        failures.clear();
    }
    EXPECT_EQ(stored().toStdString(), "7:30:0 [1,2,3,4,5,6,7]");
}

TEST_F(SchedulerEditorTest, TheTimeTableDialogSendsOneByteAQuarterHour)
{
    addTask("task_001", "Night", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "TimeTableEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTimeTable>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        QStringList set;
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            if (get->res().week[i])
                set << QString::number(i);
        return get->res().title + " [" + set.join(',') + "]";
    };
    {
        QSchedulerTimeTableEventConfigView dialog(
            owner.get(), "TimeTableEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.titleEdit()->text(), "Time table");
        EXPECT_EQ(dialog.drawWidget()->timeTable().count(true), 0);
        dialog.titleEdit()->setText("Edges");
        // Monday 00:00 to 00:15 and Sunday 23:45 to 24:00.
        QBitArray table(QTimeTableWidget::Cells);
        table.setBit(0);
        table.setBit(6 * 96 + 95);
        dialog.drawWidget()->setTimeTable(table);
        dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(stored().toStdString(), "Time table []");
        dialog.findChild<QPushButton*>("okButton")->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored().toStdString(), "Edges [0,671]");
    QSchedulerTimeTableEventConfigView dialog(
        owner.get(), "TimeTableEventConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(dialog, "task_001", id);
    dialog.load();
    EXPECT_EQ(dialog.titleEdit()->text(), "Edges");
    const QBitArray shown = dialog.drawWidget()->timeTable();
    EXPECT_EQ(shown.count(true), 2);
    EXPECT_TRUE(shown.testBit(0));
    EXPECT_TRUE(shown.testBit(671));
}

TEST_F(SchedulerEditorTest, TheDateRangeDialogSendsWholeLocalDaysAcrossDaylightSaving)
{
    LocalZone berlin("Europe/Berlin");
    addTask("task_001", "Season", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerDatesEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().eventId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetTaskDates>();
        get->req().taskId = "task_001";
        get->req().eventId = id;
        EXPECT_EQ(send(get.get()), 1);
        return qMakePair(get->res().begin, get->res().end);
    };
    const auto utc = [](int y, int m, int d, int h, int min, int s) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC).toMSecsSinceEpoch();
    };
    {
        // Never configured: both editors on today; the range is today's whole day.
        QSchedulerDatesEventConfigView dialog(
            owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        const QDate today = QDate::currentDate();
        EXPECT_EQ(dialog.beginEdit()->date(), today);
        EXPECT_EQ(dialog.endEdit()->date(), today);
        dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(stored(), qMakePair(qint64(0), qint64(0)));
        dialog.configureEvent();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const auto range = stored();
        EXPECT_EQ(range.first, QDateTime(today, QTime(0, 0, 0)).toMSecsSinceEpoch());
        EXPECT_EQ(range.second, QDateTime(today, QTime(23, 59, 59)).toMSecsSinceEpoch());
    }
    struct Case
    {
        QDate begin;
        QDate end;
        qint64 beginMs;
        qint64 endMs;
    };
    // The two change-over days of 2024: winter time (+1) before 31 March and after 27 October.
    const Case cases[] = {
        { { 2024, 3, 31 }, { 2024, 3, 31 }, utc(2024, 3, 30, 23, 0, 0), utc(2024, 3, 31, 21, 59, 59) },
        { { 2024, 10, 27 }, { 2024, 10, 27 }, utc(2024, 10, 26, 22, 0, 0), utc(2024, 10, 27, 22, 59, 59) },
        { { 2024, 3, 31 }, { 2024, 10, 27 }, utc(2024, 3, 30, 23, 0, 0), utc(2024, 10, 27, 22, 59, 59) },
    };
    for (const Case& c : cases) {
        {
            QSchedulerDatesEventConfigView dialog(
                owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
            bind(dialog, "task_001", id);
            dialog.load();
            dialog.beginEdit()->setDate(c.begin);
            dialog.endEdit()->setDate(c.end);
            dialog.findChild<QPushButton*>("okButton")->pressed();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(stored(), qMakePair(c.beginMs, c.endMs)) << qPrintable(c.begin.toString());
        QSchedulerDatesEventConfigView dialog(
            owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_EQ(dialog.beginEdit()->dateTime(), QDateTime(c.begin, QTime(0, 0, 0)));
        EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(c.end, QTime(23, 59, 59)));
    }

    QSchedulerDatesEventConfigView dialog(
        owner.get(), "SchedulerDatesEventConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(dialog, "task_001", id);
    // Nothing before the first of June 2012, in either editor.
    dialog.beginEdit()->setDate(QDate(2012, 5, 31));
    dialog.endEdit()->setDate(QDate(2000, 1, 1));
    EXPECT_EQ(dialog.beginEdit()->dateTime(), QDateTime(QDate(2012, 6, 1), QTime(0, 0, 0)));
    EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(QDate(2012, 6, 1), QTime(23, 59, 59)));
    // A start after the end moves the end up to the start day, still at its last second.
    dialog.endEdit()->setDate(QDate(2020, 1, 10));
    dialog.beginEdit()->setDate(QDate(2020, 2, 1));
    EXPECT_EQ(dialog.endEdit()->dateTime(), QDateTime(QDate(2020, 2, 1), QTime(23, 59, 59)));
    dialog.endEdit()->setDate(QDate(2020, 1, 31));
    EXPECT_EQ(dialog.endEdit()->date(), QDate(2020, 2, 1));
}

TEST_F(SchedulerEditorTest, TheOutputAndInputDialogsSendTheChosenStateAndTime)
{
    addTask("task_001", "Gate", false);
    struct Case
    {
        const char* factory;
        int time;
        int state;
    };
    const Case cases[] = {
        { "SchedulerOutputEvent", 0, 0 },
        { "SchedulerOutputEvent", 9999, 1 },
        { "SchedulerInputEvent", 12, 0 },
        { "SchedulerInputCondition", 9999, 1 },
    };
    for (const Case& c : cases) {
        const bool output = QByteArray(c.factory).contains("Output");
        std::unique_ptr<QSchedulerDeviceEventConfigView> dialog;
        const auto makeDialog = [&] {
            if (output)
                dialog.reset(new QSchedulerOutputEventConfigView(owner.get(), "SchedulerOutputEventConfig",
                    nullptr, nullptr, QContextData(), nullptr));
            else
                dialog.reset(new QSchedulerInputEventConfigView(owner.get(), "SchedulerInputEventConfig",
                    nullptr, nullptr, QContextData(), nullptr));
        };
        const auto state = [&]() -> QComboBox* {
            return dialog->findChild<QComboBox*>(output ? "outputStateComboBox" : "inputStateComboBox");
        };
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = "task_001";
        add->req().factoryId = c.factory;
        ASSERT_EQ(send(add.get()), 1) << c.factory;
        const QString id = add->res().eventId;
        makeDialog();
        bind(*dialog, "task_001", id);
        dialog->load();
        ASSERT_TRUE(state());
        EXPECT_EQ(state()->count(), 2);
        EXPECT_EQ(state()->itemText(0), output ? "switched off" : "inactivated");
        EXPECT_EQ(state()->itemText(1), output ? "switched on" : "activated");
        // A new item fires on the active state.
        EXPECT_EQ(state()->currentIndex(), 1) << c.factory;
        EXPECT_EQ(dialog->spinBox()->maximum(), 9999);
        const QString object = output ? "output..live..0..hux..1" : "input..live..0..hux..1";
        // This engine has no devices, so its tree is empty: the test offers the engine's own output
        // or input as a device would list it. An unknown name leaves nothing chosen.
        dialog->chooser()->setContent(
            "<item text='Objects'><item text='One' object='" + object + "'/></item>", true, false);
        dialog->chooser()->setSelectedObject(object + "9");
        EXPECT_TRUE(dialog->chooser()->selectedObject().isEmpty());
        dialog->chooser()->setSelectedObject(object);
        EXPECT_EQ(dialog->chooser()->selectedObject(), object);
        dialog->spinBox()->setValue(c.time);
        state()->setCurrentIndex(c.state);
        dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.factory;

        makeDialog();
        bind(*dialog, "task_001", id);
        dialog->load();
        EXPECT_EQ(dialog->spinBox()->value(), c.time) << c.factory;
        EXPECT_EQ(state()->currentIndex(), c.state) << c.factory;
        // The stored object is not in the (empty) tree: nothing is chosen.
        EXPECT_TRUE(dialog->chooser()->selectedObject().isEmpty());
        if (output) {
            const auto get = make<IfSchedulerGetOutputEvent>();
            get->req().taskId = "task_001";
            get->req().eventId = id;
            ASSERT_EQ(send(get.get()), 1);
            EXPECT_EQ(get->res().output, object);
        } else {
            const auto get = make<IfSchedulerGetInputEvent>();
            get->req().taskId = "task_001";
            get->req().eventId = id;
            ASSERT_EQ(send(get.get()), 1);
            EXPECT_EQ(get->res().input, object);
        }
    }
}

TEST_F(SchedulerEditorTest, TheMotionDialogShowsTheCamerasWindowsAndSendsTheirMask)
{
    const QIfPtr<FakeVideoChannel> four = FakeVideoChannel::create();
    four->setMotionWindowCount(4);
    const QIfPtr<FakeVideoChannel> many = FakeVideoChannel::create();
    many->setMotionWindowCount(40);
    ASSERT_TRUE(engine->objects()->registerObject("video.four", static_cast<IfVideoChannel*>(four.get())));
    ASSERT_TRUE(engine->objects()->registerObject("video.many", static_cast<IfVideoChannel*>(many.get())));

    QSchedulerVideoMotionConfigView dialog(owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
    ASSERT_EQ(dialog.windowBoxes().size(), 32);
    EXPECT_EQ(dialog.windowBoxes()[31]->text(), "Motion window 32");
    struct Case
    {
        const char* camera;
        int shown;
    };
    const Case cases[] = { { "video.four", 4 }, { "video.many", 32 }, { "video.none", 0 }, { "", 0 } };
    for (const Case& c : cases) {
        dialog.videoChannelChanged(c.camera);
        EXPECT_EQ(dialog.windowCount(), c.shown) << c.camera;
        int visible = 0;
        for (QCheckBox* box : dialog.windowBoxes())
            visible += box->isVisibleTo(&dialog) ? 1 : 0;
        EXPECT_EQ(visible, c.shown) << c.camera;
    }
    dialog.videoChannelChanged("video.four");
    dialog.windowBoxes()[0]->setChecked(true);
    dialog.windowBoxes()[2]->setChecked(true);
    // A box beyond the camera's windows never counts.
    dialog.windowBoxes()[10]->setChecked(true);
    EXPECT_EQ(dialog.windowMask(), 5);
    dialog.videoChannelChanged("video.none");
    EXPECT_EQ(dialog.windowMask(), 0);
    dialog.videoChannelChanged("video.many");
    EXPECT_EQ(dialog.windowMask(), 5 | 1 << 10);

    // Through the scheduler: the stored mask comes back and Set sends what is shown.
    addTask("task_001", "Hall", false);
    const auto add = make<IfSchedulerAddEvent>();
    add->req().taskId = "task_001";
    add->req().factoryId = "VideoMotionEvent";
    ASSERT_EQ(send(add.get()), 1);
    const QString eventId = add->res().eventId;
    const auto storedMask = [&] {
        const auto get = make<IfSchedulerGetVideoMotionEvent>();
        get->req().taskId = "task_001";
        get->req().eventId = eventId;
        EXPECT_EQ(send(get.get()), 1);
        return get->res().video + "|" + QString::number(get->res().activationTime) + "|"
            + QString::number(get->res().windowMask);
    };
    {
        QSchedulerVideoMotionConfigView stored(
            owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(stored, "task_001", eventId);
        stored.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        stored.chooser()->setContent(
            "<item text='Cameras'><item text='Four' object='video.four'/></item>", true, false);
        stored.chooser()->setSelectedObject("video.four");
        EXPECT_EQ(stored.windowCount(), 4);
        stored.windowBoxes()[0]->setChecked(true);
        stored.windowBoxes()[2]->setChecked(true);
        stored.spinBox()->setValue(3);
        stored.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(stored.result(), QDialog::Accepted);
    }
    EXPECT_EQ(storedMask().toStdString(), "video.four|3|5");
    // The stored camera is not in the (empty) tree: no window is shown and OK would send mask 0.
    QSchedulerVideoMotionConfigView again(owner.get(), "VideoMotionConfig", nullptr, nullptr, QContextData(), nullptr);
    bind(again, "task_001", eventId);
    again.load();
    EXPECT_EQ(again.spinBox()->value(), 3);
    EXPECT_EQ(again.windowCount(), 0);
    EXPECT_EQ(again.windowMask(), 0);
}

TEST_F(SchedulerEditorTest, TheNoSignalAndNoConnectionDialogsKeepTheirTime)
{
    const QIfPtr<FakeVideoChannel> four = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.four", static_cast<IfVideoChannel*>(four.get())));
    addTask("task_001", "Watch", false);
    for (const char* factory : { "VideoNoSignalEvent", "NoDeviceCondition" }) {
        const bool video = QByteArray(factory).startsWith("Video");
        const auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = "task_001";
        add->req().factoryId = factory;
        ASSERT_EQ(send(add.get()), 1) << factory;
        std::unique_ptr<QSchedulerDeviceEventConfigView> dialog;
        const auto open = [&] {
            if (video)
                dialog.reset(new QSchedulerVideoNoSignalConfigView(
                    owner.get(), "VideoNoSignalConfig", nullptr, nullptr, QContextData(), nullptr));
            else
                dialog.reset(new QSchedulerNoDeviceConfigView(
                    owner.get(), "SchedulerNoDeviceConfig", nullptr, nullptr, QContextData(), nullptr));
            bind(*dialog, "task_001", add->res().eventId);
            dialog->load();
            // This engine lists no devices: the test offers a camera, or the scheduler's own
            // object as the device, as a recorder would list them.
            const QString object = video ? "video.four" : "scheduler..hux";
            dialog->chooser()->setContent(
                "<item text='Objects'><item text='One' object='" + object + "'/></item>", true, false);
            dialog->chooser()->setSelectedObject(object);
        };
        int last = -1;
        for (int time : { 250, 0 }) {
            open();
            EXPECT_EQ(dialog->remoteElementButton()->text(), "Add remote element...");
            EXPECT_EQ(dialog->spinBox()->value(), last < 0 ? 0 : last) << factory;
            dialog->spinBox()->setValue(time);
            dialog->configureEvent();
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << factory;
            last = time;
        }
        open();
        EXPECT_EQ(dialog->spinBox()->value(), 0) << factory;
    }
}

TEST_F(SchedulerEditorTest, TheOutputActionDialogSendsNoDelayForAPermanentChange)
{
    const QString object = "output..live..0..hux..1";
    addTask("task_001", "Light", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerOutputAction";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetOutputAction>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3|%4")
            .arg(get->res().output)
            .arg(get->res().activate)
            .arg(get->res().persistent)
            .arg(get->res().delayTime)
            .toStdString();
    };
    struct Case
    {
        int state;
        bool permanent;
        int delay;
        std::string sent;
    };
    const Case cases[] = {
        { 1, false, 30, "output..live..0..hux..1|1|0|30" },
        // "Change permanently" disables the delay, which is then sent as 0.
        { 0, true, 30, "output..live..0..hux..1|0|1|0" },
        { 0, false, 9999, "output..live..0..hux..1|0|0|9999" },
    };
    for (const Case& c : cases) {
        QSchedulerOutputActionConfigView dialog(
            owner.get(), "SchedulerOutputActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its output as a device would.
        dialog.chooser()->setContent(
            "<item text='Outputs'><item text='One' object='" + object + "'/></item>", true, false);
        dialog.chooser()->setSelectedObject(object);
        dialog.stateBox()->setCurrentIndex(c.state);
        dialog.spinBox()->setValue(c.delay);
        dialog.permanentBox()->setChecked(c.permanent);
        EXPECT_EQ(dialog.spinBox()->isEnabled(), !c.permanent);
        EXPECT_EQ(dialog.durationLabel()->isEnabled(), !c.permanent);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent);

        QSchedulerOutputActionConfigView again(
            owner.get(), "SchedulerOutputActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.stateBox()->currentIndex(), c.state);
        EXPECT_EQ(again.permanentBox()->isChecked(), c.permanent);
        // A stored permanent change opens with the delay row disabled.
        EXPECT_EQ(again.spinBox()->isEnabled(), !c.permanent);
    }
}

TEST_F(SchedulerEditorTest, ThePresetDialogSendsTheTypedPresetAsADecimal)
{
    const QIfPtr<FakeVideoChannel> camera = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.dome", static_cast<IfVideoChannel*>(camera.get())));
    addTask("task_001", "Tour", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerPtzPreset";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetPtzPreset>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3").arg(get->res().videoId).arg(get->res().preset).arg(get->res().waitTime).toStdString();
    };
    struct Case
    {
        QString typed;
        int wait;
        std::string sent;
        QString shown;
    };
    const Case cases[] = {
        { "-5", 10, "video.dome|-5|10", "-5" },
        { "", 0, "video.dome|0|0", "0" },
        { "2147483647", 9999, "video.dome|2147483647|9999", "2147483647" },
    };
    for (const Case& c : cases) {
        QSchedulerPtzPresetActionConfigView dialog(
            owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        dialog.chooser()->setContent("<item text='Cameras'><item text='Dome' object='video.dome'/></item>", true, false);
        dialog.chooser()->setSelectedObject("video.dome");
        dialog.presetEdit()->setText(c.typed);
        dialog.spinBox()->setValue(c.wait);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << qPrintable(c.typed);
        EXPECT_EQ(stored(), c.sent);
        QSchedulerPtzPresetActionConfigView again(
            owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.presetEdit()->text(), c.shown);
        EXPECT_EQ(again.spinBox()->value(), c.wait);
    }
    // The validator refuses what is not a 32-bit integer.
    QSchedulerPtzPresetActionConfigView dialog(
        owner.get(), "SchedulerPtzPresetActionConfig", nullptr, nullptr, QContextData(), nullptr);
    int position = 0;
    QString text = "12a";
    EXPECT_EQ(dialog.presetEdit()->validator()->validate(text, position), QValidator::Invalid);
    text = "99999999999";
    EXPECT_NE(dialog.presetEdit()->validator()->validate(text, position), QValidator::Acceptable);
}

TEST(SchedulerProgramLineTest, AChosenProgramIsQuotedAsTheEngineSplitsTheLine)
{
    struct Case
    {
        QString line;
        QString path;
        QString written;
        QStringList started;
    };
    const Case cases[] = {
        { "  /old/prog   -v  ", "/usr/bin/new", "/usr/bin/new -v", { "/usr/bin/new", "-v" } },
        { "", "/usr/bin/new", "/usr/bin/new", { "/usr/bin/new" } },
        // Unquoted, the blank would start "/opt/My" with "Tools/run" as its argument.
        { "/old -x", "/opt/My Tools/run", "\"/opt/My Tools/run\" -x", { "/opt/My Tools/run", "-x" } },
        { "/old", "/opt/a\"b", "\"/opt/a\"\"\"b\"", { "/opt/a\"b" } },
        { "/old", "/opt/end\"", "\"/opt/end\"\"\"\"", { "/opt/end\"" } },
        // The old program's own quoted blank is one word; the quoted argument is kept as written.
        { "\"/opt/Old Tools/run\" \"a b\"  -v", "/bin/x", "/bin/x \"a b\" -v", { "/bin/x", "a b", "-v" } },
        // A bare "" is no word to the engine: its program is the next word.
        { "\"\" -q", "/bin/x", "/bin/x", { "/bin/x" } },
    };
    for (const Case& c : cases) {
        const QString written = QSchedulerProgramLine::withProgram(c.line, c.path);
        EXPECT_EQ(written, c.written) << qPrintable(c.line);
        EXPECT_EQ(QSchedulerStartProgramAction::commandLine(written, {}, QEventParameters()), c.started)
            << qPrintable(written);
        EXPECT_EQ(QProcess::splitCommand(written), c.started);
    }
    // The words' values are the engine's split, raw parts included.
    for (const Case& c : cases) {
        QStringList values;
        for (const QSchedulerProgramWord& word : QSchedulerProgramLine::words(c.line))
            values << word.value;
        EXPECT_EQ(values, QProcess::splitCommand(c.line)) << qPrintable(c.line);
    }
}

TEST_F(SchedulerEditorTest, TheProgramDialogWritesOneLineThatStartsTheStoredProgram)
{
    addTask("task_001", "Run", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerStartProgram";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto store = [&](const QString& name, const QStringList& args) {
        const auto set = make<IfSchedulerSetStartProgram>();
        set->req().taskId = "task_001";
        set->req().actionId = id;
        set->req().programName = name;
        set->req().programArgs = args;
        EXPECT_EQ(send(set.get()), 1);
    };
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetStartProgram>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return std::make_pair(get->res().programName, get->res().programArgs);
    };
    struct Case
    {
        QString name;
        QStringList args;
        QString shown;
    };
    const Case cases[] = {
        { "/usr/bin/logger", { "-t", "%EventName%" }, "/usr/bin/logger -t %EventName%" },
        // Without arguments the stored text is shown untrimmed.
        { "  /usr/bin/logger  ", {}, "  /usr/bin/logger  " },
        // An argument with a blank stays one argument once it is part of the line.
        { "/usr/bin/logger", { "two words", "\"quoted\"", "a\"b" }, "/usr/bin/logger \"two words\" quoted \"a\"\"\"b\"" },
        { "\"/opt/My Tools/run\"", { "-x" }, "\"/opt/My Tools/run\" -x" },
    };
    for (const Case& c : cases) {
        store(c.name, c.args);
        const QStringList started = QSchedulerStartProgramAction::commandLine(c.name, c.args, QEventParameters());
        QSchedulerStartProgramActionConfigView dialog(
            owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        EXPECT_FALSE(dialog.chooseButton()->isHidden());
        EXPECT_EQ(dialog.programEdit()->text(), c.shown);
        emit dialog.findChild<QPushButton*>("cancelButton")->pressed();
        EXPECT_EQ(stored(), std::make_pair(c.name, c.args));
        emit dialog.okButton()->pressed();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), std::make_pair(c.shown, QStringList()));
        EXPECT_EQ(QSchedulerStartProgramAction::commandLine(c.shown, {}, QEventParameters()), started)
            << qPrintable(c.shown);
    }
    // A parameter goes in at the cursor, over a selected part.
    QSchedulerStartProgramActionConfigView dialog(
        owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
    dialog.programEdit()->setText("/bin/echo XX end");
    dialog.programEdit()->setSelection(10, 2);
    dialog.insertParam("%Time%");
    EXPECT_EQ(dialog.programEdit()->text(), "/bin/echo %Time% end");
    dialog.setChosenProgram(QString());
    EXPECT_EQ(dialog.programEdit()->text(), "/bin/echo %Time% end");
    dialog.setChosenProgram("/opt/My Echo");
    EXPECT_EQ(dialog.programEdit()->text(), "\"/opt/My Echo\" %Time% end");
}

TEST_F(SchedulerEditorTest, ThePresetPairDialogSendsBothPresetsAndTheWait)
{
    const QIfPtr<FakeVideoChannel> camera = FakeVideoChannel::create();
    ASSERT_TRUE(engine->objects()->registerObject("video.dome", static_cast<IfVideoChannel*>(camera.get())));
    addTask("task_001", "Tour", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerPtzPresets";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetPtzPresets>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return QStringLiteral("%1|%2|%3|%4")
            .arg(get->res().videoId)
            .arg(get->res().preset1)
            .arg(get->res().preset2)
            .arg(get->res().waitTime)
            .toStdString();
    };
    struct Case
    {
        QString first;
        QString second;
        int wait;
        std::string sent;
        QString shownFirst;
        QString shownSecond;
    };
    const Case cases[] = {
        { "12", "-5", 30, "video.dome|12|-5|30", "12", "-5" },
        // Empty fields send 0; the two fields are not swapped or shared.
        { "", "7", 0, "video.dome|0|7|0", "0", "7" },
        { "-2147483648", "", 9999, "video.dome|-2147483648|0|9999", "-2147483648", "0" },
    };
    for (const Case& c : cases) {
        QSchedulerPtzPresetsActionConfigView dialog(
            owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its fake camera as a device would.
        dialog.chooser()->setContent("<item text='Cameras'><item text='Dome' object='video.dome'/></item>", true, false);
        dialog.chooser()->setSelectedObject("video.dome");
        dialog.preset1Edit()->setText(c.first);
        dialog.preset2Edit()->setText(c.second);
        dialog.spinBox()->setValue(c.wait);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent);
        QSchedulerPtzPresetsActionConfigView again(
            owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(again, "task_001", id);
        again.load();
        EXPECT_EQ(again.preset1Edit()->text(), c.shownFirst);
        EXPECT_EQ(again.preset2Edit()->text(), c.shownSecond);
        EXPECT_EQ(again.spinBox()->value(), c.wait);
    }
    QSchedulerPtzPresetsActionConfigView dialog(
        owner.get(), "SchedulerPtzPresetsActionConfig", nullptr, nullptr, QContextData(), nullptr);
    for (QLineEdit* edit : { dialog.preset1Edit(), dialog.preset2Edit() }) {
        int position = 0;
        QString text = "3x";
        EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Invalid);
    }
}

TEST_F(SchedulerEditorTest, TheBackChannelDialogListsTheChosenChannelsSounds)
{
    QFakeThreadQueue queue;
    std::vector<std::unique_ptr<FakeIoProvider>> channels;
    const auto provide = [&](const QString& name, const QStringList& sounds, int status) {
        auto provider = std::make_unique<FakeIoProvider>(&queue, QStringLiteral("cam"));
        provider->setReply([sounds, status](IfMsgBase* message) {
            if (auto* get = dynamic_cast<IfAudioBackGetSounds*>(message)) {
                get->res().sounds = sounds;
                get->setError(status);
            }
        });
        provider->setAnswer(IfCmdBase::Success);
        EXPECT_TRUE(provider->bind(engine->objects(), name));
        channels.push_back(std::move(provider));
    };
    provide("audioback.a", { "bell", "Door" }, IfCmdBase::Success);
    provide("audioback.b", { "siren" }, IfCmdBase::Success);
    provide("audioback.broken", { "never" }, IfCmdBase::Failed);
    addTask("task_001", "Speak", false);
    const auto add = make<IfSchedulerAddAction>();
    add->req().taskId = "task_001";
    add->req().factoryId = "SchedulerBackChannelAction";
    ASSERT_EQ(send(add.get()), 1);
    const QString id = add->res().actionId;
    const auto store = [&](const QString& channel, const QString& sound) {
        const auto set = make<IfSchedulerSetBackChannelAction>();
        set->req().taskId = "task_001";
        set->req().actionId = id;
        set->req().backChannelId = channel;
        set->req().soundName = sound;
        EXPECT_EQ(send(set.get()), 1);
    };
    const auto stored = [&] {
        const auto get = make<IfSchedulerGetBackChannelAction>();
        get->req().taskId = "task_001";
        get->req().actionId = id;
        EXPECT_EQ(send(get.get()), 1);
        return (get->res().backChannelId + "|" + get->res().soundName).toStdString();
    };
    const QString tree = "<item text='Cameras'><item text='A' object='audioback.a'/>"
                         "<item text='B' object='audioback.b'/><item text='Broken' object='audioback.broken'/></item>";
    struct Case
    {
        QString storedSound;
        QString choose; // another channel chosen after loading; empty: none
        QStringList listed;
        int current;
        std::string sent;
    };
    const Case cases[] = {
        { "Door", "", { "bell", "Door" }, 1, "audioback.a|Door" },
        // The match is exact: a sound the channel no longer holds (or in another case) is not chosen.
        { "door", "", { "bell", "Door" }, -1, "audioback.a|" },
        { "bell", "audioback.b", { "siren" }, 0, "audioback.b|siren" },
        // A refused list keeps the one shown; a group names no channel and changes nothing.
        { "bell", "audioback.broken", { "bell", "Door" }, 0, "audioback.broken|bell" },
        { "bell", "Cameras", { "bell", "Door" }, 0, "audioback.a|bell" },
    };
    for (const Case& c : cases) {
        store("audioback.a", c.storedSound);
        QSchedulerBackChannelActionConfig dialog(
            owner.get(), "SchedulerBackChannelActionConfig", nullptr, nullptr, QContextData(), nullptr);
        bind(dialog, "task_001", id);
        dialog.load();
        // This engine lists no devices: the test offers its channels as a camera's tree would.
        {
            const QSignalBlocker quiet(dialog.chooser());
            dialog.chooser()->setContent(tree, true, false);
            dialog.chooser()->setSelectedObject(c.choose.isEmpty() || c.choose == "Cameras" ? "audioback.a" : c.choose);
        }
        // As the operator's choice of a channel (or of the group above them) reports it.
        if (!c.choose.isEmpty())
            emit dialog.chooser()->currentItemChanged(c.choose == "Cameras" ? QString() : c.choose);
        QStringList listed;
        for (int i = 0; i < dialog.soundBox()->count(); ++i)
            listed << dialog.soundBox()->itemText(i);
        EXPECT_EQ(listed, c.listed) << qPrintable(c.storedSound + " " + c.choose);
        EXPECT_EQ(dialog.soundBox()->currentIndex(), c.current) << qPrintable(c.storedSound + " " + c.choose);
        const std::string before = stored();
        dialog.buttonBox()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(stored(), before);
        dialog.buttonBox()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.sent) << qPrintable(c.storedSound + " " + c.choose);
        // Only the refused list shows its box.
        EXPECT_EQ(failures.size(), c.choose == "audioback.broken" ? 1 : 0) << qPrintable(failures.join("\n"));
        failures.clear();
    }
    for (const auto& provider : channels)
        provider->unbind();
}
