// The base of the scheduler's item dialogs and the event parameter dialog against the engine's own
// scheduler ("scheduler..hux") inside a running engine.

#include "dialogs/qscheduleritemconfigview.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "widgets/qtimetablewidget.h"
#include "dialogs/qviewhostdialog.h"

#include "fakehux.h"
#include "assertcapture.h"
#include "dvrevents/qdvreventsmessages.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "fakecentralserver.h"
#include "fakekolsconnectionmanager.h"
#include "general/qchannelstatemessages.h"
#include "kols/qkolsmessages.h"
#include "app/qappmakers.h"
#include "qcentralserverconnection.h"
#include "qnetworkcmddispatcher.h"
#include "qnetworkmanager.h"
#include "qnetworkmanagermaker.h"
#include "qdvrcontroller.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "app/qapp.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "objects/qiomanager.h"
#include "callbacks/qobjectproxyobserver.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulerbuiltinitems.h"
#include "scheduler/qschedulermessages.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace {

class Icons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int = 0) override
    {
        asked << name;
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::yellow);
        return QIcon(pixmap);
    }
    QIcon icon(const QString& name, int, int overlay) override { return icon(name, overlay); }
    QPixmap pixmap(const QString&, int = 0, int = 0) override { return {}; }
    QStringList asked;
};

class SchedulerHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IconManagerInterface* icons() override { return &iconManager; }
    IfApp* coreApp = nullptr;
    Icons iconManager;
};

// An item dialog as the item kinds build it: the time table of one event of a task.
class TimeTableItemDialog : public QSchedulerItemConfigView
{
public:
    using QSchedulerItemConfigView::QSchedulerItemConfigView;
    void load() override
    {
        ++loads;
        if (!Q_ASSERTL(m_proxy))
            return;
        IfSchedulerGetTimeTable* cmd = nullptr;
        if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
            return;
        const QIfPtr<IfSchedulerGetTimeTable> held = QIfPtr<IfSchedulerGetTimeTable>::adopt(cmd);
        cmd->req().taskId = m_taskId;
        cmd->req().eventId = m_itemId;
        m_proxy->send(cmd);
        if (!executeCmd(cmd, this, m_app->log()))
            return;
        QBitArray week(QSchedulerWeekSlots);
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            week.setBit(i, cmd->res().week[i]);
        table.setTimeTable(week);
    }
    void accept() override
    {
        if (!m_proxy)
            return;
        IfSchedulerSetTimeTable* cmd = nullptr;
        if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
            return;
        const QIfPtr<IfSchedulerSetTimeTable> held = QIfPtr<IfSchedulerSetTimeTable>::adopt(cmd);
        cmd->req().taskId = m_taskId;
        cmd->req().eventId = m_itemId;
        const QBitArray week = table.timeTable();
        for (int i = 0; i < QSchedulerWeekSlots; ++i)
            cmd->req().week[i] = week.testBit(i);
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log()))
            QDialog::accept();
    }
    QTimeTableWidget table { this };
    int loads = 0;
};

// Answers DvrGetServersToConnect on "object.dvrController..<device>" with a list the test sets.
class ServerList
{
public:
    ServerList(IfTaskQueue* queue, const QString& device)
        : m_proxy(new QObjectProxyObserver(queue, device))
        , m_device(device)
    {
        m_proxy->registerHandler(this, &ServerList::get);
    }
    bool publish(IfObjectManager* objects)
    {
        return m_proxy->connectEx(objects, QStringLiteral("object.dvrController..") + m_device);
    }
    QStringList ids;
    int requests = 0;

private:
    void get(int, IfDvrGetServersToConnect* cmd)
    {
        ++requests;
        cmd->res().dvrIds = ids;
        cmd->setResult(true);
    }
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QString m_device;
};

// Counts deletions of the settings groups a factory hands over.
int g_deletedGroups = 0;
class CountedLocal : public LocalSettingsInterface
{
public:
    ~CountedLocal() override { ++g_deletedGroups; }
    void setParent(QObject*) override { ADD_FAILURE() << "used"; }
    void removeGroup(const QString&) override { ADD_FAILURE() << "used"; }
    void setValue(const QString&, const QVariant&) override { ADD_FAILURE() << "used"; }
    QVariant value(const QString&, const QVariant& d) override
    {
        ADD_FAILURE() << "used";
        return d;
    }
    void setValues(const QHash<QString, QVariant>&) override { ADD_FAILURE() << "used"; }
    QHash<QString, QVariant> values() override { return {}; }
    LocalSettingsInterface* subgroup(const QString&) override { return nullptr; }
};

std::function<void(QDialog*)> g_inDialog;
void runInDialog(QDialog* dialog)
{
    if (g_inDialog)
        g_inDialog(dialog);
}

class SchedulerItemViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(30000, 100);
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, makers()));
        registerTimeItemFactories(m_app.get());
        registerIoItemFactories(m_app.get());
        registerDvrManagerMessages(m_app->ioManager());
        registerChannelStateMessages(m_app->ioManager());
        registerServerManagerClientMessages(m_app->ioManager());
        registerDvrEventsMessages(m_app->ioManager());
        registerKolsMessages(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        addPlugins();
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        m_hux.coreApp = m_app.get();
    }
    void TearDown() override
    {
        QSchedulerItemConfigView::setDialogRunner(nullptr);
        g_inDialog = nullptr;
        m_servers.reset();
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }

    // Further plugins of the engine, added before it starts.
    virtual void addPlugins() { }
    // The engine's makers: none, so the network is the stand-in.
    virtual QAppMakers makers() { return QAppMakers(); }

    template <class If> QIfPtr<If> make()
    {
        If* typed = nullptr;
        EXPECT_TRUE(m_app->ioManager()->create(&typed));
        return QIfPtr<If>::adopt(typed);
    }
    int send(IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_app->objects()->object(QStringLiteral("scheduler..hux"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        if (!proxy)
            return -1;
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    QString addTask(const QString& id)
    {
        auto task = make<IfSchedulerSetTaskItem>();
        task->req().info = { id, QStringLiteral("Task ") + id, false };
        EXPECT_EQ(send(task.get()), IfCmdBase::Success);
        return id;
    }
    QString addEvent(const QString& task, const QString& factory)
    {
        auto add = make<IfSchedulerAddEvent>();
        add->req().taskId = task;
        add->req().factoryId = factory;
        EXPECT_EQ(send(add.get()), IfCmdBase::Success);
        return add->res().eventId;
    }
    std::unique_ptr<TimeTableItemDialog> dialog(const QString& scheduler, const QString& task,
        const QString& item)
    {
        std::unique_ptr<TimeTableItemDialog> d(
            new TimeTableItemDialog(&m_hux, QStringLiteral("TimeTableEventConfig"), nullptr, nullptr, {}, nullptr));
        d->setTaskId(task);
        d->setItemId(item);
        d->setSchedulerName(scheduler);
        return d;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    SchedulerHux m_hux;
    std::unique_ptr<ServerList> m_servers;
};

} // namespace

TEST_F(SchedulerItemViewTest, LoadsThroughGetAndWritesThroughSet)
{
    const QString task = addTask(QStringLiteral("t1"));
    const QString event = addEvent(task, QStringLiteral("TimeTableEvent"));
    auto set = make<IfSchedulerSetTimeTable>();
    set->req().taskId = task;
    set->req().eventId = event;
    set->req().week[qSchedulerWeekSlot(1, 8, 0)] = true; // Monday 08:00
    set->req().week[QSchedulerWeekSlots - 1] = true;      // Sunday 23:45
    ASSERT_EQ(send(set.get()), IfCmdBase::Success);

    auto d = dialog(QStringLiteral("scheduler..hux"), task, event);
    ASSERT_TRUE(d->proxy());
    d->load();
    QBitArray week = d->table.timeTable();
    EXPECT_EQ(week.count(true), 2);
    EXPECT_TRUE(week.testBit(qSchedulerWeekSlot(1, 8, 0)));
    EXPECT_TRUE(week.testBit(QSchedulerWeekSlots - 1));

    week.fill(false);
    week.setBit(qSchedulerWeekSlot(3, 12, 30)); // Wednesday 12:30
    d->table.setTimeTable(week);
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Accepted);

    auto get = make<IfSchedulerGetTimeTable>();
    get->req().taskId = task;
    get->req().eventId = event;
    ASSERT_EQ(send(get.get()), IfCmdBase::Success);
    int set2 = 0;
    for (int i = 0; i < QSchedulerWeekSlots; ++i)
        set2 += get->res().week[i] ? 1 : 0;
    EXPECT_EQ(set2, 1);
    EXPECT_TRUE(get->res().week[qSchedulerWeekSlot(3, 12, 30)]);
}

TEST_F(SchedulerItemViewTest, AMissingSchedulerLeavesTheProxyNullAndLoadSendsNothing)
{
    QAssertCapture asserts;
    // No factory serves this name, so the registry has no object for it.
    auto d = dialog(QStringLiteral("nothing..elsewhere"), QStringLiteral("t"), QStringLiteral("e"));
    EXPECT_EQ(d->proxy(), nullptr);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(m_schedulerName, &m_proxy))")));
    QBitArray before = d->table.timeTable();
    d->load();
    EXPECT_EQ(d->table.timeTable(), before);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_proxy)")));
    // A second name replaces the proxy.
    d->setSchedulerName(QStringLiteral("scheduler..hux"));
    EXPECT_NE(d->proxy(), nullptr);
}

TEST_F(SchedulerItemViewTest, IsLocalItemOnlyForThisProgramsScheduler)
{
    const struct {
        const char* name;
        bool local;
    } cases[] = {
        { "scheduler..hux", true },
        { "scheduler..server7", false },
        { "scheduler", false },
        { "..hux", false },
        { "", false },
    };
    for (const auto& c : cases) {
        auto d = dialog(QString::fromLatin1(c.name), {}, {});
        EXPECT_EQ(d->isLocalItem(), c.local) << c.name;
    }
}

TEST_F(SchedulerItemViewTest, GivenSettingsGroupsAreDeletedAtOnceAndTheInterfaceCasts)
{
    g_deletedGroups = 0;
    auto* local = new CountedLocal;
    QSchedulerItemConfigView view(&m_hux, QStringLiteral("x"), local, nullptr, {}, nullptr);
    EXPECT_EQ(g_deletedGroups, 1);
    EXPECT_FALSE(view.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(view.qt_metacast(SchedulerItemConfigInterface_iid),
        static_cast<void*>(static_cast<SchedulerItemConfigInterface*>(&view)));
    EXPECT_EQ(view.qt_metacast("SchedulerItemConfigInterface"),
        static_cast<void*>(static_cast<SchedulerItemConfigInterface*>(&view)));
    EXPECT_TRUE(qobject_cast<SchedulerItemConfigInterface*>(&view));
}

TEST_F(SchedulerItemViewTest, AChangedRemoteListReloadsTheItemAndAnUnchangedOneDoesNot)
{
    m_servers.reset(new ServerList(m_app->mainThread(), QStringLiteral("hux")));
    m_servers->ids = QStringList() << QStringLiteral("dvr1");
    ASSERT_TRUE(m_servers->publish(m_app->objects()));
    const QString task = addTask(QStringLiteral("t2"));
    const QString event = addEvent(task, QStringLiteral("TimeTableEvent"));
    auto d = dialog(QStringLiteral("scheduler..hux"), task, event);

    QString shownView;
    QVariant description;
    QSchedulerItemConfigView::setDialogRunner(&runInDialog);
    g_inDialog = [&](QDialog* dialog) {
        shownView = static_cast<QViewHostDialog*>(dialog)->viewName();
        ASSERT_EQ(dialog->parent(), d.get());
    };
    d->addRemoteElements();
    EXPECT_EQ(shownView, QStringLiteral("DvrTreeEditView.object.dvrController..hux"));
    EXPECT_EQ(m_servers->requests, 2);
    EXPECT_EQ(d->loads, 0) << "the same list before and after";

    g_inDialog = [&](QDialog*) { m_servers->ids.append(QStringLiteral("dvr2")); };
    d->addRemoteElements();
    EXPECT_EQ(d->loads, 1);

    g_inDialog = [&](QDialog*) { m_servers->ids = QStringList() << QStringLiteral("dvr2") << QStringLiteral("dvr1"); };
    d->addRemoteElements();
    EXPECT_EQ(d->loads, 1) << "the same servers in another order";
}

namespace {

QDvrInfo passiveServer(const QString& id)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = QStringLiteral("Server ") + id;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.") + id.right(1);
    info.port = 9000;
    return info;
}

// The engine with the workstation's own controller ("object.dvrController..hux") bound to the fake
// central server's list through the central-server connection, as the GUI's connection binds it.
class SchedulerItemViewCentralTest : public SchedulerItemViewTest
{
protected:
    // The engine's real network thread, as the program makes it.
    class Network final : public IfAppNetwork
    {
    public:
        explicit Network(IfApp* app)
            : m_app(app)
            , m_manager(makeNetworkManager(app))
        {
        }
        IfNetworkManager* manager() override { return m_manager.get(); }
        QThread* thread() override { return m_manager.get(); }
        void start() override { m_manager->start(); }
        void stop() override { m_manager->stop(); }
        void connectPlugins() override { m_manager->connectPlugins(); }
        void disconnectPlugins() override { m_manager->disconnectPlugins(); }
        IfNetworkCmdDispatcher* createDispatcher() override { return new QNetworkCmdDispatcher(m_app); }

    private:
        IfApp* m_app;
        std::unique_ptr<QNetworkManager> m_manager;
    };
    QAppMakers makers() override
    {
        QAppMakers m;
        m.network = [](IfApp* app) -> IfAppNetwork* { return new Network(app); };
        return m;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_central.start());
        m_central.addAccount(QStringLiteral("boss"), m_central.administrator(QStringLiteral("boss-pw")));
        for (const char* id : { "s1", "s2", "s3" })
            ASSERT_EQ(m_central.addServer(QStringLiteral("group.root"), passiveServer(QString::fromLatin1(id))),
                IfCmdBase::Success);
        SchedulerItemViewTest::SetUp();
        if (HasFatalFailure())
            return;
        m_kols.reset(new FakeKolsConnectionManager(m_app->mainThread(), QStringLiteral("hux")));
        ASSERT_TRUE(m_kols->publish(m_app->objects()));
        m_connection->connectToServer(
            m_central.address(), m_central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_connection->state() == IfCmdClient::Connected; }, 15000))
            << m_connection->errorString().toStdString();
        m_controller->connectToSource(QStringLiteral("centralServer"), m_connection->login(),
            m_connection->password(), m_connection->relayAddress(), m_connection->relayPort());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return m_controller->hasServer(QStringLiteral("s3")) && !m_kols->requests().isEmpty();
        }, 15000));
    }
    void TearDown() override
    {
        if (m_controller)
            m_controller->disconnectSource();
        if (m_connection)
            m_connection->stop();
        if (m_kols)
            m_kols->withdraw();
        SchedulerItemViewTest::TearDown();
        m_kols.reset();
        m_central.stop();
    }
    void addPlugins() override
    {
        m_connection = new QCentralServerConnection(QStringLiteral("centralServer"));
        m_controller = new QDvrController(QStringLiteral("hux"));
        ASSERT_TRUE(m_app->pluginManager()->addObject(m_controller));
        ASSERT_TRUE(m_app->pluginManager()->addObject(m_connection));
    }
    // DvrSetServersToConnect to the controller, as its tree view sends it.
    void choose(const QStringList& ids)
    {
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(m_app->objects()->object(QStringLiteral("object.dvrController..hux"), &raw));
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        auto set = make<IfDvrSetServersToConnect>();
        set->req().dvrIds = ids;
        const int before = m_kols->requests().size();
        proxy->send(set.get());
        ASSERT_TRUE(QCmdWait::execute(set.get(), nullptr, 10000, true));
        ASSERT_EQ(set->state(), int(IfCmdBase::Success));
        // The choice counts once it reached the recording-server connections.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_kols->requests().size() > before; }, 10000));
    }

    FakeCentralServer m_central;
    QCentralServerConnection* m_connection = nullptr; // owned by the plugin manager
    QDvrController* m_controller = nullptr; // owned by the plugin manager
    std::unique_ptr<FakeKolsConnectionManager> m_kols;
};

} // namespace

TEST_F(SchedulerItemViewCentralTest, TheControllersChoiceOfCentralServersReloadsTheItemOnlyWhenItChanged)
{
    QStringList first = m_kols->requests().last().ids;
    first.sort();
    EXPECT_EQ(first, QStringList({ "s1", "s2", "s3" })) << "every server before a choice";
    const QString task = addTask(QStringLiteral("t2"));
    const QString event = addEvent(task, QStringLiteral("TimeTableEvent"));
    auto d = dialog(QStringLiteral("scheduler..hux"), task, event);
    QSchedulerItemConfigView::setDialogRunner(&runInDialog);

    const struct {
        const char* what;
        QStringList chosen; // empty: the dialog closes without a choice
        int loads;
    } cases[] = {
        { "closed without a choice", {}, 0 },
        { "two of the three", { "s1", "s3" }, 1 },
        { "the same two again", { "s1", "s3" }, 1 },
        { "the same two in another order", { "s3", "s1" }, 1 },
        { "one more", { "s1", "s2", "s3" }, 2 },
        { "one fewer", { "s2" }, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString shownView;
        g_inDialog = [&](QDialog* dialog) {
            shownView = static_cast<QViewHostDialog*>(dialog)->viewName();
            if (!c.chosen.isEmpty())
                choose(c.chosen);
        };
        d->addRemoteElements();
        EXPECT_EQ(shownView, QStringLiteral("DvrTreeEditView.object.dvrController..hux"));
        EXPECT_EQ(d->loads, c.loads);
    }
    EXPECT_EQ(m_kols->requests().last().ids, QStringList { "s2" });
}

TEST_F(SchedulerItemViewTest, ANameWithoutDeviceSeparatorNamesAMissingController)
{
    // The device section is the whole name: a controller nobody serves, so both lists are empty.
    auto d = dialog(QStringLiteral("scheduler"), {}, {});
    int shown = 0;
    QSchedulerItemConfigView::setDialogRunner(&runInDialog);
    g_inDialog = [&](QDialog*) { ++shown; };
    d->addRemoteElements();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d->loads, 0);
}

TEST_F(SchedulerItemViewTest, ParameterListOfATaskWithTwoEvents)
{
    const QString task = addTask(QStringLiteral("t3"));
    addEvent(task, QStringLiteral("SchedulerOutputEvent"));
    addEvent(task, QStringLiteral("TimeTableEvent"));

    QSchedulerEventParamDialog d(&m_hux, QStringLiteral("scheduler..hux"), task);
    QTreeWidget* tree = d.treeWidget();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Double click to insert selected parameter"));
    EXPECT_TRUE(tree->isColumnHidden(0));
    ASSERT_GT(tree->topLevelItemCount(), 5);
    QTreeWidgetItem* deviceName = nullptr;
    QStringList shown;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        shown << item->text(2);
        EXPECT_TRUE(item->font(2).italic());
        if (item->text(0) == QLatin1String("DeviceName"))
            deviceName = item;
    }
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted) << "sorted by the shown text, not by the parameter name";
    ASSERT_TRUE(deviceName);
    EXPECT_EQ(deviceName->text(2), QStringLiteral("Server name"));
    // The time table provides no source parameters: a warning naming it.
    EXPECT_FALSE(deviceName->icon(1).isNull());
    EXPECT_TRUE(deviceName->toolTip(1).startsWith(QStringLiteral("Not available when triggered by : \r\n ")));
    EXPECT_TRUE(deviceName->toolTip(1).contains(QStringLiteral("Time table"))) << deviceName->toolTip(1).toStdString();
    EXPECT_TRUE(m_hux.iconManager.asked.contains(QStringLiteral("warning")));
    // Action parameters come with every event: no icon, no tool tip.
    int clean = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->toolTip(1).isEmpty()) {
            EXPECT_TRUE(item->icon(1).isNull()) << item->text(0).toStdString();
            ++clean;
        }
    }
    EXPECT_GT(clean, 0);

    // Nothing happens for no item; a double click on "DeviceName" gives its token.
    d.onItemDoubleClicked(nullptr);
    EXPECT_TRUE(d.result().isEmpty());
    emit tree->itemDoubleClicked(deviceName, 2);
    EXPECT_EQ(d.result(), QStringLiteral("%DeviceName%"));
    EXPECT_EQ(d.QDialog::result(), QDialog::Accepted);
}

TEST_F(SchedulerItemViewTest, ParameterListIsEmptyForAMissingSchedulerOrTask)
{
    {
        QSchedulerEventParamDialog d(&m_hux, QStringLiteral("nothing..nowhere"), QStringLiteral("t"));
        EXPECT_EQ(d.treeWidget()->topLevelItemCount(), 0);
        EXPECT_TRUE(d.treeWidget()->isColumnHidden(0));
    }
    // A task the scheduler does not know: the standard failure box, then an empty list.
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    QSchedulerEventParamDialog d(&m_hux, QStringLiteral("scheduler..hux"), QStringLiteral("no such task"));
    closer.stop();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("SchedulerGetTaskItem") });
    EXPECT_EQ(d.treeWidget()->topLevelItemCount(), 0);
}
