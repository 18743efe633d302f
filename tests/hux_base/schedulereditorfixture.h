// What the task editor's tests and its item dialogs' tests share: a running engine with the engine's
// own scheduler plugin, the real GUI root around it, and the GUI log's "Command '…', result code is …"
// lines, from which the order of the commands is read.
#pragma once

#include "scheduler/qschedulerconfigview.h"
#include "scheduler/qschedulerdeviceactionviews.h"
#include "scheduler/qschedulerdeviceeventviews.h"
#include "scheduler/qschedulerguiactionviews.h"
#include "scheduler/qschedulerprogramline.h"
#include "scheduler/qschedulertimeeventviews.h"

#include "interfaces/apploginterface.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "fakevideochannel.h"
#include "general/qaudiomessages.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "guitestkit.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifoutputservice.h"
#include "app/qapp.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "scheduler/qguischeduleritems.h"
#include "app/qhux.h"
#include "services/qmessagecenter.h"
#include "scheduler/qsettaskitemdialog.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qtimetablewidget.h"
#include "widgets/qxmltreewidget.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/items/qschedulerstartprogramaction.h"
#include "interfaces/windowmanagerinterface.h"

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

namespace schedulereditortest {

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

template <class View> inline void bind(View& view, const QString& task, const QString& item)
{
    view.setTaskId(task);
    view.setItemId(item);
    view.setSchedulerName("scheduler..hux");
}

} // namespace schedulereditortest

using schedulereditortest::bind;
using schedulereditortest::LocalZone;
using schedulereditortest::SchedulerEditorTest;
