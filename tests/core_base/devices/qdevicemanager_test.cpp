#include "assertcapture.h"
#include "devicetesting.h"
#include "fakeclockscheduler.h"
#include "fakegroupuser.h"
#include "fakeobjectmanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"

#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include "fakedvrcontroller.h"

#include <thread>

namespace {

class DeviceManagerTest : public ::testing::Test
{
protected:
    QIfPtr<IfDeviceInfo> device(const QString& id)
    {
        IfDeviceInfo* raw = nullptr;
        EXPECT_TRUE(m_manager.device(id, &raw)) << qPrintable(id);
        return QIfPtr<IfDeviceInfo>::adopt(raw);
    }
    // An online device with two live videos.
    QIfPtr<IfDeviceInfo> camera(const QString& id, const QString& name)
    {
        const QIfPtr<IfDeviceInfo> d = device(id);
        d->setName(name);
        d->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);
        d->setMaskBit(QStringLiteral("video"), 1, true, 1, -1);
        d->setItemName(QStringLiteral("video"), 1, name + QStringLiteral(" 2"));
        d->setOnline(true);
        return d;
    }
    static QString render(const QDomElement& element)
    {
        QString text;
        QTextStream stream(&text);
        element.save(stream, -1);
        return text;
    }
    static QStringList objects(const QDomElement& element)
    {
        QStringList list;
        for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            list << e.attribute(QStringLiteral("object"));
        return list;
    }

    QFakeClockScheduler m_scheduler;
    FakeObjectManager m_objects;
    FakeDvrControllerPlugins m_plugins;
    QDeviceManager m_manager { &m_scheduler, &m_objects, &m_plugins };
    QDomDocument m_document;
    QDomElement m_root = m_document.appendChild(m_document.createElement(QStringLiteral("tree"))).toElement();
};

TEST_F(DeviceManagerTest, DevicesAreFoundOrCreatedByIdentifier)
{
    QAssertCapture capture;
    IfDeviceInfo* raw = nullptr;
    EXPECT_FALSE(m_manager.device(QString(), &raw));
    EXPECT_EQ(raw, nullptr);
    EXPECT_FALSE(m_manager.device(QStringLiteral("cam1"), nullptr));
    EXPECT_TRUE(m_manager.children(QStringLiteral("cam1")).isEmpty());
    EXPECT_EQ(device(QStringLiteral("cam1"))->refCount(), 2) << "created even without an out place; kept";

    const QIfPtr<IfDeviceInfo> odd = device(QStringLiteral("a..b"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(deviceId.count(\"..\") == 0)")));

    IfDeviceInfo* first = nullptr;
    IfDeviceInfo* second = nullptr;
    ASSERT_TRUE(m_manager.createDetachedDevice(QStringLiteral("cam1"), &first));
    ASSERT_TRUE(m_manager.createDetachedDevice(QStringLiteral("cam1"), &second));
    EXPECT_NE(first, second);
    EXPECT_NE(first, device(QStringLiteral("cam1")).get());
    first->setOnline(true);
    second->setOnline(true);
    EXPECT_TRUE(m_manager.enabledDevices().isEmpty());
    EXPECT_FALSE(m_manager.createDetachedDevice(QStringLiteral("x"), nullptr));
    first->release();
    second->release();

    device(QStringLiteral("cam1"))->setOnline(true);
    EXPECT_EQ(m_manager.enabledDevices(), QStringList { QStringLiteral("cam1") });
    EXPECT_TRUE(m_manager.isDeviceEnabled(QStringLiteral("cam1")));
    EXPECT_FALSE(m_manager.isDeviceEnabled(QStringLiteral("nope")));
}

TEST_F(DeviceManagerTest, SubscribersHearOfChangesAndRemovals)
{
    const QIfPtr<DeviceRecorder> recorder(new DeviceRecorder);
    m_manager.notifier()->connect(recorder.get(), nullptr);
    const QIfPtr<IfDeviceInfo> cam = device(QStringLiteral("cam1"));
    cam->setOnline(true);
    cam->setName(QStringLiteral("Cam"));
    m_scheduler.advance(1000);
    m_manager.removeDevice(QStringLiteral("cam1"));
    m_manager.removeDevice(QStringLiteral("ghost"));
    const std::vector<std::pair<QString, int>> expected { { QStringLiteral("cam1"), 1 },
        { QStringLiteral("cam1"), 0x10 }, { QStringLiteral("cam1"), 4 }, { QStringLiteral("ghost"), 4 } };
    EXPECT_EQ(recorder->events(), expected);
    EXPECT_TRUE(m_manager.deviceText(QStringLiteral("cam1")).isEmpty());

    // A detached device reports to nobody but its own observers.
    IfDeviceInfo* detached = nullptr;
    ASSERT_TRUE(m_manager.createDetachedDevice(QStringLiteral("d"), &detached));
    detached->setOnline(true);
    detached->release();
    EXPECT_EQ(recorder->count(), 4);
    m_manager.notifier()->disconnectAll();
}

TEST_F(DeviceManagerTest, AddressesMoveToAnotherDevice)
{
    QAssertCapture capture;
    const struct
    {
        const char* name;
        const char* newDevice;
        const char* expected;
    } cases[] = {
        { "video..live..0..subdevice.S.cam1..2", "cam7", "video..live..0..subdevice.S.cam7..2" },
        { "video..live..0..subdevice.S.cam1..2", "subdevice.T.srv", "video..live..0..subdevice.T.srv..2" },
        { "video..arch..1..cam1..0", "cam7", "video..arch..1..cam7..0" },
        { "object.vca..subdevice.S.cam1", "srv2", "object.vca..subdevice.S.srv2" },
        { "object.vca..cam1", "srv2", "object.vca..srv2" },
        { "object.vca..cam1", "", "" },
        { "not a name", "cam7", "" },
        { "video..live..0..cam1", "cam7", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_manager.objectForDevice(QString::fromLatin1(c.name), QString::fromLatin1(c.newDevice)),
            QString::fromLatin1(c.expected))
            << c.name << " -> " << c.newDevice;
    EXPECT_TRUE(
        m_manager.channelObjectForDevice(QStringLiteral("object.vca..cam1"), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(capture.texts().isEmpty());
    m_manager.channelObjectForDevice(QStringLiteral("video..live..0..cam1..2"), QStringLiteral("a..b"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(newDevice.count(\"..\")==0)")));

    EXPECT_TRUE(m_manager.isChannelObject(QStringLiteral("video..live..0..cam1..2")));
    EXPECT_FALSE(m_manager.isChannelObject(QStringLiteral("object.vca..cam1")));
    EXPECT_TRUE(m_manager.isConfigItemObject(QStringLiteral("object.vca..cam1")));
    const QChannelInfo info = m_manager.channelInfo(QStringLiteral("audio..arch..1..cam1..3"));
    EXPECT_EQ(m_manager.channelObject(info), QStringLiteral("audio..arch..1..cam1..3"));
    EXPECT_EQ(m_manager.configItemObject(m_manager.configItemInfo(QStringLiteral("object.a..d"))),
        QStringLiteral("object.a..d"));
}

TEST_F(DeviceManagerTest, ChannelNamesAndAvailability)
{
    const QIfPtr<IfDeviceInfo> cam = camera(QStringLiteral("cam1"), QStringLiteral("Gate"));
    cam->setMaskBit(QStringLiteral("video"), 3, true, 2, -1);
    cam->setMaskBit(QStringLiteral("video"), 4, true, 2, 1);
    EXPECT_EQ(
        m_manager.channelName(QStringLiteral("cam1"), QStringLiteral("video"), 1), QStringLiteral("Gate 2"));
    EXPECT_EQ(m_manager.channelName(QStringLiteral("video..live..0..cam1..1")), QStringLiteral("Gate 2"));
    EXPECT_TRUE(m_manager.channelName(QStringLiteral("cam2"), QStringLiteral("video"), 1).isEmpty());
    const struct
    {
        const char* name;
        bool available;
    } cases[] = {
        { "video..live..0..cam1..1", true },
        { "video..live..0..cam1..3", false },
        { "video..arch..0..cam1..3", true },
        { "video..arch..0..cam1..1", false },
        { "video..arch..1..cam1..4", true },
        { "video..arch..1..cam1..3", false },
        { "video..live..0..cam2..1", false },
        { "audio..live..0..cam1..0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_manager.isChannelAvailable(QString::fromLatin1(c.name)), c.available) << c.name;
    EXPECT_EQ(m_manager.subdeviceId(QStringLiteral("cam1")), QString());
    device(QStringLiteral("subdevice.S.cam1"));
    EXPECT_EQ(m_manager.subdeviceId(QStringLiteral("subdevice.S.cam1")), QStringLiteral("cam1"));
    EXPECT_TRUE(m_manager.subdeviceId(QStringLiteral("subdevice.X.cam1")).isEmpty()) << "unknown";
}

TEST_F(DeviceManagerTest, DeviceListShowsEnabledTopLevelDevicesWithTheirEnabledChildren)
{
    const QIfPtr<IfDeviceInfo> srv = camera(QStringLiteral("srv"), QStringLiteral("Server"));
    ASSERT_TRUE(srv->addChild(QStringLiteral("subdevice.a.srv")));
    ASSERT_TRUE(srv->addChild(QStringLiteral("subdevice.b.srv")));
    device(QStringLiteral("subdevice.a.srv"))->setOnline(true);
    camera(QStringLiteral("cam"), QStringLiteral("Camera"));
    device(QStringLiteral("off"));

    ASSERT_TRUE(m_manager.deviceList(QString(), m_root));
    EXPECT_EQ(objects(m_root), (QStringList { QStringLiteral("cam"), QStringLiteral("srv") }));
    const QDomElement item = m_root.lastChildElement();
    EXPECT_EQ(item.attribute(QStringLiteral("text")), QStringLiteral("Server"));
    EXPECT_EQ(item.attribute(QStringLiteral("icon")), QStringLiteral("item.srv"));
    EXPECT_EQ(objects(item), QStringList { QStringLiteral("subdevice.a.srv") });

    QDomElement other = m_document.createElement(QStringLiteral("list"));
    ASSERT_TRUE(m_manager.deviceList(QStringLiteral("c"), other));
    EXPECT_EQ(objects(other), QStringList { QStringLiteral("cam") });
    QDomElement null;
    EXPECT_FALSE(m_manager.deviceList(QString(), null));
}

TEST_F(DeviceManagerTest, TreeDecoratesDevicesWithTheirItems)
{
    const QIfPtr<IfDeviceInfo> srv = camera(QStringLiteral("srv"), QStringLiteral("Server"));
    ASSERT_TRUE(srv->addChild(QStringLiteral("subdevice.a.srv")));
    camera(QStringLiteral("subdevice.a.srv"), QStringLiteral("Sub"));
    const QIfPtr<IfDeviceInfo> io = device(QStringLiteral("io"));
    io->setMaskBit(QStringLiteral("input"), 0, true, 1, -1);
    io->setOnline(true);
    device(QStringLiteral("off"))->setMaskBit(QStringLiteral("video"), 0, true, 1, -1);

    // The no-signal event's tree: videos only, empty devices dropped, central tree asked first.
    ASSERT_TRUE(m_manager.defaultTree(QString(), QStringLiteral("video"), m_root, 3));
    EXPECT_EQ(m_plugins.m_flags, 15);
    ASSERT_EQ(m_root.childNodes().count(), 1) << qPrintable(render(m_root));
    const QDomElement item = m_root.firstChildElement();
    EXPECT_FALSE(item.hasAttribute(QStringLiteral("object")));
    EXPECT_EQ(item.attribute(QStringLiteral("text")), QStringLiteral("Server"));
    EXPECT_EQ(objects(item),
        (QStringList {
            QString(), QStringLiteral("video..live..0..srv..0"), QStringLiteral("video..live..0..srv..1") }))
        << "the sub-device first, then the device's own items";
    EXPECT_EQ(objects(item.firstChildElement()),
        (QStringList { QStringLiteral("video..live..0..subdevice.a.srv..0"),
            QStringLiteral("video..live..0..subdevice.a.srv..1") }));

    QDomElement byPrefix = m_document.createElement(QStringLiteral("t"));
    QDeviceTreeOptions options;
    options.centralTree = false;
    options.keepDeviceObject = true;
    options.typeNodes = true;
    ASSERT_TRUE(m_manager.tree(QStringLiteral("i"), QString(), byPrefix, options));
    EXPECT_EQ(objects(byPrefix), QStringList { QStringLiteral("io") });
    EXPECT_EQ(byPrefix.firstChildElement().firstChildElement().attribute(QStringLiteral("text")),
        QStringLiteral("Inputs"));

    QDomElement exact = m_document.createElement(QStringLiteral("t"));
    ASSERT_TRUE(m_manager.objectTree(QStringLiteral("sr"), QStringLiteral("video"), exact, 1));
    EXPECT_FALSE(exact.hasChildNodes()) << "objectTree names one device exactly";
}

TEST_F(DeviceManagerTest, TreeCanStartFromTheCentralServersTree)
{
    camera(QStringLiteral("srv1"), QStringLiteral("One"));
    camera(QStringLiteral("srv2"), QStringLiteral("Two"))
        ->addConfigItem(QStringLiteral("V"), QStringLiteral("object.dvrs"), QStringLiteral("N"), {}, {});
    m_plugins.m_tree = QStringLiteral(
        "<tree><item text='G' object='group.1'><item text='S1' object='srv1'/><item object='unknown'/></item>"
        "<item text='Empty' object='group.2'/><item text='S2' icon='i' object='srv2'/></tree>");

    QDeviceTreeOptions options;
    options.streamKinds = 1;
    options.keepGroupObject = true;
    ASSERT_TRUE(m_manager.tree(QString(), QString(), m_root, options));
    EXPECT_EQ(objects(m_root), (QStringList { QStringLiteral("group.1"), QString() }));
    EXPECT_EQ(m_root.firstChildElement().firstChildElement().attribute(QStringLiteral("text")),
        QStringLiteral("S1"));

    QDomElement configTree = m_document.createElement(QStringLiteral("c"));
    ASSERT_TRUE(m_manager.deviceTree(QStringLiteral("object.dvrs"), configTree));
    EXPECT_EQ(objects(configTree), QStringList { QStringLiteral("srv2") }) << qPrintable(render(configTree));

    QAssertCapture capture;
    m_plugins.m_tree = QStringLiteral("<tree><item");
    QDomElement broken = m_document.createElement(QStringLiteral("b"));
    ASSERT_TRUE(m_manager.deviceTree(QString(), broken));
    EXPECT_FALSE(broken.hasChildNodes());
    EXPECT_EQ(capture.count(), 1);
}

TEST_F(DeviceManagerTest, UpdateTreeItemKeepsAttributesTheDeviceLeavesEmpty)
{
    const QIfPtr<IfDeviceInfo> srv = device(QStringLiteral("srv"));
    QDomElement item = m_document.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("text"), QStringLiteral("Old"));
    EXPECT_FALSE(m_manager.updateTreeItem(QStringLiteral("srv"), item)) << "disabled";
    srv->setOnline(true);
    ASSERT_TRUE(srv->addChild(QStringLiteral("subdevice.a.srv")));
    device(QStringLiteral("subdevice.a.srv"))->setOnline(true);
    ASSERT_TRUE(m_manager.updateTreeItem(QStringLiteral("srv"), item));
    EXPECT_EQ(item.attribute(QStringLiteral("text")), QStringLiteral("Old"));
    EXPECT_EQ(item.attribute(QStringLiteral("object")), QStringLiteral("srv"));
    EXPECT_EQ(objects(item), QStringList { QStringLiteral("subdevice.a.srv") });
    EXPECT_FALSE(m_manager.updateTreeItem(QStringLiteral("nope"), item));
}

TEST_F(DeviceManagerTest, SchemaToTreeBuildsTypeNodes)
{
    ASSERT_TRUE(m_manager.schemaToTree(
        QStringLiteral(
            "<device><types><type id='video' name='Video' liveMask='1' archMask='01'/></types></device>"),
        m_root));
    const QDomElement type = m_root.firstChildElement();
    EXPECT_EQ(type.attribute(QStringLiteral("text")), QStringLiteral("Video"));
    EXPECT_EQ(type.childNodes().count(), 2);
    EXPECT_FALSE(m_manager.schemaToTree(QStringLiteral("<nodevice/>"), m_root));
}

class SchemaForUserTest : public DeviceManagerTest
{
protected:
    QString cut(IfUnknownObject* user)
    {
        return m_manager.schemaForUser(QStringLiteral("srv"), m_schema, user);
    }
    QIfPtr<IfDeviceInfo> load(const QString& text)
    {
        IfDeviceInfo* raw = nullptr;
        EXPECT_TRUE(m_manager.createDetachedDevice(QStringLiteral("srv"), &raw));
        const QIfPtr<IfDeviceInfo> d = QIfPtr<IfDeviceInfo>::adopt(raw);
        EXPECT_TRUE(d->loadSchema(text)) << qPrintable(text);
        return d;
    }

    const QString m_schema = QStringLiteral(
        "<device name='S'><config><item object='object.hw' view='A' name='a'/><item object='object.hw' "
        "view='B' "
        "name='b'/></config><types><type id='video' liveMask='111' archMask='111' archMask2='111'>"
        "<item number='0' name='zero' properties='ptz;audio;x' configView='cfg'/><item number='1' "
        "name='one'/>"
        "<item number='2' name='two' properties='ptz'/></type></types>"
        "<children><device id='c1'><types><type id='input' liveMask='1'/></types></device><device id='c2'/>"
        "</children></device>");
};

TEST_F(SchemaForUserTest, WithoutAUserTheSchemaIsUnchangedAndWithoutAccessEmpty)
{
    EXPECT_EQ(cut(nullptr), m_schema);
    const QIfPtr<FakeGroupUser> stranger(new FakeGroupUser);
    EXPECT_TRUE(cut(stranger.get()).isEmpty());
    const QIfPtr<FakeUser> plain(new FakeUser);
    plain->grant(QStringLiteral("srv"), QStringLiteral("video"));
    EXPECT_TRUE(cut(plain.get()).isEmpty()) << "a user that cannot say it has access sees nothing";
    const QIfPtr<DeviceRecorder> notAUser(new DeviceRecorder);
    EXPECT_TRUE(cut(notAUser.get()).isEmpty());

    const QIfPtr<FakeGroupUser> user(new FakeGroupUser);
    user->allowAccess(QStringLiteral("srv"));
    EXPECT_TRUE(
        m_manager.schemaForUser(QStringLiteral("srv"), QStringLiteral("<broken"), user.get()).isEmpty());
}

TEST_F(SchemaForUserTest, AnOperatorSeesOnlyGrantedChannels)
{
    const QIfPtr<FakeGroupUser> user(new FakeGroupUser);
    user->allowAccess(QStringLiteral("srv"));
    user->allowAccess(QStringLiteral("subdevice.c1.srv"));
    user->grant(QStringLiteral("srv"), QStringLiteral("video"), 0);
    user->grant(QStringLiteral("srv"), QStringLiteral("video"), 2);
    user->grant(QStringLiteral("srv"), QStringLiteral("video.arch"), 2);
    user->setRights(QStringLiteral("srv"), { QStringLiteral("video"), QStringLiteral("ptz") });

    const QIfPtr<IfDeviceInfo> seen = load(cut(user.get()));
    const QString video = QStringLiteral("video");
    EXPECT_EQ(seen->mask(video, 1, -1), [] {
        QBitArray b(3);
        b.setBit(0);
        b.setBit(2);
        return b;
    }());
    EXPECT_EQ(seen->mask(video, 2, -1), [] {
        QBitArray b(3);
        b.setBit(2);
        return b;
    }());
    EXPECT_EQ(seen->mask(video, 2, 1), [] {
        QBitArray b(3);
        b.setBit(2);
        return b;
    }()) << "the second archive is cut as well";
    EXPECT_EQ(seen->itemName(video, 0), QStringLiteral("zero"));
    EXPECT_TRUE(seen->itemName(video, 1).isEmpty());
    EXPECT_EQ(seen->itemProperties(video, 0), QSet<QString> { QStringLiteral("ptz") });
    EXPECT_TRUE(seen->itemConfigViews(video, 0).isEmpty());
    EXPECT_EQ(seen->children(), QStringList { QStringLiteral("subdevice.c1.srv") });
    EXPECT_TRUE(seen->hasConfigObject(QStringLiteral("object.hw")));
    const QDomElement root = [&] {
        QDomDocument d;
        d.setContent(seen->schema());
        return d.documentElement();
    }();
    EXPECT_EQ(root.firstChildElement(QStringLiteral("config")).childNodes().count(), 1)
        << "configuration pages merge per object for non-administrators";

    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(seen->child(QStringLiteral("subdevice.c1.srv"), &raw));
    const QIfPtr<IfDeviceInfo> child = QIfPtr<IfDeviceInfo>::adopt(raw);
    EXPECT_FALSE(child->inMask(QStringLiteral("input"), 0, 1, -1)) << "the child is cut by its own rights";
}

TEST_F(SchemaForUserTest, AnAdministratorKeepsEverything)
{
    const QIfPtr<FakeGroupUser> admin(new FakeGroupUser);
    admin->allowAccess(QStringLiteral("srv"));
    admin->allowAccess(QStringLiteral("subdevice.c1.srv"));
    admin->allowAccess(QStringLiteral("subdevice.c2.srv"));
    admin->setAdmin(QStringLiteral("srv"));
    admin->setAdmin(QStringLiteral("subdevice.c1.srv"));
    admin->setAdmin(QStringLiteral("subdevice.c2.srv"));
    EXPECT_EQ(cut(admin.get()), load(m_schema)->schema());
}

TEST_F(DeviceManagerTest, ManyThreadsShareTheRegister)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 40; ++i) {
                const QString id = QStringLiteral("dev%1").arg(i % 10);
                IfDeviceInfo* raw = nullptr;
                if (m_manager.device(id, &raw)) {
                    raw->loadSchema(QStringLiteral("<device name='n%1'><children><device id='c'/></children>"
                                                   "</device>")
                                        .arg(t));
                    raw->setOnline(i % 2 == 0);
                    raw->release();
                }
                QDomDocument document;
                QDomElement root = document.createElement(QStringLiteral("r"));
                document.appendChild(root);
                m_manager.deviceList(QString(), root);
                if (i % 7 == 0)
                    m_manager.removeDevice(id);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    m_scheduler.advance(1000);
    EXPECT_LE(m_manager.enabledDevices().size(), 20);
}

} // namespace
