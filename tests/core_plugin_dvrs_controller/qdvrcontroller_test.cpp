#include "qdvrcontroller.h"
#include "qdvrconnectionmanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeconnectionmanager.h"
#include "fakegroupuser.h"
#include "fakekolsconnectionmanager.h"
#include "fakelog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "kols/qkolsmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "smallvolume.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

#include <functional>

#include <cstring>

namespace {

// A server list on "object.dvrs..<device>" that answers what the test put in and records the rest.
class CannedList
{
public:
    CannedList(IfTaskQueue* queue, const QString& device)
        : m_device(device)
        , m_proxy(new QObjectProxyObserver(queue, device))
    {
        m_proxy->registerHandler(this, &CannedList::getTree);
        m_proxy->registerHandler(this, &CannedList::getList);
        m_proxy->registerHandler(this, &CannedList::getDvr);
        m_proxy->registerHandler(this, &CannedList::other);
    }
    QString name() const { return QStringLiteral("object.dvrs..") + m_device; }
    bool publish(IfObjectManager* objects)
    {
        if (!m_proxy->connectEx(objects, name()))
            return false;
        IfObjectProxyService* service = nullptr;
        if (objects->object(name(), &service) && service)
            m_service = QIfPtr<IfObjectProxyService>::adopt(service);
        return true;
    }
    bool post(IfMsg* msg) { return m_service && m_service->post(msg); }

    QString tree;
    QList<QDvrInfo> list;
    QList<QDvrLastAlarm> alarms;
    int listStatus = IfCmdBase::Success;
    bool holdGets = false;
    QList<QIfPtr<IfDvrGet>> heldGets;
    int treeRequests = 0;
    int listRequests = 0;
    QStringList others;

private:
    void getTree(int, IfDvrGetTree* cmd)
    {
        ++treeRequests;
        cmd->res().dvrTree = tree;
        cmd->setResult(true);
    }
    void getList(int, IfDvrGetList* cmd)
    {
        ++listRequests;
        if (listStatus != IfCmdBase::Success) {
            cmd->setError(listStatus);
            return;
        }
        cmd->res().dvrList = list;
        cmd->res().alarmList = alarms;
        cmd->setResult(true);
    }
    void getDvr(int, IfDvrGet* cmd)
    {
        if (holdGets) {
            heldGets << QIfPtr<IfDvrGet>(cmd);
            return;
        }
        answer(cmd);
    }
    void other(int, IfCmdBase* cmd)
    {
        others << QString::fromLatin1(cmd->name());
        cmd->setResult(true);
    }

public:
    void answer(IfDvrGet* cmd)
    {
        for (const QDvrInfo& info : list)
            if (info.dvrId == cmd->req().dvrId)
                cmd->res().dvr = info;
        cmd->res().alarm.alarmId = 77;
        cmd->res().alarm.message = QStringLiteral("alarm of ") + cmd->req().dvrId;
        cmd->setResult(true);
    }

private:
    const QString m_device;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<IfObjectProxyService> m_service;
};

// Records what a notifier hands out: the sender's DvrChanged id (or "-") per call.
class NotifyLog : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        IfDvrChanged* changed = nullptr;
        if (sender && sender->queryInterface(IfDvrChanged::IID, reinterpret_cast<void**>(&changed)) && changed) {
            seen << changed->data().dvrId;
            senders << QIfPtr<IfDvrChanged>::adopt(changed);
        } else {
            IfMsg* msg = nullptr;
            if (sender && sender->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&msg)) && msg) {
                seen << QString::fromLatin1(msg->name());
                msg->release();
            } else {
                seen << QStringLiteral("-");
            }
        }
        return true;
    }
    QStringList take() { return std::exchange(seen, QStringList()); }
    QStringList seen;
    QList<QIfPtr<IfDvrChanged>> senders;
};

QDvrInfo entry(const QString& id, qint32 type, const QString& schema = QString())
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = QStringLiteral("Server ") + id;
    info.type = type;
    info.address = QStringLiteral("10.0.0.") + id.right(1);
    info.port = 9000;
    info.backupPort = 9100;
    info.adminLogin = QStringLiteral("admin-") + id;
    info.adminPassword = QStringLiteral("apw-") + id;
    info.schema = schema;
    return info;
}

const QString kTree = QStringLiteral("<item text=\"DVRs\" object=\"group.root\" group=\"1\">"
                                     "<item text=\"G\" object=\"group.g\" group=\"1\"><item text=\"S1\" object=\"s1\"/></item>"
                                     "<item text=\"S2\" object=\"s2\"/></item>");

class DvrControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        registerDvrManagerMessages(&m_io);
        registerServerManagerClientMessages(&m_io);
        registerKolsMessages(&m_io);
        m_io.init(&m_app);
        m_objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_app.setConnectionManager(&m_connections);
        m_admin->setAdmin(QStringLiteral("hux"));
        m_confirmer->grant(QStringLiteral("hux"), QStringLiteral("DvrConfirmAlarm"));
        ASSERT_TRUE(m_controller.init(&m_app, QString()));
        m_controller.start();
        ASSERT_TRUE(m_connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
        m_controller.load();
        m_main.runPending();
        m_local.tree = kTree;
        m_local.list = { entry(QStringLiteral("s1"), 1), entry(QStringLiteral("s2"), 0) };
    }
    void TearDown() override
    {
        m_controller.listNotifier()->disconnectAll();
        m_controller.serverNotifier()->disconnectAll();
        m_controller.save();
        m_controller.stop();
        m_controller.exit();
        m_connections.disconnect();
        m_main.runPending();
        m_main.clear();
    }
    QIfPtr<IfObjectProxy> object(const QString& name)
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(name, &raw));
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    template <class I> QIfPtr<I> make(IfUnknownObject* user = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        auto cmd = QIfPtr<I>::adopt(raw);
        if (user) {
            cmd->setUser(user);
            cmd->setAddress(QStringLiteral("10.1.1.1"));
        }
        return cmd;
    }
    // Through the controller's published object.
    int send(IfCmdBase* cmd)
    {
        object(QStringLiteral("object.dvrController..hux"))->send(cmd);
        m_main.runPending();
        return cmd->state();
    }
    void enable(const QString& id, const QString& schema)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setOnline(true);
    }
    template <class I> QIfPtr<I> notification()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    QIfPtr<IfDvrChanged> changed(CannedList& list, const QString& dvrId)
    {
        const QIfPtr<IfDvrChanged> msg = notification<IfDvrChanged>();
        msg->data().dvrId = dvrId;
        list.post(msg.get());
        return msg;
    }
    // The tree as "depth object text icon" lines, in document order.
    static QStringList outline(const QString& xml)
    {
        QDomDocument document;
        if (!document.setContent(xml))
            return { QStringLiteral("unparsable") };
        QStringList lines;
        std::function<void(const QDomElement&, int)> walk = [&](const QDomElement& e, int depth) {
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(depth)
                         .arg(e.attribute("object"), e.attribute("text"), e.attribute("icon"));
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                walk(c, depth + 1);
        };
        walk(document.documentElement(), 0);
        return lines;
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    FakeConnectionManager m_connections { &m_settings };
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    FakeKolsConnectionManager m_kols { &m_main, QStringLiteral("hux") };
    CannedList m_local { &m_main, QStringLiteral("hux") };
    CannedList m_central { &m_main, QStringLiteral("centralServer") };
    QDvrController m_controller { QStringLiteral("hux") };
    QIfPtr<FakeGroupUser> m_admin { new FakeGroupUser(QStringLiteral("admin")) };
    QIfPtr<FakeGroupUser> m_plain { new FakeGroupUser(QStringLiteral("plain")) };
    QIfPtr<FakeGroupUser> m_confirmer { new FakeGroupUser(QStringLiteral("confirmer")) };
    QIfPtr<NotifyLog> m_lists { new NotifyLog };
    QIfPtr<NotifyLog> m_servers { new NotifyLog };
};

} // namespace

TEST_F(DvrControllerTest, PluginPublishesItsObjectAndTreeTextBeforeAnyList)
{
    EXPECT_EQ(m_controller.name(), QStringLiteral("DvrController"));
    IfDvrController* asked = nullptr;
    EXPECT_TRUE(m_controller.queryInterface(IfDvrController::IID, reinterpret_cast<void**>(&asked)));
    EXPECT_EQ(asked, static_cast<IfDvrController*>(&m_controller));
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw));
    EXPECT_TRUE(QIfPtr<IfDeviceInfo>::adopt(raw)->hasConfigObject(QStringLiteral("object.dvrController")));
    EXPECT_TRUE(object(QStringLiteral("object.dvrController..hux"))->isConnected());

    // Unbound: nothing to send to, local, copies empty.
    EXPECT_TRUE(m_controller.isLocalSource());
    EXPECT_FALSE(m_controller.isConnected());
    EXPECT_FALSE(m_controller.sendCmd(make<IfDvrGetList>().get()));
    EXPECT_EQ(m_controller.tree(15), QString());
    EXPECT_EQ(m_controller.server(QStringLiteral("x")).dvrId, QString());
    EXPECT_EQ(m_controller.server(QStringLiteral("x")).port, 0);
    EXPECT_EQ(m_controller.alarm(5).alarmId, 0);
    // A command to the published object while nothing is bound ends with 10 instead of waiting.
    EXPECT_EQ(send(make<IfDvrGetList>().get()), IfCmdBase::NoObject);

    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();
    EXPECT_EQ(m_controller.sourceId(), QStringLiteral("hux"));
    // Without a "kols" device the flags 1 give the stored text byte for byte.
    EXPECT_EQ(m_controller.tree(1), kTree);
}

TEST_F(DvrControllerTest, CopiesFollowTheConnectedStateAndListChanges)
{
    ASSERT_TRUE(m_controller.listNotifier()->connect(m_lists.get(), nullptr));
    m_local.alarms = { QDvrLastAlarm { 5, QStringLiteral("a"), QStringLiteral("first") },
        QDvrLastAlarm { 5, QStringLiteral("b"), QStringLiteral("second") } };
    // Bound, waiting: nothing is asked until the list object appears.
    m_controller.connectToLocal();
    m_main.runPending();
    EXPECT_FALSE(m_controller.isConnected());
    EXPECT_EQ(m_local.listRequests, 0);
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_main.runPending();
    EXPECT_TRUE(m_controller.isConnected());
    EXPECT_EQ(m_local.treeRequests, 1);
    EXPECT_EQ(m_local.listRequests, 1);
    EXPECT_EQ(m_lists->take(), QStringList { "-" });
    QStringList ids = m_controller.serverIds();
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "s1", "s2" }));
    EXPECT_TRUE(m_controller.hasServer(QStringLiteral("s1")));
    EXPECT_EQ(m_controller.server(QStringLiteral("s1")).name, QStringLiteral("Server s1"));
    // Of two alarms with one id the later is kept.
    EXPECT_EQ(m_controller.alarm(5).message, QStringLiteral("second"));

    // A change of the list is passed on and refreshes both copies.
    const QIfPtr<NotifyLog> published(new NotifyLog);
    const QIfPtr<IfObjectProxy> own = object(QStringLiteral("object.dvrController..hux"));
    ASSERT_TRUE(own->messageNotify()->connect(published.get(), nullptr));
    m_local.list << entry(QStringLiteral("s3"), 1);
    m_local.post(notification<IfDvrListChanged>().get());
    m_main.runPending();
    EXPECT_EQ(m_local.listRequests, 2);
    EXPECT_EQ(m_local.treeRequests, 2);
    EXPECT_TRUE(m_controller.hasServer(QStringLiteral("s3")));
    EXPECT_EQ(m_lists->take(), QStringList { "-" });
    EXPECT_EQ(published->take(), QStringList { "DvrListChanged" });

    // A refresh that fails keeps the copies and fires nothing.
    m_local.listStatus = IfCmdBase::Failed;
    m_local.post(notification<IfDvrListChanged>().get());
    m_main.runPending();
    EXPECT_TRUE(m_controller.hasServer(QStringLiteral("s3")));
    EXPECT_TRUE(m_lists->take().isEmpty());

    // Unbinding keeps the copies until the next refresh.
    m_controller.disconnectSource();
    EXPECT_FALSE(m_controller.isConnected());
    EXPECT_TRUE(m_controller.hasServer(QStringLiteral("s1")));
    EXPECT_EQ(m_controller.sourceId(), QString());
    own->messageNotify()->disconnectAll();
}

TEST_F(DvrControllerTest, ASecondChangeCancelsTheFirstRefresh)
{
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();
    ASSERT_TRUE(m_controller.serverNotifier()->connect(m_servers.get(), nullptr));
    m_local.holdGets = true;
    changed(m_local, QStringLiteral("s1"));
    m_main.runPending();
    const QIfPtr<IfDvrChanged> second = changed(m_local, QStringLiteral("s1"));
    m_main.runPending();
    ASSERT_EQ(m_local.heldGets.size(), 2);
    EXPECT_EQ(m_local.heldGets[0]->state(), IfCmdBase::Cancelled);
    m_local.list[0].name = QStringLiteral("Renamed");
    m_local.answer(m_local.heldGets[1].get());
    m_main.runPending();
    EXPECT_EQ(m_servers->take(), QStringList { "s1" });
    ASSERT_EQ(m_servers->senders.size(), 1);
    // The newer notification is the one handed out.
    EXPECT_EQ(m_servers->senders[0].get(), second.get());
    EXPECT_EQ(m_controller.server(QStringLiteral("s1")).name, QStringLiteral("Renamed"));
    EXPECT_EQ(m_controller.alarm(77).message, QStringLiteral("alarm of s1"));
}

TEST_F(DvrControllerTest, TreeAddsTopItemsAndChannelsInTheirOrder)
{
    enable(QStringLiteral("kols"), QStringLiteral("<device name='Local recorder' icon='kols'/>"));
    enable(QStringLiteral("hux"), QStringLiteral("<device name='Workstation' icon='hux'/>"));
    enable(QStringLiteral("centralServer"), QStringLiteral("<device name='VUR' icon='central'/>"));
    const QString s1Schema = QStringLiteral("<device name='S1' icon='kols'><children>"
                                            "<device id='cam1' name='Camera 1' icon='camera'/>"
                                            "<device id='cam2' name='Camera 2' icon='camera'/></children></device>");
    m_local.list = { entry(QStringLiteral("s1"), 1, s1Schema), entry(QStringLiteral("s2"), 1, QStringLiteral("<broken")) };
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();

    // The top items are filled by the device manager with the devices' own names and icons.
    EXPECT_EQ(outline(m_controller.tree(15)).join('|').toStdString(),
        "0 group.root DVRs |1 kols Local recorder kols.kols|1 hux Workstation hux.hux|"
        "1 centralServer VUR central.centralServer|1 group.g G |2 s1 S1 |"
        "3 subdevice.cam1.s1 Camera 1 camera.subdevice.cam1.s1|3 subdevice.cam2.s1 Camera 2 camera.subdevice.cam2.s1|"
        "1 s2 S2 ");
    // Without channels the top items keep their own texts.
    EXPECT_EQ(outline(m_controller.tree(7)).mid(0, 4).join('|').toStdString(),
        "0 group.root DVRs |1 kols Local recorder kols|1 hux Hux hux|1 centralServer Hux VUR central");
    // Flags 1 with "kols" available: only the local recorder's item is added.
    EXPECT_TRUE(m_controller.tree(1).contains(QStringLiteral("object=\"kols\"")));
    EXPECT_FALSE(m_controller.tree(1).contains(QStringLiteral("centralServer")));

    // The schema of a device first, then of a server entry, then of a server's channel.
    EXPECT_TRUE(m_controller.schema(QStringLiteral("kols")).contains(QStringLiteral("Local recorder")));
    EXPECT_EQ(m_controller.schema(QStringLiteral("s1")), s1Schema);
    EXPECT_TRUE(m_controller.schema(QStringLiteral("subdevice.cam2.s1")).contains(QStringLiteral("Camera 2")));
    EXPECT_EQ(m_controller.schema(QStringLiteral("subdevice.cam9.s1")), QString());
    EXPECT_EQ(m_controller.schema(QStringLiteral("nothing")), QString());
}

TEST_F(DvrControllerTest, TreeTextsOutsideTheBoundsGiveNothing)
{
    struct Case
    {
        const char* name;
        QString tree;
    };
    const Case cases[] = {
        { "not well-formed", QStringLiteral("<item") },
        { "document type", QStringLiteral("<!DOCTYPE item [<!ENTITY a 'x'>]><item text='&a;'/>") },
        { "65 levels", QStringLiteral("<item>").repeated(65) + QStringLiteral("</item>").repeated(65) },
    };
    ASSERT_TRUE(m_local.publish(&m_objects));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_local.tree = c.tree;
        m_controller.connectToLocal();
        m_main.runPending();
        EXPECT_EQ(m_controller.tree(15), QString());
        EXPECT_EQ(m_controller.tree(8), QString());
    }
    m_local.tree = QStringLiteral("<item>").repeated(64) + QStringLiteral("</item>").repeated(64);
    m_controller.connectToLocal();
    m_main.runPending();
    EXPECT_FALSE(m_controller.tree(8).isEmpty());
}

TEST_F(DvrControllerTest, ConnectionInfoByTypeKindAndRelay)
{
    QDvrInfo active = entry(QStringLiteral("a1"), 0);
    QDvrInfo passive = entry(QStringLiteral("p1"), 1);
    QDvrInfo central = entry(QStringLiteral("c1"), 2);
    central.port = 4321;
    m_central.list = { active, passive, central };
    ASSERT_TRUE(m_central.publish(&m_objects));
    struct Case
    {
        const char* name;
        QString login, password, relayHost;
        QString dvrId;
        int kind;
        QString address;
        int port;
        QString account;
    };
    const Case cases[] = {
        { "active, own account", "op", "pw", "", "a1", 1, "10.0.0.1", 9000, "op" },
        { "active, media", "op", "pw", "", "a1", 2, "10.0.0.1", 9001, "op" },
        { "active, second media", "op", "pw", "", "a1", 3, "10.0.0.1", 9001, "op" },
        { "active, backup", "op", "pw", "", "a1", 4, "10.0.0.1", 9100, "op" },
        { "active, other kind", "op", "pw", "", "a1", 7, "10.0.0.1", 0, "op" },
        { "active without a password", "op", "", "", "a1", 1, "10.0.0.1", 9000, "admin-a1" },
        { "passive keeps its account", "op", "pw", "", "p1", 1, "10.0.0.1", 9000, "admin-p1" },
        { "central entry ignores the kind", "op", "pw", "", "c1", 3, "10.0.0.1", 4321, "admin-c1" },
        { "relayed", "op", "pw", "relay.host", "p1", 2, "@relay.host@p1@2", 5001, "op" },
        { "relayed, central entry", "op", "pw", "relay.host", "c1", 1, "10.0.0.1", 4321, "admin-c1" },
        { "unknown", "op", "pw", "", "zz", 1, "", 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_controller.connectToSource(QStringLiteral("centralServer"), c.login, c.password, c.relayHost, 5001);
        m_main.runPending();
        EXPECT_FALSE(m_controller.isLocalSource());
        const QKolsServerAddress info = m_controller.connectionInfo(c.dvrId, c.kind);
        EXPECT_EQ(info.address, c.address);
        EXPECT_EQ(info.port, c.port);
        EXPECT_EQ(info.login, c.account);
    }
    m_controller.disconnectSource();
    EXPECT_TRUE(m_controller.isLocalSource());
    // Unbound: the account and relay are gone, the copies stay.
    EXPECT_EQ(m_controller.connectionInfo(QStringLiteral("a1"), 1).login, QStringLiteral("admin-a1"));
    // No password reaches the log.
    EXPECT_FALSE(m_log.contains(QStringLiteral("apw-")));
}

TEST_F(DvrControllerTest, PublishedObjectChecksPeersTowardTheCentralServer)
{
    m_central.tree = kTree;
    m_central.list = { entry(QStringLiteral("s1"), 1) };
    ASSERT_TRUE(m_central.publish(&m_objects));
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToSource(QStringLiteral("centralServer"), "op", "pw", "", 0);
    m_main.runPending();
    // A user who may reach the server here still has no say on the central server's list.
    const QIfPtr<FakeGroupUser> reacher(new FakeGroupUser(QStringLiteral("reacher")));
    reacher->allowAccess(QStringLiteral("s1"));
    struct Case
    {
        const char* name;
        std::function<QIfPtr<IfCmdBase>(IfUnknownObject*)> make;
        FakeGroupUser* user;
        int status;
    };
    const auto add = [this](IfUnknownObject* u) { return QIfPtr<IfCmdBase>(make<IfDvrAdd>(u).get()); };
    const auto confirm = [this](IfUnknownObject* u) { return QIfPtr<IfCmdBase>(make<IfDvrConfirmAlarm>(u).get()); };
    const auto get = [this](IfUnknownObject* u) {
        const QIfPtr<IfDvrGet> cmd = make<IfDvrGet>(u);
        cmd->req().dvrId = QStringLiteral("s1");
        return QIfPtr<IfCmdBase>(cmd.get());
    };
    const auto list = [this](IfUnknownObject* u) { return QIfPtr<IfCmdBase>(make<IfDvrGetList>(u).get()); };
    const auto tree = [this](IfUnknownObject* u) { return QIfPtr<IfCmdBase>(make<IfDvrGetTree>(u).get()); };
    const auto configure = [this](IfUnknownObject* u) { return QIfPtr<IfCmdBase>(make<IfCsConfigureDvr>(u).get()); };
    const Case cases[] = {
        { "plain user edits", add, m_plain.get(), IfCmdBase::PermissionDenied },
        { "administrator edits", add, m_admin.get(), IfCmdBase::Success },
        { "in-process edit", add, nullptr, IfCmdBase::Success },
        { "plain user confirms", confirm, m_plain.get(), IfCmdBase::PermissionDenied },
        { "holder of the right confirms", confirm, m_confirmer.get(), IfCmdBase::Success },
        { "plain user reads a server", get, m_plain.get(), IfCmdBase::PermissionDenied },
        { "plain user reads the list", list, m_plain.get(), IfCmdBase::PermissionDenied },
        { "plain user reads the tree", tree, m_plain.get(), IfCmdBase::PermissionDenied },
        { "user of the server reads it", get, reacher.get(), IfCmdBase::PermissionDenied },
        { "holder of the confirm right reads the list", list, m_confirmer.get(), IfCmdBase::PermissionDenied },
        { "administrator reads a server", get, m_admin.get(), IfCmdBase::Success },
        { "administrator reads the list", list, m_admin.get(), IfCmdBase::Success },
        { "administrator reads the tree", tree, m_admin.get(), IfCmdBase::Success },
        { "in-process read", list, nullptr, IfCmdBase::Success },
        { "plain user configures", configure, m_plain.get(), IfCmdBase::PermissionDenied },
        { "administrator configures", configure, m_admin.get(), IfCmdBase::Success },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_central.others.clear();
        const int lists = m_central.listRequests;
        const int trees = m_central.treeRequests;
        const QIfPtr<IfCmdBase> cmd = c.make(c.user);
        EXPECT_EQ(send(cmd.get()), c.status);
        // Refused commands never reach the central server, and a refused read carries no account.
        if (c.status != IfCmdBase::Success) {
            EXPECT_TRUE(m_central.others.isEmpty());
            EXPECT_EQ(m_central.listRequests, lists);
            EXPECT_EQ(m_central.treeRequests, trees);
            if (const QIfPtr<IfDvrGet> read = QIfPtr<IfCmdBase>(cmd).query<IfDvrGet>()) {
                EXPECT_TRUE(read->res().dvr.adminPassword.isEmpty());
            }
        } else if (const QIfPtr<IfDvrGet> read = QIfPtr<IfCmdBase>(cmd).query<IfDvrGet>()) {
            EXPECT_EQ(read->res().dvr.adminPassword, QStringLiteral("apw-s1"));
        }
    }
    // Toward the local list the storage does its own checks: the command goes on as it is.
    m_controller.connectToLocal();
    m_main.runPending();
    EXPECT_EQ(send(make<IfDvrAdd>(m_plain.get()).get()), IfCmdBase::Success);
    EXPECT_EQ(m_local.others, QStringList { "DvrAdd" });
    const int localLists = m_local.listRequests;
    EXPECT_EQ(send(make<IfDvrGetList>(m_plain.get()).get()), IfCmdBase::Success);
    EXPECT_EQ(m_local.listRequests, localLists + 1);
}

TEST_F(DvrControllerTest, ServersToConnectCommandsAndTheirPush)
{
    ASSERT_TRUE(m_kols.publish(&m_objects));
    m_local.list = { entry(QStringLiteral("s1"), 1), entry(QStringLiteral("s2"), 1), entry(QStringLiteral("s3"), 1) };
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();
    // No stored choice: every server, each id with its own address.
    ASSERT_EQ(m_kols.requests().size(), 1);
    QKolsConnectServersRequest pushed = m_kols.requests().last();
    ASSERT_EQ(pushed.ids.size(), 3);
    ASSERT_EQ(pushed.servers.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pushed.servers[k].address, QStringLiteral("10.0.0.") + pushed.ids[k].right(1));
        EXPECT_EQ(pushed.servers[k].login, QStringLiteral("admin-") + pushed.ids[k]);
    }

    const auto get = [&](IfUnknownObject* user) {
        const QIfPtr<IfDvrGetServersToConnect> cmd = make<IfDvrGetServersToConnect>(user);
        send(cmd.get());
        return cmd;
    };
    EXPECT_EQ(get(m_plain.get())->state(), IfCmdBase::PermissionDenied);
    QStringList connected = get(m_admin.get())->res().dvrIds;
    connected.sort();
    EXPECT_EQ(connected, (QStringList { "s1", "s2", "s3" }));

    // A stored choice with a server that is not in the list: it is left out.
    const QIfPtr<IfDvrSetServersToConnect> set = make<IfDvrSetServersToConnect>(m_admin.get());
    set->req().dvrIds = QStringList { "s3", "gone", "s1" };
    EXPECT_EQ(send(set.get()), IfCmdBase::Success);
    pushed = m_kols.requests().last();
    EXPECT_EQ(pushed.ids, (QStringList { "s3", "s1" }));
    EXPECT_EQ(pushed.servers[0].address, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(get(m_admin.get())->res().dvrIds, (QStringList { "s3", "s1" }));
    // The choice is in the connection's settings file.
    QSettings file(m_dir.path() + "/core/local/c1/DvrConnectionManager.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("DvrConnectionManager/serversToConnect").toStringList(), (QStringList { "s3", "gone", "s1" }));

    // An empty choice closes every connection.
    const QIfPtr<IfDvrSetServersToConnect> none = make<IfDvrSetServersToConnect>(m_admin.get());
    EXPECT_EQ(send(none.get()), IfCmdBase::Success);
    EXPECT_TRUE(m_kols.requests().last().ids.isEmpty());
    EXPECT_TRUE(m_kols.requests().last().servers.isEmpty());

    // Without a connection manager (no connection) both commands answer 9.
    m_controller.save();
    EXPECT_EQ(get(m_admin.get())->state(), IfCmdBase::NotSupported);
    EXPECT_EQ(send(make<IfDvrSetServersToConnect>(m_admin.get()).get()), IfCmdBase::NotSupported);
}

TEST_F(DvrControllerTest, AChoiceTheFileCannotTakeIsRefusedWithTheReasonAndNotPushed)
{
    SmallVolume volume(m_dir.path() + "/core/local/c1", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    ASSERT_TRUE(m_kols.publish(&m_objects));
    m_local.list = { entry(QStringLiteral("s1"), 1), entry(QStringLiteral("s2"), 1) };
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();
    const QIfPtr<IfDvrSetServersToConnect> first = make<IfDvrSetServersToConnect>(m_admin.get());
    first->req().dvrIds = QStringList { "s1" };
    ASSERT_EQ(send(first.get()), IfCmdBase::Success);
    const int pushes = m_kols.requests().size();
    ASSERT_TRUE(volume.makeReadOnly());
    const QIfPtr<IfDvrSetServersToConnect> set = make<IfDvrSetServersToConnect>(m_admin.get());
    set->req().dvrIds = QStringList { "s2" };
    EXPECT_EQ(send(set.get()), IfCmdBase::Failed);
    const QString file = volume.path() + "/DvrConnectionManager.ini";
    EXPECT_EQ(set->errorText(),
        "The servers to connect cannot be saved: \"" + file + "\": it is read-only ("
            + QString::fromLocal8Bit(strerror(EROFS)) + ").");
    EXPECT_EQ(m_kols.requests().size(), pushes);
    const QIfPtr<IfDvrGetServersToConnect> get = make<IfDvrGetServersToConnect>(m_admin.get());
    send(get.get());
    EXPECT_EQ(get->res().dvrIds, QStringList { "s1" });
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_EQ(stored.value("DvrConnectionManager/serversToConnect").toStringList(), QStringList { "s1" });
    ASSERT_TRUE(volume.makeWritable());
    m_controller.save();
}

TEST_F(DvrControllerTest, ThePushWaitsForTheConnectionManagerObject)
{
    m_local.list = { entry(QStringLiteral("s1"), 1), entry(QStringLiteral("s2"), 1) };
    ASSERT_TRUE(m_local.publish(&m_objects));
    m_controller.connectToLocal();
    m_main.runPending();
    ASSERT_TRUE(m_controller.connectionManager());
    EXPECT_TRUE(m_controller.connectionManager()->connectedIds().isEmpty());
    // Two refreshes before the object exists: one push once it does.
    m_local.post(notification<IfDvrListChanged>().get());
    m_main.runPending();
    EXPECT_TRUE(m_kols.requests().isEmpty());
    ASSERT_TRUE(m_kols.publish(&m_objects));
    m_main.runPending();
    ASSERT_EQ(m_kols.requests().size(), 1);
    EXPECT_EQ(m_kols.requests()[0].ids.size(), 2);
    EXPECT_EQ(m_controller.connectionManager()->connectedIds().size(), 2);

    // A workstation of "centralServer" connects to nothing until told.
    QDvrConnectionManager central(&m_app, &m_controller, QStringLiteral("centralServer"));
    EXPECT_TRUE(central.serversToConnect().isEmpty());
}
