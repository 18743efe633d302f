// The group dialog over the real "DvrController" plugin bound to a server list of the local device
// (a group with an active and a passive server, schemas with video,
// audio and input channels): the tree the dialog shows is the controller's, the modes each server
// offers follow the server type the controller holds, and the custom pages come from the schema
// the controller hands out.

#include "qsetusergroupdialog.h"

#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "fakeconnectionmanager.h"
#include "fakekolsconnectionmanager.h"
#include "fakelog.h"
#include "userstestkit.h"

#include "app/qcoresettingsmanager.h"
#include "callbacks/qobjectproxyobserver.h"
#include "devices/qdevicemanager.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "kols/qkolsmessages.h"
#include "qdvrcontroller.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <memory>

namespace {

const char* const Schema = R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="101" archMask="101">
    <item number="0" name="Gate"/><item number="2" name="Yard"/></type>
  <type id="audio" name="Audio" liveMask="1" archMask="1"><item number="0" name="Mic"/></type>
  <type id="input" name="Inputs" liveMask="11"><item number="0" name="Door"/><item number="1" name="Window"/></type>
</types></device>)";

const char* const Tree = "<item text='All' object='group.root' group='1'>"
                         "<item text='Depot' object='group.depot' group='1'>"
                         "<item text='Active' object='kols.1'/><item text='Passive' object='kols.2'/></item></item>";

// The local device's server list: the tree and the list the test set.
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
    bool publish(IfObjectManager* objects) { return m_proxy->connectEx(objects, QStringLiteral("object.dvrs..hux")); }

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
};

QDvrInfo server(const QString& id, int type)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = id == "kols.1" ? QStringLiteral("Active") : QStringLiteral("Passive");
    info.type = type;
    info.address = QStringLiteral("127.0.0.1");
    info.port = 9000;
    info.schema = QString::fromLatin1(Schema);
    return info;
}

class GroupDialogOverTheController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        coreSettings.setRoot(dir.path());
        registerDvrManagerMessages(&engine.messages);
        registerServerManagerClientMessages(&engine.messages);
        registerKolsMessages(&engine.messages);
        engine.app.setName(QStringLiteral("hux"));
        engine.app.setMainThread(&main);
        engine.app.setSettings(&coreSettings);
        engine.app.setDevices(&devices);
        engine.app.setLog(&log);
        engine.app.setConnectionManager(&connections);
        engine.app.setPlugins(&plugins);
        engine.users.setDefaultRights({ "video", "audio" }, { "Live video", "Live sound" });
        ASSERT_TRUE(engine.bind());
        ASSERT_TRUE(controller.init(&engine.app, QString()));
        controller.start();
        ASSERT_TRUE(connections.connect(QStringLiteral("c1"), QStringLiteral("op"), QString()));
        controller.load();
        main.runPending();
        list.tree = Tree;
        list.list = { server("kols.1", 0), server("kols.2", 1) };
        ASSERT_TRUE(list.publish(&engine.registry));
        controller.connectToLocal();
        main.runPending();
        ASSERT_FALSE(controller.tree(1).isEmpty());
        ASSERT_TRUE(engine.registry.object(UsersObject, &proxy));
    }
    void TearDown() override
    {
        if (proxy)
            proxy->release();
        controller.stop();
        controller.exit();
        connections.disconnect();
        main.runPending();
        main.clear();
    }
    std::unique_ptr<QSetUserGroupDialog> open()
    {
        return std::make_unique<QSetUserGroupDialog>(
            &engine.hux, proxy, 1, QSet<QString>(), QStringLiteral("kols.1"), false, nullptr);
    }
    template <class W> W* child(QWidget* dialog, const char* name) { return dialog->findChild<W*>(QLatin1String(name)); }
    void choose(QSetUserGroupDialog* d, const QString& id, bool on)
    {
        auto* tree = child<QXmlTreeWidget>(d, "deviceWidget");
        ASSERT_NE(tree->findItem(id), nullptr) << id.toStdString();
        tree->setCurrentItem(tree->findItem(id));
        tree->findItem(id)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    QStringList pageTitles(QSetUserGroupDialog* d)
    {
        auto* types = child<QToolBox>(d, "typesWidget");
        QStringList titles;
        for (int i = 0; i < types->count(); ++i)
            titles << types->itemText(i);
        return titles;
    }

    UsersEngine engine;
    QFakeClockScheduler main;
    FakeLog log;
    QTemporaryDir dir;
    QCoreSettingsManager coreSettings;
    FakeConnectionManager connections { &coreSettings };
    QDeviceManager devices { &main, &engine.registry, nullptr };
    FakeKolsConnectionManager kols { &main, QStringLiteral("hux") };
    ServerList list { &main };
    QDvrController controller { QStringLiteral("hux") };
    DvrControllerPlugins plugins { &controller };
    IfObjectProxy* proxy = nullptr;
};

} // namespace

TEST_F(GroupDialogOverTheController, TheTreeIsTheControllersOwn)
{
    auto d = open();
    auto* tree = child<QXmlTreeWidget>(d.get(), "deviceWidget");
    QStringList objects;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        objects << static_cast<QXmlTreeWidgetItem*>(*it)->object();
    // A local source has no central-server entry, although the dialog asks for it.
    EXPECT_EQ(objects, (QStringList { "group.root", "group.depot", "kols.1", "kols.2" }));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Devices");
    // Nothing is checked in a new group: no device is stored.
    EXPECT_TRUE(d->fillGroup().devices.isEmpty());
}

TEST_F(GroupDialogOverTheController, TheModesFollowTheServerTypeTheControllerHolds)
{
    struct Case
    {
        const char* device;
        bool defaultShown;
        const char* defaultText;
        bool customShown;
    };
    const Case cases[] = {
        { "kols.1", true, "Default", true }, // active: type 0
        { "kols.2", true, "User", false }, // passive: type 1
    };
    auto d = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        choose(d.get(), c.device, true);
        EXPECT_EQ(d->currentDevice(), c.device);
        EXPECT_FALSE(child<QRadioButton>(d.get(), "adminRadioButton")->isHidden());
        EXPECT_EQ(!child<QRadioButton>(d.get(), "defaultRadioButton")->isHidden(), c.defaultShown);
        EXPECT_EQ(child<QRadioButton>(d.get(), "defaultRadioButton")->text(), c.defaultText);
        EXPECT_EQ(!child<QRadioButton>(d.get(), "customRadioButton")->isHidden(), c.customShown);
    }
    // The passive server's "User" is stored as Default: no mask, default rights on.
    const QUserGroupData group = d->fillGroup();
    for (const QUserDeviceData& device : group.devices)
        if (device.device == "kols.2") {
            EXPECT_FALSE(device.admin);
            EXPECT_TRUE(device.defaultRights);
            EXPECT_TRUE(device.types.isEmpty());
        }
}

TEST_F(GroupDialogOverTheController, CustomPagesComeFromTheSchemaTheControllerHandsOut)
{
    auto d = open();
    choose(d.get(), "kols.1", true);
    child<QRadioButton>(d.get(), "customRadioButton")->setChecked(true);
    EXPECT_EQ(pageTitles(d.get()),
        (QStringList { "Live audio", "Archive audio", "Inputs", "Live video", "Archive video" }));
    auto* types = child<QToolBox>(d.get(), "typesWidget");
    auto* video = qobject_cast<QListWidget*>(types->widget(pageTitles(d.get()).indexOf("Live video")));
    auto* inputs = qobject_cast<QListWidget*>(types->widget(pageTitles(d.get()).indexOf("Inputs")));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(inputs, nullptr);
    ASSERT_EQ(video->count(), 2);
    EXPECT_EQ(video->item(0)->text(), "1. Gate");
    EXPECT_EQ(video->item(1)->text(), "3. Yard");
    ASSERT_EQ(inputs->count(), 2);
    EXPECT_EQ(inputs->item(1)->text(), "2. Window");
    video->item(1)->setCheckState(Qt::Checked);
    inputs->item(0)->setCheckState(Qt::Checked);

    // Leaving the server for the passive one stores its masks; coming back shows them again.
    choose(d.get(), "kols.2", true);
    EXPECT_TRUE(pageTitles(d.get()).contains("Live video")) << "the passive server's own schema";
    choose(d.get(), "kols.1", true);
    const QUserGroupData group = d->fillGroup();
    QMap<QString, QList<bool>> masks;
    for (const QUserDeviceData& device : group.devices)
        if (device.device == "kols.1") {
            EXPECT_FALSE(device.admin);
            EXPECT_FALSE(device.defaultRights);
            for (const QUserTypeRights& rights : device.types)
                masks.insert(rights.type, rights.mask);
        }
    EXPECT_EQ(masks.value("video"), (QList<bool> { false, false, true }));
    EXPECT_EQ(masks.value("input"), (QList<bool> { true, false }));
    EXPECT_EQ(masks.value("video.arch"), (QList<bool> { false, false, false }));
}
