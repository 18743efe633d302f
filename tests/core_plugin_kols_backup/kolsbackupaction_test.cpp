// The backup scheduler action on real settings files, sending to the real backup manager; and the
// backup plugin.

#include "backupmanagertestkit.h"

#include "fakeschedulerevent.h"
#include "fakeschedulertask.h"
#include "ifkolsbackup.h"
#include "app/qcoresettings.h"
#include "app/qcoresettingsmanager.h"
#include "qkolsbackupscheduleraction.h"
#include "auth/qpasswordscramble.h"
#include "qpluginkolsbackup.h"
#include "smallvolume.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

#include <cstring>

namespace {

constexpr qint64 Now = 1760000000000;

class KolsBackupActionTest : public BackupManagerTestBase
{
protected:
    void SetUp() override
    {
        BackupManagerTestBase::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        settingsManager.setRoot(settingsDir.path());
        QKolsBackupSchedulerAction::setClockForTests([] { return Now; });
        controller.m_tree = QStringLiteral("<items/>");
    }
    void TearDown() override
    {
        QKolsBackupSchedulerAction::setClockForTests(nullptr);
        BackupManagerTestBase::TearDown();
    }
    QIfPtr<IfSettings> group()
    {
        IfSettings* raw = nullptr;
        EXPECT_TRUE(settingsManager.group(QStringLiteral("scheduler.task1.action1"), &raw));
        return QIfPtr<IfSettings>::adopt(raw);
    }
    std::unique_ptr<QKolsBackupSchedulerAction> makeAction()
    {
        return std::make_unique<QKolsBackupSchedulerAction>(&app, &schedulerTask, group().get(), &net, "action1");
    }
    QString filePath() { return dynamic_cast<QCoreSettings*>(group().get())->filePath(); }
    int command(QKolsBackupSchedulerAction& action, IfCmdBase* cmd, IfUnknownObject* user = nullptr)
    {
        if (user) {
            QPeerUser peer;
            EXPECT_TRUE(QPeerUser::make(user, &peer));
            EXPECT_TRUE(qStampFromPeer(cmd, peer, QStringLiteral("10.0.0.5:4500")));
        }
        action.processCommand(cmd);
        return cmd->state();
    }
    int set(QKolsBackupSchedulerAction& action, const QKolsBackupActionConfig& config, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupSetSchedulerAction>();
        cmd->req().taskId = "task1";
        cmd->req().actionId = "action1";
        cmd->req().config = config;
        return command(action, cmd.get(), user);
    }
    QKolsBackupGetSchedulerActionRes get(QKolsBackupSchedulerAction& action, bool list = false,
        const QString& schema = QString(), IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupGetSchedulerAction>();
        cmd->req().taskId = "task1";
        cmd->req().actionId = "action1";
        cmd->req().returnServerList = list;
        cmd->req().returnServerSchemaId = schema;
        EXPECT_EQ(command(action, cmd.get(), user), IfCmdBase::Success);
        return cmd->res();
    }
    QKolsBackupActionConfig configured()
    {
        QKolsBackupActionConfig config;
        config.type = 7;
        config.data = task(QString());
        config.data.taskId = "b1";
        config.data.serverId = "srv1";
        config.data.connection.password = "s3cret";
        config.data.channels = { 0, 2, 5 };
        config.data.pastHours = 3;
        config.data.pastTime2.hour = 6;
        config.data.player = true;
        config.data.options = "o";
        return config;
    }

    QTemporaryDir settingsDir;
    QCoreSettingsManager settingsManager;
    FakeSchedulerTask schedulerTask { QStringLiteral("task1"), QStringLiteral("Night") };
};

} // namespace

TEST_F(KolsBackupActionTest, ANewActionHasTheDefaultRangesAndSaysItIsNotConfigured)
{
    auto action = makeAction();
    const QKolsBackupTaskData& d = action->config().data;
    EXPECT_EQ(action->config().type, 0);
    EXPECT_EQ(d.time1, Now - 86400000);
    EXPECT_EQ(d.time2, Now - 3600000);
    EXPECT_EQ(d.pastHours, 1);
    EXPECT_EQ(d.pastTime1.daysAgo, 1);
    EXPECT_EQ(action->description(), "Schedule backup of video data (not configured)");
}

TEST_F(KolsBackupActionTest, TheConfigurationIsStoredFlatWithTheChannelsAndAScrambledPasswordAndReadBack)
{
    auto action = makeAction();
    const QKolsBackupActionConfig config = configured();
    ASSERT_EQ(set(*action, config), IfCmdBase::Success);
    QSettings file(filePath(), QSettings::IniFormat);
    file.beginGroup("scheduler.task1.action1");
    EXPECT_EQ(file.value("config.data.channels.count").toInt(), 3);
    EXPECT_EQ(file.value("config.data.channels.item0").toInt(), 0);
    EXPECT_EQ(file.value("config.data.channels.item1").toInt(), 2);
    EXPECT_EQ(file.value("config.data.channels.item2").toInt(), 5);
    EXPECT_EQ(file.value("config.type").toInt(), 7);
    EXPECT_EQ(file.value("config.data.pastTime2.hour").toInt(), 6);
    const QString stored = file.value("config.data.connection.password").toString();
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(unscramblePassword(QByteArray::fromBase64(stored.toLatin1())), "s3cret");
    QFile raw(filePath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("s3cret"));
    EXPECT_EQ(QFile::permissions(filePath()) & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A new action on the same group reads the same configuration.
    auto again = makeAction();
    EXPECT_EQ(again->config().data.channels, (QList<qint32> { 0, 2, 5 }));
    EXPECT_EQ(again->config().data.connection.password, "s3cret");
    EXPECT_EQ(again->config().data.pastHours, 3);
    EXPECT_TRUE(again->config().data.player);
    EXPECT_EQ(again->config().type, 7);

    // A shorter list leaves no stale items.
    QKolsBackupActionConfig fewer = config;
    fewer.data.channels = { 4 };
    ASSERT_EQ(set(*again, fewer), IfCmdBase::Success);
    QSettings after(filePath(), QSettings::IniFormat);
    after.beginGroup("scheduler.task1.action1");
    EXPECT_FALSE(after.contains("config.data.channels.item1"));
    EXPECT_EQ(makeAction()->config().data.channels, (QList<qint32> { 4 }));
}

TEST_F(KolsBackupActionTest, AConfigurationTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    SmallVolume volume(settingsDir.path() + "/volume", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    settingsManager.setRoot(volume.path());
    auto action = makeAction();
    ASSERT_EQ(set(*action, configured()), IfCmdBase::Success);
    const QString file = filePath();
    const auto stored = [&] {
        QFile raw(file);
        return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    };
    const QByteArray bytes = stored();
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(volume.makeReadOnly());
    QKolsBackupActionConfig changed = configured();
    changed.type = 3;
    changed.data.channels = { 1 };
    auto cmd = make<IfKolsBackupSetSchedulerAction>();
    cmd->req().config = changed;
    action->processCommand(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_EQ(cmd->errorText(),
        "The task cannot be saved: \"" + file + "\": it is read-only (" + QString::fromLocal8Bit(strerror(EROFS))
            + ").");
    EXPECT_EQ(action->config().type, 7);
    EXPECT_EQ(action->config().data.channels, (QList<qint32> { 0, 2, 5 }));
    EXPECT_EQ(stored(), bytes);
    // The group holds what the file holds: a new action on it reads the kept configuration.
    ASSERT_TRUE(volume.makeWritable());
    auto again = makeAction();
    EXPECT_EQ(again->config().type, 7);
    EXPECT_EQ(again->config().data.channels, (QList<qint32> { 0, 2, 5 }));
}

TEST_F(KolsBackupActionTest, APasswordStoredInClearIsReadAsItIs)
{
    {
        QSettings file(filePath(), QSettings::IniFormat);
        file.beginGroup("scheduler.task1.action1");
        file.setValue("config.data.connection.password", "plain-old");
        file.setValue("config.data.connection.login", "u");
    }
    EXPECT_EQ(makeAction()->config().data.connection.password, "plain-old");
}

TEST_F(KolsBackupActionTest, PeersNeverSeeThePasswordAndAnEmptyOneFromThemKeepsTheStoredOne)
{
    auto action = makeAction();
    ASSERT_EQ(set(*action, configured()), IfCmdBase::Success);
    EXPECT_EQ(get(*action).config.data.connection.password, "s3cret") << "in-process";
    const auto remote = get(*action, false, QString(), admin.get());
    EXPECT_TRUE(remote.config.data.connection.password.isEmpty());
    EXPECT_EQ(remote.config.data.connection.login, "operator");

    ASSERT_EQ(set(*action, remote.config, admin.get()), IfCmdBase::Success);
    EXPECT_EQ(action->config().data.connection.password, "s3cret");
    EXPECT_EQ(makeAction()->config().data.connection.password, "s3cret");
    QKolsBackupActionConfig changed = remote.config;
    changed.data.connection.password = "n3w";
    ASSERT_EQ(set(*action, changed, admin.get()), IfCmdBase::Success);
    EXPECT_EQ(action->config().data.connection.password, "n3w");
    // In process an empty password is a choice.
    changed.data.connection.password.clear();
    ASSERT_EQ(set(*action, changed), IfCmdBase::Success);
    EXPECT_TRUE(action->config().data.connection.password.isEmpty());
}

// An empty password from a peer keeps the stored one only for the same host, port and login: aimed
// elsewhere it is a bad request and nothing changes.
TEST_F(KolsBackupActionTest, AnEmptyPasswordFromAPeerIsKeptOnlyForTheSameHostPortAndLogin)
{
    auto action = makeAction();
    ASSERT_EQ(set(*action, configured()), IfCmdBase::Success);
    const QKolsBackupActionConfig remote = get(*action, false, QString(), admin.get()).config;
    struct Case
    {
        const char* what;
        std::function<void(QKolsBackupConnection&)> edit;
    };
    const QList<Case> cases = {
        { "a relay address", [](QKolsBackupConnection& c) { c.address = "@10.0.0.9@rec1@1"; } },
        { "no address (the server controller's)", [](QKolsBackupConnection& c) { c.address.clear(); } },
        { "another port", [](QKolsBackupConnection& c) { c.port += 1; } },
        { "another login", [](QKolsBackupConnection& c) { c.login = "root"; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QKolsBackupActionConfig changed = remote;
        changed.data.taskName = "changed";
        c.edit(changed.data.connection);
        EXPECT_EQ(set(*action, changed, admin.get()), IfCmdBase::InvalidArgument);
        EXPECT_EQ(action->config().data.connection.address, configured().data.connection.address);
        EXPECT_EQ(action->config().data.connection.password, "s3cret");
        EXPECT_NE(action->config().data.taskName, "changed");
        EXPECT_EQ(makeAction()->config().data.connection.password, "s3cret");
    }
}

TEST_F(KolsBackupActionTest, GetAnswersTheServerListAndSchemaOnlyWhenAsked)
{
    QDvrInfo server;
    server.dvrId = "srv1";
    server.schema = "<schema/>";
    controller.addServer(server);
    auto action = makeAction();
    const auto bare = get(*action);
    EXPECT_TRUE(bare.serverList.isEmpty());
    EXPECT_TRUE(bare.serverSchema.isEmpty());
    const auto full = get(*action, true, "srv1");
    EXPECT_EQ(full.serverList, "<items/>");
    EXPECT_EQ(controller.m_flags, 1);
    EXPECT_EQ(full.serverSchema, "<schema/>");

    auto other = make<IfKolsBackupTaskDel>();
    log.clear();
    EXPECT_EQ(command(*action, other.get()), IfCmdBase::Cancelled);
}

TEST_F(KolsBackupActionTest, FiringQueuesTheTaskNamedAfterTheTaskAndEventWithSafePaths)
{
    auto action = makeAction();
    QKolsBackupActionConfig config = configured();
    config.data.taskName.clear();
    config.data.destinationPath = dest.filePath("%Camera%/%Missing%day");
    ASSERT_EQ(set(*action, config), IfCmdBase::Success);

    struct Case
    {
        QString value;
        QString folder;
    };
    const QVector<Case> cases {
        { "Gate", "Gate/day" },
        { "../../etc", ".._.._etc/day" },
        { "a\\b", "a_b/day" },
        { "..", "__/day" },
        { ".", "_/day" },
    };
    FakeSchedulerEvent event(QStringLiteral("Input 1"));
    for (const Case& c : cases) {
        QEventParameters parameters;
        parameters.insert("Camera", c.value);
        action->execute(&event, parameters, true);
        net.runPending();
    }
    const QList<QKolsBackupTaskStateData> queued = manager->states(0);
    ASSERT_EQ(queued.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(queued[i].data.taskName, "Night - Input 1");
        EXPECT_EQ(queued[i].data.destinationPath, dest.filePath(cases[i].folder)) << qPrintable(cases[i].value);
    }
    // Without an event the scheduler task's name alone.
    action->execute(nullptr, QEventParameters(), true);
    net.runPending();
    EXPECT_EQ(manager->states(0).last().data.taskName, "Night");
    EXPECT_EQ(action->description(), "Backup video recordings ``") << "the server is unknown to the device model";
}

namespace {

class RecordingNetwork : public IfNetworkManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfNetworkManager, IfUnknownInterface>(this, iid, out);
    }
    void addPlugin(IfNetworkPlugin* plugin) override { plugins << plugin; }
    void removePlugin(IfNetworkPlugin* plugin) override { plugins.removeOne(plugin); }
    QList<IfNetworkPlugin*> plugins;
};

} // namespace

TEST(KolsBackupPlugin, InitRegistersTheFamilyAndHandsTheManagerToTheNetwork)
{
    auto* plugin = new QPluginKolsBackup(QStringLiteral("hux"));
    EXPECT_EQ(plugin->name(), "KolsBackup");
    // Before init: the master connection's first values; exit without a manager does nothing.
    EXPECT_TRUE(plugin->masterDeviceConnection().address.isEmpty());
    EXPECT_EQ(plugin->masterDeviceConnection().port, 4000);
    plugin->exit();
    EXPECT_FALSE(plugin->init(nullptr, QString()));
    EXPECT_EQ(plugin->manager(), nullptr);

    void* part = nullptr;
    ASSERT_TRUE(plugin->queryInterface(IfKolsBackup::IID, &part));
    EXPECT_EQ(part, static_cast<IfKolsBackup*>(plugin));
    EXPECT_NE(part, static_cast<void*>(static_cast<IfPlugin*>(plugin)));
    EXPECT_FALSE(plugin->queryInterface(IfApp::IID, &part));
    EXPECT_FALSE(plugin->queryInterface(IfKolsBackup::IID, nullptr));

    QKolsBackupConnection c;
    c.address = "10.0.0.1";
    c.port = 4001;
    c.login = "l";
    c.password = "p";
    static_cast<IfKolsBackup*>(plugin)->setMasterDeviceConnection(c);
    EXPECT_EQ(plugin->masterDeviceConnection().port, 4001);
    EXPECT_EQ(plugin->masterDeviceConnection().password, "p");

    FakeApp app;
    QIoManager io;
    io.init(&app);
    RecordingNetwork network;
    app.setIoManager(&io);
    app.setNetwork(&network);
    app.setName("hux");
    ASSERT_TRUE(plugin->init(&app, QString()));
    ASSERT_EQ(network.plugins.size(), 1);
    EXPECT_STREQ(network.plugins[0]->name(), "KolsBackupManager");
    IfKolsBackupTaskAdd* add = nullptr;
    EXPECT_TRUE(io.create(&add));
    if (add)
        add->release();
    plugin->exit();
    EXPECT_TRUE(network.plugins.isEmpty());
    EXPECT_EQ(plugin->manager(), nullptr);
    plugin->destroy();
}
