#include "qcorepluginhardwaremanager.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehardwareplugin.h"
#include "fakelog.h"
#include "fakeuser.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "devices/qdeviceinfo.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "smallvolume.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// Subscriber of the manager's object: keeps every notification it receives.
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
    template <class I> QList<QIfPtr<I>> of() const
    {
        QList<QIfPtr<I>> out;
        for (const QIfPtr<IfMsg>& m : messages) {
            I* typed = nullptr;
            if (m->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) && typed)
                out << QIfPtr<I>::adopt(typed);
        }
        return out;
    }
    QList<QIfPtr<IfMsg>> messages;
};

class HardwareManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        m_objects.registerObject(QStringLiteral("object"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&m_app)).get());
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        m_admin->setAdmin(QStringLiteral("hux"));
    }
    void TearDown() override
    {
        if (m_subscribed)
            m_subscribed->messageNotify()->disconnectAll();
        if (m_manager) {
            m_manager->save();
            m_manager->stop();
            m_manager->exit();
            m_manager.reset();
        }
        m_main.runPending();
        m_main.clear();
    }

    void start(qint32 maxCamCount = 4, bool testConfig = false)
    {
        m_manager.reset(new QCorePluginHardwareManager(QStringLiteral("hux"), maxCamCount, testConfig));
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
    }
    void restart(qint32 maxCamCount = 4)
    {
        m_manager->save();
        m_manager->stop();
        m_manager->exit();
        start(maxCamCount);
    }

    QIfPtr<IfObjectProxy> object(const QString& name = QStringLiteral("object.hardware..hux"))
    {
        IfObjectProxy* raw = nullptr;
        EXPECT_TRUE(m_objects.object(name, &raw)) << qPrintable(name);
        return QIfPtr<IfObjectProxy>::adopt(raw);
    }
    void subscribe()
    {
        m_subscribed = object();
        ASSERT_TRUE(m_subscribed->messageNotify()->connect(m_subscriber.get(), nullptr));
    }
    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    int send(IfCmdBase* command, const QString& name = QStringLiteral("object.hardware..hux"))
    {
        object(name)->send(command);
        m_main.runPending();
        return command->state();
    }
    QVariantHash storedMap()
    {
        QSettings file(m_dir.path() + "/core/local/conn1/hardwareManager.ini", QSettings::IniFormat);
        file.beginGroup("hardwareManager.HardwareChannelMap");
        QVariantHash out;
        for (const QString& key : file.childKeys())
            out.insert(key, file.value(key));
        return out;
    }
    // Each case of a table on a profile of its own, with an RTSP camera type and an empty log.
    void startOnProfile(const QString& connection, qint32 maxCamCount)
    {
        if (m_manager) {
            m_manager->stop();
            m_manager->exit();
        }
        m_settings.disconnect();
        m_settings.connect(connection);
        m_log.clear();
        start(maxCamCount);
        addType("rtspcamera");
    }
    // The video numbers the local archive's media files hold recordings under, as the archive marks
    // them on the device's items; the others unmarked.
    static void markRecorded(IfDeviceInfo* device, const QList<int>& numbers)
    {
        for (int n = 0; n < 8; ++n)
            if (numbers.contains(n))
                device->addItemProperty(QStringLiteral("video"), n, QStringLiteral("recorded"));
            else
                device->removeItemProperty(QStringLiteral("video"), n, QStringLiteral("recorded"));
    }
    void addType(const QString& id, const QString& category = QStringLiteral("NetworkCamera"),
        const QSet<QGuid>& interfaces = {})
    {
        QHardwareType type;
        type.id = id;
        type.itemName = id + " item";
        type.categoryId = category;
        type.object = "object." + id;
        type.interfaces = interfaces;
        ASSERT_TRUE(m_manager->addHardwareType(type));
    }
    QHardwareDeviceData device(const QString& hardwareId)
    {
        QHardwareDeviceData d;
        d.hardwareId = hardwareId;
        d.model = "M";
        return d;
    }

    QFakeClockScheduler m_main;
    FakeApp m_app;
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> m_operator { new FakeUser(QStringLiteral("operator")) };
    QIfPtr<Subscriber> m_subscriber { new Subscriber };
    QIfPtr<IfObjectProxy> m_subscribed;
    std::unique_ptr<QCorePluginHardwareManager> m_manager;
};

} // namespace

TEST_F(HardwareManagerTest, InitRegistersTheFamilyCategoriesAndConfigItem)
{
    start(4, true);
    EXPECT_EQ(m_manager->name(), "HardwareManager");
    IfHardwareManager* hm = nullptr;
    ASSERT_TRUE(m_manager->queryInterface(IfHardwareManager::IID, reinterpret_cast<void**>(&hm)));
    EXPECT_EQ(hm, static_cast<IfHardwareManager*>(m_manager.get()));
    IfMsgBase* created = nullptr;
    ASSERT_TRUE(m_io.create("HardwareGetVirtualOutputCount", &created));
    QIfPtr<IfMsgBase>::adopt(created);
    QStringList ids;
    for (const QHardwareCategoryInfo& c : m_manager->hardwareCategories())
        ids << c.id;
    EXPECT_EQ(ids, QStringList({ "IoBoard", "NetworkCamera", "Other", "PciBoard", "SerialPort" }));
    EXPECT_EQ(m_manager->hardwareCategory("IoBoard").name, "I/O BOARDS");
    EXPECT_EQ(m_manager->hardwareCategory("SerialPort").itemName, "SERIAL PORT");
    EXPECT_TRUE(m_manager->hardwareCategory("none").id.isEmpty());
    EXPECT_TRUE(m_manager->device()->hasConfigObject("object.hardware"));

    // Without an engine root init fails.
    QCorePluginHardwareManager other(QStringLiteral("hux"), 4, false);
    EXPECT_FALSE(other.init(nullptr, QString()));
    other.exit();
}

TEST_F(HardwareManagerTest, NewHardwareIdsNeverGoBack)
{
    start();
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.0");
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.1");
    EXPECT_EQ(m_manager->newHardwareId("virtualOutputs"), "virtualOutputs.2"); // shared by all types

    restart();
    addType("rtspcamera");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.0")));
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.7")));
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.x")));
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.8");
    // A number at the top of the range is ignored instead of overflowing.
    ASSERT_TRUE(m_manager->addHardwareDevice(
        device(QString("rtspcamera.%1").arg(std::numeric_limits<qint32>::max()))));
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.9");
}

// A site set up before the last number was kept: its file names its devices' channels, not the
// number. A device its plugin registers from its own settings, or one the map alone names, keeps
// its number from the next device after it is removed, over a restart too.
TEST_F(HardwareManagerTest, AnIdFromASettingsFileWithoutTheLastNumberIsNotHandedOutAgain)
{
    const struct {
        const char* name;
        const char* id;
        bool registered; // by its plugin, from its settings
        bool restartFirst;
        const char* next;
    } cases[] = {
        { "registered, removed", "rtspcamera.1", true, false, "rtspcamera.2" },
        { "registered, removed, restarted", "rtspcamera.1", true, true, "rtspcamera.2" },
        { "named by the map alone, removed", "rtspcamera.5", false, false, "rtspcamera.6" },
        { "named by the map alone, removed, restarted", "rtspcamera.5", false, true, "rtspcamera.6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_manager) {
            m_manager->stop();
            m_manager->exit();
            m_manager.reset();
        }
        {
            // The file as that version left it, through the settings the manager reads.
            IfSettings* group = nullptr;
            ASSERT_TRUE(m_settings.localGroupForConnection(QStringLiteral("hardwareManager"), &group) && group);
            group->removeAll();
            IfSettings* map = nullptr;
            ASSERT_TRUE(group->subgroup(QStringLiteral("HardwareChannelMap"), &map) && map);
            map->setValues({ { QStringLiteral("video@%1@0").arg(c.id), 0 } });
            map->release();
            EXPECT_FALSE(group->value(QStringLiteral("lastHardwareNumber")).isValid());
            ASSERT_TRUE(group->sync());
            group->release();
        }
        start();
        ASSERT_EQ(m_manager->deviceChannel("video", c.id, 0, -2), 0) << "its channel read from the file";
        addType("rtspcamera");
        if (c.registered)
            ASSERT_TRUE(m_manager->addHardwareDevice(device(c.id)));
        const auto remove = make<IfHardwareRemove>();
        remove->req().hardwareId = c.id;
        send(remove.get());
        if (c.registered)
            ASSERT_TRUE(m_manager->delHardwareDevice(c.id));
        ASSERT_TRUE(storedMap().isEmpty()) << "its channels went with it";
        if (c.restartFirst) {
            restart();
            addType("rtspcamera");
        }
        EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), c.next);
    }
}

TEST_F(HardwareManagerTest, TypesAndDevicesRegisterOnceAndAnnounceTheirChanges)
{
    start();
    subscribe();
    EXPECT_FALSE(m_manager->addHardwareDevice(device("rtspcamera.0"))); // type not registered
    const QGuid declared = IfHardwareGetVirtualOutputCount::IID;
    addType("virtualOutputs", "IoBoard", { declared });
    QHardwareType clash;
    clash.id = "other";
    clash.interfaces = { declared };
    EXPECT_FALSE(m_manager->addHardwareType(clash));
    EXPECT_FALSE(m_manager->addHardwareType(QHardwareType()));
    QHardwareType again;
    again.id = "virtualOutputs";
    EXPECT_FALSE(m_manager->addHardwareType(again));
    EXPECT_EQ(m_manager->hardwareTypeIds(), QStringList({ "virtualOutputs" }));
    EXPECT_EQ(m_manager->hardwareType("virtualOutputs").object, "object.virtualOutputs");

    ASSERT_TRUE(m_manager->addHardwareDevice(device("virtualOutputs.0")));
    EXPECT_FALSE(m_manager->addHardwareDevice(device("virtualOutputs.0")));
    QHardwareDeviceData changed = device("virtualOutputs.0");
    changed.model = "N";
    EXPECT_TRUE(m_manager->setHardwareDevice(changed));
    EXPECT_FALSE(m_manager->setHardwareDevice(device("virtualOutputs.5")));
    EXPECT_EQ(m_manager->hardwareDevice("virtualOutputs.0").model, "N");
    EXPECT_TRUE(m_manager->delHardwareDevice("virtualOutputs.0"));
    EXPECT_FALSE(m_manager->delHardwareDevice("virtualOutputs.0"));

    const auto list = m_subscriber->of<IfHardwareListNotify>();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->data().operation, "add");
    EXPECT_EQ(list[1]->data().operation, "change");
    EXPECT_EQ(list[2]->data().operation, "remove");
    EXPECT_EQ(list[2]->data().hardwareId, "virtualOutputs.0");

    // Unregistering the type frees its command interfaces.
    EXPECT_TRUE(m_manager->delHardwareType("virtualOutputs"));
    EXPECT_FALSE(m_manager->delHardwareType("virtualOutputs"));
    EXPECT_TRUE(m_manager->addHardwareType(clash));
}

TEST_F(HardwareManagerTest, NotificationsCarryTheDeviceFilter)
{
    start();
    subscribe();
    addType("rtspcamera");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.0")));
    ASSERT_EQ(m_subscriber->messages.size(), 1);
    IfMsg* message = m_subscriber->messages[0].get();
    // An administrator of the device receives it, a user without rights does not.
    IfMsgFilter* filter = nullptr;
    ASSERT_TRUE(message->filter(&filter));
    QIfPtr<IfMsgFilter>::adopt(filter);
    QPeerUser admin, plain;
    ASSERT_TRUE(QPeerUser::make(m_admin.get(), &admin));
    ASSERT_TRUE(QPeerUser::make(m_operator.get(), &plain));
    IfMsg* out = nullptr;
    EXPECT_TRUE(qApplyFilterForPeer(message, admin, &out));
    ASSERT_EQ(out, message);
    out->release();
    out = nullptr;
    EXPECT_FALSE(qApplyFilterForPeer(message, plain, &out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(HardwareManagerTest, AChannelStateIsPostedOnlyWhenItChanges)
{
    start();
    subscribe();
    addType("rtspcamera");
    const QHardwareChannel video0 { "video", "rtspcamera.0", 0 };
    m_manager->setHardwareState(video0, { "connecting", false }); // device not registered: ignored
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.0")));
    m_manager->setHardwareState(video0, { "connecting", false });
    m_manager->setHardwareState(video0, { "connecting", false });
    m_manager->setHardwareState(video0, { "connecting", true });
    m_manager->setHardwareState("rtspcamera.0", { "offline", true });
    const auto states = m_subscriber->of<IfHardwareStateNotify>();
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[1]->data().data.state.error, true);
    EXPECT_EQ(states[2]->data().data.channel.channelType, "");
    EXPECT_EQ(m_manager->hardwareState(video0).message, "connecting");
    EXPECT_EQ(m_manager->hardwareState("rtspcamera.0").message, "offline");
    EXPECT_TRUE(m_manager->hardwareState(QHardwareChannel { "audio", "rtspcamera.0", 0 }).message.isEmpty());
}

TEST_F(HardwareManagerTest, VideoChannelsBeyondTheCameraCountAreNotConnected)
{
    start(4);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", n, -1), n < 4 ? n : -1);
    EXPECT_EQ(m_manager->deviceChannel(QHardwareChannel { "audio", "rtspcamera.0", 0 }, 4), 4);
    // The assignment stays in the map.
    EXPECT_EQ(m_manager->hardwareChannel("video", 4).hardwareId, "rtspcamera.0");
    EXPECT_EQ(m_manager->hardwareChannel("video", 4).channel, 4);
    EXPECT_EQ(m_manager->hardwareChannel("video", 9).channel, -1);
    EXPECT_TRUE(m_manager->hardwareChannel("video", 9).hardwareId.isEmpty());
    // -2 only asks.
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.9", 0, -2), -1);
    EXPECT_EQ(m_manager->hardwareChannel("video", 5).channel, -1);

    restart(0);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 0, -1), -1);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.5", 0, -1), -1);
}

TEST_F(HardwareManagerTest, ABurstOfAssignmentsIsSavedOnceASecondAfterTheLast)
{
    start();
    for (int n = 0; n < 10; ++n) {
        m_manager->deviceChannel("audio", QString("rtspcamera.%1").arg(n), 0, -1);
        m_main.advance(90);
        EXPECT_TRUE(storedMap().isEmpty()) << n;
    }
    m_main.advance(QCorePluginHardwareManager::SaveDelayMsec - 91);
    EXPECT_TRUE(storedMap().isEmpty());
    m_main.advance(1);
    EXPECT_EQ(storedMap().size(), 10);
    EXPECT_EQ(m_main.timedCount(), 0);

    // Known channels assign nothing and save nothing; a save scheduled before stop never runs.
    m_manager->deviceChannel("audio", "rtspcamera.10", 0, -1);
    m_manager->stop();
    m_main.advance(5000);
    EXPECT_EQ(storedMap().size(), 10);
}

TEST_F(HardwareManagerTest, AssignmentsOutliveTheDeviceAndARestart)
{
    start();
    addType("rtspcamera");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.0")));
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.1")));
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, 2), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 0, -1), 0);
    ASSERT_TRUE(m_manager->delHardwareDevice("rtspcamera.1"));
    restart();
    addType("rtspcamera");
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, -2), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.2", 0, -1), 1);
}

TEST_F(HardwareManagerTest, ListCommandsAnswerFromTheRegistries)
{
    start(4);
    addType("rtspcamera");
    addType("virtualOutputs", "IoBoard");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.0")));
    ASSERT_TRUE(m_manager->addHardwareDevice(device("virtualOutputs.1")));
    m_manager->setHardwareState(QHardwareChannel { "video", "rtspcamera.0", 0 }, { "a", false });
    m_manager->setHardwareState(QHardwareChannel { "video", "rtspcamera.0", 1 }, { "b", false });
    m_manager->setHardwareState("virtualOutputs.1", { "c", true });
    m_manager->deviceChannel("video", "rtspcamera.0", 0, -1);
    m_manager->deviceChannel("video", "rtspcamera.0", 1, 6); // beyond the camera count
    m_manager->deviceChannel("output", "virtualOutputs.1", 0, -1);
    m_manager->deviceChannel("output", "gone.3", 0, -1); // device not registered

    auto categories = make<IfHardwareCategoryList>();
    EXPECT_EQ(send(categories.get()), 1);
    EXPECT_EQ(categories->res().categoryList.size(), 5);
    auto types = make<IfHardwareTypeList>();
    EXPECT_EQ(send(types.get()), 1);
    ASSERT_EQ(types->res().hardwareTypeList.size(), 2);
    EXPECT_EQ(types->res().hardwareTypeList[1].categoryId, "IoBoard");
    auto devices = make<IfHardwareDeviceList>();
    EXPECT_EQ(send(devices.get()), 1);
    EXPECT_EQ(devices->res().hardwareDeviceList.size(), 2);

    struct Case
    {
        QString hardwareId, channelType;
        qint32 channel;
        int count;
    };
    for (const Case& c : { Case { "", "", -1, 3 }, Case { "", "", 0, 2 }, Case { "rtspcamera.0", "", -1, 2 },
             Case { "", "video", 1, 1 }, Case { "virtualOutputs.1", "video", -1, 0 } }) {
        auto states = make<IfHardwareStateList>();
        states->req() = { c.hardwareId, c.channelType, c.channel };
        EXPECT_EQ(send(states.get()), 1);
        EXPECT_EQ(states->res().stateList.size(), c.count) << qPrintable(c.hardwareId) << " " << c.channel;
    }

    auto channels = make<IfHardwareChannelList>();
    EXPECT_EQ(send(channels.get()), 1);
    EXPECT_EQ(channels->res().maxVideoChannelCount, 4);
    EXPECT_EQ(channels->res().deviceId, "hux");
    ASSERT_EQ(channels->res().channelList.size(), 2);
    EXPECT_EQ(channels->res().channelList[0].channelType, "output");
    EXPECT_EQ(channels->res().channelList[1].hardwareId, "rtspcamera.0");

    auto connected = make<IfHardwareGetConnectedChannel>();
    connected->req().hardwareChannel = { "video", "rtspcamera.0", 1 };
    EXPECT_EQ(send(connected.get()), 1);
    EXPECT_EQ(connected->res().deviceChannel, -1); // 6 is beyond the camera count
    auto unknown = make<IfHardwareGetConnectedChannel>();
    unknown->req().hardwareChannel = { "video", "rtspcamera.0", 9 };
    EXPECT_EQ(send(unknown.get()), 1);
    EXPECT_EQ(unknown->res().deviceChannel, -1);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 9, -2), -1); // nothing assigned
}

TEST_F(HardwareManagerTest, CommandsNeedAnAdministratorOfTheDevice)
{
    start();
    auto local = make<IfHardwareCategoryList>();
    EXPECT_EQ(send(local.get()), 1);
    auto admin = make<IfHardwareCategoryList>();
    admin->setUser(m_admin.get());
    EXPECT_EQ(send(admin.get()), 1);
    auto plain = make<IfHardwareCategoryList>();
    plain->setUser(m_operator.get());
    EXPECT_EQ(send(plain.get()), 4);
    EXPECT_TRUE(plain->res().categoryList.isEmpty());
    auto peer = make<IfHardwareCategoryList>();
    peer->setAddress(QStringLiteral("10.0.0.7:5000"));
    EXPECT_EQ(send(peer.get()), 4);
}

TEST_F(HardwareManagerTest, OtherCommandsGoToTheTypeThatDeclaredThem)
{
    start();
    addType("virtualOutputs", "IoBoard", { IfHardwareGetVirtualOutputCount::IID });
    // Nothing serves the type's object yet: the proxy answers 10.
    auto count = make<IfHardwareGetVirtualOutputCount>();
    EXPECT_EQ(send(count.get()), 10);
    for (const char* name : { "HardwareGetDevice", "HardwareConnect", "HardwareSetChannelName" }) {
        IfMsgBase* raw = nullptr;
        ASSERT_TRUE(m_io.create(name, &raw));
        auto cmd = QIfPtr<IfMsgBase>::adopt(raw);
        IfCmdBase* base = nullptr;
        ASSERT_TRUE(cmd->queryInterface(IfCmdBase::IID, reinterpret_cast<void**>(&base)));
        auto held = QIfPtr<IfCmdBase>::adopt(base);
        EXPECT_EQ(send(held.get()), 7) << name;
    }
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = "rtspcamera.0";
    EXPECT_EQ(send(remove.get()), 5);
}

TEST_F(HardwareManagerTest, RemoveDropsTheAssignmentsBeforeThePluginAnswers)
{
    start();
    addType("virtualOutputs", "IoBoard");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("virtualOutputs.0")));
    m_manager->deviceChannel("output", "virtualOutputs.0", 0, -1);
    m_manager->deviceChannel("output", "virtualOutputs.0", 1, -1);
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = "virtualOutputs.0";
    // The type's object has no service: the proxy answers 10, the assignments are gone and saved.
    EXPECT_EQ(send(remove.get()), 10);
    EXPECT_EQ(m_manager->deviceChannel("output", "virtualOutputs.0", 0, -2), -1);
    EXPECT_TRUE(storedMap().isEmpty());
    EXPECT_EQ(m_manager->deviceChannel("output", "virtualOutputs.4", 0, -1), 0);
}

TEST_F(HardwareManagerTest, ConfigItemChangesPostAnEmptyState)
{
    start(4, false);
    subscribe();
    m_manager->device()->addConfigItem("V", "object.x", "X", "i", "c");
    m_main.advance(10000); // the device announces a burst of changes once, a moment later
    const auto states = m_subscriber->of<IfHardwareStateNotify>();
    ASSERT_GE(states.size(), 1);
    EXPECT_TRUE(states.last()->data().data.channel.hardwareId.isEmpty());
    EXPECT_FALSE(states.last()->data().data.state.error);
}

namespace {

// The manager with two device-plugin types whose objects fake plugins serve.
class HardwareCommandTest : public HardwareManagerTest
{
protected:
    void SetUp() override
    {
        HardwareManagerTest::SetUp();
        start(4);
        addType("rtspcamera");
        addType("onvifcamera");
        ASSERT_TRUE(m_rtsp.connect(&m_objects, "object.rtspcamera"));
        ASSERT_TRUE(m_onvif.connect(&m_objects, "object.onvifcamera"));
        for (const char* id : { "rtspcamera.0", "rtspcamera.1", "onvifcamera.2" })
            ASSERT_TRUE(m_manager->addHardwareDevice(device(id)));
    }
    void TearDown() override
    {
        m_rtsp.releaseHeld(IfCmdBase::Cancelled);
        m_onvif.releaseHeld(IfCmdBase::Cancelled);
        HardwareManagerTest::TearDown();
    }
    template <class I> QIfPtr<I> connectChannel(const QHardwareChannel& channel, qint32 to)
    {
        auto cmd = make<IfHardwareConnectChannel>();
        cmd->req().hardwareChannel = channel;
        cmd->req().connectToDeviceChannel = to;
        send(cmd.get());
        return cmd;
    }

    FakeHardwarePlugin m_rtsp { &m_main, "hux" };
    FakeHardwarePlugin m_onvif { &m_main, "hux" };
};

} // namespace

TEST_F(HardwareCommandTest, ConnectingTakesTheChannelFromItsHolderAndTellsBothPlugins)
{
    ASSERT_EQ(m_manager->deviceChannel("video", "onvifcamera.2", 0, 2), 2);
    m_main.advance(QCorePluginHardwareManager::SaveDelayMsec);
    auto cmd = connectChannel<IfHardwareConnectChannel>({ "video", "rtspcamera.0", 0 }, 2);
    EXPECT_EQ(cmd->state(), 1);
    EXPECT_EQ(
        m_rtsp.received, QStringList({ "HardwareDisconnect rtspcamera.0", "HardwareConnect rtspcamera.0" }));
    EXPECT_EQ(m_onvif.received,
        QStringList({ "HardwareDisconnect onvifcamera.2", "HardwareConnect onvifcamera.2" }));
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 0, -2), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "onvifcamera.2", 0, -1), -1); // displaced stays off
    const QVariantHash stored = storedMap();
    EXPECT_EQ(stored.value("video@rtspcamera.0@0").toInt(), 2);
    EXPECT_EQ(stored.value("video@onvifcamera.2@0").toInt(), -1);
}

TEST_F(HardwareCommandTest, ChannelCommandsReportTheResultOfAllSteps)
{
    struct Case
    {
        const char* label;
        QHardwareChannel channel;
        qint32 to;
        int status;
        int sent; // commands the rtsp plugin received
    };
    const Case cases[] = {
        { "video beyond the camera count", { "video", "rtspcamera.0", 0 }, 4, 4, 0 },
        { "audio has no such limit", { "audio", "rtspcamera.0", 0 }, 4, 1, 2 },
        { "negative device channel", { "video", "rtspcamera.0", 1 }, -1, 2, 2 },
        { "type not registered", { "video", "other.1", 0 }, 1, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_rtsp.received.clear();
        auto cmd = connectChannel<IfHardwareConnectChannel>(c.channel, c.to);
        EXPECT_EQ(cmd->state(), c.status);
        EXPECT_EQ(m_rtsp.received.size(), c.sent);
    }
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 1, -2), -1);

    // A plugin that fails its connect makes the whole command fail, after every step ran.
    m_rtsp.received.clear();
    m_rtsp.answer("HardwareDisconnect", IfCmdBase::Failed);
    auto failed = connectChannel<IfHardwareConnectChannel>({ "video", "rtspcamera.1", 0 }, 3);
    EXPECT_EQ(failed->state(), 2);
    EXPECT_EQ(m_rtsp.received.size(), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, -2), 3);

    m_rtsp.answer("HardwareDisconnect", IfCmdBase::Success);
    m_rtsp.received.clear();
    auto disconnect = make<IfHardwareDisconnectChannel>();
    disconnect->req().hardwareChannel = { "video", "rtspcamera.1", 0 };
    EXPECT_EQ(send(disconnect.get()), 1);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, -1), -1);
    auto unknown = make<IfHardwareDisconnectChannel>();
    unknown->req().hardwareChannel = { "video", "rtspcamera.1", 7 };
    EXPECT_EQ(send(unknown.get()), 2);
    EXPECT_EQ(m_rtsp.received,
        QStringList({ "HardwareDisconnect rtspcamera.1", "HardwareConnect rtspcamera.1",
            "HardwareDisconnect rtspcamera.1", "HardwareConnect rtspcamera.1" }));
}

TEST_F(HardwareCommandTest, APluginThatNeverAnswersTimesOutWithoutStallingMainThread)
{
    m_rtsp.answer("HardwareDisconnect", 0); // held
    auto cmd = connectChannel<IfHardwareConnectChannel>({ "video", "rtspcamera.0", 0 }, 1);
    EXPECT_EQ(cmd->state(), 0);
    ASSERT_EQ(m_rtsp.held.size(), 1);
    // "mainThread" goes on serving while the plugin holds the command.
    auto list = make<IfHardwareCategoryList>();
    EXPECT_EQ(send(list.get()), 1);
    m_main.advance(QCorePluginHardwareManager::ConnectTimeoutMsec - 1);
    EXPECT_EQ(cmd->state(), 0);
    m_main.advance(1);
    EXPECT_EQ(m_rtsp.held[0]->state(), 6);
    EXPECT_EQ(cmd->state(), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 0, -2), 1); // the map step still ran
    // The wait tells the log what a blocking command wait would.
    EXPECT_TRUE(m_log.contains("QCmdWait: Invoking 'HardwareDisconnect' ..."));
    EXPECT_TRUE(m_log.contains("QCmdWait: Command 'HardwareDisconnect' failed "));
    EXPECT_TRUE(m_log.contains("QCmdWait: Command 'HardwareConnect' finished successfully after "));
}

TEST_F(HardwareCommandTest, DiscoveryFansOutAndMergesTheAnswersOfItsCategory)
{
    m_onvif.discovery.categoryId = "NetworkCamera";
    m_onvif.discovery.running = true;
    m_onvif.discovery.discoveredHardware = { device("found.1"), device("found.2") };
    m_rtsp.answer("HardwareDiscoveryData", IfCmdBase::NotSupported);

    auto start = make<IfHardwareDiscoveryStart>();
    start->req().categoryId = "NetworkCamera";
    EXPECT_EQ(send(start.get()), 1);
    auto serial = make<IfHardwareDiscoveryStart>();
    serial->req().categoryId = "SerialPort";
    EXPECT_EQ(send(serial.get()), 5);

    auto data = make<IfHardwareDiscoveryData>();
    data->req().categoryId = "NetworkCamera";
    EXPECT_EQ(send(data.get()), 1);
    EXPECT_EQ(data->res().categoryId, "NetworkCamera");
    EXPECT_TRUE(data->res().running);
    EXPECT_EQ(data->res().discoveredHardware.size(), 2);
    // An empty category merges only answers with an empty category.
    auto all = make<IfHardwareDiscoveryData>();
    EXPECT_EQ(send(all.get()), 1);
    EXPECT_FALSE(all->res().running);
    EXPECT_TRUE(all->res().discoveredHardware.isEmpty());

    // A plugin that never answers is left out after 60 s; the others are merged.
    m_rtsp.answer("HardwareDiscoveryData", 0);
    auto late = make<IfHardwareDiscoveryData>();
    late->req().categoryId = "NetworkCamera";
    EXPECT_EQ(send(late.get()), 0);
    m_main.advance(QCorePluginHardwareManager::DiscoveryTimeoutMsec);
    EXPECT_EQ(late->state(), 1);
    EXPECT_EQ(late->res().discoveredHardware.size(), 2);

    auto cancel = make<IfHardwareDiscoveryCancel>();
    EXPECT_EQ(send(cancel.get()), 1);
    EXPECT_TRUE(m_onvif.received.contains("HardwareDiscoveryCancel"));
    EXPECT_TRUE(m_rtsp.received.contains("HardwareDiscoveryCancel"));
}

TEST_F(HardwareCommandTest, RemoveAndDeclaredCommandsReachThePlugin)
{
    m_manager->deviceChannel("video", "rtspcamera.1", 0, -1);
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = "rtspcamera.1";
    m_rtsp.answer("HardwareRemove", IfCmdBase::Failed);
    EXPECT_EQ(send(remove.get()), 2); // the plugin's answer
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, -2), -1); // gone all the same
    EXPECT_TRUE(m_rtsp.received.contains("HardwareRemove rtspcamera.1"));
}

TEST_F(HardwareCommandTest, ExitCancelsWhatWaitsForAPlugin)
{
    m_onvif.answer("HardwareDiscoveryStart", 0);
    auto start = make<IfHardwareDiscoveryStart>();
    EXPECT_EQ(send(start.get()), 0);
    m_manager->save();
    m_manager->stop();
    m_manager->exit();
    m_manager.reset();
    EXPECT_EQ(start->state(), 3);
    m_main.advance(QCorePluginHardwareManager::DiscoveryTimeoutMsec);
    EXPECT_EQ(start->state(), 3);
}

TEST_F(HardwareManagerTest, ANumberTheArchiveKeepsRecordingsUnderIsNotGivenToANewDevice)
{
    start(4);
    addType("rtspcamera");
    ASSERT_TRUE(m_manager->addHardwareDevice(device("rtspcamera.1")));
    ASSERT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, -1), 0);
    // The camera recorded on channel 0 (the local archive's bit) is removed; its recordings stay.
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw) && raw);
    const QIfPtr<IfDeviceInfo> hux = QIfPtr<IfDeviceInfo>::adopt(raw);
    QBitArray archived(1);
    archived.setBit(0);
    hux->setMask(QStringLiteral("video"), archived, 2, 1);
    markRecorded(hux.get(), { 0 });
    const auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = QStringLiteral("rtspcamera.1");
    send(remove.get());
    // A new camera gets the next number; the old one's stays free for its recordings.
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.5", 0, -1), 1);
    EXPECT_TRUE(m_manager->hardwareChannel("video", 0).hardwareId.isEmpty());
    // Asked for by its plugin (a stored assignment), the number is still given.
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.6", 0, 0), 0);
    // With every other number taken, a new camera gets none, and the log says why.
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.7", 0, -1), 2);
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.8", 0, -1), 3);
    hux->setMask(QStringLiteral("video"), QBitArray(), 2, 1);
    QBitArray recorded(5, true);
    hux->setMask(QStringLiteral("video"), recorded, 2, 0);
    markRecorded(hux.get(), { 0, 1, 2, 3, 4 });
    EXPECT_EQ(m_manager->deviceChannel("video", "rtspcamera.9", 0, -1), -1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("No video channel for rtspcamera.9: all 4 are in use by devices.")));
    markRecorded(hux.get(), {});
    hux->setMask(QStringLiteral("video"), QBitArray(), 2, 0);
}

// The archive mask marks every camera's channel (each camera's own bit, and those its archive
// records): only the numbers under which the media files hold recordings are held from a new
// camera once their camera is removed, the status of a camera left without one says which, and the
// log says so each time they change (at a start while they hold, and when they are free again).
TEST_F(HardwareManagerTest, OnlyTheNumbersTheMediaFilesHoldRecordingsUnderAreHeld)
{
    const struct {
        const char* what;
        QList<int> recorded; // numbers the media files hold recordings under
        int removed; // the camera removed, by its channel
        int next; // the new camera's channel
        QString status;
        QString logged;
    } cases[] = {
        { "none recorded, C4 removed", {}, 3, 3, QString(), QString() },
        { "C2 recorded, C4 removed", { 1 }, 3, 3, QString(), QString() },
        { "C2 recorded, C2 removed", { 1 }, 1, -1,
            QStringLiteral("no free video channel (4 of 4 in use, C2 by the recordings of a removed device in the local "
                           "archive)"),
            QStringLiteral("Video channel numbers held by the recordings of a removed device in the local archive, "
                           "given to no other device while the archive holds recordings under them: C2.") },
    };
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw) && raw);
    const QIfPtr<IfDeviceInfo> hux = QIfPtr<IfDeviceInfo>::adopt(raw);
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hux->setMask(QStringLiteral("video"), QBitArray(4, true), 2, -1);
        markRecorded(hux.get(), {});
        startOnProfile(QStringLiteral("held%1").arg(++round), 4);
        for (int n = 0; n < 4; ++n) {
            const QString id = QStringLiteral("rtspcamera.%1").arg(n);
            ASSERT_TRUE(m_manager->addHardwareDevice(device(id)));
            ASSERT_EQ(m_manager->deviceChannel("video", id, 0, n), n);
        }
        // The archive opens and marks what its files hold: a camera's own number holds nothing.
        markRecorded(hux.get(), c.recorded);
        m_main.advance(QDeviceInfo::NotifyDelayMsec); // the device's changes are told once a burst ends
        const auto remove = make<IfHardwareRemove>();
        remove->req().hardwareId = QStringLiteral("rtspcamera.%1").arg(c.removed);
        send(remove.get());
        ASSERT_TRUE(m_manager->delHardwareDevice(remove->req().hardwareId));
        const QHardwareChannel camera { QStringLiteral("video"), QStringLiteral("rtspcamera.9"), 0 };
        ASSERT_TRUE(m_manager->addHardwareDevice(device(camera.hardwareId)));
        EXPECT_EQ(m_manager->deviceChannel(camera, -1), c.next);
        EXPECT_EQ(m_manager->noFreeChannelText(camera), c.status);
        QStringList infos;
        for (const FakeLog::Line& line : m_log.lines())
            if (line.text.contains(QStringLiteral("held by")))
                infos << line.text;
        EXPECT_EQ(infos, c.logged.isEmpty() ? QStringList() : QStringList { c.logged });
        if (c.recorded.isEmpty())
            continue;
        if (!c.logged.isEmpty()) {
            // Said again at the next start while it holds.
            restart();
            addType("rtspcamera");
            EXPECT_EQ(m_log.lines().last().text, c.logged);
            ASSERT_TRUE(m_manager->addHardwareDevice(device(camera.hardwareId)));
        }
        // The ring reused the last file of those recordings: the number is free again, and said so.
        markRecorded(hux.get(), {});
        m_main.advance(QDeviceInfo::NotifyDelayMsec);
        EXPECT_EQ(m_log.contains(
                      QStringLiteral("No video channel number is held by recordings of a removed device any more.")),
            !c.logged.isEmpty());
        if (c.next == -1) {
            ASSERT_TRUE(m_manager->addHardwareDevice(device(QStringLiteral("rtspcamera.10"))));
            EXPECT_EQ(m_manager->deviceChannel("video", QStringLiteral("rtspcamera.10"), 0, -1), c.removed)
                << "a new camera gets it";
        }
    }
    hux->setMask(QStringLiteral("video"), QBitArray(), 2, -1);
    markRecorded(hux.get(), {});
}

TEST_F(HardwareManagerTest, ACameraPastTheChannelsIsToldTheLimitAndTheLogSaysWhichCauseHolds)
{
    const struct
    {
        const char* what;
        qint32 maxCamCount;
        QList<int> devices; // device channels held by other cameras
        QList<int> recorded; // numbers the local archive keeps recordings under
        QString warning;
        QString status;
    } cases[] = {
        { "every channel held by a camera", 4, { 0, 1, 2, 3 }, {},
            QStringLiteral("No video channel for rtspcamera.9: all 4 are in use by devices."),
            QStringLiteral("no free video channel (4 of 4 in use)") },
        { "one held by a removed camera's recordings", 4, { 0, 1, 3 }, { 2 },
            QStringLiteral("No video channel for rtspcamera.9: 3 of the 4 are in use by devices and 1 (2) hold the "
                           "recordings of a removed device; such a number is given again once the archive holds no "
                           "recording under it."),
            QStringLiteral("no free video channel (4 of 4 in use, C3 by the recordings of a removed device in the "
                           "local archive)") },
        { "two held by recordings, one of them a camera's too", 4, { 0, 1 }, { 1, 2, 3 },
            QStringLiteral("No video channel for rtspcamera.9: 2 of the 4 are in use by devices and 2 (2, 3) hold "
                           "the recordings of a removed device; such a number is given again once the archive holds "
                           "no recording under it."),
            QStringLiteral("no free video channel (4 of 4 in use, C3, C4 by the recordings of a removed device in "
                           "the local archive)") },
        { "no video channel allowed", 0, {}, {},
            QStringLiteral("No video channel for rtspcamera.9: The licence allows no video channel."),
            QStringLiteral("no free video channel (0 of 0 in use)") },
    };
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(m_devices.device(QStringLiteral("hux"), &raw) && raw);
    const QIfPtr<IfDeviceInfo> hux = QIfPtr<IfDeviceInfo>::adopt(raw);
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOnProfile(QStringLiteral("conn%1").arg(++round + 1), c.maxCamCount);
        QBitArray bits(4);
        for (int n : c.recorded)
            bits.setBit(n);
        hux->setMask(QStringLiteral("video"), bits, 2, 1);
        markRecorded(hux.get(), c.recorded);
        for (int n : c.devices) {
            const QString id = QStringLiteral("rtspcamera.%1").arg(n);
            ASSERT_TRUE(m_manager->addHardwareDevice(device(id)));
            ASSERT_EQ(m_manager->deviceChannel("video", id, 0, n), n);
        }
        const QHardwareChannel camera { QStringLiteral("video"), QStringLiteral("rtspcamera.9"), 0 };
        ASSERT_TRUE(m_manager->addHardwareDevice(device(camera.hardwareId)));
        EXPECT_EQ(m_manager->deviceChannel(camera, -1), -1);
        QStringList warnings;
        for (const FakeLog::Line& line : m_log.warnings())
            warnings << line.text;
        EXPECT_EQ(warnings, QStringList { c.warning });
        EXPECT_EQ(m_manager->noFreeChannelText(camera), c.status);
        // Asked again (the camera connects again): no second warning.
        EXPECT_EQ(m_manager->deviceChannel(camera, -1), -1);
        EXPECT_EQ(m_log.warnings().size(), 1);
        // A camera holding a channel, and one disconnected on purpose, are short of nothing.
        if (!c.devices.isEmpty()) {
            const QHardwareChannel held { QStringLiteral("video"), QStringLiteral("rtspcamera.%1").arg(c.devices[0]), 0 };
            EXPECT_EQ(m_manager->noFreeChannelText(held), QString());
            const auto drop = make<IfHardwareDisconnectChannel>();
            drop->req().hardwareChannel = held;
            // No plugin answers here: the map's step is what counts.
            send(drop.get());
            EXPECT_EQ(m_manager->deviceChannel(held, -1), -1);
            EXPECT_EQ(m_manager->noFreeChannelText(held), QString());
            EXPECT_EQ(m_log.warnings().size(), 1) << "a channel disconnected on purpose is no shortage";
        }
    }
    hux->setMask(QStringLiteral("video"), QBitArray(), 2, 1);
    markRecorded(hux.get(), {});
}

TEST_F(HardwareManagerTest, AHardwareIdIsNeverHandedOutAgain)
{
    start();
    addType("rtspcamera");
    const QString first = m_manager->newHardwareId("rtspcamera");
    ASSERT_EQ(first, "rtspcamera.0");
    ASSERT_TRUE(m_manager->addHardwareDevice(device(first)));
    ASSERT_EQ(m_manager->deviceChannel("video", first, 0, -1), 0);
    // Removed: its assignments go, its number stays used.
    const auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = first;
    send(remove.get());
    ASSERT_TRUE(m_manager->delHardwareDevice(first));
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.1");
    // Not over a restart either, with no device of the type left to count from.
    restart();
    addType("rtspcamera");
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.2");
    // A hardware channel the map still names (its plugin not loaded) counts as well.
    ASSERT_EQ(m_manager->deviceChannel("video", "rtspcamera.7", 0, -1), 0);
    EXPECT_EQ(m_manager->newHardwareId("rtspcamera"), "rtspcamera.8");
    restart();
    EXPECT_EQ(m_manager->newHardwareId("virtualOutputs"), "virtualOutputs.9");
}

TEST_F(HardwareManagerTest, AChannelChangeTheFileCannotTakeIsRefusedWithTheReasonAndUndone)
{
    SmallVolume volume(m_dir.path() + "/settings", "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    m_settings.disconnect();
    m_settings.setRoot(volume.path());
    m_settings.connect(QStringLiteral("conn1"));
    start(4);
    addType("rtspcamera");
    FakeHardwarePlugin rtsp { &m_main, "hux" };
    ASSERT_TRUE(rtsp.connect(&m_objects, "object.rtspcamera"));
    for (const char* id : { "rtspcamera.0", "rtspcamera.1" })
        ASSERT_TRUE(m_manager->addHardwareDevice(device(id)));
    ASSERT_EQ(m_manager->deviceChannel("video", "rtspcamera.0", 0, 0), 0);
    ASSERT_EQ(m_manager->deviceChannel("video", "rtspcamera.1", 0, 1), 1);
    m_main.advance(QCorePluginHardwareManager::SaveDelayMsec);
    const QString ini = volume.path() + "/core/local/conn1/hardwareManager.ini";
    const auto stored = [&] {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray bytes = stored();
    ASSERT_TRUE(bytes.contains("video%40rtspcamera.1%400=1")) << bytes.constData();
    const auto channels = [&] {
        return QList<qint32> { m_manager->deviceChannel("video", "rtspcamera.0", 0, -2),
            m_manager->deviceChannel("video", "rtspcamera.1", 0, -2) };
    };
    ASSERT_TRUE(volume.makeReadOnly());

    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
        QStringList sent; // what the plugin was asked
    };
    const Case cases[] = {
        { "a removal",
            [&] {
                auto cmd = make<IfHardwareRemove>();
                cmd->req().hardwareId = "rtspcamera.1";
                send(cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            },
            {} },
        { "a connection to the other's channel",
            [&] {
                auto cmd = make<IfHardwareConnectChannel>();
                cmd->req().hardwareChannel = { "video", "rtspcamera.0", 0 };
                cmd->req().connectToDeviceChannel = 1;
                send(cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            },
            { "HardwareDisconnect rtspcamera.0", "HardwareDisconnect rtspcamera.1",
                "HardwareConnect rtspcamera.0", "HardwareConnect rtspcamera.1" } },
        { "a disconnection",
            [&] {
                auto cmd = make<IfHardwareDisconnectChannel>();
                cmd->req().hardwareChannel = { "video", "rtspcamera.1", 0 };
                send(cmd.get());
                return QIfPtr<IfCmdBase>(cmd);
            },
            { "HardwareDisconnect rtspcamera.1", "HardwareConnect rtspcamera.1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rtsp.received.clear();
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_EQ(cmd->errorText(),
            "The channel map cannot be saved: \"" + ini + "\": it is read-only ("
                + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        // The plugins connected again find the channels as they were.
        EXPECT_EQ(rtsp.received, c.sent);
        EXPECT_EQ(channels(), QList<qint32>({ 0, 1 }));
        EXPECT_EQ(stored(), bytes);
    }
    // Nothing of the refused changes waits in memory for the next write.
    ASSERT_TRUE(volume.makeWritable());
    restart();
    EXPECT_EQ(channels(), QList<qint32>({ 0, 1 }));
    EXPECT_TRUE(stored().contains("video%40rtspcamera.1%400=1")) << stored().constData();
    m_manager->stop();
    m_manager->exit();
    m_manager.reset();
}
