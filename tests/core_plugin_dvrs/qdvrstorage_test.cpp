#include "qdvrmanager.h"
#include "qdvrstoragesettings.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeconnectionmanager.h"
#include "fakegroupuser.h"
#include "fakelog.h"
#include "interfaces/ifdeviceinfo.h"
#include "ifnetworkcmddispatcher.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

#include <csignal>
#include <sys/resource.h>

namespace {

class Subscriber : public QRefCounted<IfCallback>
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
        IfMsg* msg = nullptr;
        if (sender && sender->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&msg)) && msg)
            messages << QIfPtr<IfMsg>::adopt(msg);
        return true;
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto& m : messages) {
            QString name = m->name();
            IfDvrChanged* changed = nullptr;
            if (m->queryInterface(IfDvrChanged::IID, reinterpret_cast<void**>(&changed)) && changed) {
                name += ":" + changed->data().dvrId;
                changed->release();
            }
            out << name;
        }
        return out;
    }
    QList<QIfPtr<IfMsg>> messages;
};

// Records what CsConfigureDvr hands on and completes it as the test says.
class RecordingDispatcher : public IfNetworkCmdDispatcher
{
public:
    void post(const QString& objectName, IfMsgBase* msg, const QString& address, int port, const QString& user,
        const QString& password, int timeoutMsec, int loginMode, int reserved) override
    {
        this->objectName = objectName;
        this->address = address;
        this->port = port;
        this->user = user;
        this->password = password;
        this->timeoutMsec = timeoutMsec;
        this->loginMode = loginMode;
        this->reserved = reserved;
        msg->addRef();
        held = QIfPtr<IfMsgBase>::adopt(msg);
    }
    QString objectName, address, user, password;
    int port = 0, timeoutMsec = 0, loginMode = -1, reserved = -1;
    QIfPtr<IfMsgBase> held;
};

// While it lives, no file of this process may grow past the given size (writes fail with EFBIG
// instead of raising SIGXFSZ). A write across the size is cut short, not refused, and QSettings
// takes a short write for success: tests refuse every byte.
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = m_previous;
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit m_previous {};
    void (*m_handler)(int) = nullptr;
};

QDvrInfo server(const QString& id, qint32 type = 1)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = "Server " + id;
    info.type = type;
    info.address = "10.0.0." + id.right(1);
    info.port = 7000;
    info.adminLogin = "admin-" + id;
    info.adminPassword = "apw-" + id;
    info.userLogin = "user-" + id;
    info.userPassword = "upw-" + id;
    info.schema = "<device/>";
    return info;
}

class DvrStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_io.init(&m_app);
        registerDvrEventsMessages(&m_io);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_app.setConnectionManager(&m_connections);
        m_app.setCmdDispatcher(&m_dispatcher);
        m_admin->setAdmin("hux");
        m_confirmer->grant("hux", "DvrConfirmAlarm");
        m_manager.reset(new QDvrManager("hux", true));
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        connectTo("conn1");
    }
    void TearDown() override
    {
        if (m_subscribed)
            m_subscribed->messageNotify()->disconnectAll();
        m_connections.disconnect();
        m_manager->exit();
        m_manager.reset();
        m_main.runPending();
        m_main.clear();
    }
    void connectTo(const QString& id)
    {
        ASSERT_TRUE(m_connections.connect(id, "op", ""));
        m_main.runPending();
        if (m_subscribed)
            m_subscribed->messageNotify()->disconnectAll();
        m_subscribed = object();
        ASSERT_TRUE(m_subscribed->messageNotify()->connect(m_subscriber.get(), nullptr));
        m_subscriber->messages.clear();
    }
    QIfPtr<IfObjectProxy> object()
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object("object.dvrs..hux", &raw));
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    template <class I> QIfPtr<I> make(IfUnknownObject* user = nullptr)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        auto cmd = QIfPtr<I>::adopt(raw);
        if (user)
            cmd->setUser(user);
        return cmd;
    }
    int send(IfCmdBase* cmd)
    {
        object()->send(cmd);
        m_main.runPending();
        m_lastError = cmd->errorText();
        return cmd->state();
    }
    int addGroup(const QString& id, const QString& parent, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfDvrAddGroup>(user);
        cmd->req() = { id, parent, "Group " + id };
        return send(cmd.get());
    }
    int addServer(const QString& group, const QDvrInfo& info, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfDvrAdd>(user);
        cmd->req().groupId = group;
        cmd->req().dvr = info;
        return send(cmd.get());
    }
    QStringList notes()
    {
        const QStringList out = m_subscriber->names();
        m_subscriber->messages.clear();
        return out;
    }
    QString file(const QString& connection) const
    {
        return m_dir.path() + "/core/local/" + connection + "/DvrStorage.ini";
    }

    QString m_lastError; // of the last command sent
    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    FakeConnectionManager m_connections { &m_settings };
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    RecordingDispatcher m_dispatcher;
    QIfPtr<FakeGroupUser> m_admin { new FakeGroupUser("admin") };
    QIfPtr<FakeGroupUser> m_plain { new FakeGroupUser("plain") };
    QIfPtr<FakeGroupUser> m_confirmer { new FakeGroupUser("confirmer") };
    QIfPtr<Subscriber> m_subscriber { new Subscriber };
    QIfPtr<IfObjectProxy> m_subscribed;
    std::unique_ptr<QDvrManager> m_manager;
};

} // namespace

TEST_F(DvrStorageTest, ManagerPublishesTheObjectAndTheRight)
{
    IfDeviceInfo* device = nullptr;
    ASSERT_TRUE(m_devices.device("hux", &device));
    auto held = QIfPtr<IfDeviceInfo>::adopt(device);
    EXPECT_TRUE(held->hasConfigObject("object.dvrs"));
    EXPECT_TRUE(held->rights().contains("DvrConfirmAlarm"));
    EXPECT_EQ(held->right("DvrConfirmAlarm"), "Confirm Alarm");
    IfMsgBase* created = nullptr;
    ASSERT_TRUE(m_io.create("CsConfigureDvr", &created));
    QIfPtr<IfMsgBase>::adopt(created);
    EXPECT_EQ(m_manager->name(), "DvrManager");
    EXPECT_FALSE(QDvrManager("hux", true).init(nullptr, QString()));
    // The database choice without a "Database" plugin: init succeeds, nothing serves.
    QDvrManager database("hux", false);
    EXPECT_TRUE(database.init(&m_app, QString()));
    EXPECT_EQ(database.settingsStorage(), nullptr);
}

TEST_F(DvrStorageTest, ChangesNeedAnAdministratorAndPostAfterSaving)
{
    EXPECT_EQ(addServer("group.root", server("s1"), m_plain.get()), IfCmdBase::PermissionDenied);
    EXPECT_EQ(addGroup("g1", "group.root", m_plain.get()), IfCmdBase::PermissionDenied);
    EXPECT_TRUE(notes().isEmpty());
    EXPECT_EQ(addGroup("g1", "group.root", m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(notes(), QStringList { "DvrListChanged" });
    EXPECT_EQ(addServer("g1", server("s1")), IfCmdBase::Success); // inside the engine: no user
    EXPECT_EQ(notes(), QStringList { "DvrListChanged" });

    struct Case
    {
        const char* what;
        std::function<int()> run;
        int status;
    };
    const Case refused[] = {
        { "into a server", [&] { return addServer("s1", server("s2")); }, IfCmdBase::Failed },
        { "unknown group", [&] { return addServer("none", server("s2")); }, IfCmdBase::Failed },
        { "duplicate server id", [&] { return addServer("group.root", server("s1")); }, IfCmdBase::Failed },
        { "duplicate group id", [&] { return addGroup("g1", "group.root"); }, IfCmdBase::Failed },
        { "group id of a server", [&] { return addGroup("s1", "group.root"); }, IfCmdBase::Failed },
        { "non-empty group", [&] {
              auto c = make<IfDvrDelGroup>();
              c->req().groupId = "g1";
              return send(c.get());
          }, IfCmdBase::Failed },
        { "the root", [&] {
              auto c = make<IfDvrDelGroup>();
              c->req().groupId = "group.root";
              return send(c.get());
          }, IfCmdBase::Failed },
        { "move of an unknown item", [&] {
              auto c = make<IfDvrMove>();
              c->req() = { "none", "g1" };
              return send(c.get());
          }, IfCmdBase::InvalidArgument },
        { "move into itself", [&] {
              auto c = make<IfDvrMove>();
              c->req() = { "g1", "s1" };
              return send(c.get());
          }, IfCmdBase::Success },
        { "move to where it is", [&] {
              auto c = make<IfDvrMove>();
              c->req() = { "s1", "g1" };
              return send(c.get());
          }, IfCmdBase::Success },
    };
    auto list = [&] {
        auto c = make<IfDvrGetList>();
        send(c.get());
        return c->res().dvrList.size();
    };
    auto tree = [&] {
        auto c = make<IfDvrGetTree>();
        send(c.get());
        return c->res().dvrTree;
    };
    const QString before = tree();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.status);
        EXPECT_TRUE(notes().isEmpty());
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(list(), 1);
    }

    // A change of an entry saves the tree, then tells the entry.
    auto set = make<IfDvrSet>(m_admin.get());
    set->req().data.dvrId = "s1";
    set->req().data.name = "renamed";
    EXPECT_EQ(send(set.get()), IfCmdBase::Success);
    EXPECT_EQ(notes(), (QStringList { "DvrListChanged", "DvrChanged:s1" }));
    EXPECT_TRUE(tree().contains("text=\"renamed\""));
    auto get = make<IfDvrGet>();
    get->req().dvrId = "s1";
    send(get.get());
    EXPECT_EQ(get->res().dvr.adminLogin, "admin-s1"); // empty fields in the change keep the stored ones
    EXPECT_EQ(get->res().dvr.name, "renamed");

    auto del = make<IfDvrDel>(m_admin.get());
    del->req().dvrId = "s1";
    EXPECT_EQ(send(del.get()), IfCmdBase::Success);
    EXPECT_EQ(notes(), QStringList { "DvrListChanged" });
    EXPECT_EQ(list(), 0);
}

// A name a peer gives a server or a group ends in the tree, written whole at every edit and stored:
// one longer than 256 characters (a million "&" or "<") is refused where the command is read and
// the tree stays as it was; a dense name at the bound is taken and reads back as sent.
TEST_F(DvrStorageTest, NamesLongerThanTheirBoundAreRefused)
{
    ASSERT_EQ(addGroup("g1", "group.root"), IfCmdBase::Success);
    ASSERT_EQ(addServer("g1", server("s1")), IfCmdBase::Success);
    notes();
    auto tree = [&] {
        auto c = make<IfDvrGetTree>();
        send(c.get());
        return c->res().dvrTree;
    };
    const auto addGroupNamed = [&](const QString& name) {
        auto c = make<IfDvrAddGroup>();
        c->req() = { "g2", "group.root", name };
        return send(c.get());
    };
    const auto renameGroup = [&](const QString& name) {
        auto c = make<IfDvrSetGroupName>();
        c->req().groupId = "g1";
        c->req().name = name;
        return send(c.get());
    };
    const auto addServerNamed = [&](const QString& name) {
        QDvrInfo info = server("s2");
        info.name = name;
        return addServer("group.root", info);
    };
    const auto renameServer = [&](const QString& name) {
        auto c = make<IfDvrSet>();
        c->req().data.dvrId = "s1";
        c->req().data.name = name;
        return send(c.get());
    };
    const std::function<int(const QString&)> commands[]
        = { addGroupNamed, renameGroup, addServerNamed, renameServer };
    const QString before = tree();
    for (const QString& name : { QString(1000000, '&'), QString(1000000, '<'), QString(257, 'x') }) {
        for (const auto& command : commands) {
            EXPECT_EQ(command(name), IfCmdBase::InvalidArgument);
            EXPECT_TRUE(notes().isEmpty());
            EXPECT_EQ(tree(), before);
        }
    }
    const QString dense(256, '&');
    for (const auto& command : commands)
        EXPECT_EQ(command(dense), IfCmdBase::Success);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(tree()));
    int named = 0;
    const QDomNodeList items = document.elementsByTagName("item");
    for (int i = 0; i < items.size(); ++i)
        named += items.at(i).toElement().attribute("text") == dense ? 1 : 0;
    EXPECT_EQ(named, 4) << tree().left(300).toStdString();
}

// One port rule with its reason: a recorder's second socket is on the next port, so its port goes
// to 65534; nothing outside is stored (110586 would connect to 45050).
TEST_F(DvrStorageTest, PortsOutsideTheRuleAreRefusedWithTheReason)
{
    ASSERT_EQ(addGroup("g1", "group.root"), IfCmdBase::Success);
    const struct
    {
        int port;
        int backupPort;
        const char* reason; // empty: stored
    } cases[] = {
        { 110586, 4000, "The port 110586 is not a number from 1 to 65534." },
        { 70000, 4000, "The port 70000 is not a number from 1 to 65534." },
        { 0, 4000, "The port 0 is not a number from 1 to 65534." },
        { -5, 4000, "The port -5 is not a number from 1 to 65534." },
        { 65535, 4000, "The port 65535 is not a number from 1 to 65534." },
        { 2147483647, 4000, "The port 2147483647 is not a number from 1 to 65534." },
        { 9000, 65536, "The backup port 65536 is not a number from 1 to 65535." },
        { 9000, 2147483647, "The backup port 2147483647 is not a number from 1 to 65535." },
        { 9000, -1, "The backup port -1 is not a number from 1 to 65535." },
        { 65534, 65535, "" },
        { 1, 0, "" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        QDvrInfo info = server(QStringLiteral("s%1").arg(++n));
        info.port = c.port;
        info.backupPort = c.backupPort;
        auto cmd = make<IfDvrAdd>();
        cmd->req().groupId = "g1";
        cmd->req().dvr = info;
        const int status = send(cmd.get());
        EXPECT_EQ(cmd->errorText(), QLatin1String(c.reason));
        EXPECT_EQ(status == IfCmdBase::Success, !*c.reason);
    }
    // A change is held to the same rule.
    auto set = make<IfDvrSet>();
    set->req().data.dvrId = QStringLiteral("s10");
    set->req().data.name = QStringLiteral("Server s10");
    set->req().data.port = 110586;
    set->req().data.backupPort = 4000;
    send(set.get());
    EXPECT_EQ(set->errorText(), QStringLiteral("The port 110586 is not a number from 1 to 65534."));
}

TEST_F(DvrStorageTest, ConfirmAlarmNeedsItsRight)
{
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    notes();
    auto denied = make<IfDvrConfirmAlarm>(m_plain.get());
    denied->req().dvrId = "s1";
    EXPECT_EQ(send(denied.get()), IfCmdBase::PermissionDenied);
    auto allowed = make<IfDvrConfirmAlarm>(m_confirmer.get());
    allowed->req().dvrId = "s1";
    EXPECT_EQ(send(allowed.get()), IfCmdBase::Success);
    EXPECT_EQ(notes(), QStringList { "DvrChanged:s1" });
    auto unknown = make<IfDvrConfirmAlarm>(m_confirmer.get());
    unknown->req().dvrId = "none";
    EXPECT_EQ(send(unknown.get()), IfCmdBase::Failed);
    EXPECT_TRUE(notes().isEmpty());
}

TEST_F(DvrStorageTest, ReadersSeeWhatTheyMayReach)
{
    ASSERT_EQ(addGroup("g1", "group.root"), IfCmdBase::Success);
    ASSERT_EQ(addServer("g1", server("s1")), IfCmdBase::Success);
    ASSERT_EQ(addServer("g1", server("s2")), IfCmdBase::Success);
    ASSERT_EQ(addServer("group.root", server("s3")), IfCmdBase::Success);
    m_plain->allowAccess("s2");
    m_plain->setAdmin("s2");

    auto list = make<IfDvrGetList>(m_plain.get());
    EXPECT_EQ(send(list.get()), IfCmdBase::Success);
    ASSERT_EQ(list->res().dvrList.size(), 1);
    EXPECT_EQ(list->res().dvrList[0].dvrId, "s2");
    EXPECT_EQ(list->res().dvrList[0].adminLogin, "admin-s2"); // administers that server
    auto all = make<IfDvrGetList>(m_admin.get());
    send(all.get());
    EXPECT_EQ(all->res().dvrList.size(), 3);
    for (const QDvrInfo& info : all->res().dvrList)
        EXPECT_EQ(info.adminLogin, info.userLogin) << info.dvrId.toStdString(); // passive, not its admin

    auto tree = make<IfDvrGetTree>(m_plain.get());
    send(tree.get());
    EXPECT_TRUE(tree->res().dvrTree.contains("object=\"s2\""));
    EXPECT_FALSE(tree->res().dvrTree.contains("object=\"s1\""));
    EXPECT_FALSE(tree->res().dvrTree.contains("object=\"s3\""));

    // A server out of reach shows nothing of itself.
    auto hidden = make<IfDvrGet>(m_plain.get());
    hidden->req().dvrId = "s1";
    EXPECT_EQ(send(hidden.get()), IfCmdBase::PermissionDenied);
    EXPECT_TRUE(hidden->res().dvr.address.isEmpty());
    EXPECT_TRUE(hidden->res().dvr.adminPassword.isEmpty());
    m_plain->allowAccess("s3");
    auto passive = make<IfDvrGet>(m_plain.get());
    passive->req().dvrId = "s3";
    EXPECT_EQ(send(passive.get()), IfCmdBase::Success);
    EXPECT_EQ(passive->res().dvr.adminLogin, "user-s3");
    EXPECT_EQ(passive->res().dvr.adminPassword, "upw-s3");
}

TEST_F(DvrStorageTest, SettingsFormFollowsTheConnection)
{
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    EXPECT_EQ(QFile::permissions(file("conn1")) & 0x0077, QFileDevice::Permissions());
    {
        // Stored type 0: served as passive, stored as it was until the next save.
        QSettings ini(file("conn1"), QSettings::IniFormat);
        ini.beginGroup("DvrStorage");
        QDvrInfo active = server("s9", 0);
        QVariantList list = ini.value("dvrList").toList();
        list.append(dvrInfoToBytes(active));
        ini.setValue("dvrList", list);
    }
    m_connections.disconnect();
    auto after = make<IfDvrGetList>();
    EXPECT_NE(send(after.get()), IfCmdBase::Success); // nobody serves while disconnected

    connectTo("conn1");
    QAssertCapture capture;
    auto get = make<IfDvrGet>();
    get->req().dvrId = "s9";
    ASSERT_EQ(send(get.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().dvr.type, 1);
    auto typesStored = [&] {
        QSettings ini(file("conn1"), QSettings::IniFormat);
        QList<int> out;
        for (const QVariant& v : ini.value("DvrStorage/dvrList").toList())
            out << dvrInfoFromBytes(v.toByteArray()).type;
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(typesStored(), (QList<int> { 0, 1 }));
    ASSERT_EQ(addServer("group.root", server("s2")), IfCmdBase::Success);
    EXPECT_EQ(typesStored(), (QList<int> { 1, 1, 1 }));
    auto unknown = make<IfDvrGet>();
    unknown->req().dvrId = "none";
    send(unknown.get());
    EXPECT_EQ(unknown->res().dvr.type, 1);

    // Another connection, another list.
    m_connections.disconnect();
    connectTo("conn2");
    auto other = make<IfDvrGetList>();
    ASSERT_EQ(send(other.get()), IfCmdBase::Success);
    EXPECT_TRUE(other->res().dvrList.isEmpty());
    auto otherTree = make<IfDvrGetTree>();
    send(otherTree.get());
    EXPECT_FALSE(otherTree->res().dvrTree.contains("s1"));
    m_connections.disconnect();
    connectTo("conn1");
    auto back = make<IfDvrGetList>();
    send(back.get());
    EXPECT_EQ(back->res().dvrList.size(), 3);
}

// A full disk: every change that the settings file cannot take answers 2 with the file and why, posts
// nothing and leaves the list served as the file keeps it; once the disk has room again the same change goes through.
TEST_F(DvrStorageTest, SettingsFormRefusesWhatTheFileCannotTake)
{
    ASSERT_EQ(addGroup("g1", "group.root"), IfCmdBase::Success);
    ASSERT_EQ(addServer("g1", server("s1")), IfCmdBase::Success);
    notes();
    auto served = [&] {
        auto list = make<IfDvrGetList>();
        send(list.get());
        auto tree = make<IfDvrGetTree>();
        send(tree.get());
        QStringList out { tree->res().dvrTree };
        for (const QDvrInfo& info : list->res().dvrList)
            out << info.dvrId + "=" + info.name;
        return out;
    };
    auto stored = [&] {
        QFile ini(file("conn1"));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };
    const QStringList before = served();
    const QByteArray bytes = stored();
    ASSERT_FALSE(bytes.isEmpty());

    struct Case
    {
        const char* what;
        std::function<int()> run;
    };
    const Case cases[] = {
        { "add a server", [&] { return addServer("g1", server("s2")); } },
        { "add a group", [&] { return addGroup("g2", "group.root"); } },
        { "rename a group", [&] {
              auto c = make<IfDvrSetGroupName>();
              c->req().groupId = "g1";
              c->req().name = "A much longer name for the group";
              return send(c.get());
          } },
        { "move a server", [&] {
              auto c = make<IfDvrMove>();
              c->req() = { "s1", "group.root" };
              return send(c.get());
          } },
        { "remove a server", [&] {
              auto c = make<IfDvrDel>();
              c->req().dvrId = "s1";
              return send(c.get());
          } },
        { "change a server", [&] {
              auto c = make<IfDvrSet>();
              c->req().data.dvrId = "s1";
              c->req().data.name = "A much longer name for the server";
              return send(c.get());
          } },
        { "confirm an alarm", [&] {
              auto c = make<IfDvrConfirmAlarm>(m_confirmer.get());
              c->req().dvrId = "s1";
              return send(c.get());
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        {
            // Not a byte can be written, as on a full disk: the settings' lock file fails first.
            FileSizeCap cap(0);
            EXPECT_EQ(c.run(), IfCmdBase::Failed);
        }
        // The answer names the file and why.
        EXPECT_EQ(m_lastError, "The server list cannot be saved: \"" + file("conn1") + "\": writing it failed.");
        EXPECT_TRUE(notes().isEmpty());
        EXPECT_TRUE(m_log.contains("The server list could not be written to the settings!"));
        EXPECT_EQ(served(), before);
        EXPECT_EQ(stored(), bytes);
    }
    // What is served is what the next connection reads.
    m_connections.disconnect();
    connectTo("conn1");
    EXPECT_EQ(served(), before);
    // With room again a change is kept.
    EXPECT_EQ(addServer("g1", server("s2")), IfCmdBase::Success);
    EXPECT_EQ(notes(), QStringList { "DvrListChanged" });
    m_connections.disconnect();
    connectTo("conn1");
    EXPECT_EQ(served().size(), 3);
    EXPECT_TRUE(served().first().contains("object=\"s2\""));
}

TEST_F(DvrStorageTest, EventsReachTheirServer)
{
    ASSERT_EQ(addServer("group.root", server("s1")), IfCmdBase::Success);
    notes();
    IfObjectProxy* events = nullptr;
    ASSERT_TRUE(m_objects.object("object.events..hux", &events));
    auto held = QIfPtr<IfObjectProxy>::adopt(events);
    auto event = [&](qint64 time1, qint32 type, qint32 severity) {
        auto msg = make<IfDvrEventNotify>();
        msg->data().event.dvrId = "s1";
        msg->data().event.id = 77;
        msg->data().event.time1 = time1;
        msg->data().event.type = type;
        msg->data().event.severity = severity;
        msg->data().event.data = "report text";
        held->post(msg.get());
        m_main.runPending();
    };
    event(0, 10, 0);
    event(5, 4, 1); // neither a report nor critical
    EXPECT_TRUE(notes().isEmpty());
    event(5, 10, 0);
    EXPECT_EQ(notes(), QStringList { "DvrChanged:s1" });
    auto get = [&] {
        auto cmd = make<IfDvrGet>();
        cmd->req().dvrId = "s1";
        send(cmd.get());
        return cmd->res().dvr;
    };
    EXPECT_EQ(get().lastReportId, 77);
    EXPECT_EQ(get().lastReportData, "report text");
    EXPECT_EQ(get().lastAlarmId, 0);
    event(6, 1, 3);
    EXPECT_EQ(notes(), QStringList { "DvrChanged:s1" });
    EXPECT_EQ(get().lastAlarmId, 77);
}

TEST_F(DvrStorageTest, ConfigureDvrGoesToTheRecordingServer)
{
    auto cmd = make<IfCsConfigureDvr>(m_plain.get());
    EXPECT_EQ(send(cmd.get()), IfCmdBase::PermissionDenied);
    auto allowed = make<IfCsConfigureDvr>(m_admin.get());
    allowed->req().address = "127.0.0.1";
    allowed->req().port = 7001;
    allowed->req().login = "root";
    allowed->req().password = "secret";
    object()->send(allowed.get());
    m_main.runPending();
    EXPECT_EQ(allowed->state(), IfCmdBase::Ready); // the dispatcher completes it
    EXPECT_EQ(m_dispatcher.objectName, "object.centralServer.client..kols");
    EXPECT_EQ(m_dispatcher.address, "127.0.0.1");
    EXPECT_EQ(m_dispatcher.port, 7001);
    EXPECT_EQ(m_dispatcher.user, "root");
    EXPECT_EQ(m_dispatcher.timeoutMsec, 60000);
    EXPECT_EQ(m_dispatcher.loginMode, 1);
    EXPECT_EQ(m_dispatcher.held.get(), static_cast<IfMsgBase*>(allowed.get()));
    allowed->setError(IfCmdBase::Timeout);
    m_dispatcher.held.reset();
}
