// The layout catalogue over the real "DvrController" plugin bound to a server list of the local
// device: the list's tree becomes the layout tree, and a new tree from the list rebuilds it.
#include "interfaces/connectionmanagerinterface.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeconnectionmanager.h"
#include "fakehux.h"
#include "fakekolsconnectionmanager.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifpluginmanager.h"
#include "kols/qkolsmessages.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "qdvrcontroller.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "callbacks/qobjectproxyobserver.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include "catalogueconnection.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

// The local device's server list: answers the tree and the list the test set.
class ServerList
{
public:
    explicit ServerList(IfTaskQueue* queue)
        : m_proxy(new QObjectProxyObserver(queue, QStringLiteral("hux")))
    {
        m_proxy->registerHandler(this, &ServerList::getTree);
        m_proxy->registerHandler(this, &ServerList::getList);
        m_proxy->registerHandler(this, &ServerList::other);
    }
    bool publish(IfObjectManager* objects)
    {
        const QString name = QStringLiteral("object.dvrs..hux");
        if (!m_proxy->connectEx(objects, name))
            return false;
        IfObjectProxyService* service = nullptr;
        if (objects->object(name, &service) && service)
            m_service = QIfPtr<IfObjectProxyService>::adopt(service);
        return true;
    }
    bool post(IfMsg* msg) { return m_service && m_service->post(msg); }

    QString tree;
    QList<QDvrInfo> list;

private:
    void getTree(int, IfDvrGetTree* cmd)
    {
        cmd->res().dvrTree = tree;
        cmd->setResult(true);
    }
    void getList(int, IfDvrGetList* cmd)
    {
        cmd->res().dvrList = list;
        cmd->setResult(true);
    }
    void other(int, IfCmdBase* cmd) { cmd->setResult(true); }

    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<IfObjectProxyService> m_service;
};

class OnePlugin : public IfPluginManager
{
public:
    explicit OnePlugin(IfDvrController* controller)
        : m_controller(controller)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPluginManager, IfUnknownInterface>(this, iid, out);
    }
    QStringList names() const override { return { QStringLiteral("DvrController") }; }
    bool object(const QGuid&, void**) override { return false; }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (name != QLatin1String("DvrController") || iid != IfDvrController::IID || !out)
            return false;
        *out = m_controller;
        return true;
    }
    IfPlugin* plugin(const QString&) override { return nullptr; }
    void init(const QString&) override { }
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

private:
    IfDvrController* m_controller;
};

class ControllerHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return options.get(); }
    ConnectionManagerInterface* connection() override { return signalsSource; }
    IfApp* coreApp = nullptr;
    std::unique_ptr<QCmdLine> options;
    ConnectionManagerInterface* signalsSource = nullptr;
};

QDvrInfo server(const QString& id)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = QStringLiteral("Server ") + id;
    info.type = 1;
    info.address = QStringLiteral("127.0.0.1");
    info.port = 9000;
    return info;
}

class CatalogueOverTheController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        coreSettings.setRoot(dir.path());
        registerDvrManagerMessages(&io);
        registerServerManagerClientMessages(&io);
        registerKolsMessages(&io);
        io.init(&app);
        objects.registerObject(
            QStringLiteral("object"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setSettings(&coreSettings);
        app.setIoManager(&io);
        app.setDevices(&devices);
        app.setLog(&log);
        app.setConnectionManager(&connections);
        app.setPlugins(&plugins);
        ASSERT_TRUE(controller.init(&app, QString()));
        controller.start();
        ASSERT_TRUE(connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
        controller.load();
        main.runPending();
        for (const char* id : { "kols.1", "kols.2" }) {
            IfDeviceInfo* raw = nullptr;
            ASSERT_TRUE(devices.device(id, &raw));
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
            device->setMask("video", QBitArray(4, true), 1, -1);
            device->setOnline(true);
        }
        main.advance(10000);

        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        guiSettings = std::make_unique<QSettingsManager>();
        guiSettings->setLog(&appLog);
        guiSettings->init(home.settingsPath());
        guiSettings->connect("site");
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = guiSettings.get();
        hux.signalsSource = &loadSignals;
        hux.options = std::make_unique<QCmdLine>(home.path(), QStringList { QStringLiteral("hux") });
    }
    void TearDown() override
    {
        if (catalogue) {
            emit loadSignals.saveSettings();
            catalogue.reset();
        }
        guiSettings.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
        controller.listNotifier()->disconnectAll();
        controller.save();
        controller.stop();
        controller.exit();
        connections.disconnect();
        main.runPending();
        main.clear();
    }
    QStringList groupChildren(const QString& id)
    {
        QStringList ids;
        const QDomElement root = *catalogue->layoutTree();
        QDomElement group = root.attribute("object") == id ? root : QDomElement();
        for (QDomElement e = root.firstChildElement(); group.isNull() && !e.isNull(); e = e.nextSiblingElement())
            if (e.attribute("object") == id)
                group = e;
        for (QDomElement e = group.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ids << e.attribute("object");
        return ids;
    }

    QFakeClockScheduler main;
    FakeApp app;
    FakeLog log;
    QTemporaryDir dir;
    QCoreSettingsManager coreSettings;
    FakeConnectionManager connections { &coreSettings };
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &main, &objects, nullptr };
    FakeKolsConnectionManager kols { &main, QStringLiteral("hux") };
    ServerList list { &main };
    QDvrController controller { QStringLiteral("hux") };
    OnePlugin plugins { &controller };

    GuiTestHome home;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> guiSettings;
    CatalogueConnection loadSignals;
    ControllerHux hux;
    std::unique_ptr<QDvrGridLayoutManager> catalogue;
};

} // namespace

TEST_F(CatalogueOverTheController, TheListsTreeBecomesTheLayoutTreeAndANewOneRebuildsIt)
{
    list.tree = "<item text='All' object='group.root' group='1'><item text='North' object='group.n' group='1'>"
                "<item text='One' object='kols.1'/></item><item text='Two' object='kols.2'/></item>";
    list.list = { server("kols.1"), server("kols.2") };
    ASSERT_TRUE(list.publish(&objects));
    controller.connectToLocal();
    main.runPending();
    ASSERT_FALSE(controller.tree(1).isEmpty());

    catalogue = std::make_unique<QDvrGridLayoutManager>(&hux);
    catalogue->init(home.path());
    ASSERT_EQ(catalogue->controller(), static_cast<IfDvrController*>(&controller));
    emit loadSignals.loadSettings();
    EXPECT_EQ(catalogue->layoutTree()->attribute("text"), "All");
    EXPECT_EQ(groupChildren("group.root"), QStringList({ "layoutGroup.group.n", "layoutGroup.kols.2" }));
    EXPECT_EQ(groupChildren("layoutGroup.group.n"),
        QStringList({ "layout.grid2x2c4.group.n.allCameras", "layoutGroup.kols.1" }));
    EXPECT_EQ(groupChildren("layoutGroup.kols.2"), QStringList({ "layout.grid2x2c4.l1.kols.2" }));

    // The list announces a change: the controller fetches tree and list again, and its list
    // notification rebuilds the layout tree (direct callbacks here: the root has no GUI scheduler).
    list.tree = "<item text='All' object='group.root' group='1'><item text='North' object='group.n' group='1'>"
                "<item text='One' object='kols.1'/><item text='Two' object='kols.2'/></item></item>";
    IfDvrListChanged* raw = nullptr;
    ASSERT_TRUE(io.create(&raw));
    const QIfPtr<IfDvrListChanged> changed = QIfPtr<IfDvrListChanged>::adopt(raw);
    ASSERT_TRUE(list.post(changed.get()));
    main.runPending();
    EXPECT_EQ(groupChildren("group.root"), QStringList({ "layoutGroup.group.n" }));
    EXPECT_EQ(groupChildren("layoutGroup.group.n"),
        QStringList({ "layout.grid3x3c9.group.n.allCameras", "layoutGroup.kols.1", "layoutGroup.kols.2" }));
}

