#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "dialogs/qviewhostdialog.h"
#include "dvreventskit.h"
#include "fakecentral/fakeeventserverobject.h"
#include "interfaces/ifdeviceinfo.h"
#include "messageboxcloser.h"
#include "qdvreventsbrowser.h"
#include "qdvreventsliveview.h"
#include "qdvreventsserverview.h"
#include "qdvreventsstatusview.h"
#include "qdvrschedulerevent.h"
#include "qdvrschedulereventconfigview.h"
#include "qhuxplugindvrevents.h"
#include "qrecentdvreventslist.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qschedulermessages.h"
#include "tasks/qcmdwait.h"
#include "texts/qeventtexts.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

TEST(EventReceiverView, ReadsOnOpenAndWritesWhatWasTypedOnApply)
{
    EventsKit kit;
    ScriptedHooks hooks;
    BoxCloser boxes;
    FakeEventServerObject receiver(&kit.client.app, kit.client.network->scheduler());
    receiver.setServer("10.1.1.1", 4321, "s3cret");
    QHuxPluginDvrEvents plugin("centralServer");
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    {
        // Before the receiver answers: the initial values, nothing connected.
        QViewHostDialog host("DvrEventsServerView.object.events.server..missing", "Receiver", &kit.hux);
        auto* view = qobject_cast<QDvrEventsServerView*>(host.view());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->portBox()->value(), 1234);
        EXPECT_EQ(view->portBox()->minimum(), 1);
        EXPECT_EQ(view->portBox()->maximum(), 65535);
        EXPECT_EQ(view->passwordEdit()->echoMode(), QLineEdit::Password);
    }
    ASSERT_EQ(boxes.boxes.size(), 1) << "the failed read is shown";
    EXPECT_TRUE(boxes.boxes.at(0).startsWith("DvrEventGetServer: ")) << boxes.boxes.at(0).toStdString();
    ASSERT_TRUE(receiver.bind());
    QViewHostDialog host("DvrEventsServerView." + FakeEventServerObject::objectName(), "Receiver", &kit.hux);
    auto* view = qobject_cast<QDvrEventsServerView*>(host.view());
    ASSERT_TRUE(view);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(view->portBox()->value(), 4321);
    EXPECT_EQ(view->interfaceEdit()->text(), "10.1.1.1");
    EXPECT_EQ(view->passwordEdit()->text(), "s3cret");
    view->portBox()->setValue(70000); // clamped to the range
    view->interfaceEdit()->clear();
    view->passwordEdit()->setText(" with space ");
    emit host.apply();
    const QDvrEventGetServerRes stored = receiver.server();
    EXPECT_EQ(stored.port, 65535);
    EXPECT_EQ(stored.interfaceAddr, "");
    EXPECT_EQ(stored.password, " with space ");
    for (const QString& line : kit.hux.logLines.lines)
        EXPECT_FALSE(line.contains("s3cret") || line.contains("with space")) << line.toStdString();
    plugin.exit();
}

TEST(ServerStatusView, Formats)
{
    const struct
    {
        const char* key;
        const char* value;
        const char* text;
    } cases[] = {
        { "MediaDatabaseSizeMB", "2048", "2.000 GB" },
        { "SystemUptimeHours", "49", "2 day(s) 1 hour(s)" },
        { "SystemUptimeHours", "23", "23 hour(s)" },
        { "SystemUptimeHours", "48", "2 day(s) 0 hour(s)" },
        { "ApplicationUptimeHours", "0", "less than 1 hour" },
        { "MediaDatabaseUsedPercent", "57", "57%" },
        { "OtherDiskMB", "512", "0.500 GB" },
        { "RaidState", "degraded", "degraded" },
        // A value that is no number reads as 0.
        { "MediaDatabaseTimeHours", "many", "less than 1 hour" },
        { "MediaDatabaseSizeMB", "", "0.000 GB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QDvrEventsStatusView::stateValueText(c.key, c.value), c.text) << c.key << " " << c.value;
}

TEST(ServerStatusView, ProblemsStateAndVersion)
{
    EventsKit kit;
    ScriptedHooks hooks;
    BoxCloser boxes;
    FakeEventsObject status(&kit.client.app, kit.client.network->scheduler(), "kols.a");
    ASSERT_TRUE(status.bindStatus());
    QDvrStatus answer;
    QDvrEvent critical = makeEvent(1, "kols.a", 3, 1, 1, "Disk <b>failed</b>");
    critical.sourceName = "Disk 1";
    QDvrEvent warning = makeEvent(2, "kols.a", 2, 1, 1, "Fan slow");
    warning.sourceName = "Fan";
    answer.errors = { critical, warning };
    answer.state.insert("SystemUptimeHours", "49");
    answer.state.insert("CustomValueMB", "1024");
    status.setStatus(answer);
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(kit.client.devices->device("kols.a", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setName("North");
    device->setVersion("7.2");
    device->setInfo("build.arch", "x86_64");

    QDvrEventsStatusView view(&kit.hux, "DvrEventsStatusView.app..kols.a", nullptr, nullptr, {});
    ASSERT_EQ(view.topLevelItemCount(), 3);
    QTreeWidgetItem* problems = view.topLevelItem(0);
    EXPECT_EQ(problems->text(0), "Problems :");
    EXPECT_EQ(kit.hux.iconManager.nameOf(problems->icon(0)), "critical");
    ASSERT_EQ(problems->childCount(), 2);
    EXPECT_EQ(problems->child(0)->text(0), "Disk <b>failed</b> - [Disk 1]");
    EXPECT_EQ(kit.hux.iconManager.nameOf(problems->child(0)->icon(0)), "error_small");
    EXPECT_EQ(kit.hux.iconManager.nameOf(problems->child(1)->icon(0)), "warning_small");
    QTreeWidgetItem* state = view.topLevelItem(1);
    EXPECT_EQ(state->text(0), "System state :");
    ASSERT_EQ(state->childCount(), 2);
    EXPECT_EQ(state->child(0)->text(0), "CustomValueMB");
    EXPECT_EQ(state->child(0)->text(1), "1.000 GB");
    EXPECT_EQ(state->child(1)->text(0), "System uptime");
    EXPECT_EQ(state->child(1)->text(1), "2 day(s) 1 hour(s)");
    QTreeWidgetItem* version = view.topLevelItem(2);
    EXPECT_EQ(version->text(0), "Version:");
    ASSERT_EQ(version->childCount(), 3);
    EXPECT_EQ(version->child(0)->text(1), "7.2");
    EXPECT_EQ(version->child(1)->text(1), "x86_64");
    EXPECT_EQ(version->child(2)->text(1), "");
    EXPECT_TRUE(view.header()->isHidden());
    EXPECT_EQ(view.columnCount(), 4);

    // A failed status leaves its sections out; the version stays.
    status.setStatus(answer, 5);
    QDvrEventsStatusView failed(&kit.hux, "DvrEventsStatusView.app..kols.a", nullptr, nullptr, {});
    ASSERT_EQ(failed.topLevelItemCount(), 1);
    EXPECT_EQ(failed.topLevelItem(0)->text(0), "Version:");
    // An unknown device: nothing at all.
    QDvrEventsStatusView unknown(&kit.hux, "DvrEventsStatusView.app..kols.zz", nullptr, nullptr, {});
    EXPECT_EQ(unknown.topLevelItemCount(), 0);
}

// An object no provider serves (a workstation that runs no event server) is not asked for its
// status: the request could only fail, and its line would say so at every opening.
TEST(ServerStatusView, AnObjectWithoutAProviderIsNotAsked)
{
    EventsKit kit;
    ScriptedHooks hooks;
    BoxCloser boxes;
    const int before = kit.client.log.commandCount();
    QDvrEventsStatusView view(&kit.hux, "DvrEventsStatusView.app..kols.q", nullptr, nullptr, {});
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(kit.client.log.commandCount(), before);
}

TEST(DvrEventsPlugin, RegistersTheFamilyAndSixViews)
{
    EventsKit kit;
    ScriptedHooks hooks;
    BoxCloser boxes;
    ASSERT_TRUE(kit.events->bind());
    // A type registered before under the family's name stays.
    QHuxPluginDvrEvents plugin("centralServer");
    EXPECT_EQ(plugin.objectName(), "DvrEvents");
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    IfDvrEventNotify* notify = nullptr;
    ASSERT_TRUE(kit.client.io.create(&notify));
    notify->release();
    ASSERT_TRUE(plugin.initialize(QString(), &kit.hux)) << "a second run changes nothing";
    for (const char* name : { "DvrEventsLiveView", "DvrEventsBrowser", "DvrEventsBrowserConfig",
             "DvrEventsServerView", "DvrEventsStatusView", "DvrSchedulerEventConfig" })
        EXPECT_TRUE(kit.hux.viewManager.hasFactory(name)) << name;
    EXPECT_TRUE(kit.hux.viewManager.hasFlags("DvrEventsLiveView", 11));
    EXPECT_FALSE(kit.hux.viewManager.hasFlags("DvrEventsStatusView", 2));
    ASSERT_TRUE(plugin.recentEvents());
    EXPECT_EQ(plugin.recentEvents()->objectName(), "object.events..centralServer");

    // Both browser names make a browser; the config form takes its device from its name.
    std::unique_ptr<QWidget> browser(
        kit.hux.viewManager.createView(nullptr, "DvrEventsBrowser", nullptr, nullptr, {}));
    ASSERT_TRUE(qobject_cast<QDvrEventsBrowser*>(browser.get()));
    std::unique_ptr<QWidget> config(kit.hux.viewManager.createView(
        nullptr, "DvrEventsBrowserConfig.object.events..kols.a", nullptr, nullptr, {}));
    auto* configBrowser = qobject_cast<QDvrEventsBrowser*>(config.get());
    ASSERT_TRUE(configBrowser);
    EXPECT_EQ(configBrowser->deviceId(), "kols.a");

    // Two live views show the one list's events.
    QSignalSpy initialized(plugin.recentEvents(), &QRecentDvrEventsList::initialized);
    ASSERT_TRUE(waitUntil([&] {
        return !plugin.recentEvents()->events().isEmpty() || initialized.count() > 0
            || kit.events->browses() > 0;
    }));
    std::unique_ptr<QWidget> one(
        kit.hux.viewManager.createView(nullptr, "DvrEventsLiveView", nullptr, nullptr, {}));
    std::unique_ptr<QWidget> two(
        kit.hux.viewManager.createView(nullptr, "DvrEventsLiveView", nullptr, nullptr, {}));
    auto* first = qobject_cast<QDvrEventsLiveView*>(one.get());
    auto* second = qobject_cast<QDvrEventsLiveView*>(two.get());
    ASSERT_TRUE(first && second);
    QSignalSpy added(plugin.recentEvents(), &QRecentDvrEventsList::newEvent);
    ASSERT_TRUE(waitUntil([&] {
        if (added.isEmpty())
            kit.events->postEvent(makeEvent(8, "kols", 2, 1000, 1000, "shared"));
        return !added.isEmpty();
    }));
    QCoreApplication::sendPostedEvents(); // the views take the list's news on the next turn
    ASSERT_EQ(first->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(second->tree()->topLevelItemCount(), 1);
    plugin.exit();
    EXPECT_FALSE(plugin.recentEvents());
}

// The real engine with its scheduler and the server event item, as the task editor reaches them.
class SchedulerEventViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { "hux", "-settings_path", m_dir.path() + "/settings", "-log_path", m_dir.path() + "/logs" },
            "hux", false, false, QAppMakers()));
        registerDvrEventsMessages(m_app->ioManager());
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QScheduler("hux")));
        m_app->init();
        ASSERT_TRUE(registerDvrSchedulerEvent(m_app.get()));
        ASSERT_TRUE(m_app->coreConnectionManager()->connect("server1", QString(), QString()));
        for (const char* id : { "centralServer", "kols.a", "kols.b" }) {
            IfDeviceInfo* raw = nullptr;
            ASSERT_TRUE(m_app->devices()->device(id, &raw));
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            device->setName(QString(id) == "kols.a" ? "North"
                    : QString(id) == "kols.b"       ? "South"
                                                    : "Hux VUR");
            device->setOnline(true);
            device->addConfigItem(QString(), "object.events", QString(), QString(), QString());
        }
        hux.coreApp = m_app.get();
        task = "t1";
        auto add = make<IfSchedulerSetTaskItem>();
        add->req().info = { task, "Task", false };
        ASSERT_EQ(send(add.get()), IfCmdBase::Success);
        auto event = make<IfSchedulerAddEvent>();
        event->req().taskId = task;
        event->req().factoryId = "DvrSchedulerEvent";
        ASSERT_EQ(send(event.get()), IfCmdBase::Success);
        item = event->res().eventId;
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
    QDvrGetSchedulerEventRes stored()
    {
        auto get = make<IfDvrGetSchedulerEvent>();
        get->req().taskId = task;
        get->req().eventId = item;
        EXPECT_EQ(send(get.get()), IfCmdBase::Success);
        return get->res();
    }
    std::unique_ptr<QDvrSchedulerEventConfigView> open()
    {
        auto view = std::make_unique<QDvrSchedulerEventConfigView>(
            &hux, "DvrSchedulerEventConfig", nullptr, nullptr, QContextData());
        view->setTaskId(task);
        view->setItemId(item);
        view->setSchedulerName("scheduler..hux");
        view->load();
        return view;
    }
    static QList<int> offered(QComboBox* box)
    {
        QList<int> types;
        for (int i = 0; i < box->count(); ++i)
            types << box->itemData(i).toInt();
        return types;
    }

    QTemporaryDir m_dir;
    ScriptedHooks hooks;
    BoxCloser boxes;
    std::unique_ptr<QApp> m_app;
    EventsHux hux;
    QString task;
    QString item;
};

TEST_F(SchedulerEventViewTest, StoresTheFilterAsTheTableSaysAndReadsItBack)
{
    auto view = open();
    ASSERT_GE(view->dvrBox()->findData("kols.b"), 0);
    view->dvrBox()->setCurrentIndex(view->dvrBox()->findData("kols.b"));
    view->eventTypeBox()->setCurrentIndex(view->eventTypeBox()->findData(11));
    view->severityBox()->setCurrentIndex(4);
    view->sourceBox()->setValue(5);
    view->userEdit()->setText("admin");
    view->messageEdit()->setText("disk");
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    QDvrGetSchedulerEventRes res = stored();
    EXPECT_EQ(res.dvrId, "kols.b");
    EXPECT_EQ(res.type, 11);
    EXPECT_EQ(res.severity, 3);
    EXPECT_EQ(res.source, 4);
    EXPECT_EQ(res.user, "admin");
    EXPECT_EQ(res.message, "disk");

    // "All" is -1 for severity and source, and shows as "All" again.
    auto again = open();
    EXPECT_EQ(again->dvrBox()->currentData().toString(), "kols.b");
    EXPECT_EQ(again->sourceBox()->value(), 5);
    again->severityBox()->setCurrentIndex(0);
    again->sourceBox()->setValue(0);
    EXPECT_EQ(again->sourceBox()->text(), "All");
    again->accept();
    res = stored();
    EXPECT_EQ(res.severity, -1);
    EXPECT_EQ(res.source, -1);
    auto third = open();
    EXPECT_EQ(third->severityBox()->currentIndex(), 0);
    EXPECT_EQ(third->sourceBox()->value(), 0);
    // Changing the server resets the type.
    EXPECT_EQ(third->eventTypeBox()->currentData().toInt(), 11);
    third->dvrBox()->setCurrentIndex(third->dvrBox()->findData("kols.a"));
    EXPECT_EQ(third->eventTypeBox()->currentIndex(), 0);
}

TEST_F(SchedulerEventViewTest, TypesOfferedByConnectionAndParameter)
{
    const QList<int> hidden = { 30, 32, 40, 50, 70, 71, 72, 73, 74, 75, 76 };
    const struct
    {
        bool serverManager;
        bool receiveAll;
        bool hides;
    } cases[] = { { false, false, false }, { true, false, true }, { true, true, false } };
    for (const auto& c : cases) {
        hux.connectionManager.serverManager = c.serverManager;
        hux.cmdLineTable.values.insert("centralServer.receiveAllEvents", c.receiveAll);
        auto view = open();
        view->dvrBox()->setCurrentIndex(view->dvrBox()->findData("kols.a"));
        const QList<int> types = offered(view->eventTypeBox());
        EXPECT_FALSE(types.contains(100));
        EXPECT_EQ(types.first(), 0);
        for (int type : hidden)
            EXPECT_EQ(types.contains(type), !c.hides) << type << " " << c.serverManager << c.receiveAll;
        EXPECT_EQ(view->remoteElementButton()->isHidden(), c.serverManager);
        // The central server's own events are offered whole in every case.
        view->dvrBox()->setCurrentIndex(view->dvrBox()->findData("centralServer"));
        const QList<int> central = offered(view->eventTypeBox());
        for (int type : hidden)
            EXPECT_TRUE(central.contains(type)) << type;
        view->dvrBox()->setCurrentIndex(view->dvrBox()->findData("kols.a"));
        EXPECT_EQ(view->fillRequest().deviceId, c.serverManager ? "centralServer" : "kols.a");
        view->accept();
        const QDvrGetSchedulerEventRes res = stored();
        EXPECT_EQ(res.dvrId, "kols.a");
    }
}

TEST_F(SchedulerEventViewTest, AStoredServerMissingFromTheListStaysUnlessAnotherIsPicked)
{
    auto set = make<IfDvrSetSchedulerEvent>();
    set->req().taskId = task;
    set->req().eventId = item;
    set->req().dvrId = "kols.gone";
    set->req().deviceId = "kols.gone";
    set->req().severity = -1;
    set->req().source = -1;
    ASSERT_EQ(send(set.get()), IfCmdBase::Success);
    auto view = open();
    EXPECT_EQ(view->dvrBox()->currentIndex(), 0) << "the first server is shown";
    view->accept();
    EXPECT_EQ(stored().dvrId, "kols.gone");
    auto picked = open();
    picked->dvrBox()->setCurrentIndex(picked->dvrBox()->findData("kols.b"));
    picked->accept();
    EXPECT_EQ(stored().dvrId, "kols.b");
}

} // namespace
