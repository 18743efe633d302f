// The task editor and its item dialogs on another device's scheduler: a second engine, with its own
// scheduler plugin, serves its objects over the command protocol on 127.0.0.1, and the workstation's
// engine mirrors them through its command client. The editor works on the mirror as on the local
// scheduler; the dialogs hide the workstation's file choosers ("..." and "open"), and "Add remote
// element..." reloads the item from the other device when its list of servers changed.

#include "schedulereditorfixture.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "nettesting.h"
#include "qcmdclient.h"
#include "qnetworksocketfactory.h"
#include "callbacks/qobjectproxyobserver.h"
#include "dialogs/qscheduleritemconfigview.h"
#include "dialogs/qviewhostdialog.h"
#include "testcmdserver.h"

#include <atomic>
#include <functional>

namespace {

// The other device's server controller, as far as the dialogs ask it: the servers it connects to.
// Its object joins the device's configuration items, as the controller's does, so that the command
// server publishes it.
class ServerList
{
public:
    ServerList(IfTaskQueue* queue, const QString& device)
        : m_proxy(new QObjectProxyObserver(queue, device))
    {
        m_proxy->registerHandlerForAdmin(this, &ServerList::get);
    }
    bool publish(IfApp* app, const QString& device)
    {
        IfDeviceInfo* raw = nullptr;
        if (!app->devices()->device(device, &raw) || !raw)
            return false;
        const QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
        info->addConfigItem(QStringLiteral("DvrTreeEditView"), QStringLiteral("object.dvrController"),
            QStringLiteral("DVR list"), QStringLiteral("server"), QStringLiteral("network"));
        return m_proxy->connectEx(app->objects(), info->configItemObject(QStringLiteral("object.dvrController")));
    }
    QStringList ids;
    std::atomic<int> requests { 0 };

private:
    void get(int, IfDvrGetServersToConnect* cmd)
    {
        ++requests;
        cmd->res().dvrIds = ids;
        cmd->setResult(true);
    }
    std::unique_ptr<QObjectProxyObserver> m_proxy;
};

// The second device: an engine named "srv2" with its scheduler, its server controller, and a command
// server that admits its administrator.
struct OtherDevice
{
    OtherDevice(QNetTestLoop* loop, const QString& folder, const std::function<void(QApp*)>& beforeConnect)
        : engine(new QApp(folder,
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), folder + "/settings",
                QStringLiteral("-log_path"), folder + "/logs" },
            QStringLiteral("srv2"), false, false))
    {
        registerTimeItemFactories(engine.get());
        registerIoItemFactories(engine.get());
        registerVideoItemFactories(engine.get());
        registerDvrManagerMessages(engine->ioManager());
        EXPECT_TRUE(engine->pluginManager()->addObject(new QScheduler(QStringLiteral("srv2"))));
        engine->init();
        beforeConnect(engine.get());
        EXPECT_TRUE(engine->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        servers = std::make_unique<ServerList>(engine->mainThread(), QStringLiteral("srv2"));
        EXPECT_TRUE(servers->publish(engine.get(), QStringLiteral("srv2")));
        sockets = std::make_unique<QNetworkSocketFactory>(engine->log(), engine->ioManager(), &loop->scheduler, loop->io);
        listeners = std::make_unique<QNetworkServerFactory>(engine->log(), engine->ioManager(), &loop->scheduler, loop->io);
        server = std::make_unique<TestCmdServer>(engine.get(), QStringLiteral("srv2"), QString());
        server->addAdministrator(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("srv2"));
        server->setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server->init(&loop->scheduler, sockets.get(), listeners.get());
        server->connect();
    }
    ~OtherDevice()
    {
        server->disconnect();
        server->exit();
        server.reset();
        servers.reset();
        engine->coreConnectionManager()->disconnect();
        engine->exit();
    }
    std::unique_ptr<QApp> engine;
    std::unique_ptr<ServerList> servers;
    std::unique_ptr<QNetworkSocketFactory> sockets;
    std::unique_ptr<QNetworkServerFactory> listeners;
    std::unique_ptr<TestCmdServer> server;
};

// The other device's scheduler as this workstation's engine mirrors it.
const QString kRemote = QStringLiteral("scheduler..srv2_a");

template <class If> QIfPtr<If> makeOn(QApp* app)
{
    If* raw = nullptr;
    EXPECT_TRUE(app->ioManager()->create(&raw));
    return QIfPtr<If>::adopt(raw);
}

template <class View> void remoteBind(View& view, const QString& task, const QString& item)
{
    view.setTaskId(task);
    view.setItemId(item);
    view.setSchedulerName(kRemote);
}

int taskRow(const QSchedulerConfigView& view, const QString& id)
{
    for (int i = 0; i < view.tasks().size(); ++i)
        if (view.tasks()[i].id == id)
            return i;
    return -1;
}

// The server list's dialog is run by the test.
std::function<void(QDialog*)> g_inRemoteDialog;
void runRemoteDialog(QDialog* dialog)
{
    if (g_inRemoteDialog)
        g_inRemoteDialog(dialog);
}

} // namespace

TEST_F(SchedulerEditorTest, AnotherDevicesSchedulerIsEditedOverTheCommandProtocol)
{
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    QNetTestLoop loop;
    // The commands wait in nested event loops; the network loop runs from there.
    QTimer network;
    network.setInterval(1);
    QObject::connect(&network, &QTimer::timeout, [&] { loop.io.poll(); });
    network.start();
    {
        // The other device is a workstation too: its scheduler knows the sound action (registered
        // before its connection, as the program's root does, so that its commands are routed).
        OtherDevice other(&loop, otherFolder.path(), [&](QApp* served) {
            root.app.setSchedulerItems(served->schedulerItems());
            QGuiSchedulerItems::addGuiSchedulerItems(hux.get(), { QGuiSchedulerItems::table()[1] });
            root.app.setSchedulerItems(engine->schedulerItems());
        });
        registerDvrManagerMessages(engine->ioManager());
        QNetworkSocketFactory clientSockets { engine->log(), engine->ioManager(), &loop.scheduler, loop.io };
        QCmdClient client(engine.get(), QStringLiteral("_a"), QStringLiteral("srv2"), QString(), true);
        client.setServer(QStringLiteral("127.0.0.1"), other.server->boundPort());
        client.setCredentials(QStringLiteral("admin"), QStringLiteral("pw"), 0);
        client.setEnabled(true);
        client.init(&loop.scheduler, &clientSockets, nullptr);
        client.connectToServer();
        ASSERT_TRUE(loop.waitFor([&] { return client.state() == IfCmdClient::Connected; }))
            << client.statusText().toStdString();
        ASSERT_TRUE(loop.waitFor([&] {
            IfObjectProxy* raw = nullptr;
            const bool found = engine->objects()->object(kRemote, &raw) && raw && raw->isConnected();
            if (raw)
                raw->release();
            return found;
        }));

        // The other device's own task, listed by the editor on the mirror; the local scheduler's is not.
        const auto otherSend = [&](IfCmdBase* command) {
            IfObjectProxy* raw = nullptr;
            EXPECT_TRUE(other.engine->objects()->object(QStringLiteral("scheduler..srv2"), &raw));
            const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
            proxy->send(command);
            QCmdWait::execute(command, nullptr, 10000, true);
            return command->state();
        };
        {
            auto set = makeOn<IfSchedulerSetTaskItem>(other.engine.get());
            set->req().info = { "task_007", "Gate", false };
            ASSERT_EQ(otherSend(set.get()), 1);
        }
        addTask("task_001", "Local", false);
        open("SchedulerConfigView." + kRemote);
        EXPECT_EQ(view->schedulerName(), kRemote);
        ASSERT_EQ(view->tasks().size(), 1);
        EXPECT_EQ(view->tasks()[0].id, "task_007");
        EXPECT_EQ(view->tasks()[0].name, "Gate");
        EXPECT_TRUE(view->taskPart()->isEnabled());

        // A task made in the editor is one above the highest there, on the other device only.
        dialogName = "Door";
        dialogEnabled = false;
        view->addNewTask();
        {
            auto get = makeOn<IfSchedulerGetTasks>(other.engine.get());
            ASSERT_EQ(otherSend(get.get()), 1);
            QStringList ids;
            for (const QSchedulerTaskInfo& info : get->res().taskList)
                ids << info.id + (info.status ? "+" : "-") + info.name;
            EXPECT_EQ(ids, QStringList({ "task_007-Gate", "task_008-Door" }));
        }
        EXPECT_EQ(taskIds(), QStringList { "task_001-Local" });

        // The item dialogs on the other device's items: the program's and the sound's file choosers
        // would name files of this workstation, so they are hidden; the parameters and the typed
        // path still reach the other device.
        for (const char* type : { "SchedulerStartProgram", "SchedulerPlaySoundAction" }) {
            auto add = makeOn<IfSchedulerAddAction>(other.engine.get());
            add->req().taskId = "task_008";
            add->req().factoryId = type;
            ASSERT_EQ(otherSend(add.get()), 1) << type;
        }
        {
            QSchedulerStartProgramActionConfigView program(
                owner.get(), "SchedulerStartProgramActionConfig", nullptr, nullptr, QContextData(), nullptr);
            remoteBind(program, "task_008", "SchedulerStartProgram.001");
            program.load();
            EXPECT_TRUE(program.chooseButton()->isHidden());
            EXPECT_FALSE(program.paramButton()->isHidden());
            program.programEdit()->setText("/usr/bin/logger ");
            program.insertParam("%EventName%");
            emit program.okButton()->pressed();
            EXPECT_EQ(program.result(), QDialog::Accepted);
            QSchedulerPlaySoundActionConfigView sound(
                owner.get(), "SchedulerPlaySoundActionConfig", nullptr, nullptr, QContextData(), nullptr);
            remoteBind(sound, "task_008", "SchedulerPlaySoundAction.001");
            sound.load();
            EXPECT_TRUE(sound.fileButton()->isHidden());
            sound.mediaSourceEdit()->setText("/srv/sounds/bell.wav");
            sound.configureAction();
            EXPECT_EQ(sound.result(), QDialog::Accepted);
        }
        {
            auto program = makeOn<IfSchedulerGetStartProgram>(other.engine.get());
            program->req().taskId = "task_008";
            program->req().actionId = "SchedulerStartProgram.001";
            ASSERT_EQ(otherSend(program.get()), 1);
            EXPECT_EQ(program->res().programName, "/usr/bin/logger %EventName%");
            auto sound = makeOn<IfSchedulerGetPlaySoundAction>(other.engine.get());
            sound->req().taskId = "task_008";
            sound->req().actionId = "SchedulerPlaySoundAction.001";
            ASSERT_EQ(otherSend(sound.get()), 1);
            EXPECT_EQ(sound->res().mediaSource, "/srv/sounds/bell.wav");
        }
        // The editor shows the other device's items with their descriptions.
        selectRow(taskRow(*view, "task_008"));
        auto* actions = view->tree(QSchedulerConfigView::Actions);
        ASSERT_TRUE(actions->findItem("SchedulerPlaySoundAction.001"));
        EXPECT_EQ(actions->findItem("SchedulerPlaySoundAction.001")->text(0), "Play sound: /srv/sounds/bell.wav");
        EXPECT_TRUE(actions->findItem("SchedulerStartProgram.001"));

        // "Add remote element...": the other device's server list is asked before and after its
        // dialog; only a changed list reloads the item, which then shows what the device holds now.
        auto add = makeOn<IfSchedulerAddEvent>(other.engine.get());
        add->req().taskId = "task_007";
        add->req().factoryId = "SchedulerOutputEvent";
        ASSERT_EQ(otherSend(add.get()), 1);
        const QString eventId = add->res().eventId;
        const auto storeTime = [&](int seconds) {
            auto set = makeOn<IfSchedulerSetOutputEvent>(other.engine.get());
            set->req().taskId = "task_007";
            set->req().eventId = eventId;
            set->req().output = "output..live..0..srv2..1";
            set->req().activationTime = seconds;
            set->req().activated = true;
            ASSERT_EQ(otherSend(set.get()), 1);
        };
        storeTime(5);
        QSchedulerOutputEventConfigView dialog(
            owner.get(), "SchedulerOutputEventConfig", nullptr, nullptr, QContextData(), nullptr);
        remoteBind(dialog, "task_007", eventId);
        dialog.load();
        EXPECT_EQ(dialog.spinBox()->value(), 5);
        EXPECT_FALSE(dialog.remoteElementButton()->isHidden());

        QString hosted;
        std::function<void()> inDialog;
        g_inRemoteDialog = [&](QDialog* d) {
            hosted = static_cast<QViewHostDialog*>(d)->viewName();
            if (inDialog)
                inDialog();
        };
        QSchedulerItemConfigView::setDialogRunner(&runRemoteDialog);
        other.servers->ids = QStringList { "kols.001" };
        // Unchanged: the changed time on the device is not fetched.
        inDialog = [&] { storeTime(9); };
        owner->commandLog.take();
        dialog.remoteElementButton()->click();
        EXPECT_EQ(hosted, "DvrTreeEditView.object.dvrController..srv2_a");
        EXPECT_EQ(other.servers->requests, 2);
        EXPECT_EQ(dialog.spinBox()->value(), 5);
        EXPECT_FALSE(owner->commandLog.take().contains("SchedulerGetOutputEvent"));
        // Changed: the item is read again from the device.
        inDialog = [&] {
            other.servers->ids << "kols.002";
            storeTime(12);
        };
        dialog.remoteElementButton()->click();
        EXPECT_EQ(other.servers->requests, 4);
        EXPECT_EQ(dialog.spinBox()->value(), 12);
        EXPECT_TRUE(owner->commandLog.take().contains("SchedulerGetOutputEvent"));
        QSchedulerItemConfigView::setDialogRunner(nullptr);
        g_inRemoteDialog = nullptr;

        // The same dialog kinds on this workstation's own scheduler keep their file choosers.
        QSchedulerPlaySoundActionConfigView local(
            owner.get(), "SchedulerPlaySoundActionConfig", nullptr, nullptr, QContextData(), nullptr);
        const auto addLocal = make<IfSchedulerAddAction>();
        addLocal->req().taskId = "task_001";
        addLocal->req().factoryId = "SchedulerPlaySoundAction";
        ASSERT_EQ(send(addLocal.get()), 1);
        bind(local, "task_001", addLocal->res().actionId);
        local.load();
        EXPECT_FALSE(local.fileButton()->isHidden());

        view.reset();
        client.exit();
        loop.spin(20);
    }
    network.stop();
}
