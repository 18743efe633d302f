// The device-settings plugins inside a running engine root, on the real "mainThread": the stored
// entries behind "settings..<device>", their commands, rights, storage and change notifications.

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "app/qapp.h"
#include "qbinio.h"
#include "tasks/qcmdwait.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "app/qcoreconnectionmanager.h"
#include "tasks/qcoretask.h"
#include "objects/qiomanager.h"
#include "qcoreplugindevicesettings.h"
#include "qdevicesettingsobject.h"
#include "qmsgorigin.h"
#include "general/qchannelstatemessages.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

bool waitUntil(const std::function<bool()>& condition, int msec = 10000)
{
    QDeadlineTimer deadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

QDeviceSettingsItem channelItem(const QString& description)
{
    QDeviceSettingsChannelData d;
    d.description = description;
    return { qGuidToRfc4122(IfDeviceSettingsForChannel::IID), QBinIoWriter::toBytes(d) };
}

QDeviceSettingsItem generalItem(const QString& description)
{
    QDeviceSettingsGeneralData d;
    d.description = description;
    return { qGuidToRfc4122(IfDeviceSettingsGeneral::IID), QBinIoWriter::toBytes(d) };
}

QString describe(const QDeviceSettingsItem& item)
{
    if (item.uuid == qGuidToRfc4122(IfDeviceSettingsForChannel::IID)) {
        QDeviceSettingsChannelData d;
        QBinIoReader reader(item.data);
        reader.read(d);
        return "C:" + d.description;
    }
    QDeviceSettingsGeneralData d;
    QBinIoReader reader(item.data);
    reader.read(d);
    return "G:" + d.description;
}

// Entry id → its values as "C:<description>" / "G:<description>", sorted.
using Entries = QMap<QString, QStringList>;

Entries entriesOf(const QList<QDeviceSettingsTypeData>& data)
{
    Entries out;
    for (const QDeviceSettingsTypeData& entry : data) {
        QStringList values;
        for (const QDeviceSettingsItem& item : entry.data)
            values << describe(item);
        values.sort();
        out.insert(entry.id, values);
    }
    return out;
}

class DeviceSettingsPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        m_plugin = new QCorePluginDeviceSettings(QStringLiteral("hux"), m_app.get());
        ASSERT_TRUE(m_app->pluginManager()->addObject(m_plugin));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginDeviceSettingsFactory(m_app.get())));
        m_app->init();
        connectEngine();
    }
    void TearDown() override
    {
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }

    void connectEngine()
    {
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        ASSERT_TRUE(waitUntil([&] { return settingsObject("hux") && settingsObject("hux")->isConnected(); }));
    }
    void reconnect()
    {
        m_app->coreConnectionManager()->disconnect();
        ASSERT_TRUE(waitUntil([&] { return !settingsObject("hux")->isConnected(); }));
        connectEngine();
    }

    QIfPtr<IfDeviceSettings> settingsObject(const QString& device)
    {
        IfDeviceSettings* raw = nullptr;
        if (!m_app->objects()->object(QStringLiteral("settings..") + device, &raw))
            return QIfPtr<IfDeviceSettings>();
        return QIfPtr<IfDeviceSettings>::adopt(raw);
    }
    template <class If> QIfPtr<If> make()
    {
        If* typed = nullptr;
        EXPECT_TRUE(m_app->ioManager()->create(&typed));
        return QIfPtr<If>::adopt(typed);
    }
    // Sends and waits; user (when given) arrives as from a peer.
    int send(const QString& device, IfCmdBase* command, IfUnknownObject* user = nullptr)
    {
        if (user) {
            QPeerUser peer;
            EXPECT_TRUE(QPeerUser::make(user, &peer));
            EXPECT_TRUE(qStampFromPeer(command, peer, QStringLiteral("127.0.0.1:5000")));
        }
        const QIfPtr<IfDeviceSettings> target = settingsObject(device);
        if (!target)
            return -1;
        target->send(command);
        QCmdWait::execute(command, nullptr, 10000, true);
        return command->state();
    }
    int setData(const QString& id, const QDeviceSettingsItem& item, IfUnknownObject* user = nullptr,
        const QString& device = QStringLiteral("hux"))
    {
        const QIfPtr<IfDeviceSettingsSetData> cmd = make<IfDeviceSettingsSetData>();
        cmd->req().id = id;
        cmd->req().msg = item;
        return send(device, cmd.get(), user);
    }
    Entries get(IfUnknownObject* user = nullptr, const QString& device = QStringLiteral("hux"))
    {
        const QIfPtr<IfDeviceSettingsGet> cmd = make<IfDeviceSettingsGet>();
        EXPECT_EQ(send(device, cmd.get(), user), int(IfCmdBase::Success));
        return entriesOf(cmd->res().data);
    }
    QIfPtr<IfSettings> group(const QString& subgroup = QString())
    {
        IfSettings* raw = nullptr;
        EXPECT_TRUE(m_app->settings()->group(QStringLiteral("DeviceSettings"), &raw));
        QIfPtr<IfSettings> top = QIfPtr<IfSettings>::adopt(raw);
        if (subgroup.isEmpty() || !top)
            return top;
        IfSettings* below = nullptr;
        EXPECT_TRUE(top->subgroup(subgroup, &below));
        return QIfPtr<IfSettings>::adopt(below);
    }
    Entries stored(const QString& subgroup = QString())
    {
        Entries out;
        const QVariantHash values = group(subgroup)->values();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QDeviceSettingsTypeData entry;
            QBinIoReader reader(it.value().toByteArray());
            reader.read(entry);
            EXPECT_EQ(entry.id, it.key());
            out.insert(it.key(), entriesOf({ entry }).value(entry.id));
        }
        return out;
    }
    QString channelDescription(const QString& device, const QString& type, int number)
    {
        IfDeviceSettingsForChannel* out = nullptr;
        const QIfPtr<IfDeviceSettings> settings = settingsObject(device);
        if (!settings || !settings->channelData(type, number, &out))
            return QStringLiteral("<none>");
        const QIfPtr<IfDeviceSettingsForChannel> held = QIfPtr<IfDeviceSettingsForChannel>::adopt(out);
        return held->data().description;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    QCorePluginDeviceSettings* m_plugin = nullptr;
};

} // namespace

TEST_F(DeviceSettingsPluginTest, TypeValueReplacesThatTypeInChannelsBelowInMemoryAndStored)
{
    EXPECT_EQ(m_plugin->name(), QStringLiteral("PluginDeviceSettings"));
    ASSERT_EQ(setData("video.1", channelItem("one")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("video.1", generalItem("keep")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("video.2", channelItem("two")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("videoPlayback.1", channelItem("playback")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("video", channelItem("all")), int(IfCmdBase::Success));
    const Entries afterType {
        { "video", { "C:all" } },
        { "video.1", { "G:keep" } },
        { "videoPlayback.1", { "C:playback" } },
    };
    EXPECT_EQ(get(), afterType);
    EXPECT_EQ(stored(), afterType);

    // A channel's own value leaves its type's entry and the other channels alone.
    ASSERT_EQ(setData("video.3", channelItem("three")), int(IfCmdBase::Success));
    Entries afterChannel = afterType;
    afterChannel.insert("video.3", { "C:three" });
    EXPECT_EQ(get(), afterChannel);
    EXPECT_EQ(stored(), afterChannel);

    // The proxy followed every change: channel 2 has no entry any more and reads the type's value.
    ASSERT_TRUE(waitUntil([&] { return channelDescription("hux", "video", 3) == "three"; }));
    EXPECT_EQ(channelDescription("hux", "video", 2), QStringLiteral("all"));
    EXPECT_EQ(channelDescription("hux", "video", 1), QString());

    // After the engine reconnects the proxy reads the same from the stored group.
    reconnect();
    EXPECT_EQ(get(), afterChannel);
    // The proxy fills its cache from its own Get, queued when the object bound.
    EXPECT_TRUE(waitUntil([&] { return channelDescription("hux", "video", 3) == "three"; }));
}

TEST_F(DeviceSettingsPluginTest, AValueTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    SmallVolume volume(m_dir.path() + "/settings/core", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    ASSERT_EQ(setData("video.1", channelItem("one")), int(IfCmdBase::Success));
    const Entries before { { "video.1", { "C:one" } } };
    ASSERT_EQ(stored(), before);
    ASSERT_TRUE(volume.makeReadOnly());
    // A channel's value, and a type's that would clear the channels below it.
    for (const char* id : { "video.1", "video" }) {
        SCOPED_TRACE(id);
        const QIfPtr<IfDeviceSettingsSetData> cmd = make<IfDeviceSettingsSetData>();
        cmd->req().id = id;
        cmd->req().msg = channelItem("changed");
        EXPECT_EQ(send("hux", cmd.get()), int(IfCmdBase::Failed));
        EXPECT_TRUE(cmd->errorText().startsWith("The device settings cannot be saved: \"" + volume.path()))
            << cmd->errorText().toStdString();
        EXPECT_EQ(get(), before);
        EXPECT_EQ(stored(), before);
    }
    ASSERT_TRUE(volume.makeWritable());
}

TEST_F(DeviceSettingsPluginTest, StatusesRightsAndWhatAUserSees)
{
    std::atomic<int> posted { 0 };
    struct Counter
    {
        std::atomic<int>* count;
        void onMessage(IfUnknownObject*) { ++*count; }
    } counter { &posted };
    QCoreCallback callback;
    ASSERT_TRUE(callback.connect(settingsObject("hux")->messageNotify(), &counter, &Counter::onMessage));

    QIfPtr<FakeUser> admin(new FakeUser(QStringLiteral("admin")));
    admin->setAdmin(QStringLiteral("hux"));
    QIfPtr<FakeUser> viewer(new FakeUser(QStringLiteral("viewer")));
    viewer->grant(QStringLiteral("hux"), QStringLiteral("video"), 2);
    QDeviceSettingsItem shortUuid = channelItem("x");
    shortUuid.uuid.chop(1);
    QDeviceSettingsItem commandType = channelItem("x");
    commandType.uuid = qGuidToRfc4122(IfDeviceSettingsGet::IID);
    struct Case
    {
        const char* what;
        QString id;
        QDeviceSettingsItem item;
        IfUnknownObject* user;
        int status;
    };
    const Case cases[] = {
        { "empty id", QString(), channelItem("x"), nullptr, IfCmdBase::InvalidArgument },
        { "empty uuid", "video.1", { QByteArray(), QByteArray("x") }, nullptr, IfCmdBase::InvalidArgument },
        { "15-byte uuid", "video.1", shortUuid, nullptr, IfCmdBase::InvalidArgument },
        { "a command's uuid", "video.1", commandType, nullptr, IfCmdBase::InvalidArgument },
        { "a user who is no administrator", "video.1", channelItem("x"), viewer.get(), IfCmdBase::PermissionDenied },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(setData(c.id, c.item, c.user), c.status);
    }
    EXPECT_TRUE(get().isEmpty());
    EXPECT_EQ(posted.load(), 0);

    // An administrator and the engine itself pass; each change is posted once.
    EXPECT_EQ(setData("video.2", channelItem("two"), admin.get()), int(IfCmdBase::Success));
    EXPECT_EQ(setData("video.3", channelItem("three")), int(IfCmdBase::Success));
    EXPECT_EQ(setData("settings", generalItem("site")), int(IfCmdBase::Success));
    EXPECT_TRUE(waitUntil([&] { return posted.load() == 3; }));
    callback.disconnectAll();

    // A user reads only the entries whose changes would reach them; the engine reads all.
    EXPECT_EQ(get(viewer.get()), (Entries { { "video.2", { "C:two" } } }));
    EXPECT_EQ(get().size(), 3);
    viewer->grant(QStringLiteral("hux"), QStringLiteral("settings"));
    EXPECT_EQ(get(viewer.get()).keys(), (QStringList { "settings", "video.2" }));
}

TEST_F(DeviceSettingsPluginTest, StoredValuesLoadUnderTheirKeyAsFarAsTheyDecode)
{
    QDeviceSettingsTypeData misnamed;
    misnamed.id = QStringLiteral("video.9");
    misnamed.data = { channelItem("seven") };
    QDeviceSettingsTypeData cut;
    cut.id = QStringLiteral("video.8");
    cut.data = { channelItem("eight"), generalItem("lost") };
    const QByteArray cutBytes = QBinIoWriter::toBytes(cut);
    group()->setValue(QStringLiteral("video.7"), QBinIoWriter::toBytes(misnamed));
    group()->setValue(QStringLiteral("video.8"), cutBytes.left(cutBytes.size() - 3));
    group()->sync();

    QAssertCapture capture;
    reconnect();
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(typeData.id == typeId)")));
    EXPECT_EQ(get(), (Entries { { "video.7", { "C:seven" } }, { "video.8", { "C:eight" } } }));
}

TEST_F(DeviceSettingsPluginTest, ChildDevicesGetObjectsInTheirSubgroupWithoutRestart)
{
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_app->devices()->device(QStringLiteral("hux"), &raw));
    const QIfPtr<IfDeviceInfo> hux = QIfPtr<IfDeviceInfo>::adopt(raw);
    const QString child = QStringLiteral("subdevice.door.hux");
    ASSERT_TRUE(hux->addChild(child));
    ASSERT_TRUE(waitUntil([&] { return settingsObject(child) && settingsObject(child)->isConnected(); }));

    ASSERT_EQ(setData("input.1", channelItem("lock"), nullptr, child), int(IfCmdBase::Success));
    EXPECT_EQ(stored("subdevice_door_hux"), (Entries { { "input.1", { "C:lock" } } }));
    // The device's own group holds nothing of the child's.
    EXPECT_TRUE(stored().isEmpty());

    // A device's own entries saved later keep the child's subgroup.
    ASSERT_EQ(setData("settings", generalItem("site")), int(IfCmdBase::Success));
    EXPECT_EQ(stored("subdevice_door_hux").size(), 1);

    // Rebuilt on the next change of children: the object re-reads its group.
    const QString gate = QStringLiteral("subdevice.gate.hux");
    ASSERT_TRUE(hux->addChild(gate));
    ASSERT_TRUE(waitUntil([&] { return settingsObject(gate) && settingsObject(gate)->isConnected(); }));
    // The objects are rebuilt one after the other on "mainThread"; a Get queued behind the rebuild
    // reaches the new door object.
    ASSERT_TRUE(waitUntil([&] { return settingsObject(child)->isConnected(); }));
    EXPECT_EQ(get(nullptr, child), (Entries { { "input.1", { "C:lock" } } }));
    EXPECT_TRUE(get(nullptr, gate).isEmpty());
}

TEST_F(DeviceSettingsPluginTest, FactoryPluginKeepsItsDeviceApartFromTheLocalOne)
{
    IfDeviceSettingsPluginFactory* factory = nullptr;
    ASSERT_TRUE(m_app->plugins()->object(IfDeviceSettingsPluginFactory::IID, reinterpret_cast<void**>(&factory)));
    ASSERT_NE(factory, nullptr);
    IfPlugin* made = factory->create(QStringLiteral("kols.1"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("PluginDeviceSettings"));
    // Its stages run on "mainThread", as the recording-server connection will run them.
    std::atomic<bool> loaded { false };
    QApp* app = m_app.get();
    struct Loader
    {
        IfPlugin* plugin;
        QApp* app;
        std::atomic<bool>* done;
        void run()
        {
            plugin->init(app, QString());
            plugin->start();
            plugin->load();
            *done = true;
        }
    } loader { made, app, &loaded };
    QCoreTask task(m_app->mainThread());
    task.set(&loader, &Loader::run);
    task.queue();
    ASSERT_TRUE(waitUntil([&] { return loaded.load(); }));
    ASSERT_TRUE(waitUntil([&] { return settingsObject("kols.1") && settingsObject("kols.1")->isConnected(); }));

    ASSERT_EQ(setData("settings", generalItem("local")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("settings", generalItem("server"), nullptr, QStringLiteral("kols.1")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("video.1", channelItem("server cam"), nullptr, QStringLiteral("kols.1")), int(IfCmdBase::Success));
    ASSERT_EQ(setData("video.1", channelItem("local cam")), int(IfCmdBase::Success));
    EXPECT_EQ(stored(), (Entries { { "settings", { "G:local" } }, { "video.1", { "C:local cam" } } }));
    EXPECT_EQ(stored("kols_1"), (Entries { { "settings", { "G:server" } }, { "video.1", { "C:server cam" } } }));
    EXPECT_EQ(get(nullptr, QStringLiteral("kols.1")).value("video.1"), QStringList { "C:server cam" });

    struct Stopper
    {
        IfPlugin* plugin;
        std::atomic<bool>* done;
        void run()
        {
            plugin->save();
            plugin->stop();
            plugin->exit();
            plugin->destroy();
            *done = true;
        }
    } stopper { made, &loaded };
    loaded = false;
    task.set(&stopper, &Stopper::run);
    task.queue();
    ASSERT_TRUE(waitUntil([&] { return loaded.load(); }));
    EXPECT_FALSE(settingsObject("kols.1")->isConnected());
}

TEST(DeviceSettingsFilter, ChangesReachOnlyUsersWhoMaySeeTheEntry)
{
    QIfPtr<FakeUser> user(new FakeUser);
    user->grant(QStringLiteral("hux"), QStringLiteral("video"), 2);
    user->grant(QStringLiteral("hux"), QStringLiteral("settings"));
    user->grant(QStringLiteral("hux"), QStringLiteral("input"), 0);
    QIfPtr<FakeUser> other(new FakeUser);
    other->grant(QStringLiteral("srv"), QStringLiteral("video"), 2);
    struct Case
    {
        const char* id;
        FakeUser* user;
        bool passes;
    };
    const Case cases[] = {
        { "video.2", user.get(), true },
        { "video.3", user.get(), false },
        { "settings", user.get(), true },
        { "video", user.get(), true }, // any grant of the type answers -1
        { "audio", user.get(), false },
        { "input.x", user.get(), true }, // no number: channel 0
        { "video.2.1", user.get(), false },
        { "..video..2..", user.get(), true }, // empty parts are skipped
        { "", user.get(), false },
        { "video.2", other.get(), false },
    };
    FakeApp app;
    QIoManager registry;
    registry.init(&app);
    registerDeviceSettingsMessages(&registry);
    const QIfPtr<QDeviceSettingsFilter> filter(new QDeviceSettingsFilter(QStringLiteral("hux")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        IfDeviceSettingsChangedMsg* changed = nullptr;
        ASSERT_TRUE(registry.create(&changed));
        const QIfPtr<IfDeviceSettingsChangedMsg> held = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(changed);
        changed->data().id = QString::fromLatin1(c.id);
        IfMsg* out = nullptr;
        EXPECT_EQ(filter->filter(c.user, nullptr, changed, &out), c.passes);
        if (out) {
            EXPECT_EQ(out, static_cast<IfMsg*>(changed));
            out->release();
        }
    }
    IfMsg* out = nullptr;
    EXPECT_FALSE(filter->filter(user.get(), nullptr, nullptr, &out));
    registry.exit();
}
