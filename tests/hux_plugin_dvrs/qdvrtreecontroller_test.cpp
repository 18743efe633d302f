// The server tree controller against a scripted server-list object on the engine's network thread.
#include "qdvrtreecontroller.h"

#include "dvrguikit.h"
#include "messageboxcloser.h"

#include <gtest/gtest.h>

namespace {

struct Signals
{
    QStringList order;
    QObject context;
    void watch(QDvrTreeController& controller)
    {
        QObject::connect(
            &controller, &QDvrTreeController::dvrListChanged, &context, [this] { order << "list"; });
        QObject::connect(&controller, &QDvrTreeController::serversToConnectChanged, &context,
            [this] { order << "connect"; });
        QObject::connect(&controller, &QDvrTreeController::dvrChanged, &context,
            [this](const QString& id) { order << QStringLiteral("changed ") + id; });
    }
};

class DvrTreeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.list->setTree(sampleTree());
        kit.list->setList({ server("kols.a", "North"), server("kols.b", "South") });
        kit.list->setServersToConnect({ "kols.a" });
        ASSERT_TRUE(kit.list->bind());
    }
    // A controller whose first refresh has arrived.
    std::unique_ptr<QDvrTreeController> ready(
        Signals* watched = nullptr, const QString& name = DvrGuiKit::Controller)
    {
        auto controller = std::make_unique<QDvrTreeController>(&kit.hux, name);
        Signals local;
        Signals* s = watched ? watched : &local;
        s->watch(*controller);
        EXPECT_TRUE(waitUntil([&] { return s->order.contains("connect"); }));
        return controller;
    }

    ScriptedHooks hooks;
    DvrGuiKit kit;
};

} // namespace

TEST_F(DvrTreeControllerTest, RefreshesTreeThenListThenServersToConnect)
{
    Signals s;
    auto controller = ready(&s);
    EXPECT_EQ(kit.list->received(), (QStringList { "DvrGetTree", "DvrGetList", "DvrGetServersToConnect" }));
    EXPECT_EQ(s.order, (QStringList { "list", "connect" }));
    EXPECT_EQ(controller->tree(), sampleTree());
    EXPECT_EQ(controller->dvr("kols.b").name, QStringLiteral("South"));
    EXPECT_EQ(controller->serversToConnect(), QStringList { "kols.a" });
    EXPECT_EQ(controller->device(), QStringLiteral("hux"));

    // A change of the list refreshes in the same order.
    kit.list->clearReceived();
    s.order.clear();
    kit.list->setList({ server("kols.c", "East") });
    ASSERT_TRUE(kit.list->postListChanged());
    ASSERT_TRUE(waitUntil([&] { return s.order.size() == 2; }));
    EXPECT_EQ(kit.list->received(), (QStringList { "DvrGetTree", "DvrGetList", "DvrGetServersToConnect" }));
    EXPECT_EQ(s.order, (QStringList { "list", "connect" }));
    EXPECT_EQ(controller->dvrIds(), QStringList { "kols.c" }) << "the cache is replaced, not merged";
    EXPECT_TRUE(controller->dvr("kols.a").dvrId.isEmpty());
}

TEST_F(DvrTreeControllerTest, ASecondListRefreshCancelsTheFirstAndFillsTheCacheOnce)
{
    Signals s;
    auto controller = ready(&s);
    s.order.clear();
    kit.list->clearReceived();
    kit.list->hold("DvrGetList", true);
    ASSERT_TRUE(kit.list->postListChanged());
    ASSERT_TRUE(waitUntil([&] { return kit.list->count("DvrGetList") == 1; }));
    ASSERT_TRUE(kit.list->postListChanged());
    ASSERT_TRUE(waitUntil([&] { return kit.list->count("DvrGetList") == 2; }))
        << kit.list->received().join(' ').toStdString();
    kit.list->hold("DvrGetList", false);
    EXPECT_EQ(kit.list->releaseHeld(), 2);
    ASSERT_TRUE(waitUntil([&] { return s.order.contains("connect"); }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(s.order.count("list"), 1);
}

TEST_F(DvrTreeControllerTest, DvrChangedOfAnUnknownIdAddsIt)
{
    Signals s;
    auto controller = ready(&s);
    s.order.clear();
    QDvrInfo added = server("kols.z", "West");
    added.description = QStringLiteral("new one");
    kit.list->setServer(added);
    ASSERT_TRUE(kit.list->postChanged("kols.z"));
    ASSERT_TRUE(waitUntil([&] { return !s.order.isEmpty(); }));
    EXPECT_EQ(s.order, QStringList { "changed kols.z" });
    EXPECT_EQ(controller->dvr("kols.z").description, QStringLiteral("new one"));
    EXPECT_EQ(controller->dvrIds().size(), 3);
}

TEST_F(DvrTreeControllerTest, ConfigureSendsOnlyForActiveServers)
{
    auto controller = ready();
    kit.list->setConfigured("reported.id", "<schema/>");
    QCsServerAddress receiver;
    receiver.address = QStringLiteral("192.0.2.7");
    receiver.port = 1234;
    for (int type : { 1, 2 }) {
        QDvrInfo dvr = server("kols.p", "Passive", type);
        EXPECT_TRUE(controller->configureDvr(receiver, dvr)) << type;
        EXPECT_EQ(dvr.dvrId, QStringLiteral("kols.p"));
    }
    EXPECT_TRUE(kit.list->configureRequests().isEmpty());

    QDvrInfo active = server(QString(), "Active", 0);
    active.reportInterval = 60;
    active.port = 9000;
    active.adminLogin = QStringLiteral("admin");
    active.adminPassword = QStringLiteral("pw");
    ASSERT_TRUE(controller->configureDvr(receiver, active));
    ASSERT_EQ(kit.list->configureRequests().size(), 1);
    const QCsConfigureDvrReq sent = kit.list->configureRequests().first();
    EXPECT_EQ(sent.reportsInterval, 3600000);
    EXPECT_EQ(sent.port, 9001);
    EXPECT_TRUE(sent.binEnabled);
    EXPECT_EQ(sent.binServer.address, receiver.address);
    EXPECT_EQ(sent.login, QStringLiteral("admin"));
    EXPECT_EQ(active.dvrId, QStringLiteral("reported.id"));
    EXPECT_EQ(active.schema, QStringLiteral("<schema/>"));

    // Unconfiguring switches the reports off and sends no receiver.
    ASSERT_TRUE(controller->unconfigureDvr(active));
    const QCsConfigureDvrReq off = kit.list->configureRequests().last();
    EXPECT_FALSE(off.binEnabled);
    EXPECT_EQ(off.reportsInterval, 0);
    EXPECT_TRUE(off.binServer.address.isEmpty());
}

TEST_F(DvrTreeControllerTest, AddPutsTheServerOnTheListExceptOnTheCentralServersController)
{
    auto controller = ready();
    QDvrInfo dvr = server("kols.n", "New");
    ASSERT_TRUE(controller->addDvr("group.g", dvr));
    ASSERT_EQ(kit.list->addRequests().size(), 1);
    EXPECT_EQ(kit.list->addRequests().first().groupId, QStringLiteral("group.g"));
    ASSERT_EQ(kit.list->serversToConnectRequests().size(), 1);
    EXPECT_EQ(kit.list->serversToConnectRequests().first(), (QStringList { "kols.a", "kols.n" }));

    // An id already cached is refused silently.
    QDvrInfo again = server("kols.a", "Again");
    EXPECT_FALSE(controller->addDvr("group.root", again));
    EXPECT_EQ(kit.list->addRequests().size(), 1);

    // Removing a server that is not on the list sends no new list.
    ASSERT_TRUE(controller->removeDvr("kols.b"));
    EXPECT_EQ(kit.list->serversToConnectRequests().size(), 1);

    FakeDvrListObject central(&kit.client.app, kit.client.network->scheduler(),
        QStringLiteral("object.dvrController..centralServer"));
    central.setServersToConnect({ "kols.a" });
    ASSERT_TRUE(central.bind());
    auto centralController = ready(nullptr, QStringLiteral("object.dvrController..centralServer"));
    QDvrInfo shared = server("kols.s", "Shared");
    ASSERT_TRUE(centralController->addDvr("group.root", shared));
    EXPECT_EQ(central.addRequests().size(), 1);
    EXPECT_EQ(central.count("DvrSetServersToConnect"), 0);
}

TEST_F(DvrTreeControllerTest, AFailedEditShowsTheBoxAndChangesNoCache)
{
    Signals s;
    auto controller = ready(&s);
    s.order.clear();
    kit.list->setFailure("DvrSet", IfCmdBase::InvalidArgument);
    QDvrEditData edit;
    edit.dvrId = QStringLiteral("kols.a");
    edit.name = QStringLiteral("Renamed");
    BoxCloser closer;
    EXPECT_FALSE(controller->updateDvr(edit));
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().startsWith(QStringLiteral("DvrSet: Unable to update DVR!")))
        << closer.boxes.first().toStdString();
    EXPECT_EQ(controller->dvr("kols.a").name, QStringLiteral("North"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(s.order.isEmpty());

    // A failed removal sends no servers-to-connect list either.
    kit.list->setFailure("DvrDel", IfCmdBase::PermissionDenied);
    EXPECT_FALSE(controller->removeDvr("kols.a"));
    EXPECT_EQ(kit.list->count("DvrSetServersToConnect"), 0);
}

TEST_F(DvrTreeControllerTest, ANameNoObjectAnswersLeavesEverythingEmpty)
{
    BoxCloser closer;
    QDvrTreeController controller(&kit.hux, QStringLiteral("nothing..hux"));
    EXPECT_FALSE(controller.hasObject());
    EXPECT_TRUE(controller.dvrIds().isEmpty());
    EXPECT_TRUE(controller.tree().isEmpty());
    EXPECT_TRUE(controller.serversToConnect().isEmpty());
    EXPECT_EQ(controller.alarm(7).alarmId, 0);
    EXPECT_FALSE(controller.addGroup("group.root", "G"));
    QDvrInfo dvr = server("kols.q", "Q", 0);
    EXPECT_FALSE(controller.configureDvr(QCsServerAddress(), dvr));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(closer.boxes.isEmpty());
}

TEST_F(DvrTreeControllerTest, EditingOperationsSendTheirRequests)
{
    auto controller = ready();
    ASSERT_TRUE(controller->addGroup("group.g", "Yard"));
    ASSERT_EQ(kit.list->addGroupRequests().size(), 1);
    const QDvrAddGroupReq group = kit.list->addGroupRequests().first();
    EXPECT_EQ(group.parentId, QStringLiteral("group.g"));
    EXPECT_EQ(group.name, QStringLiteral("Yard"));
    EXPECT_TRUE(group.groupId.startsWith(QStringLiteral("group.")));
    EXPECT_EQ(group.groupId.size(), 6 + 32);
    ASSERT_TRUE(controller->moveDvr("kols.a", "group.g"));
    EXPECT_EQ(kit.list->moveRequests().first().newParentId, QStringLiteral("group.g"));
    ASSERT_TRUE(controller->removeGroup("group.g"));
    EXPECT_EQ(kit.list->deletedGroups(), QStringList { "group.g" });
    ASSERT_TRUE(controller->removeDvr("kols.a"));
    EXPECT_EQ(kit.list->serversToConnectRequests().last(), QStringList()) << "kols.a left the list";
    controller->confirmAlarm("kols.b");
    ASSERT_TRUE(waitUntil([&] { return kit.list->confirmed() == QStringList { "kols.b" }; }));
}
