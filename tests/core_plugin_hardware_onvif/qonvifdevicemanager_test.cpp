// The ONVIF camera registry in a running engine, on its real settings files: adding, removing and
// reloading cameras, the discovery commands through the hardware manager against the fake camera's
// responder, the trace switches and the administrator check.

#include "fakeuser.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifsettingsmanager.h"
#include "onvifengine.h"
#include "qonvifcamera.h"
#include "qonvifdevicemanager.h"
#include "qonvifnetworkdiscovery.h"
#include "smallvolume.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace onviftest;

namespace {

class OnvifRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer and curl are needed";
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_camera.start(false, QString(), QStringLiteral("--discovery")));
        m_camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetDeviceInformation" } } });
        m_admin = QIfPtr<FakeUser>(new FakeUser);
        m_admin->allowAccess(QStringLiteral("hux"));
        m_admin->setAdmin(QStringLiteral("hux"));
        m_plain = QIfPtr<FakeUser>(new FakeUser);
        m_plain->allowAccess(QStringLiteral("hux"));
        m_registry.reset(new QOnvifDeviceManager(m_engine.app(), m_engine.manager()));
        m_engine.run([this] {
            m_registry->init(m_engine.scheduler(), nullptr, nullptr);
            m_registry->connect();
            m_registry->discovery()->setProbeTarget(QHostAddress::LocalHost, quint16(m_camera.discoveryPort()));
            m_registry->discovery()->setFirstRepeatDelay(50);
        });
    }
    void TearDown() override
    {
        if (m_registry) {
            m_engine.run([this] {
                m_registry->disconnect();
                m_registry->exit();
            });
            m_engine.run([] {}); // the cameras' deferred deletion
            m_registry.reset();
        }
    }
    QString file() const
    {
        return m_engine.app()->settings()->corePath() + "/local/" + m_engine.app()->connectionManager()->id()
            + "/OnvifDeviceManager.ini";
    }
    QStringList ids() { return m_engine.texts([this] { return m_registry->cameraIds(); }); }
    QOnvifCameraData record(const QString& address)
    {
        QOnvifCameraData data;
        data.address = address;
        data.xaddrs = QStringList { m_camera.url() };
        data.login = QStringLiteral("admin");
        data.password = QStringLiteral("secret");
        return data;
    }
    int add(const QList<QOnvifCameraData>& cameras, FakeUser* user = nullptr)
    {
        auto cmd = m_engine.make<IfOnvifAddCameras>();
        cmd->req().cameras = cameras;
        return m_engine.send(QStringLiteral("object.onvif.cameras"), cmd.get(), user ? user : m_admin.get());
    }
    void reconnect()
    {
        m_engine.run([this] { m_registry->disconnect(); });
        m_engine.run([this] { m_registry->connect(); });
    }

    Engine m_engine;
    FakeOnvifCamera m_camera;
    QIfPtr<FakeUser> m_admin;
    QIfPtr<FakeUser> m_plain;
    std::unique_ptr<QOnvifDeviceManager> m_registry;
};

TEST_F(OnvifRegistry, AddRemoveAndReload)
{
    EXPECT_EQ(add({ record("127.0.0.1"), record(QString()), record("127.0.0.1") }), IfCmdBase::Success);
    const QStringList added = ids();
    ASSERT_EQ(added.size(), 2); // the same address twice gives two cameras; the empty one none
    const int first = added[0].section('.', 1).toInt();
    EXPECT_EQ(QSet<QString>(added.begin(), added.end()),
        QSet<QString>({ QStringLiteral("onvifcamera.%1").arg(first), QStringLiteral("onvifcamera.%1").arg(first + 1) }));
    {
        QSettings stored(file(), QSettings::IniFormat);
        for (const QString& id : added)
            EXPECT_FALSE(stored.value("OnvifDeviceManager." + id + "/cameraData").toByteArray().isEmpty())
                << id.toStdString();
    }
    EXPECT_EQ(QFile::permissions(file()) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser) << file().toStdString();

    // The configuration view gets the record without the password.
    auto get = m_engine.make<IfOnvifGetCameraData>();
    get->req().hardwareId = added[0];
    EXPECT_EQ(m_engine.send("object.onvif.cameras", get.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(get->res().cameraData.address, "127.0.0.1");
    EXPECT_EQ(get->res().cameraData.login, "admin");
    EXPECT_TRUE(get->res().cameraData.password.isEmpty());

    // An empty password keeps the stored one: nothing changes, no reconnection.
    auto change = m_engine.make<IfOnvifChangeDeviceConfiguration>();
    change->req().hardwareId = added[0];
    change->req().address = "127.0.0.1";
    change->req().login = "admin";
    EXPECT_EQ(m_engine.send("object.onvif.cameras", change.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_EQ(m_engine.text([&] { return m_registry->camera(added[0])->cameraData().password; }), "secret");

    // Missing cameras: 5, nothing touched.
    for (const QString& missing : { QStringLiteral("onvifcamera.999"), QString() }) {
        auto remove = m_engine.make<IfHardwareRemove>();
        remove->req().hardwareId = missing;
        EXPECT_EQ(m_engine.send("object.onvif.cameras", remove.get(), m_admin.get()), IfCmdBase::InvalidArgument);
        auto connect = m_engine.make<IfHardwareConnect>();
        connect->req().hardwareId = missing;
        EXPECT_EQ(m_engine.send("object.onvif.cameras", connect.get(), m_admin.get()), IfCmdBase::InvalidArgument);
    }
    EXPECT_EQ(ids().size(), 2);

    // Trace switches of a camera and of the discovery survive a reconnect; an unknown id reads false.
    for (const QString& id : { added[1], QString(), QStringLiteral("onvifcamera.999") }) {
        auto trace = m_engine.make<IfOnvifSetDebugTrace>();
        trace->req().hardwareId = id;
        trace->req().trace = true;
        EXPECT_EQ(m_engine.send("object.onvif.cameras", trace.get(), m_admin.get()), IfCmdBase::Success);
    }

    auto remove = m_engine.make<IfHardwareRemove>();
    remove->req().hardwareId = added[0];
    EXPECT_EQ(m_engine.send("object.onvif.cameras", remove.get(), m_admin.get()), IfCmdBase::Success);
    {
        QSettings stored(file(), QSettings::IniFormat);
        EXPECT_FALSE(stored.childGroups().contains("OnvifDeviceManager." + added[0]));
        EXPECT_TRUE(stored.childGroups().contains("OnvifDeviceManager." + added[1]));
        // A hand-edited subgroup of another shape is skipped at the next connect.
        stored.setValue("OnvifDeviceManager.rtspcamera/cameraData", QByteArray("x"));
        stored.setValue("OnvifDeviceManager.onvifcamera_x/cameraData", QByteArray("x"));
    }
    reconnect();
    EXPECT_EQ(ids(), QStringList({ added[1] }));
    for (const QString& id : { added[1], QString(), QStringLiteral("onvifcamera.999") }) {
        auto trace = m_engine.make<IfOnvifGetDebugTrace>();
        trace->req().hardwareId = id;
        EXPECT_EQ(m_engine.send("object.onvif.cameras", trace.get(), m_admin.get()), IfCmdBase::Success);
        EXPECT_EQ(trace->res().trace, id != "onvifcamera.999") << id.toStdString();
    }
    EXPECT_EQ(m_engine.text([&] { return m_registry->camera(added[1])->cameraData().password; }), "secret");
}

// A change the file cannot keep (a read-only or full disk) would be otherwise at the next start: an
// add, a removal, a new login and a trace switch are refused with the file and the reason, and
// nothing of them stays in the registry or the file.
TEST_F(OnvifRegistry, AChangeTheFileCannotKeepIsRefusedWithTheReasonAndUndone)
{
    m_engine.run([this] { m_registry->disconnect(); });
    SmallVolume volume(QFileInfo(file()).path(), "size=1m");
    ASSERT_TRUE(volume.mounted()) << "the tests run as root";
    m_engine.run([this] { m_registry->connect(); });
    ASSERT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Success);
    const QStringList before = ids();
    ASSERT_EQ(before.size(), 1);
    const QString id = before.value(0);
    // What the commands below would change: the login and each trace switch.
    const auto served = [&] {
        QStringList out = ids();
        out << m_engine.get<QString>([&]() -> QString {
            const QOnvifCamera* camera = m_registry->camera(id);
            if (!camera)
                return QStringLiteral("gone");
            const QOnvifCameraData data = camera->cameraData();
            return data.address + " " + data.login + " " + data.password;
        });
        for (const QString& traced : { id, QString() }) {
            auto trace = m_engine.make<IfOnvifGetDebugTrace>();
            trace->req().hardwareId = traced;
            m_engine.send("object.onvif.cameras", trace.get(), m_admin.get());
            out << (trace->res().trace ? "traced" : "quiet");
        }
        return out;
    };
    const QStringList kept = served();
    ASSERT_TRUE(volume.makeReadOnly());
    QFile stored(file());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    stored.close();

    struct Case
    {
        const char* what;
        std::function<QIfPtr<IfCmdBase>()> run;
    };
    const auto sent = [this](auto cmd) {
        m_engine.send(QStringLiteral("object.onvif.cameras"), cmd.get(), m_admin.get());
        return QIfPtr<IfCmdBase>(cmd);
    };
    const auto trace = [&](const QString& traced) {
        auto cmd = m_engine.make<IfOnvifSetDebugTrace>();
        cmd->req().hardwareId = traced;
        cmd->req().trace = true;
        return sent(cmd);
    };
    const Case cases[] = {
        { "an add", [&] {
             auto cmd = m_engine.make<IfOnvifAddCameras>();
             cmd->req().cameras = { record("127.0.0.2"), record("127.0.0.3") };
             return sent(cmd);
         } },
        { "a removal", [&] {
             auto cmd = m_engine.make<IfHardwareRemove>();
             cmd->req().hardwareId = id;
             return sent(cmd);
         } },
        { "a new login", [&] {
             auto cmd = m_engine.make<IfOnvifChangeDeviceConfiguration>();
             cmd->req().hardwareId = id;
             cmd->req().address = "127.0.0.1";
             cmd->req().login = "operator";
             cmd->req().password = "other";
             return sent(cmd);
         } },
        { "a camera's trace", [&] { return trace(id); } },
        { "the discovery's trace", [&] { return trace(QString()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QIfPtr<IfCmdBase> cmd = c.run();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        const QString what = QString(c.what).endsWith("trace") ? "The debug trace" : "The camera";
        EXPECT_EQ(cmd->errorText(),
            what + " cannot be saved: \"" + file() + "\": it is read-only ("
                + QString::fromLocal8Bit(strerror(EROFS)) + ").");
        EXPECT_EQ(served(), kept);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), bytes);
        stored.close();
    }

    // With room again the next write keeps none of the refused changes.
    ASSERT_TRUE(volume.makeWritable());
    ASSERT_EQ(add({ record("127.0.0.4") }), IfCmdBase::Success);
    reconnect();
    EXPECT_EQ(ids().size(), 2);
    EXPECT_EQ(m_engine.get<QString>([&] {
        const QOnvifCamera* camera = m_registry->camera(id);
        return camera ? camera->cameraData().login : QString();
    }),
        "admin");
    m_engine.run([this] { m_registry->disconnect(); });
}

// The numbers an add hands out are kept in the hardware manager's file: with that file alone
// refusing (a folder in its way), an add is refused with its file and why, no camera of it stays in
// the registry or the cameras' file, and its numbers stay used: the next add takes the one after.
TEST_F(OnvifRegistry, AnAddWhoseNumbersCannotBeKeptIsRefusedAndLeavesNothing)
{
    ASSERT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Success);
    const QStringList before = ids();
    ASSERT_EQ(before.size(), 1);
    const int number = before[0].section('.', 1).toInt();
    const QString hardwareIni = QFileInfo(file()).path() + "/hardwareManager.ini";
    QFile::remove(hardwareIni);
    ASSERT_TRUE(QDir().mkdir(hardwareIni));
    const auto stored = [&] { return QSettings(file(), QSettings::IniFormat).childGroups(); };
    const QStringList kept = stored();

    auto cmd = m_engine.make<IfOnvifAddCameras>();
    cmd->req().cameras = { record("127.0.0.2"), record("127.0.0.3") };
    m_engine.send(QStringLiteral("object.onvif.cameras"), cmd.get(), m_admin.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
    EXPECT_EQ(
        cmd->errorText(), "The channel map cannot be saved: \"" + hardwareIni + "\": writing it failed.");
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(stored(), kept);

    ASSERT_TRUE(QDir(hardwareIni).removeRecursively());
    ASSERT_EQ(add({ record("127.0.0.4") }), IfCmdBase::Success);
    QStringList after = ids();
    after.removeAll(before[0]);
    EXPECT_EQ(after, QStringList { QStringLiteral("onvifcamera.%1").arg(number + 3) });
    m_engine.run([this] { m_registry->disconnect(); });
}

TEST_F(OnvifRegistry, DiscoveryThroughTheHardwareObject)
{
    auto start = m_engine.make<IfHardwareDiscoveryStart>();
    start->req().categoryId = "NetworkCamera";
    EXPECT_EQ(m_engine.send("object.hardware..hux", start.get(), m_admin.get()), IfCmdBase::Success);
    QHardwareDiscoveryDataRes data;
    ASSERT_TRUE(waitUntil([&] {
        auto cmd = m_engine.make<IfHardwareDiscoveryData>();
        cmd->req().categoryId = "NetworkCamera";
        if (m_engine.send("object.hardware..hux", cmd.get(), m_admin.get()) != IfCmdBase::Success)
            return false;
        data = cmd->res();
        return !data.running;
    }));
    ASSERT_EQ(data.discoveredHardware.size(), 1);
    EXPECT_EQ(data.discoveredHardware[0].address, "127.0.0.1");
    EXPECT_TRUE(data.discoveredHardware[0].hardwareId.isEmpty()); // not added yet
    // Added twice: the entry names the camera added last.
    EXPECT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Success);
    EXPECT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Success);
    auto again = m_engine.make<IfHardwareDiscoveryData>();
    again->req().categoryId = "NetworkCamera";
    EXPECT_EQ(m_engine.send("object.hardware..hux", again.get(), m_admin.get()), IfCmdBase::Success);
    ASSERT_EQ(again->res().discoveredHardware.size(), 1);
    QStringList sorted = ids();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.section('.', 1).toInt() < b.section('.', 1).toInt();
    });
    EXPECT_EQ(again->res().discoveredHardware[0].hardwareId, sorted.value(1));

}

TEST_F(OnvifRegistry, AdministratorsOnly)
{
    EXPECT_EQ(add({ record("127.0.0.1") }, m_plain.get()), IfCmdBase::PermissionDenied);
    auto get = m_engine.make<IfOnvifGetCameraData>();
    EXPECT_EQ(m_engine.send("object.onvif.cameras", get.get(), m_plain.get()), IfCmdBase::PermissionDenied);
    EXPECT_TRUE(ids().isEmpty());
    // Without the settings group nothing can be kept: refused, nothing created.
    m_engine.run([this] { m_registry->disconnect(); });
    EXPECT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Failed);
    EXPECT_TRUE(ids().isEmpty());
}

// Reload and a changed login through the hardware manager's object: the camera connects again, also
// when its capabilities named no device address, and with the new login, which is also what it keeps.
TEST_F(OnvifRegistry, ReloadAndLoginChangeReconnectTheCamera)
{
    m_camera.control({ { "action", "device" },
        { "clock", QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } },
        // Capabilities without a device address: the camera keeps the one it was reached on.
        { "capabilities", QJsonObject { { "media", "http://127.0.0.1:{http}/onvif/media_service" } } } });
    EXPECT_EQ(add({ record("127.0.0.1") }), IfCmdBase::Success);
    ASSERT_EQ(ids().size(), 1);
    const QString id = ids().value(0);
    const auto signedBy = [this](const QString& login) {
        for (const QString& body : m_camera.bodies("GetNetworkInterfaces"))
            if (body.contains(QStringLiteral(">%1</").arg(login)))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return signedBy("admin"); }));
    ASSERT_TRUE(waitUntil([&] {
        return !m_engine.text([&] { return m_registry->camera(id)->services().value(QOnvifCamera::Media); }).isEmpty();
    })) << "the capabilities reply is in";
    EXPECT_EQ(m_engine.text([&] { return m_registry->camera(id)->services().value(QOnvifCamera::Device); }),
        m_camera.url());
    const int checks = m_camera.bodies("GetSystemDateAndTime").size();

    auto reload = m_engine.make<IfOnvifReloadDeviceConfiguration>();
    reload->req().hardwareId = id;
    EXPECT_EQ(m_engine.send("object.hardware..hux", reload.get(), m_admin.get()), IfCmdBase::Success);
    EXPECT_TRUE(waitUntil([&] { return m_camera.bodies("GetSystemDateAndTime").size() > checks; }));

    // The new login is kept at once, before the camera has answered it.
    m_camera.control({ { "action", "security" }, { "exempt", QJsonArray { "GetSystemDateAndTime", "GetNetworkInterfaces" } } });
    auto change = m_engine.make<IfOnvifChangeDeviceConfiguration>();
    change->req().hardwareId = id;
    change->req().address = "127.0.0.1";
    change->req().login = "other";
    change->req().password = "changed";
    EXPECT_EQ(m_engine.send("object.hardware..hux", change.get(), m_admin.get()), IfCmdBase::Success);
    {
        QSettings stored(file(), QSettings::IniFormat);
        const QOnvifCameraData kept
            = QOnvifCamera::decodeCameraData(stored.value("OnvifDeviceManager." + id + "/cameraData").toByteArray());
        EXPECT_EQ(kept.login, "other");
        EXPECT_EQ(kept.password, "changed");
    }
    EXPECT_TRUE(waitUntil([&] { return signedBy("other"); }));
    reconnect();
    EXPECT_EQ(m_engine.text([&] { return m_registry->camera(id)->cameraData().password; }), "changed");

    // Unknown cameras: 5 through the hardware object too.
    auto missing = m_engine.make<IfOnvifReloadDeviceConfiguration>();
    missing->req().hardwareId = QStringLiteral("onvifcamera.999");
    EXPECT_EQ(m_engine.send("object.hardware..hux", missing.get(), m_admin.get()), IfCmdBase::InvalidArgument);
}

// An address change through the command: refused by the camera it answers 2 and keeps everything;
// accepted, the camera has the new address, and discovery names the camera under it.
TEST_F(OnvifRegistry, AddressChangeThroughTheCommand)
{
    m_camera.control({ { "action", "device" }, { "refuse_address", true },
        { "clock", QJsonObject { { "utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) }, { "tz", "UTC0" } } } });
    EXPECT_EQ(add({ record("127.0.0.2") }), IfCmdBase::Success);
    ASSERT_EQ(ids().size(), 1);
    const QString id = ids().value(0);
    const auto address = [&] { return m_engine.get<QString>([&] { return m_registry->camera(id)->cameraData().address; }); };
    const auto change = [&] {
        auto cmd = m_engine.make<IfOnvifChangeDeviceConfiguration>();
        cmd->req().hardwareId = id;
        cmd->req().address = "127.0.0.1";
        cmd->req().login = "admin";
        return m_engine.send("object.hardware..hux", cmd.get(), m_admin.get());
    };
    EXPECT_EQ(change(), IfCmdBase::Failed);
    EXPECT_EQ(address(), "127.0.0.2");

    m_camera.control({ { "action", "device" }, { "refuse_address", false } });
    EXPECT_EQ(change(), IfCmdBase::Success);
    EXPECT_EQ(address(), "127.0.0.1");
    EXPECT_EQ(m_camera.bodies("SetNetworkInterfaces").size(), 2);

    auto start = m_engine.make<IfHardwareDiscoveryStart>();
    start->req().categoryId = "NetworkCamera";
    EXPECT_EQ(m_engine.send("object.hardware..hux", start.get(), m_admin.get()), IfCmdBase::Success);
    QHardwareDiscoveryDataRes data;
    ASSERT_TRUE(waitUntil([&] {
        auto cmd = m_engine.make<IfHardwareDiscoveryData>();
        cmd->req().categoryId = "NetworkCamera";
        if (m_engine.send("object.hardware..hux", cmd.get(), m_admin.get()) != IfCmdBase::Success)
            return false;
        data = cmd->res();
        return !data.running;
    }));
    ASSERT_EQ(data.discoveredHardware.size(), 1);
    EXPECT_EQ(data.discoveredHardware[0].address, "127.0.0.1");
    EXPECT_EQ(data.discoveredHardware[0].hardwareId, id) << "the camera is known under its new address";
}

// The stored "debugTrace" value as a settings file may give it back, hand-edited or not.
TEST(OnvifRegistryTrace, StoredValuesOfAnyShape)
{
    const QVariantHash mixed { { "onvifcamera.1", true }, { "onvifcamera.2", "false" },
        { "onvifcamera.3", 0 }, { "networkDiscovery", "1" }, { "onvifcamera.4", QVariantList { 1, 2 } } };
    struct Case
    {
        const char* name;
        QVariant stored;
        QHash<QString, bool> expected;
    };
    const QList<Case> cases {
        { "absent", QVariant(), {} },
        { "a plain text", QStringLiteral("abc"), {} },
        { "a list", QStringList { "onvifcamera.1", "true" }, {} },
        { "bytes", QByteArray("onvifcamera.1=true"), {} },
        { "values of any type", mixed,
            { { "onvifcamera.1", true }, { "onvifcamera.2", false }, { "onvifcamera.3", false },
                { "networkDiscovery", true }, { "onvifcamera.4", false } } },
    };
    for (const Case& c : cases) {
        const QHash<QString, bool> read = QOnvifDeviceManager::decodeDebugTrace(c.stored);
        EXPECT_EQ(read, c.expected) << c.name;
        // What is written back reads the same.
        EXPECT_EQ(QOnvifDeviceManager::decodeDebugTrace(QOnvifDeviceManager::encodeDebugTrace(read)), read)
            << c.name;
    }
}

// A hand-edited switch value in the real file switches nothing on, and the next change stores a
// well-formed one.
TEST_F(OnvifRegistry, HandEditedTraceValueInTheFile)
{
    auto set = [&] {
        auto cmd = m_engine.make<IfOnvifSetDebugTrace>();
        cmd->req().trace = true;
        return m_engine.send("object.onvif.cameras", cmd.get(), m_admin.get());
    };
    ASSERT_EQ(set(), IfCmdBase::Success);
    QString key;
    {
        QSettings stored(file(), QSettings::IniFormat);
        for (const QString& k : stored.allKeys()) {
            if (k.endsWith("debugTrace"))
                key = k;
        }
        ASSERT_FALSE(key.isEmpty()) << stored.allKeys().join(' ').toStdString();
        stored.setValue(key, QStringLiteral("networkDiscovery=true"));
    }
    reconnect();
    auto get = [&] {
        auto cmd = m_engine.make<IfOnvifGetDebugTrace>();
        EXPECT_EQ(m_engine.send("object.onvif.cameras", cmd.get(), m_admin.get()), IfCmdBase::Success);
        return cmd->res().trace;
    };
    EXPECT_FALSE(get());
    ASSERT_EQ(set(), IfCmdBase::Success);
    reconnect();
    EXPECT_TRUE(get());
    QSettings stored(file(), QSettings::IniFormat);
    EXPECT_EQ(QOnvifDeviceManager::decodeDebugTrace(stored.value(key)).value("networkDiscovery"), true);
}

} // namespace
